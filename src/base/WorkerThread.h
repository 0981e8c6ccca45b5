#pragma once
// One long run on a thread of its own (indexing, disc conversions, multi-MKV jobs, the linking
// reader). The worker does not wait for the thread that started it: log lines, results and its
// end are posted to a receiver object there and the worker goes on. The one exception, a
// question to the user (AskOwner), is waited for only until the run is cancelled. So the owner
// may always cancel a worker and wait for it (Reset, closing the page) without a deadlock, and
// must do so before it frees anything the worker reads.
//
// Each worker has its own cancel token: cancelling one run never reaches another one, and a new
// worker never clears a request made to an older one.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class TWorkerThread : public QThread
{
    Q_OBJECT
public:
    static constexpr uint StackSize = 4194304;

    // The worker frees itself on the starting thread after Ended (do not delete it there).
    explicit TWorkerThread(QObject *parent = nullptr);
    ~TWorkerThread() override;

    // Also wakes a run that waits for an answer (AskOwner).
    void RequestCancel();
    bool Cancelled() const { return m_cancel.load(); }
    // For the tool runners: a set token kills the running program.
    const std::atomic<bool> *CancelToken() const { return &m_cancel; }

    // Posted calls and log lines run on the thread that made the worker, while the receiver
    // exists: calls still queued when it has been deleted are dropped. The receiver is the object
    // the calls serve (a page), which cancels and waits for the worker before it goes. Defaults
    // to the worker itself. Set before start().
    void SetReceiver(QObject *receiver) { m_receiver = receiver; }
    // Gets every log line, stamped "hh:mm:ss> ", on the receiver's thread. Set before start().
    std::function<void(const QString &stampedLine)> LogSink;

    // Cancels the run and waits until the worker thread has ended. Call it on the owner's thread;
    // the worker never blocks on that thread, so this cannot hang on it.
    void CancelAndWait();

    // The message of an exception that ended the run early; empty otherwise. Read it after Ended.
    QString FailureText() const { return m_failure; }

    // Call just before starting a program from any thread. Qt starts it with a vfork-style
    // clone that runs in the calling thread's memory, unseen by ThreadSanitizer, which then
    // loses the order of what this thread did before; this hands that order to whoever waits
    // for the thread. No effect outside a ThreadSanitizer build.
    static void BeforeChildProcessStart();

signals:
    // The last thing every worker delivers, whether its run ran, failed, threw or was cancelled
    // (also when it was cancelled before it began). Queued to the receivers' threads.
    void Ended(TWorkerThread *worker);

protected:
    // The run itself, on the worker thread. Not called when the run was cancelled before it
    // began. An exception thrown here ends the run; its text becomes FailureText.
    virtual void Work() = 0;
    // After Work, on the worker thread, also after an exception: the place for a run's own end
    // notification (posted). Not called when Work was not.
    virtual void WorkDone() {}

    // Runs fn on the receiver's thread; returns at once.
    void Post(std::function<void()> fn);
    // Runs question on the receiver's thread (a dialog there keeps the window answering) and
    // waits for its answer; false without it once the run is cancelled, also while waiting.
    bool AskOwner(std::function<bool()> question);
    // A log line with the time of now; the empty line is not logged.
    void PostLogLine(const QString &line);

private:
    void run() final;
    // On the owner's thread once the worker's thread has ended.
    void AfterWait();
    void Enqueue(std::function<void()> fn, bool always);
    // On the owner's thread: runs what the worker has queued.
    void Drain();

    struct TQueued
    {
        std::function<void()> Fn;
        bool Always = false;
    };
    class TRelay;

    std::atomic<bool> m_cancel{false};
    // The question AskOwner waits for, so that a cancel wakes it. The question itself holds
    // only its shared state: it may run after the worker is gone.
    struct TAsk;
    std::mutex m_askMutex;
    std::shared_ptr<TAsk> m_asking;
    QPointer<QObject> m_receiver;
    QString m_failure;
    // The hand-over goes through a queue of our own behind a mutex, so what a call carries is
    // published to the owner's thread in a way every checker sees; Qt's event only wakes it.
    std::mutex m_queueMutex;
    std::deque<TQueued> m_queue;
    std::unique_ptr<QObject> m_relay;
};
