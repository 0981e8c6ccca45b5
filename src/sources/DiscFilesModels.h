#pragma once
// Item models over the disc-file lists: the Blu-ray playlists as a three-column list and the DVD
// title sets as a tree with their titles as children. They read TDisc_Files directly; Refresh
// after every rebuild of its rows.
#include <QAbstractItemModel>
#include <QAbstractTableModel>

class TDisc_Files;

// Sort role: numbers for the chapter column, the texts elsewhere.
inline constexpr int DiscSortRole = Qt::UserRole + 1;

// The header of a column of either model: the name column's own caption, then length and chapters.
QVariant DiscFilesHeader(int section, int nameCaption);

// What both models share: the lists they read and the headers with their own name column.
template <class Model>
class TDiscFilesModel : public Model
{
public:
    // The lists may be made after the model; every refresh takes the current ones.
    void Refresh(const TDisc_Files *files)
    {
        this->beginResetModel();
        m_files = files;
        this->endResetModel();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return DiscFilesHeader(section, m_nameCaption);
    }

protected:
    TDiscFilesModel(const TDisc_Files *files, int nameCaption, QObject *parent)
        : Model(parent), m_files(files), m_nameCaption(nameCaption)
    {
    }

    const TDisc_Files *m_files;

private:
    int m_nameCaption;
};

class TBlurayListModel : public TDiscFilesModel<QAbstractTableModel>
{
    Q_OBJECT
public:
    explicit TBlurayListModel(const TDisc_Files *files, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
};

class TDVDTreeModel : public TDiscFilesModel<QAbstractItemModel>
{
    Q_OBJECT
public:
    explicit TDVDTreeModel(const TDisc_Files *files, QObject *parent = nullptr);
    // Title-set node i and its title t (-1 for the node itself) of an index.
    static int IfoOf(const QModelIndex &index);
    static int TitleOf(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
};
