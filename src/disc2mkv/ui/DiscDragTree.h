#pragma once
// The tree of a disc page whose rows move by drag and drop inside itself only; the page decides
// each drop. TPos is the page's drop position (Above, Below, On, Nowhere). The page also takes
// the mouse events of its rows the view has no signal for: a release with its button, a double
// click it may use up, and the mouse moving over the rows.

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QTreeView>

#include <functional>

namespace discui {

template <typename TPos> class TDiscDragTree : public QTreeView
{
public:
    std::function<bool(const QModelIndex &dragged, const QModelIndex &target, TPos pos, bool apply)> Drop;
    // A button released over the row (an invalid index off the rows): true when the page took
    // it and the view is not to see it.
    std::function<bool(const QModelIndex &, Qt::MouseButton)> Released;
    // A left double click on a row: true when the page took it.
    std::function<bool(const QModelIndex &)> DoubleClicked;
    // The mouse moved over the view (an invalid index off the rows).
    std::function<void(const QModelIndex &)> Moved;
    using QTreeView::QTreeView;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (Released && Released(indexAt(event->position().toPoint()), event->button()))
            return;
        QTreeView::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        const QModelIndex i = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && i.isValid() && DoubleClicked && DoubleClicked(i))
            return;
        QTreeView::mouseDoubleClickEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (Moved)
            Moved(indexAt(event->position().toPoint()));
        QTreeView::mouseMoveEvent(event);
    }
    static TPos DropPosOf(DropIndicatorPosition p)
    {
        switch (p) {
        case AboveItem: return TPos::Above;
        case BelowItem: return TPos::Below;
        case OnItem: return TPos::On;
        case OnViewport: break;
        }
        return TPos::Nowhere;
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        QTreeView::dragMoveEvent(event);
        if (event->source() != this || !Drop
            || !Drop(currentIndex(), indexAt(event->position().toPoint()), DropPosOf(dropIndicatorPosition()), false))
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        // Position first: the base works it out while the drag moves.
        const TPos pos = DropPosOf(dropIndicatorPosition());
        const QModelIndex target = indexAt(event->position().toPoint());
        if (event->source() == this && Drop)
            Drop(currentIndex(), target, pos, true);
        // The page moved the row itself: the view must not remove a source row.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        stopAutoScroll();
        setState(NoState);
        viewport()->update();
    }
};

} // namespace discui
