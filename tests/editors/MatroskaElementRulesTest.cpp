// Placement decisions of the Matroska editor: drops, pastes, adds, moves, deletes, tabs.
#include "editors/MatroskaElementRules.h"
#include "editors/MatroskaSaveRules.h"
#include "editors/MatroskaTagsFromChapters.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaChapters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Two editions: 1 with chapters 1.1, 1.2 (1.2 holding 1.2.1), 2 with chapter 2.1; edition 3 empty.
std::unique_ptr<TMkChapters> sample()
{
    auto t = std::make_unique<TMkChapters>();
    t->AddEdition(0, 0, false, false, false);
    t->AddEdition(1, 0, false, false, false);
    t->AddEdition(2, 0, false, false, false);
    // Paths count from 0 at each level while the displayed numbers count from 1, so {0, 1, 0} is
    // chapter 1.2.1. A parent has to be added before its children.
    t->AddAtom({0, 0}, 0, 0, 0, true, false);
    t->AddAtom({0, 1}, 0, 0, 0, true, false);
    t->AddAtom({0, 1, 0}, 0, 0, 0, true, false);
    t->AddAtom({1, 0}, 0, 0, 0, true, false);
    return t;
}

// A place is a parent path and the row to insert at; an empty parent path stands for the level of
// the editions. Rows are counted while a moved node is still in its old place. Expand is expected
// when a drop gives its new parent a first child.
TTreePlace at(TXMLIndex parent, int row, bool expand = false)
{
    return {.Valid = true, .Parent = parent, .Row = row, .Expand = expand};
}
// The expected answer both for a refused action and for one that would leave the node where it is.
const TTreePlace none;
} // namespace

// Dropping on the upper or lower part of a node aims at the row before or after it, dropping on it
// aims inside. Between a chapter and an edition, above means first child, on and below mean last
// child. An edition dropped on another lands behind a later one and in front of an earlier one.
TEST(MatroskaDropRules, EveryCellOfTheAttachTable)
{
    auto t = sample();
    struct Case
    {
        const char *what;
        // The dragged node and the node under the pointer; an empty target goes with dmNowhere.
        TXMLIndex s, target;
        TDropMode mode;
        TTreePlace expected;
    };
    // Rows follow the order before the move: edition 0 dropped below edition 1 gets row 2, and
    // once it has left row 0 it ends up at index 1. A move that would change nothing gives none.
    // The case "index one greater" shows that following the target by one counts as no change only
    // under the same parent.
    const Case cases[] = {
        // An edition dragged.
        {"edition to empty space", {0}, {}, dmNowhere, at({}, 3)},
        {"last edition to empty space", {2}, {}, dmNowhere, none},
        {"edition above the next edition", {0}, {1}, dmAbove, none},
        {"edition above an earlier edition", {2}, {0}, dmAbove, at({}, 0)},
        {"edition on a later edition", {0}, {2}, dmOn, at({}, 3)},
        {"edition on an earlier edition", {2}, {1}, dmOn, at({}, 1)},
        {"edition below the previous edition", {1}, {0}, dmBelow, none},
        {"edition below a later edition", {0}, {1}, dmBelow, at({}, 2)},
        // A chapter on an edition.
        {"chapter to empty space", {0, 0}, {}, dmNowhere, at({2}, 0, true)},
        {"first chapter above its edition", {0, 0}, {0}, dmAbove, none},
        {"chapter above another edition", {0, 1}, {1}, dmAbove, at({1}, 0)},
        {"chapter above an empty edition", {0, 1}, {2}, dmAbove, at({2}, 0, true)},
        {"last chapter on its edition", {0, 1}, {0}, dmOn, none},
        {"chapter on another edition", {0, 0}, {1}, dmOn, at({1}, 1)},
        {"chapter below its edition as last", {1, 0}, {1}, dmBelow, none},
        {"chapter below an empty edition", {1, 0}, {2}, dmBelow, at({2}, 0, true)},
        // A chapter on a chapter.
        {"chapter above a chapter of another parent", {1, 0}, {0, 1}, dmAbove, at({0}, 1)},
        {"chapter above its next sibling", {0, 0}, {0, 1}, dmAbove, none},
        {"chapter above its previous sibling", {0, 1}, {0, 0}, dmAbove, at({0}, 0)},
        {"only child on its parent", {0, 1, 0}, {0, 1}, dmOn, none},
        {"chapter on a chapter without children", {1, 0}, {0, 0}, dmOn, at({0, 0}, 0, true)},
        {"chapter on a chapter with children", {0, 0}, {0, 1}, dmOn, at({0, 1}, 1)},
        {"same parent, before the target: after it", {0, 0}, {0, 1}, dmBelow, at({0}, 2)},
        {"same parent, just after the target", {0, 1}, {0, 0}, dmBelow, none},
        {"other parent, index one greater", {0, 1}, {1, 0}, dmBelow, at({1}, 1)},
        // Refused.
        {"chapter onto its own sub-chapter", {0, 1}, {0, 1, 0}, dmOn, none},
        {"edition onto a chapter", {0}, {1, 0}, dmOn, none},
        {"node onto itself", {0, 0}, {0, 0}, dmOn, none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DropPlace(*t, c.s, c.target, c.mode), c.expected) << c.what;
    // This check sees only the two paths and no tree, so it can refuse a node's own descendant or
    // an edition on a chapter, but it cannot tell whether a drop would change anything.
    EXPECT_FALSE(DropAccepted({0, 1}, {0, 1, 0}));
    EXPECT_FALSE(DropAccepted({0}, {0, 0}));
    EXPECT_TRUE(DropAccepted({0}, {}));
    EXPECT_TRUE(DropAccepted({0, 0}, {1}));

    // The last chapter of the last edition dropped on empty space stays.
    TMkChapters two;
    two.AddEdition(0, 0, false, false, false);
    two.AddAtom({0, 0}, 0, 0, 0, true, false);
    two.AddAtom({0, 1}, 0, 0, 0, true, false);
    EXPECT_EQ(DropPlace(two, {0, 1}, {}, dmNowhere), none);
    // Empty space means the end of the last edition, which here is the chapter's own: row 2 is
    // counted with the chapter still at row 0, so it becomes index 1.
    EXPECT_EQ(DropPlace(two, {0, 0}, {}, dmNowhere), at({0}, 2));
}

// A chapter goes to the end of a focused edition, behind a focused chapter, or to the end of that
// chapter's children when nested. An edition goes behind the focused edition, and a focused
// chapter stands for the edition it belongs to.
TEST(MatroskaPasteRules, Matrix)
{
    auto t = sample();
    struct Case
    {
        const char *what;
        TXMLIndex focused;
        TDataType kind;
        // Whether the buffer comes from this same tab, whether it was cut rather than copied, and
        // whether a chapter shall go inside the focused one.
        bool same, cut, nested;
        TXMLIndex buffer;
        TPasteAction action;
        TTreePlace place;
        // True when the place lies in an edition that does not exist yet: with three editions the
        // parent is {3}, so that edition has to be added before the chapter.
        bool newEdition;
    };
    // A cut that would end where the node already is, or inside itself, gives paNone. That applies
    // within one tab only: with a buffer from another tab, equal paths {0, 0} name two different
    // chapters, and the cut is a move. Without a focus an edition from the same tab goes to the
    // end, row 3, and the copied one from another tab to row 0.
    const Case cases[] = {
        {"chapter copied onto an edition", {1}, dtChapter, true, false, false, {0, 0}, paCopy, at({1}, 1), false},
        {"chapter copied after a chapter", {0, 0}, dtChapter, true, false, false, {1, 0}, paCopy, at({0}, 1), false},
        {"chapter copied nested", {0, 0}, dtChapter, true, false, true, {1, 0}, paCopy, at({0, 0}, 0), false},
        {"chapter without focus: new edition", {}, dtChapter, false, false, false, {0, 0}, paCopy, at({3}, 0), true},
        {"cut onto its own descendant", {0, 1, 0}, dtChapter, true, true, false, {0, 1}, paNone, none, false},
        {"cut onto itself", {0, 1}, dtChapter, true, true, true, {0, 1}, paNone, none, false},
        {"cut after itself", {0, 0}, dtChapter, true, true, false, {0, 0}, paNone, none, false},
        {"cut already following", {0, 0}, dtChapter, true, true, false, {0, 1}, paNone, none, false},
        {"cut already last child of the edition", {0}, dtChapter, true, true, false, {0, 1}, paNone, none, false},
        {"cut moved onto another edition", {1}, dtChapter, true, true, false, {0, 0}, paMove, at({1}, 1), false},
        {"cut from another tab after a chapter", {0, 0}, dtChapter, false, true, false, {0, 0}, paMove, at({0}, 1), false},
        {"edition copied after the focused edition", {0, 1}, dtEdition, true, false, false, {2}, paCopy, at({}, 1), false},
        {"edition cut onto itself", {1}, dtEdition, true, true, false, {1}, paNone, none, false},
        {"edition cut onto the edition before it", {0}, dtEdition, true, true, false, {1}, paNone, none, false},
        {"edition cut moved after the focused", {0}, dtEdition, true, true, false, {2}, paMove, at({}, 1), false},
        {"edition copied from another tab, no focus", {}, dtEdition, false, false, false, {0}, paCopy, at({}, 0), false},
        {"edition copied within, no focus", {}, dtEdition, true, false, false, {0}, paCopy, at({}, 3), false},
        {"edition cut within, no focus", {}, dtEdition, true, true, false, {0}, paMove, at({}, 3), false},
    };
    for (const Case &c : cases) {
        const TPastePlan p = PastePlan(*t, c.focused, c.kind, c.same, c.buffer, c.cut, c.nested);
        EXPECT_EQ(p.Action, c.action) << c.what;
        EXPECT_EQ(p.Place, c.place) << c.what;
        EXPECT_EQ(p.NewEdition, c.newEdition) << c.what;
    }
    // The buffer path {3} belongs to another tab, so it need not exist in the empty tree it is
    // pasted into.
    TMkChapters empty;
    const TPastePlan p = PastePlan(empty, {}, dtEdition, false, {3}, true, false);
    EXPECT_EQ(p.Action, paMove);
    EXPECT_EQ(p.Place, at({}, 0));
}

// The focus gives the reference point, the insert type the side. For an edition a focus on a
// chapter counts as its edition, so {1, 0} with itAfter gives row 2.
TEST(MatroskaAddRules, PlacesByInsertType)
{
    auto t = sample();
    // Editions.
    EXPECT_EQ(AddPlace(*t, {0, 1}, itFirst, dtEdition), at({}, 0));
    EXPECT_EQ(AddPlace(*t, {0, 1}, itBefore, dtEdition), at({}, 0));
    EXPECT_EQ(AddPlace(*t, {1, 0}, itAfter, dtEdition), at({}, 2));
    EXPECT_EQ(AddPlace(*t, {}, itBefore, dtEdition), at({}, 3)); // no focus: last
    // An edition cannot be nested, so the nested type has no place instead of falling back to
    // another one.
    EXPECT_EQ(AddPlace(*t, {1}, itNestedLast, dtEdition), none);
    // Chapters on an edition: nested types act as first or last child.
    EXPECT_EQ(AddPlace(*t, {0}, itNestedLast, dtChapter), at({0}, 2));
    // Before and after cannot mean a sibling of the edition here, so they act as first and last
    // child.
    EXPECT_EQ(AddPlace(*t, {0}, itBefore, dtChapter), at({0}, 0));
    EXPECT_EQ(AddPlace(*t, {0}, itAfter, dtChapter), at({0}, 2));
    // Chapters on a chapter.
    EXPECT_EQ(AddPlace(*t, {0, 1}, itFirst, dtChapter), at({0}, 0));
    // First and last refer to the siblings of the focused chapter; only the nested types go down
    // to its children.
    EXPECT_EQ(AddPlace(*t, {0, 0}, itLast, dtChapter), at({0}, 2));
    EXPECT_EQ(AddPlace(*t, {0, 1}, itBefore, dtChapter), at({0}, 1));
    EXPECT_EQ(AddPlace(*t, {0, 1}, itAfter, dtChapter), at({0}, 2));
    EXPECT_EQ(AddPlace(*t, {0, 1}, itNestedFirst, dtChapter), at({0, 1}, 0));
    EXPECT_EQ(AddPlace(*t, {0, 1}, itNestedLast, dtChapter), at({0, 1}, 1));
    // This differs from pasting, where a chapter without a focus plans a new edition for itself.
    EXPECT_FALSE(AddPlace(*t, {}, itFirst, dtChapter).Valid); // an edition comes first
}

// The arguments of MoveTargetRow are the row, the number of siblings, whether to go up and whether
// to loop around the ends. Its result is the row after the move and not an insertion position:
// from row 1 down is 2, not 3. A result of -1 means there is no move.
TEST(MatroskaMoveAndDuplicateRules, RowsAndLooping)
{
    EXPECT_EQ(MoveTargetRow(0, 3, true, true), 2);
    EXPECT_EQ(MoveTargetRow(0, 3, true, false), -1);
    EXPECT_EQ(MoveTargetRow(2, 3, false, true), 0);
    EXPECT_EQ(MoveTargetRow(2, 3, false, false), -1);
    EXPECT_EQ(MoveTargetRow(1, 3, false, false), 2);
    // With a single row looping would lead back to the same place, so this is no move either.
    EXPECT_EQ(MoveTargetRow(0, 1, false, true), -1); // no sibling
    // These results are insertion positions: last is 3, the number of rows, and before is 1, which
    // puts the copy in the original's row and pushes the original to 2.
    EXPECT_EQ(DuplicateRow(1, 3, ditFirst), 0);
    EXPECT_EQ(DuplicateRow(1, 3, ditLast), 3);
    EXPECT_EQ(DuplicateRow(1, 3, ditBefore), 1);
    EXPECT_EQ(DuplicateRow(1, 3, ditAfter), 2);
}

// The tree is asked before the deletion, but the path returned is meant for the tree after it. For
// {0, 0} that is the same path, which then holds the former second chapter.
TEST(MatroskaDeleteRules, NextFocus)
{
    auto t = sample();
    EXPECT_EQ(DeleteNextFocus(*t, {0, 0}), (TXMLIndex{0, 0})); // next sibling moves up
    EXPECT_EQ(DeleteNextFocus(*t, {0, 1}), (TXMLIndex{0, 0})); // last: previous sibling
    EXPECT_EQ(DeleteNextFocus(*t, {1, 0}), (TXMLIndex{1}));    // only chapter: its edition
    EXPECT_EQ(DeleteNextFocus(*t, {0, 1, 0}), (TXMLIndex{0, 1}));
    EXPECT_EQ(DeleteNextFocus(*t, {2}), (TXMLIndex{1}));
    TMkChapters one;
    one.AddEdition(0, 0, false, false, false);
    // After the last edition is gone nothing can have the focus, which the empty path stands for.
    EXPECT_TRUE(DeleteNextFocus(one, {0}).isEmpty());
}

// The position takes the current tab and the number of tabs; with no tab at all, current is -1 and
// the new one goes to 0. The first argument of the caption switches the automatic form on; when it
// is off, the fallback text is used without a number.
TEST(MatroskaTabRules, PositionsCaptionsAndNameWidth)
{
    EXPECT_EQ(NewTabPosition(itLast, 1, 3), 3);
    EXPECT_EQ(NewTabPosition(itFirst, 1, 3), 0);
    EXPECT_EQ(NewTabPosition(itBefore, 1, 3), 1);
    EXPECT_EQ(NewTabPosition(itAfter, 1, 3), 2);
    EXPECT_EQ(NewTabPosition(itFirst, -1, 0), 0);
    EXPECT_EQ(NewTabCaption(false, "Tab", true, 1, "New"), QStringLiteral("New"));
    EXPECT_EQ(NewTabCaption(true, "Tab", true, 4, "New"), QStringLiteral("Tab 4"));
    EXPECT_EQ(NewTabCaption(true, "Tab", false, 4, "New"), QStringLiteral("4. Tab"));

    TMatroskaEditorSettings s;
    bool store = true;
    // 100 + 130 + 130 + 100 + 100 shown besides the name.
    EXPECT_EQ(MatroskaNameColumnWidth(s, 1000, &store), 1000 - 32 - 560);
    EXPECT_TRUE(store);
    // 500 - 32 - 560 would be negative, so the width set by the user is returned instead, and the
    // flag tells the caller not to store a computed width.
    EXPECT_EQ(MatroskaNameColumnWidth(s, 500, &store), s.ColWidthNameUserSet);
    EXPECT_FALSE(store);
    // Without the comment column 100 less is taken, so the name gets 1000 - 32 - 460 = 508 instead
    // of 408. The flag argument may be left out.
    s.useComments = false;
    EXPECT_EQ(MatroskaNameColumnWidth(s, 1000), 1000 - 32 - 460);
}

// The kind depends on the extension alone, regardless of case.
TEST(MatroskaSaveRules, ExtensionsNamesAndUnwritableValues)
{
    EXPECT_EQ(MatroskaSaveKind("/a/b.XML"), mskXml);
    for (const char *f : {"x.mkv", "x.MKA", "x.mks", "x.mk3d", "x.webm", "x.webma", "x.webmv"})
        EXPECT_EQ(MatroskaSaveKind(f), mskMatroska) << f;
    EXPECT_EQ(MatroskaSaveKind("x.txt"), mskNone);
    EXPECT_TRUE(SaveAllWritesMatroska("x.MK3D"));
    // Saving all is narrower than saving one file: these two extensions count as Matroska above
    // and are still not written here.
    EXPECT_FALSE(SaveAllWritesMatroska("x.webma"));
    EXPECT_FALSE(SaveAllWritesMatroska("x.webmv"));
    EXPECT_EQ(ProposedSaveName("film.mkv"), QStringLiteral("film.mkv"));
    EXPECT_EQ(ProposedSaveName("chapters.txt"), QStringLiteral("chapters.xml"));
    // Characters that file systems refuse are dropped, not replaced, and a name without an
    // extension gets one.
    EXPECT_EQ(ProposedSaveName("a:b?c"), QStringLiteral("abc.xml"));
    // Without a name of its own the XML takes the full media name, extension included. With one it
    // keeps only the media file's folder.
    EXPECT_EQ(KeptHandOverXmlName("/m/film.mkv", ""), QStringLiteral("/m/film.mkv.chapters.xml"));
    EXPECT_EQ(KeptHandOverXmlName("/m/film.mkv", "chaps"), QStringLiteral("/m/chaps.xml"));

    auto t = sample();
    // mkvmerge refuses an edition without chapters: said in words before any tool runs.
    EXPECT_EQ(UnwritableChapterValue(*t), QStringLiteral("EditionEntry 3 holds no chapter, and mkvmerge refuses an "
                                                         "edition without chapters: add a chapter to it or delete it."));
    // The empty edition has to be filled first, or its message would hide the values tested below.
    t->AddAtom({2, 0}, 0, 0, 0, true, false);
    EXPECT_TRUE(UnwritableChapterValue(*t).isEmpty());
    t->GetAtomAtPath({0, 1, 0})->ChapterUID = QStringLiteral("12ab");
    EXPECT_TRUE(UnwritableChapterValue(*t).contains("ChapterUID")) << UnwritableChapterValue(*t).toStdString();
    // Each bad value is replaced by a good one before the next is tried, because one call reports
    // a single finding.
    t->GetAtomAtPath({0, 1, 0})->ChapterUID = QStringLiteral("123");
    // A time the writer writes as it stands must be one mkvmerge reads.
    for (const char *time : {"soon", "62.5", "00:00:01,5", "00:00:60"}) {
        t->GetAtomAtPath({1, 0})->StartText = QLatin1String(time);
        // The message gives the chapter by its displayed number, so path {1, 0} reads 2.1,
        // followed by the element and the text as it stands.
        EXPECT_EQ(UnwritableChapterValue(*t), QStringLiteral("ChapterAtom 2.1 - ChapterTimeStart: ") + QLatin1String(time));
    }
    // Single digits are enough in each part and the fraction may be missing, whereas 60 seconds, a
    // comma or a bare number of seconds were refused above.
    t->GetAtomAtPath({1, 0})->StartText = QStringLiteral("0:0:1");
    EXPECT_TRUE(UnwritableChapterValue(*t).isEmpty()) << UnwritableChapterValue(*t).toStdString();
    t->GetAtomAtPath({1, 0})->StartText = QStringLiteral("00:00:01.000");
    TChapterProcess *process = t->GetAtomAtPath({1, 0})->AddProcess(QStringLiteral("0"), QString());
    // These are three valid hex digits, but bytes need an even number of them.
    process->PrivateData = QStringLiteral("abc");
    EXPECT_TRUE(UnwritableChapterValue(*t).contains("ChapProcessPrivate"));
    // Digits of other scripts are no hex digits to mkvmerge.
    process->PrivateData = QString::fromUtf8("\u0663\u0663");
    EXPECT_TRUE(UnwritableChapterValue(*t).contains("ChapProcessPrivate"));
    // A leading 0x, blanks between bytes and mixed case are all accepted; this is the two bytes 0a
    // and 0b.
    process->PrivateData = QStringLiteral("0x0a 0B");
    EXPECT_TRUE(UnwritableChapterValue(*t).isEmpty()) << UnwritableChapterValue(*t).toStdString();
}

// The numbers of ChapterPhysicalEquiv, ChapterProcessCodecID and ChapterProcessTime are written
// as they stand, so the check before a save (and the split's) reads them as mkvmerge does: blanks
// and tabs around, a plus sign and leading zeros taken, up to 2^64 - 1; no other space (mkvmerge
// refuses a line end, a CR or a no-break space around the number), no minus, nothing beyond.
TEST(MatroskaSaveRules, NumbersAreCheckedAsMkvmergeReadsThem)
{
    // The two long numbers at the limit are 2^64 - 1, which is accepted, and 2^64, which is one
    // too many. The plus sign needs digits after it, and a digit of another script does not count
    // as one.
    const struct
    {
        const char *text;
        bool writable;
    } cases[] = {
        {"0", true},
        {"18446744073709551615", true},
        {" \t+007\t ", true},
        {"18446744073709551616", false},
        {"99999999999999999999", false},
        {"-1", false},
        {"+", false},
        {"1 2", false},
        {"1\n", false},
        {"\r1", false},
        {"\u00A01", false},
        {"1\u0085", false},
        {"1\u2003", false},
        {"\u0661", false},
    };
    // Each entry returns a pointer to the field under test, so one table of texts serves three
    // elements. The last two reach into the first process and its first command, which must have
    // been added before.
    const std::function<QString *(TChapterAtom &)> places[] = {
        [](TChapterAtom &a) { return &a.PhysicalEquiv; },
        [](TChapterAtom &a) { return &a.Processes.At(0)->CodecID; },
        [](TChapterAtom &a) { return &a.Processes.At(0)->Commands.At(0)->Time; },
    };
    // In the same order as the places above, since both are read with the same index.
    const char *names[] = {"ChapterPhysicalEquiv", "ChapterProcessCodecID", "ChapterProcessTime"};
    for (int p = 0; p < 3; ++p) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(names[p]) + " \"" + c.text + "\"");
            // A fresh tree for each text keeps a value from an earlier round from being found
            // first.
            auto t = sample();
            // Edition 3 would otherwise be reported for having no chapter.
            t->AddAtom({2, 0}, 0, 0, 0, true, false);
            TChapterAtom *a = t->GetAtomAtPath({0, 1, 0});
            a->AddProcess(QStringLiteral("0"), QString())->AddCommand(QStringLiteral("2"), QStringLiteral("00"));
            // Confirms that the tree is writable with the process in place, so a finding below can
            // only come from the changed field.
            ASSERT_TRUE(UnwritableChapterValue(*t).isEmpty()) << UnwritableChapterValue(*t).toStdString();
            *places[p](*a) = QString::fromUtf8(c.text);
            const QString found = UnwritableChapterValue(*t);
            EXPECT_EQ(found.isEmpty(), c.writable) << found.toStdString();
            // The refused text is quoted unchanged, with its blanks and line ends, after the
            // chapter number that belongs to path {0, 1, 0}.
            if (!c.writable)
                EXPECT_EQ(found, QStringLiteral("ChapterAtom 1.2.1 - %1: %2").arg(QLatin1String(names[p]), QString::fromUtf8(c.text)));
        }
    }
}

// What tells a changed tab: every value a save writes changes the fingerprint, putting it back
// by hand gives the old one again, and what a save does not write (the edition's label, legacy
// language lists made from the tags, tracks without a UID) leaves it. The tree is not touched.
TEST(MatroskaSaveRules, FingerprintFollowsWhatASaveWrites)
{
    auto t = sample();
    EXPECT_TRUE(ChaptersFingerprint(TMkChapters()).isEmpty());
    TChapterAtom *a = t->GetAtomAtPath({0, 1, 0});
    // An empty UID is left on purpose: taking the fingerprint must neither fill it in nor let a
    // generated number into the result, or two calls on the same tree would differ.
    a->ChapterUID.clear();
    a->AddDisplay(0, QStringLiteral("Intro"), QStringLiteral("en"), ntNone, true, 0);
    const QString saved = ChaptersFingerprint(*t);
    EXPECT_FALSE(saved.isEmpty());
    EXPECT_TRUE(a->ChapterUID.isEmpty());
    EXPECT_EQ(ChaptersFingerprint(*t), saved);

    // Each entry finds its field from the tree's root, covering the file comment, editions, a
    // chapter and its display. All of them must leave the tree as it was once the old text is put
    // back.
    const std::function<QString *(TMkChapters &)> texts[] = {
        [](TMkChapters &c) { return &c.FileComment; },
        [](TMkChapters &c) { return &c.GetEdition(1)->EditionUID; },
        [](TMkChapters &c) { return &c.GetEdition(0)->Comment; },
        [](TMkChapters &c) { return &c.GetAtomAtPath({0, 1, 0})->ChapterUID; },
        [](TMkChapters &c) { return &c.GetAtomAtPath({0, 1, 0})->StartText; },
        [](TMkChapters &c) { return &c.GetAtomAtPath({0, 1, 0})->EndText; },
        [](TMkChapters &c) { return &c.GetAtomAtPath({0, 1, 0})->Comment; },
        [](TMkChapters &c) { return &c.GetAtomAtPath({0, 1, 0})->SegmentUID; },
        [](TMkChapters &c) { return &c.GetAtomAtPath({0, 1, 0})->PhysicalEquiv; },
        [](TMkChapters &c) { return &c.GetAtomAtPath({0, 1, 0})->GetDisplay(0)->ChapterString; },
    };
    for (const auto &field : texts) {
        QString *text = field(*t);
        const QString old = *text;
        *text += QStringLiteral("x");
        EXPECT_NE(ChaptersFingerprint(*t), saved) << text->toStdString();
        *text = old;
        EXPECT_EQ(ChaptersFingerprint(*t), saved) << text->toStdString();
    }
    // A value moved from one field into its neighbour is another tree.
    a->Comment = QStringLiteral("ab");
    // Strung together as comment and UID, both trees would read "ab", so the fingerprint has to
    // keep the borders between fields.
    const QString one = ChaptersFingerprint(*t);
    a->Comment = QStringLiteral("a");
    a->ChapterUID = QStringLiteral("b");
    EXPECT_NE(ChaptersFingerprint(*t), one);
    // Back to the state of the saved fingerprint, which the checks below compare with.
    a->Comment.clear();
    a->ChapterUID.clear();

    a->FlagHidden = true;
    EXPECT_NE(ChaptersFingerprint(*t), saved);
    a->FlagHidden = false;
    a->GetDisplay(0)->AddLanguageIETF(QStringLiteral("de"));
    EXPECT_NE(ChaptersFingerprint(*t), saved);
    a->GetDisplay(0)->RemoveLanguageIETF(QStringLiteral("de"));
    EXPECT_EQ(ChaptersFingerprint(*t), saved);
    // The second display is an exact copy of the first and still counts, because a save writes it
    // a second time.
    a->AddDisplay(1, QStringLiteral("Intro"), QStringLiteral("en"), ntNone, true, 0);
    EXPECT_NE(ChaptersFingerprint(*t), saved);
    a->DeleteDisplay(1);
    EXPECT_EQ(ChaptersFingerprint(*t), saved);

    // Three changes at once, and none may show. The track added here has an empty UID, which is
    // why it is not written.
    t->GetEdition(0)->Name = QStringLiteral("label");
    a->GetDisplay(0)->Languages = QStringList{QStringLiteral("fre")};
    a->AddTrack(QString());
    EXPECT_EQ(ChaptersFingerprint(*t), saved);
    // With a UID the same track is written, so the fingerprint changes now.
    a->Tracks.At(0)->TrackUID = QStringLiteral("5");
    EXPECT_NE(ChaptersFingerprint(*t), saved);
}

// All tags land in one set, one for each edition in the order of the editions. Edition 3 gets its
// tag although it holds no chapter.
TEST(MatroskaTagsFromChapters, OneTagPerEditionTargetingItsUID)
{
    auto t = sample();
    auto tags = TagsFromChapters(*t, TTagsFromChaptersOptions(), QStringLiteral("Edition entry"));
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->Count(), 1);
    TTagsClass *set = tags->GetTags(0);
    ASSERT_EQ(set->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        TTagClass *tag = set->GetTag(i);
        EXPECT_EQ(tag->GetTargets()->TargetType, QStringLiteral("EPISODE"));
        ASSERT_EQ(tag->GetTargets()->Count(), 1);
        EXPECT_EQ(tag->GetTargets()->GetTarget(0)->Kind, utEdition);
        // The UID links tag and edition, so it must be the one the edition holds after the call.
        EXPECT_EQ(tag->GetTargets()->GetTarget(0)->UID, t->GetEdition(i)->EditionUID);
        EXPECT_EQ(tag->GetSimpleTag(1)->Name, QStringLiteral("TITLE"));
        // The title is the text passed in plus the edition's number counted from 1.
        EXPECT_EQ(tag->GetSimpleTag(1)->Value, QStringLiteral("Edition entry %1").arg(i + 1));
    }
    // Both switches only leave the values empty: the target and the simple tags are still created,
    // so index 1 exists and has no name.
    TTagsFromChaptersOptions off;
    off.TargetsValues = off.SimpleTagValues = false;
    auto plain = TagsFromChapters(*t, off, QStringLiteral("E"));
    EXPECT_TRUE(plain->GetTags(0)->GetTag(0)->GetTargets()->TargetType.isEmpty());
    EXPECT_TRUE(plain->GetTags(0)->GetTag(0)->GetSimpleTag(1)->Name.isEmpty());
    // Without an edition there is nothing to target, and the result is null rather than an empty
    // set.
    TMkChapters empty;
    EXPECT_FALSE(TagsFromChapters(empty, off, QStringLiteral("E")));
}
