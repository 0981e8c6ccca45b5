// The Blu-ray page's rules without a window: the start sequence, the tool check order, marks,
// drop positions of the tree and the cover list, texts and edition names.
#include "base/Texts.h"
#include "disc2mkv/BlurayPageRules.h"
#include "sources/MplsParser.h"

#include <gtest/gtest.h>

namespace {

// Baseline for the start checks: both paths are set and every other field keeps its default. The
// "all fine" row shows that these defaults pass, so a test only has to spoil the field it is
// about.
TBDStartChecks GoodChecks()
{
    TBDStartChecks c;
    c.SourcePath = QStringLiteral("/media/bd");
    c.TargetPath = QStringLiteral("/tmp/out");
    return c;
}

} // namespace

TEST(BlurayPageRules, StartChecksStopInTheirOrder)
{
    // Rows follow the order of the checks: source, target given, target usable, tools, free space.
    // Several rows also break a later check, so the expected number shows which one wins. With no
    // source and no target, 185 must come, not 107. A new check needs a row that also breaks the
    // one after it.
    struct
    {
        const char *name;
        // Spoils a fresh baseline in place. std::function is needed because every lambda has a
        // type of its own.
        std::function<void(TBDStartChecks &)> change;
        TBDStartStep step;
        // 0 means that the sequence has no status message to show.
        int message;
        bool warning;
    } cases[] = {
        {"no source", [](TBDStartChecks &c) { c.SourcePath.clear(); c.TargetPath.clear(); }, TBDStartStep::Stop, 185, false},
        {"no target", [](TBDStartChecks &c) { c.TargetPath.clear(); c.TargetUsable = false; }, TBDStartStep::Stop, 107, false},
        {"target unusable", [](TBDStartChecks &c) { c.TargetUsable = false; c.MissingTools = {"mkvmerge"}; }, TBDStartStep::Stop, 108, false},
        // The missing-program dialog speaks for itself: no status message.
        {"tool missing", [](TBDStartChecks &c) { c.MissingTools = {"tsMuxeR"}; c.EnoughFreeSpace = false; }, TBDStartStep::Stop, 0, false},
        {"no free space", [](TBDStartChecks &c) { c.EnoughFreeSpace = false; }, TBDStartStep::Stop, 256, true},
        {"free space check off", [](TBDStartChecks &c) { c.MinFreeSpaceGiB = 0; c.EnoughFreeSpace = false; }, TBDStartStep::Scan, 0, false},
        {"all fine", [](TBDStartChecks &) {}, TBDStartStep::Scan, 0, false},
    };
    for (const auto &c : cases) {
        // A new copy per row, so the damage of one row can't leak into the next.
        TBDStartChecks checks = GoodChecks();
        c.change(checks);
        TBDStartSequence s;
        EXPECT_EQ(s.Begin(checks, false), c.step) << c.name;
        EXPECT_EQ(s.MessageNumber(), c.message) << c.name;
        EXPECT_EQ(s.MessageIsWarning(), c.warning) << c.name;
        // A failed check leaves the page empty and startable again.
        if (c.step == TBDStartStep::Stop) {
            // Uses the same sequence object on purpose. If the failed start had left any state
            // other than Empty, this second Begin would answer None, as it does while a listing
            // runs.
            EXPECT_EQ(s.Begin(GoodChecks(), false), TBDStartStep::Scan) << c.name;
        }
    }
}

TEST(BlurayPageRules, StartSequenceRunsListingScanIdentificationFill)
{
    TBDStartSequence s;
    // The second argument asks for a playlist listing before the scan. With false, Begin goes
    // straight to Scan, as the other tests use it.
    ASSERT_EQ(s.Begin(GoodChecks(), true), TBDStartStep::ListPlaylists);
    EXPECT_EQ(s.State(), TBDStartSequence::Listing);
    // A second Start while the listing runs does nothing; neither does an early scan result.
    EXPECT_EQ(s.Begin(GoodChecks(), true), TBDStartStep::None);
    // Results are accepted only in the state that waits for them. Both calls here come too early
    // and must leave the state at Listing, or the Listed call below would not lead to Scan.
    EXPECT_EQ(s.Scanned(QString(), 3, 0, demBatch, true), TBDStartStep::None);
    EXPECT_EQ(s.Identified(false), TBDStartStep::None);
    ASSERT_EQ(s.Listed(QString(), 0, false), TBDStartStep::Scan);
    // The last argument asks for identification. With false the same scan result would lead
    // directly to Fill.
    ASSERT_EQ(s.Scanned(QString(), 3, 0, demBatch, true), TBDStartStep::Identify);
    EXPECT_EQ(s.State(), TBDStartSequence::Identifying);
    ASSERT_EQ(s.Identified(false), TBDStartStep::Fill);
    EXPECT_EQ(s.State(), TBDStartSequence::Loaded);
    // A late result of a worker changes nothing.
    EXPECT_EQ(s.Identified(false), TBDStartStep::None);
    EXPECT_EQ(s.Listed(QString(), 0, false), TBDStartStep::None);
    // Reset also works from Loaded. Afterwards a worker that reports late still finds no state
    // that accepts its result.
    s.Reset();
    EXPECT_EQ(s.State(), TBDStartSequence::Empty);
    EXPECT_EQ(s.Identified(false), TBDStartStep::None);
}

TEST(BlurayPageRules, EachStageErrorResetsThePage)
{
    {
        SCOPED_TRACE("eac3to failed with an exit code");
        TBDStartSequence s;
        s.Begin(GoodChecks(), true);
        // The second argument is the exit code. A non-zero code marks the failure as an eac3to
        // error, while the block below passes an error text with code 0 and expects the mark to
        // stay off. Both end in Reset.
        EXPECT_EQ(s.Listed(QStringLiteral("no disc"), 1, false), TBDStartStep::Reset);
        EXPECT_TRUE(s.Eac3toError());
        EXPECT_EQ(s.ErrorText(), QStringLiteral("no disc"));
        EXPECT_EQ(s.State(), TBDStartSequence::Empty);
    }
    {
        SCOPED_TRACE("listing ended by an exception");
        TBDStartSequence s;
        s.Begin(GoodChecks(), true);
        EXPECT_EQ(s.Listed(QStringLiteral("boom"), 0, false), TBDStartStep::Reset);
        EXPECT_FALSE(s.Eac3toError());
    }
    // A scan error carries its text in ErrorText and has no message number, whereas the rule
    // failures have a number and no text. In multi mode the rows with one playlist, or with no
    // multi-clip playlist among three, are refused with 206. The same 3 and 0 pass in batch mode.
    struct
    {
        const char *name;
        QString error;
        int playlists;
        int multiClip;
        TDiscEditMode mode;
        bool identify;
        TBDStartStep step;
        int message;
    } cases[] = {
        {"scan error", QStringLiteral("bad mpls"), 2, 2, demBatch, true, TBDStartStep::Reset, 0},
        {"nothing found", QString(), 0, 0, demBatch, true, TBDStartStep::Discard, 189},
        {"multi with one playlist", QString(), 1, 1, demMulti, true, TBDStartStep::Reset, 206},
        {"multi all single-clip", QString(), 3, 0, demMulti, true, TBDStartStep::Reset, 206},
        {"multi with two segment maps", QString(), 3, 2, demMulti, false, TBDStartStep::Fill, 0},
        {"single clips are fine in batch", QString(), 3, 0, demBatch, false, TBDStartStep::Fill, 0},
    };
    for (const auto &c : cases) {
        TBDStartSequence s;
        ASSERT_EQ(s.Begin(GoodChecks(), false), TBDStartStep::Scan);
        EXPECT_EQ(s.Scanned(c.error, c.playlists, c.multiClip, c.mode, c.identify), c.step) << c.name;
        EXPECT_EQ(s.MessageNumber(), c.message) << c.name;
        EXPECT_EQ(s.ErrorText(), c.error) << c.name;
        // Reset and Discard are different steps for the page, but both must leave the sequence
        // Empty. Only Fill keeps it out of that state.
        if (c.step != TBDStartStep::Fill) {
            EXPECT_EQ(s.State(), TBDStartSequence::Empty) << c.name;
        }
    }
    // A cancelled identification (Reset meanwhile) ends in Reset, not in a fill.
    TBDStartSequence s;
    s.Begin(GoodChecks(), false);
    // Identification is requested here so that the sequence is waiting for Identified. Otherwise
    // the call below would be ignored and return None.
    s.Scanned(QString(), 2, 0, demBatch, true);
    EXPECT_EQ(s.Identified(true), TBDStartStep::Reset);
}

TEST(BlurayPageRules, ToolCheckReportsTheLastMissingProgram)
{
    // Three settings that need different tools: eac3toEdit uses eac3to for editing and listing,
    // tsEdit leaves the edit tool at its default, which requires tsMuxeR, and listing needs eac3to
    // without any track editing.
    TBD2mkvSettings eac3toEdit;
    eac3toEdit.TrackEditing = true;
    eac3toEdit.TrackEditTool = teteac3to;
    eac3toEdit.Use_eac3to_mpls_only = true;
    TBD2mkvSettings tsEdit;
    tsEdit.TrackEditing = true;
    TBD2mkvSettings listing;
    listing.Use_eac3to_mpls_only = true;
    // The arguments say which programs are present: true means found, false means missing. The
    // fourth is no program but tells whether the Java form is in use.
    auto missing = [](bool mkv, bool eac3to, bool ts, bool jarForm, bool java, bool jar) {
        TBDToolPresence t;
        t.MkvMerge = mkv;
        t.Eac3to = eac3to;
        t.TsMuxeR = ts;
        t.BDSup2SubJar = jarForm;
        t.Java = java;
        t.Jar = jar;
        return t;
    };
    // The expected text is the comma-joined result, so it fixes the order as well as the content:
    // mkvmerge, eac3to, tsMuxeR, java, BDS2Sjar. A program that is absent but not needed stays
    // out. In "every one" tsMuxeR is absent too, yet it isn't listed because eac3to does the
    // editing.
    struct
    {
        const char *name;
        TBD2mkvSettings settings;
        TBDToolPresence tools;
        const char *expected;
    } cases[] = {
        {"all there", tsEdit, missing(true, true, true, true, true, true), ""},
        {"only mkvmerge", TBD2mkvSettings(), missing(false, false, false, true, false, false), "mkvmerge"},
        {"eac3to unused", TBD2mkvSettings(), missing(true, false, false, false, true, true), ""},
        {"eac3to for the listing", listing, missing(false, false, true, false, true, true), "mkvmerge,eac3to"},
        {"tsMuxeR after mkvmerge", tsEdit, missing(false, false, false, false, true, true), "mkvmerge,tsMuxeR"},
        {"tsMuxeR unused with eac3to editing", eac3toEdit, missing(true, true, false, false, true, true), ""},
        {"java after tsMuxeR", tsEdit, missing(false, true, false, true, false, true), "mkvmerge,tsMuxeR,java"},
        {"every one", eac3toEdit, missing(false, false, false, true, false, false), "mkvmerge,eac3to,java,BDS2Sjar"},
        {"jar alone", tsEdit, missing(true, true, true, true, true, false), "BDS2Sjar"},
        {"no Java form, no Java check", tsEdit, missing(true, true, true, false, false, false), ""},
        {"Java only with track editing", listing, missing(true, true, true, true, false, false), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MissingBlurayTools(c.settings, c.tools).join(QLatin1Char(',')), QString::fromLatin1(c.expected))
            << c.name;
}

TEST(BlurayPageRules, CheckMarksPerMode)
{
    // In batch mode the first click on a playlist prepares its tracks, and from then on only the
    // tracks toggle. In multi mode merging is what freezes the playlist marks, while the track
    // marks stay usable.
    struct
    {
        TDiscEditMode mode;
        bool track;
        bool checked;
        bool merged;
        TBDCheckAction action;
    } cases[] = {
        {dem1Click, false, false, false, TBDCheckAction::TogglePlaylist},
        {dem1Click, false, true, false, TBDCheckAction::TogglePlaylist},
        {demBatch, false, false, false, TBDCheckAction::PrepareTracks},
        // A prepared playlist cannot be unchecked.
        {demBatch, false, true, false, TBDCheckAction::Nothing},
        {demBatch, true, true, false, TBDCheckAction::ToggleTrack},
        {demMulti, false, true, false, TBDCheckAction::TogglePlaylist},
        {demMulti, false, true, true, TBDCheckAction::Nothing},
        {demMulti, true, true, true, TBDCheckAction::ToggleTrack},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BDCheckAction(c.mode, c.track, c.checked, c.merged), c.action)
            << int(c.mode) << c.track << c.checked << c.merged;
    // The flag selects another range for the mark. Without it 21 hits and 40 misses; with it 30
    // misses and 54 hits, so that mark lies to the right of 30.
    EXPECT_TRUE(BDInCheckImage(21, false));
    EXPECT_FALSE(BDInCheckImage(40, false));
    EXPECT_TRUE(BDInCheckImage(54, true));
    EXPECT_FALSE(BDInCheckImage(30, true));
    // Columns 150, 200, 40, 50: the mark lies between 392 and 432 (exclusive).
    EXPECT_FALSE(BDInBatchMark(392, 150, 200, 40, 50));
    // The first three columns end at 150 + 200 + 40 = 390 and the fourth ends at 440, so the mark
    // sits inside the fourth. 393 and 431 are its outermost hits, with 392 and 432 just outside.
    EXPECT_TRUE(BDInBatchMark(393, 150, 200, 40, 50));
    EXPECT_TRUE(BDInBatchMark(431, 150, 200, 40, 50));
    EXPECT_FALSE(BDInBatchMark(432, 150, 200, 40, 50));
}

TEST(BlurayPageRules, DropPositionsInTheTree)
{
    // The result is the index after the dragged item has been taken out. Moving 0 above 3 gives 2,
    // because the target slips from 3 to 2 once item 0 is gone. Moving 3 below 0 gives 1, as
    // nothing in front of the target shifts. If the result would equal the old index, it is -1,
    // meaning no move.
    struct
    {
        int from;
        int target;
        TBDDropPos pos;
        int to;
    } cases[] = {
        {1, 2, TBDDropPos::Above, -1}, // above the next sibling: no change
        {2, 1, TBDDropPos::Below, -1}, // below the previous sibling: no change
        {1, 1, TBDDropPos::On, -1},
        {0, 3, TBDDropPos::Above, 2},
        {0, 3, TBDDropPos::Below, 3},
        {3, 0, TBDDropPos::Above, 0},
        {3, 0, TBDDropPos::Below, 1},
        {0, 2, TBDDropPos::On, 2}, // after the target when it lies behind
        {3, 1, TBDDropPos::On, 1}, // before it otherwise
        {1, 3, TBDDropPos::Nowhere, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BDDropIndex(c.from, c.target, c.pos), c.to) << c.from << " " << c.target << " " << int(c.pos);
    EXPECT_FALSE(BDCanDragPlaylists(dem1Click, false));
    EXPECT_FALSE(BDCanDragTracks(dem1Click, false));
    EXPECT_TRUE(BDCanDragTracks(demBatch, false));
    EXPECT_FALSE(BDCanDragPlaylists(demBatch, false));
    // In multi mode the flag swaps what can be dragged: playlists while it is false, tracks once
    // it is true. The two are never both draggable in the cases here.
    EXPECT_TRUE(BDCanDragPlaylists(demMulti, false));
    EXPECT_FALSE(BDCanDragTracks(demMulti, false));
    EXPECT_FALSE(BDCanDragPlaylists(demMulti, true));
    EXPECT_TRUE(BDCanDragTracks(demMulti, true));
}

TEST(BlurayPageRules, CoverDropPositions)
{
    // Same index arithmetic as in the tree, but a drop outside any item counts as a move to the
    // end. With four covers that is index 3, and -1 when the dragged cover is already last.
    struct
    {
        int from;
        int target;
        TBDDropPos pos;
        int to;
    } cases[] = {
        {0, -1, TBDDropPos::Nowhere, 3}, // dropped nowhere: last
        {3, -1, TBDDropPos::Nowhere, -1},
        {0, 2, TBDDropPos::Above, 1},
        {3, 1, TBDDropPos::Above, 1},
        {0, 2, TBDDropPos::Below, 2},
        {3, 1, TBDDropPos::Below, 2},
        {0, 2, TBDDropPos::On, 2},
        {1, 2, TBDDropPos::Above, -1},
        {2, 1, TBDDropPos::Below, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BDCoverDropIndex(c.from, c.target, c.pos, 4), c.to) << c.from << " " << c.target << " " << int(c.pos);
}

TEST(BlurayPageRules, LayoutPerMode)
{
    const TBDPageLayout one = BDPageLayout(dem1Click);
    const TBDPageLayout batch = BDPageLayout(demBatch);
    const TBDPageLayout multi = BDPageLayout(demMulti);
    EXPECT_FALSE(one.Column2 || one.Column3 || one.TrackEditingEnabled || one.TrackPanelShown);
    EXPECT_EQ(one.InfoLogTop, 110);
    EXPECT_TRUE(batch.Column2 && batch.Column3 && batch.CuttingShown && !batch.EditionShown);
    EXPECT_EQ(batch.RunBatchWidth, 50);
    // Width 0 hides the column in batch mode; multi mode gives it 50.
    EXPECT_EQ(batch.MultiWidth, 0);
    EXPECT_EQ(batch.InfoLogTop, 256);
    EXPECT_TRUE(multi.Column2 && !multi.Column3 && !multi.CuttingShown && multi.EditionShown);
    EXPECT_EQ(multi.MultiWidth, 50);
    EXPECT_EQ(multi.TrackPanelTop, 152);
    // Gives 386. The 50 is passed in but not subtracted with this pair of flags.
    EXPECT_EQ(BDDetailColumnWidth(600, 150, 40, 50, true, false), 600 - 150 - 40 - 24);
    // The position is kept between 448 and the total width minus 426. For 1400 that is 448 to 974,
    // so 100 is raised, 1200 is lowered and 700 stays.
    EXPECT_EQ(BDSplitterPosition(100, 1400), 448);
    EXPECT_EQ(BDSplitterPosition(1200, 1400), 1400 - 426);
    EXPECT_EQ(BDSplitterPosition(700, 1400), 700);
}

TEST(BlurayPageRules, PlaylistTextsAndNames)
{
    // Declared before the playlist data, which is given its address, so it is destroyed after
    // them.
    TBD2mkv disc(QStringLiteral("/nowhere"));
    auto parser = std::make_shared<TmplsParser>(QStringLiteral("/nowhere/00042.mpls"));
    parser->ChapterCount = 2;
    // The final chapter is left out of the count when it lies near the end: 2 chapters are shown
    // as 1, with the singular text 17.
    parser->LastChapterNearEnd = true;
    // The duration counts 45000 ticks per second. The extra 450 ticks are 0.01 s, which shows that
    // the text keeps milliseconds: 00:01:01.010.
    parser->Duration = 45000 * 61 + 450; // 61.01 s
    Tmpls_Data p(&disc, QStringLiteral("/nowhere/00042.mpls"), parser);
    EXPECT_EQ(p.Number, QStringLiteral("00042"));
    EXPECT_EQ(BDPlaylistNameText(p), QStringLiteral("00042"));
    EXPECT_EQ(BDPlaylistDetailText(p), QStringLiteral("1 ") + LangComponentText(17) + QStringLiteral(" - 00:01:01.010"));
    // The playlist shares this parser, so the change shows in its next text without rebuilding it.
    // Now both chapters count, and the plural text 18 is used.
    parser->LastChapterNearEnd = false;
    EXPECT_TRUE(BDPlaylistDetailText(p).startsWith(QStringLiteral("2 ") + LangComponentText(18)));
    p.Angle = 2;
    EXPECT_EQ(BDPlaylistNameText(p), QStringLiteral("00042 (") + LangComponentText(514) + QStringLiteral(" 2)"));
    // The output name has no space before the bracket, unlike the name shown in the tree. The two
    // formats must not be merged.
    EXPECT_EQ(BDOneClickOutputName(p), QStringLiteral("00042(") + LangComponentText(514) + QStringLiteral(" 2)"));
    p.AudioDescription = QStringLiteral("AC3 xxxxx");
    const QString info = BDPlaylistInfoText(p, true);
    EXPECT_TRUE(info.startsWith(LangComponentText(559) + QStringLiteral(": ")));
    // The xxxxx in the audio description is a placeholder that must appear as text 642.
    EXPECT_TRUE(info.contains(QStringLiteral("AC3 ") + LangComponentText(642)));

    // The separators and reserved characters are dropped, not replaced, so nine letters remain.
    EXPECT_EQ(CleanBDOutputName(QStringLiteral("a\\b/c:d*e?f<g>h|i")), QStringLiteral("abcdefghi"));
    EXPECT_TRUE(IsRefusedBDPathText(QStringLiteral("file:///media/bd")));
    EXPECT_FALSE(IsRefusedBDPathText(QStringLiteral("/media/bd")));
}

TEST(BlurayPageRules, UnnamedEditionsGetTheirPosition)
{
    // One parser serves all four playlists, since edition naming depends only on the name fields
    // and the order of the list.
    TBD2mkv disc(QStringLiteral("/nowhere"));
    auto parser = std::make_shared<TmplsParser>(QStringLiteral("/nowhere/00001.mpls"));
    Tmpls_Data a(&disc, QStringLiteral("/nowhere/00001.mpls"), parser);
    Tmpls_Data b(&disc, QStringLiteral("/nowhere/00002.mpls"), parser);
    Tmpls_Data c(&disc, QStringLiteral("/nowhere/00003.mpls"), parser);
    Tmpls_Data d(&disc, QStringLiteral("/nowhere/00004.mpls"), parser);
    a.EditionName = QStringLiteral("Theatrical");
    c.EditionName = QStringLiteral("Extended");
    // Holds pointers to the locals, so the names written through the list can be read back from a
    // to d.
    const QList<Tmpls_Data *> list{&a, &b, &c, &d};
    // Only the first three count (the checked ones).
    EXPECT_EQ(BDUnnamedEditionCount(list, 3), 1);
    BDNameUnnamedEditions(list, 3);
    EXPECT_EQ(a.EditionName, QStringLiteral("Theatrical"));
    // The number is the position in the whole list, counting named editions too. b is the only
    // unnamed one among the first three, yet it gets 2, not 1.
    EXPECT_EQ(b.EditionName, LangComponentText(79) + QStringLiteral(" 2"));
    EXPECT_EQ(c.EditionName, QStringLiteral("Extended"));
    // d is unnamed as well but lies beyond the first three, so it must stay untouched.
    EXPECT_TRUE(d.EditionName.isEmpty());
    EXPECT_EQ(BDUnnamedEditionCount(list, 3), 0);
}
