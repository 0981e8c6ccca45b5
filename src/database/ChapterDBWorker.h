#pragma once
// The chapter database's statements run on a thread of their own, so a slow or hung server never
// stops the window. The database object lives on that thread (its connection and keep-alive
// timer with it) and runs one job at a time. A job takes the owner's copy of the shared state
// (user, filters, results) in; its outcome, with the state as the job left it, comes back on the
// owner's thread by a queued call. Cancel stops waiting at once: the run's outcome is dropped and
// its statement is aborted; a commit not sent yet is not sent any more.
#include "database/ChapterDataBase.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

class TChapterDBWorker : public QObject
{
    Q_OBJECT
public:
    struct TOutcome
    {
        bool Ok = false;
        TSQLErrorType ErrorKind = sqeNone;
        QString ErrorText;
        TSqlConnectionLoss Loss;
        TChapterDBState State;
    };
    // Runs on the database thread; the database object's state is the one handed to Run.
    using TJob = std::function<bool(TChapterDataBase &db)>;
    // Runs on the owner's thread.
    using TDone = std::function<void(const TOutcome &outcome)>;

    explicit TChapterDBWorker(QObject *parent = nullptr);
    // Aborts a running job and waits for the thread to end.
    ~TChapterDBWorker() override;

    // Starts job with state; done follows unless the run is cancelled first. False (nothing
    // started) while another job runs.
    bool Run(const TChapterDBState &state, TJob job, TDone done);
    bool Busy() const { return m_current != nullptr; }
    // Drops the running job's outcome and aborts its statement; the worker is free at once.
    // True when the job had sent a commit: the server may have stored it.
    bool Cancel();

    // How long the connection waits for the server, in seconds; from the next connect on.
    void SetTimeouts(int connectS, int readS, int writeS);

signals:
    void BusyChanged(bool busy);

private:
    struct TRun
    {
        TSqlRunGate Gate;
        TDone Done;
    };
    void finished(const std::shared_ptr<TRun> &run, const TOutcome &outcome);

    QThread *m_thread;
    QObject *m_context; // lives on m_thread: the target of the jobs
    TChapterDataBase *m_db; // used on m_thread only, deleted there
    std::shared_ptr<TRun> m_current;
};
