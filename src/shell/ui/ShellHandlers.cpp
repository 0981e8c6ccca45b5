/*
 * Ties the main window's named controls to the routines that do the work. AddShellBindings pairs
 * handler names with controls and events, and InstallShellHandlers puts a function under the
 * handler names, so the two meet only through equal spelling. The functions look up their targets,
 * such as Frm_mrv, the bars or Features(), when the event comes. Two view classes let the shell's
 * menu and tab logic act on the widgets without knowing them; TShellUiParts owns these views and
 * withdraws them when the window goes. BuildTabPopupMenu makes the tab pop-up's items, which
 * fillTabPopup brings up to date when the pop-up opens.
 */
#include "ShellHandlers.h"

#include "Controls.h"
#include "LanguageTexts.h"
#include "MainWindow.h"
#include "TabsOverviewUi.h"
#include "base/Texts.h"
#include "database/DatabaseInterface.h"
#include "disc2mkv/Disc2mkvInterface.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "settings/SettingsInterface.h"
#include "shell/Bars.h"
#include "shell/ChapterEditorInterface.h"
#include "shell/EditorDispatch.h"
#include "shell/EventHandlers.h"
#include "shell/FeatureServices.h"
#include "shell/StatusBar.h"
#include "shell/TabManagement.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>

namespace {
// Puts a function under a handler name. The name is plain text, so one that differs from the
// binding's spelling is not noticed by the compiler.
void set(const char *name, THandler target) { EventHandlers().Set(QString::fromLatin1(name), std::move(target)); }

QString nameOf(const TEventArgs &a) { return a.Sender ? a.Sender->objectName() : QString(); }

// Empties the status text. The tools' Exit handlers call it after closing their panel, so a text
// set while closing goes as well.
void resetStatus() { SetStatusText(StatusColorIdle, QString()); }

// ---- the window's menus ---------------------------------------------------------------------------

class TEditorMenusUi final : public IEditorMenusView
{
public:
    explicit TEditorMenusUi(TFrm_mrv &w) : m_window(&w) {}
    // Carries a computed menu state over to the real actions. The state names its items by
    // component name in three maps (visibility, caption, image), and an item that is not
    // registered is passed over, so the state may name more items than the window has.
    void ApplyMenuState(const TEditorMenuState &s) override
    {
        if (!m_window)
            return;
        const TComponentRegistry &r = m_window->Components();
        const TImageList *im = m_window->Component<TImageList>(QStringLiteral("ImL_16"));
        // Gives null for an unknown name and for a component that is not an action, which is why
        // each use below tests the result.
        auto action = [&r](const QString &n) { return qobject_cast<QAction *>(r.TryFind(n)); };
        QAction *editors = action(QStringLiteral("Mit_mrv_Editors"));
        QAction *db = action(QStringLiteral("Mit_mrv_DataBase"));
        QAction *prog = action(QStringLiteral("Mit_mrv_Morvane"));
        if (editors)
            editors->setVisible(s.EditorsMenuVisible);
        if (db)
            db->setVisible(s.DatabaseMenuVisible);
        for (auto it = s.Visible.cbegin(); it != s.Visible.cend(); ++it)
            if (QAction *a = action(it.key()))
                a->setVisible(it.value());
        // The caption is set as a numbered component text, not as a fixed string, so the language
        // tables stay its source.
        for (auto it = s.TextIds.cbegin(); it != s.TextIds.cend(); ++it)
            if (QAction *a = action(it.key()))
                SetLanguageText(a, TLanguageTextSlot::Caption, TLangText::Component(it.value()));
        for (auto it = s.Images.cbegin(); it != s.Images.cend(); ++it)
            if (QAction *a = action(it.key()))
                a->setIcon(im->Icon(it.value()));
        if (prog)
            prog->setData(s.MorvaneImage); // the menu-bar entry shows its caption; the image is kept
        // An empty caption means that the title stays as it is.
        if (!s.WindowCaption.isEmpty())
            m_window->setWindowTitle(s.WindowCaption);
        // The caption decides over the whole block: when it is empty, the images of the save items
        // and of the New item are left alone too.
        if (editors && !s.EditorsCaption.isEmpty()) {
            editors->setText(s.EditorsCaption);
            // The three save items share the editor's image, while New has an image of its own in
            // the state.
            for (const char *n : {"Mit_mrv_Editors_SaveFile", "Mit_mrv_Editors_SaveFileAs", "Mit_mrv_Editors_SaveAll"})
                if (QAction *a = action(QString::fromLatin1(n)))
                    a->setIcon(im->Icon(s.EditorsImage));
            if (QAction *a = action(QStringLiteral("Mit_mrv_Editors_New")))
                a->setIcon(im->Icon(s.NewImage));
            // A menu-bar entry with an icon would show it instead of its caption: the image is kept.
            editors->setData(s.EditorsImage);
        }
        // Hidden and shown again so that the menu bar is laid out anew.
        if (prog) {
            // Both calls are needed even though the item ends up as visible as it began: the
            // change of visibility is what the menu bar reacts to.
            prog->setVisible(false);
            prog->setVisible(true);
        }
    }

private:
    // Becomes null by itself when the window is destroyed, so a late ApplyMenuState returns at
    // once.
    QPointer<TFrm_mrv> m_window;
};

// ---- the editors' tab controls --------------------------------------------------------------------

class TTabControlUi final : public ITabControlView
{
public:
    TTabControlUi(TPageControl *pc, TFrm_mrv &w) : m_pc(pc), m_window(&w) {}
    // Once the page control is destroyed, the view answers like a control without tabs: a count of
    // 0, an index of -1 and empty captions. Callers need no test of their own.
    int Count() const override { return m_pc ? m_pc->count() : 0; }
    int Current() const override { return m_pc ? m_pc->currentIndex() : -1; }
    void SetCurrent(int index) override
    {
        if (m_pc)
            m_pc->setCurrentIndex(index);
    }
    int TabAt(const QPoint &pos) const override { return m_pc ? m_pc->tabBar()->tabAt(pos) : -1; }
    void MovePage(int from, int to) override
    {
        // Moving the tab in the bar is enough, because QTabWidget moves the page along with its
        // tab.
        if (m_pc)
            m_pc->tabBar()->moveTab(from, to);
    }
    void Redraw() override
    {
        if (!m_pc)
            return;
        // Hiding and showing makes the bar work out its layout again as well as paint, which a
        // plain update would not do.
        m_pc->tabBar()->hide();
        m_pc->tabBar()->show();
    }
    void TakeFocus() override
    {
        // The focus is given as if by a click, so widgets that treat Tab focus in another way, for
        // example by selecting their text, do not do so here.
        if (m_pc)
            m_pc->setFocus(Qt::MouseFocusReason);
    }
    void OpenTabPopup(const QPoint &pos) override
    {
        if (!m_pc || !m_window)
            return;
        // The position is relative to the tab bar, as in TabAt, whereas a menu opens at screen
        // coordinates.
        if (QMenu *m = m_window->Component<QMenu>(QStringLiteral("PoM_PgC_TabHelper")))
            m->popup(m_pc->tabBar()->mapToGlobal(pos));
    }
    QString TabCaption(int index) const override { return m_pc ? m_pc->tabText(index) : QString(); }
    int TabImage(int index) const override
    {
        // The image number is kept as a property of the page widget. A missing page gives -1, but
        // a page without the property gives 0, because an invalid QVariant turns into 0.
        return m_pc && m_pc->widget(index) ? m_pc->widget(index)->property("mvImageIndex").toInt() : -1;
    }

private:
    QPointer<TPageControl> m_pc;
    QPointer<TFrm_mrv> m_window;
};

// Keeps the window sides alive as long as the window.
struct TShellUiParts : QObject
{
    // As a child of the window this object is deleted along with it, so nobody else has to hold or
    // delete it.
    explicit TShellUiParts(TFrm_mrv &w) : QObject(&w), Menus(w) {}
    ~TShellUiParts() override
    {
        // The shell keeps bare pointers to the views, so they are taken back before the members
        // holding the views are destroyed.
        SetEditorMenusView(nullptr);
        for (TMorvanes e : {mvMatroska, mvOGG, mvAVCHD, mvMTTags})
            if (Tabs.contains(e) && TabControlView(e) == Tabs.value(e).get())
                SetTabControlView(e, nullptr);
    }
    TEditorMenusUi Menus;
    // The views by editor. These shared pointers keep the views alive, since SetTabControlView is
    // handed only a bare pointer.
    QHash<int, std::shared_ptr<TTabControlUi>> Tabs;
};

TPageControl *tabControl(TMorvanes editor)
{
    if (!Frm_mrv)
        return nullptr;
    // These names have to match the tab controls bound in AddShellBindings. For example mvOGG
    // gives "PgC_ChapsOGG"; an editor outside the four gives null.
    const char *name = editor == mvMatroska ? "PgC_ChapsMatroska"
                       : editor == mvOGG    ? "PgC_ChapsOGG"
                       : editor == mvAVCHD  ? "PgC_ChapsAVCHD"
                       : editor == mvMTTags ? "PgC_MT_Edit_Tags"
                                            : nullptr;
    return name ? qobject_cast<TPageControl *>(Frm_mrv->Components().TryFind(QString::fromLatin1(name))) : nullptr;
}

// The tab view of the page control an event came from.
ITabControlView *tabsOfSender(const TEventArgs &a)
{
    // The sender may be the page control or its tab bar, which are separate widgets, so both are
    // compared. The result is the view registered for that editor, and null for a sender that is
    // none of the four.
    for (TMorvanes e : {mvMatroska, mvOGG, mvAVCHD, mvMTTags})
        if (TPageControl *pc = tabControl(e); pc && (a.Sender == pc || a.Sender == pc->tabBar()))
            return TabControlView(e);
    return nullptr;
}

// The tab pop-up: item images, the play item, and the list of tabs (in groups of 50 beyond 60).
void fillTabPopup()
{
    if (!Frm_mrv)
        return;
    const TComponentRegistry &r = Frm_mrv->Components();
    const TImageList *im = Frm_mrv->Component<TImageList>(QStringLiteral("ImL_16"));
    if (auto *n = qobject_cast<QAction *>(r.TryFind(QStringLiteral("Mit_PgCTabNew"))))
        n->setIcon(im->Icon(TabNewImage(ActiveEditor)));
    if (auto *p = qobject_cast<QAction *>(r.TryFind(QStringLiteral("Mit_PgCPlayOpenFile"))))
        p->setVisible(TabPlayVisible(ActiveEditor));
    auto *tabsItem = qobject_cast<QAction *>(r.TryFind(QStringLiteral("Mit_PgCTabs")));
    // The list of tabs is the submenu of the item "Mit_PgCTabs", which BuildTabPopupMenu makes;
    // without it there is nothing to fill.
    QMenu *list = tabsItem ? tabsItem->menu() : nullptr;
    ITabControlView *tabs = TabControlView(ActiveEditor);
    if (!list)
        return;
    // Emptied before the test for a tab view, so an editor without one gets an empty list and not
    // the tabs of the editor before.
    list->clear();
    if (!tabs)
        return;
    QStringList captions;
    QList<int> images;
    // Captions and images are gathered in tab order, so a place in either list is also the tab's
    // index.
    for (int i = 0; i < tabs->Count(); ++i) {
        captions.append(tabs->TabCaption(i));
        images.append(tabs->TabImage(i));
    }
    // Adds one tab to a menu. The index is copied into the connection and has to be the tab's
    // index in the whole control, not its place in a group. The current tab's entry gets no
    // connection, as choosing it would change nothing.
    auto addTab = [im, tabs](QMenu *menu, int i, const QString &caption, int image, bool current) {
        QAction *a = menu->addAction(im->Icon(image), caption);
        if (!current)
            QObject::connect(a, &QAction::triggered, menu, [tabs, i] { tabs->SetCurrent(i); });
    };
    const int current = tabs->Current();
    for (const TTabMenuEntry &e : TabMenuEntries(captions, images, current)) {
        if (!e.Group) {
            addTab(list, e.First, e.Caption, e.Image, e.Current);
            continue;
        }
        QMenu *group = list->addMenu(im->Icon(e.Image), e.Caption);
        // The group's slice is counted from 0 again, so First is taken off going in and added
        // coming out. For a group from 50 to 99 the slice has 99 - 50 + 1 = 50 tabs; a current tab
        // 60 goes in as 10, and an entry 3 of the slice stands for tab 53. When the current tab
        // lies in another group, the number passed in falls outside the slice.
        for (const TTabMenuEntry &t : TabMenuEntries(captions.mid(e.First, e.Last - e.First + 1),
                                                     images.mid(e.First, e.Last - e.First + 1), current - e.First))
            addTab(group, e.First + t.First, t.Caption, t.Image, t.Current);
    }
}

// Key presses of the editor controls: the active editor's bindings; the arrows in a field
// select its text instead of moving the caret.
void keyDown(TEventArgs &a)
{
    // Packs the modifiers into bits: Shift is 1, Alt is 2 and Ctrl is 4, so Ctrl+Shift gives 5.
    const int shift = (a.Shift.Shift ? 1 : 0) | (a.Shift.Alt ? 2 : 0) | (a.Shift.Ctrl ? 4 : 0);
    // The bindings run first and for each key; the field handling below comes on top and does not
    // replace them.
    EditorKeyDown(a.Sender, a.Key, shift);
    QLineEdit *edit = qobject_cast<QLineEdit *>(a.Sender);
    // A control whose name starts with "LaE_" is a container around its line edit, so the edit is
    // looked for among its children.
    if (!edit && a.Sender && a.Sender->objectName().startsWith(QLatin1String("LaE_")))
        edit = a.Sender->findChild<QLineEdit *>();
    // Only Up and Down are taken; Left and Right still move the caret. Handled is set so that the
    // key goes no further after the text was selected.
    if (edit && (a.QtKey == Qt::Key_Up || a.QtKey == Qt::Key_Down)) {
        edit->selectAll();
        a.Handled = true;
    }
}

// Help of a chapter tool or editor on focus or mouse entry, by its owner.
template <class Owner, class Base>
void help(const char *handler, Owner *TFeatureObjects::*owner, void (Base::*routine)(QObject *))
{
    set(handler, [owner, routine](TEventArgs &a) {
        // The owner is given as a pointer to a member of the feature objects and read at each
        // event, so a feature that appears or goes after the installation is noticed. Base is
        // deduced apart from Owner, because a routine inherited from a base interface has that
        // base in its type.
        if (Owner *o = Features().*owner)
            (o->*routine)(a.Sender);
    });
}

// Binds one handler to the same event of several components; the handler tells them apart by the
// event's sender where it needs to.
void addAll(TBindingTable &t, const char *handler, std::initializer_list<const char *> components, TEventKind event)
{
    for (const char *c : components)
        t.Add(QString::fromLatin1(handler), QString::fromLatin1(c), event);
}
} // namespace

// Enters names only, not functions, so the table can be filled before the handlers are set. The
// first loop builds the names of the recent-file items from 0 to 9, for example
// "Mit_mrv_Editors_OpenFileRecent7".
void AddShellBindings(TBindingTable &t)
{
    using E = TEventKind;
    // The recent files all share one handler.
    for (int i = 0; i < 10; ++i)
        t.Add(QStringLiteral("Mit_mrv_Editors_OpenFileRecent_ALLClick"),
              QStringLiteral("Mit_mrv_Editors_OpenFileRecent") + QString::number(i), E::Click);
    // The two save entries of the Editors menu are served by handlers that call the file bar, so
    // the saving itself is not written a second time for the menu.
    t.Add(QStringLiteral("Fiba_SaveAsClick"), QStringLiteral("Mit_mrv_Editors_SaveFileAs"), E::Click);
    t.Add(QStringLiteral("Fiba_SaveClick"), QStringLiteral("Mit_mrv_Editors_SaveFile"), E::Click);
    // The same four names stand in tabControl. A control bound here but unknown there would send
    // its events, yet tabsOfSender would find no view and the handlers would do nothing.
    const std::initializer_list<const char *> tabControls = {"PgC_ChapsMatroska", "PgC_ChapsOGG", "PgC_ChapsAVCHD",
                                                             "PgC_MT_Edit_Tags"};
    addAll(t, "PgC_MouseDown", tabControls, E::MouseDown);
    addAll(t, "PgC_MouseUp", tabControls, E::MouseUp);
    addAll(t, "PgC_MouseWheel", tabControls, E::MouseWheel);
    addAll(t, "PgC_DragDrop", tabControls, E::DragDrop);
    addAll(t, "PgC_DragOver", tabControls, E::DragOver);
    // The Matroska tree popup's multiple-chapters item (the editor makes the popup's items).
    t.Add(QStringLiteral("Mit_mV_VST_MultiChapsClick"), QStringLiteral("Mit_Matroska_VST_MultiChaps"), E::Click);
    // The header popups of the Matroska trees and of the tags tree share the Matroska routine.
    addAll(t, "PoM_Matroska_VSTHeaderPopup", {"PoM_Matroska_VSTHeader", "PoM_Matroska_NamesVSTHeader", "PoM_MT_Tags_VSTHeader"},
           E::Popup);
    // The main page control: help dependency on entry, status reset on leave.
    t.Add(QStringLiteral("Settings_CompsEnter"), QStringLiteral("PgC_mrv"), E::FocusEnter);
    // Focus and mouse entry run the same handler, so the dependent settings are brought up to date
    // whichever comes first.
    t.Add(QStringLiteral("Settings_CompsEnter"), QStringLiteral("PgC_mrv"), E::MouseEnter);
    t.Add(QStringLiteral("SimpleComps_onExit"), QStringLiteral("PgC_mrv"), E::MouseLeave);
}

// Fills the tab pop-up, which has to be registered already; otherwise nothing is made. The items
// are added at the end of the menu, so a second call would add them once more.
void BuildTabPopupMenu(TFrm_mrv &w)
{
    auto *menu = w.Component<QMenu>(QStringLiteral("PoM_PgC_TabHelper"));
    if (!menu)
        return;
    const TImageList *im = w.Component<TImageList>(QStringLiteral("ImL_16"));
    // Name, component text and image of each item; no name: a separator.
    const struct
    {
        const char *Name;
        int Text, Image;
    } items[] = {
        {"Mit_PgCTabNew", 56, 4},
        {"Mit_PgCTabDuplicate", 55, 36},
        {"Mit_PgCTabClear", 346, 47},
        {"Mit_PgCTabClose", 54, 23},
        {nullptr, 0, 0},
        {"Mit_PgCTabCloseAllLeft", 837, 23},
        {"Mit_PgCTabCloseAllRight", 838, 23},
        {"Mit_PgCTabCloseAll", 839, 23},
        {nullptr, 0, 0},
        {"Mit_PgCPlayOpenFile", 583, 71},
        {"Mit_PgCTabManagement", 840, 119},
    };
    for (const auto &item : items) {
        if (!item.Name) {
            menu->addSeparator();
            continue;
        }
        // The action is made with an empty caption because WithLanguageText supplies it from the
        // component text.
        QAction *a = WithLanguageText(menu->addAction(im->Icon(item.Image), QString()), TLanguageTextSlot::Caption,
                                      TLangText::Component(item.Text));
        // Registered by name so that the bindings can reach the item and fillTabPopup can find
        // those it changes.
        w.Components().Register(a, QString::fromLatin1(item.Name), TComponentKind::MenuItem);
    }
    // The submenu stays empty here and is filled each time the pop-up opens, since the tabs change
    // in between.
    QMenu *tabs = menu->addMenu(im->Icon(5), QString());
    SetLanguageText(tabs->menuAction(), TLanguageTextSlot::Caption, TLangText::Component(263));
    // The submenu's action is registered, not the menu itself: fillTabPopup looks for an action
    // and gets to the menu through it.
    w.Components().Register(tabs->menuAction(), QStringLiteral("Mit_PgCTabs"), TComponentKind::MenuItem);
}

// Has to run after the page controls were registered and Frm_mrv was set: tabControl looks them up
// through Frm_mrv and not through the window passed in, and a control it does not find gets no tab
// view.
void InstallShellHandlers(TFrm_mrv &w)
{
    AddShellBindings(w.Bindings());
    // Not kept in a variable beyond this function; the window owns it as its parent and deletes
    // it.
    auto *parts = new TShellUiParts(w);
    SetEditorMenusView(&parts->Menus);
    EditorMenusHook = [] { UpdateEditorMenus(); };
    InstallTabsOverviewMaker();
    for (TMorvanes e : {mvMatroska, mvOGG, mvAVCHD, mvMTTags})
        if (TPageControl *pc = tabControl(e)) {
            // Put into the parts first, which then own the view, and only after that handed to the
            // shell as a bare pointer.
            auto view = std::make_shared<TTabControlUi>(pc, w);
            parts->Tabs.insert(e, view);
            SetTabControlView(e, view.get());
        }

    // ---- the window ----
    set("FormCreate", [](TEventArgs &) {
        // The handlers capture no window but ask Frm_mrv at each event, so an event that arrives
        // without a window is passed over.
        if (Frm_mrv)
            Frm_mrv->FormCreate();
    });
    set("FormCloseQuery", [](TEventArgs &a) { a.Accept = !Frm_mrv || Frm_mrv->FormCloseQuery(); });
    set("FormResize", [](TEventArgs &) {
        if (Frm_mrv)
            Frm_mrv->FormResize();
    });
    set("FormShow", [](TEventArgs &) {
        if (Frm_mrv)
            Frm_mrv->FormShow();
    });
    set("FormDropFiles", [](TEventArgs &a) {
        // The drop position is turned into a target at the moment of the drop, and the paths go on
        // together with it.
        if (Frm_mrv)
            Frm_mrv->FormDropFiles(a.Paths, Frm_mrv->DropTargetAt(a.Pos));
    });
    set("Spl_ChapEditsMoved", [](TEventArgs &) {
        // Only the three chapter editors have columns to fit here; with another active editor,
        // such as the tags, moving the splitter does nothing more.
        if (ActiveEditor == mvMatroska || ActiveEditor == mvOGG || ActiveEditor == mvAVCHD)
            if (IChapterEditor *e = ChapterEditorOf(ActiveEditor))
                e->ResizeColumns();
    });

    // ---- program menu ----
    set("Mit_mrv_mVSettingsClick", [](TEventArgs &) {
        if (ISettings *s = Features().Settings)
            s->OpenSettingsTab();
    });
    const std::pair<const char *, const char *> areas[] = {{"Mit_mrv_mVChapEditsClick", "SpB_Sidebar_chapters"},
                                                           {"Mit_mrv_mVDatabaseClick", "SpB_Sidebar_database"},
                                                           {"Mit_mrv_mVDisc2mkvClick", "SpB_Sidebar_Disk2mkv"},
                                                           {"Mit_mrv_mVMatroskaToolsClick", "SpB_Sidebar_Matroska"}};
    // The place in the table is the number given to ShowAreaPage: 0 for the chapter editors, 1 for
    // the database, 2 for Disc2mkv and 3 for the Matroska tools. Changing the order of the rows
    // would therefore change what the entries open. The number is captured by value, as the loop
    // variable is gone when the click comes.
    for (int i = 0; i < 4; ++i)
        set(areas[i].first, [i](TEventArgs &) {
            if (Frm_mrv)
                Frm_mrv->ShowAreaPage(i);
        });
    set("Mit_mrv_mVExitClick", [](TEventArgs &) {
        if (Frm_mrv)
            Frm_mrv->close();
    });

    // ---- Editors menu ----
    set("Mit_mrv_Editors_NewClick", [](TEventArgs &) { MenuNew(); });
    set("Mit_mrv_Editors_ClearClick", [](TEventArgs &) { MenuClear(); });
    set("Mit_mrv_Editors_OpenFileReloadClick", [](TEventArgs &) { MenuReload(); });
    set("Mit_mrv_Editors_TabManagementClick", [](TEventArgs &) { MenuTabManagement(); });
    set("Mit_mrv_Editors_SaveAllClick", [](TEventArgs &) { MenuSaveAll(); });
    set("Mit_mrv_Editors_CloseClick", [](TEventArgs &) { MenuCloseTab(); });
    set("Mit_mrv_Editors_AddMkStatsTagsClick", [](TEventArgs &) { AddMatroskaStatsTags(); });
    set("Mit_mrv_Editors_OpenFileClick", [](TEventArgs &) { MenuOpenFile(false); });
    set("Mit_mrv_Editors_AppendFileClick", [](TEventArgs &) { MenuOpenFile(true); });
    set("Mit_mrv_Editors_OpenDiscFolderClick", [](TEventArgs &) { MenuOpenDiscFolder(false); });
    set("Mit_mrv_Editors_AppendDiscFolderClick", [](TEventArgs &) { MenuOpenDiscFolder(true); });
    set("Mit_mrv_Editors_OpenFileRecent_ALLClick", [](TEventArgs &a) { MenuOpenRecent(a.Text); });
    set("Mit_mrv_Editors_DelMkChapsClick", [](TEventArgs &) { DeleteMatroskaElements(true, false); });
    set("Mit_mrv_Editors_DelMkTagsClick", [](TEventArgs &) { DeleteMatroskaElements(false, false); });
    set("Mit_mrv_Editors_DelMkStatsTagsClick", [](TEventArgs &) { DeleteMatroskaElements(false, true); });
    set("Fiba_SaveAsClick", [](TEventArgs &) {
        if (FileBar)
            FileBar->SaveAs(false);
    });
    set("Fiba_SaveClick", [](TEventArgs &) {
        // Save takes a mouse button, which a menu entry does not have, so the entry passes the
        // left one.
        if (FileBar)
            FileBar->Save(mbLeft);
    });

    // ---- database menu ----
    const std::pair<const char *, void (IChapterDB::*)()> db[] = {{"Mit_mrv_DB_ChapUploadClick", &IChapterDB::UploadChapters},
                                                                   {"Mit_mrv_DB_ChapEditClick", &IChapterDB::EditChapters},
                                                                   {"Mit_mrv_DB_Acc_EditClick", &IChapterDB::EditAccount},
                                                                   {"Mit_mrv_DB_LogsClick", &IChapterDB::ShowLogs},
                                                                   {"Mit_mrv_DB_LogOutClick", &IChapterDB::LogOut}};
    for (const auto &d : db) {
        // Copied out of the table, which ends with this function while the handler lives on. The
        // handler then calls the method on the database object that exists at the time of the
        // click.
        auto op = d.second;
        set(d.first, [op](TEventArgs &) {
            if (IChapterDB *c = Features().ChapterDB)
                (c->*op)();
        });
    }

    // ---- actions ----
    const std::pair<const char *, const char *> editorActions[] = {{"Act_ChapEdit_MatroskaExecute", "SpB_mV_ChapEditsBa_Matroska"},
                                                                   {"Act_ChapEdit_OGGExecute", "SpB_mV_ChapEditsBa_OGG"},
                                                                   {"Act_ChapEdit_AVCHDExecute", "SpB_mV_ChapEditsBa_AVCHD"},
                                                                   {"Act_ChapEdit_ConverterExecute", "SpB_mV_ChapEditsBa_Converter"}};
    for (const auto &a : editorActions) {
        // The button's name is copied into the handler as a QString, so the handler does not refer
        // to the local table.
        const QString button = QString::fromLatin1(a.second);
        set(a.first, [button](TEventArgs &) {
            // The chapters area is brought up first and the editor is chosen inside it afterwards.
            // The two bars are tested one by one, so a missing one does not keep the other from
            // acting.
            if (SideBar)
                SideBar->SelectPage(QStringLiteral("SpB_Sidebar_chapters"));
            if (ChapEditsBar)
                ChapEditsBar->SelectEditor(button);
        });
    }
    set("Act_MkTools_TagsExecute", [](TEventArgs &) {
        // The same two steps as for the editors: first the Matroska area, then its tags tool.
        if (SideBar)
            SideBar->SelectPage(QStringLiteral("SpB_Sidebar_Matroska"));
        if (MkEditsBar)
            MkEditsBar->SelectTool(QStringLiteral("SpB_MToolBar_Tags"));
    });
    set("Act_Feature_OKandExitExecute", [](TEventArgs &) { ApplyFeatureTool(true); });
    set("Act_Feature_OKonlyExecute", [](TEventArgs &) { ApplyFeatureTool(false); });
    set("Act_AutoFocusOnOffExecute", [](TEventArgs &) {
        // The check box's own change handler stores the setting.
        if (Frm_mrv)
            if (auto *box = qobject_cast<QCheckBox *>(Frm_mrv->Components().TryFind(QStringLiteral("ChB_Set_GUI_GeneralAutoFocus"))))
                box->setChecked(!box->isChecked());
    });

    // ---- tabs ----
    set("PgC_MouseDown", [](TEventArgs &a) {
        // An event whose sender belongs to no known tab control gives no view and is ignored; this
        // holds for the release, the wheel and the drop below as well.
        if (ITabControlView *t = tabsOfSender(a))
            TabMouseDown(*t, a.Button, a.Pos);
    });
    set("PgC_MouseUp", [](TEventArgs &a) {
        if (ITabControlView *t = tabsOfSender(a))
            TabMouseUp(*t, a.Button, a.Pos);
    });
    set("PgC_MouseWheel", [](TEventArgs &a) {
        if (ITabControlView *t = tabsOfSender(a))
            TabMouseWheel(*t, a.WheelDelta);
    });
    set("PgC_DragDrop", [](TEventArgs &a) {
        if (ITabControlView *t = tabsOfSender(a))
            TabDragDrop(*t, a.Pos);
    });
    set("PgC_DragOver", [](TEventArgs &a) {
        // Only a tab of this very control may be dragged over it.
        auto *pc = qobject_cast<TPageControl *>(a.Sender);
        a.Accept = pc && pc->AcceptsDragFrom(a.DragSource);
    });
    set("PoM_PgC_TabHelperPopup", [](TEventArgs &) { fillTabPopup(); });
    set("Mit_PgCTabCloseClick", [](TEventArgs &) { TabClose(); });
    set("Mit_PgCTabClearClick", [](TEventArgs &) { TabClear(); });
    set("Mit_PgCTabDuplicateClick", [](TEventArgs &) { TabDuplicate(); });
    set("Mit_PgCTabNewClick", [](TEventArgs &) { TabNew(); });
    set("Mit_PgCPlayOpenFileClick", [](TEventArgs &) { TabPlayFile(); });
    set("Mit_PgCTabCloseAllLeftClick", [](TEventArgs &) { TabCloseAllLeft(); });
    set("Mit_PgCTabCloseAllRightClick", [](TEventArgs &) { TabCloseAllRight(); });
    set("Mit_PgCTabCloseAllClick", [](TEventArgs &) { TabCloseAll(); });
    set("Mit_PgCTabManagementClick", [](TEventArgs &) { UpdateTabManagement(); });
    set("PgC_ChapsMatroskaChanging", [](TEventArgs &a) {
        if (IMatroska *m = Features().Matroska)
            m->SaveSettingsTreeFocus(a.Index);
    });

    // ---- shared ----
    set("SimpleComps_onExit", [](TEventArgs &) {
        // The flag saves the text once: the first leave after it was set clears the flag and keeps
        // the text, and the next leave empties the status.
        if (KeepStatusText) {
            KeepStatusText = false;
            return;
        }
        resetStatus();
    });
    set("Settings_CompsEnter", [](TEventArgs &a) {
        if (ISettings *s = Features().Settings)
            s->UpdateDependentSettings(a.Sender);
    });
    set("Hotkeys_AllCompsKeyDown", keyDown);
    set("PoM_Matroska_VSTHeaderPopup", [](TEventArgs &) {
        if (IMatroska *m = Features().Matroska)
            m->HeaderPopup();
    });
    // The routine gets the control that raised the event, so one handler name serves the many
    // fields of a tool.
    help("MultiChaps_Comps_onEnter", &TFeatureObjects::MultiChaps, &IMultiChaps::ShowFieldHelp);
    help("ChapNaming_Comps_onEnter", &TFeatureObjects::ChapNaming, &IChapNaming::ShowFieldHelp);
    help("TimeEdit_Comps_onEnter", &TFeatureObjects::TimeEdit, &ITimeEdit::ShowFieldHelp);
    help("DataBase_CompsEnter", &TFeatureObjects::ChapterDB, &IChapterDB::ShowHelp);
    help("D2m_DVD_CompsEnter", &TFeatureObjects::DVD2mkvEditor, &IDVD2mkvEditor::ShowHelp);
    help("D2m_BD_CompsEnter", &TFeatureObjects::BD2mkvEditor, &IBD2mkvEditor::ShowHelp);

    // ---- chapter tools: the handlers that call two routines ----
    set("BiB_MultiChaps_OKExitClick", [](TEventArgs &) {
        if (IMultiChaps *m = Features().MultiChaps) {
            // Apply is told with true that the panel closes afterwards; the plain OK below passes
            // false and leaves the panel open.
            m->Apply(true);
            m->ClosePanel();
        }
    });
    set("BiB_MultiChaps_OKClick", [](TEventArgs &) {
        if (IMultiChaps *m = Features().MultiChaps)
            m->Apply(false);
    });
    set("BiB_MultiChaps_ExitClick", [](TEventArgs &) {
        if (IMultiChaps *m = Features().MultiChaps)
            m->ClosePanel();
        // Outside the test on purpose of order: the panel closes first, and the status is emptied
        // even when the feature is not there.
        resetStatus();
    });
    set("BiB_TimeEdit_MoveCut_OKExitClick", [](TEventArgs &) {
        if (ITimeEdit *t = Features().TimeEdit) {
            // The change is applied while the panel is still open, and the panel is closed only
            // after that. The plain OK below does the first step alone.
            t->ApplyMoveCut();
            t->ClosePanel();
        }
    });
    set("BiB_TimeEdit_MoveCut_OKClick", [](TEventArgs &) {
        if (ITimeEdit *t = Features().TimeEdit)
            t->ApplyMoveCut();
    });
    set("BiB_TimeEdit_ExitClick", [](TEventArgs &) {
        if (ITimeEdit *t = Features().TimeEdit)
            t->ClosePanel();
        resetStatus();
    });
    set("BiB_ChapNaming_ExitClick", [](TEventArgs &) {
        if (IChapNaming *n = Features().ChapNaming)
            n->ClosePanel();
        resetStatus();
    });
    // The number picks the routine: 0 and 1 apply names, 2 and 3 apply display languages, and 4
    // applies both. Within the first two pairs the odd number belongs to the OKExit button. These
    // are mouse-up handlers because they tell the right button from the others, which a click
    // signal would not report.
    const std::pair<const char *, int> namingApply[] = {{"BiB_ChapNaming_OKMouseUp", 0},
                                                        {"BiB_ChapNaming_OKExitMouseUp", 1},
                                                        {"BiB_ChapNaming_Matroska_Set_Lng_OKMouseUp", 2},
                                                        {"BiB_ChapNaming_Matroska_Set_Lng_OKExitMouseUp", 3},
                                                        {"BiB_ChapNaming_Matroska_Set_ALLMouseUp", 4}};
    for (const auto &n : namingApply) {
        // A copy for the handler, so that it does not refer to the table entry after this function
        // has returned.
        const int which = n.second;
        set(n.first, [which](TEventArgs &a) {
            IChapNaming *c = Features().ChapNaming;
            if (!c)
                return;
            const bool right = a.Button == mbRight;
            // True only for Shift by itself: Shift gives true, while Ctrl+Shift and Alt+Shift give
            // false like no modifier at all.
            const bool shiftOnly = a.Shift.Shift && !a.Shift.Alt && !a.Shift.Ctrl;
            // For example 3 skips the first test, passes the second and calls
            // ApplyDisplayLanguages with true for the exit. The number 4 falls through to the last
            // branch, which passes true as a fixed value.
            if (which <= 1)
                c->Apply(right, which == 1, shiftOnly);
            else if (which <= 3)
                c->ApplyDisplayLanguages(right, which == 3, shiftOnly);
            else
                c->ApplyNamesAndLanguages(right, true, shiftOnly);
        });
    }
    set("BiB_AVCHD_Thumbnail_OKExitClick", [](TEventArgs &) {
        if (IAVCHD *v = Features().AVCHD) {
            // The times are applied before the generator is closed; the OK handler below applies
            // them and keeps it open, and the Exit handler closes without applying.
            v->ApplyThumbnailTimes();
            v->CloseThumbnailGenerator();
        }
    });
    set("BiB_AVCHD_Thumbnail_OKClick", [](TEventArgs &) {
        if (IAVCHD *v = Features().AVCHD)
            v->ApplyThumbnailTimes();
    });
    set("BiB_AVCHD_Thumbnail_ExitClick", [](TEventArgs &) {
        if (IAVCHD *v = Features().AVCHD)
            v->CloseThumbnailGenerator();
    });
    // The tree popups' items that open a chapter tool; the two side-window entries never append.
    set("Mit_mV_VST_MultiChapsClick", [](TEventArgs &) {
        // The items go through the feature bar instead of calling the tool directly, so without
        // the bar they do nothing.
        if (FeatureBar)
            FeatureBar->OpenMultiChaps();
    });
    set("Mit_Matroska_VST_ChapNamingClick", [](TEventArgs &) {
        if (FeatureBar)
            FeatureBar->OpenChapNaming();
    });
    set("Mit_Matroska_VST_TimeEditClick", [](TEventArgs &) {
        if (FeatureBar)
            FeatureBar->OpenTimeEdit();
    });
    set("Mit_Matroska_VST_SourceFPSClick", [](TEventArgs &) {
        if (FeatureBar)
            FeatureBar->OpenSourceFPS(true);
    });
    set("Mit_Matroska_VST_DiskFilesClick", [](TEventArgs &) {
        if (FeatureBar)
            FeatureBar->OpenDiscFiles(true);
    });
    set("SpB_mrv_Settings_BacktoEditorClick", [](TEventArgs &) {
        // Going back calls the same routine as the menu entry that opens the settings; which of
        // the two happens is not decided here.
        if (ISettings *s = Features().Settings)
            s->OpenSettingsTab();
    });
}
