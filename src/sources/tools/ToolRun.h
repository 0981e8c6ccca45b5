#pragma once
// The one way to run a tool (mkvpropedit, mkvextract, mkvmerge ...) for the window without
// holding the window: the work runs on a TWorkerThread of its own with that run's cancel token,
// and what follows it runs on the window's thread once the work has ended. While a run runs it is
// listed here, so that the window says what runs, offers Stop, asks before it closes, and refuses
// a second action on a file the run works on.
//
//     auto mtx = std::make_shared<TMTX>();          // set up here, run there, read here after
//     mtx->ConfirmUnguarded = AskWriteUnguarded;    // asked on the window's thread (Bind)
//     ToolRuns().Start(QStringLiteral("mkvpropedit"), {file}, this,
//         [mtx, file](TToolRunControl &run) { run.Bind(*mtx); mtx->SaveChapsTags(file, xml, {}); },
//         [this, mtx](const TToolRunEnd &end) { ... mtx->ErrorText ... });
//
// The work must not touch what the window's thread changes meanwhile: it gets copies, or a runner
// (TMTX) that only it uses until the end. No window code here: the shell shows the list.
#include "ConfirmUnguarded.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TMTX;
class TToolRun;
class TToolRunWorker;
class TWorkerThread;

// How a run ended, for what follows it.
struct TToolRunEnd
{
    // Stop (the user's, the program's end or the bound) ended it: the tool was killed.
    bool Stopped = false;
    // The bound of the run (TToolRuns::Start's boundMs) ended it.
    bool TimedOut = false;
    // An exception ended the work; empty otherwise.
    QString FailureText;
};

// What the work gets on the worker thread.
class TToolRunControl
{
public:
    TToolRunControl(TToolRunWorker &worker, TToolRun &run) : m_worker(worker), m_run(run) {}

    // The run's token: set, the runners kill their program.
    const std::atomic<bool> *CancelToken() const;
    bool Stopped() const;
    // Asks on the window's thread (its dialog keeps the window answering) and waits for the
    // answer; false without it once the run is stopped.
    bool Ask(std::function<bool()> question);
    // confirm, asked on the window's thread; empty stays empty.
    TConfirmUnguarded OnWindow(const TConfirmUnguarded &confirm);
    // Gives the runner this run's token and asks its ConfirmUnguarded on the window's thread.
    void Bind(TMTX &mtx);
    // A run over several files: what it works on now (the window shows it).
    void Now(const QString &tool, const QString &file);

private:
    TToolRunWorker &m_worker;
    TToolRun &m_run;
};

using TToolRunWork = std::function<void(TToolRunControl &run)>;
using TToolRunThen = std::function<void(const TToolRunEnd &end)>;

// One run. Lives on the window's thread from Start until what follows it has run.
class TToolRun : public QObject
{
    friend class TToolRunWorker;
    Q_OBJECT
public:
    // What runs now and on which file (a run over several files moves on).
    QString Tool() const;
    QString File() const;
    // Every file the run works on: no other action may start on them meanwhile.
    const QStringList &Files() const { return m_files; }
    QObject *Owner() const { return m_owner; }
    // Ends the tool (it is killed) and the rest of the work; what follows still runs.
    void Stop();
    bool StopRequested() const;
    bool Done() const { return m_done; }
    // How it ended; read once Done.
    const TToolRunEnd &End() const { return m_end; }

signals:
    // What runs changed (Now).
    void Changed();
    // What follows it has run (or was dropped with its owner). The run goes after this.
    void Finished();

private:
    friend class TToolRuns;
    friend class TToolRunControl;
    TToolRun(const QString &tool, const QStringList &files, QObject *owner, TToolRunThen then);
    void setNow(const QString &tool, const QString &file);
    void finish(bool runThen);

    mutable std::mutex m_mutex; // the tool and file: written by the worker, read here
    QString m_tool, m_file;
    const QStringList m_files;
    QPointer<QObject> m_owner;
    const bool m_hasOwner;
    TToolRunThen m_then;
    TWorkerThread *m_worker = nullptr; // until its Ended
    bool m_timedOut = false;
    bool m_done = false;
    TToolRunEnd m_end;
    // What the work wrote (TellFileWritten), told after what follows it: written by the worker,
    // read here once it has ended.
    QStringList m_told;
};

// The runs going on. One object for the program, on the window's thread.
class TToolRuns : public QObject
{
    Q_OBJECT
public:
    // Starts work on a thread of its own for tool on files (the first is shown); then runs on
    // this thread after it, while owner exists (nullptr: always). boundMs > 0 stops a run that
    // takes longer (TToolRunEnd::TimedOut). nullptr, nothing started, when a run holds one of the
    // files (Refusal says so).
    TToolRun *Start(const QString &tool, const QStringList &files, QObject *owner, TToolRunWork work,
                    TToolRunThen then, int boundMs = 0);
    // The same for a worker of a page's own (a long mkvmerge run with its log): not started yet,
    // started here as one of the runs, so that it is shown, offered Stop (its cancel) and asked
    // about at the close. nullptr, the worker not started (the caller's to delete), when a run
    // holds one of the files.
    TToolRun *StartWorker(const QString &tool, const QStringList &files, QObject *owner, TWorkerThread *worker,
                          TToolRunThen then);

    // Empty while no run works on one of files; else, in words, which tool does and that the
    // action was not started.
    QString Refusal(const QStringList &files) const;
    const QList<TToolRun *> &Runs() const { return m_runs; }
    bool Busy() const { return !m_runs.isEmpty(); }
    // What runs, one text a run: "mkvpropedit: film.mkv".
    QStringList RunTexts() const;
    // The runs of owner (a page, an editor).
    QList<TToolRun *> RunsOf(const QObject *owner) const;

    void StopAll();
    // Stops every run, waits until its tool has ended and runs what follows it now (the end of
    // the program: nothing is left for later).
    void StopAllAndFinish();
    // Before owner frees what its runs' work reads: stops them and waits for their end; what
    // follows them is dropped.
    void StopRunsOf(const QObject *owner);
    // The end of the program by a signal: every run stopped and waited for (its work puts back
    // what the tool changed, its hand-over files go with it); what follows is dropped, as no
    // one is left to read it.
    void StopAllAndDrop();

signals:
    // A run started, ended or moved on.
    void RunsChanged();

private:
    friend class TToolRun;
    TToolRun *startRun(TToolRun *run, TWorkerThread *worker, int boundMs);
    void stopAndWait(TToolRun *run);
    void stopWaitAndFinish(QList<TToolRun *> runs, bool runThen); // a copy: finish takes each off the list
    QList<TToolRun *> m_runs;
};

TToolRuns &ToolRuns();

// The common run: one operation of a runner on file. mtx is set up here (its ConfirmUnguarded,
// the hand-over files it writes); op gets it bound (Bind) on the run's thread and answers whether
// the tool did its work; then gets it back here with that answer. nullptr as Start.
using TMTXOperation = std::function<bool(TMTX &mtx)>;
using TMTXThen = std::function<void(TMTX &mtx, bool ok, const TToolRunEnd &end)>;
TToolRun *StartMTX(const QString &tool, const QString &file, QObject *owner, std::shared_ptr<TMTX> mtx, TMTXOperation op,
                   TMTXThen then, int boundMs = 0);
