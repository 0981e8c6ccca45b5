#pragma once
// Runs DGIndexNV on a worker thread so the window stays responsive while a video is indexed.
// The thread frees itself when done. OnOutput (after every piece of output, with LastLine set)
// and OnFinished (after a run that was started) run on the thread that made the object; the
// worker does not wait for them. A handler may cancel the run (RequestCancel), which kills
// DGIndexNV at the next pass.
#include "base/WorkerThread.h"

#include <QString>
#include <QStringList>

#include <functional>

void SetDGIndexNVFolder(const QString &folder);
QString DGIndexNVFolder();

class TDGIndexNVThread;
using TDGISynch = std::function<void(TDGIndexNVThread *dgiThread)>;

class TDGIndexNVThread : public TWorkerThread
{
    Q_OBJECT
public:
    // The thread runs once start() is called.
    explicit TDGIndexNVThread(QObject *parent = nullptr);
    ~TDGIndexNVThread() override;

    // DGIndexNV's arguments, filled before start().
    QStringList &Parameters() { return m_parameters; }
    // The cut-and-join dialog's run: the index file in the work folder, "-i" with the video
    // files as they stand (quoted and joined by ","), and "-h" (hidden) or "-e" (exit when done).
    void SetCutJoinRun(const QString &videoFiles, const QString &workFolder, bool hidden);
    QString IndexFile;
    // The last line of the latest piece; set on the owner's thread just before OnOutput.
    QString LastLine;
    // The whole output and, when DGIndexNV could not be started, the reason; complete when
    // OnFinished runs.
    QString Output;
    QString ErrorText;
    TDGISynch OnFinished;
    TDGISynch OnOutput;

    // The last line of a piece of output, "0" for "Project".
    static QString LastLineOf(const QString &piece);

protected:
    void Work() override;
    void WorkDone() override;

private:
    QStringList m_parameters;
};
