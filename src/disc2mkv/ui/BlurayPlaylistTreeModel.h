#pragma once
// The Blu-ray page's playlist tree over the disc object: one root per playlist in the disc's
// order, the prepared tracks of a playlist below it. Nodes point at the disc's own entries;
// marks and texts are read from them. Clicks on marks are reported, the page decides.
#include "disc2mkv/BlurayPlaylistData.h"
#include "disc2mkv/DiscShared.h"

#include <QAbstractItemModel>
#include <QPointer>

#include <memory>
#include <vector>

struct TBDNode
{
    Tmpls_Data *Playlist = nullptr;
    TTrack_Data *Track = nullptr; // none for a playlist node
    TBDNode *Parent = nullptr;
    QString MainText; // a track node's description as shown
    // The audio conversion writing this node's track, while it runs.
    QPointer<QObject> Running;
    std::vector<std::unique_ptr<TBDNode>> Children;

    bool IsPlaylist() const { return Track == nullptr; }
};

class TBlurayPlaylistTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum { ColName, ColInfo, ColLanguage, ColBatch, ColumnCount };

    explicit TBlurayPlaylistTreeModel(QObject *parent = nullptr);
    ~TBlurayPlaylistTreeModel() override;

    void Fill(TBD2mkv *disc, TDiscEditMode mode);
    void Clear() { Fill(nullptr, m_mode); }
    // Child nodes for the tracks of a playlist node (replacing any).
    void FillTrackNodes(TBDNode *playlist);
    void RemoveNode(TBDNode *node);
    // A node for a track already in the playlist's list, at row among the playlist node's
    // children (-1: last).
    TBDNode *InsertTrackNode(TBDNode *playlist, int row, TTrack_Data *track, const QString &mainText);
    // Redraws one node's row.
    void RefreshNode(const TBDNode *node);
    // Moves a node among its siblings (the caller moves the data).
    void MoveRow(TBDNode *parent, int from, int to);
    void Refresh();
    // Merged multi-edition output: the segment map heading changes.
    void SetMerged(bool merged) { m_merged = merged; }

    TBDNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TBDNode *node, int column = 0) const;
    int RowOf(const TBDNode *node) const;
    int RootCount() const { return int(m_roots.size()); }
    TBDNode *Root(int i) const { return m_roots[size_t(i)].get(); }
    TBDNode *PlaylistNode(const Tmpls_Data *playlist) const;
    bool Contains(const TBDNode *node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // Rows move inside the tree only; the view hands each drop to the page.
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

signals:
    void CheckClicked(TBDNode *node);
    void BatchClicked(TBDNode *node);

private:
    const std::vector<std::unique_ptr<TBDNode>> &ChildrenOf(const TBDNode *node) const;

    std::vector<std::unique_ptr<TBDNode>> m_roots;
    TDiscEditMode m_mode = demBatch;
    bool m_merged = false;
};

// The cover list: one row per cover of the disc, the use flag as check mark.
class TBlurayCoverModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void Fill(TBD2mkv *disc);
    TCover *CoverAt(int row) const;
    void Toggle(int row);
    // Moves a cover (list and rows); false when refused.
    bool Move(int from, int to);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    TBD2mkv *m_disc = nullptr;
};
