/*
 * Runs the long work of the Blu-ray page, one task per worker object. Work picks the step for Task
 * and notes in m_end which end call is due; WorkDone then posts that call to the page with a copy
 * of the result. The steps share m_errorText, m_success and the kept tool outputs, so a step has
 * to set the error text before it logs or reports. Preparing a playlist goes from the work folder
 * through the track list to a scan by eac3to or tsMuxeR, then to language preselection and the
 * chapters file. The scan parsers only fill in tracks that the identification has already put in
 * the list.
 */
#include "BlurayWorker.h"

#include "base/CodePages.h"
#include "base/Texts.h"
#include "langtags/LegacyLanguages.h"
#include "model/MatroskaChapters.h"
#include "sources/tools/eac3to.h"
#include "sources/tools/tsMuxeR.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

namespace {

// The time is read when the line is made, so a line that waits in the page's queue still shows
// when the worker wrote it.
QString Stamped(const QString &line)
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("> ") + line;
}

// Runs of 80 backspaces: eac3to's way of wiping its progress on a console.
QString WithoutBackspaceRuns(QString text)
{
    // Whole blocks of 80 are removed: of 160 backspaces in a row none stay, of 100 there are 20
    // left.
    text.remove(QString(80, QLatin1Char('\b')));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TEac3toProgress::TCall TEac3toProgress::Read(const QString &piece, bool secondPass)
{
    // The parser lives for one call, so both percentages are copied in and out of it; the state
    // between pieces is in this struct.
    Teac3to parser;
    // The piece that lifts Analyze to "100" still answers AnalyzeCall. Process is read from the
    // following piece on.
    if (Analyze != QLatin1String("100")) {
        parser.AnalyzeProgress = Analyze;
        parser.ParseProgress(piece, true);
        Analyze = parser.AnalyzeProgress;
        return AnalyzeCall;
    }
    // Setting Process back to "0" gets past the check below, so the piece that announces the
    // second pass is also read for its percentage.
    if (secondPass && Process == QLatin1String("100") && piece.contains(QLatin1String("Starting 2nd pass...")))
        Process = QStringLiteral("0");
    // After 100 there is nothing left to report, and the caller gets None until a second pass
    // starts.
    if (Process == QLatin1String("100"))
        return None;
    parser.ProcessProgress = Process;
    parser.ParseProgress(piece, false);
    Process = parser.ProcessProgress;
    return ProcessCall;
}

// Answers false 30 times while the counter falls from 30 to 0, then true once and reloads: rounds
// 31, 62 and 93 are the true ones.
bool TIdleRefresh::Tick()
{
    if (m_counter == 0) {
        m_counter = 30;
        return true;
    }
    --m_counter;
    return false;
}

// ---------------------------------------------------------------------------------------------

TBD2mkvThread::TBD2mkvThread(IBD2mkvWorkerPage *page, TBD2mkv *disc, QObject *receiver)
    : m_page(page), m_disc(disc)
{
    if (receiver)
        SetReceiver(receiver);
    if (disc) {
        Options.SourceFolder = disc->SourcePath;
        Options.TargetFolder = disc->TargetFolder;
    }
    Options.UsePlaylistRuntimes = UsePlaylistRuntimes();
    Options.MinPlaylistRuntime = MinPlaylistRuntime();
    Options.MaxPlaylistRuntime = MaxPlaylistRuntime();
    // The sink captures the page pointer and not the worker, and without a page the line is
    // dropped.
    LogSink = [page](const QString &line) {
        if (page)
            page->AddLogLine(line);
    };
}

TBD2mkvThread::~TBD2mkvThread() = default;

// Moves the tracks over from the front, which keeps their order and leaves the passed list empty.
// The playlist's former tracks are dropped first, so pointers to them must not be used after this
// call.
void TBD2mkvThread::InstallTracks(Tmpls_Data *playlist, TBDTrackList &tracks)
{
    if (!playlist)
        return;
    playlist->Tracks.Clear();
    while (!tracks.IsEmpty())
        playlist->Tracks.Append(tracks.Take(0));
}

// RequestStop counts for an audio conversion alone; other tasks heed just the cancel token. A stop
// made this way does not set the token, so Result still reports Cancelled as false.
bool TBD2mkvThread::StopRequested() const
{
    return Cancelled() || (Task == btt_AudioConvert && m_stop.load());
}

void TBD2mkvThread::Work()
{
    // With m_end left at None, WorkDone posts nothing. It relies on this, because its calls use
    // the page pointer without a test.
    if (!m_page || !m_disc)
        return;
    // The disc data's writers read the settings the task started with (taken when the worker
    // was made), never the window's current ones.
    const TDisc2mkvSettingsScope discSettings(&Options.Disc);
    // Both scopes are named locals so that they last until the task below has returned.
    const TDiscPageSettingsScope pageSettings(nullptr, &Options.Bluray);
    // The demux tasks look tracks up in the list as it was when they began: the page puts the
    // new tracks in while they run.
    if (Playlist)
        for (TTrack_Data *t : Playlist->Tracks)
            m_snapshot << t;
    // Most cases set m_end before their step, so the page gets its end call even when the step
    // throws. Listing, identification and track preparation set it themselves, at the point where
    // a call to the page is due.
    switch (Task) {
    case btt_EditMode:
        switch (Options.Bluray.BDEditMode) {
        case dem1Click:
            m_end = TEnd::Mux;
            RunOneClick();
            break;
        case demBatch:
            // A batch demux has no Blu-ray run of its own.
            if (BatchTask == bmtMuxSingle) {
                m_end = TEnd::Mux;
                MuxPlaylist();
            } else if (BatchTask == bmtMuxBatch) {
                m_end = TEnd::Batch;
                MuxBatch();
            }
            break;
        case demMulti:
            m_end = TEnd::Mux;
            // The first selected playlist becomes the one to mux, or null when none is selected.
            // The snapshot was taken above, so it belongs to the playlist the page had set.
            Playlist = m_disc->SelectedPlaylists.value(0);
            MuxPlaylist();
            break;
        }
        break;
    case btt_DemuxSubs:
        m_end = TEnd::Demux;
        DemuxSubtitles();
        break;
    case btt_AudioConvert:
        m_end = TEnd::Audio;
        ConvertAudio();
        break;
    case btt_DemuxTrack:
        m_end = TEnd::Demux;
        DemuxTrack();
        break;
    case btt_DemuxTracks:
        m_end = TEnd::Demux;
        DemuxTracks();
        break;
    case btt_SupEdit:
        m_end = TEnd::Demux;
        EditSubtitle();
        break;
    case btt_MultiPrepare:
        m_end = TEnd::MultiPrepare;
        PrepareMultiEdition();
        break;
    case btt_eac3to_mplsList:
        ListPlaylistsEac3to();
        break;
    case btt_MTXIdentify:
        IdentifyPlaylists();
        break;
    case btt_TracksPrepare:
        PrepareTracks();
        break;
    default:
        break;
    }
}

// Each posted call carries copies of what it needs and no pointer to the worker, so it does not
// depend on the worker being alive when the page runs it.
void TBD2mkvThread::WorkDone()
{
    IBD2mkvWorkerPage *page = m_page;
    const TBDTaskResult r = Result();
    switch (m_end) {
    case TEnd::None:
        break;
    case TEnd::Listed:
        Post([page, r] { page->PlaylistsListed(r); });
        break;
    case TEnd::Identified:
        Post([page, r] { page->PlaylistsIdentified(r); });
        break;
    case TEnd::Prepared:
        // Sent on the way unless an exception came first.
        if (!m_preparedSent)
            PostTracksPrepared();
        break;
    case TEnd::Demux:
        Post([page, task = Task, r] { page->DemuxTaskFinished(task, r); });
        break;
    case TEnd::Audio: {
        // The log handed over depends on the tool that did the conversion: eac3to's kept log text
        // or the other tool's plain output.
        const QString log = UsesEac3to() ? m_eac3toLog : m_toolOutput;
        Post([page, playlist = Playlist, source = AudioTrack, node = AudioNode, r, log] {
            page->AudioConverted(playlist, source, node, r, log);
        });
        break;
    }
    case TEnd::Mux:
        Post([page, r] { page->MuxFinished(r); });
        break;
    case TEnd::Batch:
        Post([page, r] { page->BatchFinished(r); });
        break;
    case TEnd::MultiPrepare:
        Post([page, r] { page->MultiPrepareFinished(r); });
        break;
    }
}

// The callback uses the worker's set of reported texts, so the step must not outlive the worker.
// Two different failures are both logged; the same text is logged once per worker.
TWorkFolderStep TBD2mkvThread::Step(const QString &folder)
{
    // Each step on a full disk fails alike: once is enough, and the task's own failure follows.
    return TWorkFolderStep(folder, [this](const QString &text) {
        if (!m_recordFailures.contains(text)) {
            m_recordFailures.insert(text);
            PostLogLine(text);
        }
    });
}

TBDTaskResult TBD2mkvThread::Result() const
{
    TBDTaskResult r;
    r.Success = m_success;
    r.Cancelled = Cancelled();
    r.ErrorText = m_errorText;
    r.FailureText = FailureText();
    // The step's own error text wins; the exception's message fills in when the step left none.
    if (!r.FailureText.isEmpty() && r.ErrorText.isEmpty())
        r.ErrorText = r.FailureText;
    return r;
}

// Hands the track list to the page together with the result as it stands now. What PrepareTracks
// does afterwards, such as a failed chapters file, no longer changes that result.
void TBD2mkvThread::PostTracksPrepared()
{
    // Keeps WorkDone from sending the tracks a second time.
    m_preparedSent = true;
    IBD2mkvWorkerPage *page = m_page;
    Tmpls_Data *playlist = Playlist;
    // From here on the list belongs to the page.
    std::shared_ptr<TBDTrackList> tracks = m_tracks ? m_tracks : std::make_shared<TBDTrackList>();
    // The worker gives up its share, and nothing after this may use m_tracks. If no list was made,
    // the page gets an empty one and not a null pointer.
    m_tracks.reset();
    Post([page, playlist, tracks, r = Result()] { page->TracksPrepared(playlist, tracks, r); });
}

// ---------------------------------------------------------------------------------------------
// Log and progress

void TBD2mkvThread::AddLogStep(TLogTask step, const QString &param)
{
    TDiscLogContext c;
    if (Playlist) {
        c.PlaylistName = Playlist->DisplayName.isEmpty() ? Playlist->Number : Playlist->DisplayName;
        c.PlaylistAngle = Playlist->Angle;
    }
    // The line is built from the current m_errorText, so callers set it before they log a step
    // that shows an error.
    c.ErrorText = m_errorText;
    if (step == ltMTXIdentifyError && m_disc)
        c.IdentifyError = m_disc->ErrorText.trimmed();
    PostLogLine(BuildLogLine(TDiscLogSide::Bluray, step, param, c));
}

void TBD2mkvThread::AppendLogText(const QString &text)
{
    IBD2mkvWorkerPage *page = m_page;
    Post([page, text] { page->UpdateLastLogLine(text, true); });
}

void TBD2mkvThread::UpdateLastLogLine(const QString &text)
{
    IBD2mkvWorkerPage *page = m_page;
    Post([page, line = Stamped(text)] { page->UpdateLastLogLine(line, false); });
}

void TBD2mkvThread::SetLogLine(const QString &text)
{
    // A cancelled task leaves its progress line alone: the page writes the cancel there.
    if (Cancelled())
        return;
    IBD2mkvWorkerPage *page = m_page;
    Post([page, index = LogLineIndex, line = Stamped(text)] { page->SetLogLine(index, line); });
}

// ---------------------------------------------------------------------------------------------
// Tools

bool TBD2mkvThread::Guarded(const std::function<void()> &step)
{
    // Exceptions derived from std::exception end here and replace any earlier error text; other
    // types go on to the caller.
    try {
        step();
    } catch (const std::exception &e) {
        m_errorText = QString::fromLocal8Bit(e.what());
        return false;
    }
    return true;
}

bool TBD2mkvThread::RunTool(TProcessUTF8 &tool, const std::function<bool(QString &)> &start,
                            const std::function<void(const QByteArray &)> &onRound, QString &output,
                            int &exitCode)
{
    // Reset first, so that a failed start or a cancelled run leaves an empty output and the exit
    // code -1.
    output.clear();
    exitCode = -1;
    QByteArray all;
    tool.CancelToken = CancelToken();
    QString error;
    if (!start(error)) {
        m_errorText = error;
        return false;
    }
    for (;;) {
        // Checked at the top of every round, so a tool that writes without pause can still be
        // stopped. The error text stays as it was.
        if (StopRequested()) {
            tool.Kill();
            return false;
        }
        if (tool.NumBytesAvailable() > 0) {
            const QByteArray piece = tool.ReadAvailable();
            all += piece;
            if (onRound)
                onRound(piece);
            // Goes back for more without waiting; the end of the tool is looked at only once
            // nothing is left to read.
            continue;
        }
        if (!tool.Running())
            break;
        // The empty piece tells the caller that the tool is silent, which lets a progress display
        // move on.
        if (onRound)
            onRound(QByteArray());
        // A short wait keeps the loop from spinning while the stop request is still noticed soon.
        tool.WaitForOutput(10);
    }
    tool.WaitForEnd();
    // Picks up bytes that came between the last look at the pipe and the tool's end. They reach
    // the output but not onRound.
    all += tool.ReadAvailable();
    output = DecodeCodePage(all, TCodePage::Cp1252);
    exitCode = tool.ExitCode();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Listing and identification

void TBD2mkvThread::ListPlaylistsEac3to()
{
    m_errorText.clear();
    if (Cancelled())
        return;
    Teac3to eac3to;
    eac3to.Parameters << Options.SourceFolder;
    if (Options.UsePlaylistRuntimes)
        eac3to.Parameters << QStringLiteral("-minPlayListRuntime=") + Options.MinPlaylistRuntime
                          << QStringLiteral("-maxPlayListRuntime=") + Options.MaxPlaylistRuntime;
    // The line grows by one dash after 1, 2, 3 ... rounds: ever more slowly.
    int rounds = 0;
    // With gap growing by one after each dash, the dashes come at rounds 1, 3, 6, 10 and 15.
    // Silent rounds count as well as those with output.
    int gap = 1;
    QString output;
    int code = -1;
    const bool ran = RunTool(
        eac3to, [&eac3to](QString &err) { return eac3to.Prepare(err); },
        [&](const QByteArray &) {
            if (++rounds >= gap) {
                AppendLogText(QStringLiteral("-"));
                rounds = 0;
                ++gap;
            }
        },
        output, code);
    // Returning before m_end is set means that a cancelled listing sends no end call. A tool that
    // failed to start does reach the end call, with the error text from RunTool.
    if (Cancelled())
        return;
    if (ran) {
        if (code == 0) {
            m_disc->SetEac3toPlaylists(output);
            m_success = true;
        } else {
            m_errorText = WithoutBackspaceRuns(output);
        }
    }
    m_end = TEnd::Listed;
}

void TBD2mkvThread::IdentifyPlaylists()
{
    for (Tmpls_Data *playlist : m_disc->Playlists) {
        if (Cancelled())
            return;
        // A playlist identified earlier is not run again, but its name still passes through the
        // log line below.
        if (!playlist->Identified) {
            // A failed identification shows later in the playlist's own data.
            playlist->IdentifyPlaylist(CancelToken());
            // The token may have been set during the identification, and then neither this
            // playlist's line nor the end call is sent.
            if (Cancelled())
                return;
        }
        IBD2mkvWorkerPage *page = m_page;
        const QString text = LangDialogText(192) + QStringLiteral(": ") + playlist->DisplayName;
        Post([page, line = Stamped(text)] { page->UpdateLastLogLine(line, false); });
    }
    // "OK" only when every playlist was identified; otherwise each failure is named, so the log
    // never contradicts what the page says of a playlist later.
    QStringList failed;
    for (const Tmpls_Data *playlist : m_disc->Playlists)
        if (!playlist->Identified)
            failed << playlist->DisplayName + QStringLiteral(": ") + playlist->IdentifyError.trimmed();
    IBD2mkvWorkerPage *page = m_page;
    const QString end = failed.isEmpty() ? QStringLiteral("-- OK --")
                                         : QStringLiteral("-- ") + LangDialogText(201) + QStringLiteral(" --");
    // Has to be posted before the failures, because it replaces whichever line is last at that
    // moment.
    Post([page, line = Stamped(LangDialogText(192) + QStringLiteral(": ") + end)] {
        page->UpdateLastLogLine(line, false);
    });
    for (const QString &line : failed)
        PostLogLine(line);
    // Success means that the run went through the whole list, not that each playlist could be
    // identified.
    m_success = true;
    m_end = TEnd::Identified;
}

// ---------------------------------------------------------------------------------------------
// Preparing a playlist

bool TBD2mkvThread::PrepareWorkFolder()
{
    if (!Playlist)
        return false;
    const QString name = Playlist->DisplayName.isEmpty() ? Playlist->Number : Playlist->DisplayName;
    QString parent = Options.TargetFolder;
    // The target folder itself is not created here; it has to exist already.
    if (parent.isEmpty() || !QFileInfo(parent).isDir()) {
        AddLogStep(ltNoTempFolder, WorkFolderFailure(parent, LangDialogText(257)));
        return false;
    }
    // With the target "D:/out", the output name "Film" and the playlist "00800", the work folder
    // becomes "D:/out/Film/00800"; without the option it is "D:/out/00800".
    if (Options.FileNameAsSubFolder) {
        parent += QLatin1Char('/') + Playlist->OutputName;
        // One level only: the target folder must exist.
        QString why;
        if (Playlist->OutputName.isEmpty())
            why = LangDialogText(134);
        else if (!QFileInfo(parent).isDir())
            MakeFolderPath(parent, why);
        if (!why.isEmpty()) {
            AddLogStep(ltNoTempFolder, WorkFolderFailure(parent, why));
            return false;
        }
    }
    const QString folder = parent + QLatin1Char('/') + name;
    // Only what this program made there goes unasked; a folder of someone else's is refused.
    IBD2mkvWorkerPage *page = m_page;
    // The question is put to the page on its own thread, and the worker waits for the answer.
    const auto confirm = [this, page](const QString &f, const QStringList &files) {
        return AskOwner([page, f, files] { return page->ConfirmRemoveWorkFiles(f, files); });
    };
    QString why;
    // The name is tested first: with an empty one, folder would be the parent itself, and that
    // must not be prepared as a work folder. The leading colons pick the free function over this
    // method of the same name.
    if (name.isEmpty() || !::PrepareWorkFolder(folder, confirm, why)) {
        AddLogStep(ltNoTempFolder, WorkFolderFailure(folder, why));
        return false;
    }
    // Set after success alone; on a failure the playlist keeps its former value.
    Playlist->WorkFolder = folder;
    return true;
}

bool TBD2mkvThread::BuildTrackList(TBDTrackList &tracks)
{
    const TDiscEditMode mode = Options.Bluray.BDEditMode;
    // With track editing on, the scan writes the descriptions later, and the one-click run shows
    // no tracks, so neither needs them from the identification.
    const bool descriptions = !Options.Bluray.TrackEditing && mode != dem1Click;
    if (!Options.Bluray.TrackEditing)
        AddLogStep(ltDataAllTracks);
    bool firstSubtitle = true;
    for (const TIdentifyTrack &id : Playlist->Identify.Tracks) {
        // A cancelled build still answers true with the tracks made so far; PrepareTracks checks
        // for the cancel itself.
        if (Cancelled())
            break;
        auto t = std::make_unique<TTrack_Data>();
        t->Selected = true;
        t->TrackID = QString::number(id.ID);
        t->PID = id.StreamID;
        t->InputFileNumber = QStringLiteral("0");
        if (id.TrackType == QLatin1String("video")) {
            t->Kind = ttyVid;
            t->Language = QStringLiteral("en");
            if (descriptions) {
                QString codec = id.Codec;
                if (codec.contains(QLatin1String("MPEG-1/2")))
                    codec = QStringLiteral("MPEG 2");
                else if (codec.contains(QLatin1String("MPEG-4p10/AVC/h.264")))
                    codec = QStringLiteral("AVC/h.264");
                t->Description = codec + QStringLiteral(", ") + id.PixelDimensions;
            }
        } else if (id.TrackType == QLatin1String("subtitles")) {
            t->Kind = ttySub;
            t->Language = LanguageToBCP47(id.Language);
            t->SubPicKind = sptNormal;
            // For btTrue just the first subtitle becomes default: three subtitles get btTrue,
            // btFalse, btFalse. Any other setting goes to all of them unchanged.
            if (Options.Disc.PreTrackFlagDefault == btTrue) {
                t->DefaultFlag = firstSubtitle ? btTrue : btFalse;
                firstSubtitle = false;
            } else {
                t->DefaultFlag = Options.Disc.PreTrackFlagDefault;
            }
            t->Compression = Options.Disc.PreTrackFlagCompress;
            if (descriptions)
                t->Description = id.Codec;
        } else if (id.TrackType == QLatin1String("audio")) {
            t->Kind = ttyAud;
            t->Language = LanguageToBCP47(id.Language);
            t->Delay = QStringLiteral("0");
            // Six channels at 48000 give "<codec>, 6 xxxxx, 48000". The x's hold the place of a
            // word that is put in when the node text is made.
            if (descriptions)
                t->Description = id.Codec + QStringLiteral(", ") + QString::number(id.AudioChannels)
                                 + QStringLiteral(" xxxxx, ") + QString::number(id.AudioSamplingFrequency);
            // The first ID in the list is the full track, the others are its core. When tracks 1
            // and 2 both list "1, 2", track 1 gets EmbeddedCore and track 2 IsCore.
            if (!id.MultiplexedTracks.isEmpty()) {
                if (id.MultiplexedTracks.first() == t->TrackID)
                    t->EmbeddedCore = true;
                else
                    t->IsCore = true;
            }
            t->AudioTargetFormat = QStringLiteral("mp4");
        }
        tracks.Append(std::move(t));
    }
    return true;
}

bool TBD2mkvThread::ScanPlaylistEac3to()
{
    m_errorText.clear();
    AddLogStep(lteac3to_m2stScan);
    Teac3to eac3to;
    eac3to.Parameters << Playlist->GetQuotedClipFiles() << QStringLiteral("-progressnumbers")
                      << QStringLiteral("-logpids");
    TEac3toProgress progress;
    QString output;
    int code = -1;
    try {
        const bool ran = RunTool(
            eac3to, [&eac3to](QString &err) { return eac3to.Prepare(err); },
            [&](const QByteArray &piece) {
                // Idle rounds carry no percentage, and once the analysis is at 100 the line stays
                // as it is.
                if (piece.isEmpty() || progress.Analyze == QLatin1String("100"))
                    return;
                progress.Read(QString::fromLatin1(piece), false);
                UpdateLastLogLine(LangDialogText(196) + QStringLiteral(": ") + progress.Analyze + QLatin1Char('%'));
            },
            output, code);
        if (!ran)
            return false;
    } catch (const std::exception &e) {
        m_errorText = QString::fromLocal8Bit(e.what());
        return false;
    }
    // Kept for a failed exit code too; ParseEac3toScan runs only after a good one.
    m_eac3toOutput = output;
    if (code != 0)
        m_errorText = WithoutBackspaceRuns(output);
    return code == 0;
}

bool TBD2mkvThread::ParseEac3toScan(TBDTrackList &tracks)
{
    if (Cancelled())
        return false;
    const QString &out = m_eac3toOutput;
    // Keeps the text before "analyze" and the listing from "M2TS," on, which drops the progress
    // output in between. Without "M2TS," the listing is empty and the tracks keep their
    // identification data.
    const qsizetype analyze = out.indexOf(QLatin1String("analyze"));
    const qsizetype m2ts = out.indexOf(QLatin1String("M2TS,"));
    QString head = analyze >= 0 ? out.left(analyze) : out;
    const QString listing = m2ts >= 0 ? out.mid(m2ts) : QString();
    m_eac3toOutput = head + QLatin1Char('\n') + listing;

    QStringList lines = SplitOutputLines(listing);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty())
        lines.removeFirst();
    // The line counts as a chapters entry only when something, such as its number, stands before
    // the word.
    if (!lines.isEmpty() && lines.first().indexOf(QLatin1String("Chapters")) > 0)
        lines.removeFirst();
    Teac3to eac3to;
    for (int i = 0; i < lines.size(); ++i) {
        if (Cancelled())
            return false;
        const QString &line = lines.at(i);
        // Numbered entries begin with a digit from 1 to 9, "10" included. Other lines, such as
        // details below an entry, are passed over here and read by the look-ahead for audio.
        if (line.isEmpty() || line.at(0) < QLatin1Char('1') || line.at(0) > QLatin1Char('9'))
            continue;
        QString pid;
        ParsePIDLine(line, head, pid);
        if (pid.isEmpty())
            continue;
        int index = -1;
        // The PID ties eac3to's entry to the track from the identification, as the two tools
        // number tracks differently. An entry without a match is skipped.
        for (int k = 0; k < tracks.Count(); ++k)
            if (tracks.At(k)->PID == pid) {
                index = k;
                break;
            }
        if (index < 0)
            continue;
        TTrack_Data *t = tracks.At(index);
        eac3to.ParseTrackNumber(line, t->Eac3toTrackNumber);
        if (t->Kind == ttyVid) {
            eac3to.ParseVideoInfo(line, t->Description);
        } else if (t->Kind == ttyAud) {
            QString delay;
            eac3to.ParseAudioInfo(line, t->Description, delay);
            // An empty delay leaves the "0" from BuildTrackList in place.
            if (!delay.isEmpty())
                t->Delay = delay;
            if (i + 1 < lines.size() - 1) {
                const QString &next = lines.at(i + 1);
                if (next.contains(QLatin1String("(core:"))) {
                    eac3to.ParseCore(next, t->CoreDescription);
                } else if (t->EmbeddedCore) {
                    // Relies on the core track standing right after its full track, so the list
                    // must not be reordered before this. The core loses its eac3to number and
                    // takes description and delay from the detail line.
                    if (TTrack_Data *core = tracks.At(index + 1)) {
                        core->Eac3toTrackNumber.clear();
                        QString coreDelay;
                        eac3to.ParseAudioInfo(next, core->Description, coreDelay);
                        if (!coreDelay.isEmpty())
                            core->Delay = coreDelay;
                    }
                }
            }
        } else if (t->Kind == ttySub) {
            eac3to.ParseSubtitleInfo(line, t->Description);
        }
        ExtensionFromCodec(line, t->Extension);
    }
    return !Cancelled();
}

bool TBD2mkvThread::ScanPlaylistTsMuxeR()
{
    m_errorText.clear();
    AddLogStep(lttsMuxeR_mplsScan);
    TtsMuxeR tsMuxeR;
    tsMuxeR.Parameters << Playlist->File;
    QString output;
    int code = -1;
    if (!RunTool(tsMuxeR, [&tsMuxeR](QString &err) { return tsMuxeR.Prepare(err); }, {}, output, code))
        return false;
    if (code != 0) {
        m_errorText = output;
        return false;
    }
    // Stored on success alone, so ParseTsMuxeRScan does not see the output of a failed run.
    m_tsMuxeROutput = output;
    return true;
}

bool TBD2mkvThread::ParseTsMuxeRScan(TBDTrackList &tracks)
{
    m_errorText.clear();
    TtsMuxeR tsMuxeR;
    tsMuxeR.Output = m_tsMuxeROutput;
    QString error;
    if (!tsMuxeR.ParseStreamList(error)) {
        m_errorText = error;
        return false;
    }
    // Counts the subtitle streams that match a track, from zero: "PGS #0", "PGS #1" and so on.
    int pgs = 0;
    for (const TtsMuxeR_TrackData &stream : std::as_const(tsMuxeR.Tracks)) {
        if (Cancelled())
            return false;
        int index = -1;
        for (int k = 0; k < tracks.Count(); ++k)
            if (tracks.At(k)->PID == stream.TrackID) {
                index = k;
                break;
            }
        if (index < 0)
            continue;
        TTrack_Data *t = tracks.At(index);
        t->TsMuxeRCodecID = stream.StreamID;
        t->TsMuxeRStreamType = stream.StreamType;
        if (t->Kind == ttyVid) {
            tsMuxeR.BuildVideoInfo(stream, t->Description);
        } else if (t->Kind == ttyAud) {
            QString coreDescription, coreBitrate;
            tsMuxeR.BuildAudioInfo(stream, t->Description, coreDescription, coreBitrate, t->Delay, t->EmbeddedCore);
            // The core's description goes to the next track in the list when there is a separate
            // core track; otherwise the core's bit rate stays with this track as a note.
            if (t->EmbeddedCore) {
                if (TTrack_Data *core = tracks.At(index + 1))
                    core->Description = coreDescription;
            } else {
                t->CoreDescription = coreBitrate;
            }
        } else if (t->Kind == ttySub) {
            t->Description = QStringLiteral("PGS #") + QString::number(pgs++);
        }
        CodecIDToExtension(stream.StreamID, t->Extension);
    }
    return !Cancelled();
}

void TBD2mkvThread::PreselectTracks(TBDTrackList &tracks) const
{
    const QStringList &langs = Options.Disc.PreSelectLangsIETF;
    // Without languages to select, all tracks keep the selection they got in BuildTrackList.
    if (Cancelled() || !Options.Disc.UsePreSelectLangs || langs.isEmpty())
        return;
    // The first track (the main video) is never deselected or moved.
    for (int i = 1; i < tracks.Count(); ++i) {
        if (Cancelled())
            return;
        TTrack_Data *t = tracks.At(i);
        if (t->Kind != ttyVid)
            t->Selected = langs.contains(t->Language, Qt::CaseInsensitive);
    }
    if (!Options.Disc.OrderPreSelLangs)
        return;
    // p is the next place to fill. With the languages de, en, the list video, audio en, audio de,
    // subtitle en, subtitle de becomes video, audio de, audio en, subtitle de, subtitle en. Tracks
    // that match nothing end up behind these in their old order.
    int p = 1;
    for (TTrackType kind : {ttyAud, ttySub})
        for (const QString &lang : langs)
            for (int i = p; i < tracks.Count(); ++i) {
                if (Cancelled())
                    return;
                const TTrack_Data *t = tracks.At(i);
                if (t->Kind == kind && t->Language == lang) {
                    tracks.Move(i, p);
                    ++p;
                }
            }
}

void TBD2mkvThread::PrepareTracks()
{
    m_errorText.clear();
    m_tracks = std::make_shared<TBDTrackList>();
    if (!Playlist)
        return;
    const TDiscEditMode mode = Options.Bluray.BDEditMode;
    bool ok = false;
    // The checks run from left to right, so no tracks are built when the work folder fails. For
    // demMulti the folder is not prepared here.
    if (!Cancelled() && (mode == demMulti || PrepareWorkFolder()) && BuildTrackList(*m_tracks)) {
        if (!Options.Bluray.TrackEditing)
            ok = true;
        else if (Options.Bluray.TrackEditTool == teteac3to)
            ok = ScanPlaylistEac3to() && ParseEac3toScan(*m_tracks);
        else
            ok = ScanPlaylistTsMuxeR() && ParseTsMuxeRScan(*m_tracks);
    }
    ok = ok && !Cancelled();
    // Comes after the scan has been read, because the parsers find a core track by its place in
    // the list and this step may move tracks.
    if (ok)
        PreselectTracks(*m_tracks);
    // Must be set before the tracks are posted, since the result sent with them is made from it.
    m_success = ok;
    if (mode == demMulti) {
        // The multi-playlist preparation shows no tracks: they go into the playlist now.
        InstallTracks(Playlist, *m_tracks);
    } else {
        // The page shows the tracks now; the chapters file follows.
        m_end = TEnd::Prepared;
        PostTracksPrepared();
    }
    if (!ok)
        return;
    TWorkFolderStep step = Step(Playlist->WorkFolder);
    // The file is claimed before it is written, and the step is closed whether or not the writing
    // worked.
    step.Claim({InFolder(Playlist->WorkFolder, DiscChaptersFile)});
    const bool written = m_disc->WriteTitleChapters(Playlist, LangComponentText(17), LangComponentText(560));
    step.Done();
    if (written) {
        AddLogStep(ltChapFile);
        if (Options.Disc.LoadChapsToEditor)
            OpenChapters();
    } else {
        // A failed chapters file is logged but leaves m_success as it is: the prepared tracks
        // remain usable without it.
        m_errorText = OwnText(QStringLiteral("The chapter file could not be written: %1")).arg(m_disc->ErrorText);
        AddLogStep(ltErrorText);
    }
}
