#pragma once
// The chapter tree of a Matroska tab: a tree view over the tab's item model that drags and
// drops only inside itself and hands drops, the context menu and keys to its tab.
#include "editors/MatroskaElementRules.h"

#include <QTreeView>

#include <functional>

class TMatroskaTreeModel;

class TMatroskaTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit TMatroskaTreeView(QWidget *parent = nullptr);

    TMatroskaTreeModel *ChapterModel() const;
    // Sets the current node, selects it and centres it (an empty path clears the focus).
    void FocusPath(const TXMLIndex &path);
    TXMLIndex FocusedPath() const;
    // The width column `column` needs to show the widest text of its shown rows whole, with
    // their indentation when the column carries the tree. Measures, per depth, the row with the
    // longest text, so neither the view's size nor its scroll position matters.
    int ColumnWidthForShownRows(int column, int role) const;

    // A node dragged from `source` was dropped on `target` (empty: empty space).
    std::function<void(const TXMLIndex &source, const TXMLIndex &target, TDropMode mode)> Dropped;
    std::function<void(const QPoint &globalPos)> MenuRequested;
    // Answers true when the key was taken.
    std::function<bool(QKeyEvent *event)> KeyPressed;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool accepts(QDropEvent *event, TXMLIndex *source, TXMLIndex *target) const;
};
