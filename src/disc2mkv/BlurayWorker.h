#pragma once
// The Blu-ray page's long work on a worker thread, one task per worker: listing the playlists
// with eac3to, identifying them with mkvmerge and preparing one playlist's tracks (work folder,
// track list from the identification, eac3to or tsMuxeR scan, language preselection, chapters).
// The page sets the task's fields, starts the worker and leaves the disc data alone until the
// task's end call; Reset or closing the page cancels every running worker and waits for it.
//
// Each worker has its own cancel token, so starting a task never revives a cancelled one. The
// tracks of a prepared playlist come back to the page as a list of their own, which the page
// puts into the playlist on its thread; the worker never appends to a list the window shows.
#include "base/WorkerThread.h"
#include "disc2mkv/BlurayPlaylistData.h"
#include "disc2mkv/DiscLog.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DiscShared.h"

#include <QByteArray>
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
};

// The page's settings and options a task works with; taken when the worker is made.
struct TBDWorkerOptions
{
    TDisc2mkvSettings Disc = Disc2mkvSettings();
    TBD2mkvSettings Bluray = BD2mkvSettings();
    QString SourceFolder;     // empty: the disc's source path
    QString TargetFolder;     // empty: the disc's target folder
    bool FileNameAsSubFolder = false;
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

    // Stops this worker's audio conversion (besides the cancel token).
    void RequestStop() { m_stop.store(true); }

    // Puts prepared tracks into their playlist (on the page's thread).
    static void InstallTracks(Tmpls_Data *playlist, TBDTrackList &tracks);

    // --- the steps of a playlist's preparation, run by the tasks (public for the runs built
    // on them) ---
    bool PrepareWorkFolder();
    bool BuildTrackList(TBDTrackList &tracks);
    bool ScanPlaylistEac3to();
    bool ParseEac3toScan(TBDTrackList &tracks);
    bool ScanPlaylistTsMuxeR();
    bool ParseTsMuxeRScan(TBDTrackList &tracks);
    void PreselectTracks(TBDTrackList &tracks) const;

    QString ErrorText() const { return m_errorText; }
    // eac3to's scan as kept for the later steps (head and listing) and tsMuxeR's listing.
    QString Eac3toOutput() const { return m_eac3toOutput; }
    QString TsMuxeROutput() const { return m_tsMuxeROutput; }

protected:
    void Work() override;
    void WorkDone() override;

private:
    enum class TEnd { None, Listed, Identified, Prepared };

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
};
