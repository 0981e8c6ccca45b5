#pragma once
// The DVD page: source and target, the edit mode, the scan shown as the title tree, the track
// panel, the logs, and the runs of the DVD worker. The page owns the scan; while a worker runs
// it leaves the scan alone (the controls that could change it are disabled) and Reset or the
// page's end cancel the worker and wait for it before the scan is freed.
#include "disc2mkv/Disc2mkvInterface.h"
#include "disc2mkv/DvdPageRules.h"
#include "disc2mkv/DvdWorker.h"
#include "disc2mkv/ui/DiscPage.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class TDvdTitleTreeModel;
struct TIdentifyJSONContent;
struct TDvdNode;

// The cut-and-join dialog lives with another feature and plugs in here; the title profiles
// panel is the side window's. Tests put their own choices in place of the modal panel.
class TCutting_Join;
class TTitleProfile;
struct TDvdPageHooks
{
    // Opens the cut-and-join dialog for a title's settings (prepared by the page).
    std::function<void(TCutting_Join *cutting)> OpenCutting;
    // Shows the profiles with the reference made from the title (in add mode it is stored);
    // answers the chosen profile, none when the panel closed without a choice.
    std::function<const TTitleProfile *(std::unique_ptr<TTitleProfile> &reference, bool addMode)> ChooseTitleProfile;
    // The profile chosen last, none when there is none yet.
    std::function<const TTitleProfile *()> LastTitleProfile;
};
TDvdPageHooks &DvdPageHooks();

class TDVD2mkvEditor : public TDiscPage, public IDVD2mkvEditor, public IDVD2mkvWorkerPage
{
    Q_OBJECT
public:
    // page: TaS_D2m_DVD with the control bar and the info and log pages already on it.
    TDVD2mkvEditor(TTabSheet *page, TComponentRegistry &registry, QObject *parent = nullptr);
    ~TDVD2mkvEditor() override;

    // ---- IDVD2mkvEditor ---------------------------------------------------------------------
    void SelectTool() override { ShowStoredMode(); }
    void CreateMkv() override;
    void RunBatch() override;
    void CancelConversion() override;
    void PlayOrEditFile() override;
    void OpenCutting() override;
    void LoadEmptySubtitle() override;
    void LoadSubtitleFile(const QString &file, bool empty) override;
    void TitleProfileAction(int button) override;
    void SetSourcePath(const QString &path) override { TakeSourcePath(path); }
    void SetTargetPath(const QString &path) override { TakeTargetPath(path); }
    bool ConversionRunning() const override { return m_running; }
    void StartMultiEditionDemux() override;
    void ShowHelp(QObject *control) override;
    void HotkeyAction(QObject *sender, int key, int shift) override;

    // ---- the page -----------------------------------------------------------------------------
    void Start() override;
    void Reset() override;
    void ToggleCheckMark(TDvdNode *node);
    void ToggleBatchMark(TDvdNode *node);
    TDVD2mkv *Scan() const { return m_dvd.get(); }
    TDvdTitleTreeModel *Model() const { return m_model; }
    void SetUseMenus(bool on);
    void SetDummySubtitle(const QString &indexFile);
    // A subtitle file mkvmerge identified, as a track of item (empty: the empty subtitle).
    void InsertSubtitleFile(TDvdNode *item, const QString &file, const TIdentifyJSONContent &identify, bool empty);
    // Moves a track (batch) or title (multi, before the multi demux) to a new row.
    bool MoveNode(TDvdNode *node, int toRow);
    // Drag and drop of a node on a sibling; false when the drop is refused.
    bool CanDropNode(TDvdNode *node, TDvdNode *target, TDvdDropPos pos) const;
    bool DropNode(TDvdNode *node, TDvdNode *target, TDvdDropPos pos);
    // Starts a BDSup2Sub edit of the current subtitle track.
    void EditSubtitle();
    // Text favourites for the track name or edition name edit.
    void OpenTextFavorites(QLineEdit *edit);
    // The language label: left a new tag, right a tag from the chosen one, middle deletes the
    // chosen entry unless it is a favourite (a TMouseButton).
    void EditTrackLanguage(int button);
    // Asks for a language tag in place of the tag dialog (tests).
    std::function<QString(const QString &start)> AskLanguageTag;
    // The subtitle file to add; empty when the user cancelled. Unset: the window's open dialog
    // prepared for subtitles.
    std::function<QString()> AskSubtitleFile;

    // ---- IDVD2mkvWorkerPage -------------------------------------------------------------------
    void AppendLogText(const QString &line) override;
    void ShowMkvMergeOutput(const QString &text) override;
    void ShowBDSup2SubOutput(const QString &text) override;
    void LoadChaptersIntoEditor(std::shared_ptr<TMkChapters> chapters, const QString &fileLabel,
                                const QString &caption) override;
    void LoadTagsIntoEditor(std::shared_ptr<TMkTags> tags, const QString &fileLabel, const QString &caption) override;
    void BatchItemMuxed() override;
    bool ConfirmReplace(const QStringList &files) override;
    bool ConfirmRemoveWorkFiles(const QString &folder, const QStringList &files) override;
    void OpenDocument(const QString &file) override;
    void InsertEditedSubtitle(const void *editNode, TDataSubPic *edited, const QString &indexFile) override;
    void RunFinished(const TDVDRunResult &result) override;
    void BatchDemuxFinished(const TDVDRunResult &result) override;
    void MultiDemuxFinished(const TDVDRunResult &result) override;
    void BatchFinished(const TDVDRunResult &result) override;

    // Called for each worker made, before it starts (tests set their options here).
    std::function<void(TDVD2mkvThread *)> PrepareWorker;

private:
    void Build(TTabSheet *page, TComponentRegistry &registry);
    void BindSettings();
    void ApplyLayout() override;
    TDiscEditMode Mode() const override;
    void StoreMode(TDiscEditMode mode) override;
    void Log(const QString &text, bool clear = false) override;
    bool HasDisc() const override { return m_dvd != nullptr; }
    bool CheckExternalTools();
    void FillTitleTree();
    void PrepareOneClick();
    void FocusChanged() override;
    void ShowTrackPanel(bool on);
    void Refocus();
    void StartBatchDemux(TDvdNode *node);
    TDVD2mkvThread *NewWorker();
    void StartWorker(TDVD2mkvThread *worker);
    void StopWorker();
    void SetRunning(bool running) override;
    void WorkerEnded();
    // A demux that did not succeed: its end on the log and the status line.
    void DemuxFailedEnd(const TDVDRunResult &result);
    void ApplyPendingInserts();
    void SetOutputFileName() override;
    void SetOutputTitle() override;
    void SetEditionName() override;
    void SetTrackName();
    void SetTrackLanguage() override;
    void SetTrackDelay();
    void FillDelayVobIDs();
    void SetTrackDelayVobID();
    // The audio track whose delay the delay edit shows: the node's, or with a VobID entry the
    // one at the same place in that VobID's appended title.
    TDataAudio *DelayTarget(TDvdNode *n, int vobIndex) const;
    void SetTrackDefault() override;
    void SetTrackForced() override;
    void SetTrackCompression() override;
    TDvdNode *CurrentNode() const;
    bool TargetUsable(const QString &folder) const override;

    std::shared_ptr<TDVD2mkv> m_dvd; // shared with the runs that read it
    QPointer<TDVD2mkvThread> m_thread;
    int m_workersOut = 0; // started workers whose end has not come yet
    QPointer<TDVD2mkvThread> m_editThread;
    struct TPendingInsert
    {
        const void *Node;
        TDataSubPic *Track;
        QString IndexFile;
    };
    std::vector<TPendingInsert> m_pendingInserts;
    QString m_dummyIdx;
    QString m_dummySub;
    bool m_pgcDemuxFound = false;
    bool m_pgcDemuxModFound = false;
    bool m_useMenus = true;
    TDvdNode *m_demuxNode = nullptr;
    TDvdNode *m_delayIfoNode = nullptr;
    int m_delayVobIndex = 0;

    TDvdTitleTreeModel *m_model = nullptr;
    QCheckBox *m_useMenu = nullptr;
    QComboBox *m_delayVobIDs = nullptr;
    QLabel *m_delayVobIDsLabel = nullptr;
};

// The window builder's maker: the page's controller on the main window's DVD page.
IDVD2mkvEditor *MakeDVD2mkvEditor();
