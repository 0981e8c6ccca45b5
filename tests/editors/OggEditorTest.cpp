// The OGG/OGM editor without widgets: tabs in slots and pages, chapter commands, the copy buffer,
// filling from loaded lists, saving and the key actions, through a recording view.
#include "common/ScriptedDialogs.h"
#include "common/TestSupport.h"
#include "editors/OggEditor.h"
#include "settings/SettingsInterface.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Pages in page order with the current one, as a page control keeps them.
struct PagesView : IFlatEditorView
{
    // Slot numbers in page order. The index in this list is a page's position and the value is its
    // slot, so the two part as soon as a tab is inserted in front or closed.
    QList<int> pages;
    // A position in pages, not a slot; -1 while there is no page. Tests also set it directly to
    // choose the current page.
    int current = -1;
    QMap<int, TFlatTabLabels> labels;
    int shownSlot = -2, shownRow = -2;
    QObject tree, nameEdit, timeEdit;
    // Carries a page change back to the editor; the fixture ties it to TabShown. RemovePage and
    // ShowPage call it, AddPage does not.
    std::function<void(int)> tabShown;

    void AddPage(int slot, QAbstractItemModel *, const TFlatTabLabels &l, TInsertType placement) override
    {
        // The end is the default, which also serves itLast and the case without a current page.
        // With pages {0, 1} and position 0 current, itAfter gives position 1 and the order {0,
        // new, 1}.
        int position = int(pages.size());
        if (current >= 0) {
            if (placement == itFirst)
                position = 0;
            else if (placement == itBefore)
                position = current;
            else if (placement == itAfter)
                position = current + 1;
        }
        pages.insert(position, slot);
        current = position;
        labels[slot] = l;
    }
    void RemovePage(int slot) override
    {
        // The slot must be among the pages: indexOf gives -1 for an unknown one, and that is no
        // valid index for removeAt.
        const qsizetype i = pages.indexOf(slot);
        pages.removeAt(i);
        // A page control shows the page that took the removed one's place, else the last.
        current = pages.isEmpty() ? -1 : qMin(int(i), int(pages.size()) - 1);
        // Reports a slot, not a position, and -1 once the last page is gone. Removing the last of
        // three pages gives qMin(2, 1) = 1, the page before it.
        if (tabShown)
            tabShown(current >= 0 ? pages.at(current) : -1);
    }
    void SetLabels(int slot, const TFlatTabLabels &l) override { labels[slot] = l; }
    void ShowPage(int slot) override
    {
        current = int(pages.indexOf(slot));
        if (tabShown)
            tabShown(slot);
    }
    QList<int> PageSlots() const override { return pages; }
    int CurrentPagePosition() const override { return current; }
    void ShowChapterFields(int slot, int row) override
    {
        shownSlot = slot;
        shownRow = row;
    }
    TFlatKeySender SenderKind(QObject *sender, int &line) const override
    {
        // Senders are told apart by address alone, so three plain QObjects can stand in for the
        // tree and the two edits. The line number is set for any sender, an unknown one included.
        line = 1;
        return sender == &tree ? fksTree : sender == &nameEdit ? fksName : sender == &timeEdit ? fksTime : fksOther;
    }
};

// Answers each lookup with the action the test has put there and keeps the component and sub names
// it was asked for. Key code and modifiers are ignored, so the key numbers passed to HandleKey do
// not influence the result.
struct FakeHotKeys : IHotKeys
{
    QString component, sub, action;
    QString FindComponentAction(const QString &c, const QString &s, int, int) override
    {
        component = c;
        sub = s;
        return action;
    }
};

// Answers OK at once, so no test waits for a user, and counts the questions so that a test can
// check how many were asked.
struct RecordingDialogs : IDialogs
{
    int shown = 0;
    int QuestionDlg(const QString &, const QString &, TMsgDlgType, const QList<TDialogButton> &) override
    {
        ++shown;
        return mrOk;
    }
};

class OggEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = TOGGSettings();
        ogg = std::make_unique<TOGG>(settings);
        // Page changes made by the view go back into the editor here, as with a real page control.
        // Without this link the editor would not hear which tab follows a closed one.
        view.tabShown = [this](int slot) { core().TabShown(slot); };
        core().SetView(&view);
        SetDialogs(&dialogs);
        // These settings, Looping and ActiveFeatureTool live outside the fixture and outlast a
        // test, so each test starts by putting them to known values.
        MatroskaSettings.NewTabInsertType = itLast;
        MatroskaSettings.UserTabNaming = false;
        MatroskaSettings.AutoTimeAdjustment = false;
        Looping = true;
        ActiveFeatureTool = ftNone;
    }
    void TearDown() override
    {
        // The global hooks may point at members of this fixture or at locals of the test body. The
        // locals are already gone when TearDown runs, so the pointers are dropped before another
        // test can use them.
        SetDialogs(nullptr);
        SetFileDialogRunner(nullptr);
        ShellDialogs() = TShellDialogs();
        HotKeysStore = nullptr;
        MatroskaSettings.AutoTimeAdjustment = false;
        Looping = true;
    }
    TOGGChapters &core() { return ogg->Chapters(); }
    // Without a slot this means the current tab, so the same call reads another list after a tab
    // is added or shown. It returns the tab's live list, not a copy.
    const TOGGChapList &list(int slot = -1) { return core().TabAt(slot < 0 ? core().TabIndex : slot)->Chapters; }
    // Joins number and name, as in "2:B", so that one comparison checks order, names and
    // renumbering together.
    QStringList names(int slot = -1)
    {
        QStringList out;
        for (int i = 0; i < list(slot).Count(); ++i)
            out << list(slot).At(i).Number + QLatin1Char(':') + list(slot).At(i).Name;
        return out;
    }
    // Integer division cuts to whole seconds. Tests that care about smaller parts compare Time
    // itself.
    QList<qint64> seconds(int slot = -1)
    {
        QList<qint64> out;
        for (int i = 0; i < list(slot).Count(); ++i)
            out << list(slot).At(i).Time / 1000000000;
        return out;
    }
    // A tab with chapters at the given seconds, named A, B, C ...
    int tabWith(const QList<qint64> &secs)
    {
        // The records below are appended, so the tab has to start empty. AddTab(false) is the form
        // that lets the automatic first chapter in when that setting is on.
        const int slot = core().AddTab(true);
        for (int i = 0; i < secs.size(); ++i) {
            TOGGChapData r;
            r.Time = secs.at(i) * 1000000000;
            // Time and text are separate fields of a record, so both are filled: 300 seconds
            // become 300000000000 ns and "00:05:00.000".
            r.TimeText = NsToTimeText(r.Time, tfHHMMSSMS);
            r.Name = QString(QChar('A' + i));
            r.Number = QString::number(i + 1);
            core().TabAt(slot)->Model->AppendRecord(r);
        }
        return slot;
    }
    // Appending records through the model focuses no row, so tests that work on a certain chapter
    // call this first.
    void focus(int row) { core().FocusChanged(core().TabIndex, row); }

    TOGGSettings settings;
    std::unique_ptr<TOGG> ogg;
    PagesView view;
    RecordingDialogs dialogs;
};

// Reading a tab's file again replaces its chapters only when the file gives some: one refused
// now (or emptied) leaves the tab as it was, unchanged.
TEST_F(OggEditor, AReloadThatGivesNothingKeepsTheTab)
{
    // Stands for the loader and works at once, before ReloadFile returns. The callback runs after
    // a refused load too, so the editor gets its turn to finish in both cases.
    struct Reloads : ILoadSystem
    {
        std::function<void()> Give; // none: the load is refused
        void ReloadFile(const QString &, int, std::function<void()> then) override
        {
            if (Give)
                Give();
            if (then)
                then();
        }
    } loads;
    Features().LoadSystem = &loads;
    const QString file = makeTempDir(QStringLiteral("ogg-reload")) + QStringLiteral("/a.txt");
    ASSERT_TRUE(writeFile(file, "CHAPTER01=00:00:00.000\nCHAPTER01NAME=A\n"));
    const int slot = tabWith({0, 60, 120});
    core().TabAt(slot)->Labels.PathText = file;
    // Sets the saved state that TabChanged compares with. Without it, the checks after each reload
    // could not tell a change made by the reload from the chapters added above.
    core().MarkSaved(slot);
    ogg->ReloadFile();
    EXPECT_EQ(names(), (QStringList{"1:A", "2:B", "3:C"}));
    EXPECT_EQ(seconds(), (QList<qint64>{0, 60, 120}));
    EXPECT_FALSE(core().TabChanged(slot));

    // Appends to the tab as a load would. The list must then hold Z alone: had the old chapters
    // stayed, there would be four rows.
    loads.Give = [&] {
        TOGGChapData r;
        r.Name = QStringLiteral("Z");
        r.Number = QStringLiteral("1");
        core().TabAt(slot)->Model->AppendRecord(r);
    };
    ogg->ReloadFile();
    EXPECT_EQ(names(), QStringList{"1:Z"});
    EXPECT_FALSE(core().TabChanged(slot));
    // The loader is a local of this test, so the global pointer has to be cleared before it goes
    // out of scope.
    Features().LoadSystem = nullptr;
}

TEST_F(OggEditor, SlotsStayWhileTabsCloseAndPagePositionsDecide)
{
    core().AddTab(true);
    core().AddTab(true);
    core().AddTab(true); // slots 0, 1, 2
    core().CloseTab(0, 3);
    EXPECT_EQ(view.pages, (QList<int>{1, 2}));
    EXPECT_EQ(core().SlotCount(), 3); // slot 0 stays empty
    // Tab 2 (page position 1) current: closing left closes only tab 1.
    view.current = 1;
    core().TabShown(2);
    // With false as the second argument, the first one picks the side: false closes the pages
    // before the current one, true those after it. True for both closes all tabs.
    core().CloseTabs(false, false);
    EXPECT_EQ(view.pages, (QList<int>{2}));

    // Slots 0 and 1 are empty by now, yet the new tab gets 3: a freed slot is not used again, so a
    // slot number held elsewhere cannot come to mean another tab.
    core().AddTab(true); // slot 3, after tab 2
    // The position and the slot have to agree: position 0 holds slot 2. The editor is told the
    // slot, the view keeps the position.
    view.current = 0;
    core().TabShown(2);
    core().CloseTabs(true, false); // right of tab 2
    EXPECT_EQ(view.pages, (QList<int>{2}));
    // This follows the highest slot given out, not the number of open tabs: one tab is open here
    // and the value is 3.
    EXPECT_EQ(core().TabCounter, 3);
}

TEST_F(OggEditor, TheShellsTabCommandsCountPagePositions)
{
    MatroskaSettings.NewTabInsertType = itFirst;
    core().AddTab(true);
    core().AddTab(true);
    core().AddTab(true); // pages in order: slots 2, 1, 0
    MatroskaSettings.NewTabInsertType = itLast;
    ogg->CloseOGGTab(0, 3); // the first page: slot 2
    EXPECT_EQ(view.pages, (QList<int>{1, 0}));
    // The pages are now {1, 0}, so position 1 means slot 0. The copy gets slot 3, which the
    // counter shows. Taking the argument for a slot would copy the other tab.
    ogg->DuplicateOGGTab(1); // the second page: slot 0
    EXPECT_EQ(core().TabCounter, 3);
    ogg->CloseOGGTab(5, 3); // no such page
    EXPECT_EQ(view.pages.size(), 3);
}

TEST_F(OggEditor, ClosingTheOnlyTabLeavesOneEmptyTabAndClosesTheNamingPanel)
{
    // Set after the editor was built and still effective, since the editor works on this settings
    // object itself.
    settings.autoFirstChap = true;
    core().AddTab(false);
    ASSERT_EQ(list().Count(), 1);
    ActiveFeatureTool = ftChapNaming;
    core().CloseTabs(true, true);
    EXPECT_EQ(view.pages, (QList<int>{0}));
    EXPECT_EQ(core().TabCounter, 0);
    // The tab that replaces the closed one stays empty although autoFirstChap is on, and slots
    // start again at 0.
    EXPECT_EQ(list().Count(), 0);
    EXPECT_EQ(ActiveFeatureTool, ftNone);
}

TEST_F(OggEditor, NewTabFirstGetsTheNextSlotAndItsNumberInTheUserName)
{
    core().AddTab(true);
    MatroskaSettings.NewTabInsertType = itFirst;
    MatroskaSettings.UserTabNaming = true;
    MatroskaSettings.UserTabNameFirst = false;
    MatroskaSettings.UserTabName = QStringLiteral("Tab");
    const int slot = core().AddTab(true);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(view.pages.first(), 1);
    // The number is the slot plus one, 1 + 1 = 2, and not the page position, which would give 1
    // for this first page. UserTabNameFirst decides whether the name or the number leads.
    EXPECT_EQ(view.labels[1].Caption, QStringLiteral("2. Tab"));
    // SetUp does not set UserTabNameFirst, so it has to be put back here or later tests would see
    // it changed.
    MatroskaSettings.UserTabNameFirst = true;
    MatroskaSettings.NewTabInsertType = itLast;
    MatroskaSettings.UserTabNaming = false;
}

TEST_F(OggEditor, InsertingPlacesTimesAndNames)
{
    tabWith({0, 3480}); // 00:58:00
    EXPECT_EQ(core().InsertChapter(itFirst), 2); // nothing focused: appended
    // Five minutes after the last chapter: 00:58:00 + 00:05:00 = 01:03:00.
    EXPECT_EQ(list().At(2).TimeText, QStringLiteral("01:03:00.000"));
    EXPECT_EQ(list().At(2).Name, QStringLiteral("Chapter 03"));
    focus(0);
    EXPECT_EQ(core().InsertChapter(itAfter), 1);
    EXPECT_EQ(list().At(1).Time, 0);
    // Numbers follow the row while names stay as given, so the chapter named "Chapter 03" now has
    // number 4. The inserted one took its name from its place, the second row.
    EXPECT_EQ(names(), (QStringList{"1:A", "2:Chapter 02", "3:B", "4:Chapter 03"}));
    settings.autoChapTime_itLast = false;
    core().InsertChapter(itLast);
    EXPECT_EQ(list().At(4).TimeText, QStringLiteral("00:00:00.000"));
    // A flat list has no nested chapters: the call gives -1 and adds nothing, so the count stays
    // at 2 + 3 = 5.
    EXPECT_EQ(core().InsertChapter(itNestedFirst), -1);
    EXPECT_EQ(list().Count(), 5);
}

TEST_F(OggEditor, DeletingCanCloseTheGapInTheTimes)
{
    for (bool adjust : {true, false}) {
        MatroskaSettings.AutoTimeAdjustment = adjust;
        tabWith({0, 300, 600});
        focus(1);
        EXPECT_EQ(core().DeleteChapter(), 1);
        // Deleting the chapter at 300 leaves a gap of 600 - 300 = 300 seconds. With the adjustment
        // the later chapter moves back by it, from 600 to 300; without it the chapter stays at
        // 600.
        EXPECT_EQ(seconds(), adjust ? (QList<qint64>{0, 300}) : (QList<qint64>{0, 600}));
        EXPECT_EQ(list().At(1).Number, QStringLiteral("2"));
    }
    // The last chapter: the one before takes the focus.
    focus(1);
    EXPECT_EQ(core().DeleteChapter(), 0);
}

TEST_F(OggEditor, CutInOneTabPasteInAnotherEmptiesTheBuffer)
{
    const int a = tabWith({0, 300, 600});
    focus(1);
    core().CopyChapter(true);
    const int b = tabWith({10});
    // Nothing is focused in the new tab, so the chapter goes to the end, row 1. This paste also
    // takes it out of the first tab and uses up the buffer, so the next paste gives -1.
    EXPECT_EQ(core().PasteChapter(), 1);
    EXPECT_EQ(names(b), (QStringList{"1:A", "2:B"}));
    EXPECT_EQ(names(a), (QStringList{"1:A", "2:C"}));
    EXPECT_FALSE(core().CopyHoldsChapter());
    EXPECT_EQ(core().PasteChapter(), -1);
    EXPECT_EQ(list(b).Count(), 2);

    // A copy stays for further pastes, until its record goes with a clear of its tab.
    focus(0);
    core().CopyChapter(false);
    EXPECT_EQ(core().PasteChapter(), 1);
    // A pasted chapter takes the focus and the next one goes after it, hence row 1 and then row 2.
    EXPECT_EQ(core().PasteChapter(), 2);
    EXPECT_EQ(names(b), (QStringList{"1:A", "2:A", "3:A", "4:B"}));
    core().ClearTab();
    EXPECT_EQ(core().PasteChapter(), -1);
    EXPECT_FALSE(core().CopyHoldsChapter());
}

TEST_F(OggEditor, CutAndPasteOntoItselfKeepsTheList)
{
    tabWith({0, 300, 600});
    focus(1);
    core().CopyChapter(true);
    // The paste goes after the focused row, which is the cut chapter itself. It must neither
    // vanish nor appear twice.
    core().PasteChapter();
    EXPECT_EQ(names(), (QStringList{"1:A", "2:B", "3:C"}));
}

TEST_F(OggEditor, MovingWrapsOnlyWithLooping)
{
    tabWith({0, 300, 600});
    focus(0);
    // True moves up. From row 0 the chapter wraps to the last row, and the result is its new row,
    // or -1 when it cannot move. The focus goes along: the calls below carry on from row 2.
    EXPECT_EQ(core().MoveChapter(true), 2);
    EXPECT_EQ(names(), (QStringList{"1:B", "2:C", "3:A"}));
    Looping = false;
    EXPECT_EQ(core().MoveChapter(false), -1);
    EXPECT_EQ(core().MoveChapter(true), 1);
    EXPECT_EQ(names(), (QStringList{"1:B", "2:A", "3:C"}));
}

TEST_F(OggEditor, DropModesPlaceTheDraggedChapter)
{
    struct Case {
        int from, target;
        TOGGChapters::TDropMode mode;
        const char *order;
    };
    // Dropped on a chapter, the dragged one takes that chapter's row, so the direction matters: D
    // from row 3 onto B lands before it (ADBC), A from row 0 onto C lands after it (BCAD). A drop
    // on no chapter goes to the end.
    const Case cases[] = {
        {0, -1, TOGGChapters::dmNowhere, "BCDA"}, {3, 1, TOGGChapters::dmAbove, "ADBC"},
        {0, 2, TOGGChapters::dmAbove, "BACD"},    {3, 1, TOGGChapters::dmOnNode, "ADBC"},
        {0, 2, TOGGChapters::dmOnNode, "BCAD"},   {0, 2, TOGGChapters::dmBelow, "BCAD"},
        {3, 0, TOGGChapters::dmBelow, "ADBC"},    {1, 1, TOGGChapters::dmBelow, "ABCD"},
    };
    for (const Case &c : cases) {
        const int slot = tabWith({0, 1, 2, 3});
        core().DropChapter(slot, c.from, c.target, c.mode);
        QString order;
        for (int i = 0; i < list().Count(); ++i)
            order += list().At(i).Name;
        EXPECT_EQ(order, QString::fromLatin1(c.order)) << c.from << " " << c.target << " " << c.mode;
        EXPECT_EQ(list().At(3).Number, QStringLiteral("4"));
    }
}

TEST_F(OggEditor, FillingFromLoadedListsNamesAndLabelsTheTab)
{
    TSimpleChaps cue;
    cue.Format = cfCueSheet_cue;
    cue.FileName = QStringLiteral("/music/album.cue");
    cue.Extension = QStringLiteral(".cue");
    cue.AddChapter()->Name1 = QStringLiteral("One");
    // Each AddChapter call makes a new chapter, so the name belongs to the first and the start
    // time to the second, which therefore shows up as "2:" without a name.
    cue.AddChapter()->StartNs = 60000000000;
    core().FillFromSimpleChaps(cue, false, -1);
    EXPECT_EQ(names(), (QStringList{"1:One", "2:"}));
    EXPECT_EQ(list().At(1).TimeText, QStringLiteral("00:01:00.000"));
    const auto *tab = core().Current();
    // The tab shows the cue sheet's name and path but does not count as having a file, since the
    // format is not the one this editor writes. The OGG list at the end of this test does count.
    EXPECT_FALSE(tab->HasFile);
    EXPECT_EQ(tab->Labels.Caption, QStringLiteral("album.cue"));
    EXPECT_EQ(tab->Labels.PathText, QStringLiteral("/music/album.cue"));
    EXPECT_EQ(tab->Focused, 0);

    TSimpleChaps avchd;
    avchd.Format = cfmultiAVCHD_txt;
    TChapterData *c = avchd.AddChapter();
    c->Name1 = QStringLiteral("Eins");
    c->Name3 = QStringLiteral("Drei");
    c->EndTimeText = QStringLiteral("00:00:05.000");
    core().FillFromSimpleChaps(avchd, true, -1); // appended to the cue sheet's tab
    // The name parts and the end time are joined with single spaces; the unset Name2 leaves no
    // double space behind.
    EXPECT_EQ(list().At(2).Name, QStringLiteral("Eins Drei 00:00:05.000"));
    EXPECT_EQ(core().Current()->Labels.Caption, QStringLiteral("album.cue"));

    TSimpleChaps ogg;
    ogg.Format = cfOGG_txt;
    ogg.FileName = QStringLiteral("/films/a.txt");
    ogg.Extension = QStringLiteral(".txt");
    ogg.AddChapter()->Name1 = QStringLiteral("x");
    core().FillFromSimpleChaps(ogg, false, -1);
    EXPECT_TRUE(core().Current()->HasFile);
    EXPECT_EQ(core().Current()->Labels.Image, 1);
}

TEST_F(OggEditor, SuggestedSaveNames)
{
    // The extension becomes .txt, and characters such as slash, colon and question mark are
    // dropped, not replaced. An empty caption stays empty and does not turn into ".txt".
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"film.txt", "film.txt"},
        {"album.cue", "album.txt"},
        {"New OGG/OGM file", "New OGGOGM file.txt"},
        {"Title: 1 - a?b", "Title 1 - ab.txt"},
    };
    for (const auto &[caption, expected] : cases)
        EXPECT_EQ(SuggestSaveName(QString::fromUtf8(caption)), QString::fromUtf8(expected)) << caption;
}

TEST_F(OggEditor, SaveAsWritesTheChosenFileAndTheTabBelongsToIt)
{
    const QString dir = makeTempDir("ogg_editor_save");
    TFileDialog saveDialog(TFileDialogMode::Save);
    ShellDialogs().SvD_mrv = &saveDialog;
    testsupport::TChosenFile runner;
    runner.Answer = dir + QStringLiteral("/out.txt");
    SetFileDialogRunner(&runner);

    core().AddTab(true);
    core().SaveChapters(); // an empty tab saves nothing
    EXPECT_TRUE(runner.Proposed.isEmpty());
    EXPECT_FALSE(QFile::exists(runner.Answer));

    tabWith({0, 300});
    core().SaveChapters(); // no file yet: save as
    EXPECT_EQ(runner.Proposed, QStringLiteral("New OGGOGM file.txt"));
    // Chapters in the file are counted from 00, while the numbers in the list start at 1.
    EXPECT_EQ(QString::fromUtf8(readFile(runner.Answer)),
              QStringLiteral("CHAPTER00=00:00:00.000\nCHAPTER00NAME=A\nCHAPTER01=00:05:00.000\nCHAPTER01NAME=B\n"));
    EXPECT_TRUE(core().Current()->HasFile);
    EXPECT_EQ(core().Current()->Labels.Caption, QStringLiteral("out.txt"));
    EXPECT_EQ(settings.LastDir, dir + QLatin1Char('/'));

    // Save all: the tab with a file is written, a failure is reported once. Quiet (after naming)
    // drops the success line but never a failed write.
    core().InsertChapter(itLast);
    SetStatusText(StatusColorIdle, QString());
    // The result is the number of tabs written. The empty tab opened first has no file and is not
    // counted.
    EXPECT_EQ(core().SaveAllChapters(true), 1);
    EXPECT_TRUE(StatusText().isEmpty());
    EXPECT_EQ(core().SaveAllChapters(false), 1);
    EXPECT_EQ(StatusText(), LangDialogText(264));
    // The folder does not exist, so the write fails. Both forms then return 0 and each shows one
    // message.
    core().Current()->Labels.PathText = dir + QStringLiteral("/missing/out.txt");
    SetStatusText(StatusColorIdle, QString());
    EXPECT_EQ(core().SaveAllChapters(true), 0);
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_EQ(core().SaveAllChapters(false), 0);
    EXPECT_EQ(dialogs.shown, 2);
    EXPECT_NE(StatusText(), LangDialogText(264));
}

// One OGG file in two tabs (the copy of a tab keeps its file), or a file another program wrote:
// the save of the tab that did not see the change asks, naming the file; declined, the file
// keeps every byte. Opening the file again shows the tab that last read or wrote it.
TEST_F(OggEditor, ASaveOverAFileChangedSinceTheTabReadItAsks)
{
    testsupport::TAnsweringDialogs answering;
    SetDialogs(&answering);
    const QString dir = makeTempDir("ogg_editor_changed");
    const QString file = dir + QStringLiteral("/film.txt");
    const QString changed = OwnText(QStringLiteral("This file was changed on disk after this tab read it:")) + QLatin1Char('\n') + file;
    // Four rounds: the change comes from a second tab or from outside, and the question is
    // declined or accepted. Each round writes the file anew and closes all tabs at its end, so no
    // tab of an earlier round still holds the file.
    for (const bool twin : {true, false})
        for (const int answer : {int(mrCancel), int(mrOk)}) {
            SCOPED_TRACE(std::string(twin ? "twin tab" : "another program") + (answer == mrOk ? " overwrite" : " cancel"));
            ASSERT_TRUE(writeFile(file, "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\n"));
            TSimpleChaps read;
            read.Format = cfOGG_txt;
            read.FileName = file;
            read.AddChapter()->Name1 = QStringLiteral("One");
            core().FillFromSimpleChaps(read, false, -1);
            const int first = core().TabIndex;
            ASSERT_TRUE(core().Current()->HasFile);
            // The path is compared as a file and not as text: "/./film.txt" names the same file.
            EXPECT_TRUE(ogg->ShowTabOfFile(dir + QStringLiteral("/./film.txt")));
            EXPECT_FALSE(ogg->ShowTabOfFile(dir + QStringLiteral("/other.txt")));
            answering.Messages.clear();
            if (twin) {
                const int second = core().DuplicateTab(first);
                EXPECT_EQ(StatusText(), OwnText(QStringLiteral("This file is open in %1 tabs now: %2. A save from one of them "
                                                               "asks before it overwrites what another one saved."))
                                            .arg(QStringLiteral("2"), file));
                core().TabAt(second)->Model->Change([](TOGGChapList &l) { l.At(0).Name = QStringLiteral("Second tab"); });
                // The copy is the current tab. It asks nothing, because the file is still as it
                // was when the tab was read; this save is what puts the first tab out of step.
                core().SaveChapters();
                ASSERT_TRUE(answering.Messages.isEmpty()) << answering.Messages.join('\n').toStdString();
                // Opening the file again shows the tab that holds what the file holds: the copy
                // that saved it, not the first tab, which did not see that save.
                core().TabShown(first);
                EXPECT_TRUE(ogg->ShowTabOfFile(file));
                EXPECT_EQ(core().TabIndex, second);
                core().TabShown(first);
            } else {
                ASSERT_TRUE(writeFile(file, "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Another program\n"));
            }
            const QByteArray before = readFile(file);
            core().TabAt(first)->Model->Change([](TOGGChapList &l) { l.At(0).Name = QStringLiteral("First tab"); });
            answering.Answer = answer;
            core().SaveChapters();
            ASSERT_EQ(answering.Messages.size(), 1);
            EXPECT_TRUE(answering.Messages[0].startsWith(changed)) << answering.Messages[0].toStdString();
            if (answer == mrCancel) {
                EXPECT_EQ(readFile(file), before);
                EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Not saved; the file was left as it is: %1")).arg(file));
                EXPECT_TRUE(core().TabChanged(first));
            } else {
                EXPECT_TRUE(readFile(file).contains("CHAPTER00NAME=First tab")) << readFile(file).toStdString();
                // The next save of this tab asks nothing; the twin, which did not see this save, asks.
                answering.Messages.clear();
                // With a twin both tabs are written: the first asks nothing after its own save,
                // the second asks once and gets the same OK. Without one there is a single tab and
                // no question.
                EXPECT_EQ(core().SaveAllChapters(false), twin ? 2 : 1);
                EXPECT_EQ(answering.Messages.size(), twin ? 1 : 0) << answering.Messages.join('\n').toStdString();
            }
            core().CloseTabs(true, true);
        }
    // The answering dialogs are a local of this test, so the fixture's own are put back before
    // they go.
    SetDialogs(&dialogs);
}

TEST_F(OggEditor, SaveAllWithoutAnyFileReportsNoSuccess)
{
    tabWith({0});
    SetStatusText(StatusColorIdle, QString());
    EXPECT_EQ(core().SaveAllChapters(false), 0);
    EXPECT_TRUE(StatusText().isEmpty());
}

TEST_F(OggEditor, ComparingTabsLooksAtNamesAndCount)
{
    const int a = tabWith({0, 1, 2});
    const int b = tabWith({5, 6});
    // The results add up: 1 means equal, 4 a different count, 8 a different name. Here A and B
    // match but three chapters stand against two, so 4; renaming one of them gives 4 + 8 = 12.
    EXPECT_EQ(core().CompareChapters(a, b), 4);
    core().TabAt(b)->Chapters.At(1).Name = QStringLiteral("other");
    EXPECT_EQ(core().CompareChapters(a, b), 12);
    const int c = tabWith({9, 9, 9});
    EXPECT_EQ(core().CompareChapters(a, c), 1); // times are not compared
    const int e1 = tabWith({}), e2 = tabWith({});
    EXPECT_EQ(core().CompareChapters(e1, e2), 1);
    // Against an empty tab there are no names to compare, so just the count differs.
    EXPECT_EQ(core().CompareChapters(a, e1), 4);
}

TEST_F(OggEditor, TheTimeEditStoresNanosecondsAndKeepsBadTextOut)
{
    tabWith({0});
    focus(0);
    EXPECT_TRUE(ogg->ChapterTimeChange(QStringLiteral("00:01:02.9876")));
    EXPECT_EQ(list().At(0).Time, 62987600000);
    // The fourth decimal is kept in the time, 62.9876 s = 62987600000 ns, but cut from the text,
    // not rounded: .987 and not .988.
    EXPECT_EQ(list().At(0).TimeText, QStringLiteral("00:01:02.987"));
    EXPECT_FALSE(ogg->ChapterTimeChange(QStringLiteral("1:2:x")));
    EXPECT_EQ(list().At(0).TimeText, QStringLiteral("00:01:02.987"));
    // Leaving the edit with bad text gives back the stored text for the edit to show, and asks
    // once. While typing, bad text is refused without a message.
    EXPECT_EQ(ogg->ChapterTimeExit(QStringLiteral("1:2:x")), QStringLiteral("00:01:02.987"));
    EXPECT_EQ(dialogs.shown, 1);
    ogg->ChapterNameChange(QStringLiteral("Neu"));
    EXPECT_EQ(list().At(0).Name, QStringLiteral("Neu"));
}

TEST_F(OggEditor, KeysRunTheBoundActions)
{
    FakeHotKeys keys;
    HotKeysStore = &keys;
    tabWith({0, 300});
    focus(0);
    keys.action = QStringLiteral("Add Chapter after");
    EXPECT_TRUE(ogg->HandleKey(&view.tree, 69, 0));
    EXPECT_EQ(keys.component, QStringLiteral("OGG-OGM Chapters"));
    EXPECT_EQ(keys.sub, QStringLiteral("VST - Chapters"));
    EXPECT_EQ(list().Count(), 3);
    // The new chapter goes after row 0 and takes the focus, so the next-element keys below go from
    // 1 to 2 and then wrap to 0.
    EXPECT_EQ(core().Current()->Focused, 1);

    keys.action = QStringLiteral("Select Next Element");
    EXPECT_TRUE(ogg->HandleKey(&view.nameEdit, 40, 0));
    EXPECT_EQ(keys.sub, QStringLiteral("Edit - Chapter Name"));
    EXPECT_EQ(core().Current()->Focused, 2);
    EXPECT_TRUE(ogg->HandleKey(&view.timeEdit, 40, 0)); // past the end wraps with Looping
    EXPECT_EQ(core().Current()->Focused, 0);

    keys.action = QStringLiteral("Paste Element"); // nothing copied: nothing happens
    // True says that the action is known, not that it changed something. A name the editor does
    // not know gives false.
    EXPECT_TRUE(ogg->HandleKey(&view.tree, 86, 0));
    EXPECT_EQ(list().Count(), 3);
    keys.action = QStringLiteral("No Such Action");
    EXPECT_FALSE(ogg->HandleKey(&view.tree, 81, 0));
    QObject stranger;
    EXPECT_FALSE(ogg->HandleKey(&stranger, 81, 0));
}

TEST_F(OggEditor, TheTabAsAListForTheTools)
{
    const int slot = tabWith({0, 62});
    core().TabAt(slot)->Labels.PathText = QStringLiteral("/x/y.txt");
    const auto simple = core().GetSimpleChaps(slot);
    ASSERT_EQ(simple->Count(), 2);
    EXPECT_EQ(simple->Format, cfOGG_txt);
    EXPECT_EQ(simple->FileName, QStringLiteral("/x/y.txt"));
    EXPECT_EQ(simple->GetChapter(1)->StartNs, 62000000000);
    EXPECT_EQ(simple->GetChapter(1)->Name1, QStringLiteral("B"));
}

TEST_F(OggEditor, DuplicateTimesGoInPlaceAndKeepTheRest)
{
    const int slot = tabWith({0, 5, 5, 9});
    core().TabAt(slot)->Chapters.At(3).Factor = 1.25L;
    // The 123 ns do not fit in the millisecond text. If the list were rebuilt from texts they
    // would be lost, as would the factor, so both show that the remaining records are kept as they
    // are.
    core().TabAt(slot)->Chapters.At(3).Time = 9000000123;
    focus(1);
    core().CopyChapter(false);
    ogg->DeleteChapsByDuplicateTimes(false);
    // Of the two chapters at 5 seconds the first, B, stays and C goes; D moves up to number 3.
    EXPECT_EQ(names(), (QStringList{"1:A", "2:B", "3:D"}));
    EXPECT_EQ(list().At(2).Time, 9000000123);
    EXPECT_EQ(double(list().At(2).Factor), 1.25);
    // The copied chapter B is still in the list, but the call empties the copy buffer all the
    // same.
    EXPECT_FALSE(core().CopyHoldsChapter());
}

} // namespace

namespace {
TEST(OggEditorSettings, TablesMatchTheSettingsKeys)
{
    TSettingsRegistry registry;
    TOGGSettings settings;
    RegisterOGGSettings(registry, settings);
    EXPECT_TRUE(SettingsBindingFaults(registry).isEmpty()) << SettingsBindingFaults(registry).join('\n').toStdString();
    // Pins the number of bound settings: adding or removing one needs a change here too.
    EXPECT_EQ(registry.BoundNames().size(), 16);
}
} // namespace
