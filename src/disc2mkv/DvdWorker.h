#pragma once
// The DVD page's long work on a worker thread: one-click conversion, the batch steps (demux one
// title or menu, mux it, mux every ready item, joining cut parts), the multi-title demux and
// mux, and the job files of each item. The page builds the scan, sets the run's fields, starts
// the worker and leaves the scan alone until the end notification; a Reset or closing the page
// cancels the worker and waits for it before the scan is freed.
//
// Everything the window shows goes through IDVD2mkvWorkerPage on the page's thread; the worker
// posts and goes on. Results that the window keeps (chapters and tags for the editors) are
// copies made on the worker.
#include "base/WorkerThread.h"
#include "disc2mkv/DiscLog.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/DvdTitleData.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class TMkChapters;
class TMkTags;
class TPgcDemuxRun;

// What the page's end handlers learn of a run.
struct TDVDRunResult
{
    bool DemuxSuccess = false; // batch demux, multi-title demux
    // mux single, multi-title mux; the one-click run: every ticked title made its MKV
    bool MuxSuccess = false;
    bool Cancelled = false;
    QString FailureText;       // an exception that ended the run
};

// The page as the DVD worker sees it. Every call runs on the page's thread.
class IDVD2mkvWorkerPage
{
public:
    virtual ~IDVD2mkvWorkerPage() = default;
    // A log line, already stamped "hh:mm:ss> ".
    virtual void AppendLogText(const QString &line) = 0;
    // A piece of mkvmerge's output (one line of the mkvmerge log).
    virtual void ShowMkvMergeOutput(const QString &text) {}
    // BDSup2Sub's whole output of one run (framed by the page).
    virtual void ShowBDSup2SubOutput(const QString &text) {}
    // Chapters or tags written for an item, to open in a new editor tab: the copy, the tab's
    // file label (the written file) and the caption used unless the user names tabs. The page
    // logs that they were loaded once the tab is there.
    virtual void LoadChaptersIntoEditor(std::shared_ptr<TMkChapters> chapters, const QString &fileLabel,
                                        const QString &caption) {}
    virtual void LoadTagsIntoEditor(std::shared_ptr<TMkTags> tags, const QString &fileLabel,
                                    const QString &caption) {}
    // The batch mux has muxed one ready item: the page lowers its batch count.
    virtual void BatchItemMuxed() {}
    // Before mkvmerge replaces files that exist and that this run did not make (their paths):
    // true replaces them. Asked while the run waits.
    virtual bool ConfirmReplace(const QStringList &files) { return false; }
    // Before files of the user's in a work folder (their names in it) go with the folder's own
    // files: true removes them. Asked while the run waits.
    virtual bool ConfirmRemoveWorkFiles(const QString &folder, const QStringList &files) { return false; }
    // Opens a written job file with the desktop's default handler.
    virtual void OpenDocument(const QString &file) {}
    // A subtitle edit made a forced-only VobSub (its ".idx" file): the page adds it as an
    // external subtitle right before the edited track and its node.
    virtual void InsertEditedSubtitle(const void *editNode, TDataSubPic *edited, const QString &indexFile) {}
    // End handlers, by run.
    virtual void RunFinished(const TDVDRunResult &result) {}
    virtual void BatchDemuxFinished(const TDVDRunResult &result) {}
    virtual void MultiDemuxFinished(const TDVDRunResult &result) {}
    virtual void BatchFinished(const TDVDRunResult &result) {}
};

// The page's settings and options a run works with; taken when the worker is made.
struct TDVDWorkerOptions
{
    TDisc2mkvSettings Disc = Disc2mkvSettings();
    TDVD2mkvSettings Dvd = DVD2mkvSettings();
    QString Language;                 // the program's language (mkvmerge's interface language)
    QString TargetFolder;             // empty: the scan's target folder
    bool FileNameAsSubFolder = false;
    bool PgcDemuxModFound = false;
    bool PgcDemuxShowGUI = false;
    QString DummyIdxFile;
    QString DummySubFile;
};

// No signals of its own (no moc): the base's Ended is the only one.
class TDVD2mkvThread : public TWorkerThread
{
public:
    // page and receiver live on the starting thread and outlive the run; dvd is the page's scan.
    TDVD2mkvThread(IDVD2mkvWorkerPage *page, TDVD2mkv *dvd, QObject *receiver = nullptr);
    ~TDVD2mkvThread() override;

    TDVDWorkerOptions Options;

    // --- the run, set by the page before start() (see the table of runs) ---
    TIFO_Data *IFO = nullptr;
    TTitle_Data *Title = nullptr;
    bool TitleFlag = false;           // the item is Title (else Menu)
    TMenu_Data *Menu = nullptr;
    TBatchModeTask BatchTask = bmtDemux;
    bool MultiDemux = false;          // the multi-title run demuxes (else it muxes)
    // A subtitle edit: the VobSub file to edit (".sub" of a converted track, ".idx" of an
    // added one), the page's node of the track (handed back untouched) and the track.
    bool SubtitleEdit = false;
    QString EditFile;
    const void *EditNode = nullptr;
    TDataSubPic *EditedSubtitle = nullptr;

    // The scan stays alive while the run may read it: a Reset drops the page's hold and goes on
    // without waiting, the cancelled run lets go of it when it is freed after its end.
    std::shared_ptr<TDVD2mkv> ScanHold;
    // Tests only: runs on the worker when a log step is about to read the item.
    std::function<void(TLogTask)> BeforeLogStep;

    // mkvmerge's exit code of the last run; -1 before one ended.
    int ExitCode() const { return m_exitCode; }

protected:
    void Work() override;
    void WorkDone() override;

private:
    enum class TEnd { None, Run, BatchDemux, MultiDemux, Batch };

    void RunOneClick();
    void RunBatchDemux();
    void RunMuxSingle();
    void RunMuxBatch();
    void RunMultiDemux();
    void RunMultiMux();
    void RunSubtitleEdit();

    struct TMuxOutcome
    {
        bool Done = false;    // muxed (or left to the user)
        bool MkvMerged = false; // the first mkvmerge run succeeded
    };
    // Job files of the current item and its mux. withQP: a title gets a QP file; batch: the
    // cut times go into it and cut parts get their join files.
    TMuxOutcome JobFilesAndMux(bool oneClick, bool withQP, bool batch);
    bool RunMkvMerge(bool join, bool keepFolder);
    // PgcDemux for the item and the reading of its log (a title's, or a menu's); a failure the
    // steps left unsaid is logged in words.
    bool Demux(TPgcDemuxRun &demux, bool menu);
    // The item's chapter file; a file that could not be written is logged with the reason.
    bool WriteChapters(bool menu);

    void AddLogStep(TLogTask step, const QString &param = QString());
    // A step of the run in a work folder, its record's failures logged (each once).
    TWorkFolderStep Step(const QString &folder);
    void SayRecordFailure(const QString &text);
    std::unique_ptr<TPgcDemuxRun> NewDemuxRun() const;
    QString ItemWorkFolder() const;
    QString ItemOutputName() const;
    void LoadChaptersIntoEditor(const TMkChapters *chapters);
    void LoadTagsIntoEditor(const TMkTags *tags);
    TDVDRunResult Result() const;

    IDVD2mkvWorkerPage *m_page;
    TDVD2mkv *m_dvd;
    TEnd m_end = TEnd::None;
    bool m_demuxSuccess = false;
    bool m_muxSuccess = false;
    int m_exitCode = -1;
    QStringList m_outputs, m_joinOutputs; // what the item's two options files make mkvmerge write
    TOwnFiles m_made;                      // the files this run's mkvmerge made
    QSet<QString> m_recordFailures;        // said so far
};
