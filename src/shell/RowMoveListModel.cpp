/*
 * Carries a row through Qt's drag and drop and hands the move to the derived class. mimeData packs
 * the row number and the model's address, and sourceRow unpacks them for both the drop check and
 * the drop itself. DropPosition then decides the target and MoveDroppedRow does the move.
 */
#include "RowMoveListModel.h"

#include <QMimeData>

namespace {
const QString kMovedRowMime = QStringLiteral("application/x-morvane-list-row");
const char *const kMovedRowOwner = "mvRowMoveOwner";
} // namespace

Qt::ItemFlags TRowMoveListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the list itself, which Qt asks about drops between rows;
    // without the flag a row could only be dropped onto another.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList TRowMoveListModel::mimeTypes() const
{
    return {kMovedRowMime};
}

QMimeData *TRowMoveListModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(kMovedRowMime, QByteArray::number(DraggedRow(indexes)));
    // Marks drags of this model: a drag from another list carries another owner.
    data->setProperty(kMovedRowOwner, QVariant::fromValue(quintptr(this)));
    return data;
}

int TRowMoveListModel::sourceRow(const QMimeData *data) const
{
    // A missing owner property reads as 0, which never equals this, so such a drag is refused too.
    if (!data || !data->hasFormat(kMovedRowMime) || data->property(kMovedRowOwner).value<quintptr>() != quintptr(this))
        return -1;
    bool ok = false;
    const int row = data->data(kMovedRowMime).toInt(&ok);
    return ok ? row : -1;
}

bool TRowMoveListModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                        const QModelIndex &parent) const
{
    if (action != Qt::MoveAction)
        return false;
    const int from = sourceRow(data);
    // Dropped onto row 3, Qt reports row -1 and parent 3; dropped between rows 2 and 3, it reports
    // row 3 and no parent, passed on as -1.
    return from >= 0 && DropPosition(from, row, parent.isValid() ? parent.row() : -1) >= 0;
}

bool TRowMoveListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                     const QModelIndex &parent)
{
    // Checked again here so that both positions passed to MoveDroppedRow are 0 or more.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const int from = sourceRow(data);
    MoveDroppedRow(from, DropPosition(from, row, parent.isValid() ? parent.row() : -1));
    // The move is done here; the view must not remove the source row afterwards.
    return false;
}
