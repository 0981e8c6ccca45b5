/*
 * Runs one reading of the job on the worker thread and passes its progress to the page. Work lends
 * the job its cancel token and handlers, picks the source (a menu configuration before a file list
 * before a folder), then takes them back before it posts the end.
 */
#include "LinkingReader.h"

TMenuThread::TMenuThread(IMenuReaderPage *page, QObject *receiver) : TWorkerThread(nullptr), m_page(page)
{
    SetReceiver(receiver);
}

void TMenuThread::Work()
{
    if (!Job)
        return;
    IMenuReaderPage *page = m_page;
    Job->CancelToken = const_cast<std::atomic<bool> *>(CancelToken());
    if (ReportClusters) {
        Job->OnFile = [this, page](const QString &name, bool &cancel) {
            cancel = Cancelled();
            CurrentFile = name;
            if (cancel)
                return;
            const QString text = ClusterFileStatus(name);
            // The text is captured by value: the call runs later on the page's thread, while this
            // thread may already have changed CurrentFile.
            Post([page, self = this, text] { page->ShowReaderStatus(self, text); });
        };
        Job->OnProgress = [this, page](qint32 count, bool &cancel) {
            if (OnClusterReport)
                OnClusterReport(count);
            cancel = Cancelled();
            ClusterCount = count;
            if (cancel)
                return;
            const QString text = ClusterProgressStatus(CurrentFile, count);
            Post([page, self = this, text] { page->ShowReaderStatus(self, text); });
        };
    }
    if (SourceIsMenuConfig) {
        ReadResult = !SourceFiles.isEmpty() && Job->ReadMenuConfig(SourceFiles.first());
    } else if (SourceIsFileList) {
        // A copy, because ReadFileList sorts the list it is given.
        QStringList files = SourceFiles;
        ReadResult = Job->ReadFileList(files, OwnReader);
    } else {
        ReadResult = Job->ReadFolder(SourceFolder, OwnReader);
    }
    // The handlers point at this run; the job outlives it.
    Job->OnFile = nullptr;
    Job->OnProgress = nullptr;
    Job->CancelToken = nullptr;
    if (Cancelled())
        return;
    Post([page, self = this] { page->ReadFinished(self); });
}
