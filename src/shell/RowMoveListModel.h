#pragma once
// A list model whose rows the user puts in order by dragging them within the list. A drag
// carries its row number and its model; a drop answers where the row lands and the model moves
// it itself, so the view never removes the source row.
#include <QAbstractListModel>

class TRowMoveListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

protected:
    // The row a drag of these indexes carries: the first one's.
    virtual int DraggedRow(const QModelIndexList &indexes) const { return indexes.first().row(); }
    // Where the row dragged from `from` lands: `row` is the insertion row Qt reports between
    // rows (-1 for none), `onRow` the row dropped on (-1 for none); -1 refuses the drop.
    virtual int DropPosition(int from, int row, int onRow) const = 0;
    virtual void MoveDroppedRow(int from, int to) = 0;

private:
    // The row a drag of this model carries; -1 for anything else.
    int sourceRow(const QMimeData *data) const;
};
