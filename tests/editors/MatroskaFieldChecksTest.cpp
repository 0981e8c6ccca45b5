// Checks of the edition and chapter fields, as tables of typed text against the verdict.
#include "common/TestSupport.h"
#include "editors/MatroskaFieldChecks.h"

#include <gtest/gtest.h>

namespace {
using testtimes::S;

// Tables of typed text are run through the check functions, and each result is compared with the
// state, the way of storing and the value that its row expects. expectCase does the comparing, and
// looks only at the values that the row's way of storing gives a meaning to. The UID test goes one
// step further: it also covers the verdict on leaving the edit and the text that LeftUID then puts
// there.
struct Case
{
    // Names the row in failure messages and, in the looped tables, is also the typed input. Rows
    // written out beside a direct call may hold a mere label such as "x".
    const char *text;
    TFieldState state;
    TFieldStore store;
    const char *stored; // fstText: the text the model takes
    // A value of -1 means that no time is expected, because expectCase skips negative values.
    qint64 ns;          // fstTime (and fstText of times): the value
};

// State and store are compared for every row, text and time only where they apply. An empty stored
// text in an fstTime row therefore claims nothing about got.Text.
void expectCase(const TFieldCheck &got, const Case &c)
{
    // The EXPECT lines below are shared by all rows, so without this trace a failure would not
    // tell which text caused it.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(got.State, c.state);
    EXPECT_EQ(got.Store, c.store);
    if (c.store == fstText)
        EXPECT_EQ(got.Text, QString::fromUtf8(c.stored));
    // UID rows are fstText too, but carry -1 and so skip the time; a time of 0 would still be
    // compared.
    if (c.ns >= 0 && (c.store == fstTime || c.store == fstText))
        EXPECT_EQ(got.Ns, c.ns);
}
} // namespace

TEST(MatroskaFieldChecks, UIDs)
{
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, so the next number is
    // refused. Zero, leading zeros and blanks are errors; nothing is trimmed or normalised.
    const Case edition[] = {
        {"", fsAccepted, fstClear, "", -1},
        {"1", fsAccepted, fstText, "1", -1},
        {"18446744073709551615", fsAccepted, fstText, "18446744073709551615", -1},
        {"18446744073709551616", fsError, fstNothing, "", -1},
        {"0123", fsError, fstNothing, "", -1},
        {"0", fsError, fstNothing, "", -1},
        {"12a", fsError, fstNothing, "", -1},
        {" 12", fsError, fstNothing, "", -1},
    };
    for (const Case &c : edition)
        expectCase(CheckEditionUID(QString::fromUtf8(c.text)), c);
    // A chapter UID cannot be empty; otherwise the same rule.
    expectCase(CheckChapterUID(QString()), {"", fsError, fstNothing, "", -1});
    expectCase(CheckChapterUID(QStringLiteral("0123")), {"0123", fsError, fstNothing, "", -1});
    expectCase(CheckChapterUID(QStringLiteral("987654321")), {"987654321", fsAccepted, fstText, "987654321", -1});

    // Leaving: an edition UID may stay empty, a chapter UID may not.
    EXPECT_EQ(LeaveEditionUID(QString(), false), ulKeep);
    EXPECT_EQ(LeaveChapterUID(QString(), false), ulInvalid);
    EXPECT_EQ(LeaveEditionUID(QStringLiteral("x"), false), ulInvalid);
    // The second argument says whether the UID is already taken: the same "5" is a duplicate with
    // true and is kept with false.
    EXPECT_EQ(LeaveEditionUID(QStringLiteral("5"), true), ulDuplicate);
    EXPECT_EQ(LeaveChapterUID(QStringLiteral("5"), true), ulDuplicate);
    EXPECT_EQ(LeaveChapterUID(QStringLiteral("5"), false), ulKeep);
    // Has twenty digits, just like the largest valid UID, so a check of the length alone would let
    // it through.
    EXPECT_EQ(LeaveChapterUID(QStringLiteral("99999999999999999999"), false), ulInvalid);

    // What the edit holds then: a typo or another element's UID gives back the UID it had,
    // whatever was typed; a new one only when asked for.
    const struct
    {
        // Each row gives the verdict, the typed text, the new UID asked for (empty for none) and
        // the text expected in the edit. The UID held before is 102 throughout, passed in the loop
        // below.
        TUIDLeave leave;
        const char *typed, *asked, *left;
    } left[] = {
        {ulKeep, "102", "", "102"},
        {ulKeep, "", "", ""},
        {ulInvalid, "102x", "", "102"},
        {ulInvalid, "", "", "102"},
        {ulDuplicate, "555", "", "102"},
        {ulInvalid, "102x", "777", "777"},
        {ulDuplicate, "555", "777", "777"},
    };
    for (const auto &l : left)
        EXPECT_EQ(LeftUID(l.leave, QString::fromUtf8(l.typed), QStringLiteral("102"), QString::fromUtf8(l.asked)),
                  QString::fromUtf8(l.left))
            << l.typed << " " << l.asked;
}

TEST(MatroskaFieldChecks, StartTimes)
{
    // A bare number counts as seconds and "7m" as 7 * 60 = 420 seconds; 01:02:03 is 3600 + 120 + 3
    // = 3723. The hour needs both digits here, and an empty start is an error, unlike an empty end
    // in an unordered edition.
    const Case unordered[] = {
        {"01:02:03", fsAccepted, fstTime, "", 3723 * S},
        {"1:02:03", fsError, fstNothing, "", -1},
        {"90", fsAccepted, fstTime, "", 90 * S},
        {"7m", fsAccepted, fstTime, "", 420 * S},
        {"", fsError, fstNothing, "", -1},
        {"abc", fsError, fstNothing, "", -1},
    };
    for (const Case &c : unordered)
        expectCase(CheckChapterStart(QString::fromUtf8(c.text), false, 0), c);
    // Ordered: a start after the end is accepted with a warning; unordered editions never compare.
    expectCase(CheckChapterStart(QStringLiteral("100"), true, 50 * S), {"100", fsWarning, fstTime, "", 100 * S});
    // A start equal to the end is not yet after it, so there is no warning.
    expectCase(CheckChapterStart(QStringLiteral("50"), true, 50 * S), {"50", fsAccepted, fstTime, "", 50 * S});
    expectCase(CheckChapterStart(QStringLiteral("100"), false, 50 * S), {"100", fsAccepted, fstTime, "", 100 * S});
}

TEST(MatroskaFieldChecks, EndTimes)
{
    // Empty: removes the end, unless the edition is ordered.
    expectCase(CheckChapterEnd(QString(), false, 0), {"", fsAccepted, fstClear, "", -1});
    expectCase(CheckChapterEnd(QString(), true, 0), {"", fsError, fstNothing, "", -1});
    // Nine fraction digits stay character for character; other forms are converted.
    expectCase(CheckChapterEnd(QStringLiteral("00:01:00.123456789"), false, 0),
               {"x", fsAccepted, fstText, "00:01:00.123456789", 60 * S + 123456789});
    // Four digits are a fraction of a second, not a count of nanoseconds: .1234 becomes 123400000
    // ns.
    expectCase(CheckChapterEnd(QStringLiteral("00:01:00.1234"), false, 0),
               {"x", fsAccepted, fstTime, "", 60 * S + 123400000});
    expectCase(CheckChapterEnd(QStringLiteral("zz"), false, 0), {"zz", fsError, fstNothing, "", -1});
    // For an end the last argument is the start: 30 s lies before 60 s, which warns in an ordered
    // edition but still stores the time.
    expectCase(CheckChapterEnd(QStringLiteral("30"), true, 60 * S), {"30", fsWarning, fstTime, "", 30 * S});
    expectCase(CheckChapterEnd(QStringLiteral("30"), false, 60 * S), {"30", fsAccepted, fstTime, "", 30 * S});
}

TEST(MatroskaFieldChecks, EditionDuration)
{
    // Unlike a chapter end, a duration with four fraction digits keeps its typed text. A comma
    // works as the decimal sign, so "3723,5" is 3723.5 s. A file URL is no error: it is accepted
    // with fstRestoreEdit, so no duration is expected from the text itself.
    const Case cases[] = {
        {"", fsAccepted, fstClear, "", -1},
        {"01:00:00.5000", fsAccepted, fstText, "01:00:00.5000", 3600 * S + 500000000},
        {"01:00:00", fsAccepted, fstTime, "", 3600 * S},
        {"3723,5", fsAccepted, fstTime, "", 3723 * S + 500000000},
        {"file:///tmp/a.mkv", fsAccepted, fstRestoreEdit, "", -1},
        {"soon", fsError, fstNothing, "", -1},
    };
    for (const Case &c : cases)
        expectCase(CheckEditionDuration(QString::fromUtf8(c.text)), c);
}

TEST(MatroskaFieldChecks, SegmentUIDs)
{
    // The one form that every accepted spelling below is reduced to: 32 lower-case hex digits
    // without blanks or prefixes.
    const char *digits = "0123456789abcdef0123456789abcdef";
    const Case cases[] = {
        {"", fsAccepted, fstClear, "", -1},
        {"0123456789ABCDEF0123456789abcdef", fsAccepted, fstText, digits, -1},
        {"01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF", fsAccepted, fstText, digits, -1},
        {"0x010x230x450x670x890xAB0xCD0xEF0x010x230x450x670x890xab0xcd0xef", fsAccepted, fstText, digits, -1},
        {"0x01 0x23 0x45 0x67 0x89 0xAB 0xCD 0xEF 0x01 0x23 0x45 0x67 0x89 0xab 0xcd 0xef", fsAccepted, fstText,
         digits, -1},
        // Fifteen pairs, a double blank, a non-hex letter, 31 digits: refused.
        {"01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD", fsError, fstNothing, "", -1},
        {"01  23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF", fsError, fstNothing, "", -1},
        {"0123456789abcdef0123456789abcdeg", fsError, fstNothing, "", -1},
        {"0123456789abcdef0123456789abcde", fsError, fstNothing, "", -1},
        {"file:///tmp/film.mkv", fsAccepted, fstRestoreEdit, "", -1},
    };
    for (const Case &c : cases)
        expectCase(CheckSegmentUID(QString::fromUtf8(c.text)), c);

    expectCase(CheckSegmentEditionUID(QString()), {"", fsAccepted, fstClear, "", -1});
    expectCase(CheckSegmentEditionUID(QStringLiteral("42")), {"42", fsAccepted, fstText, "42", -1});
    // The leading zero is refused here just as in an edition's own UID.
    expectCase(CheckSegmentEditionUID(QStringLiteral("042")), {"042", fsError, fstNothing, "", -1});
}
