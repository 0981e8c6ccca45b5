#include "database/ChapterDBWorker.h"

#include <QThread>

TChapterDBWorker::TChapterDBWorker(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_context(new QObject), m_db(new TChapterDataBase)
{
    m_thread->setObjectName(QStringLiteral("chapter database"));
    m_context->moveToThread(m_thread);
    // The keep-alive ticks on the database thread, between jobs.
    m_db->KeepAliveTimer().moveToThread(m_thread);
    m_thread->start();
}

TChapterDBWorker::~TChapterDBWorker()
{
    Cancel();
    // Also a keep-alive waiting on a stalled server between jobs: the close does not wait for it.
    m_db->AbortForClose();
    TChapterDataBase *db = m_db;
    QThread *thread = m_thread;
    // After the jobs already queued: the connection closes on the thread that opened it.
    QMetaObject::invokeMethod(
        m_context,
        [db, thread] {
            delete db;
            thread->quit();
        },
        Qt::QueuedConnection);
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

void TChapterDBWorker::SetTimeouts(int connectS, int readS, int writeS)
{
    TChapterDataBase *db = m_db;
    QMetaObject::invokeMethod(
        m_context,
        [db, connectS, readS, writeS] {
            db->ConnectTimeoutS = connectS;
            db->ReadTimeoutS = readS;
            db->WriteTimeoutS = writeS;
        },
        Qt::QueuedConnection);
}

bool TChapterDBWorker::Run(const TChapterDBState &state, TJob job, TDone done)
{
    if (m_current)
        return false;
    auto run = std::make_shared<TRun>();
    run->Done = std::move(done);
    m_current = run;
    TChapterDataBase *db = m_db;
    QMetaObject::invokeMethod(
        m_context,
        [this, db, run, state, job = std::move(job)] {
            TOutcome outcome;
            if (!run->Gate.Cancelled()) {
                static_cast<TChapterDBState &>(*db) = state;
                db->RunGate = &run->Gate;
                outcome.Ok = job(*db);
                db->RunGate = nullptr;
                outcome.ErrorKind = db->ErrorKind;
                outcome.ErrorText = db->ErrorText;
                outcome.Loss = db->Loss;
                outcome.State = *db;
            }
            // The owner waits for this thread before it goes, so it is still there.
            QMetaObject::invokeMethod(
                this, [this, run, outcome] { finished(run, outcome); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    emit BusyChanged(true);
    return true;
}

bool TChapterDBWorker::Cancel()
{
    if (!m_current)
        return false;
    const bool commitSent = m_current->Gate.Cancel();
    m_current.reset();
    m_db->AbortRunningStatement();
    emit BusyChanged(false);
    return commitSent;
}

void TChapterDBWorker::finished(const std::shared_ptr<TRun> &run, const TOutcome &outcome)
{
    if (run != m_current || run->Gate.Cancelled())
        return;
    m_current.reset();
    emit BusyChanged(false);
    if (run->Done)
        run->Done(outcome);
}
