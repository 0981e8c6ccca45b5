#pragma once
// The multi-MKV page's mkvmerge runs on a worker thread: the split of the selected editions of
// a job (with the chapter insert or the join each edition's plan asks for) or the join of a
// folder whose options the join plan wrote.
//
// The worker shares the job with the page (a shared pointer), so the page may reset or replace
// its own job while a split runs without the worker losing it; the page still keeps its
// start, reset, restore and create actions off while a split runs so that no two runs work on
// one job. Everything the window shows goes through IMultiMKVWorkerPage, posted to the page's
// thread.
#include "base/WorkerThread.h"
#include "mktools/MultiMkvJob.h"

#include <QString>

#include <memory>

// The page's settings (section "Matroska_MultiMKV"); main thread only.
struct TMultiMkvPageSettings
{
    QString PathMkFile;
    bool LoadChapTagsToEditor = true;
    bool ManuallySplitMux = false;
};
TMultiMkvPageSettings &MultiMkvPageSettings();

// The texts of the worker's log lines.
enum TMKVLogTask {
    mltEditionProcess,
    mltSplitStart,
    mltMKVjoin,
    mltMKVFile,
    mltMKVFileError,
    mltErrorText,
    mltExtract,
    mltAddChaps,
    mltSegsExtract,
};
QString MKVLogTaskText(TMKVLogTask task);

// The progress shown for a piece of mkvmerge output: of its GUI mode's progress line, "Progress:"
// and its figure in the window's language; of a plain last line, the line up to and including
// its first "%"; empty when the last line holds none.
QString MultiMkvProgressText(const QString &chunk);

// The page as the worker sees it; every call runs on the page's thread.
class IMultiMKVWorkerPage
{
public:
    virtual ~IMultiMKVWorkerPage() = default;
    virtual void AddLogLine(const QString &line) = 0;
    virtual void ReplaceLastLogLine(const QString &line) = 0;
    // A piece of mkvmerge output; splitTask tells where its progress goes.
    virtual void ShowOutput(const QString &chunk, bool splitTask) = 0;
    // A folder join ended with this mkvmerge exit code (-1: it did not run or was cancelled);
    // why: what went wrong (mkvmerge's reason), empty after a run that ended well or was cancelled.
    virtual void JoinFinished(int exitCode, const QString &why) = 0;
    // A split run ended (also when cancelled); failure: the message of an exception that ended
    // it (logged already).
    virtual void SplitFinished(const QString &failure) {}
    // Before mkvpropedit puts an edition's chapters into an output of which nothing could be
    // kept to put it back: true writes anyway (the worker waits for the answer).
    virtual bool ConfirmUnguarded(const QString &file, const QString &why) = 0;
};

// No signals of its own: the base's Ended is the only one.
class TMT_MultiMKVThread : public TWorkerThread
{
public:
    // The page must outlive the posted calls: it is the receiver (or owns it).
    TMT_MultiMKVThread(IMultiMKVWorkerPage *page, QObject *receiver);

    // Split task: the job's selected editions; otherwise the folder join.
    std::shared_ptr<TMultiMKV> Job;
    bool SplitTask = false;
    QString JoinFolder;
    // The join's output as the question about it saw it.
    TSaveOver JoinOver;

    int ExitCode() const { return m_exitCode; }
    QString AccumulatedOutput() const { return m_output; }

protected:
    void Work() override;
    void WorkDone() override;

private:
    void ProcessEditions();
    void RunJoin();
    bool RunMkvMerge(bool join, const TMultiEdition &edition);
    int runOptions(const QString &optionsFile, const TSaveOver &outputOver = {});
    void Log(TMKVLogTask task, const QString &extra = QString(), bool replaceLast = false);

    IMultiMKVWorkerPage *m_page;
    QString m_output;
    QString m_errorText;
    // Segments that kept their extracted names: the end of the split says so.
    QString m_renameFailure;
    int m_exitCode = -1;
};
