/*
 * Turns the bytes of a DVD title set information file into program chains with chapter starts,
 * cell durations and angle and VOB ID lists, and one such chain into a flat chapter list. Parse
 * loads the whole file into memory and ParseVTS walks its tables there; ReadChain serves title and
 * menu chains alike. Reads go through ReadBE, ReadBcdTime and Offset, which throw on a bad
 * position or value, so failures need no return codes on the way up. Stream attributes must be
 * read before the chains, which write their stream ids into them. ptChaptersOnly skips attributes,
 * menus, stream controls and cell positions.
 */
#include "sources/IfoParser.h"
#include "base/Texts.h"

#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "base/TextFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

// Raised inside a parse only; Parse() turns it into ErrorText.
struct TIfoReadError {
    QString Message;
};

// Hostile files can point every chain pointer at the same few bytes, and each chain read costs
// kilobytes: 65535 pointers to one 255-cell chain took over a gigabyte. Real title sets stay far
// below these bounds (libdvdread refuses 10000 chains in a table too).
constexpr qint64 MaxTitleChains = 9999;
// Counted over all language units of one parse, not per unit.
constexpr qint64 MaxMenuChains = 9999;

// Type 1 is the one that carries a two-letter code: the bytes 0x65 0x6E give "en". For other types
// the bytes are ignored.
QString LanguageText(quint8 type, quint8 c1, quint8 c2)
{
    if (type != 1)
        return QStringLiteral("xx");
    return QString(QLatin1Char(char(c1))) + QLatin1Char(char(c2));
}

// Upper case is applied to the digits alone, so the prefix stays "0x": 138 gives "0x8A".
QString HexId(int id)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper();
}

// Stream id offset of an audio coding mode; modes without one (1, 5) count as AC-3.
int AudioIdOffset(quint8 codingMode)
{
    switch (codingMode) {
    case 2: return 0xC0;
    case 3: return 0xC8;
    case 4: return 0xA0;
    case 6: return 0x88;
    case 7: return 0x90;
    default: return 0x80;
    }
}

// Builds a text like "en(0x80), de(0x81)". A title chain lists an id once, under the first
// language that brought it; a menu chain lists repeats too.
void AddSummary(QString &summary, const QString &language, const QString &id, bool isMenu)
{
    if (!isMenu && summary.contains(id))
        return;
    if (!summary.isEmpty())
        summary += QStringLiteral(", ");
    summary += language + QLatin1Char('(') + id + QLatin1Char(')');
}

// Entries are the id directly followed by the chain number, with a comma in front: stream 0x80 in
// chain 3 adds ",0x803".
void AddStreamId(QString &streamIds, const QString &id, const QString &chain)
{
    if (!streamIds.contains(id + chain))
        streamIds += QLatin1Char(',') + id + chain;
}

} // namespace

// --- TPGCTable -------------------------------------------------------------------------------

const QStringList *TPGCTable::GetAngleList(int i) const
{
    if (i < 0 || i >= AngleVobIds.size())
        return nullptr;
    // Points into AngleVobIds, so it holds only until that list changes.
    return &AngleVobIds[i];
}

// Sums the cell durations over each run of equal VOB IDs, parallel to VobIds: cells with IDs 1, 1,
// 2 lasting 10, 20 and 5 s give 30 s and 5 s. Angle cells count like others. Needs the cell
// positions, so after a ptChaptersOnly parse the result is empty.
void TPGCTable::ComputeChapterDurations()
{
    if (VobIdDurations.size() == VobIds.size() && !VobIds.isEmpty())
        return;
    VobIdDurations.clear();
    // Entries open exactly where VobIds got one (a change from the previous ID, starting at 0).
    const int n = int(qMin(CellTable.size(), CellPositions.size()));
    qint32 current = 0;
    qint64 sum = 0;
    // Stays false while the leading cells have ID 0; ReadCellPositions makes no entry for those
    // either, and the two lists must keep the same length.
    bool open = false;
    for (int k = 0; k < n; ++k) {
        const qint32 vob = CellPositions[k].VobId;
        if (vob != current) {
            if (open)
                VobIdDurations.append(sum);
            current = vob;
            sum = 0;
            open = true;
        }
        if (open)
            sum += CellTable[k].Duration;
    }
    // The last run has no change of ID after it, so it is closed here.
    if (open)
        VobIdDurations.append(sum);
}

// --- menus -----------------------------------------------------------------------------------

TPGCTable *TLanguageUnitHead::GetMenuPGC(int i) const
{
    TPGCMenuTable *menu = Items.At(i);
    return menu ? &menu->Pgc : nullptr;
}

// --- TIFOvtsParser ---------------------------------------------------------------------------

TIFOvtsParser::TIFOvtsParser(const QString &fileName)
    : FileName(fileName), Name(QFileInfo(fileName).fileName())
{
}

// Defined here, where QBuffer is a complete type; the header only declares it, and the unique_ptr
// to it could not be destroyed there.
TIFOvtsParser::~TIFOvtsParser() = default;

TPGCTable *TIFOvtsParser::GetPGCTable(int i) const
{
    // PgcCount is what the file announces, Pgcs what was read. After a failed parse the second can
    // be shorter, so both bounds are needed.
    if (i < 0 || i >= PgcCount || size_t(i) >= Pgcs.size())
        return nullptr;
    return Pgcs[size_t(i)].get();
}

bool TIFOvtsParser::Parse(TifoParseTask task)
{
    Task = task;
    ErrorText.clear();
    bool ok = false;
    try {
        QString error;
        if (!ReadFileBytes(FileName, Bytes, error))
            throw TIfoReadError{error};
        // The buffer works directly on Bytes, which must neither change nor go away while Stream
        // exists.
        Stream = std::make_unique<QBuffer>(&Bytes);
        Stream->open(QIODevice::ReadOnly);
        ok = ParseVTS();
    } catch (const TIfoReadError &e) {
        ErrorText = e.Message;
    }
    // Reached after success and after a read error alike. The buffer goes first because it points
    // at Bytes.
    Stream.reset();
    Bytes.clear();
    return ok;
}

// Reads an unsigned big-endian number of up to 4 bytes: 00 00 01 00 gives 256. The range is
// checked in 64 bits, before the position is narrowed for the reader.
quint32 TIFOvtsParser::ReadBE(qint64 pos, int count)
{
    if (pos < 0 || pos + count > Bytes.size())
        throw TIfoReadError{
            OwnText(QStringLiteral("%1: read of %2 bytes at offset %3 beyond the end of the file (%4 bytes)"))
                                .arg(Name).arg(count).arg(pos).arg(Bytes.size())};
    bool ok = true;
    const quint32 v = ReadBigEndian(*Stream, qint32(pos), count, &ok);
    if (!ok)
        throw TIfoReadError{
            OwnText(QStringLiteral("%1: cannot read %2 bytes at offset %3")).arg(Name).arg(count).arg(pos)};
    return v;
}

qint64 TIFOvtsParser::ReadBcdTime(qint64 pos)
{
    // Chains that only hold commands (no cells) carry an all-zero time, without a frame-rate
    // code; authoring tools write them for menus and navigation: that is a time of 0.
    if (ReadBE(pos, 4) == 0)
        return 0;
    // The read above has also proved that the four bytes lie inside the file.
    bool ok = true;
    const qint64 ns = ReadDvdBcdTime(*Stream, qint32(pos), &ok);
    if (!ok)
        throw TIfoReadError{
            OwnText(QStringLiteral("%1: invalid playback time (BCD digits or frame-rate code) at offset %2"))
                                .arg(Name).arg(pos)};
    return ns;
}

// Adds an offset from the file to the start of its table and returns an absolute position from 0
// to the file size. In 64 bits neither a 32-bit offset nor a sector number times 2048 can
// overflow, and callers narrow the result only after this check.
qint64 TIFOvtsParser::Offset(qint64 base, qint64 relative) const
{
    const qint64 pos = base + relative;
    // A table may start at the very end when it is empty; reading from it fails later.
    if (pos < 0 || pos > Bytes.size())
        throw TIfoReadError{OwnText(QStringLiteral("%1: offset %2 points beyond the end of the file (%3 bytes)"))
                                .arg(Name).arg(pos).arg(Bytes.size())};
    return pos;
}

void TIFOvtsParser::ReadDomainAttributes(TDomainAttributes &domain, qint64 base, bool menu)
{
    domain.Video = ReadVideoAttribute(base);
    // The count field has two bytes; the low one is kept.
    domain.AudioCount = quint8(ReadBE(base + 2, 2));
    // Dropping the old records also drops the stream ids that an earlier parse collected in them.
    domain.Audio.clear();
    // Audio records are 8 bytes long from base + 4, so the second title record starts at 0x20C.
    // Sub-picture records below are 6 bytes long from base + 0x56.
    for (int i = 0; i < domain.AudioCount; ++i)
        domain.Audio.append(ReadAudioAttribute(base + 4 + 8 * i));
    domain.SubPicCount = quint8(ReadBE(base + 0x54, 2));
    domain.SubPic.clear();
    const int records = menu ? (domain.SubPicCount == 1 ? 1 : 0) : domain.SubPicCount;
    for (int i = 0; i < records; ++i)
        domain.SubPic.append(ReadSubPicAttribute(base + 0x56 + 6 * i));
}

TVideoAttribute TIFOvtsParser::ReadVideoAttribute(qint64 pos)
{
    TVideoAttribute v;
    const quint8 b0 = quint8(ReadBE(pos, 1));
    const quint8 b1 = quint8(ReadBE(pos + 1, 1));
    v.Raw0 = b0;
    // Byte 0 holds three two-bit fields and two flags: 0x4F gives coding mode 1, standard 0,
    // aspect ratio 3 and neither pan & scan nor letterbox.
    v.CodingMode = (b0 >> 6) & 3;
    v.Standard = (b0 >> 4) & 3;
    v.AspectRatio = (b0 >> 2) & 3;
    // This bit and the next forbid a display mode when set, hence the negation.
    v.PanScanAllowed = !(b0 & 0x02);
    v.LetterboxAllowed = !(b0 & 0x01);
    v.Raw1 = b1;
    v.CC1 = b1 & 0x80;
    v.CC2 = b1 & 0x40;
    v.Resolution = (b1 >> 3) & 7;
    v.Letterboxed = b1 & 0x04;
    v.FilmMode = b1 & 0x01;
    return v;
}

// Byte 1 is not read here; ReadAudioAttribute takes it itself, as its meaning is not shared.
void TIFOvtsParser::ReadStreamAttribute(qint64 pos, TStreamAttribute &a, int codingShift, quint8 codingMask,
                                        int languageShift)
{
    const quint8 b0 = quint8(ReadBE(pos, 1));
    a.Raw0 = b0;
    a.CodingMode = (b0 >> codingShift) & codingMask;
    a.LanguageType = (b0 >> languageShift) & 3;
    a.LangChar1 = quint8(ReadBE(pos + 2, 1));
    a.LangChar2 = quint8(ReadBE(pos + 3, 1));
    a.Language = LanguageText(a.LanguageType, a.LangChar1, a.LangChar2);
    a.Raw4 = quint8(ReadBE(pos + 4, 1));
    a.CodeExtension = quint8(ReadBE(pos + 5, 1));
}

TAudioAttribute TIFOvtsParser::ReadAudioAttribute(qint64 pos)
{
    TAudioAttribute a;
    // Coding mode in bits 7 to 5, language type in bits 3 and 2: 0xC4 gives mode 6 and type 1.
    ReadStreamAttribute(pos, a, 5, 7, 2);
    a.MultichannelExt = a.Raw0 & 0x10;
    a.ApplicationMode = a.Raw0 & 3;
    const quint8 b1 = quint8(ReadBE(pos + 1, 1));
    a.Raw1 = b1;
    a.Quantization = (b1 >> 6) & 3;
    // Stored as the number of channels less one: 5 means six channels.
    a.Channels = (b1 & 7) + 1;
    a.Raw7 = quint8(ReadBE(pos + 7, 1));
    return a;
}

TSubPicAttribute TIFOvtsParser::ReadSubPicAttribute(qint64 pos)
{
    TSubPicAttribute s;
    // Coding mode in bits 7 to 4, language type in bits 1 and 0.
    ReadStreamAttribute(pos, s, 4, 0x0F, 0);
    return s;
}

bool TIFOvtsParser::ParseVTS()
{
    Pgcs.clear();
    Menus.Clear();
    PgcCount = 0;
    MenuChainsRead = 0;

    // Bytes 10 and 11 are "MG" in the identifier "DVDVIDEO-VMG". A file too short for this test
    // goes on and fails at the next read, with a message.
    if (Bytes.size() >= 12 && quint8(Bytes[10]) == 0x4D && quint8(Bytes[11]) == 0x47) {
        return false; // a video manager: rejected without a message
    }

    // The header gives table positions as sectors of 2048 bytes: sector 3 means offset 6144.
    PgciStart = qint32(Offset(qint64(ReadBE(0xCC, 4)) * 2048, 0));
    PgcCount = qint32(ReadBE(PgciStart, 2));
    if (PgcCount > MaxTitleChains) {
        const qint32 count = PgcCount;
        // Reset before the throw, so that the refused count is not left behind for callers.
        PgcCount = 0;
        throw TIfoReadError{OwnText(QStringLiteral("%1: %2 title program chains (at most %3)"))
                                .arg(Name).arg(count).arg(MaxTitleChains)};
    }

    if (Task == ptDVD2mkv) {
        // Expects a name like VTS_nn_0.IFO and drops a leading zero: VTS_01_0.IFO gives "1",
        // VTS_12_0.IFO gives "12".
        VtsNumber = Name.mid(4, 1) == QLatin1String("0") ? Name.mid(5, 1) : Name.mid(4, 2);
        ReadDomainAttributes(Menu, 0x100, true);
        const qint64 menuSector = ReadBE(0xD0, 4);
        // Sector 0 means there is no menu table; ReadMenus then returns with an empty list.
        MenuPgciStart = menuSector == 0 ? 0 : qint32(Offset(menuSector * 2048, 0));
        ReadMenus();
        ReadDomainAttributes(Title, 0x200, false);
    }

    for (int i = 0; i < PgcCount; ++i) {
        // Held by pointer, so a chain keeps its address while the vector grows.
        Pgcs.push_back(std::make_unique<TPGCTable>());
        TPGCTable &pgc = *Pgcs.back();
        // Table entries are 8 bytes long from offset 8, with the chain's offset in their last four
        // bytes, relative to the table: the third is read at PgciStart + 28.
        const qint64 g = Offset(PgciStart, ReadBE(qint64(PgciStart) + 12 + 8 * i, 4));
        // Byte 7 of a chain is the frame byte of its playback time, with the rate code in the top
        // two bits. Code 3 (30 fps) makes it at least 192, code 1 (25 fps) at most 127. The first
        // chain decides for the file; an all-zero time there gives "25".
        if (i == 0)
            FrameRateText = ReadBE(g + 7, 1) >= 150 ? QStringLiteral("30") : QStringLiteral("25");
        ReadChain(pgc, g, i + 1, false);
    }
    return true;
}

// g is the absolute start of the chain. The order matters: ReadCells compares cells with the
// program map, and ReadCellPositions needs the cell types and MaxAngles that ReadCells leaves.
void TIFOvtsParser::ReadChain(TPGCTable &pgc, qint64 g, int chainNumber, bool isMenu)
{
    pgc.Programs = quint8(ReadBE(g + 2, 1));
    pgc.Cells = quint8(ReadBE(g + 3, 1));
    pgc.PlaybackTime = ReadBcdTime(g + 4);
    if (Task == ptDVD2mkv)
        ReadStreamControls(pgc, g, chainNumber, isMenu);
    // These three offsets are relative to the chain. One of 0 gives g itself, which does no harm
    // in a chain without programs and cells, as nothing is read through it.
    pgc.ProgramMapStart = qint32(Offset(g, ReadBE(g + 0xE6, 2)));
    pgc.CellPlaybackStart = qint32(Offset(g, ReadBE(g + 0xE8, 2)));
    pgc.CellPositionStart = qint32(Offset(g, ReadBE(g + 0xEA, 2)));
    pgc.ProgramMap.resize(pgc.Programs);
    for (int p = 0; p < pgc.Programs; ++p)
        pgc.ProgramMap[p] = qint32(ReadBE(qint64(pgc.ProgramMapStart) + p, 1));
    ReadCells(pgc);
    if (Task == ptDVD2mkv)
        ReadCellPositions(pgc);
}

// Fills the chain's own controls and summaries, and adds the chain number to the attribute records
// shared by all chains of the same domain. Eight audio controls of 2 bytes start at 0x0C, the
// sub-picture controls of 4 bytes at 0x1C.
void TIFOvtsParser::ReadStreamControls(TPGCTable &pgc, qint64 g, int chainNumber, bool isMenu)
{
    const QString n = QString::number(chainNumber);
    TAudioAttributes &audio = (isMenu ? Menu : Title).Audio;
    for (int i = 0; i < 8; ++i) {
        TAudioStreamControl &c = pgc.AudioControls[size_t(i)];
        c.Raw = quint8(ReadBE(g + 0x0C + 2 * i, 1));
        // Bit 7 marks a stream as present in this chain; without it the control keeps its
        // defaults.
        if (!(c.Raw & 0x80))
            continue;
        ++pgc.AudioCount;
        c.Available = true;
        c.StreamNumber = c.Raw & 0x07;
        // A control without an attribute record gets the AC-3 id and leaves the records alone.
        TAudioAttribute *attr = i < audio.size() ? &audio[i] : nullptr;
        // Stream 1 with coding mode 6 becomes 0x80 + 8 + 1, "0x89".
        c.StreamId = HexId(c.StreamNumber + AudioIdOffset(attr ? attr->CodingMode : 0));
        if (attr)
            AddStreamId(attr->StreamIds, c.StreamId, n);
        AddSummary(pgc.AudioSummary, attr ? attr->Language : QStringLiteral("xx"), c.StreamId, isMenu);
    }

    TSubPicAttributes &subs = (isMenu ? Menu : Title).SubPic;
    const int controls = isMenu ? 1 : 32;
    for (int i = 0; i < controls; ++i) {
        TSubPicStreamControl &c = pgc.SubPicControls[size_t(i)];
        const qint64 pos = g + 0x1C + 4 * i;
        c.Raw = quint8(ReadBE(pos, 1));
        if (!(c.Raw & 0x80))
            continue;
        ++pgc.SubPicCount;
        c.Available = true;
        TSubPicAttribute *attr = i < subs.size() ? &subs[i] : nullptr;
        const QString language = attr ? attr->Language : QStringLiteral("xx");
        for (size_t k = 0; k < c.Streams.size(); ++k) {
            TSubPicStreamId &stream = c.Streams[k];
            // The first of the four bytes also holds the availability bit, so the number is
            // masked: 80 01 02 00 gives the ids 0x20, 0x21, 0x22 and 0x20, of which a title
            // summary shows the repeated one once.
            stream.Number = quint8(ReadBE(pos + qint64(k), 1)) & 0x1F;
            stream.Id = HexId(stream.Number + 0x20);
            if (attr)
                AddStreamId(attr->StreamIds, stream.Id, n);
            AddSummary(pgc.SubPicSummary, language, stream.Id, isMenu);
        }
    }
}

// Finds chapter starts by adding up cell durations, with an angle block counted once. For
// ptDVD2mkv it also sets LastChapterNearEnd when the last matched chapter starts less than 2 s
// before the end: at 3599 s of 3600 it is set, at 3598 s it is not.
void TIFOvtsParser::ReadCells(TPGCTable &pgc)
{
    pgc.CellTable.resize(pgc.Cells);
    // Programs that no cell matches keep the start 0.
    pgc.ChapterStarts.fill(0, pgc.Programs);
    pgc.MaxAngles = 0;
    int chapter = 0;
    int angle = 0;
    qint64 running = 0;
    for (int k = 0; k < pgc.Cells; ++k) {
        const qint64 rec = qint64(pgc.CellPlaybackStart) + 24 * k;
        TCellPlaybackTable &cell = pgc.CellTable[k];
        cell.Category = quint8(ReadBE(rec, 1));
        // The top two bits: 0x40 opens an angle block, 0x80 continues it, 0xC0 ends it.
        cell.CellType = TCellType((cell.Category >> 6) & 3);
        cell.Duration = ReadBcdTime(rec + 4);
        switch (cell.CellType) {
        case ctAngleFirst: angle = 1; break;
        case ctAngleMiddle: ++angle; break;
        // MaxAngles grows only when a block ends, so an unterminated block does not count.
        case ctAngleLast:
            ++angle;
            if (angle > pgc.MaxAngles)
                pgc.MaxAngles = quint8(qMin(angle, 255));
            break;
        case ctNormal: break;
        }
        // Program entries are 1-based cell numbers and are matched in order, one per cell. This
        // must come before the duration is added, as a chapter starts where its cell starts.
        if (chapter < pgc.Programs && pgc.ProgramMap[chapter] == k + 1) {
            pgc.ChapterStarts[chapter] = running;
            ++chapter;
        }
        // The angles of a block run in parallel, so its first cell stands for all: 10 s normal,
        // three angles of 5 s, then a normal cell that starts at 15 s.
        if (cell.CellType == ctNormal || cell.CellType == ctAngleFirst)
            running += cell.Duration;
    }
    // Without a matched program there is no last chapter to leave out.
    if (Task == ptDVD2mkv && pgc.Programs > 1 && chapter > 0
        && pgc.ChapterStarts[chapter - 1] + 2000000000 > pgc.PlaybackTime)
        pgc.LastChapterNearEnd = true;
}

// Lists the VOB IDs in playing order, and per angle those that a viewer of that angle passes. With
// normal cell 1, angle cells 2, 3, 4 and normal cell 5, VobIds is 1 to 5 and the angle lists are 1
// 2 5, 1 3 5 and 1 4 5.
void TIFOvtsParser::ReadCellPositions(TPGCTable &pgc)
{
    pgc.CellPositions.resize(pgc.Cells);
    pgc.VobIds.clear();
    pgc.AngleVobIds.clear();
    // A chain without a block of at least two angles gets no angle lists.
    const int angles = pgc.MaxAngles > 1 ? pgc.MaxAngles : 0;
    for (int a = 0; a < angles; ++a)
        pgc.AngleVobIds.append(QStringList());
    qint32 previous = 0;
    int anglePos = 0;
    for (int k = 0; k < pgc.Cells; ++k) {
        const qint64 rec = qint64(pgc.CellPositionStart) + 4 * k;
        TCellPositionTable &p = pgc.CellPositions[k];
        p.VobId = qint32(ReadBE(rec, 2));
        p.CellId = quint8(ReadBE(rec + 3, 1));
        const TCellType type = k < pgc.CellTable.size() ? pgc.CellTable[k].CellType : ctNormal;
        // The angle position follows the cell types, also where a cell repeats the VOB ID.
        if (type == ctAngleFirst)
            anglePos = 1;
        else if (type == ctAngleMiddle)
            ++anglePos;
        // Only a direct repeat is skipped; an ID that comes back after another one is listed
        // again.
        if (p.VobId == previous)
            continue;
        previous = p.VobId;
        const QString id = QString::number(p.VobId);
        pgc.VobIds.append(id);
        if (angles == 0)
            continue;
        switch (type) {
        case ctNormal:
            // Cells outside a block are played whatever the angle, so they go into all lists.
            for (QStringList &list : pgc.AngleVobIds)
                list.append(id);
            break;
        case ctAngleFirst:
            pgc.AngleVobIds[0].append(id);
            break;
        case ctAngleMiddle:
            // A block longer than MaxAngles cannot occur (MaxAngles is its largest block), but
            // an unterminated one can: it keeps to the last list.
            pgc.AngleVobIds[qMin(anglePos, angles) - 1].append(id);
            break;
        case ctAngleLast:
            pgc.AngleVobIds[angles - 1].append(id);
            break;
        }
    }
}

// Walks two nested tables of the same shape, a count and then 8-byte entries from offset 8:
// language units, and in each unit its menu chains. Unit offsets are relative to the unit table,
// chain offsets to their unit.
void TIFOvtsParser::ReadMenus()
{
    Menus.Clear();
    if (MenuPgciStart == 0)
        return;
    const qint64 u = MenuPgciStart;
    Menus.UnitCount = qint32(ReadBE(u, 2));
    for (int i = 0; i < Menus.UnitCount; ++i) {
        TLanguageUnitHead &unit = *Menus.Items.Append(std::make_unique<TLanguageUnitHead>());
        const qint64 ptr = u + 8 + 8 * i;
        unit.LangChar1 = quint8(ReadBE(ptr, 1));
        unit.LangChar2 = quint8(ReadBE(ptr + 1, 1));
        unit.Language = QString(QLatin1Char(char(unit.LangChar1))) + QLatin1Char(char(unit.LangChar2));
        unit.CodeExtension = quint8(ReadBE(ptr + 2, 1));
        unit.MenuFlags = quint8(ReadBE(ptr + 3, 1));
        const quint32 rel = ReadBE(ptr + 4, 4);
        const qint64 l = Offset(u, rel);
        unit.UnitOffset = qint32(l - u);
        unit.UnitStart = qint32(l);
        unit.MenuCount = qint32(ReadBE(l, 2));
        for (int j = 0; j < unit.MenuCount; ++j) {
            // Checked before the entry is allocated, so the limit also bounds the memory.
            if (++MenuChainsRead > MaxMenuChains)
                throw TIfoReadError{
                    OwnText(QStringLiteral("%1: more than %2 menu program chains")).arg(Name).arg(MaxMenuChains)};
            TPGCMenuTable &menu = *unit.Items.Append(std::make_unique<TPGCMenuTable>());
            const qint64 mp = l + 8 + 8 * j;
            menu.Category = quint8(ReadBE(mp, 1));
            const qint64 start = Offset(l, ReadBE(mp + 4, 4));
            menu.PgcOffset = qint32(start - l);
            menu.PgcStart = qint32(start);
            // Chain numbers start again at 1 in each language unit.
            ReadChain(menu.Pgc, start, j + 1, true);
        }
    }
}

// --- flat chapter list -----------------------------------------------------------------------

bool LoadIfoChapters(const QString &ifoFileName, const QString &titleCaption, const TPGCTable *pgc,
                     TSimpleChaps &list)
{
    if (!pgc) {
        list.ErrorText = OwnText(QStringLiteral("No DVD title to load"));
        return false;
    }
    // The flag is set only by a ptDVD2mkv parse and for more than one program, so count cannot
    // fall below 0. Twelve programs with the flag give 11 entries; after a ptChaptersOnly parse
    // all programs are taken.
    int count = pgc->Programs;
    if (pgc->LastChapterNearEnd)
        --count;
    count = qMin(count, int(pgc->ChapterStarts.size()));
    // The list is not cleared first, so the caller decides what it holds before. A chain without
    // programs adds nothing and still counts as loaded.
    for (int i = 0; i < count; ++i)
        list.AddChapter()->StartNs = pgc->ChapterStarts[i];
    list.DurationNs = pgc->PlaybackTime;
    list.DurationText = NsToTimeText(pgc->PlaybackTime, tfHHMMSSNS);
    list.Extension = QStringLiteral(".IFO");
    list.FileName = ifoFileName;
    list.Format = cfDVD_IFO;
    list.SourceName = titleCaption;
    return true;
}
