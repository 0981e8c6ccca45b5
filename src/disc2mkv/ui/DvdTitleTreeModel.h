#pragma once
// The DVD page's title tree over the scan: IFO nodes, their titles and menus, and the demuxed
// tracks of a title or menu. Each node points at the scan's own objects; the check marks, ready
// marks, names and languages shown are read from them. Clicks on check boxes are not applied
// here: the model reports them and the page decides (the rules differ by mode).
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/DvdTitleData.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

struct TDvdNode
{
    enum TKind { nkIFO, nkTitle, nkMenu, nkTrack };
    TKind Kind = nkIFO;
    TIFO_Data *IFO = nullptr;
    TTitle_Data *Title = nullptr;
    TMenu_Data *Menu = nullptr;
    TDataTrack *Track = nullptr;
    TDvdNode *Parent = nullptr;
    std::vector<std::unique_ptr<TDvdNode>> Children;

    bool IsItem() const { return Kind == nkTitle || Kind == nkMenu; }
    // The item's (or the track's item's) checked state.
    bool ItemChecked() const;
    TDataTrackList *ItemTracks() const;
};

class TDvdTitleTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum { ColName, ColDetail, ColLanguage, ColBatch, ColumnCount };

    explicit TDvdTitleTreeModel(QObject *parent = nullptr);
    ~TDvdTitleTreeModel() override;

    // Rebuilds the IFO, title and menu nodes of a scan (none: empty tree).
    void Fill(TDVD2mkv *dvd, TDiscEditMode mode, bool withMenus);
    void Clear() { Fill(nullptr, m_mode, false); }
    // Child nodes for the tracks of a title or menu node (replacing any).
    void FillTrackNodes(TDvdNode *item);
    void RemoveNode(TDvdNode *node);
    // Moves a child of parent from one row to another (the data are moved by the caller).
    void MoveRow(TDvdNode *parent, int from, int to);
    // Inserts a track node at row under an item node.
    void InsertTrackNode(TDvdNode *item, int row, TDataTrack *track);
    // Every shown text or mark may have changed.
    void Refresh();

    TDvdNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TDvdNode *node, int column = 0) const;
    int RootCount() const { return int(m_roots.size()); }
    TDvdNode *Root(int i) const { return m_roots[size_t(i)].get(); }
    // The node showing this track (none when gone).
    TDvdNode *FindTrackNode(const TDataTrack *track) const;
    // Still part of the tree (a node handed out earlier may have gone).
    bool Contains(const TDvdNode *node) const;
    TDiscEditMode Mode() const { return m_mode; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    int RowOf(const TDvdNode *node) const;

signals:
    // A click on a check box (column 0) or the ready mark (column 3).
    void CheckClicked(TDvdNode *node);
    void BatchClicked(TDvdNode *node);

private:
    const std::vector<std::unique_ptr<TDvdNode>> &ChildrenOf(const TDvdNode *node) const;

    std::vector<std::unique_ptr<TDvdNode>> m_roots;
    TDiscEditMode m_mode = demBatch;
};
