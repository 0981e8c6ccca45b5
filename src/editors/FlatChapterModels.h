#pragma once
// Table models over the flat chapter lists of the OGG/OGM and multiAVCHD tabs. The list stays
// the data (the tab owns it); every change that a view must see goes through the model, so
// editor commands and chapter tools change records here and views only follow.
#include "FlatChapters.h"

#include <QAbstractTableModel>

#include <functional>

template <class TList>
class TFlatChapTableModel : public QAbstractTableModel
{
public:
    using ListType = TList;
    using Record = typename TList::Record;
    // The record's list key (quint64), stable while the record lives: for copy buffers and drags.
    static constexpr int KeyRole = Qt::UserRole;

    explicit TFlatChapTableModel(TList &list, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_list(list)
    {
    }

    TList &List() { return m_list; }
    const TList &List() const { return m_list; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_list.Count();
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.row() >= m_list.Count())
            return QVariant();
        if (role == KeyRole)
            return QVariant::fromValue(m_list.KeyAt(index.row()));
        if (role != Qt::DisplayRole)
            return QVariant();
        return CellText(m_list.At(index.row()), index.column());
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Rows may be dragged to another place of the same list (the views move them).
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                                     | Qt::ItemIsDragEnabled
                               : Qt::NoItemFlags;
    }

    // Inserts at index (clamped to 0..Count()); answers the index used. Numbers are left as they
    // are: the caller renumbers from where its command says.
    int InsertRecord(int index, Record record)
    {
        index = qBound(0, index, m_list.Count());
        beginInsertRows(QModelIndex(), index, index);
        m_list.Insert(index, std::move(record));
        endInsertRows();
        return index;
    }
    int AppendRecord(Record record) { return InsertRecord(m_list.Count(), std::move(record)); }
    // Appends in one step (one insert notice for a whole fill); answers the first new index.
    int AppendRecords(std::vector<Record> records)
    {
        const int first = m_list.Count();
        if (records.empty())
            return first;
        beginInsertRows(QModelIndex(), first, first + int(records.size()) - 1);
        m_list.Reserve(first + int(records.size()));
        for (Record &r : records)
            m_list.Append(std::move(r));
        endInsertRows();
        return first;
    }
    bool RemoveRecord(int index)
    {
        if (index < 0 || index >= m_list.Count())
            return false;
        beginRemoveRows(QModelIndex(), index, index);
        m_list.Remove(index);
        endRemoveRows();
        return true;
    }
    // The record at from ends up at index to.
    bool MoveRecord(int from, int to)
    {
        const int n = m_list.Count();
        if (from < 0 || from >= n || to < 0 || to >= n)
            return false;
        if (from == to)
            return true;
        // Qt counts the destination before the move: moving down means "before to + 1".
        if (!beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to))
            return false;
        m_list.Move(from, to);
        endMoveRows();
        return true;
    }
    // Replaces every field of one record (the key stays).
    bool SetRecord(int index, Record record)
    {
        Record *r = m_list.Get(index);
        if (!r)
            return false;
        *r = std::move(record);
        emit dataChanged(this->index(index, 0), this->index(index, columnCount() - 1));
        return true;
    }
    void Renumber(int from = 0)
    {
        from = qMax(0, from);
        if (from >= m_list.Count())
            return;
        m_list.Renumber(from);
        emit dataChanged(index(from, 0), index(m_list.Count() - 1, 0));
    }
    void Clear()
    {
        beginResetModel();
        m_list.Clear();
        endResetModel();
    }
    // For tools that change many records, or the order, at once: views reload afterwards.
    template <class F>
    void Change(F &&change)
    {
        beginResetModel();
        change(m_list);
        endResetModel();
    }

protected:
    virtual QVariant CellText(const Record &record, int column) const = 0;

private:
    TList &m_list;
};

class TOGGChapModel final : public TFlatChapTableModel<TOGGChapList>
{
public:
    enum Column { colNumber, colTime, colName, ColumnCount };
    using TFlatChapTableModel::TFlatChapTableModel;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends the loaded chapters (names joined as the list's format asks) in one step; answers
    // the index of the first added record.
    int AppendSimpleChaps(const TSimpleChaps &list);

protected:
    QVariant CellText(const TOGGChapData &record, int column) const override;
};

class TAVCHDChapModel final : public TFlatChapTableModel<TAVCHDChapList>
{
public:
    enum Column { colNumber, colTime, colName1, colName2, colName3, colName4, colThumbnail, ColumnCount };
    using TFlatChapTableModel::TFlatChapTableModel;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    QVariant CellText(const TAVCHDChapData &record, int column) const override;
};
