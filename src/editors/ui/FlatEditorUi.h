#pragma once
// The window side the OGG/OGM and multiAVCHD editors share: one page per tab on the editor's
// page control, each with its path labels and a tree view over the tab's table model; columns
// follow the editor's settings; drag and drop within a tree, the wheel, the popup menus and the
// keys reach the editor's logic.
#include "editors/FlatEditor.h"

#include <QAction>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTreeView>

#include <functional>

class QLabel;
class QMenu;
class TPageControl;
class TImageList;

// A tree that moves its own rows by drag and drop and steps with the wheel.
class TFlatTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit TFlatTreeView(QWidget *parent = nullptr);

signals:
    void RowDropped(int from, int target, int mode); // mode: TFlatEditor::TDropMode
    void WheelStep(bool up);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int m_dragRow = -1;
};

// One column of an editor's trees and the settings it follows (null: none).
struct TFlatColumn
{
    int *Width = nullptr;    // stored width; none for a computed one
    int *Position = nullptr; // stored position; none: always 0
    bool *Shown = nullptr;   // none: always shown
    int Image = 0;
};

// What the shared view calls back into the editor (slot numbers as the logic counts them).
struct TFlatViewEvents
{
    std::function<void(int slot)> TabShown;
    std::function<void(int slot, int row)> FocusChanged;
    std::function<void(int slot, int from, int target, int mode)> RowDropped;
    std::function<void(bool up)> WheelStep;
    // true when the key ran an action (the control then ignores it).
    std::function<bool(QObject *sender, int key, int shift)> Key;
    std::function<void()> PopupAboutToShow;
    // Name column width for the current sheet width.
    std::function<int(int sheetWidth)> NameWidth;
};

class TFlatPagesView : public QObject, public IFlatEditorView
{
    Q_OBJECT
public:
    TFlatPagesView(TPageControl *pages, QMenu *treePopup, QMenu *headerPopup, QList<TFlatColumn> columns,
                   int nameColumn, bool *resizeAll, bool storeNameWidth, TImageList *images16, QObject *parent = nullptr);

    TFlatViewEvents Events;

    // IFlatEditorView (the pages and trees)
    void AddPage(int slot, QAbstractItemModel *model, const TFlatTabLabels &labels, TInsertType placement) override;
    void RemovePage(int slot) override;
    void SetLabels(int slot, const TFlatTabLabels &labels) override;
    QList<int> PageSlots() const override;
    int CurrentPagePosition() const override;
    void FocusRow(int slot, int row) override;
    void FocusTree(int slot) override;
    int SheetWidth() const override;
    void ResizeColumns() override;
    void EditorGone() override;
    void EnableMultiChapsAppend() override;

    // Header commands: every column back to its default, or one column shown or hidden.
    void ResetColumns(const QList<int> &defaultWidths, const QList<int> &defaultPositions);
    void ToggleColumn(int column);
    // Applies the settings to every tree (after the settings were read).
    void ApplyColumnSettings();

    QTreeView *Tree(int slot) const;
    QWidget *Sheet(int slot) const;
    // Key events of these controls reach Events.Key.
    void WatchKeys(QWidget *control);
    TPageControl *Pages() const { return m_pages; }
    int SlotOfSheet(const QWidget *sheet) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool EditorAlive() const { return !m_editorGone; }

private:
    // A key of a watched control through the editor's key bindings; true when it was used.
    bool dispatchKey(QObject *control, QEvent *event);
    void applyColumns(QTreeView *tree, int nameWidth);
    void columnResized(QTreeView *tree, int column, int newWidth);
    void columnMoved(QTreeView *tree);

    TPageControl *m_pages;
    QMenu *m_treePopup;
    QMenu *m_headerPopup;
    QList<TFlatColumn> m_columns;
    int m_nameColumn;
    bool *m_resizeAll;
    bool m_storeNameWidth;
    TImageList *m_images;
    bool m_syncing = false; // set while the view itself changes headers or focus
    bool m_editorGone = false;
};

// The view events both flat editors route alike to their chapters and editor; `paste` is the
// tree popup's paste item, enabled while the copy holds a chapter.
template <class Core, class Editor>
void BindFlatViewEvents(TFlatViewEvents &events, Core &core, Editor &editor, QAction *paste)
{
    events.TabShown = [&core](int slot) { core.TabShown(slot); };
    events.FocusChanged = [&core](int slot, int row) { core.FocusChanged(slot, row); };
    events.RowDropped = [&core](int slot, int from, int target, int mode) {
        core.DropChapter(slot, from, target, typename Core::TDropMode(mode));
    };
    events.WheelStep = [&core](bool up) { core.WheelStep(up); };
    events.Key = [&editor](QObject *sender, int key, int shift) { return editor.HandleKey(sender, key, shift); };
    events.PopupAboutToShow = [paste, &core] { paste->setEnabled(core.CopyHoldsChapter()); };
}

// The editor's image on the tab of its page in the nearest page control above it.
void SetEditorTabIcon(QWidget *page, const QIcon &icon);
