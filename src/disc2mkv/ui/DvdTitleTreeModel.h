#pragma once
// The DVD page's title tree over the scan: IFO nodes, their titles and menus, and the demuxed
// tracks of a title or menu. Each node points at the scan's own objects; the check marks, ready
// marks, names and languages shown are read from them. Clicks on check boxes are not applied
// here: the model reports them and the page decides (the rules differ by mode).
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/ui/DiscTreeModel.h"
#include "disc2mkv/DvdTitleData.h"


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

class TDvdTitleTreeModel : public TDiscTreeModel<TDvdNode>
{
    Q_OBJECT
public:
    explicit TDvdTitleTreeModel(QObject *parent = nullptr);
    ~TDvdTitleTreeModel() override;

    // Rebuilds the IFO, title and menu nodes of a scan (none: empty tree).
    void Fill(TDVD2mkv *dvd, TDiscEditMode mode, bool withMenus);
    void Clear() { Fill(nullptr, m_mode, false); }
    // Child nodes for the tracks of a title or menu node (replacing any).
    void FillTrackNodes(TDvdNode *item);
    // Inserts a track node at row under an item node.
    void InsertTrackNode(TDvdNode *item, int row, TDataTrack *track);

    // The node showing this track (none when gone).
    TDvdNode *FindTrackNode(const TDataTrack *track) const;

    QVariant data(const QModelIndex &index, int role) const override;

protected:
    bool NameCheckable(const TDvdNode *node) const override { return node->Kind != TDvdNode::nkIFO; }
    bool BatchMarkShown(const TDvdNode *node) const override;
    bool Draggable(const TDvdNode *node) const override;
};
