/*
 * Runs mkvmerge for the multi-MKV page on a worker thread and turns its output and exit codes into
 * log lines and a final report. Work picks the split of a job's editions or the join of a folder,
 * and both end in runOptions, which streams the output and records the exit code. WorkDone then
 * posts the one closing call to the page. m_errorText is shared by these steps: it must be filled
 * before Log is called with mltErrorText, because that log line is its content.
 */
#include "MultiMkvWorker.h"

#include "base/Texts.h"

#include <QDir>
#include <QRegularExpression>

TMultiMkvPageSettings &MultiMkvPageSettings()
{
    static TMultiMkvPageSettings settings;
    return settings;
}

QString MKVLogTaskText(TMKVLogTask task)
{
    // mltErrorText has no fixed text, since Log puts m_errorText in its place.
    switch (task) {
    case mltEditionProcess: return LangDialogText(244);
    case mltSplitStart: return LangDialogText(245);
    case mltMKVjoin: return LangDialogText(246);
    case mltMKVFile: return LangDialogText(131);
    case mltMKVFileError: return LangDialogText(141);
    case mltErrorText: return QString();
    case mltExtract: return LangDialogText(247);
    case mltAddChaps: return LangDialogText(248);
    case mltSegsExtract: return LangDialogText(249);
    }
    return QString();
}

QString MultiMkvProgressText(const QString &chunk)
{
    // mkvmerge ends its progress lines with "\r" on some outputs and "\n" on others.
    QString text = chunk;
    // A "\r\n" pair becomes two breaks here; the blank line this leaves at the end is dropped by
    // the loop below.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return QString();
    const QString last = lines.last().trimmed();
    // Its GUI mode gives the bare figure, said in the window's words.
    const QString mark = QStringLiteral("#GUI#progress ");
    if (last.startsWith(mark))
        return OwnText(QStringLiteral("Progress: %1")).arg(last.mid(mark.size()).trimmed());
    // A plain "Progress: 42% " gives "Progress: 42%". Only the last non-blank line counts, so a
    // percentage followed by a line of other text gives an empty result.
    const int percent = last.indexOf(QLatin1Char('%'));
    return percent < 0 ? QString() : last.left(percent + 1);
}

TMT_MultiMKVThread::TMT_MultiMKVThread(IMultiMKVWorkerPage *page, QObject *receiver)
    : TWorkerThread(nullptr), m_page(page)
{
    SetReceiver(receiver);
}

void TMT_MultiMKVThread::Work()
{
    if (SplitTask)
        ProcessEditions();
    else
        RunJoin();
}

void TMT_MultiMKVThread::WorkDone()
{
    // Posted calls run later on the page's thread, so they capture the page pointer and copies of
    // the values and need nothing of the worker.
    IMultiMKVWorkerPage *page = m_page;
    // An exception ended the run: its text is the error text.
    if (!FailureText().isEmpty())
        m_errorText = FailureText();
    if (SplitTask) {
        if (!FailureText().isEmpty())
            Log(mltErrorText);
        // An exception's text goes before a rename failure. Failures of single editions are not
        // passed on here, as they have already been logged when they happened.
        Post([page, failure = FailureText().isEmpty() ? m_renameFailure : FailureText()] { page->SplitFinished(failure); });
        return;
    }
    const int code = m_exitCode;
    Post([page, code, why = m_errorText] { page->JoinFinished(code, why); });
}

void TMT_MultiMKVThread::Log(TMKVLogTask task, const QString &extra, bool replaceLast)
{
    const QString line = (task == mltErrorText ? m_errorText : MKVLogTaskText(task)) + extra;
    IMultiMKVWorkerPage *page = m_page;
    if (replaceLast)
        Post([page, line] { page->ReplaceLastLogLine(line); });
    else
        Post([page, line] { page->AddLogLine(line); });
}

// Runs mkvmerge once and returns its exit code. m_output grows over the runs of one worker and is
// not cleared between editions, while m_exitCode holds the latest code only.
int TMT_MultiMKVThread::runOptions(const QString &optionsFile, const TSaveOver &outputOver)
{
    IMultiMKVWorkerPage *page = m_page;
    const bool split = SplitTask;
    QString error;
    const int code = RunMkvMergeOptions(optionsFile, CancelToken(), [this, page, split](const QString &piece) {
        if (piece.isEmpty())
            return;
        m_output += piece;
        Post([page, piece, split] { page->ShowOutput(piece, split); });
    }, error, outputOver);
    m_exitCode = code;
    // mkvmerge ends with 0 when all went well, 1 with warnings and 2 on an error; a negative code
    // means it gave no usable exit. A cancelled run leaves m_errorText as it was, so that a cancel
    // is not reported as a failure.
    if ((code < 0 || code >= 2) && !Cancelled())
        m_errorText = error;
    return code;
}

bool TMT_MultiMKVThread::RunMkvMerge(bool join, const TMultiEdition &edition)
{
    // Cleared first, so that the reason of an earlier edition is not logged for this one.
    m_errorText.clear();
    Log(join ? mltMKVjoin : mltSplitStart);
    const QString options = join ? TMultiMKV::JoinOptionsFile(edition) : TMultiMKV::SplitOptionsFile(edition);
    const int code = runOptions(options);
    // A cancel returns before the switch, so no result line is logged for it.
    if (Cancelled())
        return false;
    // The first pass of a split-and-join yields segments and is logged as such; its second pass,
    // with join true, yields the finished file.
    const bool segments = edition.Task == mstSplitSegs || (edition.Task == mstSplitAndJoin && !join);
    const TMKVLogTask done = segments ? mltSegsExtract : mltMKVFile;
    switch (code) {
    case 0: Log(done); return true;
    case 1: Log(done, QStringLiteral("  --->   ") + LangDialogText(170)); return true;
    default:
        // Refused, could not start or crashed: say why rather than nothing.
        Log(mltMKVFileError);
        if (!m_errorText.isEmpty())
            Log(mltErrorText);
        return false;
    }
}

void TMT_MultiMKVThread::ProcessEditions()
{
    if (Cancelled() || !Job)
        return;
    TMultiMKV &job = *Job;
    // Asked in the window while this run waits; a cancel ends the wait with no.
    IMultiMKVWorkerPage *page = m_page;
    // The outer lambda may use this because it runs on the worker, which waits in AskOwner; the
    // inner one runs for the page and takes copies.
    const TConfirmUnguarded confirmUnguarded = [this, page](const QString &file, const QString &why) {
        return AskOwner([page, file, why] { return page->ConfirmUnguarded(file, why); });
    };
    for (int i = 0; i < job.EditionCount(); ++i) {
        // A cancel inside RunMkvMerge only makes it return false and the loop continue, so this
        // check is what ends the run.
        if (Cancelled())
            return;
        const TMultiEdition &edition = *job.GetEdition(i);
        if (!edition.Selected)
            continue;
        Log(mltEditionProcess, QStringLiteral(" ") + QString::number(i + 1) + QLatin1Char('\n') + LangDialogText(250) +
                                   QStringLiteral(": ") + edition.SplitMap);
        // The edition is logged even when its split map is empty, but nothing is run for it.
        if (edition.SplitMap.isEmpty())
            continue;
        if (!RunMkvMerge(false, edition))
            continue;
        if (edition.Task == mstSplitAddChapters) {
            Log(mltAddChaps);
            if (!InsertEditionChapters(job, edition, CancelToken(), confirmUnguarded, m_errorText)) {
                Log(mltErrorText);
                continue;
            }
        } else if (edition.Task == mstSplitAndJoin) {
            // The join comes only after a split that succeeded, since it works on what that split
            // wrote. A failure leaves this edition and goes on with the next.
            if (!RunMkvMerge(true, edition))
                continue;
        }
        if (job.SplitOption == msoEditions)
            Log(mltExtract);
    }
    // Renaming is done once for the whole job, after the last edition. Its error is stored twice:
    // m_errorText feeds the log line, m_renameFailure survives for WorkDone.
    if (!Cancelled() && (job.SplitOption == msoSegments || job.SplitOption == msoSegmentsFull)
        && !job.RenameSegmentFiles()) {
        m_errorText = job.ErrorText;
        m_renameFailure = job.ErrorText;
        Log(mltErrorText);
    }
}

// Logs nothing itself: the exit code and the error text reach the page through WorkDone.
void TMT_MultiMKVThread::RunJoin()
{
    m_errorText.clear();
    QString folder = JoinFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    runOptions(folder + QStringLiteral("mtxOptionsJoin.json"), JoinOver);
}
