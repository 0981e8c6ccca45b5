// Linking job logic that needs no tools: settings names, the main play file's name, menu
// editing rules, automatic tasks, and the chapters and tags that simple and menu medium linking
// build (the main play file is given, so nothing is muxed).
#include "common/TestSupport.h"
#include "mktools/LinkingJob.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"

#include <gtest/gtest.h>

namespace {

// Linking settings are global to the program. The fixture saves them before each test and puts
// them back afterwards, so a test may change the options freely without affecting the next one.
class LinkingLogic : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = LinkingSettings(); }
    void TearDown() override { SetLinkingSettings(m_saved); }

private:
    TLinkingSettings m_saved;
};

// A read file with editions of the given chapter names (chapters 1 s apart, ends filled), the
// edition at defaultEdition flagged default, and TITLE tags for the editions given titles.
TMKFileData *AddFile(TMatroskaLinking &job, const QString &name, const QString &uid,
                     const QList<QStringList> &editions, int defaultEdition = -1,
                     const QStringList &titles = {})
{
    // Built in memory with no file on the disk, so whatever the job would normally read from the
    // file has to be filled in here.
    auto f = std::make_unique<TMKFileData>();
    f->Name = name;
    f->Path = QStringLiteral("/media/") + name;
    f->SegmentUID = uid;
    f->DurationText = QStringLiteral("00:00:10.000000000");
    f->Chapters = std::make_unique<TMkChapters>();
    f->Tags = std::make_unique<TMkTags>();
    TTagsClass *set = f->Tags->AppendTags();
    for (int e = 0; e < editions.size(); ++e) {
        // The default of -1 for defaultEdition matches no index, so no edition is flagged as
        // default unless a test asks for it.
        TEditionEntry *ed = f->Chapters->AddEdition(e, 0, true, e == defaultEdition, false);
        for (int c = 0; c < editions[e].size(); ++c) {
            TChapterAtom *a = ed->AppendAtom();
            // Times are in nanoseconds: chapter 1 runs from 1000000000 to 2000000000, and each end
            // equals the next start, so there are no gaps.
            a->SetStart(qint64(c) * 1000000000LL);
            a->SetEnd(qint64(c + 1) * 1000000000LL);
            a->AddDisplay(0, editions[e][c], QStringLiteral("en"), ntNone, false, 0);
        }
        // The title list may be shorter than the edition list; the remaining editions then get no
        // tag.
        if (e < titles.size()) {
            TTagClass *tag = set->AppendTag();
            // The title is tied to its edition by UID and not by position, which is how it can be
            // found again for the edition.
            tag->GetTargets()->AppendTarget(utEdition, ed->EditionUID);
            TSimpleTagClass *st = tag->AppendSimpleTag();
            st->Name = QStringLiteral("TITLE");
            st->Value = titles[e];
        }
    }
    // Comes after the chapters and tags are filled, so that the file's editions are built from the
    // complete data.
    f->BuildFileEditions();
    // The job takes ownership; the returned pointer is for changing the entry and must not be
    // deleted by the caller.
    return job.Files.Append(std::move(f));
}

// Presets the main play file, so the linking functions have their target and need no tools to make
// one. The folder ends in a slash, and the segment UID reappears at the end of the configuration
// text.
void GiveMainFile(TMatroskaLinking &job)
{
    job.Folder = QStringLiteral("/media/");
    job.MainFile = std::make_unique<TMKFileData>();
    job.MainFile->Name = QStringLiteral("Main");
    job.MainFile->Path = QStringLiteral("/media/Main.mkv");
    job.MainFile->SegmentUID = QStringLiteral("00000000000000000000000000000000");
}

// Lists the top level only. In the nested form these are the outer chapters, and the original
// names have to be read one level down.
QStringList Names(const TEditionEntry *e)
{
    QStringList n;
    for (const TChapterAtom *a : e->Atoms)
        n << a->Name;
    return n;
}

// Gives the edition index of every entry in play order, which makes a whole menu edition
// comparable in one line.
QList<int> Played(const TMenuEdition *m)
{
    QList<int> l;
    for (const TMenuFile *f : m->Files)
        l << f->EditionIndex;
    return l;
}

// TITLE values of the main file's tags, in order, with the edition UID each targets.
QList<QPair<QString, QString>> Titles(const TMKFileData &main)
{
    QList<QPair<QString, QString>> t;
    // A main file without tags gives a null set and so an empty list, instead of a crash in the
    // loop.
    const TTagsClass *set = main.Tags ? main.Tags->GetTags(0) : nullptr;
    for (int i = 0; set && i < set->Count(); ++i) {
        const TTagClass *tag = set->GetTag(i);
        // EXPECT is used in this helper because the fatal ASSERT macros need a function that
        // returns void.
        EXPECT_EQ(tag->GetTargets()->TargetTypeValue, "50");
        EXPECT_EQ(tag->GetTargets()->TargetType, "MOVIE");
        EXPECT_EQ(tag->GetTargets()->GetTarget(0)->Kind, utEdition);
        EXPECT_TRUE(tag->GetSimpleTag(1)->DefaultLanguage);
        // The title is read from the second simple tag, so the order in which the job appends
        // simple tags is part of what is tested.
        t << qMakePair(tag->GetTargets()->GetTarget(0)->UID, tag->GetSimpleTag(1)->Value);
    }
    return t;
}

} // namespace

TEST_F(LinkingLogic, SettingNamesReadBack)
{
    EXPECT_EQ(MainFileNameOptionFromName("mnoAppend"), mnoAppend);
    EXPECT_EQ(MainFileNameOptionFromName("mnoSeries"), mnoSeries);
    // An unknown name falls back to a fixed option for each setting, so a damaged or foreign
    // settings text still gives a usable value. Each reader has its own fallback, checked in the
    // lines below.
    EXPECT_EQ(MainFileNameOptionFromName("mnoSomething"), mnoFix);
    EXPECT_EQ(SimpleChapOptionFromName("scoOrgChaps"), scoOrgChaps);
    EXPECT_EQ(SimpleChapOptionFromName(""), scoEditions);
    EXPECT_EQ(HardLinkingOptionFromName("hloSeriesIntroCredits"), hloSeriesIntroCredits);
    EXPECT_EQ(HardLinkingOptionFromName("full"), hloFull);
    EXPECT_EQ(ChapStructureOptionFromName("csoTopChapsOnly"), csoTopChapsOnly);
    // Names are compared with case: the lower-case spelling is unknown and gives the fallback
    // csoNestedLAV, not csoTopChapsOnly.
    EXPECT_EQ(ChapStructureOptionFromName("csotopchapsonly"), csoNestedLAV);
    EXPECT_EQ(LinkingTaskFromName("mltMediumSimple"), mltMediumSimple);
    EXPECT_EQ(LinkingTaskFromName("x"), mltHard);
    // Every listed option must survive being written as a name and read back. hloFull alone would
    // prove little, as it is also the fallback.
    for (auto v : {hloFull, hloNext, hloPrev, hloSeriesIntro, hloSeriesCredits, hloSeriesIntroCredits})
        EXPECT_EQ(HardLinkingOptionFromName(HardLinkingOptionName(v)), v);
    // An empty name cannot be used for a file, so it is replaced by "__".
    SetMainMkFileName(QString());
    EXPECT_EQ(LinkingSettings().MainMkFile_Name, "__");
}

TEST_F(LinkingLogic, MainPlayFileName)
{
    struct Case {
        TMkMainFileNameOption option;
        QString name, mask, file, expected;
    };
    const QString ep = QStringLiteral("S01E01 - First Episode.mkv");
    const Case cases[] = {
        {mnoFix, "Mainmenu", "????::???", ep, "Mainmenu"},
        {mnoAppend, "_menu", "", ep, "S01E01 - First Episode_menu"},
        {mnoSeries, "Mainmenu", "????::???", ep, "S01E00 - Mainmenu"},
        {mnoSeries, "Mainmenu", "", ep, "Mainmenu"},
        {mnoSeries, "Mainmenu", "S01E", ep, "S01EMainmenu"},
        {mnoSeries, "Mainmenu", "???:", ep, "Mainmenu"},       // "E" is no digit
        {mnoSeries, "Mainmenu", "S02", ep, "Mainmenu"},        // literal does not fit
        {mnoSeries, "Mainmenu", "??????????", "ab.mkv", "Mainmenu"}, // mask longer than the name
        {mnoFix, "", "", ep, "__"},
    };
    for (const Case &c : cases) {
        TMatroskaLinking job(mltMediumSimple);
        AddFile(job, c.file, "aa", {{"x"}});
        TLinkingSettings s;
        s.MainMkFile_NameOption = c.option;
        s.MainMkFile_NameMask = c.mask;
        // Replaces all settings at once, the name included, so it must come before
        // SetMainMkFileName or the name under test would be lost.
        SetLinkingSettings(s);
        SetMainMkFileName(c.name);
        EXPECT_EQ(job.MainFileNameFor(0), c.expected) << c.mask.toStdString() << " / " << c.name.toStdString();
    }
}

TEST_F(LinkingLogic, MenuEditingRules)
{
    TMatroskaLinking job(mltMediumMenu);
    // One file has three editions and the other a single one, so a choice such as edition 2 is
    // valid for the first and not for the second.
    AddFile(job, "a.mkv", "aa", {{"a1"}, {"a2"}, {"a3"}});
    AddFile(job, "b.mkv", "bb", {{"b1"}});
    for (const char *name : {"one", "two", "three"}) {
        job.PresetEditionName = name;
        job.AddMenuEdition(0, 0);
    }
    job.PresetEditionName.clear();
    // Without a preset name a menu edition is named after its file, less the extension.
    EXPECT_EQ(job.AddMenuEdition(1, 0)->Name, "b");
    ASSERT_EQ(job.MenuEditions.Count(), 4);

    // An empty name is refused and the old one stays.
    EXPECT_FALSE(job.RenameMenuEdition(0, QString()));
    EXPECT_EQ(job.MenuEditions.At(0)->Name, "one");

    // The default follows deletions before it and falls back to 0 when it goes itself.
    job.SetDefaultMenuEdition(2);
    // The default was on "three" at position 2; with "one" gone in front of it, the same edition
    // is now at 1.
    job.DeleteMenuEdition(0);
    EXPECT_EQ(job.DefaultEditionIndex, 1);
    // Turns the order two, three, b into two, b, three, so the default moves along to position 2.
    job.MoveMenuEdition(1, 2);
    EXPECT_EQ(job.DefaultEditionIndex, 2);
    EXPECT_EQ(job.MenuEditions.At(2)->Name, "three");
    job.DeleteMenuEdition(2);
    EXPECT_EQ(job.DefaultEditionIndex, 0);

    // The only entry stays; with more entries one can go.
    TMenuEdition *m = job.MenuEditions.At(0);
    EXPECT_FALSE(job.DeleteMenuEntry(0, 0));
    // Adds b and then a behind the existing a. Deleting entry 0 afterwards leaves b, a.
    job.AddFileToMenuEdition(0, 1);
    job.AddFileToMenuEdition(0, 0);
    EXPECT_TRUE(job.DeleteMenuEntry(0, 0));
    ASSERT_EQ(m->Count(), 2);

    // Edition 2 reaches only the entries whose file has three editions; 0 reaches all.
    job.AddFileToMenuEdition(0, 0);
    // The entries are now b, a, a. File b has one edition and keeps 0, while both entries of a go
    // to 2.
    job.SetMenuFileEditionAll(0, -1, 2);
    EXPECT_EQ(Played(m), (QList<int>{0, 2, 2}));
    // With 1 as the second argument, entry 1 keeps edition 2 and entry 2 goes to 0; the -1 used
    // above left no entry out.
    job.SetMenuFileEditionAll(0, 1, 0);
    EXPECT_EQ(Played(m), (QList<int>{0, 2, 0}));
    // Entry 0 is b.mkv, whose only edition is 0, so index 1 is refused.
    EXPECT_FALSE(job.SetMenuFileEdition(0, 0, 1));
    // The repeat count is held between 1 and 255: 0 becomes 1 and 999 becomes 255.
    job.SetMenuEditionRepeat(0, 0);
    EXPECT_EQ(m->Repeat, 1);
    job.SetMenuEditionRepeat(0, 999);
    EXPECT_EQ(m->Repeat, 255);

    // Deleting the only menu edition clears the menu.
    job.DeleteMenuEdition(0);
    job.DeleteMenuEdition(0);
    EXPECT_TRUE(job.MenuEditions.IsEmpty());
    EXPECT_EQ(job.DefaultEditionIndex, 0);
}

// The default stays with its menu edition wherever a move takes either: one moved onto the
// default's place does not become the default.
TEST_F(LinkingLogic, TheDefaultStaysWithItsMenuEditionThroughAMove)
{
    // Each row gives a move and the place where "one", the default at position 1, must end up.
    // Moving 3 to 1 turns zero, one, two, three into zero, three, one, two, so the default goes to
    // 2.
    const struct
    {
        int from, to, defaultAfter;
    } moves[] = {
        {3, 1, 2}, // onto the default's place from behind it
        {0, 1, 0}, // onto the default's place from before it
        {1, 3, 3}, // the default itself
        {2, 3, 1}, // behind it, not across it
        {3, 0, 2}, // across it to the front
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(m.from).arg(m.to).toStdString());
        TMatroskaLinking job(mltMediumMenu);
        AddFile(job, "a.mkv", "aa", {{"a1"}});
        for (const char *name : {"zero", "one", "two", "three"}) {
            job.PresetEditionName = name;
            job.AddMenuEdition(0, 0);
        }
        job.SetDefaultMenuEdition(1);
        ASSERT_TRUE(job.MoveMenuEdition(m.from, m.to));
        EXPECT_EQ(job.DefaultEditionIndex, m.defaultAfter);
        // Checks the name as well as the index: the right number alone would not show that the
        // default still refers to the same menu edition.
        EXPECT_EQ(job.MenuEditions.At(job.DefaultEditionIndex)->Name, "one");
    }
}

TEST_F(LinkingLogic, AutomaticTasks)
{
    // Each case gives the task and its arguments, then the expected menu editions by name with the
    // file edition indexes each one plays.
    struct Case {
        const char *what;
        TMenuAutoTask task;
        int fileEdition, start;
        bool descending;
        QStringList names;
        QList<QList<int>> played;
    };
    const Case cases[] = {
        {"all files, edition 2 where it exists", matEditionAllFiles, 2, 0, false, {"Preset"}, {{2, 0, 0}}},
        {"per file, default editions", matEditionPerFile, -1, 0, false, {"a", "b", "c"}, {{1}, {0}, {0}}},
        {"per file from the second", matEditionPerFile, 0, 1, false, {"b", "c"}, {{0}, {0}}},
        {"all editions descending", matEditionPerFile_AllEditions, 0, 0, true, {"a", "b", "c"}, {{2, 1, 0}, {0}, {1, 0}}},
        {"all editions ascending", matEditionPerFile_AllEditions, 1, 2, false, {"c"}, {{0, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMatroskaLinking job(mltMediumMenu);
        // Only this file gets a default edition, and it is not the first, so using the default can
        // be told apart from falling back to 0.
        AddFile(job, "a.mkv", "aa", {{"a1"}, {"a2"}, {"a3"}}, 1);
        AddFile(job, "b.mkv", "bb", {{"b1"}});
        AddFile(job, "c.mkv", "cc", {{"c1"}, {"c2"}});
        job.PresetEditionName = QStringLiteral("Preset");
        EXPECT_EQ(job.RunMenuAutoTask(c.task, c.fileEdition, c.start, c.descending), c.names.size());
        // The per-file tasks name their editions after the files, and the user's preset name must
        // still be there afterwards.
        EXPECT_EQ(job.PresetEditionName, "Preset");
        ASSERT_EQ(job.MenuEditions.Count(), c.names.size());
        for (int i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(job.MenuEditions.At(i)->Name, c.names[i]);
            EXPECT_EQ(Played(job.MenuEditions.At(i)), c.played[i]);
        }
    }
}

TEST_F(LinkingLogic, MenuLinkingEditionsTagsAndRepeats)
{
    TLinkingSettings s;
    // With top chapters only, the files' own chapters stand directly in the edition, so their
    // names can be compared without going down a level.
    s.ChapStructureOption = csoTopChapsOnly;
    s.LngIETF_Chaps_Tags = QStringLiteral("de");
    SetLinkingSettings(s);
    TMatroskaLinking job(mltMediumMenu);
    AddFile(job, "a.mkv", "aa", {{"a1", "a2"}});
    AddFile(job, "b.mkv", "bb", {{"b1"}});
    GiveMainFile(job);
    job.PresetEditionName = QStringLiteral("Play all");
    job.AddMenuEdition(0, 0);
    job.AddFileToMenuEdition(0, 1);
    // Repeats are written out as chapters: three passes over a1, a2, b1 give the nine names
    // expected below.
    job.SetMenuEditionRepeat(0, 3);
    job.PresetEditionName = QStringLiteral("Only B");
    job.AddMenuEdition(1, 0);
    // The second menu edition is made the default, so the flag cannot be right merely because the
    // first edition gets it.
    job.SetDefaultMenuEdition(1);

    ASSERT_TRUE(job.CreateMenuMediumLinking()) << job.ErrorText.toStdString();
    const TMkChapters &ch = *job.MainFile->Chapters;
    ASSERT_EQ(ch.Count(), 2);
    EXPECT_TRUE(ch.GetEdition(0)->FlagOrdered && ch.GetEdition(1)->FlagOrdered);
    EXPECT_FALSE(ch.GetEdition(0)->FlagDefault);
    EXPECT_TRUE(ch.GetEdition(1)->FlagDefault);
    EXPECT_EQ(Names(ch.GetEdition(0)), QStringList({"a1", "a2", "b1", "a1", "a2", "b1", "a1", "a2", "b1"}));
    QStringList segments;
    for (const TChapterAtom *a : ch.GetEdition(0)->Atoms)
        segments << a->SegmentUID;
    // Each chapter points to the file it came from by segment UID; this is what makes a player
    // fetch the content from that file.
    EXPECT_EQ(segments.mid(0, 3), QStringList({"aa", "aa", "bb"}));
    const auto titles = Titles(*job.MainFile);
    ASSERT_EQ(titles.size(), 2);
    // Comparing the pair proves that each title targets its own edition, not just that both titles
    // exist.
    EXPECT_EQ(titles[0], qMakePair(ch.GetEdition(0)->EditionUID, QStringLiteral("Play all")));
    EXPECT_EQ(titles[1], qMakePair(ch.GetEdition(1)->EditionUID, QStringLiteral("Only B")));
    EXPECT_EQ(job.MainFile->Tags->GetTags(0)->GetTag(0)->GetSimpleTag(1)->TagLanguageIETF, "de");
    // The main file carries no configuration (it is not even on the disk): it is added.
    EXPECT_EQ(job.ConfigAttachment.Task, matAdd);
    // The configuration is named after the main play file and placed in the same folder, with its
    // own extension.
    EXPECT_EQ(job.ConfigAttachment.FileName, "/media/Main.mmmcfg");
}

TEST_F(LinkingLogic, MenuLinkingOfOneFileNamesTheEditionsPlayed)
{
    TMatroskaLinking job(mltMediumMenu);
    // All entries will play this one file, so its name alone could not tell them apart; the
    // edition titles are given for that reason.
    AddFile(job, "movie.mkv", "aa", {{"c1", "c2"}, {"d1"}}, 0, {"Theatrical", "Director's Cut"});
    GiveMainFile(job);
    job.AddMenuEdition(0, 0);
    job.AddFileToMenuEdition(0, 0);
    // The second entry plays edition 1, so the menu edition runs c1 and c2 and then d1: three
    // outer chapters in all.
    job.SetMenuFileEdition(0, 1, 1);
    ASSERT_TRUE(job.CreateMenuMediumLinking());
    const TEditionEntry *e = job.MainFile->Chapters->GetEdition(0);
    ASSERT_EQ(e->Atoms.Count(), 3);
    EXPECT_EQ(Names(e), QStringList({"movie {Theatrical}", "movie {Theatrical}", "movie {Director's Cut}"}));
    // Nested form: the outer chapter of each later chapter is hidden and holds the original.
    EXPECT_FALSE(e->GetAtom(0)->FlagHidden);
    // The second chapter continues the entry begun by the first, so its outer chapter is hidden.
    // The third begins the next entry and is visible again.
    EXPECT_TRUE(e->GetAtom(1)->FlagHidden);
    EXPECT_FALSE(e->GetAtom(2)->FlagHidden);
    ASSERT_EQ(e->GetAtom(1)->Atoms.Count(), 1);
    EXPECT_EQ(e->GetAtom(1)->Atoms.At(0)->Name, "c2");
    EXPECT_FALSE(e->GetAtom(1)->Atoms.At(0)->FlagHidden);
    EXPECT_EQ(e->GetAtom(1)->Atoms.At(0)->SegmentUID, "aa");
}

TEST_F(LinkingLogic, MenuLinkingRefusals)
{
    TMatroskaLinking job(mltMediumMenu);
    AddFile(job, "a.mkv", "aa", {{"a1"}});
    GiveMainFile(job);
    // An empty menu is refused quietly, with no error text, and no chapters are created in the
    // main file.
    EXPECT_FALSE(job.CreateMenuMediumLinking());
    EXPECT_TRUE(job.ErrorText.isEmpty());
    EXPECT_FALSE(job.MainFile->Chapters);

    // An index naming no edition of the file (as a foreign configuration could) is refused.
    job.AddMenuEdition(0, 0)->GetFile(0)->EditionIndex = 4;
    EXPECT_FALSE(job.CreateMenuMediumLinking());
    // The index was written directly into the entry, past the check in SetMenuFileEdition, so the
    // linking step has to check it again. The message names the file concerned.
    EXPECT_TRUE(job.ErrorText.contains("a.mkv")) << job.ErrorText.toStdString();
    EXPECT_FALSE(job.MainFile->Chapters);
}

TEST_F(LinkingLogic, SimpleLinkingWithEditions)
{
    TMatroskaLinking job(mltMediumSimple);
    AddFile(job, "e1.mkv", "11", {{"Intro", "Story"}});
    AddFile(job, "e2.mkv", "22", {{"Story"}});
    // This file has no editions at all, so its part must be made from the video times set below.
    TMKFileData *bare = AddFile(job, "e3.mkv", "33", {});
    bare->VideoTimesKnown = true;
    bare->VideoStart = QStringLiteral("00:00:00.040000000");
    bare->VideoEnd = QStringLiteral("00:00:09.000000000");
    GiveMainFile(job);

    ASSERT_TRUE(job.CreateSimpleMediumLinking()) << job.ErrorText.toStdString();
    const TMkChapters &ch = *job.MainFile->Chapters;
    // One edition that plays everything, followed by one for each of the three files.
    ASSERT_EQ(ch.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ch.GetEdition(i)->FlagOrdered);
    // Edition 0 plays everything: the outer chapters carry the file name, later ones hidden.
    const TEditionEntry *all = ch.GetEdition(0);
    // One outer chapter for every original chapter: two for e1.mkv, one for e2.mkv and one for the
    // file without chapters.
    EXPECT_EQ(Names(all), QStringList({"e1.mkv", "e1.mkv", "e2.mkv", "e3.mkv"}));
    QList<bool> hidden;
    for (const TChapterAtom *a : all->Atoms)
        hidden << a->FlagHidden;
    // Only the second chapter of e1.mkv is hidden, as it is the only one that does not begin a new
    // file.
    EXPECT_EQ(hidden, (QList<bool>{false, true, false, false}));
    EXPECT_EQ(all->GetAtom(1)->Atoms.At(0)->Name, "Story");
    // The file without chapters plays its video times under its own name.
    const TChapterAtom *third = all->GetAtom(3)->Atoms.At(0);
    EXPECT_EQ(third->Name, "e3.mkv");
    EXPECT_EQ(third->StartText, "00:00:00.040000000");
    EXPECT_EQ(third->EndText, "00:00:09.000000000");
    EXPECT_EQ(third->SegmentUID, "33");
    // One edition per file with the file's own chapters.
    EXPECT_EQ(Names(ch.GetEdition(1)), QStringList({"Intro", "Story"}));
    EXPECT_EQ(ch.GetEdition(1)->GetAtom(1)->SegmentUID, "11");
    const auto titles = Titles(*job.MainFile);
    ASSERT_EQ(titles.size(), 4);
    // The edition that plays everything takes the name of the main file, while the others are
    // titled after their files.
    EXPECT_EQ(titles[0].second, "Main");
    EXPECT_EQ(titles[3], qMakePair(ch.GetEdition(3)->EditionUID, QStringLiteral("e3.mkv")));
}

TEST_F(LinkingLogic, SimpleLinkingOneChapterPerFile)
{
    TLinkingSettings s;
    // Without editions and original chapters the result is a single edition with one chapter for
    // each file.
    s.SimpleChapOption = scoNone;
    SetLinkingSettings(s);
    TMatroskaLinking job(mltMediumSimple);
    AddFile(job, "e1.mkv", "11", {{"Intro"}});
    AddFile(job, "e2.mkv", "22", {{"Story"}});
    GiveMainFile(job);
    ASSERT_TRUE(job.CreateSimpleMediumLinking());
    const TEditionEntry *e = job.MainFile->Chapters->GetEdition(0);
    ASSERT_EQ(job.MainFile->Chapters->Count(), 1);
    EXPECT_EQ(Names(e), QStringList({"e1.mkv", "e2.mkv"}));
    EXPECT_TRUE(e->GetAtom(0)->FlagHidden && e->GetAtom(1)->FlagHidden);
    EXPECT_EQ(e->GetAtom(1)->SegmentUID, "22");
    // The chapter covers the whole file: its end is the duration text set by AddFile, not the end
    // of the "Story" chapter at one second.
    EXPECT_EQ(e->GetAtom(1)->EndText, "00:00:10.000000000");
    // With a single edition there is nothing to title, so no tags are created.
    EXPECT_FALSE(job.MainFile->Tags);
}

TEST_F(LinkingLogic, ConfigurationTextKeepsRepeatedNames)
{
    TMatroskaLinking job(mltMediumMenu);
    AddFile(job, "a.mkv", "aa", {{"a1"}, {"a2"}});
    GiveMainFile(job);
    // The name has quotes and a letter outside ASCII, and it is used for both menu editions, so
    // escaping and repeated keys are tested together.
    job.PresetEditionName = QStringLiteral("Menü \"1\"");
    // The first menu edition plays edition 1 and then 0 of the same file, so the key "aa" occurs
    // twice inside it and the order of the entries matters.
    job.AddMenuEdition(0, 1);
    job.AddFileToMenuEdition(0, 0);
    job.AddMenuEdition(0, 0);
    job.SetMenuEditionRepeat(1, 2);
    job.SetDefaultMenuEdition(1);
    // Compared as text, because a parsed JSON object would merge the equal keys and hide a lost
    // entry. Indentation and key order are therefore part of the expectation.
    const QByteArray expected = R"({
  "Matroska Medium Menu Config": {
    "version": 0
  },
  "Default Edition Index": 1,
  "Menu Editions": {
    "Menü \"1\"": {
      "Repeat": 1,
      "Edition Files": {
        "aa": {
          "File Edition Index": 1
        },
        "aa": {
          "File Edition Index": 0
        }
      }
    },
    "Menü \"1\"": {
      "Repeat": 2,
      "Edition Files": {
        "aa": {
          "File Edition Index": 0
        }
      }
    }
  },
  "Main Menu File": "00000000000000000000000000000000"
})";
    EXPECT_EQ(job.MenuConfigText(), expected);
    job.ClearMenuEditions();
    // An empty menu is written as {} on one line, without a line break between the braces.
    EXPECT_TRUE(job.MenuConfigText().contains("\"Menu Editions\": {},"));
}
