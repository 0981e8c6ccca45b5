/*
 * Two item models shown over one disc object: a two-level tree of playlists with their tracks, and
 * a flat list of covers. Fill puts one root per playlist into the tree, and FillTrackNodes or
 * InsertTrackNode add the track rows later. Nodes hold plain pointers to the disc's playlists and
 * tracks, and data() reads through them on every call, so a changed entry needs only a repaint,
 * while a removed entry must lose its node first. The cover model keeps no rows of its own and
 * answers from the disc's cover list.
 */
#include "disc2mkv/ui/BlurayPlaylistTreeModel.h"

#include "base/Texts.h"
#include "disc2mkv/BlurayPageRules.h"
#include "disc2mkv/BlurayTrackEdits.h"

#include <QIcon>

#include <functional>

TBlurayPlaylistTreeModel::TBlurayPlaylistTreeModel(QObject *parent) : TDiscTreeModel(640, parent) {}
TBlurayPlaylistTreeModel::~TBlurayPlaylistTreeModel() = default;

void TBlurayPlaylistTreeModel::Fill(TBD2mkv *disc, TDiscEditMode mode)
{
    beginResetModel();
    m_roots.clear();
    m_mode = mode;
    // The merged state does not survive a refill, so SetMerged has to be called after Fill, not
    // before it.
    m_merged = false;
    if (disc)
        for (Tmpls_Data *p : disc->Playlists) {
            auto n = std::make_unique<TBDNode>();
            n->Playlist = p;
            m_roots.push_back(std::move(n));
        }
    endResetModel();
}

namespace {

std::unique_ptr<TBDNode> TrackNode(Tmpls_Data *playlist, TTrack_Data *track, const QString &mainText)
{
    auto c = std::make_unique<TBDNode>();
    c->Playlist = playlist;
    c->Track = track;
    c->MainText = mainText;
    return c;
}

} // namespace

void TBlurayPlaylistTreeModel::FillTrackNodes(TBDNode *node)
{
    if (!node || !node->IsPlaylist())
        return;
    Tmpls_Data *p = node->Playlist;
    // Child i stands for track i, so right after this call tree rows and list indexes agree. Later
    // inserts and moves must change both sides to keep it so.
    ReplaceChildren(node, p->Tracks.Count(), [p](int i) {
        TTrack_Data *t = p->Tracks.At(i);
        return TrackNode(p, t, BDTrackMainText(*t));
    });
}

TBDNode *TBlurayPlaylistTreeModel::InsertTrackNode(TBDNode *playlist, int row, TTrack_Data *track,
                                                  const QString &mainText)
{
    if (!playlist || !playlist->IsPlaylist() || !track)
        return nullptr;
    const int count = int(playlist->Children.size());
    // Any row outside 0 to count means the end: with three children, both -1 and 7 become row 3.
    // Only the tree changes here; the track must already be in the playlist's list.
    if (row < 0 || row > count)
        row = count;
    return InsertChild(playlist, row, TrackNode(playlist->Playlist, track, mainText));
}

TBDNode *TBlurayPlaylistTreeModel::PlaylistNode(const Tmpls_Data *playlist) const
{
    // Compares addresses without reading the playlist, so a pointer whose playlist has left the
    // tree just gives null.
    for (const auto &r : m_roots)
        if (r->Playlist == playlist)
            return r.get();
    return nullptr;
}

QVariant TBlurayPlaylistTreeModel::data(const QModelIndex &index, int role) const
{
    const TBDNode *n = NodeOf(index);
    if (!n)
        return {};
    const int col = index.column();
    if (role == Qt::DisplayRole) {
        if (n->IsPlaylist()) {
            if (col == ColName)
                return BDPlaylistNameText(*n->Playlist);
            if (col == ColInfo)
                return BDPlaylistDetailText(*n->Playlist);
            return {};
        }
        if (col == ColName)
            return BDTrackKindText(*n->Track);
        if (col == ColInfo)
            return BDTrackNodeText(*n->Track, n->MainText);
        if (col == ColLanguage)
            return n->Track->Language;
        return {};
    }
    if (role == Qt::DecorationRole && col == ColInfo && !n->IsPlaylist()) {
        switch (n->Track->Kind) {
        case ttyVid:
        case ttyVidExtern: return QIcon::fromTheme(QStringLiteral("video-x-generic"));
        case ttyAud:
        case ttyAudExtern: return QIcon::fromTheme(QStringLiteral("audio-x-generic"));
        default: return QIcon::fromTheme(QStringLiteral("text-x-generic"));
        }
    }
    // The mark of a running conversion; a click on it stops that conversion.
    if (role == Qt::DecorationRole && col == ColBatch && m_mode == demBatch && !n->IsPlaylist() && n->Running)
        return QIcon::fromTheme(QStringLiteral("process-stop"));
    if (role == Qt::CheckStateRole) {
        // One check column serves two flags: Checked for a playlist, Selected for a track.
        if (col == ColName)
            return (n->IsPlaylist() ? n->Playlist->Checked : n->Track->Selected) ? Qt::Checked : Qt::Unchecked;
        if (col == ColBatch && BatchMarkShown(n))
            return n->Playlist->BatchMark ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::ToolTipRole && col == ColInfo && n->IsPlaylist())
        return n->Playlist->ClipText;
    return {};
}

bool TBlurayPlaylistTreeModel::BatchMarkShown(const TBDNode *n) const
{
    return m_mode == demBatch && n->IsPlaylist() && n->Playlist->Checked;
}

bool TBlurayPlaylistTreeModel::Draggable(const TBDNode *n) const
{
    return n->IsPlaylist() ? BDCanDragPlaylists(m_mode, m_merged) : BDCanDragTracks(m_mode, m_merged);
}

// ---------------------------------------------------------------------------------------------

void TBlurayCoverModel::Fill(TBD2mkv *disc)
{
    beginResetModel();
    m_disc = disc;
    endResetModel();
}

TCover *TBlurayCoverModel::CoverAt(int row) const { return m_disc ? m_disc->GetCover(row) : nullptr; }

void TBlurayCoverModel::Toggle(int row)
{
    if (TCover *c = CoverAt(row)) {
        c->Chosen = !c->Chosen;
        // Both columns are reported because the whole row is repainted, not just the check mark.
        emit dataChanged(index(row, 0), index(row, 1));
    }
}

bool TBlurayCoverModel::Move(int from, int to)
{
    if (!m_disc || from == to || !m_disc->Covers.InRange(from) || !m_disc->Covers.InRange(to))
        return false;
    // Qt wants the row before which the moved one lands, counted before the move. Moving 1 to 3
    // therefore passes 4, while moving 3 to 1 passes 1. The list itself may change only between
    // beginMoveRows and endMoveRows.
    if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to))
        return false;
    m_disc->Covers.Move(from, to);
    endMoveRows();
    return true;
}

int TBlurayCoverModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_disc ? 0 : m_disc->Covers.Count();
}

QModelIndex TBlurayCoverModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column > 1)
        return {};
    return createIndex(row, column);
}

QVariant TBlurayCoverModel::data(const QModelIndex &index, int role) const
{
    const TCover *c = CoverAt(index.row());
    if (!c)
        return {};
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return c->Chosen ? Qt::Checked : Qt::Unchecked;
    if (index.column() == 1 && role == Qt::DisplayRole)
        return c->Name;
    if (role == Qt::ToolTipRole)
        return c->Path;
    return {};
}

Qt::ItemFlags TBlurayCoverModel::flags(const QModelIndex &index) const
{
    // Only the empty area between rows accepts drops; a cover row does not, so a drag reorders
    // covers and never lands on one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TBlurayCoverModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    // The value passed in is ignored: the flag is flipped, as a click on the check mark expects.
    if (role != Qt::CheckStateRole || index.column() != 0)
        return false;
    Toggle(index.row());
    return true;
}
