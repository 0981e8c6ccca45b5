// Rules of a chapter's tracks, processes and row drags.
#include "editors/MatroskaTrackRules.h"

#include <gtest/gtest.h>

TEST(MatroskaTrackRules, RowDrops)
{
    struct Case { int s, t; TRowDrop drop; int count, to; };
    const Case table[] = {
        {2, 0, rdAbove, 3, 0},    // row 2 above row 0
        {0, 2, rdAbove, 3, 1},    // moving down: before the target
        {0, 1, rdAbove, 3, -1},   // already directly before
        {1, 1, rdOn, 3, -1},      // onto itself
        {0, 2, rdOn, 3, 2},
        {2, 0, rdBelow, 3, 1},
        {0, 1, rdBelow, 3, 1},
        {1, 0, rdBelow, 3, -1},   // already directly after
        {0, -1, rdNowhere, 3, 2}, // below all rows
        {2, -1, rdNowhere, 3, -1},
        {0, -1, rdNowhere, 1, -1},
    };
    for (const Case &c : table)
        EXPECT_EQ(RowDropTarget(c.s, c.t, c.drop, c.count), c.to) << c.s << " " << c.t << " " << int(c.drop);
}

TEST(MatroskaTrackRules, KindsInfoAndHexData)
{
    EXPECT_EQ(TrackKindOfTypeName(QStringLiteral("video")), 0);
    EXPECT_EQ(TrackKindOfTypeName(QStringLiteral("audio")), 1);
    EXPECT_EQ(TrackKindOfTypeName(QStringLiteral("subtitles")), 2);
    EXPECT_EQ(TrackKindOfTypeName(QStringLiteral("buttons")), 0);
    EXPECT_EQ(TrackKindOfMatroskaType(17), 2);
    EXPECT_EQ(TrackKindOfMatroskaType(3), -1); // complex tracks are skipped

    EXPECT_EQ(TrackProcessInfoText(0, 0, "Tracks", "Processes"), QString());
    EXPECT_EQ(TrackProcessInfoText(2, 0, "Tracks", "Processes"), QStringLiteral("Tracks: 2"));
    EXPECT_EQ(TrackProcessInfoText(0, 1, "Tracks", "Processes"), QStringLiteral("Processes: 1"));
    EXPECT_EQ(TrackProcessInfoText(3, 1, "Tracks", "Processes"), QStringLiteral("Tracks: 3; Processes: 1"));

    for (const char *ok : {"", "ab", "aB 0c", "0x0a0xFF", "0x0a 0xff", "476f746f"})
        EXPECT_TRUE(IsAcceptedHexData(QString::fromLatin1(ok))) << ok;
    for (const char *bad : {"abc", "a b", "zz", "ab  cd"})
        EXPECT_FALSE(IsAcceptedHexData(QString::fromLatin1(bad))) << bad;
}
