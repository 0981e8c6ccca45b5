#include "common/MkvmergeValues.h"

#include <limits>

namespace testsupport {

QList<TMkvmergeTime> MkvmergeTimes()
{
    constexpr qint64 S = 1000000000;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    return {
        // The clock: hours and minutes may be left out, fields of any width, a third colon for
        // the decimal point, up to nine decimals.
        {"00:00:03.000000000", 3 * S},
        {"0:00:03.000", 3 * S},
        {"0:0:3", 3 * S},
        {"1:2:3", 3723 * S},
        {"00:03", 3 * S},
        {"00:03.5", 3500000000},
        {"01:05", 65 * S},
        {"1:2.5", 62500000000},
        {"000:003", 3 * S},
        {"100:00:00", 360000 * S},
        {"1:00:00:03", 3600 * S + 30000000},
        {"0:00:03:000", 3 * S},
        {"1:59:59:999999999", 7199 * S + 999999999},
        {"00:00:00.000000001", 1},
        {" 00:00:03 ", 3 * S},
        {"\t00:00:03\t", 3 * S},
        // A number and a unit, in any letter case, cut to the nanosecond.
        {"3000ms", 3 * S},
        {"3s", 3 * S},
        {"3000000000ns", 3 * S},
        {"3000000us", 3 * S},
        {QStringLiteral(u"3\u00B5S"), 3000},
        {"0.05m", 3 * S},
        {"3M", 180 * S},
        {"0.5h", 1800 * S},
        {"3MS", 3000000},
        {"3.s", 3 * S},
        {"03s", 3 * S},
        {" 3s ", 3 * S},
        {"1.5ns", 1},
        {"3.123456789123s", 3123456789},
        {"2.9999999999s", 2999999999},
        {"0.3333333333333333h", 1199999999999},
        {"1.0000000001h", 3600000000360},
        {"1min", 60 * S},
        {"2min", 120 * S},
        {"1.5min", 90 * S},
        {"1MIN", 60 * S},
        {"0.5Min", 30 * S},
        // Blanks and tabs around it go; then a number with a unit may end in one line end.
        {"3s\n", 3 * S},
        {"\t3s\n ", 3 * S},
        {"1.5MIN\n\t", 90 * S},
        {"3ms\n", 3000000},
        // The most a number with a unit gives, as mkvmerge takes it.
        {"9223372036854775807ns", kMax},
        {"10000000000h", kMax},
        {"2562047:47:16.854775807", kMax},
        // Where mkvmerge's arithmetic overflows: 0 or no chapter, 1341539:28:50.836267008, 3 min,
        // 0.88 s.
        {"2562047:47:16.854775808", std::nullopt, true},
        {"2147483648:00:00", std::nullopt, true},
        {"99999999999:00:00", std::nullopt, true},
        {"0:4294967299:00", std::nullopt, true},
        {"1.1000000000000000000s", std::nullopt, true},
        // Refused.
        {"", std::nullopt},
        {"00:00:01,5", std::nullopt},
        {"00:00:60.000", std::nullopt},
        {"00:60:00", std::nullopt},
        {"60:00", std::nullopt},
        {"-00:00:01", std::nullopt},
        {"-3s", std::nullopt},
        {"+3s", std::nullopt},
        {"1.5", std::nullopt},
        {"3", std::nullopt},
        {"3000000000", std::nullopt},
        {"00:00:01.1234567891", std::nullopt},
        {"00:00:03.", std::nullopt},
        {"00:03:", std::nullopt},
        {"1::3", std::nullopt},
        {"1:2:3:4:5", std::nullopt},
        {"1:00:00:03.5", std::nullopt},
        {".5s", std::nullopt},
        {"1e3ms", std::nullopt},
        {"3 s", std::nullopt},
        {"3sec", std::nullopt},
        {"3h5m", std::nullopt},
        {"0x3s", std::nullopt},
        {"00:00:03.5ms", std::nullopt},
        {QStringLiteral(u"3\u03BCs"), std::nullopt}, // a Greek mu, not the micro sign
        {QStringLiteral(u"\u00A000:00:03"), std::nullopt},
        {"9223372036854775808ns", std::nullopt},
        {"1mins", std::nullopt},
        {"1 min", std::nullopt},
        {"1mi", std::nullopt},
        {"\n3s", std::nullopt},
        {"3s\nx", std::nullopt},
        {"3s \n", std::nullopt},
        {"3s\n\n", std::nullopt},
        {"3s\n \n", std::nullopt},
        {"00:00:03\n", std::nullopt},
        {"00:00:03\n ", std::nullopt},
        {"0.9223372036854775808s", std::nullopt},
    };
}

QList<TMkvmergeNumber> MkvmergeNumbers()
{
    return {
        {"0", 0},
        {"1", 1},
        {"2", 2},
        {"01", 1},
        {"+1", 1},
        {" +0001", 1},
        {"\t1", 1},
        {" 1 ", 1},
        {"18446744073709551615", std::numeric_limits<quint64>::max()},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"true", std::nullopt},
        {"0x1", std::nullopt},
        {"1.0", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {QStringLiteral(u"1\u00A0"), std::nullopt},
        {"1\n", std::nullopt},
    };
}

} // namespace testsupport
