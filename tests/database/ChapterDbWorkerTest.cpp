// Statements on the database thread against the private MariaDB server, also while that server
// is stopped (SIGSTOP) in the middle of a query: the caller's event loop keeps turning, the query
// ends with a message or is cancelled, and the connection serves again once the server runs.
#include "ChapterDbFixture.h"

#include "common/HoldingProxy.h"
#include "database/ChapterDBWorker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <csignal>
#include <iostream>
#include <optional>

namespace {

// Stops the server for its lifetime; it runs again whatever the test does.
struct TStoppedServer
{
    explicit TStoppedServer(qint64 pid) : Pid(pid)
    {
        Stopped = Pid > 0 && ::kill(pid_t(Pid), SIGSTOP) == 0 && testsupport::waitUntilStopped(Pid);
    }
    ~TStoppedServer() { Resume(); }
    void Resume()
    {
        if (Stopped)
            ::kill(pid_t(Pid), SIGCONT);
        Stopped = false;
    }
    qint64 Pid;
    bool Stopped = false;
};

// Turns the event loop until done says so or the bound passes.
bool turnUntil(const std::function<bool()> &done, int boundMs = 60000)
{
    QDeadlineTimer deadline(boundMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

class ChapterDbWorkerTest : public ChapterDbTest
{
protected:
    void SetUp() override
    {
        ChapterDbTest::SetUp();
        addMovie(SeedAlice.id, QStringLiteral("Heat"), QString(), 0, QStringLiteral("en"), QStringLiteral("25"), true, 0);
        state.SearchTitle = QStringLiteral("Heat");
    }

    // A search of the state's title, connected first as the page does it.
    TChapterDBWorker::TJob searchJob() const
    {
        const TChapterDBServer s = ChapterDBServer();
        return [s](TChapterDataBase &db) {
            return db.ConnectDataBase(dbhBuiltInServer, QString(), s) && db.SearchMovies(false, false, oboDef);
        };
    }
    // Runs a search and waits for its outcome.
    std::optional<TChapterDBWorker::TOutcome> search(TChapterDBWorker &worker)
    {
        std::optional<TChapterDBWorker::TOutcome> outcome;
        if (!worker.Run(state, searchJob(), [&outcome](const TChapterDBWorker::TOutcome &o) { outcome = o; }))
            return std::nullopt;
        turnUntil([&outcome] { return outcome.has_value(); });
        return outcome;
    }

    TChapterDBState state;
};

TEST_F(ChapterDbWorkerTest, ResultsComeBackOnTheCallersThread)
{
    TChapterDBWorker worker;
    QList<bool> busy;
    QObject::connect(&worker, &TChapterDBWorker::BusyChanged, [&busy](bool b) { busy << b; });
    const auto outcome = search(worker);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->Ok) << outcome->ErrorText.toStdString();
    ASSERT_EQ(outcome->State.SearchResults.size(), 1);
    EXPECT_EQ(outcome->State.SearchResults[0].m_title, "Heat");
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_FALSE(worker.Busy());

    // One job at a time.
    EXPECT_TRUE(worker.Run(state, [](TChapterDataBase &) { return true; }, nullptr));
    EXPECT_FALSE(worker.Run(state, [](TChapterDataBase &) { return true; }, nullptr));
    EXPECT_TRUE(turnUntil([&worker] { return !worker.Busy(); }));
}

// The server stops answering after a first search. The event loop of the caller turns while the
// next search waits (a 200 ms timer started with it fires first); Cancel frees the worker at once
// and aborts the statement; a search without Cancel ends with a message after the read time.
TEST_F(ChapterDbWorkerTest, StoppedServerLeavesTheCallerAnswering)
{
    TChapterDBWorker worker;
    worker.SetTimeouts(5, 600, 600);
    ASSERT_TRUE(search(worker)->Ok);
    {
        TStoppedServer stopped(server().pid());
        ASSERT_TRUE(stopped.Stopped);
        bool outcomeArrived = false;
        QString early;
        ASSERT_TRUE(worker.Run(state, searchJob(), [&outcomeArrived, &early](const TChapterDBWorker::TOutcome &o) {
            outcomeArrived = true;
            early = o.ErrorText;
        }));
        QElapsedTimer sinceStart;
        sinceStart.start();
        qint64 firedAfterMs = -1;
        QTimer::singleShot(200, [&] { firedAfterMs = sinceStart.elapsed(); });
        ASSERT_TRUE(turnUntil([&] { return firedAfterMs >= 0; }));
        std::cout << "[ figure ] 200 ms timer fired after " << firedAfterMs << " ms while the query waited\n";
        EXPECT_FALSE(outcomeArrived) << early.toStdString();
        EXPECT_TRUE(worker.Busy());

        worker.Cancel();
        EXPECT_FALSE(worker.Busy());
        // The statement was aborted: a job behind it runs while the server is still stopped
        // (without the abort it would wait the whole read time of 600 s).
        bool next = false;
        ASSERT_TRUE(worker.Run(state, [](TChapterDataBase &) { return true; },
                               [&next](const TChapterDBWorker::TOutcome &) { next = true; }));
        EXPECT_TRUE(turnUntil([&next] { return next; }));
        EXPECT_FALSE(outcomeArrived);
    }
    // Running again, the server answers the next search on a new connection.
    const auto again = search(worker);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->Ok) << again->ErrorText.toStdString();
    EXPECT_EQ(again->State.SearchResults.size(), 1);

    // Without Cancel the search ends after the read time with a message saying so.
    TChapterDBWorker shortWait;
    shortWait.SetTimeouts(5, 2, 2);
    ASSERT_TRUE(search(shortWait)->Ok);
    {
        TStoppedServer stopped(server().pid());
        ASSERT_TRUE(stopped.Stopped);
        int ticks = 0;
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        const auto outcome = search(shortWait);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_FALSE(outcome->Ok);
        EXPECT_EQ(outcome->ErrorKind, sqeDuringQuery);
        EXPECT_TRUE(outcome->ErrorText.contains("did not answer within 2 s")) << outcome->ErrorText.toStdString();
        EXPECT_GT(ticks, 0);
    }
    const auto after = search(shortWait);
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(after->Ok) << after->ErrorText.toStdString();
}

// Closing while the keep-alive waits on a server whose answer does not come (held by a proxy):
// the close aborts it at once, instead of waiting the read time (60 s here) and connecting again.
TEST_F(ChapterDbWorkerTest, ClosingEndsAKeepAliveThatWaits)
{
    testsupport::HoldingProxy proxy(quint16(server().port()));
    SetChapterDBServerPort(proxy.port());
    auto worker = std::make_unique<TChapterDBWorker>();
    worker->SetTimeouts(5, 60, 60);
    proxy.HoldAnswerTo("SET @v_dummy");
    const TChapterDBServer s = ChapterDBServer();
    bool done = false;
    ASSERT_TRUE(worker->Run(
        state,
        [s](TChapterDataBase &db) {
            if (!db.ConnectDataBase(dbhBuiltInServer, QString(), s))
                return false;
            db.KeepAliveTimer().setInterval(50);
            return db.UserNameExists(QStringLiteral("alice"));
        },
        [&done](const TChapterDBWorker::TOutcome &o) {
            done = true;
            EXPECT_TRUE(o.Ok) << o.ErrorText.toStdString();
        }));
    ASSERT_TRUE(turnUntil([&] { return done && proxy.Holding(); }));
    QElapsedTimer closing;
    closing.start();
    worker.reset();
    std::cout << "[ figure ] closed after " << closing.elapsed() << " ms with the keep-alive's answer held\n";
    EXPECT_LT(closing.elapsed(), 30000);
}

} // namespace
