/*
 * Serves the rows kept in TDisc_Files to Qt views without copying them: a flat table for the
 * playlists and a two-level tree for the title sets. The tree keeps no node objects; the internal
 * id of an index alone tells a title set from a title and leads back to the parent. Since each
 * call reads the current lists, a rebuild of them has to be followed by Refresh before a view uses
 * old indexes again.
 */
#include "DiscFilesModels.h"

#include "base/Texts.h"
#include "sources/DiscFiles.h"

QVariant DiscFilesHeader(int section, int nameCaption)
{
    switch (section) {
    case 0: return LangComponentText(nameCaption);
    case 1: return LangComponentText(217);
    case 2: return LangComponentText(18);
    default: return {};
    }
}

TBlurayListModel::TBlurayListModel(const TDisc_Files *files, QObject *parent) : TDiscFilesModel(files, 214, parent)
{
}

int TBlurayListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_files ? 0 : int(m_files->BlurayRows.size());
}

int TBlurayListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TBlurayListModel::data(const QModelIndex &index, int role) const
{
    // The row test catches an index that outlived a rebuild to fewer rows, which at() must not be
    // given.
    if (!index.isValid() || !m_files || index.row() >= m_files->BlurayRows.size())
        return {};
    const TDisk_FileData &row = m_files->BlurayRows.at(index.row());
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // A number here makes 9 sort before 10; as texts "10" would come first.
    if (role == DiscSortRole && index.column() == 2)
        return row.ChaptersText.toInt();
    // The other columns, the length among them, hand the sort role their display text, so they
    // sort as strings.
    if (role != Qt::DisplayRole && role != DiscSortRole)
        return {};
    switch (index.column()) {
    case 0: return row.Name;
    case 1: return row.DurationText;
    case 2: return row.ChaptersText;
    default: return {};
    }
}

// ---- DVD -----------------------------------------------------------------------------------------

// Title-set nodes carry id 0, titles the number of their title set plus one.
TDVDTreeModel::TDVDTreeModel(const TDisc_Files *files, QObject *parent) : TDiscFilesModel(files, 239, parent)
{
}

int TDVDTreeModel::IfoOf(const QModelIndex &index)
{
    if (!index.isValid())
        return -1;
    // Id 3 means a title of the set in row 2, while id 0 means the index's own row is the set.
    return index.internalId() == 0 ? index.row() : int(index.internalId()) - 1;
}

int TDVDTreeModel::TitleOf(const QModelIndex &index)
{
    return index.isValid() && index.internalId() != 0 ? index.row() : -1;
}

QModelIndex TDVDTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex asks rowCount and columnCount, so a title, which has no rows, never gets children
    // here.
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    // The plus one keeps titles of the set in row 0 apart from the title sets themselves.
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TDVDTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Parents are given in column 0, the only column under which rowCount reports children.
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int TDVDTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!m_files)
        return 0;
    if (!parent.isValid())
        return m_files->DVDTree.Count();
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    const TIFOData *ifo = m_files->DVDTree.GetIFO(parent.row());
    return ifo ? ifo->Titles.Count() : 0;
}

int TDVDTreeModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant TDVDTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_files)
        return {};
    const TIFOData *ifo = m_files->DVDTree.GetIFO(IfoOf(index));
    if (!ifo)
        return {};
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    const int t = TitleOf(index);
    if (t < 0) {
        // A title set shows its file name in the first column only.
        if ((role == Qt::DisplayRole || role == DiscSortRole) && index.column() == 0)
            return ifo->Caption;
        return {};
    }
    const TTitleData *title = ifo->GetTitle(t);
    if (!title)
        return {};
    if (role == DiscSortRole && index.column() == 2)
        return title->ChaptersText.toInt();
    // Sorting titles by the first column follows the chain index, not the spelling of the caption.
    if (role == DiscSortRole && index.column() == 0)
        return title->PgcIndex;
    if (role != Qt::DisplayRole && role != DiscSortRole)
        return {};
    switch (index.column()) {
    case 0: return title->Caption;
    case 1: return title->DurationText;
    case 2: return title->ChaptersText;
    default: return {};
    }
}
