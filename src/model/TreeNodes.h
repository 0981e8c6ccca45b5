#pragma once
// Element paths of the chapter and tags trees and the enumerations both models and their
// editors share.
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QtGlobal>

// Zero-based child positions from the top level down: [e] edition e, [e, a] its top-level
// atom a, [e, a, b, ...] nested atoms. The text form is 1-based and dotted ("1.2.3").
using TXMLIndex = QList<qint32>;

// What a tag target UID refers to.
enum TUIDType { utTrack, utEdition, utChapter, utAttachment };
// The levels of a tags tree.
enum TXMLObject { xoNone, xoTags, xoTag, xoTargets, xoSimpleTag };
// The element kinds of both trees.
enum TDataType { dtEdition, dtChapter, dtTags, dtTag, dtTargets, dtSimpleTag, dtSubSimpleTag };

// "1.2.3" -> [0, 1, 2]; an empty text gives an empty path. A part that is not a 32-bit
// integer makes the whole text unusable: the result is then empty and *ok false, so that a
// look-up with it finds nothing.
TXMLIndex ParseNodePath(const QString &text, bool *ok = nullptr);
// [0, 1, 2] -> "1.2.3"; an empty path gives an empty text.
QString NodePathToText(const TXMLIndex &path);
// True when path lies strictly below ancestor (ancestor is a proper prefix of path).
bool PathIsBelow(const TXMLIndex &path, const TXMLIndex &ancestor);

// Tree-view nodes: true when ancestor is met walking up from node's parent while the current
// node is not a top-level node. Neither a top-level ancestor nor the node itself counts.
bool NodeHasAncestor(const QModelIndex &node, const QModelIndex &ancestor);

// Serial numbers of tree elements and of whole trees, unique for the whole run (any thread).
quint64 NewTreeSerial();

// Common base of the elements a path can address in either tree. The copy buffer finds its item
// again by the serial number instead of keeping an address.
template <class TKind>
class TTreeNode
{
public:
    TTreeNode(const TTreeNode &) = delete;
    TTreeNode &operator=(const TTreeNode &) = delete;

    TKind Kind() const { return m_kind; }
    quint64 Serial() const { return m_serial; }

protected:
    explicit TTreeNode(TKind kind) : m_kind(kind), m_serial(NewTreeSerial()) {}
    ~TTreeNode() = default;

private:
    TKind m_kind;
    quint64 m_serial;
};
