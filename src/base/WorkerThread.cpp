#include "WorkerThread.h"

#include <QTime>

#include <exception>

TWorkerThread::TWorkerThread(QObject *parent) : QThread(parent), m_receiver(this)
{
    setStackSize(StackSize);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TWorkerThread::~TWorkerThread()
{
    // A worker deleted by its owner while it still runs would take its own stack along.
    if (isRunning()) {
        RequestCancel();
        wait();
    }
}

void TWorkerThread::CancelAndWait()
{
    RequestCancel();
    if (QThread::currentThread() != this)
        wait();
}

void TWorkerThread::Post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(m_receiver, std::move(fn), Qt::QueuedConnection);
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
            m_failure = QStringLiteral("Unknown exception");
        }
        try {
            WorkDone();
        } catch (const std::exception &e) {
            if (m_failure.isEmpty())
                m_failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            if (m_failure.isEmpty())
                m_failure = QStringLiteral("Unknown exception");
        }
    }
    // Emitted from this thread: connections to objects of the owner's thread are queued behind
    // everything posted before.
    emit Ended(this);
}
