/*
 * Answers the column count and the horizontal titles from a single list, so the number of titles
 * fixes the number of columns; rowCount and data are left to the deriving class.
 */
#pragma once
// A flat table model whose column titles the caption pass may replace.
#include <QAbstractTableModel>
#include <QStringList>

class TTitledTableModel : public QAbstractTableModel
{
public:
    explicit TTitledTableModel(QStringList titles, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_titles(std::move(titles)) {}

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
            return m_titles.at(section);
        // Other roles and the vertical header go to Qt's default, which numbers the rows from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override
    {
        // Display role is taken as well as edit role, because both mean the one stored title. A
        // section outside the list is refused, so a title can be replaced but no column added.
        if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0
            || section >= m_titles.size())
            return false;
        m_titles[section] = value.toString();
        emit headerDataChanged(orientation, section, section);
        return true;
    }
    // After the data changed outside the model.
    void Refresh()
    {
        // A reset also covers a changed row count, at the price that views lose their selection
        // and current cell.
        beginResetModel();
        endResetModel();
    }

private:
    QStringList m_titles;
};
