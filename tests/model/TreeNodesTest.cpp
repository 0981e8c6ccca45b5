#include "model/TreeNodes.h"

#include <QAbstractItemModel>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The smallest tree model: the tree views of the editors hang editions at the top level
// (below the invisible root) and chapters below them.
class TTinyTree : public QAbstractItemModel
{
public:
    struct Node
    {
        Node *parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node *Add(Node *parent)
    {
        Node *owner = parent ? parent : &m_root;
        auto node = std::make_unique<Node>();
        node->parent = owner;
        node->row = int(owner->children.size());
        owner->children.push_back(std::move(node));
        return owner->children.back().get();
    }

    QModelIndex IndexOf(Node *node) const
    {
        return node == &m_root ? QModelIndex() : createIndex(node->row, 0, node);
    }

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        const Node *owner = parent.isValid() ? static_cast<Node *>(parent.internalPointer()) : &m_root;
        if (column != 0 || row < 0 || row >= int(owner->children.size()))
            return {};
        return createIndex(row, 0, owner->children[size_t(row)].get());
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid())
            return {};
        Node *up = static_cast<Node *>(child.internalPointer())->parent;
        return IndexOf(up);
    }
    int rowCount(const QModelIndex &parent) const override
    {
        const Node *owner = parent.isValid() ? static_cast<Node *>(parent.internalPointer()) : &m_root;
        return int(owner->children.size());
    }
    int columnCount(const QModelIndex &) const override { return 1; }
    QVariant data(const QModelIndex &, int) const override { return {}; }

private:
    Node m_root;
};

} // namespace

// The editors refuse to drop or paste an element into its own descendants with this check;
// a top-level node (an edition) and the node itself are never reported as ancestors.
TEST(NodeHasAncestor, WalksUpBelowTheTopLevelOnly)
{
    TTinyTree tree;
    auto *edition = tree.Add(nullptr);
    auto *chapter = tree.Add(edition);
    auto *nested = tree.Add(chapter);
    auto *deepest = tree.Add(nested);
    auto *otherEdition = tree.Add(nullptr);
    auto *otherChapter = tree.Add(otherEdition);
    const auto at = [&](TTinyTree::Node *n) { return tree.IndexOf(n); };

    EXPECT_TRUE(NodeHasAncestor(at(deepest), at(nested)));
    EXPECT_TRUE(NodeHasAncestor(at(deepest), at(chapter)));
    EXPECT_TRUE(NodeHasAncestor(at(nested), at(chapter)));

    EXPECT_FALSE(NodeHasAncestor(at(deepest), at(edition))); // top-level ancestor
    EXPECT_FALSE(NodeHasAncestor(at(chapter), at(edition)));
    EXPECT_FALSE(NodeHasAncestor(at(deepest), at(deepest))); // the node itself
    EXPECT_FALSE(NodeHasAncestor(at(chapter), at(nested)));  // a descendant
    EXPECT_FALSE(NodeHasAncestor(at(deepest), at(otherChapter)));
    EXPECT_FALSE(NodeHasAncestor(at(edition), at(otherEdition)));
    EXPECT_FALSE(NodeHasAncestor(QModelIndex(), at(chapter)));
    EXPECT_FALSE(NodeHasAncestor(at(deepest), QModelIndex()));
}
