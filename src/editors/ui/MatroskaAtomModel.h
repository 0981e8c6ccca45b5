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
    std::function<QIcon(int)> Image; // the window's 16-pixel images

protected:
    TChapterAtom *m_atom = nullptr;
};

// A two-column list of the atom: its names with their languages, its track UIDs with comments.
class TAtomTableModel : public TAtomListModel<QAbstractTableModel>
{
public:
    using TAtomListModel::TAtomListModel;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    // Repaints both cells of a row.
    void RowChanged(int row)
    {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, 1));
    }
};
