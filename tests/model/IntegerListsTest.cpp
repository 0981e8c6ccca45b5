/*
 * Checks searching, index-based editing and sorting of the integer lists, including positions
 * outside the list.
 */
#include "model/IntegerLists.h"

#include <gtest/gtest.h>

TEST(IntegerLists, IndexOfAndEditing)
{
    IntegerList l;
    EXPECT_EQ(l.IndexOf(3), -1);
    EXPECT_EQ(l.Add(3), 0);
    EXPECT_EQ(l.Add(7), 1);
    EXPECT_EQ(l.Add(3), 2);
    EXPECT_EQ(l.IndexOf(3), 0); // first of two
    EXPECT_EQ(l.IndexOf(7), 1);
    // {3, 7, 3} becomes {9, 3, 7, 3}, loses the 7 at index 2, and then has index 1 overwritten.
    l.Insert(0, 9);
    l.Delete(2);
    l.Put(1, -4);
    EXPECT_EQ(l, IntegerList({9, -4, 3}));
    // Positions outside the list change nothing and read as 0.
    l.Put(3, 1);
    l.Delete(-1);
    l.Delete(3);
    l.Insert(5, 1);
    EXPECT_EQ(l.Get(3), 0);
    EXPECT_EQ(l[-1], 0);
    l.Insert(3, 1); // at the end appends
    EXPECT_EQ(l, IntegerList({9, -4, 3, 1}));
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST(IntegerLists, SortAscendingSigned)
{
    IntegerList l{3, -1, 2, 3};
    l.SortAscending();
    EXPECT_EQ(l, IntegerList({-1, 2, 3, 3}));

    // Values above the 32-bit range show that sorting compares whole signed 64-bit numbers.
    TListInt64 t{6000000000LL, -1, 5000000000LL, 0};
    t.SortAscending();
    EXPECT_EQ(t, TListInt64({-1, 0, 5000000000LL, 6000000000LL}));
    EXPECT_EQ(t.IndexOf(6000000000LL), 3);
}
