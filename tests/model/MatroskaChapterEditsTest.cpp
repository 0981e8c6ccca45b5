/*
 * Exercises the editing operations of a chapter tree: adding, moving, pasting and deleting,
 * edition flags, names and comparison, chapter series, and editions built from parts. Elements are
 * addressed by index paths whose first number is the edition and whose later numbers are positions
 * in nested chapter lists, so an edit can change what a path means. The tests build their trees
 * mainly through edition(), edit them, and check times, numbering, UIDs and pointer identity.
 * Paste tests also pass through one clipboard, which has to notice when its source changes or
 * disappears. The last test mixes these edits at random over three trees.
 */
#include "ChapterTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

namespace {

using namespace chaptest;

// Same unit as S, so 5 * MIN equals 300 * S, the gap AddAtom leaves after the last chapter when it
// places a new one.
constexpr qint64 MIN = 60 * S;

class ChapterEdits : public ChapterTreeTest
{
protected:
    ChapterEdits() : ChapterTreeTest(777) {}
};

// An edition with top-level chapters at the given starts (seconds), built in bulk mode.
TEditionEntry *edition(TMkChapters &tree, const QList<qint64> &startsS, bool ordered = false)
{
    // The count before adding is the index of the new last edition; the chapter paths and names
    // below are built from it.
    const int e = tree.Count();
    TEditionEntry *ed = tree.AddEdition(e, 0, ordered, false, false);
    const bool loading = tree.Loading;
    // With Loading on, AddAtom takes the given start as it is. Otherwise appended chapters would
    // be placed 300 s after their predecessor. The old value is put back afterwards, so the helper
    // also works inside a caller's own bulk phase.
    tree.Loading = true;
    for (int i = 0; i < startsS.size(); ++i) {
        TChapterAtom *a = tree.AddAtom({e, i}, 0, startsS[i] * S, 0, true, false);
        // The name records edition and position at build time, so "E0C1" still tells which chapter
        // it was after edits have moved or copied it.
        a->AddDisplay(-1, QStringLiteral("E%1C%2").arg(e).arg(i), QStringLiteral("en"), ntNone,
                      false, 0);
    }
    tree.Loading = loading;
    // One pass after the loop gives the whole tree its NumberText, such as 1.3 for path {0, 2}.
    tree.UpdateNumbering();
    return ed;
}

QList<qint64> secs(std::initializer_list<qint64> s)
{
    QList<qint64> r;
    for (qint64 v : s)
        r.append(v * S);
    return r;
}

// Puts edition and chapter UIDs of all levels into one set. Repeated UIDs within a tree merge
// silently, so the result serves to compare trees, not to find duplicates inside one.
void collectUIDs(const TMkChapters &tree, std::set<QString> &out)
{
    // The lambda calls itself for nested atoms, which needs a named std::function. It is captured
    // by reference and must not outlive this call.
    std::function<void(const TOwningList<TChapterAtom> &)> walk =
        [&](const TOwningList<TChapterAtom> &l) {
            for (const TChapterAtom *a : l) {
                out.insert(a->ChapterUID);
                walk(a->Atoms);
            }
        };
    for (const TEditionEntry *e : tree.Editions) {
        out.insert(e->EditionUID);
        walk(e->Atoms);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Adding

TEST_F(ChapterEdits, AddEditionDefaults)
{
    TMkChapters tree;
    // After index and UID come the ordered, default and hidden flags. UID 0 asks for a generated
    // one. Both editions are inserted at index 0, so the second pushes this one from number 1 to
    // number 2.
    TEditionEntry *b = tree.AddEdition(0, 0, true, true, false);
    TEditionEntry *a = tree.AddEdition(0, 42, false, false, true);
    EXPECT_EQ(a->EditionUID, QStringLiteral("42"));
    EXPECT_TRUE(IsValidUIDText(b->EditionUID));
    EXPECT_EQ(a->Name, QStringLiteral("Edition entry"));
    EXPECT_TRUE(a->FlagHidden);
    EXPECT_TRUE(b->FlagOrdered && b->FlagDefault);
    EXPECT_EQ(a->NumberText, QStringLiteral("1"));
    EXPECT_EQ(b->NumberText, QStringLiteral("2"));
    EXPECT_EQ(a->DurationText, QString());
    // With two editions, 5 and -1 lie outside the valid insert positions 0 to 2. They are refused,
    // not clamped.
    EXPECT_EQ(tree.AddEdition(5, 0, false, false, false), nullptr);
    EXPECT_EQ(tree.AddEdition(-1, 0, false, false, false), nullptr);
    EXPECT_EQ(tree.Count(), 2);
}

TEST_F(ChapterEdits, AddAtomPlacesNewChaptersInTime)
{
    TMkChapters tree;
    edition(tree, {0, 10});
    // Appended in normal mode, the chapter ignores the given 99 s and starts 300 s after the last
    // one: 10 + 300 = 310. The edition is not ordered, so the given end is dropped as well.
    TChapterAtom *a = tree.AddAtom({0, 2}, 0, 99 * S, 99 * S, true, false);
    EXPECT_EQ(a->Start, 310 * S);
    EXPECT_EQ(a->EndText, QString());
    EXPECT_EQ(a->NumberText, QStringLiteral("1.3"));

    TChapterAtom *before = tree.AddAtom({0, 2}, 0, 0, 0, true, false); // before the last
    EXPECT_EQ(before->Start, 0);
    TChapterEditOptions noFollow;
    noFollow.autoChapTime_itLast = false;
    // The list holds four chapters by now, so index 4 appends. With autoChapTime_itLast off, even
    // an appended chapter is not moved behind the last one.
    EXPECT_EQ(tree.AddAtom({0, 4}, 0, 0, 0, true, false, noFollow)->Start, 0);

    // Ordered: start at the previous end, end D later; elsewhere an explicit zero end.
    TEditionEntry *o = edition(tree, {0}, true);
    o->Atoms.At(0)->SetEnd(20 * S);
    // The two flags at the end are enabled and hidden. EditionOrdered is not passed in; the new
    // chapter takes it from its edition.
    TChapterAtom *c = tree.AddAtom({1, 1}, 0, 0, 0, false, true);
    EXPECT_EQ(c->Start, 20 * S);
    EXPECT_EQ(c->End, 320 * S);
    EXPECT_TRUE(c->EditionOrdered);
    EXPECT_FALSE(c->FlagEnabled);
    EXPECT_TRUE(c->FlagHidden);
    TChapterAtom *d = tree.AddAtom({1, 0}, 0, 0, 0, true, false);
    EXPECT_EQ(d->Start, 0);
    EXPECT_EQ(d->EndText, QStringLiteral("00:00:00.000000000"));
    // Nested atoms are never placed automatically.
    TChapterAtom *n = tree.AddAtom({1, 0, 0}, 0, 0, 0, true, false);
    EXPECT_EQ(n->Start, 0);
    EXPECT_EQ(n->NumberText, QStringLiteral("2.1.1"));

    // Bulk mode takes the given times.
    tree.SetLoading(true, false);
    // Edition 0 has five chapters here, so index 5 appends, yet the start stays at 7 s because
    // Loading is on. A UID other than 0 is kept.
    TChapterAtom *bulk = tree.AddAtom({0, 5}, 123, 7 * S, 9 * S, true, false);
    EXPECT_EQ(bulk->Start, 7 * S);
    EXPECT_EQ(bulk->End, 9 * S);
    EXPECT_EQ(bulk->ChapterUID, QStringLiteral("123"));
    tree.SetLoading(false, true);

    // Paths that address nothing add nothing.
    EXPECT_EQ(tree.AddAtom({}, 0, 0, 0, true, false), nullptr);
    EXPECT_EQ(tree.AddAtom({0}, 0, 0, 0, true, false), nullptr);
    EXPECT_EQ(tree.AddAtom({7, 0}, 0, 0, 0, true, false), nullptr);
    // An index past the end is refused here, whereas DuplicateItem takes 99 as a request to
    // append.
    EXPECT_EQ(tree.AddAtom({0, 99}, 0, 0, 0, true, false), nullptr);
    EXPECT_EQ(tree.AddAtom({0, -1}, 0, 0, 0, true, false), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Moving, duplicating, cloning, deleting

TEST_F(ChapterEdits, MoveUpDownWithAndWithoutWrap)
{
    TMkChapters tree;
    TEditionEntry *e0 = edition(tree, {});
    TEditionEntry *e1 = edition(tree, {});
    TEditionEntry *e2 = edition(tree, {0, 1, 2});
    // The flags are up and wrap. Without wrap, the first edition stays where it is. With wrap it
    // goes to the end and the others close up, giving e1, e2, e0.
    tree.MoveItemUpDown({0}, true, false);
    EXPECT_EQ(tree.GetEdition(0), e0);
    tree.MoveItemUpDown({0}, true, true);
    EXPECT_EQ(tree.GetEdition(2), e0);
    EXPECT_EQ(tree.GetEdition(0), e1);
    EXPECT_EQ(e0->NumberText, QStringLiteral("3"));
    tree.MoveItemUpDown({2}, false, true);
    EXPECT_EQ(tree.GetEdition(0), e0);

    tree.MoveItemUpDown({2, 2}, false, false);
    EXPECT_EQ(startsOf(e2->Atoms), secs({0, 1, 2}));
    // Wrapping rotates the list instead of swapping its ends: {0, 1, 2} becomes {2, 0, 1}. Moving
    // index 1 up afterwards swaps two neighbours and gives {0, 2, 1}.
    tree.MoveItemUpDown({2, 2}, false, true);
    EXPECT_EQ(startsOf(e2->Atoms), secs({2, 0, 1}));
    tree.MoveItemUpDown({2, 1}, true, false);
    EXPECT_EQ(startsOf(e2->Atoms), secs({0, 2, 1}));
    EXPECT_EQ(e2->Atoms.At(0)->NumberText, QStringLiteral("3.1"));
    tree.MoveItemUpDown({}, true, true);
    tree.MoveItemUpDown({2, 7}, true, true);
    EXPECT_EQ(startsOf(e2->Atoms), secs({0, 2, 1}));
}

TEST_F(ChapterEdits, MoveItemBetweenLists)
{
    TMkChapters tree;
    TEditionEntry *e0 = edition(tree, {0, 10, 20});
    TEditionEntry *e1 = edition(tree, {100});
    TChapterAtom *moved = e0->Atoms.At(1);
    const QString uid = moved->ChapterUID;
    // A move hands over the object itself: pointer and UID stay the same, and just the number
    // changes to fit the new place.
    EXPECT_TRUE(tree.MoveItem({0, 1}, {1, 0, 0})); // under e1's first chapter
    EXPECT_EQ(e1->Atoms.At(0)->Atoms.At(0), moved);
    EXPECT_EQ(moved->ChapterUID, uid);
    EXPECT_EQ(moved->NumberText, QStringLiteral("2.1.1"));
    EXPECT_EQ(startsOf(e0->Atoms), secs({0, 20}));

    // The target index is where the item ends up. From {0, 20}, the chapter at 0 goes to index 1
    // and the one at 20 moves forward.
    EXPECT_TRUE(tree.MoveItem({0, 0}, {0, 1})); // within one list
    EXPECT_EQ(startsOf(e0->Atoms), secs({20, 0}));
    // The editions change places, so from here on path {0} is e1 and path {1} is e0.
    EXPECT_TRUE(tree.MoveItem({1}, {0}));
    EXPECT_EQ(tree.GetEdition(0), e1);

    // Edition with atom path, empty paths, and targets that do not exist: nothing.
    EXPECT_FALSE(tree.MoveItem({0}, {1, 0}));
    EXPECT_FALSE(tree.MoveItem({}, {0}));
    // The chapter at {0, 0, 0} has no children and the one at {0, 0} has a single child, so
    // positions 5 and 9 do not exist. A refused move must leave the source where it was, which the
    // two checks after it confirm.
    EXPECT_FALSE(tree.MoveItem({1, 0}, {0, 0, 0, 5}));
    EXPECT_FALSE(tree.MoveItem({1, 0}, {0, 0, 9}));
    EXPECT_EQ(startsOf(tree.GetEdition(1)->Atoms), secs({20, 0}));
    EXPECT_EQ(tree.GetEdition(0)->Atoms.At(0)->Atoms.Count(), 1);
}

TEST_F(ChapterEdits, DuplicateAndCloneGiveDeepCopiesWithNewUIDs)
{
    TMkChapters tree;
    TEditionEntry *e = edition(tree, {0, 10}, true);
    e->Comment = QStringLiteral("c");
    e->SetDuration(50 * S);
    TChapterAtom *a = e->Atoms.At(0);
    a->ChapterStringUID = QStringLiteral("s1");
    // Two hex digits repeated 16 times give the 32 digits of a 128-bit segment UID.
    a->SegmentUID = QStringLiteral("ab").repeated(16);
    a->TimeFactor = 2.0L;
    a->AddTrack(QStringLiteral("9"))->TrackKind = 1;
    a->AddProcess(QStringLiteral("1"), QStringLiteral("0A"))->AddCommand(QStringLiteral("1"),
                                                                          QStringLiteral("0B"));
    // The nested chapter is there to show that copying reaches below the first level.
    tree.AddAtom({0, 0, 0}, 0, 0, 0, true, false);

    tree.DuplicateItem({0, 0}, 99); // beyond the end: appended
    ASSERT_EQ(e->Atoms.Count(), 3);
    TChapterAtom *dup = e->Atoms.At(2);
    // ChapterUID has to differ between chapters, so the copy and its nested chapters get new ones.
    // ChapterStringUID, segment UID, tracks and processes are carried over unchanged.
    EXPECT_NE(dup->ChapterUID, a->ChapterUID);
    EXPECT_EQ(dup->Name, a->Name);
    EXPECT_EQ(dup->ChapterStringUID, QStringLiteral("s1"));
    EXPECT_EQ(dup->SegmentUID, a->SegmentUID);
    EXPECT_EQ(dup->TimeFactor, 2.0L);
    EXPECT_EQ(dup->Tracks.At(0)->TrackKind, 1);
    EXPECT_EQ(dup->Processes.At(0)->Commands.At(0)->Data, QStringLiteral("0B"));
    ASSERT_EQ(dup->Atoms.Count(), 1);
    EXPECT_NE(dup->Atoms.At(0)->ChapterUID, a->Atoms.At(0)->ChapterUID);
    EXPECT_EQ(dup->NumberText, QStringLiteral("1.3"));

    // The copy takes index 0 and the original moves to index 1. The pointer e still refers to the
    // original, so the checks compare the copy with it.
    tree.DuplicateItem({0}, 0);
    ASSERT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.GetEdition(0)->Comment, QStringLiteral("c"));
    EXPECT_EQ(tree.GetEdition(0)->DurationText, e->DurationText);

    // Cloning a tree without editions returns null, so a caller has to test the result before
    // using it.
    std::unique_ptr<TMkChapters> empty = TMkChapters().Clone();
    EXPECT_EQ(empty, nullptr);
    TMkChapters target;
    edition(target, {5});
    TEditionEntry *kept = target.GetEdition(0);
    TMkChapters one;
    TEditionEntry *src = edition(one, {1, 2});
    one.FileComment = QStringLiteral("file");
    // The clones are inserted before the editions the target already has, and the source's file
    // comment is taken over. The return value is the target itself, or null when the source is
    // empty, in which case the target keeps its two editions.
    EXPECT_EQ(one.CloneInto(&target), &target);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.GetEdition(1), kept); // the clone goes first
    EXPECT_NE(target.GetEdition(0)->EditionUID, src->EditionUID);
    EXPECT_EQ(namesOf(target.GetEdition(0)->Atoms), namesOf(src->Atoms));
    EXPECT_EQ(target.FileComment, QStringLiteral("file"));
    EXPECT_EQ(TMkChapters().CloneInto(&target), nullptr);
    EXPECT_EQ(target.Count(), 2);

    // Whole-tree cloning must renew UIDs on editions and chapters alike, so none of the UIDs in
    // the copy may occur in the source.
    std::set<QString> uidsA, uidsB;
    collectUIDs(one, uidsA);
    std::unique_ptr<TMkChapters> copy = one.Clone();
    collectUIDs(*copy, uidsB);
    for (const QString &u : uidsB)
        EXPECT_EQ(uidsA.count(u), 0u);
}

TEST_F(ChapterEdits, DeleteWithClosingTheGap)
{
    TMkChapters tree;
    TEditionEntry *e = edition(tree, {0, 100, 250, 400});
    // Nested chapters are created with start 0, so the time is set afterwards. At 260 it lies
    // inside the chapter that starts at 250.
    tree.AddAtom({0, 2, 0}, 0, 0, 0, true, false)->SetStart(260 * S);
    // The gap is the distance from the deleted chapter to the next one, 250 - 100 = 150.
    // Everything later moves forward by it, nested chapters included: 250 to 100, 400 to 250, and
    // the nested 260 to 110.
    EXPECT_TRUE(tree.DeleteAtom({0, 1}, true));
    EXPECT_EQ(startsOf(e->Atoms), secs({0, 100, 250}));
    EXPECT_EQ(e->Atoms.At(1)->Atoms.At(0)->Start, 110 * S);
    EXPECT_EQ(e->Atoms.At(2)->NumberText, QStringLiteral("1.3"));

    EXPECT_TRUE(tree.DeleteAtom({0, 2}, true)); // the last: nothing to close
    EXPECT_EQ(startsOf(e->Atoms), secs({0, 100}));
    // Without closing the gap, the remaining chapter keeps its start of 100 although it is now the
    // first.
    EXPECT_TRUE(tree.DeleteAtom({0, 0}, false));
    EXPECT_EQ(startsOf(e->Atoms), secs({100}));
    EXPECT_FALSE(tree.DeleteAtom({0, 5}, true));
    // DeleteAtom needs a path of at least two numbers. An edition path is refused here and belongs
    // to DeleteEdition.
    EXPECT_FALSE(tree.DeleteAtom({0}, true));
    EXPECT_FALSE(tree.DeleteAtom({}, true));

    // Ordered editions keep their times.
    TEditionEntry *o = edition(tree, {0, 100, 250}, true);
    EXPECT_TRUE(tree.DeleteAtom({1, 1}, true));
    EXPECT_EQ(startsOf(o->Atoms), secs({0, 250}));

    EXPECT_TRUE(tree.DeleteEdition(0));
    EXPECT_EQ(tree.GetEdition(0), o);
    EXPECT_EQ(o->NumberText, QStringLiteral("1"));
    EXPECT_FALSE(tree.DeleteEdition(3));
}

// ---------------------------------------------------------------------------------------------
// Paste

TEST_F(ChapterEdits, PasteCopiesWithinOneTree)
{
    TMkChapters tree;
    TEditionEntry *e = edition(tree, {0, 10, 20});
    TChapterAtom *third = e->Atoms.At(2);
    // The flag at the end tells a cut from a copy. PasteItem then takes the target path and
    // whether to paste as child or at that position.
    clipboard.Fill(&tree, {0, 2}, false);
    EXPECT_EQ(tree.PasteItem({0, 1}, false, clipboard), psPasted);
    ASSERT_EQ(e->Atoms.Count(), 4);
    EXPECT_EQ(e->Atoms.At(1)->Name, third->Name);
    EXPECT_NE(e->Atoms.At(1)->ChapterUID, third->ChapterUID);
    EXPECT_FALSE(clipboard.IsEmpty()); // a copy stays for further pastes

    // As child: appended to the nested atoms of the chapter the path's parent addresses.
    tree.AddAtom({0, 0, 0}, 0, 0, 0, true, false);
    EXPECT_EQ(tree.PasteItem({0, 0, 0}, true, clipboard), psPasted);
    ASSERT_EQ(e->Atoms.At(0)->Atoms.Count(), 2);
    EXPECT_EQ(e->Atoms.At(0)->Atoms.At(1)->Name, third->Name);
    EXPECT_EQ(e->Atoms.At(0)->Atoms.At(1)->NumberText, QStringLiteral("1.1.2"));

    // The buffered chapter moved (an insert before it): still the same chapter is pasted.
    EXPECT_EQ(tree.PasteItem({0, 0}, false, clipboard), psPasted);
    EXPECT_EQ(e->Atoms.At(0)->Name, third->Name);

    // Editions: copy inserted at target[0].
    clipboard.Fill(&tree, {0}, false);
    // Index 1 equals the edition count, so the copy is appended. Like a copied chapter, it gets a
    // new UID.
    EXPECT_EQ(tree.PasteItem({1}, false, clipboard), psPasted);
    EXPECT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.GetEdition(1)->Atoms.Count(), e->Atoms.Count());
    EXPECT_NE(tree.GetEdition(1)->EditionUID, e->EditionUID);
}

TEST_F(ChapterEdits, PasteCutWithinOneTreeMovesAndKeepsUIDs)
{
    TMkChapters tree;
    TEditionEntry *e = edition(tree, {0, 10, 20});
    TChapterAtom *first = e->Atoms.At(0);
    const QString uid = first->ChapterUID;
    clipboard.Fill(&tree, {0, 0}, true);
    // Within one tree a cut is a move, so the object and its UID survive. The target is again the
    // final position: {0, 10, 20} becomes {10, 20, 0}. A cut can be pasted once, hence the empty
    // buffer.
    EXPECT_EQ(tree.PasteItem({0, 2}, false, clipboard), psPasted);
    EXPECT_EQ(e->Atoms.At(2), first);
    EXPECT_EQ(first->ChapterUID, uid);
    EXPECT_EQ(e->Atoms.Count(), 3);
    EXPECT_TRUE(clipboard.IsEmpty());

    TEditionEntry *e1 = edition(tree, {});
    clipboard.Fill(&tree, {1}, true);
    EXPECT_EQ(tree.PasteItem({0}, false, clipboard), psPasted);
    EXPECT_EQ(tree.GetEdition(0), e1);
    EXPECT_EQ(tree.Count(), 2);
}

TEST_F(ChapterEdits, PasteCutAcrossTreesRemovesFromTheSource)
{
    TMkChapters a, b;
    TEditionEntry *ea = edition(a, {0, 10, 20});
    TEditionEntry *eb = edition(b, {0});
    TChapterAtom *cut = ea->Atoms.At(1);
    // UID and name are read before the paste, because the cut frees the chapter in its source tree
    // and leaves the pointer unusable.
    const QString uid = cut->ChapterUID;
    const QString name = cut->Name;
    clipboard.Fill(&a, {0, 1}, true);
    // Between trees a cut is a copy with a new UID, followed by deleting the original. The source
    // is renumbered, so its former third chapter becomes 1.2.
    EXPECT_EQ(b.PasteItem({0, 1}, false, clipboard), psPasted);
    EXPECT_EQ(ea->Atoms.Count(), 2);
    EXPECT_EQ(ea->Atoms.At(1)->NumberText, QStringLiteral("1.2"));
    ASSERT_EQ(eb->Atoms.Count(), 2);
    EXPECT_EQ(eb->Atoms.At(1)->Name, name);
    EXPECT_NE(eb->Atoms.At(1)->ChapterUID, uid);
    EXPECT_TRUE(clipboard.IsEmpty());

    // Copy across trees: the source stays.
    clipboard.Fill(&a, {0}, false);
    EXPECT_EQ(b.PasteItem({0}, false, clipboard), psPasted);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b.Count(), 2);
    // Cut an edition across trees.
    clipboard.Fill(&a, {0}, true);
    // Tree b has two editions, so index 2 appends. The cut takes the only edition of tree a and
    // leaves it empty.
    EXPECT_EQ(b.PasteItem({2}, false, clipboard), psPasted);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(b.Count(), 3);
}

TEST_F(ChapterEdits, PasteRefusesWhatItCannotDoSafely)
{
    TMkChapters tree;
    TEditionEntry *e = edition(tree, {0, 10, 20});
    tree.AddAtom({0, 1, 0}, 0, 0, 0, true, false);

    EXPECT_EQ(tree.PasteItem({0, 0}, false, clipboard), psBufferEmpty);

    // Into its own subtree, as cut or copy.
    clipboard.Fill(&tree, {0, 1}, true);
    EXPECT_EQ(tree.PasteItem({0, 1, 0}, false, clipboard), psIntoItself);
    // As child, the paste would go into the parent of the given path, {0, 1, 0}, which still lies
    // inside the buffered chapter {0, 1}.
    EXPECT_EQ(tree.PasteItem({0, 1, 0, 0}, true, clipboard), psIntoItself);
    // A refused target does not empty the buffer, so the paste can be tried again elsewhere. A
    // changed source, tested below, does empty it.
    EXPECT_FALSE(clipboard.IsEmpty());
    EXPECT_EQ(tree.PasteItem({}, false, clipboard), psNothing);
    // Neither target fits a chapter: edition 5 does not exist, and {0} names an edition, not a
    // place in a chapter list.
    EXPECT_EQ(tree.PasteItem({5, 0}, false, clipboard), psInvalidTarget);
    EXPECT_EQ(tree.PasteItem({0}, false, clipboard), psInvalidTarget);
    EXPECT_EQ(e->Atoms.Count(), 3);

    // The buffered chapter was deleted and another one took its path: refused, buffer emptied.
    tree.DeleteAtom({0, 1}, false);
    tree.AddAtom({0, 1}, 0, 0, 0, true, false);
    EXPECT_EQ(tree.PasteItem({0, 0}, false, clipboard), psSourceChanged);
    EXPECT_TRUE(clipboard.IsEmpty());
    EXPECT_EQ(e->Atoms.Count(), 3);

    // The source tab was closed: the buffer is empty, nothing is pasted.
    auto other = std::make_unique<TMkChapters>();
    edition(*other, {1, 2});
    clipboard.Fill(other.get(), {0, 0}, true);
    other.reset();
    EXPECT_EQ(tree.PasteItem({0, 0}, false, clipboard), psBufferEmpty);

    // The source tab was reloaded.
    TMkChapters reloaded;
    edition(reloaded, {1});
    clipboard.Fill(&reloaded, {0, 0}, false);
    // Clear keeps the tree object, and path {0, 0} exists again after the rebuild. Neither a live
    // tree nor a valid path would therefore show that the buffered chapter is gone; clearing
    // itself has to empty the buffer.
    reloaded.Clear();
    edition(reloaded, {7});
    EXPECT_EQ(tree.PasteItem({0, 0}, false, clipboard), psBufferEmpty);
    EXPECT_EQ(e->Atoms.Count(), 3);
}

TEST_F(ChapterEdits, PasteAfterTheSourceChangedUnderTheBuffer)
{
    // The buffered chapter's edition is deleted: its nested chapter is gone with it.
    TMkChapters tree;
    edition(tree, {0, 10});
    TEditionEntry *keep = edition(tree, {0});
    tree.AddAtom({0, 1, 0}, 0, 0, 0, true, false);
    clipboard.Fill(&tree, {0, 1, 0}, true);
    // The other edition moves to index 0, so {0, 0} is a valid target and the refusal comes from
    // the source alone.
    EXPECT_TRUE(tree.DeleteEdition(0));
    EXPECT_EQ(tree.PasteItem({0, 0}, false, clipboard), psSourceChanged);
    EXPECT_EQ(keep->Atoms.Count(), 1);

    // The buffered chapter was moved before the paste: the cut moves that very chapter.
    TEditionEntry *e = edition(tree, {0, 10, 20});
    TChapterAtom *third = e->Atoms.At(2);
    clipboard.Fill(&tree, {1, 2}, true);
    tree.MoveItemUpDown({1, 2}, true, false); // now at [1, 1]
    EXPECT_EQ(tree.PasteItem({0, 0}, false, clipboard), psPasted);
    EXPECT_EQ(keep->Atoms.At(0), third);
    EXPECT_EQ(e->Atoms.Count(), 2);

    // A chapter cut into another tree is freed in its source; a second paste finds nothing.
    TMkChapters other;
    edition(other, {});
    clipboard.Fill(&tree, {1, 0}, false);
    // The pointer is kept just for the lookup by IndexOf after the paste. The chapter it names has
    // been freed by then and must not be dereferenced.
    TChapterAtom *copied = e->Atoms.At(0);
    // Filling again replaces the earlier copy of the same chapter, so the paste that follows acts
    // as a cut.
    clipboard.Fill(&tree, {1, 0}, true);
    EXPECT_EQ(other.PasteItem({0, 0}, false, clipboard), psPasted);
    EXPECT_EQ(e->Atoms.IndexOf(copied), -1);
    EXPECT_EQ(other.PasteItem({0, 0}, false, clipboard), psBufferEmpty);

    // Copy buffer into a tree that is then destroyed while another tree pastes repeatedly.
    auto source = std::make_unique<TMkChapters>();
    edition(*source, {3});
    clipboard.Fill(source.get(), {0, 0}, false);
    EXPECT_EQ(other.PasteItem({0, 0}, false, clipboard), psPasted);
    EXPECT_EQ(other.PasteItem({0, 0}, false, clipboard), psPasted);
    source.reset();
    EXPECT_EQ(other.PasteItem({0, 0}, false, clipboard), psBufferEmpty);
    // One chapter came from the cut and two from the repeated copy. The paste after the source was
    // destroyed added nothing.
    EXPECT_EQ(other.GetEdition(0)->Atoms.Count(), 3);
}

// ---------------------------------------------------------------------------------------------
// Edition flags and properties

TEST_F(ChapterEdits, DefaultEditionRule)
{
    TMkChapters tree;
    for (int i = 0; i < 3; ++i)
        tree.AddEdition(i, 0, false, i == 0, false);
    // The last argument demands a single default edition, so setting edition 1 clears edition 0.
    // With false, as in the next call, editions 1 and 2 are both default.
    tree.SetEditionDefault(1, true, true);
    EXPECT_FALSE(tree.GetEdition(0)->FlagDefault);
    EXPECT_TRUE(tree.GetEdition(1)->FlagDefault);
    tree.SetEditionDefault(2, true, false);
    EXPECT_TRUE(tree.GetEdition(1)->FlagDefault);
    EXPECT_TRUE(tree.GetEdition(2)->FlagDefault);
    tree.SetEditionDefault(2, false, false);
    EXPECT_FALSE(tree.GetEdition(2)->FlagDefault);
    // There is no edition 9, so the call changes nothing, and edition 1 keeps its flag.
    tree.SetEditionDefault(9, true, false);
    EXPECT_TRUE(tree.GetEdition(1)->FlagDefault);

    // Unticking one of two default editions under "only one" leaves the other's flag alone.
    tree.SetEditionDefault(2, true, false);
    tree.SetEditionDefault(1, false, true);
    EXPECT_FALSE(tree.GetEdition(1)->FlagDefault);
    EXPECT_TRUE(tree.GetEdition(2)->FlagDefault);
}

TEST_F(ChapterEdits, OrderedEndTimes)
{
    TMkChapters tree;
    // The third chapter starts before the second on purpose, to show what happens when the next
    // start cannot serve as an end.
    TEditionEntry *e = edition(tree, {0, 60, 30});
    e->SetDuration(100 * S);
    TChapterAtom *n0 = tree.AddAtom({0, 0, 0}, 0, 0, 0, true, false);
    TChapterAtom *n1 = tree.AddAtom({0, 0, 1}, 0, 0, 0, true, false);
    n0->SetStart(10 * S);
    n1->SetStart(20 * S);
    EXPECT_EQ(tree.SetEditionOrdered(0, true, true), e);
    EXPECT_TRUE(e->FlagOrdered);
    // A chapter ends where the next one starts: 0 ends at 60. The second starts at 60 but its
    // successor at 30, so it ends at its own start rather than before it. The last takes the
    // edition's duration, 100.
    EXPECT_EQ(endsOf(e->Atoms), secs({60, 60, 100}));
    EXPECT_EQ(e->Atoms.At(2)->EndText, e->DurationText);
    // Nested chapters follow the same rule, but the last one ends with its parent, at 60. The
    // parent's end must therefore be known before its nested list is worked out.
    EXPECT_EQ(endsOf(e->Atoms.At(0)->Atoms), secs({20, 60}));
    EXPECT_FALSE(n0->EditionOrdered);

    // Turning the flag off leaves the computed end times in place; RemoveOrdering below is the
    // call that clears them.
    tree.SetEditionOrdered(0, false, true);
    EXPECT_FALSE(e->FlagOrdered);
    EXPECT_EQ(endsOf(e->Atoms), secs({60, 60, 100}));

    TEditionEntry *z = edition(tree, {0, 60, 30});
    tree.SetEditionOrdered(1, true, true);
    // This edition has no duration to close its last chapter, which then ends at its own start,
    // 30.
    EXPECT_EQ(endsOf(z->Atoms), secs({60, 60, 30}));
    EXPECT_EQ(z->Atoms.At(2)->EndText, z->Atoms.At(2)->StartText);

    TEditionEntry *f = edition(tree, {5, 60});
    f->Atoms.At(1)->SetEnd(70 * S);
    tree.SetEditionOrdered(2, true, false); // CalcOrderedEndTimes off
    // With calculation off, a chapter without an end gets its own start as end, here 5, while the
    // existing end at 70 is left alone.
    EXPECT_EQ(endsOf(f->Atoms), secs({5, 70}));
    EXPECT_EQ(tree.SetEditionOrdered(7, true, true), nullptr);

    // Clears flags and end times in the whole tree. The check on n1 shows that nested chapters are
    // included.
    tree.RemoveOrdering();
    for (const TEditionEntry *ed : tree.Editions) {
        EXPECT_FALSE(ed->FlagOrdered);
        for (const TChapterAtom *a : ed->Atoms)
            EXPECT_EQ(a->EndText, QString());
    }
    EXPECT_EQ(n1->EndText, QString());
}

TEST_F(ChapterEdits, EditionProperties)
{
    TMkChapters tree;
    for (int i = 0; i < 3; ++i)
        tree.AddEdition(i, 0, false, false, false);
    tree.GetEdition(0)->SetDuration(5 * S);
    // The arguments are first and last edition, duration, name and comment. A duration of -1 and a
    // text of one space mean "leave as it is", so edition 0 keeps its 5 s and its name.
    tree.SetEditionProperties(0, 2, -1, QStringLiteral(" "), QStringLiteral(" "));
    EXPECT_EQ(tree.GetEdition(0)->Name, QStringLiteral("Edition entry"));
    EXPECT_EQ(tree.GetEdition(0)->Duration, 5 * S);
    // The last index is cut to the end of the list, so editions 1 and 2 are changed. An empty
    // name, unlike a single space, clears the old one.
    tree.SetEditionProperties(1, 99, 7 * S, QString(), QStringLiteral("note"));
    EXPECT_EQ(tree.GetEdition(0)->Comment, QString());
    EXPECT_EQ(tree.GetEdition(1)->Name, QString());
    EXPECT_EQ(tree.GetEdition(2)->DurationText, QStringLiteral("00:00:07.000000000"));
    EXPECT_EQ(tree.GetEdition(2)->Comment, QStringLiteral("note"));
    // A first index of -5 counts as 0. A duration of 0 removes the duration, so its text becomes
    // empty and not a zero time.
    tree.SetEditionProperties(-5, 0, 0, QStringLiteral("X"), QStringLiteral(" "));
    EXPECT_EQ(tree.GetEdition(0)->Name, QStringLiteral("X"));
    EXPECT_EQ(tree.GetEdition(0)->Duration, 0);
    EXPECT_EQ(tree.GetEdition(0)->DurationText, QString());
    // Edition 2 would be named "Y" if either call took effect. A first index of -1 is treated
    // differently from -5 and changes nothing, and so does a range whose last index is below the
    // first.
    tree.SetEditionProperties(-1, 2, 0, QStringLiteral("Y"), QStringLiteral(" "));
    tree.SetEditionProperties(2, 1, 0, QStringLiteral("Y"), QStringLiteral(" "));
    EXPECT_EQ(tree.GetEdition(2)->Name, QString());
}

// ---------------------------------------------------------------------------------------------
// Names, counts, comparison

TEST_F(ChapterEdits, TakeNamesFromAnotherTree)
{
    TMkChapters src, dst;
    TEditionEntry *s = edition(src, {0, 10, 20});
    s->Atoms.At(0)->AddDisplay(-1, QStringLiteral("Zwei"), QStringLiteral("de"), ntNone, false, 0);
    src.AddAtom({0, 0, 0}, 0, 0, 0, true, false)->AddDisplay(-1, QStringLiteral("Sub"),
                                                              QString(), ntNone, false, 0);
    TEditionEntry *d = edition(dst, {0, 10});
    for (TChapterAtom *a : d->Atoms) {
        // The text is held both in the display and in the chapter's Name, so both are set to "old"
        // to show that both get replaced.
        a->GetDisplay(0)->ChapterString = QStringLiteral("old");
        a->Name = QStringLiteral("old");
    }
    // The matching source chapter has one display, so this second one has no counterpart and must
    // survive.
    d->Atoms.At(1)->AddDisplay(-1, QStringLiteral("extra"), QString(), ntNone, false, 0);
    TChapterAtom *dn = dst.AddAtom({0, 0, 0}, 0, 0, 0, true, false);
    // Chapters and displays are matched by position, not by UID or time. The first chapter gains
    // the German display, the nested one gets its first name, and the source's third chapter finds
    // no partner here.
    EXPECT_TRUE(dst.TakeNamesFrom(&src));
    EXPECT_EQ(d->Atoms.At(0)->Name, QStringLiteral("E0C0"));
    ASSERT_EQ(d->Atoms.At(0)->Displays.Count(), 2);
    EXPECT_EQ(d->Atoms.At(0)->GetDisplay(1)->ChapterString, QStringLiteral("Zwei"));
    EXPECT_EQ(d->Atoms.At(0)->GetDisplay(1)->LanguagesIETF, QStringList{QStringLiteral("de")});
    EXPECT_EQ(d->Atoms.At(1)->Name, QStringLiteral("E0C1"));
    EXPECT_EQ(d->Atoms.At(1)->GetDisplay(1)->ChapterString, QStringLiteral("extra"));
    EXPECT_EQ(dn->Name, QStringLiteral("Sub"));
    EXPECT_FALSE(dst.TakeNamesFrom(nullptr));
    EXPECT_FALSE(TMkChapters().TakeNamesFrom(&src));
}

TEST_F(ChapterEdits, CountersAndFirstLanguages)
{
    TMkChapters tree;
    EXPECT_EQ(tree.CountTopChapters(false, -1), 0);
    EXPECT_EQ(tree.GetFirstDisplayLanguages(), QString());
    edition(tree, {});
    edition(tree, {0, 1});
    edition(tree, {0, 1, 2});
    tree.AddAtom({1, 0, 0}, 0, 0, 0, true, false);
    // The three editions have 0, 2 and 3 top-level chapters. The nested one is left out of the 5
    // and appears just in the 6 below, where nested chapters are asked for.
    EXPECT_EQ(tree.CountTopChapters(false, -1), 5);
    EXPECT_EQ(tree.CountTopChapters(true, -1), 2);
    // An edition index limits the count to that edition, and an index past the end gives 0.
    EXPECT_EQ(tree.CountTopChapters(false, 2), 3);
    EXPECT_EQ(tree.CountTopChapters(false, 3), 0);
    int eds = 0, chaps = 0;
    tree.CountEditionsAndChapters(eds, chaps, false);
    EXPECT_EQ(eds, 3);
    EXPECT_EQ(chaps, 5);
    tree.CountEditionsAndChapters(eds, chaps, true);
    EXPECT_EQ(chaps, 6);

    EXPECT_EQ(tree.GetFirstDisplayLanguages(), QString()); // first edition has no chapter
    // Wrapping the empty edition to the end brings the one with two chapters to the front, which
    // gives the query a first chapter to read.
    tree.MoveItemUpDown({0}, true, true);
    TChapterDisplay *d = tree.GetEdition(0)->Atoms.At(0)->GetDisplay(0);
    d->AddLanguageIETF(QStringLiteral("de"));
    // The space in this entry makes the joined list put it in quotes.
    d->AddLanguageIETF(QStringLiteral("x y"));
    EXPECT_EQ(tree.GetFirstDisplayLanguages(), QStringLiteral("en,de,\"x y\""));
}

TEST_F(ChapterEdits, CompareWithSets)
{
    const auto set = [](std::initializer_list<TChapterCompareDiff> members) {
        TChapterCompareDiffs r;
        for (TChapterCompareDiff m : members)
            r.Include(m);
        return r;
    };
    TMkChapters empty1, empty2;
    EXPECT_EQ(empty1.CompareWith(&empty2), set({ccdIdentical}));
    TMkChapters one;
    edition(one, {0, 10});
    EXPECT_EQ(empty1.CompareWith(&one), set({ccdEditions, ccdChapters}));

    TMkChapters timesDiffer;
    TEditionEntry *t = edition(timesDiffer, {5, 99});
    EXPECT_NE(t->EditionUID, one.GetEdition(0)->EditionUID);
    // UIDs and start times differ between these trees, yet they count as identical. Both were
    // built as edition 0 of their own tree, so the generated names match.
    EXPECT_EQ(one.CompareWith(&timesDiffer), set({ccdIdentical}));

    t->Atoms.At(1)->GetDisplay(0)->ChapterString = QStringLiteral("other");
    EXPECT_EQ(one.CompareWith(&timesDiffer), set({ccdChapNames}));
    t->Atoms.At(0)->GetDisplay(0)->AddLanguageIETF(QStringLiteral("de"));
    // The differences add up in the set: the changed name is still reported beside the added
    // language.
    EXPECT_EQ(one.CompareWith(&timesDiffer), set({ccdChapNames, ccdLanguages}));

    TMkChapters more;
    edition(more, {0, 10});
    more.AddAtom({0, 1, 0}, 0, 0, 0, true, false);
    edition(more, {});
    // The extra edition and the extra nested chapter are both reported, so the chapter comparison
    // looks below the top level.
    EXPECT_EQ(one.CompareWith(&more), set({ccdEditions, ccdChapters}));
}

// ---------------------------------------------------------------------------------------------
// Chapter series

TEST_F(ChapterEdits, SeriesBeforeAChapterShiftsTheRest)
{
    TMkChapters tree;
    TEditionEntry *e = edition(tree, {0, 600, 1200});
    // Two chapters of 5 minutes go in before the one at 10 minutes and start at its time: 10 and
    // 15. The chapters from there on move back by 2 * 5 minutes, from 10 to 20 and from 20 to 30.
    tree.InsertChapterSeries({0, 1}, 2, 5 * MIN, 0, false, false, true, true, true,
                             QStringLiteral("Chapter"), QStringLiteral("en"), ntNumbered, 2, 2);
    EXPECT_EQ(startsOf(e->Atoms), (QList<qint64>{0, 10 * MIN, 15 * MIN, 20 * MIN, 30 * MIN}));
    // The number in the name is the position in the list, padded to two digits, so the first new
    // chapter is 02 and not 01.
    EXPECT_EQ(e->Atoms.At(1)->Name, QStringLiteral("Chapter 02"));
    EXPECT_EQ(e->Atoms.At(2)->Name, QStringLiteral("Chapter 03"));
    EXPECT_EQ(e->Atoms.At(4)->NumberText, QStringLiteral("1.5"));
    // Loading must be off and numbering active after the call, or later single edits would behave
    // as in bulk mode.
    EXPECT_FALSE(tree.Loading);
    EXPECT_TRUE(tree.NumberingActive);
}

TEST_F(ChapterEdits, SeriesPlacementCases)
{
    struct Case {
        const char *what;
        TXMLIndex path;
        bool asChildren, shiftLater, ordered;
        // 1 is the front of the list, 2 before the addressed chapter, 3 after it and 4 the end.
        // The value 7 inserts nothing. When the path names an edition, 2 acts like 1.
        int position;
        QList<qint64> top;   // starts of the top-level list afterwards (minutes)
        QList<qint64> under; // starts of chapter 2's nested list afterwards (minutes)
    };
    // Edition: chapters at 0, 60, 120 minutes; the second has nested chapters at 70 and 80.
    const Case cases[] = {
        {"edition front", {0}, false, true, false, 1, {0, 10, 20, 80, 140}, {90, 100}},
        {"edition front no shift", {0}, false, false, false, 2, {0, 10, 0, 60, 120}, {70, 80}},
        {"edition end", {0}, false, false, false, 4, {0, 60, 120, 130, 140}, {70, 80}},
        {"sibling start", {0, 1}, false, true, false, 1, {0, 10, 20, 80, 140}, {90, 100}},
        {"sibling before", {0, 1}, false, true, false, 2, {0, 60, 70, 80, 140}, {90, 100}},
        {"sibling after", {0, 1}, false, true, false, 3, {0, 60, 70, 80, 140}, {70, 80}},
        {"sibling after last", {0, 2}, false, true, false, 3, {0, 60, 120, 130, 140}, {70, 80}},
        {"sibling end", {0, 0}, false, true, false, 4, {0, 60, 120, 130, 140}, {70, 80}},
        {"children front", {0, 1}, true, true, false, 1, {0, 60, 120}, {60, 70, 90, 100}},
        {"children end", {0, 1}, true, true, false, 4, {0, 60, 120}, {70, 80, 90, 100}},
        {"bad position", {0, 1}, false, true, false, 7, {0, 60, 120}, {70, 80}},
    };
    // In "sibling before", two chapters of 10 minutes start at 60 and 70, the addressed one moves
    // from 60 to 80 with its nested pair, and 120 becomes 140. In "sibling after" they start at 70
    // and 80, and the addressed chapter stays at 60 with its nested times unchanged. As children
    // at the front, they begin at the parent's start, 60, and just the nested list shifts.
    for (const Case &c : cases) {
        TMkChapters tree;
        TEditionEntry *e = edition(tree, {0, 3600, 7200}, c.ordered);
        tree.AddAtom({0, 1, 0}, 0, 0, 0, true, false)->SetStart(70 * MIN);
        tree.AddAtom({0, 1, 1}, 0, 0, 0, true, false)->SetStart(80 * MIN);
        // Fetched before the insertion, because a series in front of this chapter changes its
        // index, while the nested times have to be checked on this very one.
        TChapterAtom *second = e->Atoms.At(1);
        tree.InsertChapterSeries(c.path, 2, 10 * MIN, 0, false, c.asChildren, c.shiftLater,
                                 false, false, QString(), QString(), ntNone, 0, c.position);
        QList<qint64> top, under;
        for (qint64 m : c.top)
            top.append(m * MIN);
        for (qint64 m : c.under)
            under.append(m * MIN);
        EXPECT_EQ(startsOf(e->Atoms), top) << c.what;
        EXPECT_EQ(startsOf(second->Atoms), under) << c.what;
        EXPECT_FALSE(tree.Loading) << c.what;
        for (int i = 0; i < e->Atoms.Count(); ++i)
            EXPECT_EQ(e->Atoms.At(i)->NumberText, QStringLiteral("1.%1").arg(i + 1)) << c.what;
    }
}

TEST_F(ChapterEdits, SeriesAtTheEndOfOrderedAndUnorderedEditions)
{
    TMkChapters tree;
    TEditionEntry *u = edition(tree, {3600});
    // In an unordered edition the series continues one step after the last start: 60 + 10 = 70,
    // and so on up to 110. No end times are set.
    tree.InsertChapterSeries({0}, 5, 10 * MIN, 0, false, false, false, false, false, QString(),
                             QString(), ntNone, 0, 4);
    EXPECT_EQ(startsOf(u->Atoms),
              (QList<qint64>{60 * MIN, 70 * MIN, 80 * MIN, 90 * MIN, 100 * MIN, 110 * MIN}));
    EXPECT_EQ(u->Atoms.At(5)->EndText, QString());

    TEditionEntry *o = edition(tree, {0}, true);
    o->Atoms.At(0)->SetEnd(65 * MIN);
    // In an ordered edition the series starts at the last chapter's end, 65, and each new chapter
    // lasts one step. The fifth therefore runs from 65 + 4 * 10 = 105 to 115.
    tree.InsertChapterSeries({1, 0}, 5, 10 * MIN, 0, false, false, false, false, false,
                             QString(), QString(), ntNone, 0, 4);
    EXPECT_EQ(o->Atoms.At(1)->Start, 65 * MIN);
    EXPECT_EQ(o->Atoms.At(5)->Start, 105 * MIN);
    EXPECT_EQ(o->Atoms.At(5)->End, 115 * MIN);
}

TEST_F(ChapterEdits, SeriesIntoANewEditionLeavesNormalMode)
{
    TMkChapters tree;
    edition(tree, {0});
    // The flag after the 30 minutes creates the edition at index 1 and gives it that duration. The
    // spacing still comes from the 2-minute step, and the series begins at 0.
    tree.InsertChapterSeries({1}, 3, 2 * MIN, 30 * MIN, true, false, false, true, true,
                             QStringLiteral("Scene"), QStringLiteral("de"), ntIndexed, 0, 1);
    ASSERT_EQ(tree.Count(), 2);
    TEditionEntry *e = tree.GetEdition(1);
    EXPECT_EQ(e->Duration, 30 * MIN);
    EXPECT_EQ(startsOf(e->Atoms), (QList<qint64>{0, 2 * MIN, 4 * MIN}));
    // With ntIndexed the name carries the full chapter number, here chapter 3 of edition 2.
    EXPECT_EQ(e->Atoms.At(2)->Name, QStringLiteral("Scene 2.3"));
    EXPECT_EQ(e->Atoms.At(0)->GetDisplay(0)->LanguagesIETF, QStringList{QStringLiteral("de")});
    TChapterAtom *after = tree.AddAtom({1, 3}, 0, 0, 0, true, false);
    // Automatic placement works again after the series: the last start of 4 minutes plus 300 s.
    EXPECT_EQ(after->Start, 4 * MIN + 300 * S);
    EXPECT_EQ(after->NumberText, QStringLiteral("2.4"));
}

// ---------------------------------------------------------------------------------------------
// Part editions and linear chapters

TEST_F(ChapterEdits, PartEditionsFromPartBoundaries)
{
    // The parts use source times and leave out 60 to 100 s. Joined they play for 120 s, so second
    // 60 of the result is second 100 of the source.
    const QList<TPartRange> parts{{0, 60 * S, QStringLiteral("A")},
                                  {100 * S, 160 * S, QStringLiteral("B")}};
    TPartEditionOptions opt;
    opt.NamePrefix = QStringLiteral("Chapter");
    opt.Language = QStringLiteral("en");
    opt.HideChapters = true;
    // The plan lists the parts to use, the chapter times in the joined result, its duration and a
    // comment. Without chapter times, each part becomes a chapter.
    QList<TPartEditionPlan> plans{{{0, 1}, {}, 120 * S, QStringLiteral("plan")}};
    TMkChapters tree;
    EXPECT_TRUE(tree.BuildPartEditions(parts, plans, opt, nullptr));
    ASSERT_EQ(tree.Count(), 1);
    TEditionEntry *e = tree.GetEdition(0);
    EXPECT_TRUE(e->FlagOrdered);
    EXPECT_EQ(e->Comment, QStringLiteral("plan"));
    EXPECT_EQ(e->Duration, 120 * S);
    // The boundaries used are written back into the plan: both part starts and the total length in
    // joined time. The chapters themselves hold source times, so the second one starts at 100.
    EXPECT_EQ(plans[0].ChapterTimes, secs({0, 60, 120}));
    EXPECT_EQ(startsOf(e->Atoms), secs({0, 100}));
    EXPECT_EQ(endsOf(e->Atoms), secs({60, 160}));
    EXPECT_EQ(namesOf(e->Atoms),
              (QStringList{QStringLiteral("Chapter 1 (A)"), QStringLiteral("Chapter 2 (B)")}));
    EXPECT_TRUE(e->Atoms.At(0)->FlagHidden);

    opt.UsePartNames = true;
    opt.HideChapters = false;
    TMkChapters named;
    QList<TPartEditionPlan> plans2{{{0, 1}, {}, 120 * S, {}}};
    named.BuildPartEditions(parts, plans2, opt, nullptr);
    // Using part names drops both the prefix and the number.
    EXPECT_EQ(namesOf(named.GetEdition(0)->Atoms),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(named.GetEdition(0)->Atoms.At(0)->FlagHidden);
}

TEST_F(ChapterEdits, PartEditionsSplitChaptersAcrossParts)
{
    const QList<TPartRange> parts{{0, 60 * S, QStringLiteral("A")},
                                  {100 * S, 160 * S, QStringLiteral("B")}};
    TPartEditionOptions opt;
    opt.NamePrefix = QStringLiteral("Ch");
    QList<TPartEditionPlan> plans{{{0, 1}, secs({0, 90}), 120 * S, {}},
                                  {{0, 1}, secs({5, 30}), 120 * S, {}}};
    TMkChapters tree;
    tree.BuildPartEditions(parts, plans, opt, nullptr);
    TEditionEntry *e = tree.GetEdition(0);
    // Joined second 90 is 30 s into part B, which is source time 130. The first chapter covers 0
    // to 90 and so crosses the part border. It is split into 0-60 and 100-130, and the second
    // piece is hidden and keeps number 1.
    EXPECT_EQ(startsOf(e->Atoms), secs({0, 100, 130}));
    EXPECT_EQ(endsOf(e->Atoms), secs({60, 130, 160}));
    EXPECT_TRUE(e->Atoms.At(1)->FlagHidden);
    EXPECT_FALSE(e->Atoms.At(2)->FlagHidden);
    EXPECT_EQ(namesOf(e->Atoms), (QStringList{QStringLiteral("Ch 1 (A)"), QStringLiteral("Ch 1 (B)"),
                                              QStringLiteral("Ch 2 (B)")}));

    // A lead-in chapter covers the first 5 s.
    TEditionEntry *lead = tree.GetEdition(1);
    EXPECT_EQ(startsOf(lead->Atoms), secs({0, 5, 30, 100}));
    // The chapter from 30 reaches the end of the result, so it is split as well: 30-60 in part A
    // and 100-160 in part B. The lead-in takes no number of its own, which is why this chapter is
    // number 2.
    EXPECT_EQ(endsOf(lead->Atoms), secs({5, 30, 60, 160}));
    EXPECT_TRUE(lead->Atoms.At(0)->FlagHidden);
    EXPECT_EQ(lead->Atoms.At(0)->Name, QStringLiteral("Ch 1 (A)"));
    EXPECT_EQ(lead->Atoms.At(3)->Name, QStringLiteral("Ch 2 (B)")); // continuation, hidden
    EXPECT_TRUE(lead->Atoms.At(3)->FlagHidden);
}

TEST_F(ChapterEdits, PartEditionsTakeTimesAndNamesFromASource)
{
    const QList<TPartRange> parts{{0, 60 * S, QStringLiteral("A")},
                                  {100 * S, 160 * S, QStringLiteral("B")}};
    TMkChapters source;
    edition(source, {0, 30, 60});
    TPartEditionOptions opt;
    opt.HideChapters = true;
    QList<TPartEditionPlan> plans{{{0, 1}, secs({0, 90}), 120 * S, {}}};
    TMkChapters tree;
    tree.BuildPartEditions(parts, plans, opt, &source);
    // Given a source, its first-level times replace those in the plan, so 0 and 90 give way to 0,
    // 30 and 60. Joined second 60 is exactly where part B begins, so no chapter has to be split.
    EXPECT_EQ(plans[0].ChapterTimes, secs({0, 30, 60}));
    TEditionEntry *e = tree.GetEdition(0);
    EXPECT_EQ(startsOf(e->Atoms), secs({0, 30, 100}));
    EXPECT_EQ(endsOf(e->Atoms), secs({30, 60, 160}));
    EXPECT_EQ(namesOf(e->Atoms), (QStringList{QStringLiteral("E0C0"), QStringLiteral("E0C1"),
                                              QStringLiteral("E0C2")}));
    // HideChapters is set, yet chapters taken from a source stay visible.
    EXPECT_FALSE(e->Atoms.At(0)->FlagHidden);
}

TEST_F(ChapterEdits, LinearChapters)
{
    TMkChapters tree;
    TEditionEntry *src = edition(tree, {0, 10, 30, 40});
    const qint64 endS[] = {10, 30, 40, 45};
    for (int i = 0; i < 4; ++i)
        src->Atoms.At(i)->SetEnd(endS[i] * S);
    // The source plays 0-10, 10-30 hidden, 30-40 disabled and 40-45. A hidden chapter gets no
    // entry but its 20 s still count; a disabled one is skipped together with its time. The last
    // chapter therefore starts at 10 + 20 = 30.
    src->Atoms.At(1)->FlagHidden = true;
    src->Atoms.At(2)->FlagEnabled = false;
    tree.AddAtom({0, 0, 0}, 0, 0, 0, true, false);
    TEditionEntry *target = edition(tree, {999});
    src->MakeLinearChapters(target);
    // The chapter at 999 is gone, so the target's old chapters are replaced, not added to. End
    // times and nested chapters are not carried over.
    EXPECT_EQ(startsOf(target->Atoms), secs({0, 30}));
    EXPECT_EQ(namesOf(target->Atoms), (QStringList{QStringLiteral("E0C0"), QStringLiteral("E0C3")}));
    EXPECT_EQ(target->Atoms.At(0)->EndText, QString());
    EXPECT_TRUE(target->Atoms.At(0)->Atoms.IsEmpty());
    src->MakeLinearChapters(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Random edit sequences over three tabs: copy, cut, paste, delete, move, reload and close in any
// order. Run under the sanitizer build this shows that no paste reaches freed memory; the checks
// show that no element ends up in two places and that numbering stays consistent.

namespace {

// Lists the paths of editions and chapters of all depths, parents before their children, so that
// one random pick can hit either kind.
void collectPaths(const TMkChapters &tree, QList<TXMLIndex> &out)
{
    std::function<void(const TOwningList<TChapterAtom> &, const TXMLIndex &)> walk =
        [&](const TOwningList<TChapterAtom> &l, const TXMLIndex &base) {
            for (int i = 0; i < l.Count(); ++i) {
                const TXMLIndex p = base + TXMLIndex{i};
                out.append(p);
                walk(l.At(i)->Atoms, p);
            }
        };
    for (int e = 0; e < tree.Count(); ++e) {
        out.append(TXMLIndex{e});
        walk(tree.GetEdition(e)->Atoms, {e});
    }
}

void checkTree(const TMkChapters &tree, std::set<quint64> &serials)
{
    QList<TXMLIndex> paths;
    collectPaths(tree, paths);
    for (const TXMLIndex &p : paths) {
        TChapterNode *n = tree.GetItemAtPath(p);
        ASSERT_NE(n, nullptr);
        // The caller passes the same set for all trees of a step, so an element that sits in two
        // trees is found just like one listed twice in a single tree.
        ASSERT_TRUE(serials.insert(n->Serial()).second) << "element owned twice";
        const QString number = n->AsEdition() ? n->AsEdition()->NumberText
                                              : n->AsAtom()->NumberText;
        // The number must be the one-based form of the path: {0, 2} reads 1.3.
        ASSERT_EQ(number, NodePathToText(p));
    }
}

} // namespace

TEST_F(ChapterEdits, RandomCopyCutPasteSequencesStaySound)
{
    // A fixed seed with a plain modulo instead of a library distribution gives the same sequence
    // on every run, so a reported step can be reached again.
    std::mt19937 rnd(4242);
    // Yields 0 to n - 1. For n of 0 or less it returns 0 and so avoids a modulo by zero when a
    // list is empty.
    const auto pick = [&](int n) { return n <= 0 ? 0 : int(rnd() % unsigned(n)); };
    std::unique_ptr<TMkChapters> tabs[3];
    const auto fresh = [&](int t) {
        // Replacing the pointer destroys the old tree, possibly while the clipboard still holds
        // something from it.
        tabs[t] = std::make_unique<TMkChapters>();
        const int editions = 1 + pick(2);
        for (int e = 0; e < editions; ++e) {
            QList<qint64> st;
            for (int i = 0, n = pick(4); i < n; ++i)
                st.append(i * 10);
            edition(*tabs[t], st, pick(2) == 1);
        }
    };
    for (int t = 0; t < 3; ++t)
        fresh(t);
    const auto anyPath = [&](const TMkChapters &tree) -> TXMLIndex {
        QList<TXMLIndex> paths;
        collectPaths(tree, paths);
        // About one pick in eight, and any pick from an empty tree, gives a made-up path of up to
        // three numbers from -2 to 3. It may be empty, invalid or valid by chance.
        if (paths.isEmpty() || pick(8) == 0) {
            TXMLIndex junk;
            for (int i = 0, n = pick(4); i < n; ++i)
                junk.append(pick(6) - 2);
            return junk;
        }
        return paths.at(pick(int(paths.size())));
    };
    // A target next to or inside an existing element, sometimes past the end of its list.
    const auto targetPath = [&](const TMkChapters &tree) {
        TXMLIndex p = anyPath(tree);
        if (!p.isEmpty() && pick(3) == 0)
            p.last() += 1;
        else if (!p.isEmpty() && pick(3) == 0)
            p.append(0);
        return p;
    };

    int pasted = 0;
    for (int step = 0; step < 3000; ++step) {
        const int t = pick(3);
        TMkChapters &tree = *tabs[t];
        // Filling and pasting have two cases each, so the buffer is often in use while other edits
        // change its source.
        switch (pick(9)) {
        case 0:
        case 1:
            clipboard.Fill(&tree, anyPath(tree), pick(2) == 1);
            break;
        case 2:
        case 3:
            if (tree.PasteItem(targetPath(tree), pick(2) == 1, clipboard) == psPasted)
                ++pasted;
            break;
        case 4:
            tree.DeleteAtom(anyPath(tree), pick(2) == 1);
            break;
        case 5:
            // The range includes the count itself, so now and then an edition that does not exist
            // is to be deleted.
            if (pick(4) == 0)
                tree.DeleteEdition(pick(tree.Count() + 1));
            else
                tree.MoveItem(anyPath(tree), targetPath(tree));
            break;
        case 6:
            tree.DuplicateItem(anyPath(tree), pick(4));
            tree.AddAtom(targetPath(tree), 0, 0, 0, true, false);
            break;
        case 7:
            // After fresh the reference named tree points to a destroyed object, so nothing behind
            // the switch may use it. The checks below go through tabs instead.
            if (pick(10) == 0)
                fresh(t); // tab closed and reopened
            else if (pick(10) == 0)
                tree.Clear(); // reloaded
            else
                tree.MoveItemUpDown(anyPath(tree), pick(2) == 1, true);
            break;
        default:
            // A tree that deletions or Clear left empty gets an edition here, without which no
            // chapter could be added to it.
            if (tree.Count() == 0)
                tree.AddEdition(0, 0, false, false, false);
            tree.AddAtom(targetPath(tree), 0, 0, 0, true, false);
            break;
        }
        std::set<quint64> serials;
        for (const auto &tab : tabs)
            checkTree(*tab, serials);
        // A fatal assertion inside checkTree leaves just that function, so the loop has to ask for
        // the failure and stop, naming the step.
        if (HasFatalFailure())
            FAIL() << "step " << step;
        // Whatever the buffer holds must be an element of its live source tree.
        TXMLIndex at;
        if (TChapterNode *item = clipboard.Item(&at)) {
            ASSERT_EQ(clipboard.Source()->GetItemAtPath(at), item);
        }
    }
    // Guards against a run in which almost all pastes are refused and nothing is really tested.
    // Two cases in nine paste, which is about 670 attempts in 3000 steps.
    EXPECT_GT(pasted, 100);
}
