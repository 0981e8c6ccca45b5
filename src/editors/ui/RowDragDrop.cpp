/*
 * Reorders the rows of a tree view by handling its viewport's drag events in filters instead of
 * leaving the drop to Qt. Drags from other widgets are refused, the pointer position is turned
 * into a new row number, and the callback then moves the data.
 */
#include "RowDragDrop.h"

#include "editors/MatroskaTrackRules.h"
#include "shell/ui/EventHooks.h"

#include <QDropEvent>
#include <QTreeView>

void EnableRowDragDrop(QTreeView *view, std::function<void(int, int)> move)
{
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    for (QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove})
        FilterEvent(view->viewport(), type, [view](QEvent *event) {
            if (static_cast<QDropEvent *>(event)->source() != view)
                return event->ignore(), true;
            return false;
        });
    FilterEvent(view->viewport(), QEvent::Drop, [view, move = std::move(move)](QEvent *event) {
        auto *e = static_cast<QDropEvent *>(event);
        if (e->source() != view || !view->model())
            return event->ignore(), true;
        const QModelIndex current = view->currentIndex();
        const int count = view->model()->rowCount();
        const QPoint pos = e->position().toPoint();
        const QModelIndex target = view->indexAt(pos);
        TRowDrop drop = rdNowhere;
        if (target.isValid()) {
            const QRect r = view->visualRect(target);
            // A quarter of the row at each edge counts as above or below: a 20 pixel row gives 5
            // at the top, 5 at the bottom and 10 for "on".
            const int margin = qMax(2, r.height() / 4);
            drop = pos.y() < r.top() + margin ? rdAbove : pos.y() > r.bottom() - margin ? rdBelow : rdOn;
        }
        const int to = current.isValid() ? RowDropTarget(current.row(), target.isValid() ? target.row() : -1, drop, count)
                                         : -1;
        if (to >= 0) {
            move(current.row(), to);
            view->setCurrentIndex(view->model()->index(to, 0));
            view->viewport()->update();
        }
        // With a move action the dragging view would remove the dragged rows itself afterwards, on
        // top of the callback's move.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return true;
    });
}
