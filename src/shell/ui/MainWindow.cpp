/*
 * Builds the main window in code and answers its window-level events. The constructor runs the
 * build steps in a fixed order and registers the named components in m_registry; typed control
 * sets are then taken from that registry, and the event binder connects components to handlers
 * through m_bindings. After that the creation event starts the editors, which use the window
 * through the IMainWindowSetup methods. ShowOnScreen places the window before it shows and once
 * more when its frame is known, and the destructor withdraws the window from the program-wide
 * pointers it was stored in.
 */
#include "MainWindow.h"

#include "CaptionPass.h"
#include "Controls.h"
#include "Icons.h"
#include "PageBuilder.h"
#include "ControlServicesUi.h"
#include "EventBinder.h"
#include "shell/EventHandlers.h"
#include "ShellHandlers.h"
#include "StatusBarUi.h"
#include "ToolRunRow.h"
#include "BarsUi.h"
#include "base/Texts.h"
#include "pages/Pages.h"
#include "database/DatabaseInterface.h"
#include "settings/SettingsInterface.h"
#include "shell/Bars.h"
#include "shell/EditorDispatch.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/FileDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QUrl>
#include <QWindow>

// Set by the constructor before the handlers are installed and set back to null by the destructor.
// A second window would take the pointer over, which is why the destructor compares before
// clearing it.
TFrm_mrv *Frm_mrv = nullptr;

namespace {
// Window size of the stored layout: 990 x 620 with its menu bar, which leaves about 601 pixels
// of client height below the menu; it is also the smallest size.
constexpr int kWindowWidth = 990;
constexpr int kWindowHeight = 620;
} // namespace

// The order matters: buildNonVisual comes before buildLayout, which looks up the image lists by
// name, and the control set is bound only after the last build step, because it names menus,
// actions and popup menus which those steps register.
TFrm_mrv::TFrm_mrv(bool runCreateEvent)
    : m_bindings(std::make_unique<TBindingTable>())
{
    // The pages the builder makes add their bindings to this window's table.
    SetEventBindings(m_bindings.get());
    QFont f(QStringLiteral("Arial"));
    // A pixel size, not a point size, keeps the text in proportion to the fixed pixel sizes of the
    // layout, whatever the logical DPI of the screen.
    f.setPixelSize(12);
    setFont(f);
    setAcceptDrops(true);
    resize(kWindowWidth, kWindowHeight);
    setMinimumSize(kWindowWidth, kWindowHeight);
    setWindowTitle(QStringLiteral("Morvane"));

    buildNonVisual();
    buildLayout();
    buildMainMenu();
    buildActions();
    buildPopupMenus();
    BuildTabPopupMenu(*this);
    m_controls = BoundControls<TMainWindowControls>(m_registry);

    RegisterFontTarget(this);
    InstallComboWheelGuard(this);
    // Made before the creation event, because HoldCaptions uses this pointer without a null test
    // and the window is handed to CreateEditors during that event.
    m_captionPass = new TCaptionPass(*this);
    Frm_mrv = this;
    // Every component event reaches its handler through the binder; the pages the builder
    // made are bound now, what the creation adds is bound after it.
    InstallShellHandlers(*this);
    AddBarBindings(*m_bindings);
    m_binder = new TEventBinder(this, m_registry);
    m_binder->Bind(*m_bindings);
    if (runCreateEvent) {
        // The event is fired by name through the binder instead of calling FormCreate directly, so
        // the first Bind has to come before it.
        m_binder->Fire(QStringLiteral("FormCreate"));
        m_binder->Bind(*m_bindings);
        // The settings load may have set the editor without switching to it: the menus follow.
        UpdateEditorMenus();
    }
}

TFrm_mrv::~TFrm_mrv()
{
    // QWidget's destructor still hides the window, which moves the focus: the bars' event
    // filter must not see that after this object's members are gone.
    qDeleteAll(findChildren<TBarsView *>(QString(), Qt::FindDirectChildrenOnly));
    UnregisterFontTarget(this);
    // This pointer, the current binding table and MainForm are each reset only if they still refer
    // to this window; destroying one window must not clear what a later one has stored there.
    if (Frm_mrv == this)
        Frm_mrv = nullptr;
    // m_bindings is still alive in the destructor's body and goes right after it, so the current
    // table has to be let go here.
    if (&EventBindings() == m_bindings.get())
        SetEventBindings(nullptr);
    if (MainForm == this)
        SetMainForm(nullptr);
    // The three dialogs are stored together by buildNonVisual, so the parent of the open dialog
    // tells whose set this is. The pointers are dropped before QObject's destructor deletes the
    // window's children.
    TShellDialogs &d = ShellDialogs();
    if (d.OpD_mrv && d.OpD_mrv->parent() == this)
        d = TShellDialogs();
}

// Creates the components that take no place in the layout. They are made with the window as
// parent, and the image lists must be registered before buildLayout asks for them.
void TFrm_mrv::buildNonVisual()
{
    // The name serves twice, as the key FillImageList fills by and as the registry name; the
    // number is the size given to the list, so ImL_24 is made with 24.
    const std::pair<const char *, int> lists[] = {{"ImL_16", 16}, {"ImL_24", 24}, {"ImL_32", 32}, {"ImL_48", 48}};
    for (const auto &l : lists) {
        auto *list = new TImageList(l.second, this);
        FillImageList(*list, QString::fromLatin1(l.first));
        m_registry.Register(list, QString::fromLatin1(l.first), TComponentKind::ImageList);
    }

    auto *open = new TFileDialog(TFileDialogMode::Open, this);
    auto *save = new TFileDialog(TFileDialogMode::Save, this);
    auto *dir = new TFileDialog(TFileDialogMode::Folder, this);
    m_registry.Register(open, QStringLiteral("OpD_mrv"), TComponentKind::OpenDialog);
    m_registry.Register(save, QStringLiteral("SvD_mrv"), TComponentKind::SaveDialog);
    m_registry.Register(dir, QStringLiteral("DiD_mrv"), TComponentKind::FolderDialog);
    // Shares the dialogs with the code that reaches them through ShellDialogs() and not through
    // this window; the destructor takes them back.
    ShellDialogs() = TShellDialogs{open, save, dir};
    m_registry.Register(new TFontDialog(this), QStringLiteral("FoD_mrv"), TComponentKind::FontDialog);
    m_registry.Register(new TColorDialog(this), QStringLiteral("ClD_mrv"), TComponentKind::ColorDialog);
}

// Lays out the central widget as a row, builds the side bar and the area pages into it and adds
// the status bar below. The typed sets in m_pages are filled on the way, and later steps such as
// PrepareForEditors and ShowAreaPage rely on them.
void TFrm_mrv::buildLayout()
{
    TPageBuilder b(m_registry, Component<TImageList>(QStringLiteral("ImL_16")),
                   Component<TImageList>(QStringLiteral("ImL_32")),
                   Component<TImageList>(QStringLiteral("ImL_48")));
    auto *central = new QWidget;
    setCentralWidget(central);
    // The returned layout can be ignored: it installs itself on the central widget, where the
    // builder finds it again when the page control is added.
    TPageBuilder::HBox(central);

    TMainWindowPages &p = m_pages;
    p.Sidebar = BuildSidebar(b, central);

    TPageControl *main = b.PageControl(central, QStringLiteral("PgC_mrv"));
    // The order of these calls fixes the page indexes: ChapEdits is 0, Database 1, Disk2mkv 2,
    // MkTools 3, Settings 4 and Languages 5. ShowAreaPage lists its side bar buttons in the same
    // order for 0 to 3, so the two must change together.
    p.ChapEdits = BuildChapEditsPage(b, b.Page(main, QStringLiteral("TaS_mrv_ChapEdits")));
    p.Database = BuildDatabasePage(b, b.Page(main, QStringLiteral("TaS_mrv_Database")));
    p.Disc2mkv = BuildDisc2mkvPage(b, b.Page(main, QStringLiteral("TaS_mrv_Disk2mkv")));
    p.MkTools = BuildMkToolsPage(b, b.Page(main, QStringLiteral("TaS_mrv_MkTools")));
    p.Settings = BuildSettingsPage(b, b.Page(main, QStringLiteral("TaS_mrv_Settings")));
    p.Languages = BuildLanguagesPage(b, b.Page(main, QStringLiteral("TaS_mVLanguages")));
    // Hides the tab of the page added last, at present TaS_mVLanguages. A page added after it
    // would be hidden in its place.
    main->setTabVisible(main->count() - 1, false);
    p.Area = BoundControls<TMainAreaControls>(m_registry);

    auto *status = new TStatusBarUi;
    status->setFixedHeight(20);
    m_registry.Register(status, QStringLiteral("StB_mrv"), TComponentKind::StatusBar);
    setStatusBar(status);
    // Not the Qt call above, from which it differs only in the capital letter: setStatusBar puts
    // the bar into the window, while this is the program's own function and must be told of the
    // bar separately.
    SetStatusBar(status);
    // Says what tool runs off the window's thread, and offers Stop.
    new TToolRunRow(status);

}

// Adds a menu to a menu bar or a submenu to a menu; parent must be one of the two, as the second
// cast is used without a test. The registry gets the menu's action under the plain name, so
// captions and enabling work as for an item, while the QMenu itself carries the name with "_Menu"
// added.
QMenu *TFrm_mrv::addMenu(QWidget *parent, const QString &name, const QString &caption)
{
    QMenu *menu = nullptr;
    if (auto *bar = qobject_cast<QMenuBar *>(parent)) {
        menu = bar->addMenu(caption);
    } else {
        auto *m = qobject_cast<QMenu *>(parent);
        menu = m->addMenu(caption);
    }
    menu->setObjectName(name + QStringLiteral("_Menu"));
    m_registry.Register(menu->menuAction(), name, TComponentKind::MenuItem);
    return menu;
}

QAction *TFrm_mrv::addItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    m_registry.Register(a, name, TComponentKind::MenuItem);
    return a;
}

// A separator without a name is not registered and cannot be looked up later. Those in the editors
// menu have names because TMainWindowControls lists them.
QAction *TFrm_mrv::addSeparator(QMenu *menu, const QString &name)
{
    QAction *a = menu->addSeparator();
    if (!name.isEmpty())
        m_registry.Register(a, name, TComponentKind::MenuItem);
    return a;
}

// Builds the three menus in the order they appear on the bar. Names used here must match
// MAIN_WINDOW_CONTROLS, from which the typed members are bound afterwards.
void TFrm_mrv::buildMainMenu()
{
    auto *bar = new QMenuBar;
    m_registry.Register(bar, QStringLiteral("MaM_mrv"), TComponentKind::MainMenu);
    setMenuBar(bar);
    auto T = [](int id) { return LangComponentText(id); };

    // The items' handlers are bound by the event binder (ShellHandlers.cpp).
    QMenu *prog = addMenu(bar, QStringLiteral("Mit_mrv_Morvane"), QStringLiteral("Morvane"));
    addItem(prog, QStringLiteral("Mit_mrv_mVSettings"), T(341));
    addSeparator(prog);
    const char *const areas[] = {"Mit_mrv_mVChapEdits", "Mit_mrv_mVDatabase", "Mit_mrv_mVDisc2mkv",
                                 "Mit_mrv_mVMatroskaTools"};
    // The text numbers of the areas run from 1 to 4 in the order of the names: i = 0 gives
    // Mit_mrv_mVChapEdits text 1, i = 3 gives Mit_mrv_mVMatroskaTools text 4.
    for (int i = 0; i < 4; ++i)
        addItem(prog, QString::fromLatin1(areas[i]), T(i + 1));
    addSeparator(prog);
    QAction *exit = addItem(prog, QStringLiteral("Mit_mrv_mVExit"), T(44));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));

    // The editors menu in order; the recent files' submenu holds ten items, hidden until filled.
    enum TRowKind { rkItem, rkHidden, rkSeparator, rkRecent };
    // Kind falls back to rkItem, so a row with only a name and a text is a visible item. Separator
    // rows carry 0 as text, which is not read.
    struct TMenuRow
    {
        const char *Name;
        int Text;
        TRowKind Kind = rkItem;
    };
    static const TMenuRow editorRows[] = {
        {"Mit_mrv_Editors_New", 345},
        {"Mit_mrv_Editors_Clear", 346},
        {"Mit_mrv_Editors_empty1", 0, rkSeparator},
        {"Mit_mrv_Editors_OpenFile", 347},
        {"Mit_mrv_Editors_AppendFile", 861},
        {"Mit_mrv_Editors_OpenDiscFolder", 344},
        {"Mit_mrv_Editors_AppendDiscFolder", 862},
        {"Mit_mrv_Editors_OpenFileReload", 354},
        {"Mit_mrv_Editors_OpenFileRecent", 348, rkRecent},
        {"Mit_mrv_Editors_empty2", 0, rkSeparator},
        {"Mit_mrv_Editors_TabManagement", 840},
        {"Mit_mrv_Editors_empty3", 0, rkSeparator},
        {"Mit_mrv_Editors_SaveFileAs", 349},
        {"Mit_mrv_Editors_SaveFile", 350},
        {"Mit_mrv_Editors_SaveAll", 835},
        {"Mit_mrv_Editors_Close", 351},
        {"Mit_mrv_Editors_empty4", 0, rkSeparator},
        {"Mit_mrv_Editors_DelMkChaps", 352, rkHidden},
        {"Mit_mrv_Editors_DelMkTags", 353, rkHidden},
        {"Mit_mrv_Editors_DelMkStatsTags", 830, rkHidden},
        {"Mit_mrv_Editors_AddMkStatsTags", 831},
    };
    QMenu *ed = addMenu(bar, QStringLiteral("Mit_mrv_Editors"), T(12));
    for (const TMenuRow &row : editorRows) {
        const QString name = QString::fromLatin1(row.Name);
        switch (row.Kind) {
        case rkSeparator: addSeparator(ed, name); break;
        case rkRecent: {
            QMenu *recent = addMenu(ed, name, T(row.Text));
            // The names end in 0 to 9, as in Mit_mrv_Editors_OpenFileRecent0, and each has its own
            // entry in MAIN_WINDOW_CONTROLS; a different count here needs the same change there.
            for (int i = 0; i < 10; ++i)
                addItem(recent, name + QString::number(i), QString())->setVisible(false);
            break;
        }
        case rkItem:
        // Both kinds share one path: the comparison gives true for rkItem and false for rkHidden,
        // so a hidden item still exists and is registered, and can be shown later.
        case rkHidden: addItem(ed, name, T(row.Text))->setVisible(row.Kind == rkItem); break;
        }
    }

    QMenu *db = addMenu(bar, QStringLiteral("Mit_mrv_DataBase"), T(247));
    auto dbItem = [&](QMenu *m, const char *name, int text) { return addItem(m, QString::fromLatin1(name), T(text)); };
    dbItem(db, "Mit_mrv_DB_ChapUpload", 624)->setEnabled(false);
    dbItem(db, "Mit_mrv_DB_ChapEdit", 625)->setEnabled(false);
    QMenu *acc = addMenu(db, QStringLiteral("Mit_mrv_DB_Acc"), T(593));
    // Disabling the submenu's action closes off the whole submenu, so Mit_mrv_DB_Acc_Edit needs no
    // disabling of its own.
    acc->menuAction()->setEnabled(false);
    dbItem(acc, "Mit_mrv_DB_Acc_Edit", 594);
    dbItem(db, "Mit_mrv_DB_Logs", 629)->setVisible(false);
    dbItem(db, "Mit_mrv_DB_LogOut", 637)->setEnabled(false);
}

// Creates the actions without key sequences; only their names and their reach are settled here.
// The list is their parent, so they live as long as it does.
void TFrm_mrv::buildActions()
{
    auto *list = new TActionList(this);
    m_registry.Register(list, QStringLiteral("AcL"), TComponentKind::ActionList);
    const char *const names[] = {"Act_ChapEdit_Matroska",     "Act_ChapEdit_OGG",
                                 "Act_ChapEdit_AVCHD",        "Act_ChapEdit_Converter",
                                 "Act_MkTools_Tags",          "Act_Feature_MultiChapters",
                                 "Act_Feature_ChapterNaming", "Act_Feature_TimeEdit",
                                 "Act_Feature_SplitChaps",    "Act_Feature_OKandExit",
                                 "Act_Feature_OKonly",        "Act_AutoFocusOnOff"};
    for (const char *n : names) {
        auto *a = new QAction(list);
        m_registry.Register(a, QString::fromLatin1(n), TComponentKind::Action);
        // With this context a shortcut works in whichever of the program's windows is active, not
        // just in this one.
        a->setShortcutContext(Qt::ApplicationShortcut);
        // An action's shortcut takes effect only once the action belongs to a widget; having the
        // list as parent is not enough.
        addAction(a);
    }
}

// The menus are made empty. They have to exist before the constructor binds m_controls, which
// holds each of them by name.
void TFrm_mrv::buildPopupMenus()
{
    for (const char *n : {"PoM_Matroska_VST", "PoM_Matroska_VSTHeader", "PoM_Matroska_NamesVSTHeader",
                          "PoM_Matroska_ProcsVSTHeader", "PoM_OGG_VST", "PoM_OGG_VSTHeader", "PoM_AVCHD_VST",
                          "PoM_AVCHD_VSTHeader", "PoM_MT_Tags_VST", "PoM_MT_Tags_VSTHeader",
                          "PoM_PgC_TabHelper"}) {
        auto *m = new QMenu(this);
        m_registry.Register(m, QString::fromLatin1(n), TComponentKind::PopupMenu);
    }
}

// Changes only the family, so a bold caption of 14 pixels stays bold and at 14 pixels.
void TFrm_mrv::ApplyFontName(const QString &name)
{
    // Controls with a font of their own (bold captions) keep it but follow the family.
    QFont f = font();
    f.setFamily(name);
    setFont(f);
    for (QWidget *w : findChildren<QWidget *>()) {
        // Widgets that never had a font set inherit the window's new one. Setting it on them as
        // well would mark the font as their own and cut them off from later changes to the
        // window's font.
        if (!w->testAttribute(Qt::WA_SetFont))
            continue;
        QFont wf = w->font();
        wf.setFamily(name);
        w->setFont(wf);
    }
}

void TFrm_mrv::ShowAreaPage(int index)
{
    // Through the side bar when it is built, so its highlight and the active editor follow.
    const TSidebarControls &s = m_pages.Sidebar;
    const TSpeedButton *const side[] = {s.SpB_Sidebar_chapters, s.SpB_Sidebar_database, s.SpB_Sidebar_Disk2mkv,
                                        s.SpB_Sidebar_Matroska};
    // Only 0 to 3 have a side bar button. Index 4, the settings, goes straight to the page
    // control, as does any index while SideBar is still null.
    if (SideBar && index >= 0 && index < 4)
        SideBar->SelectPage(side[index]->objectName());
    else
        m_pages.Area.PgC_mrv->setCurrentIndex(index);
}

// ---- window builder steps --------------------------------------------------------------

void TFrm_mrv::PrepareForEditors()
{
    const TMainWindowPages &p = m_pages;
    for (TPageControl *pc : {p.Area.PgC_mrv, p.Database.PgC_DataBase, p.Database.PgC_DB_Main_Top,
                             p.Disc2mkv.PgC_Disc2mkv})
        pc->SetTabsVisible(false);
    // QSplitter treats the sizes as weights when they do not add up to its own length: over 980
    // pixels, 90 and 400 become about 180 and 800, as far as the minimum sizes allow.
    p.Database.Spl_DB_Main->setSizes({90, 400});
    for (TFocusButton *b : {p.Sidebar.Btn_Focus_SiBa, p.ChapEdits.Btn_Focus_ChapEditsBa, p.ChapEdits.Btn_Focus_CtrlBa,
                            p.ChapEdits.Btn_Focus_FiBa, p.ChapEdits.Btn_Focus_FeatBa, p.Disc2mkv.Btn_Focus_D2mkvBar,
                            p.MkTools.Btn_Focus_MToolBar, p.MkTools.Btn_Focus_MT_FiBa, p.MkTools.Btn_Focus_MT_CtrlBa})
        b->lower();
    TPanel *split = p.MkTools.Pan_MT_MultiMKV_EditionsSplit;
    split->move(split->x(), 50);
    p.MkTools.Pan_MkTagsProfilesStart->raise();
}

void TFrm_mrv::SetChapEditsMinimumWidth(int width) { m_pages.ChapEdits.Pan_ChapEdits->setMinimumWidth(width); }

// Runs whatever is queued, user input included, so other handlers may run before this returns.
// Callers must be in a state that can stand that.
void TFrm_mrv::ProcessPendingEvents() { QCoreApplication::processEvents(); }

void TFrm_mrv::HoldCaptions(bool hold) { m_captionPass->SetHeld(hold); }

int TFrm_mrv::ChapEditsSplitterLeft() const
{
    const QList<int> sizes = m_pages.ChapEdits.Spl_ChapEdits->sizes();
    return sizes.isEmpty() ? 0 : sizes.first();
}

// Moves the divider and keeps the sum of both panes: with 300 and 700, a left of 250 gives 250 and
// 750. A left beyond the sum leaves 0 for the second pane, never a negative size.
void TFrm_mrv::SetChapEditsSplitterLeft(int left)
{
    QSplitter *split = m_pages.ChapEdits.Spl_ChapEdits;
    const QList<int> sizes = split->sizes();
    const int total = sizes.size() > 1 ? sizes.at(0) + sizes.at(1) : left;
    split->setSizes({left, qMax(0, total - left)});
}

// ---- window events ------------------------------------------------------------------------

void TFrm_mrv::FormCreate() { CreateEditors(*this, this); }

bool TFrm_mrv::FormCloseQuery() { return MainFormCloseQuery(Closing); }

void TFrm_mrv::FormResize()
{
    if (!Closing)
        MainFormResize(*this);
}

void TFrm_mrv::FormShow()
{
    // A stored maximised state takes effect at the first showing only.
    if (Tag == -1) {
        // The flag is added to the present state, so other state bits survive. Setting Tag to 0
        // keeps a window the user has restored from being maximised at its next showing.
        setWindowState(windowState() | Qt::WindowMaximized);
        Tag = 0;
    }
}

// Passes the present place, frame, minimum size and usable screen areas to PlaceWindowOnScreen and
// applies what comes back. Without a primary screen the list of screens stays empty.
void TFrm_mrv::placeOnScreen()
{
    // The window opens on the primary screen's desktop and can only be placed among its
    // screens: another X screen (its own desktop, also at 0,0) is no place for it.
    QList<QRect> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        // The primary screen goes first, and the test in the loop keeps it from being added twice,
        // since virtualSiblings includes the screen itself. The available geometry leaves out task
        // bars and docks.
        screens.append(primary->availableGeometry());
        for (QScreen *s : primary->virtualSiblings())
            if (s != primary)
                screens.append(s->availableGeometry());
    }
    // Unknown before the window manager has framed the window: empty then.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // For a top-level widget pos() is the corner of the frame while size() is the area inside it,
    // so the frame margins are needed to work out the whole extent.
    const TWindowPlacement now{pos(), size()};
    const TWindowPlacement placed = PlaceWindowOnScreen(now, frame, minimumSize(), screens);
    // Size and position are applied only if they differ, so a window that already fits causes no
    // needless geometry events.
    if (placed.ClientSize != now.ClientSize)
        resize(placed.ClientSize);
    if (placed.FramePos != now.FramePos)
        move(placed.FramePos);
}

void TFrm_mrv::ShowOnScreen()
{
    // The normal place, also of a window that shows maximised: it is where it comes back to.
    placeOnScreen();
    show();
    QWindow *handle = windowHandle();
    if (!handle)
        return;
    // Once the window manager has framed the window its frame is known: the whole frame, title
    // bar and border included, goes onto the screen. Only this once; later moves are the user's.
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    // Runs on each watched geometry change until the frame is known, then once more places the
    // window. The list of connections is shared through a pointer because it must outlive
    // ShowOnScreen and be seen by every copy of this lambda.
    auto framed = [this, handle, connections] {
        // Null margins mean there is no frame yet, so the connections stay and the next change
        // tries again. An empty list means the work is done.
        if (connections->isEmpty() || handle->frameMargins().isNull())
            return;
        for (const QMetaObject::Connection &c : *connections)
            disconnect(c);
        // Cleared before placeOnScreen, whose move and resize alter the very geometry watched
        // here; a call that still got through would return at the first test.
        connections->clear();
        // A maximised, full-screen or minimised window has no normal geometry to correct at this
        // point. The connections are gone by now, so it is not tried again later.
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            placeOnScreen();
    };
    // QWindow has no signal for a change of its frame margins, so changes of position and size
    // serve as the cue to look at them.
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connections->append(connect(handle, signal, this, framed));
}

void TFrm_mrv::FormDropFiles(const QStringList &paths, const TDropTarget &target)
{
    if (ILoadSystem *loader = Features().LoadSystem)
        loader->LoadDroppedFiles(paths, target);
}

// Climbs from the deepest child at pos towards the window and stops at the first match. The result
// stays empty when nothing matches, as over bare window area, where childAt returns null.
TDropTarget TFrm_mrv::DropTargetAt(const QPoint &pos) const
{
    TDropTarget target;
    QWidget *w = childAt(pos);
    // A disabled control takes no drop: its enabled parent does.
    while (w && !w->isEnabled())
        w = w->parentWidget();
    for (; w && w != this; w = w->parentWidget()) {
        // Tested before the name, so a tab's tree is reported by the flag alone, with Name left
        // empty.
        if (w->property(TabTreeProperty).toBool()) {
            target.TabTree = true;
            return target;
        }
        // The search goes on from the labelled field, so if that field is not registered its own
        // ancestors are tried, not the label's.
        if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            w = label->buddy();
        // Having an object name is not enough: Qt names inner widgets too, such as
        // qt_scrollarea_viewport. Only the very object registered under the name counts.
        if (!w->objectName().isEmpty() && m_registry.TryFind(w->objectName()) == w) {
            target.Name = w->objectName();
            return target;
        }
    }
    return target;
}

// Escape is taken only while a load runs; otherwise it goes on to QMainWindow like other keys. A
// key press gets here only if the focused control did not use it up.
void TFrm_mrv::keyPressEvent(QKeyEvent *event)
{
    ILoadSystem *loader = Features().LoadSystem;
    if (event->key() == Qt::Key_Escape && loader && loader->LoadRunning()) {
        loader->CancelLoad();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Unless the drag is accepted here, Qt sends the window no drop. Drags without URLs, such as plain
// text, are left unaccepted.
void TFrm_mrv::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}
