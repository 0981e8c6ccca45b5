/*
 * Turns an insert type, a buffered or dragged path and the focused path into a parent and a row,
 * or into the answer that nothing happens, without changing the tree. A path of size 1 is an
 * edition and a longer one a chapter nested below it, so the size of a path picks the branch in
 * most decisions here. ChildCountAt supplies the end positions for chapters. Rows for pasted and
 * dropped nodes are counted with the moved node still in its old place, so a row equal to its own
 * or one higher would leave it where it is.
 */
#include "MatroskaElementRules.h"

#include "model/MatroskaChapters.h"

int ChildCountAt(const TMkChapters &tree, const TXMLIndex &parent)
{
    if (parent.isEmpty())
        return tree.Count();
    TChapterNode *n = tree.GetItemAtPath(parent);
    if (!n)
        return 0;
    // A node that is no edition is taken to be an atom without a further check, so a new node kind
    // in the tree needs its own branch here.
    if (TEditionEntry *e = n->AsEdition())
        return e->Atoms.Count();
    return n->AsAtom()->Atoms.Count();
}

int NewTabPosition(TInsertType type, int previous, int pageCount)
{
    if (previous < 0)
        return pageCount;
    // The clamp keeps a stale index inside the pages: with 3 pages and previous 5, itAfter gives
    // 3, the end. The nested insert types have no meaning for tabs and append as itLast does.
    switch (type) {
    case itFirst: return 0;
    case itBefore: return qBound(0, previous, pageCount);
    case itAfter: return qBound(0, previous + 1, pageCount);
    default: return pageCount;
    }
}

QString NewTabCaption(bool userNaming, const QString &name, bool nameFirst, int number, const QString &defaultText)
{
    if (!userNaming)
        return defaultText;
    return nameFirst ? name + QLatin1Char(' ') + QString::number(number)
                     : QString::number(number) + QStringLiteral(". ") + name;
}

TTreePlace AddPlace(const TMkChapters &tree, const TXMLIndex &focused, TInsertType type, TDataType kind)
{
    TTreePlace p;
    if (focused.isEmpty())
        type = itLast;
    // Only the first index of the focused path counts for an edition, however deep the focus is:
    // with {2, 0, 1} focused, itAfter gives row 3. The nested types make the place invalid, as an
    // edition cannot lie in another node.
    if (kind == dtEdition) {
        p.Valid = true;
        switch (type) {
        case itFirst: p.Row = 0; break;
        case itLast: p.Row = tree.Count(); break;
        case itBefore: p.Row = focused.at(0); break;
        case itAfter: p.Row = focused.at(0) + 1; break;
        default: p.Valid = false;
        }
        return p;
    }
    if (focused.isEmpty())
        return p; // the caller adds an edition first
    p.Valid = true;
    // A focused edition takes the chapter in as a child, since chapters cannot stand beside
    // editions; "before" then means its first child and "after" its last.
    if (focused.size() == 1) {
        p.Parent = focused;
        const bool first = type == itFirst || type == itBefore || type == itNestedFirst;
        p.Row = first ? 0 : ChildCountAt(tree, focused);
        return p;
    }
    const TXMLIndex parent = focused.mid(0, focused.size() - 1);
    switch (type) {
    case itFirst: p.Parent = parent; p.Row = 0; break;
    case itLast: p.Parent = parent; p.Row = ChildCountAt(tree, parent); break;
    case itBefore: p.Parent = parent; p.Row = focused.last(); break;
    case itAfter: p.Parent = parent; p.Row = focused.last() + 1; break;
    case itNestedFirst: p.Parent = focused; p.Row = 0; break;
    case itNestedLast: p.Parent = focused; p.Row = ChildCountAt(tree, focused); break;
    }
    return p;
}

// The result is the row after the move, not an insert position as in TTreePlace. With 3 siblings,
// row 2 moved down gives 0 when looping and -1 otherwise.
int MoveTargetRow(int row, int count, bool up, bool looping)
{
    if (count < 2 || row < 0 || row >= count)
        return -1;
    if (up)
        return row > 0 ? row - 1 : (looping ? count - 1 : -1);
    return row < count - 1 ? row + 1 : (looping ? 0 : -1);
}

int DuplicateRow(int row, int count, TDuplicateInserType type)
{
    switch (type) {
    case ditFirst: return 0;
    case ditLast: return count;
    case ditBefore: return row;
    default: return row + 1;
    }
}

namespace {
TXMLIndex parentOf(const TXMLIndex &path) { return path.mid(0, path.size() - 1); }

TTreePlace place(const TXMLIndex &parent, int row, bool expand = false)
{
    return {.Valid = true, .Parent = parent, .Row = row, .Expand = expand};
}
} // namespace

TPastePlan PastePlan(const TMkChapters &tree, const TXMLIndex &focused, TDataType bufferKind, bool sameTree,
                     const TXMLIndex &bufferPath, bool cut, bool nested)
{
    TPastePlan plan;
    const TPasteAction act = cut ? paMove : paCopy;
    if (bufferPath.isEmpty())
        return plan;
    if (bufferKind == dtChapter) {
        TXMLIndex f = focused;
        bool receiving = f.size() == 1;
        // The path {Count()} names the edition that does not exist yet; the caller has to add it
        // before using the place. Its child count is therefore taken as 0 below and not asked of
        // the tree.
        if (f.isEmpty()) {
            plan.NewEdition = true;
            f = TXMLIndex{tree.Count()};
            receiving = true;
        }
        // A cut chapter cannot move into itself or its own descendants. A copy is let through,
        // because its source stays where it is.
        const bool inside = sameTree && (f == bufferPath || PathIsBelow(f, bufferPath));
        if (cut && sameTree && inside)
            return plan;
        if (receiving || nested) {
            const int count = plan.NewEdition ? 0 : ChildCountAt(tree, f);
            // A cut chapter that is already the last child of the receiving node stays: {0, 2}
            // pasted into edition 0 with 3 chapters gives no action.
            if (cut && sameTree && parentOf(bufferPath) == f && bufferPath.last() == count - 1)
                return plan;
            plan.Action = act;
            plan.Place = place(f, count);
            return plan;
        }
        // The chapter would go directly behind the focused one, so a cut chapter already there
        // stays, as {0, 3} does with {0, 2} focused.
        if (cut && sameTree && parentOf(bufferPath) == parentOf(f) &&
            (bufferPath.last() == f.last() || bufferPath.last() == f.last() + 1))
            return plan;
        plan.Action = act;
        plan.Place = place(parentOf(f), f.last() + 1);
        return plan;
    }
    // An edition.
    if (tree.Count() == 0) {
        plan.Action = act;
        plan.Place = place({}, 0);
        return plan;
    }
    // Editions go behind the edition that holds the focus, and the nested flag plays no part for
    // them.
    if (!focused.isEmpty()) {
        const int e = focused.at(0);
        if (cut && sameTree && (bufferPath.at(0) == e || bufferPath.at(0) == e + 1))
            return plan;
        plan.Action = act;
        plan.Place = place({}, e + 1);
        return plan;
    }
    plan.Action = act;
    // Without a focus, a copy from another tree goes to the front, while a cut edition or a copy
    // from this tree goes to the end.
    plan.Place = place({}, (!cut && !sameTree) ? 0 : tree.Count());
    return plan;
}

bool DropAccepted(const TXMLIndex &source, const TXMLIndex &target)
{
    if (source.isEmpty())
        return false;
    // Editions can only land among editions or on empty space, so DropPlace may read the first
    // index of the target without looking at deeper levels.
    if (source.size() == 1)
        return target.size() <= 1;
    return !PathIsBelow(target, source);
}

TTreePlace DropPlace(const TMkChapters &tree, const TXMLIndex &s, const TXMLIndex &t, TDropMode mode)
{
    TTreePlace none;
    if (s.isEmpty() || s == t || !DropAccepted(s, t))
        return none;
    const int editions = tree.Count();
    // An empty target has no first or last index to read, so whatever mode came with it is
    // replaced before the branches below use the target path.
    if (t.isEmpty())
        mode = dmNowhere;
    if (s.size() == 1) {
        const int si = s.at(0);
        switch (mode) {
        case dmNowhere:
            return editions > 1 && si != editions - 1 ? place({}, editions) : none;
        case dmAbove:
            return si == t.at(0) - 1 ? none : place({}, t.at(0));
        case dmOn:
            // The dropped edition ends up at the target's index from either side: edition 3
            // dropped on 1 gets row 1, and edition 0 dropped on 2 gets row 3, which becomes index
            // 2 once its old place is gone.
            return si > t.at(0) ? place({}, t.at(0)) : place({}, t.at(0) + 1);
        case dmBelow:
            return si == t.at(0) + 1 ? none : place({}, t.at(0) + 1);
        }
        return none;
    }
    // On empty space a chapter goes to the end of the last edition, unless it is that edition's
    // last child already.
    if (mode == dmNowhere) {
        if (editions == 0)
            return none;
        const TXMLIndex last{editions - 1};
        const int n = ChildCountAt(tree, last);
        if (s.size() == 2 && s.at(0) == editions - 1 && s.at(1) == n - 1)
            return none;
        return place(last, n, n == 0);
    }
    const int tn = ChildCountAt(tree, t);
    // An edition as target always receives the chapter as a child: above makes it the first, on
    // and below the last.
    if (t.size() == 1) {
        if (mode == dmAbove)
            return s == TXMLIndex{t.at(0), 0} ? none : place(t, 0, tn == 0);
        return (s.size() == 2 && s.at(0) == t.at(0) && s.at(1) == tn - 1) ? none : place(t, tn, tn == 0);
    }
    const bool sameParent = parentOf(s) == parentOf(t);
    switch (mode) {
    case dmAbove:
        if (sameParent && s.last() == t.last() - 1)
            return none;
        return place(parentOf(t), t.last());
    case dmOn:
        if (parentOf(s) == t && s.last() == tn - 1)
            return none;
        return place(t, tn, tn == 0);
    case dmBelow:
        if (sameParent && s.last() == t.last() + 1)
            return none;
        return place(parentOf(t), t.last() + 1);
    default: return none;
    }
}

TXMLIndex DeleteNextFocus(const TMkChapters &tree, const TXMLIndex &path)
{
    if (path.isEmpty())
        return {};
    const int count = ChildCountAt(tree, parentOf(path));
    const int i = path.last();
    // The next sibling slides into the freed index, so the same path names it: deleting {0, 1} of
    // 3 chapters focuses {0, 1} again. Only the last sibling needs another target: the one before
    // it, else the parent chapter or edition.
    if (i < count - 1)
        return path;
    if (path.size() == 1)
        return count > 1 ? TXMLIndex{i - 1} : TXMLIndex{};
    if (i > 0) {
        TXMLIndex p = path;
        p.last() = i - 1;
        return p;
    }
    return parentOf(path);
}
