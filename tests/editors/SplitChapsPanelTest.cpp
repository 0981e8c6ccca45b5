/*
 * Drives the split panel through fakes: a scripted editor supplies tabs and records the parts it
 * is given, a fake view records what it was told to show, and scripted dialogs give a fixed
 * answer. A test sets the panel's fields or calls its handlers, mostly ends in Apply, and reads
 * the outcome from the editor's list, the dialogs, the status bar and the files in a temporary
 * folder. Dialogs, language and the active tool are global, so the fixture sets them anew for each
 * test. Where a test chooses no mode, the panel cuts after every fifth chapter.
 */
#include "editors/SplitChapsPanel.h"

#include "base/Texts.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/SimpleChapters.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

using testtimes::S;

// A tab holds either a Matroska tree or a flat list. The other pointer stays null, and the fake
// editor hands that null on to the panel.
struct FakeTab
{
    QString file; // empty: no file on disk
    std::unique_ptr<TMkChapters> chapters;
    std::unique_ptr<TSimpleChaps> list;
};

// One edition with chapters a minute apart: chapter n starts at (n - 1) * 60 s, so chapter 3 lies
// at 120 s. Nothing is written here; the file name only decides where parts go and what they are
// called.
FakeTab matroskaTab(const QString &file, int chapters)
{
    FakeTab t;
    t.file = file;
    t.chapters = std::make_unique<TMkChapters>();
    TEditionEntry *e = t.chapters->AddEdition(0, 0, false, false, false);
    for (int i = 0; i < chapters; ++i)
        e->AppendAtom()->SetStart(i * 60 * S);
    return t;
}

// The file name is kept twice on purpose: the tab's copy answers TabFileName, while the list
// carries its own, which AddFlatTab reads from each part.
FakeTab oggTab(const QString &file, int chapters)
{
    FakeTab t;
    t.file = file;
    t.list = std::make_unique<TSimpleChaps>();
    t.list->Format = cfOGG_txt;
    t.list->FileName = file;
    t.list->Extension = QStringLiteral(".txt");
    for (int i = 0; i < chapters; ++i)
        t.list->AddChapter()->StartNs = i * 60 * S;
    return t;
}

// Tab indexes are used unchecked, so a test must keep current inside tabs. The one exception is
// -1, which stands for an editor without a tab.
class SplitFakeEditor : public ISplitEditor
{
public:
    explicit SplitFakeEditor(TMorvanes kind) : kind(kind) {}
    TMorvanes Kind() const override { return kind; }
    int TabCount() const override { return int(tabs.size()); }
    int CurrentTabIndex() const override { return current; }
    bool TabHasFile(int tab) const override { return !tabs[size_t(tab)].file.isEmpty(); }
    QString TabFileName(int tab) const override { return tabs[size_t(tab)].file; }
    const TMkChapters *TabChapters(int tab) const override { return tabs[size_t(tab)].chapters.get(); }
    std::unique_ptr<TSimpleChaps> TabSimpleChaps(int tab) const override
    {
        // The panel gets a copy, so whatever it does to the list leaves the tab as it was for the
        // next Apply.
        const TSimpleChaps *l = tabs[size_t(tab)].list.get();
        return l ? std::make_unique<TSimpleChaps>(*l) : nullptr;
    }
    void AddMatroskaTab(std::unique_ptr<TMkChapters> chapters, const QString &fileName) override
    {
        // The text must be built before the move below empties the pointer. It holds the bare name
        // and the chapter count, as in "film_1.xml (5)", so that the expected strings do not
        // depend on the temporary folder.
        added << QFileInfo(fileName).fileName() + QStringLiteral(" (%1)").arg(chapters->GetEdition(0)->Atoms.Count());
        owned.push_back(std::move(chapters));
    }
    void AddFlatTab(const TSimpleChaps &list) override
    {
        added << QFileInfo(list.FileName).fileName() + QStringLiteral(" (%1)").arg(list.Count());
    }
    void FocusCurrentTree() override { focused = true; }

    TMorvanes kind;
    std::vector<FakeTab> tabs;
    int current = 0;
    QStringList added;
    // Takes over the trees that the panel hands in, as AddMatroskaTab receives them with their
    // ownership.
    std::vector<std::unique_ptr<TMkChapters>> owned;
    bool focused = false;
};

class FakeView : public ISplitPanelView
{
public:
    void ShowModeControls(TSplitMode mode) override { modes << mode; }
    void SetLoadChecked(bool c) override { calls << QStringLiteral("load %1").arg(c); }
    void SetSaveChecked(bool c) override { calls << QStringLiteral("save %1").arg(c); }
    void FocusSplitListRow(int row) override { focusedRow = row; }
    void ShowPanel(const QString &caption, bool edition) override { calls << caption + (edition ? " +edition" : ""); }
    void HidePanel(TMorvanes editor) override { calls << "hide " + MorvanesName(editor); }
    QList<TSplitMode> modes;
    QStringList calls;
    // The panel reports -1 when no row is left, so the start value is another number: a call that
    // never came cannot pass for one that did.
    int focusedRow = -2;
};

// Questions and reports both arrive here and get the same answer. They are kept in the order
// shown, so a report that follows a replace question is the last entry.
struct ScriptedDialogs : IDialogs
{
    int answer = mrOk;
    QStringList shown;
    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        shown << caption + " | " + message;
        return answer;
    }
};

class SplitChapsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDialogs(&dialogs);
        // The tests compare whole messages, and those are the English ones.
        SetLanguage(QStringLiteral("eng_def"));
        // Toggle opens or closes according to this global, so a value left by an earlier test
        // would turn the first opening into a closing.
        ActiveFeatureTool = ftNone;
        dir = testsupport::makeTempDir(QStringLiteral("split-panel"));
    }
    void TearDown() override
    {
        // The global points into this fixture and must let go before the member is destroyed.
        SetDialogs(nullptr);
        ActiveFeatureTool = ftNone;
    }
    ScriptedDialogs dialogs;
    FakeView view;
    QString dir;
};

TEST_F(SplitChapsPanelTest, LoadAndSaveKeepOneTicked)
{
    TSplit_Chaps panel(&view);
    // Unticking one box ticks the other, so a split always has somewhere to go. The view hears
    // only of the box that the panel changed by itself: "save 1" here and "load 1" after
    // SetSave(false).
    panel.SetLoad(false);
    EXPECT_TRUE(panel.Save);
    panel.SetSave(false);
    EXPECT_TRUE(panel.Load);
    EXPECT_EQ(view.calls, (QStringList{"save 1", "load 1"}));
    panel.ModeChange(2);
    EXPECT_EQ(panel.Mode, smByParts);
    EXPECT_EQ(view.modes, QList<TSplitMode>{smByParts});
    // The two helpers keep a range in order by moving the field that was not edited. With start 6
    // and end 4, a changed start lifts the end to 6, and a changed end lowers the start to 4. An
    // end of 0 leaves the range open and is not lifted.
    EXPECT_EQ(TSplit_Chaps::EndAfterStartChange(6, 4), 6);
    EXPECT_EQ(TSplit_Chaps::EndAfterStartChange(6, 0), 0);
    EXPECT_EQ(TSplit_Chaps::StartAfterEndChange(6, 4), 4);
    EXPECT_EQ(TSplit_Chaps::StartAfterEndChange(3, 4), 3);
}

TEST_F(SplitChapsPanelTest, SplitListEntries)
{
    TSplit_Chaps panel(&view);
    panel.ModeChange(1);
    // Single split points are kept sorted and without repeats, and both columns hold the same
    // number. The second argument plays no part in this mode: adding 8 and then 4 gives 4, 8 in
    // each list.
    EXPECT_TRUE(panel.AddEntry(8, 0));
    EXPECT_TRUE(panel.AddEntry(4, 0));
    EXPECT_FALSE(panel.AddEntry(8, 0)); // already in the list
    EXPECT_EQ(panel.Firsts, (IntegerList{4, 8}));
    EXPECT_EQ(panel.Seconds, (IntegerList{4, 8}));
    EXPECT_EQ(view.focusedRow, 1);
    // Row 1 holds 8. It becomes 2 and sorts ahead of 4, so row 1 shows 4 afterwards.
    EXPECT_TRUE(panel.EditEntry(1, 2, 0));
    EXPECT_EQ(panel.Firsts, (IntegerList{2, 4}));
    EXPECT_FALSE(panel.EditEntry(-1, 3, 0)); // no focused row
    EXPECT_EQ(panel.Model()->rowCount(), 2);
    EXPECT_EQ(panel.Model()->index(1, 0).data().toString(), "4");

    // The two lists are the columns of one table and must stay equally long, so they are cleared
    // together.
    panel.Firsts.Clear();
    panel.Seconds.Clear();
    panel.ModeChange(2);
    // Ranges, unlike points, stay in the order they were entered, since each is a part of its own.
    // The 0 leaves the first range open, while 5 to 3 runs backwards and is refused on adding and
    // on editing alike.
    EXPECT_TRUE(panel.AddEntry(6, 0));
    EXPECT_TRUE(panel.AddEntry(2, 4));
    EXPECT_TRUE(panel.AddEntry(2, 4)); // ranges may repeat
    EXPECT_FALSE(panel.AddEntry(5, 3));
    EXPECT_EQ(panel.Firsts, (IntegerList{6, 2, 2}));
    EXPECT_EQ(panel.Seconds, (IntegerList{0, 4, 4}));
    EXPECT_FALSE(panel.EditEntry(0, 5, 3));
    EXPECT_TRUE(panel.EditEntry(0, 7, 9));
    EXPECT_EQ(panel.Model()->index(0, 1).data().toString(), "9");
    panel.DeleteEntry(0, false);
    EXPECT_EQ(panel.Firsts, (IntegerList{2, 2}));
    // Two rows remain, and the focus is on the last of them.
    EXPECT_EQ(view.focusedRow, 1);
    panel.DeleteEntry(0, true); // right button clears
    EXPECT_TRUE(panel.Firsts.IsEmpty());
    EXPECT_TRUE(panel.AddEntry(1, 2));
    panel.DeleteEntry(-1, false); // one row: cleared
    EXPECT_TRUE(panel.Seconds.IsEmpty());
    EXPECT_EQ(view.focusedRow, -1);
}

TEST_F(SplitChapsPanelTest, OpeningAndClosing)
{
    TSplit_Chaps panel(&view);
    // Without a tab there is nothing to split: the tool stays off and the view is not called,
    // which the list of calls at the end of the test confirms.
    SplitFakeEditor noTab(mvOGG);
    noTab.current = -1;
    panel.Toggle(noTab);
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    SplitFakeEditor editor(mvMatroska);
    editor.tabs.push_back(matroskaTab(dir + "/m.xml", 4));
    panel.Toggle(editor);
    EXPECT_EQ(ActiveFeatureTool, ftSplitChaps);
    // The same call now closes the panel, because the tool is already active, and gives the focus
    // back to the editor's tree.
    panel.Toggle(editor);
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    EXPECT_TRUE(editor.focused);
    EXPECT_EQ(view.calls, (QStringList{"Split chapters: Matroska +edition", "hide mvMatroska"}));
}

TEST_F(SplitChapsPanelTest, CurrentMatroskaTabLoadsItsPartsAndSavesOnlyWithAFile)
{
    TSplit_Chaps panel(&view);
    SplitFakeEditor editor(mvMatroska);
    // The three tabs cover the three outcomes in turn: enough chapters and a file, enough chapters
    // but no file, and too few chapters.
    editor.tabs.push_back(matroskaTab(dir + "/film.xml", 12));
    editor.tabs.push_back(matroskaTab(QString(), 12));
    editor.tabs.push_back(matroskaTab(dir + "/short.xml", 2));
    // Setting the field directly leaves Load ticked, so the parts are written and also opened in
    // the editor.
    panel.Save = true;
    // A name of blanks counts as none, so the parts are numbered after the source file. Twelve
    // chapters at five a part give 5, 5 and 2.
    panel.Apply(editor, "  ", false);
    EXPECT_EQ(editor.added, (QStringList{"film_1.xml (5)", "film_2.xml (5)", "film_3.xml (2)"}));
    EXPECT_TRUE(QFileInfo::exists(dir + "/film_3.xml"));
    EXPECT_EQ(StatusText(), "Chapters have been successfully splitted");
    EXPECT_EQ(StatusColor(), StatusColorOK);

    // A tab without a file: parts go to the editor only, under the new name.
    editor.added.clear();
    editor.current = 1;
    // The slash is dropped from the new name, and without a source file the parts get no
    // extension. The last argument asks for the panel to close after the split.
    panel.Apply(editor, "Part/", true);
    EXPECT_EQ(editor.added, (QStringList{"Part_1 (5)", "Part_2 (5)", "Part_3 (2)"}));
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    EXPECT_TRUE(editor.focused);
    // ... and with loading off it is not split at all.
    editor.added.clear();
    panel.Load = false;
    // Save is still ticked here, but a tab without a file gives no folder to write to, so neither
    // target is left.
    panel.Apply(editor, QString(), false);
    EXPECT_TRUE(editor.added.isEmpty());

    editor.current = 2;
    panel.Load = true;
    panel.Apply(editor, QString(), false);
    EXPECT_EQ(StatusText(), "too few chapters to split up");
    EXPECT_EQ(StatusColor(), StatusColorError);

    // An edition number beyond the tab's editions shows nothing.
    editor.current = 0;
    // The number counts from 0, and this tab has a single edition.
    panel.EditionNumber = 2;
    // A marker text: finding the status empty afterwards shows that the panel cleared it, not just
    // that it wrote nothing.
    SetStatusText(StatusColorDefault, QStringLiteral("before"));
    panel.Apply(editor, QString(), false);
    EXPECT_EQ(StatusText(), QString());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SplitChapsPanelTest, AllTabsListOnlyThisRunsFailures)
{
    TSplit_Chaps panel(&view);
    SplitFakeEditor editor(mvOGG);
    editor.tabs.push_back(oggTab(dir + "/a.txt", 6));
    editor.tabs.push_back(oggTab(dir + "/b.txt", 2));
    panel.AllTabs = true;
    // The first tab gives 5 and 1 chapters. The second has too few for one cut, which does not
    // stop the run: it is listed in a single message at the end.
    panel.Apply(editor, QString(), false);
    EXPECT_EQ(editor.added, (QStringList{"a_1.txt (5)", "a_2.txt (1)"}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0], "Split chapters | Chapter splitting did not work for the following tabs\r\n\r\n"
                                + dir + "/b.txt\n");

    editor.tabs[0] = oggTab(dir + "/a.txt", 1);
    editor.tabs[1] = oggTab(dir + "/b.txt", 7);
    // The roles are swapped, so a list that was not emptied between runs would still name b.txt.
    panel.Apply(editor, QString(), false);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(panel.FailedTabs, dir + "/a.txt\n");

    // No tab gives a part: nothing is shown.
    editor.tabs[1] = oggTab(dir + "/b.txt", 2);
    panel.Apply(editor, QString(), false);
    EXPECT_EQ(dialogs.shown.size(), 2);
}

TEST_F(SplitChapsPanelTest, PartsThatCannotBeWrittenAreReportedInsteadOfSuccess)
{
    TSplit_Chaps panel(&view);
    SplitFakeEditor editor(mvOGG);
    editor.tabs.push_back(oggTab(dir + "/a.txt", 6));
    // Only the second part's name is taken. The first is free, so the refusal below concerns one
    // part alone.
    testsupport::writeFile(dir + "/a_2.txt", "mine");
    panel.Save = true;
    dialogs.answer = mrNo; // do not replace
    panel.Apply(editor, QString(), false);
    EXPECT_EQ(testsupport::readFile(dir + "/a_2.txt"), "mine");
    EXPECT_NE(StatusText(), "Chapters have been successfully splitted");
    // The replace question comes first and the report after it, so the last entry is the one that
    // must name the file.
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.last().contains(dir + "/a_2.txt")) << dialogs.shown.last().toStdString();
    EXPECT_EQ(editor.added.size(), 2); // the parts still go to the editor
}

// The window's split saves no part the save of a tab would refuse: it names the value as the
// save does and writes nothing; parts only loaded into the editor are made as before.
TEST_F(SplitChapsPanelTest, PartsWithAValueTheSaveRefusesAreNotWritten)
{
    TSplit_Chaps panel(&view);
    SplitFakeEditor editor(mvMatroska);
    editor.tabs.push_back(matroskaTab(dir + "/film.xml", 6));
    editor.tabs.push_back(matroskaTab(dir + "/other.xml", 6));
    // Index 4 is the fifth chapter, named 1.5 in the message, and belongs to the first part of
    // five. The refusal still covers the whole tab: the second part, which does not hold the
    // value, is not made either.
    editor.tabs[0].chapters->GetEdition(0)->Atoms.At(4)->SegmentEditionUID = QStringLiteral("0");
    editor.tabs[0].chapters->UpdateNumbering();
    const QString why = QStringLiteral("ChapterAtom 1.5 - ChapterSegmentEditionUID: 0");
    panel.Save = true;
    panel.Apply(editor, QString(), false);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].endsWith(why)) << dialogs.shown[0].toStdString();
    EXPECT_TRUE(editor.added.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir + "/film_1.xml"));

    // Every tab: the other one is split, the refused one listed with its reason.
    panel.AllTabs = true;
    panel.Apply(editor, QString(), false);
    EXPECT_EQ(panel.FailedTabs, dir + "/film.xml: " + why + "\n");
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(dir + "/film_1.xml"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/other_2.xml"));
    // ... and said also when no tab gave a part.
    editor.tabs.pop_back();
    // A tab that is merely too short stays unmentioned when the run makes no part, but a refused
    // value is still reported.
    panel.Apply(editor, QString(), false);
    EXPECT_EQ(dialogs.shown.size(), 3);

    // Into the editor only: the tab there refuses the value when it is saved.
    editor.added.clear();
    panel.Save = false;
    panel.AllTabs = false;
    panel.Apply(editor, QString(), false);
    EXPECT_EQ(editor.added, (QStringList{"film_1.xml (5)", "film_2.xml (1)"}));
    EXPECT_EQ(dialogs.shown.size(), 3);
}

// What the parts do not hold as the tab does (a time before a part's start, an ordered edition)
// is said in the result, with the success, for the current tab and for every tab; parts that
// hold it all are a plain success.
TEST_F(SplitChapsPanelTest, PartsThatDifferFromTheirTabSayHow)
{
    TSplit_Chaps panel(&view);
    SplitFakeEditor editor(mvMatroska);
    editor.tabs.push_back(matroskaTab(dir + "/film.xml", 4));
    TEditionEntry *e = editor.tabs[0].chapters->GetEdition(0);
    // The fourth chapter falls into the second part, which starts at 120 s: 30 - 120 gives -90 s,
    // so the part holds it at 0.
    e->GetAtom(3)->SetStart(30 * S); // before its part's start (chapter 3, 120 s)
    e->FlagOrdered = true;
    editor.tabs[0].chapters->UpdateNumbering();
    // The cut at chapter 3 gives chapters 1-2 and 3-4.
    panel.Mode = smIndividual;
    panel.Firsts.Add(3);
    panel.Apply(editor, QString(), false);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0],
              "Split chapters | Chapters have been successfully splitted\r\n\r\nThe parts differ from their source:\r\n"
              "EditionEntry 1 - EditionFlagOrdered was left out: the parts' editions are not ordered.\r\n"
              "ChapterAtom 1.4 - ChapterTimeStart 00:00:30.000 lies before the start of part 2 (00:02:00.000): the part "
              "holds it at 00:00:00.000.");
    // The split did succeed, so the text is the usual one and the colour alone marks the
    // differences.
    EXPECT_EQ(StatusText(), "Chapters have been successfully splitted");
    EXPECT_EQ(StatusColor(), StatusColorWarning);
    EXPECT_EQ(editor.added, (QStringList{"film_1.xml (2)", "film_2.xml (2)"}));

    panel.AllTabs = true;
    // This tab splits without any difference, so the message that follows is owed to film.xml.
    editor.tabs.push_back(matroskaTab(dir + "/other.xml", 4));
    panel.Apply(editor, QString(), false);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].contains("EditionFlagOrdered")) << dialogs.shown[1].toStdString();

    // With film.xml gone, no new dialog appears and the colour returns to plain success.
    editor.tabs.erase(editor.tabs.begin());
    panel.Apply(editor, QString(), false);
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(StatusColor(), StatusColorOK);
}

} // namespace
