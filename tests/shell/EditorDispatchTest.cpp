// Editor dispatch: menu state per editor, showing editors by id, the Editors menu, the removal
// of chapters from Matroska files (against the real mkvpropedit), the tab events and the key
// dispatch.
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "database/DatabaseInterface.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "settings/SettingsInterface.h"
#include "shell/Bars.h"
#include "shell/EditorDispatch.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ControlServices.h"
#include "base/Texts.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The log shared by the feature fakes below. One list for all of them lets a test compare the
// order of calls across different editors and tools. SetUp empties it, and tests with several
// steps clear it between steps.
QStringList g_dispatchCalls;

class FakeMatroska : public IMatroska
{
public:
    void ShowTab(const TTabFile &) override {}
    void AddMatroskaTab() override { g_dispatchCalls << "mk new"; }
    // Logs the zero-based tab index, then the tab count it was given: "mk close 1/3" is the second
    // of three tabs.
    void CloseMatroskaTab(int index, int count) override { g_dispatchCalls << QStringLiteral("mk close %1/%2").arg(index).arg(count); }
    void MoveMatroskaTab(int from, int to) override { g_dispatchCalls << QStringLiteral("mk move %1>%2").arg(from).arg(to); }
    void CloseMatroskaTabs(bool right, bool all) override { g_dispatchCalls << QStringLiteral("mk closeTabs %1%2").arg(right).arg(all); }
    void EditorHotkeyAction(QObject *, int key, int) override { g_dispatchCalls << QStringLiteral("mk key %1").arg(key); }
    void PlayVideo() override { g_dispatchCalls << "mk play"; }
};
class FakeOGG : public IOGG
{
public:
    void ShowTab(const TTabFile &) override {}
    // The argument is left out of the log, unlike in FakeTags, where "tags new 1" shows the flag.
    void AddOGGTab(bool) override { g_dispatchCalls << "ogg new"; }
    void EditorHotkeyAction(QObject *, int key, int) override { g_dispatchCalls << QStringLiteral("ogg key %1").arg(key); }
};
class FakeTags : public IMT_Tags
{
public:
    void ShowTab(const TTabFile &) override {}
    void AddTagsTab(bool first) override { g_dispatchCalls << QStringLiteral("tags new %1").arg(first); }
    void HotkeyAction(QObject *, int key, int) override { g_dispatchCalls << QStringLiteral("tags key %1").arg(key); }
    QString LastDir() const override { return Dir; }
    QString Dir;
};
class FakeConverter : public IConverter
{
public:
    void ReloadFile() override { g_dispatchCalls << "conv reload"; }
    void HotkeyAction(QObject *, int key, int) override { g_dispatchCalls << QStringLiteral("conv key %1").arg(key); }
};
class FakeNaming : public IChapNaming
{
public:
    bool HotkeyAction(QObject *, int key, int) override
    {
        // The key is logged before the answer is given, so a key that is declined still shows that
        // the naming tool was asked first.
        g_dispatchCalls << QStringLiteral("naming key %1").arg(key);
        // Key 1 counts as used; any other key is declined, which lets a test see whether the
        // editor gets it next.
        return key == 1;
    }
    void Apply(bool right, bool exit, bool shiftOnly) override
    {
        // Three flags as digits in parameter order: "naming apply 010" means right off, exit on,
        // shiftOnly off.
        g_dispatchCalls << QStringLiteral("naming apply %1%2%3").arg(right).arg(exit).arg(shiftOnly);
    }
};
class FakeMultiChaps : public IMultiChaps
{
public:
    void Apply(bool andExit) override { g_dispatchCalls << QStringLiteral("multi apply %1").arg(andExit); }
    void ClosePanel() override { g_dispatchCalls << "multi close"; }
};
class FakeSettings : public ISettings
{
public:
    void UpdateRecentFilesMenu() override { g_dispatchCalls << "recent menu"; }
    void HotkeyAction(QObject *, int key, int) override { g_dispatchCalls << QStringLiteral("settings key %1").arg(key); }
};
class FakeLoader : public ILoadSystem
{
public:
    // Logs the bare file name, so expected entries don't depend on the temporary folder.
    void LoadSingleFile(const QString &f) override { g_dispatchCalls << "load " + QFileInfo(f).fileName(); }
    void LoadSingleTagsFile(const QString &f) override { g_dispatchCalls << "load tags " + QFileInfo(f).fileName(); }
};
class FakeDB : public IChapterDB
{
public:
    void ShowDataBasePage() override { g_dispatchCalls << "db page"; }
};

// Keeps each applied menu state, so a test can count the updates as well as look at the last one.
class RecordingMenus : public IEditorMenusView
{
public:
    QList<TEditorMenuState> states;
    void ApplyMenuState(const TEditorMenuState &s) override { states.append(s); }
};

// Counts beeps and ignores the shown text, since the tests read the status through StatusText()
// and StatusColor().
class Beeps : public IStatusBar
{
public:
    int beeps = 0;
    void ShowStatus(const QString &) override {}
    void Beep() override { ++beeps; }
};

// A tab strip whose count and current tab the test sets directly. Moving a page is logged but
// changes neither value, and SetCurrent is not logged: tests read current instead.
class FakeTabs : public ITabControlView
{
public:
    int count = 1;
    int current = 0;
    QStringList log;
    int Count() const override { return count; }
    int Current() const override { return current; }
    void SetCurrent(int i) override { current = i; }
    // Tabs are 50 pixels wide from x = 0; none below y = 20.
    int TabAt(const QPoint &p) const override { return p.y() < 20 && p.x() >= 0 && p.x() / 50 < count ? p.x() / 50 : -1; }
    void MovePage(int from, int to) override { log << QStringLiteral("page %1>%2").arg(from).arg(to); }
    void Redraw() override { log << "redraw"; }
    void TakeFocus() override { log << "focus"; }
    void OpenTabPopup(const QPoint &) override { log << "popup"; }
    QString TabCaption(int i) const override { return QString::number(i); }
    int TabImage(int) const override { return 1; }
};

class EditorDispatchTest : public ::testing::Test
{
protected:
    // Installs the fakes in the global registries that the dispatch functions work through. The
    // language is fixed because expected captions are looked up in the language tables.
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        g_dispatchCalls.clear();
        ResetSharedState();
        TFeatureObjects &f = Features();
        f.Matroska = &matroska;
        f.OGG = &ogg;
        f.MT_Tags = &tags;
        f.Converter = &converter;
        f.ChapNaming = &naming;
        f.MultiChaps = &multi;
        f.Settings = &settings;
        f.LoadSystem = &loader;
        f.ChapterDB = &db;
        SetEditorMenusView(&menus);
        // Connects the hook to the real menu update, whose result reaches menus through the view
        // registered just before.
        EditorMenusHook = [] { UpdateEditorMenus(); };
        SetStatusBar(&beeps);
    }
    // The registries hold plain pointers to members of this fixture, so each is emptied before
    // those members are destroyed.
    void TearDown() override
    {
        SetEditorMenusView(nullptr);
        EditorMenusHook = nullptr;
        SetStatusBar(nullptr);
        // Tab views registered by a test are locals of its body and have ended by now, so their
        // entries are set to null for the next test.
        for (TMorvanes e : {mvMatroska, mvOGG, mvAVCHD, mvMTTags})
            SetTabControlView(e, nullptr);
        Features() = TFeatureObjects();
        ResetSharedState();
        // EditorsMenuActsOnTheActiveEditor leaves this flag on; without the reset the next test's
        // menu calls would do nothing.
        EventsSuppressed = false;
    }
    FakeMatroska matroska;
    FakeOGG ogg;
    FakeTags tags;
    FakeConverter converter;
    FakeNaming naming;
    FakeMultiChaps multi;
    FakeSettings settings;
    FakeLoader loader;
    FakeDB db;
    RecordingMenus menus;
    Beeps beeps;
};

// Looks up expected captions in the same language table the program uses, so the tests pin down
// the text id and not the wording.
QString T(int id) { return LangComponentText(id); }
} // namespace

// Checks the complete menu state of each editor page against one table row. The state is computed
// from the editor id passed in, so no editor has to be made active.
TEST_F(EditorDispatchTest, MenuStateOfEveryEditor)
{
    struct Row
    {
        TMorvanes editor;
        bool editors, database;
        // A captionId of 0 stands for an empty window caption. The image fields use -1 when the
        // page sets no image.
        int morvaneImage, captionId, editorsImage, newImage;
        // Several menu items share one flag here: newItem stands for New, TabManagement and
        // AppendDiscFolder, and delTags for the two tag deletions and the adding of statistics
        // tags.
        bool saveAll, newItem, delChaps, delTags, empty4;
        int discFolderText, discFolderImage;
    };
    // -1: not set by this editor.
    const Row rows[] = {
        {mvMatroska, true, false, 55, 12, 0, 4, true, true, true, false, true, 344, 51},
        {mvOGG, true, false, 55, 13, 1, 1, true, true, false, false, false, 344, 51},
        {mvAVCHD, true, false, 55, 14, 2, 2, true, true, false, false, false, 344, 51},
        {mvConverter, true, false, 55, 11, 3, 3, false, false, false, false, false, 344, 51},
        {mvMTTags, true, false, 0, 246, 53, 53, true, true, false, true, true, 343, 82},
        {mvDatabase, false, true, 56, 247, -1, -1, false, false, false, false, false, -1, -1},
        {mvBD2mkv, false, false, 78, 512, -1, -1, false, false, false, false, false, -1, -1},
        {mvDVD2mkv, false, false, 78, 511, -1, -1, false, false, false, false, false, -1, -1},
        {mvMTMenu, false, false, 0, 355, -1, -1, false, false, false, false, false, -1, -1},
        {mvMTMultiMKV, false, false, 0, 795, -1, -1, false, false, false, false, false, -1, -1},
        {mvSettings, false, false, 77, 341, -1, -1, false, false, false, false, false, -1, -1},
        {mvNone, false, false, 0, 0, -1, -1, false, false, false, false, false, -1, -1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(MorvanesName(r.editor).toStdString());
        const TEditorMenuState s = EditorMenuState(r.editor);
        EXPECT_EQ(s.EditorsMenuVisible, r.editors);
        EXPECT_EQ(s.DatabaseMenuVisible, r.database);
        EXPECT_EQ(s.MorvaneImage, r.morvaneImage);
        // For mvOGG this is the fixed prefix followed by text 13; for mvNone, with id 0, the
        // caption must be empty and not the bare prefix.
        EXPECT_EQ(s.WindowCaption, r.captionId ? "Morvane(rev1.31) - " + T(r.captionId) : QString());
        EXPECT_EQ(s.EditorsImage, r.editorsImage);
        EXPECT_EQ(s.NewImage, r.newImage);
        EXPECT_EQ(s.EditorsCaption, r.editors ? T(r.captionId) : QString());
        const bool tab = r.editors;
        // A key that is absent reads as false, so a hidden item and an unset one look the same in
        // these lines. The isEmpty check below tells the two apart.
        EXPECT_EQ(s.Visible.value("Mit_mrv_Editors_SaveAll", false), r.saveAll);
        EXPECT_EQ(s.Visible.value("Mit_mrv_Editors_New", false), r.newItem);
        EXPECT_EQ(s.Visible.value("Mit_mrv_Editors_TabManagement", false), r.newItem);
        EXPECT_EQ(s.Visible.value("Mit_mrv_Editors_AppendDiscFolder", false), r.newItem);
        EXPECT_EQ(s.Visible.value("Mit_mrv_Editors_DelMkChaps", false), r.delChaps);
        EXPECT_EQ(s.Visible.value("Mit_mrv_Editors_DelMkTags", false), r.delTags);
        EXPECT_EQ(s.Visible.value("Mit_mrv_Editors_DelMkStatsTags", false), r.delTags);
        EXPECT_EQ(s.Visible.value("Mit_mrv_Editors_AddMkStatsTags", false), r.delTags);
        EXPECT_EQ(s.Visible.value("Mit_mrv_Editors_empty4", false), r.empty4);
        // Pages without the Editors menu leave its items alone.
        EXPECT_EQ(s.Visible.isEmpty(), !tab);
        EXPECT_EQ(s.TextIds.value("Mit_mrv_Editors_OpenDiscFolder", -1), r.discFolderText);
        // The text of the append item follows from that of the open item: 343 goes with 863, 344
        // with 862, and a page that sets neither gives -1 for both.
        EXPECT_EQ(s.TextIds.value("Mit_mrv_Editors_AppendDiscFolder", -1), r.discFolderText < 0 ? -1 : r.discFolderText == 343 ? 863 : 862);
        EXPECT_EQ(s.Images.value("Mit_mrv_Editors_OpenDiscFolder", -1), r.discFolderImage);
    }
}

// Three switches must give two menu updates: the second asks for the editor that is already
// active.
TEST_F(EditorDispatchTest, SwitchingToTheActiveEditorLeavesTheMenus)
{
    SetActiveEditor(mvOGG);
    ASSERT_EQ(menus.states.size(), 1);
    EXPECT_EQ(menus.states.last().EditorsCaption, T(13));
    SetActiveEditor(mvOGG);
    EXPECT_EQ(menus.states.size(), 1);
    SetActiveEditor(mvDatabase);
    EXPECT_EQ(menus.states.size(), 2);
}

TEST_F(EditorDispatchTest, ShowEditorByNamePressesTheBarButtons)
{
    // Settings and the empty name lead to the Matroska editor; each other name here leads to the
    // editor it spells.
    const std::pair<const char *, TMorvanes> rows[] = {
        {"mvSettings", mvMatroska}, {"", mvMatroska},          {"mvOGG", mvOGG},
        {"mvAVCHD", mvAVCHD},       {"mvConverter", mvConverter}, {"mvMTTags", mvMTTags},
        {"mvMTMenu", mvMTMenu},     {"mvMTMultiMKV", mvMTMultiMKV}, {"mvDVD2mkv", mvDVD2mkv},
        {"mvBD2mkv", mvBD2mkv},     {"mvDatabase", mvDatabase},   {"mvMatroska", mvMatroska},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.first);
        // A new bar for each row, so that a button pressed by an earlier row is not still the
        // active one.
        TXBar bars;
        // Starts from no editor, so a row that ends on the Matroska editor proves a switch took
        // place.
        ActiveEditor = mvNone;
        g_dispatchCalls.clear();
        ShowEditorByName(QString::fromLatin1(r.first));
        EXPECT_EQ(ActiveEditor, r.second);
        // The database page has to be shown by an extra call, and that call must not come with
        // another editor.
        EXPECT_EQ(g_dispatchCalls.contains("db page"), r.second == mvDatabase);
    }
    // Names that are no editor id, in any case, change nothing.
    for (const char *name : {"mvNone", "mvmatroska", "Matroska", "mvOGG "}) {
        TXBar bars;
        ActiveEditor = mvOGG;
        ShowEditorByName(QString::fromLatin1(name));
        EXPECT_EQ(ActiveEditor, mvOGG) << name;
        // The button check matters for "mvOGG " with its trailing space: were the name trimmed,
        // the active editor would still be mvOGG and only a pressed button would give it away.
        EXPECT_EQ(bars.Side()->ActiveButton, QString()) << name;
    }
}

// Opens a recent file that no longer exists, then one that does, and checks that the list keeps
// ten entries throughout.
TEST_F(EditorDispatchTest, MissingRecentFileIsDroppedAndTheListStaysTen)
{
    QTemporaryDir dir;
    const QString present = dir.filePath("here.txt");
    // An empty file is enough, because the fake loader logs the name and reads nothing.
    QFile(present).open(QIODevice::WriteOnly);
    const QString gone = dir.filePath("gone.xml");
    QStringList list;
    for (int i = 0; i < 10; ++i)
        list << dir.filePath(QStringLiteral("f%1.txt").arg(i));
    // Puts the absent file in the middle, so that its removal shows as a shift of the entries
    // behind it.
    list[3] = gone;
    list[0] = present;
    RecentFiles = new QStringList(list);
    ActiveEditor = mvMatroska;

    MenuOpenRecent(gone);
    // Removing index 3 moves the entry from index 4 to 3, and an empty string is added at the end,
    // which brings the size from nine back to ten.
    EXPECT_EQ(RecentFiles->size(), 10);
    EXPECT_FALSE(RecentFiles->contains(gone));
    EXPECT_EQ(RecentFiles->last(), QString());
    EXPECT_EQ(RecentFiles->at(3), list.at(4));
    EXPECT_EQ(StatusText(), LangDialogText(101));
    EXPECT_EQ(StatusColor(), StatusColorWarning);
    EXPECT_EQ(beeps.beeps, 1);
    EXPECT_EQ(g_dispatchCalls, QStringList{"recent menu"});

    g_dispatchCalls.clear();
    MenuOpenRecent(present);
    // The same file under three editors: Matroska loads it as chapters, the tags editor through
    // the tags call, and the database page loads nothing, so two entries are expected.
    ActiveEditor = mvMTTags;
    MenuOpenRecent(present);
    ActiveEditor = mvDatabase;
    MenuOpenRecent(present);
    EXPECT_EQ(g_dispatchCalls, (QStringList{"load here.txt", "load tags here.txt"}));
    EXPECT_EQ(RecentFiles->size(), 10);
}

// Runs the same menu commands under changing editors and compares the whole log at the end, so a
// command that reaches a wrong editor shows up as an extra or displaced entry.
TEST_F(EditorDispatchTest, EditorsMenuActsOnTheActiveEditor)
{
    FakeTabs tabs;
    // Three tabs with the second current: the close command must pass on exactly these numbers, as
    // "mk close 1/3".
    tabs.count = 3;
    tabs.current = 1;
    SetTabControlView(mvMatroska, &tabs);
    ActiveEditor = mvMatroska;
    MenuNew();
    MenuCloseTab();
    ActiveEditor = mvOGG;
    MenuNew();
    ActiveEditor = mvMTTags;
    MenuNew();
    // New and Reload on the converter together leave one entry, the reload. New on the database
    // page leaves none.
    ActiveEditor = mvConverter;
    MenuNew();
    MenuReload();
    ActiveEditor = mvDatabase;
    MenuNew();
    // From here on both New commands must do nothing, although the Matroska editor is active again
    // and answered to New above.
    EventsSuppressed = true;
    ActiveEditor = mvMatroska;
    MenuNew();
    TabNew();
    EXPECT_EQ(g_dispatchCalls, (QStringList{"mk new", "mk close 1/3", "ogg new", "tags new 1", "conv reload"}));
}

// Checks the summary text and colour for runs that worked, partly failed and failed, without
// running a tool.
TEST_F(EditorDispatchTest, RemovalSummaryTexts)
{
    const QList<QPair<QString, QString>> none;
    const QList<QPair<QString, QString>> one = {{"/m/b.mkv", "bad"}};
    // The error part is a heading, two blank lines, then the path and its message on a line each.
    // It is the same whether it stands alone or follows a list of files that worked.
    const QString errorPart = LangDialogText(9) + "\n\n\n/m/b.mkv\nbad\n";
    const QStringList single = {"/m/b.mkv"}, three = {"/m/a.mkv", "/m/b.mkv", "/m/c.mkv"};
    struct Row
    {
        // The flags choose the wording: chapters set means chapters, stats set means statistics
        // tags, neither means tags.
        bool chapters, stats;
        QStringList files;
        QList<QPair<QString, QString>> errors;
        QString message;
        TColor color;
    };
    // One file and several files have texts of their own, such as 102 and 258 for chapters.
    // Warning is the colour when some files worked, error when none did.
    const Row rows[] = {
        {true, false, single, none, LangDialogText(102), StatusColorOK},
        {false, false, single, none, LangDialogText(103), StatusColorOK},
        {false, true, single, none, LangDialogText(260), StatusColorOK},
        {true, false, three, none, LangDialogText(258), StatusColorOK},
        {false, false, three.mid(0, 2), none, LangDialogText(259), StatusColorOK},
        {false, true, three.mid(0, 2), none, LangDialogText(261), StatusColorOK},
        // Some failed: no word of success for all, the files that worked named first.
        {true, false, three, one,
         OwnText("The chapters were successfully removed from these Matroska files:") + "\n/m/a.mkv\n/m/c.mkv\n\n" + errorPart,
         StatusColorWarning},
        {false, false, three.mid(0, 2), one,
         OwnText("The Tags were successfully removed from these Matroska files:") + "\n/m/a.mkv\n\n" + errorPart,
         StatusColorWarning},
        {false, true, three.mid(1, 2), one,
         OwnText("The track Statistics Tags were successfully removed from these Matroska files:") + "\n/m/c.mkv\n\n" + errorPart,
         StatusColorWarning},
        {true, false, single, one, errorPart, StatusColorError},
    };
    for (const Row &r : rows) {
        const TRemovalSummary s = MatroskaRemovalSummary(r.chapters, r.stats, r.files, r.errors);
        EXPECT_EQ(s.Message, r.message);
        EXPECT_EQ(s.Color, r.color);
    }
}

namespace {
// Answers a file dialog with the prepared files; an empty list acts as a cancelled dialog.
class ChooseFiles : public IFileDialogRunner
{
public:
    QStringList files;
    QString startedIn;
    bool Run(TFileDialog &d) override
    {
        startedIn = d.InitialDir;
        d.Files = files;
        // value(0) gives an empty string for an empty list, so a cancelled dialog needs no check
        // of its own here.
        d.FileName = files.value(0);
        return !files.isEmpty();
    }
};
class Shown : public IDialogs
{
public:
    QStringList messages;
    QList<TColor> colors;
    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        messages << caption + "|" + message;
        // The status colour is taken while the box is open, because it can be back to idle once
        // the run has ended.
        colors << StatusColor();
        return mrOk;
    }
};
// The open dialog answers files, the boxes are kept: from its making to its end.
struct TChosenFiles
{
    TFileDialog open{TFileDialogMode::Open};
    ChooseFiles runner;
    Shown dialogs;
    // Registers pointers to its own members, so the object has to stay where it is and live until
    // the last box has been shown. Just the open dialog is supplied; the other two stay null.
    explicit TChosenFiles(const QStringList &files)
    {
        ShellDialogs() = TShellDialogs{&open, nullptr, nullptr};
        runner.files = files;
        SetFileDialogRunner(&runner);
        SetDialogs(&dialogs);
    }
    // Undoes the registrations while the runner and the dialogs still exist.
    ~TChosenFiles()
    {
        SetDialogs(nullptr);
        SetFileDialogRunner(nullptr);
        ShellDialogs() = TShellDialogs();
    }
};
} // namespace

// A failure in the middle must neither stop the run nor hide the files that worked: the third file
// is still processed, and one box reports both outcomes.
TEST_F(EditorDispatchTest, RemovingChaptersFromThreeFilesWhereTheSecondFails)
{
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg could not make the test video";
    // Each run works on copies, because mkvpropedit changes a file in place.
    const QString a = toolmedia::copyTo(video, "a.mkv");
    const QString c = toolmedia::copyTo(video, "c.mkv");
    QTemporaryDir dir;
    // A text file with the mkv ending, so that it is passed to the tool and the tool refuses it.
    const QString b = dir.filePath("b.mkv");
    {
        QFile f(b);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no Matroska file\n");
    }
    TChosenFiles chosen({a, b, c});
    const Shown &dialogs = chosen.dialogs;
    DeleteMatroskaElements(true, false);
    // mkvpropedit runs off the window's thread; the box comes when it has ended.
    ASSERT_TRUE(testsupport::waitForToolRuns());
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QString message = dialogs.messages.first();
    // Compares the start of the box, since what follows the path of the failed file is the tool's
    // own wording.
    EXPECT_TRUE(message.startsWith("Matroska|" + OwnText("The chapters were successfully removed from these Matroska files:") +
                                   "\n" + a + "\n" + c + "\n\n" + LangDialogText(9) + "\n\n\n" + b + "\n"))
        << message.toStdString();
    // Text 258 reports success for several files and would be untrue here.
    EXPECT_FALSE(message.contains(LangDialogText(258)));
    EXPECT_EQ(dialogs.colors.first(), StatusColorWarning);
    // The warning colour belongs to the open box; once it has been answered the status is idle
    // again.
    EXPECT_EQ(StatusColor(), StatusColorIdle);
}

namespace {
// mkvpropedit that lets its first run through and holds every later one at its start (it notes
// the start) until the test stops it: a run over several files stopped at a file of the test's
// choosing, never by a clock.
QString HeldFromSecondRun(const QString &dir)
{
    // The script carries the tool's own name, so the program finds it when its folder is set as
    // the tools folder.
    const QString script = dir + QStringLiteral("/mkvpropedit");
    // The path of the real tool is written into the script now, so a later change of the tools
    // folder doesn't affect it. A counter file numbers the runs: the first finds none, writes 1
    // and becomes the real tool through exec; the second writes 2, creates "held" and loops until
    // it is ended.
    const QByteArray text = "#!/bin/sh\nREAL='" + testsupport::findTool(QStringLiteral("mkvpropedit")).toUtf8() + "'\nD='"
                            + dir.toUtf8() + "'\n"
                            "n=$(cat \"$D/count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$D/count\"\n"
                            "if [ $n -ge 2 ]; then touch \"$D/held\"; while :; do sleep 1; done; fi\n"
                            "exec \"$REAL\" \"$@\"\n";
    if (!testsupport::writeFile(script, text))
        return {};
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}
} // namespace

// A run over three files stopped during the second: the first is named as written, the second
// with what became of it, the third as not started; the same for the statistics tags added.
TEST_F(EditorDispatchTest, AStoppedRunOverSeveralFilesNamesEachFileAsItIs)
{
    REQUIRE_TOOL("mkvpropedit");
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg could not make the test video";
    // The tools folder is global, so its value is kept in order to put it back after each case.
    const QString mtx = MTXFolder();
    const QString stopped = OwnText("Stopped before this file was written; it is as it was.");
    const struct
    {
        const char *name;
        std::function<void()> run;
        QString written;
    } cases[] = {
        {"chapters removed", [] { DeleteMatroskaElements(true, false); },
         OwnText("The chapters were successfully removed from these Matroska files:")},
        {"statistics tags added", [] { AddMatroskaStatsTags(); },
         OwnText("The track Statistics Tags were added to these Matroska files:")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // New copies for each case, because the first file is really changed by the run.
        const QString a = toolmedia::copyTo(video, "a.mkv");
        const QString b = toolmedia::copyTo(video, "b.mkv");
        const QString third = toolmedia::copyTo(video, "c.mkv");
        const QByteArray bBefore = testsupport::readFile(b), cBefore = testsupport::readFile(third);
        // A new folder for each case, so the counter starts at zero and "held" is not there yet.
        const QString tools = HeldFromSecondRun(testsupport::makeTempDir(QStringLiteral("held-propedit")));
        ASSERT_FALSE(tools.isEmpty());
        SetMTXPath(QString());
        SetMTXPath(tools);
        TChosenFiles chosen({a, b, third});
        const Shown &dialogs = chosen.dialogs;
        c.run();
        // Once "held" exists, the first file has been processed and the second run has begun, so
        // the stop is certain to hit the second file.
        ASSERT_TRUE(testsupport::turnUntil([&] { return QFile::exists(tools + "/held"); }));
        ToolRuns().StopAll();
        ASSERT_TRUE(testsupport::waitForToolRuns());
        // Put back before the box is examined, because a failing ASSERT leaves the test at once.
        SetMTXPath(QString());
        SetMTXPath(mtx);
        ASSERT_EQ(dialogs.messages.size(), 1);
        const QString message = dialogs.messages.first();
        EXPECT_TRUE(message.startsWith("Matroska|" + c.written + "\n" + a + "\n\n" + LangDialogText(9) + "\n\n\n" + b + "\n"))
            << message.toStdString();
        EXPECT_TRUE(message.contains(OwnText("mkvpropedit was ended before it finished."))) << message.toStdString();
        // The third file closes the box, and its sentence occurs once: the second file, whose run
        // had begun, gets a different one.
        EXPECT_TRUE(message.endsWith("\n" + third + "\n" + stopped + "\n")) << message.toStdString();
        EXPECT_EQ(message.count(stopped), 1) << message.toStdString();
        // The held script never reached the real tool, so the second file must be unchanged byte
        // for byte, like the third.
        EXPECT_TRUE(testsupport::readFile(b) == bBefore);
        EXPECT_TRUE(testsupport::readFile(third) == cBefore);
    }
}

// Above sixty tabs the list is shown in groups of fifty; up to sixty it has an entry for each tab.
TEST_F(EditorDispatchTest, TabListGroupsBeyondSixtyTabs)
{
    QStringList captions;
    QList<int> images;
    for (int i = 0; i < 120; ++i) {
        captions << QStringLiteral("Tab %1").arg(i + 1);
        images << 0;
    }
    // Index 74 is the tab named "Tab 75", which lies in the second group, 51 to 100.
    const QList<TTabMenuEntry> groups = TabMenuEntries(captions, images, 74);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups.at(0).Caption, "1 - 50");
    EXPECT_EQ(groups.at(1).Caption, "51 - 100");
    EXPECT_EQ(groups.at(2).Caption, "101 - 120");
    // Captions count from one, First and Last from zero: "101 - 120" covers the indexes 100 to
    // 119.
    EXPECT_EQ(groups.at(2).First, 100);
    EXPECT_EQ(groups.at(2).Last, 119);
    // Image 5 marks the entry that holds the current tab; a group without it has no image, which
    // is -1.
    EXPECT_EQ(groups.at(1).Image, 5);
    EXPECT_TRUE(groups.at(1).Current);
    EXPECT_EQ(groups.at(0).Image, -1);

    // Up to sixty: one entry per tab, the current one marked and without action.
    const QList<TTabMenuEntry> single = TabMenuEntries(captions.mid(0, 60), images.mid(0, 60), 2);
    ASSERT_EQ(single.size(), 60);
    EXPECT_FALSE(single.at(0).Group);
    EXPECT_EQ(single.at(2).Image, 5);
    EXPECT_TRUE(single.at(2).Current);
    EXPECT_EQ(single.at(3).Image, 0);
    // One tab past the limit: 61 tabs become the groups 1 to 50 and 51 to 61.
    EXPECT_EQ(TabMenuEntries(captions.mid(0, 61), images.mid(0, 61), 0).size(), 2);
}

TEST_F(EditorDispatchTest, TabWheelAndLooping)
{
    struct Row
    {
        int count, current, delta;
        bool looping;
        int expected;
    };
    // An expected -1 means no change. A negative delta goes to the next tab, and so does a delta
    // of zero. At the last of three tabs a further step gives -1 without looping and 0 with it.
    const Row rows[] = {
        {1, 0, -120, true, -1}, {1, 0, 120, true, -1}, {3, 0, -120, false, 1}, {3, 0, 0, false, 1},
        {3, 2, -120, false, -1}, {3, 2, -120, true, 0}, {3, 0, 120, false, -1}, {3, 0, 120, true, 2},
        {3, 1, 120, false, 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(TabWheelTarget(r.count, r.current, r.delta, r.looping), r.expected)
            << r.count << " " << r.current << " " << r.delta << " " << r.looping;
    // With a single tab the target is -1, which must not be set as the current tab.
    FakeTabs tabs;
    tabs.count = 1;
    TabMouseWheel(tabs, -120);
    EXPECT_EQ(tabs.current, 0);
}

TEST_F(EditorDispatchTest, TabMouseEvents)
{
    FakeTabs tabs;
    tabs.count = 4;
    tabs.current = 0;
    SetTabControlView(mvMatroska, &tabs);
    ActiveEditor = mvMatroska;
    // Right press selects, right release opens the menu; middle closes the tab under the mouse.
    TabMouseDown(tabs, mbRight, {120, 5});
    // With tabs 50 pixels wide, x = 120 falls on tab 2.
    EXPECT_EQ(tabs.current, 2);
    TabMouseUp(tabs, mbRight, {120, 5});
    // x = 160 falls on tab 3, which gives "mk close 3/4" although tab 2 is the current one.
    TabMouseUp(tabs, mbMiddle, {160, 5});
    TabMouseUp(tabs, mbLeft, {5, 5});
    TabMouseUp(tabs, mbMiddle, {60, 40}); // not over a tab
    EXPECT_EQ(tabs.log, (QStringList{"popup", "focus", "focus", "redraw", "focus"}));
    EXPECT_EQ(g_dispatchCalls, QStringList{"mk close 3/4"});

    // Dragging tab 0 onto tab 2 moves the page and the Matroska editor's tab.
    g_dispatchCalls.clear();
    tabs.log.clear();
    // The press at x = 10 picks tab 0 as the one dragged; the drop at x = 110 names tab 2 as the
    // place.
    TabMouseDown(tabs, mbLeft, {10, 5});
    TabDragDrop(tabs, {110, 5});
    EXPECT_EQ(tabs.log, QStringList{"page 0>2"});
    EXPECT_EQ(g_dispatchCalls, QStringList{"mk move 0>2"});
    EXPECT_EQ(tabs.current, 2);
    // Dropped beside the tabs: to the last place. The OGG editor finds its tabs by page.
    ActiveEditor = mvOGG;
    g_dispatchCalls.clear();
    // The press at x = 60 picks tab 1. The drop at y = 80 hits no tab, so the last of four places,
    // index 3, is taken.
    TabMouseDown(tabs, mbLeft, {60, 5});
    TabDragDrop(tabs, {60, 80});
    EXPECT_EQ(tabs.log.last(), "page 1>3");
    // The page itself has moved, but no editor is told, in contrast to the Matroska case above.
    EXPECT_TRUE(g_dispatchCalls.isEmpty());
}

TEST_F(EditorDispatchTest, KeysWithTheNamingToolOpenGoToTheEditorWhenNotUsed)
{
    // Needed as an argument only; the fakes don't look at it.
    QObject sender;
    struct Row
    {
        TMorvanes editor;
        TFeatureTool tool;
        int key;
        QStringList expected;
    };
    // The naming tool is asked first in the Matroska and OGG editors. Other editors get the key
    // directly even with that tool open, and so does OGG while the multi-chapter tool is open. The
    // database and multi-file pages take no key here.
    const Row rows[] = {
        {mvMatroska, ftChapNaming, 1, {"naming key 1"}},
        {mvMatroska, ftChapNaming, 2, {"naming key 2", "mk key 2"}}, // not used: the editor's own action
        {mvOGG, ftChapNaming, 2, {"naming key 2", "ogg key 2"}},
        {mvMatroska, ftNone, 2, {"mk key 2"}},
        {mvOGG, ftMultiChaps, 3, {"ogg key 3"}},
        {mvConverter, ftChapNaming, 4, {"conv key 4"}},
        {mvMTTags, ftNone, 5, {"tags key 5"}},
        {mvSettings, ftNone, 6, {"settings key 6"}},
        {mvDatabase, ftNone, 7, {}},
        {mvMTMultiMKV, ftNone, 8, {}},
    };
    for (const Row &r : rows) {
        g_dispatchCalls.clear();
        ActiveEditor = r.editor;
        ActiveFeatureTool = r.tool;
        EditorKeyDown(&sender, r.key, 0);
        EXPECT_EQ(g_dispatchCalls, r.expected) << MorvanesName(r.editor).toStdString();
    }
}

TEST_F(EditorDispatchTest, ApplyingTheOpenTool)
{
    ActiveEditor = mvOGG;
    ActiveFeatureTool = ftMultiChaps;
    // Applying with exit gives two entries, the apply and then the closing of the panel. Applying
    // without exit gives the apply alone.
    ApplyFeatureTool(true);
    ApplyFeatureTool(false);
    ActiveFeatureTool = ftChapNaming;
    ApplyFeatureTool(true);
    bool split = false;
    // The split tool is reached through a hook and not through a feature object, so the flag it
    // passes is caught in a local variable.
    ApplySplitChapsHook = [&split](bool andExit) { split = andExit; };
    ActiveFeatureTool = ftSplitChaps;
    ApplyFeatureTool(true);
    // The hook refers to that local variable, so it is emptied before the test ends.
    ApplySplitChapsHook = nullptr;
    // In the tags editor the open chapter tool must not be applied: no further entry is expected
    // after the naming one.
    ActiveEditor = mvMTTags;
    ActiveFeatureTool = ftMultiChaps;
    ApplyFeatureTool(true);
    EXPECT_EQ(g_dispatchCalls, (QStringList{"multi apply 1", "multi close", "multi apply 0", "naming apply 010"}));
    EXPECT_TRUE(split);
}
