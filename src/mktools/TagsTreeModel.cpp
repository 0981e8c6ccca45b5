/*
 * Serves a tags tree to Qt views from a cache of records, one per element, held in a hash keyed by
 * the element's address. rebuildRecords walks the tree once and stores each element's row, parent,
 * path and child list, so index, parent and rowCount answer from the cache without searching the
 * tree. Model indexes carry the element's address, and Node turns that back into a record.
 * Structural edits therefore have to run inside Change or be followed by Rebuild, while cell
 * values are read from the elements on request and need just a repaint.
 */
#include "TagsTreeModel.h"

#include "base/Texts.h"

TTagsTreeModel::TTagsTreeModel(TMkTags *tags, QObject *parent) : QAbstractItemModel(parent), m_tags(tags)
{
    // No reset signals are needed here, as no view can be attached before the constructor ends.
    rebuildRecords();
}

void TTagsTreeModel::SetColumnState(const TTagsColumnState &state)
{
    m_columns = state;
    // With no rows, index(0, 0) would be invalid and so would the announced range.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, TagsColumnCount - 1));
    emit headerDataChanged(Qt::Horizontal, 0, TagsColumnCount - 1);
}

void TTagsTreeModel::SetNodeIcons(bool on)
{
    m_icons = on;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, TagsColumnCount - 1), {Qt::DecorationRole});
}

void TTagsTreeModel::Refresh()
{
    // One signal per parent: views repaint the rows of each range.
    std::function<void(const QModelIndex &)> changed = [&](const QModelIndex &parent) {
        const int n = rowCount(parent);
        // A parent without children ends the recursion; a range from 0 to -1 would not be valid.
        if (n == 0)
            return;
        emit dataChanged(index(0, 0, parent), index(n - 1, TagsColumnCount - 1, parent));
        for (int r = 0; r < n; ++r)
            changed(index(r, 0, parent));
    };
    changed(QModelIndex());
}

void TTagsTreeModel::Rebuild()
{
    beginResetModel();
    rebuildRecords();
    endResetModel();
}

void TTagsTreeModel::Change(const std::function<void()> &change)
{
    // The reset starts before the edit, so views drop their indexes before elements can vanish.
    // Selection and current index are lost with it; callers can find an element again through
    // IndexOf or IndexAtPath.
    beginResetModel();
    change();
    rebuildRecords();
    endResetModel();
}

void TTagsTreeModel::rebuildRecords()
{
    // Clearing compares and frees keys without following them, so it is harmless that some
    // elements may already be deleted.
    m_nodes.clear();
    m_top.clear();
    for (int s = 0; s < m_tags->Count(); ++s) {
        TTagsClass *set = m_tags->GetTags(s);
        m_top.append(set);
        addRecord(set, nullptr, s, {s}, dtTags, set, nullptr, nullptr);
    }
}

// Records an element and, depth first, everything below it. The third item of the second Tag in
// the first set gets Index {0, 1, 2}, Path "1.2.3" and Row 2.
void TTagsTreeModel::addRecord(TTagsNode *element, TTagsNode *parent, int row, const TXMLIndex &index,
                               TDataType kind, TTagsClass *set, TTagClass *tag, TSimpleTagClass *outer)
{
    TTagsNodeData d;
    d.Kind = kind;
    d.Index = index;
    d.Path = NodePathToText(index);
    d.TagsSet = set;
    d.Tag = tag;
    d.Element = element;
    d.Parent = parent;
    d.Row = row;
    switch (kind) {
    case dtTags:
        d.ElementName = QStringLiteral("Tags");
        for (int t = 0; t < set->Count(); ++t) {
            TTagClass *child = set->GetTag(t);
            d.Children.append(child);
            addRecord(child, element, t, index + TXMLIndex{t}, dtTag, set, child, nullptr);
        }
        break;
    case dtTag:
        d.ElementName = QStringLiteral("Tag");
        d.Tag = element->AsTag();
        for (int k = 0; k < d.Tag->Count(); ++k) {
            TTagsNode *child = d.Tag->GetItem(k);
            d.Children.append(child);
            // Item 0 of a Tag is its Targets, so the first simple tag sits in row 1. These simple
            // tags are not nested, hence no outer one is passed.
            addRecord(child, element, k, index + TXMLIndex{k}, k == 0 ? dtTargets : dtSimpleTag, set, d.Tag, nullptr);
        }
        break;
    case dtTargets:
        d.ElementName = QStringLiteral("Targets");
        d.Targets = element->AsTargets();
        break;
    case dtSimpleTag:
    case dtSubSimpleTag: {
        d.ElementName = QStringLiteral("SimpleTag");
        TSimpleTagClass *simple = element->AsSimpleTag();
        if (kind == dtSimpleTag) {
            d.SimpleTag = simple;
        } else {
            // With A containing B and B containing C, the record of C has SimpleTag B and
            // SubSimpleTag C: the directly enclosing tag, not the outermost. Code that wants the
            // row's own simple tag must choose by Kind.
            d.SimpleTag = outer;
            d.SubSimpleTag = simple;
        }
        for (int c = 0; c < simple->Count(); ++c) {
            TSimpleTagClass *child = simple->GetChild(c);
            d.Children.append(child);
            addRecord(child, element, c, index + TXMLIndex{c}, dtSubSimpleTag, set, tag, simple);
        }
        break;
    }
    default: break;
    }
    // Inserted after the recursion, when the child list is complete. Filling a reference into the
    // hash instead would be unsafe, as inserting the children can move its entries.
    m_nodes.insert(element, d);
}

const TTagsNodeData *TTagsTreeModel::Node(const QModelIndex &index) const
{
    // An index of another model, such as a proxy, carries an internal pointer that means nothing
    // here.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // The pointer is looked up, not followed, so an outdated index whose address has no record
    // gives null. The returned record is valid until the next rebuild.
    auto it = m_nodes.constFind(static_cast<const TTagsNode *>(index.internalPointer()));
    return it == m_nodes.constEnd() ? nullptr : &it.value();
}

const TTagsNodeData *TTagsTreeModel::NodeOf(const TTagsNode *element) const
{
    auto it = m_nodes.constFind(element);
    return it == m_nodes.constEnd() ? nullptr : &it.value();
}

QModelIndex TTagsTreeModel::IndexOf(const TTagsNode *element, int column) const
{
    const TTagsNodeData *d = NodeOf(element);
    return d ? createIndex(d->Row, column, const_cast<TTagsNode *>(element)) : QModelIndex();
}

QModelIndex TTagsTreeModel::IndexAtPath(const TXMLIndex &path) const
{
    return path.isEmpty() ? QModelIndex() : IndexOf(m_tags->GetItemAtPath(path));
}

TXMLIndex TTagsTreeModel::PathOf(const QModelIndex &index) const
{
    const TTagsNodeData *d = Node(index);
    return d ? d->Index : TXMLIndex();
}

int TTagsTreeModel::Level(const QModelIndex &index) const
{
    const TTagsNodeData *d = Node(index);
    // The path length gives the depth: {0} is level 0, {0, 1} is level 1, and an invalid index
    // gives -1.
    return d ? int(d->Index.size()) - 1 : -1;
}

QModelIndex TTagsTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= TagsColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_top.size() ? createIndex(row, column, m_top.at(row)) : QModelIndex();
    // Children hang on column 0 alone, in agreement with rowCount; the two must keep the same rule
    // or views get confused.
    const TTagsNodeData *p = Node(parent);
    if (!p || parent.column() != 0 || row >= p->Children.size())
        return {};
    return createIndex(row, column, p->Children.at(row));
}

QModelIndex TTagsTreeModel::parent(const QModelIndex &child) const
{
    const TTagsNodeData *d = Node(child);
    if (!d || !d->Parent)
        return {};
    // IndexOf defaults to column 0, the column that owns the children.
    return IndexOf(d->Parent);
}

int TTagsTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    if (parent.column() != 0)
        return 0;
    const TTagsNodeData *p = Node(parent);
    return p ? int(p->Children.size()) : 0;
}

int TTagsTreeModel::columnCount(const QModelIndex &) const { return TagsColumnCount; }

QString TTagsTreeModel::CellText(const TTagsNodeData &node, int column) const
{
    switch (column) {
    case 0: return node.Path;
    case 1: return node.ElementName;
    case 2:
        switch (node.Kind) {
        case dtTargets:
            // For example type "ALBUM" with value "50" reads "ALBUM (50)"; without a value the
            // type stands alone.
            return node.Targets->TargetTypeValue.isEmpty()
                       ? node.Targets->TargetType
                       : node.Targets->TargetType + QStringLiteral(" (") + node.Targets->TargetTypeValue +
                             QLatin1Char(')');
        case dtSimpleTag: return node.SimpleTag->Name;
        case dtSubSimpleTag: return node.SubSimpleTag->Name;
        default: return ElementNameInColumn(2, m_columns) ? node.ElementName : QString();
        }
    case 3:
        switch (node.Kind) {
        case dtTargets:
            return QString::number(node.Targets->Count()) + QLatin1Char(' ') + LangComponentText(248);
        case dtSimpleTag: return node.SimpleTag->Value;
        case dtSubSimpleTag: return node.SubSimpleTag->Value;
        default: return ElementNameInColumn(3, m_columns) ? node.ElementName : QString();
        }
    case 4: {
        // A SimpleTag without a language is in "und" (the element's default).
        const TSimpleTagClass *simple =
            node.Kind == dtSimpleTag ? node.SimpleTag : node.Kind == dtSubSimpleTag ? node.SubSimpleTag : nullptr;
        if (!simple)
            return {};
        return simple->TagLanguageIETF.isEmpty() ? QStringLiteral("und") : simple->TagLanguageIETF;
    }
    default: return {};
    }
}

QVariant TTagsTreeModel::data(const QModelIndex &index, int role) const
{
    const TTagsNodeData *d = Node(index);
    if (!d)
        return {};
    switch (role) {
    // A value of millions of characters (a picture as hex) is listed cut.
    case Qt::DisplayRole: return ListedText(CellText(*d, index.column()));
    case Qt::ToolTipRole:
        if (index.column() == 3 && (d->Kind == dtSimpleTag || d->Kind == dtSubSimpleTag)) {
            const QString text = ListedText(CellText(*d, 3));
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        return {};
    case Qt::DecorationRole:
        // IconFor is tested before the call because calling an empty std::function throws.
        if (m_icons && IconFor && IconInColumn(index.column(), m_columns))
            return IconFor(d->Kind);
        return {};
    default: return {};
    }
}

QVariant TTagsTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return LangComponentText(73);
    case 1: return LangComponentText(243);
    case 2: return LangComponentText(244);
    case 3: return LangComponentText(245);
    default: return QString();
    }
}

Qt::ItemFlags TTagsTreeModel::flags(const QModelIndex &index) const
{
    const TTagsNodeData *d = Node(index);
    // The invalid index stands for the free area around the rows, which has to accept drops at top
    // level.
    if (!d)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // Targets cannot be dragged, since they hold the fixed first place in their Tag.
    if (d->Kind != dtTargets)
        f |= Qt::ItemIsDragEnabled;
    // This hint spares views from asking for children. It stays true because structural changes
    // reset the model.
    if (d->Children.isEmpty())
        f |= Qt::ItemNeverHasChildren;
    return f;
}
