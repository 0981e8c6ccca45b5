#pragma once
// The Blu-ray page: source and target, the edit mode, the start sequence (eac3to listing, scan,
// mkvmerge identification, fill) driven by TBDStartSequence, the playlist tree with its check
// and batch marks and moves, the cover list, the logs, and the conversion runs of the Blu-ray
// worker. The page owns the disc object; Reset and the page's end cancel a running worker and
// wait for it before the disc object is freed.
#include "disc2mkv/BlurayPageRules.h"
#include "disc2mkv/BlurayWorker.h"
#include "disc2mkv/Disc2mkvInterface.h"
#include "disc2mkv/ui/DiscPage.h"

#include <QPointer>

#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class TBlurayCoverModel;
class TBlurayPlaylistTreeModel;
class TTitleProfile;
struct TBDNode;

// A conversion run the page asks for: the worker's task fields.
struct TBDRunRequest
{
    TBDThreadTask Task = btt_EditMode;
    TBatchModeTask BatchTask = bmtDemux;
    Tmpls_Data *Playlist = nullptr;
};

class TBD2mkvEditor : public TDiscPage, public IBD2mkvEditor, public IBD2mkvWorkerPage
{
    Q_OBJECT
public:
    // page: TaS_D2m_BD with the control bar and the info and log pages already on it.
    TBD2mkvEditor(TTabSheet *page, TComponentRegistry &registry, QObject *parent = nullptr);
    ~TBD2mkvEditor() override;

    // ---- IBD2mkvEditor ------------------------------------------------------------------------
    void SelectTool() override { ShowStoredMode(); }
    void CreateMkv() override { CreateMkvFor(nullptr); }
    void RunBatch() override;
    void CancelConversion() override;
    void ShowHelp(QObject *control) override;
    void HotkeyAction(QObject *sender, int key, int shift) override;
    void SetSourcePath(const QString &path) override { TakeSourcePath(path); }
    void SetTargetPath(const QString &path) override { TakeTargetPath(path); }
    bool ConversionRunning() const override { return m_running; }
    void StartMultiEditionPrepare() override;
    void PlayOrEditFile() override;
    void OpenCutting() override;
    void LoadEmptySubtitle() override;
    // Adds a subtitle file to the current playlist (asks for one when file is empty); empty:
    // the empty subtitle, named and placed before the first subtitle track.
    void LoadSubtitleFile(const QString &file, bool empty) override;
    // 0 open the profiles panel, 1 add a profile of the tracks, 2 apply the last chosen one.
    void TitleProfileAction(int action) override;

    // ---- the page -----------------------------------------------------------------------------
    void Start() override;
    void Reset() override;
    void ToggleCheckMark(TBDNode *node);
    void ToggleBatchMark(TBDNode *node);
    // Moves a node to a new position among its siblings (drag and drop); false when refused.
    bool DropNode(TBDNode *node, TBDNode *target, TBDDropPos pos);
    // The cover list's drop (target -1: dropped nowhere).
    bool DropCover(int from, int target, TBDDropPos pos);
    void ToggleCover(int row);
    // Create MKV; with a playlist: the end of its audio conversions.
    void CreateMkvFor(Tmpls_Data *playlist);
    // One audio conversion of a playlist ended (the track editing's run calls this).
    void AudioConversionEnded(Tmpls_Data *playlist, bool success);
    void SetIgnoreM2tsFiles(QCheckBox *box);

    // ---- track editing ----------------------------------------------------------------------
    void ConvertAudio();
    // Stops the conversion a track node's mark stands for.
    void StopAudioConversion(TBDNode *node);
    void DemuxTracks(bool single);
    void DemuxSubtitles();
    // The favourites of a name or option edit (SpB_D2m_BD_Track_Name,
    // SpB_D2m_BD_MKV_EditionName, SpB_D2m_BD_TrackEdit_eac3toOptionsFavs).
    void OpenTextFavorites(const QString &button);
    // Mouse release on the language label: left a new tag, right the selected one as template,
    // middle deletes the selected item unless it is a favourite.
    void EditTrackLanguage(Qt::MouseButton button);
    // Track-editing tasks running beside the conversion runs.
    int RunningEditTasks() const;

    TBD2mkv *Disc() const { return m_disc.get(); }
    TBlurayPlaylistTreeModel *Model() const { return m_model; }
    TBlurayCoverModel *CoverModel() const { return m_covers; }
    const TBDStartSequence &Sequence() const { return m_sequence; }
    bool Merged() const { return m_merged; }

    // ---- ends of the runs (the worker's end calls, or the page's own when a run ended
    // without one) -------------------------------------------------------------------------------
    void PrepareTracksFinished(bool success, const QString &failure = QString());
    void MultiPrepareFinished(const TBDTaskResult &end) override;
    void MuxFinished(const TBDTaskResult &end) override;
    void BatchFinished(const TBDTaskResult &end) override;
    void BatchItemMuxed(Tmpls_Data *) override { SetBatchCount(m_batchCount - 1); }
    bool ConfirmReplace(const QStringList &files) override;
    bool ConfirmRemoveWorkFiles(const QString &folder, const QStringList &files) override;
    void AudioConverted(Tmpls_Data *playlist, TTrack_Data *source, const void *sourceNode,
                        const TBDTaskResult &result, const QString &toolLog) override;
    void AddEditToolLog(const QString &block) override;
    void ShowBDSup2SubOutput(const QString &output) override;
    void ShowErrorMessage(const QString &text) override;
    void ShowMkvmergeOutput(const QString &piece) override;
    // A run's chapters and tags in new editor tabs bound to the written files.
    void OpenChaptersInEditor(std::shared_ptr<TMkChapters> chapters, const QString &fileLabel,
                              const QString &caption) override;
    void OpenTagsInEditor(std::shared_ptr<TMkTags> tags, const QString &fileLabel, const QString &caption) override;
    void OpenDocument(const QString &file) override;
    void ForcedTrackAdded(Tmpls_Data *playlist, std::shared_ptr<TBDNewTrack> track) override;
    void DemuxedTrackAdded(Tmpls_Data *playlist, std::shared_ptr<TBDNewTrack> track, const void *sourceNode) override;
    void DemuxedTrackFromListAdded(Tmpls_Data *playlist, std::shared_ptr<TBDNewTrack> track) override;
    void SupEditDone(Tmpls_Data *playlist, TTrack_Data *edited, const void *editedNode,
                     const QString &extractFile) override;
    void DemuxTaskFinished(TBDThreadTask task, const TBDTaskResult &result) override;

    // ---- IBD2mkvWorkerPage ----------------------------------------------------------------------
    void AddLogLine(const QString &line) override;
    void UpdateLastLogLine(const QString &text, bool append) override;
    void SetLogLine(int index, const QString &line) override;
    void PlaylistsListed(const TBDTaskResult &result) override;
    void PlaylistsIdentified(const TBDTaskResult &result) override;
    void TracksPrepared(Tmpls_Data *playlist, std::shared_ptr<TBDTrackList> tracks,
                        const TBDTaskResult &result) override;

    // Called for each worker made, before it starts (tests set their options here).
    std::function<void(TBD2mkvThread *)> PrepareWorker;
    // Starts a conversion run (one-click, mux, batch, multi-edition preparation); unset: a
    // worker with the request's task fields. Its end comes back through the end calls above.
    std::function<bool(const TBDRunRequest &)> StartRun;
    // Window pieces of other features the track editing opens; unset: the real ones.
    // A favourite of a category: false when none was chosen.
    std::function<bool(int category, QString &text, bool &append)> PickFavorite;
    // The subtitle file to add; empty when the user cancelled.
    std::function<QString()> AskSubtitleFile;
    // The title profiles panel (addMode: the reference is stored as a new profile); the profile
    // chosen in it, or nullptr.
    std::function<TTitleProfile *(std::unique_ptr<TTitleProfile> &reference, bool addMode)> ProfilesPanel;
    // The profile last chosen in the panel (for "apply last"), or nullptr.
    std::function<TTitleProfile *()> LastProfile;

private:
    void Build(TTabSheet *page, TComponentRegistry &registry);
    void BindSettings();
    void ApplyLayout() override;
    void Log(const QString &text, bool clear = false) override;
    bool HasDisc() const override { return m_disc != nullptr; }
    TDiscEditMode Mode() const override;
    void StoreMode(TDiscEditMode mode) override;
    void ShowStoredSettings() override;
    // The splitter keeps the tree's side wide enough when the page grows.
    void FitSplitter();
    // The mouse over the tree's rows and a release on a track's batch column.
    void TreeMoved(const QModelIndex &index);
    bool TreeReleased(const QModelIndex &index, Qt::MouseButton button);
    void Step(TBDStartStep step);
    void Scan();
    void Fill();
    void FocusChanged() override;
    TBDNode *CurrentNode() const;
    void PrepareTracks(TBDNode *node);
    bool BeginRun(const TBDRunRequest &request);
    TBD2mkvThread *NewWorker(TBDThreadTask task);
    void StartWorker(TBD2mkvThread *worker);
    void StopWorker();
    void SetRunning(bool running) override;
    // mkvmerge identifies p off the window's thread; then runs when it has, while the page still
    // shows p and no run of the worker started meanwhile.
    void identifyPlaylist(Tmpls_Data *p, std::function<void()> then);
    // The playlists mkvmerge reads for the page, with what follows each read.
    QHash<Tmpls_Data *, QList<std::function<void()>>> m_identifying;
    // A conversion run reads the playlist's tracks: nothing may change its track list.
    bool PlaylistInRun(const Tmpls_Data *playlist) const;
    // Audio conversions still running for the playlists a batch run would mux.
    int PendingBatchConversions() const;
    void SetOutputFileName() override;
    void SetOutputTitle() override;
    void SetEditionName() override;
    void LogEditToolBlock(const QString &number, const QString &output);
    bool TargetUsable(const QString &folder) const override;
    // Track editing.
    void BuildTrackEditing();
    void ShowTrackPanel(TBDNode *node);
    void EnableTrackTools(TBDNode *node);
    TBDNode *CurrentTrackNode() const;
    // The current track node's track for an edit of the track panel (none while the page fills it).
    TTrack_Data *EditedTrack() const;
    // The current node of a checked playlist whose tracks a demux may add to (with track
    // editing on); none, with a beep while a run reads the playlist.
    TBDNode *DemuxNode() const;
    void SetTrackName();
    void SetTrackDelay();
    void SetTrackDefault() override;
    void SetTrackForced() override;
    void SetTrackCompression() override;
    void SetTrackLanguage() override;
    void SetAudioFormat();
    void Seteac3toOptions();
    void NextAudioFormat();
    int AppendProgressLine(const QString &text);
    void StartEditWorker(TBD2mkvThread *worker);
    void StopEditWorkers();
    TBDNode *NodeOfTrack(TBDNode *playlistNode, const TTrack_Data *track) const;
    // The playlist's node when a track change can go in now; none when the disc or the
    // playlist is gone, or while a run reads the playlist (`again` runs when it ended).
    TBDNode *TrackChangeNode(Tmpls_Data *playlist, std::function<void()> again);
    void ApplyTitleProfile(TBDNode *playlistNode, TTitleProfile *profile);

    TBDStartSequence m_sequence;
    std::shared_ptr<TBD2mkv> m_disc; // shared with the workers that read it
    QPointer<TBD2mkvThread> m_thread;
    bool m_everStarted = false;
    TBDRunRequest m_run;
    struct TPrepared
    {
        Tmpls_Data *Playlist = nullptr;
        std::shared_ptr<TBDTrackList> Tracks;
        bool Success = false;
    } m_prepared;
    Tmpls_Data *m_workerPlaylist = nullptr;
    bool m_merged = false;
    bool m_logWhite = false;
    bool m_batchAfterConversions = false; // Run Batch waits for the marked playlists' conversions
    // Tracks a demux task hands over while a run reads their playlist: put in when it ends.
    std::vector<std::function<void()>> m_heldTrackChanges;
    // Demux, conversion and subtitle-edit workers, each with its own cancel token.
    std::vector<QPointer<TBD2mkvThread>> m_editWorkers;
    // A running audio conversion: its source, the copy's node and its progress line.
    struct TConversion
    {
        QPointer<TBD2mkvThread> Worker;
        TTrack_Data *Source = nullptr;
        TBDNode *CopyNode = nullptr;
        int Line = -1;
    };
    std::vector<TConversion> m_conversions;
    bool m_userStart = false;

    TBlurayPlaylistTreeModel *m_model = nullptr;
    TBlurayCoverModel *m_covers = nullptr;
    QTreeView *m_coverList = nullptr;
    QWidget *m_coverPanel = nullptr;
    QWidget *m_trackEditPanel = nullptr;
    QWidget *m_mplsOptions = nullptr;
    QWidget *m_pathButtons[3] = {};
    QCheckBox *m_trackEditing = nullptr;
    QCheckBox *m_ignoreRepeated = nullptr;
    QCheckBox *m_ignoreFirst = nullptr;
    QCheckBox *m_ignoreLast = nullptr;
    QWidget *m_eac3toOnly[2] = {};
    QComboBox *m_audioFormat = nullptr;
    QLineEdit *m_eac3toOptions = nullptr;
    QCheckBox *m_checkedSubs = nullptr;
    QPlainTextEdit *m_logEditTool = nullptr;
    QSplitter *m_split = nullptr;
};

// The window builder's maker: the page's controller on the main window's Blu-ray page.
IBD2mkvEditor *MakeBD2mkvEditor();
