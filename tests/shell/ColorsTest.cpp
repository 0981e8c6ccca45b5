/*
 * Pins the text form of colour settings in both directions: parsing with a success flag or a
 * fallback value, writing, and reading back what was written, then packing and splitting channels
 * and telling system colours from plain ones.
 */
#include "shell/Colors.h"

#include <gtest/gtest.h>

TEST(ColorsTest, ReadsTheSettingsForms)
{
    struct Case
    {
        const char *text;
        bool ok;
        TColor value;
    };
    // The negative decimal is the signed 32-bit reading of a system colour: 4294967296 -
    // 2147483633 = 2147483663 = 0x8000000F. Nine hex digits, as in $1FFFFFFFF, exceed 32 bits and
    // are refused.
    const Case cases[] = {
        {"$8000000F", true, 0x8000000F}, {"$8FBC8F", true, 0x8FBC8F},   {"$008FBC8F", true, 0x8FBC8F},
        {"$face87", true, 0xFACE87},     {" $507FFF ", true, 0x507FFF}, {"0xAAE8EE", true, 0xAAE8EE},
        {"16777215", true, 0xFFFFFF},    {"-2147483633", true, 0x8000000F},
        {"", false, 0},                  {"$", false, 0},               {"$GG0000", false, 0},
        {"clBtnFace", false, 0},         {"$1FFFFFFFF", false, 0},
    };
    for (const auto &c : cases) {
        // A sentinel no case expects, so a refused text that still changed the output would show.
        TColor v = 0x123456;
        EXPECT_EQ(ColorFromText(QString::fromLatin1(c.text), &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 0x123456u) << c.text;
    }
    EXPECT_EQ(ColorFromText(QStringLiteral("junk"), TColor(0xAAE8EE)), 0xAAE8EEu);
}

TEST(ColorsTest, WritesAndSplits)
{
    EXPECT_EQ(ColorToText(0x8000000F), QStringLiteral("$8000000F"));
    EXPECT_EQ(ColorToText(0x8FBC8F), QStringLiteral("$8FBC8F"));
    EXPECT_EQ(ColorToText(0x0000FF), QStringLiteral("$0000FF"));
    // The fallback 1 is none of these colours, so a failed parse cannot pass as a round trip.
    for (TColor c : {clBtnFace, TColor(0xFACE87), TColor(0), TColor(0xFFFFFE)})
        EXPECT_EQ(ColorFromText(ColorToText(c), TColor(1)), c);

    // $BBGGRR: red in the low byte.
    const TColor c = ColorFromRGB(0x87, 0xCE, 0xFA);
    EXPECT_EQ(c, 0xFACE87u);
    EXPECT_EQ(ColorRed(c), 0x87);
    EXPECT_EQ(ColorGreen(c), 0xCE);
    EXPECT_EQ(ColorBlue(c), 0xFA);
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    EXPECT_EQ(SystemColorIndex(clBtnFace), 15);
    EXPECT_FALSE(IsSystemColor(0xFFFFFF));
    EXPECT_EQ(SystemColorIndex(0xFFFFFF), -1);
}
