/*
 * Checks how TRegEx anchors, matches line breaks and whitespace, steps through matches and reports
 * failure. The static calls take pattern and subject together; an object is searched with exec,
 * moved on with execNext, then asked for its groups or for why it failed.
 */
#include "base/RegEx.h"

#include <gtest/gtest.h>

TEST(RegEx, DollarOnlyAtVeryEnd)
{
    // PCRE alone would match "abc$" in "abc\n".
    EXPECT_FALSE(TRegEx::matches("abc$", "abc\n"));
    EXPECT_TRUE(TRegEx::matches("abc$", "xabc"));
    // In brackets or after a backslash the dollar is a plain character, so the end-anchor rule
    // must not touch it.
    EXPECT_TRUE(TRegEx::matches("[$]", "a$b"));
    EXPECT_TRUE(TRegEx::matches("\\$", "a$b"));
}

TEST(RegEx, CaretOnlyAtStartAndDotMatchesLineBreaks)
{
    EXPECT_FALSE(TRegEx::matches("^b", "a\nb"));
    EXPECT_TRUE(TRegEx::matches("a.b", "a\nb"));
    // The dot takes one character, and "\r\n" is two: one dot fails, two match.
    EXPECT_TRUE(TRegEx::matches("a.b", "a\r\nb") == false);
    EXPECT_TRUE(TRegEx::matches("a..b", "a\r\nb"));
    EXPECT_FALSE(TRegEx::matches("ABC", "abc"));
}

TEST(RegEx, WhitespaceClassExcludesVerticalTab)
{
    EXPECT_TRUE(TRegEx::matches("a\\sb", "a\fb"));
    EXPECT_FALSE(TRegEx::matches("a\\sb", "a\vb"));
    // The vertical tab must stay excluded inside brackets too.
    EXPECT_TRUE(TRegEx::matches("a[\\sx]b", "a\tb"));
    EXPECT_FALSE(TRegEx::matches("a[\\sx]b", "a\vb"));
}

TEST(RegEx, NextMatchStartsAfterPrevious)
{
    TRegEx re("(\\d+)");
    QStringList found;
    for (bool ok = re.exec("1, 22 and 333"); ok; ok = re.execNext())
        found << re.group(1);
    EXPECT_EQ(found, (QStringList{"1", "22", "333"}));

    TRegEx empty("x*");
    int n = 0;
    // The bound of 10 ends the loop should execNext stop advancing past an empty match.
    for (bool ok = empty.exec("ab"); ok && n < 10; ok = empty.execNext())
        ++n;
    // Empty matches at offsets 0, 1 and 2, the last at the end of the text.
    EXPECT_EQ(n, 3);
}

TEST(RegEx, LazyAndGroups)
{
    // A greedy group would run on to the last bracket and give "core: DTS) (core: y".
    EXPECT_EQ(TRegEx::firstGroup("\\((core:.*?)\\)", "x (core: DTS) (core: y)"), "core: DTS");
    EXPECT_EQ(TRegEx::firstGroup("(a)?b", "b"), "");
    TRegEx bad("(");
    EXPECT_FALSE(bad.isValid());
    EXPECT_FALSE(bad.exec("("));
    EXPECT_FALSE(bad.errorText().isEmpty());
}

// A search the engine abandons is told apart from one that found nothing.
TEST(RegEx, GivingUpIsNotNoMatch)
{
    TRegEx list("^([\\d]{2}:[\\d]{2}\\s?)+$");
    EXPECT_FALSE(list.exec("00:00 00:0x"));
    EXPECT_FALSE(list.gaveUp());
    EXPECT_TRUE(list.exec("00:00 00:01"));
    EXPECT_FALSE(list.gaveUp());
    // Hundreds of thousands of repetitions of a group exhaust the engine's stack.
    EXPECT_FALSE(list.exec(QString("00:00 ").repeated(300000) + "x"));
    EXPECT_TRUE(list.gaveUp());
    TRegEx bad("(");
    EXPECT_FALSE(bad.exec("("));
    // A pattern that does not compile is reported by isValid, not as a search given up.
    EXPECT_FALSE(bad.gaveUp());
}
