#pragma once
// Where the tags editor's element operations put things: pure decisions over the tags tree and
// the focused element's path. The editor applies them through its item model.
#include "model/MatroskaTags.h"
#include "shell/MorvaneBase.h" // TInsertType

#include "TagsEditorSettings.h"

// A place in the tree: the parent's path (empty: top level) and the row under it, as the tree
// is now.
struct TTagsPlace
{
    bool Valid = false;
    TXMLIndex Parent;
    int Row = 0;
    TDataType Kind = dtTags; // what goes there (an add may turn a nested simple tag into a plain one)
    TXMLIndex Path() const { return Parent + TXMLIndex{Row}; }
};

// Level of a path: 0 Tags, 1 Tag, 2 Targets or SimpleTag, 3 and deeper nested simple tags.
inline int TagsLevel(const TXMLIndex &path) { return int(path.size()) - 1; }
inline bool IsTargetsPath(const TXMLIndex &path) { return path.size() == 3 && path.at(2) == 0; }

// Adding an element of `kind` with `mode` while `focus` (empty: none) is focused.
TTagsPlace AddPlace(const TMkTags &tags, const TXMLIndex &focus, TInsertType mode, TDataType kind);
// Puts a new element at the place and fills it with the editor's start values; the path of
// the element to focus afterwards (empty when nothing was added).
TXMLIndex InsertNewElement(TMkTags &tags, const TTagsPlace &place, const TTagsEditorSettings &settings);

// The row of a duplicate of the element at path.
int DuplicateRow(const TMkTags &tags, const TXMLIndex &path, TDuplicateInserType type);
// Whether an element can move up or down at all (it needs a sibling to pass).
bool CanMoveElement(const TMkTags &tags, const TXMLIndex &path);
// Path of the element after MoveItemUpDown (the path itself when it stays).
TXMLIndex MovedPath(const TMkTags &tags, const TXMLIndex &path, bool up, bool looping);
// Path to focus after the element at path was deleted (in the tree after the delete).
TXMLIndex FocusAfterDelete(const TMkTags &tags, const TXMLIndex &path);

// A path in the tree after the element at `removed` was taken out.
TXMLIndex PathAfterRemoval(const TXMLIndex &removed, TXMLIndex path);

// Paste of a buffered element of level `sourceLevel` at `source` (its path in this tree when it
// comes from this tab, else empty); `moveWithinTab` for a cut from this tab, `copyFromOther`
// for a copy from another tab.
struct TTagsPasteDecision
{
    enum TResult { Place, TargetsData, NoFocus, NotTargets, NotPossible };
    TResult Result = NotPossible;
    TTagsPlace Where;
};
TTagsPasteDecision PastePlace(const TMkTags &tags, const TXMLIndex &focus, const TXMLIndex &source,
                              int sourceLevel, bool sourceIsTargets, bool moveWithinTab, bool copyFromOther,
                              bool asSub);

// Drag and drop inside one tree.
enum TTagsDropMode { tgdAbove, tgdOn, tgdBelow, tgdNowhere };
bool CanDragElement(const TXMLIndex &path);
bool DropAllowed(const TMkTags &tags, const TXMLIndex &source, const TXMLIndex &target, TTagsDropMode mode);
// Where the dragged element goes (as the tree is before it is taken out).
TTagsPlace DropPlace(const TMkTags &tags, const TXMLIndex &source, const TXMLIndex &target, TTagsDropMode mode);
