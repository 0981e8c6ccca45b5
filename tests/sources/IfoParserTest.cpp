/*
 * Builds title-set IFO files in memory, writes them to disk and checks what TIFOvtsParser reads
 * from them under its two tasks, the short chapters task and the fuller conversion task. Most
 * tests describe chains with ThreeCellChain or C, turn them into bytes with BuildIfo and pass
 * these through ParseBytes, which returns the parser along with its result. Further tests patch or
 * cut those bytes to see that damage ends in an error text and that chain counts are bounded.
 * LoadIfoChapters is tried on a chain filled by hand, and discs made by external tools are
 * compared with what lsdvd reports.
 */
#include "common/IfoTestSupport.h"
#include "common/TestSupport.h"

#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "sources/IfoParser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace ifotest;

namespace {

using testtimes::S;

// Makes a cell with the values a test cares about. The default VOB ID of 1 puts neighbouring cells
// in one run, and the default category 0 makes them normal cells outside an angle block.
Cell C(int seconds, quint8 category = 0, quint16 vob = 1)
{
    Cell c;
    c.Seconds = seconds;
    c.Category = category;
    c.VobId = vob;
    return c;
}

// Writes the bytes under a name and parses them.
struct Parsed {
    // The parser is kept even after a failed parse, because the tests then read its ErrorText.
    std::unique_ptr<TIFOvtsParser> Parser;
    bool Ok = false;
};

Parsed ParseBytes(const QByteArray &bytes, TifoParseTask task, const QString &name = QStringLiteral("VTS_01_0.IFO"))
{
    // The directory is made once and shared by all calls, so a second call with the same name
    // overwrites the earlier file. That works because the parse is finished before the function
    // returns.
    static const QString dir = testsupport::makeTempDir(QStringLiteral("ifo"));
    const QString path = dir + QLatin1Char('/') + name;
    // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    Parsed p;
    p.Parser = std::make_unique<TIFOvtsParser>(path);
    p.Ok = p.Parser->Parse(task);
    return p;
}

// The program map holds one-based cell numbers, so the two chapters start at cells 1 and 3, that
// is at 0 and 10 + 20 = 30 s. The playing time of 61 s differs from the cell sum of 60 s, so a
// test can tell that it is read from its own field.
Chain ThreeCellChain()
{
    Chain c;
    c.ProgramMap = {1, 3};
    c.Cells = {C(10), C(20), C(30)};
    c.Seconds = 61;
    return c;
}

} // namespace

TEST(IfoParser, ChaptersStartAtTheirEntryCells)
{
    Ifo ifo;
    ifo.Chains = {ThreeCellChain()};
    // The basic chain data has to be the same under both tasks.
    for (TifoParseTask task : {ptChaptersOnly, ptDVD2mkv}) {
        auto p = ParseBytes(BuildIfo(ifo), task);
        ASSERT_TRUE(p.Ok) << p.Parser->ErrorText.toStdString();
        EXPECT_EQ(p.Parser->Name, "VTS_01_0.IFO");
        // The chain table sits in the second sector, and the parser stores its position in bytes,
        // not in sectors.
        EXPECT_EQ(p.Parser->PgciStart, 2048);
        ASSERT_EQ(p.Parser->PgcCount, 1);
        const TPGCTable *pgc = p.Parser->GetPGCTable(0);
        ASSERT_NE(pgc, nullptr);
        EXPECT_EQ(pgc->Programs, 2);
        EXPECT_EQ(pgc->Cells, 3);
        EXPECT_EQ(pgc->PlaybackTime, 61 * S);
        EXPECT_EQ(pgc->ProgramMap, (TProgramMap{1, 3}));
        EXPECT_EQ(pgc->ChapterStarts, (TInt64Array{0, 30 * S}));
        ASSERT_EQ(pgc->CellTable.size(), 3);
        EXPECT_EQ(pgc->CellTable[2].Duration, 30 * S);
        EXPECT_EQ(pgc->CellTable[2].CellType, ctNormal);
        EXPECT_EQ(pgc->MaxAngles, 0);
        // Indexes outside the table give null, negative ones included, so callers can test the
        // pointer instead of the range.
        EXPECT_EQ(p.Parser->GetPGCTable(1), nullptr);
        EXPECT_EQ(p.Parser->GetPGCTable(-1), nullptr);
    }
}

TEST(IfoParser, AngleBlockCountsOnceAndSplitsVobIds)
{
    Ifo ifo;
    Chain c;
    c.ProgramMap = {1, 2, 5};
    // The top two bits of the category place a cell in an angle block: 0x40 opens it, 0x80 is
    // inside and 0xC0 closes it. Cells 2 to 4 are three views of the same 10 s, so the chain plays
    // 30 s although its cells add up to 50 s.
    c.Cells = {C(10, 0x00, 1), C(10, 0x40, 2), C(10, 0x80, 3), C(10, 0xC0, 4), C(10, 0x00, 5)};
    c.Seconds = 30;
    ifo.Chains = {c};

    auto p = ParseBytes(BuildIfo(ifo), ptDVD2mkv);
    ASSERT_TRUE(p.Ok) << p.Parser->ErrorText.toStdString();
    TPGCTable *pgc = p.Parser->GetPGCTable(0);
    // The third program enters at cell 5. Counting the angle block once puts it at 10 + 10 = 20 s;
    // adding all the cells before it would give 40 s.
    EXPECT_EQ(pgc->ChapterStarts, (TInt64Array{0, 10 * S, 20 * S}));
    EXPECT_EQ(pgc->MaxAngles, 3);
    EXPECT_EQ(pgc->CellTable[1].CellType, ctAngleFirst);
    EXPECT_EQ(pgc->CellTable[2].CellType, ctAngleMiddle);
    EXPECT_EQ(pgc->CellTable[3].CellType, ctAngleLast);
    EXPECT_EQ(pgc->VobIds, (QStringList{"1", "2", "3", "4", "5"}));
    ASSERT_EQ(pgc->AngleVobIds.size(), 3);
    // Each angle list holds the VOB IDs outside the block, 1 and 5, with that angle's own ID
    // between them.
    EXPECT_EQ(*pgc->GetAngleList(0), (QStringList{"1", "2", "5"}));
    EXPECT_EQ(*pgc->GetAngleList(1), (QStringList{"1", "3", "5"}));
    EXPECT_EQ(*pgc->GetAngleList(2), (QStringList{"1", "4", "5"}));
    EXPECT_EQ(pgc->GetAngleList(3), nullptr);
    EXPECT_EQ(pgc->GetAngleList(-1), nullptr);

    // One entry per VOB ID run, angle cells included.
    pgc->ComputeChapterDurations();
    EXPECT_EQ(pgc->VobIdDurations, (TInt64Array{10 * S, 10 * S, 10 * S, 10 * S, 10 * S}));
}

TEST(IfoParser, VobIdRunsAndTheirDurations)
{
    Ifo ifo;
    Chain c;
    c.ProgramMap = {1};
    // A run ends when the VOB ID changes, and a later return to the same ID opens a new one. IDs
    // 1, 1, 2, 1 give three runs of 5 + 7 = 12, 11 and 13 s; the last is not merged into the
    // first.
    c.Cells = {C(5, 0, 1), C(7, 0, 1), C(11, 0, 2), C(13, 0, 1)};
    // The second cell has its own cell ID within the same VOB ID, which does not split the run.
    c.Cells[1].CellId = 2;
    c.Seconds = 36;
    ifo.Chains = {c};
    auto p = ParseBytes(BuildIfo(ifo), ptDVD2mkv);
    ASSERT_TRUE(p.Ok) << p.Parser->ErrorText.toStdString();
    TPGCTable *pgc = p.Parser->GetPGCTable(0);
    EXPECT_EQ(pgc->VobIds, (QStringList{"1", "2", "1"}));
    EXPECT_TRUE(pgc->AngleVobIds.isEmpty());
    ASSERT_EQ(pgc->CellPositions.size(), 4);
    EXPECT_EQ(pgc->CellPositions[1].VobId, 1);
    EXPECT_EQ(pgc->CellPositions[1].CellId, 2);
    pgc->ComputeChapterDurations();
    EXPECT_EQ(pgc->VobIdDurations, (TInt64Array{12 * S, 11 * S, 13 * S}));
    // Changing a cell after the first call has no effect on the result, so cell durations have to
    // be final before ComputeChapterDurations is called.
    pgc->CellTable[0].Duration = 0; // already computed: kept
    pgc->ComputeChapterDurations();
    EXPECT_EQ(pgc->VobIdDurations[0], 12 * S);
}

TEST(IfoParser, FrameRateTextAndPlaybackFramesOfTheFirstChain)
{
    // The frame byte carries the rate in its top two bits and the frame count as BCD in the rest.
    // 0xC5 is 5 frames at 30 per second, 5 / 30 s or 166666667 ns rounded; 0x45 is 5 frames at 25,
    // or 200000000 ns.
    struct Case {
        quint8 frameByte;
        const char *rate;
        qint64 ns;
    } cases[] = {{0xC5, "30", 10 * S + 166666667}, {0x45, "25", 10 * S + 200000000}, {0x40, "25", 10 * S}};
    for (const Case &k : cases) {
        Ifo ifo;
        Chain c = ThreeCellChain();
        c.Seconds = 10;
        c.FrameByte = k.frameByte;
        Chain second = c;
        second.FrameByte = k.frameByte == 0xC5 ? 0x40 : 0xC0; // only the first chain decides
        ifo.Chains = {c, second};
        // The rate text is filled in the chapters task too, unlike the conversion fields.
        auto p = ParseBytes(BuildIfo(ifo), ptChaptersOnly);
        ASSERT_TRUE(p.Ok) << p.Parser->ErrorText.toStdString();
        EXPECT_EQ(p.Parser->FrameRateText, k.rate) << int(k.frameByte);
        EXPECT_EQ(p.Parser->GetPGCTable(0)->PlaybackTime, k.ns) << int(k.frameByte);
    }
}

TEST(IfoParser, VtsNumberFromTheFileName)
{
    Ifo ifo;
    ifo.Chains = {ThreeCellChain()};
    // The leading zero of the number goes, but the zero in 10 has to stay.
    for (auto [name, number] : {std::pair{"VTS_01_0.IFO", "1"}, {"VTS_10_0.IFO", "10"}, {"VTS_12_0.IFO", "12"}}) {
        auto p = ParseBytes(BuildIfo(ifo), ptDVD2mkv, QString::fromLatin1(name));
        ASSERT_TRUE(p.Ok);
        EXPECT_EQ(p.Parser->VtsNumber, number);
    }
    auto p = ParseBytes(BuildIfo(ifo), ptChaptersOnly, QStringLiteral("VTS_10_0.IFO"));
    // The chapters task leaves the number empty even when the file name has one.
    EXPECT_EQ(p.Parser->VtsNumber, "");
}

TEST(IfoParser, AttributesAndStreamControls)
{
    Ifo ifo;
    ifo.VideoB0 = 0x4D; // MPEG-2, PAL, 16:9, pan-scan allowed, no letterbox
    ifo.VideoB1 = 0x05; // 720x576, letterboxed, film
    // AudioRecord takes the coding mode, the language type and the language. The optional fourth
    // number is the channel count less one, so 5 is read back as 6 channels. Language type 0 means
    // that the letters do not count, and the parser gives "xx" in place of "fr".
    ifo.TitleAudio = {AudioRecord(0, 1, "en"), AudioRecord(2, 1, "de"), AudioRecord(6, 0, "fr", 5),
                      AudioRecord(4, 1, "it")};
    // Each stream's record differs in language and extension, so one read from its neighbour's
    // bytes shows; the third has no language given.
    ifo.TitleSubPic = {SubPicRecord(1, "fr", 1), SubPicRecord(1, "nl", 9), SubPicRecord(0, "de", 2)};
    ifo.MenuAudio = {AudioRecord(3, 1, "es")};
    ifo.MenuSubPic = {SubPicRecord(1, "sv")};
    Chain c = ThreeCellChain();
    // The top bit of a control byte says that the stream is available, and the low bits give its
    // number. The slot in the array selects the attribute record.
    c.AudioControl[0] = 0x80;     // AC-3 stream 0
    c.AudioControl[1] = 0x81;     // MPEG-1 stream 1
    c.AudioControl[2] = 0x82;     // DTS stream 2
    c.AudioControl[3] = 0x00;     // not available
    c.AudioControl[5] = 0x85;     // available, but no attribute record
    // The top bit again means available. The four bytes then hold one stream number for each kind
    // of display: 1, 1, 2 and 3.
    c.SubPicControl[0] = 0x81010203;
    c.SubPicControl[1] = 0x80000000;
    // The second chain differs in one point, its missing MPEG stream, so the stream lists below
    // show which chain an entry came from.
    Chain d = c;
    d.AudioControl[1] = 0x00;
    ifo.Chains = {c, d};

    auto p = ParseBytes(BuildIfo(ifo), ptDVD2mkv);
    ASSERT_TRUE(p.Ok) << p.Parser->ErrorText.toStdString();
    const TIFOvtsParser &ps = *p.Parser;
    EXPECT_EQ(ps.Title.Video.Raw0, 0x4D);
    // In pairs of bits 0x4D is 01 00 11 01, giving coding mode 1, standard 0 and aspect ratio 3.
    // The last pair holds prohibitions: its clear bit leaves pan-scan allowed, and its set bit
    // turns letterbox off.
    EXPECT_EQ(ps.Title.Video.CodingMode, 1);
    EXPECT_EQ(ps.Title.Video.Standard, 0);
    EXPECT_EQ(ps.Title.Video.AspectRatio, 3);
    EXPECT_TRUE(ps.Title.Video.PanScanAllowed);
    EXPECT_FALSE(ps.Title.Video.LetterboxAllowed);
    // 0x05 sets two bits, which arrive as Letterboxed and FilmMode; the remaining bits are zero,
    // hence Resolution 0.
    EXPECT_TRUE(ps.Title.Video.Letterboxed);
    EXPECT_EQ(ps.Title.Video.Resolution, 0);
    EXPECT_EQ(ps.Title.Video.FilmMode, 1);

    ASSERT_EQ(ps.Title.AudioCount, 4);
    ASSERT_EQ(ps.Title.Audio.size(), 4);
    EXPECT_EQ(ps.Title.Audio[0].Language, "en");
    EXPECT_EQ(ps.Title.Audio[1].CodingMode, 2);
    EXPECT_EQ(ps.Title.Audio[2].Language, "xx"); // language type 0
    EXPECT_EQ(ps.Title.Audio[2].Channels, 6);
    // Each entry is a comma, the stream ID and the one-based chain number run together: 0x80 in
    // chains 1 and 2 gives 0x801 and 0x802. The MPEG stream is available in the first chain alone
    // and has one entry; the Italian one is in neither and stays empty.
    EXPECT_EQ(ps.Title.Audio[0].StreamIds, ",0x801,0x802");
    EXPECT_EQ(ps.Title.Audio[1].StreamIds, ",0xC11");
    EXPECT_EQ(ps.Title.Audio[2].StreamIds, ",0x8A1,0x8A2");
    EXPECT_EQ(ps.Title.Audio[3].StreamIds, "");
    ASSERT_EQ(ps.Title.SubPicCount, 3);
    ASSERT_EQ(ps.Title.SubPic.size(), 3);
    const struct {
        const char *language;
        quint8 extension;
    } subPics[] = {{"fr", 1}, {"nl", 9}, {"xx", 2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ps.Title.SubPic[i].Language, QString::fromLatin1(subPics[i].language)) << i;
        EXPECT_EQ(ps.Title.SubPic[i].CodeExtension, subPics[i].extension) << i;
    }
    // Subpicture IDs start at 0x20, so the numbers 1, 1, 2 and 3 give 0x21, 0x22 and 0x23, with
    // the repeated one listed once. The entries of chain 1 come before those of chain 2.
    EXPECT_EQ(ps.Title.SubPic[0].StreamIds, ",0x211,0x221,0x231,0x212,0x222,0x232");
    EXPECT_EQ(ps.Title.SubPic[1].StreamIds, ",0x201,0x202");

    const TPGCTable *pgc = ps.GetPGCTable(0);
    // The available slots are 0, 1, 2 and 5. The count is of available streams, not of slots up to
    // the last one used, so it must not serve as a loop limit over AudioControls.
    EXPECT_EQ(pgc->AudioCount, 4);
    EXPECT_TRUE(pgc->AudioControls[0].Available);
    EXPECT_EQ(pgc->AudioControls[1].StreamNumber, 1);
    // The base of an ID depends on the coding mode: 0xC0 for MPEG, 0x88 for DTS and 0x80 for AC-3,
    // plus the stream number. DTS stream 2 is thus 0x8A.
    EXPECT_EQ(pgc->AudioControls[1].StreamId, "0xC1");
    EXPECT_EQ(pgc->AudioControls[2].StreamId, "0x8A");
    EXPECT_FALSE(pgc->AudioControls[3].Available);
    // Slot 5 has no attribute record to name its coding mode, so the AC-3 base applies and the
    // summary shows its language as "xx".
    EXPECT_EQ(pgc->AudioControls[5].StreamId, "0x85");
    EXPECT_EQ(pgc->AudioSummary, "en(0x80), de(0xC1), xx(0x8A), xx(0x85)");
    EXPECT_EQ(pgc->SubPicCount, 2);
    // By display: 4:3, wide, letterbox, pan & scan.
    EXPECT_EQ(pgc->SubPicControls[0].Streams[0].Number, 1);
    EXPECT_EQ(pgc->SubPicControls[0].Streams[1].Id, "0x21");
    EXPECT_EQ(pgc->SubPicControls[0].Streams[2].Number, 2);
    EXPECT_EQ(pgc->SubPicControls[0].Streams[2].Id, "0x22");
    EXPECT_EQ(pgc->SubPicControls[0].Streams[3].Id, "0x23");
    // A number shared by two kinds of display appears once, and the language comes from the slot.
    // The second control has no number set, so its stream is 0x20.
    EXPECT_EQ(pgc->SubPicSummary, "fr(0x21), fr(0x22), fr(0x23), nl(0x20)");
    EXPECT_FALSE(pgc->SubPicControls[2].Available);

    ASSERT_EQ(ps.Menu.AudioCount, 1);
    EXPECT_EQ(ps.Menu.Audio[0].Language, "es");
    ASSERT_EQ(ps.Menu.SubPic.size(), 1);
    EXPECT_EQ(ps.Menu.SubPic[0].Language, "sv");
}

TEST(IfoParser, MenuSubpictureAttributesOnlyForExactlyOneStream)
{
    for (int count : {0, 1, 2}) {
        Ifo ifo;
        ifo.Chains = {ThreeCellChain()};
        ifo.MenuSubPic = {SubPicRecord(1, "sv"), SubPicRecord(1, "da")};
        // Two records are written in each round while the stored count changes, so the check shows
        // that the count decides. It is kept as read, but the record is taken only when the count
        // is 1.
        ifo.MenuSubPicCount = count;
        auto p = ParseBytes(BuildIfo(ifo), ptDVD2mkv);
        ASSERT_TRUE(p.Ok);
        EXPECT_EQ(p.Parser->Menu.SubPicCount, count);
        EXPECT_EQ(p.Parser->Menu.SubPic.size(), count == 1 ? 1 : 0) << count;
    }
}

TEST(IfoParser, MenusOfTheConversionTask)
{
    Ifo ifo;
    ifo.Chains = {ThreeCellChain()};
    ifo.MenuAudio = {AudioRecord(0, 1, "en")};
    Chain m1 = ThreeCellChain();
    m1.AudioControl[0] = 0x80;
    // The second menu chain uses VOB ID 7 and lasts 3 s, so it cannot be mistaken for the first
    // when the units are read back.
    Chain m2;
    m2.ProgramMap = {1};
    m2.Cells = {C(3, 0, 7)};
    m2.Seconds = 3;
    m2.AudioControl[0] = 0x80;
    MenuUnit en;
    en.Chains = {m1, m2};
    MenuUnit de;
    de.Lang[0] = 'd';
    de.Lang[1] = 'e';
    // This unit's chain is number 1 again and gives 0x801, which the first unit has already
    // supplied. The stream list below still holds it once.
    de.Chains = {m2};
    ifo.Menus = {en, de};

    auto p = ParseBytes(BuildIfo(ifo), ptDVD2mkv);
    ASSERT_TRUE(p.Ok) << p.Parser->ErrorText.toStdString();
    const TVTSM_PGCI_UT &menus = p.Parser->Menus;
    EXPECT_NE(p.Parser->MenuPgciStart, 0);
    ASSERT_EQ(menus.UnitCount, 2);
    const TLanguageUnitHead *u0 = menus.GetLanguageUnit(0);
    const TLanguageUnitHead *u1 = menus.GetLanguageUnit(1);
    ASSERT_TRUE(u0 && u1);
    EXPECT_EQ(menus.GetLanguageUnit(2), nullptr);
    EXPECT_EQ(u0->Language, "en");
    EXPECT_EQ(u1->Language, "de");
    EXPECT_EQ(u0->MenuFlags, 0x80);
    // A unit's offset counts from the start of the menu table, while a chain's offset counts from
    // the start of its unit. Mixing up the two bases would read chains from the wrong place.
    EXPECT_EQ(u0->UnitStart, p.Parser->MenuPgciStart + u0->UnitOffset);
    ASSERT_EQ(u0->MenuCount, 2);
    EXPECT_EQ(u0->Items.At(1)->PgcStart, u0->UnitStart + u0->Items.At(1)->PgcOffset);
    EXPECT_EQ(u0->Items.At(0)->Category, 0x80);
    const TPGCTable *mp = u0->GetMenuPGC(1);
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(u0->GetMenuPGC(2), nullptr);
    EXPECT_EQ(u0->GetMenuPGC(-1), nullptr);
    EXPECT_EQ(mp->PlaybackTime, 3 * S);
    EXPECT_EQ(mp->VobIds, QStringList{"7"});
    EXPECT_EQ(u0->GetMenuPGC(0)->ChapterStarts, (TInt64Array{0, 30 * S}));
    // Menu chains are numbered within their unit; summaries take every stream.
    EXPECT_EQ(p.Parser->Menu.Audio[0].StreamIds, ",0x801,0x802");
    EXPECT_EQ(mp->AudioSummary, "en(0x80)");

    auto q = ParseBytes(BuildIfo(ifo), ptChaptersOnly);
    ASSERT_TRUE(q.Ok);
    // The chapters task does not read the menus at all, so both the unit list and the start
    // position keep their empty values.
    EXPECT_EQ(q.Parser->Menus.Count(), 0);
    EXPECT_EQ(q.Parser->MenuPgciStart, 0);
}

TEST(IfoParser, ChaptersOnlyLeavesConversionFieldsEmpty)
{
    Ifo ifo;
    ifo.TitleAudio = {AudioRecord(0, 1, "en")};
    Chain c;
    c.ProgramMap = {1, 2};
    c.Cells = {C(10), C(1)};
    c.Seconds = 11; // last chapter starts 1 s before the end
    c.AudioControl[0] = 0x80;
    c.SubPicControl[0] = 0x80000000;
    ifo.Chains = {c};

    auto p = ParseBytes(BuildIfo(ifo), ptChaptersOnly);
    ASSERT_TRUE(p.Ok);
    const TPGCTable *pgc = p.Parser->GetPGCTable(0);
    // The chain does meet the rule, but the flag is worked out in the conversion task alone; here
    // false means not examined.
    EXPECT_FALSE(pgc->LastChapterNearEnd);
    EXPECT_EQ(pgc->AudioCount, 0);
    EXPECT_FALSE(pgc->AudioControls[0].Available);
    EXPECT_EQ(pgc->SubPicCount, 0);
    EXPECT_TRUE(pgc->AudioSummary.isEmpty());
    EXPECT_TRUE(pgc->VobIds.isEmpty());
    EXPECT_TRUE(pgc->CellPositions.isEmpty());
    EXPECT_TRUE(p.Parser->Title.Audio.isEmpty());

    auto q = ParseBytes(BuildIfo(ifo), ptDVD2mkv);
    ASSERT_TRUE(q.Ok);
    EXPECT_TRUE(q.Parser->GetPGCTable(0)->LastChapterNearEnd);
    EXPECT_EQ(q.Parser->GetPGCTable(0)->AudioCount, 1);
}

TEST(IfoParser, LastChapterNearEndRule)
{
    // The last chapter counts as near the end when its start plus 2 s lies beyond the playing
    // time. For cells of 10 and 1 s that is 10 + 2 = 12 > 11; with a second cell of 2 s, 12 > 12
    // does not hold.
    struct Case {
        QVector<quint8> map;
        QVector<int> cells;
        int playback;
        bool nearEnd;
    } cases[] = {
        {{1, 2}, {10, 2}, 12, false},   // start 10 s + 2 s is not beyond 12 s
        {{1, 2}, {10, 1}, 11, true},
        {{1}, {1}, 1, false},            // one program is never left out
        {{1, 5}, {1}, 1, true},          // only the first program matched: its start 0 counts
        {{9, 9}, {10, 1}, 11, false},    // nothing matched
    };
    for (const Case &k : cases) {
        Ifo ifo;
        Chain c;
        c.ProgramMap = k.map;
        for (int s : k.cells)
            c.Cells.append(C(s));
        c.Seconds = k.playback;
        ifo.Chains = {c};
        auto p = ParseBytes(BuildIfo(ifo), ptDVD2mkv);
        ASSERT_TRUE(p.Ok);
        EXPECT_EQ(p.Parser->GetPGCTable(0)->LastChapterNearEnd, k.nearEnd) << k.playback << " " << k.map.size();
    }
}

TEST(IfoParser, VideoManagerIsRejectedWithoutMessage)
{
    Ifo ifo;
    ifo.Chains = {ThreeCellChain()};
    QByteArray b = BuildIfo(ifo);
    // The new signature has the same twelve bytes, so every offset behind it stays valid and the
    // signature alone decides.
    b.replace(0, 12, "DVDVIDEO-VMG");
    auto p = ParseBytes(b, ptChaptersOnly, QStringLiteral("VIDEO_TS.IFO"));
    EXPECT_FALSE(p.Ok);
    // A false result with an empty text means a file of another kind, not a broken one. Callers
    // can skip it without a message.
    EXPECT_TRUE(p.Parser->ErrorText.isEmpty());
    EXPECT_TRUE(p.Parser->Pgcs.empty());
}

TEST(IfoParser, BrokenFilesGiveAnErrorText)
{
    Ifo ifo;
    Chain c = ThreeCellChain();
    c.AudioControl[0] = 0x80;
    ifo.Chains = {c, c};
    // A menu is included so that the case with a bad menu table sector has something to damage.
    ifo.Menus = {MenuUnit{{'e', 'n'}, {c}}};
    const QByteArray good = BuildIfo(ifo);
    // The table begins at 2048 with an 8-byte head and two 8-byte pointers, so the first chain is
    // at 2072. The cases below add field offsets within the chain to this.
    const qint64 g0 = 2048 + 8 + 16; // first chain behind two pointers

    // Overwrites bytes in a copy without changing the length, so each case has a single damaged
    // field. The byte strings give their length because a plain literal would end at its first
    // zero byte.
    auto patched = [&](qint64 pos, QByteArray bytes) {
        QByteArray b = good;
        b.replace(pos, bytes.size(), bytes);
        return b;
    };
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"header only", good.left(0x100)},
        {"chain table sector beyond the end", patched(0xCC, QByteArray("\xFF\xFF\xFF\xFF", 4))},
        {"chain offset beyond the end", patched(2048 + 12, QByteArray("\x7F\x00\x00\x00", 4))},
        {"chain count larger than the pointers", patched(2048, QByteArray("\xFF\xFF", 2))},
        {"cell table offset beyond the end", patched(g0 + 0xE8, QByteArray("\xFF\xFF", 2))},
        {"program map beyond the end", patched(g0 + 0xE6, QByteArray("\xFF\xF0", 2))},
        {"playback time not BCD", patched(g0 + 4, QByteArray("\x1A", 1))},
        {"frame byte below 0x40", patched(g0 + 7, QByteArray("\x05", 1))},
        {"menu table sector beyond the end", patched(0xD0, QByteArray("\x00\x10\x00\x00", 4))},
        {"truncated last sector", good.left(good.size() - 2048 + 40)},
    };
    for (const Case &k : cases) {
        auto p = ParseBytes(k.bytes, ptDVD2mkv);
        EXPECT_FALSE(p.Ok) << k.what;
        EXPECT_FALSE(p.Parser->ErrorText.isEmpty()) << k.what;
    }

    // The directory exists but the file was never written; the message has to name it.
    TIFOvtsParser missing(testsupport::makeTempDir() + QStringLiteral("/VTS_01_0.IFO"));
    EXPECT_FALSE(missing.Parse(ptChaptersOnly));
    EXPECT_TRUE(missing.ErrorText.contains(QStringLiteral("VTS_01_0.IFO"))) << missing.ErrorText.toStdString();

    // Every cut of a valid file fails cleanly or parses (cuts inside padding).
    for (qint64 n = 0; n < good.size(); n += 7) {
        auto p = ParseBytes(good.left(n), ptDVD2mkv);
        if (!p.Ok) {
            EXPECT_FALSE(p.Parser->ErrorText.isEmpty()) << n;
        }
    }
}

TEST(IfoParser, HostileCountsStayBounded)
{
    // A menu unit whose 65535 chain pointers all aim at one tiny chain: the parser gives up
    // with a message instead of building chains without end.
    Ifo ifo;
    ifo.Chains = {ThreeCellChain()};
    QByteArray b = BuildIfo(ifo);
    // Writes v as n big-endian bytes, the byte order of an IFO, and grows the buffer with zeros
    // when the position lies past its end.
    auto put = [&b](qint64 pos, quint32 v, int n) {
        if (b.size() < pos + n)
            b.resize(pos + n, '\0');
        for (int i = n - 1; i >= 0; --i, v >>= 8)
            b[pos + i] = char(v & 0xFF);
    };
    const qint64 u = b.size();
    // The menu table goes behind the existing data. Its position is stored as a sector number, so
    // u has to be a multiple of 2048 for the pointer to hit it.
    put(0xD0, quint32(u / 2048), 4);
    put(u, 2, 2);
    const qint64 l = 32; // relative to u
    // Both language entries aim at the same unit, so following each pointer would mean 2 * 65535 =
    // 131070 chains.
    for (int i = 0; i < 2; ++i) {
        put(u + 8 + 8 * i, 'e' << 8 | 'n', 2);
        put(u + 8 + 8 * i + 4, l, 4);
    }
    // The first byte behind the unit's 8-byte head and its pointers: 8 + 8 * 65535 = 524288.
    const qint64 chain = 8 + 8 * 0xFFFF; // relative to the unit
    put(u + l, 0xFFFF, 2);
    for (int j = 0; j < 0xFFFF; ++j)
        put(u + l + 8 + 8 * j + 4, quint32(chain), 4);
    const qint64 g = u + l + chain;
    put(g + 7, 0x40, 1); // 0 s at 25 fps, no programs, no cells
    // The three table offsets of the chain all lead to 0xEC, just behind the chain's head, where
    // the last put makes sure that bytes exist. The chain is thus valid, and the number of chains
    // is what stops the parser.
    put(g + 0xE6, 0xEC, 2);
    put(g + 0xE8, 0xEC, 2);
    put(g + 0xEA, 0xEC, 2);
    put(g + 0xEC, 0, 4);

    auto p = ParseBytes(b, ptDVD2mkv);
    EXPECT_FALSE(p.Ok);
    EXPECT_TRUE(p.Parser->ErrorText.contains(QStringLiteral("menu program chains"))) << p.Parser->ErrorText.toStdString();
    // The same file without menus is read in the chapters task.
    EXPECT_TRUE(ParseBytes(b, ptChaptersOnly).Ok);
}

TEST(IfoParser, TitleChainCountIsBounded)
{
    // A new title table whose pointers all aim at one copy of a three-cell chain: 9999 chains
    // are read, 10000 give an error instead of gigabytes of chains for a small file.
    const QByteArray good = BuildIfo([] {
        Ifo ifo;
        ifo.Chains = {ThreeCellChain()};
        return ifo;
    }());
    // One pointer precedes the chain here, so it starts at 2064, 8 bytes earlier than in the test
    // with two chains.
    const qint64 g0 = 2048 + 8 + 8; // the only chain, behind its pointer
    // Leaves the old table where it is and appends a new one with count pointers, all to one
    // chain, then turns the header's sector pointer to it.
    auto withPointers = [&](int count) {
        QByteArray b = good;
        // A sector pointer cannot name a place inside a sector, so the size is rounded up first:
        // 2049 bytes would become 4096.
        b.resize((b.size() + 2047) / 2048 * 2048, '\0');
        const qint64 t = b.size();
        auto put = [&b](qint64 pos, quint32 v, int n) {
            if (b.size() < pos + n)
                b.resize(pos + n, '\0');
            for (int i = n - 1; i >= 0; --i, v >>= 8)
                b[pos + i] = char(v & 0xFF);
        };
        put(0xCC, quint32(t / 2048), 4);
        put(t, quint32(count), 2);
        // For 9999 pointers this is 8 + 8 * 9999 = 80000.
        const qint64 chain = 8 + 8 * qint64(count); // relative to the table
        for (int i = 0; i < count; ++i)
            put(t + 12 + 8 * i, quint32(chain), 4);
        // The chain has to be appended after the loop. The last pointer ends at 12 + 8 * (count -
        // 1) + 4 = 8 + 8 * count, exactly the offset the pointers give, so the copy lands where
        // they aim.
        b.append(good.mid(g0));
        return b;
    };
    auto most = ParseBytes(withPointers(9999), ptChaptersOnly);
    ASSERT_TRUE(most.Ok) << most.Parser->ErrorText.toStdString();
    EXPECT_EQ(most.Parser->PgcCount, 9999);
    EXPECT_EQ(most.Parser->GetPGCTable(9998)->ChapterStarts, (QVector<qint64>{0, 30 * S}));

    auto tooMany = ParseBytes(withPointers(10000), ptChaptersOnly);
    EXPECT_FALSE(tooMany.Ok);
    EXPECT_TRUE(tooMany.Parser->ErrorText.contains(QStringLiteral("title program chains")))
        << tooMany.Parser->ErrorText.toStdString();
    // A table with too many chains leaves none behind, so a caller that overlooks the result finds
    // no partial list.
    EXPECT_EQ(tooMany.Parser->GetPGCTable(0), nullptr);
}

TEST(IfoParser, LoadIfoChaptersIntoAFlatList)
{
    TPGCTable pgc;
    pgc.Programs = 3;
    // 3723 s is 1 h, 2 min and 3 s; the extra 5 ns show that the duration text keeps all nine
    // decimals.
    pgc.PlaybackTime = 3723 * S + 5;
    pgc.ChapterStarts = {0, 10 * S, 3722 * S};
    for (bool nearEnd : {false, true}) {
        // LoadIfoChapters follows this flag and does not work out the rule itself. When it is set
        // the last start, at 3722 s, is left out and two chapters remain.
        pgc.LastChapterNearEnd = nearEnd;
        TSimpleChaps list;
        ASSERT_TRUE(LoadIfoChapters(QStringLiteral("/d/VIDEO_TS/VTS_02_0.IFO"), QStringLiteral("Title 3"), &pgc, list));
        ASSERT_EQ(list.Count(), nearEnd ? 2 : 3);
        EXPECT_EQ(list.GetChapter(1)->StartNs, 10 * S);
        // The load fills the start times alone; time texts and names stay empty.
        EXPECT_TRUE(list.GetChapter(1)->TimeText.isEmpty());
        EXPECT_TRUE(list.GetChapter(1)->Name1.isEmpty());
        EXPECT_EQ(list.DurationNs, 3723 * S + 5);
        EXPECT_EQ(list.DurationText, "01:02:03.000000005");
        EXPECT_EQ(list.Extension, ".IFO");
        EXPECT_EQ(list.FileName, "/d/VIDEO_TS/VTS_02_0.IFO");
        EXPECT_EQ(list.Format, cfDVD_IFO);
        EXPECT_EQ(list.SourceName, "Title 3");
        EXPECT_TRUE(list.ErrorText.isEmpty());
    }
    // A single program near the end leaves an empty list, which is still a success.
    pgc.Programs = 1;
    pgc.ChapterStarts = {0};
    pgc.LastChapterNearEnd = true;
    TSimpleChaps list;
    EXPECT_TRUE(LoadIfoChapters(QStringLiteral("x.IFO"), QStringLiteral("Title 1"), &pgc, list));
    EXPECT_EQ(list.Count(), 0);
    TSimpleChaps none;
    // Without a chain the call fails and leaves a reason in the list, unlike the empty list above,
    // which is a success.
    EXPECT_FALSE(LoadIfoChapters(QStringLiteral("x.IFO"), QStringLiteral("Title 1"), nullptr, none));
    EXPECT_FALSE(none.ErrorText.isEmpty());
}

// --- real title sets against lsdvd -------------------------------------------------------------

namespace {

// lsdvd rounds to milliseconds and counts NTSC frames at 29.97 per second where the BCD code says 30.
void CompareWithLsdvd(const QString &videoTs, const char *rate)
{
    QString error;
    // lsdvd wants the root of the disc, hence the parent of the VIDEO_TS directory.
    const QVector<LsdvdTrack> tracks = RunLsdvd(QFileInfo(videoTs).path(), &error);
    // A failed ASSERT leaves this function but not the test that called it, so the caller goes on
    // with its own checks.
    ASSERT_FALSE(tracks.isEmpty()) << error.toStdString();

    TIFOvtsParser parser(videoTs + QStringLiteral("/VTS_01_0.IFO"));
    ASSERT_TRUE(parser.Parse(ptDVD2mkv)) << parser.ErrorText.toStdString();
    EXPECT_EQ(parser.FrameRateText, rate);
    ASSERT_EQ(parser.PgcCount, tracks.size());
    for (const LsdvdTrack &t : tracks) {
        SCOPED_TRACE(t.Ttn);
        ASSERT_EQ(t.Vts, 1);
        // Track numbers begin at 1 and chain indexes at 0. The lookup also needs one chain per
        // title, in the same order, which the count check above supports in part.
        const TPGCTable *pgc = parser.GetPGCTable(t.Ttn - 1);
        ASSERT_NE(pgc, nullptr);
        // 29 frames last 0.97 ms longer at 29.97 per second than at 30, and rounding to
        // milliseconds adds up to 0.5 ms, so 1.5 ms covers one value.
        const double tol = 0.0015;
        EXPECT_NEAR(pgc->PlaybackTime / 1e9, t.Length, tol);
        ASSERT_EQ(pgc->Programs, t.Chapters.size());
        ASSERT_EQ(pgc->Cells, t.Cells.size());
        qint64 cellSum = 0;
        for (int k = 0; k < pgc->Cells; ++k) {
            EXPECT_NEAR(pgc->CellTable[k].Duration / 1e9, t.Cells[k], tol) << "cell " << k;
            // Only the first cell of an angle block is added, as in ChapterStarts; otherwise the
            // last chapter would come out too long.
            if (pgc->CellTable[k].CellType == ctNormal || pgc->CellTable[k].CellType == ctAngleFirst)
                cellSum += pgc->CellTable[k].Duration;
        }
        for (int i = 0; i < pgc->Programs; ++i) {
            EXPECT_EQ(pgc->ProgramMap[i], t.Chapters[i].StartCell) << "chapter " << i;
            // The chain stores starts and no lengths. A chapter ends where the next one begins,
            // and the last one at the sum of the cells.
            const qint64 end = i + 1 < pgc->Programs ? pgc->ChapterStarts[i + 1] : cellSum;
            // A chapter length is a sum over cells, each with its own error, so the tolerance
            // grows with the number of cells.
            EXPECT_NEAR((end - pgc->ChapterStarts[i]) / 1e9, t.Chapters[i].Length, tol * pgc->Cells)
                << "chapter " << i;
        }
        // Attributes as lsdvd sees them in this title.
        QStringList ids;
        // The controls are walked in slot order, and lsdvd has to list its streams in that order
        // too. Its IDs are compared in lower case, while the parser writes 0x8A.
        for (const TAudioStreamControl &c : pgc->AudioControls)
            if (c.Available)
                ids << c.StreamId.toLower();
        EXPECT_EQ(ids, t.AudioIds);
    }
    ASSERT_EQ(parser.Title.Audio.size(), 2);
    // value() gives an empty string when lsdvd lists fewer languages, so the check fails with a
    // message instead of reading past the list.
    EXPECT_EQ(parser.Title.Audio[0].Language, tracks[0].AudioLangs.value(0));
    EXPECT_EQ(parser.Title.Audio[1].Language, tracks[0].AudioLangs.value(1));
    ASSERT_EQ(parser.Title.SubPic.size(), 1);
    EXPECT_EQ(parser.Title.SubPic[0].Language, tracks[0].SubLangs.value(0));
}

} // namespace

// Skips these tests when a tool is absent. GTEST_SKIP in SetUp keeps the test body from running,
// so the bodies need no check of their own.
class IfoRealDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"ffmpeg", "dvdauthor", "spumux", "lsdvd"})
            if (testsupport::findTool(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << "needs " << tool;
    }
};

TEST_F(IfoRealDisc, PalTitleSetAgreesWithLsdvd)
{
    QString log;
    const QString videoTs = PalVideoTs(&log);
    ASSERT_FALSE(videoTs.isEmpty()) << log.toStdString();
    CompareWithLsdvd(videoTs, "25");

    TIFOvtsParser p(videoTs + QStringLiteral("/VTS_01_0.IFO"));
    ASSERT_TRUE(p.Parse(ptDVD2mkv));
    EXPECT_EQ(p.VtsNumber, "1");
    EXPECT_EQ(p.Title.Video.Standard, 1);
    const TPGCTable *t1 = p.GetPGCTable(0);
    EXPECT_EQ(t1->AudioSummary, "en(0x80), de(0x81)");
    EXPECT_EQ(t1->SubPicSummary, "fr(0x20)");
    // The subpicture belongs to the first title alone. The title set lists its attributes once, so
    // the summary has to depend on the chain's own controls.
    EXPECT_EQ(p.GetPGCTable(1)->SubPicSummary, "");
    // dvdauthor snaps the marks to GOP starts (12 frames, 0.48 s): 0, 1.5, 3.2, 5 s.
    ASSERT_EQ(t1->Programs, 4);
    const qint64 expected[] = {0, 1500000000, 3200000000LL, 5000000000LL};
    // A mark can move by up to one GOP, 12 frames at 25 per second or 480000000 ns, so the
    // tolerance is that length.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(double(t1->ChapterStarts[i]), double(expected[i]), 480000000.0) << i;
    // The title set's menu: one language unit with one chain.
    ASSERT_EQ(p.Menus.Count(), 1);
    EXPECT_EQ(p.Menus.GetLanguageUnit(0)->Language, "de");
    ASSERT_NE(p.Menus.GetLanguageUnit(0)->GetMenuPGC(0), nullptr);
    EXPECT_GT(p.Menus.GetLanguageUnit(0)->GetMenuPGC(0)->PlaybackTime, 0);

    TSimpleChaps list;
    ASSERT_TRUE(LoadIfoChapters(p.FileName, QStringLiteral("Title 1"), t1, list));
    // Whether the last chapter counts as near the end depends on the encoded length, so the
    // expected count follows the parser's flag.
    EXPECT_EQ(list.Count(), t1->LastChapterNearEnd ? 3 : 4);

    // The manager IFO of the same disc is refused quietly.
    TIFOvtsParser vmg(videoTs + QStringLiteral("/VIDEO_TS.IFO"));
    EXPECT_FALSE(vmg.Parse(ptChaptersOnly));
    EXPECT_TRUE(vmg.ErrorText.isEmpty());
}

TEST_F(IfoRealDisc, NtscTitleSetAgreesWithLsdvd)
{
    QString log;
    const QString videoTs = NtscVideoTs(&log);
    ASSERT_FALSE(videoTs.isEmpty()) << log.toStdString();
    CompareWithLsdvd(videoTs, "30");
    TIFOvtsParser p(videoTs + QStringLiteral("/VTS_01_0.IFO"));
    // The comparison above ran the conversion task; this pass shows that the chapters task finds
    // both chains as well.
    ASSERT_TRUE(p.Parse(ptChaptersOnly));
    EXPECT_EQ(p.PgcCount, 2);
}

TEST_F(IfoRealDisc, TruncatedRealIfoNeverCrashes)
{
    QString log;
    const QString videoTs = PalVideoTs(&log);
    ASSERT_FALSE(videoTs.isEmpty()) << log.toStdString();
    const QByteArray bytes = testsupport::readFile(videoTs + QStringLiteral("/VTS_01_0.IFO"));
    // More than one sector is needed for the cuts to reach beyond the header into the tables.
    ASSERT_GT(bytes.size(), 2048);
    // As with the built file, the odd step moves the cuts through all positions within an 8-byte
    // entry. A cut that removes nothing the parser needs may still succeed; a failed one has to
    // leave a text.
    for (qint64 n = 0; n < bytes.size(); n += 37) {
        auto p = ParseBytes(bytes.left(n), ptDVD2mkv);
        if (!p.Ok) {
            EXPECT_FALSE(p.Parser->ErrorText.isEmpty()) << n;
        }
    }
}
