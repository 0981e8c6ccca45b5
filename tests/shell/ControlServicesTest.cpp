// The shared control services' decisions: frame rates, target types, drop-down widths, stepping.
#include "shell/ControlServices.h"

#include <gtest/gtest.h>

// The index is -1 unless the text matches a standard entry exactly, so 23.976 keeps its own text
// and value but selects nothing. A decimal comma reads like a point. Text that gives no rate,
// including empty text, falls back to 24000/1001, yet its index stays -1 rather than 0.
TEST(ControlServices, FrameRateTextsChooseTheirItemOrShowThemselves)
{
    struct Case
    {
        const char *text;
        int index;
        const char *shown;
        long double value;
    };
    const Case cases[] = {
        {"25", 3, "25", 25.0L},
        {"24000/1001", 0, "24000/1001", 24000.0L / 1001},
        {"60000/1001", 10, "60000/1001", 60000.0L / 1001},
        {"23.976", -1, "23.976", 23.976L},
        {"29,97", -1, "29,97", 29.97L},
        {"not a rate", -1, "24000/1001", 24000.0L / 1001},
        {"", -1, "24000/1001", 24000.0L / 1001},
    };
    for (const Case &c : cases) {
        const TFpsChoice got = FpsChoice(QString::fromLatin1(c.text));
        EXPECT_EQ(got.Index, c.index) << c.text;
        EXPECT_EQ(got.Text, QString::fromLatin1(c.shown)) << c.text;
        // The rates are long double quotients, so they are compared within a tolerance.
        EXPECT_NEAR(double(got.Value), double(c.value), 1e-9) << c.text;
    }
    // A standard rate is exact, not a rounded decimal read back.
    EXPECT_EQ(FpsChoice("25").Value, 25.0L);
    // Indexes run from 0 to 11, so adding or reordering rates also shifts the expected indexes
    // above.
    EXPECT_EQ(StandardFrameRates().size(), 12);
}

// Selection 0 survives a refill; both 2 and -1 (nothing selected) become 1.
TEST(ControlServices, TargetTypeRefillKeepsOnlyTheFirstItem)
{
    const QList<TTargetTypeItem> part = TargetTypeNames(4);
    ASSERT_EQ(part.size(), 2);
    EXPECT_EQ(part.at(0).Caption, "PART");
    EXPECT_EQ(part.at(0).ImageIndex, 58);
    EXPECT_EQ(TargetTypeSelectionAfter(2), 1);
    EXPECT_EQ(TargetTypeSelectionAfter(-1), 1);
    EXPECT_EQ(TargetTypeSelectionAfter(0), 0);
    // Value 6 lists PART again, as an audio target; "all" lists it once.
    EXPECT_EQ(TargetTypeNames(6).at(1).ImageIndex, 57);
    EXPECT_EQ(TargetTypeNames(0).size(), 21);
    EXPECT_TRUE(TargetTypeNames(8).isEmpty());
}

TEST(ControlServices, DropDownWidth)
{
    // An empty list gives 1, with no padding added.
    EXPECT_EQ(DropDownListWidth({}, 8), 1);
    EXPECT_EQ(DropDownListWidth({50, 80}, 8), 88);
    // Nine items add 24 to the padded width, giving 72; eight items of the same width stay at 48.
    EXPECT_EQ(DropDownListWidth(QList<int>(9, 40), 8), 40 + 8 + 24);
    EXPECT_EQ(DropDownListWidth(QList<int>(8, 40), 8), 48);
}

// At the last of three items, a plain forward step leaves the list at 2 but gives -1 for the tree;
// looping takes both to 0. With no items, the list still gives 0 and the tree -1, even when
// looping.
TEST(ControlServices, ListAndTreeStepping)
{
    struct Case
    {
        int current, count;
        bool forward, wrapForward, looping;
        int list, tree;
    };
    const Case cases[] = {
        {1, 3, true, false, false, 2, 2},
        {2, 3, true, false, false, 2, -1}, // stays; the tree finds no node
        {2, 3, true, true, false, 0, -1},  // wrapForward wraps lists only
        {2, 3, true, false, true, 0, 0},
        {0, 3, false, true, false, 0, -1}, // wrapForward never wraps backward
        {0, 3, false, false, true, 2, 2},
        {-1, 3, true, false, false, 0, 0},
        {0, 0, true, false, true, 0, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StepListIndex(c.current, c.count, c.forward, c.wrapForward, c.looping), c.list)
            << c.current << "/" << c.count << " fw " << c.forward << " wrap " << c.wrapForward << " loop " << c.looping;
        EXPECT_EQ(StepTreeIndex(c.current, c.count, c.forward, c.looping), c.tree)
            << c.current << "/" << c.count << " fw " << c.forward << " loop " << c.looping;
    }
}

// With the start at 100, positions 100 through 122 count, which makes the strip 23 wide.
TEST(ControlServices, ControlStartStripIncludesBothEnds)
{
    EXPECT_TRUE(IsOnControlStart(100, 100));
    EXPECT_TRUE(IsOnControlStart(122, 100));
    EXPECT_FALSE(IsOnControlStart(123, 100));
    EXPECT_FALSE(IsOnControlStart(99, 100));
}
