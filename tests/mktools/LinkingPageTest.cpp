// The linking page's rules without its window: what a start reads, where a dragged node lands,
// the texts of its trees and status line, and section "Matroska_Menu" as the settings file sees
// it.
#include "base/Texts.h"
#include "mktools/LinkingPage.h"
#include "settings/SettingsKeysInterface.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkingPage, StartReadsWhatTheSourceHolds)
{
    struct Case
    {
        TMKLinkingTask mode;
        bool fileList;
        int files;
        const char *folder;
        TLinkingStartKind expected;
    };
    const Case cases[] = {
        {mltMediumMenu, false, 0, "", lskNothing},        // empty folder
        {mltHard, true, 0, "/media", lskNothing},         // empty list, folder ignored
        {mltHard, false, 0, "/media", lskFolder},
        {mltMediumMenu, true, 1, "/media", lskMenuConfig}, // one file in menu mode: a saved menu
        {mltMediumMenu, true, 2, "/media", lskFileList},
        {mltMediumSimple, true, 1, "/media", lskFileList}, // only menu mode restores
        {mltHard, true, 1, "", lskFileList},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinkingStartKind(c.mode, c.fileList, c.files, QString::fromLatin1(c.folder)), c.expected)
            << c.mode << " " << c.fileList << " " << c.files << " '" << c.folder << "'";
}

TEST(LinkingPage, DroppedSiblingLandsByTheDropRules)
{
    struct Case
    {
        int from, count;
        TSiblingDrop drop;
        int expected;
    };
    const Case cases[] = {
        {1, 2, {0, -1}, 0},  // the second above the first: they swap
        {0, 2, {2, -1}, 1},  // the first below the last
        {0, 3, {-1, 2}, 2},  // onto a later one: after it
        {2, 3, {-1, 0}, 0},  // onto an earlier one: before it
        {1, 3, {-1, 1}, -1}, // onto itself
        {1, 3, {1, -1}, -1}, // below its previous sibling
        {1, 3, {2, -1}, -1}, // above its next sibling
        {1, 3, {-1, -1}, -1}, // nowhere (the empty area)
        {0, 4, {3, -1}, 2},  // above the last: right before it
        {3, 4, {1, -1}, 1},  // from further down into a gap
        {0, 1, {1, -1}, -1}, // a single node has nowhere to go
        {0, 3, {-1, 5}, -1}, // onto a node that is not there
    };
    for (const Case &c : cases)
        EXPECT_EQ(SiblingDropIndex(c.from, c.count, c.drop), c.expected)
            << "from " << c.from << " of " << c.count << " gap " << c.drop.gap << " onto " << c.drop.onto;
}

TEST(LinkingPage, EntryDroppedOnItsEditionGoesToAnEnd)
{
    EXPECT_EQ(EntryOnOwnEditionIndex(2, 3, true), 0);   // above: first place
    EXPECT_EQ(EntryOnOwnEditionIndex(0, 3, true), -1);  // already first
    EXPECT_EQ(EntryOnOwnEditionIndex(0, 3, false), 2);  // otherwise: last place
    EXPECT_EQ(EntryOnOwnEditionIndex(2, 3, false), -1); // already last
}

class LinkingPageTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        file.Name = QStringLiteral("S01E01.mkv");
        file.SegmentUID = QStringLiteral("0a1b");
        file.DurationText = QStringLiteral("00:00:01.000000000");
        file.FileEditions = {{"1", "Theatrical", "11", "3"}, {"2", "12", "12", "1"}};
        file.DefaultEdition = 1;
    }
    TMKFileData file;
};

TEST_F(LinkingPageTexts, FileEditionsAndDetails)
{
    EXPECT_EQ(FileEditionsLines(file),
              QStringList({"1.Edition entry: Theatrical - 3 Chapters", "2.Edition entry: 12 - 1 Chapters (Default)"}));
    // Hard linking only knows the segment UID; video times only when they were found.
    EXPECT_EQ(SourceFileDetails(file, mltHard), "SegmentUID: 0a1b");
    EXPECT_EQ(SourceFileDetails(file, mltMediumSimple),
              "SegmentUID: 0a1b\nPlaying duration: 00:00:01.000000000\n"
              "1.Edition entry: Theatrical - 3 Chapters\n2.Edition entry: 12 - 1 Chapters (Default)");
    file.VideoTimesKnown = true;
    file.VideoStart = QStringLiteral("00:00:00.040000000");
    file.VideoEnd = QStringLiteral("00:00:01.000000000");
    EXPECT_TRUE(SourceFileDetails(file, mltMediumMenu)
                    .contains("Video start time: 00:00:00.040000000\nVideo end time: 00:00:01.000000000\n"));
}

TEST_F(LinkingPageTexts, StatusLinesAndResultNames)
{
    EXPECT_EQ(ClusterFileStatus("a.mkv"), "Cluster analysis: a.mkv");
    // The reported count starts at 0.
    EXPECT_EQ(ClusterProgressStatus("a.mkv", 0), "Cluster analysis: a.mkv -> Cluster: 1");
    EXPECT_EQ(LinkingResultFileName("/media/show", "Main", "chapters.xml"), "/media/show/Main_chapters.xml");
    EXPECT_EQ(LinkingResultFileName("/media/show/", "Main", "tags.xml"), "/media/show/Main_tags.xml");
}

TEST_F(LinkingPageTexts, MenuTreeColumns)
{
    TMatroskaLinking job(mltMediumMenu);
    auto owned = std::make_unique<TMKFileData>();
    TMKFileData *f = owned.get();
    f->Name = file.Name;
    f->FileEditions = file.FileEditions;
    job.Files.Append(std::move(owned));
    TMenuEdition *e = job.AddMenuEdition(0, 1);
    ASSERT_TRUE(e);
    e->AddFile(f)->EditionIndex = 7; // read from a configuration made for other files
    const QStringList edition = {MenuTreeText(job, 0, -1, 0), MenuTreeText(job, 0, -1, 1), MenuTreeText(job, 0, -1, 2)};
    EXPECT_EQ(edition, QStringList({"1", "S01E01", ""}));
    QStringList entry, unknown;
    for (int c = 0; c < 4; ++c) {
        entry << MenuTreeText(job, 0, 0, c);
        unknown << MenuTreeText(job, 0, 1, c);
    }
    EXPECT_EQ(entry, QStringList({"1.1", "S01E01.mkv", "2", "1"}));
    EXPECT_EQ(unknown, QStringList({"1.2", "S01E01.mkv", "8 (?)", ""}));
    EXPECT_EQ(MenuTreeText(job, 3, -1, 0), "");
}

TEST(LinkingPageSettingsTable, EveryKeyOfTheSectionHasItsOwner)
{
    const TLinkingSettings saved = LinkingSettings();
    LinkingPageSettings() = TLinkingPageSettings();
    TSettingsRegistry registry;
    int applied = 0;
    RegisterLinkingSettings(registry, [&applied] { ++applied; });
    EXPECT_EQ(registry.BoundNames().size(), 12);
    EXPECT_EQ(SettingsBindingFaults(registry), QStringList());

    auto find = [&registry](const char *key) { return registry.Find("Matroska_Menu", key); };
    EXPECT_EQ(std::get<QString>(find("LinkingMode")->get()), "mltMediumMenu");
    struct Case
    {
        const char *stored;
        TMKLinkingTask mode;
    };
    for (const Case &c : {Case{"mltMediumSimple", mltMediumSimple}, Case{"mltMediumMenu", mltMediumMenu},
                          Case{"anything", mltHard}}) {
        find("LinkingMode")->set(QString::fromLatin1(c.stored));
        EXPECT_EQ(LinkingPageSettings().LinkingMode, c.mode) << c.stored;
    }
    // The job's variables go through their setters: an empty main name is "__".
    find("MainMkFile_Name")->set(QString());
    EXPECT_EQ(LinkingSettings().MainMkFile_Name, "__");
    find("HardLinkingOption")->set(QString("hloSeriesCredits"));
    EXPECT_EQ(LinkingSettings().HardLinkingOption, hloSeriesCredits);
    find("SrcFolder")->set(QString("/media/show"));
    find("LoadChapTagsFiles")->set(true);
    EXPECT_EQ(LinkingPageSettings().SrcFolder, "/media/show");
    EXPECT_TRUE(LinkingPageSettings().LoadChapTagsFiles);
    registry.RunSectionRead("Matroska_Menu");
    EXPECT_EQ(applied, 1);

    SetLinkingSettings(saved);
    LinkingPageSettings() = TLinkingPageSettings();
}

} // namespace
