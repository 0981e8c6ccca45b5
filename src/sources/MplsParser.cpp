/*
 * Reads a Blu-ray playlist into play items and marks and turns the marks into chapters on one
 * continuous timeline. The public Parse methods all go through ParsePlaylist, which loads the file
 * into Stream, walks it with the bounds-checked readers and frees it again; the Build methods then
 * work from Items and Marks alone. A read outside the file throws TStreamReadError, which
 * ParsePlaylist turns into ErrorText and false. Task decides whether angles and stream tables are
 * read, so it has to be set before parsing. LoadMplsChapters finally copies the built chapters
 * into a chapter list.
 */
#include "sources/MplsParser.h"
#include "base/Texts.h"

#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "base/TextFiles.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

// Thrown by the private readers when a field lies outside the file; caught inside the parser.
struct TStreamReadError
{
};

// The file holds unsigned values, the parser keeps them in signed 32-bit fields; sums and
// differences wrap like the 32-bit fields they land in.
qint32 wrapAdd(qint32 a, qint32 b)
{
    // Signed overflow is undefined in C++, so the sum is formed unsigned: 2147483647 + 1 gives
    // -2147483648.
    return static_cast<qint32>(static_cast<quint32>(a) + static_cast<quint32>(b));
}

qint32 wrapSub(qint32 a, qint32 b)
{
    return static_cast<qint32>(static_cast<quint32>(a) - static_cast<quint32>(b));
}

// Unlisted codes give an empty text, which callers get as "unknown".
QString videoFormatText(quint8 code)
{
    switch (code) {
    case 1: return QStringLiteral("480i");
    case 2: return QStringLiteral("576i");
    case 3: return QStringLiteral("480p");
    case 4: return QStringLiteral("1080i");
    case 5: return QStringLiteral("720p");
    case 6: return QStringLiteral("1080p");
    case 7: return QStringLiteral("576p");
    default: return QString();
    }
}

// Code 5 has no entry and gives an empty text like other unlisted codes.
QString frameRateText(quint8 code)
{
    switch (code) {
    case 1: return QStringLiteral("24000/1001");
    case 2: return QStringLiteral("24");
    case 3: return QStringLiteral("25");
    case 4: return QStringLiteral("30000/1001");
    case 6: return QStringLiteral("50");
    case 7: return QStringLiteral("60000/1001");
    default: return QString();
    }
}

} // namespace

TmplsParser::TmplsParser(const QString &fileName)
    : FileName(fileName), Name(QFileInfo(fileName).fileName())
{
}

TmplsParser::~TmplsParser() = default;

// Reads 1 to 4 bytes, the highest first: 01 02 gives 258. Anything outside Stream throws, so the
// callers can follow offsets and counts from the file without checking each of them.
quint32 TmplsParser::ReadBigEndian(qint64 pos, int count) const
{
    if (pos < 0 || count < 1 || count > 4 || pos + count > Stream.size())
        throw TStreamReadError();
    const auto *p = reinterpret_cast<const uchar *>(Stream.constData()) + pos;
    quint32 v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 8) | p[i];
    return v;
}

QString TmplsParser::ReadClipName(qint64 pos) const
{
    if (pos < 0 || pos + 5 > Stream.size())
        throw TStreamReadError();
    return QString::fromLatin1(Stream.constData() + pos, 5);
}

// Stops after the play items: Marks, Chapters and ChapterNames are left empty and FullDuration is
// not updated.
bool TmplsParser::ParsePlayItemsOnly()
{
    return ParsePlaylist(true);
}

bool TmplsParser::ParseChapters()
{
    if (!ParsePlaylist(false))
        return false;
    BuildChapters();
    return true;
}

bool TmplsParser::ParseForBD2mkv()
{
    // ReadPlayItem looks at Task to decide on angles and stream tables, and BuildChaptersIgnoring
    // to set LastChapterNearEnd, so it is set before both run.
    Task = mptBD2mkv;
    bool ok = false;
    // The number comes from the file name, "00800.mpls" giving 800; a name that does not start
    // with a number is refused before the file is opened.
    const QString numberText = Name.left(5);
    PlaylistNumber = numberText.toInt(&ok);
    if (!ok) {
        PlaylistNumber = 0;
        ErrorText = OwnText(QStringLiteral("'%1' is not a valid integer value")).arg(numberText);
        return false;
    }
    if (!ParsePlaylist(false))
        return false;
    // Needs the Items and MaxAngles that ParsePlaylist has just collected.
    BuildClipLists();
    BuildChaptersIgnoring(nullptr);
    return true;
}

// Reads count entries from pos on and leaves pos behind the last one, where the next list starts.
// refLists is the number of reference lists that follow each entry.
void TmplsParser::ReadStreams(qint32 &pos, int count, TStream_DataAry &list, int refLists,
                              qint64 limit)
{
    for (int i = 0; i < count; ++i) {
        const qint64 e = pos;
        TStream_Data d;
        d.Entry.StreamType = static_cast<quint8>(ReadBigEndian(e + 1, 1));
        // The stream type decides where the PID lies in the entry; type 2 stores it as SubClipPID,
        // and other types leave both at their defaults.
        switch (d.Entry.StreamType) {
        case 1: d.Entry.PID = static_cast<qint32>(ReadBigEndian(e + 2, 2)); break;
        case 2: d.Entry.SubClipPID = static_cast<qint32>(ReadBigEndian(e + 4, 2)); break;
        case 3: d.Entry.PID = static_cast<qint32>(ReadBigEndian(e + 3, 2)); break;
        default: break;
        }
        TStream_attributes &a = d.Attributes;
        a.CodingType = static_cast<quint8>(ReadBigEndian(e + 11, 1));
        auto readLanguage = [&](qint64 at) {
            a.LangChar1 = static_cast<quint8>(ReadBigEndian(at, 1));
            a.LangChar2 = static_cast<quint8>(ReadBigEndian(at + 1, 1));
            a.LangChar3 = static_cast<quint8>(ReadBigEndian(at + 2, 1));
            const char chars[3] = {char(a.LangChar1), char(a.LangChar2), char(a.LangChar3)};
            a.Language = QString::fromLatin1(chars, 3);
        };
        // The coding type decides what follows it. Video has format and frame rate in one byte:
        // 0x61 splits into 6 and 1, "1080p" at "24000/1001". In the audio group the language comes
        // after such a byte, for 0x90 and 0x91 it follows directly, and for 0x92 one byte lies in
        // between. Other types keep only their CodingType.
        switch (a.CodingType) {
        case 0x02: case 0x1B: case 0xEA: {
            a.FirstByte = static_cast<quint8>(ReadBigEndian(e + 12, 1));
            a.VideoFormat = a.FirstByte >> 4;
            a.FrameRate = a.FirstByte & 0x0F;
            a.VideoFormatText = videoFormatText(a.VideoFormat);
            a.FrameRateText = frameRateText(a.FrameRate);
            break;
        }
        case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86:
        case 0xA1: case 0xA2:
            a.FirstByte = static_cast<quint8>(ReadBigEndian(e + 12, 1));
            a.AudioFormat = a.FirstByte >> 4;
            a.SamplingFrequency = a.FirstByte & 0x0F;
            readLanguage(e + 13);
            break;
        case 0x90: case 0x91:
            readLanguage(e + 12);
            break;
        case 0x92:
            a.FirstByte = static_cast<quint8>(ReadBigEndian(e + 12, 1));
            readLanguage(e + 13);
            break;
        default:
            break;
        }
        list.append(d);
        // The fixed part of an entry takes 16 bytes, whatever the stream type.
        qint64 next = e + 16;
        // Secondary streams carry one or two reference lists behind their entry.
        for (int r = 0; r < refLists; ++r) {
            // A list is a count byte, one more byte, n entries of a byte each and a filler byte
            // when n is odd: n = 3 takes 2 + 3 + 1 = 6 bytes.
            const quint32 n = ReadBigEndian(next, 1);
            next += 2 + n + (n & 1);
        }
        // Checked for each entry, so a large count ends at the item's limit instead of running on
        // through the file.
        if (next > limit)
            throw TStreamReadError();
        pos = static_cast<qint32>(next);
    }
}

void TmplsParser::ReadSTN(qint32 start, TSTN_table &stn, qint64 limit)
{
    const qint64 s = start;
    stn.Length = static_cast<qint32>(ReadBigEndian(s, 2));
    stn.NumVideo = static_cast<quint8>(ReadBigEndian(s + 4, 1));
    stn.NumAudio = static_cast<quint8>(ReadBigEndian(s + 5, 1));
    stn.NumPG = static_cast<quint8>(ReadBigEndian(s + 6, 1));
    stn.NumIG = static_cast<quint8>(ReadBigEndian(s + 7, 1));
    stn.NumSecondaryAudio = static_cast<quint8>(ReadBigEndian(s + 8, 1));
    stn.NumSecondaryVideo = static_cast<quint8>(ReadBigEndian(s + 9, 1));
    stn.NumPIPSubtitle = static_cast<quint8>(ReadBigEndian(s + 10, 1));
    if (s + 16 > limit)
        throw TStreamReadError();
    // The lists lie behind one another without offsets of their own. Each call moves pos to the
    // start of the next list, so the order of these calls must stay as it is.
    qint32 pos = static_cast<qint32>(s + 16);
    ReadStreams(pos, stn.NumVideo, stn.Video, 0, limit);
    ReadStreams(pos, stn.NumAudio, stn.Audio, 0, limit);
    ReadStreams(pos, stn.NumPG, stn.PG, 0, limit);
    ReadStreams(pos, stn.NumIG, stn.IG, 0, limit);
    ReadStreams(pos, stn.NumSecondaryAudio, stn.SecondaryAudio, 1, limit);
    ReadStreams(pos, stn.NumSecondaryVideo, stn.SecondaryVideo, 2, limit);
}

// Reads the item at Position, adds its length to Duration and moves Position to the next one. The
// caller has to go through the items in file order, as each start is known only from the item
// before.
void TmplsParser::ReadPlayItem(TPlayItem &item, bool last)
{
    const qint64 x = Position;
    item.ClipName = ReadClipName(x + 2);
    item.InTime = static_cast<qint32>(ReadBigEndian(x + 14, 4));
    item.OutTime = static_cast<qint32>(ReadBigEndian(x + 18, 4));
    item.Duration = wrapSub(item.OutTime, item.InTime);
    Duration = wrapAdd(Duration, item.Duration);
    if (Task == mptBD2mkv) {
        item.MultiAngle = (ReadBigEndian(x + 12, 1) & 0x10) != 0;
        qint64 stn = x + 34;
        // The angle count includes the main clip, so Angles = 3 means two more names, at x + 36
        // and x + 46, and the stream table starts at x + 56. With a count of 0 or 1 no names are
        // read and the table is taken from x + 36.
        if (item.MultiAngle) {
            item.Angles = static_cast<quint8>(ReadBigEndian(x + 34, 1));
            for (int j = 0; j + 2 <= item.Angles; ++j)
                item.AngleClips.append(ReadClipName(x + 36 + 10 * j));
            if (item.Angles > MaxAngles)
                MaxAngles = item.Angles;
            stn = x + 36 + 10 * qMax(0, item.Angles - 1);
        }
        // The stream table has to stay inside its own item: overlapping items of a hostile
        // file would otherwise make the same bytes count as thousands of streams.
        const qint64 limit = last ? qint64(Stream.size()) : x + 2 + ReadBigEndian(x, 2);
        ReadSTN(static_cast<qint32>(stn), item.STN, limit);
    }
    if (!last) {
        item.Length = static_cast<qint32>(ReadBigEndian(x, 2));
        // The length field does not count its own two bytes, hence the + 2.
        Position = static_cast<qint32>(x + item.Length + 2);
    }
}

bool TmplsParser::ParsePlaylist(bool itemsOnly)
{
    // Results of an earlier run are dropped first, so a parser can be run again. After a failure
    // Items and Marks may hold what was read up to that point; only a true result makes them
    // complete.
    ErrorText.clear();
    Items.clear();
    Marks.clear();
    Chapters.clear();
    ChapterNames.reset();
    Duration = 0;
    LinkPointCount = 0;
    ItemCount = MarkCount = ChapterCount = EntryMarkCount = 0;
    bool ok = false;
    try {
        if (!ReadFileBytes(FileName, Stream, ErrorText))
            return false;

        PlayListStart = static_cast<qint32>(ReadBigEndian(8, 4));
        MarksStart = static_cast<qint32>(ReadBigEndian(12, 4));
        // Offsets are unsigned in the file; one past 2 GiB cannot be inside it.
        if (PlayListStart < 0 || MarksStart < 0)
            throw TStreamReadError();
        // The item count lies 6 bytes into the playlist section and the first item 10 bytes into
        // it.
        ItemCount = static_cast<qint32>(ReadBigEndian(qint64(PlayListStart) + 6, 2));
        // The count was inside the file, so this cannot leave the 32-bit range in practice;
        // a larger file is refused rather than wrapped.
        if (qint64(PlayListStart) + 10 > std::numeric_limits<qint32>::max())
            throw TStreamReadError();
        Position = PlayListStart + 10;
        for (int i = 0; i < ItemCount; ++i) {
            TPlayItem item;
            ReadPlayItem(item, i == ItemCount - 1);
            Items.append(item);
        }
        if (!itemsOnly) {
            // Keeps the length of all items, because BuildChaptersIgnoring may later set Duration
            // to that of a selection.
            FullDuration = Duration;
            const qint64 m = MarksStart;
            MarkCount = static_cast<qint32>(ReadBigEndian(m + 4, 2));
            for (int i = 0; i < MarkCount; ++i) {
                // Marks take 14 bytes each behind a 6-byte head. For i = 2, at is m + 28, so the
                // type is read at m + 35, the item index at m + 36 and the time at m + 38.
                const qint64 at = m + 14 * qint64(i);
                TPlayMark mark;
                mark.MarkType = static_cast<quint8>(ReadBigEndian(at + 7, 1));
                if (mark.MarkType == 2) {
                    ++LinkPointCount;
                } else if (mark.MarkType == 1) {
                    mark.ItemIndex = static_cast<qint32>(ReadBigEndian(at + 8, 2));
                    mark.TimeStamp = static_cast<qint32>(ReadBigEndian(at + 10, 4));
                    // A mark naming a missing item keeps RelTime 0 and gives no chapter.
                    if (mark.ItemIndex < ItemCount) {
                        // Mark times run on the clock of their item, so its InTime is taken off; a
                        // mark before the InTime counts as the item's start.
                        mark.RelTime = wrapSub(mark.TimeStamp, Items[mark.ItemIndex].InTime);
                        if (mark.RelTime < 0)
                            mark.RelTime = 0;
                    }
                }
                Marks.append(mark);
            }
            EntryMarkCount = MarkCount - LinkPointCount;
            // Provisional: the Build methods replace it with the number of chapters they really
            // made.
            ChapterCount = EntryMarkCount;
            ChapterNames = Ttnmt_Parser::LoadTnmtFiles(FileName);
        }
        ok = true;
    } catch (const TStreamReadError &) {
        ErrorText = OwnText(QStringLiteral("Stream read error"));
    }
    // The raw bytes are needed only while parsing; squeeze makes sure their memory is given back.
    Stream.clear();
    Stream.squeeze();
    return ok;
}

// Places each entry mark at the length of the items before its own plus its RelTime. With items of
// 100 and 50 ticks, a mark 10 ticks into the second one lands at 110.
void TmplsParser::BuildChapters()
{
    Chapters.clear();
    Chapters.reserve(Marks.size());
    qint32 index = -1;
    qint32 offset = 0;
    for (const TPlayMark &mark : std::as_const(Marks)) {
        if (mark.MarkType != 1 || mark.ItemIndex >= Items.size())
            continue;
        // Adds the items up to, but not including, the mark's own. index and offset carry over
        // from mark to mark and only move forward, so the marks are expected in item order.
        while (index < mark.ItemIndex - 1) {
            ++index;
            offset = wrapAdd(offset, Items[index].Duration);
        }
        Chapters.append({wrapAdd(offset, mark.RelTime), Items[mark.ItemIndex].ClipName + ".m2ts"});
    }
    Duration = FullDuration;
    ChapterCount = static_cast<qint32>(Chapters.size());
}

// Builds the chapters again without the items in ignored, which holds zero-based item indexes as
// decimal text such as "0" or "12". Items and Marks stay untouched, so it can be repeated with
// another selection.
void TmplsParser::ChaptersToStrings(const QStringList &ignored)
{
    BuildChaptersIgnoring(&ignored);
}

void TmplsParser::BuildChaptersIgnoring(const QStringList *ignored)
{
    auto isIgnored = [&](qint32 i) { return ignored && ignored->contains(QString::number(i)); };
    Chapters.clear();
    Chapters.reserve(Marks.size() + 1);
    qint32 index = -1;
    qint32 offset = 0;
    // Unlike in BuildChapters, offset already includes the mark's own item; lastAdded is that
    // item's length and is taken off again for the chapter time.
    qint32 lastAdded = 0;
    bool skip = false;
    for (const TPlayMark &mark : std::as_const(Marks)) {
        if (mark.MarkType != 1 || mark.ItemIndex >= Items.size())
            continue;
        // Once a mark's own item is ignored, further marks in it are dropped too, until one names
        // a later item.
        if (skip && mark.ItemIndex <= index)
            continue;
        skip = false;
        // With items of 100, 50 and 30 ticks and item 1 ignored, a mark 5 ticks into item 2 gets
        // offset 130 and lastAdded 30, so its chapter is at 130 - 30 + 5 = 105.
        while (index < mark.ItemIndex) {
            ++index;
            if (isIgnored(index)) {
                if (index == mark.ItemIndex)
                    skip = true;
            } else {
                lastAdded = Items[index].Duration;
                offset = wrapAdd(offset, lastAdded);
            }
        }
        if (skip)
            continue;
        const QString clip = Items[mark.ItemIndex].ClipName + ".m2ts";
        // When the first kept mark lies inside a later item, a chapter at 0 is put in front so
        // that the beginning is covered. This is the extra entry reserved above.
        if (Chapters.isEmpty() && mark.ItemIndex > 0 && mark.RelTime > 0)
            Chapters.append({0, clip});
        Chapters.append({wrapAdd(wrapSub(offset, lastAdded), mark.RelTime), clip});
    }
    if (!ignored || ignored->isEmpty()) {
        Duration = FullDuration;
    } else {
        // Items behind the last one visited have no marks that led to them, but the kept ones
        // still count towards the total length.
        for (qint32 i = index + 1; i < Items.size(); ++i)
            if (!isIgnored(i))
                offset = wrapAdd(offset, Items[i].Duration);
        Duration = offset;
    }
    ChapterCount = static_cast<qint32>(Chapters.size());
    // True when the last chapter starts less than 102000 ticks before the end: with a Duration of
    // 1000000, a chapter at 900000 qualifies and one at 898000 does not. The sum is 64-bit so that
    // it cannot wrap. LoadMplsChapters leaves such a chapter out.
    if (Task == mptBD2mkv)
        LastChapterNearEnd = !Chapters.isEmpty()
                             && qint64(Chapters.last().Time) + 102000 > qint64(Duration);
}

// Makes one list of main clips and one for each further angle. Each list has one entry per item,
// so the same position means the same item in all of them.
void TmplsParser::BuildClipLists()
{
    ClipList.clear();
    AngleClipLists.clear();
    for (const TPlayItem &item : std::as_const(Items))
        ClipList.append(item.ClipName);
    if (MaxAngles > 1) {
        for (int a = 2; a <= MaxAngles; ++a) {
            QStringList list;
            // An item with fewer angles contributes its main clip. AngleClips starts with angle 2,
            // hence a - 2, and the test on Angles keeps that index inside the list.
            for (const TPlayItem &item : std::as_const(Items))
                list.append(item.MultiAngle && item.Angles >= a ? item.AngleClips.at(a - 2)
                                                                : item.ClipName);
            AngleClipLists.append(list);
        }
    }
}

// Index 0 is angle 2; the main clips are in ClipList instead. The pointer refers to the parser's
// own list and is good only until the lists are rebuilt or the parser goes away.
const QStringList *TmplsParser::GetClipList(int angle) const
{
    if (angle < 0 || angle >= AngleClipLists.size())
        return nullptr;
    return &AngleClipLists.at(angle);
}

// Takes the first video stream of the first item, or of the second if the first is left out and
// there is another. The text stays empty without stream tables, which only ParseForBD2mkv reads,
// and for an unlisted rate code.
void TmplsParser::GetVideoFrameRate(QString &text, bool firstItemLeftOut) const
{
    text.clear();
    const int i = firstItemLeftOut && Items.size() > 1 ? 1 : 0;
    if (i < Items.size() && !Items.at(i).STN.Video.isEmpty())
        text = Items.at(i).STN.Video.first().Attributes.FrameRateText;
}

// Copies the chapters as last built, so a selection made with ChaptersToStrings has to be applied
// before this call.
bool LoadMplsChapters(TmplsParser &parser, TSimpleChaps &list, TMplsNameStyle style)
{
    int count = qMin<int>(parser.ChapterCount, int(parser.Chapters.size()));
    if (parser.LastChapterNearEnd)
        --count;
    const Ttnmt_Parser *names = parser.ChapterNames.get();
    // The list gets a plain pointer while the parser remains the owner, so the parser has to
    // outlive the list's use of the names.
    if (names && style == mnsMatroska)
        list.ChapterNames = parser.ChapterNames.get();
    for (int i = 0; i < count; ++i) {
        const TmplsChapter &c = parser.Chapters.at(i);
        TChapterData *d = list.AddChapter();
        d->StartNs = Ticks45kToNs(c.Time);
        // Without name files the style makes no difference: the clip file is the name.
        if (!names) {
            d->Name1 = c.ClipFile;
            continue;
        }
        // Names are looked up by the chapter's position in Chapters, not by its mark. For
        // mnsMatroska Name1 gets just the clip file, as the names go along through the pointer set
        // above.
        switch (style) {
        case mnsOneText: names->GetNames(d->Name1, i, c.ClipFile); break;
        case mnsFourSlots: names->GetNameSlots(i, d->Name1, d->Name2, d->Name3, d->Name4, c.ClipFile); break;
        case mnsMatroska:
        case mnsClipOnly: d->Name1 = c.ClipFile; break;
        }
    }
    list.DurationNs = Ticks45kToNs(parser.Duration);
    list.DurationText = NsToTimeText(list.DurationNs, tfHHMMSSNS);
    list.Extension = QStringLiteral(".mpls");
    list.FileName = parser.FileName;
    list.Format = cfBluray_mpls;
    return true;
}
