/*
 * Shows one category of a favourites store as a flat Qt list. No entries are cached: rowCount and
 * data fetch the list from the store on each call. A change of store or category resets the whole
 * model, while edits of single rows send the matching row signals. A drop is first turned into a
 * target row by DropTarget and then goes through Move like a call from code.
 */
#include "FavoritesModel.h"

#include "settings/SettingsInterface.h"

TFavoritesModel::TFavoritesModel(QObject *parent) : TRowMoveListModel(parent)
{
}

void TFavoritesModel::SetStore(IFavorites *store)
{
    beginResetModel();
    m_store = store;
    endResetModel();
}

void TFavoritesModel::ShowCategory(int category)
{
    beginResetModel();
    m_category = category;
    endResetModel();
}

QStringList TFavoritesModel::list() const
{
    return m_store ? m_store->FavoriteList(TFavoriteTextType(m_category)) : QStringList();
}

void TFavoritesModel::Add(const QString &text)
{
    if (!m_store)
        return;
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_store->AddFavorite(text);
    endInsertRows();
}

bool TFavoritesModel::Replace(int row, const QString &text)
{
    if (!m_store || !m_store->EditFavorite(text, row))
        return false;
    emit dataChanged(index(row), index(row));
    return true;
}

bool TFavoritesModel::Remove(int row)
{
    if (!m_store || row < 0 || row >= rowCount())
        return false;
    beginRemoveRows({}, row, row);
    const bool ok = m_store->DeleteFavorite(row);
    endRemoveRows();
    return ok;
}

bool TFavoritesModel::Move(int from, int to)
{
    const int count = rowCount();
    if (!m_store || from < 0 || to < 0 || from >= count || to >= count)
        return false;
    if (from == to)
        return true;
    // Qt counts the destination before the move: one further when moving down.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_store->MoveFavorite(from, to);
    endMoveRows();
    return true;
}

int TFavoritesModel::DropTarget(int from, int row, int parentRow, int count)
{
    if (parentRow >= 0)
        return parentRow;
    if (row < 0 || row >= count)
        return count - 1;
    // Here row is the gap the mouse points at, counted with the dragged row still in place. Taking
    // that row out shifts later gaps up by one: from 1, gap 3 gives 2 and gap 0 stays 0.
    return row > from ? row - 1 : row;
}

int TFavoritesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(list().size());
}

QVariant TFavoritesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return {};
    return list().value(index.row());
}

void TFavoritesModel::MoveDroppedRow(int from, int to)
{
    // Set before the move, so it also stands after a drop that Move refuses.
    JustDropped = true;
    Move(from, to);
}
