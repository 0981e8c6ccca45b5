/*
 * Walks the EBML elements of a Matroska file, or of bytes in memory, and turns them into tracks,
 * attachments, clusters, chapters, tags and video times. The constructors find the Segment and
 * scan its children until the pending tasks are met; chapters and tags are merely located then and
 * read into trees by GetChapters and GetTags. The methods that read make a short-lived TReader,
 * which works on the parser's own fields and gets its bytes through m_source. A failure inside it
 * is thrown as TMkError and ends up in ErrorText, so the parser must be constructed before
 * anything else is asked and ErrorText looked at after a false result.
 */
#include "sources/MatroskaReader.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "langtags/LegacyLanguages.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/XmlElementRules.h"
#include "model/TimesEx.h"
#include "sources/MatroskaReadWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <span>

namespace {

// Element IDs, filled from the reader's table in the resources.
struct TMkIds
{
    // A name the table lacks keeps the ID 0. No element read from a file can have that ID, because
    // its first byte must hold a length marker bit, so such a member matches nothing. The IDs are
    // compared with their marker bits still in place, as ReadElementHeader builds them.
    quint32 EBML = 0, Segment = 0, Void = 0, CRC32 = 0;
    quint32 SeekHead = 0, Info = 0, Tracks = 0, Cluster = 0, Chapters = 0, Tags = 0,
            Attachments = 0;
    quint32 Seek = 0, SeekID = 0, SeekPosition = 0;
    quint32 TimestampScale = 0, Duration = 0, SegmentUID = 0;
    quint32 TrackEntry = 0, TrackNumber = 0, TrackUID = 0, TrackType = 0, FlagEnabled = 0,
            FlagDefault = 0, DefaultDuration = 0, CodecID = 0;
    quint32 Timestamp = 0, SimpleBlock = 0, BlockGroup = 0, Block = 0, BlockDuration = 0;
    quint32 EditionEntry = 0, EditionUID = 0, EditionFlagHidden = 0, EditionFlagDefault = 0,
            EditionFlagOrdered = 0, EditionDisplay = 0, ChapterAtom = 0;
    quint32 ChapterUID = 0, ChapterStringUID = 0, ChapterTimeStart = 0, ChapterTimeEnd = 0,
            ChapterFlagHidden = 0, ChapterFlagEnabled = 0, ChapterSegmentUID = 0,
            ChapterSegmentEditionUID = 0, ChapterPhysicalEquiv = 0, ChapterTrack = 0,
            ChapterTrackNumber = 0, ChapterDisplay = 0, ChapProcess = 0, ChapterSkipType = 0;
    quint32 ChapString = 0, ChapLanguage = 0, ChapLanguageIETF = 0, ChapCountry = 0;
    quint32 ChapProcessCodecID = 0, ChapProcessPrivate = 0, ChapProcessCommand = 0,
            ChapProcessTime = 0, ChapProcessData = 0;
    quint32 Tag = 0, Targets = 0, TargetTypeValue = 0, TargetType = 0, TagTrackUID = 0,
            TagEditionUID = 0, TagChapterUID = 0, TagAttachmentUID = 0, SimpleTag = 0, TagName = 0,
            TagLanguage = 0, TagLanguageIETF = 0, TagDefault = 0, TagDefaultBogus = 0, TagString = 0,
            TagBinary = 0;
    quint32 AttachedFile = 0, FileDescription = 0, FileName = 0, FileMimeType = 0, FileData = 0,
            FileUID = 0;
};

// Name -> ID from the table: each "Name 0xHEX" pair of the second column.
const QHash<QString, quint32> &IdTable()
{
    // Built once, on first use, and shared by all parsers afterwards; the initialization of a
    // local static is thread-safe. When the resource cannot be opened the table stays empty and
    // every ID in Ids() is 0.
    static const QHash<QString, quint32> table = [] {
        QHash<QString, quint32> t;
        QFile f(QStringLiteral(":/data/sources/matroska_element_ids.json"));
        if (!f.open(QIODevice::ReadOnly))
            return t;
        const QJsonArray rows = QJsonDocument::fromJson(f.readAll()).object().value("rows").toArray();
        for (const QJsonValue &row : rows) {
            QString text = row.toArray().at(1).toString();
            // Punctuation becomes blanks so that it does not stick to a name or a number. A cell
            // such as "Foo 0x4D80, Bar (0x5741)" splits into Foo, 0x4D80, Bar and 0x5741 and gives
            // two pairs.
            for (QChar &c : text)
                if (c == u',' || c == u';' || c == u'(' || c == u')')
                    c = u' ';
            const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
            // Starts at the second word, since the name is the word before the number; a cell that
            // begins with a number has no name for it.
            for (int i = 1; i < words.size(); ++i) {
                if (!words[i].startsWith(QLatin1String("0x")))
                    continue;
                bool ok = false;
                // The conversion fails for text that is no hexadecimal number or does not fit in
                // 32 bits, and the pair is then passed over. A name that comes twice keeps its
                // later ID.
                const quint32 id = words[i].mid(2).toUInt(&ok, 16);
                if (ok)
                    t.insert(words[i - 1], id);
            }
        }
        return t;
    }();
    return table;
}

// Looks the name up in a reversed copy of the table, also built once. Should two names share an
// ID, one of them is kept, and which one depends on the order of the hash.
QString ElementName(quint32 id)
{
    static const QHash<quint32, QString> names = [] {
        QHash<quint32, QString> n;
        const QHash<QString, quint32> &t = IdTable();
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            n.insert(it.value(), it.key());
        return n;
    }();
    return names.value(id);
}

const TMkIds &Ids()
{
    // Resolves the names to numbers a single time, so that the comparisons made for each element
    // are plain integer tests and not hash lookups.
    static const TMkIds ids = [] {
        TMkIds k;
        const QHash<QString, quint32> &t = IdTable();
// The macro makes the member's name and the table's name the same word, so the two cannot drift
// apart. CRC-32 is looked up by hand because a hyphen cannot stand in a member name. An element
// added to TMkIds needs its line here too, or it stays 0.
#define MK_ID(name) k.name = t.value(QStringLiteral(#name))
        MK_ID(EBML); MK_ID(Segment); MK_ID(Void);
        k.CRC32 = t.value(QStringLiteral("CRC-32"));
        MK_ID(SeekHead); MK_ID(Info); MK_ID(Tracks); MK_ID(Cluster); MK_ID(Chapters); MK_ID(Tags);
        MK_ID(Attachments); MK_ID(Seek); MK_ID(SeekID); MK_ID(SeekPosition);
        MK_ID(TimestampScale); MK_ID(Duration); MK_ID(SegmentUID);
        MK_ID(TrackEntry); MK_ID(TrackNumber); MK_ID(TrackUID); MK_ID(TrackType);
        MK_ID(FlagEnabled); MK_ID(FlagDefault); MK_ID(DefaultDuration); MK_ID(CodecID);
        MK_ID(Timestamp); MK_ID(SimpleBlock); MK_ID(BlockGroup); MK_ID(Block); MK_ID(BlockDuration);
        MK_ID(EditionEntry); MK_ID(EditionUID); MK_ID(EditionFlagHidden); MK_ID(EditionFlagDefault);
        MK_ID(EditionFlagOrdered); MK_ID(EditionDisplay); MK_ID(ChapterAtom);
        MK_ID(ChapterUID); MK_ID(ChapterStringUID); MK_ID(ChapterTimeStart); MK_ID(ChapterTimeEnd);
        MK_ID(ChapterFlagHidden); MK_ID(ChapterFlagEnabled); MK_ID(ChapterSegmentUID);
        MK_ID(ChapterSegmentEditionUID); MK_ID(ChapterPhysicalEquiv); MK_ID(ChapterTrack);
        MK_ID(ChapterTrackNumber); MK_ID(ChapterDisplay); MK_ID(ChapProcess); MK_ID(ChapterSkipType);
        MK_ID(ChapString); MK_ID(ChapLanguage); MK_ID(ChapLanguageIETF); MK_ID(ChapCountry);
        MK_ID(ChapProcessCodecID); MK_ID(ChapProcessPrivate); MK_ID(ChapProcessCommand);
        MK_ID(ChapProcessTime); MK_ID(ChapProcessData);
        MK_ID(Tag); MK_ID(Targets); MK_ID(TargetTypeValue); MK_ID(TargetType); MK_ID(TagTrackUID);
        MK_ID(TagEditionUID); MK_ID(TagChapterUID); MK_ID(TagAttachmentUID); MK_ID(SimpleTag);
        MK_ID(TagName); MK_ID(TagLanguage); MK_ID(TagLanguageIETF); MK_ID(TagDefault); MK_ID(TagDefaultBogus);
        MK_ID(TagString); MK_ID(TagBinary);
        MK_ID(AttachedFile); MK_ID(FileDescription); MK_ID(FileName); MK_ID(FileMimeType);
        MK_ID(FileData); MK_ID(FileUID);
#undef MK_ID
        return k;
    }();
    return ids;
}

// Internal failure; caught at every public entry point.
struct TMkError
{
    // Complete text for the user, already translated where it was thrown; the entry points copy it
    // to ErrorText unchanged.
    QString Text;
};

// Unwinds out of any depth of nested visiting. Being noreturn, it lets the callers go on below as
// if the tested condition held. SeekTarget catches the error as well, where a bad reference is to
// be ignored.
[[noreturn]] void Fail(const QString &text)
{
    throw TMkError{text};
}

QString Hex(quint32 id)
{
    return QStringLiteral("0x") + QString::number(id, 16).toUpper();
}

// The Matroska name of an ID of the reader's table; empty for an unknown one.
QString ElementName(quint32 id);

// The element as the messages name it; the Matroska name and the ID are data in every language.
QString At(const TEbmlElement &e)
{
    const QString name = ElementName(e.ID);
    if (name.isEmpty())
        return OwnText(QStringLiteral("element %1 at position %2")).arg(Hex(e.ID)).arg(e.Position);
    return OwnText(QStringLiteral("%1 element (%2) at position %3")).arg(name, Hex(e.ID)).arg(e.Position);
}

// Gives the length of an EBML number from its first byte: the position of the highest set bit,
// counted from 1. 0x81 gives 1, 0x40 gives 2 and 0x1A (binary 00011010) gives 4. A zero byte gives
// 0, which the callers treat as invalid. IDs, sizes and the track numbers of blocks all use it.
int LeadingBitLength(quint8 b)
{
    for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i))
            return i + 1;
    return 0;
}

// Answers true when the product fits. After false, out holds a wrapped value that must not be
// used.
bool MulChecked(qint64 a, qint64 b, qint64 &out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

} // namespace

// An unknown name gives 0, which is the ID of no element.
quint32 MatroskaElementId(const QString &name)
{
    return IdTable().value(name);
}

// ---------------------------------------------------------------------------------------------
// The reading steps, working on the parser's fields.
struct TMatroska_Parser::TReader
{
    // Results go straight into the parser, so what was found before a failure stays there. The
    // counters below belong to the reader and begin anew with each entry point's call.
    TMatroska_Parser &p;
    const TMkIds &K = Ids();
    qint64 Entries = 0; // chapter or tag entries made by this read
    int Atoms = 0;      // chapters made by this read
    bool m_seekMissed = false; // a SeekHead names a Chapters or Tags element not read
    qint64 UnreadLegacyCodes = 0; // ChapLanguage and ChapCountry codes mkvmerge does not read
    QString FirstUnreadLegacyCode;
    qint64 CutSegmentEnd = -1; // where a Segment the file ends inside says it ends

    // Every edition, chapter, display, language, country, track, process and command made counts.
    void CountChapterEntry()
    {
        // Counts before it compares: with a limit of 1000 the thousandth entry passes and the next
        // one fails. The limit bounds the memory a small but densely packed file can make the
        // trees take.
        if (++Entries > p.ChapterEntryLimit)
            Fail(OwnText(QStringLiteral("The chapters hold more than %1 editions, chapters, displays, languages, "
                                        "countries, tracks, processes and process commands together"))
                     .arg(p.ChapterEntryLimit));
    }
    // Every tag, simple tag and target made counts.
    void CountTagEntry()
    {
        if (++Entries > MaxTagEntries)
            Fail(OwnText(QStringLiteral("The tags hold more than %1 entries")).arg(MaxTagEntries));
    }

    // Dereferences without a test, so a reader that reads needs m_source set. The constructors set
    // it before parsing, and the other entry points that read return early when it is missing.
    TMkReadWindow &S() { return *p.m_source; }

    const uchar *ReadRaw(qint64 pos, qint64 n)
    {
        // Written as a subtraction because pos + n could overflow for a position taken from the
        // file; n is known not to be negative at that point.
        if (pos < 0 || n < 0 || pos > p.m_fileSize - n)
            Fail(OwnText(QStringLiteral("Read beyond the end of the file at position %1 (truncated file?)"))
                     .arg(pos));
        const uchar *bytes = S().Get(pos, n);
        if (!bytes)
            FailRead(pos, OwnText(QStringLiteral("the element header at position %1")).arg(pos));
        return bytes;
    }

    // The data of a value element.
    const uchar *ValueBytes(const TEbmlElement &e)
    {
        // The pointer leads into the window's buffer and holds until the next call on the window.
        // A caller must decode or copy the value before it reads another element.
        const uchar *bytes = S().Get(e.DataPosition, e.Size);
        if (!bytes)
            FailRead(e.DataPosition, OwnText(QStringLiteral("the value of the %1")).arg(At(e)));
        return bytes;
    }

    // A read inside the size found at the start failed: a file that is shorter now was cut or
    // rewritten while it was read, which is said as such with what could not be read.
    [[noreturn]] void FailRead(qint64 pos, const QString &what)
    {
        // The size is asked of the file system again and compared with the one taken at opening. A
        // parser over bytes in memory has no FileName and so gets the general message below.
        const QFileInfo now(p.FileName);
        if (!p.FileName.isEmpty() && now.size() < p.m_fileSize)
            Fail(OwnText(QStringLiteral("Cannot read %1 of \"%2\": the file ended after %3 of its %4 bytes; it was "
                                        "changed while it was read."))
                     .arg(what, p.FileName)
                     .arg(now.size())
                     .arg(p.m_fileSize));
        Fail(OwnText(QStringLiteral("Stream read error at position %1 (%2)")).arg(pos).arg(what));
    }

    // Header at pos; the element must end within [.., limit) (limit exclusive). Unknown sizes are
    // only marked here; the callers decide.
    TEbmlElement ReadElementHeader(qint64 pos, qint64 limit, bool checkEnd = true)
    {
        // The callers pass positions reckoned from earlier elements, so the end of the file is
        // tested before a byte is fetched; the subtraction below is then at least 1.
        if (pos >= p.m_fileSize)
            Fail(OwnText(QStringLiteral("Unexpected end of the file at position %1 (truncated file?)")).arg(pos));
        // Twelve bytes cover the longest header accepted: an ID of up to 4 bytes and a size of up
        // to 8. Near the end of the file fewer are there, and the checks on n below catch a header
        // that is cut off.
        const qint64 n = qMin<qint64>(12, p.m_fileSize - pos);
        const uchar *buf = ReadRaw(pos, n);
        TEbmlElement e;
        e.Position = pos;
        const int idLen = LeadingBitLength(buf[0]);
        if (idLen == 0)
            Fail(OwnText(QStringLiteral("Invalid element ID (zero byte) at position %1")).arg(pos));
        if (idLen > 4)
            Fail(OwnText(QStringLiteral("Element ID longer than 4 bytes at position %1")).arg(pos));
        // Equality fails too, because at least one size byte must follow the ID and buf[idLen] is
        // read next.
        if (idLen >= n)
            Fail(OwnText(QStringLiteral("Element header cut off by the end of the file at position %1")).arg(pos));
        e.IDLength = quint8(idLen);
        // The marker bit stays part of the ID: the bytes 42 86 have length 2 and give 0x4286,
        // which is the form the table holds.
        for (int i = 0; i < idLen; ++i)
            e.ID = (e.ID << 8) | buf[i];
        e.SizePosition = pos + idLen;
        const int sizeLen = LeadingBitLength(buf[idLen]);
        if (sizeLen == 0)
            Fail(OwnText(QStringLiteral("Invalid element size (zero byte) at position %1")).arg(e.SizePosition));
        if (idLen + sizeLen > n)
            Fail(OwnText(QStringLiteral("Element header cut off by the end of the file at position %1")).arg(pos));
        e.SizeLength = quint8(sizeLen);
        // Unlike in the ID, the marker bit is masked off here. For the bytes 40 02 the length is
        // 2, the mask 0xFF >> 2 is 0x3F, the first byte leaves 0 and the size becomes 2, the same
        // value the single byte 82 gives.
        quint64 size = buf[idLen] & (0xFFu >> sizeLen);
        for (int i = 1; i < sizeLen; ++i)
            size = (size << 8) | buf[idLen + i];
        // A size with all its value bits set means "unknown". In one byte that is FF, which leaves
        // 127 = 2^7 - 1, so 126 is the largest real size one byte can say.
        e.SizeUnknown = size == (quint64(1) << (7 * sizeLen)) - 1;
        e.Size = qint64(size); // < 2^56
        e.DataPosition = e.SizePosition + sizeLen;
        // EndPosition is the last byte inside the element, so the next sibling starts at
        // EndPosition + 1. An empty element ends one byte before its data. For an unknown size the
        // value computed here means nothing until a caller has found the real end.
        e.EndPosition = e.DataPosition + e.Size - 1;
        if (checkEnd)
            CheckEnd(e, limit);
        return e;
    }

    void CheckEnd(const TEbmlElement &e, qint64 limit)
    {
        // The end of the file is tested before the parent's end, so that a truncated file is named
        // as such and not as a badly nested element. An element of unknown size has no end to
        // test; its header may end exactly at the limit, which leaves it empty.
        if (!e.SizeUnknown) {
            if (e.EndPosition >= p.m_fileSize)
                Fail(OwnText(QStringLiteral("The size of %1 reaches beyond the end of the file (truncated file?)"))
                         .arg(At(e)));
            if (e.EndPosition >= limit)
                Fail(OwnText(QStringLiteral("The size of %1 reaches beyond its parent")).arg(At(e)));
        } else if (e.DataPosition > limit) {
            Fail(OwnText(QStringLiteral("Element header beyond its parent at position %1")).arg(e.Position));
        }
    }

    // A child inside a parent whose size is known: unknown sizes are not accepted there.
    TEbmlElement ReadChild(qint64 pos, qint64 limit)
    {
        // With a known size that fits its parent, a child gives the loops a next position that
        // always lies further on.
        TEbmlElement e = ReadElementHeader(pos, limit);
        if (e.SizeUnknown)
            Fail(OwnText(QStringLiteral("%1 has an unknown size, which is only supported for top-level elements"))
                     .arg(At(e)));
        return e;
    }

    // Hands the direct children to fn in file order until fn answers false. Children fn does not
    // know are simply passed over; VisitTaken is the strict counterpart for chapters and tags. The
    // next position comes from the copied header, so fn may read values or visit grandchildren
    // freely.
    template <class Fn>
    void VisitChildren(const TEbmlElement &parent, Fn &&fn)
    {
        // One past the last byte of the parent, the exclusive limit that ReadElementHeader
        // expects. An empty parent gives end == pos and no visit.
        const qint64 end = parent.EndPosition + 1;
        qint64 pos = parent.DataPosition;
        // Metadata elements are read whole, so load them in one go; a cluster is mostly frame
        // data of which only the block headers are needed.
        if (parent.ID != K.Cluster)
            S().Expect(pos, end - pos);
        while (pos < end) {
            const TEbmlElement c = ReadChild(pos, end);
            if (!fn(c))
                break;
            pos = c.EndPosition + 1;
        }
    }

    // A child of the Segment. A top-level element of unknown size (live streams) ends where the
    // next element with a four-byte ID begins (those are the Segment's children) or at the end of
    // the Segment.
    //
    // Chapters or Tags whose size reaches beyond the Segment end like such an element (the
    // peers read them so); the repair is noted with the element and its position, so the
    // caller can say so and never treats the file as sound.
    TEbmlElement ReadSegmentChild(qint64 pos)
    {
        const qint64 segEnd = p.SegmentElement.EndPosition + 1;
        // The end is not checked yet, since the check would throw for the oversized Chapters and
        // Tags that the lines below repair.
        TEbmlElement e = ReadElementHeader(pos, segEnd, false);
        // An element that starts within the Segment but claims to end past it. Any other kind of
        // element with such a size is refused by CheckEnd.
        const bool sizeBroken = !e.SizeUnknown && e.EndPosition >= segEnd && e.DataPosition <= segEnd
                                && (e.ID == K.Chapters || e.ID == K.Tags);
        if (!sizeBroken)
            CheckEnd(e, segEnd);
        if (!e.SizeUnknown && !sizeBroken)
            return e;
        // Steps over the children by their sizes until one has a four-byte ID or the Segment ends.
        // A child that itself reaches past the Segment still throws, so the repair covers the
        // outer size alone.
        qint64 q = e.DataPosition;
        while (q < segEnd) {
            const TEbmlElement c = ReadElementHeader(q, segEnd);
            if (c.IDLength == 4)
                break;
            if (c.SizeUnknown)
                Fail(OwnText(QStringLiteral("%1 has an unknown size inside an element of unknown size"))
                         .arg(At(c)));
            q = c.EndPosition + 1;
            CheckCancelToken();
        }
        // A repair that finds nothing is no reading: the file ends, or the next element begins,
        // right after the header.
        if (sizeBroken && q == e.DataPosition)
            Fail(OwnText(QStringLiteral("The size of the %1 element (%2) at position %3 reaches beyond the end of the "
                                        "file, and none of its content is there (truncated file?)."))
                     .arg(ElementName(e.ID), Hex(e.ID))
                     .arg(e.Position));
        // From here on the element has real bounds: with data from 100 and the next element at
        // 250, the end is 249 and the size 150. SizeUnknown keeps what the header said, so later
        // code should go by EndPosition.
        e.EndPosition = q - 1;
        e.Size = q - e.DataPosition;
        // The same element can be read twice, once through a SeekHead and again by the scan;
        // remembering its position keeps the note from appearing twice.
        if (sizeBroken && !p.m_notedPositions.contains(e.Position)) {
            p.m_notedPositions.insert(e.Position);
            p.Notes.append(OwnText(QStringLiteral("The size of the %1 element (%2) at position %3 reaches beyond "
                                                  "the end of the file; it was read up to position %4."))
                               .arg(ElementName(e.ID), Hex(e.ID))
                               .arg(e.Position)
                               .arg(q));
        }
        return e;
    }

    // A Chapters or Tags element found by the scan or a SeekHead: kept once, in file order.
    void Located(const TEbmlElement &e)
    {
        const bool chapters = e.ID == K.Chapters;
        std::vector<TEbmlElement> &list = chapters ? p.ChaptersElements : p.TagsElements;
        // The list stays sorted by position whatever the order of discovery. If a SeekHead names
        // an element at 900 and the scan then meets one at 300, the list becomes 300, 900 and
        // ChaptersElement changes to the one at 300.
        auto at = std::lower_bound(list.begin(), list.end(), e.Position,
                                   [](const TEbmlElement &a, qint64 position) { return a.Position < position; });
        // Already known from the SeekHead or from the scan; a second entry would read its content
        // into the tree twice.
        if (at != list.end() && at->Position == e.Position)
            return;
        list.insert(at, e);
        (chapters ? p.ChaptersFound : p.TagsFound) = true;
        (chapters ? p.ChaptersElement : p.TagsElement) = list.front();
    }

    void CheckCancelToken()
    {
        // Just carries the request over into p.Cancel; nothing stops here. A loop that is to end
        // early has to test p.Cancel itself. Relaxed order is enough because the flag guards no
        // other data.
        if (p.m_cancelToken && p.m_cancelToken->load(std::memory_order_relaxed))
            p.Cancel = true;
    }

    // ---- values ----
    quint64 ReadUInt(const TEbmlElement &e)
    {
        // An element without data is valid and stands for 0, so there is nothing to fetch.
        if (e.Size == 0)
            return 0;
        if (e.Size > 8)
            Fail(OwnText(QStringLiteral("Integer %1 has %2 bytes")).arg(At(e)).arg(e.Size));
        const uchar *b = ValueBytes(e);
        quint64 v = 0;
        // The bytes are big-endian: 01 2C gives 1 * 256 + 44 = 300. Eight bytes fill the 64 bits
        // exactly, which is why longer values are refused above.
        for (qint64 i = 0; i < e.Size; ++i)
            v = (v << 8) | b[i];
        return v;
    }

    // Lenient: any number other than 1 counts as not set. The chapters use Flag, which refuses
    // values above 1.
    bool ReadFlag(const TEbmlElement &e) { return ReadUInt(e) == 1; }

    double ReadFloat(const TEbmlElement &e)
    {
        if (e.Size == 0)
            return 0.0;
        // EBML floats have 4 or 8 bytes, or none for 0.0. The bytes are put together as an integer
        // first, so the result does not depend on the byte order of the machine.
        if (e.Size != 4 && e.Size != 8)
            Fail(OwnText(QStringLiteral("Float %1 has %2 bytes")).arg(At(e)).arg(e.Size));
        const uchar *b = ValueBytes(e);
        quint64 v = 0;
        for (qint64 i = 0; i < e.Size; ++i)
            v = (v << 8) | b[i];
        if (e.Size == 4)
            return double(std::bit_cast<float>(quint32(v)));
        return std::bit_cast<double>(v);
    }

    void CheckValueSize(const TEbmlElement &e)
    {
        // Must come before the value is fetched, because the window enlarges its buffer to hold
        // whatever it is asked for.
        if (e.Size > MaxValueSize)
            Fail(OwnText(QStringLiteral("Value of %1 is too large (%2 bytes)")).arg(At(e)).arg(e.Size));
    }

    // Strings end at their first zero byte (the rest is padding).
    QByteArrayView TextBytes(const TEbmlElement &e)
    {
        // The result is a view into the window's buffer and not a copy; it has to be turned into a
        // string before the next read. Five bytes "abc" and two zeros give a view of length 3.
        CheckValueSize(e);
        if (e.Size == 0)
            return {};
        const char *bytes = reinterpret_cast<const char *>(ValueBytes(e));
        const void *zero = std::memchr(bytes, 0, size_t(e.Size));
        return QByteArrayView(bytes, zero ? static_cast<const char *>(zero) - bytes : e.Size);
    }

    // For text where a bad byte should not refuse the file, such as codec IDs and attachment
    // names: fromUtf8 puts replacement characters in its place.
    QString ReadText(const TEbmlElement &e) { return QString::fromUtf8(TextBytes(e)); }

    // The texts of chapters and tags are UTF-8: a byte that is no UTF-8 refuses the file, as the
    // same text does in the XML mkvextract writes of it.
    QString ReadUtf8(const TEbmlElement &e)
    {
        // A byte-order mark at the start is a character of the text, as QString::fromUtf8 reads it.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The decoder is stateless, so a sequence cut off at the end of the value is an error at
        // once and is not kept back for a following piece.
        QString text = utf8(TextBytes(e));
        if (utf8.hasError())
            Fail(OwnText(QStringLiteral("The %1 holds a byte that is no character of UTF-8, the encoding of the texts "
                                        "of Matroska; the file is not read."))
                     .arg(At(e)));
        // What XML cannot carry, the XML mkvextract writes of it cannot either (that route refuses
        // it), nor can a save: refused here too rather than lost.
        for (const QChar c : std::as_const(text)) {
            // Tab, line feed and carriage return are the control characters below 0x20 that pass.
            // The message pads the code to four digits, so a byte 01 is reported as U+0001.
            const char16_t u = c.unicode();
            if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
                Fail(OwnText(QStringLiteral("The %1 holds the character U+%2, which XML does not allow; the file is not "
                                            "read."))
                         .arg(At(e), QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
        }
        return text;
    }

    // A language tag as the XML readers read what mkvextract writes of it (MkvmergeLanguageTag);
    // empty only where mayBeEmpty.
    QString LanguageTag(const TEbmlElement &e, bool mayBeEmpty = false)
    {
        const QString text = ReadUtf8(e);
        // There are three outcomes: no value means the text is malformed and is refused; an empty
        // tag is refused unless the caller allows it; anything else is returned in the form the
        // function gives it, which need not be the text as stored.
        const std::optional<QString> tag = MkvmergeLanguageTag(text);
        if (!tag)
            Fail(OwnText(QStringLiteral("The %1 holds \"%2\", a language tag with a blank, tab or line end in it or "
                                        "around it, which mkvmerge reads in no chapters or tags file."))
                     .arg(At(e), text));
        if (tag->isEmpty() && !mayBeEmpty)
            Fail(OwnText(QStringLiteral("The %1 is empty; mkvmerge reads no empty language in a chapters or tags "
                                        "file."))
                     .arg(At(e)));
        return *tag;
    }

    QString ReadHex(const TEbmlElement &e)
    {
        CheckValueSize(e);
        // An empty element is an empty string, and no bytes are asked of the window.
        if (e.Size == 0)
            return QString();
        return BytesAsHex(ValueBytes(e), int(e.Size));
    }

    // ---- opening ----
    // Why a file without an EBML header at its start is no Matroska file: what it begins with
    // instead. Zeros (a file whose contents were never written) are counted in the first MiB.
    QString NoEbmlHeaderReason()
    {
        // Called for files of at least 4 bytes only, so the four bytes shown in the message are
        // there.
        const qint64 n = qMin<qint64>(p.m_fileSize, TMkReadWindow::MaxRead);
        const uchar *bytes = S().Get(0, n);
        if (!bytes)
            FailRead(0, OwnText(QStringLiteral("the start of the file")));
        if (bytes[0] != 0)
            return OwnText(QStringLiteral("No EBML header at position 0: the file begins with the bytes %1."))
                .arg(QStringLiteral("0x") + BytesAsHex(bytes, 4));
        // If the whole looked-at part is zero and the file goes on, the count is a lower bound: 5
        // MiB of zeros are reported as at least 1048576 of 5242880 bytes. Otherwise the run of
        // zeros was seen to its end and the exact count is given.
        qint64 zeros = 0;
        while (zeros < n && bytes[zeros] == 0)
            ++zeros;
        if (zeros == n && n < p.m_fileSize)
            return OwnText(QStringLiteral("No EBML header at position 0: the file begins with zero bytes, at least %1 "
                                          "of its %2 bytes."))
                .arg(zeros)
                .arg(p.m_fileSize);
        return OwnText(QStringLiteral("No EBML header at position 0: the file begins with %1 zero bytes of its %2 "
                                      "bytes."))
            .arg(zeros)
            .arg(p.m_fileSize);
    }

    void ParseMatroskaFile()
    {
        // Not Matroska at all: no error, but what is there instead is kept.
        if (p.m_fileSize < 4) {
            p.NoSegmentReason = OwnText(QStringLiteral("The file is too short for a Matroska file: it holds %1 bytes."))
                                    .arg(p.m_fileSize);
            return;
        }
        // The raw bytes are compared before any header is parsed. A file of another kind thus ends
        // with a NoSegmentReason and an empty ErrorText, where ReadElementHeader might have thrown
        // on its first byte.
        const uchar *magic = ReadRaw(0, 4);
        const quint32 id = (quint32(magic[0]) << 24) | (quint32(magic[1]) << 16)
                           | (quint32(magic[2]) << 8) | quint32(magic[3]);
        if (id != K.EBML) {
            p.NoSegmentReason = NoEbmlHeaderReason();
            return;
        }
        TEbmlElement e = ReadElementHeader(0, p.m_fileSize);
        if (e.SizeUnknown)
            Fail(OwnText(QStringLiteral("The EBML header has an unknown size")));
        qint64 pos = e.EndPosition + 1;
        while (pos < p.m_fileSize) {
            // The end is left unchecked because a Segment may claim more than the file has and is
            // still read; the other elements get their own check further down.
            e = ReadElementHeader(pos, p.m_fileSize, false);
            if (e.ID == K.Segment) {
                // Unknown size (written to a pipe) or cut short: the Segment ends with the file.
                if (e.SizeUnknown || e.EndPosition >= p.m_fileSize) {
                    // Remembered before the real values are overwritten. In a file of 1000 bytes,
                    // a Segment with data at 50 and a size of 2000 sets CutSegmentEnd to 2050; its
                    // EndPosition becomes 999 and its Size 950.
                    if (!e.SizeUnknown)
                        CutSegmentEnd = e.EndPosition + 1;
                    e.EndPosition = p.m_fileSize - 1;
                    e.Size = p.m_fileSize - e.DataPosition;
                }
                // Set before the scan, which may throw: a caller can then tell a damaged Matroska
                // file, with SegmentFound and an ErrorText, from a file that has no Segment.
                p.SegmentFound = true;
                p.SegmentElement = e;
                // The first Segment is the one read; whatever follows it in the file is not looked
                // at.
                ScanSegment();
                return;
            }
            if (e.SizeUnknown)
                Fail(OwnText(QStringLiteral("%1 has an unknown size")).arg(At(e)));
            if (e.EndPosition >= p.m_fileSize)
                Fail(OwnText(QStringLiteral("The size of %1 reaches beyond the end of the file (truncated file?)"))
                         .arg(At(e)));
            // Other elements between the EBML header and the Segment are stepped over by their
            // size.
            pos = e.EndPosition + 1;
        }
        p.NoSegmentReason = OwnText(QStringLiteral("No Segment element follows the EBML header: the file ends at "
                                                   "position %1 without one."))
                                .arg(p.m_fileSize);
    }

    bool VideoTimesAsked() const
    {
        // Asks Tasks and not PendingTasks, because Init takes the two video tasks out of the
        // pending ones.
        return p.Tasks.Has(mptVidTimes_StatsTags) || p.Tasks.Has(mptVidTimes_Clusters);
    }

    void ScanSegment()
    {
        bool seekHeadFollowed = false;
        const qint64 end = p.SegmentElement.EndPosition + 1;
        qint64 pos = p.SegmentElement.DataPosition;
        // Video times need the TimestampScale even when everything else was found earlier.
        auto done = [&] { return p.PendingTasks.IsEmpty() && (!VideoTimesAsked() || p.InfoFound); };
        // Tested before each element, so a scan for the tracks alone ends right after them.
        // Chapters and Tags stay pending even when one was located, since a file may hold more
        // than one of each.
        while (pos < end && !done()) {
            const TEbmlElement e = ReadSegmentChild(pos);
            if (e.ID == K.SeekHead) {
                // Of the SeekHeads the scan meets, the first is followed; FollowSeekHead goes on
                // from there to the ones it names.
                if (!seekHeadFollowed) {
                    seekHeadFollowed = true;
                    FollowSeekHead(e);
                }
            } else if (e.ID == K.Info) {
                // The SeekHead may have led to it already; a second Info must not overwrite the
                // values of the first.
                if (!p.InfoFound)
                    ReadInfo(e);
            } else if (e.ID == K.Tracks) {
                // The task is dropped after the read, so further Tracks elements are skipped.
                if (p.PendingTasks.Has(mptTracks)) {
                    p.TracksElement = e;
                    ReadTracks(e);
                    p.PendingTasks.Exclude(mptTracks);
                }
            } else if (e.ID == K.Chapters) {
                // Its position is noted and the content left alone. GetChapters reads it later,
                // when the caller asks for the tree.
                if (p.Tasks.Has(mptChaps))
                    Located(e);
            } else if (e.ID == K.Tags) {
                if (p.Tasks.Has(mptTags))
                    Located(e);
            } else if (e.ID == K.Cluster) {
                // As mkvextract looks: before the first Cluster every element, past it the ones
                // a SeekHead names (read already); without a SeekHead every one to the end.
                if (seekHeadFollowed && !m_seekMissed) {
                    p.PendingTasks.Exclude(mptChaps);
                    p.PendingTasks.Exclude(mptTags);
                }
                // One cluster is enough to begin with; ReadFurtherClusters continues from it when
                // the video times are asked.
                if (p.PendingTasks.Has(mptClusters)) {
                    AppendCluster(e);
                    p.PendingTasks.Exclude(mptClusters);
                }
            }
            pos = e.EndPosition + 1;
        }
        // The whole Segment was looked at: every Chapters and Tags element there is located (in
        // a cut file, those in the part that is gone are not).
        if (pos >= end && CutSegmentEnd <= 0) {
            p.PendingTasks.Exclude(mptChaps);
            p.PendingTasks.Exclude(mptTags);
        }
        // What a cut file lacks may lie in the part that is gone: never "none of them".
        if (CutSegmentEnd > 0 && !done())
            Fail(OwnText(QStringLiteral("The file ends at position %1 inside the Segment element (%2) at position %3, "
                                        "whose size reaches to position %4 (truncated file?); not found before the end: "
                                        "%5."))
                     .arg(p.m_fileSize)
                     .arg(Hex(p.SegmentElement.ID))
                     .arg(p.SegmentElement.Position)
                     .arg(CutSegmentEnd)
                     .arg(MissingElements()));
    }

    // The elements the pending tasks still look for.
    QString MissingElements() const
    {
        QStringList names;
        // Several tasks can wait for the same element, so a name is added just once; Info serves
        // the duration, the segment UID and the video times.
        const auto add = [&](bool missing, const char *name) {
            if (missing && !names.contains(QLatin1String(name)))
                names << QLatin1String(name);
        };
        const TMkParserTasks &t = p.PendingTasks;
        add(t.Has(mptDuration) || t.Has(mptSegUID) || (VideoTimesAsked() && !p.InfoFound), "Info");
        add(t.Has(mptTracks), "Tracks");
        add(t.Has(mptChaps), "Chapters");
        add(t.Has(mptTags), "Tags");
        add(t.Has(mptAttachments), "Attachments");
        add(t.Has(mptClusters), "Cluster");
        return names.join(QStringLiteral(", "));
    }

    void ReadInfo(const TEbmlElement &e)
    {
        p.InfoElement = e;
        // ParseSegmentInfo looks at the pending tasks to see which values are wanted, so they may
        // be dropped only after it.
        ParseSegmentInfo(e);
        p.PendingTasks.Exclude(mptDuration);
        p.PendingTasks.Exclude(mptSegUID);
        // Set last, so that an Info whose reading failed does not count as found.
        p.InfoFound = true;
    }

    void ParseSegmentInfo(const TEbmlElement &info)
    {
        const bool wantDuration = p.PendingTasks.Has(mptDuration);
        const bool wantUID = p.PendingTasks.Has(mptSegUID);
        std::optional<double> duration;
        VisitChildren(info, [&](const TEbmlElement &c) {
            if (c.ID == K.TimestampScale) {
                const quint64 scale = ReadUInt(c);
                // 0 or absurd scales would void every time; keep the default then.
                if (scale > 0 && scale <= quint64(1000000000000))
                    p.TimestampScale = qint64(scale);
            } else if (c.ID == K.Duration) {
                if (wantDuration)
                    duration = ReadFloat(c);
            } else if (c.ID == K.SegmentUID) {
                // Lower case here, so that the UID compares the same whatever case BytesAsHex
                // gives.
                if (wantUID)
                    p.SegmentUID = ReadHex(c).toLower();
            }
            return true;
        });
        // Scaled after the whole Info, so a TimestampScale behind Duration counts too.
        if (duration) {
            // Duration counts in units of TimestampScale: 5000.0 units at 1000000 ns each are
            // 5000000000 ns, or 5 seconds.
            const double ns = std::round(*duration * double(p.TimestampScale));
            // The cast to an integer is undefined for NaN, infinity or a value out of range.
            // 9.2e18 lies just under the largest qint64, so what passes can be converted; anything
            // else leaves Duration as it was.
            if (std::isfinite(ns) && ns >= 0 && ns < 9.2e18)
                p.Duration = qint64(ns);
        }
    }

    void ReadTracks(const TEbmlElement &tracks)
    {
        // Init makes the list when the tracks were asked for; this covers a call without that.
        if (!p.Tracks)
            p.Tracks.emplace();
        const bool video = VideoTimesAsked();
        VisitChildren(tracks, [&](const TEbmlElement &c) {
            if (c.ID != K.TrackEntry)
                return true;
            TTrackEntry t;
            // Copies the element's position and size into the base part of the entry; the fields
            // of the track are filled in below, and a child the file lacks leaves its field at the
            // initial value.
            static_cast<TEbmlElement &>(t) = c;
            VisitChildren(c, [&](const TEbmlElement &f) {
                if (f.ID == K.TrackType) {
                    const quint64 v = ReadUInt(f);
                    // A type beyond one byte becomes 0. A plain cast would keep the low byte, so
                    // that 257 would pass as 1.
                    t.TrackType = v <= 255 ? quint8(v) : 0;
                } else if (f.ID == K.CodecID) {
                    t.CodecID = ReadText(f);
                } else if (f.ID == K.FlagDefault) {
                    t.FlagDefault = ReadFlag(f);
                } else if (f.ID == K.FlagEnabled) {
                    t.FlagEnabled = ReadFlag(f);
                } else if (f.ID == K.TrackNumber) {
                    const quint64 v = ReadUInt(f);
                    // A number that does not fit becomes 0, and the selection below requires a
                    // number above 0, so such a track is never chosen for the video times.
                    t.TrackNumber = v <= quint64(std::numeric_limits<qint32>::max()) ? qint32(v) : 0;
                } else if (f.ID == K.TrackUID) {
                    t.TrackUID = ReadUInt(f);
                } else if (f.ID == K.DefaultDuration) {
                    if (video)
                        t.DefaultDuration = ReadUInt(f);
                }
                return true;
            });
            p.Tracks->push_back(t);
            // The first enabled default track of type 1, which is video in Matroska, supplies the
            // video times. Its number is what ParseBlock compares blocks with, and 0 in
            // VideoTrackNumber means none was found.
            if (video && t.TrackType == 1 && t.FlagEnabled && t.FlagDefault && t.TrackNumber > 0) {
                p.VideoData.VideoDefaultDuration =
                    t.DefaultDuration <= quint64(std::numeric_limits<qint64>::max()) ? qint64(t.DefaultDuration) : 0;
                p.VideoData.VideoTrackNumber = quint64(t.TrackNumber);
                p.VideoData.VideoTrackUID = QString::number(t.TrackUID);
                // Ends the visit, so when video times are asked the list stops at the chosen track
                // and does not hold the ones behind it.
                return false;
            }
            return true;
        });
    }

    void ReadAttachments(const TEbmlElement &atts)
    {
        if (!p.Attachments)
            p.Attachments.emplace();
        VisitChildren(atts, [&](const TEbmlElement &c) {
            if (c.ID != K.AttachedFile)
                return true;
            TAttachment a;
            static_cast<TEbmlElement &>(a) = c;
            // Collects names, type and UID. Of FileData just the header is kept, which makes
            // listing a file with large attachments cheap; LoadAttachmentData fetches the bytes on
            // demand.
            VisitChildren(c, [&](const TEbmlElement &f) {
                if (f.ID == K.FileDescription)
                    a.FileDescription = ReadText(f);
                else if (f.ID == K.FileName)
                    a.FileName = ReadText(f);
                else if (f.ID == K.FileMimeType)
                    a.FileMimeType = ReadText(f);
                else if (f.ID == K.FileUID)
                    a.FileUID = ReadUInt(f);
                else if (f.ID == K.FileData)
                    a.FileData = f;
                return true;
            });
            p.Attachments->push_back(std::move(a));
            return true;
        });
    }

    // ---- SeekHead ----
    void FollowSeekHead(const TEbmlElement &first)
    {
        // The positions visited so far. SeekHeads may name one another, and without this set two
        // that do would be followed in circles.
        std::set<qint64> followed;
        TEbmlElement head = first;
        for (;;) {
            followed.insert(head.Position);
            std::optional<qint64> next;
            bool stop = false;
            VisitChildren(head, [&](const TEbmlElement &seek) {
                if (seek.ID != K.Seek)
                    return true;
                // The two children may come in either order: the position is kept even when it is
                // read before the ID.
                quint32 seekId = 0;
                std::optional<quint64> seekPos;
                bool wanted = false;
                VisitChildren(seek, [&](const TEbmlElement &s) {
                    if (s.ID == K.SeekID) {
                        wanted = false;
                        // An ID of a length no accepted element can have leaves wanted false and
                        // ends this entry.
                        if (s.Size < 1 || s.Size > 4)
                            return false;
                        seekId = quint32(ReadUInt(s));
                        if (seekId == K.Chapters)
                            wanted = p.Tasks.Has(mptChaps);
                        else if (seekId == K.Tags)
                            wanted = p.Tasks.Has(mptTags);
                        else if (seekId == K.Info)
                            wanted = p.Tasks.Has(mptDuration) || p.Tasks.Has(mptSegUID);
                        else if (seekId == K.Attachments)
                            wanted = p.Tasks.Has(mptAttachments);
                        else if (seekId == K.SeekHead)
                            wanted = true;
                        // Answering false for an element nobody asked for saves reading its
                        // position.
                        return wanted;
                    }
                    if (s.ID == K.SeekPosition)
                        seekPos = ReadUInt(s);
                    return true;
                });
                if (wanted && seekPos)
                    ActOnSeek(seekId, *seekPos, next);
                // Looked at after every Seek entry, because ActOnSeek may just have met the last
                // task; the remaining entries are then not needed.
                if (p.PendingTasks.IsEmpty()) {
                    stop = true;
                    return false;
                }
                return true;
            });
            // The next SeekHead is taken after the whole current one. Of several named in one
            // head, the last is followed.
            if (stop || !next || followed.count(*next) || int(followed.size()) >= MaxSeekHeads)
                return;
            const std::optional<TEbmlElement> h = SeekTarget(*next, K.SeekHead);
            if (!h)
                return;
            head = *h;
        }
    }

    // The element a Seek entry points to, when it is there and of the named kind. A stale or
    // broken entry is ignored; the linear scan still finds the element.
    std::optional<TEbmlElement> SeekTarget(qint64 pos, quint32 id)
    {
        const TEbmlElement &seg = p.SegmentElement;
        // The position must lie inside the Segment's data, which also keeps a stale entry from
        // sending the read beyond the file.
        if (pos < seg.DataPosition || pos > seg.EndPosition)
            return std::nullopt;
        // Reading at a wrong position usually meets bytes that make no valid header, and
        // ReadSegmentChild throws. Here that is an ordinary answer, so the error ends in this
        // function and does not reach ErrorText.
        try {
            const TEbmlElement t = ReadSegmentChild(pos);
            if (t.ID != id)
                return std::nullopt;
            return t;
        } catch (const TMkError &) {
            return std::nullopt;
        }
    }

    void ActOnSeek(quint32 seekId, quint64 seekPos, std::optional<qint64> &next)
    {
        const qint64 base = p.SegmentElement.DataPosition;
        // Compared as unsigned numbers before the cast; a huge position would otherwise turn
        // negative. After the test both summands lie within the file's size, so their sum cannot
        // overflow.
        if (seekPos > quint64(p.SegmentElement.EndPosition)) {
            // What it names lies past the end of a cut file: looked for to the end, said there.
            if (seekId == K.Chapters || seekId == K.Tags)
                m_seekMissed = true;
            return;
        }
        // SeekPosition counts from the start of the Segment's data: with data at 52, a position of
        // 200 means byte 252 of the file.
        const qint64 pos = base + qint64(seekPos);
        if (seekId == K.Chapters || seekId == K.Tags) {
            if (const auto t = SeekTarget(pos, seekId))
                Located(*t);
            else
                m_seekMissed = true; // what it names may lie past the first Cluster
        } else if (seekId == K.Info) {
            if (p.InfoFound)
                return;
            if (const auto t = SeekTarget(pos, seekId))
                ReadInfo(*t);
        } else if (seekId == K.Attachments) {
            // Attachments are read once; a further entry would append the same files to the list
            // again.
            if (p.AttachmentsFound)
                return;
            if (const auto t = SeekTarget(pos, seekId)) {
                p.AttachmentsElement = *t;
                p.AttachmentsFound = true;
                ReadAttachments(*t);
                p.PendingTasks.Exclude(mptAttachments);
            }
        } else if (seekId == K.SeekHead) {
            // Recorded and not followed at once, which keeps the visiting of the current SeekHead
            // flat.
            next = pos;
        }
    }

    // ---- clusters and blocks ----
    void AppendCluster(const TEbmlElement &e)
    {
        // Limits the list, since a file can hold very many tiny clusters. The position and size
        // are stored here; blocks are looked at later and not kept.
        if (qint64(p.Clusters->size()) >= MaxClusters)
            Fail(OwnText(QStringLiteral("Too many clusters (more than %1)")).arg(MaxClusters));
        TCluster c;
        static_cast<TEbmlElement &>(c) = e;
        p.Clusters->push_back(std::move(c));
    }

    void ReadFurtherClusters(bool nextOnly)
    {
        // Needs the first cluster from the scan as its starting point; without one there is
        // nothing to continue.
        if (!p.Clusters || p.Clusters->empty())
            return;
        qint32 i = qint32(p.Clusters->size()) - 1;
        const qint64 end = p.SegmentElement.EndPosition + 1;
        // Resumes behind the last cluster known, so repeated calls never list one twice.
        qint64 pos = p.Clusters->back().EndPosition + 1;
        while (pos < end) {
            const TEbmlElement e = ReadSegmentChild(pos);
            pos = e.EndPosition + 1;
            // Padding between clusters does not interrupt the run, whereas any other element that
            // is no cluster ends it.
            if (e.ID == K.Void)
                continue;
            if (e.ID != K.Cluster)
                break;
            AppendCluster(e);
            // For the search of the first video time, which fetches clusters one at a time and
            // often needs very few.
            if (nextOnly)
                break;
            if (p.OnProgress)
                p.OnProgress(i, p.Cancel);
            CheckCancelToken();
            if (p.Cancel)
                break;
            ++i;
        }
    }

    void ParseBlock(TBlock_Simple &b)
    {
        // Callers may pass a block again; its header is decoded once.
        if (b.Parsed)
            return;
        // The header is a track number of variable length followed by a signed 16-bit time. Eight
        // bytes hold both for track numbers of up to six bytes, and the frame data behind them is
        // not needed.
        const qint64 n = qMin<qint64>(8, b.Size);
        if (n < 1)
            Fail(OwnText(QStringLiteral("Empty block at position %1")).arg(b.Position));
        const uchar *buf = ReadRaw(b.DataPosition, n);
        const int len = LeadingBitLength(buf[0]);
        if (len == 0 || len > n)
            Fail(OwnText(QStringLiteral("Invalid track number in the block at position %1")).arg(b.Position));
        // The same coding as an element's size: 81 is track 1, and 40 C8 is track 200.
        quint64 track = buf[0] & (0xFFu >> len);
        for (int i = 1; i < len; ++i)
            track = (track << 8) | buf[i];
        b.TrackNumber = qint64(track);
        // The time is decoded for the video track alone; blocks of other tracks keep their initial
        // RelativeTimestamp, which must not be used.
        if (p.VideoData.VideoTrackNumber != 0 && track == p.VideoData.VideoTrackNumber) {
            if (len + 2 > n)
                Fail(OwnText(QStringLiteral("Block at position %1 is too short")).arg(b.Position));
            // Relative to the cluster and signed, because a block may lie before the cluster's own
            // time: the bytes FF F6 give 0xFFF6, which is -10.
            b.RelativeTimestamp = qint16(quint16((quint16(buf[len]) << 8) | buf[len + 1]));
        }
        b.Parsed = true;
    }

    void ParseGroup(TBlockGroup &g)
    {
        if (g.Parsed)
            return;
        // The duration may stand before or after the Block, so the group is complete only after
        // all its children were visited. 0 remains when the file gives no duration.
        g.BlockDuration = 0;
        VisitChildren(g, [&](const TEbmlElement &c) {
            if (c.ID == K.BlockDuration) {
                g.BlockDuration = ReadUInt(c);
            } else if (c.ID == K.Block && !g.Block) {
                auto b = std::make_unique<TBlock_Simple>();
                static_cast<TEbmlElement &>(*b) = c;
                ParseBlock(*b);
                g.Block = std::move(b);
            }
            return true;
        });
        g.Parsed = true;
    }

    // The blocks of the video track in a cluster, in file order, parsed one at a time and not
    // kept (a cluster may hold a million blocks): fn(block, blockDuration) with the group's
    // BlockDuration (0 = none) answers false to pass over the rest. The cluster's Timestamp
    // is read wherever it stands, so it is only complete after the scan.
    template <class Fn> void ScanVideoBlocks(TCluster &c, Fn &&fn)
    {
        const qint64 video = qint64(p.VideoData.VideoTrackNumber);
        qint64 blocks = 0;
        bool more = true;
        VisitChildren(c, [&](const TEbmlElement &e) {
            if (e.ID == K.Timestamp) {
                c.Timestamp = ReadUInt(e);
                return true;
            }
            if (e.ID != K.SimpleBlock && e.ID != K.BlockGroup)
                return true;
            // Counts the blocks of all tracks, also those behind the point where fn had enough.
            if (++blocks > MaxBlocksPerCluster)
                Fail(OwnText(QStringLiteral("Too many blocks in the cluster at position %1")).arg(c.Position));
            // The visit goes on to the end of the cluster without parsing, so that a Timestamp
            // standing behind the blocks is still read.
            if (!more)
                return true;
            if (e.ID == K.SimpleBlock) {
                TBlock_Simple b;
                static_cast<TEbmlElement &>(b) = e;
                b.IsSimpleBlock = true;
                ParseBlock(b);
                // ParseBlock has to run for every block before this test, since the track number
                // is part of the block's data.
                if (b.TrackNumber == video)
                    more = fn(b, quint64(0));
            } else {
                TBlockGroup g;
                static_cast<TEbmlElement &>(g) = e;
                ParseGroup(g);
                if (g.Block && g.Block->TrackNumber == video)
                    more = fn(*g.Block, g.BlockDuration);
            }
            return true;
        });
    }

    qint64 ClusterTime(const TCluster &c, qint16 rel)
    {
        // Half the range is allowed, which leaves ample room for adding the 16-bit offset. The
        // result can be negative: a cluster at 0 with a block at -10 gives -10.
        if (c.Timestamp > quint64(std::numeric_limits<qint64>::max() / 2))
            Fail(OwnText(QStringLiteral("Cluster timestamp out of range at position %1")).arg(c.Position));
        return qint64(c.Timestamp) + rel;
    }

    qint64 ScaleTime(qint64 units)
    {
        qint64 ns = 0;
        // Converts units to nanoseconds, for example 40 units at 1000000 each into 40000000. Times
        // and scale both come from the file, so the product is checked.
        if (!MulChecked(units, p.TimestampScale, ns))
            Fail(OwnText(QStringLiteral("Video time out of range")));
        return ns;
    }

    bool GetVideoTimes(bool firstOnly)
    {
        if (!p.Clusters || !p.Tracks)
            Fail(OwnText(QStringLiteral("Video times need the tracks and a video-times task")));
        if (p.VideoData.VideoTrackNumber == 0)
            Fail(OwnText(QStringLiteral("No default video track")));
        std::vector<TCluster> &cl = *p.Clusters;
        // The last time needs the whole list of clusters. For the first time alone, the loop below
        // fetches them as it goes.
        if (!firstOnly) {
            ReadFurtherClusters(false);
            CheckCancelToken();
            // A cancelled call returns false without a text of its own.
            if (p.Cancel)
                return false;
        }
        // Larger than any 16-bit relative time, so m < none means that a video block was seen.
        constexpr qint64 none = 10000000000000LL;
        qint64 m = none;
        std::optional<qint64> f;
        // No increment in the head: the list can grow inside the loop, and i advances after that.
        for (size_t i = 0; i < cl.size();) {
            // The earliest relative time of the cluster's video blocks up to the first at 0.
            std::optional<qint16> earliest;
            ScanVideoBlocks(cl[i], [&](const TBlock_Simple &b, quint64) {
                m = qMin<qint64>(m, b.RelativeTimestamp);
                earliest = earliest ? qMin(*earliest, b.RelativeTimestamp) : b.RelativeTimestamp;
                // A block at relative time 0 ends the search in this cluster; the rest of it is
                // then passed over.
                return m != 0;
            });
            if (earliest) {
                const qint64 t = ClusterTime(cl[i], *earliest);
                // The minimum over the clusters is needed because a later one can hold an earlier
                // time: cluster 0 at time 0 with a block at 10 gives 10, and cluster 1 at time 5
                // with a block at 0 brings it down to 5.
                f = f ? qMin(*f, t) : t;
            }
            // Ends at a block with relative time 0, or otherwise once at least two clusters were
            // scanned and one of them had video. Clusters without video blocks do not end the
            // search.
            if (m == 0 || (i > 0 && m < none))
                break;
            // Adds one more cluster; when there is none, the size stays the same and the loop
            // condition ends the search.
            if (firstOnly)
                ReadFurtherClusters(true);
            CheckCancelToken();
            if (p.Cancel)
                return false;
            ++i;
        }
        if (!f)
            Fail(OwnText(QStringLiteral("No block of the video track found")));
        p.VideoData.FirstVideoTime = ScaleTime(*f);
        if (firstOnly)
            return true;

        // The end of the video is the latest start time plus the duration of that block. Only the
        // last clusters are examined, since scanning all blocks of a long file would cost far
        // more.
        qint64 tMax = 0;
        qint64 d = 0;
        int withVideo = 0;
        for (size_t i = cl.size(); i-- > 0;) {
            TCluster &c = cl[i];
            // The latest relative time of the cluster (its first block there) and that block's
            // duration; the cluster's Timestamp is known after the scan.
            std::optional<qint16> latest;
            quint64 latestDuration = 0;
            ScanVideoBlocks(c, [&](const TBlock_Simple &b, quint64 duration) {
                // Blocks are stored in decoding order, so the last one need not be the latest.
                // With equal times the first keeps its duration.
                if (!latest || b.RelativeTimestamp > *latest) {
                    latest = b.RelativeTimestamp;
                    latestDuration = duration;
                }
                return true;
            });
            if (latest) {
                const qint64 t = ClusterTime(c, *latest);
                if (t > tMax) {
                    tMax = t;
                    // The block's own duration is in units and is scaled; DefaultDuration is in
                    // nanoseconds already. The cap at 2^62 keeps the cast from turning negative,
                    // and ScaleTime then reports the overflow.
                    d = latestDuration > 0 ? ScaleTime(qint64(qMin<quint64>(latestDuration, quint64(1) << 62)))
                                           : p.VideoData.VideoDefaultDuration;
                }
                // Three clusters with video are enough to cover frames reordered across a
                // cluster's edge. Clusters holding only audio or subtitles do not count towards
                // them.
                if (++withVideo == 3)
                    break;
            }
            CheckCancelToken();
            if (p.Cancel)
                return false;
        }
        qint64 last = 0;
        // With a scale of 1000000, a latest time of 9960 units and a duration of 40 give
        // 9960000000 + 40000000 = 10000000000 ns, which is 10 seconds.
        if (__builtin_add_overflow(ScaleTime(tMax), d, &last))
            Fail(OwnText(QStringLiteral("Video time out of range")));
        p.VideoData.LastVideoTime = last;
        return true;
    }

    bool LoadAttachmentData(TAttachment &a)
    {
        // The data stays with the attachment, so a second request costs nothing.
        if (a.DataLoaded)
            return true;
        if (a.FileData.EndPosition < a.FileData.DataPosition && a.FileData.Size != 0)
            Fail(OwnText(QStringLiteral("The attachment has no data")));
        // Tested before the allocation below, whose size comes straight from the file.
        if (a.FileData.Size > MaxAttachmentDataSize)
            Fail(OwnText(QStringLiteral("The attachment \"%1\" is too large to load (%2 bytes)"))
                     .arg(a.FileName).arg(a.FileData.Size));
        QByteArray data;
        if (a.FileData.Size > 0) {
            data.resize(a.FileData.Size);
            if (a.FileData.DataPosition < 0 || a.FileData.DataPosition > p.m_fileSize - a.FileData.Size)
                Fail(OwnText(QStringLiteral("Read beyond the end of the file at position %1 (truncated file?)"))
                         .arg(a.FileData.DataPosition));
            // Goes past the window's buffer directly into data, so a large attachment is not held
            // twice.
            if (!S().ReadInto(a.FileData.DataPosition, data.data(), a.FileData.Size))
                Fail(OwnText(QStringLiteral("Stream read error at position %1")).arg(a.FileData.DataPosition));
        }
        // Assigned after the read succeeded. A failure leaves the attachment without data and not
        // marked as loaded, and the call may be repeated.
        a.Data = std::move(data);
        a.DataLoaded = true;
        return true;
    }

    // ---- chapters and tags ----
    // The nesting limit of every chapters and tags route (the XML readers take as deep).
    void CheckDepth(int depth, const TEbmlElement &e)
    {
        // The outermost chapter or simple tag has depth 1. Both reading functions call themselves
        // for nested elements and check first, so this also bounds the use of the stack.
        if (depth > MaxNesting)
            Fail(OwnText(QStringLiteral("%1 at position %2")).arg(NestedTooDeepText(e.ID == K.ChapterAtom)).arg(e.Position));
    }

    // The children of the chapters' and tags' elements as mkvextract shows them and the XML
    // readers take what it writes: the ones mkvmerge allows once, the ones it takes that the trees
    // have no place for (left out with a note); any other one mkvextract writes as
    // <DummyElement>, which mkvmerge refuses, and so does the reading. Padding and checksums
    // stand anywhere.
    enum : quint8 { kMany = 0, kOnce = 1, kLeftOut = 2 };
    struct TChildRule
    {
        // A pointer to a member and not the number itself: the IDs come from the resource table at
        // run time, while the rule tables below are constants.
        quint32 TMkIds::*id;
        // A sum of bits: ChapterSkipType is kOnce | kLeftOut, so a second one is refused and a
        // single one is left out with a note.
        quint8 rules;
    };
    // The span refers to static tables and stays valid. Its order matters, because VisitTaken uses
    // the index of a rule as a bit number in 32 bits; a table may not grow beyond 32 entries, and
    // the longest, for ChapterAtom, has 14.
    static std::span<const TChildRule> ChildRules(const TMkIds &k, quint32 parent)
    {
        static constexpr TChildRule kChapters[] = {{&TMkIds::EditionEntry, kMany}};
        static constexpr TChildRule kEdition[] = {
            {&TMkIds::EditionUID, kOnce}, {&TMkIds::EditionFlagHidden, kOnce}, {&TMkIds::EditionFlagDefault, kOnce},
            {&TMkIds::EditionFlagOrdered, kOnce}, {&TMkIds::EditionDisplay, kLeftOut}, {&TMkIds::ChapterAtom, kMany}};
        static constexpr TChildRule kAtom[] = {
            {&TMkIds::ChapterUID, kOnce}, {&TMkIds::ChapterStringUID, kOnce}, {&TMkIds::ChapterTimeStart, kOnce},
            {&TMkIds::ChapterTimeEnd, kOnce}, {&TMkIds::ChapterFlagHidden, kOnce}, {&TMkIds::ChapterFlagEnabled, kOnce},
            {&TMkIds::ChapterSegmentUID, kOnce}, {&TMkIds::ChapterSegmentEditionUID, kOnce},
            {&TMkIds::ChapterPhysicalEquiv, kOnce}, {&TMkIds::ChapterSkipType, kOnce | kLeftOut},
            {&TMkIds::ChapterTrack, kOnce}, {&TMkIds::ChapterDisplay, kMany}, {&TMkIds::ChapProcess, kMany},
            {&TMkIds::ChapterAtom, kMany}};
        static constexpr TChildRule kTrack[] = {{&TMkIds::ChapterTrackNumber, kMany}};
        static constexpr TChildRule kDisplay[] = {{&TMkIds::ChapString, kOnce}, {&TMkIds::ChapLanguage, kMany},
                                                  {&TMkIds::ChapLanguageIETF, kMany}, {&TMkIds::ChapCountry, kMany}};
        static constexpr TChildRule kProcess[] = {{&TMkIds::ChapProcessCodecID, kOnce},
                                                  {&TMkIds::ChapProcessPrivate, kOnce},
                                                  {&TMkIds::ChapProcessCommand, kMany}};
        static constexpr TChildRule kCommand[] = {{&TMkIds::ChapProcessTime, kOnce}, {&TMkIds::ChapProcessData, kOnce}};
        static constexpr TChildRule kTags[] = {{&TMkIds::Tag, kMany}};
        static constexpr TChildRule kTag[] = {{&TMkIds::Targets, kOnce}, {&TMkIds::SimpleTag, kMany}};
        static constexpr TChildRule kTargets[] = {
            {&TMkIds::TargetTypeValue, kOnce}, {&TMkIds::TargetType, kOnce}, {&TMkIds::TagTrackUID, kMany},
            {&TMkIds::TagEditionUID, kMany}, {&TMkIds::TagChapterUID, kMany}, {&TMkIds::TagAttachmentUID, kMany}};
        static constexpr TChildRule kSimple[] = {
            {&TMkIds::TagName, kOnce}, {&TMkIds::TagLanguage, kOnce}, {&TMkIds::TagLanguageIETF, kOnce},
            {&TMkIds::TagDefault, kOnce}, {&TMkIds::TagString, kOnce}, {&TMkIds::TagBinary, kOnce},
            {&TMkIds::SimpleTag, kMany}};
        const struct
        {
            quint32 TMkIds::*id;
            std::span<const TChildRule> rules;
        } kParents[] = {{&TMkIds::Chapters, kChapters}, {&TMkIds::EditionEntry, kEdition}, {&TMkIds::ChapterAtom, kAtom},
                        {&TMkIds::ChapterTrack, kTrack}, {&TMkIds::ChapterDisplay, kDisplay},
                        {&TMkIds::ChapProcess, kProcess}, {&TMkIds::ChapProcessCommand, kCommand},
                        {&TMkIds::Tags, kTags}, {&TMkIds::Tag, kTag}, {&TMkIds::Targets, kTargets},
                        {&TMkIds::SimpleTag, kSimple}};
        for (const auto &parentRules : kParents)
            if (k.*parentRules.id == parent)
                return parentRules.rules;
        // No entry means that the element holds a value and no children; WithKnownEnd relies on
        // that.
        return {};
    }

    // Where a child of unknown size (only one that holds others can have one) ends: at the first
    // element that is no child of it, or at the end of its parent.
    TEbmlElement WithKnownEnd(TEbmlElement e, qint64 parentEnd)
    {
        const std::span<const TChildRule> rules = ChildRules(K, e.ID);
        if (rules.empty())
            Fail(OwnText(QStringLiteral("%1 has an unknown size, which is only supported for elements that hold others"))
                     .arg(At(e)));
        // Goes by what may stand in the element and not by the length of the ID as
        // ReadSegmentChild does, since down here a following sibling can have a short ID as well.
        qint64 q = e.DataPosition;
        while (q < parentEnd) {
            const TEbmlElement c = ReadElementHeader(q, parentEnd);
            const bool child = c.ID == K.Void || c.ID == K.CRC32
                || std::any_of(rules.begin(), rules.end(), [&](const TChildRule &r) { return K.*r.id == c.ID; });
            if (!child)
                break;
            if (c.SizeUnknown)
                Fail(OwnText(QStringLiteral("%1 has an unknown size inside an element of unknown size")).arg(At(c)));
            q = c.EndPosition + 1;
        }
        // If the very first element is no child, q has not moved and the element is empty with
        // Size 0.
        e.EndPosition = q - 1;
        e.Size = q - e.DataPosition;
        return e;
    }

    // The children of parent that the readers take, each handed to fn with its rule (fn answers
    // false to stop); the others refused, the padding passed over, those left out counted for the
    // note. seen: a bit for each rule of which a child stood there.
    template <class Fn>
    quint32 VisitTaken(const TEbmlElement &parent, Fn &&fn)
    {
        const std::span<const TChildRule> rules = ChildRules(K, parent.ID);
        quint32 seen = 0;
        const qint64 end = parent.EndPosition + 1;
        qint64 pos = parent.DataPosition;
        // Chapters and tags are needed completely, so they are loaded ahead in large reads and not
        // in pieces of a few bytes.
        S().Expect(pos, end - pos);
        bool checksum = false;
        while (pos < end) {
            TEbmlElement c = ReadElementHeader(pos, end);
            // Replaced by a copy with real bounds before pos is computed, because the EndPosition
            // of an unknown size is not usable.
            if (c.SizeUnknown)
                c = WithKnownEnd(c, end);
            // Advanced before any of the continue statements below, each of which would otherwise
            // meet the same element again.
            pos = c.EndPosition + 1;
            // The first CRC-32 is the element's checksum; mkvextract writes any other one as an
            // <EBMLCrc32> child, which mkvmerge refuses.
            if (c.ID == K.CRC32 && checksum)
                Fail(OwnText(QStringLiteral("The %1 is a second CRC-32 beneath %2: mkvextract writes it as <EBMLCrc32>, "
                                            "which mkvmerge refuses."))
                         .arg(At(c), ElementName(parent.ID)));
            if (c.ID == K.CRC32)
                checksum = true;
            if (c.ID == K.Void || c.ID == K.CRC32)
                continue;
            const auto rule = std::find_if(rules.begin(), rules.end(), [&](const TChildRule &r) { return K.*r.id == c.ID; });
            if (rule == rules.end()) {
                if (parent.ID == K.SimpleTag && c.ID == K.TagDefaultBogus)
                    Fail(OwnText(QStringLiteral("The %1 beneath SimpleTag is an element mkvmerge takes but the tags editor "
                                                "cannot keep; the file's tags are not read, so that a save loses nothing."))
                             .arg(At(c)));
                Fail(OwnText(QStringLiteral("The %1 is no element mkvextract knows beneath %2: it writes it as "
                                            "<DummyElement>, which mkvmerge refuses."))
                         .arg(At(c), ElementName(parent.ID)));
            }
            // The rule's index becomes a bit. ChapterTimeStart is the third rule of a ChapterAtom,
            // so its bit is 1 << 2 = 4; a second one finds that bit set and is refused.
            const quint32 bit = 1u << (rule - rules.begin());
            if ((rule->rules & kOnce) && (seen & bit))
                Fail(OwnText(QStringLiteral("The %1 is a second one beneath %2, where mkvmerge allows only one."))
                         .arg(At(c), ElementName(parent.ID)));
            seen |= bit;
            // Left-out elements are marked as seen and count towards the once rule, but fn does
            // not get them.
            if (rule->rules & kLeftOut) {
                if (LeftOut++ == 0)
                    FirstLeftOut = c;
                continue;
            }
            if (!fn(c))
                break;
        }
        return seen;
    }
    // Whether seen (of VisitTaken beneath parent) holds a child of the ID.
    bool Holds(const TEbmlElement &parent, quint32 seen, quint32 id) const
    {
        // The bits have a meaning only together with the same parent's rules, so parent must be
        // the element that VisitTaken was called for. An ID that is no child there gives false.
        const std::span<const TChildRule> rules = ChildRules(K, parent.ID);
        for (size_t i = 0; i < rules.size(); ++i)
            if (K.*rules[i].id == id)
                return seen & (1u << i);
        return false;
    }
    // A child the XML readers require, missing from parent: mkvextract writes none, and they refuse.
    [[noreturn]] void FailMissing(const TEbmlElement &parent, quint32 child)
    {
        Fail(OwnText(QStringLiteral("The %1 holds no %2 element, which mkvmerge requires there.")).arg(At(parent), ElementName(child)));
    }

    // Values as mkvextract writes them and mkvmerge reads them back: a flag 0 or 1, a UID from 1.
    bool Flag(const TEbmlElement &e)
    {
        // Stricter than ReadFlag, so that a save does not quietly turn some other number into 0.
        // An empty element is 0 and passes.
        const quint64 v = ReadUInt(e);
        if (v > 1)
            Fail(OwnText(QStringLiteral("The %1 holds %2, where mkvmerge takes only 0 or 1.")).arg(At(e)).arg(v));
        return v == 1;
    }
    QString UID(const TEbmlElement &e)
    {
        // Kept as decimal text in the trees. The value is unsigned and may use all 64 bits.
        const quint64 v = ReadUInt(e);
        if (v == 0)
            Fail(OwnText(QStringLiteral("The %1 holds 0, which is no UID; mkvmerge refuses it.")).arg(At(e)));
        return QString::number(v);
    }

    // Those left out: said once with the first of them.
    qint64 LeftOut = 0;
    TEbmlElement FirstLeftOut;
    void NoteLeftOut()
    {
        // LeftOutNote keeps the sentence by itself as well, besides its place among the general
        // notes. When nothing was left out, neither is touched.
        if (LeftOut == 1)
            p.LeftOutNote = OwnText(QStringLiteral("1 element that mkvmerge takes but the chapters editor cannot keep was "
                                                  "left out: the %1."))
                               .arg(At(FirstLeftOut));
        else if (LeftOut > 1)
            p.LeftOutNote = OwnText(QStringLiteral("%1 elements that mkvmerge takes but the chapters editor cannot keep "
                                                  "were left out; the first: the %2."))
                               .arg(LeftOut)
                               .arg(At(FirstLeftOut));
        if (LeftOut > 0)
            p.Notes.append(p.LeftOutNote);
    }

    void ReadChapters(TMkChapters &chapters, const TChapterEditOptions &options)
    {
        int n = 0;
        int renewed = 0;
        // All Chapters elements of the file go into one tree, and n runs on across them: two
        // elements with two editions each give the indexes 0 to 3.
        for (const TEbmlElement &element : p.ChaptersElements)
            VisitTaken(element, [&](const TEbmlElement &c) {
                CountChapterEntry();
                ++n;
                TEditionEntry *ed = chapters.AddEdition(n - 1, 0, false, false, false);
                if (!ed)
                    Fail(OwnText(QStringLiteral("Cannot add an edition at index %1")).arg(n - 1));
                // Starts at 0 for each edition, so one edition's end time does not reach the next.
                qint64 lastEnd = 0;
                const quint32 seen = VisitTaken(c, [&](const TEbmlElement &f) {
                    if (f.ID == K.EditionUID)
                        ed->EditionUID = UID(f);
                    else if (f.ID == K.EditionFlagHidden)
                        ed->FlagHidden = Flag(f);
                    else if (f.ID == K.EditionFlagDefault)
                        ed->FlagDefault = Flag(f);
                    else if (f.ID == K.EditionFlagOrdered)
                        ed->FlagOrdered = Flag(f);
                    else if (f.ID == K.ChapterAtom)
                        ReadAtom(f, ed->Atoms, ed->FlagOrdered, &lastEnd, 1);
                    return true;
                });
                // Tested after the visit, because the children may stand in any order.
                if (!Holds(c, seen, K.ChapterAtom))
                    FailMissing(c, K.ChapterAtom);
                // An edition none of whose top-level chapters has an end time gets the duration 0
                // here.
                if (options.LastEndTimeAsDuration == btTrue)
                    ed->SetDuration(lastEnd);
                // Run when the edition's chapters are complete, as duplicates can be found only
                // then. The numbers are added up for a single note.
                renewed += RenewDuplicateChapterUIDs(*ed, options);
                return true;
            });
        if (renewed > 0)
            p.Notes.append(RenewedChapterUIDsNote(renewed));
        NoteLeftOut();
        if (UnreadLegacyCodes > 0)
            p.Notes.append(OwnText(QStringLiteral("%1 language or country codes of the chapters (the first: \"%2\") are "
                                                  "none mkvmerge reads; the chapters are read without them."))
                               .arg(UnreadLegacyCodes)
                               .arg(FirstUnreadLegacyCode));
    }

    // lastEnd: the edition's last end time, given for top-level atoms only.
    void ReadAtom(const TEbmlElement &e, TOwningList<TChapterAtom> &parent, bool ordered,
                  qint64 *lastEnd, int depth)
    {
        CheckDepth(depth, e);
        // Chapters have a limit of their own besides the common one for all entries, and nested
        // chapters count in both.
        if (++Atoms > MaxChapters)
            Fail(TooManyChaptersText());
        CountChapterEntry();
        auto made = std::make_unique<TChapterAtom>();
        // An absent ChapterFlagEnabled means enabled, so the flag is set before the children are
        // read and a stored value overrides it.
        made->FlagEnabled = true;
        made->EditionOrdered = ordered;
        TChapterAtom *atom = parent.Append(std::move(made));
        // Incremented before use, so the first ChapterDisplay gets the index 0.
        int d = -1;
        const quint32 seen = VisitTaken(e, [&](const TEbmlElement &f) {
            if (f.ID == K.ChapterUID) {
                atom->ChapterUID = UID(f);
            } else if (f.ID == K.ChapterStringUID) {
                atom->ChapterStringUID = ReadUtf8(f);
            } else if (f.ID == K.ChapterTimeStart) {
                atom->SetStart(Time(f));
            } else if (f.ID == K.ChapterTimeEnd) {
                atom->SetEnd(Time(f));
                if (lastEnd)
                    *lastEnd = atom->End;
            } else if (f.ID == K.ChapterFlagHidden) {
                atom->FlagHidden = Flag(f);
            } else if (f.ID == K.ChapterFlagEnabled) {
                atom->FlagEnabled = Flag(f);
            } else if (f.ID == K.ChapterSegmentUID) {
                atom->SegmentUID = ReadHex(f);
            } else if (f.ID == K.ChapterSegmentEditionUID) {
                atom->SegmentEditionUID = UID(f);
            } else if (f.ID == K.ChapterPhysicalEquiv) {
                // Passed on as text without a range check; the element's eight bytes at most are
                // all that limits it.
                atom->PhysicalEquiv = QString::number(ReadUInt(f));
            } else if (f.ID == K.ChapterTrack) {
                // The UIDs are one level further down, so this element is visited on its own. It
                // must hold at least one: a result of 0 means that no permitted child was there.
                const quint32 numbers = VisitTaken(f, [&](const TEbmlElement &t) {
                    CountChapterEntry();
                    atom->AddTrack(UID(t));
                    return true;
                });
                if (!numbers)
                    FailMissing(f, K.ChapterTrackNumber);
            } else if (f.ID == K.ChapterDisplay) {
                ReadDisplay(f, *atom, ++d);
            } else if (f.ID == K.ChapProcess) {
                ReadProcess(f, *atom);
            } else if (f.ID == K.ChapterAtom) {
                // Nested chapters get no lastEnd, so their end times do not influence the duration
                // of the edition.
                ReadAtom(f, atom->Atoms, ordered, nullptr, depth + 1);
            }
            return true;
        });
        // mkvextract writes none for a chapter without one, and the XML reader makes one.
        if (!Holds(e, seen, K.ChapterUID))
            atom->ChapterUID = GenerateChapterUID();
    }

    // Chapter times are unsigned nanoseconds; beyond the signed range they cannot be held.
    qint64 Time(const TEbmlElement &e)
    {
        const quint64 v = ReadUInt(e);
        // Tested as unsigned before the cast, which would make a negative time of a larger value.
        if (v > quint64(std::numeric_limits<qint64>::max()))
            Fail(OwnText(QStringLiteral("Time of %1 out of range")).arg(At(e)));
        return qint64(v);
    }

    void ReadDisplay(const TEbmlElement &e, TChapterAtom &atom, int d)
    {
        CountChapterEntry();
        // Without a ChapString mkvextract writes an empty one.
        TChapterDisplay *disp = atom.AddDisplay(d, QString(), QString(), ntNone, true, 1);
        if (!disp)
            Fail(OwnText(QStringLiteral("Cannot add a chapter display")));
        VisitTaken(e, [&](const TEbmlElement &f) {
            if (f.ID == K.ChapString) {
                disp->ChapterString = ReadUtf8(f);
                // The first display's text is also the name of the chapter itself.
                if (d == 0)
                    atom.Name = disp->ChapterString;
            } else if (f.ID == K.ChapLanguage) {
                CountChapterEntry();
                // mkvextract writes an empty one as it stands, and mkvmerge refuses what it writes.
                const QString code = ReadUtf8(f);
                // Called for its refusal alone; the result is not used.
                if (code.isEmpty())
                    LanguageTag(f);
                disp->AddLanguage(code);
            } else if (f.ID == K.ChapLanguageIETF) {
                CountChapterEntry();
                disp->AddLanguageIETF(LanguageTag(f));
            } else if (f.ID == K.ChapCountry) {
                CountChapterEntry();
                disp->AddCountry(ReadUtf8(f));
            }
            return true;
        });
        // The legacy codes only stand in for absent IETF tags; where both are stored they name
        // the same language and converting them again could add a second, coarser tag.
        if (disp->LanguagesIETF.isEmpty()) {
            // Matroska's default for a display that names no language at all.
            if (disp->Languages.isEmpty())
                disp->AddLanguage(QStringLiteral("eng"));
            // The conversions here serve the counting of unread codes; their results are dropped,
            // and the tags themselves are made further down.
            for (const QString &code : std::as_const(disp->Languages))
                UnreadLegacyCode(code, LegacyLanguageToIETF(code));
            for (const QString &code : std::as_const(disp->Countries))
                UnreadLegacyCode(code, LegacyCountryToRegion(code));
            AddIETFFromLegacyLanguages(disp->LanguagesIETF, disp->Languages, &disp->Countries, true);
        } else {
            // A display with a ChapLanguageIETF "de-CH" and a ChapLanguage "ger" keeps just
            // "de-CH".
            disp->Languages.clear();
            disp->Countries.clear();
        }
    }

    // A legacy code mkvmerge does not read gives no tag: counted for the note.
    void UnreadLegacyCode(const QString &code, const QString &converted)
    {
        // The counter moves only when the conversion gave nothing, because && skips its right side
        // otherwise. The comparison sees the old count, so the code is remembered for the first
        // one alone.
        if (converted.isEmpty() && UnreadLegacyCodes++ == 0)
            FirstUnreadLegacyCode = code;
    }

    void ReadProcess(const TEbmlElement &e, TChapterAtom &atom)
    {
        CountChapterEntry();
        // The "0" is the codec ID that remains when the file stores none.
        TChapterProcess *proc = atom.AddProcess(QStringLiteral("0"), QString());
        VisitTaken(e, [&](const TEbmlElement &f) {
            if (f.ID == K.ChapProcessCodecID) {
                proc->CodecID = QString::number(ReadUInt(f));
            } else if (f.ID == K.ChapProcessPrivate) {
                proc->PrivateData = ReadHex(f);
            } else if (f.ID == K.ChapProcessCommand) {
                CountChapterEntry();
                // The time given here does not survive: ChapProcessTime is required below and
                // replaces it, or the read fails.
                TChapterProcessCommand *cmd = proc->AddCommand(QStringLiteral("2"), QString());
                const quint32 seen = VisitTaken(f, [&](const TEbmlElement &g) {
                    if (g.ID == K.ChapProcessTime)
                        cmd->Time = QString::number(ReadUInt(g));
                    else if (g.ID == K.ChapProcessData)
                        cmd->Data = ReadHex(g);
                    return true;
                });
                // Neither has a default: mkvmerge stops on a command without one.
                if (!Holds(f, seen, K.ChapProcessTime))
                    FailMissing(f, K.ChapProcessTime);
                if (!Holds(f, seen, K.ChapProcessData))
                    FailMissing(f, K.ChapProcessData);
            }
            return true;
        });
    }

    void ReadTags(TTagsClass *set)
    {
        // The tags of all Tags elements end up in one set, in file order.
        for (const TEbmlElement &element : p.TagsElements)
            VisitTaken(element, [&](const TEbmlElement &c) {
                CountTagEntry();
                TTagClass *tag = set->AppendTag();
                VisitTaken(c, [&](const TEbmlElement &f) {
                    if (f.ID == K.Targets) {
                        TTargetsClass *targets = tag->GetTargets();
                        VisitTaken(f, [&](const TEbmlElement &t) {
                            // The UIDs can repeat without limit and so count as entries;
                            // TargetType and TargetTypeValue may stand there once and do not.
                            if (t.ID == K.TagTrackUID || t.ID == K.TagEditionUID || t.ID == K.TagChapterUID
                                || t.ID == K.TagAttachmentUID)
                                CountTagEntry();
                            // Read with ReadUInt and not with UID, so a target of 0 is accepted
                            // here.
                            if (t.ID == K.TagTrackUID)
                                targets->AppendTarget(utTrack, QString::number(ReadUInt(t)));
                            else if (t.ID == K.TagEditionUID)
                                targets->AppendTarget(utEdition, QString::number(ReadUInt(t)));
                            else if (t.ID == K.TagChapterUID)
                                targets->AppendTarget(utChapter, QString::number(ReadUInt(t)));
                            else if (t.ID == K.TagAttachmentUID)
                                targets->AppendTarget(utAttachment, QString::number(ReadUInt(t)));
                            else if (t.ID == K.TargetType)
                                targets->TargetType = ReadUtf8(t);
                            else if (t.ID == K.TargetTypeValue)
                                targets->TargetTypeValue = QString::number(ReadUInt(t));
                            return true;
                        });
                    } else if (f.ID == K.SimpleTag) {
                        ReadSimpleTag(f, *tag->AppendSimpleTag(), 1);
                    }
                    return true;
                });
                // A tag without any SimpleTag is refused. Targets are not required, so a tag
                // without them passes.
                if (tag->SimpleTagCount() == 0)
                    FailMissing(c, K.SimpleTag);
                return true;
            });
    }

    void ReadSimpleTag(const TEbmlElement &e, TSimpleTagClass &st, int depth)
    {
        // Checked before anything is counted or read at this depth.
        CheckDepth(depth, e);
        CountTagEntry();
        QString legacy;
        TEbmlElement legacyElement{};
        st.DefaultLanguage = 1; // TagDefault's default: muxers leave it out when it is 1
        const quint32 seen = VisitTaken(e, [&](const TEbmlElement &f) {
            if (f.ID == K.TagName) {
                st.Name = ReadUtf8(f);
            } else if (f.ID == K.TagLanguage) {
                // Empty only beside a TagLanguageIETF, which makes it unused. mkvmerge keeps the
                // languages of nested simple tags as written.
                legacy = depth == 1 ? LanguageTag(f, true) : ReadUtf8(f);
                // Kept so that a later refusal can name the position of the element, when the
                // visit is already over.
                legacyElement = f;
            } else if (f.ID == K.TagLanguageIETF) {
                st.TagLanguageIETF = depth == 1 ? LanguageTag(f) : ReadUtf8(f);
            } else if (f.ID == K.TagDefault) {
                // mkvextract writes it as DefaultLanguage, which mkvmerge reads as any number.
                st.DefaultLanguage = ReadUInt(f);
            } else if (f.ID == K.TagString) {
                // The kind of the value follows the element it came from. Both kinds in one simple
                // tag are refused after the visit, so it does not matter here which came last.
                st.Value = ReadUtf8(f);
                st.IsString = true;
            } else if (f.ID == K.TagBinary) {
                st.Value = ReadHex(f);
                st.IsString = false;
            } else if (f.ID == K.SimpleTag) {
                // Children are appended first and then filled in place, one level deeper.
                ReadSimpleTag(f, *st.AppendChild(), depth + 1);
            }
            return true;
        });
        if (!Holds(e, seen, K.TagName))
            FailMissing(e, K.TagName);
        const bool string = Holds(e, seen, K.TagString);
        const bool binary = Holds(e, seen, K.TagBinary);
        if (string && binary)
            Fail(OwnText(QStringLiteral("The %1 holds both a TagString and a TagBinary; mkvmerge takes only one of the "
                                        "two."))
                     .arg(At(e)));
        // Only a simple tag of the tag itself that holds no nested ones needs a value.
        if (!string && !binary && st.Count() == 0 && depth == 1)
            Fail(OwnText(QStringLiteral("The %1 holds neither a TagString nor a TagBinary nor a nested SimpleTag; "
                                        "mkvmerge requires one of them."))
                     .arg(At(e)));
        // Stays false for a simple tag that serves only to hold nested ones, which differs from
        // one with an empty string as its value.
        st.HasValue = string || binary;
        // mkvmerge keeps the languages of a nested simple tag as written, empty ones included.
        if (depth > 1) {
            // The two presence bits are passed along because an empty text alone does not tell an
            // empty element from an absent one. None of the conversions below apply to nested
            // tags.
            KeepNestedLanguages(&st, Holds(e, seen, K.TagLanguage), legacy, Holds(e, seen, K.TagLanguageIETF));
            return;
        }
        // Without a TagLanguageIETF an empty TagLanguage counts, and is refused.
        if (legacy.isEmpty() && Holds(e, seen, K.TagLanguage) && !Holds(e, seen, K.TagLanguageIETF))
            LanguageTag(legacyElement);
        // The IETF tag wins when the file has both; the legacy code is converted only in its
        // absence.
        if (st.TagLanguageIETF.isEmpty() && !legacy.isEmpty()) {
            // A code mkvmerge does not read stays as it is, for the editor's check to name.
            const QString tag = TagLanguageToIETF(legacy);
            st.TagLanguageIETF = tag.isEmpty() ? legacy : tag;
        }
        // Without either, Matroska's default, as the XML reader reads what mkvextract writes.
        if (st.TagLanguageIETF.isEmpty() && !Holds(e, seen, K.TagLanguage) && !Holds(e, seen, K.TagLanguageIETF))
            st.TagLanguageIETF = QStringLiteral("und");
    }
};

// ---------------------------------------------------------------------------------------------

TMatroska_Parser::TMatroska_Parser(const QString &fileName, TMkParserTasks tasks,
                                   std::atomic<bool> *cancelToken)
    : FileName(fileName), m_cancelToken(cancelToken)
{
    // Runs before the file is opened, so the lists the tasks ask for exist, empty, even when the
    // opening fails.
    Init(tasks);
    auto file = std::make_unique<QFile>();
    // Unbuffered, because the window reads by position from the descriptor and keeps its own
    // buffer. After a failure m_source stays empty, and the reading methods return early on that.
    if (!OpenRegularFile(*file, fileName, ErrorText, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_openFailed = true;
        return;
    }
    // The size is taken once, and all bounds are checked against it. Bytes appended later are not
    // seen; a file that shrinks shows up as a failed read.
    m_fileSize = file->size();
    // The window takes over the open file and closes it when the parser goes away.
    m_source = std::make_unique<TMkReadWindow>(std::move(file), m_fileSize);
    ParseMatroskaFile();
}

TMatroska_Parser::TMatroska_Parser(const QByteArray &data, TMkParserTasks tasks,
                                   std::atomic<bool> *cancelToken)
    : m_cancelToken(cancelToken)
{
    // No FileName is set here, which is how FailRead knows that there is no file to look at again.
    Init(tasks);
    m_fileSize = data.size();
    m_source = std::make_unique<TMkReadWindow>(data);
    ParseMatroskaFile();
}

TMatroska_Parser::~TMatroska_Parser() = default;

void TMatroska_Parser::Init(TMkParserTasks tasks)
{
    Tasks = tasks;
    // Tasks remembers what was asked and stays; PendingTasks shrinks as the scan finds things, and
    // the scan ends when it is empty.
    PendingTasks = tasks;
    // No single element fulfils these two, so they would keep the scan from ever being done. The
    // clusters they depend on are put in their place.
    PendingTasks.Exclude(mptVidTimes_StatsTags);
    PendingTasks.Exclude(mptVidTimes_Clusters);
    if (tasks.Has(mptVidTimes_StatsTags) || tasks.Has(mptVidTimes_Clusters)) {
        Tasks.Include(mptClusters);
        PendingTasks.Include(mptClusters);
    }
    // An existing but empty list means that nothing was found; a missing one means that it was not
    // asked for. GetVideoTimes refuses to run without both lists.
    if (Tasks.Has(mptTracks))
        Tracks.emplace();
    if (Tasks.Has(mptClusters))
        Clusters.emplace();
}

void TMatroska_Parser::ParseMatroskaFile()
{
    // Has no result to return: the constructors call it, and callers look at ErrorText and the
    // found flags. What was read before a failure remains available.
    TReader r{*this};
    try {
        r.ParseMatroskaFile();
    } catch (const TMkError &e) {
        ErrorText = e.Text;
    } catch (const std::bad_alloc &) {
        ErrorText = OwnText(QStringLiteral("Out of memory while reading the file"));
    }
}

bool TMatroska_Parser::GetChapters(std::unique_ptr<TMkChapters> &chapters, bool append,
                                   const TChapterEditOptions &options)
{
    // The caller gets a tree in any case, even when the file has no chapters or the read fails.
    if (!chapters)
        chapters = std::make_unique<TMkChapters>();
    return GetChapters(*chapters, append, options);
}

bool TMatroska_Parser::GetChapters(TMkChapters &chapters, bool append,
                                   const TChapterEditOptions &options)
{
    // Absence is no failure: true is returned and the tree is left alone, also without append. A
    // caller that must tell the two apart looks at ChaptersFound first.
    if (!ChaptersFound)
        return true;
    if (!m_source)
        return false;
    // Read into a tree of its own and handed over only when whole: a refused read leaves the
    // caller's tree as it was, appended to or not.
    TMkChapters read;
    read.SetLoading(true, false);
    TReader r{*this};
    try {
        r.ReadChapters(read, options);
    } catch (const TMkError &e) {
        ErrorText = e.Text;
        return false;
    } catch (const std::bad_alloc &) {
        // Exhausted memory is treated like any other refusal, with the partly built tree
        // discarded.
        ErrorText = OwnText(QStringLiteral("Out of memory while reading the file"));
        return false;
    }
    // Taken from the back: a file may hold many editions.
    std::vector<std::unique_ptr<TEditionEntry>> editions(size_t(read.Editions.Count()));
    // Each edition returns to its own index, so the order is kept: of three, numbers 2, 1 and 0
    // are taken in turn. Taking from the front would shift the rest of the list every time.
    for (size_t i = editions.size(); i-- > 0;)
        editions[i] = read.Editions.Take(int(i));
    chapters.SetLoading(true, false);
    // Appended editions follow the existing ones: with two there, the first new one goes to index
    // 2.
    int at = append ? chapters.Editions.Count() : 0;
    for (std::unique_ptr<TEditionEntry> &edition : editions)
        chapters.Editions.Insert(at++, std::move(edition));
    // Loading ends after the last insertion, when the tree is complete again.
    chapters.SetLoading(false, true);
    return true;
}

bool TMatroska_Parser::GetTags(std::unique_ptr<TMkTags> &tags, bool append)
{
    if (!tags)
        tags = std::make_unique<TMkTags>();
    return GetTags(*tags, append);
}

bool TMatroska_Parser::GetTags(TMkTags &tags, bool append)
{
    // As with the chapters, a file without tags leaves the set alone and counts as success.
    if (!TagsFound)
        return true;
    if (!m_source)
        return false;
    // Read into a set of its own and handed over only when whole, as the chapters.
    auto set = std::make_unique<TTagsClass>();
    TReader r{*this};
    try {
        r.ReadTags(set.get());
        // The old tags go only after ReadTags came back without an error, so a refused file costs
        // the caller nothing.
        if (!append && tags.Count() > 0)
            tags.Clear();
        tags.AdoptTags(std::move(set));
        return true;
    } catch (const TMkError &e) {
        ErrorText = e.Text;
    } catch (const std::bad_alloc &) {
        ErrorText = OwnText(QStringLiteral("Out of memory while reading the file"));
    }
    return false;
}

bool TMatroska_Parser::GetVideoTimes(bool firstOnly)
{
    if (!m_source)
        return false;
    TReader r{*this};
    try {
        // False stands for a failure or for a cancelled run; a failure sets ErrorText, a
        // cancellation does not.
        return r.GetVideoTimes(firstOnly);
    } catch (const TMkError &e) {
        ErrorText = e.Text;
    } catch (const std::bad_alloc &) {
        ErrorText = OwnText(QStringLiteral("Out of memory while reading the file"));
    }
    return false;
}

bool TMatroska_Parser::LoadAttachmentData(int index)
{
    // A wrong index is answered with false alone, without an ErrorText.
    if (!m_source || index < 0 || index >= AttachmentCount())
        return false;
    TReader r{*this};
    try {
        // Works on the entry in the parser's own list, so the loaded bytes are then available
        // through Attachment(index).
        return r.LoadAttachmentData((*Attachments)[size_t(index)]);
    } catch (const TMkError &e) {
        ErrorText = e.Text;
    } catch (const std::bad_alloc &) {
        ErrorText = OwnText(QStringLiteral("Out of memory while reading the file"));
    }
    return false;
}

const TTrackEntry *TMatroska_Parser::Track(int index) const
{
    // The pointer belongs to the parser, as it leads into its list; an index outside the list
    // gives nullptr.
    return index >= 0 && index < TrackCount() ? &(*Tracks)[size_t(index)] : nullptr;
}

const TCluster *TMatroska_Parser::Cluster(int index) const
{
    // GetVideoTimes may add clusters and so move the vector's storage. A pointer obtained before
    // such a call must be fetched again.
    return index >= 0 && index < ClusterCount() ? &(*Clusters)[size_t(index)] : nullptr;
}

const TAttachment *TMatroska_Parser::Attachment(int index) const
{
    return index >= 0 && index < AttachmentCount() ? &(*Attachments)[size_t(index)] : nullptr;
}
