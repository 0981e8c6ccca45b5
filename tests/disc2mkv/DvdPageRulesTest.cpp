// The DVD page's rules without a window: output names, shown chapter counts, the layout per
// edit mode, the tool check order, subtitle default flags and title profiles.
#include "disc2mkv/DiscTitleProfiles.h"
#include "base/Texts.h"
#include "disc2mkv/DiscPageTexts.h"
#include "disc2mkv/DvdPageRules.h"
#include "sources/IfoParser.h"

#include <gtest/gtest.h>

// The two name functions are separate steps. Cleaning drops characters, while the check only
// judges a name and changes nothing, so a cleaned name can still be refused, for example when
// nothing is left of it.
TEST(DvdPageRules, OutputNamesAreCleanedAndChecked)
{
    // The characters vanish and no substitute takes their place, so the nine letters close up.
    EXPECT_EQ(CleanDvdOutputName(QStringLiteral("a\\b/c:d*e?f<g>h|i")), QStringLiteral("abcdefghi"));
    // Control characters go the same way: the tab does not become a space.
    EXPECT_EQ(CleanDvdOutputName(QStringLiteral("Film\t1\n")), QStringLiteral("Film1"));
    struct
    {
        const char *name;
        // A hyphen counts against a name only in front, where a command line would read it as an
        // option. "a-b" passes and "-rf" does not.
        bool usable;
    } cases[] = {{"Film", true}, {"", false}, {" ", false}, {".", false}, {"..", false},
                 {"-rf", false}, {"a-b", true}, {"a/b", false}, {"x\x01", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsUsableDvdOutputName(QString::fromLatin1(c.name)), c.usable) << c.name;
    EXPECT_TRUE(IsRefusedDvdPathText(QStringLiteral("file:///media/dvd")));
    EXPECT_FALSE(IsRefusedDvdPathText(QStringLiteral("/media/dvd")));
}

// The shown count is Programs, less one when LastChapterNearEnd is set. The detail text has to use
// this count and not Programs itself.
TEST(DvdPageRules, LastChapterNearTheEndIsNotShown)
{
    TPGCTable pgc;
    pgc.Programs = 4;
    EXPECT_EQ(ShownChapterCount(pgc), 4);
    // The parser marks a last chapter that starts less than 2 s before the end (1.5 s here).
    pgc.LastChapterNearEnd = true;
    EXPECT_EQ(ShownChapterCount(pgc), 3);
    // The space after the digit pins the whole number, so a text starting with "30" would fail.
    EXPECT_TRUE(DvdItemDetailText(&pgc, 0).startsWith(QStringLiteral("3 ")));
    pgc.Programs = 2;
    EXPECT_TRUE(DvdItemDetailText(&pgc, 2).startsWith(QStringLiteral("1 ")));
    EXPECT_TRUE(DvdItemDetailText(&pgc, 2).endsWith(QStringLiteral(" 2)")));
}

TEST(DvdPageRules, LayoutPerMode)
{
    // The rows below are filled by position, so the field order here must match them. Two
    // neighbouring bools swapped by mistake would still compile.
    struct
    {
        TDiscEditMode mode;
        bool col2, col3, useMenu, edition, track;
        int trackTop, infoTop, runBatch, demuxMulti;
        bool itemButtons, cutting, vobIDs;
    } rows[] = {
        {dem1Click, false, false, false, false, false, 0, 110, 0, 0, false, false, false},
        {demBatch, true, true, true, false, true, 110, 256, 50, 0, true, true, false},
        {demMulti, true, false, false, true, true, 152, 300, 0, 50, true, false, true},
    };
    for (const auto &r : rows) {
        const TDvdPageLayout l = DvdPageLayout(r.mode);
        EXPECT_EQ(l.Column2, r.col2) << r.mode;
        EXPECT_EQ(l.Column3, r.col3) << r.mode;
        EXPECT_EQ(l.UseMenuEnabled, r.useMenu) << r.mode;
        EXPECT_EQ(l.EditionShown, r.edition) << r.mode;
        EXPECT_EQ(l.TrackPanelShown, r.track) << r.mode;
        // One-click mode hides the track panel, and its row expects 0 here.
        EXPECT_EQ(l.TrackPanelTop, r.trackTop) << r.mode;
        EXPECT_EQ(l.InfoLogTop, r.infoTop) << r.mode;
        // RunBatchWidth and MultiWidth exclude each other: batch mode has 50 and 0, multi mode 0
        // and 50, one-click mode 0 for both.
        EXPECT_EQ(l.RunBatchWidth, r.runBatch) << r.mode;
        EXPECT_EQ(l.MultiWidth, r.demuxMulti) << r.mode;
        EXPECT_EQ(l.ItemButtonsShown, r.itemButtons) << r.mode;
        EXPECT_EQ(l.CuttingShown, r.cutting) << r.mode;
        EXPECT_EQ(l.DelayVobIDsShown, r.vobIDs) << r.mode;
    }
}

TEST(DvdPageRules, ToolCheckNamesEveryMissingProgram)
{
    // A default-constructed presence counts as complete, so each step below only switches off what
    // it is about.
    TDvdToolPresence t;
    EXPECT_EQ(MissingDvdTools(t), QStringList());
    t.MkvMerge = false;
    t.PgcDemux = false;
    t.PgcDemuxMod = true; // enough for titles
    EXPECT_EQ(MissingDvdTools(t), QStringList{"mkvmerge"});
    // PgcDemux is reported only once both of its forms are gone, and then as a single entry.
    t.PgcDemuxMod = false;
    EXPECT_EQ(MissingDvdTools(t), QStringList({"mkvmerge", "PgcDemux"}));
    // Java and Jar matter only while this flag is set. The list comparison also fixes the order of
    // the names, not just their presence.
    t.BDSup2SubJar = true;
    t.Java = false;
    t.Jar = false;
    EXPECT_EQ(MissingDvdTools(t), QStringList({"mkvmerge", "PgcDemux", "java", "BDS2Sjar"}));
    // Starting afresh also takes BDSup2SubJar back to its default, which makes the missing java
    // irrelevant.
    t = TDvdToolPresence();
    t.Java = false; // the native form needs no java
    EXPECT_EQ(MissingDvdTools(t), QStringList());
}

// Each missing program with the settings field of its folder and its use, in the program's
// language.
TEST(DvdPageRules, MissingToolsTextNamesFieldAndUse)
{
    SetLanguage(QStringLiteral("eng_def"));
    const QString text = MissingToolsText({"mkvmerge", "PgcDemux", "BDS2Sjar"});
    const QStringList blocks = text.split(QStringLiteral("\n\n"));
    // Stops the test before blocks[2] is read from a shorter list. It also proves that no blank
    // line trails the last block, since that would split off a fourth one.
    ASSERT_EQ(blocks.size(), 3) << text.toStdString();
    // Built from the language texts at run time, so it follows the language set above. It has to
    // be read before the switch to German.
    const QString where = LangComponentText(336) + " > " + LangComponentText(337) + " > ";
    // The key passed in is not the name shown: "mkvmerge" appears as MKVToolNix and "BDS2Sjar" as
    // BDSup2Sub.
    EXPECT_TRUE(blocks[0].startsWith("MKVToolNix: ")) << blocks[0].toStdString();
    EXPECT_TRUE(blocks[0].endsWith(where + "MKVToolNix")) << blocks[0].toStdString();
    EXPECT_TRUE(blocks[1].startsWith("PgcDemux(Mod): demuxes the titles and menus of a DVD\n"));
    EXPECT_TRUE(blocks[1].endsWith(where + "PgcDemux(Mod)"));
    EXPECT_TRUE(blocks[2].endsWith(where + "BDSup2Sub"));
    SetLanguage(QStringLiteral("ger_def"));
    EXPECT_TRUE(MissingToolsText({"PgcDemux"}).startsWith(QString::fromUtf8("PgcDemux(Mod): demuxt die Titel und Menüs einer DVD")));
    // The language outlives this test, so it is set back for those that run later.
    SetLanguage(QStringLiteral("eng_def"));
}

namespace {
// video, audio (selected), audio (not selected), subtitle (selected), subtitle
void MakeTracks(TTitle_Data &t)
{
    // The tests address these tracks by index: 0 video, 1 English audio, 2 German audio, 3 French
    // and 4 Italian subtitle. Changing the order here breaks them.
    t.Tracks.Append(std::make_unique<TDataVideo>());
    auto a1 = std::make_unique<TDataAudio>();
    a1->Selected = true;
    a1->LanguageCode = QStringLiteral("en");
    a1->Delay = QStringLiteral("-40");
    t.Tracks.Append(std::move(a1));
    auto a2 = std::make_unique<TDataAudio>();
    a2->LanguageCode = QStringLiteral("de");
    t.Tracks.Append(std::move(a2));
    auto s1 = std::make_unique<TDataSubPic>();
    s1->Selected = true;
    s1->LanguageCode = QStringLiteral("fr");
    s1->DefaultFlag = 1;
    s1->Forced = true;
    t.Tracks.Append(std::move(s1));
    auto s2 = std::make_unique<TDataSubPic>();
    // Selected like the French one, so a profile of this title takes in both subtitles.
    s2->Selected = true;
    s2->LanguageCode = QStringLiteral("it");
    s2->LanguageName = QStringLiteral("Italian");
    t.Tracks.Append(std::move(s2));
}
// The cast is unchecked: the index must be that of a subtitle, which is 3 or 4 after MakeTracks.
TDataSubPic *Sub(TTitle_Data &t, int i) { return static_cast<TDataSubPic *>(t.GetTrack(i)); }
} // namespace

TEST(DvdPageRules, DefaultSubtitleClearsThePreviousAndNamesTheTrack)
{
    TTitle_Data t;
    MakeTracks(t);
    SetSubtitleDefault(t.Tracks, Sub(t, 4), 1, QStringLiteral("Default subs"));
    // The French track starts with flag 1 and falls to 0 (off), not to 2 (undetermined).
    EXPECT_EQ(Sub(t, 3)->DefaultFlag, 0);
    EXPECT_EQ(Sub(t, 4)->DefaultFlag, 1);
    EXPECT_EQ(Sub(t, 4)->TrackName, QStringLiteral("Default subs"));
    // A named track keeps its name; no auto name set leaves it unnamed.
    Sub(t, 3)->TrackName = QStringLiteral("Mine");
    SetSubtitleDefault(t.Tracks, Sub(t, 3), 1, QStringLiteral("Default subs"));
    EXPECT_EQ(Sub(t, 3)->TrackName, QStringLiteral("Mine"));
    EXPECT_EQ(Sub(t, 4)->DefaultFlag, 0);
    // Undetermined and off change no other track.
    SetSubtitleDefault(t.Tracks, Sub(t, 4), 2, QString());
    EXPECT_EQ(Sub(t, 3)->DefaultFlag, 1);
}

TEST(DvdPageRules, EmptySubtitleGoesBeforeTheFirstSubtitle)
{
    TTitle_Data t;
    MakeTracks(t);
    // True asks for the place of the first subtitle, false for the end of the list. Without any
    // subtitle, true gives the end as well, as noSubs shows with 1.
    EXPECT_EQ(SubtitleInsertPosition(t.Tracks, true), 3);
    EXPECT_EQ(SubtitleInsertPosition(t.Tracks, false), 5);
    TTitle_Data noSubs;
    noSubs.Tracks.Append(std::make_unique<TDataVideo>());
    EXPECT_EQ(SubtitleInsertPosition(noSubs.Tracks, true), 1);
    EXPECT_EQ(SubtitleFileDescription(QStringLiteral("a.SRT")), QStringLiteral("Subtitle Ripper-srt"));
    EXPECT_EQ(SubtitleFileDescription(QStringLiteral("a.idx")), QStringLiteral("VobSub-idx"));
    EXPECT_EQ(SubtitleFileDescription(QStringLiteral("a.txt")), QString());
}

TEST(DvdPageRules, ProfileFromATitleAppliesToIt)
{
    TTitle_Data t;
    MakeTracks(t);
    t.GetTrack(1)->TrackName = QStringLiteral("Main");
    const auto profile = BuildDvdTitleProfile(t, true);
    ASSERT_EQ(profile->Count(), 4); // video, selected audio, two selected subtitles
    // Profile indexes skip the unselected German audio: entry 2 is the title's track 3, and entry
    // 3 its track 4.
    EXPECT_EQ(profile->GetTrack(1)->Delay, QStringLiteral("-40"));
    EXPECT_TRUE(profile->GetTrack(2)->Forced);
    EXPECT_EQ(profile->GetTrack(2)->Default, 1);
    // MakeTracks sets no default flag on the Italian track. The profile holds 255 for it, and
    // applying the profile turns that into 2 on the track.
    EXPECT_EQ(profile->GetTrack(3)->Default, 255);
    // Cleared so that only the profile can bring the name back.
    t.GetTrack(1)->TrackName.clear();
    EXPECT_TRUE(ApplyDvdTitleProfile(t, *profile));
    EXPECT_EQ(t.GetTrack(1)->TrackName, QStringLiteral("Main"));
    EXPECT_EQ(Sub(t, 4)->DefaultFlag, 2);
}

TEST(DvdPageRules, ProfileThatDoesNotFitChangesOnlyWhatItReached)
{
    TTitle_Data t;
    MakeTracks(t);
    TTitleProfile p;
    p.AddTrack(0, QStringLiteral("Video"), QStringLiteral("ja"));
    p.AddTrack(2, QStringLiteral("Subs"), QStringLiteral("es"));
    // Entries meet the selected tracks in order. The first fits the video, the second meets the
    // English audio and does not fit, so the call fails. It does not search on for the subtitle at
    // index 3, and the change to the video is not undone.
    EXPECT_FALSE(ApplyDvdTitleProfile(t, p));
    EXPECT_EQ(t.GetTrack(0)->TrackName, QStringLiteral("Video"));
    EXPECT_EQ(t.GetTrack(0)->LanguageCode, QStringLiteral("ja"));
    EXPECT_EQ(t.GetTrack(1)->LanguageCode, QStringLiteral("en"));
    EXPECT_EQ(Sub(t, 3)->LanguageCode, QStringLiteral("fr"));
    // More profile tracks than the title has selected tracks.
    TTitle_Data small;
    small.Tracks.Append(std::make_unique<TDataVideo>());
    EXPECT_FALSE(ApplyDvdTitleProfile(small, p));
}

TEST(DvdPageRules, DragRulesPerModeAndDropRows)
{
    // What may be dragged: mode, track or title, row, multi demux done.
    struct Drag {
        TDiscEditMode mode;
        bool track, title;
        int row;
        bool demuxed, allowed;
    };
    // In multi mode the demuxing swaps what can move: titles before it, tracks after it. Row 0 is
    // barred for tracks because the video sits there, but not for titles.
    const Drag drags[] = {
        {dem1Click, true, false, 2, false, false}, {demBatch, true, false, 0, false, false},
        {demBatch, true, false, 1, false, true},   {demBatch, false, true, 1, false, false},
        {demMulti, false, true, 0, false, true},   {demMulti, false, true, 0, true, false},
        {demMulti, true, false, 2, true, true},    {demMulti, true, false, 0, true, false},
    };
    for (const Drag &d : drags)
        EXPECT_EQ(DvdCanDrag(d.mode, d.track, d.title, d.row, d.demuxed), d.allowed)
            << d.mode << d.track << d.row << d.demuxed;

    using P = TDvdDropPos;
    struct Drop {
        bool track;
        int from, target;
        P pos;
        // The index after the move, or -1 when nothing moves. Track 1 dropped below row 3 aims at
        // slot 4, but its own removal shifts the rest up by one, which gives 3.
        int to;
    };
    const Drop drops[] = {
        {true, 3, 0, P::On, 1},      // on the video: right after it
        {true, 3, 0, P::Above, 1},   // never before the video
        {true, 1, 0, P::On, -1},     // the second on the first changes nothing
        {true, 0, 2, P::Below, -1},  // the video stays
        {true, 1, 2, P::Above, -1},  // above the next sibling
        {true, 2, 1, P::Below, -1},  // below the previous sibling
        {true, 1, 3, P::Below, 3},   {true, 3, 1, P::Above, 1}, {true, 1, 3, P::On, 3},
        {false, 0, 1, P::On, 1},     {false, 2, 0, P::Above, 0}, {false, 1, 1, P::On, -1},
        {false, 0, 1, P::Nowhere, -1},
    };
    for (const Drop &d : drops)
        EXPECT_EQ(DvdDropIndex(d.track, d.from, d.target, d.pos), d.to)
            << d.track << " " << d.from << " " << d.target << " " << int(d.pos);
}

TEST(DvdPageRules, ATrackHeldByManyTitlesOutlivesEachOfThem)
{
    // An added subtitle in multi-title mode: the main title and an appended one hold it.
    auto shared = std::make_shared<TDataSubPic>();
    shared->TrackName = QStringLiteral("added");
    std::weak_ptr<TDataTrack> watch = shared;
    auto other = std::make_unique<TTitle_Data>();
    {
        // Lives only in this block, so its end destroys the main title while the other one still
        // holds the track.
        TTitle_Data main;
        main.Tracks.Append(std::make_unique<TDataVideo>());
        other->Tracks.Append(std::make_unique<TDataVideo>());
        main.Tracks.Insert(1, shared);
        other->Tracks.Insert(1, shared);
        // The test gives up its own share. Otherwise that would keep the track alive and the last
        // check could not succeed.
        shared.reset();
        EXPECT_EQ(main.GetTrack(1), other->GetTrack(1));
    }
    // Must stop the test on failure, as the next line would otherwise read a destroyed track.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(other->GetTrack(1)->TrackName, QStringLiteral("added"));
    other.reset();
    // With the last title gone nothing owns the track any more, so it was freed and not leaked.
    EXPECT_TRUE(watch.expired());
}
