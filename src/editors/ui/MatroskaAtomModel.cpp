/*
 * Answers a view's questions about one atom's two-column list by passing them to the functions in
 * m_columns, and shows no rows while no atom is set.
 */
#include "MatroskaAtomModel.h"

TAtomTableModel::TAtomTableModel(const TAtomColumns &columns, QObject *parent)
    : TAtomListModel(parent), m_columns(columns)
{
}

int TAtomTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_atom ? 0 : m_columns.Rows(*m_atom);
}

QVariant TAtomTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_atom || !index.isValid() || role != Qt::DisplayRole)
        return {};
    return m_columns.Cell(*m_atom, index.row(), index.column());
}

QVariant TAtomTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section 0 takes the first image, other sections the second.
    if (orientation == Qt::Horizontal && role == Qt::DecorationRole && Image) {
        const QIcon icon = Image(m_columns.Icons[section == 0 ? 0 : 1]);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return m_columns.Header(section);
}

void TAtomTableModel::AllChanged()
{
    // An empty list has no last row to name in the signal.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
}
