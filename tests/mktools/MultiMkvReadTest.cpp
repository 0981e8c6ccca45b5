// Reading a Matroska file into a multi-MKV job: the segments of create mode, and the editions
// and segments that split mode derives from ordered editions.
#include "MultiMkvTestSupport.h"

#include "common/DiscFixtures.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "mktools/MultiMkvJob.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace mmkv;

namespace {

// "start-end #number" per part of an edition, in seconds.
QStringList PartTexts(const TMultiEdition &edition)
{
    // Number comes from the segment and not from its place in the edition, so a segment played
    // twice shows the same number twice, as in "5-9 #2", "5-9 #2".
    QStringList r;
    for (const TSegmentPart *p : edition.Parts())
        r << QStringLiteral("%1-%2 #%3").arg(double(p->Start) / Sec).arg(double(p->End) / Sec).arg(p->Number);
    return r;
}

// Takes the ends in the order of the job's own part list, unrounded, so they compare exactly with
// values made by Ns().
QList<qint64> Ends(const TMultiMKV &job)
{
    QList<qint64> r;
    for (const TSegmentPart *p : job.Parts)
        r << p->End;
    return r;
}

} // namespace

TEST(MultiMkvRead, CreateModeSegments)
{
    REQUIRE_TOOL("mkvmerge");
    QString log;
    const QString segments = discfix::MkvWithSegmentChapters(&log);
    const QString encoder = discfix::MkvWithSegmentChapters(&log, true);
    ASSERT_FALSE(segments.isEmpty()) << log.toStdString();
    // The values of a TEd are the UID, the ordered flag, the hidden flag and the chapters, whose
    // times are in seconds.
    const QString ordered = MkvWithChapters(ChaptersXml({{1, true, false, {{0, 0.4, "A"}, {0.4, 0.9, "B"}}}}));
    ASSERT_FALSE(ordered.isEmpty());

    struct Case {
        const char *what;
        QString file;
        QList<qint64> ends;
        // A negative value would leave LastEnd unchecked.
        qint64 lastEnd;
    };
    // The video starts at 0.5 s and lasts 6 s; the audio runs to 7 s (the segment duration).
    const QList<qint64> linear = {Ns(1), Ns(2), Ns(3), Ns(4), Ns(6.5)};
    const Case cases[] = {
        {"plain edition: the last part ends at DURATION plus the first video time", segments, linear, Ns(6.5)},
        {"DURATION behind other track tags is still found", encoder, linear, Ns(6.5)},
        {"ordered edition: the chapter ends", ordered, {Ns(0.4), Ns(0.9)}, Ns(0.9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new job for each case, so that no parts or LastEnd of the file read before can satisfy
        // the checks.
        TMultiMKV job(false);
        ASSERT_TRUE(job.ReadSource(c.file)) << job.ErrorText.toStdString();
        EXPECT_EQ(Ends(job), c.ends);
        if (c.lastEnd >= 0) {
            EXPECT_EQ(job.LastEnd, c.lastEnd);
        }
    }

    TMultiMKV job(false);
    ASSERT_TRUE(job.ReadSource(segments));
    // The job's Duration is the 7 s of the whole segment, while the last part ends at 6.5 s with
    // the video. The two must not be mixed up.
    EXPECT_EQ(job.Duration, Ns(7));
    ASSERT_EQ(job.PartCount(), 5);
    EXPECT_EQ(job.GetPart(1)->Name, QStringLiteral("Two"));
    EXPECT_EQ(job.GetPart(1)->StartText, QStringLiteral("00:00:01.000000000"));
    // The last part starts at 4 s, so it lasts 6.5 - 4 = 2.5 s. SetLastEnd(6 s) below has to bring
    // its end text and its duration along: 6 - 4 = 2 s.
    EXPECT_EQ(job.GetPart(4)->Duration, Ns(2.5));
    job.SetLastEnd(Ns(6));
    EXPECT_EQ(job.GetPart(4)->EndText, QStringLiteral("00:00:06.000000000"));
    EXPECT_EQ(job.GetPart(4)->Duration, Ns(2));
}

TEST(MultiMkvRead, FilesThatCannotBeRead)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-bad"));
    testsupport::writeFile(dir + "/text.mkv", "not a Matroska file at all\n");
    // Both modes must refuse a file with the right extension but the wrong content, and a path
    // that does not exist.
    for (bool split : {false, true}) {
        TMultiMKV job(split);
        EXPECT_FALSE(job.ReadSource(dir + "/text.mkv"));
        EXPECT_FALSE(job.ReadSource(dir + "/missing.mkv"));
    }
    // Made only after the checks above, which need no real video and so still run where ffmpeg is
    // absent.
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    // A file without a Chapters element: no message, and no backup is written.
    const QString copy = CopyInto(video, dir, QStringLiteral("plain.mkv"));
    TMultiMKV job(false);
    // False with an empty ErrorText means there was nothing to read, not that something broke, so
    // a caller has to look at both.
    EXPECT_FALSE(job.ReadSource(copy));
    EXPECT_TRUE(job.ErrorText.isEmpty()) << job.ErrorText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(job.ChaptersBackupFile()));
}

TEST(MultiMkvRead, EnoughOrderedEditionsForSplitMode)
{
    REQUIRE_TOOL("mkvpropedit");
    const TEd visible{1, true, false, {{0, 1, "a"}}};
    const TEd hidden{2, true, true, {{0, 1, "b"}}};
    const TEd plain{3, false, false, {{0, 1, "c"}}};
    const TEd visible2{4, true, false, {{0, 1, "d"}}};
    struct Case {
        const char *what;
        QList<TEd> editions;
        bool notEnough;
    };
    // Only an edition that is both ordered and visible counts, and two are needed. The last case
    // reaches two with UIDs 1 and 4, whatever stands between or after them.
    const Case cases[] = {
        {"one visible ordered edition and a hidden one", {visible, hidden}, true},
        {"a plain edition does not count", {visible, plain}, true},
        {"two visible ordered editions", {visible, plain, visible2, hidden}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = MkvWithChapters(ChaptersXml(c.editions));
        ASSERT_FALSE(file.isEmpty());
        TMultiMKV job(true);
        // Too few editions is no read error: ReadSource still succeeds, and NotEnoughEditions
        // carries the result.
        ASSERT_TRUE(job.ReadSource(file));
        EXPECT_EQ(job.NotEnoughEditions, c.notEnough);
        if (c.notEnough) {
            EXPECT_EQ(job.EditionCount(), 0);
        }
    }
}

TEST(MultiMkvRead, SplitModeWithoutSegmentInformation)
{
    REQUIRE_TOOL("mkvpropedit");
    const QList<TEd> editions = {
        {11, true, false, {{0, 5}, {5, 9}, {20, 30}}},            // a gap
        {12, true, false, {{20, 30}, {0, 5}}},                    // back in time
        {13, true, false, {{0, 5}, {5, 9}, {5, 9}}},              // a segment played twice
        {14, false, false, {{0, 5}}},                             // not ordered: no edition
        {15, true, true, {{0, 5}, {5, 9}}},                       // hidden but ordered, not last
        {16, true, false, {{3, 4}}},
    };
    // The titles are given in another order than the editions, so they can only match by UID.
    // Editions without a title fall back to their UID as name.
    const QString file = MkvWithChapters(ChaptersXml(editions), EditionTitlesXml({{12, "Back"}, {11, "Gap"}}));
    ASSERT_FALSE(file.isEmpty());
    TMultiMKV job(true);
    ASSERT_TRUE(job.ReadSource(file)) << job.ErrorText.toStdString();
    EXPECT_FALSE(job.NotEnoughEditions);
    EXPECT_FALSE(job.SegmentInfo);
    // Without segment information the job's own part list stays empty. The segments are worked out
    // for each edition, and their numbers start at 1 in each.
    EXPECT_EQ(job.PartCount(), 0);
    EXPECT_EQ(job.SourceName, QStringLiteral("movie.mkv"));

    struct Expect {
        QString name;
        QStringList parts;
    };
    // Chapters that touch are merged: 0-5 and 5-9 become 0-9 #1, and the gap before 20 starts #2.
    // Numbers follow time, not playing order, so "Back" plays #2 before #1. In edition 13 the cut
    // at 5 stays, because 5-9 is played twice and 0-5 once. Edition 14 is absent, being not
    // ordered.
    const QList<Expect> expected = {
        {"Gap", {"0-9 #1", "20-30 #2"}},
        {"Back", {"20-30 #2", "0-5 #1"}},
        {"13", {"0-5 #1", "5-9 #2", "5-9 #2"}},
        {"15", {"0-9 #1"}},
        {"16", {"3-4 #1"}},
    };
    ASSERT_EQ(job.EditionCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const TMultiEdition *e = job.GetEdition(i);
        EXPECT_EQ(e->Name, expected[i].name);
        EXPECT_TRUE(e->Selected);
        EXPECT_EQ(PartTexts(*e), expected[i].parts);
    }
    // SourceEdition is the index among all editions of the file. Skipping UID 14 moves UID 15 to
    // position 3 in the job, while its source index stays 4.
    EXPECT_EQ(job.GetEdition(1)->SourceEdition, 1);
    EXPECT_EQ(job.GetEdition(3)->SourceEdition, 4);
    EXPECT_EQ(job.GetEdition(0)->GetPart(1)->Name,
              QStringLiteral("2 [00:00:20.000000000 - 00:00:30.000000000]"));
}

TEST(MultiMkvRead, SplitModeWithSegmentInformation)
{
    REQUIRE_TOOL("mkvpropedit");
    // The last edition, hidden and ordered, supplies the segment list: 0-2, 2-3 and 3-4. It is not
    // offered as an edition itself, which leaves two.
    const QList<TEd> editions = {
        {21, true, false, {{0, 2}, {2, 3}}},
        {22, true, false, {{3, 4}, {0, 2}, {7, 8}}}, // 7 s is no segment start
        {23, true, true, {{0, 2}, {2, 3}, {3, 4}}},
    };
    const QString file = MkvWithChapters(ChaptersXml(editions));
    ASSERT_FALSE(file.isEmpty());
    TMultiMKV job(true);
    ASSERT_TRUE(job.ReadSource(file));
    EXPECT_TRUE(job.SegmentInfo);
    ASSERT_EQ(job.PartCount(), 3);
    EXPECT_EQ(job.GetPart(2)->Name, QStringLiteral("3"));
    ASSERT_EQ(job.EditionCount(), 2);
    // Without tags the editions are named by their UIDs.
    EXPECT_EQ(job.GetEdition(0)->Name, QStringLiteral("21"));
    // The touching segments 0-2 and 2-3 stay apart here, since the cuts come from the segment
    // list. In the second edition the chapter at 7 s matches no segment and is dropped.
    EXPECT_EQ(PartTexts(*job.GetEdition(0)), QStringList({"0-2 #1", "2-3 #2"}));
    EXPECT_EQ(PartTexts(*job.GetEdition(1)), QStringList({"3-4 #3", "0-2 #1"}));
    // The editions share the job's segments.
    EXPECT_EQ(job.GetEdition(1)->GetPart(1), job.GetPart(0));
}
