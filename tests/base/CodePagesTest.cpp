/*
 * Checks DecodeCodePage twice from one table of cases: byte by byte for both pages, then with the
 * Cp1252 bytes joined so that one call crosses the ranges.
 */
#include "base/CodePages.h"

#include <gtest/gtest.h>

// The bytes at the edges of each page's table and of its Latin-1 half.
TEST(CodePages, DecodesEveryRangeOfBothPages)
{
    struct TCase {
        TCodePage page;
        unsigned char byte;
        char16_t expected;
    };
    // Cp1252 assigns no character to 0x81, so that byte is expected to keep its number as U+0081.
    const TCase cases[] = {
        {TCodePage::Cp1252, 0x41, u'A'},    {TCodePage::Cp1252, 0x7F, 0x007F}, {TCodePage::Cp1252, 0x80, 0x20AC},
        {TCodePage::Cp1252, 0x81, 0x0081},  {TCodePage::Cp1252, 0x9F, 0x0178}, {TCodePage::Cp1252, 0xA0, 0x00A0},
        {TCodePage::Cp1252, 0xE9, 0x00E9},  {TCodePage::Cp1252, 0xFF, 0x00FF}, {TCodePage::Cp1250, 0x41, u'A'},
        {TCodePage::Cp1250, 0x80, 0x20AC},  {TCodePage::Cp1250, 0x9F, 0x017A}, {TCodePage::Cp1250, 0xA1, 0x02C7},
        {TCodePage::Cp1250, 0xA5, 0x0104},  {TCodePage::Cp1250, 0xFF, 0x02D9},
    };
    QByteArray all;
    QString expected;
    for (const TCase &c : cases) {
        const QByteArray one(1, char(c.byte));
        // Without the cast to int the byte would print as a raw character; 0x80 shows as 128.
        EXPECT_EQ(DecodeCodePage(one, c.page), QString(QChar(c.expected)))
            << int(c.page) << " byte " << int(c.byte);
        if (c.page == TCodePage::Cp1252) {
            all += one;
            expected += QChar(c.expected);
        }
    }
    // The eight Cp1252 bytes must give eight characters in table order.
    EXPECT_EQ(DecodeCodePage(all, TCodePage::Cp1252), expected);
}
