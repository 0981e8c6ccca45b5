// A page's own worker (the multi-MKV split and join) runs as one of the window's tool runs: it is
// named, a second run on its files is refused, Stop cancels it, and what follows it runs once it
// has ended. And the end of every run is told before what follows it shows its result: the
// window no longer says that the tool works while a box says it is done. The worker is held
// until the test lets it go, never raced against the clock.
#include "base/WorkerThread.h"
#include "common/TestSupport.h"
#include "sources/tools/ToolRun.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <chrono>
#include <thread>

namespace {

using testsupport::turnUntil;

// Works until it is let go or cancelled.
class THeldWorker : public TWorkerThread
{
public:
    std::atomic<bool> Release{false};
    std::atomic<bool> Working{false};
    std::atomic<bool> SawCancel{false};

protected:
    void Work() override
    {
        Working = true;
        while (!Release && !Cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SawCancel = Cancelled();
    }
};

class ToolRunPageWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = testsupport::makeTempDir(QStringLiteral("toolrun-worker")) + QStringLiteral("/film.mkv");
        ASSERT_TRUE(testsupport::writeFile(file, "matroska"));
    }
    void TearDown() override { ToolRuns().StopAllAndFinish(); }
    QString file;
};

} // namespace

TEST_F(ToolRunPageWorkerTest, APagesWorkerIsOneOfTheRunsAndStopCancelsIt)
{
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "let go");
        auto *worker = new THeldWorker;
        QObject owner;
        std::optional<TToolRunEnd> ended;
        TToolRun *run = ToolRuns().StartWorker(QStringLiteral("mkvmerge"), {file}, &owner, worker,
                                               [&ended](const TToolRunEnd &end) { ended = end; });
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(turnUntil([&] { return worker->Working.load(); }));
        EXPECT_EQ(ToolRuns().RunTexts(), QStringList{QStringLiteral("mkvmerge: film.mkv")});
        EXPECT_FALSE(ToolRuns().Refusal({file}).isEmpty());
        // A second run, of a page's worker or of a tool, is refused on the file.
        auto *second = new THeldWorker;
        TToolRun *refused = ToolRuns().StartWorker(QStringLiteral("mkvmerge"), {file}, &owner, second, {});
        EXPECT_EQ(refused, nullptr);
        if (refused)
            refused->Stop(); // it frees itself once it has ended
        else
            delete second;
        EXPECT_EQ(ToolRuns().Start(QStringLiteral("mkvpropedit"), {file}, &owner, [](TToolRunControl &) {}, {}), nullptr);
        if (stop)
            run->Stop();
        else
            worker->Release = true;
        ASSERT_TRUE(testsupport::waitForToolRuns());
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(ended->Stopped, stop);
        EXPECT_FALSE(ToolRuns().Busy());
    }
}

TEST_F(ToolRunPageWorkerTest, TheEndIsToldBeforeWhatFollowsShowsTheResult)
{
    bool toldIdle = false;
    const QMetaObject::Connection told =
        QObject::connect(&ToolRuns(), &TToolRuns::RunsChanged, [&toldIdle] { toldIdle = toldIdle || !ToolRuns().Busy(); });
    bool idleBeforeThen = false;
    ASSERT_NE(ToolRuns().Start(QStringLiteral("mkvpropedit"), {file}, nullptr, [](TToolRunControl &) {},
                               [&](const TToolRunEnd &) { idleBeforeThen = toldIdle; }),
              nullptr);
    ASSERT_TRUE(testsupport::waitForToolRuns());
    QObject::disconnect(told);
    EXPECT_TRUE(idleBeforeThen);
}
