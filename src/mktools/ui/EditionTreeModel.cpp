#include "mktools/ui/EditionTreeModel.h"

#include "mktools/ui/MkToolsWidgets.h"

#include <QMimeData>

void TEditionTreeModel::Refresh()
{
    beginResetModel();
    endResetModel();
}

QModelIndex TEditionTreeModel::EditionIndex(int edition) const
{
    return index(edition, 0);
}

bool TEditionTreeModel::Locate(const QModelIndex &index, int &edition, int &child)
{
    edition = child = -1;
    if (!index.isValid())
        return false;
    if (index.internalId() == 0) {
        edition = index.row();
    } else {
        edition = int(index.internalId()) - 1;
        child = index.row();
    }
    return true;
}

QModelIndex TEditionTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasJob() || row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < editionCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0)
        return {};
    return row < childCount(parent.row()) ? createIndex(row, column, quintptr(parent.row() + 1)) : QModelIndex();
}

QModelIndex TEditionTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int TEditionTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!hasJob())
        return 0;
    if (!parent.isValid())
        return editionCount();
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return childCount(parent.row());
}

Qt::ItemFlags TEditionTreeModel::flags(const QModelIndex &index) const
{
    int ed = -1, child = -1;
    if (!hasJob() || !Locate(index, ed, child))
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (child < 0 ? editionCount() > 1 : childCount(ed) > 1)
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QMimeData *TEditionTreeModel::mimeData(const QModelIndexList &indexes) const
{
    int ed = -1, child = -1;
    if (indexes.isEmpty() || !Locate(indexes.first(), ed, child))
        return nullptr;
    auto *data = new QMimeData;
    data->setData(nodeMime(), mkui::packInts({ed, child}));
    return data;
}

bool TEditionTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                        const QModelIndex &parent) const
{
    return Drop && Drop(data, row, parent, true);
}

bool TEditionTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent)
{
    // The page rearranges the job itself; the view must not remove the dragged rows afterwards.
    return Drop && Drop(data, row, parent, false) && false;
}
