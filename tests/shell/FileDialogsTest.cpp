// File and folder dialogs prepared by purpose.
#include "base/Texts.h"
#include "common/EnglishWords.h"
#include "common/TestSupport.h"
#include "shell/FileDialogs.h"
#include "shell/StatusBar.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Points the shared ShellDialogs() record at three dialogs owned by the fixture, so the Execute...
// functions fill in objects a test can inspect. GoogleTest builds a new fixture for each test, so
// titles, filters and start folders carry over within one test but not into the next.
class FileDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellDialogs() = TShellDialogs{&open, &save, &dir};
        // The overwrite prompt of the save dialogs depends on this global, so each test starts
        // with it on.
        WarningOverrideFile = true;
    }
    void TearDown() override
    {
        // The three dialogs die with the fixture, so the shared pointers must be dropped here or
        // they would dangle.
        ShellDialogs() = TShellDialogs();
        // SaveKindsExtensionsAndOverwritePrompt ends with this switched off; restoring it keeps
        // that from reaching later tests.
        WarningOverrideFile = true;
    }
    TFileDialog open{TFileDialogMode::Open};
    TFileDialog save{TFileDialogMode::Save};
    TFileDialog dir{TFileDialogMode::Folder};
};

TEST_F(FileDialogsTest, ExistingFolderCases)
{
    // The tree holds only a/b and one file, so each path below either exists or breaks off at a
    // known level. For a/missing/deeper/f.xml the search climbs past deeper and missing and stops
    // at a.
    const QString root = testsupport::makeTempDir(QStringLiteral("dialogs"));
    QDir().mkpath(root + "/a/b");
    testsupport::writeFile(root + "/a/b/VTS_01_0.IFO", "x");
    struct Case
    {
        QString path, expected;
    } cases[] = {
        {root + "/a/b/VTS_01_0.IFO", root + "/a/b"},          // file in an existing folder
        {root + "/a/missing/deeper/f.xml", root + "/a"},      // nearest existing ancestor
        {root + "/a/b", root + "/a/b"},                       // an existing folder stays
        {root + "/a/b/", root + "/a/b/"},
        {root + "/a/gone/", root + "/a"},                     // trailing "/" is an empty part
        {"relative-name", "relative-name"},                   // no "/" at all: the name itself
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExistingFolder(c.path), c.expected) << c.path.toStdString();
}

TEST_F(FileDialogsTest, OpenPreparedTwiceTakesTheLastKindsSelectionMode)
{
    ExecuteOpenDialog(odAllChapters, QString());
    EXPECT_TRUE(open.MultiSelect);
    EXPECT_EQ(open.Title, LangDialogText(31));
    // The same dialog object is reused, so the multiple selection left by odAllChapters must be
    // switched off explicitly for odIFO.
    ExecuteOpenDialog(odIFO, QString());
    EXPECT_FALSE(open.MultiSelect);
    EXPECT_EQ(open.Title, LangDialogText(121));
    EXPECT_EQ(open.Filter, "IFO|*.IFO|");
}

TEST_F(FileDialogsTest, OpenWithoutFolderKeepsTheLastStartFolder)
{
    const QString root = testsupport::makeTempDir(QStringLiteral("dialogs"));
    // The file need not exist: its folder does, and that becomes the start folder.
    ExecuteOpenDialog(odMatroska, root + "/file.mkv");
    EXPECT_EQ(open.InitialDir, root);
    // With no folder given, preparation leaves InitialDir as the previous call set it.
    ExecuteOpenDialog(odDGI, QString());
    EXPECT_EQ(open.InitialDir, root);
}

TEST_F(FileDialogsTest, OpenKindsSelectionAndFilters)
{
    struct Case
    {
        TOpenDialogType kind;
        bool multi;
        const char *firstPattern;
    } cases[] = {
        {odAllChapters, true, "*.txt"},        {odNamesList, false, "*.txt"},
        {odWAV, false, "*.wav"},               {odMatroska, false, "*.mkv"},
        {odMatroskaMulti, true, "*.mkv"},      {odMultiMKV, false, "*.mkv"},
        {odPlayTime, false, "*.mkv"},          {odMkTags, true, "*.xml"},
        {odMatroskaDelChaps, true, "*.mkv"},   {odMatroskaDelTags, true, "*.mkv"},
        {odMatroskaDelStatsTags, true, "*.mkv"}, {odMatroskaAddStatsTags, true, "*.mkv"},
        {odIFO, false, "*.IFO"},               {odExternSubs, false, "*.srt"},
        {odDummySub_idx, false, "*.idx"},      {odmpls, false, "*.mpls"},
        {odDGI, false, "*.dgi"},               {odXMLChaps, false, "*.xml"},
    };
    for (const Case &c : cases) {
        // Start from the opposite mode so a kind that forgot to set it shows up.
        open.MultiSelect = !c.multi;
        // Prepares the dialog directly, without the start folder handling that ExecuteOpenDialog
        // adds.
        PrepareOpenDialog(open, c.kind);
        EXPECT_EQ(open.MultiSelect, c.multi) << int(c.kind);
        const QList<TFilterEntry> entries = ParseDialogFilter(open.Filter);
        // Stops the test here, because first() on an empty list is not allowed.
        ASSERT_FALSE(entries.isEmpty()) << int(c.kind);
        EXPECT_EQ(entries.first().Patterns.first(), c.firstPattern) << int(c.kind);
    }
    PrepareOpenDialog(open, odAllChapters);
    EXPECT_EQ(ParseDialogFilter(open.Filter).size(), 28);
    // The title joins a translated text with a fixed suffix, so only the first half follows the
    // language.
    PrepareOpenDialog(open, odDummySub_idx);
    EXPECT_EQ(open.Title, LangComponentText(565) + " - VobSub-idx");
}

TEST_F(FileDialogsTest, SaveKindsExtensionsAndOverwritePrompt)
{
    struct Case
    {
        TSaveDialogType kind;
        const char *ext;
    } cases[] = {{sdMatroskaChaps, ".xml"}, {sdOGG, ".txt"},       {sdAVCHD, ".txt"},
                 {sdTimecodes, ".txt"},     {sdCueSheet, ".cue"},  {sdCelltimes, ".txt"},
                 {sdMeGUI, ".qpf"},         {sdx264QP, ".txt"},    {sdMkTags, ".xml"},
                 {sdScenaristBD, ".tsv"},   {sdScenaristSD, ".csv"}, {sdCCE_SDDVD_csv, ".csv"},
                 {sdGrassValeyEdiusV2, ".csv"}, {sdGrassValeyEdiusV3, ".csv"}};
    for (const Case &c : cases) {
        // The dialog is shared by all the cases, so stale values are planted before each one; a
        // kind that left the extension or filter alone would otherwise pass on what an earlier
        // kind had set.
        save.DefaultExt = "stale";
        save.Filter = "stale|*.stale";
        ExecuteSaveDialog(c.kind, QString(), "name");
        EXPECT_EQ(save.DefaultExt, c.ext) << int(c.kind);
        EXPECT_NE(save.Filter, "stale|*.stale") << int(c.kind);
        EXPECT_EQ(save.FileName, "name");
        // Chapters and tags may go into a Matroska file, which is not replaced: their editors
        // ask themselves for the XML files they replace.
        EXPECT_EQ(save.OverwritePrompt, c.kind != sdMatroskaChaps && c.kind != sdMkTags) << int(c.kind);
    }
    ExecuteSaveDialog(sdCueSheet, QString(), "x.cue");
    EXPECT_EQ(save.Title, "CueSheet");
    EXPECT_EQ(save.Filter, "CueSheet (*.cue)|*.cue");
    // sdOGG asked before overwriting in the loop above; with the global off, the same kind must
    // not ask.
    WarningOverrideFile = false;
    ExecuteSaveDialog(sdOGG, QString(), "x.txt");
    EXPECT_FALSE(save.OverwritePrompt);
}

TEST_F(FileDialogsTest, FolderTitles)
{
    const QString root = testsupport::makeTempDir(QStringLiteral("dialogs"));
    // Neither "not" nor "there" exists, so the start folder climbs two levels to root.
    ExecuteDirDialog(ddMKVToolNix, root + "/not/there");
    EXPECT_EQ(dir.Title, "MKVToolNix: " + LangDialogText(100));
    EXPECT_EQ(dir.InitialDir, root);
    EXPECT_EQ(DirDialogTitle(ddDVD_Folder), LangDialogText(119));
    EXPECT_EQ(DirDialogTitle(ddDGIndexNV), "DGIndexNV: " + LangDialogText(100));
    EXPECT_EQ(DirDialogTitle(ddJava), "Java: " + LangDialogText(100));
}

TEST_F(FileDialogsTest, PreparationResetsTheStatusLine)
{
    for (int kind = 0; kind < 3; ++kind) {
        // Set again on each pass, since the preparation before it has already cleared the line;
        // each of the three dialog kinds must do the clearing itself.
        SetStatusText(StatusColorError, QStringLiteral("old"));
        if (kind == 0)
            ExecuteOpenDialog(odWAV, QString());
        else if (kind == 1)
            ExecuteSaveDialog(sdOGG, QString(), QString());
        else
            ExecuteDirDialog(ddTags, QString());
        EXPECT_EQ(StatusText(), "");
        EXPECT_EQ(StatusColor(), StatusColorIdle);
    }
}

// Every dialog the window shows, in German: its title and its filter in the user's language, and
// both reach the watch of shown texts as the dialog runs (the filters after the first name
// formats, the same in every language).
TEST_F(FileDialogsTest, EveryDialogShowsItsTitleAndFilterInTheUsersLanguage)
{
    // Answers each dialog with a cancel, so Execute() returns without waiting for a user.
    struct TCancel : IFileDialogRunner
    {
        bool Run(TFileDialog &) override { return false; }
    } cancel;
    SetFileDialogRunner(&cancel);
    SetLanguage(QStringLiteral("ger_def"));
    englishwords::TWatch watch;
    QStringList missing;
    // Runs one prepared dialog and records what the watch did not see. Failures are collected by
    // kind instead of asserted, so one run names them all. Folder dialogs are exempt from the
    // filter check.
    auto run = [&](TFileDialog &d, const QString &kind) {
        const QList<TFilterEntry> filters = ParseDialogFilter(d.Filter);
        d.Execute();
        const QStringList shown = watch.Shown(TShownTextPlace::FileDialog);
        if (d.Title.isEmpty() || !shown.contains(d.Title))
            missing << kind + QStringLiteral(" title");
        if (d.Mode != TFileDialogMode::Folder && (filters.isEmpty() || !shown.contains(filters.first().Description)))
            missing << kind + QStringLiteral(" filter");
    };
    // The three loops step through the enums by number, so they rely on consecutive values and on
    // the named first and last kinds; a kind added beyond an end needs its bound moved.
    for (int k = odAllChapters; k <= odXMLChaps; ++k) {
        ExecuteOpenDialog(TOpenDialogType(k), QString());
        run(open, QStringLiteral("open %1").arg(k));
    }
    for (int k = sdMatroskaChaps; k <= sdGrassValeyEdiusV3; ++k) {
        ExecuteSaveDialog(TSaveDialogType(k), QString(), QString());
        run(save, QStringLiteral("save %1").arg(k));
    }
    for (int k = ddAlternateFolder; k <= ddJava; ++k) {
        ExecuteDirDialog(TDirDialogType(k), QString());
        run(dir, QStringLiteral("folder %1").arg(k));
    }
    SetLanguage(QStringLiteral("eng_def"));
    // The runner is a local object, so it is unregistered before the test ends; language and
    // runner are both restored ahead of the expectations.
    SetFileDialogRunner(nullptr);
    EXPECT_EQ(missing, QStringList());
    EXPECT_EQ(watch.Findings(), QStringList());
    // The floor is 18 open, 14 save and 15 folder titles plus 18 open and 14 save filters, 79
    // texts in all. It grows when a kind is added.
    EXPECT_GE(watch.Shown(TShownTextPlace::FileDialog).size(), 18 + 14 + 15 + 18 + 14);
}

// A pattern must cover the name to its end, so *.m3u refuses list.m3u8. With several patterns one
// match is enough: Chapters.XML fails *.txt but passes *.xml.
TEST(FileDialogFiltersTest, PatternsMatchIgnoringCase)
{
    struct Case
    {
        QStringList patterns;
        const char *name;
        bool match;
    } cases[] = {
        {{"vts_*.IFO"}, "VTS_01_0.IFO", true},
        {{"*.IFO"}, "vts_01_0.ifo", true},
        {{"*.mkv"}, "/media/Film.MKV", true},
        {{"*.mkv"}, "a.mk3d", false},
        {{"*.m3u"}, "list.m3u8", false},
        {{"*.txt", "*.xml"}, "Chapters.XML", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileNameMatchesPatterns(c.patterns, c.name), c.match) << c.name;
}

// Patterns are appended in brackets only when the description lacks them. "Matroska(mkv,mka)"
// names bare extensions, not patterns, so it gains "(*.mkv *.mka)", with the semicolon turned into
// a space.
TEST(FileDialogFiltersTest, ToolkitFiltersKeepDescriptionsThatNameTheirPatterns)
{
    EXPECT_EQ(ToolkitNameFilters("WAV Audio (*.wav)|*.wav"), QStringList{"WAV Audio (*.wav)"});
    // The trailing "|" must not produce a second, empty filter.
    EXPECT_EQ(ToolkitNameFilters("IFO|*.IFO|"), QStringList{"IFO (*.IFO)"});
    EXPECT_EQ(ToolkitNameFilters("Matroska(mkv,mka)|*.mkv;*.mka"), QStringList{"Matroska(mkv,mka) (*.mkv *.mka)"});
    EXPECT_TRUE(ToolkitNameFilters(QString()).isEmpty());
}

} // namespace
