/*
 * Loads chapter and tags files into the editors, one run at a time. The entries (dialogs, drops,
 * command line, reloads) put file names into Loader.Files and start a TRun, which keeps its own
 * copy of the names, the target editor and everything to report at the end. Step reads one file
 * per call and routes it by extension to a reader, to the frame rate queue or to the queues of the
 * disc panel. A file that needs an external tool leaves the run waiting until Resume. Finish
 * closes the run, shows a problem box or a status line, opens the panels for queued files and
 * calls the callbacks. The clipboard entry fills the editor directly, without a run.
 */
#include "shell/EditorLoader.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "disc2mkv/Disc2mkvInterface.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "settings/SettingsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/OpenFiles.h"
#include "shell/StatusBar.h"
#include "shell/UnsavedTabs.h"
#include "sources/MatroskaReader.h"
#include "sources/SourceFps.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

// The tags editor is not among them: callers that also serve tags test mvMTTags separately and
// start the run with Tags set.
bool IsChapterEditor(TMorvanes editor)
{
    return editor == mvMatroska || editor == mvOGG || editor == mvAVCHD || editor == mvConverter;
}

QString FileNameOnly(const QString &file) { return QFileInfo(file).fileName(); }

// The form SetLastDir is given after a load: "/films/a.xml" gives "/films/". The path is made
// absolute first, so a relative name from the command line still yields a usable folder.
QString FolderWithSlash(const QString &file)
{
    return WithTrailingSlash(QFileInfo(file).absolutePath());
}

// Stable, so names that differ only in case, such as "a.mpls" and "A.mpls", keep the order in
// which they were queued.
void SortCaseInsensitive(QStringList &list)
{
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

// The comparisons in this code expect lower case with the leading dot, as in ".xml" or ".wav".
QString ExtensionOf(const QString &file) { return TLoadSystem::LowerExtension(file); }

// A flat list into the Matroska editor or a flat-list editor; the others take none this way.
void FillChapterEditor(TSimpleChaps &list, bool append, TMorvanes editor)
{
    // Each feature object may be null, in which case the list goes nowhere and no error is raised.
    // The list stays the caller's: it is passed by reference and only read from here on in this
    // call.
    const TFeatureObjects &f = Features();
    switch (editor) {
    case mvMatroska:
        if (f.Matroska)
            f.Matroska->AddSimpleChapsToMatroska(&list, append);
        break;
    case mvOGG:
        if (f.OGG)
            f.OGG->FillOGGTabFromSimpleChaps(&list, append, nullptr);
        break;
    case mvAVCHD:
        if (f.AVCHD)
            f.AVCHD->FillAVCHDTabFromSimpleChaps(&list, append, nullptr);
        break;
    default: break;
    }
}

// Where the open dialogs of an editor start: the folder it last loaded from.
QString LastDirOf(TMorvanes editor)
{
    // The converter has its own interface and its own folder, so it is asked directly instead of
    // through ChapterEditorOf.
    if (editor == mvConverter) {
        IConverter *converter = Features().Converter;
        return converter ? converter->LastDir() : QString();
    }
    IChapterEditor *e = ChapterEditorOf(editor);
    return e ? e->LastDir() : QString();
}

// A file the reader found no Matroska segment in, for the problem list: with what the reader
// found instead, or the error that stopped it before.
QString NameWithReason(const QString &name, const TMatroska_Parser &reader)
{
    // An error that stopped the reader wins over the reason for the missing segment. With neither,
    // the bare name is returned; otherwise "a.mkv" becomes "a.mkv (reason)".
    const QString &reason = reader.ErrorText.isEmpty() ? reader.NoSegmentReason : reader.ErrorText;
    return reason.isEmpty() ? name : name + QStringLiteral(" (") + reason + QLatin1Char(')');
}

// The chapters a Matroska scan found, for the flat-list read; the reader's error when it fails.
TParsedChaptersSource ChaptersOfReader(TMatroska_Parser &reader, const TChapterEditOptions &options)
{
    // The closure holds references to the reader and the options, so both must outlive it. The
    // callers use it within the scope of their reader, and the options are the loader's own
    // member.
    return [&reader, &options](TMkChapters &chapters, QString &errorText) {
        const bool read = reader.GetChapters(chapters, false, options);
        if (!read)
            errorText = reader.ErrorText;
        return read;
    };
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Problem lists

void TEditorLoader::TProblems::AddInternal(const QString &name, const QString &error)
{
    // One entry spans two lines: the name with a colon, then "- " and the error below it. Text
    // prints the entry as it is.
    InternalErrors.append(name + QStringLiteral(":\n- ") + error);
}

// Finish takes the problem box instead of a status line as soon as one of the four lists has an
// entry.
bool TEditorLoader::TProblems::IsEmpty() const
{
    return UnsupportedFiles.isEmpty() && UnsupportedFormats.isEmpty() && NoContent.isEmpty()
        && InternalErrors.isEmpty();
}

// Builds the body of the problem box. The two headings passed in are the ones that differ between
// chapter loads (45, 46) and tags loads (78, 79); 44 and 47 are shared.
QString TEditorLoader::TProblems::Text(int unsupportedFormatsHeading, int noContentHeading) const
{
    QString text;
    // The order here is the order in the box. The lists are held by pointer, so nothing is copied,
    // and empty ones leave no heading behind.
    const QList<QPair<int, const QStringList *>> sections = {{44, &UnsupportedFiles},
                                                             {unsupportedFormatsHeading, &UnsupportedFormats},
                                                             {noContentHeading, &NoContent},
                                                             {47, &InternalErrors}};
    for (const auto &[heading, lines] : sections) {
        if (lines->isEmpty())
            continue;
        text += QStringLiteral("\n--- ") + LangDialogText(heading) + QStringLiteral(" ---\n");
        for (const QString &line : *lines)
            text += line + QLatin1Char('\n');
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// One load

struct TEditorLoader::TRun
{
    // Chooses ProcessTagsFile over ProcessChapterFile in Step, and the matching texts and error
    // box at the end.
    bool Tags = false;
    // Read into the current tab instead of a new one. It also switches off the search for a tab
    // that already holds the file.
    bool Append = false;
    // Fixed when the run starts. Files are read from the event loop, so ActiveEditor may have
    // changed by the time a later file is handled.
    TMorvanes Editor = mvNone;
    // A copy of Loader.Files, which a refused second load may overwrite while this one is still
    // running.
    QStringList Files;
    // Index of the next file to read. Step raises it before the file is processed, so during the
    // read it is also the one-based number shown in the progress text.
    int Next = 0;
    bool Stop = false; // the converter's one-source rule, or a cancel
    // Set together with Stop. Stop ends the loop over the files, while this one makes Finish say
    // that the load was cancelled.
    bool Cancelled = false;
    TProblems Problems;
    // The first three count files that were put aside for a panel; Finish compares their sum with
    // the number of files to see whether anything went into an editor directly. Loaded is raised
    // only by tags loads.
    int FrameFiles = 0, Playlists = 0, IfoFiles = 0, Loaded = 0;
    // Answer of the last read that went through HandOverRead; the XML and Matroska routes leave it
    // alone. Finish uses it to stay silent when the user backed out of a single file.
    TLoadError Last = leOK;
    // Filled in load order and sorted in Finish just before the disc panel gets them.
    QStringList PlaylistQueue, IfoQueue;
    // What the readers changed in loaded files ("name: note"), shown with the load's status.
    QStringList Notes;
    // Once set, Step adds the refusal to each later progress text, which would otherwise overwrite
    // it with the next file.
    bool Refused = false; // files dropped or opened while this run loaded
    bool ConverterAsked = false, ConverterKept = false; // the converter's edits asked about; kept
    bool FocusTree = false; // the tree of the current tab takes the focus at the end
    // Names of the files a tab already held: that tab was shown instead of a second one.
    QStringList AlreadyOpen;
    // A tool reads the current file off the window's thread: the run goes on when it has ended.
    bool Waiting = false;
    // A guarded pointer: it turns null when the tool run object is destroyed, so CancelLoad can
    // test it before calling Stop.
    QPointer<TToolRun> Tool;
    // A reload (the loader's ReloadMode holds until the end) and what runs after it.
    bool Reload = false;
    // The tab an appending run (a reload) reads into, by its identity: a read a tool ran goes
    // back to it, whichever tab is current by then, or nowhere once it was closed.
    quint64 Target = 0;
    // Called last in Finish, when the run is no longer held by the loader, so it may start another
    // load.
    std::function<void()> Then;
};

// One file, one tab: a file a tab of the run's editor already holds is shown there instead of
// being read into a second tab (appending still reads it into the current tab). A tab that shows
// the file as it was before something wrote it says so: read again, the file opens in a new tab
// and that tab keeps what it shows, without the file.
bool TEditorLoader::ShowOpenTab(TRun &run, const QString &file, TMorvanes editor)
{
    // Appending and the converter skip the search: the first reads into the current tab on
    // purpose, and the converter is not handled as a tab editor here.
    IChapterEditor *target = run.Append || editor == mvConverter ? nullptr : ChapterEditorOf(editor);
    const TTabFile *hold = target ? TabOfFile(target, file) : nullptr;
    if (!hold)
        return false;
    // The tab is brought up before the question is asked, so the user sees the content it is
    // about. If the user wants the file read again, the tabs let go of it and false sends the
    // caller on to the normal read, which opens a new tab. Otherwise the file counts as already
    // open and is not read.
    const bool changed = FileChangedSinceRead(hold->Stamp());
    target->ShowTab(*hold);
    if (changed && AskReadChangedFileAgain(file)) {
        LetTabsOfFileGo(target, file);
        return false;
    }
    run.AlreadyOpen.append(FileNameOnly(file));
    return true;
}

// Prefixes each note with the file's name, since the notes of all files of a run end up in one
// list.
void TEditorLoader::AddNotes(TRun &run, const QString &name, const QStringList &notes)
{
    for (const QString &note : notes)
        run.Notes.append(name + QStringLiteral(": ") + note);
}

// Publishes the loader through the global pointer and supplies the callbacks it needs from the
// shell. A frame rate queue is created only when none exists yet, and the destructor takes back
// just what was set here.
TEditorLoader::TEditorLoader()
{
    ::LoadSystem = &Loader;
    if (!::SourceFPS) {
        m_ownSourceFps = std::make_unique<TSourceFPS>();
        ::SourceFPS = m_ownSourceFps.get();
    }
    // The :: picks the global function; the loader's member of the same name only stores the
    // callback.
    Loader.AskKeyframeType = [] { return ::AskKeyframeType(); };
    // Editions of a Matroska source reach the flat-list editors through these.
    Loader.FlatChapsTargets.FillOGGTab = [](TSimpleChaps &list, bool append) {
        if (IOGG *ogg = Features().OGG)
            ogg->FillOGGTabFromSimpleChaps(&list, append, nullptr);
    };
    Loader.FlatChapsTargets.FillAVCHDTab = [](TSimpleChaps &list, bool append) {
        if (IAVCHD *avchd = Features().AVCHD)
            avchd->FillAVCHDTabFromSimpleChaps(&list, append, nullptr);
    };
    // The list is owned by this callback. If the converter is absent or keeps its edits, the list
    // is freed on return and the converter stays as it was.
    Loader.FlatChapsTargets.ConverterLoad = [this](std::unique_ptr<TSimpleChaps> list, bool first, bool last) {
        if (IConverter *converter = Features().Converter; converter && ConverterMayTake())
            converter->LoadChapters(std::move(list), first, last);
    };
}

TEditorLoader::~TEditorLoader()
{
    // A load cut short by the end of the program must not leave the window's actions blocked.
    if (m_run)
        EventsSuppressed = false;
    // The globals are cleared only when they still point to this object's members, so a pointer
    // set by someone else since then survives.
    if (::LoadSystem == &Loader)
        ::LoadSystem = nullptr;
    if (m_ownSourceFps && ::SourceFPS == m_ownSourceFps.get())
        ::SourceFPS = nullptr;
    DropTarget = {};
}

void TEditorLoader::AddRecentFile(const QString &file)
{
    // A file the converter did not take, as it kept its edits, was not opened.
    if (m_run && m_run->ConverterKept)
        return;
    if (ISettings *settings = Features().Settings)
        settings->AddRecentFile(file);
}

void TEditorLoader::Busy(bool on)
{
    if (SetBusy)
        SetBusy(on);
}

// Loader.Files is the hand-over point to LoadFile, as it is after a folder scan, where
// ScanDiscFolder fills it instead.
void TEditorLoader::LoadFiles(const QStringList &files, bool append)
{
    Loader.Files = files;
    LoadFile(append);
}

// Expects Loader.Files to be filled already, either by LoadFiles or by a successful
// ScanDiscFolder.
void TEditorLoader::LoadFile(bool append) { StartFiles(false, append, ActiveEditor); }

// Copies the names into the run, so later changes to Loader.Files do not reach it. Problems found
// before the load, such as unreadable command line paths, are passed in and shown together with
// those of the files.
void TEditorLoader::StartFiles(bool tags, bool append, TMorvanes editor, const TProblems &problems)
{
    auto run = std::make_unique<TRun>();
    run->Tags = tags;
    run->Append = append;
    run->Editor = editor;
    run->Files = Loader.Files;
    run->Problems = problems;
    Start(std::move(run));
}

void TEditorLoader::LoadSingleFile(const QString &file) { LoadFiles({file}, false); }

// Reads a file again into the current tab by appending. While another load runs nothing is read,
// but `then` is still called at once, so a caller must not take its call as proof that the file
// was read.
void TEditorLoader::ReloadFile(const QString &file, int editionIndex, std::function<void()> then)
{
    if (m_run) {
        if (then)
            then();
        return;
    }
    Loader.Files = {file};
    // Set only after the check for a running load, as the mode belongs to the shared loader and
    // would change how the other run's files are read. Finish switches it off through the run's
    // Reload flag.
    Loader.ReloadMode = true;
    Loader.ReloadEditionIndex = editionIndex;
    auto run = std::make_unique<TRun>();
    run->Append = true;
    run->Editor = ActiveEditor;
    run->Files = Loader.Files;
    run->Reload = true;
    run->Then = std::move(then);
    // One file: done before it returns, unless a tool reads it.
    Start(std::move(run));
}

void TEditorLoader::LoadTags(const QStringList &files, bool append)
{
    Loader.Files = files;
    LoadTagsFile(append);
}

void TEditorLoader::LoadTagsFile(bool append) { StartFiles(true, append, mvMTTags); }

// Counterpart of ReloadFile for tags, with the same immediate `then` while a load runs. It does
// not set ReloadMode, so its run leaves Reload false too.
void TEditorLoader::ReloadTagsFile(const QString &file, std::function<void()> then)
{
    if (m_run) {
        if (then)
            then();
        return;
    }
    Loader.Files = {file};
    auto run = std::make_unique<TRun>();
    run->Tags = true;
    run->Append = true;
    run->Editor = mvMTTags;
    run->Files = Loader.Files;
    run->Then = std::move(then);
    Start(std::move(run));
}

void TEditorLoader::LoadSingleTagsFile(const QString &file) { LoadTags({file}, false); }

namespace {
void focusActiveTree()
{
    if (IChapterEditor *editor = ChapterEditorOf(ActiveEditor))
        editor->FocusTree();
}
} // namespace

// During a run the request is only noted, as the tab whose tree should get the focus may not exist
// yet; Finish carries it out. Without a run it takes effect at once.
void TEditorLoader::FocusTreeAfterLoad()
{
    if (m_run)
        m_run->FocusTree = true;
    else
        focusActiveTree();
}

// Only marks the run and stops a tool that is reading. The run is closed by the next Step or by
// Resume, so everything read so far stays loaded and OnLoadFinished and Then are still called.
void TEditorLoader::CancelLoad()
{
    if (m_run) {
        m_run->Cancelled = true;
        m_run->Stop = true;
        if (m_run->Tool)
            m_run->Tool->Stop();
    }
}

QString TEditorLoader::refusedText()
{
    return OwnText(QStringLiteral("Files are still being loaded: the new files were not opened."));
}

// Takes over the run and reads its files. Several files are read one per timer event; a single one
// is read before this returns, unless a tool has to do it. With no files the loop is skipped and
// Finish reports the problems that came with the run.
void TEditorLoader::Start(std::unique_ptr<TRun> run)
{
    // One load at a time: a second one (a drop while files load) would mix the reports. The
    // user is told, and the progress line keeps saying it until the run ends.
    if (m_run) {
        m_run->Refused = true;
        SetStatusText(StatusColorWarning, refusedText(), true);
        return;
    }
    // From here on a second Start is refused. The tab an appending run reads into is remembered by
    // id, not by pointer, so a tab closed while a tool runs is noticed later instead of being
    // used.
    m_run = std::move(run);
    if (m_run->Append)
        if (const IChapterEditor *editor = ChapterEditorOf(m_run->Editor))
            if (const TTabFile *hold = editor->CurrentTabHold())
                m_run->Target = hold->Id();
    // Editor and options are set once per run, so every file of a load is read with the same
    // settings even if they are changed halfway.
    Loader.TargetEditor = m_run->Editor;
    Loader.ChapterOptions = MatroskaChapterOptions();
    if (m_run->Files.size() > 1) {
        // The event loop runs between the files, so the window's tab actions are blocked until
        // Finish clears this.
        EventsSuppressed = true;
        Busy(true);
        // A zero timer returns to the event loop before each file: the progress text gets painted
        // and a cancel can arrive.
        QTimer::singleShot(0, this, [this] { Step(); });
        return;
    }
    // Runs at most once, as there is one file or none. When a tool has taken the file, Waiting
    // ends the loop and also skips Finish, which Resume then calls.
    while (m_run && !m_run->Stop && !m_run->Waiting && m_run->Next < m_run->Files.size())
        Step();
    if (m_run && !m_run->Waiting)
        Finish();
}

// Goes on after a tool has ended. A run of several files returns to Step, which either reads the
// next file or finishes; a single file has nothing left to read and is finished here.
void TEditorLoader::Resume()
{
    if (!m_run)
        return;
    m_run->Waiting = false;
    m_run->Tool = nullptr;
    if (m_run->Files.size() > 1)
        QTimer::singleShot(0, this, [this] { Step(); });
    else
        Finish();
}

// Runs `work` off the window's thread and `then` when the tool has ended. Returns false, with the
// refusal added to the problems, when the tool could not be started; the run then goes on with its
// next file as after any failed one. `work` must not touch the editors or the run: results travel
// through shared objects that both functions hold.
bool TEditorLoader::ReadWithTool(TRun &run, const QString &tool, const QString &file,
                                 std::function<void(TToolRunControl &)> work, std::function<void(TRun &run)> then)
{
    TToolRun *started = ToolRuns().Start(tool, {file}, this, std::move(work), [this, file, then = std::move(then)](const TToolRunEnd &end) {
        // The run is looked up again through the loader instead of being captured, as it may have
        // ended in the meantime.
        if (!m_run)
            return;
        // Stop ends the load: the file is not loaded, and the status line says the load was cancelled.
        // So does the close of the tab it reads into: what was read goes to no other tab.
        const bool toTarget = !end.Stopped && showTarget(*m_run);
        if (!toTarget) {
            m_run->Cancelled = true;
            m_run->Stop = true;
        } else {
            // The try block in Step was left long before this callback runs, so exceptions are
            // caught here again. Without that, Resume below would be skipped and the run would
            // wait forever.
            try {
                then(*m_run);
            } catch (const std::exception &e) {
                m_run->Problems.AddInternal(FileNameOnly(file), QString::fromUtf8(e.what()));
            } catch (...) {
                m_run->Problems.AddInternal(FileNameOnly(file), OwnText(QStringLiteral("Unknown error.")));
            }
        }
        // Reached after success, stop and failure alike, as it is the only thing that clears
        // Waiting.
        Resume();
    });
    if (!started) {
        run.Problems.AddInternal(FileNameOnly(file), ToolRuns().Refusal({file}));
        return false;
    }
    // Keeps Start and Step from finishing the run or scheduling the next file while the tool
    // works.
    run.Waiting = true;
    run.Tool = started;
    // As between the files of a load of several: the window's tab actions wait for it.
    EventsSuppressed = true;
    return true;
}

// Brings the tab an appending run reads into back to the front. The id is looked up afresh, so a
// closed tab gives false and the result is dropped. A run without a target, such as one that opens
// new tabs, always passes.
bool TEditorLoader::showTarget(const TRun &run)
{
    if (!run.Target)
        return true;
    const TTabFile *asked = TabFileOfId(run.Target);
    IChapterEditor *editor = ChapterEditorOf(run.Editor);
    if (!asked || !editor)
        return false;
    editor->ShowTab(*asked);
    // The editor is asked again, as showing the tab is no use if another one is still current: the
    // read would go into that one.
    return editor->CurrentTabHold() == asked;
}

// Reads the next file of the run, or ends the run when it was stopped or has no files left. For
// several files it schedules itself again, except while a tool is working.
void TEditorLoader::Step()
{
    if (!m_run)
        return;
    TRun &run = *m_run;
    const int n = int(run.Files.size());
    if (run.Stop || run.Next >= n) {
        Finish();
        return;
    }
    // Next moves on before the file is read, so a file that throws is not tried twice. For the
    // first of three files the text below reads "1 / 3: name".
    const QString file = run.Files.at(run.Next++);
    if (n > 1) {
        const QString progress = QStringLiteral("%1 / %2: %3").arg(run.Next).arg(n).arg(FileNameOnly(file));
        if (run.Refused)
            SetStatusText(StatusColorWarning, progress + QStringLiteral("  ") + refusedText());
        else
            SetStatusText(StatusColorHelp, progress);
    }
    // Nothing below throws by design; should a library still do so, the file is an internal
    // error and the other files still load.
    try {
        if (run.Tags)
            ProcessTagsFile(run, file);
        else
            ProcessChapterFile(run, file);
    } catch (const std::exception &e) {
        run.Problems.AddInternal(FileNameOnly(file), QString::fromUtf8(e.what()));
    } catch (...) {
        run.Problems.AddInternal(FileNameOnly(file), OwnText(QStringLiteral("Unknown error.")));
    }
    // With a tool working, Resume schedules the next step. Doing it here as well would read two
    // files at once.
    if (n > 1 && !run.Waiting)
        QTimer::singleShot(0, this, [this] { Step(); });
}

// ---------------------------------------------------------------------------------------------
// Chapter files

void TEditorLoader::ProcessChapterFile(TRun &run, const QString &file)
{
    // The extension chooses the route, and only XML files are then told apart by content. Each
    // path either hands the chapters over, queues the file for a panel or adds it to exactly one
    // problem list.
    const QString ext = ExtensionOf(file);
    const QString name = FileNameOnly(file);
    const QString special = SpecialFileReason(file);
    if (!special.isEmpty()) {
        run.Problems.AddInternal(name, special);
        return;
    }
    // Disc files go to the disc panel after the load, those it could not read are said now.
    auto queueDiscFile = [&](TLoadRoute route, QStringList &queue, int &count) {
        // Asked before queueing, so a broken disc file is named in the load's report and the count
        // covers only files the panel will get.
        if (const QString why = TLoadSystem::DiscFileProblem(file, route); !why.isEmpty()) {
            run.Problems.AddInternal(name, why);
            return;
        }
        queue.append(file);
        ++count;
        AddRecentFile(file);
    };
    const TLoadRoute route = TLoadSystem::RouteByExtension(ext);
    // Disc files go to the disc panel, where a title is chosen: never to a tab of theirs.
    if (route != lrBlurayPlaylist && route != lrDvdIfo && route != lrUnsupported && ShowOpenTab(run, file, run.Editor))
        return;
    switch (route) {
    case lrUnsupported:
        run.Problems.UnsupportedFiles.append(name);
        return;
    case lrXml: {
        auto document = std::make_unique<QDomDocument>();
        QString refused;
        TMkChapters read;
        QString failure;
        // Fills either the document or `read`, and gives the reason in `refused` when the file was
        // not accepted. `read` and `failure` are used below only when the document stayed null.
        const TChapterFormat format = Loader.PeekXmlFormat(file, *document, &refused, &read, &failure);
        if (format == cfMatroskaChapters_xml) {
            // Without a document the check read the chapters already.
            const bool wasRead = document->isNull();
            QString error;
            if (run.Editor == mvMatroska) {
                IMatroska *matroska = Features().Matroska;
                if (matroska) {
                    if (wasRead)
                        matroska->LoadReadChaptersXml(error, file, run.Append, read, failure, 0);
                    else
                        matroska->LoadChaptersXml(error, file, run.Append, document.get(), 0);
                }
                // The editor reports through the text alone: empty means loaded. Recent files and
                // notes are therefore handled only after this test.
                if (error.isEmpty()) {
                    AddRecentFile(file);
                    if (matroska)
                        AddNotes(run, name, matroska->LastLoadNotes());
                } else {
                    run.Problems.AddInternal(name, error);
                }
                return;
            }
            TParsedChaptersSource parsed;
            if (wasRead) {
                document.reset();
                // Captures by reference, which holds because the flat read below calls it before
                // these locals go out of scope.
                parsed = [&read, &failure](TMkChapters &chapters, QString &errorText) {
                    LoadReadChaptersXml(chapters, errorText, read, failure, false);
                    return errorText.isEmpty();
                };
            }
            // The flat-list editors and the converter get the chapters from inside this call,
            // through FlatChapsTargets. Only the outcome is left to record here.
            switch (Loader.ReadMatroskaXmlAsFlat(file, run.Append, error, std::move(document), parsed, false)) {
            case leOK: AddRecentFile(file); break;
            case leNoContent: run.Problems.NoContent.append(name); break;
            default: run.Problems.AddInternal(name, error); break;
            }
            return;
        }
        if (format == cfffprobe_xml) {
            auto list = std::make_unique<TSimpleChaps>();
            list->Format = cfffprobe_xml;
            list->FileName = file;
            list->Extension = ext;
            // The document checked above is used again, so the file is parsed only once.
            const TLoadError answer = Loader.ReadFFprobeXml(*list, *document);
            HandOverRead(run, file, std::move(list), answer);
            return;
        }
        // A file the guard refused (size, nesting) or that could not be read: its own message.
        if (!refused.isEmpty())
            run.Problems.AddInternal(name, refused);
        else
            run.Problems.UnsupportedFormats.append(name);
        return;
    }
    case lrMatroska:
        LoadMatroskaFile(run, file, name);
        return;
    case lrMP4:
        LoadMP4File(run, file, name);
        return;
    case lrBlurayPlaylist:
        // What the disc panel cannot read would only show as an empty list there.
        queueDiscFile(lrBlurayPlaylist, run.PlaylistQueue, run.Playlists);
        return;
    case lrDvdIfo:
        // This IFO is refused before queueing, with text 74 as the reason, so it never adds to the
        // IFO count.
        if (TLoadSystem::IsVideoManagerIfo(file)) {
            run.Problems.UnsupportedFormats.append(name + QStringLiteral(" (") + LangDialogText(74)
                                                   + QLatin1Char(')'));
            return;
        }
        queueDiscFile(lrDvdIfo, run.IfoQueue, run.IfoFiles);
        return;
    default:
        break;
    }
    // The remaining routes are read into a flat list. Frame formats turn aside to the frame rate
    // queue, and everything else, failures included, goes to HandOverRead.
    auto list = std::make_unique<TSimpleChaps>();
    const TLoadError answer = Loader.ReadChapterFile(file, *list);
    if (answer == leOK && TLoadSystem::IsFrameFormat(list->Format)) {
        // Frame lists wait for their source's frame rate; a load's frame files replace the queue.
        if (run.FrameFiles == 0)
            ::SourceFPS->Clear();
        ::SourceFPS->Add(std::move(list));
        // Counted after the queue test above, so only the first frame file of a load clears what
        // an earlier load left behind.
        ++run.FrameFiles;
        return;
    }
    HandOverRead(run, file, std::move(list), answer);
}

// Turns the answer of a flat read into either a filled editor or a problem entry. leUserExit adds
// nothing, as the user chose to stop.
void TEditorLoader::HandOverRead(TRun &run, const QString &file, std::unique_ptr<TSimpleChaps> list,
                                 TLoadError answer)
{
    run.Last = answer;
    const QString name = FileNameOnly(file);
    switch (answer) {
    case leOK:
        // Must come before AddRecentFile: the converter may ask about its edits in this call, and
        // a file it did not take is kept out of the recent files by the flag set then.
        HandOver(list, run.Append, run.Editor);
        AddRecentFile(file);
        if (run.Editor == mvConverter) {
            IConverter *converter = Features().Converter;
            // Without direct save the converter holds one source: the rest of the load waits.
            if (!converter || !converter->DirectSave())
                run.Stop = true;
        }
        break;
    case leInvalidFormat: run.Problems.UnsupportedFormats.append(name); break;
    case leNoContent: run.Problems.NoContent.append(name); break;
    case leLoading: run.Problems.AddInternal(name, list ? list->ErrorText : QString()); break;
    case leUserExit: break;
    }
}

// The flat-list editors read the list in place, while the converter takes ownership. After a
// hand-over to the converter the caller's pointer is empty, so it must not use the list again.
void TEditorLoader::HandOver(std::unique_ptr<TSimpleChaps> &list, bool append, TMorvanes editor)
{
    if (!list)
        return;
    if (editor != mvConverter) {
        FillChapterEditor(*list, append, editor);
        return;
    }
    if (IConverter *converter = Features().Converter; converter && ConverterMayTake())
        converter->LoadChapters(std::move(list), false, false);
}

// Asks whether the converter's unsaved edits may go. Within a run the question comes once and the
// answer holds for its other files: with five files the user sees one question, not five.
bool TEditorLoader::ConverterMayTake()
{
    if (m_run && m_run->ConverterAsked)
        return !m_run->ConverterKept;
    const bool go = ConfirmDiscardConverterEdits();
    // Outside a run nothing reports later, so a refusal is put on the status line here. Within a
    // run Finish does that, from ConverterKept.
    if (!m_run) {
        if (!go)
            SetStatusText(StatusColorWarning, ConverterKeptEditsText(), true);
        return go;
    }
    m_run->ConverterAsked = true;
    m_run->ConverterKept = !go;
    // The rest of the load would only be asked about again.
    if (!go)
        m_run->Stop = true;
    return go;
}

void TEditorLoader::LoadMatroskaFile(TRun &run, const QString &file, const QString &name)
{
    const TFeatureObjects &f = Features();
    // A file a tool writes into (a save of it still running) is not read half-way.
    if (const QString busy = ToolRuns().Refusal({file}); !busy.isEmpty()) {
        run.Problems.AddInternal(name, busy);
        return;
    }
    // The built-in reader runs here and now; the other route below starts mkvextract and continues
    // in MatroskaFileExtracted.
    if (Loader.UseMatroskaParser) {
        // Tags are scanned only when they are to be loaded along with the chapters.
        TMkParserTasks tasks{mptChaps, mptDuration};
        if (Loader.LoadTagsToo)
            tasks.Include(mptTags);
        TMatroska_Parser reader(file, tasks);
        if (!reader.SegmentFound) {
            run.Problems.UnsupportedFormats.append(NameWithReason(name, reader));
            return;
        }
        // A scan that stopped early is no file without chapters: the rest was not seen.
        const bool unread = !reader.ChaptersFound && !reader.ErrorText.isEmpty();
        if (run.Editor == mvMatroska) {
            // The editor gets -1 when the last end time is to serve as the duration, the duration
            // read when there is an info block, and 0 when there is none.
            const qint64 duration = Loader.ChapterOptions.LastEndTimeAsDuration == btTrue ? -1 : (reader.InfoFound ? reader.Duration : 0);
            if (unread) {
                run.Problems.AddInternal(name, reader.ErrorText);
            } else if (run.Append && !reader.ChaptersFound) {
                // Only appending treats missing chapters as a problem. Otherwise the file goes on
                // to the editor below, so it can still get its tab.
                run.Problems.NoContent.append(name);
            } else if (f.Matroska && f.Matroska->LoadChaptersFromParser(&reader, run.Append, duration, QString())) {
                AddRecentFile(file);
                // The tags go along unless a tags tab holds the file already.
                if (Loader.LoadTagsToo && reader.TagsFound && f.MT_Tags && !f.MT_Tags->ShowTabOfFile(file))
                    f.MT_Tags->LoadTagsFromParser(&reader, false);
                AddNotes(run, name, reader.Notes);
                // The chapters were read, but what could not be (the tags behind damage, a cut
                // file) is said.
                if (!reader.ErrorText.isEmpty())
                    AddNotes(run, name, {reader.ErrorText});
            } else {
                run.Problems.AddInternal(name, reader.ErrorText);
            }
            return;
        }
        if (unread) {
            run.Problems.AddInternal(name, reader.ErrorText);
            return;
        }
        // A flat list needs chapters, so unlike in the Matroska editor a file without them is a
        // problem even when not appending.
        if (!reader.ChaptersFound) {
            run.Problems.NoContent.append(name);
            return;
        }
        QString error;
        switch (Loader.ReadMatroskaXmlAsFlat(file, run.Append, error, nullptr, ChaptersOfReader(reader, Loader.ChapterOptions),
                                             false)) {
        case leOK:
            AddRecentFile(file);
            AddNotes(run, name, reader.Notes);
            break;
        case leNoContent: run.Problems.NoContent.append(name); break;
        default: run.Problems.AddInternal(name, error); break;
        }
        return;
    }

    SetStatusText(StatusColorHelp, QStringLiteral("mkvextract: ") + name);
    // Held by shared pointers, as this method returns while the tool is still working: the work
    // function fills them and the continuation reads them afterwards.
    auto runner = std::make_shared<TMTX>();
    auto ok = std::make_shared<bool>(false);
    auto playTime = std::make_shared<qint64>(0);
    // Settings are copied on the window's thread, so the work function does not read shared state
    // that may change meanwhile.
    const QString folder = ProgramFolder;
    const bool tags = Loader.LoadTagsToo;
    const bool identify = run.Editor == mvMatroska;
    ReadWithTool(
        run, QStringLiteral("mkvextract"), file,
        [runner, ok, playTime, file, folder, tags, identify](TToolRunControl &control) {
            control.Bind(*runner);
            *ok = runner->ExtractChapsTags(file, folder, true, tags);
            // A second tool run is needed only for the play time the Matroska editor takes. It is
            // skipped when the extraction failed, for the other editors and after a stop; the play
            // time then stays 0.
            if (!*ok || !identify || control.Stopped())
                return;
            control.Now(QStringLiteral("mkvmerge"), file);
            TMTX duration;
            control.Bind(duration);
            if (duration.IdentifyPlayTime(file))
                *playTime = duration.Identify.Duration;
        },
        [this, runner, ok, playTime, file, name](TRun &run) { MatroskaFileExtracted(run, file, name, *runner, *ok, *playTime); });
}

// Continues LoadMatroskaFile once the tools are done. It sorts the outcomes as the built-in
// reader's route does: loaded, not a usable format, no chapters, or an error.
void TEditorLoader::MatroskaFileExtracted(TRun &run, const QString &file, const QString &name, TMTX &runner, bool ok,
                                          qint64 playTime)
{
    const TFeatureObjects &f = Features();
    // Called only after the chapter tab has been dealt with. Tags always go to a tab of their own
    // here, even when the chapters are appended, and a tags tab that already holds the file is
    // shown instead.
    auto loadTags = [&] {
        if (!Loader.LoadTagsToo || !runner.TagsXML || !f.MT_Tags || f.MT_Tags->ShowTabOfFile(file))
            return;
        QString error;
        f.MT_Tags->LoadTagsXmlIntoTab(error, file, false, runner.TagsXML.get());
        // The chapters were read, the tags refused: said as the built-in reader's route says it.
        if (!error.isEmpty())
            AddNotes(run, name, {error});
    };
    if (ok) {
        QString error;
        if (run.Editor == mvMatroska) {
            if (f.Matroska)
                f.Matroska->LoadChaptersXml(error, file, run.Append, runner.ChaptersXML.get(), playTime);
            // "invalid" is a marker for a file of the wrong format, not a message; it must be
            // tested before the general error case or it would be shown to the user as text.
            if (error == QLatin1String("invalid")) {
                run.Problems.UnsupportedFormats.append(name);
            } else if (!error.isEmpty()) {
                run.Problems.AddInternal(name, error);
            } else {
                AddRecentFile(file);
                if (f.Matroska)
                    AddNotes(run, name, f.Matroska->LastLoadNotes());
                loadTags();
            }
            return;
        }
        // The runner gives up its chapter document here, so ChaptersXML is empty from now on.
        switch (Loader.ReadMatroskaXmlAsFlat(file, run.Append, error, std::move(runner.ChaptersXML), {}, false)) {
        case leOK: AddRecentFile(file); break;
        case leInvalidFormat: run.Problems.UnsupportedFormats.append(name); break;
        case leNoContent: run.Problems.NoContent.append(name); break;
        default: run.Problems.AddInternal(name, error); break;
        }
        return;
    }
    switch (runner.ErrorType) {
    case metNoExtractExe: run.Problems.AddInternal(name, LangDialogText(63)); break;
    case metNoChaps_Tags:
        // The Matroska editor opens a tab for a file without chapters, so chapters can be added to
        // it. When appending there is nothing to add, and the flat-list editors need content, so
        // both report it.
        if (run.Editor == mvMatroska && !run.Append) {
            if (f.Matroska)
                f.Matroska->AddTabForFile(file);
            AddRecentFile(file);
            loadTags();
        } else {
            run.Problems.NoContent.append(name);
        }
        break;
    default:
        // A failed mkvextract is an error, never a file without chapters.
        run.Problems.AddInternal(name, runner.ErrorText);
        break;
    }
}

// MP4 chapters take a detour: mkvmerge writes a temporary Matroska file, and MP4FileRead reads the
// chapters from that with the built-in reader, whatever UseMatroskaParser says.
void TEditorLoader::LoadMP4File(TRun &run, const QString &file, const QString &name)
{
    SetStatusText(StatusColorHelp, QStringLiteral("mkvmerge: ") + name);
    // The runner writes into a folder of its own, removed with it.
    auto runner = std::make_shared<TMTX>();
    auto ok = std::make_shared<bool>(false);
    ReadWithTool(
        run, QStringLiteral("mkvmerge"), file,
        [runner, ok, file](TToolRunControl &control) {
            control.Bind(*runner);
            *ok = runner->MP4ToMKVChapsTemp(file);
        },
        [this, runner, ok, file, name](TRun &run) { MP4FileRead(run, file, name, *runner, *ok); });
}

// Continues LoadMP4File. Chapters come from the temporary file, but `file`, the MP4 itself, is
// what the editor, the recent files and the problem lists are given.
void TEditorLoader::MP4FileRead(TRun &run, const QString &file, const QString &name, TMTX &runner, bool ok)
{
    const TFeatureObjects &f = Features();
    if (ok) {
        TMatroska_Parser reader(runner.TempMKVFile, {mptChaps, mptDuration});
        if (!reader.ChaptersFound) {
            run.Problems.NoContent.append(name);
        } else if (run.Editor == mvMatroska) {
            // The path is passed along because the reader knows only the temporary file, which is
            // gone after this method.
            if (f.Matroska && f.Matroska->LoadChaptersFromParser(&reader, run.Append, 0, file))
                AddRecentFile(file);
            else
                run.Problems.AddInternal(name, reader.ErrorText);
        } else {
            QString error;
            switch (Loader.ReadMatroskaXmlAsFlat(file, run.Append, error, nullptr, ChaptersOfReader(reader, Loader.ChapterOptions),
                                                 true)) {
            case leOK: AddRecentFile(file); break;
            case leNoContent: run.Problems.NoContent.append(name); break;
            default: run.Problems.AddInternal(name, error); break;
            }
        }
    } else if (runner.ErrorType == metNoMergeExe) {
        run.Problems.AddInternal(name, LangDialogText(63));
    } else {
        // A failed mkvmerge is an error, never a file without chapters.
        run.Problems.AddInternal(name, runner.ErrorText);
    }
    // The reader's scope has ended above, so the temporary file is no longer in use when it is
    // deleted. This is also done after a failure, as a partial file may be left.
    if (!runner.TempMKVFile.isEmpty())
        QFile::remove(runner.TempMKVFile);
}

// ---------------------------------------------------------------------------------------------
// Tags files

void TEditorLoader::ProcessTagsFile(TRun &run, const QString &file)
{
    // Works like ProcessChapterFile for tags: XML goes straight to the editor, and Matroska files
    // go through the built-in reader or mkvextract.
    const QString ext = ExtensionOf(file);
    const QString name = FileNameOnly(file);
    IMT_Tags *tags = Features().MT_Tags;
    // These two capture locals by reference and are used only before this method returns. The
    // continuation of the tool run calls TagsXmlOutcome and NoTagsIn itself.
    auto xmlOutcome = [&](const QString &error) { TagsXmlOutcome(run, file, name, error); };
    auto noTags = [&] { NoTagsIn(run, file, name); };
    const QString special = SpecialFileReason(file);
    if (!special.isEmpty()) {
        run.Problems.AddInternal(name, special);
        return;
    }
    if (!TLoadSystem::CheckFileExt(ext, fecMkTags)) {
        run.Problems.UnsupportedFiles.append(name);
        return;
    }
    if (ShowOpenTab(run, file, mvMTTags))
        return;
    if (ext == QLatin1String(".xml")) {
        QString error;
        if (tags)
            tags->LoadTagsXmlIntoTab(error, file, run.Append, nullptr);
        xmlOutcome(error);
        return;
    }
    // A file a tool writes into (a save of it still running) is not read half-way.
    if (const QString busy = ToolRuns().Refusal({file}); !busy.isEmpty()) {
        run.Problems.AddInternal(name, busy);
        return;
    }
    if (Loader.UseMatroskaParser) {
        TMatroska_Parser reader(file, {mptTags});
        if (!reader.SegmentFound) {
            run.Problems.UnsupportedFormats.append(NameWithReason(name, reader));
        } else if (!reader.TagsFound && !reader.ErrorText.isEmpty()) {
            // A scan that stopped early is no file without tags: the rest was not seen.
            run.Problems.AddInternal(name, reader.ErrorText);
        } else if (reader.TagsFound) {
            if (tags && tags->LoadTagsFromParser(&reader, run.Append)) {
                ++run.Loaded;
                AddRecentFile(file);
            } else {
                run.Problems.AddInternal(name, reader.ErrorText);
            }
        } else {
            noTags();
        }
        return;
    }
    SetStatusText(StatusColorHelp, QStringLiteral("mkvextract: ") + name);
    auto runner = std::make_shared<TMTX>();
    auto ok = std::make_shared<bool>(false);
    const QString folder = ProgramFolder;
    ReadWithTool(
        run, QStringLiteral("mkvextract"), file,
        [runner, ok, file, folder](TToolRunControl &control) {
            control.Bind(*runner);
            *ok = runner->ExtractChapsTags(file, folder, false, true);
        },
        [this, runner, ok, file, name](TRun &run) { TagsFileExtracted(run, file, name, *runner, *ok); });
}

// Continues ProcessTagsFile after mkvextract. A file without tags is not a failure here; NoTagsIn
// decides what becomes of it.
void TEditorLoader::TagsFileExtracted(TRun &run, const QString &file, const QString &name, TMTX &runner, bool ok)
{
    if (ok) {
        QString error;
        if (IMT_Tags *tags = Features().MT_Tags)
            tags->LoadTagsXmlIntoTab(error, file, run.Append, runner.TagsXML.get());
        TagsXmlOutcome(run, file, name, error);
        return;
    }
    switch (runner.ErrorType) {
    case metNoExtractExe: run.Problems.AddInternal(name, LangDialogText(63)); break;
    case metNoChaps_Tags: NoTagsIn(run, file, name); break;
    default: run.Problems.AddInternal(name, runner.ErrorText); break;
    }
}

// Shared by XML files and extracted tags. Tests the "invalid" marker before real error texts; an
// empty text means the tags are in the tab.
void TEditorLoader::TagsXmlOutcome(TRun &run, const QString &file, const QString &name, const QString &error)
{
    if (error == QLatin1String("invalid")) {
        run.Problems.UnsupportedFormats.append(name);
    } else if (!error.isEmpty()) {
        run.Problems.AddInternal(name, error);
    } else {
        ++run.Loaded;
        AddRecentFile(file);
    }
}

// Without append an empty tab is opened for the file and counts as loaded, so tags can be written
// from scratch. An append has nothing to add and lists the file as a problem.
void TEditorLoader::NoTagsIn(TRun &run, const QString &file, const QString &name)
{
    if (run.Append) {
        run.Problems.NoContent.append(name);
        return;
    }
    if (IMT_Tags *tags = Features().MT_Tags)
        tags->AddTabForFile(file);
    ++run.Loaded;
    AddRecentFile(file);
}

// ---------------------------------------------------------------------------------------------
// End of a load

namespace {
QString loadedWithNotesText() { return OwnText(QStringLiteral("Loaded with notes")); }

// The files whose tab was shown instead of a second one; empty when there were none.
QString alreadyOpenText(const QStringList &names)
{
    return names.isEmpty() ? QString() : OwnText(QStringLiteral("Already open; its tab is shown: %1")).arg(names.join(QStringLiteral(", ")));
}

// The load's word on the status line, with the files already open after it.
QString withAlreadyOpen(const QString &text, const QStringList &names)
{
    return names.isEmpty() ? text : text + QStringLiteral("  ") + alreadyOpenText(names);
}
} // namespace

// Keeps the notes together with the exact text shown. ShowProblems compares that text with the
// status line to tell whether the notes are still on display.
void TEditorLoader::ShowNotes(const QString &lead, const QStringList &notes, bool beep)
{
    m_shownNotes = notes;
    m_shownNotesText = lead + QLatin1Char(' ') + notes.join(QLatin1Char(' '));
    SetStatusText(StatusColorWarning, m_shownNotesText, beep);
}

void TEditorLoader::ShowProblems(const TRun &run, const QString &text)
{
    // An earlier load's notes go with the box that blanks the status line (a file loaded with
    // notes, then one refused: "morvane cut.mkv broken.xml").
    QStringList notes = StatusText() == m_shownNotesText ? m_shownNotes : QStringList();
    // A note may come from the earlier load and from this one, so duplicates are dropped after
    // joining. The stored notes are cleared and set again by ShowNotes below when any are left.
    notes += run.Notes;
    notes.removeDuplicates();
    m_shownNotes.clear();
    m_shownNotesText.clear();
    QString message = text;
    if (!notes.isEmpty())
        message += QStringLiteral("\n--- ") + loadedWithNotesText() + QStringLiteral(" ---\n") + notes.join(QLatin1Char('\n'))
                   + QLatin1Char('\n');
    if (run.Tags)
        ShowTagsLoadError(message);
    else
        ShowChapterLoadError(message);
    if (!notes.isEmpty())
        ShowNotes(loadedWithNotesText() + QLatin1Char(':'), notes, false);
}

// Closes the run: releases the window, reports one outcome, opens the panels for queued files and
// then calls the callbacks. Called from Step, Start or Resume, once for each run.
void TEditorLoader::Finish()
{
    // Moved out first, so the loader counts as idle while boxes, panels and callbacks run. A load
    // started from one of them is accepted instead of refused.
    std::unique_ptr<TRun> owned = std::move(m_run);
    TRun &run = *owned;
    const int n = int(run.Files.size());
    const TFeatureObjects &f = Features();
    // Cleared before anything is shown, as it was set for several files and for tool runs alike.
    // Busy is undone only for several files, as only those set it.
    EventsSuppressed = false;
    if (run.Reload)
        Loader.ReloadMode = false;
    if (n > 1)
        Busy(false);
    if (f.Settings)
        f.Settings->UpdateRecentFilesMenu();

    if (run.Tags) {
        if (n > 0 && f.MT_Tags)
            f.MT_Tags->SetLastDir(FolderWithSlash(run.Files.first()));
        // One outcome is shown, in this order: problems, cancel, files that were all open already,
        // success. A cancelled load that also met problems shows only the problems.
        if (!run.Problems.IsEmpty())
            ShowProblems(run, withAlreadyOpen(LangDialogText(42) + QLatin1Char('\n') + run.Problems.Text(78, 79),
                                              run.AlreadyOpen));
        else if (run.Cancelled)
            SetStatusText(StatusColorWarning, LangDialogText(132), true);
        else if (!run.AlreadyOpen.isEmpty() && run.Loaded == 0)
            SetStatusText(StatusColorOK, alreadyOpenText(run.AlreadyOpen), true);
        else
            SetStatusText(StatusColorOK, withAlreadyOpen(LangDialogText(run.Loaded == 1 ? 49 : 48), run.AlreadyOpen), true);
    } else {
        if (!run.Problems.IsEmpty()) {
            ShowProblems(run, withAlreadyOpen(LangDialogText(42) + QLatin1Char('\n') + run.Problems.Text(45, 46),
                                              run.AlreadyOpen));
        } else if (run.ConverterKept) {
            SetStatusText(StatusColorWarning, ConverterKeptEditsText(), true);
        } else if (run.Cancelled) {
            SetStatusText(StatusColorWarning, LangDialogText(132), true);
        } else if (!run.AlreadyOpen.isEmpty() && int(run.AlreadyOpen.size()) == n) {
            // Only when every file was already open. With two of three open, the normal success
            // text is shown with the two names after it.
            SetStatusText(StatusColorOK, alreadyOpenText(run.AlreadyOpen), true);
        } else if (run.FrameFiles + run.Playlists + run.IfoFiles < n && (n > 1 || run.Last != leUserExit)) {
            // Reached when at least one file was not put aside for a panel: of three files, one
            // frame list and one playlist leave 2 < 3. A single file the user backed out of gets
            // no text. The converter with direct save has its own pair of texts.
            int text = n == 1 ? 49 : 48;
            if (run.Editor == mvConverter && f.Converter && f.Converter->DirectSave())
                text = n == 1 ? 57 : 58;
            if (run.Notes.isEmpty())
                SetStatusText(StatusColorOK, withAlreadyOpen(LangDialogText(text), run.AlreadyOpen), true);
            else
                ShowNotes(withAlreadyOpen(LangDialogText(text), run.AlreadyOpen), run.Notes, true);
        } else if (n > 1) {
            // Every file went to a panel, so the last progress text is wiped. A single file never
            // showed one.
            SetStatusText(StatusColorIdle, QString());
        }
        // The folder of the first file stands for the whole load, and is remembered even when
        // files failed.
        if (n > 0 && (run.Editor == mvMatroska || run.Editor == mvOGG || run.Editor == mvAVCHD))
            if (IChapterEditor *editor = ChapterEditorOf(run.Editor))
                editor->SetLastDir(FolderWithSlash(run.Files.first()));

        // The append flag has to be set before the panel opens, as the lists reach an editor only
        // later, once the frame rate is chosen there.
        if (run.FrameFiles > 0) {
            ::SourceFPS->Append = run.Append;
            if (f.Frm_DFF)
                f.Frm_DFF->ShowFrameFiles(false);
        }
        if ((run.Playlists > 0 || run.IfoFiles > 0) && f.DiscFiles)
            f.DiscFiles->SetAppend(run.Append);
        // DVD files come before playlists, and the last argument tells the panel that playlists
        // follow. With both kinds in a load, the playlists are thus shown last.
        if (run.IfoFiles > 0) {
            SortCaseInsensitive(run.IfoQueue);
            // With playlists to follow, the page is kept for them.
            if (f.Frm_DFF)
                f.Frm_DFF->ShowDVDFiles(run.IfoQueue, false, run.Playlists > 0);
        }
        if (run.Playlists > 0) {
            SortCaseInsensitive(run.PlaylistQueue);
            if (!run.PlaylistQueue.isEmpty() && f.Frm_DFF)
                f.Frm_DFF->ShowBlurayFiles(run.PlaylistQueue, false);
        }
    }
    // After the panels and the status line, so the tree of the tab that is current now gets the
    // focus.
    if (run.FocusTree)
        focusActiveTree();
    if (OnLoadFinished)
        OnLoadFinished();
    if (run.Then)
        run.Then();
}

// ---------------------------------------------------------------------------------------------
// Entries

void TEditorLoader::OpenFiles(bool append)
{
    // Taken once, so the dialog, its start folder and the load all agree on the editor.
    const TMorvanes editor = ActiveEditor;
    if (!IsChapterEditor(editor) && editor != mvMTTags)
        return;
    ExecuteOpenDialog(editor == mvMTTags ? odMkTags : odAllChapters, LastDirOf(editor));
    TFileDialog *dialog = ShellDialogs().OpD_mrv;
    if (!dialog || !dialog->Execute())
        return;
    // Falls back to the single name when the dialog gives no list; with neither, nothing is
    // loaded.
    QStringList files = dialog->Files;
    if (files.isEmpty() && !dialog->FileName.isEmpty())
        files = {dialog->FileName};
    if (files.isEmpty())
        return;
    if (editor == mvMTTags)
        LoadTags(files, append);
    else
        LoadFiles(files, append);
}

void TEditorLoader::OpenDiscFolder(bool append)
{
    const TMorvanes editor = ActiveEditor;
    if (!IsChapterEditor(editor) && editor != mvMTTags)
        return;
    ExecuteDirDialog(editor == mvMTTags ? ddTags : ddDiskFolder, LastDirOf(editor));
    TFileDialog *dialog = ShellDialogs().DiD_mrv;
    if (!dialog || !dialog->Execute() || dialog->FileName.isEmpty())
        return;
    // A successful scan leaves the files found in Loader.Files, which the calls below pick up; on
    // failure no load is started.
    if (!Loader.ScanDiscFolder(dialog->FileName))
        return;
    if (editor == mvMTTags)
        LoadTagsFile(append);
    else
        LoadFile(append);
}

// Sorts the arguments into folders, files and path lists, then starts one load for all of them.
// What cannot be opened is collected and shown at the end of that load.
void TEditorLoader::LoadCommandLinePaths(const QStringList &paths)
{
    QStringList files;
    TProblems problems;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            // A folder that holds nothing to open (one named like a chapter file among them) says
            // why, in the words the split finds for it.
            if (Loader.ScanDiscFolder(path))
                files += Loader.Files;
            else
                problems.AddInternal(path, SpecialFileReason(path));
        } else if (info.isFile()) {
            // Tested before the path list, so an existing file with '|' in its name is taken as a
            // file.
            files << path;
        } else if (path.indexOf(QLatin1Char('|')) >= 1) {
            // A list needs at least one character before the first '|': "a.xml|b.xml" has it at
            // index 5, while a leading '|' does not count.
            if (Loader.ReadPathList(path))
                files += Loader.Files;
        } else if (const QString lost = LostNameBytesReason(path); !lost.isEmpty()) {
            problems.AddInternal(path, lost);
        } else {
            // Neither file, folder nor path list: the load says why it cannot be read.
            files << path;
        }
    }
    // With problems but no files the load still starts; it reads nothing and goes straight to the
    // problem box.
    if (files.isEmpty() && problems.IsEmpty())
        return;
    Loader.Files = files;
    if (IsChapterEditor(ActiveEditor))
        StartFiles(false, false, ActiveEditor, problems);
    else if (ActiveEditor == mvMTTags)
        StartFiles(true, false, mvMTTags, problems);
}

// Accepts only MediaInfo text. It bypasses the run, so there are no recent files, and the result
// is told by status text 302 or 303 alone.
void TEditorLoader::LoadFromClipboard(bool append)
{
    const QString text = ClipboardText ? ClipboardText() : QString();
    if (text.isEmpty())
        return;
    TSimpleChaps list;
    list.Text = text;
    list.Extension = QStringLiteral(".txt");
    // Start normally sets this; without a run it has to be done here before the text is read.
    Loader.TargetEditor = ActiveEditor;
    // Stays invalid when the text is recognised as another format, so that ends in the same
    // message as unknown text.
    TLoadError answer = leInvalidFormat;
    if (Loader.DetectChapterFormat(list) == leOK && list.Format == cfMediaInfo_txt)
        answer = Loader.ReadMediaInfo(list);
    if (answer == leOK) {
        FillChapterEditor(list, append, ActiveEditor);
        SetStatusText(StatusColorOK, LangDialogText(302), true);
    } else if (answer == leInvalidFormat) {
        SetStatusText(StatusColorError, LangDialogText(303), true);
    }
}

namespace {

// Compares whole control names, with case. The names must match those the drop target reports, so
// a renamed control needs its entry changed here.
bool TargetIs(const TDropTarget &target, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (target.Name == QLatin1String(name))
            return true;
    return false;
}

// A folder a Blu-ray conversion takes as its source: "PLAYLIST", or one holding it directly or
// inside "BDMV".
bool IsBluraySourceFolder(const QString &folder)
{
    return QFileInfo(folder).fileName() == QLatin1String("PLAYLIST") || QFileInfo(folder + QStringLiteral("/PLAYLIST")).isDir()
        || QFileInfo(folder + QStringLiteral("/BDMV/PLAYLIST")).isDir();
}

// "/disc/VIDEO_TS" passes by its own name, "/disc" because it holds that folder. Only the first
// level is looked at.
bool IsDvdSourceFolder(const QString &folder)
{
    return QFileInfo(folder).fileName() == QLatin1String("VIDEO_TS") || QFileInfo(folder + QStringLiteral("/VIDEO_TS")).isDir();
}

} // namespace

// Decides what a drop means from where it landed: first the open chapter tool's fields, then the
// active editor. Fields that take a single value use the first path and ignore the others.
void TEditorLoader::LoadDroppedFiles(const QStringList &paths, const TDropTarget &target)
{
    DropTarget = target;
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    const int lastIndex = int(paths.size()) - 1;
    const TFeatureObjects &f = Features();

    // The tools lie over an editor, so their fields are tested before it. A drop elsewhere while a
    // tool is open still goes to the editor.
    if (ActiveFeatureTool == ftMultiChaps
        && TargetIs(target, {"LaE_MultiChaps_Depend_TimeMovie", "SpB_MultiChaps_Depend_TimeMovie"})) {
        if (f.MultiChaps)
            f.MultiChaps->LoadMovieDurationFromFile(first);
        return;
    }
    if (ActiveFeatureTool == ftChapNaming
        && TargetIs(target, {"BiB_ChapNaming_Namelist", "CoB_ChapNaming_Name1", "Lbl_ChapNaming_Name"})) {
        if (f.ChapNaming)
            f.ChapNaming->LoadNameList(first);
        return;
    }

    // The files of the load: a dropped folder's scan, or the dropped names.
    auto prepare = [&]() -> bool {
        // Only the first path decides: if it is a folder, that folder alone is scanned and other
        // dropped paths are left out.
        if (QFileInfo(first).isDir())
            return Loader.ScanDiscFolder(first);
        Loader.Files = paths;
        return true;
    };

    switch (ActiveEditor) {
    case mvMatroska:
    case mvOGG:
    case mvAVCHD: {
        if (!prepare())
            return;
        // A drop on the tab's tree adds to that tab, so this comes before the field tests; a drop
        // elsewhere opens new tabs.
        if (target.TabTree) {
            LoadFile(true);
            return;
        }
        if (ActiveEditor == mvMatroska) {
            if (TargetIs(target, {"LaE_mV_XML_Edition_Duration", "SpB_mV_XML_Edition_Duration"})) {
                if (f.Matroska)
                    f.Matroska->LoadEditionDurationFromFile(first);
                return;
            }
            if (TargetIs(target, {"LaE_ChapSet_Matroska_Chapter_SegmentUID", "SpB_ChapSet_Matroska_Chapter_SegmentUIDLoad",
                                  "SpB_ChapSet_Matroska_Chapter_SegmentLinkingOpen"})) {
                if (f.Matroska)
                    f.Matroska->LoadSegmentUIDFromFile(first);
                return;
            }
            if (TargetIs(target, {"VST_ChapSet_Matroska_ChapterTrackUIDs", "SpB_ChapSet_Matroska_ChapterTrackUIDsLoad"})) {
                if (f.Matroska)
                    f.Matroska->LoadTrackUIDsFromFile(first);
                return;
            }
        } else if (TargetIs(target, {"LaE_AVCHD_Thumbnail_Movie", "SpB_AVCHD_Thumbnail_Movie"})) {
            if (f.AVCHD)
                f.AVCHD->LoadMovieDurationFromFile(first);
            return;
        }
        LoadFile(false);
        return;
    }
    case mvConverter:
        // A folder dropped on the output field becomes the output folder; anywhere else it is
        // searched for chapter files.
        if (QFileInfo(first).isDir()) {
            if (TargetIs(target, {"LaE_mV_Convert_OutFolder", "SpB_mV_Convert_OutFolder", "ChB_mV_Convert_OutFolderUseAlways"})) {
                if (f.Converter)
                    f.Converter->SetOutFolder(first);
            } else if (Loader.ScanDiscFolder(first)) {
                LoadFile(false);
            }
            return;
        }
        // With cue sheet output a dropped WAV file is the audio the sheet names, not a chapter
        // source, so it must be caught before the load.
        if (f.Converter && f.Converter->OutputFormat() == cfCueSheet_cue && ExtensionOf(first) == QLatin1String(".wav")) {
            f.Converter->SetCueAudioFile(first);
            return;
        }
        LoadFiles(paths, false);
        return;
    case mvBD2mkv:
    case mvDVD2mkv: {
        const bool bluray = ActiveEditor == mvBD2mkv;
        // The two editors are unrelated types to the conditional operator; the casts give it the
        // common base.
        IDiscEditor *editor = bluray ? static_cast<IDiscEditor *>(f.BD2mkvEditor)
                                     : static_cast<IDiscEditor *>(f.DVD2mkvEditor);
        if (!editor)
            return;
        // Checked before the path fields, so a subtitle file is added as such even when it lands
        // on one of them.
        if (TLoadSystem::CheckFileExt(ExtensionOf(first), fecMTXSubs)) {
            editor->LoadSubtitleFile(first, false);
            return;
        }
        const bool sourceTarget = bluray
            ? TargetIs(target, {"LaE_D2m_BD_PathSource", "SpB_D2m_BD_PathBD", "SpB_D2m_BD_Pathmpls"})
            : TargetIs(target, {"LaE_D2m_DVD_PathSource", "SpB_D2m_DVD_PathDVD", "SpB_D2m_DVD_PathIFO"});
        const bool targetTarget = bluray ? TargetIs(target, {"LaE_D2m_BD_PathTarget", "SpB_D2m_BD_PathTarget"})
                                         : TargetIs(target, {"LaE_D2m_DVD_PathTarget", "SpB_D2m_DVD_PathTarget"});
        // A playlist or IFO file is a source wherever it is dropped; other paths need the source
        // field.
        if (ExtensionOf(first) == QLatin1String(bluray ? ".mpls" : ".ifo") || sourceTarget) {
            editor->SetSourcePath(first);
            return;
        }
        if (targetTarget) {
            editor->SetTargetPath(first);
            return;
        }
        // What is left is a folder dropped beside the fields. It becomes the source if it looks
        // like a disc and the target if not; during a conversion it is ignored, as is a plain
        // file.
        if (editor->ConversionRunning() || !QFileInfo(first).isDir())
            return;
        if (bluray ? IsBluraySourceFolder(first) : IsDvdSourceFolder(first))
            editor->SetSourcePath(first);
        else
            editor->SetTargetPath(first);
        return;
    }
    // The whole list goes along with the index of its last entry, so three paths give 2.
    case mvMTMenu:
        if (f.MT_Menu)
            f.MT_Menu->AddSourceFiles(paths, lastIndex);
        return;
    case mvMTTags:
        if (!prepare())
            return;
        // As in the chapter editors, a drop on the tree appends to the current tab.
        LoadTagsFile(target.TabTree);
        return;
    case mvMTMultiMKV:
        if (f.MT_MultiMKV)
            f.MT_MultiMKV->AddFiles(first);
        return;
    case mvSettings:
        if (f.Settings)
            f.Settings->LocateExternalTools(paths, lastIndex, target.Name);
        return;
    default: return;
    }
}
