// The worker base: its own cancel token per run, exceptions kept inside, the end always
// delivered after everything posted before it, a question answered on the owner's thread, and a
// cancel-and-wait that cannot hang on the owner's thread, also while the worker waits for an
// answer.
#include "base/WorkerThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class TTestWorker : public TWorkerThread
{
public:
    std::function<void(TTestWorker *)> Body;
    int *WorkDoneCalls = nullptr;

    using TWorkerThread::AskOwner;
    using TWorkerThread::Post;
    using TWorkerThread::PostLogLine;

protected:
    void Work() override
    {
        if (Body)
            Body(this);
    }
    void WorkDone() override
    {
        if (WorkDoneCalls)
            Post([n = WorkDoneCalls] { ++*n; });
    }
};

struct TEndSeen
{
    int Count = 0;
    QString Failure;
};

// Starts the worker and serves the main thread's events until it has ended and freed itself.
bool RunToEnd(TTestWorker *w, TEndSeen &seen, int ms = 10000)
{
    QPointer<TTestWorker> guard(w);
    QObject::connect(w, &TWorkerThread::Ended, qApp, [&seen](TWorkerThread *t) {
        ++seen.Count;
        seen.Failure = t->FailureText();
    });
    w->start();
    QDeadlineTimer deadline(ms);
    while ((guard || seen.Count == 0) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return !guard && seen.Count == 1;
}

} // namespace

TEST(WorkerThread, ExceptionsEndTheRunAndTheEndStillComes)
{
    struct Case {
        const char *what;
        std::function<void(TTestWorker *)> body;
        QString failure;
    };
    const Case cases[] = {
        {"std exception", [](TTestWorker *) { throw std::runtime_error("disk gone"); }, "disk gone"},
        {"anything else", [](TTestWorker *) { throw 42; }, "Unknown exception"},
        {"clean run", [](TTestWorker *) {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *w = new TTestWorker;
        EXPECT_EQ(w->stackSize(), 4194304u);
        int workDone = 0;
        w->Body = c.body;
        w->WorkDoneCalls = &workDone;
        TEndSeen seen;
        ASSERT_TRUE(RunToEnd(w, seen));
        EXPECT_EQ(seen.Failure, c.failure);
        EXPECT_EQ(workDone, 1);
    }
}

TEST(WorkerThread, CancelledBeforeStartRunsNothingButEnds)
{
    auto *w = new TTestWorker;
    bool ran = false;
    int workDone = 0;
    w->Body = [&ran](TTestWorker *) { ran = true; };
    w->WorkDoneCalls = &workDone;
    w->RequestCancel();
    TEndSeen seen;
    ASSERT_TRUE(RunToEnd(w, seen));
    EXPECT_FALSE(ran);
    EXPECT_EQ(workDone, 0);
}

TEST(WorkerThread, EachRunHasItsOwnCancelToken)
{
    auto *first = new TTestWorker;
    first->RequestCancel();
    // A worker made later starts clear and leaves the earlier request alone.
    auto *second = new TTestWorker;
    EXPECT_TRUE(first->Cancelled());
    EXPECT_FALSE(second->Cancelled());
    EXPECT_NE(first->CancelToken(), second->CancelToken());
    bool secondRan = false;
    second->Body = [&secondRan](TTestWorker *) { secondRan = true; };
    TEndSeen a, b;
    ASSERT_TRUE(RunToEnd(first, a));
    ASSERT_TRUE(RunToEnd(second, b));
    EXPECT_TRUE(secondRan);
}

TEST(WorkerThread, CancelAndWaitWhileTheOwnerServesNoEvents)
{
    // The worker keeps posting until it is cancelled; the owner waits for it without serving a
    // single event. Nothing posted is lost and the lines arrive in order before the end.
    auto *w = new TTestWorker;
    QStringList lines;
    w->LogSink = [&lines](const QString &line) { lines << line.mid(10); };
    std::atomic<int> posted{0};
    w->Body = [&posted](TTestWorker *t) {
        while (!t->Cancelled()) {
            t->PostLogLine(QString::number(posted.load()));
            ++posted;
            QThread::msleep(1);
        }
    };
    QPointer<TTestWorker> guard(w);
    TEndSeen seen;
    QObject::connect(w, &TWorkerThread::Ended, qApp, [&seen](TWorkerThread *) { ++seen.Count; });
    w->start();
    while (posted.load() < 20)
        QThread::msleep(1);
    w->CancelAndWait();
    EXPECT_TRUE(w->isFinished());
    EXPECT_TRUE(lines.isEmpty());
    QDeadlineTimer deadline(10000);
    while ((guard || seen.Count == 0) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(seen.Count, 1);
    ASSERT_EQ(lines.size(), posted.load());
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines.at(i), QString::number(i));
    EXPECT_FALSE(guard);
}

TEST(WorkerThread, TheEndQueuedWhileTheOwnerDrainsIsHandedOverWhole)
{
    // The owner is still inside the hand-over of the last call when the worker queues its end:
    // the end runs in the same hand-over, waits for the thread and frees the worker. Whatever the
    // worker did to queue the end must be ordered before that free (ThreadSanitizer checks it).
    auto *w = new TTestWorker;
    std::atomic<bool> inCall{false};
    int calls = 0;
    w->Body = [&inCall, &calls](TTestWorker *t) {
        t->Post([t, &inCall, &calls] {
            ++calls;
            inCall = true;
            QDeadlineTimer deadline(10000);
            while (!t->isFinished() && !deadline.hasExpired())
                QThread::msleep(1);
        });
        while (!inCall)
            QThread::msleep(1);
    };
    TEndSeen seen;
    ASSERT_TRUE(RunToEnd(w, seen));
    EXPECT_EQ(calls, 1);
}

TEST(WorkerThread, AQuestionIsAnsweredOnTheOwnersThread)
{
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        auto *w = new TTestWorker;
        bool askedOnOwner = false;
        int asked = 0;
        std::atomic<int> got{-1};
        w->Body = [&, answer](TTestWorker *t) {
            got = t->AskOwner([&, answer] {
                askedOnOwner = QThread::currentThread() == qApp->thread();
                ++asked;
                return answer;
            });
        };
        TEndSeen seen;
        ASSERT_TRUE(RunToEnd(w, seen));
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(askedOnOwner);
        EXPECT_EQ(got.load(), answer ? 1 : 0);
    }
}

// The run is cancelled while its question is on the screen (the page closed under the open
// dialog), then the user answers yes: the answer comes too late and counts as no. Several runs,
// since the worker may take its answer before or after it notices the cancel.
TEST(WorkerThread, AYesGivenAfterTheCancelCountsAsNo)
{
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        auto *w = new TTestWorker;
        int asked = 0;
        std::atomic<int> got{-1};
        w->Body = [&](TTestWorker *t) {
            got = t->AskOwner([&asked, t] {
                ++asked;
                t->RequestCancel();
                return true;
            });
        };
        TEndSeen seen;
        ASSERT_TRUE(RunToEnd(w, seen));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(got.load(), 0);
    }
}

TEST(WorkerThread, ACancelEndsTheWaitForAnAnswerAndTheQuestionIsNotShown)
{
    // The owner cancels and waits without serving an event while the worker waits for its
    // answer: the wait ends with no, and the question still queued is never put.
    auto *w = new TTestWorker;
    std::atomic<bool> asking{false};
    std::atomic<int> got{-1};
    int asked = 0;
    w->Body = [&](TTestWorker *t) {
        asking = true;
        got = t->AskOwner([&asked] {
            ++asked;
            return true;
        });
    };
    QPointer<TTestWorker> guard(w);
    TEndSeen seen;
    QObject::connect(w, &TWorkerThread::Ended, qApp, [&seen](TWorkerThread *) { ++seen.Count; });
    w->start();
    QDeadlineTimer started(10000);
    while (!asking && !started.hasExpired())
        QThread::msleep(1);
    w->CancelAndWait();
    EXPECT_TRUE(w->isFinished());
    EXPECT_EQ(got.load(), 0);
    QDeadlineTimer deadline(10000);
    while ((guard || seen.Count == 0) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(seen.Count, 1);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(guard);
}
