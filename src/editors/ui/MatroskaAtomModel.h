#pragma once
// What the models of a chapter atom's lists (names, tracks, processes) share: the atom they
// show, row drags within their view and the window's images.
#include <QAbstractTableModel>
#include <QIcon>
#include <QModelIndex>

#include <functional>

class TChapterAtom;

template <class Base>
class TAtomListModel : public Base
{
public:
    using Base::Base;
    void SetAtom(TChapterAtom *atom)
    {
        this->beginResetModel();
        m_atom = atom;
        this->endResetModel();
    }
    TChapterAtom *Atom() const { return m_atom; }
    void Reset()
    {
        this->beginResetModel();
        this->endResetModel();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return Base::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    }
    // Brackets around adding or removing the row at `row` under `parent`.
    void BeginInsert(const QModelIndex &parent, int row) { this->beginInsertRows(parent, row, row); }
    void EndInsert() { this->endInsertRows(); }
    void BeginRemove(const QModelIndex &parent, int row) { this->beginRemoveRows(parent, row, row); }
    void EndRemove() { this->endRemoveRows(); }
    std::function<QIcon(int)> Image; // the window's 16-pixel images

protected:
    TChapterAtom *m_atom = nullptr;
};

// The columns of a two-column list of the atom: `Rows` counts its entries, `Cell` answers an
// entry's text in a column (null when there is none), `Header` a column's text (in the window's
// language); `Icons` are the columns' images.
struct TAtomColumns
{
    int (*Rows)(const TChapterAtom &);
    QVariant (*Cell)(const TChapterAtom &, int row, int column);
    QString (*Header)(int section);
    int Icons[2];
};

// A two-column list of the atom: its names with their languages, its track UIDs with comments.
class TAtomTableModel : public TAtomListModel<QAbstractTableModel>
{
public:
    TAtomTableModel(const TAtomColumns &columns, QObject *parent);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Repaints both cells of a row, or of every row.
    void RowChanged(int row)
    {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, 1));
    }
    void AllChanged();

private:
    TAtomColumns m_columns;
};
