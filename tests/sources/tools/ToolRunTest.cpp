// The one way a tool runs for the window: the work off the window's thread, what follows it back
// on that thread; Stop kills the tool; a file a run works on refuses a second run; the bound; an
// owner that goes takes what follows along, or stops the run first; a question asked from the
// work shows on the window's thread. The tool is the fake tool held at a gate the test opens,
// never a race with its length.
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "sources/tools/ProcessUTF8.h"
#include "sources/tools/ToolRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using testsupport::turnUntil;

class ToolRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (FakeToolDir::binary().isEmpty())
            GTEST_SKIP() << "faketool not built";
        gate = tools.path() + QStringLiteral("/gate");
        ASSERT_TRUE(tools.install(QStringLiteral("tool"), {QStringLiteral("waitfor ") + gate, QStringLiteral("out done")}));
        file = testsupport::makeTempDir(QStringLiteral("toolrun")) + QStringLiteral("/film.mkv");
        ASSERT_TRUE(testsupport::writeFile(file, "matroska"));
    }
    void TearDown() override
    {
        // Nothing of a test is left running into the next.
        ToolRuns().StopAllAndFinish();
    }

    // The gated tool, run as a work would run it; its output and exit code land in the result.
    struct TResult
    {
        QByteArray Output;
        int ExitCode = -2;
        bool Cancelled = false;
        Qt::HANDLE Thread = nullptr;
    };
    TToolRunWork gatedTool(const std::shared_ptr<TResult> &r) const
    {
        const QString program = tools.path() + QStringLiteral("/tool");
        return [r, program](TToolRunControl &run) {
            r->Thread = QThread::currentThreadId();
            TProcessUTF8 p;
            p.Executable = program;
            p.Options = poUsePipes | poStderrToOutPut;
            p.CancelToken = run.CancelToken();
            QString error;
            if (!p.Execute(error))
                return;
            p.ReadToEnd(r->Output);
            p.WaitForEnd();
            r->ExitCode = p.ExitCode();
            r->Cancelled = p.WasCancelled();
        };
    }
    bool toolStarted() const { return !tools.calls(QStringLiteral("tool")).isEmpty(); }
    void openGate() const { ASSERT_TRUE(testsupport::writeFile(gate, QByteArray())); }

    FakeToolDir tools{QStringLiteral("toolrun-tools")};
    QString gate;
    QString file;
};

} // namespace

TEST_F(ToolRunTest, TheWorkRunsOffTheWindowsThreadAndWhatFollowsComesBackToIt)
{
    auto r = std::make_shared<TResult>();
    bool followed = false;
    Qt::HANDLE followedOn = nullptr;
    TToolRun *run = ToolRuns().Start(QStringLiteral("tool"), {file}, nullptr, gatedTool(r), [&](const TToolRunEnd &end) {
        followed = true;
        followedOn = QThread::currentThreadId();
        EXPECT_FALSE(end.Stopped);
        EXPECT_FALSE(end.TimedOut);
    });
    ASSERT_NE(run, nullptr);
    // Back at once: the tool waits at its gate and the window's thread turns meanwhile.
    EXPECT_TRUE(ToolRuns().Busy());
    EXPECT_EQ(ToolRuns().RunTexts(), QStringList{QStringLiteral("tool: film.mkv")});
    ASSERT_TRUE(turnUntil([&] { return toolStarted(); }));
    EXPECT_FALSE(followed);
    openGate();
    ASSERT_TRUE(turnUntil([&] { return followed; }));
    EXPECT_EQ(followedOn, QThread::currentThreadId());
    EXPECT_NE(r->Thread, QThread::currentThreadId());
    EXPECT_EQ(r->Output.trimmed(), QByteArray("done"));
    EXPECT_EQ(r->ExitCode, 0);
    EXPECT_FALSE(ToolRuns().Busy());
}

TEST_F(ToolRunTest, StopKillsTheToolAndWhatFollowsIsTold)
{
    const struct
    {
        const char *what;
        std::function<void(TToolRun *)> stop;
        int boundMs;
        bool timedOut;
    } cases[] = {
        {"Stop", [](TToolRun *run) { run->Stop(); }, 0, false},
        {"the stop of every run", [](TToolRun *) { ToolRuns().StopAll(); }, 0, false},
        // The bound is far off when the run starts and brought to its end once the tool runs:
        // the tool is held, not the clock.
        {"the bound",
         [](TToolRun *run) {
             auto *bound = run->findChild<QTimer *>();
             ASSERT_NE(bound, nullptr);
             bound->start(0);
         },
         3'600'000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(tools.path() + QStringLiteral("/tool.log"));
        auto r = std::make_shared<TResult>();
        std::optional<TToolRunEnd> ended;
        TToolRun *run = ToolRuns().Start(
            QStringLiteral("tool"), {file}, nullptr, gatedTool(r), [&](const TToolRunEnd &end) { ended = end; }, c.boundMs);
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(turnUntil([&] { return toolStarted(); }));
        c.stop(run);
        // The gate stays shut: only a kill ends the tool.
        ASSERT_TRUE(turnUntil([&] { return ended.has_value(); }));
        EXPECT_TRUE(ended->Stopped);
        EXPECT_EQ(ended->TimedOut, c.timedOut);
        EXPECT_TRUE(r->Cancelled);
        EXPECT_EQ(r->ExitCode, -1);
        EXPECT_TRUE(r->Output.isEmpty());
    }
}

TEST_F(ToolRunTest, AFileARunWorksOnRefusesASecondRunUnderAnySpelling)
{
    const QString link = QFileInfo(file).absolutePath() + QStringLiteral("/other-name.mkv");
    ASSERT_TRUE(QFile::link(file, link));
    const QString free = QFileInfo(file).absolutePath() + QStringLiteral("/free.mkv");
    ASSERT_TRUE(testsupport::writeFile(free, "matroska"));
    auto r = std::make_shared<TResult>();
    bool followed = false;
    ASSERT_NE(ToolRuns().Start(QStringLiteral("mkvpropedit"), {file}, nullptr, gatedTool(r),
                               [&](const TToolRunEnd &) { followed = true; }),
              nullptr);
    const struct
    {
        QString name;
        bool refused;
    } cases[] = {{file, true}, {link, true}, {free, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString refusal = ToolRuns().Refusal({c.name});
        EXPECT_EQ(!refusal.isEmpty(), c.refused);
        if (c.refused) {
            EXPECT_TRUE(refusal.contains(QStringLiteral("mkvpropedit"))) << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(QStringLiteral("film.mkv"))) << refusal.toStdString();
        }
        bool second = false;
        TToolRun *again = ToolRuns().Start(QStringLiteral("tool"), {c.name}, nullptr, [](TToolRunControl &) {},
                                           [&](const TToolRunEnd &) { second = true; });
        EXPECT_EQ(again == nullptr, c.refused);
        if (again)
            ASSERT_TRUE(turnUntil([&] { return second; }));
    }
    openGate();
    ASSERT_TRUE(turnUntil([&] { return followed; }));
    EXPECT_TRUE(ToolRuns().Refusal({file}).isEmpty());
}

TEST_F(ToolRunTest, AnOwnerThatGoesTakesWhatFollowsAlongOrStopsTheRunFirst)
{
    // Gone while the tool runs: the tool ends by itself, nothing follows.
    {
        auto owner = std::make_unique<QObject>();
        auto r = std::make_shared<TResult>();
        bool followed = false;
        TToolRun *run = ToolRuns().Start(QStringLiteral("tool"), {file}, owner.get(), gatedTool(r),
                                         [&](const TToolRunEnd &) { followed = true; });
        ASSERT_NE(run, nullptr);
        QPointer<TToolRun> watched(run);
        ASSERT_TRUE(turnUntil([&] { return toolStarted(); }));
        owner.reset();
        openGate();
        ASSERT_TRUE(turnUntil([&] { return watched.isNull(); }));
        EXPECT_FALSE(followed);
        EXPECT_EQ(r->ExitCode, 0);
        QFile::remove(gate);
    }
    // Stopped by the owner before it frees what the work reads: over when the call returns.
    {
        QObject owner;
        auto r = std::make_shared<TResult>();
        bool followed = false;
        ASSERT_NE(ToolRuns().Start(QStringLiteral("tool"), {file}, &owner, gatedTool(r),
                                   [&](const TToolRunEnd &) { followed = true; }),
                  nullptr);
        ASSERT_TRUE(turnUntil([&] { return tools.calls(QStringLiteral("tool")).size() == 2; }));
        ToolRuns().StopRunsOf(&owner);
        EXPECT_TRUE(r->Cancelled);
        EXPECT_FALSE(followed);
        EXPECT_FALSE(ToolRuns().Busy());
    }
    // The end of the program: stopped, and what follows runs before the call returns.
    {
        auto r = std::make_shared<TResult>();
        std::optional<TToolRunEnd> ended;
        ASSERT_NE(ToolRuns().Start(QStringLiteral("tool"), {file}, nullptr, gatedTool(r),
                                   [&](const TToolRunEnd &end) { ended = end; }),
                  nullptr);
        ASSERT_TRUE(turnUntil([&] { return tools.calls(QStringLiteral("tool")).size() == 3; }));
        ToolRuns().StopAllAndFinish();
        ASSERT_TRUE(ended.has_value());
        EXPECT_TRUE(ended->Stopped);
        EXPECT_FALSE(ToolRuns().Busy());
    }
}

TEST_F(ToolRunTest, AQuestionOfTheWorkIsAskedOnTheWindowsThread)
{
    const struct
    {
        const char *what;
        bool stopWhileAsked;
        bool answer;
    } cases[] = {{"yes", false, true}, {"no", false, false}, {"stopped while it shows", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Qt::HANDLE askedOn = nullptr;
        bool asked = false, answered = false, followed = false;
        TToolRun *run = nullptr;
        TConfirmUnguarded question = [&](const QString &, const QString &) {
            askedOn = QThread::currentThreadId();
            asked = true;
            if (c.stopWhileAsked)
                run->Stop();
            return c.answer;
        };
        run = ToolRuns().Start(
            QStringLiteral("tool"), {file}, nullptr,
            [question, &answered](TToolRunControl &control) {
                answered = control.OnWindow(question)(QStringLiteral("film.mkv"), QStringLiteral("why"));
            },
            [&](const TToolRunEnd &) { followed = true; });
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(turnUntil([&] { return followed; }));
        EXPECT_TRUE(asked);
        EXPECT_EQ(askedOn, QThread::currentThreadId());
        EXPECT_EQ(answered, c.answer && !c.stopWhileAsked);
    }
}
