#pragma once
// The linking page's reader: one run reads the source files into the page's job on a worker
// thread (a folder, a list of files, or a saved menu) and reports the cluster scans and its end
// to the page's thread.
//
// The page keeps the job alive while the reader runs and nothing else touches it meanwhile; a
// reset cancels the reader and waits for it before the job goes (cancel, then wait: the scan
// may be deep inside a file). A cancelled reader posts no hand-over; what it posted before is
// dropped by the page, which only takes calls from its current reader.
#include "base/WorkerThread.h"
#include "mktools/LinkingPage.h"

#include <QString>
#include <QStringList>

// The page as the reader sees it; every call runs on the page's thread.
class IMenuReaderPage
{
public:
    virtual ~IMenuReaderPage() = default;
    // A warning-coloured status line of the cluster scan.
    virtual void ShowReaderStatus(const class TMenuThread *reader, const QString &text) = 0;
    // The reading ended and was not cancelled (ReadResult tells how).
    virtual void ReadFinished(const class TMenuThread *reader) = 0;
};

class TMenuThread : public TWorkerThread
{
public:
    // The page must outlive the posted calls: it is the receiver (or owns it).
    TMenuThread(IMenuReaderPage *page, QObject *receiver);

    // ---- set before start(), read by the run -----------------------------------------------
    TMatroskaLinking *Job = nullptr;
    bool SourceIsMenuConfig = false;
    bool SourceIsFileList = false;
    QStringList SourceFiles;
    QString SourceFolder;
    bool OwnReader = true;           // setting "mVMatroskaParser"
    bool ReportClusters = false;     // setting "VidTimes_Clusters"
    // Runs on the worker thread at each cluster report, before the cancel flag is looked at
    // (tests hold the scan there).
    std::function<void(qint32 count)> OnClusterReport;

    // ---- the run's state (worker thread; read after Ended) ---------------------------------
    qint32 ClusterCount = 0;
    QString CurrentFile;
    bool ReadResult = false;

protected:
    void Work() override;

private:
    IMenuReaderPage *m_page;
};
