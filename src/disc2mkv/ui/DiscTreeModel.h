#pragma once
// What the disc pages' tree models share: nodes owned by their parent (the top ones by the
// model), rows found by pointer, the removing, moving and redrawing of rows, the four columns
// with their headers, and the check box clicks, reported and left to the page. A node type has
// `Parent` and `Children`; the pages' models add their nodes' texts, marks and edits.
#include "base/Texts.h"
#include "disc2mkv/DiscShared.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

// The columns of both trees: the node's name with its check box, its details, the language
// and the batch mark.
struct TDiscTreeColumns
{
    enum { ColName, ColDetail, ColLanguage, ColBatch, ColumnCount };
};

template <class TNode>
class TDiscTreeModel : public QAbstractItemModel, public TDiscTreeColumns
{
public:
    // nameHeader: the component text over the name column.
    TDiscTreeModel(int nameHeader, QObject *parent) : QAbstractItemModel(parent), m_nameHeader(nameHeader) {}
    TDiscEditMode Mode() const { return m_mode; }
    // A click on a node's check box (name column) or its batch mark: the page decides.
    std::function<void(TNode *)> CheckClicked;
    std::function<void(TNode *)> BatchClicked;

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
    // Redraws one node's row.
    void RefreshNode(const TNode *node)
    {
        const QModelIndex first = IndexOf(node, 0);
        if (first.isValid())
            emit dataChanged(first, IndexOf(node, ColumnCount - 1));
    }
    // Every shown text or mark may have changed.
    void Refresh()
    {
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            const int rows = rowCount(parent);
            if (rows == 0)
                return;
            emit dataChanged(index(0, 0, parent), index(rows - 1, ColumnCount - 1, parent));
            for (int r = 0; r < rows; ++r)
                walk(index(r, 0, parent));
        };
        walk({});
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        const auto &list = ChildrenOf(NodeOf(parent));
        if (row < 0 || row >= int(list.size()) || column < 0 || column >= ColumnCount)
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
    int columnCount(const QModelIndex & = {}) const override { return ColumnCount; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case ColName: return LangComponentText(m_nameHeader);
        case ColDetail: return LangComponentText(539);
        case ColLanguage: return OwnText(QStringLiteral("Lng"));
        case ColBatch: return OwnText(QStringLiteral("Batch"));
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const TNode *n = NodeOf(index);
        if (!n)
            return Qt::ItemIsDropEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if ((index.column() == ColName && NameCheckable(n)) || (index.column() == ColBatch && BatchMarkShown(n)))
            f |= Qt::ItemIsUserCheckable;
        if (Draggable(n))
            f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        return f;
    }
    // A click on a check box (name column) or the batch mark is reported; the page decides.
    bool setData(const QModelIndex &index, const QVariant &, int role) override
    {
        TNode *n = NodeOf(index);
        if (!n || role != Qt::CheckStateRole)
            return false;
        const auto &clicked = index.column() == ColName ? CheckClicked : BatchClicked;
        if ((index.column() == ColName || index.column() == ColBatch) && clicked)
            clicked(n);
        // The page changed the data (or refused); every mark is read again.
        emit dataChanged(this->index(index.row(), 0, index.parent()), this->index(index.row(), ColumnCount - 1, index.parent()));
        return true;
    }
    // Rows move inside the tree only; the view hands each drop to the page.
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

protected:
    virtual bool NameCheckable(const TNode *node) const = 0;
    // The batch mark shows (in batch mode) for the node.
    virtual bool BatchMarkShown(const TNode *node) const = 0;
    virtual bool Draggable(const TNode *node) const = 0;

    const std::vector<std::unique_ptr<TNode>> &ChildrenOf(const TNode *node) const
    {
        return node ? node->Children : m_roots;
    }
    // Replaces the children of parent by count new ones, made by make(i).
    void ReplaceChildren(TNode *parent, int count, const std::function<std::unique_ptr<TNode>(int)> &make)
    {
        const QModelIndex index = IndexOf(parent);
        if (!parent->Children.empty()) {
            beginRemoveRows(index, 0, int(parent->Children.size()) - 1);
            parent->Children.clear();
            endRemoveRows();
        }
        if (count <= 0)
            return;
        beginInsertRows(index, 0, count - 1);
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<TNode> n = make(i);
            n->Parent = parent;
            parent->Children.push_back(std::move(n));
        }
        endInsertRows();
    }
    // Puts a new child of parent at row; answers it.
    TNode *InsertChild(TNode *parent, int row, std::unique_ptr<TNode> node)
    {
        TNode *raw = node.get();
        node->Parent = parent;
        beginInsertRows(IndexOf(parent), row, row);
        parent->Children.insert(parent->Children.begin() + row, std::move(node));
        endInsertRows();
        return raw;
    }

    std::vector<std::unique_ptr<TNode>> m_roots;
    TDiscEditMode m_mode = demBatch;

private:
    int m_nameHeader;
};
