/*
 * Checks the conversions between time texts and nanosecond counts, frame numbers, 45k ticks, frame
 * rate texts and DVD BCD times. Most tests walk a table and print the input on a mismatch, so a
 * failing row can be found without a debugger. The property tests use generated values instead:
 * they format a time, detect the form of the text, parse it back and require the value they
 * started from, less what the form cannot hold. The last test compares the clock forms with
 * regular expressions that serve as the reference. Only the locale test changes process-wide
 * state, and it restores that state before it ends.
 */
#include "model/TimesEx.h"
#include "base/RegEx.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QLocale>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <thread>
#include <atomic>
#include <vector>

namespace {

struct DetectCase {
    const char *text;
    TTimeFormat format;
};

TEST(TimesEx, DetectTimeFormatTable)
{
    // The number of decimals alone separates the two fractional clock forms: 1 to 3 give
    // tfHHMMSSMS, 4 to 18 give tfHHMMSSNS, and 19 fit neither. Plain seconds have a limit as well:
    // 19 digits are accepted and 20 are not.
    const DetectCase cases[] = {
        {"", tfUnknown},
        {"00:00:01.5", tfHHMMSSMS},
        {"00:00:01.500", tfHHMMSSMS},
        {"00:00:01,5", tfUnknown}, // detection wants a point
        {"01:02:03.5000", tfHHMMSSNS},
        {"01:02:03.123456789012", tfHHMMSSNS},
        {"01:02:03.1234567890123456789", tfUnknown}, // 19 decimals
        {"1:02:03.500", tfUnknown},                  // one hour digit
        {"100:00:00.000", tfHHMMSSMS},
        {"00:60:00.000", tfUnknown},
        {"00:00:60", tfUnknown},
        {"01:02:03", tfHHMMSS},
        {"00:00:01:50", tfHHMMSScc},
        {"3723", tfSec},
        {"1234567890123456789", tfSec},
        {"12345678901234567890", tfUnknown},
        {"3723.5", tfFloatPoint},
        {"3723,5", tfFloatKomma},
        {"62m", tfMinute},
        {"62M", tfUnknown},
        {"-5", tfUnknown},
        {" 01:02:03", tfUnknown},
        {"01:02:03\n", tfUnknown}, // "$" is the very end only
        {"abc", tfUnknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetectTimeFormat(QString::fromLatin1(c.text)), c.format) << c.text;
}

// The format is handed to the parser rather than detected, so a row may pair a text with a form
// that detection would refuse or that does not fit it.
struct ParseCase {
    const char *text;
    TTimeFormat format;
    qint64 ns;
};

TEST(TimesEx, TimeTextToNsTable)
{
    // The rows near the limit sit on both sides of the largest qint64, 9223372036854775807.
    // 9223372036 s still fits once multiplied by 1000000000, while 9223372037 s does not.
    // 153722867280912931 minutes is 9223372036854775860 s, so that row already overflows when
    // minutes become seconds, before nanoseconds come into it.
    const ParseCase cases[] = {
        {"00:00:01.5", tfHHMMSSMS, 1500000000},
        {"00:00:01,5", tfHHMMSSMS, 1500000000}, // the parser takes a comma too
        {"00:00:01.5xyz", tfHHMMSSMS, 1500000000}, // not anchored at the end
        {"01:02:03.123456789012", tfHHMMSSNS, 3723123456789},
        {"00:00:00.1234567891", tfHHMMSSNS, 123456789}, // cut, never rounded
        {"00:00:00.999999999999", tfHHMMSSNS, 999999999},
        {"00:00:01:50", tfHHMMSScc, 1500000000},
        {"01:02:03", tfHHMMSS, 3723000000000},
        {"62m", tfMinute, 3720000000000},
        {"3723", tfSec, 3723000000000},
        {"3723.5", tfFloatPoint, 3723500000000},
        {"3723,5", tfFloatKomma, 3723500000000},
        {"0.000000001", tfFloatPoint, 1},
        {"00:00:01.5", tfUnknown, 0},
        {"garbage", tfHHMMSS, 0},
        {"01:02:03", tfHHMMSSMS, 0}, // no decimals: does not fit the form
        {"62M", tfMinute, 0},
        // totals beyond qint64 read as 0 instead of wrapping
        {"9999999999999999999", tfSec, 0},
        {"9223372037", tfSec, 0},
        {"9223372036", tfSec, 9223372036000000000},
        {"999999999999999999:00:00.000", tfHHMMSSMS, 0},
        {"3000000:00:00", tfHHMMSS, 0},
        {"2562047:47:16.854775807", tfHHMMSSNS, std::numeric_limits<qint64>::max()},
        {"2562047:47:16.854775808", tfHHMMSSNS, 0},
        {"153722867280912931m", tfMinute, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeTextToNs(QString::fromLatin1(c.text), c.format), c.ns) << c.text;
    // No format is passed here, so the function has to find the form itself. The last field counts
    // hundredths: 50 of them make the half second.
    EXPECT_EQ(AnyTimeTextToNs(QStringLiteral("00:00:01:50")), 1500000000);
}

TEST(TimesEx, IsExactTimeFormat)
{
    // Exact means precisely 3 decimals for tfHHMMSSMS and 9 for tfHHMMSSNS, which is stricter than
    // detection. A form without decimals answers false even when the text fits it, as the last
    // check shows.
    EXPECT_TRUE(IsExactTimeFormat(QStringLiteral("00:00:01.500"), tfHHMMSSMS));
    EXPECT_FALSE(IsExactTimeFormat(QStringLiteral("00:00:01.5"), tfHHMMSSMS));
    EXPECT_TRUE(IsExactTimeFormat(QStringLiteral("00:00:01.500000000"), tfHHMMSSNS));
    EXPECT_FALSE(IsExactTimeFormat(QStringLiteral("00:00:01.5000000000"), tfHHMMSSNS));
    EXPECT_FALSE(IsExactTimeFormat(QStringLiteral("00:00:01.500"), tfHHMMSSNS));
    EXPECT_FALSE(IsExactTimeFormat(QStringLiteral("01:02:03"), tfHHMMSS));
}

TEST(TimesEx, NsToTimeTextTable)
{
    // Negative times give an empty text. Hours are padded to two digits but never wrapped or cut,
    // so 360000 s reads as 100 hours and the largest qint64 needs seven hour digits.
    struct Case {
        qint64 ns;
        TTimeFormat format;
        const char *text;
    } const cases[] = {
        {0, tfHHMMSSMS, "00:00:00.000"},
        {0, tfHHMMSSNS, "00:00:00.000000000"},
        {1999999, tfHHMMSSMS, "00:00:00.001"}, // cut, not rounded
        {999999999, tfHHMMSSMS, "00:00:00.999"},
        {-1, tfHHMMSSMS, ""},
        {-1, tfHHMMSSNS, ""},
        {360000000000000, tfHHMMSSNS, "100:00:00.000000000"},
        {3723123456789, tfHHMMSSNS, "01:02:03.123456789"},
        {3723123456789, tfHHMMSSMS, "01:02:03.123"},
        {std::numeric_limits<qint64>::max(), tfHHMMSSNS, "2562047:47:16.854775807"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NsToTimeText(c.ns, c.format), QString::fromLatin1(c.text)) << c.ns;
}

TEST(TimesEx, TimeTextRoundTripProperty)
{
    // The fixed seed makes each run draw the same values, so a failure can be repeated.
    QRandomGenerator gen(20261214);
    for (int i = 0; i < 20000; ++i) {
        // Spread over every magnitude, from nanoseconds to the end of the qint64 range.
        const int bits = 1 + int(gen.bounded(63));
        // bits runs from 1 to 63, so the shift is also 1 to 63. It never reaches 64, which would
        // be undefined for a 64-bit value, and at least the top bit is cleared, so ns cannot turn
        // out negative.
        const qint64 ns = qint64(gen.generate64() >> (64 - bits));
        const QString ns9 = NsToTimeText(ns, tfHHMMSSNS);
        ASSERT_EQ(DetectTimeFormat(ns9), tfHHMMSSNS) << ns9.toStdString();
        ASSERT_TRUE(IsExactTimeFormat(ns9, tfHHMMSSNS));
        // Nine decimals hold every nanosecond, so the value must come back unchanged.
        ASSERT_EQ(TimeTextToNs(ns9, tfHHMMSSNS), ns) << ns9.toStdString();
        const QString ms = NsToTimeText(ns, tfHHMMSSMS);
        ASSERT_EQ(DetectTimeFormat(ms), tfHHMMSSMS);
        // Three decimals drop whatever lies below a millisecond, so the expected value is ns cut
        // down to one: 1999999 comes back as 1000000.
        ASSERT_EQ(TimeTextToNs(ms, tfHHMMSSMS), ns - ns % 1000000) << ms.toStdString();
    }
}

// Whole frames survive formatting and parsing in every frame form, at common rates.
TEST(TimesEx, FrameTimeRoundTripProperty)
{
    QRandomGenerator gen(7);
    const double rates[] = {25.0, 24.0, 50.0, 24000.0 / 1001.0, 30000.0 / 1001.0, 60000.0 / 1001.0};
    const TTimeFrameFormat forms[] = {tffHHMMSSFFnormal, tffHHMMSSFFpoint, tffHHMMSSFFsemicolon, tffHHMMSSFFcommas,
                                      tffFrames};
    for (int i = 0; i < 5000; ++i) {
        const double fps = rates[gen.bounded(int(std::size(rates)))];
        const TTimeFrameFormat form = forms[gen.bounded(int(std::size(forms)))];
        // The bound is 2,160,000 frames, which lasts ten hours at 60 fps and 25 hours at 24 fps.
        const qint64 frames = gen.bounded(10 * 3600 * 60); // up to ten hours
        // The time of a whole frame, as a frame-based reader would produce it.
        const qint64 ns = FrameTimeTextToNs(QString::number(frames), fps);
        const QString text = NsToFrameTimeText(ns, form, fps);
        ASSERT_EQ(DetectFrameTimeFormat(text), form) << text.toStdString();
        // A frame count has no clock fields, so the text must be the very number that was drawn,
        // and the clock checks below do not apply.
        if (form == tffFrames) {
            ASSERT_EQ(text, QString::number(frames));
            continue;
        }
        // Clock forms with a non-integer rate keep the frame of each second, not the count.
        const qint64 back = FrameTimeTextToNs(text, fps);
        // The texts are compared because the time itself may move at fractional rates. At
        // 24000/1001 frame 24 lies at 1.001 s, is written as 00:00:01:00 and reads back as 1.000
        // s, which must then give the same text again.
        ASSERT_EQ(NsToFrameTimeText(back, form, fps), text) << fps;
        // With an integer rate each full second starts on a frame, so nothing is lost and the
        // nanoseconds must match too.
        if (fps == std::floor(fps)) {
            ASSERT_EQ(back, ns) << text.toStdString() << " at " << fps;
        }
    }
}

TEST(TimesEx, DetectFrameTimeFormatTable)
{
    // Three colon-separated pairs are a cue sheet time, whose frames end at 74; a fourth pair
    // makes it the normal frame form. A fraction of three digits is no frame number, and each
    // clock field needs two digits.
    struct Case {
        const char *text;
        TTimeFrameFormat format;
    } const cases[] = {
        {"", tffUnknown},
        {"01:00:74", tffCueSheet},
        {"00:01:00:74", tffHHMMSSFFnormal},
        {"01:00:75", tffUnknown},
        {"3723", tffFrames},
        {"00:00:01.12", tffHHMMSSFFpoint},
        {"00,00,01,12", tffHHMMSSFFcommas},
        {"00:00:01;12", tffHHMMSSFFsemicolon},
        {"00:00:01.123", tffUnknown},
        {"1:00:00", tffUnknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetectFrameTimeFormat(QString::fromLatin1(c.text)), c.format) << c.text;
}

TEST(TimesEx, FrameTimeTextToNsTable)
{
    // Frames turn into a fraction of a second: 12 / 25 is 0.48 s. What does not divide evenly is
    // cut, so 74 / 75 ends in 666 and not 667. At 30000/1001 one hour on the clock stays exactly
    // 3600 s, because only the last field depends on the rate.
    struct Case {
        const char *text;
        double fps;
        qint64 ns;
    } const cases[] = {
        {"00:00:01:12", 25, 1480000000},
        {"25", 25, 1000000000},
        {"00:00:01:01", 25, 1040000000}, // not 1,039,999,999
        {"00:00:01.12", 25, 1480000000},
        {"00,00,01,12", 25, 1480000000},
        {"00:00:01;12", 25, 1480000000},
        {"01:00:74", 75, 60986666666},
        {"01:00:75", 75, 0},
        {"", 25, 0},
        {"x", 25, 0},
        {"01:00:00:00", 30000.0 / 1001.0, 3600000000000},
        {"9999999999", 25, 0}, // beyond 32 bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(FrameTimeTextToNs(QString::fromLatin1(c.text), c.fps), c.ns) << c.text;
}

TEST(TimesEx, NsToFrameTimeTextTable)
{
    // Frames are rounded, and a result equal to the rate must carry: 3599.99 s at 25 fps has 24.75
    // frames left over, which become 25 and push the text to a full hour. Cue sheets count 75
    // frames a second whatever rate is passed, hence frame 74 in a row with 25 fps. Their minutes
    // do not roll over into hours, so 3661 s reads 61:01:00.
    struct Case {
        qint64 ns;
        TTimeFrameFormat format;
        double fps;
        const char *text;
    } const cases[] = {
        {999000000, tffHHMMSSFFnormal, 25, "00:00:01:00"}, // frame 24.975 -> 25 carries
        {3599990000000, tffHHMMSSFFnormal, 25, "01:00:00:00"},
        {1000000000, tffHHMMSSFFcommas, 25, "00,00,01,00"},
        {1480000000, tffHHMMSSFFpoint, 25, "00:00:01.12"},
        {1480000000, tffHHMMSSFFsemicolon, 25, "00:00:01;12"},
        {3661000000000, tffCueSheet, 25, "61:01:00"},
        {3661000000000, tffCueSheet, 75, "61:01:00"},
        {60986666666, tffCueSheet, 25, "01:00:74"},
        {59999000000, tffCueSheet, 75, "01:00:00"},
        {1000000000, tffFrames, 25, "25"},
        {0, tffFrames, 25, "0"},
        {-1, tffHHMMSSFFnormal, 25, ""},
        {1000000000, tffUnknown, 25, ""},
        {125000000, tffHHMMSSFFnormal, 4, "00:00:00:00"}, // 0.5 frame: half to even
        {375000000, tffHHMMSSFFnormal, 4, "00:00:00:02"}, // 1.5 frames: half to even
    };
    for (const auto &c : cases)
        EXPECT_EQ(NsToFrameTimeText(c.ns, c.format, c.fps), QString::fromLatin1(c.text)) << c.ns;
}

TEST(TimesEx, UnusableFrameRatesNeverDivideByZero)
{
    // 0, negative and non-finite rates fall back to the default rate instead of dividing by zero.
    const double bad[] = {0.0, -25.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double fps : bad) {
        // The expected side is computed with DefaultFPS rather than written out, so these checks
        // hold for whatever usable value that constant has.
        EXPECT_EQ(FrameTimeTextToNs(QStringLiteral("24"), fps), FrameTimeTextToNs(QStringLiteral("24"), DefaultFPS));
        EXPECT_EQ(FrameTimeTextToNs(QStringLiteral("00:00:01:12"), fps),
                  FrameTimeTextToNs(QStringLiteral("00:00:01:12"), DefaultFPS));
        EXPECT_EQ(NsToFrameTimeText(1500000000, tffHHMMSSFFnormal, fps),
                  NsToFrameTimeText(1500000000, tffHHMMSSFFnormal, DefaultFPS));
        EXPECT_EQ(NsToFrameTimeText(1500000000, tffFrames, fps), NsToFrameTimeText(1500000000, tffFrames, DefaultFPS));
    }
    // Absurd rates give no text instead of an overflowing frame number.
    EXPECT_EQ(NsToFrameTimeText(1500000000, tffHHMMSSFFnormal, 1e300), QString());
    EXPECT_EQ(NsToFrameTimeText(1500000000, tffFrames, 1e300), QString());
    // 25 frames at this rate would last 2.5e301 seconds, far beyond qint64, so the result is 0.
    EXPECT_EQ(FrameTimeTextToNs(QStringLiteral("25"), 1e-300), 0);
    // Rate texts: zero, zero denominator and unreadable parts give 1, never 0 or infinity.
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("0"), fpsInt), 1.0);
    // Only the denominator is replaced by 1 here, so the numerator survives. In the next check a
    // zero numerator makes the whole result 1, not 1/1001.
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("24000/0"), fpsSlash), 24000.0);
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("0/1001"), fpsSlash), 1.0);
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("0,0"), fpsComma), 1.0);
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("0.000"), fpsPoint), 1.0);
    // The numerator does not fit into 32 bits and counts as unreadable.
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("99999999999/1"), fpsSlash), 1.0);
}

TEST(TimesEx, Ticks45k)
{
    EXPECT_EQ(Ticks45kToNs(45000), 1000000000);
    // One tick is 22222.2 ns and the fraction is cut.
    EXPECT_EQ(Ticks45kToNs(1), 22222);
    EXPECT_EQ(Ticks45kToNs(0), 0);
    EXPECT_EQ(Ticks45kToNs(-45000), -1000000000);
    // The largest 32-bit tick count has to be scaled in 64 bits, as its product with 1000000000 is
    // about 2.1e18.
    EXPECT_EQ(Ticks45kToNs(std::numeric_limits<qint32>::max()), 47721858822222);
}

TEST(TimesEx, FrameRateTexts)
{
    EXPECT_EQ(DetectFPSFormat(QString()), fpsUnknown);
    EXPECT_EQ(DetectFPSFormat(QStringLiteral("25")), fpsInt);
    EXPECT_EQ(DetectFPSFormat(QStringLiteral("24000/1001")), fpsSlash);
    EXPECT_EQ(DetectFPSFormat(QStringLiteral("23,976")), fpsComma);
    EXPECT_EQ(DetectFPSFormat(QStringLiteral("23.976")), fpsPoint);
    EXPECT_EQ(DetectFPSFormat(QStringLiteral("23.976fps")), fpsUnknown);
    EXPECT_EQ(DetectFPSFormat(QStringLiteral("24000/")), fpsUnknown);

    // With fpsUnknown the text does not matter and the result is 24000/1001, whereas an unreadable
    // text in a known form gives 1.
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("whatever"), fpsUnknown), 24000.0 / 1001.0);
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("25"), fpsInt), 25.0);
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("abc"), fpsInt), 1.0);
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("24000/1001"), fpsSlash), 24000.0 / 1001.0);
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("23,976"), fpsComma), 23.976);
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("23.976"), fpsPoint), 23.976);
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("x"), fpsPoint), 1.0);
    EXPECT_DOUBLE_EQ(AnyFPSTextToFloat(QStringLiteral("30000/1001")), 30000.0 / 1001.0);

    // The listed 1001 fractions become short decimals without trailing zeros, so 30000/1001 is
    // 29.97. Other texts, the empty one included, come back unchanged.
    const char *fractions[][2] = {{"24000/1001", "23.976"}, {"25000/1001", "24.975"}, {"30000/1001", "29.97"},
                                  {"48000/1001", "47.952"}, {"50000/1001", "49.95"},  {"60000/1001", "59.94"},
                                  {"25/1", "25/1"},         {"", ""}};
    for (const auto &f : fractions)
        EXPECT_EQ(FPSFractionToDecimal(QString::fromLatin1(f[0])), QString::fromLatin1(f[1]));
}

// Numbers must not go through the user's locale (German uses the comma as decimal mark).
TEST(TimesEx, LocaleIndependentUnderGermanLocale)
{
    // Copied into a string because a later setlocale call may overwrite the storage behind the
    // returned pointer.
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    const QLocale oldQ;
    // A failed setlocale leaves the C locale as it was, and the Qt default has not been touched
    // yet, so leaving the test here needs no cleanup. The checks further down use EXPECT so that a
    // mismatch still reaches the restoring lines.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 locale is not installed";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("23,976"), fpsComma), 23.976);
    EXPECT_DOUBLE_EQ(FPSTextToFloat(QStringLiteral("23.976"), fpsPoint), 23.976);
    EXPECT_EQ(TimeTextToNs(QStringLiteral("3723.5"), tfFloatPoint), 3723500000000);
    EXPECT_EQ(TimeTextToNs(QStringLiteral("01:02:03.5"), tfHHMMSSMS), 3723500000000);
    EXPECT_EQ(NsToTimeText(3723500000000, tfHHMMSSMS), QStringLiteral("01:02:03.500"));
    // A seven-digit count would show group separators, as in 1.000.000, if it were formatted
    // through the German locale.
    EXPECT_EQ(NsToFrameTimeText(1000000000, tffFrames, 1000000), QStringLiteral("1000000"));
    EXPECT_EQ(FPSFractionToDecimal(QStringLiteral("30000/1001")), QStringLiteral("29.97"));

    // Both locales belong to the whole process, so tests that run later would otherwise inherit
    // the German ones.
    QLocale::setDefault(oldQ);
    std::setlocale(LC_ALL, oldC.c_str());
}

TEST(TimesEx, ConcurrentCallsAgree)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        // failures can be captured by reference because the threads are joined before it goes out
        // of scope.
        threads.emplace_back([t, &failures] {
            for (qint64 i = 0; i < 2000; ++i) {
                // t stays below 4, less than the step of 7919, so no two threads work on the same
                // value. The largest is about 15830 s, or 4.4 hours.
                const qint64 ns = (i * 7919 + t) * 1000003;
                // No format is passed when writing, so this also requires the default form to
                // carry all nine decimals.
                if (TimeTextToNs(NsToTimeText(ns), tfHHMMSSNS) != ns)
                    ++failures;
                if (DetectFrameTimeFormat(NsToFrameTimeText(ns, tffHHMMSSFFnormal, 25)) != tffHHMMSSFFnormal)
                    ++failures;
            }
        });
    }
    // A thread that is still joinable when destroyed ends the program, and the counter is final
    // only after every join.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(TimesEx, DvdBcdTime)
{
    // The last byte holds the rate in its top two bits and the BCD frame number in the other six.
    // 0xC5 is frame 5 at 30 fps, 166666667 ns after rounding up, and 0x45 is frame 5 at 25 fps,
    // 200000000 ns.
    struct Case {
        uchar bytes[4];
        bool ok;
        qint64 ns;
    } const cases[] = {
        {{0x01, 0x02, 0x03, 0xC5}, true, 3723000000000 + 166666667},
        {{0x00, 0x00, 0x00, 0x45}, true, 200000000},
        {{0x00, 0x59, 0x59, 0x40}, true, 3599000000000},
        {{0x1A, 0x00, 0x00, 0x40}, false, 0}, // not BCD
        {{0x00, 0x00, 0x00, 0x3F}, false, 0}, // frame byte below 0x40
        {{0x00, 0x00, 0x00, 0x9A}, false, 0}, // 30 fps code range below 0xC0
    };
    for (const auto &c : cases) {
        // Two filler bytes come first, so the result is right only if the offset of 2 is
        // respected.
        QByteArray data("\xEE\xEE", 2);
        data.append(reinterpret_cast<const char *>(c.bytes), 4);
        QBuffer buf(&data);
        ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
        // Starts as true so that the failing rows pass only when the function itself clears the
        // flag.
        bool ok = true;
        EXPECT_EQ(ReadDvdBcdTime(buf, 2, &ok), c.ns);
        EXPECT_EQ(ok, c.ok);
    }
    // Past the end is reported, not read.
    QByteArray shortData("\x01\x02", 2);
    QBuffer buf(&shortData);
    ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
    bool ok = true;
    // Four bytes are needed from offset 0 and the buffer has two, so the result is 0 and the flag
    // is cleared.
    EXPECT_EQ(ReadDvdBcdTime(buf, 0, &ok), 0);
    EXPECT_FALSE(ok);
}

TEST(TimesEx, EnumNames)
{
    EXPECT_EQ(BoolTriName(btUndetermined), QStringLiteral("btUndetermined"));
    EXPECT_EQ(BoolTriFromName(QStringLiteral("btFalse")), btFalse);
    EXPECT_EQ(BoolTriFromName(QStringLiteral("btUndetermined")), btUndetermined);
    // An unknown name falls back to btTrue, not to btUndetermined.
    EXPECT_EQ(BoolTriFromName(QStringLiteral("nonsense")), btTrue);
    EXPECT_EQ(TimeFormatName(tfMinute), QStringLiteral("tfMinute"));
    EXPECT_EQ(TimeFrameFormatName(tffFrames), QStringLiteral("tffFrames"));
    EXPECT_EQ(FPSFormatName(fpsPoint), QStringLiteral("fpsPoint"));
    // Starts as false, so the check below proves that a known name sets it.
    bool ok = false;
    EXPECT_EQ(ActionRangeFromName(QStringLiteral("arCounted"), &ok), arCounted);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ActionRangeName(arTag), QStringLiteral("arTag"));
}

} // namespace

// The clock forms are matched by hand for speed; they must answer exactly as these expressions
// do, at every digit-count boundary and with characters that only look like digits.
TEST(TimesEx, ClockFormsAnswerAsTheirExpressions)
{
    // Hours may have at most 18 digits, so these two strings stand just inside and just outside
    // that limit.
    const QString h18 = QStringLiteral("123456789012345678"), h19 = h18 + u'9';
    // The texts step through the decimal counts where a form begins or ends, then vary separators,
    // field ranges and trailing characters. The hour values around 2147483647 probe the 32-bit
    // limit. The escaped characters are digits in Unicode but lie outside [0-9], so they must not
    // match.
    QStringList texts = {"", "0", "00", "00:00", "00:00:00", "00:00:00.", "00:00:00.1", "00:00:00.12",
                         "00:00:00.123", "00:00:00.1234", "00:00:00.123456789", "00:00:00.1234567890",
                         "00:00:00.123456789012345678", "00:00:00.1234567890123456789", "00:00:00,123",
                         "00:00:00,1234", "0:00:00.123", "00:60:00.123", "00:00:60.123", "00:59:59.999",
                         "99:59:59.999999999", "00:00:00.123x", "00:00:00.123456789 ", " 00:00:00.123",
                         "00:00:00.12a456789", "00-00-00.123", "00:00:00:12", "00:0:00.123",
                         "2147483647:00:00.5", "2147483648:00:00.5", "0000000002147483647:00:00.5",
                         "00:00:00.123\n", h18 + ":00:00.1", h19 + ":00:00.1", h18 + ":00:00.123456789",
                         QStringLiteral("0\u0663:00:00.123"), QStringLiteral("00:00:00.12\uFF13"),
                         QStringLiteral("\u0660\u0660:00:00.1234")};
    TRegEx exactMs(QStringLiteral("^[0-9]{2,18}[:][0-5][0-9][:][0-5][0-9][\\.][0-9]{3}$"));
    TRegEx exactNs(QStringLiteral("^[0-9]{2,18}[:][0-5][0-9][:][0-5][0-9][\\.][0-9]{9}$"));
    TRegEx detectNs(QStringLiteral("^[0-9]{2,18}[:][0-5][0-9][:][0-5][0-9][\\.][0-9]{4,18}$"));
    TRegEx detectMs(QStringLiteral("^[0-9]{2,18}[:][0-5][0-9][:][0-5][0-9][\\.][0-9]{1,3}$"));
    // The two reading expressions accept a comma and have no end anchor, unlike the four above.
    // Thus 00:00:00.12 followed by a full-width digit is neither exact nor detected, yet reads as
    // 120 ms.
    TRegEx readMs(QStringLiteral("^([0-9]{2,18})[:]([0-5][0-9])[:]([0-5][0-9])[\\.,]([0-9]{1,3})"));
    TRegEx readNs(QStringLiteral("^([0-9]{2,18})[:]([0-5][0-9])[:]([0-5][0-9])[\\.,]([0-9]{4,18})"));
    // Computes the expected nanoseconds from the groups of the last match, with 0 for no match,
    // for hours beyond 32 bits and for an overflowing total.
    auto value = [](TRegEx &re, const QString &t) -> qint64 {
        if (!re.exec(t))
            return 0;
        bool okH = false;
        const qint64 h = re.group(1).toInt(&okH);
        if (!okH)
            return 0;
        // Padding with nine zeros and keeping nine characters turns any decimal count into
        // nanoseconds: 5 becomes 500000000, and digits after the ninth are cut.
        const QString f = (re.group(4) + QStringLiteral("000000000")).left(9);
        qint64 ns = 0;
        if (__builtin_mul_overflow((h * 3600 + re.group(2).toInt() * 60 + re.group(3).toInt()), 1000000000LL, &ns))
            return 0;
        return ns + f.toLongLong();
    };
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(IsExactTimeFormat(t, tfHHMMSSMS), exactMs.exec(t));
        EXPECT_EQ(IsExactTimeFormat(t, tfHHMMSSNS), exactNs.exec(t));
        const TTimeFormat f = DetectTimeFormat(t);
        // The decimal ranges 4 to 18 and 1 to 3 do not overlap, so at most one of the two flags is
        // true.
        const bool ns = detectNs.exec(t), ms = !ns && detectMs.exec(t);
        // Only the two fractional clock forms are compared. A text such as 0 or 00:00:00 may be
        // detected as some other form, as long as it is neither of these.
        EXPECT_EQ(f == tfHHMMSSNS, ns);
        EXPECT_EQ(f == tfHHMMSSMS, ms);
        EXPECT_EQ(TimeTextToNs(t, tfHHMMSSMS), value(readMs, t));
        EXPECT_EQ(TimeTextToNs(t, tfHHMMSSNS), value(readNs, t));
    }
}
