#pragma once
// The converter's grid: one row per converted chapter, columns time, name (cue sheets: track
// title) and performer (cue sheets only). Names and performers are edited in place and stored
// in the converted list; the time column is read-only.
#include "model/SimpleChapters.h"

#include <QAbstractTableModel>
#include <QStringList>

class TConverterGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TConverterGridModel(QObject *parent = nullptr);

    // Borrowed; none shows only the header.
    void SetList(TSimpleChaps *list);
    TSimpleChaps *List() const { return m_list; }
    // The header texts of the three columns.
    void SetHeaders(const QStringList &headers);
    // A column title from the caption pass.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    // keepRows false: rows rebuilt from the list; true: only the time column is repainted.
    void Fill(bool keepRows);
    // Column 2 of every row repainted (after all performers changed).
    void RepaintPerformers();
    // Column 1 of every row repainted (after the names were changed).
    void RepaintNames();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A name or performer typed in that differs from the one the cell held.
    void Edited();

private:
    TSimpleChaps *m_list = nullptr;
    QStringList m_headers{QString(), QString(), QString()};
};
