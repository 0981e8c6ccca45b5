#include "WorkerThread.h"
#include "Texts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTime>

#include <condition_variable>
#include <exception>

namespace {

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

// The queue's lock, with its hand-over told to ThreadSanitizer as well. Both sides hold the
// mutex, but the checker does not order the owner's critical section (entered from Qt's event
// dispatch) before the worker's next one through it: with a worker that posts faster than the
// owner drains (the linking reader's cluster scan) it reported the deque against itself, and
// through the order it missed, a job that one reader left and the next one took. Releasing and
// acquiring the mutex's address explicitly, inside the lock, gives it that order. No effect
// outside a ThreadSanitizer build.
class TQueueLock
{
public:
    explicit TQueueLock(std::mutex &mutex) : m_lock(mutex)
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(&mutex);
#endif
    }
    ~TQueueLock()
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(m_lock.mutex());
#endif
    }
    TQueueLock(const TQueueLock &) = delete;
    TQueueLock &operator=(const TQueueLock &) = delete;

private:
    std::unique_lock<std::mutex> m_lock;
};

} // namespace

class TWorkerThread::TRelay : public QObject
{
public:
    static constexpr QEvent::Type WakeType = QEvent::Type(QEvent::User + 0x5a1);
    explicit TRelay(TWorkerThread *worker) : m_worker(worker) {}

    bool event(QEvent *e) override
    {
        // The wake-up is made on the worker under the queue's lock; read it under the same lock.
        bool wake = false;
        {
            TQueueLock lock(m_worker->m_queueMutex);
            wake = e->type() == WakeType;
        }
        if (!wake)
            return QObject::event(e);
        m_worker->Drain();
        return true;
    }

private:
    TWorkerThread *m_worker;
};

TWorkerThread::TWorkerThread(QObject *parent)
    : QThread(parent), m_receiver(this), m_relay(std::make_unique<TRelay>(this))
{
    setStackSize(StackSize);
}

TWorkerThread::~TWorkerThread()
{
    // A worker deleted by its owner while it still runs would take its own stack along.
    if (isRunning()) {
        RequestCancel();
        wait();
    }
    AfterWait();
}

struct TWorkerThread::TAsk
{
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Given = false;
    bool Yes = false;
    // The run stopped waiting (cancelled): a question not yet shown is not shown.
    std::atomic<bool> Abandoned{false};
};

void TWorkerThread::RequestCancel()
{
    m_cancel.store(true);
    std::shared_ptr<TAsk> asking;
    {
        std::lock_guard<std::mutex> lock(m_askMutex);
        asking = m_asking;
    }
    if (!asking)
        return;
    // Under its lock: a run between its check of the token and its wait still gets the wake.
    {
        std::lock_guard<std::mutex> lock(asking->Mutex);
    }
    asking->Wake.notify_all();
}

bool TWorkerThread::AskOwner(std::function<bool()> question)
{
    auto ask = std::make_shared<TAsk>();
    {
        std::lock_guard<std::mutex> lock(m_askMutex);
        m_asking = ask;
    }
    Post([ask, question = std::move(question)] {
        if (ask->Abandoned)
            return;
        const bool yes = question();
        {
            std::lock_guard<std::mutex> lock(ask->Mutex);
            ask->Given = true;
            ask->Yes = yes;
        }
        ask->Wake.notify_all();
    });
    bool yes = false;
    {
        std::unique_lock<std::mutex> lock(ask->Mutex);
        ask->Wake.wait(lock, [&] { return ask->Given || Cancelled(); });
        yes = ask->Given && ask->Yes && !Cancelled();
        ask->Abandoned = !ask->Given;
    }
    std::lock_guard<std::mutex> lock(m_askMutex);
    m_asking.reset();
    return yes;
}

void TWorkerThread::CancelAndWait()
{
    RequestCancel();
    if (QThread::currentThread() != this) {
        wait();
        AfterWait();
    }
}

void TWorkerThread::BeforeChildProcessStart()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(QThread::currentThread());
#endif
}

void TWorkerThread::AfterWait()
{
#if defined(__SANITIZE_THREAD__)
    // Pairs with BeforeChildProcessStart on this worker's thread.
    __tsan_acquire(this);
#endif
}

void TWorkerThread::Post(std::function<void()> fn)
{
    Enqueue(std::move(fn), false);
}

void TWorkerThread::Enqueue(std::function<void()> fn, bool always)
{
    TQueueLock lock(m_queueMutex);
    // One pending wake-up drains everything queued until it runs.
    const bool wake = m_queue.empty();
    m_queue.push_back({std::move(fn), always});
    // Posted under the lock: the owner may be draining already and run the end (wait, free)
    // before a post made after the unlock has read the relay. postEvent never calls back into
    // the relay, and the relay never holds Qt's event lock while it takes ours.
    if (wake)
        QCoreApplication::postEvent(m_relay.get(), new QEvent(TRelay::WakeType));
}

void TWorkerThread::Drain()
{
    for (;;) {
        TQueued item;
        {
            TQueueLock lock(m_queueMutex);
            if (m_queue.empty())
                return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (item.Always || m_receiver)
            item.Fn();
    }
}

void TWorkerThread::PostLogLine(const QString &line)
{
    if (line.isEmpty() || !LogSink)
        return;
    const QString stamped = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("> ") + line;
    // The sink is only read here and on the receiver's thread after start(); never changed then.
    Post([sink = LogSink, stamped] { sink(stamped); });
}

void TWorkerThread::run()
{
    if (!Cancelled() && !isInterruptionRequested()) {
        // Nothing escapes a worker: an exception ends the run with its text kept.
        try {
            Work();
        } catch (const std::exception &e) {
            m_failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            m_failure = OwnText(QStringLiteral("Unknown exception"));
        }
        try {
            WorkDone();
        } catch (const std::exception &e) {
            if (m_failure.isEmpty())
                m_failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            if (m_failure.isEmpty())
                m_failure = OwnText(QStringLiteral("Unknown exception"));
        }
    }
    // Behind everything posted before, on the owner's thread, whether or not the receiver is
    // still there.
    // The worker frees itself after that, once its thread has ended.
    Enqueue(
        [this] {
            emit Ended(this);
            wait();
            AfterWait();
            deleteLater();
        },
        true);
}
