#pragma once
// The Blu-ray page's playlist tree over the disc object: one root per playlist in the disc's
// order, the prepared tracks of a playlist below it. Nodes point at the disc's own entries;
// marks and texts are read from them. Clicks on marks are reported, the page decides.
#include "disc2mkv/BlurayPlaylistData.h"
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/ui/DiscTreeModel.h"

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

class TBlurayPlaylistTreeModel : public TDiscTreeModel<TBDNode>
{
    Q_OBJECT
public:
    enum { ColInfo = ColDetail };

    explicit TBlurayPlaylistTreeModel(QObject *parent = nullptr);
    ~TBlurayPlaylistTreeModel() override;

    void Fill(TBD2mkv *disc, TDiscEditMode mode);
    void Clear() { Fill(nullptr, m_mode); }
    // Child nodes for the tracks of a playlist node (replacing any).
    void FillTrackNodes(TBDNode *playlist);
    // A node for a track already in the playlist's list, at row among the playlist node's
    // children (-1: last).
    TBDNode *InsertTrackNode(TBDNode *playlist, int row, TTrack_Data *track, const QString &mainText);
    // Merged multi-edition output: the segment map heading changes.
    void SetMerged(bool merged) { m_merged = merged; }

    TBDNode *PlaylistNode(const Tmpls_Data *playlist) const;

    QVariant data(const QModelIndex &index, int role) const override;

protected:
    bool NameCheckable(const TBDNode *) const override { return true; }
    // The batch mark shows once the tracks are prepared.
    bool BatchMarkShown(const TBDNode *node) const override;
    bool Draggable(const TBDNode *node) const override;

private:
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
