/*
 * Presents a borrowed chapter list as a three-column table and writes typed names and performers
 * straight back into it. Apart from the headers nothing is copied: each read goes to the list,
 * which must therefore stay alive while it is set here. Code that changes the list directly has to
 * call Fill or one of the repaint methods afterwards, or the views keep showing the old state.
 */
#include "ConverterGridModel.h"

TConverterGridModel::TConverterGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void TConverterGridModel::SetList(TSimpleChaps *list)
{
    beginResetModel();
    m_list = list;
    endResetModel();
}

void TConverterGridModel::SetHeaders(const QStringList &headers)
{
    // Padded to three entries so that setHeaderData can assign to a section by index.
    m_headers = headers;
    while (m_headers.size() < 3)
        m_headers << QString();
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

bool TConverterGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 || section > 2)
        return false;
    while (m_headers.size() < 3)
        m_headers << QString();
    m_headers[section] = value.toString();
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

// keepRows is right only while the number of chapters is unchanged, since dataChanged tells a view
// nothing about added or removed rows.
void TConverterGridModel::Fill(bool keepRows)
{
    if (!keepRows) {
        beginResetModel();
        endResetModel();
    } else if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    }
}

void TConverterGridModel::RepaintPerformers()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 2), index(rowCount() - 1, 2));
}

void TConverterGridModel::RepaintNames()
{
    // Without rows the last index would be built from row -1 and be invalid, so nothing is
    // emitted.
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, 1));
}

int TConverterGridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent has no children: the table is flat.
    return parent.isValid() || !m_list ? 0 : m_list->Count();
}

int TConverterGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TConverterGridModel::data(const QModelIndex &index, int role) const
{
    const TChapterData *c = m_list && index.isValid() ? m_list->GetChapter(index.row()) : nullptr;
    if (!c || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    switch (index.column()) {
    case 0: return c->TimeText;
    case 1: return c->Name1;
    case 2: return c->Performer;
    }
    return {};
}

bool TConverterGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TChapterData *c = m_list && index.isValid() && role == Qt::EditRole ? m_list->GetChapter(index.row()) : nullptr;
    if (!c || index.column() == 0)
        return false;
    QString &cell = index.column() == 1 ? c->Name1 : c->Performer;
    // Confirming a cell without changing it counts as success but emits nothing, so it does not
    // register as an edit.
    if (cell == value.toString())
        return true;
    cell = value.toString();
    emit dataChanged(index, index);
    // Emitted from here alone; filling, repainting or replacing the list does not count as an
    // edit.
    emit Edited();
    return true;
}

Qt::ItemFlags TConverterGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Matches setData, which refuses column 0.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() > 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TConverterGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return m_headers.value(section);
}
