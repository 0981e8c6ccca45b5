/*
 * Answers the questions a save asks before anything is written: what kind of file a name stands
 * for, which name to propose, whether a chapter tree can be written, whether it changed, and
 * whether the chapters already in a target file can be read. The functions keep no state between
 * calls and report through their return value, where an empty string means that nothing stands in
 * the way. The value checks walk the tree depth first and stop at the first bad value, while the
 * fingerprint walks the whole tree. The two checks on existing files load the chapters into a
 * temporary tree that is thrown away.
 */
#include "MatroskaSaveRules.h"

#include "model/MatroskaChapters.h"
#include "langtags/LanguageTags.h"
#include "model/MatroskaChaptersXml.h"
#include "model/XmlElementRules.h"
#include "base/Texts.h"
#include "sources/MatroskaReader.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <memory>
#include <vector>

TMatroskaSaveKind MatroskaSaveKind(const QString &fileName)
{
    // suffix() takes only what follows the last dot, so "film.chapters.xml" counts as "xml" and a
    // name without a dot gives an empty text, which ends as mskNone.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xml"))
        return mskXml;
    static const QStringList group = {QStringLiteral("mkv"),  QStringLiteral("mka"),   QStringLiteral("mks"),
                                      QStringLiteral("mk3d"), QStringLiteral("webm"),  QStringLiteral("webma"),
                                      QStringLiteral("webmv")};
    return group.contains(ext) ? mskMatroska : mskNone;
}

bool SaveAllWritesMatroska(const QString &fileName)
{
    // The extension is tested again because mskMatroska also covers the two names that Save all
    // has to leave out.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return MatroskaSaveKind(fileName) == mskMatroska && ext != QLatin1String("webma") && ext != QLatin1String("webmv");
}

QString ProposedSaveName(const QString &caption)
{
    QString name = caption;
    if (MatroskaSaveKind(name) == mskNone) {
        const QFileInfo info(name);
        // Both separators count, so a dot in a folder name is not taken for the start of an
        // extension.
        const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // A dot right at the start of the name part is kept: ".notes" becomes ".notes.xml", while
        // "notes.txt" becomes "notes.xml".
        if (dot > slash + 1)
            name = name.left(dot);
        name += QStringLiteral(".xml");
        Q_UNUSED(info);
    }
    static const QString forbidden = QStringLiteral("\\/:*?<>|");
    QString out;
    // The filter runs last and over the whole text, so separators vanish too: "a/b.txt" first
    // becomes "a/b.xml" and then "ab.xml".
    for (const QChar c : name)
        if (!forbidden.contains(c))
            out += c;
    return out;
}

QString KeptHandOverXmlName(const QString &matroskaFile, const QString &configuredName)
{
    // Trimming serves this test only; a configured name that is not blank goes into the path with
    // its blanks as they are.
    if (configuredName.trimmed().isEmpty())
        return matroskaFile + QStringLiteral(".chapters.xml");
    return QFileInfo(matroskaFile).absolutePath() + QLatin1Char('/') + configuredName + QStringLiteral(".xml");
}

namespace {
// Blanks go first, then one leading "0x", and the rest must be pairs of hex digits: "0x0A FF" is
// tested as "0AFF" and passes, "ABC" fails for its odd length. An empty text passes, so callers
// for which empty means absent test that themselves.
bool isHexData(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    if (t.size() % 2)
        return false;
    for (const QChar c : t)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    return true;
}

// The writer writes the text as it stands: it must be a time mkvmerge reads.
bool isTime(const QString &text) { return MkvmergeTime(text).has_value(); }

bool isUnsigned(const QString &text) { return MkvmergeUnsigned(text).has_value(); }
} // namespace

// Checks the chapter's own values before its nested chapters, so the outermost bad value of a
// branch is the one reported. The returned text starts with the chapter's number, which lets the
// user find the place.
QString UnwritableAtomValue(const TChapterAtom &atom)
{
    const TChapterAtom *a = &atom;
    const QString where = QStringLiteral("ChapterAtom ") + a->NumberText + QStringLiteral(" - ");
    if (!a->ChapterUID.isEmpty() && !IsValidUIDText(a->ChapterUID))
        return where + QStringLiteral("ChapterUID: ") + a->ChapterUID;
    // The start time goes through the check even when empty; the optional values around it are
    // checked only when they are set.
    if (!isTime(a->StartText))
        return where + QStringLiteral("ChapterTimeStart: ") + a->StartText;
    if (!a->EndText.isEmpty() && !isTime(a->EndText))
        return where + QStringLiteral("ChapterTimeEnd: ") + a->EndText;
    if (!a->SegmentEditionUID.isEmpty() && !IsValidUIDText(a->SegmentEditionUID))
        return where + QStringLiteral("ChapterSegmentEditionUID: ") + a->SegmentEditionUID;
    if (!a->SegmentUID.isEmpty() && !isHexData(a->SegmentUID))
        return where + QStringLiteral("ChapterSegmentUID: ") + a->SegmentUID;
    if (!a->PhysicalEquiv.isEmpty() && !isUnsigned(a->PhysicalEquiv))
        return where + QStringLiteral("ChapterPhysicalEquiv: ") + a->PhysicalEquiv;
    // The writer's rule: blanks and leading zeros do not count, an empty number is left out.
    for (const TChapterTrackNumber *t : a->Tracks)
        if (!t->TrackUID.trimmed().isEmpty() && MuxableTrackUID(t->TrackUID).isEmpty())
            return where + QStringLiteral("ChapterTrackUID: ") + t->TrackUID;
    // One chapter can have several displays with several tags each; the first tag refused ends the
    // search.
    for (const TChapterDisplay *d : a->Displays)
        for (const QString &tag : d->LanguagesIETF)
            if (!MuxerTakesLanguageTag(tag))
                return where + QStringLiteral("ChapLanguageIETF: ") + tag;
    for (const TChapterProcess *p : a->Processes) {
        // Codec ID and command time are checked without an exception for empty text, whereas
        // private data may be absent.
        if (!isUnsigned(p->CodecID))
            return where + QStringLiteral("ChapterProcessCodecID: ") + p->CodecID;
        if (!p->PrivateData.isEmpty() && !isHexData(p->PrivateData))
            return where + QStringLiteral("ChapProcessPrivate: ") + p->PrivateData;
        for (const TChapterProcessCommand *c : p->Commands) {
            if (!isUnsigned(c->Time))
                return where + QStringLiteral("ChapterProcessTime: ") + c->Time;
            if (!isHexData(c->Data))
                return where + QStringLiteral("ChapProcessData: ") + c->Data;
        }
    }
    // The recursion passes the first non-empty result straight up, so no later sibling is looked
    // at once a bad value is found.
    for (const TChapterAtom *child : a->Atoms)
        if (QString found = UnwritableAtomValue(*child); !found.isEmpty())
            return found;
    return {};
}

QString UnwritableChapterValue(const TMkChapters &chapters)
{
    for (const TEditionEntry *e : chapters.Editions) {
        if (!e->EditionUID.isEmpty() && !IsValidUIDText(e->EditionUID))
            return QStringLiteral("EditionEntry ") + e->NumberText + QStringLiteral(" - EditionUID: ") + e->EditionUID;
        // Tested before the loop below, which would run zero times for such an edition and let it
        // pass.
        if (e->Atoms.IsEmpty())
            return OwnText(QStringLiteral("EditionEntry %1 holds no chapter, and mkvmerge refuses an edition without "
                                          "chapters: add a chapter to it or delete it."))
                .arg(e->NumberText);
        for (const TChapterAtom *a : e->Atoms)
            if (QString found = UnwritableAtomValue(*a); !found.isEmpty())
                return found;
    }
    return {};
}

namespace {

// Feeds every value the chapters XML writer reads into one hash, each with its length, so no
// two trees that write differently hash alike by a shifted boundary.
class TChaptersHash
{
public:
    void Add(const QString &text)
    {
        // The length goes in ahead of the characters: "ab" and "c" feed 2, ab, 1, c, while "a" and
        // "bc" feed 1, a, 2, bc. Numbers and UTF-16 units are hashed as they lie in memory, so
        // fingerprints are for comparing on one machine, not for exchange between platforms.
        const qsizetype n = text.size();
        m_hash.addData(QByteArrayView(reinterpret_cast<const char *>(&n), sizeof n));
        m_hash.addData(QByteArrayView(reinterpret_cast<const char *>(text.constData()), n * qsizetype(sizeof(QChar))));
    }
    void Add(const QStringList &list)
    {
        Add(qint64(list.size()));
        for (const QString &s : list)
            Add(s);
    }
    void Add(qint64 value) { m_hash.addData(QByteArrayView(reinterpret_cast<const char *>(&value), sizeof value)); }

    // The count in front of each list keeps nesting apart from order: a chapter with one child
    // feeds 1 and then 1, two siblings feed 2 and then 0 after each. A value newly read by the
    // writer has to be added here, or changing it would go unnoticed.
    void Atoms(const TOwningList<TChapterAtom> &atoms)
    {
        Add(qint64(atoms.Count()));
        for (const TChapterAtom *a : atoms) {
            Add(a->Comment);
            Add(a->ChapterUID);
            Add(a->ChapterStringUID);
            Add(a->StartText);
            Add(a->EndText);
            // The shift binds tighter than the bar: hidden alone gives 1, enabled alone 2, both 3.
            Add(qint64(a->FlagHidden) | qint64(a->FlagEnabled) << 1);
            Add(a->SegmentUID);
            Add(a->SegmentEditionUID);
            Add(a->PhysicalEquiv);
            // Tracks without a UID are not written.
            qint64 tracks = 0;
            for (const TChapterTrackNumber *t : a->Tracks)
                if (!t->TrackUID.isEmpty()) {
                    Add(t->Comment);
                    Add(t->TrackUID);
                    ++tracks;
                }
            // This count follows its items, because only the loop shows how many tracks have a
            // UID. Adding a track with an empty UID therefore leaves the hash as it was.
            Add(tracks);
            // The legacy language and country lists are derived from the tags when written.
            Add(qint64(a->Displays.Count()));
            for (const TChapterDisplay *d : a->Displays) {
                Add(d->ChapterString);
                Add(d->LanguagesIETF);
            }
            Add(qint64(a->Processes.Count()));
            for (const TChapterProcess *p : a->Processes) {
                Add(p->Comment);
                Add(p->CodecID);
                Add(p->PrivateData);
                Add(qint64(p->Commands.Count()));
                for (const TChapterProcessCommand *c : p->Commands) {
                    Add(c->Comment);
                    Add(c->Time);
                    Add(c->Data);
                }
            }
            Atoms(a->Atoms);
        }
    }

    QString Result() const { return QString::fromLatin1(m_hash.result().toHex()); }

    QCryptographicHash m_hash{QCryptographicHash::Sha1};
};

} // namespace

QString ChaptersFingerprint(const TMkChapters &chapters)
{
    // The test comes before the file comment is hashed, so a tree without editions gives the empty
    // text even if it has a comment.
    if (chapters.Count() == 0)
        return {};
    // A hash of what the writer reads, not the written text: marking a large tree saved costs
    // one walk instead of writing it out.
    TChaptersHash hash;
    hash.Add(chapters.FileComment);
    hash.Add(qint64(chapters.Editions.Count()));
    for (const TEditionEntry *e : chapters.Editions) {
        hash.Add(e->Comment);
        hash.Add(e->EditionUID);
        // Each flag has its own bit, so no two combinations meet: default and ordered without
        // hidden give 2 + 4 = 6.
        hash.Add(qint64(e->FlagHidden) | qint64(e->FlagDefault) << 1 | qint64(e->FlagOrdered) << 2);
        hash.Atoms(e->Atoms);
    }
    return hash.Result();
}

QString UnreadableMatroskaChapters(const QString &matroskaFile, QString *dropped)
{
    // Cleared ahead of the early returns, so the caller cannot mistake a note from an earlier call
    // for this file's.
    if (dropped)
        dropped->clear();
    TMatroska_Parser reader(matroskaFile, {mptChaps});
    if (!reader.SegmentFound)
        return reader.ErrorText;
    if (!reader.ErrorText.isEmpty() || !reader.ChaptersFound)
        return reader.ErrorText;
    // The tree is filled only to see whether reading succeeds, and it goes away with the function.
    TMkChapters chapters;
    if (!reader.GetChapters(chapters, false))
        return reader.ErrorText;
    if (dropped)
        *dropped = reader.LeftOutNote;
    return {};
}

QString UnreadableChaptersXml(const QString &xmlFile, const TChapterEditOptions &options)
{
    TMkChapters chapters;
    QString error;
    LoadChaptersXml(chapters, error, xmlFile, false, nullptr, false, options);
    // The text "invalid" is a marker and not a message for the user, so it is turned into the
    // empty result; other errors pass through unchanged.
    return error == QLatin1String("invalid") ? QString() : error;
}
