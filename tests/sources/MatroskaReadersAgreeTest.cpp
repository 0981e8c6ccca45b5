// The two readers of a Matroska file's chapters and tags, the built-in one (the window's default)
// and the one that reads what mkvextract writes, give one answer on files of odd shapes, as
// mkvextract shows them: both read the same, or both refuse.
#include "MatroskaTestEbml.h"

#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <functional>

using namespace ebml;

namespace {

// An element whose size is unknown.
QByteArray Unsized(const char *name, std::initializer_list<QByteArray> children)
{
    // The size field is eight bytes long with every value bit set, which EBML reserves for an
    // unknown size. Such an element states no end: it runs to the end of its parent or to the
    // first element that cannot be its child, so what a case puts behind it changes how it is
    // read.
    return IdBytes(Id(name)) + QByteArray("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) + Cat(children);
}

// One million nanoseconds a tick, so Cluster and block times count in milliseconds. Chapter times
// are plain nanoseconds and do not depend on it.
QByteArray Info() { return Master("Info", {UInt("TimestampScale", 1000000)}); }

QByteArray Atom(quint64 uid, quint64 start, const char *name, std::initializer_list<QByteArray> more = {})
{
    // The start is in nanoseconds: 1000000000 reads as 00:00:01.000000000. UID, start and one
    // display are written whatever the case, and more goes behind them, so a ChapterTimeStart or
    // ChapterDisplay passed there is a second one and replaces nothing.
    return El("ChapterAtom", UInt("ChapterUID", uid) + UInt("ChapterTimeStart", start)
                                 + Master("ChapterDisplay", {Str("ChapString", name), Str("ChapLanguage", "eng")})
                                 + Cat(more));
}
QByteArray Edition(quint64 uid, std::initializer_list<QByteArray> children)
{
    // The UID comes first and the children keep the order given. With an empty list the edition
    // holds a UID and no chapter, a shape one of the cases expects to be refused.
    return El("EditionEntry", UInt("EditionUID", uid) + Cat(children));
}
QByteArray Simple(const char *name, const char *value, std::initializer_list<QByteArray> more = {})
{
    // Name and value are both written whatever the case, so a simple tag lacking one of them has
    // to be built with El directly. Languages, a default or nested simple tags passed in more
    // follow the value.
    return El("SimpleTag", Str("TagName", name) + Str("TagString", value) + Cat(more));
}
QByteArray Tag(std::initializer_list<QByteArray> simples)
{
    // Targets is present but empty, which in Matroska makes the tag apply to the whole segment.
    return El("Tag", El("Targets", QByteArray()) + Cat(simples));
}

// What a reader made of the file: its error (empty: read) and the chapters and tags as text,
// the UIDs a reader made (none in the file) masked.
struct TRead
{
    // Other fields can be filled although this is set: ByMkvextract has its chapters outlined by
    // the time it loads the tags.
    QString error;
    QStringList chapters;
    QString tags;
    // The built-in reader counts the parser's Notes, the other route only the LoadNotes of the
    // chapters. Equal counts for a file with tags alone therefore mean that the built-in reader
    // noted nothing.
    int notes = 0;
    QByteArray written; // the tags as the program saves them
};

// The tags as a save writes them.
QByteArray Saved(TMkTags &tags, const QString &path)
{
    QString error;
    SaveTagsXml(&tags, error, path);
    // A failed save gives its message in place of the file's bytes, so a save that fails on one
    // route only shows up as a difference between the two.
    return error.isEmpty() ? testsupport::readFile(path) : error.toUtf8();
}

QStringList Outline(const TMkChapters &tree, const QByteArray &file)
{
    QStringList out;
    const auto uid = [&](const QString &text) {
        // The UID is encoded as a ChapterUID element again, the two ID bytes are cut off, and the
        // size and value left are searched for in the raw file. For 101 that is 0x81 0x65. A UID
        // that a reader made up differs from run to run and between the readers, so it has to
        // become a fixed word before the texts can be compared.
        return file.contains(UInt("ChapterUID", text.toULongLong()).mid(2)) ? text : QStringLiteral("made");
    };
    // A std::function captured by reference, because the lambda calls itself for nested chapters.
    // A chapter reads as UID, start, names each closed by a bar, the hidden flag, track UIDs, then
    // its children in parentheses: 101@00:00:00.000000005[N|]h0(102@00:00:00.000000006[M|]h0).
    std::function<QString(const TChapterAtom *)> atom = [&](const TChapterAtom *a) {
        QString line = uid(a->ChapterUID) + "@" + a->StartText + "[";
        for (const TChapterDisplay *d : a->Displays)
            line += d->ChapterString + "|";
        line += "]h" + QString::number(a->FlagHidden);
        for (const TChapterTrackNumber *t : a->Tracks)
            line += "t" + t->TrackUID;
        // Parentheses mark nesting and blanks part siblings, so a chapter read at the wrong level
        // changes the text even when its own values are right.
        for (const TChapterAtom *n : a->Atoms)
            line += "(" + atom(n) + ")";
        return line;
    };
    for (const TEditionEntry *e : tree.Editions) {
        QStringList atoms;
        for (const TChapterAtom *a : e->Atoms)
            atoms << atom(a);
        // One string for each edition, in file order. The edition's UID is not masked, so it shows
        // as the reader left it.
        out << e->EditionUID + ": " + atoms.join(' ');
    }
    return out;
}

TRead BuiltIn(const QString &path, const QByteArray &file)
{
    TMatroska_Parser parser(path, TMkParserTasks{mptChaps, mptTags});
    TRead read;
    TMkChapters chapters;
    TMkTags tags;
    // The order matters: a file that failed on opening is not asked for chapters, and tags are not
    // fetched once the chapters are refused. A refusal leaves chapters and tags of the result
    // empty, since nothing has been copied into it yet.
    if (!parser.ErrorText.isEmpty() || !parser.GetChapters(chapters, false) || !parser.GetTags(tags, false)) {
        read.error = parser.ErrorText;
        return read;
    }
    read.chapters = Outline(chapters, file);
    // Without tags both texts stay empty, which matches ByMkvextract, where no tags XML means no
    // dump and no save.
    if (tags.Count()) {
        tags.DumpAsText(read.tags);
        // Each route saves under a suffix of its own beside the file, so neither reads back what
        // the other wrote.
        read.written = Saved(tags, path + ".builtin.xml");
    }
    read.notes = int(parser.Notes.size());
    return read;
}

TRead ByMkvextract(const QString &path, const QByteArray &file)
{
    TMTX mtx;
    TRead read;
    // A file with neither chapters nor tags makes the extraction return false too, with
    // metNoChaps_Tags. That is an empty answer and no refusal, so only other error types end the
    // read here.
    if (!mtx.ExtractChapsTags(path, QString(), true, true) && mtx.ErrorType != metNoChaps_Tags) {
        read.error = mtx.ErrorText;
        return read;
    }
    TMkChapters chapters;
    if (mtx.ChaptersXML) {
        // The XML is moved into the loader, so mtx.ChaptersXML must not be used after this call.
        // The path stays empty because the document is handed over directly.
        LoadChaptersXml(chapters, read.error, QString(), false, std::move(mtx.ChaptersXML));
        if (!read.error.isEmpty())
            return read;
        read.notes += int(chapters.LoadNotes.size());
    }
    // Reached without chapters XML as well: the tree is then empty and so is the outline, as it is
    // on the built-in route.
    read.chapters = Outline(chapters, file);
    TMkTags tags;
    if (mtx.TagsXML) {
        // Chapters and tags share read.error. The chapters' errors have already returned above, so
        // one found after this call comes from the tags.
        LoadTagsXml(&tags, read.error, QString(), false, std::move(mtx.TagsXML));
        if (!read.error.isEmpty())
            return read;
        tags.DumpAsText(read.tags);
        read.written = Saved(tags, path + ".extracted.xml");
    }
    return read;
}

// Both readers of the file at path: both refuse it (the built-in reader's message beginning with
// refused), or both read the same chapters and tags, with as many notes, and save the tags alike.
// True when both read it; builtIn: what the built-in reader made of it.
bool OneAnswer(const QString &path, const QByteArray &bytes, const char *refused, TRead &builtIn)
{
    // Both readers run before any check, so the caller gets the built-in result for a refused file
    // too.
    builtIn = BuiltIn(path, bytes);
    const TRead extracted = ByMkvextract(path, bytes);
    if (refused) {
        // Only the beginning is compared, because the message goes on with the element's position,
        // which shifts with every change to the bytes of a case.
        EXPECT_TRUE(builtIn.error.startsWith(QLatin1String(refused))) << builtIn.error.toStdString();
        // The other route words its errors differently, so it is enough that there is one.
        EXPECT_FALSE(extracted.error.isEmpty());
        return false;
    }
    // EXPECT rather than ASSERT: an ASSERT returns without a value and cannot stand in a function
    // returning bool. The comparisons below thus run even after an error and show what each side
    // had read.
    EXPECT_TRUE(builtIn.error.isEmpty()) << builtIn.error.toStdString();
    EXPECT_TRUE(extracted.error.isEmpty()) << extracted.error.toStdString();
    EXPECT_EQ(builtIn.chapters, extracted.chapters);
    EXPECT_EQ(builtIn.tags, extracted.tags);
    EXPECT_EQ(builtIn.notes, extracted.notes);
    // The text dump does not show everything a save writes, such as a legacy language code beside
    // a language tag, so the saved bytes are compared as well.
    EXPECT_EQ(builtIn.written, extracted.written);
    // Depends on the errors alone. When the contents differ the test has already failed, but the
    // caller still goes on to its own checks against the expected text.
    return builtIn.error.isEmpty() && extracted.error.isEmpty();
}

// Each row is one odd segment. OneAnswer first holds the two readers against each other, then the
// loop holds the built-in result against fixed text, so that both being wrong in the same way is
// caught where a row gives such text.
TEST(MatroskaReadersAgree, OddShapesGiveOneAnswerAsMkvextractShowsThem)
{
    REQUIRE_TOOL("mkvextract");
    const QString dir = testsupport::makeTempDir(QStringLiteral("readersagree"));
    // The outline of this edition is 11: 101@00:00:01.000000000[First|]h0. The two editions share
    // no UID, so a row holding both shows which Chapters element each came from.
    const QByteArray first = Edition(11, {Atom(101, 1000000000, "First")});
    const QByteArray second = Edition(22, {Atom(202, 2000000000, "Second")});
    // Some rows turn on structure. A ChapterAtom of unknown size takes the next ChapterAtom as its
    // child, because chapters may nest, so 102 appears in parentheses inside 101. A ChapterDisplay
    // of unknown size ends with the sized chapter around it, and 102 stays a sibling. Of two
    // chapters with UID 101 the second gets a new UID, shown as made, and one note.
    const struct
    {
        const char *what;
        QByteArray segment;   // behind Info
        // Names the element at fault with its ID, up to the word position. The element named can
        // be the parent: a simple tag without a value is reported as SimpleTag, not as TagString.
        const char *refused;  // how the built-in reader's refusal begins; nullptr: both read
        // May be nullptr for a row that is read, as with tags only. If holds is nullptr too, as
        // for the name beginning with a byte-order mark, the row checks just the agreement and the
        // number of notes.
        const char *chapters; // the first edition as read, when read
        // Not looked at for a refused row, since the loop moves on before comparing it.
        int notes;
        // Used for what the first edition cannot show: a second edition or a line of the tags'
        // dump. The default lets shorter rows leave it out.
        const char *holds = nullptr; // also in what was read
    } cases[] = {
        {"plain", Master("Chapters", {first}) + Master("Tags", {Tag({Simple("A", "x")})}), nullptr, "11: 101@00:00:01.000000000[First|]h0", 0},
        {"two Chapters elements", Master("Chapters", {first}) + Master("Chapters", {second}), nullptr,
         "11: 101@00:00:01.000000000[First|]h0", 0, "22: 202@00:00:02.000000000[Second|]h0"},
        {"two Tags elements", Master("Tags", {Tag({Simple("A", "x")})}) + Master("Tags", {Tag({Simple("B", "y")})}),
         nullptr, nullptr, 0, "SimpleTag: Name=B, String=y"},
        {"padding and checksums", Master("Chapters", {El("EditionEntry", UInt("EditionUID", 11) + El("CRC-32", QByteArray(4, '\0'))
                                                                     + Atom(101, 0, "A", {El("Void", QByteArray(3, '\0'))}))}),
         nullptr, "11: 101@00:00:00.000000000[A|]h0", 0},
        {"an unknown element in a chapter", Master("Chapters", {Edition(11, {Atom(101, 0, "A", {El(0x7ABC, "\x01\x02")})})}),
         "The element 0x7ABC at position", nullptr, 0},
        {"an unknown element in an edition", Master("Chapters", {Edition(11, {El(0x7ABC, "\x01"), Atom(101, 0, "A")})}),
         "The element 0x7ABC at position", nullptr, 0},
        {"a track's UID in a chapter", Master("Chapters", {Edition(11, {Atom(101, 0, "A", {UInt("TrackUID", 5)})})}),
         "The TrackUID element (0x73C5) at position", nullptr, 0},
        {"an unknown element in a simple tag", Master("Tags", {Tag({Simple("A", "x", {El(0x7ABC, "q")})})}),
         "The element 0x7ABC at position", nullptr, 0},
        {"TagDefaultBogus", Master("Tags", {Tag({Simple("A", "x", {UInt("TagDefaultBogus", 2)})})}),
         "The TagDefaultBogus element (0x44B4) at position", nullptr, 0},
        {"an edition of unknown size", Master("Chapters", {Unsized("EditionEntry", {UInt("EditionUID", 11), Atom(101, 5, "A")})}),
         nullptr, "11: 101@00:00:00.000000005[A|]h0", 0},
        {"a chapter of unknown size before another",
         Master("Chapters", {Edition(11, {Unsized("ChapterAtom", {UInt("ChapterUID", 101), UInt("ChapterTimeStart", 5),
                                                                  Master("ChapterDisplay", {Str("ChapString", "N")})}),
                                          Atom(102, 6, "M")})}),
         nullptr, "11: 101@00:00:00.000000005[N|]h0(102@00:00:00.000000006[M|]h0)", 0},
        {"a display of unknown size",
         Master("Chapters", {Edition(11, {El("ChapterAtom", UInt("ChapterUID", 101) + UInt("ChapterTimeStart", 5)
                                                               + Unsized("ChapterDisplay", {Str("ChapString", "N")})),
                                          Atom(102, 6, "M")})}),
         nullptr, "11: 101@00:00:00.000000005[N|]h0 102@00:00:00.000000006[M|]h0", 0},
        {"a flag of 2", Master("Chapters", {Edition(11, {Atom(101, 0, "A", {UInt("ChapterFlagHidden", 2)})})}),
         "The ChapterFlagHidden element (0x98) at position", nullptr, 0},
        {"a chapter UID of 0", Master("Chapters", {Edition(11, {Atom(0, 0, "A")})}),
         "The ChapterUID element (0x73C4) at position", nullptr, 0},
        {"a track number of 0", Master("Chapters", {Edition(11, {Atom(101, 0, "A", {Master("ChapterTrack", {UInt("ChapterTrackNumber", 0)})})})}),
         "The ChapterTrackNumber element (0x89) at position", nullptr, 0},
        {"a second ChapterTrack",
         Master("Chapters", {Edition(11, {Atom(101, 0, "A", {Master("ChapterTrack", {UInt("ChapterTrackNumber", 1)}),
                                                             Master("ChapterTrack", {UInt("ChapterTrackNumber", 2)})})})}),
         "The ChapterTrack element (0x8F) at position", nullptr, 0},
        {"a second start", Master("Chapters", {Edition(11, {Atom(101, 0, "A", {UInt("ChapterTimeStart", 7)})})}),
         "The ChapterTimeStart element (0x91) at position", nullptr, 0},
        {"a track without a number", Master("Chapters", {Edition(11, {Atom(101, 0, "A", {El("ChapterTrack", QByteArray())})})}),
         "The ChapterTrack element (0x8F) at position", nullptr, 0},
        {"an edition without chapters", Master("Chapters", {Edition(12, {}), first}),
         "The EditionEntry element (0x45B9) at position", nullptr, 0},
        {"a chapter without a UID, start or name",
         Master("Chapters", {Edition(11, {El("ChapterAtom", El("ChapterDisplay", Str("ChapLanguage", "ger")))})}),
         nullptr, "11: made@00:00:00.000000000[|]h0", 0},
        {"one UID twice", Master("Chapters", {Edition(11, {Atom(101, 0, "A"), Atom(101, 1, "B")})}), nullptr,
         "11: 101@00:00:00.000000000[A|]h0 made@00:00:00.000000001[B|]h0", 1},
        {"edition names and a skip type",
         Master("Chapters", {Edition(11, {Master("EditionDisplay", {Str("EditionString", "Cut")}),
                                          Atom(101, 0, "A", {UInt("ChapterSkipType", 1)})})}),
         nullptr, "11: 101@00:00:00.000000000[A|]h0", 1},
        {"a simple tag without a name", Master("Tags", {Tag({El("SimpleTag", Str("TagString", "v"))})}),
         "The SimpleTag element (0x67C8) at position", nullptr, 0},
        {"a simple tag without a value", Master("Tags", {Tag({El("SimpleTag", Str("TagName", "N"))})}),
         "The SimpleTag element (0x67C8) at position", nullptr, 0},
        {"simple tags without a value holding nested ones",
         Master("Tags", {Tag({El("SimpleTag", Str("TagName", "P") + El("SimpleTag", Str("TagName", "Q") + Simple("C", "x")))})}),
         nullptr, nullptr, 0, "SimpleTag: Name=P, -, LanguageIETF=und, Default=1\n+++SimpleTag: Name=Q, -,"},
        {"a process command without a time",
         Master("Chapters", {Edition(11, {Atom(101, 0, "A", {Master("ChapProcess", {Master("ChapProcessCommand", {El("ChapProcessData", "\x01")})})})})}),
         "The ChapProcessCommand element (0x6911) at position", nullptr, 0},
        {"a process command without data",
         Master("Chapters", {Edition(11, {Atom(101, 0, "A", {Master("ChapProcess", {Master("ChapProcessCommand", {UInt("ChapProcessTime", 1)})})})})}),
         "The ChapProcessCommand element (0x6911) at position", nullptr, 0},
        {"a chapter name beginning with a byte-order mark", Master("Chapters", {Edition(11, {Atom(101, 0, "\xEF\xBB\xBFN")})}),
         nullptr, nullptr, 0},
        {"a chapter name that is no UTF-8", Master("Chapters", {Edition(11, {Atom(101, 0, "A\xFF" "B")})}),
         "The ChapString element (0x85) at position", nullptr, 0},
        {"a tag value that is no UTF-8", Master("Tags", {Tag({Simple("A", "x\xC3")})}),
         "The TagString element (0x4487) at position", nullptr, 0},
        {"a tag name of half a surrogate pair", Master("Tags", {Tag({Simple("A\xED\xA0\x80", "x")})}),
         "The TagName element (0x45A3) at position", nullptr, 0},
        // Language tags as the XML readers read what mkvextract writes of them.
        {"language tags ending in a line end",
         Master("Tags", {Tag({Simple("A", "x", {Str("TagLanguageIETF", "de\n")}), Simple("B", "y", {Str("TagLanguage", "fre\n")})})}),
         nullptr, nullptr, 0, "LanguageIETF=de, Default=1\n++SimpleTag: Name=B, String=y, LanguageIETF=fr,"},
        {"a chapter's language tag ending in a line end",
         Master("Chapters", {Edition(11, {Atom(101, 0, "A", {Master("ChapterDisplay", {Str("ChapString", "B"), Str("ChapLanguageIETF", "de\n")})})})}),
         nullptr, "11: 101@00:00:00.000000000[A|B|]h0", 0},
        {"a language tag after a blank",
         Master("Chapters", {Edition(11, {Atom(101, 0, "A", {Master("ChapterDisplay", {Str("ChapString", "B"), Str("ChapLanguageIETF", " de")})})})}),
         "The ChapLanguageIETF element (0x437D) at position", nullptr, 0},
        {"a tag's language tag with a tab", Master("Tags", {Tag({Simple("A", "x", {Str("TagLanguageIETF", "de\t")})})}),
         "The TagLanguageIETF element (0x447B) at position", nullptr, 0},
        {"an empty language tag",
         Master("Chapters", {Edition(11, {Atom(101, 0, "A", {Master("ChapterDisplay", {Str("ChapString", "B"), El("ChapLanguageIETF", QByteArray())})})})}),
         "The ChapLanguageIETF element (0x437D) at position", nullptr, 0},
        {"an empty language tag of a tag", Master("Tags", {Tag({Simple("A", "x", {El("TagLanguageIETF", QByteArray())})})}),
         "The TagLanguageIETF element (0x447B) at position", nullptr, 0},
        {"an empty legacy language of a tag", Master("Tags", {Tag({Simple("A", "x", {El("TagLanguage", QByteArray())})})}),
         "The TagLanguage element (0x447A) at position", nullptr, 0},
        {"an empty legacy language beside a language tag",
         Master("Tags", {Tag({Simple("A", "x", {El("TagLanguage", QByteArray()), Str("TagLanguageIETF", "fr")})})}), nullptr,
         nullptr, 0, "LanguageIETF=fr,"},
        {"a default of 2", Master("Tags", {Tag({Simple("A", "x", {UInt("TagDefault", 2)})})}), nullptr, nullptr, 0,
         "Default=2"},
    };
    // The rows run one after another over the same file name, each overwriting the file and the
    // saved XML of the row before, so they cannot run side by side.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Info goes first in every segment, so a row describes only the elements it is about.
        const QByteArray bytes = File({Info(), c.segment});
        const QString path = dir + "/f.mkv";
        // An ASSERT, because reading on would test the bytes of the previous row.
        ASSERT_TRUE(testsupport::writeFile(path, bytes));
        TRead builtIn;
        // A refused row is finished here, as there is no content to compare.
        if (!OneAnswer(path, bytes, c.refused, builtIn))
            continue;
        // OneAnswer has compared the two counts with each other; this pins the number itself, for
        // example 1 for an edition with a display name and a skip type together.
        EXPECT_EQ(builtIn.notes, c.notes);
        if (c.chapters) {
            // value(0) gives an empty string when no edition was read, so the check fails with a
            // message instead of reading past the end of the list.
            EXPECT_EQ(builtIn.chapters.value(0), QLatin1String(c.chapters));
        }
        if (c.holds) {
            // Editions and dump are searched as one text, so a row need not say whether its piece
            // is from chapters or tags.
            EXPECT_TRUE((builtIn.chapters.join('\n') + builtIn.tags).contains(QLatin1String(c.holds)))
                << builtIn.chapters.join('\n').toStdString() << builtIn.tags.toStdString();
        }
    }
}

// What mkvmerge makes of the XML mkvextract writes of a file: 0 read, 2 refused.
int MkvmergeOnExtracted(const QString &path, const QString &dir, bool tags)
{
    const QString xml = dir + "/extracted.xml";
    const QString srt = dir + "/s.srt";
    // The name is used again for each row. With the old file left in place, mkvmerge would be
    // given the previous row's XML whenever mkvextract writes none.
    QFile::remove(xml);
    // mkvmerge is given a source to mux beside the XML; one short subtitle is enough.
    testsupport::writeFile(srt, "1\n00:00:01,000 --> 00:00:02,000\nx\n\n");
    QProcess extract;
    extract.start(QStringLiteral("mkvextract"), {path, tags ? QStringLiteral("tags") : QStringLiteral("chapters"), xml});
    // The XML must be complete before mkvmerge starts, so this waits for mkvextract to end, for up
    // to a minute.
    extract.waitForFinished(60000);
    QProcess merge;
    merge.start(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), dir + "/merged.mkv",
                                             tags ? QStringLiteral("--global-tags") : QStringLiteral("--chapters"), xml, srt});
    merge.waitForFinished(60000);
    // mkvmerge exits with 0 on success, 1 with warnings and 2 on an error. Warnings count as read:
    // 0 and 1 both give 0.
    return merge.exitCode() >= 2 ? 2 : 0;
}

// Characters XML cannot carry, checksums and empty languages: mkvmerge's answer to what mkvextract
// writes of each file beside what both readers make of it. A character XML does not allow is
// refused with its place on both routes (mkvmerge reads mkvextract's character references back,
// but no XML this program reads or writes can carry them, so a save would lose them); the rest as
// mkvmerge reads it.
TEST(MatroskaReadersAgree, CharactersChecksumsAndEmptyLanguagesAsMkvmergeReadsThem)
{
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("mkvmerge");
    const QString dir = testsupport::makeTempDir(QStringLiteral("readerschars"));
    const QByteArray first = Edition(11, {Atom(101, 1000000000, "First")});
    // Four zero bytes, not computed from any content. The rows turn on how many CRC-32 elements
    // one parent holds: one is read, two are refused.
    const QByteArray crc = El("CRC-32", QByteArray(4, '\0'));
    // A tag whose simple tag holds one with these language elements.
    const auto nested = [](const QByteArray &languages) {
        // The languages go to the inner simple tag Q, and P around it has none. The level matters:
        // an empty language directly in a tag's own simple tag is refused in the test above, while
        // in a nested one it is read as empty.
        return Master("Tags", {El("Tag", El("Targets", QByteArray())
                                             + El("SimpleTag", Str("TagName", "P") + Str("TagString", "x")
                                                                   + El("SimpleTag", Str("TagName", "Q") + Str("TagString", "y")
                                                                                         + languages)))});
    };
    // The row with control characters splits its literal before the letter e, because a hex escape
    // takes every hex digit that follows and would swallow it.
    const struct
    {
        const char *what;
        QByteArray segment; // behind Info
        bool tags;          // what mkvmerge is given: the tags, else the chapters
        // Separate from refused because the two can differ: for the control characters and for
        // U+FFFE mkvmerge reads the file while both readers refuse it.
        int mkvmerge;       // 0 reads, 2 refuses
        const char *refused; // how the built-in reader's refusal begins; nullptr: both read
        // Every row that is read has to set this, as the loop uses it without a check. Refused
        // rows leave it nullptr.
        const char *holds;   // in what was read
        // Tells apart what the dump shows alike. An empty TagLanguageIETF, an empty TagLanguage
        // and ger beside an empty TagLanguageIETF all dump as an empty LanguageIETF, but each is
        // saved with different elements.
        const char *saves = nullptr; // in the tags as saved
    } cases[] = {
        {"control characters in a chapter name", Master("Chapters", {Edition(11, {Atom(101, 0, "o\x01n\x1f" "e")})}), false, 0,
         "The ChapString element (0x85) at position", nullptr},
        {"U+FFFE in a tag value", Master("Tags", {Tag({Simple("A", "H\xEF\xBF\xBEo")})}), true, 0,
         "The TagString element (0x4487) at position", nullptr},
        {"a tab and a line end in a chapter name", Master("Chapters", {Edition(11, {Atom(101, 0, "a\tb\nc")})}), false, 0,
         nullptr, "[a\tb\nc|]"},
        {"one CRC-32 first in Chapters", Master("Chapters", {crc, first}), false, 0, nullptr, "[First|]"},
        {"two CRC-32 first in Chapters", Master("Chapters", {crc, crc, first}), false, 2,
         "The CRC-32 element (0xBF) at position", nullptr},
        {"two CRC-32 in an edition", Master("Chapters", {El("EditionEntry", crc + UInt("EditionUID", 11) + crc + Atom(101, 0, "A"))}),
         false, 2, "The CRC-32 element (0xBF) at position", nullptr},
        {"two CRC-32 in a simple tag", Master("Tags", {Tag({Simple("A", "x", {crc, crc})})}), true, 2,
         "The CRC-32 element (0xBF) at position", nullptr},
        {"an empty language of a nested simple tag", nested(El("TagLanguageIETF", QByteArray())), true, 0, nullptr,
         "+++SimpleTag: Name=Q, String=y, LanguageIETF=, ", "<TagLanguageIETF></TagLanguageIETF>"},
        {"an empty legacy language of a nested simple tag", nested(El("TagLanguage", QByteArray())), true, 0, nullptr,
         "+++SimpleTag: Name=Q, String=y, LanguageIETF=, ", "<TagLanguage></TagLanguage>"},
        {"a legacy code beside an empty language of a nested simple tag",
         nested(Str("TagLanguage", "ger") + El("TagLanguageIETF", QByteArray())), true, 0, nullptr,
         "+++SimpleTag: Name=Q, String=y, LanguageIETF=, ", "<TagLanguage>ger</TagLanguage>"},
        {"a legacy code beside another language of a nested simple tag", nested(Str("TagLanguage", "fre") + Str("TagLanguageIETF", "de")),
         true, 0, nullptr, "+++SimpleTag: Name=Q, String=y, LanguageIETF=de, ", "<TagLanguage>fre</TagLanguage>"},
        {"an empty legacy language of a chapter",
         Master("Chapters", {Edition(11, {El("ChapterAtom", UInt("ChapterUID", 101) + UInt("ChapterTimeStart", 0)
                                                                + Master("ChapterDisplay", {Str("ChapString", "A"),
                                                                                            El("ChapLanguage", QByteArray())}))})}),
         false, 2, "The ChapLanguage element (0x437C) at position", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = File({Info(), c.segment});
        const QString path = dir + "/f.mkv";
        ASSERT_TRUE(testsupport::writeFile(path, bytes));
        // Checked for refused rows too, and before the readers run, so mkvmerge's own answer is
        // pinned for every row.
        EXPECT_EQ(MkvmergeOnExtracted(path, dir, c.tags), c.mkvmerge);
        TRead builtIn;
        // Only rows that both readers read go on to the saved and dumped text.
        if (!OneAnswer(path, bytes, c.refused, builtIn))
            continue;
        // What mkvmerge keeps is kept by the save.
        if (c.saves)
            EXPECT_TRUE(builtIn.written.contains(c.saves)) << builtIn.written.toStdString();
        EXPECT_TRUE((builtIn.chapters.join('\n') + builtIn.tags).contains(QLatin1String(c.holds)))
            << builtIn.chapters.join('\n').toStdString() << builtIn.tags.toStdString();
    }
}

// mkvextract reads the Chapters and Tags elements before the first Cluster and those a SeekHead
// names; one past a Cluster that no SeekHead names is not read (the whole file is not scanned).
// The built-in reader looks alike.
TEST(MatroskaReadersAgree, ChaptersElementsFoundAsMkvextractFindsThem)
{
    REQUIRE_TOOL("mkvextract");
    const QString dir = testsupport::makeTempDir(QStringLiteral("readersseek"));
    // The chapter names Head and Tail tell which of the two elements was read, before or behind
    // the Cluster.
    const QByteArray head = Master("Chapters", {Edition(11, {Atom(101, 0, "Head")})});
    const QByteArray tail = Master("Chapters", {Edition(22, {Atom(202, 0, "Tail")})});
    const QByteArray cluster = Master("Cluster", {UInt("Timestamp", 0), SimpleBlock(1, 0)});
    // A SeekHead of one entry: the position is written in eight bytes, so its size is known.
    const auto seekHead = [](qint64 position) {
        // SeekID holds the raw ID bytes of the element pointed to. SeekPosition counts from the
        // start of the Segment's data, not from the start of the file, so the EBML header does not
        // enter into it.
        return Master("SeekHead", {Master("Seek", {El("SeekID", IdBytes(Id("Chapters"))), UInt("SeekPosition", quint64(position), 8)})});
    };
    // Measured with position 0 and valid for any other, thanks to the fixed width. It comes to 26
    // bytes, and Info to 12, so the first row's SeekHead points to 38, where head begins.
    const qint64 seekSize = seekHead(0).size();
    // In the first row the SeekHead names head, which is found anyway, and tail stays unread. In
    // the second it skips head and the Cluster to name tail, and both are read. Without any
    // SeekHead tail is read as well, so it is a SeekHead leaving it out that hides it.
    const struct
    {
        const char *what;
        QByteArray segment;
        QStringList names;
    } cases[] = {
        {"one past a Cluster no SeekHead names", seekHead(seekSize + Info().size()) + Info() + head + cluster + tail, {"Head"}},
        {"one past a Cluster a SeekHead names, one before it",
         seekHead(seekSize + Info().size() + head.size() + cluster.size()) + Info() + head + cluster + tail, {"Head", "Tail"}},
        {"without a SeekHead every one", Info() + head + cluster + tail, {"Head", "Tail"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The rows bring their own Info, since its size is part of the positions, so the segment
        // is wrapped as it stands.
        const QByteArray bytes = Header() + El("Segment", c.segment);
        const QString path = dir + "/f.mkv";
        ASSERT_TRUE(testsupport::writeFile(path, bytes));
        // OneAnswer is not used: each row has to be read, and an error on either side ends the
        // test at the ASSERTs below.
        const TRead builtIn = BuiltIn(path, bytes);
        const TRead extracted = ByMkvextract(path, bytes);
        ASSERT_TRUE(builtIn.error.isEmpty()) << builtIn.error.toStdString();
        ASSERT_TRUE(extracted.error.isEmpty()) << extracted.error.toStdString();
        QStringList names;
        // Takes the text between the first bracket and the first bar, the first name of the
        // edition's first chapter: 22: 202@00:00:00.000000000[Tail|]h0 gives Tail.
        for (const QString &edition : builtIn.chapters)
            names << edition.section('[', 1).section('|', 0, 0);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(builtIn.chapters, extracted.chapters);
    }
}

} // namespace
