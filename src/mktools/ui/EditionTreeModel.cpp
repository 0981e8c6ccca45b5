/*
 * Serves a flat list and a two-level tree to Qt views, asking the derived class through hasJob,
 * jobRows, editionCount and childCount for the job's present shape. Nothing is cached, so once the
 * job's shape changes, Reload or Refresh has to reset the views before they use their old indexes
 * again. The tree has no node objects: index, parent and Locate share one encoding in the internal
 * id and must be changed together. Drags carry bare row numbers, which the page interprets when
 * they are dropped.
 */
#include "mktools/ui/EditionTreeModel.h"

#include "mktools/ui/MkToolsWidgets.h"

#include "base/Texts.h"

#include <QMimeData>

TPageListModel::TPageListModel(QString mime, QList<int> headerIds, bool drops, QObject *parent)
    : TPageDropModel(parent), m_mime(std::move(mime)), m_headerIds(std::move(headerIds)), m_drops(drops)
{
}

void TPageListModel::Reload()
{
    beginResetModel();
    endResetModel();
}

void TPageListModel::Repaint()
{
    // With no rows there is no valid corner index to send.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TPageListModel::rowCount(const QModelIndex &parent) const
{
    // hasJob is tested first, because jobRows may dereference the job, as TJobListModel does.
    return parent.isValid() || !hasJob() ? 0 : jobRows();
}

int TPageListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headerIds.size()) + 1;
}

QVariant TPageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section m_headerIds.size() is still valid, since the number column shifts the texts by one:
    // section 1 shows m_headerIds[0].
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > m_headerIds.size())
        return {};
    return section == 0 ? OwnText(QStringLiteral("No.")) : LangComponentText(m_headerIds[section - 1]);
}

Qt::ItemFlags TPageListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the view's empty area, which takes drops too if the list does.
    const Qt::ItemFlags drop = m_drops ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    if (!index.isValid())
        return drop;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | drop;
}

QMimeData *TPageListModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty() && m_drops)
        return nullptr;
    QList<int> rows;
    // A selected row comes as one index per column, so repeated rows are skipped; a list with
    // drops stops at its first row.
    for (const QModelIndex &i : indexes)
        if (!rows.contains(i.row()) && (!m_drops || rows.isEmpty()))
            rows << i.row();
    auto *data = new QMimeData;
    data->setData(m_mime, mkui::packInts(rows));
    return data;
}

Qt::DropActions TPageListModel::supportedDropActions() const
{
    return m_drops ? Qt::MoveAction : Qt::CopyAction;
}

Qt::DropActions TPageListModel::supportedDragActions() const
{
    return m_drops ? Qt::MoveAction | Qt::CopyAction : Qt::CopyAction;
}

TEditionTreeModel::TEditionTreeModel(QString nodeMime, QStringList accepted, int columns, QObject *parent)
    : TPageDropModel(parent), m_nodeMime(std::move(nodeMime)), m_accepted(std::move(accepted)), m_columns(columns)
{
}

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
    // Id 0 with row 2 gives edition 2 and child -1; id 3 with row 1 gives edition 2 and child 1.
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
    // A child as parent has nothing below it; the tree ends at two levels.
    if (parent.internalId() != 0)
        return {};
    return row < childCount(parent.row()) ? createIndex(row, column, quintptr(parent.row() + 1)) : QModelIndex();
}

QModelIndex TEditionTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent is given in column 0, the column for which rowCount reports children.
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
    // An edition counts the other editions as siblings, a child those of its own edition.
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
    data->setData(m_nodeMime, mkui::packInts({ed, child}));
    return data;
}
