// The Blu-ray worker's demux tasks: subtitles, one track, all selected tracks, audio
// conversion, forced-only subtitles with BDSup2Sub and the subtitle edit.
//
// The worker reads the playlist's tracks through the list it took when the task began and
// never changes that list: new tracks travel to the page, which puts them in on its thread.
#include "BlurayWorker.h"

#include "base/FileCommit.h"
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "disc2mkv/BlurayDemuxNames.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/eac3to.h"
#include "sources/tools/tsMuxeR.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

const QString Dashes53 = QString(53, QLatin1Char('-'));

// Frames a piece of tool output for the edit tool log: a line break, a titled rule, the text, then
// the closing rule. The closing rule follows the text directly, with no line break added between
// them.
QString Block(const QString &title, const QString &text)
{
    return QStringLiteral("\n-------------------- ") + title + QStringLiteral(" --------------------\n") + text
           + Dashes53;
}

QString Incomplete() { return QStringLiteral("-- ") + LangDialogText(201) + QStringLiteral(" --"); }

// Uses a Teac3to object purely as a parser, and no program is started: RemoveProgressLines leaves
// the cleaned text in the object's Log, and that is returned.
QString StoreLog(const QString &output)
{
    Teac3to e;
    e.RemoveProgressLines(output);
    return e.Log;
}

bool WriteDemuxMeta(const QString &file, const QStringList &lines, QString &error)
{
    return SaveTextFile(file, DemuxMetaText(lines), error);
}

// Tells BDSup2Sub to leave palette, resolution and, for the jar, the frame rate as they are in the
// source, so that an extract or an edit matches the stream it came from. The frame rate option is
// passed to the jar alone.
QStringList BDSup2SubKeepArguments()
{
    QStringList a{QStringLiteral("--palette-mode"), QStringLiteral("keep"), QStringLiteral("--resolution"),
                  QStringLiteral("keep")};
    if (BDSup2SubUseJar())
        a << QStringLiteral("--fps-target") << QStringLiteral("keep");
    return a;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared pieces

TTrack_Data *TBD2mkvThread::InsertTrack(Tmpls_Data *playlist, TBDNewTrack &track, TTrack_Data *before)
{
    // The new track is moved out of the TBDNewTrack, so the caller must go on with the returned
    // pointer. Null comes back when there is no playlist or no track to put in.
    if (!playlist || !track.Track)
        return nullptr;
    // Without a neighbour, or with one that is no longer in this playlist, the index is -1 and the
    // track goes to the end. With a neighbour at index 2 the new track is inserted at 2.
    const int at = before ? playlist->Tracks.IndexOf(before) : -1;
    if (at < 0)
        return playlist->Tracks.Append(std::move(track.Track));
    return playlist->Tracks.Insert(at, std::move(track.Track));
}

// The plural text belongs to the task for all selected tracks. Every other task that gets here,
// such as the demux of one track, takes text 204.
QString TBD2mkvThread::TaskText() const
{
    return LangDialogText(Task == btt_DemuxTracks ? 205 : 204);
}

void TBD2mkvThread::SetResultLine(const QString &line)
{
    // Once the disc data is gone the log line has no owner to show it, so the result is dropped
    // here before anything is posted.
    if (DiscDataGone.load())
        return;
    IBD2mkvWorkerPage *page = m_page;
    // The time stamp and the line index are taken now and captured by value. The posted call may
    // run later, when the worker has moved on, and must still show the time of the result and
    // write to the line it belongs to.
    const QString stamped = StampLogLine(line, QTime::currentTime());
    Post([page, index = LogLineIndex, stamped] { page->SetLogLine(index, stamped); });
}

void TBD2mkvThread::ShowErrorIfAny()
{
    // An empty error text means there is nothing to tell, so callers can use this after any
    // failure. The text is copied into the posted call because the next step may clear
    // m_errorText.
    if (m_errorText.isEmpty())
        return;
    IBD2mkvWorkerPage *page = m_page;
    Post([page, text = m_errorText] { page->ShowErrorMessage(text); });
}

void TBD2mkvThread::AddEditToolLog(const QString &title, const QString &text)
{
    IBD2mkvWorkerPage *page = m_page;
    Post([page, block = Block(title, text)] { page->AddEditToolLog(block); });
}

// Writes the outcome of a subtitle demux and hands the tool's output to the edit log. It runs
// before the forced captions are extracted: with tsMuxeR a success line ends in text 202, with
// eac3to it gains text 200 only when the log reported forced captions.
void TBD2mkvThread::ShowSubsResult(bool ok, bool tsMuxeR)
{
    const QString task = LangDialogText(199);
    if (!ok) {
        SetResultLine(task + QStringLiteral(": ") + Incomplete());
        ShowErrorIfAny();
    } else if (tsMuxeR) {
        SetResultLine(task + QStringLiteral(": -- OK -- ->") + LangDialogText(202));
    } else {
        SetResultLine(task + QStringLiteral(": -- OK --")
                      + (m_forcedCaptions ? QStringLiteral(", ") + LangDialogText(200) : QString()));
    }
    // The output is logged after a failure too, since it is what explains the failure. For eac3to
    // the log without progress lines is used, and an empty one adds no block.
    if (tsMuxeR)
        AddEditToolLog(QStringLiteral("Sups"), m_toolOutput);
    else if (!m_eac3toLog.isEmpty())
        AddEditToolLog(QStringLiteral("Sups"), m_eac3toLog);
}

// Closes the log line of a track demux, for one track or for all selected ones. The line and any
// error message come first, then the tool's output under the same task text.
void TBD2mkvThread::ShowTrackDemuxResult(bool ok)
{
    if (DiscDataGone.load())
        return;
    const QString task = TaskText();
    if (ok) {
        SetResultLine(task + QStringLiteral(": -- OK --"));
    } else {
        SetResultLine(task + QStringLiteral(": ") + Incomplete());
        ShowErrorIfAny();
    }
    // m_eac3toLog has its progress lines removed already, while tsMuxeR's output is passed on as
    // the tool wrote it.
    const QString output = UsesEac3to() ? m_eac3toLog : m_toolOutput;
    if (!output.isEmpty())
        AddEditToolLog(task, output);
}

bool TBD2mkvThread::UsesEac3to() const { return Options.Bluray.TrackEditTool == teteac3to; }

// Empty without a playlist. The demux entry methods check Playlist before they build any path from
// this.
QString TBD2mkvThread::WorkDir() const { return Playlist ? Playlist->WorkFolder : QString(); }

// Builds the progress line from a percentage given as text. At 45 percent the line reads "text:
// 45% (analyze text)" during analysis and "text: 45% " plus the spinner character afterwards. The
// analysis line shows the spinner only for the Track kind.
void TBD2mkvThread::ShowProgress(TBDProgressKind kind, bool analyze, const QString &percent, const QString &spinner)
{
    QString line;
    switch (kind) {
    case TBDProgressKind::Subtitles:
        line = LangDialogText(199) + QStringLiteral(": ") + percent
               + (analyze ? QStringLiteral("% (") + LangComponentText(653) + QLatin1Char(')')
                          : QStringLiteral("% ") + spinner);
        break;
    case TBDProgressKind::Audio:
        line = LangComponentText(654) + QStringLiteral(": ") + percent
               + (analyze ? QStringLiteral("% (") + LangComponentText(653) + QLatin1Char(')')
                          : QStringLiteral("% ") + spinner);
        break;
    case TBDProgressKind::Track:
        line = TaskText() + QStringLiteral(": ") + percent
               + (analyze ? QStringLiteral("% (") + LangComponentText(653) + QStringLiteral(") ") + spinner
                          : QStringLiteral("% ") + spinner);
        break;
    }
    SetLogLine(line);
}

// Runs eac3to on the playlist's clips and leaves its results in m_exitCode, m_toolOutput and
// m_eac3toLog. True needs both a run that took place and exit code 0. The caller must have checked
// Playlist, and must list in writes each file the arguments make eac3to create, the log included.
bool TBD2mkvThread::RunEac3toDemux(const QStringList &arguments, const QStringList &writes, TBDProgressKind kind,
                                   bool secondPass)
{
    // The step lives until the method returns, so the claimed names are covered for the whole run.
    // The claim has to come before eac3to starts to create them.
    TWorkFolderStep step = Step(WorkDir());
    step.Claim(writes);
    Teac3to eac3to;
    // The clips have to come before the track selections, and -progressnumbers makes eac3to print
    // the percentages that TEac3toProgress reads.
    eac3to.Parameters << Playlist->GetQuotedClipFiles() << QStringLiteral("-progressnumbers") << arguments;
    TEac3toProgress progress;
    TIdleRefresh idle;
    QString output;
    int code = -1;
    bool ran = false;
    const bool guarded = Guarded([&] {
        ran = RunTool(
            eac3to, [&eac3to](QString &err) { return eac3to.Prepare(err); },
            [&](const QByteArray &piece) {
                QString spinner;
                // An empty piece brings no new output. The last known percentage is then drawn
                // again with the next spinner character, at the pace TIdleRefresh allows, so that
                // a long silent stretch still looks alive.
                if (piece.isEmpty()) {
                    if (!idle.Tick())
                        return;
                    eac3to.NextSpinnerChar(spinner);
                    // While silent, the phase is told from the analysis percentage: until it is
                    // "100" that number is shown, afterwards the processing one. With Analyze at
                    // "100" and Process at "12" the line shows 12.
                    ShowProgress(kind, progress.Analyze != QLatin1String("100"),
                                 progress.Analyze != QLatin1String("100") ? progress.Analyze : progress.Process, spinner);
                    return;
                }
                // The reader says which phase the piece reported. A piece with no percentage in it
                // leaves the line as it stands.
                const TEac3toProgress::TCall call = progress.Read(QString::fromLatin1(piece), secondPass);
                if (call == TEac3toProgress::None)
                    return;
                eac3to.NextSpinnerChar(spinner);
                const bool analyze = call == TEac3toProgress::AnalyzeCall;
                ShowProgress(kind, analyze, analyze ? progress.Analyze : progress.Process, spinner);
            },
            output, code);
    });
    if (!guarded)
        return false;
    m_exitCode = code;
    m_toolOutput = output;
    // The cleaned log is more than display text: the subtitle methods search it for forced
    // captions, and ExtractForcedEac3to reads the track numbers from it.
    m_eac3toLog = StoreLog(output);
    return ran && code == 0;
}

// Writes the job file, runs tsMuxeR under the names it chooses itself, then renames each stream to
// its final name. m_tsMuxeROwn and m_tsMuxeRFiles must have been filled pairwise by
// AddTsMuxeRStream, one pair for each line of the job file.
bool TBD2mkvThread::RunTsMuxeRDemux(const QStringList &metaLines, TBDProgressKind kind)
{
    const QString work = WorkDir();
    const QString meta = work + QLatin1Char('/') + bdnames::DemuxMeta;
    // The job file and the names tsMuxeR gives the streams; a name a stream takes after it is
    // the program's once the stream took it.
    TWorkFolderStep step = Step(work);
    step.Claim(QStringList{meta} + m_tsMuxeROwn);
    // Without a job file there is nothing to run. SaveTextFile gets m_errorText as its error
    // argument, so the reason reaches the user through the result methods.
    if (!WriteDemuxMeta(meta, metaLines, m_errorText))
        return false;
    // The files of the streams' names as they stand before the run: only these give way to the
    // streams (another program's file made or changed meanwhile stays).
    QHash<QString, TFileIdentity> before;
    for (const QString &final : std::as_const(m_tsMuxeRFiles)) {
        const QFileInfo fi(final);
        // Only a regular file gets its identity recorded. A folder or a link of that name is left
        // out, so the rename later treats the name as one where nothing was expected.
        if (fi.isFile() && !fi.isSymLink())
            if (const std::optional<TFileIdentity> id = FileIdentityOf(final))
                before.insert(final, *id);
    }
    TtsMuxeR tsMuxeR;
    tsMuxeR.Parameters << meta << work;
    QString output;
    int code = -1;
    bool ran = false;
    const bool guarded = Guarded([&] {
        ran = RunTool(
            tsMuxeR, [&tsMuxeR](QString &err) { return tsMuxeR.Prepare(err); },
            [&](const QByteArray &piece) {
                // Once 100.0 has been reached, later output no longer touches the line. Empty
                // pieces are skipped too, as this line has no spinner to turn.
                if (piece.isEmpty() || tsMuxeR.Progress == QLatin1String("100.0"))
                    return;
                tsMuxeR.ParseProgress(QString::fromLatin1(piece));
                if (tsMuxeR.Progress.isEmpty())
                    return;
                const QString pct = tsMuxeR.Progress + QLatin1Char('%');
                if (kind == TBDProgressKind::Subtitles)
                    SetLogLine(LangDialogText(199) + QStringLiteral(": ") + pct);
                else if (kind == TBDProgressKind::Audio)
                    SetLogLine(LangComponentText(654) + QStringLiteral(": ") + pct);
                else
                    SetLogLine(TaskText() + QStringLiteral(": ") + pct);
            },
            output, code);
    });
    if (!guarded)
        return false;
    m_exitCode = code;
    m_toolOutput = output;
    // A failed run keeps tsMuxeR's own names.
    if (!ran || code != 0)
        return false;
    QStringList failed;
    // The two lists are walked by index: entry i of one is the name tsMuxeR gives the stream,
    // entry i of the other is where that stream belongs.
    for (int i = 0; i < m_tsMuxeROwn.size() && i < m_tsMuxeRFiles.size(); ++i) {
        const QString &own = m_tsMuxeROwn.at(i);
        const QString &final = m_tsMuxeRFiles.at(i);
        // Equal names need no rename. A stream for which tsMuxeR left no file is passed over
        // without an error.
        if (own == final || !QFileInfo::exists(own))
            continue;
        const auto was = before.constFind(final);
        // No value means that nothing stood under the final name before the run, so a file found
        // there now belongs to someone else. A value means that the file may be replaced only
        // while it is still the same one.
        const std::optional<TFileIdentity> expected = was == before.constEnd() ? std::nullopt : std::optional<TFileIdentity>(*was);
        int error = 0;
        switch (CommitFileName(own, final, expected, error)) {
        // The final name was not claimed before the run, so it is recorded as the program's own
        // here, once the stream has really taken it.
        case TCommitResult::Done: step.Wrote({final}); break;
        case TCommitResult::Exists:
            failed << OwnText(QStringLiteral("\"%1\" was made by another program while tsMuxeR ran; it is kept as it is, and the stream stays in \"%2\"."))
                          .arg(final, own);
            break;
        case TCommitResult::Changed:
            failed << OwnText(QStringLiteral("\"%1\" was changed while tsMuxeR ran; it is kept as it is, and the stream stays in \"%2\"."))
                          .arg(final, own);
            break;
        case TCommitResult::Failed:
            failed << OwnText(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3")).arg(own, final, SystemErrorText(error));
            break;
        }
    }
    // One rename that fails does not stop the others. Their messages are gathered, one to a line,
    // and the whole run counts as failed although the other streams already have their final
    // names.
    if (failed.isEmpty())
        return true;
    m_errorText = failed.join(QLatin1Char('\n'));
    return false;
}

// Remembers one stream of the coming tsMuxeR run: its "demux.meta" line, its own and its final
// name. False (error text set) when no safe own name can be built.
bool TBD2mkvThread::AddTsMuxeRStream(QStringList &metaLines, const TTrack_Data &track, const QString &finalName,
                                     const QString &option, const QString &ownExtension)
{
    // A conversion passes the extension of its result, because the stream then leaves tsMuxeR in
    // another format than the track has. An empty ownExtension means the track keeps its own.
    const QString own = bdnames::TsMuxeROwnFile(WorkDir(), Playlist->ClipList, track.PID,
                                                ownExtension.isEmpty() ? track.Extension : ownExtension);
    // Checked before anything is appended, so that a refused stream leaves the job lines and both
    // name lists the same length.
    if (own.isEmpty() || finalName.isEmpty()) {
        m_errorText = OwnText(QStringLiteral("Invalid clip name in the playlist: %1")).arg(Playlist->ClipList.join(QLatin1Char('+')));
        return false;
    }
    metaLines << DemuxMetaLine(track.TsMuxeRCodecID, Playlist->GetQuotedClipFiles(), track.PID, option);
    m_tsMuxeROwn << own;
    m_tsMuxeRFiles << finalName;
    return true;
}

// Compares the names exactly as stored. This works for m_tsMuxeRFiles because the demux methods
// put the very same string into the track's FileName. Null when no track has the name.
TTrack_Data *TBD2mkvThread::TrackByFile(const QString &file) const
{
    for (TTrack_Data *t : m_snapshot)
        if (t->FileName == file)
            return t;
    return nullptr;
}

// Finds the first track with this number, null when there is none. Tracks eac3to did not number
// hold an empty string, so an empty argument would match one of those.
TTrack_Data *TBD2mkvThread::TrackByEac3toNumber(const QString &number) const
{
    for (TTrack_Data *t : m_snapshot)
        if (t->Eac3toTrackNumber == number)
            return t;
    return nullptr;
}

// The subtitle tracks the task is to demux, in playlist order: all of them, or just the ticked
// ones when OnlyCheckedSubtitles is set.
QList<TTrack_Data *> TBD2mkvThread::SubtitleTracks() const
{
    QList<TTrack_Data *> list;
    for (TTrack_Data *t : m_snapshot)
        if (t->Kind == ttySub && (!OnlyCheckedSubtitles || t->Selected))
            list << t;
    return list;
}

// Reads the file's details with MKVToolNix. A failure leaves empty details in the track, so
// nothing from an earlier file stays behind, and it is not reported. The token lets a cancel end
// the identification.
void TBD2mkvThread::Identify(TTrack_Data &track)
{
    TMTX mtx;
    mtx.CancelToken = CancelToken();
    if (mtx.IdentifyFull(track.FileName))
        track.Identify = mtx.Identify;
    else
        track.Identify = TIdentifyJSONContent();
}

// ---------------------------------------------------------------------------------------------
// Subtitles

void TBD2mkvThread::DemuxSubtitles()
{
    m_errorText.clear();
    if (Cancelled() || !Playlist)
        return;
    const QList<TTrack_Data *> tracks = SubtitleTracks();
    bool ok;
    // The tools differ in what they tell about forced captions. eac3to's log names the tracks that
    // have them, so extraction runs only when it does; tsMuxeR gives no such hint, so each of its
    // subtitle files is tried after a good demux.
    if (UsesEac3to()) {
        ok = DemuxSubtitlesEac3to(tracks);
        ShowSubsResult(ok, false);
        if (ok && m_forcedCaptions)
            ok = ExtractForcedEac3to();
    } else {
        ok = DemuxSubtitlesTsMuxeR(tracks);
        ShowSubsResult(ok, true);
        if (ok)
            ok = ExtractForcedTsMuxeR();
    }
    // A cancel during the extraction does not show in every return value, so it is asked for again
    // before the task counts as done.
    m_success = ok && !Cancelled();
}

bool TBD2mkvThread::DemuxSubtitlesEac3to(const QList<TTrack_Data *> &tracks)
{
    // The flag outlives a run and decides about the result line and the extraction, so a value
    // from an earlier demux must not survive.
    m_forcedCaptions = false;
    const QString work = WorkDir();
    QStringList args, writes;
    QString file;
    for (TTrack_Data *t : tracks) {
        // Only tracks eac3to has numbered can be named to it.
        if (t->Eac3toTrackNumber.isEmpty())
            continue;
        file = bdnames::Eac3toSubtitleFile(work, *t);
        // eac3to takes a selection as two words, the track number with a colon and the file:
        // number "5" gives "5:" and then the path.
        args << t->Eac3toTrackNumber + QLatin1Char(':') << file;
        writes << file;
        // Set before the run, because the extraction of forced captions takes its source file from
        // here.
        t->FileName = file;
    }
    if (args.isEmpty()) {
        m_errorText = LangDialogText(199) + OwnText(QStringLiteral(": no subtitle track numbered by eac3to"));
        return false;
    }
    // A single track gets a log named after its file. In the other tasks several tracks share one
    // run, so they share one log with a fixed name.
    const QString log = Task == btt_DemuxTrack ? bdnames::Eac3toLogFile(work, file, true)
                                                : work + QLatin1Char('/') + bdnames::SubtitlesLog;
    args << bdnames::Eac3toLogArgument(log);
    const bool ok = RunEac3toDemux(args, writes << log, TBDProgressKind::Subtitles, false);
    // The wording is eac3to's own. If the search text no longer matched, the demux would still
    // succeed but no forced captions would be extracted.
    if (ok && m_eac3toLog.contains(QLatin1String(" forced captions.")))
        m_forcedCaptions = true;
    return ok;
}

bool TBD2mkvThread::DemuxSubtitlesTsMuxeR(const QList<TTrack_Data *> &tracks)
{
    // Both lists are members and RunTsMuxeRDemux renames whatever they hold, so the pairs of an
    // earlier run have to go first.
    m_tsMuxeROwn.clear();
    m_tsMuxeRFiles.clear();
    QStringList lines;
    for (TTrack_Data *t : tracks) {
        const QString final = bdnames::TsMuxeRSubtitleFile(WorkDir(), *t);
        if (!AddTsMuxeRStream(lines, *t, final))
            return false;
        t->FileName = final;
    }
    return RunTsMuxeRDemux(lines, TBDProgressKind::Subtitles);
}

// Takes the numbers of the partly forced tracks from the last eac3to log and extracts each of
// them. A track that fails is noted in the log and does not stop the rest, so false means
// cancelled and nothing else.
bool TBD2mkvThread::ExtractForcedEac3to()
{
    m_errorText.clear();
    Teac3to parser;
    parser.Log = m_eac3toLog;
    QStringList numbers;
    parser.ListPartlyForcedTracks(numbers);
    for (const QString &n : std::as_const(numbers)) {
        if (Cancelled())
            break;
        if (TTrack_Data *t = TrackByEac3toNumber(n)) {
            m_subtitleTrack = t;
            ExtractForcedSubtitle();
        }
    }
    return !Cancelled();
}

// Tries each subtitle file of the last tsMuxeR run. Finding no forced captions is a normal outcome
// and so is not a failure. True is returned after a cancel as well, which is why the callers ask
// Cancelled() before they report success.
bool TBD2mkvThread::ExtractForcedTsMuxeR()
{
    for (const QString &file : std::as_const(m_tsMuxeRFiles)) {
        if (Cancelled())
            break;
        TTrack_Data *t = TrackByFile(file);
        if (!t || t->Kind != ttySub)
            continue;
        m_subtitleTrack = t;
        ExtractForcedIfAny();
    }
    return true;
}

// Writes the forced captions of source into extract and keeps the tool's words in output. The exit
// code is not judged here: the callers decide by the output text and by whether the file exists.
bool TBD2mkvThread::RunBDSup2SubForced(const QString &extract, const QString &source, QString &output)
{
    TWorkFolderStep step = Step(QFileInfo(extract).absolutePath());
    step.Claim({extract});
    TBDSup2Sub b;
    b.Parameters << BDSup2SubKeepArguments() << QStringLiteral("--forced-only") << QStringLiteral("-o") << extract
                 << source;
    int code = -1;
    bool ran = false;
    if (!Guarded([&] { ran = RunTool(b, [&b](QString &err) { return b.Prepare(true, err); }, {}, output, code); }))
        return false;
    m_bdsup2subOutput = output;
    return ran && !Cancelled();
}

// For a track that eac3to's log has named as partly forced. Captions are expected, so the log step
// is written before the run and a missing file is reported, unlike in ExtractForcedIfAny.
bool TBD2mkvThread::ExtractForcedSubtitle()
{
    TTrack_Data *t = m_subtitleTrack;
    if (!t)
        return false;
    const QString extract = bdnames::ForcedExtractFile(t->FileName);
    // With PID 4608 the step text starts " (PID: 4608"; a track numbered by eac3to adds its label
    // before the closing bracket.
    QString param = QStringLiteral(" (PID: ") + t->PID;
    if (!t->Eac3toTrackNumber.isEmpty())
        param += QLatin1Char(' ') + TrackLabel(t->Eac3toTrackNumber, QStringLiteral("s"));
    AddLogStep(ltSubForced, param + QLatin1Char(')'));
    QString output;
    if (!RunBDSup2SubForced(extract, t->FileName, output))
        return false;
    return FinishForcedTrack(extract, output, true);
}

// For a track of which nobody knows whether it has forced captions. BDSup2Sub is run to find out,
// and the log step appears only when it found some, so that ordinary subtitles leave no trace in
// the log.
bool TBD2mkvThread::ExtractForcedIfAny()
{
    TTrack_Data *t = m_subtitleTrack;
    if (!t)
        return false;
    const QString extract = bdnames::ForcedExtractFile(t->FileName);
    QString output;
    if (!RunBDSup2SubForced(extract, t->FileName, output))
        return false;
    if (!QFileInfo::exists(extract))
        return false;
    // The extract may exist without forced captions worth a track of their own. It is removed
    // then, so that no useless file stays in the work folder.
    if (!ParseForcedCaptions(output, true)) {
        QFile::remove(extract);
        return false;
    }
    if (Cancelled())
        return false;
    AddLogStep(ltSubForced, QStringLiteral(" (PID: ") + t->PID + QLatin1Char(')'));
    return FinishForcedTrack(extract, output, false);
}

// Judges BDSup2Sub's output and, when it holds no error, builds the forced track and sends it to
// the page. The output is posted first so that the user can read it in the error case too. A
// warning is logged but does not stop the track.
bool TBD2mkvThread::FinishForcedTrack(const QString &extract, const QString &output, bool checkMissing)
{
    IBD2mkvWorkerPage *page = m_page;
    Post([page, output] { page->ShowBDSup2SubOutput(output); });
    if (output.contains(QLatin1String("ERROR: "))) {
        AddLogStep(ltBDS2Serror);
        return false;
    }
    if (output.contains(QLatin1String("WARNING: ")))
        AddLogStep(ltBDS2Swarn);
    // ExtractForcedIfAny has made this check before it comes here and passes false.
    if (checkMissing && !QFileInfo::exists(extract)) {
        AddLogStep(ltNoSubFile);
        return false;
    }
    const TTrack_Data *source = m_subtitleTrack;
    auto track = std::make_unique<TTrack_Data>();
    track->Selected = true;
    track->Kind = ttySubExt;
    track->FileName = extract;
    track->Extension = source->Extension;
    track->Description = source->Description;
    track->Language = source->Language;
    track->SubPicKind = sptForced;
    // The extract is a file with a single stream, and MKVToolNix counts the tracks of a file from
    // 0.
    track->TrackID = QStringLiteral("0");
    // A forced track is not to become the default one: an undetermined preset stays undetermined,
    // any other value turns into false.
    track->DefaultFlag = Options.Disc.PreTrackFlagDefault == btUndetermined ? btUndetermined : btFalse;
    track->Compression = Options.Disc.PreTrackFlagCompress;
    Identify(*track);
    // Identification can take a while and may have been ended by the cancel, so a half identified
    // track is not handed over.
    if (Cancelled())
        return false;
    // The shared pointer keeps the new track alive until the page takes it, and lets the posted
    // call be copied although the track inside has a single owner.
    auto item = std::make_shared<TBDNewTrack>();
    item->Track = std::move(track);
    item->Source = m_subtitleTrack;
    Tmpls_Data *playlist = Playlist;
    Post([page, playlist, item] { page->ForcedTrackAdded(playlist, item); });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Audio conversion

void TBD2mkvThread::ConvertAudio()
{
    m_errorText.clear();
    if (StopRequested() || !Playlist || !AudioTrack)
        return;
    bool ok = false;
    // Both conversion methods write the new file's name into ConvertedCopy without testing it, so
    // a track without one is refused here.
    if (!AudioTrack->ConvertedCopy)
        m_errorText = LangComponentText(654) + OwnText(QStringLiteral(": the track has no converted copy"));
    else
        ok = UsesEac3to() ? ConvertAudioEac3to() : ConvertAudioTsMuxeR();
    // The copy's details are read from the finished file, so this has to wait until the conversion
    // has succeeded.
    if (ok)
        ok = IdentifyConvertedAudio();
    m_success = ok && !StopRequested();
}

bool TBD2mkvThread::ConvertAudioEac3to()
{
    const QString work = WorkDir();
    const QString file = bdnames::Eac3toConvertedAudioFile(work, *AudioTrack);
    AudioTrack->ConvertedCopy->FileName = file;
    // This second object is never run. It splits the option text into single words, which then go
    // between the output file and the log argument.
    Teac3to words;
    if (!AudioTrack->Eac3toOptions.isEmpty())
        words.AddOptionWords(AudioTrack->Eac3toOptions);
    const QString log = bdnames::Eac3toLogFile(work, file, false);
    QStringList args{AudioTrack->Eac3toTrackNumber + QLatin1Char(':'), file};
    args << words.Parameters << bdnames::Eac3toLogArgument(log);
    return RunEac3toDemux(args, {file, log}, TBDProgressKind::Audio, true);
}

bool TBD2mkvThread::ConvertAudioTsMuxeR()
{
    m_tsMuxeROwn.clear();
    m_tsMuxeRFiles.clear();
    // The stream type decides which option the job line needs and which format comes out. The
    // extension is passed on without its first character: ".ac3" would become "ac3".
    const TTsMuxeRConversion c = TsMuxeRConversion(AudioTrack->TsMuxeRStreamType);
    const QString final = bdnames::TsMuxeRConvertedAudioFile(WorkDir(), *AudioTrack);
    QStringList lines;
    if (!AddTsMuxeRStream(lines, *AudioTrack, final, c.Option, c.Extension.mid(1)))
        return false;
    AudioTrack->ConvertedCopy->FileName = final;
    return RunTsMuxeRDemux(lines, TBDProgressKind::Audio);
}

bool TBD2mkvThread::IdentifyConvertedAudio()
{
    if (StopRequested())
        return false;
    TTrack_Data *copy = AudioTrack->ConvertedCopy;
    TMTX mtx;
    mtx.CancelToken = CancelToken();
    const bool ok = mtx.IdentifyFull(copy->FileName);
    // A failed identification clears the copy's old details, which would otherwise describe a file
    // that has been replaced.
    copy->Identify = ok ? mtx.Identify : TIdentifyJSONContent();
    if (!ok)
        m_errorText = mtx.ErrorText;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// One track, all selected tracks

void TBD2mkvThread::DemuxTrack()
{
    m_errorText.clear();
    if (Cancelled() || !Playlist || !CurrentTrack)
        return;
    bool ok = DemuxOneTrack(UsesEac3to());
    ShowTrackDemuxResult(ok);
    // The raw PCM file stays in the folder but is not muxed.
    if (UsesEac3to() && CurrentTrack->Extension == QLatin1String("pcm"))
        ok = false;
    if (ok)
        AddDemuxedTrack(false);
    m_success = ok && !Cancelled();
}

// Demuxes CurrentTrack by its kind. Video and audio share one path; a subtitle goes through the
// list methods with a list of one, and shows its result and extracts its forced captions here.
// Kinds that do not come from this demux return false.
bool TBD2mkvThread::DemuxOneTrack(bool eac3to)
{
    try {
        switch (CurrentTrack->Kind) {
        case ttyVid:
        case ttyAud:
            return eac3to ? DemuxTrackEac3to() : DemuxTsMuxeR();
        case ttySub: {
            bool ok = eac3to ? DemuxSubtitlesEac3to({CurrentTrack}) : DemuxSubtitlesTsMuxeR({CurrentTrack});
            ShowSubsResult(ok, !eac3to);
            // eac3to extracts the forced captions when asked to; tsMuxeR's always follow a
            // good demux.
            if (eac3to ? m_forcedCaptions : ok)
                ok = eac3to ? ExtractForcedEac3to() : ExtractForcedTsMuxeR();
            return ok;
        }
        default:
            return false;
        }
    } catch (const std::exception &e) {
        // An exception becomes an ordinary failure with its text as the message, so DemuxTrack
        // still gets to write the result line.
        m_errorText = QString::fromLocal8Bit(e.what());
        return false;
    }
}

bool TBD2mkvThread::DemuxTrackEac3to()
{
    m_errorText.clear();
    const QString work = WorkDir();
    const QString file = CurrentTrack->Kind == ttyVid ? bdnames::Eac3toVideoFile(work, *CurrentTrack)
                                                      : bdnames::Eac3toAudioFile(work, *CurrentTrack);
    // AddDemuxedTrack takes the file of the new track from here.
    m_outputFile = file;
    QStringList args{CurrentTrack->Eac3toTrackNumber + QLatin1Char(':'), file};
    if (!CurrentTrack->Eac3toOptions.isEmpty()) {
        Teac3to words;
        words.AddOptionWords(CurrentTrack->Eac3toOptions);
        args << words.Parameters;
    }
    // The log name is derived from the output file, and the log is claimed together with it in the
    // run below.
    const QString log = bdnames::Eac3toLogFile(work, file, false);
    args << bdnames::Eac3toLogArgument(log);
    return RunEac3toDemux(args, {file, log}, TBDProgressKind::Track, true);
}

bool TBD2mkvThread::DemuxTsMuxeR()
{
    m_tsMuxeROwn.clear();
    m_tsMuxeRFiles.clear();
    const QString final = bdnames::TsMuxeRTrackFile(WorkDir(), *CurrentTrack);
    QStringList lines;
    if (!AddTsMuxeRStream(lines, *CurrentTrack, final))
        return false;
    CurrentTrack->FileName = final;
    m_outputFile = final;
    return RunTsMuxeRDemux(lines, TBDProgressKind::Track);
}

void TBD2mkvThread::DemuxTracks()
{
    m_errorText.clear();
    if (Cancelled() || !Playlist)
        return;
    // m_demuxed carries the tracks from the demux methods to AddDemuxedTracks. It is emptied
    // before and after, since its pointers are of use for this one run only.
    m_demuxed.clear();
    const bool ok = UsesEac3to() ? DemuxTracksEac3to() : DemuxTracksTsMuxeR();
    ShowTrackDemuxResult(ok);
    if (ok)
        AddDemuxedTracks();
    m_demuxed.clear();
    m_success = ok && !Cancelled();
}

bool TBD2mkvThread::DemuxTracksEac3to()
{
    m_forcedCaptions = false;
    const QString work = WorkDir();
    QStringList args, writes;
    for (TTrack_Data *t : std::as_const(m_snapshot)) {
        // eac3to can be told only about tracks it has numbered. Tracks that do not come from the
        // disc, such as files added by an earlier demux, are left out even when ticked.
        if (!t->Selected || t->Eac3toTrackNumber.isEmpty() || !t->IsDiscTrack())
            continue;
        const QString file = bdnames::Eac3toTrackFile(work, *t);
        args << t->Eac3toTrackNumber + QLatin1Char(':') << file;
        writes << file;
        t->FileName = file;
        m_demuxed << t;
    }
    if (m_demuxed.isEmpty()) {
        m_errorText = TaskText() + OwnText(QStringLiteral(": no selected track numbered by eac3to"));
        return false;
    }
    const QString log = work + QLatin1Char('/') + bdnames::DemuxLog;
    args << bdnames::Eac3toLogArgument(log);
    const bool ok = RunEac3toDemux(args, writes << log, TBDProgressKind::Track, true);
    // AddDemuxedTracks reads this flag once the other tracks are in, and then has the whole log
    // searched for forced subtitles.
    if (ok && m_eac3toLog.contains(QLatin1String(" forced captions.")))
        m_forcedCaptions = true;
    return ok;
}

bool TBD2mkvThread::DemuxTracksTsMuxeR()
{
    m_tsMuxeROwn.clear();
    m_tsMuxeRFiles.clear();
    QStringList lines;
    for (TTrack_Data *t : std::as_const(m_snapshot)) {
        // tsMuxeR selects streams by PID, so a missing eac3to number does not matter here. Audio
        // entries marked as core are left out.
        if (!t->Selected || !t->IsDiscTrack() || (t->Kind == ttyAud && t->IsCore))
            continue;
        const QString final = bdnames::TsMuxeRTracksFile(WorkDir(), *t);
        if (!AddTsMuxeRStream(lines, *t, final))
            return false;
        t->FileName = final;
        m_demuxed << t;
    }
    if (m_demuxed.isEmpty()) {
        m_errorText = TaskText() + OwnText(QStringLiteral(": no selected track"));
        return false;
    }
    return RunTsMuxeRDemux(lines, TBDProgressKind::Track);
}

// Makes an external track from m_outputFile and sends it to the page; CurrentTrack gives the
// language and description. fromList tells which call the page gets: a single demux also passes
// the node it was started from.
void TBD2mkvThread::AddDemuxedTrack(bool fromList)
{
    if (Cancelled() || m_outputFile.isEmpty() || !CurrentTrack)
        return;
    const TTrack_Data *source = CurrentTrack;
    auto track = std::make_unique<TTrack_Data>();
    track->Selected = true;
    track->FileName = m_outputFile;
    track->Extension = source->Extension;
    track->Description = source->Description;
    if (source->Kind == ttyAud) {
        track->Kind = ttyAudExtern;
        // When only the core was taken, the description of the full stream would be wrong for the
        // new file.
        if (UsesEac3to() && CoreTaken(*source)) {
            track->Description = source->CoreDescription;
            // The file holds the core, not the full stream.
            track->Extension = Eac3toAudioExtension(*source);
        }
    } else {
        track->Kind = ttyVidExtern;
    }
    track->TrackID = QStringLiteral("0");
    track->Language = source->Language;
    track->Delay = QStringLiteral("0");
    TMTX mtx;
    mtx.CancelToken = CancelToken();
    // A file that cannot be identified is not added at all, whereas a forced subtitle in
    // FinishForcedTrack is added with empty details.
    if (!mtx.IdentifyFull(track->FileName)) {
        m_errorText = mtx.ErrorText;
        return;
    }
    track->Identify = mtx.Identify;
    auto item = std::make_shared<TBDNewTrack>();
    item->Track = std::move(track);
    item->Source = CurrentTrack;
    IBD2mkvWorkerPage *page = m_page;
    Tmpls_Data *playlist = Playlist;
    if (fromList)
        Post([page, playlist, item] { page->DemuxedTrackFromListAdded(playlist, item); });
    else
        Post([page, playlist, item, node = CurrentNode] { page->DemuxedTrackAdded(playlist, item, node); });
}

void TBD2mkvThread::AddDemuxedTracks()
{
    if (Cancelled() || m_demuxed.isEmpty())
        return;
    for (TTrack_Data *t : std::as_const(m_demuxed)) {
        if (Cancelled())
            return;
        // AddDemuxedTrack works on CurrentTrack and m_outputFile, so both are set anew for each
        // track of the list.
        CurrentTrack = t;
        if (t->Kind != ttySub) {
            m_outputFile = t->FileName;
            // Subtitles do not come this way. With tsMuxeR each is searched for forced captions in
            // turn; with eac3to the shared log covers all of them, so one pass after the loop is
            // enough.
            AddDemuxedTrack(true);
        } else if (!UsesEac3to()) {
            m_subtitleTrack = t;
            ExtractForcedIfAny();
        }
    }
    if (UsesEac3to() && m_forcedCaptions)
        ExtractForcedEac3to();
}

// ---------------------------------------------------------------------------------------------
// Subtitle edit in BDSup2Sub's own window

void TBD2mkvThread::EditSubtitle()
{
    TTrack_Data *t = SubtitleTrack;
    if (Cancelled() || !t || t->FileName.isEmpty())
        return;
    const QString file = t->FileName;
    {
        // The user works in BDSup2Sub's window, whose export beside the file is the program's
        // (any other file saved there is the user's); a cancel closes it.
        TWorkFolderStep step = Step(QFileInfo(file).absolutePath());
        step.Claim({bdnames::EditExportFile(file)});
        TBDSup2Sub b;
        // Started with the file and no output name, the tool leaves it to the user to edit and
        // export.
        b.Parameters << file << BDSup2SubKeepArguments();
        QString output;
        int code = -1;
        if (!RunTool(b, [&b](QString &err) { return b.Prepare(true, err); }, {}, output, code))
            return;
    }
    if (Cancelled())
        return;
    const QString exported = bdnames::EditExportFile(file);
    // Without an export the user closed the window with nothing to take over, and the task ends
    // without success.
    if (!QFileInfo::exists(exported))
        return;
    const QFileInfo info(file);
    QString folder = info.absolutePath();
    // With a subfolder for each file name the result goes one level higher: for
    // "/work/movie/a.sup" the folder is "/work".
    if (Options.FileNameAsSubFolder)
        folder = QFileInfo(folder).absolutePath();
    // A normal subtitle is named by language and PID, for example "eng(4608)_forced.sup". Other
    // kinds keep the full file name in front, so "a.sup" gives "a.sup_forced.sup".
    const QString name = t->SubPicKind == sptNormal
                             ? SafeTrackDescription(t->Language) + QLatin1Char('(') + SafeTrackDescription(t->PID)
                                   + QStringLiteral(")_forced.sup")
                             : info.fileName() + QStringLiteral("_forced.sup");
    const QString extract = folder + QLatin1Char('/') + name;
    QString output;
    if (!RunBDSup2SubForced(extract, exported, output))
        return;
    // An export without forced captions gives no new track, so the extract is deleted and
    // m_success is left as it was.
    if (!ParseForcedCaptions(output, true)) {
        QFile::remove(extract);
        return;
    }
    m_success = true;
    IBD2mkvWorkerPage *page = m_page;
    // The worker does not touch the track itself. The page gets the track, its node and the new
    // file, and makes the change on its own thread.
    Post([page, playlist = Playlist, t, node = EditedNode, extract] { page->SupEditDone(playlist, t, node, extract); });
}
