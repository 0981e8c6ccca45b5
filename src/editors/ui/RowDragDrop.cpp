#include "RowDragDrop.h"

#include "editors/MatroskaTrackRules.h"

#include <QDropEvent>
#include <QTreeView>

namespace {
class TRowDropFilter : public QObject
{
public:
    TRowDropFilter(QTreeView *view, std::function<void(int, int)> move)
        : QObject(view), m_view(view), m_move(std::move(move))
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *e = static_cast<QDropEvent *>(event);
            if (e->source() != m_view)
                return event->ignore(), true;
            return false;
        }
        if (event->type() != QEvent::Drop)
            return false;
        auto *e = static_cast<QDropEvent *>(event);
        if (e->source() != m_view || !m_view->model())
            return event->ignore(), true;
        const QModelIndex current = m_view->currentIndex();
        const int count = m_view->model()->rowCount();
        const QPoint pos = e->position().toPoint();
        const QModelIndex target = m_view->indexAt(pos);
        TRowDrop drop = rdNowhere;
        if (target.isValid()) {
            const QRect r = m_view->visualRect(target);
            const int margin = qMax(2, r.height() / 4);
            drop = pos.y() < r.top() + margin ? rdAbove : pos.y() > r.bottom() - margin ? rdBelow : rdOn;
        }
        const int to = current.isValid() ? RowDropTarget(current.row(), target.isValid() ? target.row() : -1, drop, count)
                                         : -1;
        if (to >= 0) {
            m_move(current.row(), to);
            m_view->setCurrentIndex(m_view->model()->index(to, 0));
            m_view->viewport()->update();
        }
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return true;
    }

private:
    QTreeView *m_view;
    std::function<void(int, int)> m_move;
};
} // namespace

void EnableRowDragDrop(QTreeView *view, std::function<void(int, int)> move)
{
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->viewport()->installEventFilter(new TRowDropFilter(view, std::move(move)));
}
