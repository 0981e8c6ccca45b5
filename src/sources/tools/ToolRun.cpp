/*
 * Carries a tool's work from the window's thread to a worker and its result back. Start and
 * StartWorker refuse a file that is already held, then startRun lists the run and starts its
 * thread. The work reaches the window only through TToolRunControl, which sends questions and
 * progress over the worker. Ended, or a forced stop, leads to finish, which takes the run off the
 * list, calls what follows, tells the written files and lets the run go. The tool and file names
 * are shared between both threads under a mutex.
 */
#include "ToolRun.h"

#include "MKVToolNix.h"
#include "base/FileCommit.h"
#include "base/Texts.h"
#include "base/WorkerThread.h"
#include "sources/TabStamp.h"

#include <QFileInfo>
#include <QTimer>

class TToolRunWorker : public TWorkerThread
{
public:
    TToolRunWorker(TToolRun &run, TToolRunWork work) : m_run(run), m_work(std::move(work)) {}

    bool AskWindow(std::function<bool()> question) { return AskOwner(std::move(question)); }
    void PostWindow(std::function<void()> fn) { Post(std::move(fn)); }

protected:
    void Work() override
    {
        // The files the work wrote are told once what follows it has run (finish).
        struct TKeep
        {
            explicit TKeep(QStringList &told) { KeepFileWrittenTells(&told); }
            ~TKeep() { KeepFileWrittenTells(nullptr); }
        } keep(m_run.m_told);
        TToolRunControl control(*this, m_run);
        m_work(control);
        // What the work held goes here, before the end is handed over: a runner the window no
        // longer holds ends with its thread (its temporary folder gone before what follows runs).
        m_work = nullptr;
    }

private:
    // The run outlives this thread: it goes only after the worker's Ended, or after a wait.
    TToolRun &m_run;
    TToolRunWork m_work;
};

// ---- the control --------------------------------------------------------------------------------

const std::atomic<bool> *TToolRunControl::CancelToken() const { return m_worker.CancelToken(); }

bool TToolRunControl::Stopped() const { return m_worker.Cancelled(); }

bool TToolRunControl::Ask(std::function<bool()> question) { return m_worker.AskWindow(std::move(question)); }

// The returned function keeps a pointer to this control, which lives on the stack of Work, so it
// may be called only while the work runs.
TConfirmUnguarded TToolRunControl::OnWindow(const TConfirmUnguarded &confirm)
{
    if (!confirm)
        return {};
    return [this, confirm](const QString &file, const QString &why) {
        return Ask([confirm, file, why] { return confirm(file, why); });
    };
}

// Meant for one call per runner: a second would wrap the already wrapped question again.
void TToolRunControl::Bind(TMTX &mtx)
{
    mtx.CancelToken = CancelToken();
    mtx.ConfirmUnguarded = OnWindow(mtx.ConfirmUnguarded);
}

void TToolRunControl::Now(const QString &tool, const QString &file)
{
    // The names are stored before the signal is posted, so a slot of Changed reads these names or
    // newer ones.
    m_run.setNow(tool, file);
    TToolRun *run = &m_run;
    m_worker.PostWindow([run] { emit run->Changed(); });
}

// ---- one run ------------------------------------------------------------------------------------

TToolRun::TToolRun(const QString &tool, const QStringList &files, QObject *owner, TToolRunThen then)
    : m_tool(tool), m_file(files.value(0)), m_files(files), m_owner(owner), m_hasOwner(owner != nullptr),
      m_then(std::move(then))
{
}

// Returns a copy made under the lock, as the worker may change the name at any moment through
// setNow.
QString TToolRun::Tool() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tool;
}

QString TToolRun::File() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file;
}

void TToolRun::setNow(const QString &tool, const QString &file)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tool = tool;
    m_file = file;
}

// Only asks for the end and returns at once; after finish there is no worker and the call does
// nothing.
void TToolRun::Stop()
{
    if (m_worker)
        m_worker->RequestCancel();
}

// Once finish has dropped the worker, the answer comes from the stored end.
bool TToolRun::StopRequested() const { return m_worker ? m_worker->Cancelled() : m_end.Stopped; }

// Reached from Ended and from stopWaitAndFinish. Whichever comes second finds m_done set and
// returns, so what follows runs at most once.
void TToolRun::finish(bool runThen)
{
    if (m_done)
        return;
    m_done = true;
    TToolRunEnd end;
    if (m_worker) {
        end.Stopped = m_worker->Cancelled();
        end.FailureText = m_worker->FailureText();
        m_worker = nullptr;
    }
    end.TimedOut = m_timedOut;
    m_end = end;
    TToolRuns &runs = ToolRuns();
    runs.m_runs.removeOne(this);
    // Off the list first: what follows may start the next run on the same file.
    TToolRunThen then = std::move(m_then);
    // A moved-from std::function has no specified content, so it is emptied explicitly.
    m_then = nullptr;
    // The window stops saying that the tool works before what follows shows its result.
    emit runs.RunsChanged();
    // m_owner turns null when its object is deleted; m_hasOwner tells that case, where what
    // follows is dropped, from a run started without an owner, where it is called.
    if (runThen && then && (!m_hasOwner || m_owner))
        then(end);
    // Frees what the callback captured before the written files are told.
    then = nullptr;
    for (const QString &file : std::as_const(m_told))
        TellFileWritten(file);
    emit runs.RunsChanged();
    emit Finished();
    // Deleted later, not here: callers up the stack, such as stopWaitAndFinish, may still hold
    // this run.
    deleteLater();
}

// ---- the runs -----------------------------------------------------------------------------------

TToolRuns &ToolRuns()
{
    static TToolRuns runs;
    return runs;
}

TToolRun *TToolRuns::Start(const QString &tool, const QStringList &files, QObject *owner, TToolRunWork work,
                           TToolRunThen then, int boundMs)
{
    if (!Refusal(files).isEmpty())
        return nullptr;
    auto *run = new TToolRun(tool, files, owner, std::move(then));
    auto *worker = new TToolRunWorker(*run, std::move(work));
    worker->SetReceiver(run);
    return startRun(run, worker, boundMs);
}

TToolRun *TToolRuns::StartWorker(const QString &tool, const QStringList &files, QObject *owner, TWorkerThread *worker,
                                 TToolRunThen then)
{
    if (!worker || !Refusal(files).isEmpty())
        return nullptr;
    return startRun(new TToolRun(tool, files, owner, std::move(then)), worker, 0);
}

TToolRun *TToolRuns::startRun(TToolRun *run, TWorkerThread *worker, int boundMs)
{
    run->m_worker = worker;
    // Connected before the worker starts, so that even very short work cannot end unnoticed.
    connect(worker, &TWorkerThread::Ended, run, [run] { run->finish(true); });
    if (boundMs > 0) {
        auto *bound = new QTimer(run);
        bound->setSingleShot(true);
        connect(bound, &QTimer::timeout, run, [run] {
            // A run that is done or already stopped does not count as timed out. With a bound of
            // 5000, a user's Stop at 4900 ms leaves TimedOut false even if the tool ends at 5100
            // ms.
            if (run->m_done || run->StopRequested())
                return;
            run->m_timedOut = true;
            run->Stop();
        });
        bound->start(boundMs);
    }
    m_runs.append(run);
    worker->start();
    emit RunsChanged();
    return run;
}

QString TToolRuns::Refusal(const QStringList &files) const
{
    // Compares each held file with each asked one, not just the file shown now: a run over a.mkv
    // and b.mkv that is at a.mkv still refuses b.mkv. An empty list is never refused.
    for (const TToolRun *run : m_runs)
        for (const QString &held : run->Files())
            for (const QString &file : files)
                if (SameFile(held, file))
                    return OwnText(QStringLiteral("%1 is still working on \"%2\": nothing else is started on it until it has ended or is stopped."))
                        .arg(run->Tool(), QFileInfo(held).fileName());
    return {};
}

QStringList TToolRuns::RunTexts() const
{
    QStringList texts;
    for (const TToolRun *run : m_runs) {
        const QString file = run->File();
        texts << (file.isEmpty() ? run->Tool() : run->Tool() + QStringLiteral(": ") + QFileInfo(file).fileName());
    }
    return texts;
}

// A null owner finds nothing, though runs without an owner also have a null Owner();
// StopRunsOf(nullptr) therefore stops none of them.
QList<TToolRun *> TToolRuns::RunsOf(const QObject *owner) const
{
    QList<TToolRun *> found;
    for (TToolRun *run : m_runs)
        if (owner && run->Owner() == owner)
            found << run;
    return found;
}

void TToolRuns::StopAll()
{
    for (TToolRun *run : m_runs)
        run->Stop();
}

void TToolRuns::stopAndWait(TToolRun *run)
{
    if (run->m_worker)
        run->m_worker->CancelAndWait();
}

// All runs are asked to stop before the first wait, so their tools end side by side: three that
// need 2 seconds each take about 2 seconds together, not 6. Blocks the calling thread meanwhile.
void TToolRuns::stopWaitAndFinish(QList<TToolRun *> runs, bool runThen)
{
    for (TToolRun *run : runs)
        run->Stop();
    for (TToolRun *run : runs) {
        stopAndWait(run);
        run->finish(runThen);
    }
}

void TToolRuns::StopAllAndFinish() { stopWaitAndFinish(m_runs, true); }

void TToolRuns::StopAllAndDrop() { stopWaitAndFinish(m_runs, false); }

void TToolRuns::StopRunsOf(const QObject *owner) { stopWaitAndFinish(RunsOf(owner), false); }

TToolRun *StartMTX(const QString &tool, const QString &file, QObject *owner, std::shared_ptr<TMTX> mtx, TMTXOperation op,
                   TMTXThen then, int boundMs)
{
    // Shared by both callbacks: the worker writes it and the window's thread reads it after the
    // work has ended. It stays false when op throws. The shared mtx likewise keeps the runner
    // alive until what follows has used it.
    auto ok = std::make_shared<bool>(false);
    return ToolRuns().Start(
        tool, {file}, owner,
        [mtx, ok, op = std::move(op)](TToolRunControl &run) {
            run.Bind(*mtx);
            *ok = op(*mtx);
        },
        [mtx, ok, then = std::move(then)](const TToolRunEnd &end) { then(*mtx, *ok, end); }, boundMs);
}
