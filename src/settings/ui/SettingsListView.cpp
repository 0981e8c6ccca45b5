/*
 * Shows a string list that lives elsewhere and lets the user reorder or remove its entries. The
 * model asks its list function on every access instead of keeping a copy, so the view works on the
 * owner's data. A drop runs from accepts to Move and then selects the moved row; a right click can
 * lead to Remove. Both end in Changed, the signal for the owner to save, whereas Append sends none
 * and leaves saving to its caller.
 */
#include "SettingsListView.h"

#include "settings/SettingsPageTable.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>

TSettingsListModel::TSettingsListModel(std::function<QStringList &()> list,
                                       std::function<QString(const QString &)> caption, QObject *parent)
    : QAbstractListModel(parent), m_list(std::move(list)), m_caption(std::move(caption))
{
}

int TSettingsListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: entries have no children.
    return parent.isValid() ? 0 : int(m_list().size());
}

QVariant TSettingsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_list().size())
        return {};
    const QString entry = m_list().at(index.row());
    // The raw entry stays reachable as tool tip and user role when a caption replaces it on
    // screen.
    if (role == Qt::DisplayRole)
        return m_caption ? m_caption(entry) : entry;
    if (role == Qt::ToolTipRole || role == Qt::UserRole)
        return entry;
    return {};
}

void TSettingsListModel::Reload()
{
    beginResetModel();
    endResetModel();
}

void TSettingsListModel::SetCaption(std::function<QString(const QString &)> caption)
{
    m_caption = std::move(caption);
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

void TSettingsListModel::Move(int from, int to)
{
    const int n = rowCount();
    // Rows outside the list and a move onto itself end here; Qt refuses the latter. Of four rows,
    // moving 1 to 3 hands Qt destination 4, moving 3 to 1 hands it 1.
    if (from < 0 || to < 0 || from >= n || to >= n || from == to)
        return;
    // Qt's destination is the row before which the item lands.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    MoveListEntry(m_list(), from, to);
    endMoveRows();
    emit Changed();
}

void TSettingsListModel::Remove(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The begin and end calls enclose the change so that attached views keep their selection and
    // scroll position right.
    beginRemoveRows({}, row, row);
    m_list().removeAt(row);
    endRemoveRows();
    emit Changed();
}

void TSettingsListModel::Append(const QString &entry)
{
    const int n = rowCount();
    beginInsertRows({}, n, n);
    m_list().append(entry);
    endInsertRows();
}

TSettingsListView::TSettingsListView(QWidget *parent) : QListView(parent)
{
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

int TSettingsListView::SelectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TSettingsListView::SelectRow(int row)
{
    if (!model() || !selectionModel())
        return;
    selectionModel()->clearSelection();
    if (row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex i = model()->index(row, 0);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

bool TSettingsListView::accepts(QDropEvent *event) const
{
    // A drop below the last entry is passed on as -1.
    const QModelIndex under = indexAt(event->position().toPoint());
    return AcceptListDrop(event->source() == this, SelectedRow(), under.isValid() ? under.row() : -1);
}

void TSettingsListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSettingsListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (accepts(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSettingsListView::dropEvent(QDropEvent *event)
{
    if (!accepts(event)) {
        event->ignore();
        return;
    }
    const int from = SelectedRow();
    const int to = indexAt(event->position().toPoint()).row();
    // The view must not remove the dragged row itself: the model moved it already.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (TSettingsListModel *m = ListModel()) {
        m->Move(from, to);
        // to is the row after the move, so the dragged entry stays selected.
        SelectRow(to);
    }
}

void TSettingsListView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class finishes its own click handling before a row can vanish.
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton || !RightButtonRemoves)
        return;
    const QModelIndex under = indexAt(event->position().toPoint());
    if (under.isValid())
        if (TSettingsListModel *m = ListModel())
            m->Remove(under.row());
}
