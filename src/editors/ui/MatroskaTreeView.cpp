/*
 * Shows the chapter tree and translates between Qt's model indexes and the element paths its
 * callers use. The view changes no element itself: drops, context menus and keys go out through
 * the Dropped, MenuRequested and KeyPressed callbacks, each of which may be unset. A dragged
 * element travels as a path in text form, which startDrag takes from the model and accepts parses
 * back. dragMoveEvent and dropEvent share that check, so the cursor feedback and the actual drop
 * agree.
 */
#include "MatroskaTreeView.h"

#include "editors/MatroskaTreeModel.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QStyledItemDelegate>

namespace {
// Paints the number path of column 0 from the model's number role.
class TNumberDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = index.data(TMatroskaTreeModel::NumberRole).toString();
        // The base class sets this flag only when the display role has text. Without it the style
        // reserves no room for the number.
        option->features |= QStyleOptionViewItem::HasDisplay;
    }
};
} // namespace

TMatroskaTreeView::TMatroskaTreeView(QWidget *parent) : QTreeView(parent)
{
    setItemDelegateForColumn(mcXMLIndex, new TNumberDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Lets the view measure one row for all, so every row must have the same height.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setExpandsOnDoubleClick(true);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(false);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
}

// Walks the root and expanded branches with two parallel stacks, keeps one candidate row per depth
// and measures only those. Collapsed children don't count. Returns 0 without a model or rows.
int TMatroskaTreeView::ColumnWidthForShownRows(int column, int role) const
{
    QAbstractItemModel *m = model();
    if (!m)
        return 0;
    // The longest text of each depth: digits are equally wide, so the longest is the widest.
    QList<QModelIndex> longest;
    QList<qsizetype> length;
    QList<QModelIndex> parents{QModelIndex()};
    QList<int> depths{0};
    while (!parents.isEmpty()) {
        const QModelIndex parent = parents.takeLast();
        const int depth = depths.takeLast();
        if (longest.size() <= depth) {
            longest.resize(depth + 1);
            // Starting at -1 lets even an empty text become the candidate of its depth.
            length.resize(depth + 1, -1);
        }
        const int rows = m->rowCount(parent);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = m->index(r, column, parent);
            const qsizetype n = index.data(role).toString().size();
            if (n > length[depth]) {
                length[depth] = n;
                longest[depth] = index;
            }
            // Children and expansion belong to the column 0 index, whichever column is being
            // measured.
            const QModelIndex first = m->index(r, 0, parent);
            if (m->hasChildren(first) && isExpanded(first)) {
                parents.append(first);
                depths.append(depth + 1);
            }
        }
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool tree = treePosition() == column;
    const int decoration = rootIsDecorated() ? 1 : 0;
    int width = 0;
    for (int depth = 0; depth < longest.size(); ++depth) {
        // A depth without rows has no candidate, as with an empty model.
        if (!longest[depth].isValid())
            continue;
        int w = itemDelegateForIndex(longest[depth])->sizeHint(option, longest[depth]).width();
        // A deeper, shorter text can win: with an indentation of 20 and a decorated root, 30
        // pixels at depth 1 need 30 + 2 * 20 = 70, but 40 at depth 0 only 60.
        if (tree)
            w += (depth + decoration) * indentation();
        width = qMax(width, w);
    }
    return width;
}

TMatroskaTreeModel *TMatroskaTreeView::ChapterModel() const { return qobject_cast<TMatroskaTreeModel *>(model()); }

void TMatroskaTreeView::FocusPath(const TXMLIndex &path)
{
    TMatroskaTreeModel *m = ChapterModel();
    if (!m)
        return;
    const QModelIndex idx = m->IndexOf(path);
    if (!idx.isValid()) {
        // Clearing the current index leaves the selection standing, so both are cleared.
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    // Starts at the parent: the ancestors are opened, the focused row keeps its own state.
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        expand(p);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(idx, QAbstractItemView::PositionAtCenter);
}

TXMLIndex TMatroskaTreeView::FocusedPath() const
{
    TMatroskaTreeModel *m = ChapterModel();
    return m ? m->PathOf(currentIndex().siblingAtColumn(0)) : TXMLIndex();
}

void TMatroskaTreeView::startDrag(Qt::DropActions)
{
    // Our own drag: the drop moves the element itself, so the view must not remove rows
    // after a move action.
    const QModelIndex idx = currentIndex();
    if (!idx.isValid() || !ChapterModel())
        return;
    QMimeData *data = ChapterModel()->mimeData({idx.siblingAtColumn(0)});
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // Blocks until the drag ends. The result is ignored because dropEvent has already reported the
    // move.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

// Takes only drags begun in this same view. The target stays empty when the pointer is over no
// row; the outputs count only if this returns true.
bool TMatroskaTreeView::accepts(QDropEvent *event, TXMLIndex *source, TXMLIndex *target) const
{
    if (event->source() != this || !event->mimeData()->hasFormat(QString::fromLatin1(TMatroskaTreeModel::MimeType)))
        return false;
    bool ok = false;
    *source = ParseNodePath(QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(TMatroskaTreeModel::MimeType))), &ok);
    if (!ok)
        return false;
    const QModelIndex at = indexAt(event->position().toPoint());
    *target = at.isValid() ? ChapterModel()->PathOf(at.siblingAtColumn(0)) : TXMLIndex();
    return DropAccepted(*source, *target);
}

void TMatroskaTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void TMatroskaTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    // The base call comes first for auto-scrolling and the drop indicator; its verdict on the
    // event is then overridden.
    QTreeView::dragMoveEvent(event);
    TXMLIndex s, t;
    if (accepts(event, &s, &t))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMatroskaTreeView::dropEvent(QDropEvent *event)
{
    TXMLIndex s, t;
    if (!accepts(event, &s, &t)) {
        event->ignore();
        return;
    }
    // Stays dmNowhere for an empty target, whatever the indicator says.
    TDropMode mode = dmNowhere;
    if (!t.isEmpty()) {
        switch (dropIndicatorPosition()) {
        case QAbstractItemView::AboveItem: mode = dmAbove; break;
        case QAbstractItemView::BelowItem: mode = dmBelow; break;
        case QAbstractItemView::OnItem: mode = dmOn; break;
        default: mode = dmNowhere;
        }
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The base dropEvent is not called, so its cleanup happens here: scrolling, dragging state and
    // the painted indicator. The callback runs afterwards, on a view no longer dragging.
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
    if (Dropped)
        Dropped(s, t, mode);
}

void TMatroskaTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    if (MenuRequested)
        MenuRequested(event->globalPos());
}

void TMatroskaTreeView::keyPressEvent(QKeyEvent *event)
{
    // A callback returning true consumes the key; otherwise the tree's own navigation handles it.
    if (KeyPressed && KeyPressed(event))
        return;
    QTreeView::keyPressEvent(event);
}
