#pragma once
// The active editor and what follows it: the menus and window caption, showing an editor by
// its id, the Editors-menu handlers, the removal and addition of chapters, tags and statistics
// tags in Matroska files, the tab events of the four tab editors, applying the open chapter
// tool and the key dispatch. The menus and page controls are reached through IEditorMenusView
// and ITabControlView, which the window implements; everything here runs without widgets.
#include "Bars.h"
#include "MorvaneBase.h"
#include "base/SharedEnums.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// Components text of an editor's caption (0 for mvNone); "Morvane(rev1.31) - " + that text is
// the window caption.
int EditorCaptionTextId(TMorvanes editor);
QString EditorWindowCaption(TMorvanes editor);
// The tab editors: the four chapter editors and the tags editor.
bool IsTabEditor(TMorvanes editor);

// The state of the main menu for an editor.
struct TEditorMenuState
{
    bool EditorsMenuVisible = false;
    bool DatabaseMenuVisible = false;
    int MorvaneImage = 0;
    QString WindowCaption; // empty: unchanged (mvNone)
    // Set only for tab editors.
    QString EditorsCaption;
    int EditorsImage = -1;  // Mit_mrv_Editors, SaveFile, SaveFileAs, SaveAll
    int NewImage = -1;      // Mit_mrv_Editors_New
    // Items whose visibility the editor sets; items not named keep theirs.
    QHash<QString, bool> Visible;
    // Items whose caption (components text id) and image the editor sets.
    QHash<QString, int> TextIds;
    QHash<QString, int> Images;
};
TEditorMenuState EditorMenuState(TMorvanes editor);

class IEditorMenusView
{
public:
    virtual ~IEditorMenusView() = default;
    virtual void ApplyMenuState(const TEditorMenuState &state) = 0;
};
// The window's menus (none: the state is only computed).
void SetEditorMenusView(IEditorMenusView *view);

// Menu state, images and caption for ActiveEditor.
void UpdateEditorMenus();
// Shows the editor of an id ("mvOGG", "mvSettings", "" ...) by pressing its side-bar and bar
// buttons; "mvDatabase" also opens the database page. Other names change nothing.
void ShowEditorByName(const QString &name);
void ShowSettingsPage(int node);

// ---- Editors menu ------------------------------------------------------------------------------
void MenuNew();
void MenuClear();
void MenuOpenFile(bool append);
void MenuOpenDiscFolder(bool append);
void MenuReload();
void MenuOpenRecent(const QString &path);
void MenuTabManagement();
void MenuSaveAll();
void MenuCloseTab();

// One removal's outcome as the summary shows it.
struct TRemovalSummary
{
    QString Message;
    TColor Color = 0;
};
// chapters, statsTags as for DeleteMatroskaElements; `errors` holds one entry per failed file
// (file name and error text), `files` the files chosen. When some failed, the files that worked
// are named before the errors.
TRemovalSummary MatroskaRemovalSummary(bool chapters, bool statsTags, const QStringList &files,
                                       const QList<QPair<QString, QString>> &errors);
void DeleteMatroskaElements(bool chapters, bool statsTags);
void AddMatroskaStatsTags();

// ---- tab page controls of the tab editors --------------------------------------------------
// The page control of a tab editor as the tab events need it.
class ITabControlView
{
public:
    virtual ~ITabControlView() = default;
    virtual int Count() const = 0;
    virtual int Current() const = 0;
    virtual void SetCurrent(int index) = 0;
    // Tab index at a point of the control, -1 for none.
    virtual int TabAt(const QPoint &pos) const = 0;
    virtual void MovePage(int from, int to) = 0;
    virtual void Redraw() = 0;
    virtual void TakeFocus() = 0;
    virtual void OpenTabPopup(const QPoint &pos) = 0;
    virtual QString TabCaption(int index) const = 0;
    virtual int TabImage(int index) const = 0;
};

// The tab to select after a wheel turn, or -1 to leave it.
int TabWheelTarget(int count, int current, int wheelDelta, bool looping);
// Entries of the tab list sub-menu.
struct TTabMenuEntry
{
    QString Caption;
    int Image = -1;
    int First = 0; // a tab, or the first tab of a group
    int Last = 0;  // the same tab, or the last of a group
    bool Group = false;
    bool Current = false; // no action (the current tab, or mark of its group)
};
QList<TTabMenuEntry> TabMenuEntries(const QStringList &captions, const QList<int> &images, int current);
// Image of "Mit_PgCTabNew" and whether "Mit_PgCPlayOpenFile" shows, by editor.
int TabNewImage(TMorvanes editor);
bool TabPlayVisible(TMorvanes editor);

// Tab events; `pos` in the control's coordinates.
void TabMouseDown(ITabControlView &tabs, TMouseButton button, const QPoint &pos);
void TabDragDrop(ITabControlView &tabs, const QPoint &pos);
// Drag of a tab from index `from` ended at `to` (the toolkit moved the page already).
void TabMoved(int from, int to);
void TabMouseUp(ITabControlView &tabs, TMouseButton button, const QPoint &pos);
void TabMouseWheel(ITabControlView &tabs, int wheelDelta);
void TabClose();
void TabClear();
void TabDuplicate();
void TabNew();
void TabPlayFile();
void TabCloseAllLeft();
void TabCloseAllRight();
void TabCloseAll();

void ApplyFeatureTool(bool andExit);
// The split tool's "split" (set by the split tool's panel; none: nothing).
extern std::function<void(bool andExit)> ApplySplitChapsHook;
// The page control of a tab editor (set by the window; none: the tab routines that need one
// do nothing).
void SetTabControlView(TMorvanes editor, ITabControlView *view);
ITabControlView *TabControlView(TMorvanes editor);

// Key press of an editor control. `key` and `shift` as the key bindings store them. True when
// the key went to a handler.
bool EditorKeyDown(QObject *sender, int key, int shift);
