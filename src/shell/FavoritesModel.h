#pragma once
// The favourites of one category as a list model over the favourites store: every change goes
// through the store first, then the rows follow, so store and view stay in step. Rows can be
// dragged within the list only.
#include "shell/RowMoveListModel.h"

class IFavorites;

class TFavoritesModel : public TRowMoveListModel
{
    Q_OBJECT
public:
    explicit TFavoritesModel(QObject *parent = nullptr);

    // The store (none: an empty list) and the category shown (a TFavoriteTextType).
    void SetStore(IFavorites *store);
    void ShowCategory(int category);
    int Category() const { return m_category; }

    void Add(const QString &text);
    bool Replace(int row, const QString &text);
    bool Remove(int row);
    // Moves an entry to position `to`; false when either lies outside the list.
    bool Move(int from, int to);
    // The row a drop lands on: the item under the mouse, the end below the last one.
    static int DropTarget(int from, int row, int parentRow, int count);
    // Set by a drop, cleared by the next release of a mouse button in the list.
    bool JustDropped = false;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

protected:
    int DropPosition(int from, int row, int onRow) const override { return DropTarget(from, row, onRow, rowCount()); }
    void MoveDroppedRow(int from, int to) override;

private:
    QStringList list() const;
    IFavorites *m_store = nullptr;
    int m_category = 0;
};
