#include "Startup.h"

#include "ChapterEditorInterface.h"
#include "EditorDispatch.h"
#include "CommandLine.h"
#include "SingleInstance.h"
#include "TabManagement.h"
#include "UnsavedTabs.h"
#include "FeatureServices.h"
#include "LoadSystemInterface.h"
#include "MessageDialogs.h"
#include "StatusBar.h"
#include "base/TestStops.h"
#include "base/Texts.h"
#include "MorvaneBase.h"

#include "langtags/LanguageTablesPreload.h"
#include "sources/tools/MatroskaSnapshot.h"
#include "sources/tools/ToolRun.h"

#include <QDateTime>
#include <csignal>
#include <QTextStream>
#include "disc2mkv/Disc2mkvInterface.h"
#include "model/MatroskaChapters.h"
#include "settings/SettingsInterface.h"


bool TerminateRequested = false;

namespace {
TStartupHooks g_hooks;
bool g_hooksReady = false;

int g_splitExitCode = 0;

// The parsed command line of these parameters, parsed again when they differ.
TGUIcli &commandLineOf(const QStringList &params)
{
    if (!CommandLine || CommandLine->Params != params) {
        FreeCommandLine();
        CommandLine = new TGUIcli(params);
    }
    return *CommandLine;
}

void setDefaultHooks(TStartupHooks &h)
{
    h.StartCommandLine = [](const QStringList &params) {
        if (params.size() < 2)
            return false;
        FreeCommandLine();
        CommandLine = new TGUIcli(params);
        if (params.at(1) != QLatin1String("-S"))
            return false;
        g_splitExitCode = StartupHooks().SplitCommandLine(params);
        return true;
    };
    h.SplitCommandLine = [](const QStringList &params) {
        QTextStream err(stderr);
        return SplitCommandLine(commandLineOf(params), err);
    };
    h.CheckSingleInstance = [](const QStringList &params, const QString &folder) {
        return CheckSingleInstance(params, folder);
    };
    h.OpenCommandLineFiles = [](const QStringList &params) { OpenCommandLineFiles(commandLineOf(params)); };
    h.ServeSingleInstance = [] { ServeSingleInstance(); };
    h.SingleInstanceNote = [] { return SingleInstanceNote(); };
    h.FreeUniqueServer = [] { FreeUniqueServer(); };
    h.FreeCommandLine = [] { FreeCommandLine(); };
    h.FreeTabManagement = [] { FreeTabManagement(); };
}

} // namespace

bool SettingsFailureTerminates(const QString &errorText)
{
    const QString message = LangDialogText(16) + QStringLiteral("\r\n\r\n") + errorText;
    SetStatusText(StatusColorError, QString());
    const int result = QuestionDlg(LangDialogText(1), message, TMsgDlgType::mtError,
                                   {{LangComponentText(5), mrIgnore}, {LangComponentText(6), mrClose}});
    SetStatusText(StatusColorIdle, QString());
    if (result == mrIgnore)
        SetLanguage(QStringLiteral("eng_def"));
    return result == mrClose;
}

TStartupHooks &StartupHooks()
{
    if (!g_hooksReady) {
        setDefaultHooks(g_hooks);
        g_hooksReady = true;
    }
    return g_hooks;
}

void ResetStartupHooks()
{
    setDefaultHooks(g_hooks);
    g_hooksReady = true;
}

void CreateEditors(IMainWindowSetup &window, TFrm_mrv *form)
{
    TFeatureFactories &f = FeatureFactories();
    TFeatureObjects &o = Features();

    o.Frm_DFF = f.Frm_DFF();
    o.Frm_Shortcut = f.Frm_Shortcut();

    o.DiscFiles = f.DiscFiles();
    o.Disc2mkv = f.Disc2mkv();
    o.DVD2mkvEditor = f.DVD2mkvEditor();
    o.BD2mkvEditor = f.BD2mkvEditor();
    o.ChapterDB = f.ChapterDB();
    o.MT_Menu = f.MT_Menu();
    o.MT_MultiMKV = f.MT_MultiMKV();

    // Chapter and edition UIDs of the whole run come from one sequence seeded here.
    SeedChapterUIDGenerator(quint64(QDateTime::currentMSecsSinceEpoch()));

    window.PrepareForEditors();

    SetMainForm(form);
    window.SetChapEditsMinimumWidth(ChapEditsMinimumLeft);

    window.ProcessPendingEvents();

    o.XBarMain = f.XBar();
    o.Converter = f.Converter();
    o.ChapNaming = f.ChapNaming();
    o.MultiChaps = f.MultiChaps();
    o.TimeEdit = f.TimeEdit();
    o.LoadSystem = f.LoadSystem();
    o.SourceFPS = f.SourceFPS();
    o.Settings = f.Settings();

    o.Settings->AssignMenuShortcuts();

    QString errorText;
    // The stored language is applied with the other captions once the editors are made: one
    // pass over the window's controls at start, not two.
    window.HoldCaptions(true);
    o.Settings->LoadSettings(errorText);
    window.HoldCaptions(false);
    // What the load said (passwords that serve this run only) outlasts the box of a stopped load
    // and the editor shown after it.
    const TStatusLineWord loadWord;
    if (!errorText.isEmpty() && SettingsFailureTerminates(errorText)) {
        TerminateRequested = true;
        return;
    }

    o.Matroska = f.Matroska();
    o.OGG = f.OGG();
    o.AVCHD = f.AVCHD();
    o.MT_Tags = f.MT_Tags();
    // A load that stopped early never reached the stored editor (it is read last): the window
    // starts on the Matroska editor, as it does without a settings file.
    if (!errorText.isEmpty() && ActiveEditor == mvNone)
        ShowEditorByName(MorvanesName(mvMatroska));
    // The editors made after the settings load take the captions of the language it chose.
    ReapplyCaptions();
    loadWord.Restore();
}

void MainFormResize(IMainWindowSetup &window)
{
    if (window.ChapEditsSplitterLeft() < ChapEditsMinimumLeft)
        window.SetChapEditsSplitterLeft(ChapEditsMinimumLeft);
    // The tags editor's ResizeColumns is its SyncTagsColumnWidths.
    for (IChapterEditor *editor : ChapterEditors())
        editor->ResizeColumns();
}

namespace {
// The disc pages whose conversion runs, with the component text that names each.
QList<QPair<IDiscEditor *, int>> runningDiscPages()
{
    const TFeatureObjects &f = Features();
    QList<QPair<IDiscEditor *, int>> running;
    for (const auto &page : QList<QPair<IDiscEditor *, int>>{{f.DVD2mkvEditor, 511}, {f.BD2mkvEditor, 512}})
        if (page.first && page.first->ConversionRunning())
            running << page;
    return running;
}
} // namespace

void EndRunsForSignal()
{
    ToolRuns().StopAllAndDrop();
    for (const auto &page : runningDiscPages())
        page.first->CancelConversion();
}

void OfferKeptMatroskaCopies()
{
    for (const QString &copy : TMatroskaSnapshot::KeptCopies()) {
        TMatroskaSnapshot kept;
        QString why;
        if (!kept.LoadCopy(copy, why)) {
            SetStatusText(StatusColorWarning,
                          OwnText(QStringLiteral("A copy kept from a write into a Matroska file that did not finish was not put back (%1); it stays in \"%2\"."))
                              .arg(why, copy),
                          true);
            continue;
        }
        if (kept.Unchanged()) {
            kept.Discard();
            continue;
        }
        if (!AskPutBackKeptCopy(kept.File(), copy)) {
            kept.Release();
            continue;
        }
        QString error;
        if (kept.Restore(error)) {
            SetStatusText(StatusColorOK,
                          OwnText(QStringLiteral("The previous chapters and tags of \"%1\" were put back.")).arg(kept.File()));
            kept.Discard();
        } else {
            SetStatusText(StatusColorError,
                          OwnText(QStringLiteral("The previous chapters and tags could not be put back into the file (%1). A copy of the parts of the file that hold them is kept in \"%2\"."))
                              .arg(error, copy),
                          true);
            kept.Release();
        }
    }
}

bool MainFormCloseQuery(bool &closing)
{
    // A run going on is asked about first: "Keep working" leaves everything as it is, and its
    // tools go on. Stopped only once the close is certain.
    QStringList runs;
    QList<IDiscEditor *> running;
    for (const auto &[editor, name] : runningDiscPages()) {
        runs << LangComponentText(name);
        running << editor;
    }
    // A tool working for an editor or page (a save into a Matroska file, a read) is named too.
    const QStringList tools = ToolRuns().RunTexts();
    runs << tools;
    if (!runs.isEmpty() && !AskStopRunsAndClose(runs))
        return false;
    // Those end before the unsaved tabs are asked about: a tab being saved into its file is
    // still unsaved, and saving it again needs the file the tool held. What they left (a file
    // put back) is said on the status line by what follows them.
    if (!tools.isEmpty())
        ToolRuns().StopAllAndFinish();
    // Unsaved tabs next: a Cancel keeps the program (and its settings) as they are.
    if (!ConfirmDiscardAllEditors())
        return false;
    for (IDiscEditor *editor : running)
        editor->CancelConversion();
    closing = true;
    if (ISettings *settings = Features().Settings)
        settings->SaveSettings();
    return true;
}

void FinalizeUnits()
{
    FreeBaseObject();
    FreeFeatureObjects();
    TStartupHooks &h = StartupHooks();
    h.FreeUniqueServer();
    h.FreeCommandLine();
    h.FreeTabManagement();
}

int RunProgramSequence(const QStringList &params, IProgramPlatform &platform,
                       const QString &programFolder)
{
    TerminateRequested = false;
    g_splitExitCode = 0;
    TStartupHooks &h = StartupHooks();
    // The "-S" split runs before any application object, window or base object exists.
    if (h.StartCommandLine(params))
        return g_splitExitCode;
    const QString folder = programFolder.isEmpty() ? ExecutableFolder() : WithTrailingSlash(programFolder);

    // The hand-over runs before the application object, which needs a display; the server
    // side of the channel needs that object. The marker lies with the user's files.
    const QString userFolder = ConfigFolder.isEmpty() ? folder : WithTrailingSlash(ConfigFolder);
    if (h.CheckSingleInstance(params, userFolder)) {
        h.FreeCommandLine();
        return 0;
    }
    // The settings file's passwords stay where they are until the settings load hands them to
    // their holder: a start that finds no display, or is killed, leaves them in the file.
    platform.CreateApplication();
    StopHereForTests("application");
    h.ServeSingleInstance();

    BaseObject = TMorvane::Create(folder);

    platform.CreateMainWindow();
    if (!h.SingleInstanceNote().isEmpty())
        SetStatusText(StatusColorWarning, h.SingleInstanceNote());

    int code = 0;
    // A SIGTERM taken while a box showed at the start (the settings question, a file refused on
    // the command line) ends the program as one taken later does: no event loop follows (it would
    // start anew and run on until a kill).
    if (!TerminateRequested && !platform.TerminateSignalled()) {
        // Read while the window first shows, not inside the user's first chapter or tag
        // operation; started after the window is built so as not to compete with it.
        PreloadLanguageTables();
        if (params.size() > 1)
            h.OpenCommandLineFiles(params);
        if (!platform.TerminateSignalled())
            platform.OfferLeftovers();
        if (!platform.TerminateSignalled())
            code = platform.RunEventLoop();
    }
    if (platform.TerminateSignalled())
        code = 128 + platform.TerminateSignal();

    FinalizeUnits();
    platform.DestroyApplication();
    return code;
}
