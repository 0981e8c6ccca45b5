// The window's event handlers: every handler of the list has a target and is connected to the
// components named for it; real input reaches the editor dispatch through the binder.
#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "shell/Bars.h"
#include "shell/EditorDispatch.h"
#include "shell/EventHandlers.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/BarsUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/EventBinder.h"
#include "shell/ui/MainWindow.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {
// One log for both fakes. The factories create them and the tests hold no pointer to them, so they
// write here; a common list also keeps the order of calls between them. SetUp empties it.
QStringList g_calls;

// Stands in for the Matroska editor and notes the calls that reach it. ShowTab leaves no entry, so
// switching tabs does not disturb tests that compare the whole log.
struct RecordingMatroska : IMatroska
{
    void ShowTab(const TTabFile &) override {}
    void AddMatroskaTab() override { g_calls << "mk new"; }
    // The index counts from 0: "mk close 2/3" is the last of three tabs. No tab is really removed.
    void CloseMatroskaTab(int index, int count) override { g_calls << QStringLiteral("mk close %1/%2").arg(index).arg(count); }
    void EditorHotkeyAction(QObject *, int key, int) override { g_calls << QStringLiteral("mk key %1").arg(key); }
};
struct RecordingNaming : IChapNaming
{
    bool HotkeyAction(QObject *, int key, int) override
    {
        // Returning false says that the tool did not use the key, so the dispatch has to pass it
        // on to the editor.
        g_calls << QStringLiteral("naming key %1").arg(key);
        return false;
    }
};

// Builds the whole window around fake editors, so an event can be followed from a real control
// through the binder to the log.
class EventWiringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        g_calls.clear();
        // Factories left by another test are dropped, and the fakes are registered before the
        // window is built, so that no real editor is created in their place.
        ResetFeatureFactories();
        FeatureFactories().XBar = MakeBars;
        FeatureFactories().Matroska = [] { return new RecordingMatroska; };
        FeatureFactories().ChapNaming = [] { return new RecordingNaming; };
        window = std::make_unique<TFrm_mrv>();
    }
    void TearDown() override
    {
        // The window and its connections go before the feature objects that its handlers may call.
        window.reset();
        FreeFeatureObjects();
        ResetSharedState();
        ResetFeatureFactories();
    }
    bool bound(const char *handler, const QString &component, TEventKind event) const
    {
        // True only for this exact combination; the same handler on another event or component
        // does not count.
        return window->Binder().IsBound(QString::fromLatin1(handler), component, event);
    }
    std::unique_ptr<TFrm_mrv> window;
};

// Handler names that stand for several components, or none of the window's own.
bool isGroupName(const QString &handler)
{
    QString component;
    TEventKind event;
    // The order matters: component is only worth reading when the split has succeeded.
    return !SplitHandlerName(handler, component, event) || !IsComponentName(component);
}
} // namespace

TEST_F(EventWiringTest, EveryHandlerHasATargetAndItsBindings)
{
    const THandlerRegistry &h = EventHandlers();
    // Only the handlers the program runs by name are listed (tools/make_event_handlers.py).
    ASSERT_EQ(h.Names().size(), 231);
    // The table says which component and event each handler belongs to, while the registry above
    // holds what runs. The test compares the two by handler name.
    const TBindingTable &table = EventBindings();
    QStringList shellPlaceholders;
    for (const QString &name : h.Names()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(h.Known(name));
        EXPECT_FALSE(h.GroupOf(name).isEmpty());
        // Every handler named after one component is bound to it; the group handlers of the
        // pages name their components when those pages are built.
        if (!table.Covers(name)) {
            // A handler without a binding is accepted only if its name stands for no single
            // component and it belongs to a group other than the shell.
            EXPECT_TRUE(isGroupName(name));
            EXPECT_NE(h.GroupOf(name), "shell");
        }
        // The shell is built here: every one of its handlers reaches its real routine.
        if (h.GroupOf(name) == "shell" && h.IsPlaceholder(name))
            shellPlaceholders << name;
    }
    // Collected and compared as one string, so a failure prints all the names at once and not just
    // the first.
    EXPECT_EQ(shellPlaceholders.join(' ').toStdString(), "");
    // The shell set no name the list lacks.
    EXPECT_EQ(h.Faults().join(' ').toStdString(), "");
    // Every binding of the shell's handlers names a component the window has, but for the
    // popup items of the chapter trees, which the editors (fakes here) build; every binding whose
    // component exists is connected. The whole window is checked in tests/app/ui.
    QStringList missing, unconnected;
    // Resolving against the window's own names gives the single bindings. "Form" is the window
    // itself and not looked up among its components, so it goes straight to the check of the
    // connection.
    for (const TEventBinding &b : table.Resolve(window->Components().Names())) {
        const QString text = b.Handler + " " + b.Component + " " + EventKindName(b.Event);
        if (b.Component != "Form" && !window->Components().Contains(b.Component)) {
            if (h.GroupOf(b.Handler) == "shell" && !b.Component.contains("_VST_"))
                missing << text;
        } else if (!window->Binder().IsBound(b.Handler, b.Component, b.Event)) {
            unconnected << text;
        }
    }
    EXPECT_EQ(missing.join('\n').toStdString(), "");
    EXPECT_EQ(unconnected.join('\n').toStdString(), "");
}

// Setting a name the list does not have would leave a control dead without a word: it asserts
// in a debug build and is kept as a fault, and the real target is left alone.
TEST(EventHandlerRegistry, SettingAnUnknownNameOrNoTargetIsAFault)
{
    // A registry of its own, so the faults provoked here do not appear in the shared one that the
    // test above expects to be free of them.
    THandlerRegistry h;
    const QString known = h.Names().value(0);
    ASSERT_FALSE(known.isEmpty());
    bool ran = false;
    ASSERT_TRUE(h.Set(known, [&ran](TEventArgs &) { ran = true; }));
    EXPECT_TRUE(h.Faults().isEmpty());
    // In a debug build the statement runs in a child process that must die with this message. With
    // NDEBUG it runs right here, so the return value is checked and the fault is kept in h.
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(h.Set(QStringLiteral("SpB_NoSuchControlClick"), [](TEventArgs &) {})),
                       "unknown handler name");
    // A known name with an empty handler is refused in the same way, so a working control cannot
    // lose its target by it.
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(h.Set(known, THandler())), "unknown handler name");
#ifdef NDEBUG
    // Only checked with NDEBUG: in a debug build the faults arise in the child process and never
    // reach this object.
    EXPECT_EQ(h.Faults(), QStringList({QStringLiteral("SpB_NoSuchControlClick"), known}));
#endif
    // Shows that the refused empty handler did not replace the first one.
    h.Call(known);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(h.Known(QStringLiteral("SpB_NoSuchControlClick")));
}

// Spot checks of the finished connections, written out by hand, so they do not depend on the
// binding table being right. A row proves that the listed bindings exist, not that there are no
// others.
TEST_F(EventWiringTest, ShellHandlersReachTheComponentsTheyServe)
{
    using E = TEventKind;
    // One handler, one kind of event and all the components it must be connected to. A handler
    // that serves two kinds has two rows, such as SpB_FeatBa_ChapSplitClick for the button's click
    // and the action's execute.
    struct Row
    {
        const char *handler;
        QStringList components;
        E event;
    };
    const QStringList side = {"SpB_Sidebar_chapters", "SpB_Sidebar_database", "SpB_Sidebar_Disk2mkv", "SpB_Sidebar_Matroska"};
    const QStringList editors = {"SpB_mV_ChapEditsBa_Matroska", "SpB_mV_ChapEditsBa_OGG", "SpB_mV_ChapEditsBa_AVCHD",
                                 "SpB_mV_ChapEditsBa_Converter"};
    const QStringList tools = {"SpB_MToolBar_Tags", "SpB_MToolBar_Menu", "SpB_MToolBar_MultiMKV"};
    const QStringList discs = {"SpB_D2mkvBar_Bluray", "SpB_D2mkvBar_DVD"};
    const QStringList tabs = {"PgC_ChapsMatroska", "PgC_ChapsOGG", "PgC_ChapsAVCHD", "PgC_MT_Edit_Tags"};
    const QStringList focus = {"Btn_Focus_SiBa", "Btn_Focus_ChapEditsBa", "Btn_Focus_FiBa", "Btn_Focus_FeatBa",
                               "Btn_Focus_CtrlBa", "Btn_Focus_MToolBar", "Btn_Focus_MT_FiBa", "Btn_Focus_MT_CtrlBa",
                               "Btn_Focus_D2mkvBar"};
    // The ten entries for recent files, numbered 0 to 9, share one handler.
    QStringList recent;
    for (int i = 0; i < 10; ++i)
        recent << QStringLiteral("Mit_mrv_Editors_OpenFileRecent%1").arg(i);
    const Row rows[] = {
        {"FormCloseQuery", {"Form"}, E::CloseQuery},
        {"FormResize", {"Form"}, E::Resize},
        {"FormShow", {"Form"}, E::Show},
        {"FormDropFiles", {"Form"}, E::DropFiles},
        {"Spl_ChapEditsMoved", {"Spl_ChapEdits"}, E::Moved},
        {"Mit_mrv_mVSettingsClick", {"Mit_mrv_mVSettings"}, E::Click},
        {"Mit_mrv_mVExitClick", {"Mit_mrv_mVExit"}, E::Click},
        {"Mit_mrv_Editors_NewClick", {"Mit_mrv_Editors_New"}, E::Click},
        {"Mit_mrv_Editors_AppendDiscFolderClick", {"Mit_mrv_Editors_AppendDiscFolder"}, E::Click},
        {"Mit_mrv_Editors_DelMkStatsTagsClick", {"Mit_mrv_Editors_DelMkStatsTags"}, E::Click},
        {"Mit_mrv_Editors_OpenFileRecent_ALLClick", recent, E::Click},
        {"Fiba_SaveAsClick", {"Mit_mrv_Editors_SaveFileAs"}, E::Click},
        {"Fiba_SaveClick", {"Mit_mrv_Editors_SaveFile"}, E::Click},
        {"Mit_mrv_DB_LogOutClick", {"Mit_mrv_DB_LogOut"}, E::Click},
        {"Act_ChapEdit_ConverterExecute", {"Act_ChapEdit_Converter"}, E::Execute},
        {"Act_MkTools_TagsExecute", {"Act_MkTools_Tags"}, E::Execute},
        {"Act_Feature_OKandExitExecute", {"Act_Feature_OKandExit"}, E::Execute},
        {"Act_AutoFocusOnOffExecute", {"Act_AutoFocusOnOff"}, E::Execute},
        {"FeatBa_SpBMultiChapsClick", {"Act_Feature_MultiChapters"}, E::Execute},
        {"SpB_FeatBa_ChapSplitClick", {"SpB_mV_FeatBa_ChapSplit"}, E::Click},
        {"SpB_FeatBa_ChapSplitClick", {"Act_Feature_SplitChaps"}, E::Execute},
        {"Siba_SpBClick", side, E::Click},
        {"Siba_SpBMouseEnter", side, E::MouseEnter},
        {"Siba_SpBMouseLeave", side, E::MouseLeave},
        {"Siba_SpBMouseWheel", {"SpB_Sidebar_chapters", "SpB_Sidebar_Disk2mkv", "SpB_Sidebar_Matroska"}, E::MouseWheel},
        {"MVsba_SpBClick", editors, E::Click},
        {"SpB_MToolBarMouseLeave", tools, E::MouseLeave},
        {"SpB_D2mkvBarClick", discs, E::Click},
        {"FiBa_SpB_OpenFilesMouseUp", {"SpB_mV_FiBa_Open_Files", "SpB_MT_FiBa_OpenFiles"}, E::MouseUp},
        {"FiBa_Files_saveMouseUp", {"SpB_mV_FiBa_Files_save", "SpB_MT_FiBa_FileSave"}, E::MouseUp},
        {"SpB_mV_FeatBa_SourceFPSMouseUp", {"SpB_mV_FeatBa_SourceFPS"}, E::MouseUp},
        {"Ctrlbar_SpBMouseUp", {"SpB_mV_CtrlBa_XML_Copy"}, E::MouseUp},
        {"XBar_BtnFocusEnter", focus, E::FocusEnter},
        {"XBar_BtnFocusExit", focus, E::FocusExit},
        {"XBar_PanelMouseEnter", {"Pan_mrv_Sidebar", "Pan_mV_Filebar_down", "Pan_D2mkvBar_down"}, E::MouseEnter},
        {"PgC_MouseDown", tabs, E::MouseDown},
        {"PgC_MouseUp", tabs, E::MouseUp},
        {"PgC_MouseWheel", tabs, E::MouseWheel},
        {"PgC_DragDrop", tabs, E::DragDrop},
        {"PgC_DragOver", tabs, E::DragOver},
        {"PoM_PgC_TabHelperPopup", {"PoM_PgC_TabHelper"}, E::Popup},
        {"Mit_PgCTabCloseAllRightClick", {"Mit_PgCTabCloseAllRight"}, E::Click},
        {"Mit_PgCTabManagementClick", {"Mit_PgCTabManagement"}, E::Click},
        {"PgC_ChapsMatroskaChanging", {"PgC_ChapsMatroska"}, E::Changing},
        {"PoM_Matroska_VSTHeaderPopup", {"PoM_Matroska_VSTHeader", "PoM_Matroska_NamesVSTHeader", "PoM_MT_Tags_VSTHeader"}, E::Popup},
        {"Settings_CompsEnter", {"PgC_mrv"}, E::MouseEnter},
        {"SimpleComps_onExit", {"PgC_mrv"}, E::MouseLeave},
    };
    for (const Row &r : rows)
        for (const QString &c : r.components)
            EXPECT_TRUE(bound(r.handler, c, r.event)) << r.handler << " " << c.toStdString();
    // The bar buttons' own events: 16 disc control-bar buttons, every control-bar button's
    // enter, and a leave for every feature-bar and control-bar button (their bars have none).
    int discEnter = 0, ctrlEnter = 0;
    // Goes through the connections really made, not the table. Each comparison adds 1 when true,
    // so a binding lost or made twice changes the totals below.
    for (const TEventBinding &b : window->Binder().Bound()) {
        discEnter += b.Handler == "SpB_D2m_Ctrlbar_MouseEnter";
        ctrlEnter += b.Handler == "Ctrlbar_SpBMouseEnter";
    }
    EXPECT_EQ(discEnter, 16);
    EXPECT_EQ(ctrlEnter, 26);
    for (const QString &name : window->Components().Names()) {
        if (!qobject_cast<TSpeedButton *>(window->Components().TryFind(name)))
            continue;
        // These bars bring a leave handler of their own, so their buttons are not expected on the
        // common XBar_SpBMouseLeave.
        const bool ownLeave = name.startsWith("SpB_Sidebar_") || name.startsWith("SpB_mV_ChapEditsBa_")
                              || name.startsWith("SpB_MToolBar_") || name.startsWith("SpB_D2mkvBar_")
                              || name.startsWith("SpB_mV_FiBa_") || name.startsWith("SpB_MT_FiBa_");
        // The disc pages' own buttons are theirs; the disc bars' buttons have help texts.
        const bool discBar = name.startsWith("SpB_D2m_")
                             && BarButtonHelp(name, name.startsWith("SpB_D2m_BD_") ? mvBD2mkv : mvDVD2mkv).Any;
        // A disc button counts as a bar button only if BarButtonHelp has something for it, asked
        // with the editor that its prefix belongs to: mvBD2mkv for SpB_D2m_BD_, otherwise
        // mvDVD2mkv.
        const bool bar = name.startsWith("SpB_mV_FeatBa_") || name.startsWith("SpB_mV_CtrlBa_")
                         || name.startsWith("SpB_MT_Ctrlbar_Tags_") || discBar;
        // A button whose name plus "Click" is a known handler is left out too, so the common leave
        // is demanded only of the remaining bar buttons.
        if (bar && !ownLeave && !EventHandlers().Known(name + "Click"))
            EXPECT_TRUE(bound("XBar_SpBMouseLeave", name, E::MouseLeave)) << name.toStdString();
    }
    // A click of the Matroska copy button is no handler's: it acts on release.
    EXPECT_FALSE(bound("Ctrlba_SpBClick", "SpB_mV_CtrlBa_XML_Copy", E::Click));
}

// Switches the active editor three times and reads the main menu after each. The window is not
// shown here; the visibility read is the menu items' own flag, which does not depend on that.
TEST_F(EventWiringTest, MenusFollowTheActiveEditor)
{
    SetActiveEditor(mvMTTags);
    const TMainWindowControls &c = window->Controls();
    EXPECT_EQ(window->windowTitle(), "Morvane(rev1.31) - " + LangComponentText(246));
    EXPECT_EQ(c.Mit_mrv_Editors->text(), LangComponentText(246));
    // The same menu serves several editors, so items that do not fit the active one are hidden:
    // with the tags editor the tags entry stays and the chapters entry goes.
    EXPECT_TRUE(c.Mit_mrv_Editors_DelMkTags->isVisible());
    EXPECT_FALSE(c.Mit_mrv_Editors_DelMkChaps->isVisible());
    EXPECT_EQ(c.Mit_mrv_Editors_OpenDiscFolder->text(), LangComponentText(343));
    // The database has a menu of its own, which takes the place of the editors' menu; the next
    // switch must undo both changes.
    SetActiveEditor(mvDatabase);
    EXPECT_FALSE(c.Mit_mrv_Editors->isVisible());
    EXPECT_TRUE(c.Mit_mrv_DataBase->isVisible());
    SetActiveEditor(mvMatroska);
    EXPECT_TRUE(c.Mit_mrv_Editors_DelMkChaps->isVisible());
    EXPECT_FALSE(c.Mit_mrv_DataBase->isVisible());

    // The menu item reaches the active editor.
    c.Mit_mrv_Editors_New->trigger();
    // Comparing the whole list also shows that the editor was called once only and that the
    // switches before left no entry.
    EXPECT_EQ(g_calls, QStringList{"mk new"});
}

TEST_F(EventWiringTest, TabsAnswerTheWheelTheMiddleButtonAndTheirMenu)
{
    ShowEditorByName(QStringLiteral("mvMatroska"));
    // The wheel, close and menu handling depends on the active editor, so the test is pointless if
    // the switch failed.
    ASSERT_EQ(ActiveEditor, mvMatroska);
    TPageControl *pc = window->Pages().ChapEdits.PgC_ChapsMatroska;
    for (const char *t : {"one.xml", "two.xml", "three.xml"})
        pc->addTab(new QWidget, QString::fromLatin1(t));
    window->show();
    // Tab rectangles and real mouse input need a window that is laid out and on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTabBar *bar = pc->tabBar();
    pc->setCurrentIndex(0);
    // The pointer is over tab 1 while tab 0 is current. One notch down moves one tab on, from 0 to
    // 1.
    const QPoint second = bar->tabRect(1).center();
    QWheelEvent down(second, bar->mapToGlobal(second), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &down);
    EXPECT_EQ(pc->currentIndex(), 1);
    // The middle button closes the tab under the pointer, not the current one: tab 2 is hit while
    // tab 1 is current. The fake only logs the call, so all three tabs are still there for the
    // menu checks.
    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(g_calls, QStringList{"mk close 2/3"});

    auto *menu = window->Component<QMenu>("PoM_PgC_TabHelper");
    // The right button first makes the tab under the pointer current, then opens the menu. The
    // menu must open without blocking, as the lines below run while it is up.
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(pc->currentIndex(), 2);
    ASSERT_TRUE(menu->isVisible());
    auto *tabsItem = window->Component<QAction>("Mit_PgCTabs");
    ASSERT_NE(tabsItem->menu(), nullptr);
    // The submenu has one entry for each open tab.
    EXPECT_EQ(tabsItem->menu()->actions().size(), 3);
    EXPECT_TRUE(window->Component<QAction>("Mit_PgCPlayOpenFile")->isVisible());
    // An open popup would go on taking the input, so it is closed before the window is torn down.
    menu->hide();
}

TEST_F(EventWiringTest, KeysWithTheNamingToolOpenGoToTheToolFirst)
{
    // A child of the window, so it is deleted together with it.
    auto *edit = new QLineEdit(window.get());
    // A field added later needs three steps: a registered name, an entry in the binding table and
    // another Bind. Binding comes last, because it needs both the component and the entry.
    ASSERT_TRUE(window->Components().Register(edit, QStringLiteral("LaE_Keys_Test"), TComponentKind::Edit));
    EventBindings().Add(QStringLiteral("Hotkeys_AllCompsKeyDown"), QStringLiteral("LaE_Keys_Test"), TEventKind::KeyDown);
    window->Binder().Bind(EventBindings());
    ASSERT_TRUE(window->Binder().IsBound("Hotkeys_AllCompsKeyDown", "LaE_Keys_Test", TEventKind::KeyDown));
    // The key goes to the editor named here, so it has to be the one whose fake writes the log.
    ActiveEditor = mvMatroska;
    edit->setText("00:01:00");
    // Two presses, three calls: with the tool open the key goes to the tool and then to the
    // editor, with the tool closed to the editor alone.
    ActiveFeatureTool = ftChapNaming;
    QTest::keyClick(edit, Qt::Key_Delete);
    ActiveFeatureTool = ftNone;
    QTest::keyClick(edit, Qt::Key_Delete);
    // The tool does not use the key, so the editor's own action runs after it.
    ASSERT_EQ(g_calls.size(), 3);
    // Only the start of each entry is compared; which tool or editor was called, and in what
    // order, matters here and not the key's number.
    EXPECT_TRUE(g_calls.at(0).startsWith("naming key "));
    EXPECT_TRUE(g_calls.at(1).startsWith("mk key "));
    EXPECT_TRUE(g_calls.at(2).startsWith("mk key "));
    // The arrows select a field's text instead of moving in it.
    edit->setCursorPosition(0);
    // The cursor was just set to 0, which clears any selection, so the selected text can only come
    // from this key press.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->selectedText(), "00:01:00");
}
