#pragma once
// Where the Matroska editor's element commands put things: pure decisions over a chapter tree,
// a focused path, the copy buffer and the settings. The tree model applies their answers.
#include "MatroskaEditorSettings.h"

#include "model/TreeNodes.h"

class TMkChapters;

// A place in a chapter tree, in the tree as it is before the change: the parent (an empty path
// stands for the list of editions) and the position in front of which the element goes.
struct TTreePlace
{
    bool Valid = false;
    TXMLIndex Parent;
    int Row = 0;
    // The parent gets expanded (it had no children before a drop).
    bool Expand = false;

    bool operator==(const TTreePlace &o) const
    {
        return Valid == o.Valid && (!Valid || (Parent == o.Parent && Row == o.Row && Expand == o.Expand));
    }
};

// Number of children at a path (the editions for an empty path); 0 for a path that names
// nothing.
int ChildCountAt(const TMkChapters &tree, const TXMLIndex &parent);

// Index at which a new tab goes into `pageCount` pages, the previously current one at
// `previous` (-1: none; the page then goes last).
int NewTabPosition(TInsertType type, int previous, int pageCount);
// Caption of a new tab: the default text, or with user naming "Tab 3" (name first) or "3. Tab".
QString NewTabCaption(bool userNaming, const QString &name, bool nameFirst, int number, const QString &defaultText);

// A new edition or chapter by insert type next to the focused path (empty: nothing focused).
TTreePlace AddPlace(const TMkChapters &tree, const TXMLIndex &focused, TInsertType type, TDataType kind);

// The final row of an element moved one place from `row` among `count` siblings; -1 when it
// stays (no sibling, or an end without looping).
int MoveTargetRow(int row, int count, bool up, bool looping);

// Where the copy of the element at `row` goes among `count` siblings.
int DuplicateRow(int row, int count, TDuplicateInserType type);

enum TPasteAction { paNone, paMove, paCopy };
struct TPastePlan
{
    TPasteAction Action = paNone;
    TTreePlace Place;
    // A chapter pasted without a focused node: an edition is added at the end first and the
    // place lies in it.
    bool NewEdition = false;
};
// focused: empty without a focused node. bufferPath: the buffered element's path in its own
// tree; sameTree: the buffer's tree is this one.
TPastePlan PastePlan(const TMkChapters &tree, const TXMLIndex &focused, TDataType bufferKind, bool sameTree,
                     const TXMLIndex &bufferPath, bool cut, bool nested);

enum TDropMode { dmNowhere, dmAbove, dmOn, dmBelow };
// Whether a node may be dropped on a target (empty: empty space) of the same tree.
bool DropAccepted(const TXMLIndex &source, const TXMLIndex &target);
// Where a dropped node goes; not valid when nothing moves.
TTreePlace DropPlace(const TMkChapters &tree, const TXMLIndex &source, const TXMLIndex &target, TDropMode mode);

// The path, in the tree after the deletion, of the node that gets the focus when the element
// at `path` is deleted; empty for none.
TXMLIndex DeleteNextFocus(const TMkChapters &tree, const TXMLIndex &path);
