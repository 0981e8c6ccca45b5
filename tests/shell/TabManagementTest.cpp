// Tab overview: row texts, comparison marks and grades, the drop arithmetic, and the overview
// over a scripted side window.
#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/TabManagement.h"

#include <gtest/gtest.h>

TEST(TabManagementTextTest, RowTextsAndMarks)
{
    // The two numbers are printed as given, and an empty last field still leaves its separator, so
    // a row always has the same three parts.
    EXPECT_EQ(MatroskaTabRowText("Movie", 2, 17, "en, de"), "Movie | 2/17 | en, de");
    EXPECT_EQ(MatroskaTabRowText("Movie", 1, 0, ""), "Movie | 1/0 | ");
    EXPECT_EQ(FlatTabRowText("Film.txt", 12), "Film.txt | 12");
    EXPECT_EQ(MatroskaCompareMark(false, false, false, false), "<0,0,0,0> ");
    EXPECT_EQ(MatroskaCompareMark(true, false, true, true), "<1,0,1,1> ");
    // Of the values tried, bit 4 sets the first digit and bit 8 the second, so 12 sets both, while
    // a bare 1 leaves the mark at zeros.
    EXPECT_EQ(FlatCompareMark(1), "<0,0> ");
    EXPECT_EQ(FlatCompareMark(4), "<1,0> ");
    EXPECT_EQ(FlatCompareMark(8), "<0,1> ");
    EXPECT_EQ(FlatCompareMark(12), "<1,1> ");
    // The mark goes together with the space behind it, the digitless reference mark included; a
    // text without a mark comes back unchanged.
    EXPECT_EQ(StripCompareMark("<0,1> Film | 3"), "Film | 3");
    EXPECT_EQ(StripCompareMark("<> Film | 3"), "Film | 3");
    EXPECT_EQ(StripCompareMark("Film | 3"), "Film | 3");
}

// A row's image is found in two steps: CompareGrade reads a grade out of the mark at the front of
// the text, and CompareGradeImage maps that grade to an image index.
TEST(TabManagementTextTest, GradesAndTheirImages)
{
    struct Row
    {
        const char *text;
        int grade;
        int image;
    };
    // Each 1 adds 20 to the grade in a mark of four digits and 50 in a mark of two. Four ones
    // therefore stop at 80 and image 124, and only the two-digit mark reaches 100 and image 125. A
    // leading < alone does not make a mark.
    const Row rows[] = {
        {"Movie | 1/2 | en", TabGradeUnmarked, -1},
        {"<no mark", TabGradeUnmarked, -1},
        {"<> Movie", TabGradeReference, 63},
        {"<0,0,0,0> Movie", 0, 5},
        {"<0,0,0,1> Movie", 20, 120},
        {"<1,1,0,0> Movie", 40, 121},
        {"<1,1,1,0> Movie", 60, 123},
        {"<1,1,1,1> Movie", 80, 124},
        {"<0,0> Film", 0, 5},
        {"<1,0> Film", 50, 122},
        {"<1,1> Film", 100, 125},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(CompareGrade(r.text), r.grade) << r.text;
        EXPECT_EQ(CompareGradeImage(CompareGrade(r.text)), r.image) << r.text;
    }
    // Both sides of each step between images, so that a shifted limit shows up: 30 still gives 120
    // and 31 already 121, and 125 is kept for exactly 100.
    for (const auto &g : {std::pair{30, 120}, {31, 121}, {45, 121}, {46, 122}, {55, 122}, {56, 123}, {70, 123},
                          {71, 124}, {99, 124}, {100, 125}})
        EXPECT_EQ(CompareGradeImage(g.first), g.second) << g.first;
}

TEST(TabManagementDropTest, SingleRowDrops)
{
    struct Row
    {
        int s, t;
        TTabDropMode mode;
        bool accepted;
        int index;
    };
    // The index is the row's place after it was taken out of the list. Dragging 0 below 3 gives 3,
    // since row 3 has slipped up to 2; above 3 gives 2. Drops that would change nothing are
    // refused, such as 0 above 1, 3 below 2, or the last row onto the empty area.
    const Row rows[] = {
        {0, 3, tdmBelow, true, 3},  {0, 3, tdmAbove, true, 2},   {0, -1, tdmNowhere, true, 4},
        {0, 1, tdmAbove, false, 0}, {3, 2, tdmBelow, false, 3},  {3, 3, tdmOnNode, false, 3},
        {3, 1, tdmAbove, true, 1},  {3, 1, tdmBelow, true, 2},   {4, -1, tdmNowhere, false, 4},
        {2, 4, tdmOnNode, true, 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.s << "->" << r.t << " mode " << r.mode);
        EXPECT_EQ(TabDropAccepted(r.s, r.t, 5, r.mode, {r.s}), r.accepted);
        // The index of a refused drop is not checked. The empty area, target -1, is passed on as
        // the last of the five rows, 4.
        if (r.accepted)
            EXPECT_EQ(TabDropIndex(r.s, r.t < 0 ? 4 : r.t, r.mode), r.index);
    }
    // Several rows may not be dropped on one of themselves.
    EXPECT_FALSE(TabDropAccepted(1, 3, 5, tdmAbove, {1, 3}));
    EXPECT_TRUE(TabDropAccepted(1, 0, 5, tdmAbove, {1, 3}));
    // The empty area counts as the last row, and row 4 is itself among the dragged ones.
    EXPECT_FALSE(TabDropAccepted(1, -1, 5, tdmNowhere, {1, 4}));
}

// A plan is a list of from/to moves carried out one after the other, so each pair has to allow for
// the shifts made by the pairs before it.
TEST(TabManagementDropTest, SeveralRowsKeepTheirOrder)
{
    // The list is taken by value, so every plan starts from the untouched order.
    auto apply = [](QList<int> rows, const QList<QPair<int, int>> &plan) {
        for (const auto &m : plan)
            MoveListEntry(rows, m.first, m.second);
        return rows;
    };
    const QList<int> rows = {0, 1, 2, 3, 4};
    // The selection is given as 3, 1 but lands in row order: 1 to 0 gives 1 0 2 3 4, then 3 to 1
    // gives 1 3 0 2 4.
    EXPECT_EQ(apply(rows, MoveSelectedPlan({3, 1}, 0, 5, tdmAbove, 1)), (QList<int>{1, 3, 0, 2, 4}));
    EXPECT_EQ(apply(rows, MoveSelectedPlan({0, 2}, 4, 5, tdmBelow, 0)), (QList<int>{1, 3, 4, 0, 2}));
    EXPECT_EQ(apply(rows, MoveSelectedPlan({0, 1}, -1, 5, tdmNowhere, 0)), (QList<int>{2, 3, 4, 0, 1}));
    // On a node: before it when it lies above the focused row, else after it.
    EXPECT_EQ(apply(rows, MoveSelectedPlan({3, 4}, 1, 5, tdmOnNode, 3)), (QList<int>{0, 3, 4, 1, 2}));
    EXPECT_EQ(apply(rows, MoveSelectedPlan({0, 1}, 3, 5, tdmOnNode, 0)), (QList<int>{2, 3, 0, 1, 4}));
}

namespace {
// Calls that reach the fake editor, in order. SetUp empties it, and tests clear it between steps
// so that each check sees one action.
QStringList g_tabLog;

// Records close and move requests without touching the pages of the view, which lets a test tell
// what the editor was asked from what the view was told.
class TabsFakeMatroska : public IMatroska
{
public:
    void ShowTab(const TTabFile &) override {}
    void CloseMatroskaTab(int index, int count) override { g_tabLog << QStringLiteral("close %1/%2").arg(index).arg(count); }
    void MoveMatroskaTab(int from, int to) override { g_tabLog << QStringLiteral("move %1>%2").arg(from).arg(to); }
};

// The side window's tree over a page control of `pages` captions.
class FakeOverview : public ITabsOverviewView
{
public:
    QStringList pages;
    int current = 0;
    int focused = -1;
    QList<int> selected;
    bool shown = false, closed = false, compareVisible = false;
    QString caption;
    int PageCount() const override { return int(pages.size()); }
    int CurrentPage() const override { return current; }
    void SetCurrentPage(int page) override { current = page; }
    QString PageCaption(int page) const override { return pages.value(page); }
    void MovePage(int from, int to) override { pages.move(from, to); }
    // Mimics a tree being refilled: the focused row becomes the whole selection, and a focus of -1
    // leaves nothing selected.
    void SetRows(int, int focus) override
    {
        focused = focus;
        selected = focus >= 0 ? QList<int>{focus} : QList<int>{};
    }
    int FocusedRow() const override { return focused; }
    QList<int> SelectedRows() const override { return selected; }
    // Focusing also brings the page to the front and drops any multiple selection, so tests that
    // need several rows set the fields directly.
    void FocusRow(int row) override
    {
        focused = row;
        selected = {row};
        SetCurrentPage(row);
    }
    void Repaint() override {}
    void SetCompareVisible(bool visible) override { compareVisible = visible; }
    void ShowOverview(const QString &c) override
    {
        caption = c;
        shown = true;
    }
    void CloseOverview() override { closed = true; }
};

class TabManagementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        g_tabLog.clear();
        Features().Matroska = &matroska;
        view.pages = {"A", "B", "C", "D", "E"};
        view.current = 2;
        ActiveEditor = mvMatroska;
        // Same editions, chapters and names as tab 0, other languages, for odd pages.
        TTabOverviewSource s;
        // The second number is the page index at the time of the call, which makes it visible
        // later whether a row text was carried along or built anew.
        s.RowText = [this](int page) { return MatroskaTabRowText(view.pages.value(page), 1, page, "en"); };
        s.CompareMark = [](int, int other) { return MatroskaCompareMark(false, false, false, other % 2 == 1); };
        SetTabOverviewSource(mvMatroska, s);
    }
    // The globals point at members of this fixture and the source's lambda captures it, so they
    // are reset before it is destroyed.
    void TearDown() override
    {
        Features() = TFeatureObjects();
        ActiveEditor = mvNone;
        SetTabOverviewSource(mvMatroska, {});
    }
    TabsFakeMatroska matroska;
    FakeOverview view;
    // Declared after the view it points to, so that it is destroyed first.
    TTabManagement overview{&view};
};
} // namespace

TEST_F(TabManagementTest, OpensOnTheCurrentTabWithItsTitle)
{
    ASSERT_TRUE(overview.Open());
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(view.focused, 2);
    EXPECT_EQ(view.selected, QList<int>{2});
    EXPECT_EQ(view.caption, LangComponentText(840) + ": " + LangComponentText(12) + " " + LangComponentText(18));
    EXPECT_EQ(overview.RowText(3), "D | 1/3 | en");
    EXPECT_TRUE(view.compareVisible);
    EXPECT_EQ(overview.RowImage(0), -1);

    // One tab, or an editor without tabs: no overview.
    FakeOverview one;
    one.pages = {"A"};
    TTabManagement single(&one);
    EXPECT_FALSE(single.Open());
    EXPECT_FALSE(one.shown);
    ActiveEditor = mvConverter;
    EXPECT_FALSE(overview.Open());
}

TEST_F(TabManagementTest, DraggingRowsMovesTabs)
{
    ASSERT_TRUE(overview.Open());
    view.FocusRow(0);
    ASSERT_TRUE(overview.DragOver(3, tdmBelow));
    overview.Drop(3, tdmBelow);
    EXPECT_EQ(view.pages, (QStringList{"B", "C", "D", "A", "E"}));
    EXPECT_EQ(g_tabLog, QStringList{"move 0>3"});
    EXPECT_EQ(view.current, 3);
    // The 0 shows that the text moved with its row; asking the source again for page 3 would have
    // given 1/3.
    EXPECT_EQ(overview.RowText(3), "A | 1/0 | en");

    g_tabLog.clear();
    view.FocusRow(0);
    overview.Drop(-1, tdmNowhere);
    EXPECT_EQ(view.pages, (QStringList{"C", "D", "A", "E", "B"}));
    EXPECT_EQ(g_tabLog, QStringList{"move 0>4"});

    g_tabLog.clear();
    view.focused = 1;
    view.selected = {1, 3};
    overview.Drop(0, tdmAbove);
    EXPECT_EQ(view.pages, (QStringList{"D", "E", "C", "A", "B"}));
    // The second pair already counts the first move: C D A E B becomes D C A E B, and E, still at
    // 3, then goes to 1, right behind D.
    EXPECT_EQ(g_tabLog, (QStringList{"move 1>0", "move 3>1"}));
}

TEST_F(TabManagementTest, DeletingRowsClosesTabs)
{
    view.pages = {"A", "B", "C", "D"};
    view.current = 3;
    ASSERT_TRUE(overview.Open());
    overview.DeleteSelectedTabs();
    EXPECT_EQ(g_tabLog, QStringList{"close 3/4"});
    EXPECT_EQ(view.focused, 2);
    EXPECT_EQ(overview.Rows().size(), 3);
    EXPECT_FALSE(view.closed);

    g_tabLog.clear();
    // The selection is out of order on purpose. Closing from the highest index down keeps the
    // lower indexes valid.
    view.selected = {0, 2, 1};
    overview.DeleteSelectedTabs();
    // From the last row to the first, with the page count before each close (the fake editor
    // leaves its pages alone).
    EXPECT_EQ(g_tabLog, (QStringList{"close 2/4", "close 1/4", "close 0/4"}));
    EXPECT_TRUE(overview.Rows().isEmpty());
    EXPECT_TRUE(view.closed);

    g_tabLog.clear();
    // With nothing selected no tab may be closed.
    view.selected.clear();
    overview.DeleteSelectedTabs();
    EXPECT_TRUE(g_tabLog.isEmpty());
}

TEST_F(TabManagementTest, ComparingMarksAndGradesRows)
{
    ASSERT_TRUE(overview.Open());
    // The focused row is the reference. As it is the only one selected, the other rows are all
    // compared with it.
    view.FocusRow(0);
    overview.CompareTabs();
    EXPECT_TRUE(overview.Compared());
    EXPECT_EQ(overview.RowText(0), "<> A | 1/0 | en");
    EXPECT_EQ(overview.RowText(1), "<0,0,0,1> B | 1/1 | en");
    EXPECT_EQ(overview.RowText(2), "<0,0,0,0> C | 1/2 | en");
    EXPECT_EQ(overview.RowImage(0), 63);
    // One set digit out of four is grade 20, hence image 120; row 2 has none set and gets 5.
    EXPECT_EQ(overview.RowImage(1), 120);
    EXPECT_EQ(overview.RowImage(2), 5);

    // A second comparison replaces the marks; with several rows only those are compared.
    view.focused = 2;
    view.selected = {2, 3};
    overview.CompareTabs();
    EXPECT_EQ(overview.RowText(0), "A | 1/0 | en");
    EXPECT_EQ(overview.RowText(2), "<> C | 1/2 | en");
    EXPECT_EQ(overview.RowText(3), "<0,0,0,1> D | 1/3 | en");
    EXPECT_EQ(overview.RowImage(0), -1);
}

// No source is registered for this editor, so comparing is not offered, and calling it anyway
// leaves the row texts unmarked.
TEST_F(TabManagementTest, TagsTabsAreNotCompared)
{
    TEditorWithoutTabs<IMT_Tags> tags;
    Features().MT_Tags = &tags;
    ActiveEditor = mvMTTags;
    ASSERT_TRUE(overview.Open());
    EXPECT_FALSE(view.compareVisible);
    EXPECT_EQ(view.caption, LangComponentText(840) + ": " + LangComponentText(246));
    EXPECT_EQ(overview.RowText(1), "B"); // no source: the page caption
    overview.CompareTabs();
    EXPECT_FALSE(overview.Compared());
    EXPECT_EQ(overview.RowText(0), "A");
}
