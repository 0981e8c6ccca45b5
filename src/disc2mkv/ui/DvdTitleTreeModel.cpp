/*
 * Builds the title tree of a DVD scan and answers what a view shows in its cells. Fill makes one
 * root per IFO with its titles, and in batch mode its menus, as children; track nodes come later,
 * through FillTrackNodes or InsertTrackNode. The nodes hold plain pointers into the scan and data
 * reads through them at each call, so a changed flag needs no refill, but the tree must be emptied
 * or refilled before the scan objects go away.
 */
#include "disc2mkv/ui/DvdTitleTreeModel.h"

#include "base/Texts.h"
#include "disc2mkv/DvdPageRules.h"

#include <functional>

// A track node answers for the title or menu it belongs to, not for its own selection; data reads
// the track's own flag for its check box.
bool TDvdNode::ItemChecked() const
{
    if (Kind == nkTitle || (Kind == nkTrack && Title))
        return Title && Title->Selected;
    if (Kind == nkMenu || (Kind == nkTrack && Menu))
        return Menu && Menu->Selected;
    return false;
}

TDataTrackList *TDvdNode::ItemTracks() const
{
    if (Title)
        return &Title->Tracks;
    if (Menu)
        return &Menu->Tracks;
    return nullptr;
}

TDvdTitleTreeModel::TDvdTitleTreeModel(QObject *parent) : TDiscTreeModel(240, parent) {}
TDvdTitleTreeModel::~TDvdTitleTreeModel() = default;

void TDvdTitleTreeModel::Fill(TDVD2mkv *dvd, TDiscEditMode mode, bool withMenus)
{
    // The reset brackets the whole rebuild because clearing m_roots frees the nodes: indexes and
    // TDvdNode pointers taken before Fill are invalid afterwards. A null dvd leaves an empty tree.
    beginResetModel();
    m_roots.clear();
    m_mode = mode;
    if (dvd) {
        for (TIFO_Data *ifo : dvd->IFOs) {
            // Multi mode lists an IFO only from two titles up; one with a single title gets no
            // root.
            if (mode == demMulti && ifo->Titles.Count() < 2)
                continue;
            auto root = std::make_unique<TDvdNode>();
            root->Kind = TDvdNode::nkIFO;
            root->IFO = ifo;
            auto add = [&root, ifo](TDvdNode::TKind kind, TTitle_Data *title, TMenu_Data *menu) {
                auto n = std::make_unique<TDvdNode>();
                n->Kind = kind;
                n->IFO = ifo;
                n->Title = title;
                n->Menu = menu;
                // The raw parent pointer stays good when root moves into m_roots, since moving the
                // unique_ptr does not move the node itself.
                n->Parent = root.get();
                root->Children.push_back(std::move(n));
            };
            for (TTitle_Data *title : ifo->Titles)
                add(TDvdNode::nkTitle, title, nullptr);
            if (mode == demMulti && root->Children.size() < 2)
                continue;
            if (mode == demBatch && withMenus)
                for (TMenu_Data *menu : ifo->MenuList)
                    add(TDvdNode::nkMenu, nullptr, menu);
            // An IFO that yielded no titles or menus is left out, so no root is ever without
            // children after Fill.
            if (!root->Children.empty())
                m_roots.push_back(std::move(root));
        }
    }
    endResetModel();
}

namespace {

std::unique_ptr<TDvdNode> TrackNode(const TDvdNode *item, TDataTrack *track)
{
    auto n = std::make_unique<TDvdNode>();
    n->Kind = TDvdNode::nkTrack;
    // Title and Menu are copied from the item so that ItemChecked and ItemTracks work on the track
    // node as well.
    n->IFO = item->IFO;
    n->Title = item->Title;
    n->Menu = item->Menu;
    n->Track = track;
    return n;
}

} // namespace

void TDvdTitleTreeModel::FillTrackNodes(TDvdNode *item)
{
    if (!item || !item->IsItem())
        return;
    TDataTrackList *tracks = item->ItemTracks();
    // Row i stands for track i of the list; an item without a list gets zero rows, which drops its
    // old track nodes.
    ReplaceChildren(item, tracks ? tracks->Count() : 0, [item, tracks](int i) { return TrackNode(item, tracks->At(i)); });
}

void TDvdTitleTreeModel::InsertTrackNode(TDvdNode *item, int row, TDataTrack *track)
{
    // A row equal to the child count is allowed and appends: with 3 tracks, rows 0 to 3 pass and 4
    // is ignored. Only the tree changes here, not the item's track list.
    if (!item || !item->IsItem() || row < 0 || row > int(item->Children.size()))
        return;
    InsertChild(item, row, TrackNode(item, track));
}

// Compares addresses, and finds a track only once its item's track nodes have been made; otherwise
// the answer is null.
TDvdNode *TDvdTitleTreeModel::FindTrackNode(const TDataTrack *track) const
{
    for (const auto &root : m_roots)
        for (const auto &item : root->Children)
            for (const auto &t : item->Children)
                if (t->Track == track)
                    return t.get();
    return nullptr;
}

QVariant TDvdTitleTreeModel::data(const QModelIndex &index, int role) const
{
    const TDvdNode *n = NodeOf(index);
    if (!n)
        return {};
    const int col = index.column();
    if (role == Qt::DisplayRole) {
        switch (n->Kind) {
        case TDvdNode::nkIFO:
            return col == ColName ? QStringLiteral("IFO ") + n->IFO->VtsNumber : QVariant();
        case TDvdNode::nkTitle:
            if (col == ColName)
                return LangComponentText(240) + QLatin1Char(' ') + QString::number(n->Title->TitleNumber);
            if (col == ColDetail)
                return DvdItemDetailText(n->Title->ProgramChain, n->Title->Angle);
            return {};
        case TDvdNode::nkMenu:
            if (col == ColName)
                return LangComponentText(513) + QLatin1Char(' ') + QString::number(n->Menu->LanguageUnit)
                       + QLatin1Char('.') + QString::number(n->Menu->MenuNumber);
            if (col == ColDetail)
                return DvdItemDetailText(n->Menu->ProgramChain, 0);
            return {};
        case TDvdNode::nkTrack:
            if (col == ColName)
                return LangComponentText(n->Track->Kind == dtkVideo ? 549 : n->Track->Kind == dtkAudio ? 550 : 384);
            if (col == ColDetail)
                return DvdTrackDetailText(*n->Track);
            if (col == ColLanguage)
                return n->Track->LanguageCode;
            return {};
        }
    }
    if (role == Qt::CheckStateRole) {
        if (col == ColName) {
            if (n->IsItem())
                return n->ItemChecked() ? Qt::Checked : Qt::Unchecked;
            if (n->Kind == TDvdNode::nkTrack) {
                // Only audio and subtitle tracks have their flag read here, so a video track
                // always shows as checked.
                bool on = true;
                if (n->Track->Kind == dtkAudio)
                    on = static_cast<TDataAudio *>(n->Track)->Selected;
                else if (n->Track->Kind == dtkSubPic)
                    on = static_cast<TDataSubPic *>(n->Track)->Selected;
                return on ? Qt::Checked : Qt::Unchecked;
            }
        }
        if (col == ColBatch && BatchMarkShown(n)) {
            // BatchMarkShown has required ItemChecked, which is false without a title or menu, so
            // one of the two pointers is set here.
            const bool ready = n->Title ? n->Title->ReadyForBatch : n->Menu->ReadyForBatch;
            return ready ? Qt::Checked : Qt::Unchecked;
        }
    }
    return {};
}

bool TDvdTitleTreeModel::BatchMarkShown(const TDvdNode *n) const
{
    // The batch mark appears only on a checked title or menu; unchecking the item hides the mark
    // but leaves ReadyForBatch as it was.
    return m_mode == demBatch && n->IsItem() && n->ItemChecked();
}

bool TDvdTitleTreeModel::Draggable(const TDvdNode *n) const
{
    // The decision is DvdCanDrag's, from the mode of the last Fill, the node's kind and its
    // current row; a node without an IFO counts as not yet demuxed.
    return DvdCanDrag(m_mode, n->Kind == TDvdNode::nkTrack, n->Kind == TDvdNode::nkTitle, RowOf(n),
                      n->IFO && n->IFO->MultiDemuxed);
}
