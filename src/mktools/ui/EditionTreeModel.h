#pragma once
// The tree both tool pages show of their job: the editions, each with its items as children
// (menu entries, segments). An edition's index has the internal id 0, a child's its edition + 1.
// The job's shape comes from the page's model; the page carries out drops.
#include <QAbstractItemModel>

#include <functional>

class QMimeData;

class TEditionTreeModel : public QAbstractItemModel
{
public:
    using QAbstractItemModel::QAbstractItemModel;
    void Refresh();
    QModelIndex EditionIndex(int edition) const;
    // Edition and child of an index (child -1 for an edition node).
    static bool Locate(const QModelIndex &index, int &edition, int &child);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    // Any node takes drops; only one with siblings can be dragged: there is nowhere else for it to go.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    // A drag carries its node as (edition, child) in the page's own type.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    std::function<bool(const QMimeData *, int row, const QModelIndex &parent, bool test)> Drop;

protected:
    QModelIndex childIndex(int edition, int child) const { return index(child, 0, EditionIndex(edition)); }
    virtual QString nodeMime() const = 0;
    virtual bool hasJob() const = 0;
    virtual int editionCount() const = 0;
    // 0 for an edition that is not there.
    virtual int childCount(int edition) const = 0;
};
