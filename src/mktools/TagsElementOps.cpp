/*
 * Works out where elements of a tags tree are added, pasted, dropped, moved and focused, and
 * inserts new ones. An element is addressed by a path of row numbers: Tags, Tag, simple tag, then
 * nested simple tags. Row 0 of a Tag is its Targets, so the first row open to a simple tag there
 * is 1, a rule that recurs in nearly every function. Apart from InsertNewElement the functions
 * change nothing: they return a place or path for the caller to act on. DropPlace does not check
 * its arguments, so DropAllowed has to agree to a drop first.
 */
#include "TagsElementOps.h"

namespace {

// Children of the element at path (the top level for an empty path); -1 when there is none.
int childCount(const TMkTags &tags, const TXMLIndex &path)
{
    if (path.isEmpty())
        return tags.Count();
    TTagsNode *n = tags.GetItemAtPath(path);
    if (!n)
        return -1;
    if (TTagsClass *set = n->AsTags())
        return set->Count();
    if (TTagClass *tag = n->AsTag())
        return tag->Count();
    if (TSimpleTagClass *simple = n->AsSimpleTag())
        return simple->Count();
    // Another kind of element, such as a Targets, exists but has no children; that differs from
    // the -1 of a path that leads nowhere.
    return 0;
}

TXMLIndex tagsParentOf(const TXMLIndex &path) { return path.mid(0, path.size() - 1); }

TTagsPlace place(const TXMLIndex &parent, int row, TDataType kind)
{
    return {.Valid = true, .Parent = parent, .Row = row, .Kind = kind};
}

// The path must not be empty, as its last row is read.
bool isLast(const TMkTags &tags, const TXMLIndex &path)
{
    return path.last() == childCount(tags, tagsParentOf(path)) - 1;
}

} // namespace

// Turns the focused element and an insert mode into a parent and a row for a new element of the
// given kind. The focus may be at any level: its leading rows name the Tags and Tag it lies in. An
// invalid place comes back when no suitable parent exists.
TTagsPlace AddPlace(const TMkTags &tags, const TXMLIndex &focus, TInsertType mode, TDataType kind)
{
    // With nothing valid focused there is no parent for a smaller element, so a whole Tags is
    // appended whatever kind was asked for.
    if (focus.isEmpty() || !tags.GetItemAtPath(focus))
        return place({}, tags.Count(), dtTags);
    const int level = TagsLevel(focus);
    const bool first = mode == itFirst || mode == itNestedFirst;
    switch (kind) {
    case dtTags:
        if (mode == itBefore)
            return place({}, focus.at(0), dtTags);
        if (mode == itAfter)
            return place({}, focus.at(0) + 1, dtTags);
        return place({}, first ? 0 : tags.Count(), dtTags);
    case dtTag: {
        if (level == 0) {
            // The focus is the parent here, not a sibling, so "before" can only mean the front and
            // "after" the end.
            const bool front = mode == itFirst || mode == itBefore;
            return place(focus, front ? 0 : childCount(tags, focus), dtTag);
        }
        const TXMLIndex set{focus.at(0)};
        // Works for a deeper focus too: with the focus at {0, 2, 3}, itAfter puts the new Tag at
        // row 3 of Tags 0.
        const int row = focus.at(1);
        if (mode == itBefore)
            return place(set, row, dtTag);
        if (mode == itAfter)
            return place(set, row + 1, dtTag);
        return place(set, first ? 0 : childCount(tags, set), dtTag);
    }
    case dtSimpleTag: {
        if (level == 0) {
            // From a Tags the simple tag goes to the end of its first Tag, whatever the mode; a
            // Tags without a Tag gives an invalid place.
            const TXMLIndex tag{focus.at(0), 0};
            if (childCount(tags, tag) < 0)
                return {};
            return place(tag, childCount(tags, tag), dtSimpleTag);
        }
        if (level == 1) {
            const bool front = mode == itFirst || mode == itBefore;
            // The front is row 1, since row 0 belongs to the Targets.
            return place(focus, front ? 1 : childCount(tags, focus), dtSimpleTag);
        }
        const TXMLIndex parent = tagsParentOf(focus);
        const int row = focus.last();
        if (level == 2) {
            switch (mode) {
            case itFirst:
            case itNestedFirst: return place(parent, 1, dtSimpleTag);
            // Before the Targets is not allowed, so a focus on row 0 gives row 1. After it gives
            // row 1 as well, through row + 1.
            case itBefore: return place(parent, row == 0 ? 1 : row, dtSimpleTag);
            case itAfter: return place(parent, row + 1, dtSimpleTag);
            default: return place(parent, childCount(tags, parent), dtSimpleTag);
            }
        }
        // The focus is nested, so its parent is a simple tag. That has no Targets, and its rows
        // are free from 0.
        switch (mode) {
        case itFirst:
        case itNestedFirst: return place(parent, 0, dtSubSimpleTag);
        case itBefore: return place(parent, row, dtSubSimpleTag);
        case itAfter: return place(parent, row + 1, dtSubSimpleTag);
        default: return place(parent, childCount(tags, parent), dtSubSimpleTag);
        }
    }
    case dtSubSimpleTag: {
        TXMLIndex under;
        // A Tags or Tag can't hold a nested tag itself, so its first simple tag, at row 1, becomes
        // the parent. If there is none the place is invalid; only a focus on the Targets falls
        // back to a plain simple tag.
        if (level == 0)
            under = {focus.at(0), 0, 1};
        else if (level == 1)
            under = {focus.at(0), focus.at(1), 1};
        else if (IsTargetsPath(focus)) {
            under = {focus.at(0), focus.at(1), 1};
            if (childCount(tags, under) < 0) // the Tag has no simple tag: a plain one instead
                return place(tagsParentOf(focus), childCount(tags, tagsParentOf(focus)), dtSimpleTag);
        } else
            under = focus;
        const int n = childCount(tags, under);
        if (n < 0)
            return {};
        return place(under, mode == itNestedFirst ? 0 : n, dtSubSimpleTag);
    }
    default: return {};
    }
}

namespace {

void fillSimpleTag(TSimpleTagClass *simple, const TTagsEditorSettings &s)
{
    if (!simple || !s.autoSimpleTagValues)
        return;
    simple->Name = s.autoSimTagName;
    simple->TagLanguageIETF = s.autoSimTagLangIETF;
    simple->DefaultLanguage = s.autoSimTagDefLanguage;
    simple->IsString = s.autoSimTagStrOrBin;
}

void fillTargets(TTargetsClass *targets, const TTagsEditorSettings &s)
{
    if (!targets || !s.autoTargetsValues)
        return;
    targets->TargetType = s.autoTarTargetType;
    targets->TargetTypeValue = s.autoTarTargetTypeValue;
}

// A new Tag with its Targets and one simple tag.
void fillTag(TTagClass *tag, const TTagsEditorSettings &s)
{
    fillTargets(tag->GetTargets(), s);
    fillSimpleTag(tag->AppendSimpleTag(), s);
}

} // namespace

// Creates the element at the place, fills it from the automatic values that are switched on, and
// returns the path to focus. An empty path means that nothing was made.
TXMLIndex InsertNewElement(TMkTags &tags, const TTagsPlace &p, const TTagsEditorSettings &s)
{
    if (!p.Valid)
        return {};
    switch (p.Kind) {
    case dtTags: {
        TTagsClass *set = tags.InsertTags(p.Row);
        if (!set)
            return {};
        fillTag(set->AppendTag(), s);
        // Points at the simple tag that fillTag has just appended: Tag 0 of the new Tags, row 1,
        // after the Targets.
        return {p.Row, 0, 1};
    }
    case dtTag: {
        TTagsNode *n = tags.GetItemAtPath(p.Parent);
        TTagsClass *set = n ? n->AsTags() : nullptr;
        TTagClass *tag = set ? set->InsertTag(p.Row) : nullptr;
        if (!tag)
            return {};
        fillTag(tag, s);
        // For a new Tag the focus goes to row 0, its Targets.
        return p.Path() + TXMLIndex{0};
    }
    case dtSimpleTag:
    case dtSubSimpleTag: {
        TTagsNode *n = tags.GetItemAtPath(p.Parent);
        TSimpleTagClass *made = nullptr;
        // The parent's own type, not the place's kind, decides which insert is used, so both kinds
        // share this branch.
        if (TTagClass *tag = n ? n->AsTag() : nullptr)
            made = tag->InsertSimpleTag(p.Row);
        else if (TSimpleTagClass *outer = n ? n->AsSimpleTag() : nullptr)
            made = outer->InsertChild(p.Row);
        if (!made)
            return {};
        fillSimpleTag(made, s);
        return p.Path();
    }
    default: return {};
    }
}

// The row is an insert position counted with the original still in the list. For {0, 0, 2} in a
// Tag of 4 children, first gives 1, before 2, after 3 and last 4.
int DuplicateRow(const TMkTags &tags, const TXMLIndex &path, TDuplicateInserType type)
{
    const int row = path.last();
    switch (type) {
    case ditFirst: return path.size() == 3 ? 1 : 0;
    case ditLast: return childCount(tags, tagsParentOf(path));
    case ditBefore: return row;
    default: return row + 1;
    }
}

bool CanMoveElement(const TMkTags &tags, const TXMLIndex &path)
{
    if (path.isEmpty() || IsTargetsPath(path))
        return false;
    const int n = childCount(tags, tagsParentOf(path));
    // A move needs two elements that can change places. In a Tag the Targets counts as a child but
    // stays put, so three children are needed there.
    return path.size() == 3 ? n >= 3 : n >= 2;
}

// Returns the path the element would have after one step, or the same path if it can't move. In a
// Tag of 4 children, up from row 1 gives row 3 with looping and stays at 1 without; row 0 is never
// a target there.
TXMLIndex MovedPath(const TMkTags &tags, const TXMLIndex &path, bool up, bool looping)
{
    if (!CanMoveElement(tags, path))
        return path;
    const int first = path.size() == 3 ? 1 : 0;
    const int last = childCount(tags, tagsParentOf(path)) - 1;
    TXMLIndex to = path;
    const int row = path.last();
    if (up)
        to.last() = row > first ? row - 1 : (looping ? last : row);
    else
        to.last() = row < last ? row + 1 : (looping ? first : row);
    return to;
}

// Must be called before the deletion, as the child count still includes the element. Deleting the
// only simple tag of a Tag, row 1, moves the focus to row 0, the Targets.
TXMLIndex FocusAfterDelete(const TMkTags &tags, const TXMLIndex &path)
{
    const TXMLIndex parent = tagsParentOf(path);
    const int n = childCount(tags, parent);
    const int row = path.last();
    if (row + 1 < n)
        return path; // the next sibling moves into its place
    if (row > 0)
        return parent + TXMLIndex{row - 1};
    return parent; // empty for the last Tags element: nothing left to focus
}

// Corrects a path that was taken before another element was removed. Only a later sibling of the
// removed element, or something inside such a sibling, shifts: after {0, 1} is removed, {0, 3, 2}
// becomes {0, 2, 2}, while {1, 3} stays.
TXMLIndex PathAfterRemoval(const TXMLIndex &removed, TXMLIndex path)
{
    const qsizetype n = removed.size();
    if (n == 0 || path.size() < n)
        return path;
    // All rows above the removed one must match, otherwise the path runs through another parent
    // and isn't affected.
    for (qsizetype i = 0; i + 1 < n; ++i)
        if (path.at(i) != removed.at(i))
            return path;
    if (path.at(n - 1) > removed.at(n - 1))
        --path[n - 1];
    return path;
}

// Decides what pasting does at the focus: a place for the element, a transfer of Targets data, or
// a refusal with its reason. A move within the tab that would leave the order as it is gets
// refused, while a copy to the same spot is allowed.
TTagsPasteDecision PastePlace(const TMkTags &tags, const TXMLIndex &focus, const TXMLIndex &source,
                              int sourceLevel, bool sourceIsTargets, bool moveWithinTab, bool copyFromOther,
                              bool asSub)
{
    TTagsPasteDecision d;
    const bool hasFocus = !focus.isEmpty() && tags.GetItemAtPath(focus);
    if (sourceLevel >= 1 && !hasFocus) {
        d.Result = TTagsPasteDecision::NoFocus;
        return d;
    }
    // A Targets is not inserted as an element, since each Tag has its own; only its data can go to
    // another focused Targets.
    if (sourceIsTargets) {
        if (moveWithinTab || !copyFromOther) {
            if (focus == source) {
                d.Result = TTagsPasteDecision::NotPossible;
                return d;
            }
        }
        d.Result = IsTargetsPath(focus) ? TTagsPasteDecision::TargetsData : TTagsPasteDecision::NotTargets;
        if (d.Result == TTagsPasteDecision::TargetsData && focus == source)
            d.Result = TTagsPasteDecision::NotPossible;
        return d;
    }
    // Conditions of a move within the tab; only looked at for such a move (a cut from another
    // tab has no source path here).
    auto noop = [&](auto cond) {
        if (moveWithinTab && cond()) {
            d.Result = TTagsPasteDecision::NotPossible;
            return true;
        }
        return false;
    };
    auto at = [&](const TXMLIndex &parent, int row, TDataType kind) {
        d.Result = TTagsPasteDecision::Place;
        d.Where = place(parent, row, kind);
        return d;
    };
    const int fl = hasFocus ? TagsLevel(focus) : -1;
    if (sourceLevel == 0) {
        // Tags copied from another tab go to the front, whatever is focused.
        if (copyFromOther)
            return at({}, 0, dtTags);
        if (!hasFocus) {
            if (noop([&] { return isLast(tags, source); }))
                return d;
            return at({}, tags.Count(), dtTags);
        }
        const int a = focus.at(0);
        if (noop([&] { return source.at(0) == a || source.at(0) == a + 1 || isLast(tags, source); }))
            return d;
        return at({}, a + 1, dtTags);
    }
    if (sourceLevel == 1) {
        if (fl == 0) {
            if (noop([&] { return tagsParentOf(source) == focus && isLast(tags, source); }))
                return d;
            return at(focus, childCount(tags, focus), dtTag);
        }
        // Cut to two rows, a focus anywhere inside a Tag stands for that Tag, and the pasted Tag
        // goes right behind it.
        const TXMLIndex tag = focus.mid(0, 2);
        // The target row is the one behind tag. A source that is tag itself, or already stands
        // there, would end where it began: with tag at row 1, this holds for sources 1 and 2.
        if (noop([&] { return source == tag || (tagsParentOf(source) == tagsParentOf(tag) && source.last() == tag.last() + 1); }))
            return d;
        return at(tagsParentOf(tag), tag.last() + 1, dtTag);
    }
    // a simple tag, nested or not
    if (fl == 0)
        return d;
    if (fl == 1) {
        if (noop([&] { return tagsParentOf(source) == focus && isLast(tags, source); }))
            return d;
        return at(focus, childCount(tags, focus), dtSimpleTag);
    }
    if (IsTargetsPath(focus) && asSub)
        return d; // nothing goes below a Targets
    // An element can't be moved next to or into itself or its own descendants, as the target would
    // go away with it.
    if (moveWithinTab && (focus == source || PathIsBelow(focus, source)))
        return d;
    if (asSub) {
        if (noop([&] { return tagsParentOf(source) == focus && isLast(tags, source); }))
            return d;
        return at(focus, childCount(tags, focus), dtSubSimpleTag);
    }
    if (noop([&] { return tagsParentOf(source) == tagsParentOf(focus) && source.last() == focus.last() + 1; }))
        return d;
    // On a focused Targets this gives row 1, the first one open to a simple tag.
    return at(tagsParentOf(focus), focus.last() + 1, fl == 2 ? dtSimpleTag : dtSubSimpleTag);
}

bool CanDragElement(const TXMLIndex &path) { return !path.isEmpty() && !IsTargetsPath(path); }

namespace {

// S relative to T's children (T its possible parent), first allowed position k.
bool parentCheck(const TMkTags &tags, const TXMLIndex &s, const TXMLIndex &t, TTagsDropMode mode, int k)
{
    // Coming from another parent, the element changes its place in any case. Otherwise above means
    // position k and the other two the end, and the drop is refused if s is already there.
    if (tagsParentOf(s) != t)
        return true;
    switch (mode) {
    case tgdAbove: return s.last() != k;
    case tgdOn:
    case tgdBelow: return !isLast(tags, s);
    default: return false;
    }
}

bool siblingCheck(const TXMLIndex &s, const TXMLIndex &t, TTagsDropMode mode)
{
    if (tagsParentOf(s) != tagsParentOf(t))
        return true;
    switch (mode) {
    // s directly before t would land where it is: from row 2, above row 3, it leaves and returns
    // to the same spot. Below t is the mirror case.
    case tgdAbove: return s.last() + 1 != t.last();
    case tgdOn: return true;
    case tgdBelow: return s.last() != t.last() + 1;
    default: return false;
    }
}

} // namespace

// Tells whether s may be dropped at t, going by the levels of both. It refuses drops that have no
// fitting parent, that would put an element into its own subtree, or that would change nothing.
// Its tests mirror the rows DropPlace picks, so a change to one needs the same change in the
// other.
bool DropAllowed(const TMkTags &tags, const TXMLIndex &s, const TXMLIndex &t, TTagsDropMode mode)
{
    if (!CanDragElement(s) || !tags.GetItemAtPath(s) || (!t.isEmpty() && s == t))
        return false;
    const bool nowhere = mode == tgdNowhere || t.isEmpty();
    const int sl = TagsLevel(s);
    const int tl = nowhere ? -1 : TagsLevel(t);
    if (sl == 0) {
        if (nowhere)
            return !isLast(tags, s);
        return tl == 0 && tags.Count() >= 2 && siblingCheck(s, t, mode);
    }
    if (sl == 1) {
        if (nowhere) {
            const int lastSet = tags.Count() - 1;
            // Dropped on empty space a Tag goes to the end of the last Tags, so the Tag already
            // there is refused.
            return !(s.at(0) == lastSet && isLast(tags, s));
        }
        if (tl == 0)
            return parentCheck(tags, s, t, mode, 0);
        if (tl == 1)
            return siblingCheck(s, t, mode);
        return false;
    }
    // simple tags
    if (nowhere) {
        const int lastSet = tags.Count() - 1;
        const int tagCount = childCount(tags, {lastSet});
        // A last Tags without a Tag offers no parent for a simple tag. DropPlace relies on this
        // check, as it computes tagCount - 1 without testing it.
        if (tagCount <= 0)
            return false;
        const TXMLIndex lastTag{lastSet, tagCount - 1};
        return !(tagsParentOf(s) == lastTag && isLast(tags, s));
    }
    if (tl == 0)
        return false;
    if (sl == 2) {
        if (tl == 1)
            return parentCheck(tags, s, t, mode, 1);
        // A drop on a Targets means row 1 of its Tag, so only the simple tag already in that row
        // is refused.
        if (IsTargetsPath(t))
            return !(tagsParentOf(s) == tagsParentOf(t) && s.last() == 1);
        if (tl == 2)
            return siblingCheck(s, t, mode);
        return !PathIsBelow(t, s);
    }
    // a nested simple tag
    if (tl == 1)
        return true;
    // On a simple tag means nesting, at the end of its children; a tag that is already its last
    // child would not move.
    if (tl == 2 && mode == tgdOn)
        return parentCheck(tags, s, t, mode, 0);
    if (tl == 2)
        return true;
    if (tl == sl)
        return siblingCheck(s, t, mode);
    if (tl > sl)
        return !PathIsBelow(t, s);
    return mode == tgdOn ? parentCheck(tags, s, t, mode, 0) : true;
}

// Gives the place for a drop that DropAllowed has accepted. Rows are counted with s still in the
// tree, so if s stood earlier under the same parent, its removal shifts the result down by one.
TTagsPlace DropPlace(const TMkTags &tags, const TXMLIndex &s, const TXMLIndex &t, TTagsDropMode mode)
{
    const bool nowhere = mode == tgdNowhere || t.isEmpty();
    const int sl = TagsLevel(s);
    if (sl == 0) {
        if (nowhere)
            return place({}, tags.Count(), dtTags);
        if (mode == tgdAbove)
            return place({}, t.at(0), dtTags);
        // On another Tags means taking its position. From row 3 onto row 1 the insert row is 1;
        // from row 1 onto row 3 it is 4, which becomes 3 once the source is gone.
        if (mode == tgdOn && t.at(0) < s.at(0))
            return place({}, t.at(0), dtTags);
        return place({}, t.at(0) + 1, dtTags);
    }
    if (sl == 1) {
        if (nowhere) {
            const TXMLIndex lastSet{tags.Count() - 1};
            return place(lastSet, childCount(tags, lastSet), dtTag);
        }
        if (TagsLevel(t) == 0)
            return place(t, mode == tgdAbove ? 0 : childCount(tags, t), dtTag);
        if (mode == tgdAbove)
            return place(tagsParentOf(t), t.last(), dtTag);
        // The same rule as for Tags, but only among Tags elements' children with one parent; a Tag
        // from elsewhere goes behind t.
        if (mode == tgdOn && tagsParentOf(s) == tagsParentOf(t) && t.last() < s.last())
            return place(tagsParentOf(t), t.last(), dtTag);
        return place(tagsParentOf(t), t.last() + 1, dtTag);
    }
    const TDataType kind = dtSimpleTag;
    if (nowhere) {
        const int lastSet = tags.Count() - 1;
        const TXMLIndex lastTag{lastSet, childCount(tags, {lastSet}) - 1};
        return place(lastTag, childCount(tags, lastTag), kind);
    }
    const int tl = TagsLevel(t);
    if (tl == 1)
        return place(t, mode == tgdAbove ? 1 : childCount(tags, t), kind);
    if (IsTargetsPath(t))
        return place(tagsParentOf(t), 1, kind);
    if (mode == tgdAbove)
        return place(tagsParentOf(t), t.last(), kind);
    // Only on nests the element under t; above and below keep it beside t, under t's parent.
    if (mode == tgdOn)
        return place(t, childCount(tags, t), dtSubSimpleTag);
    return place(tagsParentOf(t), t.last() + 1, kind);
}
