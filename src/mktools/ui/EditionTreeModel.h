#pragma once
// The models both tool pages show of their job: the list of its files or segments, and the tree
// of its editions, each with its items as children (menu entries, segments). An edition's index
// has the internal id 0, a child's its edition + 1. The job's shape comes from the page's model;
// the page carries out drops.
#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

class QMimeData;

// What a drop on a page's view does, carried out by the page: `test` only asks whether it may.
using TPageDrop = std::function<bool(const QMimeData *, int row, const QModelIndex &parent, bool test)>;

// A page's model whose drops the page carries out.
template <class Base>
class TPageDropModel : public Base
{
public:
    using Base::Base;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent) const override
    {
        return Drop && Drop(data, row, parent, true);
    }
    // The page rearranges the job itself; the view must not remove the dragged rows afterwards.
    bool dropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent) override
    {
        return Drop && Drop(data, row, parent, false) && false;
    }

    TPageDrop Drop;

protected:
    virtual bool hasJob() const = 0;
};

// The rows of a page's job: the number column, then one column for each header text (components
// texts). A list that takes drops is reordered by its page and drags one row; the others drag
// every selected row, to be copied elsewhere.
class TPageListModel : public TPageDropModel<QAbstractTableModel>
{
public:
    TPageListModel(QString mime, QList<int> headerIds, bool drops, QObject *parent);
    // Shows the job's rows again: anew (their number changed), or only their texts.
    void Reload();
    void Repaint();
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override { return {m_mime}; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

protected:
    // The rows of the job there is.
    virtual int jobRows() const = 0;

private:
    QString m_mime;
    QList<int> m_headerIds;
    bool m_drops;
};

class TEditionTreeModel : public TPageDropModel<QAbstractItemModel>
{
public:
    // nodeMime: the type a drag of its nodes carries; accepted: the types its drops take.
    TEditionTreeModel(QString nodeMime, QStringList accepted, int columns, QObject *parent);
    void Refresh();
    QModelIndex EditionIndex(int edition) const;
    QModelIndex ChildIndex(int edition, int child) const { return index(child, 0, EditionIndex(edition)); }
    // Edition and child of an index (child -1 for an edition node).
    static bool Locate(const QModelIndex &index, int &edition, int &child);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int columnCount(const QModelIndex & = {}) const override { return m_columns; }
    QStringList mimeTypes() const override { return m_accepted; }
    int rowCount(const QModelIndex &parent = {}) const override;
    // Any node takes drops; only one with siblings can be dragged: there is nowhere else for it to go.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    // A drag carries its node as (edition, child) in the page's own type.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

protected:
    virtual int editionCount() const = 0;
    // 0 for an edition that is not there.
    virtual int childCount(int edition) const = 0;

private:
    QString m_nodeMime;
    QStringList m_accepted;
    int m_columns;
};

// A page's model (TPageListModel or TEditionTreeModel) over its job of type TJob, none while the
// page is idle.
template <class Base, class TJob>
class TJobModel : public Base
{
public:
    using Base::Base;
    void SetJob(TJob *job)
    {
        this->beginResetModel();
        m_job = job;
        this->endResetModel();
    }
    TJob *Job() const { return m_job; }

protected:
    bool hasJob() const override { return m_job; }
    TJob *m_job = nullptr;
};

// A page's list over its job: `rows` counts the job's items, `cell` answers what one shows in a
// role (the job is there).
template <class TJob>
class TJobListModel : public TJobModel<TPageListModel, TJob>
{
public:
    using TRows = int (*)(const TJob &);
    using TCell = std::function<QVariant(const TJob &, const QModelIndex &, int role)>;
    TJobListModel(QString mime, QList<int> headerIds, bool drops, TRows rows, TCell cell, QObject *parent)
        : TJobModel<TPageListModel, TJob>(std::move(mime), std::move(headerIds), drops, parent), m_rows(rows),
          m_cell(std::move(cell))
    {
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return this->m_job ? m_cell(*this->m_job, index, role) : QVariant();
    }

protected:
    int jobRows() const override { return m_rows(*this->m_job); }

private:
    TRows m_rows;
    TCell m_cell;
};

// A page's editions tree over its job: `editions` counts the job's editions, `edition` answers
// one of them (null when it is not there), whose Count() is its number of children.
template <class TJob, class TEdition>
class TJobEditionsModel : public TJobModel<TEditionTreeModel, TJob>
{
public:
    using TEditions = int (*)(const TJob &);
    using TEditionAt = const TEdition *(*)(const TJob &, int);
    TJobEditionsModel(QString nodeMime, QStringList accepted, int columns, TEditions editions, TEditionAt edition,
                      QObject *parent)
        : TJobModel<TEditionTreeModel, TJob>(std::move(nodeMime), std::move(accepted), columns, parent),
          m_editions(editions), m_edition(edition)
    {
    }

protected:
    int editionCount() const override { return this->m_job ? m_editions(*this->m_job) : 0; }
    int childCount(int edition) const override
    {
        const TEdition *e = this->m_job ? m_edition(*this->m_job, edition) : nullptr;
        return e ? e->Count() : 0;
    }

private:
    TEditions m_editions;
    TEditionAt m_edition;
};
