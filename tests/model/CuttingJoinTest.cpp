// Cut-and-join settings: parts, split values and join switching for both cutting modes.
#include "common/TestSupport.h"
#include "model/CuttingJoin.h"

#include <gtest/gtest.h>

namespace {

// The hour field is fixed at 00, so only 0 to 59 give a valid time: 5 becomes
// "00:05:00.000000000". The full hour has to be written out as "01:00:00.000000000".
QString MinutesText(int minutes) { return QStringLiteral("00:%1:00.000000000").arg(minutes, 2, 10, QLatin1Char('0')); }
// Nanoseconds: one minute is 60,000,000,000, more than 32 bits hold, so the product is formed in
// qint64.
qint64 Min(int minutes) { return qint64(minutes) * 60 * 1000000000LL; }

QList<qint64> Durations(const TCutting_Join &c)
{
    QList<qint64> d;
    for (const TCutPart &p : c.Parts)
        d << p.Duration;
    return d;
}

// An hour-long title in the given mode with the given cut times (added in any order).
void MakeTitle(TCutting_Join &c, TCut_Mode mode, const QList<int> &minutes, bool joinDirectly = false)
{
    // Duration, join flag and mode are in place before the first cut time is added. The duration
    // closes the last part: cuts at 10 and 20 leave a part from 20 to 60, which is 40 minutes.
    c.SetDuration(QStringLiteral("01:00:00.000000000"));
    c.SetJoinParts(joinDirectly);
    c.SetCutMode(mode);
    for (int m : minutes)
        c.AddCutTime(MinutesText(m));
}

} // namespace

TEST(CuttingJoin, CreatedEmpty)
{
    TCutting_Join c;
    EXPECT_EQ(c.CutMode, cmNone);
    EXPECT_EQ(c.PartCount, 0u);
    EXPECT_EQ(c.SelectedPartCount, 0);
    EXPECT_EQ(c.KeyFrames.Count(), 0);
    EXPECT_FALSE(c.HasCutTimes());
    EXPECT_FALSE(c.HasSeveralParts());
}

TEST(CuttingJoin, PartsAndSplitValues)
{
    // The durations are the expected part lengths in order. The selected count is above zero just
    // in the rows with join set, because a direct join counts the parts as chosen without any
    // TogglePart.
    struct Case {
        const char *what;
        TCut_Mode mode;
        QList<int> cuts;
        bool join;
        QString split;
        QList<qint64> durations;
        int selected;
    };
    // The first row adds 20 before 10 and still expects 10 first, so cut times are kept sorted. By
    // parts, the times are read as pairs: 5, 10, 50 gives 5-10 and 50-60, lengths 5 and 10.
    const Case cases[] = {
        {"timestamps", cmTimestamps, {20, 10}, false, MinutesText(10) + "," + MinutesText(20), {Min(10), Min(10), Min(40)}, 0},
        {"cut at 0 is no part", cmTimestamps, {0, 30}, false, MinutesText(30), {Min(30), Min(30)}, 0},
        // The title stays whole: one part, no split value, yet a cut time is set.
        {"only a cut at 0", cmTimestamps, {0}, false, "", {Min(60)}, 0},
        {"pairs, odd count runs to the end", cmByParts_Times, {5, 10, 50}, false,
         MinutesText(5) + "-" + MinutesText(10) + "," + MinutesText(50) + "-01:00:00.000000000", {Min(5), Min(10)}, 0},
        {"pairs joined directly", cmByParts_Times, {5, 10, 20, 30}, true,
         MinutesText(5) + "-" + MinutesText(10) + ",+" + MinutesText(20) + "-" + MinutesText(30), {Min(5), Min(10)}, 2},
        {"a single pair joined directly", cmByParts_Times, {5, 10}, true, MinutesText(5) + "-" + MinutesText(10), {Min(5)}, 1},
    };
    for (const Case &c : cases) {
        TCutting_Join cj;
        MakeTitle(cj, c.mode, c.cuts, c.join);
        EXPECT_EQ(cj.SplitValue, c.split) << c.what;
        EXPECT_EQ(Durations(cj), c.durations) << c.what;
        EXPECT_EQ(cj.PartCount, quint32(c.durations.size())) << c.what;
        EXPECT_EQ(cj.SelectedPartCount, c.selected) << c.what;
        EXPECT_TRUE(cj.HasCutTimes()) << c.what;
    }
}

TEST(CuttingJoin, SelectingPartsDecidesTheJoin)
{
    TCutting_Join c;
    MakeTitle(c, cmTimestamps, {10, 20});
    EXPECT_EQ(c.NewPlayTimeText, "00:00:00.000000000");
    // Part 2 runs from 20 to 60, 40 minutes, and one part alone needs no join. Part 0 adds 10,
    // hence 50, and toggling it again takes the 10 back.
    c.TogglePart(2);
    EXPECT_FALSE(c.HasSeveralParts());
    c.TogglePart(0);
    EXPECT_TRUE(c.HasSeveralParts());
    EXPECT_EQ(c.SelectedPartCount, 2);
    EXPECT_EQ(c.NewPlayTime, Min(50));
    EXPECT_EQ(c.NewPlayTimeText, "00:50:00.000000000");
    c.TogglePart(0);
    EXPECT_EQ(c.SelectedPartCount, 1);
    EXPECT_EQ(c.NewPlayTime, Min(40));
    c.TogglePart(7); // no such part
    EXPECT_EQ(c.SelectedPartCount, 1);

    // A new cut time rebuilds the parts and drops the choice.
    c.AddCutTime(MinutesText(30));
    // Cuts at 10, 20 and 30 make four parts.
    EXPECT_EQ(c.PartCount, 4u);
    EXPECT_EQ(c.SelectedPartCount, 0);
    EXPECT_EQ(c.NewPlayTime, 0);
    // The argument is an index into the sorted times, not a time. Index 0 is the cut at 10, so
    // 0-20, 20-30 and 30-60 remain.
    c.DeleteCutTime(0);
    EXPECT_EQ(c.CutTimes, QStringList({MinutesText(20), MinutesText(30)}));
    EXPECT_EQ(Durations(c), (QList<qint64>{Min(20), Min(10), Min(30)}));
    c.DeleteCutTime(5); // out of range: nothing
    EXPECT_EQ(c.CutTimes.size(), 2);
}

TEST(CuttingJoin, SwitchingDirectJoin)
{
    TCutting_Join c;
    MakeTitle(c, cmByParts_Times, {5, 10, 20, 30});
    EXPECT_EQ(c.SplitValue, MinutesText(5) + "-" + MinutesText(10) + "," + MinutesText(20) + "-" + MinutesText(30));
    c.TogglePart(0);
    c.TogglePart(1);
    EXPECT_TRUE(c.HasSeveralParts());

    // The plus sign before the second range asks for it to be appended to the first. The selection
    // survives the switch, and 5 + 10 minutes still make 15.
    c.SetJoinParts(true);
    EXPECT_EQ(c.SplitValue, MinutesText(5) + "-" + MinutesText(10) + ",+" + MinutesText(20) + "-" + MinutesText(30));
    EXPECT_EQ(c.SelectedPartCount, 2);
    EXPECT_EQ(c.NewPlayTime, Min(15));
    EXPECT_FALSE(c.HasSeveralParts()); // one file comes out of the cut itself

    c.SetJoinParts(false);
    EXPECT_EQ(c.SplitValue, MinutesText(5) + "-" + MinutesText(10) + "," + MinutesText(20) + "-" + MinutesText(30));
    // Unlike a new cut time, switching the flag back keeps both parts selected, so a separate join
    // is due again.
    EXPECT_TRUE(c.Parts[0].Selected && c.Parts[1].Selected);
    EXPECT_TRUE(c.HasSeveralParts());

    // In the timestamps mode only the flag changes.
    TCutting_Join t;
    MakeTitle(t, cmTimestamps, {10, 20});
    t.SetJoinParts(true);
    EXPECT_TRUE(t.JoinDirectly);
    EXPECT_EQ(t.SplitValue, MinutesText(10) + "," + MinutesText(20));
    EXPECT_EQ(t.SelectedPartCount, 0);
}

TEST(CuttingJoin, ModeNoneKeepsTheCutTimes)
{
    TCutting_Join c;
    MakeTitle(c, cmTimestamps, {10, 20});
    c.TogglePart(0);
    c.TogglePart(1);
    const QString split = c.SplitValue;
    // Mode none leaves times, parts and split value in place. Code that wants to know whether to
    // cut must therefore ask HasCutTimes rather than look for an empty SplitValue.
    c.SetCutMode(cmNone);
    EXPECT_FALSE(c.HasCutTimes());
    EXPECT_FALSE(c.HasSeveralParts());
    EXPECT_EQ(c.CutTimes.size(), 2);
    EXPECT_EQ(c.SplitValue, split);
    EXPECT_EQ(c.PartCount, 3u);

    // Choosing a mode again rebuilds the same parts, without the old choice.
    c.SetCutMode(cmTimestamps);
    EXPECT_EQ(c.SplitValue, split);
    EXPECT_EQ(Durations(c), (QList<qint64>{Min(10), Min(10), Min(40)}));
    EXPECT_EQ(c.SelectedPartCount, 0);

    c.SetCutMode(cmByParts_Times);
    // The same two times now form one pair, 10-20, and the stretches before and after it are no
    // longer parts.
    EXPECT_EQ(c.SplitValue, MinutesText(10) + "-" + MinutesText(20));
    EXPECT_EQ(c.PartCount, 1u);
}
