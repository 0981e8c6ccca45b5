#pragma once
// The tree of a disc page whose rows move by drag and drop inside itself only; the page decides
// each drop. TPos is the page's drop position (Above, Below, On, Nowhere).

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTreeView>

#include <functional>

namespace discui {

template <typename TPos> class TDiscDragTree : public QTreeView
{
public:
    std::function<bool(const QModelIndex &dragged, const QModelIndex &target, TPos pos, bool apply)> Drop;
    using QTreeView::QTreeView;

protected:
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
