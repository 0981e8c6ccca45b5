/*
 * Checks the playlist parser against files built in memory and written to temporary folders. The
 * same bytes can go through three entry points: items alone, items with marks and chapters, and
 * the conversion parse, which also fills the angle lists and the near-end flag. Times are ticks of
 * 45 kHz, and a mark counts from its item's in time plus the items before it. Later tests damage
 * the bytes at fixed offsets and expect a false result with an error text, not an exception.
 */
#include "common/MplsBuilder.h"
#include "common/TestSupport.h"
#include "sources/MplsParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace mplsbuild;

namespace {

// Writes one playlist as <dir>/BDMV/PLAYLIST/<name> and returns its path.
QString writePlaylist(const Playlist &pl, const QString &name = QStringLiteral("00001.mpls"),
                      QString dir = QString())
{
    if (dir.isEmpty())
        dir = testsupport::makeTempDir(QStringLiteral("mpls"));
    // The file name matters as well as the folder: the conversion parse takes the playlist number
    // from it.
    const QString folder = dir + QStringLiteral("/BDMV/PLAYLIST");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    testsupport::writeFile(path, buildMpls(pl));
    return path;
}

QString writeBytes(const QByteArray &bytes)
{
    // Used for damaged input. The name is still a valid playlist number, so a failure comes from
    // the bytes and not from the name.
    const QString path = testsupport::makeTempDir(QStringLiteral("mplsraw")) + QStringLiteral("/00001.mpls");
    testsupport::writeFile(path, bytes);
    return path;
}

Playlist twoTenSecondItems()
{
    // Many tests rely on these numbers: each item starts at tick 27000000 and lasts 450000, which
    // makes 900000 in all, with one entry mark at each start.
    Playlist pl;
    pl.items = {simpleItem(QStringLiteral("00010"), 10), simpleItem(QStringLiteral("00011"), 10)};
    pl.marks = marksAtItemStarts(pl.items);
    return pl;
}

QList<qint32> chapterTimes(const TmplsParser &p)
{
    QList<qint32> t;
    for (const TmplsChapter &c : p.Chapters)
        t.append(c.Time);
    return t;
}

} // namespace

TEST(MplsParser, ReadsItemsMarksAndChapters)
{
    Playlist pl = twoTenSecondItems();
    pl.marks.insert(1, {2, 0, 27000000 + 45000}); // a link point between the entry marks
    // This mark is 2 s into the second item, so its chapter starts at 450000 + 90000 = 540000.
    pl.marks.append({1, 1, 27000000 + 90000});
    TmplsParser p(writePlaylist(pl));
    ASSERT_TRUE(p.ParseChapters()) << p.ErrorText.toStdString();
    EXPECT_TRUE(p.ErrorText.isEmpty());
    EXPECT_EQ(p.Name, QStringLiteral("00001.mpls"));
    ASSERT_EQ(p.ItemCount, 2);
    EXPECT_EQ(p.Items[0].ClipName, QStringLiteral("00010"));
    EXPECT_EQ(p.Items[1].InTime, 27000000);
    EXPECT_EQ(p.Items[1].Duration, 450000);
    EXPECT_GT(p.Items[0].Length, 0);
    EXPECT_EQ(p.Items[1].Length, 0); // the last item's length is never read
    EXPECT_EQ(p.Duration, 900000);
    EXPECT_EQ(p.FullDuration, 900000);
    EXPECT_EQ(p.MarkCount, 4);
    // Link points are counted and kept among the marks, with a relative time of 0, but they give
    // no chapter. Four marks thus lead to three chapters.
    EXPECT_EQ(p.LinkPointCount, 1);
    EXPECT_EQ(p.EntryMarkCount, 3);
    EXPECT_EQ(p.ChapterCount, 3);
    EXPECT_EQ(chapterTimes(p), (QList<qint32>{0, 450000, 540000}));
    EXPECT_EQ(p.Chapters[1].ClipFile, QStringLiteral("00011.m2ts"));
    EXPECT_EQ(p.Marks[1].MarkType, 2);
    EXPECT_EQ(p.Marks[1].RelTime, 0);
    EXPECT_EQ(p.Marks[3].RelTime, 90000);
    EXPECT_TRUE(p.Stream.isEmpty());
    EXPECT_EQ(p.ChapterNames, nullptr);
}

TEST(MplsParser, OneItemMarkAtInTimeAndMarkBeforeInTime)
{
    Playlist pl;
    pl.items = {simpleItem(QStringLiteral("00005"), 60)};
    // The second mark lies 1000000 ticks before the in time and is held at 0 instead of going
    // negative. The result has two chapters at 0, so equal times are not merged.
    pl.marks = {{1, 0, 27000000}, {1, 0, 26000000}, {1, 0, 27000000 + 4500}};
    TmplsParser p(writePlaylist(pl));
    ASSERT_TRUE(p.ParseChapters());
    EXPECT_EQ(chapterTimes(p), (QList<qint32>{0, 0, 4500}));
    EXPECT_EQ(p.Chapters[0].ClipFile, QStringLiteral("00005.m2ts"));
    EXPECT_EQ(p.Marks[1].RelTime, 0);
}

TEST(MplsParser, MarkOnEarlierItemKeepsOffsetReached)
{
    Playlist pl;
    pl.items = {simpleItem(QStringLiteral("00001"), 10), simpleItem(QStringLiteral("00002"), 10),
                simpleItem(QStringLiteral("00003"), 10)};
    // The first mark names item 2 and moves the offset to 2 * 450000 = 900000. The second goes
    // back to item 0, but the offset stays, so its chapter is at 945000 although it carries the
    // clip name of item 0.
    pl.marks = {{1, 2, 27000000}, {1, 0, 27000000 + 45000}};
    TmplsParser p(writePlaylist(pl));
    ASSERT_TRUE(p.ParseChapters());
    EXPECT_EQ(chapterTimes(p), (QList<qint32>{900000, 900000 + 45000}));
    EXPECT_EQ(p.Chapters[1].ClipFile, QStringLiteral("00001.m2ts"));
}

TEST(MplsParser, MarkNamingMissingItemGivesNoChapter)
{
    Playlist pl = twoTenSecondItems();
    // Item 7 does not exist. The bad mark stands between the two good ones to show that the later
    // chapter still gets its right time, and 0xFFFF tests the highest value the field can hold.
    pl.marks.insert(1, {1, 7, 27000000});
    pl.marks.append({1, 0xFFFF, 27000000});
    const QString file = writePlaylist(pl);
    TmplsParser p(file);
    ASSERT_TRUE(p.ParseChapters());
    EXPECT_EQ(p.MarkCount, 4);
    EXPECT_EQ(chapterTimes(p), (QList<qint32>{0, 450000}));
    TmplsParser q(file);
    ASSERT_TRUE(q.ParseForBD2mkv());
    EXPECT_EQ(chapterTimes(q), (QList<qint32>{0, 450000}));
}

TEST(MplsParser, ChaptersToStringsLeavesOutItems)
{
    struct Case
    {
        const char *what;
        QList<int> markItems;      // entry marks at item start + markOffsets
        QList<quint32> markOffsets;
        // Item indexes as text, as ChaptersToStrings takes them. An index that no item has is
        // ignored.
        QStringList ignored;
        QList<qint32> times;
        QStringList clips;
        qint32 duration;
    };
    // When the first item is left out, times move back by its 450000 ticks. If the first kept mark
    // is not at the start, a chapter at 0 on the same clip comes before it: a mark 225000 ticks
    // into item 1 gives 0 and 225000, both on 00011.m2ts.
    const QList<Case> cases = {
        {"none left out", {0, 1}, {0, 0}, {}, {0, 450000}, {"00010.m2ts", "00011.m2ts"}, 900000},
        {"first item left out", {0, 1}, {0, 0}, {"0"}, {0}, {"00011.m2ts"}, 450000},
        {"second item left out", {0, 1}, {0, 0}, {"1"}, {0}, {"00010.m2ts"}, 450000},
        {"kept mark 5 s into item 1", {0, 1}, {0, 225000}, {"0"}, {0, 225000},
         {"00011.m2ts", "00011.m2ts"}, 450000},
        {"every item with marks", {0, 1}, {0, 0}, {"0", "1"}, {}, {}, 0},
        {"unknown index", {0, 1}, {0, 0}, {"9"}, {0, 450000}, {"00010.m2ts", "00011.m2ts"}, 900000},
        {"several marks in a left-out item", {0, 0, 1}, {0, 45000, 9000}, {"0"}, {0, 9000},
         {"00011.m2ts", "00011.m2ts"}, 450000},
    };
    for (const Case &c : cases) {
        Playlist pl = twoTenSecondItems();
        // The default marks have to go, since each case brings its own.
        pl.marks.clear();
        for (int i = 0; i < c.markItems.size(); ++i)
            pl.marks.append({1, quint16(c.markItems[i]), 27000000 + c.markOffsets[i]});
        TmplsParser p(writePlaylist(pl));
        ASSERT_TRUE(p.ParseChapters()) << c.what;
        // Changes the chapters, their count and the duration of the parser itself, so the checks
        // below read them from the same object.
        p.ChaptersToStrings(c.ignored);
        EXPECT_EQ(chapterTimes(p), c.times) << c.what;
        QStringList clips;
        for (const TmplsChapter &ch : p.Chapters)
            clips.append(ch.ClipFile);
        EXPECT_EQ(clips, c.clips) << c.what;
        EXPECT_EQ(p.Duration, c.duration) << c.what;
        EXPECT_EQ(p.ChapterCount, c.times.size()) << c.what;
        // Leaving items out does not lose them: building the chapters again brings the full
        // duration back.
        p.BuildChapters(); // back to all items
        EXPECT_EQ(p.Duration, 900000) << c.what;
    }
}

TEST(MplsParser, LastChapterNearEndOnlyForConversion)
{
    struct Case
    {
        quint32 lastMarkOffset; // into the second 10 s item
        bool nearEnd;
    };
    // 900,000 ticks in all: a chapter starting 102,000 ticks or less before the end is near it
    for (const Case &c : {Case{0, false}, Case{450000 - 102000, false}, Case{450000 - 101999, true},
                          Case{449999, true}}) {
        Playlist pl = twoTenSecondItems();
        pl.marks.append({1, 1, 27000000 + c.lastMarkOffset});
        const QString file = writePlaylist(pl);
        TmplsParser p(file);
        ASSERT_TRUE(p.ParseForBD2mkv());
        EXPECT_EQ(p.LastChapterNearEnd, c.nearEnd) << c.lastMarkOffset;
        TmplsParser q(file);
        // The same file parsed for chapters alone leaves the flag false, whatever the distance.
        ASSERT_TRUE(q.ParseChapters());
        EXPECT_FALSE(q.LastChapterNearEnd);
    }
    // Without marks there is no last chapter to measure, so the flag must stay false.
    Playlist none = twoTenSecondItems();
    none.marks.clear();
    TmplsParser p(writePlaylist(none));
    ASSERT_TRUE(p.ParseForBD2mkv());
    EXPECT_EQ(p.ChapterCount, 0);
    EXPECT_FALSE(p.LastChapterNearEnd);
}

TEST(MplsParser, PlayItemsOnlyWithoutMarks)
{
    Playlist pl = twoTenSecondItems();
    pl.marks.clear();
    QByteArray bytes = buildMpls(pl);
    // Point the marks section past the end: the items-only parse never looks there.
    bytes[12] = char(0x7F);
    TmplsParser p(writeBytes(bytes));
    ASSERT_TRUE(p.ParsePlayItemsOnly()) << p.ErrorText.toStdString();
    EXPECT_EQ(p.Duration, 900000);
    EXPECT_EQ(p.Items.size(), 2);
    EXPECT_TRUE(p.Marks.isEmpty());
    // The full parse needs the marks, so the same bytes fail here with the general read error.
    TmplsParser q(writeBytes(bytes));
    EXPECT_FALSE(q.ParseChapters());
    EXPECT_EQ(q.ErrorText, QStringLiteral("Stream read error"));
}

TEST(MplsParser, StreamTablesAnglesAndFrameRate)
{
    Playlist pl;
    Item a = simpleItem(QStringLiteral("00100"), 10);
    a.angleClips = {QStringLiteral("00101"), QStringLiteral("00102")};
    a.video = {makeStream(0x1B, 1, 0x1011, 0x61)};
    // The second argument is the stream type, which decides where the PID ends up. Types 1 and 3
    // fill PID, while type 2 in the next line fills SubClipPID and leaves PID at 0.
    a.audio = {makeStream(0x83, 1, 0x1100, 0x31, "ger"), makeStream(0x81, 3, 0x1101, 0x61, "eng")};
    a.pg = {makeStream(0x90, 2, 0x1200, 0, "fre")};
    a.ig = {makeStream(0x91, 1, 0x1400, 0, "jpn")};
    a.secAudio = {makeStream(0xA1, 1, 0x1A00, 0x31, "spa", {0, 1, 2})};
    a.secVideo = {makeStream(0x1B, 1, 0x1B00, 0x61, "und", {1}, {0, 1})};
    Item b = simpleItem(QStringLiteral("00200"), 10);
    b.video = {makeStream(0xEA, 1, 0x1011, 0x55)}; // 720p, code 5: no rate text
    Item c = simpleItem(QStringLiteral("00300"), 10);
    c.angleClips = {QStringLiteral("00301")};
    c.video = {makeStream(0x24, 1, 0x1011, 0x61)}; // HEVC: no attributes read
    c.pg = {makeStream(0x92, 1, 0x1800, 0x01, "ita")};
    pl.items = {a, b, c};
    pl.marks = marksAtItemStarts(pl.items);
    TmplsParser p(writePlaylist(pl, QStringLiteral("00042.mpls")));
    ASSERT_TRUE(p.ParseForBD2mkv()) << p.ErrorText.toStdString();
    EXPECT_EQ(p.Task, mptBD2mkv);
    // Taken from the file name 00042.mpls.
    EXPECT_EQ(p.PlaylistNumber, 42);
    // The items have 3, 1 and 2 angles, and the highest count wins.
    EXPECT_EQ(p.MaxAngles, 3);
    const TPlayItem &i0 = p.Items[0];
    EXPECT_TRUE(i0.MultiAngle);
    EXPECT_EQ(i0.Angles, 3);
    // The item's own clip is not repeated here, so this list is one shorter than the angle count.
    EXPECT_EQ(i0.AngleClips, (QStringList{"00101", "00102"}));
    EXPECT_EQ(i0.STN.NumVideo, 1);
    EXPECT_EQ(i0.STN.NumAudio, 2);
    const TStream_attributes &v = i0.STN.Video[0].Attributes;
    // The byte 0x61 splits into 6 for 1080p and 1 for 24000/1001.
    EXPECT_EQ(v.VideoFormatText, QStringLiteral("1080p"));
    EXPECT_EQ(v.FrameRateText, QStringLiteral("24000/1001"));
    EXPECT_EQ(i0.STN.Video[0].Entry.PID, 0x1011);
    EXPECT_EQ(i0.STN.Audio[0].Attributes.Language, QStringLiteral("ger"));
    EXPECT_EQ(i0.STN.Audio[0].Attributes.AudioFormat, 3);
    EXPECT_EQ(i0.STN.Audio[0].Attributes.SamplingFrequency, 1);
    EXPECT_EQ(i0.STN.Audio[1].Entry.PID, 0x1101); // stream type 3
    EXPECT_EQ(i0.STN.Audio[1].Attributes.Language, QStringLiteral("eng"));
    EXPECT_EQ(i0.STN.PG[0].Entry.SubClipPID, 0x1200); // stream type 2
    EXPECT_EQ(i0.STN.PG[0].Entry.PID, 0);
    EXPECT_EQ(i0.STN.PG[0].Attributes.Language, QStringLiteral("fre"));
    EXPECT_EQ(i0.STN.IG[0].Attributes.Language, QStringLiteral("jpn"));
    ASSERT_EQ(i0.STN.SecondaryAudio.size(), 1);
    EXPECT_EQ(i0.STN.SecondaryAudio[0].Attributes.Language, QStringLiteral("spa"));
    ASSERT_EQ(i0.STN.SecondaryVideo.size(), 1);
    EXPECT_EQ(i0.STN.SecondaryVideo[0].Entry.PID, 0x1B00);
    EXPECT_EQ(p.Items[1].STN.Video[0].Attributes.VideoFormatText, QStringLiteral("720p"));
    EXPECT_TRUE(p.Items[1].STN.Video[0].Attributes.FrameRateText.isEmpty());
    EXPECT_TRUE(p.Items[2].STN.Video[0].Attributes.VideoFormatText.isEmpty());
    EXPECT_EQ(p.Items[2].STN.PG[0].Attributes.FirstByte, 1);
    EXPECT_EQ(p.Items[2].STN.PG[0].Attributes.Language, QStringLiteral("ita"));

    EXPECT_EQ(p.ClipList, (QStringList{"00100", "00200", "00300"}));
    ASSERT_NE(p.GetClipList(0), nullptr);
    // Index 0 is the second angle, since the first one is ClipList. An item without a clip for the
    // asked angle falls back to its own clip: 00200 in both lists, and 00300 in the second,
    // because the third item has a single extra angle.
    EXPECT_EQ(*p.GetClipList(0), (QStringList{"00101", "00200", "00301"}));
    EXPECT_EQ(*p.GetClipList(1), (QStringList{"00102", "00200", "00300"}));
    // Three angles give two lists, so 0 and 1 are the valid indexes. Others return null, negative
    // ones included.
    EXPECT_EQ(p.GetClipList(2), nullptr);
    EXPECT_EQ(p.GetClipList(-1), nullptr);

    QString rate;
    p.GetVideoFrameRate(rate, false);
    EXPECT_EQ(rate, QStringLiteral("24000/1001"));
    // With true the result is empty for this playlist, whose second and third items have no rate
    // text. The text left from the call before must be cleared.
    p.GetVideoFrameRate(rate, true);
    EXPECT_TRUE(rate.isEmpty());
}

TEST(MplsParser, FrameRateWithoutVideoStreamIsEmpty)
{
    Playlist pl;
    pl.items = {simpleItem(QStringLiteral("00001"), 5)};
    // The item is left with audio alone, so there is no stream to take a rate from. The "x" below
    // shows that the result is really emptied.
    pl.items[0].video.clear();
    pl.items[0].audio = {makeStream(0x80, 1, 0x1100, 0x31, "eng")};
    TmplsParser p(writePlaylist(pl));
    ASSERT_TRUE(p.ParseForBD2mkv());
    QString rate = QStringLiteral("x");
    p.GetVideoFrameRate(rate, true);
    EXPECT_TRUE(rate.isEmpty());
    // An item with one angle does not count as 1 here: the maximum stays 0 and no angle lists are
    // built.
    EXPECT_EQ(p.MaxAngles, 0);
    EXPECT_TRUE(p.AngleClipLists.isEmpty());
}

TEST(MplsParser, FailuresAreReportedNotRaised)
{
    TmplsParser missing(QStringLiteral("/nonexistent/BDMV/PLAYLIST/00001.mpls"));
    EXPECT_FALSE(missing.ParseChapters());
    EXPECT_TRUE(missing.ErrorText.startsWith(QStringLiteral("Cannot open \"/nonexistent/BDMV/PLAYLIST/00001.mpls\"")))
        << missing.ErrorText.toStdString();

    // The content is valid, but the name holds no number, which the conversion parse needs.
    TmplsParser badName(writePlaylist(twoTenSecondItems(), QStringLiteral("abcde.mpls")));
    EXPECT_FALSE(badName.ParseForBD2mkv());
    EXPECT_FALSE(badName.ErrorText.isEmpty());

    TmplsParser text(writeBytes("this is no playlist"));
    EXPECT_FALSE(text.ParseChapters());
    EXPECT_EQ(text.ErrorText, QStringLiteral("Stream read error"));

    // Every truncation of a full playlist fails cleanly or, where only trailing bytes are cut,
    // still reads.
    Playlist pl = twoTenSecondItems();
    pl.items[0].audio = {makeStream(0x83, 1, 0x1100, 0x31, "ger")};
    pl.items[1].secVideo = {makeStream(0x1B, 1, 0x1B00, 0x61, "und", {1}, {0, 1})};
    const QByteArray full = buildMpls(pl);
    // Each length from 0 to one byte short of the full file is tried. Success is allowed, but a
    // failure must give the read error, so a cut in the middle of a field or a table cannot
    // surface in another form.
    for (int len = 0; len < full.size(); ++len) {
        TmplsParser p(writeBytes(full.left(len)));
        if (!p.ParseForBD2mkv()) {
            EXPECT_EQ(p.ErrorText, QStringLiteral("Stream read error")) << len;
        }
        TmplsParser q(writeBytes(full.left(len)));
        if (!q.ParsePlayItemsOnly()) {
            EXPECT_EQ(q.ErrorText, QStringLiteral("Stream read error")) << len;
        }
    }
}

TEST(MplsParser, HostileOffsetsAndCounts)
{
    const QByteArray good = buildMpls(twoTenSecondItems());
    // Overwrites as many bytes as it is given, so the file keeps its length and the offsets after
    // the patch stay valid. It works on a copy, so cases do not affect each other.
    auto patched = [&](int at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // The play list section starts at byte 58 in files from this builder. The item count is at 58
    // + 6 and the first item's length at 58 + 10; the other patches count on from there.
    const int playList = 58;
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Bytes 8 and 12 hold the start addresses of the play list and the marks. The mark count is
    // found from the end of the file: two marks of 14 bytes each, with the two count bytes just
    // before them.
    const QList<Case> cases = {
        {"playlist start past 2 GiB", patched(8, QByteArray::fromHex("FFFFFFF0"))},
        {"playlist start past the end", patched(8, QByteArray::fromHex("00010000"))},
        {"marks start past 2 GiB", patched(12, QByteArray::fromHex("80000000"))},
        {"65535 play items", patched(playList + 6, QByteArray::fromHex("FFFF"))},
        {"item length past the end", patched(playList + 10, QByteArray::fromHex("FFFF"))},
        {"65535 marks", patched(good.size() - 2 * 14 - 2, QByteArray::fromHex("FFFF"))},
        {"255 of every stream kind", patched(playList + 10 + 34 + 4, QByteArray::fromHex("FFFFFFFFFFFFFF"))},
        {"multi-angle with 255 angles", patched(playList + 10 + 12, QByteArray::fromHex("11"))},
    };
    for (const Case &c : cases) {
        // Each damaged file goes through all three entry points. They read different parts, so
        // success is not ruled out; just the error text of a failure is fixed.
        for (int mode = 0; mode < 3; ++mode) {
            TmplsParser p(writeBytes(c.bytes));
            const bool ok = mode == 0 ? p.ParsePlayItemsOnly()
                                      : mode == 1 ? p.ParseChapters() : p.ParseForBD2mkv();
            if (!ok) {
                EXPECT_EQ(p.ErrorText, QStringLiteral("Stream read error")) << c.what << mode;
            }
            // Chapters left behind must still name a full clip file: five digits and ".m2ts" make
            // 10 characters. A chapter built from a missing item would not have that length.
            for (const TmplsChapter &ch : p.Chapters)
                EXPECT_EQ(ch.ClipFile.size(), 10) << c.what;
        }
    }
}

TEST(MplsParser, OverlappingItemsCannotMultiplyStreams)
{
    // Items of length 0 step two bytes at a time over the same stream table.
    Playlist pl;
    Item it = simpleItem(QStringLiteral("00001"), 1);
    // A large stream table gives the overlapping items plenty of bytes to read again.
    it.video = QList<Stream>(200, Stream());
    pl.items = {it};
    QByteArray b = buildMpls(pl);
    // Sets the item count to 65535 and then the first item's length to 0. Without a limit, a small
    // file could make the parser build a huge number of streams, so the parse has to give up with
    // the read error.
    b[58 + 6] = char(0xFF);
    b[58 + 7] = char(0xFF);
    b[58 + 10] = 0;
    b[58 + 11] = 0;
    TmplsParser p(writeBytes(b));
    EXPECT_FALSE(p.ParseForBD2mkv());
    EXPECT_EQ(p.ErrorText, QStringLiteral("Stream read error"));
}

TEST(MplsParser, TicksStaySigned32Bit)
{
    Playlist pl;
    // The in time is 65536 below 2^31, and 10 s add 450000 ticks, so the out time passes the
    // signed limit while the mark, 45000 ticks in, stays below it.
    Item it = simpleItem(QStringLiteral("00001"), 10, 0x7FFF0000u);
    pl.items = {it};
    pl.marks = {{1, 0, 0x7FFF0000u + 45000}};
    TmplsParser p(writePlaylist(pl));
    ASSERT_TRUE(p.ParseChapters());
    EXPECT_EQ(p.Items[0].InTime, 0x7FFF0000);
    EXPECT_LT(p.Items[0].OutTime, 0); // past 2^31 the field turns negative
    // The difference is still right after the wrap: 2147868112 is stored as -2147099184, and
    // subtracting 2147418112 in 32 bits gives 450000 again.
    EXPECT_EQ(p.Items[0].Duration, 450000);
    EXPECT_EQ(chapterTimes(p), (QList<qint32>{45000}));
}
