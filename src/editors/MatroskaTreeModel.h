#pragma once
// The Matroska editor's item model: one row per edition at the top level and one per chapter
// atom below it, straight over the tab's TMkChapters. Items carry the element's address; a
// parent table, rebuilt after each structural change, makes parent() a look-up. Every change of
// the tree's shape goes through this class so that views, persistent indexes and the copy
// buffer never point at freed elements.
#include "MatroskaElementRules.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TMkChapters;
class TChapterNode;
class TEditionEntry;
class TChapterAtom;

class TMatroskaTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static const char *const MimeType;
    // The number path ("1.2.3") of a row. It follows the row's place, so it is no display data
    // of column 0 (which would change under the views' feet on every insert above it); the view
    // paints it from this role.
    static constexpr int NumberRole = Qt::UserRole + 1;

    // The model shows `chapters`, which must outlive it (the tab owns both).
    explicit TMatroskaTreeModel(TMkChapters *chapters, QObject *parent = nullptr);

    TMkChapters *Chapters() const { return m_chapters; }
    // Takes another tree (the old one stays its owner's): a reset.
    void SetChapters(TMkChapters *chapters);

    // Icons of edition and chapter rows and of the header; empty without a window.
    std::function<QVariant(int image)> Image;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // Paths and indexes (column 0).
    TXMLIndex PathOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TXMLIndex &path, int column = 0) const;
    TChapterNode *NodeOf(const QModelIndex &index) const;

    // ---- changes, each inside the model's signals ------------------------------------------
    // The whole tree was replaced or rebuilt.
    void Reset();
    TEditionEntry *AddEdition(int row, const TChapterEditOptions &options = {});
    TChapterAtom *AddAtom(const TXMLIndex &parent, int row, const TChapterEditOptions &options = {});
    bool InsertEdition(int row, std::unique_ptr<TEditionEntry> edition);
    bool InsertAtom(const TXMLIndex &parent, int row, std::unique_ptr<TChapterAtom> atom);
    // Moves an element of this tree to a place given in the tree before the move; the new path
    // (empty when nothing moved).
    TXMLIndex Move(const TXMLIndex &from, const TTreePlace &to);
    std::unique_ptr<TEditionEntry> TakeEdition(int row);
    std::unique_ptr<TChapterAtom> TakeAtom(const TXMLIndex &path);
    // Deletes an element; closeGap moves later chapters of a non-ordered edition earlier.
    bool Remove(const TXMLIndex &path, bool closeGap);
    void ClearAll();
    // The same, the editions handed out instead of deleted (to be put back with InsertEdition).
    std::vector<std::unique_ptr<TEditionEntry>> TakeAll();
    // Texts of one element (and, with children, of the whole tree) changed.
    void ElementChanged(const TXMLIndex &path);
    void AllChanged();

private:
    struct Link
    {
        TChapterNode *Parent = nullptr;
        int Row = 0;
    };
    const Link *linkOf(const TChapterNode *node) const;
    void rebuildLinks() const;
    void structureChanged();
    QModelIndex indexOfNode(TChapterNode *node, int column) const;

    TMkChapters *m_chapters;
    mutable QHash<const TChapterNode *, Link> m_links;
    mutable bool m_linksValid = false;
};
