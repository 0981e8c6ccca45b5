// Start-up and shutdown order, with recording stand-ins for every feature object.
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "database/DatabaseInterface.h"
#include "disc2mkv/Disc2mkvInterface.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "settings/SettingsInterface.h"
#include "shell/BarsInterface.h"
#include "shell/LoadSystemInterface.h"
#include "shell/FeatureServices.h"
#include "shell/MainWindowLogic.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "sources/SourceFpsInterface.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Shared record of the whole run: factories, destructors, hooks, the fake window and the dialogs
// append here in call order, so one list comparison checks the order across all of them. It is
// global because destructors and hooks without a fixture pointer write to it too.
QStringList g_log;

struct RecordingSettings : ISettings
{
    // Text that LoadSettings hands back. Empty stands for a successful load, and anything else
    // makes the builder ask whether to continue.
    QString loadError;
    // Overwrites errorText in both cases, so a successful load leaves it empty whatever the caller
    // passed in.
    void LoadSettings(QString &errorText) override
    {
        g_log << "LoadSettings";
        errorText = loadError;
    }
    void SaveSettings() override { g_log << "SaveSettings"; }
    void AssignMenuShortcuts() override { g_log << "AssignMenuShortcuts"; }
};

struct RecordingMatroska : IMatroska
{
    void ShowTab(const TTabFile &) override {}
    void ResizeColumns() override { g_log << "Matroska.ResizeColumns"; }
};
struct RecordingOGG : IOGG
{
    void ShowTab(const TTabFile &) override {}
    void ResizeColumns() override { g_log << "OGG.ResizeColumns"; }
};
struct RecordingAVCHD : IAVCHD
{
    void ShowTab(const TTabFile &) override {}
    void ResizeColumns() override { g_log << "AVCHD.ResizeColumns"; }
};
struct RecordingTags : IMT_Tags
{
    void ShowTab(const TTabFile &) override {}
    void SyncTagsColumnWidths() override { g_log << "MT_Tags.SyncTagsColumnWidths"; }
};
struct RecordingChapterDB : IChapterDB
{
    // Only the six types with a logging destructor leave a "free" entry. The other feature objects
    // are freed without a trace in the log, so their absence from a shutdown list means nothing.
    ~RecordingChapterDB() override { g_log << "free ChapterDB"; }
};
struct RecordingMenu : IMT_Menu
{
    ~RecordingMenu() override { g_log << "free MT_Menu"; }
};
struct RecordingMultiMKV : IMT_MultiMKV
{
    ~RecordingMultiMKV() override { g_log << "free MT_MultiMKV"; }
};
struct RecordingBD : IBD2mkvEditor
{
    ~RecordingBD() override { g_log << "free BD2mkvEditor"; }
    // Set directly by a test. CancelConversion only logs and does not clear it, so a test that
    // goes through several cases must set it again for each one.
    bool Running = false;
    bool ConversionRunning() const override { return Running; }
    void CancelConversion() override { g_log << "cancel BD2mkvEditor"; }
};
struct RecordingDVD : IDVD2mkvEditor
{
    ~RecordingDVD() override { g_log << "free DVD2mkvEditor"; }
    bool Running = false;
    bool ConversionRunning() const override { return Running; }
    void CancelConversion() override { g_log << "cancel DVD2mkvEditor"; }
};
struct RecordingDisc2mkv : IDisc2mkv
{
    ~RecordingDisc2mkv() override { g_log << "free Disc2mkv"; }
};
struct RecordingLoader : ILoadSystem
{
    void LoadCommandLinePaths(const QStringList &paths) override
    {
        // One entry per path, so the log shows both the number and the order of the files passed
        // on.
        for (const QString &path : paths)
            g_log << "load " + path;
    }
};

RecordingSettings *g_settings = nullptr;
// Copied into the settings object at the moment its factory runs, so a test has to set it before
// CreateEditors or RunProgramSequence. A later change has no effect.
QString g_settingsError;

// Builds a factory that logs the name and then constructs a T, returned as Base so that a
// recording subclass fits an entry typed for its interface. The lambda keeps only the char
// pointer, so the name must outlive the factory; string literals do.
template <class T, class Base = T> std::function<Base *()> rec(const char *name)
{
    return [name] {
        g_log << QString::fromLatin1(name);
        return new T;
    };
}

void installRecordingFactories()
{
    // Starts from the reset state, so that a replacement made by an earlier test cannot stay in an
    // entry.
    ResetFeatureFactories();
    TFeatureFactories &f = FeatureFactories();
    f.Frm_DFF = rec<IFrm_DFF>("Frm_DFF");
    f.Frm_Shortcut = rec<IFrm_Shortcut>("Frm_Shortcut");
    f.DiscFiles = rec<IDisc_Files>("DiscFiles");
    f.Disc2mkv = rec<RecordingDisc2mkv, IDisc2mkv>("Disc2mkv");
    f.DVD2mkvEditor = rec<RecordingDVD, IDVD2mkvEditor>("DVD2mkvEditor");
    f.BD2mkvEditor = rec<RecordingBD, IBD2mkvEditor>("BD2mkvEditor");
    f.ChapterDB = rec<RecordingChapterDB, IChapterDB>("ChapterDB");
    f.MT_Menu = rec<RecordingMenu, IMT_Menu>("MT_Menu");
    f.MT_MultiMKV = rec<RecordingMultiMKV, IMT_MultiMKV>("MT_MultiMKV");
    f.XBar = rec<IXBar>("XBar");
    f.Converter = rec<IConverter>("Converter");
    f.ChapNaming = rec<IChapNaming>("ChapNaming");
    f.MultiChaps = rec<IMultiChaps>("MultiChaps");
    f.TimeEdit = rec<ITimeEdit>("TimeEdit");
    f.LoadSystem = rec<RecordingLoader, ILoadSystem>("LoadSystem");
    f.SourceFPS = rec<ISourceFPS>("SourceFPS");
    // Written out instead of using rec because the new object must receive g_settingsError before
    // the builder calls LoadSettings on it.
    f.Settings = [] {
        g_log << "Settings";
        g_settings = new RecordingSettings;
        g_settings->loadError = g_settingsError;
        return g_settings;
    };
    f.Matroska = rec<RecordingMatroska, IMatroska>("Matroska");
    f.OGG = rec<RecordingOGG, IOGG>("OGG");
    f.AVCHD = rec<RecordingAVCHD, IAVCHD>("AVCHD");
    f.MT_Tags = rec<RecordingTags, IMT_Tags>("MT_Tags");
    // This entry and HotKeys take a path and log it, which lets the normal start check that the
    // base object derived both file names from the given folder.
    f.Favorites = [](const QString &path) {
        g_log << "Favorites " + path;
        return new IFavorites;
    };
    f.HotKeys = [](const QString &path) {
        g_log << "HotKeys " + path;
        return new IHotKeys;
    };
}

struct FakeWindow : IMainWindowSetup
{
    // Starts below the minimum width of 430 that the builder sets. The resize test replaces it for
    // each case.
    int splitterLeft = 426;
    void PrepareForEditors() override { g_log << "window: prepare"; }
    void SetChapEditsMinimumWidth(int width) override
    {
        // Records the state of MainForm as well, because the builder must have set that global
        // before it calls back into the window.
        g_log << QStringLiteral("window: min width %1, main form %2").arg(width).arg(MainForm ? "set" : "unset");
    }
    void ProcessPendingEvents() override { g_log << "window: process events"; }
    int ChapEditsSplitterLeft() const override { return splitterLeft; }
    // Moves the splitter without logging, so the resize test can expect a log with nothing but the
    // editors' entries.
    void SetChapEditsSplitterLeft(int left) override { splitterLeft = left; }
};

// A non-null address with no object behind it. It may be stored and compared, but nothing reached
// from these tests may dereference it.
TFrm_mrv *fakeForm() { return reinterpret_cast<TFrm_mrv *>(quintptr(0x1000)); }

struct FakePlatform : IProgramPlatform
{
    FakeWindow window;
    bool terminated = false; // a SIGTERM was taken
    bool TerminateSignalled() const override { return terminated; }
    // Logs whether the base object exists at this point. The expected text is "missing": the
    // application comes first, and the base object with its stores follows.
    void CreateApplication() override
    {
        g_log << QStringLiteral("application (base object %1)").arg(BaseObject ? "made" : "missing");
    }
    // Runs the real builder as the window's creation does in the program, so the builder's entries
    // follow "main window" directly in the log.
    void CreateMainWindow() override
    {
        g_log << "main window";
        CreateEditors(window, fakeForm());
    }
    // Returns at once, so the sequence goes straight on to the shutdown. The 0 is what a normal
    // run gives back as its exit code.
    int RunEventLoop() override
    {
        g_log << "event loop";
        return 0;
    }
    void DestroyApplication() override { g_log << "destroy application"; }
};

class StartupTest : public ::testing::Test
{
protected:
    // Puts every global that the start touches into a known state. The log has to be cleared here
    // because the previous TearDown frees feature objects, and their destructors still write to
    // it.
    void SetUp() override
    {
        g_log.clear();
        g_settingsError.clear();
        installRecordingFactories();
        ResetStartupHooks();
        TStartupHooks &h = StartupHooks();
        // Returning true ends the program at this step. value(1) gives an empty string for a list
        // without a second entry, so a start without parameters is not an out-of-range access. The
        // comparison is case-sensitive: "-S" matches and "-s" does not.
        h.StartCommandLine = [](const QStringList &p) {
            g_log << "StartCommandLine";
            return p.value(1) == QLatin1String("-S");
        };
        // Hands over only when the marker file exists and the test asked for it. The name is
        // appended without a separator, so the folder must arrive with its trailing slash: "/t/s/"
        // finds "/t/s/1.mv", while "/t/s" would look for "/t/s1.mv".
        h.CheckSingleInstance = [](const QStringList &, const QString &folder) {
            g_log << "CheckSingleInstance";
            return QFile::exists(folder + QStringLiteral("1.mv")) && handOver;
        };
        h.ServeSingleInstance = [] { g_log << "ServeSingleInstance"; };
        h.SingleInstanceNote = [] { return QString(); };
        h.FreeUniqueServer = [] { g_log << "free unique server"; };
        h.FreeCommandLine = [] { g_log << "free command line"; };
        h.FreeTabManagement = [] { g_log << "free tab management"; };
        answer = mrCancel;
        dialogs.owner = this;
        SetDialogs(&dialogs);
        folder = testsupport::makeTempDir(QStringLiteral("startup"));
    }
    // The dialogs go first, since the scripted object is a member and dies with the fixture.
    // FinalizeUnits may already have run inside the test, so it has to bear a second call.
    // Resetting the hooks also drops lambdas that captured a test's local variables by reference.
    void TearDown() override
    {
        SetDialogs(nullptr);
        SetLanguage(QStringLiteral("eng_def"));
        FinalizeUnits();
        ResetSharedState();
        ResetFeatureFactories();
        ResetStartupHooks();
        handOver = false;
    }

    // Position of the first entry that equals the text exactly, or -1 when there is none. Hence
    // "at least 0" means it happened and -1 means it did not.
    int log(const QString &entry) const { return int(g_log.indexOf(entry)); }

    struct ScriptedDialogs : IDialogs
    {
        StartupTest *owner = nullptr;
        // Answers at once with the scripted result and keeps what was asked for later checks. The
        // language is logged at the moment of the question, because the answer may change it
        // afterwards.
        int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType kind,
                        const QList<TDialogButton> &buttons) override
        {
            g_log << "dialog (language " + LanguageName() + ")";
            // Runs before the answer is returned, so a test can let something happen while the box
            // is still showing. The check is needed because calling an empty std::function throws.
            if (owner->onQuestion)
                owner->onQuestion();
            owner->dialogKind = kind;
            owner->dialogCaption = caption;
            owner->dialogMessage = message;
            owner->dialogButtons = buttons;
            return owner->answer;
        }
    };

    std::function<void()> onQuestion;
    // Static because the CheckSingleInstance lambda captures nothing. It therefore outlives each
    // fixture object, and TearDown has to set it back to false.
    static inline bool handOver = false;
    QString folder;
    int answer = mrCancel;
    ScriptedDialogs dialogs;
    TMsgDlgType dialogKind = TMsgDlgType::mtInformation;
    QString dialogCaption, dialogMessage;
    QList<TDialogButton> dialogButtons;
};

// The log of a complete, successful build. The settings object assigns the menu shortcuts before
// it loads, and the four editors come after the load, because a failed load can end the build
// before them. A new feature object needs its entry at the matching place.
const QStringList kBuilderOrder = {"Frm_DFF", "Frm_Shortcut", "DiscFiles", "Disc2mkv", "DVD2mkvEditor",
                                   "BD2mkvEditor", "ChapterDB", "MT_Menu", "MT_MultiMKV", "window: prepare",
                                   "window: min width 430, main form set", "window: process events",
                                   "XBar", "Converter", "ChapNaming", "MultiChaps", "TimeEdit", "LoadSystem",
                                   "SourceFPS", "Settings", "AssignMenuShortcuts", "LoadSettings",
                                   "Matroska", "OGG", "AVCHD", "MT_Tags"};

TEST_F(StartupTest, BuilderMakesEveryFeatureObjectInOrder)
{
    FakeWindow window;
    EXPECT_EQ(MainForm, nullptr);
    CreateEditors(window, fakeForm());
    EXPECT_EQ(g_log, kBuilderOrder);
    EXPECT_EQ(MainForm, fakeForm());
    EXPECT_NE(Features().MT_Tags, nullptr);
    EXPECT_FALSE(TerminateRequested);
}

// Every object the builder makes is freed by the exit code; what stayed was reported by the
// leak checker as lost at every exit.
TEST_F(StartupTest, ExitCodeFreesEveryFeatureObject)
{
    // Static because the member functions of a local class cannot use the automatic variables of
    // the function around it.
    static int live = 0;
    struct Life {
        Life() { ++live; }
        ~Life() { --live; }
    };
    TFeatureFactories &f = FeatureFactories();
// Each use defines its own local class with a Life member, so the count rises with the
// construction and falls only when the complete object is destroyed. The cast gives the lambda the
// interface as its return type instead of the local class.
#define MORVANE_COUNTED(entry, Interface)                                      \
    f.entry = [] {                                                             \
        struct Counted : Interface {                                           \
            Life life;                                                         \
        };                                                                     \
        return static_cast<Interface *>(new Counted);                          \
    }
    MORVANE_COUNTED(Frm_DFF, IFrm_DFF);
    MORVANE_COUNTED(Frm_Shortcut, IFrm_Shortcut);
    MORVANE_COUNTED(DiscFiles, IDisc_Files);
    MORVANE_COUNTED(Disc2mkv, IDisc2mkv);
    MORVANE_COUNTED(DVD2mkvEditor, IDVD2mkvEditor);
    MORVANE_COUNTED(BD2mkvEditor, IBD2mkvEditor);
    MORVANE_COUNTED(ChapterDB, IChapterDB);
    MORVANE_COUNTED(MT_Menu, IMT_Menu);
    MORVANE_COUNTED(MT_MultiMKV, IMT_MultiMKV);
    MORVANE_COUNTED(XBar, IXBar);
    MORVANE_COUNTED(Converter, IConverter);
    MORVANE_COUNTED(ChapNaming, IChapNaming);
    MORVANE_COUNTED(MultiChaps, IMultiChaps);
    MORVANE_COUNTED(TimeEdit, ITimeEdit);
    MORVANE_COUNTED(LoadSystem, ILoadSystem);
    MORVANE_COUNTED(SourceFPS, ISourceFPS);
    MORVANE_COUNTED(Settings, ISettings);
    MORVANE_COUNTED(Matroska, TEditorWithoutTabs<IMatroska>);
    MORVANE_COUNTED(OGG, TEditorWithoutTabs<IOGG>);
    MORVANE_COUNTED(AVCHD, TEditorWithoutTabs<IAVCHD>);
    MORVANE_COUNTED(MT_Tags, TEditorWithoutTabs<IMT_Tags>);
#undef MORVANE_COUNTED
    FakeWindow window;
    CreateEditors(window, fakeForm());
    // One for each MORVANE_COUNTED line above. A new feature object needs both a line there and a
    // higher number here; Favorites and HotKeys are not counted.
    EXPECT_EQ(live, 21);
    FinalizeUnits();
    EXPECT_EQ(live, 0);
    // The exit code must also clear the pointers, otherwise a later call would reach a freed
    // object.
    EXPECT_EQ(Features().Matroska, nullptr);
}

TEST_F(StartupTest, NormalStartRunsEveryStepInOrder)
{
    FakePlatform platform;
    const QStringList params = {"/x/morvane", "a.xml", "b.txt"};
    EXPECT_EQ(RunProgramSequence(params, platform, folder), 0);
    // The first parameter is the program's own path and is never loaded as a file. The two store
    // entries come after ServeSingleInstance, which shows that the base object is made only then.
    QStringList expected = {"StartCommandLine", "CheckSingleInstance", "application (base object missing)",
                            "ServeSingleInstance", "Favorites " + folder + "/Favorites.mvf", "HotKeys " + folder + "/Hotkeys.mvh",
                            "main window"};
    expected += kBuilderOrder;
    // ChapterDB is freed first, and the other five follow in the reverse of their creation. No
    // SaveSettings appears, because saving belongs to the close request and the fake event loop
    // makes none.
    expected += {"load a.xml", "load b.txt", "event loop", "free ChapterDB", "free MT_MultiMKV", "free MT_Menu",
                 "free BD2mkvEditor", "free DVD2mkvEditor", "free Disc2mkv", "free unique server",
                 "free command line", "free tab management", "destroy application"};
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(BaseObject, nullptr);
}

TEST_F(StartupTest, WithoutParametersNoFilesAreOpened)
{
    FakePlatform platform;
    RunProgramSequence({"/x/morvane"}, platform, folder);
    for (const QString &e : g_log)
        EXPECT_FALSE(e.startsWith("load ")) << e.toStdString();
    // Guards against passing for the wrong reason: a start that ended early would have no load
    // entries either.
    EXPECT_GE(log("event loop"), 0);
}

TEST_F(StartupTest, SplitRunEndsBeforeAnythingElseEvenWithTheMarker)
{
    testsupport::writeFile(folder + "/1.mv", {});
    // With the marker file and this flag both set, the instance check would succeed if it were
    // reached. The single log entry therefore proves that the split switch is decided before it.
    handOver = true;
    FakePlatform platform;
    EXPECT_EQ(RunProgramSequence({"/x/morvane", "-S", "x-chapters", "5", "f.xml"}, platform, folder), 0);
    EXPECT_EQ(g_log, QStringList{"StartCommandLine"});
    EXPECT_EQ(BaseObject, nullptr);
    EXPECT_TRUE(ProgramFolder.isEmpty());
}

TEST_F(StartupTest, HandOverToRunningInstanceEndsBeforeTheBaseObject)
{
    testsupport::writeFile(folder + "/1.mv", {});
    handOver = true;
    FakePlatform platform;
    RunProgramSequence({"/x/morvane", "a.xml"}, platform, folder);
    // No application object: a start without a display hands over all the same.
    EXPECT_EQ(g_log, (QStringList{"StartCommandLine", "CheckSingleInstance", "free command line"}));
    EXPECT_EQ(BaseObject, nullptr);
}

TEST_F(StartupTest, LowerCaseSplitSwitchStartsNormally)
{
    FakePlatform platform;
    RunProgramSequence({"/x/morvane", "-s", "f.xml"}, platform, folder);
    // The switch is not recognised in lower case, so it is treated like any other file name and
    // handed to the loader.
    EXPECT_GE(log("load -s"), 0);
    EXPECT_GE(log("load f.xml"), 0);
}

TEST_F(StartupTest, SettingsFailureContinueGivesEnglishAndAllEditors)
{
    g_settingsError = QStringLiteral("broken line 3");
    // The result of the Continue button. It is the answer that switches the language to English
    // and lets the build go on.
    answer = mrIgnore;
    FakePlatform platform;
    RunProgramSequence({"/x/morvane", "a.xml"}, platform, folder);
    EXPECT_EQ(LanguageName(), "eng_def");
    EXPECT_EQ(dialogKind, TMsgDlgType::mtError);
    EXPECT_EQ(dialogCaption, "settings file");
    // A fixed sentence, an empty line, and then the text that LoadSettings returned, unchanged.
    EXPECT_EQ(dialogMessage, "An error occurred while loading settings from the ini file.\r\n\r\nbroken line 3");
    ASSERT_EQ(dialogButtons.size(), 2);
    EXPECT_EQ(dialogButtons[0].caption, "Continue");
    EXPECT_EQ(dialogButtons[0].result, mrIgnore);
    EXPECT_EQ(dialogButtons[1].caption, "Terminate");
    EXPECT_EQ(dialogButtons[1].result, mrClose);
    EXPECT_LT(log("dialog (language " + LanguageName() + ")"), log("Matroska"));
    EXPECT_GE(log("MT_Tags"), 0);
    EXPECT_GE(log("load a.xml"), 0);
    EXPECT_GE(log("event loop"), 0);
}

TEST_F(StartupTest, SettingsFailureTerminateEndsWithoutEditorsFilesOrSaving)
{
    g_settingsError = QStringLiteral("broken");
    // A language other than English, so the check below can tell that Terminate leaves it alone,
    // unlike Continue.
    SetLanguage(QStringLiteral("ger_def"));
    answer = mrClose;
    FakePlatform platform;
    RunProgramSequence({"/x/morvane", "a.xml"}, platform, folder);
    EXPECT_TRUE(TerminateRequested);
    EXPECT_EQ(LanguageName(), "ger_def");
    for (const char *absent : {"Matroska", "OGG", "AVCHD", "MT_Tags", "load a.xml", "event loop",
                               "SaveSettings"})
        EXPECT_EQ(log(absent), -1) << absent;
    // Terminating skips the editors, the files and the loop, but the shutdown steps still run.
    EXPECT_GE(log("free unique server"), 0);
}

// A SIGTERM taken while a box shows at the start (the settings question, a file of the command
// line refused) ends the program as one taken later does: exit code 143, no event loop (the loop
// that followed started anew and ran on until a kill).
TEST_F(StartupTest, ASigtermTakenWhileAStartBoxShowsEndsTheProgram)
{
    for (const bool settingsQuestion : {true, false}) {
        SCOPED_TRACE(settingsQuestion ? "the settings question" : "a box of the command line's files");
        // Both cases share one test, so the globals left by the framework's SetUp or by the
        // previous pass are cleaned by hand. The hook and the answer must be set after this, since
        // SetUp resets them.
        TearDown();
        SetUp();
        FakePlatform platform;
        g_settingsError = settingsQuestion ? QStringLiteral("broken") : QString();
        answer = mrCancel; // what a box the signal ended gives
        // Captures this pass's platform by reference, so it has to be assigned again in each pass.
        onQuestion = [&] { platform.terminated = true; };
        StartupHooks().OpenCommandLineFiles = [&](const QStringList &) {
            g_log << "box";
            platform.terminated = true;
        };
        // 128 plus the signal number, the usual shell convention: SIGTERM is 15, which gives 143.
        EXPECT_EQ(RunProgramSequence({"/x/morvane", "a.xml"}, platform, folder), 128 + SIGTERM);
        EXPECT_EQ(log("event loop"), -1);
        // When the settings question takes the signal, the files must not be opened any more, so
        // "box" may appear only in the second case.
        EXPECT_EQ(log("box") >= 0, !settingsQuestion);
        EXPECT_GE(log("destroy application"), 0);
    }
}

// Without a dialog to ask (mrCancel, no answer of the question) the start goes on in the language
// it has; in the window, Escape and the close give Terminate (the dialog table of the app tests).
TEST_F(StartupTest, SettingsFailureWithoutAnAnswerKeepsLanguage)
{
    g_settingsError = QStringLiteral("broken");
    SetLanguage(QStringLiteral("ger_def"));
    // The third outcome of the question: Continue goes on in English, Terminate stops before the
    // editors, and this one goes on without touching the language.
    answer = mrCancel;
    FakeWindow window;
    CreateEditors(window, fakeForm());
    EXPECT_EQ(LanguageName(), "ger_def");
    EXPECT_GE(log("MT_Tags"), 0);
}

TEST_F(StartupTest, BaseObjectBuildsPathsFromInjectedFolder)
{
    // Whatever number of trailing slashes is given, ProgramFolder ends with exactly one and the
    // other paths are built from it. Freeing the base object at the end of each pass lets the next
    // spelling start anew.
    for (const QString &given : {folder, folder + "/", folder + "//"}) {
        BaseObject = TMorvane::Create(given);
        EXPECT_EQ(ProgramFolder, folder + "/");
        EXPECT_EQ(SettingsFilePath, folder + "/Morvane.ini");
        EXPECT_EQ(DataFolder, folder + "/Data");
        EXPECT_EQ(DataFolderDVD, folder + "/Data/DVD");
        EXPECT_EQ(DataFolderMySQL, folder + "/Data/MySQL");
        ASSERT_NE(RecentFiles, nullptr);
        EXPECT_TRUE(RecentFiles->isEmpty());
        EXPECT_NE(FavoritesStore, nullptr);
        EXPECT_NE(HotKeysStore, nullptr);
        EXPECT_NE(LanguageListsOwner, nullptr);
        FreeBaseObject();
        EXPECT_EQ(RecentFiles, nullptr);
        EXPECT_EQ(FavoritesStore, nullptr);
    }
    // Nothing is created in the program folder by the base object itself.
    EXPECT_FALSE(QFile::exists(folder + "/Data"));
}

TEST_F(StartupTest, ExecutableFolderEndsWithSlash)
{
    const QString f = ExecutableFolder();
    EXPECT_TRUE(f.endsWith('/'));
    EXPECT_TRUE(QFile::exists(f));
}

TEST_F(StartupTest, FeatureObjectsDoNotTouchTheSharedStores)
{
    BaseObject = TMorvane::Create(folder);
    IFavorites *fav = FavoritesStore;
    delete new TEditorWithoutTabs<IMatroska>; // a feature object ending runs the base destructor, not the exit code
    // FreeBaseObject sets this pointer to null, so an unchanged value shows that the exit code did
    // not run.
    EXPECT_EQ(FavoritesStore, fav);
}

TEST_F(StartupTest, ResizeKeepsSplitterAtMinimumAndResizesEditors)
{
    FakeWindow window;
    CreateEditors(window, fakeForm());
    struct Case
    {
        int left, expected;
    } cases[] = {{200, 430}, {429, 430}, {430, 430}, {600, 600}};
    for (const Case &c : cases) {
        window.splitterLeft = c.left;
        g_log.clear();
        MainFormResize(window);
        EXPECT_EQ(window.splitterLeft, c.expected) << c.left;
        EXPECT_EQ(g_log, (QStringList{"Matroska.ResizeColumns", "OGG.ResizeColumns", "AVCHD.ResizeColumns",
                                      "MT_Tags.SyncTagsColumnWidths"}));
    }
}

TEST_F(StartupTest, CloseRequestAlwaysSavesAndAllowsClosing)
{
    FakeWindow window;
    CreateEditors(window, fakeForm());
    g_log.clear();
    // Starts as false so that the check proves the call set it. The result and the out parameter
    // must agree.
    bool closing = false;
    EXPECT_TRUE(MainFormCloseQuery(closing));
    EXPECT_TRUE(closing);
    EXPECT_EQ(g_log, QStringList{"SaveSettings"});
}

// Closing while a disc run goes on asks first: "Keep working" (and Escape, its safe answer)
// leaves the runs and the program as they are; "Stop and close" stops them, then closes.
TEST_F(StartupTest, CloseDuringARunAsksWhetherToStopIt)
{
    // The question's words come from the tables of a language; set here, not by an earlier test.
    SetLanguage(QStringLiteral("eng_def"));
    FakeWindow window;
    CreateEditors(window, fakeForm());
    // The downcasts hold only because installRecordingFactories created exactly these types. A
    // test that replaces those entries cannot use them.
    auto *dvd = static_cast<RecordingDVD *>(Features().DVD2mkvEditor);
    auto *bd = static_cast<RecordingBD *>(Features().BD2mkvEditor);
    const struct
    {
        const char *what;
        bool dvd, bd;
        int answer;
        bool closes;
        QStringList log;
    } cases[] = {
        {"no run", false, false, mrCancel, true, {"SaveSettings"}},
        {"DVD, keep working", true, false, mrNo, false, {"dialog (language eng_def)"}},
        {"DVD, stop", true, false, mrYes, true, {"dialog (language eng_def)", "cancel DVD2mkvEditor", "SaveSettings"}},
        {"both, stop", true, true, mrYes, true,
         {"dialog (language eng_def)", "cancel DVD2mkvEditor", "cancel BD2mkvEditor", "SaveSettings"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dvd->Running = c.dvd;
        bd->Running = c.bd;
        answer = c.answer;
        // A case without a question leaves the message untouched, so an old text would otherwise
        // be checked again.
        dialogMessage.clear();
        g_log.clear();
        bool closing = false;
        EXPECT_EQ(MainFormCloseQuery(closing), c.closes);
        EXPECT_EQ(closing, c.closes);
        EXPECT_EQ(g_log, c.log);
        if (c.dvd)
            EXPECT_TRUE(dialogMessage.contains(LangComponentText(511))) << dialogMessage.toStdString();
        // An exact match in both directions: the BD text appears when that run is active and must
        // be absent when only the DVD run is.
        EXPECT_EQ(dialogMessage.contains(LangComponentText(512)), c.bd);
        if (c.dvd || c.bd)
            EXPECT_EQ(DialogKeys(dialogButtons).Escape, 0) << "Escape keeps working";
    }
}

TEST_F(StartupTest, StatusResetOnExitHonoursKeepStatusTextOnce)
{
    SetStatusText(StatusColorError, QStringLiteral("kept"));
    // The flag protects the text for a single SimpleCompsExit, which clears it again; the second
    // call then empties the status. MTEditCompsExit empties the text even though the flag is set.
    KeepStatusText = true;
    SimpleCompsExit();
    EXPECT_EQ(StatusText(), "kept");
    EXPECT_FALSE(KeepStatusText);
    SimpleCompsExit();
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(StatusColor(), StatusColorIdle);
    SetStatusText(StatusColorError, QStringLiteral("again"));
    KeepStatusText = true;
    MTEditCompsExit();
    EXPECT_EQ(StatusText(), "");
    // The flag is global, so it is put back by hand for the tests that follow.
    KeepStatusText = false;
}

TEST(StretchFactorsTest, TableEndsAndMiddle)
{
    const QVector<double> &f = StretchFactors();
    // Asserted before the indexing below. The 63 entries are 31 below 1.0, the neutral factor at
    // index 31, and 31 above. The two ends are reciprocal: 0.3996004 times 2.5025 is about 1.
    ASSERT_EQ(f.size(), 63);
    EXPECT_DOUBLE_EQ(f[0], 0.3996004);
    EXPECT_DOUBLE_EQ(f[31], 1.0);
    EXPECT_DOUBLE_EQ(f[32], 1.001);
    EXPECT_DOUBLE_EQ(f[62], 2.5025);
    for (int i = 1; i < f.size(); ++i)
        EXPECT_LT(f[i - 1], f[i]) << i;
    EXPECT_DOUBLE_EQ(StretchFactorAt(31), 1.0);
}

TEST(MorvanesTest, NamesRoundTripExactCase)
{
    // Starts with a different value, so the first successful lookup has to write the result.
    TMorvanes e = mvNone;
    EXPECT_TRUE(MorvanesFromName("mvOGG", e));
    EXPECT_EQ(e, mvOGG);
    EXPECT_FALSE(MorvanesFromName("mvogg", e));
    EXPECT_EQ(MorvanesName(mvMTMultiMKV), "mvMTMultiMKV");
}

} // namespace

namespace {

struct NoWindowPlatform : IProgramPlatform
{
    // Becomes true as soon as the application or the window is created, which a split run must
    // never reach.
    bool made = false;
    void CreateApplication() override { made = true; }
    void CreateMainWindow() override { made = true; }
    int RunEventLoop() override { return 0; }
    void DestroyApplication() override {}
};

TEST(StartupDefaultsTest, SplitSwitchIsExactAndEndsWithoutWindow)
{
    ResetStartupHooks();
    QStringList split;
    // Only the split itself is replaced; the other hooks keep their defaults. The whole parameter
    // list must arrive, program path included, and the returned 3 must become the program's exit
    // code.
    StartupHooks().SplitCommandLine = [&](const QStringList &p) {
        split = p;
        return 3;
    };
    NoWindowPlatform platform;
    const QStringList params = {"/x/morvane", "-S", "x-chapters", "5"};
    EXPECT_EQ(RunProgramSequence(params, platform, testsupport::makeTempDir("split")), 3);
    EXPECT_EQ(split, params);
    EXPECT_FALSE(platform.made);
    EXPECT_EQ(BaseObject, nullptr);
    // Removes the lambda that refers to the local list, and makes the two calls below use the
    // default hooks only.
    ResetStartupHooks();
    EXPECT_FALSE(StartupHooks().StartCommandLine({"/x/morvane", "-s", "f.xml"}));
    EXPECT_FALSE(StartupHooks().StartCommandLine({"/x/morvane"}));
}

// The program itself: a split run needs no display.
TEST(StartupDefaultsTest, ProgramSplitRunNeedsNoDisplay)
{
    // Relative to the folder of the test binary, so it depends on the layout of the build tree.
    // The test is skipped when the program is not there.
    const QString exe = QCoreApplication::applicationDirPath() + "/../src/morvane";
    if (!QFile::exists(exe))
        GTEST_SKIP() << "program not built";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // Forces the X11 platform after the display variables are gone. Creating a GUI application
    // would then abort the process, so a normal exit shows that the split run made none.
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(exe, {"-S", "x-chapters", "5", "missing.xml"});
    // Waits up to 20 seconds and stops the test on a timeout, because the exit status and code
    // mean nothing while the process is still running.
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // The file is missing: reported, and the run ends with 1.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("missing.xml"));
}

} // namespace
