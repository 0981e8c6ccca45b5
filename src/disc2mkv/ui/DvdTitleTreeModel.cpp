#include "disc2mkv/ui/DvdTitleTreeModel.h"

#include "base/Texts.h"
#include "disc2mkv/DvdPageRules.h"

#include <functional>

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

TDvdTitleTreeModel::TDvdTitleTreeModel(QObject *parent) : TDiscTreeModel(ColumnCount, parent) {}
TDvdTitleTreeModel::~TDvdTitleTreeModel() = default;

void TDvdTitleTreeModel::Fill(TDVD2mkv *dvd, TDiscEditMode mode, bool withMenus)
{
    beginResetModel();
    m_roots.clear();
    m_mode = mode;
    if (dvd) {
        for (TIFO_Data *ifo : dvd->IFOs) {
            if (mode == demMulti && ifo->Titles.Count() < 2)
                continue;
            auto root = std::make_unique<TDvdNode>();
            root->Kind = TDvdNode::nkIFO;
            root->IFO = ifo;
            for (TTitle_Data *title : ifo->Titles) {
                auto n = std::make_unique<TDvdNode>();
                n->Kind = TDvdNode::nkTitle;
                n->IFO = ifo;
                n->Title = title;
                n->Parent = root.get();
                root->Children.push_back(std::move(n));
            }
            if (mode == demMulti && root->Children.size() < 2)
                continue;
            if (mode == demBatch && withMenus)
                for (TMenu_Data *menu : ifo->MenuList) {
                    auto n = std::make_unique<TDvdNode>();
                    n->Kind = TDvdNode::nkMenu;
                    n->IFO = ifo;
                    n->Menu = menu;
                    n->Parent = root.get();
                    root->Children.push_back(std::move(n));
                }
            if (!root->Children.empty())
                m_roots.push_back(std::move(root));
        }
    }
    endResetModel();
}

void TDvdTitleTreeModel::FillTrackNodes(TDvdNode *item)
{
    if (!item || !item->IsItem())
        return;
    const QModelIndex parent = IndexOf(item);
    if (!item->Children.empty()) {
        beginRemoveRows(parent, 0, int(item->Children.size()) - 1);
        item->Children.clear();
        endRemoveRows();
    }
    TDataTrackList *tracks = item->ItemTracks();
    if (!tracks || tracks->IsEmpty())
        return;
    beginInsertRows(parent, 0, tracks->Count() - 1);
    for (TDataTrack *t : *tracks) {
        auto n = std::make_unique<TDvdNode>();
        n->Kind = TDvdNode::nkTrack;
        n->IFO = item->IFO;
        n->Title = item->Title;
        n->Menu = item->Menu;
        n->Track = t;
        n->Parent = item;
        item->Children.push_back(std::move(n));
    }
    endInsertRows();
}

void TDvdTitleTreeModel::InsertTrackNode(TDvdNode *item, int row, TDataTrack *track)
{
    if (!item || !item->IsItem() || row < 0 || row > int(item->Children.size()))
        return;
    beginInsertRows(IndexOf(item), row, row);
    auto n = std::make_unique<TDvdNode>();
    n->Kind = TDvdNode::nkTrack;
    n->IFO = item->IFO;
    n->Title = item->Title;
    n->Menu = item->Menu;
    n->Track = track;
    n->Parent = item;
    item->Children.insert(item->Children.begin() + row, std::move(n));
    endInsertRows();
}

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
                bool on = true;
                if (n->Track->Kind == dtkAudio)
                    on = static_cast<TDataAudio *>(n->Track)->Selected;
                else if (n->Track->Kind == dtkSubPic)
                    on = static_cast<TDataSubPic *>(n->Track)->Selected;
                return on ? Qt::Checked : Qt::Unchecked;
            }
        }
        if (col == ColBatch && m_mode == demBatch && n->IsItem() && n->ItemChecked()) {
            const bool ready = n->Title ? n->Title->ReadyForBatch : n->Menu->ReadyForBatch;
            return ready ? Qt::Checked : Qt::Unchecked;
        }
    }
    return {};
}

QVariant TDvdTitleTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColName: return LangComponentText(240);
    case ColDetail: return LangComponentText(539);
    case ColLanguage: return OwnText(QStringLiteral("Lng"));
    case ColBatch: return OwnText(QStringLiteral("Batch"));
    }
    return {};
}

Qt::ItemFlags TDvdTitleTreeModel::flags(const QModelIndex &index) const
{
    const TDvdNode *n = NodeOf(index);
    if (!n)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColName && n->Kind != TDvdNode::nkIFO)
        f |= Qt::ItemIsUserCheckable;
    if (index.column() == ColBatch && m_mode == demBatch && n->IsItem() && n->ItemChecked())
        f |= Qt::ItemIsUserCheckable;
    if (DvdCanDrag(m_mode, n->Kind == TDvdNode::nkTrack, n->Kind == TDvdNode::nkTitle, RowOf(n),
                   n->IFO && n->IFO->MultiDemuxed))
        f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return f;
}

bool TDvdTitleTreeModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    TDvdNode *n = NodeOf(index);
    if (!n || role != Qt::CheckStateRole)
        return false;
    if (index.column() == ColName)
        emit CheckClicked(n);
    else if (index.column() == ColBatch)
        emit BatchClicked(n);
    // The page changed the data (or refused); every mark is read again.
    emit dataChanged(this->index(index.row(), 0, index.parent()), this->index(index.row(), ColumnCount - 1, index.parent()));
    return true;
}
