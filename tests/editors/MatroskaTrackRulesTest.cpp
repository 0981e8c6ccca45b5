// Rules of a chapter's tracks, processes and row drags.
#include "editors/MatroskaEditorSettings.h"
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

TEST(MatroskaTrackRules, ProcessDropTable)
{
    // Process 0 with three commands, process 1 with one, process 2 with none.
    const QList<int> counts{3, 1, 0};
    struct Case
    {
        TProcessRow s, t;
        TRowDrop drop;
        bool valid;
        int toProcess, toCommand, expand;
    };
    const Case table[] = {
        // Processes among processes.
        {{0, -1}, {-1, -1}, rdNowhere, true, 2, -1, -1},
        {{2, -1}, {-1, -1}, rdNowhere, false, 0, 0, 0},
        {{2, -1}, {0, -1}, rdAbove, true, 0, -1, -1},
        {{0, -1}, {1, -1}, rdAbove, false, 0, 0, 0}, // directly before already
        {{0, -1}, {2, -1}, rdAbove, true, 1, -1, -1},
        {{2, -1}, {0, -1}, rdOn, true, 0, -1, -1},   // target before: before it
        {{0, -1}, {1, -1}, rdOn, true, 1, -1, -1},   // target after: after it
        {{0, -1}, {1, -1}, rdBelow, true, 1, -1, -1},
        {{1, -1}, {0, -1}, rdBelow, false, 0, 0, 0}, // directly after already
        {{1, -1}, {1, -1}, rdOn, false, 0, 0, 0},
        {{0, -1}, {1, 0}, rdOn, false, 0, 0, 0},     // a process never onto a command
        // Commands.
        {{1, 0}, {-1, -1}, rdNowhere, true, 2, 0, 2}, // the only command of 1 onto empty process 2
        {{1, 0}, {0, -1}, rdOn, true, 0, 3, -1},      // last command of process 0
        {{0, 2}, {0, -1}, rdOn, false, 0, 0, 0},      // already its last command
        {{0, 2}, {0, -1}, rdAbove, true, 0, 0, -1},
        {{0, 0}, {0, -1}, rdAbove, false, 0, 0, 0},   // already its first command
        {{1, 0}, {2, -1}, rdBelow, true, 2, 0, 2},
        {{0, 0}, {0, 2}, rdAbove, true, 0, 1, -1},
        {{0, 0}, {0, 1}, rdAbove, false, 0, 0, 0},    // directly before already
        {{0, 2}, {0, 0}, rdAbove, true, 0, 0, -1},
        {{1, 0}, {0, 1}, rdAbove, true, 0, 1, -1},    // into another process before T
        {{0, 0}, {0, 2}, rdOn, true, 0, 2, -1},       // from before: after T
        {{0, 2}, {0, 0}, rdOn, true, 0, 0, -1},       // from after: before T
        {{0, 0}, {0, 1}, rdBelow, true, 0, 1, -1},
        {{0, 2}, {0, 1}, rdBelow, false, 0, 0, 0},    // directly after already
        {{0, 2}, {0, 0}, rdBelow, true, 0, 1, -1},
        {{1, 0}, {0, 2}, rdBelow, true, 0, 3, -1},
    };
    for (const Case &c : table) {
        const TProcessMove m = ProcessDropTarget(counts, c.s, c.t, c.drop);
        SCOPED_TRACE(testing::Message() << c.s.Process << "." << c.s.Command << " -> " << c.t.Process << "."
                                        << c.t.Command << " drop " << int(c.drop));
        EXPECT_EQ(m.Valid, c.valid);
        if (!c.valid || !m.Valid)
            continue;
        EXPECT_EQ(m.ToProcess, c.toProcess);
        EXPECT_EQ(m.ToCommand, c.toCommand);
        EXPECT_EQ(m.Expand, c.expand);
    }
}

TEST(MatroskaTrackRules, ProcessCellImages)
{
    struct Case { bool command; const char *value; int image; };
    const Case table[] = {
        {false, "0", 0}, {false, "1", 40}, {false, "2", -1}, {false, "", -1}, {false, "01", -1},
        {true, "0", 43}, {true, "1", 42}, {true, "2", 41}, {true, "3", -1}, {true, "x", -1},
    };
    for (const Case &c : table)
        EXPECT_EQ(ProcessCellImage(c.command, QString::fromLatin1(c.value)), c.image) << c.command << " " << c.value;
    EXPECT_EQ(ProcessBoxItemImage(-1, 0), -1);
}

TEST(MatroskaTrackRules, ListColumnWidths)
{
    TMatroskaEditorSettings s;
    // Names: the name column takes what the language column leaves, at least its minimum.
    EXPECT_EQ(MatroskaListFillWidth(s, mlNames, 600), 600 - 24 - 100);
    EXPECT_EQ(MatroskaListFillWidth(s, mlNames, 250), 180);
    s.NamesColShowLanguage = false;
    EXPECT_EQ(MatroskaListFillWidth(s, mlNames, 600), 600 - 24);
    // A hand-made width of the name column raises its minimum; the reset brings back 180.
    StoreMatroskaListWidth(s, mlNames, 0, 400);
    StoreMatroskaListWidth(s, mlNames, 1, 70);
    EXPECT_EQ(s.NamesColWidthNameUserSet, 400);
    EXPECT_EQ(s.NamesColWidthLanguage, 70);
    EXPECT_EQ(MatroskaListFillWidth(s, mlNames, 300), 400);
    s.NamesColPosLanguage = 0;
    s.ResetNamesColumns();
    EXPECT_EQ(s.NamesColWidthNameUserSet, 180);
    EXPECT_EQ(s.NamesColWidthLanguage, 100);
    EXPECT_EQ(s.NamesColPosLanguage, 1);
    EXPECT_TRUE(s.NamesColShowLanguage);

    // Tracks: the comment column counts only while comments are in use.
    EXPECT_EQ(MatroskaListFillWidth(s, mlTracks, 800), 800 - 24 - 150);
    s.useComments = false;
    EXPECT_EQ(MatroskaListFillWidth(s, mlTracks, 800), 800 - 24);
    EXPECT_EQ(MatroskaListFillWidth(s, mlTracks, 100), 252);

    // Processes: the data column fills beside kind, codec/time and comment.
    s.useComments = true;
    EXPECT_EQ(MatroskaListFillColumn(mlProcesses), 2);
    EXPECT_EQ(MatroskaListFillWidth(s, mlProcesses, 800), 800 - 24 - 120 - 94 - 90);
    s.ProcsColShowComment = false;
    EXPECT_EQ(MatroskaListFillWidth(s, mlProcesses, 800), 800 - 24 - 120 - 94);
    EXPECT_EQ(MatroskaListFillWidth(s, mlProcesses, 200), 100);
    for (int c = 0; c < 4; ++c)
        StoreMatroskaListWidth(s, mlProcesses, c, 50 + c);
    StoreMatroskaListWidth(s, mlProcesses, 4, 999); // no such column
    StoreMatroskaListWidth(s, mlProcesses, 0, 0);   // a hidden column's width is no choice
    EXPECT_EQ(s.ProcsColWidthProcComm, 50);
    EXPECT_EQ(s.ProcsColWidthCodecTime, 51);
    EXPECT_EQ(s.ProcsColWidthPrivateDataUserSet, 52);
    EXPECT_EQ(s.ProcsColWidthComment, 53);
    s.ResetProcsColumns();
    EXPECT_EQ(s.ProcsColWidthProcComm, 120);
    EXPECT_EQ(s.ProcsColWidthCodecTime, 94);
    EXPECT_EQ(s.ProcsColWidthComment, 90);
    EXPECT_TRUE(s.ProcsColShowComment);
    EXPECT_EQ(s.ProcsColWidthPrivateDataUserSet, 52); // the reset computes it, it keeps its minimum
    // Without comments in use the reset leaves the comment switch alone.
    s.useComments = false;
    s.ProcsColShowComment = false;
    s.ResetProcsColumns();
    EXPECT_FALSE(s.ProcsColShowComment);
}
