#pragma once
// Item models over the disc-file lists: the Blu-ray playlists as a three-column list and the DVD
// title sets as a tree with their titles as children. They read TDisc_Files directly; Refresh
// after every rebuild of its rows.
#include <QAbstractItemModel>
#include <QAbstractTableModel>

class TDisc_Files;

// Sort role: numbers for the chapter column, the texts elsewhere.
inline constexpr int DiscSortRole = Qt::UserRole + 1;

class TBlurayListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TBlurayListModel(const TDisc_Files *files, QObject *parent = nullptr);
    // The lists may be made after the model; every refresh takes the current ones.
    void Refresh(const TDisc_Files *files);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TDisc_Files *m_files;
};

class TDVDTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TDVDTreeModel(const TDisc_Files *files, QObject *parent = nullptr);
    void Refresh(const TDisc_Files *files);
    // Title-set node i and its title t (-1 for the node itself) of an index.
    static int IfoOf(const QModelIndex &index);
    static int TitleOf(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TDisc_Files *m_files;
};
