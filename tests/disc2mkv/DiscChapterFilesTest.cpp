// Chapters and tags of disc titles and playlists: the edition of one title, the further editions
// of the multi-title output laid onto the joined VobIDs or clips, the segment edition, the TITLE
// tags, and writers that say so when their file cannot be written.
#include "DiscJobFilesSupport.h"
#include "common/TestSupport.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTagsXml.h"

using namespace jobfix;

namespace {

using testtimes::S;
// Durations and marks of playlists and clips are set in these units, while the expected chapters
// are written in units of S, so 30 * kTicks going in has to come out as 30 * S.
constexpr qint32 kTicks = 45000;      // ticks per second

class DiscChapterFiles : public JobFilesTest
{
};

// A flat copy of the atom fields the tests look at, so that a whole edition can be compared with a
// literal list in one EXPECT_EQ. Start and End are taken over from the atom without conversion.
struct Chap
{
    qint64 Start;
    qint64 End;
    bool Hidden;
    QString Name; // the displays' strings joined by "|"
};

// QList compares its elements with this operator, so a difference in any of the four fields makes
// the whole list differ.
bool operator==(const Chap &a, const Chap &b)
{
    return a.Start == b.Start && a.End == b.End && a.Hidden == b.Hidden && a.Name == b.Name;
}

// GoogleTest finds this through the namespace of Chap and uses it for the elements of a list too.
// Without it a failed comparison would show raw bytes.
void PrintTo(const Chap &c, std::ostream *os)
{
    *os << "{" << c.Start << ", " << c.End << (c.Hidden ? ", hidden, " : ", ") << c.Name.toStdString() << "}";
}

// Flattens the atoms of an edition in their order. A null edition gives an empty list, so a
// missing edition shows up as a failed comparison with the expected chapters and not as a crash.
QList<Chap> Chapters(const TEditionEntry *e)
{
    QList<Chap> list;
    if (!e)
        return list;
    // A chapter without displays ends up with an empty name, the same as one whose only display is
    // empty. The expected "" of nameless chapters therefore covers both.
    for (const TChapterAtom *a : e->Atoms) {
        QStringList names;
        for (const TChapterDisplay *d : a->Displays)
            names << d->ChapterString;
        list.append({a->Start, a->End, a->FlagHidden, names.join('|')});
    }
    return list;
}

// Fills the parts of a program chain that the tests vary. Starts and duration are in the same
// unit, and the duration closes the last chapter because the starts hold no end mark.
void SetChain(TPGCTable &pgc, QList<qint64> starts, qint64 duration, bool lastNearEnd)
{
    // The count has to be taken before the list is moved away in the next step, or it would be
    // read from an emptied list. It is stored in eight bits, so it fits up to 255 programs.
    pgc.Programs = quint8(starts.size());
    pgc.ChapterStarts = std::move(starts);
    pgc.PlaybackTime = duration;
    pgc.LastChapterNearEnd = lastNearEnd;
}

} // namespace

// Each case goes through the writer once and is checked twice: first the tree left in
// title.Chapters, then the same chapters loaded back from chapters.xml.
TEST_F(DiscChapterFiles, DvdTitleEdition)
{
    struct Case {
        const char *what;
        QList<qint64> starts;
        qint64 duration;
        bool lastNearEnd;
        QList<Chap> expected;
    };
    // When a last start is dropped, the chapter before it takes over the end of the title: starts
    // 0, 10, 20, 30, 39 with a duration of 40 give four chapters, the last from 30 to 40. With the
    // single start 0 dropped nothing is left, and one hidden chapter spans 0 to 7.
    const Case cases[] = {
        {"last program 1 s before the end is dropped", {0, 10 * S, 20 * S, 30 * S, 39 * S}, 40 * S, true,
         {{0, 10 * S, false, "Kapitel 1"}, {10 * S, 20 * S, false, "Kapitel 2"}, {20 * S, 30 * S, false, "Kapitel 3"},
          {30 * S, 40 * S, false, "Kapitel 4"}}},
        {"every program kept", {0, 5 * S, 9 * S}, 12 * S, false,
         {{0, 5 * S, false, "Kapitel 1"}, {5 * S, 9 * S, false, "Kapitel 2"}, {9 * S, 12 * S, false, "Kapitel 3"}}},
        {"no chapter left: one hidden chapter without name", {0}, 7 * S, true, {{0, 7 * S, true, ""}}},
    };
    // The check for ChapLanguageIETF near the end of the loop looks for this language.
    Disc([](TDisc2mkvSettings &s) { s.LngIETF_Chaps_Tags = "de"; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TDVD2mkv dvd{QString()};
        TPGCTable pgc;
        SetChain(pgc, c.starts, c.duration, c.lastNearEnd);
        TTitle_Data title;
        // The title holds a plain pointer to the chain. The chain is declared before the title and
        // so outlives it.
        title.ProgramChain = &pgc;
        // XML forbids two hyphens in a row inside a comment. The name is chosen to hold such a
        // pair, and the file check below expects it as two underscores.
        title.OutputName = "Movie -- cut";
        title.WorkFolder = testsupport::makeTempDir(QStringLiteral("chaps"));
        ASSERT_TRUE(dvd.WriteTitleChapters(&title, "Kapitel")) << dvd.ErrorText.toStdString();
        // The following lines go through this pointer, so a missing tree has to end the test here.
        ASSERT_TRUE(title.Chapters);
        ASSERT_EQ(title.Chapters->Count(), 1);
        const TEditionEntry *e = title.Chapters->GetEdition(0);
        EXPECT_TRUE(e->FlagOrdered);
        EXPECT_FALSE(e->FlagDefault || e->FlagHidden);
        EXPECT_EQ(e->Duration, c.duration);
        EXPECT_EQ(Chapters(e), c.expected);

        // The file holds what the tree holds, the output name as the edition's comment.
        TMkChapters back;
        QString error;
        LoadChaptersXml(back, error, title.WorkFolder + "/chapters.xml", false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(Chapters(back.GetEdition(0)), c.expected);
        const QString text = QString::fromUtf8(testsupport::readFile(title.WorkFolder + "/chapters.xml"));
        // Both forms are accepted because blanks around the comment text carry no meaning here.
        // The replaced hyphens are what counts.
        EXPECT_TRUE(text.contains("<!--Movie __ cut-->") || text.contains("<!-- Movie __ cut -->")) << text.toStdString();
        // The hidden chapter has no name, so that case has no name language to look for.
        if (!c.expected.first().Hidden)
            EXPECT_TRUE(text.contains("<ChapLanguageIETF>de</ChapLanguageIETF>")) << text.toStdString();
    }
}

// The same playlist is written twice, first without marks and then with them. The second write has
// to bring new chapters in place of the first hidden one.
TEST_F(DiscChapterFiles, BlurayPlaylistEdition)
{
    TBD2mkv bd{QString()};
    // The test keeps its own reference to the parser the playlist uses. What is set on it after
    // the playlist was built is therefore seen by the next WriteTitleChapters.
    auto parser = std::make_shared<TmplsParser>(QString());
    Tmpls_Data p(&bd, "/bd/BDMV/PLAYLIST/00800.mpls", parser);
    p.OutputName = "Film";
    p.WorkFolder = testsupport::makeTempDir(QStringLiteral("bdchaps"));

    // Without marks the whole playlist is one hidden chapter.
    parser->Duration = 90 * kTicks;
    ASSERT_TRUE(bd.WriteTitleChapters(&p, "Chapter")) << bd.ErrorText.toStdString();
    EXPECT_EQ(Chapters(p.Chapters->GetEdition(0)), QList<Chap>({{0, 90 * S, true, ""}}));
    EXPECT_EQ(p.Chapters->GetEdition(0)->Comment, "Film");

    // Names of the disc's name files come first, a chapter without any gets its number; the
    // mark right before the end is dropped.
    parser->Chapters = {{0, "00001.m2ts"}, {30 * kTicks, "00001.m2ts"}, {60 * kTicks, "00002.m2ts"}, {89 * kTicks, "00002.m2ts"}};
    // The count is a field of its own beside the list and is set by hand, so it has to be changed
    // together with the marks.
    parser->ChapterCount = 4;
    // The mark at 89 s of 90 s goes away, which leaves three chapters. The third then runs from 60
    // s to the end at 90 s.
    parser->LastChapterNearEnd = true;
    parser->ChapterNames = std::make_unique<Ttnmt_Parser>();
    // Names are matched to chapters by position within each language. Chapter 1 has one in both
    // languages and gets two displays, chapter 2 has only the English one, and chapter 3 has none
    // and falls back to "Chapter 3".
    parser->ChapterNames->Languages = {{"en", {"Opening", "Chase"}}, {"fr", {"Ouverture"}}};
    ASSERT_TRUE(bd.WriteTitleChapters(&p, "Chapter"));
    EXPECT_EQ(Chapters(p.Chapters->GetEdition(0)),
              QList<Chap>({{0, 30 * S, false, "Opening|Ouverture"}, {30 * S, 60 * S, false, "Chase"},
                           {60 * S, 90 * S, false, "Chapter 3"}}));
}

// Two titles share one joined output. The main title plays it from the start, while the other
// title skips parts of it, so its chapters have to be moved and split at VobID borders.
TEST_F(DiscChapterFiles, MultiTitleEditionsAndTags)
{
    Disc([](TDisc2mkvSettings &s) {
        s.Make_SegInfoEdition = true;
        s.LngIETF_Chaps_Tags = "en";
    });
    TDVD2mkv dvd{QString()};
    TIFO_Data ifo{QString()};
    TPGCTable mainChain, otherChain;
    SetChain(mainChain, {0, 15 * S}, 30 * S, false);
    // The other title plays VobID 1 (shared), 3 and 4; VobID 9 is not in the joined output.
    SetChain(otherChain, {0, 5 * S, 15 * S}, 30 * S, false);
    // The titles keep pointers to these two lists, so they have to live as long as the titles are
    // used.
    const QStringList mainVobs{"1", "2"};
    const QStringList otherVobs{"1", "9", "3", "4"};
    struct Entry {
        const char *vob;
        qint64 start, duration;
    };
    // The joined output runs 0 to 10 s for VobID 1, 10 to 30 for 2, 30 to 38 for 3 and 38 to 50
    // for 4. The other title plays 10 + 8 + 12 s of it, which is exactly its duration of 30 s, so
    // the absent VobID 9 adds no time.
    for (const Entry &e : {Entry{"1", 0, 10 * S}, Entry{"2", 10 * S, 20 * S}, Entry{"3", 30 * S, 8 * S},
                           Entry{"4", 38 * S, 12 * S}}) {
        auto v = std::make_unique<TDataVobID>();
        v->VobID = e.vob;
        v->Start = e.start;
        v->Duration = e.duration;
        v->End = e.start + e.duration;
        ifo.VobIDs.Append(std::move(v));
    }
    // The list takes ownership and hands back a plain pointer, which stays usable as long as ifo
    // holds the title.
    TTitle_Data *main = ifo.Titles.Append(std::make_unique<TTitle_Data>());
    main->ProgramChain = &mainChain;
    main->VobIDList = &mainVobs;
    main->EditionName = "Theatrical";
    main->OutputName = "Movie";
    main->WorkFolder = testsupport::makeTempDir(QStringLiteral("multi"));
    TTitle_Data *other = ifo.Titles.Append(std::make_unique<TTitle_Data>());
    other->ProgramChain = &otherChain;
    other->VobIDList = &otherVobs;
    // The chapter tree and the written files belong to this title: the results below are read from
    // its Chapters and its WorkFolder.
    ifo.MainTitle = main;
    // The order given here is the order of the editions, and the tags further down follow it as
    // well.
    ifo.SelectedTitles = {main, other};

    ASSERT_TRUE(dvd.WriteTitleChapters(&ifo, "Chapter", "hidden chapter")) << dvd.ErrorText.toStdString();
    const TMkChapters &tree = *main->Chapters;
    EXPECT_EQ(tree.FileComment, "Movie");
    // One edition per selected title, plus the segment edition switched on at the top of the test.
    ASSERT_EQ(tree.Count(), 3);
    EXPECT_EQ(tree.GetEdition(0)->Comment, "Theatrical");
    // VobIDs 1 and 2 lie next to each other at the start of the output, so chapter 1 passes the
    // border at 10 s unsplit and the names carry no VobID.
    EXPECT_EQ(Chapters(tree.GetEdition(0)),
              QList<Chap>({{0, 15 * S, false, "Chapter 1"}, {15 * S, 30 * S, false, "Chapter 2"}}));
    // Chapter 2 runs from VobID 1 into VobID 3: it ends with VobID 1, a hidden chapter covers its
    // rest; chapter 3 runs on into VobID 4 the same way.
    const TEditionEntry *second = tree.GetEdition(1);
    EXPECT_TRUE(second->FlagOrdered && !second->FlagHidden);
    EXPECT_EQ(second->Duration, 30 * S);
    // In the title's own time chapter 2 runs from 5 to 15 s. VobID 1 ends at 10, so 5 s are left
    // over and land at 30 to 35 s in VobID 3. Chapter 3 then takes the remaining 3 s of VobID 3
    // and its other 12 s become 38 to 50 s. The pieces add up to 30 s, the duration of the
    // edition.
    EXPECT_EQ(Chapters(second), QList<Chap>({{0, 5 * S, false, "Chapter 1 (VobID: 1)"},
                                             {5 * S, 10 * S, false, "Chapter 2 (VobID: 1)"},
                                             {30 * S, 35 * S, true, "hidden chapter 1 (VobID: 3)"},
                                             {35 * S, 38 * S, false, "Chapter 3 (VobID: 3)"},
                                             {38 * S, 50 * S, true, "hidden chapter 2 (VobID: 4)"}}));
    // One chapter per VobID of the joined output, including VobID 2, which the other title does
    // not play.
    const TEditionEntry *segments = tree.GetEdition(2);
    EXPECT_TRUE(segments->FlagOrdered && segments->FlagHidden);
    EXPECT_EQ(Chapters(segments), QList<Chap>({{0, 10 * S, false, ""}, {10 * S, 30 * S, false, ""},
                                               {30 * S, 38 * S, false, ""}, {38 * S, 50 * S, false, ""}}));

    // One TITLE per selected title, aimed at its edition; a title without edition name gives an
    // empty one.
    ASSERT_TRUE(dvd.WriteTitleTags(&ifo)) << dvd.ErrorText.toStdString();
    TMkTags back;
    QString error;
    LoadTagsXml(&back, error, main->WorkFolder + "/tags.xml", false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(back.Count(), 1);
    const TTagsClass *set = back.GetTags(0);
    ASSERT_EQ(set->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TTagClass *tag = set->GetTag(i);
        EXPECT_EQ(tag->GetTargets()->TargetTypeValue, "50");
        EXPECT_EQ(tag->GetTargets()->TargetType, "MOVIE");
        ASSERT_EQ(tag->GetTargets()->Count(), 1);
        EXPECT_EQ(tag->GetTargets()->GetTarget(0)->Kind, utEdition);
        // The tag finds its edition by UID alone. The tags therefore have to be written after the
        // chapters, and from the same tree.
        EXPECT_EQ(tag->GetTargets()->GetTarget(0)->UID, tree.GetEdition(i)->EditionUID);
        ASSERT_EQ(tag->SimpleTagCount(), 1);
        // Simple tags are counted from 1 here, while GetTag and GetTarget count from 0.
        const TSimpleTagClass *title = tag->GetSimpleTag(1);
        EXPECT_EQ(title->Name, "TITLE");
        EXPECT_EQ(title->TagLanguageIETF, "en");
        EXPECT_TRUE(title->DefaultLanguage);
        EXPECT_EQ(title->Value, i == 0 ? "Theatrical" : "");
    }

    // One selected title: its edition and the segment edition only.
    ifo.SelectedTitles = {main};
    // Writing again has to drop the edition of the title that is no longer selected. The result is
    // read through main->Chapters because the reference tree was bound before this call.
    ASSERT_TRUE(dvd.WriteTitleChapters(&ifo, "Chapter", "hidden chapter"));
    ASSERT_EQ(main->Chapters->Count(), 2);
    EXPECT_TRUE(main->Chapters->GetEdition(1)->FlagHidden);
}

// The Blu-ray counterpart of the joined VobIDs: clips take their place, times are in ticks, and
// the names of the name files join the generated ones.
TEST_F(DiscChapterFiles, MultiPlaylistEditionsOnTheJoinedClips)
{
    Bluray(demMulti);
    TBD2mkv bd{QString()};
    auto mainParser = std::make_shared<TmplsParser>(QString());
    mainParser->Duration = 30 * kTicks;
    mainParser->Chapters = {{0, "00001.m2ts"}};
    mainParser->ChapterCount = 1;
    auto otherParser = std::make_shared<TmplsParser>(QString());
    otherParser->Duration = 20 * kTicks;
    // The second mark lies 14 s into the playlist. Clip 00001 covers the first 10 s, so the mark
    // falls 4 s into clip 00003, which is 34 s in the joined output.
    otherParser->Chapters = {{0, "00001.m2ts"}, {14 * kTicks, "00003.m2ts"}};
    otherParser->ChapterCount = 2;
    otherParser->ChapterNames = std::make_unique<Ttnmt_Parser>();
    otherParser->ChapterNames->Languages = {{"de", {"Anfang", "Ende"}}};
    Tmpls_Data *main = bd.Playlists.Append(std::make_unique<Tmpls_Data>(&bd, "/p/00001.mpls", mainParser));
    Tmpls_Data *other = bd.Playlists.Append(std::make_unique<Tmpls_Data>(&bd, "/p/00002.mpls", otherParser));
    main->EditionName = "Main";
    main->WorkFolder = testsupport::makeTempDir(QStringLiteral("bdmulti"));
    // This playlist leaves out clip 00002, so its second clip does not follow the first in the
    // joined output.
    other->ClipList = {"00001", "00003"};
    other->EditionName = "Other";
    bd.SelectedPlaylists = {main, other};
    // Start and length in seconds. The clips fill 0 to 10, 10 to 30 and 30 to 40 s of the joined
    // output without gaps.
    for (auto [clip, start, duration] : {std::tuple{"00001", 0, 10}, std::tuple{"00002", 10, 20},
                                         std::tuple{"00003", 30, 10}}) {
        auto e = std::make_unique<Tm2ts_Data>();
        e->ClipName = clip;
        e->Start = start * kTicks;
        e->Duration = duration * kTicks;
        e->End = e->Start + e->Duration;
        bd.ClipEntries.Append(std::move(e));
    }

    ASSERT_TRUE(bd.WriteTitleChapters(main, "Chapter", "hidden chapter")) << bd.ErrorText.toStdString();
    // One edition per selected playlist and no segment edition.
    ASSERT_EQ(main->Chapters->Count(), 2);
    EXPECT_EQ(main->Chapters->GetEdition(0)->Comment, "Main");
    EXPECT_EQ(main->Chapters->GetEdition(1)->Comment, "Other");
    // Chapter 1 (0..14 s of its own time) fills clip 00001 and 4 s of 00003; the names of the
    // name files come before the clip name.
    EXPECT_EQ(Chapters(main->Chapters->GetEdition(1)),
              QList<Chap>({{0, 10 * S, false, "Anfang|Chapter 1 (m2ts: 00001)"},
                           {30 * S, 34 * S, true, "hidden chapter 1 (m2ts: 00003)"},
                           {34 * S, 40 * S, false, "Ende|Chapter 2 (m2ts: 00003)"}}));

    // The call takes no playlist and works from bd.SelectedPlaylists. The tags end up at the first
    // of them, one for each selected playlist.
    ASSERT_TRUE(bd.WriteTitleTags()) << bd.ErrorText.toStdString();
    EXPECT_EQ(main->Tags->GetTags(0)->Count(), 2);
}

// Runs four writers against a folder that does not exist. Each has to return false and name the
// path in ErrorText.
TEST_F(DiscChapterFiles, WritersReportAFileThatCannotBeWritten)
{
    Dvd(false, dem1Click);
    // The temporary folder exists but the folders below it do not, so opening a file there fails
    // whatever the rights of the user are.
    const QString missing = testsupport::makeTempDir(QStringLiteral("gone")) + "/no/such/folder";
    TDVD2mkv dvd{QString()};
    TPGCTable pgc;
    SetChain(pgc, {0}, 5 * S, false);
    TTitle_Data title;
    title.ProgramChain = &pgc;
    title.WorkFolder = missing;
    title.Name = "kTicks";
    AddVideo(title.Tracks, "/d/v.m2v");

    struct Case {
        const char *what;
        std::function<bool()> write;
    };
    TIFO_Data ifo{QString()};
    ifo.MainTitle = &title;
    ifo.SelectedTitles = {&title};
    // The chapters go first on purpose. Their file fails but the tree stays in title.Chapters, and
    // only with that tree do the tags get as far as failing at their own file.
    const Case cases[] = {
        {"chapters", [&] { return dvd.WriteTitleChapters(&title, "Chapter"); }},
        {"tags", [&] { return dvd.WriteTitleTags(&ifo); }},
        {"options", [&] { return dvd.WriteMkvMergeOptions(&title, "en", false); }},
        {"job", [&] { return dvd.WriteMtxCfg(&title); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each writer, so that the message of an earlier one cannot satisfy the check.
        dvd.ErrorText.clear();
        EXPECT_FALSE(c.write());
        EXPECT_TRUE(dvd.ErrorText.contains(missing)) << dvd.ErrorText.toStdString();
    }
    EXPECT_TRUE(title.Chapters) << "the tree is kept for the editors even when the file failed";

    // Tags need the chapters to aim at.
    TTitle_Data bare;
    // A title that never had chapters written. SelectedTitles still holds the other title with its
    // tree, yet the call has to fail because the main title has none.
    ifo.MainTitle = &bare;
    EXPECT_FALSE(dvd.WriteTitleTags(&ifo));
    EXPECT_FALSE(dvd.ErrorText.isEmpty());
}
