/*
 * Shows a chapter tree to Qt's views as editions with nested chapters and carries out the
 * structural changes on it. An index carries a pointer to its node; parent and row come from
 * m_links, a lookup table built when first needed and marked stale by structureChanged after each
 * change of structure. Outside the model a node is named by its path of row numbers, which PathOf
 * and IndexOf translate. Every change runs in one order: check the arguments, announce the rows,
 * change the tree, mark the links stale, then report the end. Views may ask for rows as soon as
 * the end is reported, so the links must be stale by then.
 */
#include "MatroskaTreeModel.h"

#include "base/Texts.h"
#include "model/MatroskaChapters.h"

#include <QMimeData>

const char *const TMatroskaTreeModel::MimeType = "application/x-morvane-matroska-node";

namespace {
// The list returned belongs to the node, and changing it changes the tree. A null node gives null,
// so callers that may hold one test the result.
TOwningList<TChapterAtom> *childrenOf(TChapterNode *node)
{
    if (!node)
        return nullptr;
    if (TEditionEntry *e = node->AsEdition())
        return &e->Atoms;
    return &node->AsAtom()->Atoms;
}

// A null node stands for the invisible root, whose children are the editions.
int childCount(const TMkChapters *tree, TChapterNode *node)
{
    if (!node)
        return tree ? tree->Count() : 0;
    return childrenOf(node)->Count();
}

QString flagsText(const TChapterNode *node)
{
    QStringList parts;
    if (const TEditionEntry *e = const_cast<TChapterNode *>(node)->AsEdition()) {
        if (e->FlagDefault)
            parts << LangComponentText(88);
        if (e->FlagHidden)
            parts << LangComponentText(94);
        if (e->FlagOrdered)
            parts << LangComponentText(90);
    } else {
        const TChapterAtom *a = const_cast<TChapterNode *>(node)->AsAtom();
        // For chapters the text names the disabled state, so an ordinary enabled and visible
        // chapter shows an empty cell.
        if (!a->FlagEnabled)
            parts << LangComponentText(92);
        if (a->FlagHidden)
            parts << LangComponentText(94);
    }
    return parts.join(QStringLiteral(", "));
}

QString infoText(const TChapterAtom *a)
{
    QStringList parts;
    if (a->Tracks.Count() > 0)
        parts << LangComponentText(95) + QStringLiteral(": ") + QString::number(a->Tracks.Count());
    if (a->Processes.Count() > 0)
        parts << LangComponentText(96) + QStringLiteral(": ") + QString::number(a->Processes.Count());
    return parts.join(QStringLiteral("; "));
}
} // namespace

TMatroskaTreeModel::TMatroskaTreeModel(TMkChapters *chapters, QObject *parent)
    : QAbstractItemModel(parent), m_chapters(chapters)
{
}

void TMatroskaTreeModel::SetChapters(TMkChapters *chapters)
{
    beginResetModel();
    m_chapters = chapters;
    // The old links point to nodes of the previous tree, so they must not be used for the new one.
    m_linksValid = false;
    endResetModel();
}

// Walks the whole tree once and notes each node's parent and row, which makes later parent() calls
// a lookup instead of a search. Editions get a null parent, the mark for top level.
void TMatroskaTreeModel::rebuildLinks() const
{
    m_links.clear();
    if (!m_chapters)
        return;
    std::function<void(TChapterNode *, TOwningList<TChapterAtom> &)> walk = [&](TChapterNode *parent,
                                                                              TOwningList<TChapterAtom> &list) {
        for (int i = 0; i < list.Count(); ++i) {
            TChapterAtom *a = list.At(i);
            m_links.insert(a, Link{parent, i});
            walk(a, a->Atoms);
        }
    };
    for (int e = 0; e < m_chapters->Count(); ++e) {
        TEditionEntry *edition = m_chapters->GetEdition(e);
        m_links.insert(edition, Link{nullptr, e});
        walk(edition, edition->Atoms);
    }
    m_linksValid = true;
}

// The result points into m_links and goes stale with the next rebuild, so it must not be kept
// across a change. Null means that the node is not in the tree.
const TMatroskaTreeModel::Link *TMatroskaTreeModel::linkOf(const TChapterNode *node) const
{
    if (!m_linksValid)
        rebuildLinks();
    auto it = m_links.constFind(node);
    return it == m_links.constEnd() ? nullptr : &it.value();
}

void TMatroskaTreeModel::structureChanged() { m_linksValid = false; }

QModelIndex TMatroskaTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 has children, as is usual in Qt tree models; rowCount follows the same rule.
    if (!m_chapters || column < 0 || column >= mcColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    TChapterNode *node = nullptr;
    if (!parent.isValid())
        node = m_chapters->GetEdition(row);
    else if (TOwningList<TChapterAtom> *list = childrenOf(NodeOf(parent)))
        node = list->At(row);
    return node ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex TMatroskaTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Link *l = linkOf(static_cast<TChapterNode *>(child.internalPointer()));
    if (!l || !l->Parent)
        return {};
    // The parent's own row is needed for its index, hence the second lookup. The column is 0
    // because children hang there.
    const Link *pl = linkOf(l->Parent);
    return pl ? createIndex(pl->Row, 0, l->Parent) : QModelIndex();
}

int TMatroskaTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!m_chapters)
        return 0;
    if (!parent.isValid())
        return m_chapters->Count();
    if (parent.column() != 0)
        return 0;
    return childCount(m_chapters, NodeOf(parent));
}

int TMatroskaTreeModel::columnCount(const QModelIndex &) const { return mcColumnCount; }

TChapterNode *TMatroskaTreeModel::NodeOf(const QModelIndex &index) const
{
    // The model test keeps an index of another model, such as a proxy, from having its pointer
    // read as a chapter node.
    return index.isValid() && index.model() == this ? static_cast<TChapterNode *>(index.internalPointer()) : nullptr;
}

// Climbs from the node to its edition and puts each row in front: the third chapter of the second
// edition gives [1, 2]. An invalid index gives the empty path.
TXMLIndex TMatroskaTreeModel::PathOf(const QModelIndex &index) const
{
    TXMLIndex path;
    const TChapterNode *node = NodeOf(index);
    while (node) {
        const Link *l = linkOf(node);
        if (!l)
            return {};
        path.prepend(l->Row);
        node = l->Parent;
    }
    return path;
}

QModelIndex TMatroskaTreeModel::IndexOf(const TXMLIndex &path, int column) const
{
    QModelIndex idx;
    for (int i = 0; i < path.size(); ++i) {
        // Only the last step uses the wanted column; the steps before it need column 0, since
        // index() finds no children elsewhere. An empty path leaves the invalid index, which
        // stands for the root.
        idx = index(path.at(i), i == path.size() - 1 ? column : 0, idx);
        if (!idx.isValid())
            return {};
    }
    return idx;
}

QModelIndex TMatroskaTreeModel::indexOfNode(TChapterNode *node, int column) const
{
    const Link *l = node ? linkOf(node) : nullptr;
    return l ? createIndex(l->Row, column, node) : QModelIndex();
}

QVariant TMatroskaTreeModel::data(const QModelIndex &index, int role) const
{
    TChapterNode *node = NodeOf(index);
    if (!node)
        return {};
    TEditionEntry *edition = node->AsEdition();
    // One of edition and atom is null for each node, and the branches below choose by edition.
    TChapterAtom *atom = node->AsAtom();
    const int col = index.column();
    if (role == Qt::DecorationRole) {
        if ((col == mcXMLIndex || col == mcName) && MatroskaSettings.useNodeIcons && Image)
            return Image(edition ? 60 : 13);
        return {};
    }
    // The number is given for every column under this role, while the number column itself has no
    // display text.
    if (role == NumberRole)
        return edition ? edition->NumberText : atom->NumberText;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // The name column alone has a tooltip, and it falls through to the same text as the cell.
    if (role == Qt::ToolTipRole && col != mcName)
        return {};
    switch (col) {
    case mcXMLIndex: return {};
    case mcName: return ListedText(edition ? edition->Name : atom->Name);
    case mcTimeStart: return edition ? QString() : atom->StartText;
    case mcTimeEnd:
        if (edition)
            return edition->DurationText;
        // The condition is read as (ordered or setting) ? end : empty, so a chapter's end time
        // stays hidden in an edition that is not ordered unless the setting allows it.
        return atom->EditionOrdered || MatroskaSettings.AllowNonOrderedEditionOptions ? atom->EndText : QString();
    case mcFlags: return flagsText(node);
    case mcTrkProcInfo: return edition ? QString() : infoText(atom);
    case mcComment: return ListedText(edition ? edition->Comment : atom->Comment);
    }
    return {};
}

QVariant TMatroskaTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Both tables are indexed by column and must follow the order of the mc constants; a new
    // column needs an entry in each, or it would silently get 0.
    static const int texts[mcColumnCount] = {73, 24, 74, 75, 76, 77, 80};
    static const int images[mcColumnCount] = {9, 11, 10, 10, 31, 32, 33};
    if (orientation != Qt::Horizontal || section < 0 || section >= mcColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return LangComponentText(texts[section]);
    if (role == Qt::DecorationRole && Image)
        return Image(images[section]);
    return {};
}

Qt::ItemFlags TMatroskaTreeModel::flags(const QModelIndex &index) const
{
    // The invalid index is the free area around the rows; accepting drops there lets an item be
    // dropped below all rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList TMatroskaTreeModel::mimeTypes() const { return {QString::fromLatin1(MimeType)}; }

QMimeData *TMatroskaTreeModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // A row selection brings one index per column, so only the first is used and a drag carries a
    // single node. The data is its path as text, which holds only as long as the tree does not
    // change in between.
    data->setData(QString::fromLatin1(MimeType), NodePathToText(PathOf(indexes.first())).toUtf8());
    return data;
}

// ---- changes --------------------------------------------------------------------------------

void TMatroskaTreeModel::Reset()
{
    // For changes made to the tree without the model's own methods: the links are dropped and the
    // views read everything anew.
    beginResetModel();
    structureChanged();
    endResetModel();
}

TEditionEntry *TMatroskaTreeModel::AddEdition(int row, const TChapterEditOptions &options)
{
    // A row equal to the count is allowed and appends.
    if (!m_chapters || row < 0 || row > m_chapters->Count())
        return nullptr;
    beginInsertRows({}, row, row);
    TEditionEntry *e = m_chapters->AddEdition(row, 0, false, false, false, options);
    structureChanged();
    endInsertRows();
    return e;
}

TChapterAtom *TMatroskaTreeModel::AddAtom(const TXMLIndex &parent, int row,
                                          const TChapterEditOptions &options)
{
    // The parent must exist: an empty path would mean the root, which takes editions only.
    if (!m_chapters || parent.isEmpty() || row < 0 || row > ChildCountAt(*m_chapters, parent) ||
        !m_chapters->GetItemAtPath(parent))
        return nullptr;
    beginInsertRows(IndexOf(parent), row, row);
    // The new chapter's path is the parent's with the row added, so parent [1] and row 0 give [1,
    // 0].
    TChapterAtom *a = m_chapters->AddAtom(TXMLIndex(parent) << row, 0, 0, 0, true, false, options);
    structureChanged();
    endInsertRows();
    return a;
}

// Takes ownership in either case: when it returns false, the edition passed in is destroyed with
// the parameter.
bool TMatroskaTreeModel::InsertEdition(int row, std::unique_ptr<TEditionEntry> edition)
{
    if (!m_chapters || !edition || row < 0 || row > m_chapters->Count())
        return false;
    beginInsertRows({}, row, row);
    m_chapters->Editions.Insert(row, std::move(edition));
    // The list was changed directly, so the numbers are refreshed here, before the views read
    // them.
    m_chapters->UpdateNumbering();
    structureChanged();
    endInsertRows();
    return true;
}

bool TMatroskaTreeModel::InsertAtom(const TXMLIndex &parent, int row, std::unique_ptr<TChapterAtom> atom)
{
    TChapterNode *p = m_chapters && !parent.isEmpty() ? m_chapters->GetItemAtPath(parent) : nullptr;
    TOwningList<TChapterAtom> *list = childrenOf(p);
    if (!list || !atom || row < 0 || row > list->Count())
        return false;
    TEditionEntry *edition = m_chapters->GetEditionOfPath(parent);
    beginInsertRows(IndexOf(parent), row, row);
    atom->EditionOrdered = edition && edition->FlagOrdered;
    list->Insert(row, std::move(atom));
    m_chapters->UpdateNumbering();
    structureChanged();
    endInsertRows();
    return true;
}

// Moves a node and returns its new path, or an empty path if nothing was moved. to.Row is the row
// in front of which the node goes, counted while it is still in its old place.
TXMLIndex TMatroskaTreeModel::Move(const TXMLIndex &from, const TTreePlace &to)
{
    if (!m_chapters || !to.Valid || from.isEmpty())
        return {};
    TChapterNode *node = m_chapters->GetItemAtPath(from);
    if (!node)
        return {};
    const bool isEdition = from.size() == 1;
    TChapterNode *target = to.Parent.isEmpty() ? nullptr : m_chapters->GetItemAtPath(to.Parent);
    // Editions stay at the top level and chapters stay below an edition or a chapter, so a move
    // across levels is refused.
    if (isEdition != to.Parent.isEmpty() || (!isEdition && !target))
        return {};
    // A chapter cannot go into itself or its own descendants; that would cut the branch off from
    // the tree.
    if (!isEdition && (to.Parent == from || PathIsBelow(to.Parent, from)))
        return {};
    TChapterNode *source = isEdition ? nullptr : m_chapters->GetItemAtPath(from.mid(0, from.size() - 1));
    const int row = from.last();
    const int count = childCount(m_chapters, target);
    if (to.Row < 0 || to.Row > count)
        return {};
    const bool sameList = source == target;
    // Taking the node out shifts later rows of the same list up: row 1 moved to place 3 ends at 2.
    // Place 2 would give 1 again, which is no move.
    const int finalRow = sameList && row < to.Row ? to.Row - 1 : to.Row;
    if (sameList && finalRow == row)
        return {};
    // Qt expects the place before the removal, so it gets to.Row and not finalRow. A false result
    // means that no move was begun, so endMoveRows must not follow.
    if (!beginMoveRows(indexOfNode(source, 0), row, row, indexOfNode(target, 0), to.Row))
        return {};
    if (isEdition) {
        m_chapters->Editions.Move(row, finalRow);
    } else {
        std::unique_ptr<TChapterAtom> atom = childrenOf(source)->Take(row);
        TEditionEntry *edition = nullptr;
        // Climbs from the target to its edition. The links built for the indexes above still
        // serve: taking the chapter out makes rows stale, but this loop reads parents only.
        for (TChapterNode *n = target; n;) {
            if ((edition = n->AsEdition()))
                break;
            const Link *l = linkOf(n);
            n = l ? l->Parent : nullptr;
        }
        if (edition && atom->EditionOrdered != edition->FlagOrdered) {
            // Nested chapters carry the flag as well, so the whole branch takes over the new
            // edition's state; data() decides by it whether to show the end time.
            std::function<void(TChapterAtom *)> mark = [&](TChapterAtom *a) {
                a->EditionOrdered = edition->FlagOrdered;
                for (TChapterAtom *c : a->Atoms)
                    mark(c);
            };
            mark(atom.get());
        }
        childrenOf(target)->Insert(finalRow, std::move(atom));
    }
    m_chapters->UpdateNumbering();
    structureChanged();
    endMoveRows();
    // The node itself was kept, not copied, so its new path can be found through its pointer once
    // the links are rebuilt.
    return PathOf(indexOfNode(node, 0));
}

// Removes the edition from the tree without deleting it; the caller owns it and may put it back
// with InsertEdition. A row out of range gives null.
std::unique_ptr<TEditionEntry> TMatroskaTreeModel::TakeEdition(int row)
{
    if (!m_chapters || !m_chapters->Editions.InRange(row))
        return nullptr;
    beginRemoveRows({}, row, row);
    std::unique_ptr<TEditionEntry> e = m_chapters->Editions.Take(row);
    m_chapters->UpdateNumbering();
    structureChanged();
    endRemoveRows();
    return e;
}

std::unique_ptr<TChapterAtom> TMatroskaTreeModel::TakeAtom(const TXMLIndex &path)
{
    // A path of one step names an edition, so a chapter needs at least two.
    if (!m_chapters || path.size() < 2 || !m_chapters->GetAtomAtPath(path))
        return nullptr;
    TOwningList<TChapterAtom> *list = childrenOf(m_chapters->GetItemAtPath(path.mid(0, path.size() - 1)));
    beginRemoveRows(IndexOf(path.mid(0, path.size() - 1)), path.last(), path.last());
    std::unique_ptr<TChapterAtom> a = list->Take(path.last());
    m_chapters->UpdateNumbering();
    structureChanged();
    endRemoveRows();
    return a;
}

bool TMatroskaTreeModel::Remove(const TXMLIndex &path, bool closeGap)
{
    if (!m_chapters || path.isEmpty() || !m_chapters->GetItemAtPath(path))
        return false;
    // Taken before the deletion, while the path still fits the tree. For an edition the shortened
    // path is empty and gives the root.
    const QModelIndex parent = IndexOf(path.mid(0, path.size() - 1));
    beginRemoveRows(parent, path.last(), path.last());
    const bool done = path.size() == 1 ? m_chapters->DeleteEdition(path.at(0)) : m_chapters->DeleteAtom(path, closeGap);
    structureChanged();
    endRemoveRows();
    // The removal tells the views about the one row only; with closeGap the remaining rows are
    // repainted too. This comes after endRemoveRows, so that the two announcements do not overlap.
    if (closeGap && path.size() > 1)
        AllChanged();
    return done;
}

void TMatroskaTreeModel::ClearAll()
{
    beginResetModel();
    if (m_chapters)
        m_chapters->Clear();
    structureChanged();
    endResetModel();
}

std::vector<std::unique_ptr<TEditionEntry>> TMatroskaTreeModel::TakeAll()
{
    std::vector<std::unique_ptr<TEditionEntry>> editions;
    beginResetModel();
    if (m_chapters) {
        // The editions are moved out before Clear, so they survive it and pass to the caller.
        editions = m_chapters->Editions.TakeAll();
        m_chapters->Clear();
    }
    structureChanged();
    endResetModel();
    return editions;
}

void TMatroskaTreeModel::ElementChanged(const TXMLIndex &path)
{
    const QModelIndex first = IndexOf(path, 0);
    // Reports the whole row, since one edit can show in several columns. The links stay valid
    // because no node has moved.
    if (first.isValid())
        emit dataChanged(first, first.siblingAtColumn(mcColumnCount - 1));
}

void TMatroskaTreeModel::AllChanged()
{
    // Views repaint what they show; no per-row walk over a large tree.
    emit layoutAboutToBeChanged();
    // No persistent index needs an update between the two signals, because the rows keep their
    // places and only their contents differ.
    emit layoutChanged();
}
