/*
 * Builds chapter names, turns loaded chapters into OGG records and writes both flat lists as text.
 * Loaded chapters pass through OGGRecordFromChapter into the target list. For saving, a text
 * function renders the whole list to one string, which WriteText hands to the file writer. Results
 * travel back as text, where empty means success.
 */
#include "FlatChapters.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "sources/ChapterConverter.h"

namespace {

// The OGG name rule, shared by the first multiAVCHD name (which pads the record's Number).
QString NumberedName(const QString &name, QString number, bool numbered, qint64 length, bool nameFirst)
{
    if (!numbered)
        return name;
    // Pads with zeros only up to the wanted length: "7" with length 2 becomes "07", while "123"
    // stays whole. Lengths of 1 or less pad nothing.
    if (length > 1 && number.size() < length)
        number = QString(int(length - number.size()), QLatin1Char('0')) + number;
    // With "Chapter" and "07" this gives "Chapter 07" or "07. Chapter".
    return nameFirst ? name + QLatin1Char(' ') + number : number + QLatin1String(". ") + name;
}

void AppendPart(QString &name, const QString &part)
{
    if (part.isEmpty())
        return;
    // The blank goes in only when something precedes it, so skipped empty parts leave no double or
    // leading blanks.
    if (!name.isEmpty())
        name += QLatin1Char(' ');
    name += part;
}

QString TabFree(const QString &text)
{
    QString out = OneLine(text);
    out.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return out;
}

QString WriteText(const QString &fileName, const QString &text, const TSaveOver &over)
{
    QString error;
    if (SaveTextFile(fileName, text, error, over))
        return QString();
    // An empty answer means success to callers, so a failure without a message of its own gets a
    // general one.
    return error.isEmpty() ? OwnText(QStringLiteral("Cannot write %1")).arg(fileName) : error;
}

} // namespace

QString OGGAutoChapterName(const TOGGChapterSettings &settings, int position)
{
    if (!settings.autoChapNamed)
        return QString();
    // Widening before the addition keeps the largest int position from overflowing.
    return NumberedName(settings.autoChapName, QString::number(qint64(position) + 1), settings.autoChapNumbered,
                        settings.autoChapNumLenght, settings.autoChapNameFirst);
}

void AVCHDAutoChapterName(const TAVCHDChapterSettings &settings, TAVCHDChapData &record)
{
    // With automatic names off, all four names are emptied, so names already in the record do not
    // survive.
    if (!settings.autoChapNamed) {
        record.Name1.clear();
        record.Name2.clear();
        record.Name3.clear();
        record.Name4.clear();
        return;
    }
    // Number must be set before this call. It is passed by value, so the padding shows up in the
    // name but not in the record's Number.
    record.Name1 = NumberedName(settings.autoChapName1, record.Number, settings.autoChapNumbered,
                                settings.autoChapNumLenght, settings.autoChapNameFirst);
    record.Name2 = settings.autoChapName2;
    record.Name3 = settings.autoChapName3;
    record.Name4 = settings.autoChapName4;
}

bool OGGJoinsNames(const TSimpleChaps &list)
{
    switch (list.Format) {
    case cfOGG_txt:
    case cfDGIndexAVC_dgi:
    case cfDGIndexMPG_dgi:
    case cfDGIndexVC1_dgi:
    case cfDGIndexHEVC_dgi:
    case cfBluray_mpls:
        return false;
    default:
        return true;
    }
}

TOGGChapData OGGRecordFromChapter(const TChapterData &chapter, int position, bool joinNames)
{
    TOGGChapData r;
    r.Number = QString::number(qint64(position) + 1);
    r.Time = chapter.StartNs;
    r.TimeText = NsToTimeText(chapter.StartNs, tfHHMMSSMS);
    AppendPart(r.Name, chapter.Name1);
    if (joinNames) {
        AppendPart(r.Name, chapter.Name2);
        AppendPart(r.Name, chapter.Name3);
        AppendPart(r.Name, chapter.Name4);
    }
    AppendPart(r.Name, chapter.EndTimeText); // the thumbnail time of multiAVCHD lists
    return r;
}

int AppendSimpleChaps(TOGGChapList &target, const TSimpleChaps &list)
{
    const int first = target.Count();
    const bool join = OGGJoinsNames(list);
    target.Reserve(first + list.Count());
    // Positions continue from the old count: with 4 records present, the first added one gets
    // Number "5". Existing records are not renumbered.
    for (int i = 0; i < list.Count(); ++i)
        target.Append(OGGRecordFromChapter(*list.GetChapter(i), first + i, join));
    return first;
}

QString OGGChapterText(const TOGGChapList &list, bool chapNumStartAt1)
{
    QString out;
    out.reserve(list.Count() * 48);
    // File numbers come from the list position, not from the record's Number, so the first chapter
    // is CHAPTER00 by default and CHAPTER01 with the setting on.
    const int k = chapNumStartAt1 ? 1 : 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TOGGChapData &c = list.At(i);
        const int n = i + k;
        // At least two digits: 9 gives "09", 10 stays "10" and 100 takes three.
        const QString nn = n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
        out += QLatin1String("CHAPTER") + nn + QLatin1Char('=') + OneLine(c.TimeText) + QLatin1Char('\n');
        out += QLatin1String("CHAPTER") + nn + QLatin1String("NAME=") + OneLine(c.Name) + QLatin1Char('\n');
    }
    return out;
}

QString AVCHDChapterText(const TAVCHDChapList &list)
{
    // The names are joined by the two characters backslash and n, always three of them.
    const QLatin1String sep("\\n");
    QString out;
    out.reserve(list.Count() * 48);
    for (int i = 0; i < list.Count(); ++i) {
        const TAVCHDChapData &c = list.At(i);
        // Empty names still keep their separators, so a chapter with only Name1 "A" has the name
        // field A\n\n\n, with each \n being two literal characters.
        out += TabFree(c.TimeText) + QLatin1String("\t \t") + TabFree(c.Name1) + sep + TabFree(c.Name2) + sep
               + TabFree(c.Name3) + sep + TabFree(c.Name4) + QLatin1Char('\t') + TabFree(c.ThumbnailText)
               + QLatin1Char('\n');
    }
    return out;
}

QString WriteOGGChapters(const QString &fileName, const TOGGChapList &list, bool chapNumStartAt1, const TSaveOver &over)
{
    return WriteText(fileName, OGGChapterText(list, chapNumStartAt1), over);
}

QString WriteAVCHDChapters(const QString &fileName, const TAVCHDChapList &list, const TSaveOver &over)
{
    return WriteText(fileName, AVCHDChapterText(list), over);
}
