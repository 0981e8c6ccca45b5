#pragma once
// The Blu-ray page's long work on a worker thread, one task per worker: listing the playlists
// with eac3to, identifying them with mkvmerge and preparing one playlist's tracks (work folder,
// track list from the identification, eac3to or tsMuxeR scan, language preselection, chapters);
// demuxing subtitles, one or all selected tracks, converting an audio track, forced-only
// subtitles with BDSup2Sub and the subtitle edit; the one-click, batch and multi-edition runs
// with their job files and mkvmerge.
// The page sets the task's fields, starts the worker and leaves the disc data alone until the
// task's end call; Reset or closing the page cancels every running worker and waits for it.
// The one-click run and the multi-edition preparation put the tracks into their playlists
// themselves (no track is shown in those modes while they run).
//
// Each worker has its own cancel token, so starting a task never revives a cancelled one. The
// tracks of a prepared playlist come back to the page as a list of their own, which the page
// puts into the playlist on its thread; so do the tracks a demux task makes (TBDNewTrack). The
// demux tasks read the playlist's tracks through the list as it was when they began.
#include "base/WorkerThread.h"
#include "disc2mkv/BlurayPlaylistData.h"
#include "disc2mkv/DiscLog.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DiscShared.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TProcessUTF8;

enum TBDThreadTask {
    btt_EditMode,
    btt_eac3to_mplsList,
    btt_MTXIdentify,
    btt_TracksPrepare,
    btt_DemuxSubs,
    btt_AudioConvert,
    btt_DemuxTrack,
    btt_DemuxTracks,
    btt_MultiPrepare,
    btt_SupEdit,
};

using TBDTrackList = TOwningList<TTrack_Data>;

// A track the worker made, on its way to the page; the page takes it out with InsertTrack.
struct TBDNewTrack
{
    std::unique_ptr<TTrack_Data> Track;
    TTrack_Data *Source = nullptr; // the disc track it was made from
};

// What the page's end calls learn of a task.
struct TBDTaskResult
{
    bool Success = false;
    bool Cancelled = false;
    QString ErrorText;   // the step's error (a tool's output or an exception's message)
    QString FailureText; // an exception that ended the task
};

// The page as the Blu-ray worker sees it. Every call runs on the page's thread; lines arrive
// stamped "hh:mm:ss> " except the pieces appended to the last line.
class IBD2mkvWorkerPage
{
public:
    virtual ~IBD2mkvWorkerPage() = default;
    virtual void AddLogLine(const QString &line) = 0;
    // append: text goes onto the end of the last line; else it replaces the last line.
    virtual void UpdateLastLogLine(const QString &text, bool append) {}
    // Replaces the line with that index (a progress line).
    virtual void SetLogLine(int index, const QString &line) {}
    virtual void OpenChaptersInEditor(std::shared_ptr<TMkChapters> chapters, const QString &fileLabel,
                                      const QString &caption) {}
    // End calls.
    virtual void PlaylistsListed(const TBDTaskResult &result) {}
    virtual void PlaylistsIdentified(const TBDTaskResult &result) {}
    // The prepared tracks of playlist (also after a failure: what was built so far); the page
    // puts them into the playlist with TBD2mkvThread::InstallTracks.
    virtual void TracksPrepared(Tmpls_Data *playlist, std::shared_ptr<TBDTrackList> tracks,
                                const TBDTaskResult &result) {}

    // --- demuxing, conversion and subtitles ---
    // A tool's output block for the edit-tool log (framed already).
    virtual void AddEditToolLog(const QString &block) {}
    // BDSup2Sub's output of one run, for the BDSup2Sub log (the page frames it with 56 dashes).
    virtual void ShowBDSup2SubOutput(const QString &output) {}
    // The error dialog of a failed step.
    virtual void ShowErrorMessage(const QString &text) {}
    // New tracks made by the worker. The page puts each into the playlist with
    // TBD2mkvThread::InsertTrack (forced extracts before their source, demuxed tracks at the
    // end), adds its node and unchecks the source of a demuxed track.
    virtual void ForcedTrackAdded(Tmpls_Data *playlist, std::shared_ptr<TBDNewTrack> track) {}
    virtual void DemuxedTrackAdded(Tmpls_Data *playlist, std::shared_ptr<TBDNewTrack> track,
                                   const void *sourceNode) {}
    virtual void DemuxedTrackFromListAdded(Tmpls_Data *playlist, std::shared_ptr<TBDNewTrack> track) {}
    // An audio conversion has ended: the source track, its node (as the page gave it), the
    // result and the tool's log (eac3to's log text or tsMuxeR's output).
    virtual void AudioConverted(Tmpls_Data *playlist, TTrack_Data *source, const void *sourceNode,
                                const TBDTaskResult &result, const QString &toolLog) {}
    // A subtitle edit made a forced-only extract: the page adds it as a subtitle file before
    // the edited track (LoadSubtitleFile) and moves its node before the edited node.
    virtual void SupEditDone(Tmpls_Data *playlist, TTrack_Data *edited, const void *editedNode,
                             const QString &extractFile) {}
    // End of a demux or subtitle task (btt_DemuxSubs, btt_DemuxTrack, btt_DemuxTracks,
    // btt_SupEdit), after its result line.
    virtual void DemuxTaskFinished(TBDThreadTask task, const TBDTaskResult &result) {}

    // --- conversion runs ---
    virtual void ShowMkvmergeOutput(const QString &piece) {}
    virtual void OpenTagsInEditor(std::shared_ptr<TMkTags> tags, const QString &fileLabel, const QString &caption) {}
    // Opens a written job file with the desktop's default handler.
    virtual void OpenDocument(const QString &file) {}
    // A batch playlist is done (muxed or left to the user): the page lowers its batch count.
    virtual void BatchItemMuxed(Tmpls_Data *playlist) {}
    // Before mkvmerge replaces files that exist and that this task did not make (their paths):
    // true replaces them. Asked while the task waits.
    virtual bool ConfirmReplace(const QStringList &files) { return false; }
    // Before files of the user's in a work folder (their names in it) go with the folder's own
    // files: true removes them. Asked while the task waits.
    virtual bool ConfirmRemoveWorkFiles(const QString &folder, const QStringList &files) { return false; }
    virtual void MuxFinished(const TBDTaskResult &result) {}
    virtual void BatchFinished(const TBDTaskResult &result) {}
    virtual void MultiPrepareFinished(const TBDTaskResult &result) {}
};

// The page's settings and options a task works with; taken when the worker is made.
struct TBDWorkerOptions
{
    TDisc2mkvSettings Disc = Disc2mkvSettings();
    TBD2mkvSettings Bluray = BD2mkvSettings();
    QString SourceFolder;     // empty: the disc's source path
    QString TargetFolder;     // empty: the disc's target folder
    bool FileNameAsSubFolder = false;
    QString Language; // the program's language (mkvmerge's interface language in the options)
    // eac3to's playlist filter ("UsePlayListRuntimes" and the two run times).
    bool UsePlaylistRuntimes = false;
    QString MinPlaylistRuntime = QStringLiteral("0:15:00");
    QString MaxPlaylistRuntime = QStringLiteral("4:00:00");
};

// eac3to's two percentages and the rule that moves them: the process percentage starts once
// the analysis has reached 100, and a second pass starts it again.
struct TEac3toProgress
{
    QString Analyze = QStringLiteral("0");
    QString Process = QStringLiteral("0");
    enum TCall { None, AnalyzeCall, ProcessCall };
    // Reads one piece of output; the progress call it asks for.
    TCall Read(const QString &piece, bool secondPass);
};

// The spinner of silent eac3to runs: true on every 31st idle round.
class TIdleRefresh
{
public:
    bool Tick();

private:
    int m_counter = 30;
};

// No signals of its own (no moc): the base's Ended is the only one.
class TBD2mkvThread : public TWorkerThread
{
public:
    // page and receiver live on the starting thread and outlive the task; disc is the page's.
    TBD2mkvThread(IBD2mkvWorkerPage *page, TBD2mkv *disc, QObject *receiver = nullptr);
    ~TBD2mkvThread() override;

    TBDWorkerOptions Options;

    // --- the task, set by the page before start() ---
    TBDThreadTask Task = btt_EditMode;
    TBatchModeTask BatchTask = bmtDemux;
    Tmpls_Data *Playlist = nullptr;
    bool OnlyCheckedSubtitles = false;
    int LogLineIndex = 0;
    // btt_AudioConvert: the source track (its ConvertedCopy is filled) and its node.
    TTrack_Data *AudioTrack = nullptr;
    const void *AudioNode = nullptr;
    // btt_DemuxTrack: the track and its node.
    TTrack_Data *CurrentTrack = nullptr;
    const void *CurrentNode = nullptr;
    // btt_SupEdit: the subtitle track and its node.
    TTrack_Data *SubtitleTrack = nullptr;
    const void *EditedNode = nullptr;
    // Set by the page when the disc data may be gone (Reset): no result line is sent.
    std::atomic<bool> DiscDataGone{false};
    // The disc data stays alive until the worker is freed after its end, also when the page has
    // let go of it.
    std::shared_ptr<TBD2mkv> DiscHold;

    // Stops this worker's audio conversion (besides the cancel token).
    void RequestStop() { m_stop.store(true); }

    // Puts prepared tracks into their playlist (on the page's thread).
    static void InstallTracks(Tmpls_Data *playlist, TBDTrackList &tracks);
    // Puts a new track into its playlist (on the page's thread): before `before` when it is
    // in the list, else at the end. The track as it now lives in the list.
    static TTrack_Data *InsertTrack(Tmpls_Data *playlist, TBDNewTrack &track, TTrack_Data *before = nullptr);
    // After a successful multi-edition preparation (on the page's thread, before its tree is
    // rebuilt): the playlists that are not checked leave the disc's list.
    static void RemoveUncheckedPlaylists(TBD2mkv *disc);

    // --- the steps of a playlist's preparation, run by the tasks (public for the runs built
    // on them) ---
    bool PrepareWorkFolder();
    bool BuildTrackList(TBDTrackList &tracks);
    bool ScanPlaylistEac3to();
    bool ParseEac3toScan(TBDTrackList &tracks);
    bool ScanPlaylistTsMuxeR();
    bool ParseTsMuxeRScan(TBDTrackList &tracks);
    void PreselectTracks(TBDTrackList &tracks) const;

    // --- demuxing, conversion and subtitles ---
    void DemuxSubtitles();
    bool DemuxSubtitlesEac3to(const QList<TTrack_Data *> &tracks);
    bool DemuxSubtitlesTsMuxeR(const QList<TTrack_Data *> &tracks);
    void ConvertAudio();
    bool ConvertAudioEac3to();
    bool ConvertAudioTsMuxeR();
    bool IdentifyConvertedAudio();
    void DemuxTrack();
    // One track with eac3to or tsMuxeR.
    bool DemuxOneTrack(bool eac3to);
    bool DemuxTrackEac3to();
    bool DemuxTsMuxeR();
    void DemuxTracks();
    bool DemuxTracksEac3to();
    bool DemuxTracksTsMuxeR();
    void AddDemuxedTrack(bool fromList);
    void AddDemuxedTracks();
    bool ExtractForcedEac3to();
    bool ExtractForcedTsMuxeR();
    bool ExtractForcedSubtitle();
    bool ExtractForcedIfAny();
    void EditSubtitle();

    // --- conversion runs ---
    void RunOneClick();
    // One playlist of the one-click run; m_success tells whether it made its MKV.
    void RunOneClickPlaylist(Tmpls_Data *playlist);
    bool MuxPlaylist();
    void MuxBatch();
    bool PrepareMultiEdition();
    bool RunMkvMerge(bool join);

    // What the last steps left: the file of a single demux, eac3to's log text, the files of
    // the last tsMuxeR run (final names), BDSup2Sub's last output and whether eac3to reported
    // forced captions.
    QString OutputFile() const { return m_outputFile; }
    QString Eac3toLog() const { return m_eac3toLog; }
    QStringList TsMuxeRFiles() const { return m_tsMuxeRFiles; }
    QString BDSup2SubOutput() const { return m_bdsup2subOutput; }
    bool ForcedCaptionsFound() const { return m_forcedCaptions; }
    int ExitCode() const { return m_exitCode; }
    bool Success() const { return m_success; }

    QString ErrorText() const { return m_errorText; }
    // eac3to's scan as kept for the later steps (head and listing) and tsMuxeR's listing.
    QString Eac3toOutput() const { return m_eac3toOutput; }
    QString TsMuxeROutput() const { return m_tsMuxeROutput; }

protected:
    void Work() override;
    void WorkDone() override;

private:
    enum class TEnd { None, Listed, Identified, Prepared, Demux, Audio, Mux, Batch, MultiPrepare };

    void ListPlaylistsEac3to();
    void IdentifyPlaylists();
    void PrepareTracks();

    bool StopRequested() const;
    // The loop every tool step shares: start, then read until the tool has ended and its pipe
    // is empty. onRound runs after each round (piece: what was read, empty on an idle round).
    // False when the tool could not start (error text set) or the task was cancelled (tool
    // ended); else the output (code page 1252) and the exit code.
    bool RunTool(TProcessUTF8 &tool, const std::function<bool(QString &)> &start,
                 const std::function<void(const QByteArray &piece)> &onRound, QString &output, int &exitCode);
    // Runs a step; an exception it throws becomes the error text and answers false.
    bool Guarded(const std::function<void()> &step);

    TBDTaskResult Result() const;
    void PostTracksPrepared();
    void AddLogStep(TLogTask step, const QString &param = QString());
    void AppendLogText(const QString &text);
    void UpdateLastLogLine(const QString &text);
    void SetLogLine(const QString &text);

    IBD2mkvWorkerPage *m_page;
    TBD2mkv *m_disc;
    std::atomic<bool> m_stop{false};
    TEnd m_end = TEnd::None;
    bool m_success = false;
    QString m_errorText;
    QString m_eac3toOutput;
    QString m_tsMuxeROutput;
    std::shared_ptr<TBDTrackList> m_tracks;
    bool m_preparedSent = false;

    // The demux steps' helpers (BlurayDemux.cpp).
    enum class TBDProgressKind { Subtitles, Audio, Track };
    QString TaskText() const;
    bool UsesEac3to() const;
    QString WorkDir() const;
    void ShowProgress(TBDProgressKind kind, bool analyze, const QString &percent, const QString &spinner);
    // A step of the task in a work folder, its record's failures logged (each once).
    TWorkFolderStep Step(const QString &folder);
    // eac3to over the playlist's clips with "-progressnumbers" and arguments; keeps its log text.
    // writes: the files the arguments name for eac3to to write (its log too).
    bool RunEac3toDemux(const QStringList &arguments, const QStringList &writes, TBDProgressKind kind,
                        bool secondPass);
    // Writes "demux.meta", runs tsMuxeR and, on success, gives its files their final names.
    bool RunTsMuxeRDemux(const QStringList &metaLines, TBDProgressKind kind);
    bool AddTsMuxeRStream(QStringList &metaLines, const TTrack_Data &track, const QString &finalName,
                          const QString &option = QString(), const QString &ownExtension = QString());
    void SetResultLine(const QString &line);
    void ShowErrorIfAny();
    void AddEditToolLog(const QString &title, const QString &text);
    void ShowSubsResult(bool ok, bool tsMuxeR);
    void ShowTrackDemuxResult(bool ok);
    QList<TTrack_Data *> SubtitleTracks() const;
    TTrack_Data *TrackByFile(const QString &file) const;
    TTrack_Data *TrackByEac3toNumber(const QString &number) const;
    void Identify(TTrack_Data &track);
    bool RunBDSup2SubForced(const QString &extract, const QString &source, QString &output);
    bool FinishForcedTrack(const QString &extract, const QString &output, bool checkMissing);
    // The conversion runs' helpers (BlurayMuxRuns.cpp).
    // Job files of the thread's playlist; false when the options file failed. severalParts:
    // the join files were written as well.
    bool JobFiles(bool batch, bool oneClick, bool withQP, bool &severalParts);
    void OpenChapters();
    void OpenTags();

    TTrack_Data *m_subtitleTrack = nullptr;
    QString m_outputFile;
    QString m_eac3toLog;
    QString m_toolOutput;
    QStringList m_tsMuxeROwn;   // tsMuxeR's own names of the last run, in the order of
    QStringList m_tsMuxeRFiles; // their final names
    QString m_bdsup2subOutput;
    bool m_forcedCaptions = false;
    int m_exitCode = -1;
    QStringList m_outputs, m_joinOutputs; // what the playlist's two options files make mkvmerge write
    TOwnFiles m_made;                      // the files this task's mkvmerge made
    QSet<QString> m_recordFailures;        // said so far
    QList<TTrack_Data *> m_demuxed;
    QList<TTrack_Data *> m_snapshot; // the playlist's tracks when the task began
};
