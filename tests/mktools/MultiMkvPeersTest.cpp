// The written plans run by real mkvmerge and mkvpropedit: a multi-MKV made in create mode is
// split into its editions and into its segments, and a folder of files is joined.
#include "MultiMkvTestSupport.h"

#include "base/Texts.h"
#include "common/DiscFixtures.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "mktools/MultiMkvJob.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace mmkv;

namespace {

// Key frames every 0.5 s and the audio decide where mkvmerge can cut.
constexpr qint64 Slack = 200000000;

// A multi-MKV "Film.mkv" in a new folder: segments 1 to 5 of the segment fixture (0-1, 1-2,
// 2-3, 3-4, 4-6.5 s) and the editions given by segment numbers. Segment 5 ends with the video;
// cut out, it keeps the audio that runs on to 7 s (no key frame ends it earlier).
QString MakeMultiMkv(const QList<QPair<QString, QList<int>>> &editions, TMKVChapterOption option)
{
    QString log;
    const QString segments = discfix::MkvWithSegmentChapters(&log);
    if (segments.isEmpty())
        return {};
    const QString film = CopyInto(segments, testsupport::makeTempDir(QStringLiteral("multimkv-peer")),
                                  QStringLiteral("Film.mkv"));
    TMultiMKV job(false);
    if (!job.ReadSource(film))
        return {};
    for (const auto &layout : editions) {
        TMultiEdition *e = job.AddMultiEdition();
        e->Name = layout.first;
        for (int n : layout.second)
            e->AddPart(job.GetPart(n - 1));
    }
    job.ChapterOption = option;
    return job.WriteChaptersAndTags(QString()) ? film : QString();
}

// What a worker does with one planned edition.
bool RunEdition(const TMultiMKV &job, const TMultiEdition &e, QString &error)
{
    const int split = RunMkvMergeOptions(TMultiMKV::SplitOptionsFile(e), nullptr, {}, error);
    if (split < 0 || split >= 2)
        return false;
    if (e.Task == mstSplitAddChapters)
        return InsertEditionChapters(job, e, nullptr, {}, error);
    if (e.Task == mstSplitAndJoin) {
        const int join = RunMkvMergeOptions(TMultiMKV::JoinOptionsFile(e), nullptr, {}, error);
        return join >= 0 && join < 2;
    }
    return true;
}

void ExpectDuration(const QString &file, double seconds)
{
    const TFileInfo info = Inspect(file);
    ASSERT_TRUE(info.Ok) << file.toStdString();
    EXPECT_NEAR(double(info.Duration), double(Ns(seconds)), double(Slack)) << file.toStdString();
}

} // namespace

TEST(MultiMkvPeers, SplitEditionsAndSegments)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("bash");
    const QString film = MakeMultiMkv({{"Short", {1, 2, 3}}, {"Long", {1, 2, 4, 5}}, {"Back", {4, 1}}}, mcoParts);
    ASSERT_FALSE(film.isEmpty());
    const QString dir = QFileInfo(film).absolutePath();

    TMultiMKV job(true);
    ASSERT_TRUE(job.ReadSource(film)) << job.ErrorText.toStdString();
    ASSERT_EQ(job.EditionCount(), 3);
    ASSERT_TRUE(job.SplitEditions()) << job.ErrorText.toStdString();
    EXPECT_EQ(job.GetEdition(0)->Task, mstSplitSimple);
    EXPECT_EQ(job.GetEdition(1)->Task, mstSplitAddChapters);
    EXPECT_EQ(job.GetEdition(1)->SplitMap, QStringLiteral("1-2+4-5"));
    EXPECT_EQ(job.GetEdition(2)->Task, mstSplitAndJoin);

    // "Long" the manual way: its script, started from elsewhere, cuts and puts the chapters in.
    QByteArray out;
    EXPECT_EQ(testsupport::runTool(QStringLiteral("bash"), {dir + "/2/mtxMKVmerge"}, &out, QStringLiteral("/")), 0)
        << out.toStdString();
    for (int i : {0, 2}) {
        QString error;
        EXPECT_TRUE(RunEdition(job, *job.GetEdition(i), error)) << i << error.toStdString();
    }

    struct Expect {
        QString file;
        double duration;
        QStringList names;
        QList<qint64> starts;
    };
    const Expect expected[] = {
        {dir + "/1/Film.mkv", 3, {"One", "Two", "Three"}, {0, Ns(1), Ns(2)}},
        {dir + "/2/Film.mkv", 6, {"One", "Two", "Four", "Five"}, {0, Ns(1), Ns(2), Ns(3)}},
        {dir + "/3/Film.mkv", 2, {"Four", "One"}, {0, Ns(1)}},
    };
    for (const Expect &x : expected) {
        SCOPED_TRACE(x.file.toStdString());
        const TFileInfo info = Inspect(x.file);
        ASSERT_TRUE(info.Ok);
        EXPECT_NEAR(double(info.Duration), double(Ns(x.duration)), double(Slack));
        EXPECT_EQ(info.Editions, 1);
        EXPECT_EQ(info.ChapterNames, x.names);
        ASSERT_EQ(info.ChapterStarts.size(), x.starts.size());
        for (int i = 0; i < x.starts.size(); ++i)
            EXPECT_NEAR(double(info.ChapterStarts[i]), double(x.starts[i]), double(Slack));
    }

    // The segments: each extracted once and named by its number.
    TMultiMKV segs(true);
    ASSERT_TRUE(segs.ReadSource(film));
    segs.SplitOption = msoSegments;
    segs.AskOverwrite = [](const QStringList &) { return true; };
    ASSERT_TRUE(segs.SplitEditions()) << segs.ErrorText.toStdString();
    EXPECT_EQ(segs.GetEdition(2)->SplitMap, QString());
    for (const TMultiEdition *e : segs.Editions) {
        if (e->SplitMap.isEmpty())
            continue;
        QString error;
        EXPECT_TRUE(RunEdition(segs, *e, error)) << error.toStdString();
    }
    segs.RenameSegmentFiles();
    ExpectDuration(dir + "/1/1.mkv", 1);
    ExpectDuration(dir + "/1/3.mkv", 1);
    ExpectDuration(dir + "/2/4.mkv", 1);
    ExpectDuration(dir + "/2/5.mkv", 3);
    EXPECT_FALSE(QFileInfo::exists(dir + "/1/Film-001.mkv"));
}

TEST(MultiMkvPeers, HiddenChaptersSplitWithoutChapters)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    const QString film = MakeMultiMkv({{"A", {2, 3}}, {"B", {1}}}, mcoNone);
    ASSERT_FALSE(film.isEmpty());
    TMultiMKV job(true);
    ASSERT_TRUE(job.ReadSource(film));
    ASSERT_TRUE(job.SplitEditions()) << job.ErrorText.toStdString();
    const TMultiEdition &a = *job.GetEdition(0);
    EXPECT_EQ(a.Task, mstSplitSimple);
    QString error;
    ASSERT_TRUE(RunEdition(job, a, error)) << error.toStdString();
    const TFileInfo info = Inspect(job.EditionOutputFile(a));
    ASSERT_TRUE(info.Ok);
    EXPECT_EQ(info.Editions, 0);
    EXPECT_NEAR(double(info.Duration), double(Ns(2)), double(Slack));
}

TEST(MultiMkvPeers, JoinFolder)
{
    REQUIRE_TOOL("mkvmerge");
    const QString video = toolmedia::videoMkv();
    ASSERT_FALSE(video.isEmpty());
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-joinpeer"));
    const QStringList files = {CopyInto(video, dir, QStringLiteral("b.mkv")), CopyInto(video, dir, QStringLiteral("A.mkv"))};
    QString output, error;
    ASSERT_TRUE(JoinFilesFinal(nullptr, files, output, error)) << error.toStdString();
    EXPECT_EQ(output, dir + "/A_Final.mkv");
    // A set cancel token ends mkvmerge at once.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(RunMkvMergeOptions(dir + "/mtxOptionsJoin.json", &cancel, {}, error), -1);
    EXPECT_EQ(error, LangDialogText(132));
    const int code = RunMkvMergeOptions(dir + "/mtxOptionsJoin.json", nullptr, {}, error);
    ASSERT_TRUE(code == 0 || code == 1) << error.toStdString();
    const TFileInfo info = Inspect(output);
    ASSERT_TRUE(info.Ok);
    EXPECT_NEAR(double(info.Duration), double(Ns(2)), double(Slack));
    EXPECT_EQ(info.ChapterNames, QStringList({"Part 01", "Part 02"}));

    // The result itself is no input of the next join.
    ASSERT_TRUE(JoinFilesFinal(nullptr, files + QStringList{output}, output, error,
                               [](const QStringList &) { return true; }));
}

// Episodes whose pictures differ cannot be joined: mkvmerge's own reason reaches the caller, in
// the window's language, and nothing stands under the result's name.
TEST(MultiMkvPeers, ARefusedJoinGivesMkvmergesReasonInTheWindowsLanguage)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-refused"));
    for (const char *size : {"64x48", "96x48"}) {
        const QString file = dir + QStringLiteral("/ep-%1.mkv").arg(QString::fromLatin1(size));
        ASSERT_EQ(testsupport::runTool(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        QStringLiteral("testsrc=size=%1:rate=25:duration=1").arg(QString::fromLatin1(size)),
                                        "-c:v", "mpeg4", file}),
                  0);
    }
    const QStringList files = {dir + "/ep-64x48.mkv", dir + "/ep-96x48.mkv"};
    struct Case {
        const char *language;
        QString word; // of mkvmerge's reason in that language
    };
    const Case cases[] = {{"eng_def", QStringLiteral("width")}, {"ger_def", QStringLiteral("Breite")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        SetLanguage(QString::fromLatin1(c.language));
        QString output, error;
        const bool planned = JoinFilesFinal(nullptr, files, output, error, [](const QStringList &) { return true; });
        const int code = planned ? RunMkvMergeOptions(dir + "/mtxOptionsJoin.json", nullptr, {}, error) : -2;
        SetLanguage(QStringLiteral("eng_def"));
        ASSERT_EQ(code, 2) << error.toStdString();
        EXPECT_TRUE(error.contains(c.word) && error.contains(QStringLiteral("96")) && error.contains(QStringLiteral("64")))
            << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("#GUI#"))) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}
