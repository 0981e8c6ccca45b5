#pragma once
// What the disc pages' tree models share: nodes owned by their parent (the top ones by the
// model), rows found by pointer, and the removing, moving and redrawing of rows. A node type
// has `Parent` and `Children`; the pages' models add their nodes' texts, marks and edits.
#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

template <class TNode>
class TDiscTreeModel : public QAbstractItemModel
{
public:
    TDiscTreeModel(int columnCount, QObject *parent) : QAbstractItemModel(parent), m_columns(columnCount) {}

    TNode *NodeOf(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<TNode *>(index.internalPointer()) : nullptr;
    }
    QModelIndex IndexOf(const TNode *node, int column = 0) const
    {
        const int row = RowOf(node);
        return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<TNode *>(node));
    }
    int RowOf(const TNode *node) const
    {
        if (!node)
            return -1;
        const auto &list = ChildrenOf(node->Parent);
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == node)
                return int(i);
        return -1;
    }
    int RootCount() const { return int(m_roots.size()); }
    TNode *Root(int i) const { return m_roots[size_t(i)].get(); }
    // Still part of the tree (a node handed out earlier may have gone; it is only compared).
    bool Contains(const TNode *node) const
    {
        std::function<bool(const std::vector<std::unique_ptr<TNode>> &)> in = [&](const auto &list) {
            for (const auto &n : list)
                if (n.get() == node || in(n->Children))
                    return true;
            return false;
        };
        return node && in(m_roots);
    }

    void RemoveNode(TNode *node)
    {
        const int row = RowOf(node);
        if (row < 0)
            return;
        beginRemoveRows(IndexOf(node->Parent), row, row);
        auto &list = node->Parent ? node->Parent->Children : m_roots;
        list.erase(list.begin() + row);
        endRemoveRows();
    }
    // Moves a child of parent from one row to another (the caller moves the data).
    void MoveRow(TNode *parent, int from, int to)
    {
        auto &list = parent ? parent->Children : m_roots;
        const int n = int(list.size());
        if (from < 0 || from >= n || to < 0 || to >= n || from == to)
            return;
        const QModelIndex p = IndexOf(parent);
        if (!beginMoveRows(p, from, from, p, to > from ? to + 1 : to))
            return;
        auto node = std::move(list[size_t(from)]);
        list.erase(list.begin() + from);
        list.insert(list.begin() + to, std::move(node));
        endMoveRows();
    }
    // Every shown text or mark may have changed.
    void Refresh()
    {
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            const int rows = rowCount(parent);
            if (rows == 0)
                return;
            emit dataChanged(index(0, 0, parent), index(rows - 1, m_columns - 1, parent));
            for (int r = 0; r < rows; ++r)
                walk(index(r, 0, parent));
        };
        walk({});
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        const auto &list = ChildrenOf(NodeOf(parent));
        if (row < 0 || row >= int(list.size()) || column < 0 || column >= m_columns)
            return {};
        return createIndex(row, column, list[size_t(row)].get());
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        const TNode *node = NodeOf(child);
        return node && node->Parent ? IndexOf(node->Parent) : QModelIndex();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid() && parent.column() != 0)
            return 0;
        return int(ChildrenOf(NodeOf(parent)).size());
    }
    int columnCount(const QModelIndex & = {}) const override { return m_columns; }
    // Rows move inside the tree only; the view hands each drop to the page.
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

protected:
    const std::vector<std::unique_ptr<TNode>> &ChildrenOf(const TNode *node) const
    {
        return node ? node->Children : m_roots;
    }

    std::vector<std::unique_ptr<TNode>> m_roots;

private:
    int m_columns;
};
