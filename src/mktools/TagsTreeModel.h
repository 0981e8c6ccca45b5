#pragma once
// The item model of a tags tab: the tab's TMkTags itself, shown as a tree. Each row stands for
// one element of the tags tree (its internal pointer is the element), so the view holds no tag
// data: level 0 the Tags elements, level 1 their Tags, then the Targets (always row 0 of a Tag)
// and the simple tags, nested simple tags below them. Element operations go through this model
// so that the view learns of every change.
#include "TagsEditorSettings.h"
#include "model/MatroskaTags.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QVector>

#include <functional>

// The record of one row (non-owning references into the tags tree).
struct TTagsNodeData
{
    TDataType Kind = dtTags;
    QString Path;        // "1", "1.2", "1.2.3" ...
    QString ElementName; // "Tags", "Tag", "Targets", "SimpleTag"
    TTagsClass *TagsSet = nullptr;
    TTagClass *Tag = nullptr;
    TTargetsClass *Targets = nullptr;
    TSimpleTagClass *SimpleTag = nullptr;    // for a nested one: the simple tag it lies in
    TSimpleTagClass *SubSimpleTag = nullptr; // nested simple tags only
    TTagsNode *Element = nullptr;
    TTagsNode *Parent = nullptr;
    int Row = 0;
    TXMLIndex Index; // zero-based positions
    QVector<TTagsNode *> Children;
};

class TTagsTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TTagsTreeModel(TMkTags *tags, QObject *parent = nullptr);

    TMkTags *Tags() const { return m_tags; }
    // Icons by element kind (the window sets it; none: no icons).
    std::function<QVariant(TDataType)> IconFor;
    // Column rules; the editor sets them from its settings.
    void SetColumnState(const TTagsColumnState &state);
    const TTagsColumnState &ColumnState() const { return m_columns; }
    void SetNodeIcons(bool on);

    // The whole tree again from the tags (after the tags changed behind the model's back).
    void Rebuild();
    // Runs a change of the tags tree and shows it; element addresses of surviving elements stay.
    void Change(const std::function<void()> &change);

    // Values of elements changed (not the structure): every shown row is drawn again.
    void Refresh();

    const TTagsNodeData *Node(const QModelIndex &index) const;
    const TTagsNodeData *NodeOf(const TTagsNode *element) const;
    QModelIndex IndexOf(const TTagsNode *element, int column = 0) const;
    QModelIndex IndexAtPath(const TXMLIndex &path) const;
    TXMLIndex PathOf(const QModelIndex &index) const;
    int Level(const QModelIndex &index) const;
    bool IsEmpty() const { return m_tags->Count() == 0; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text a cell shows (Display role).
    QString CellText(const TTagsNodeData &node, int column) const;

private:
    void rebuildRecords();
    void addRecord(TTagsNode *element, TTagsNode *parent, int row, const TXMLIndex &index, TDataType kind,
                   TTagsClass *set, TTagClass *tag, TSimpleTagClass *outer);

    TMkTags *m_tags;
    TTagsColumnState m_columns;
    bool m_icons = true;
    QVector<TTagsNode *> m_top;
    QHash<const TTagsNode *, TTagsNodeData> m_nodes;
};
