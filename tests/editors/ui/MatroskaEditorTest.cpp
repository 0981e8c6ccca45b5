// The Matroska editor's tabs and element commands on real widgets (offscreen), with the item
// model checked by Qt's model tester throughout.
#include "editors/ui/MatroskaEditor.h"
#include "editors/ui/MatroskaTreeView.h"

#include "base/Texts.h"
#include "editors/MatroskaTreeModel.h"
#include "model/MatroskaChapters.h"
#include "shell/ControlServices.h"
#include "shell/StatusBar.h"
#include "shell/ui/Controls.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QRandomGenerator>

#include <functional>

namespace {

// Builds a fresh Matroska editor over real page controls and menus for each test, so that a
// command runs through the same tabs, tree views and models as in use. A test calls commands on
// the editor, which act on the current tab and its focused element, then reads the outcome back
// from the chapters, the tree model, the focused path and the tab row. Paths count from zero: {0}
// is the first edition and {0, 0} its first chapter. Settings, looping and the active editor are
// globals shared with the editor, so they are set before the editor is built.
class MatroskaEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests change these globals (autoFirstEdition, UserTabNaming, Looping), and globals
        // outlive a fixture; without this reset the outcome of a test would depend on which one
        // ran before it.
        MatroskaSettings = TMatroskaEditorSettings();
        Looping = true;
        ActiveEditor = mvMatroska;
        host = std::make_unique<QWidget>();
        host->resize(900, 600);
        pages = new TPageControl(host.get());
        pages->setGeometry(0, 0, 900, 600);
        settings = new TPageControl(host.get());
        sheet = settings->AddPage(QStringLiteral("TaS_ChapSet_Matroska"), QStringLiteral("Matroska"));
        treeMenu = new QMenu(host.get());
        headerMenu = new QMenu(host.get());
        TMatroskaEditorWidgets w;
        w.Pages = pages;
        w.TreeMenu = treeMenu;
        w.HeaderMenu = headerMenu;
        w.ChapSettings = settings;
        w.SettingsSheet = sheet;
        editor = std::make_unique<TMatroska>(w);
    }
    void TearDown() override
    {
        // The order matters: the testers listen to models held by the tabs, and the editor works
        // on pages and menus that belong to the host. Each goes before what it refers to. Nothing
        // here minds being run twice, which the test that calls TearDown itself relies on.
        testers.clear();
        editor.reset();
        host.reset();
        ActiveEditor = mvNone;
    }

    TMatroskaTab *tab(int i) const { return editor->GetMatroskaTab(i); }
    TMatroskaTab *current() const { return editor->CurrentTab(); }
    // Checks the current tab's model from here on.
    void watch(TMatroskaTab *t)
    {
        // In Fatal mode the tester ends the program at the first inconsistent model signal, so the
        // failing command is still on the stack. It has to be dropped before or together with the
        // tab whose model it watches.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            t->Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    QString caption(int i) const { return pages->tabText(i); }
    // Compares the editor's own list of tabs with the row of pages, sheet by sheet and in order,
    // then the current index of both. A command that updates only one of the two is caught here.
    bool listMatchesPages() const
    {
        // Equal counts come first, so that the loop below asks the editor only for indexes it has.
        if (editor->TabCount() != pages->count())
            return false;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i) != tab(i)->TabSheet)
                return false;
        return editor->CurrentTabIndex() == pages->currentIndex();
    }

    std::unique_ptr<QWidget> host;
    // The plain pointers down to the header menu refer to children of the host and die with it;
    // only the host, the editor and the testers are owned by the fixture itself.
    TPageControl *pages = nullptr;
    TPageControl *settings = nullptr;
    TTabSheet *sheet = nullptr;
    QMenu *treeMenu = nullptr;
    QMenu *headerMenu = nullptr;
    std::unique_ptr<TMatroska> editor;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// Runs with the default settings, under which a new tab gets its first edition and chapter; the
// last lines switch autoFirstEdition off and expect an empty tab instead.
TEST_F(MatroskaEditorTest, NewTabWithDefaultsHoldsAnEditionWithOneChapter)
{
    editor->AddMatroskaTab();
    ASSERT_EQ(editor->TabCount(), 1);
    TMatroskaTab *t = current();
    ASSERT_EQ(t->Chapters->Count(), 1);
    EXPECT_EQ(t->Chapters->GetEdition(0)->Atoms.Count(), 1);
    EXPECT_EQ(t->Chapters->GetEdition(0)->Name, LangComponentText(79));
    EXPECT_EQ(t->FocusedPath(), TXMLIndex{0});
    EXPECT_TRUE(t->FocusedEdition);
    EXPECT_TRUE(t->Tree->isExpanded(t->Model->IndexOf({0})));
    // The displayed number counts from one while the path counts from zero, so path {0, 0} reads
    // "1.1".
    EXPECT_EQ(t->Model->data(t->Model->IndexOf({0, 0}), TMatroskaTreeModel::NumberRole).toString(), QStringLiteral("1.1"));
    EXPECT_EQ(t->Model->data(t->Model->IndexOf({0, 0}, mcName)).toString(), QStringLiteral("Chapter 01"));
    EXPECT_EQ(caption(0), LangComponentText(78));
    // SetUp named this settings page "Matroska"; opening the tab has to replace that caption.
    EXPECT_EQ(settings->tabText(0), LangComponentText(79) + QStringLiteral(" 1"));

    MatroskaSettings.autoFirstEdition = false;
    editor->AddMatroskaTab();
    EXPECT_EQ(current()->Chapters->Count(), 0);
}

// A chapter name of 16 Mi characters (within every limit of the readers): the tree lists it cut,
// where laying it out cost seconds at every click; the chapter keeps it whole.
TEST_F(MatroskaEditorTest, ALongNameIsListedCutAndKeptWhole)
{
    editor->AddMatroskaTab();
    TMatroskaTab *t = current();
    TChapterAtom *atom = t->Chapters->GetEdition(0)->Atoms.At(0);
    const QString name(16 * 1024 * 1024, QLatin1Char('n'));
    // The text is written straight into the atom, with no editor command and no model signal, so
    // the checks below depend on the model reading the chapter when it is asked.
    atom->Name = name;
    atom->Comment = name;
    for (const int column : {int(mcName), int(mcComment)}) {
        for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
            // Three pairs are checked: the name as shown text and as tool tip, and the comment as
            // shown text only.
            if (column == mcComment && role == Qt::ToolTipRole)
                continue;
            const QString shown = t->Model->data(t->Model->IndexOf({0, 0}, column), role).toString();
            // The expected text is the first MaxListedTextLength characters plus one ellipsis
            // character, so it is one character longer than the limit.
            EXPECT_EQ(shown, name.first(MaxListedTextLength) + QChar(0x2026)) << column << " " << role;
        }
    }
    EXPECT_EQ(atom->Name.size(), name.size());
}

TEST_F(MatroskaEditorTest, ClosingAllTabsLeavesOneEmptyTabAndNumberingStartsAgain)
{
    MatroskaSettings.UserTabNaming = true;
    for (int i = 0; i < 3; ++i)
        editor->AddMatroskaTab();
    EXPECT_EQ(caption(2), QStringLiteral("Tab 3"));
    // Closing everything must not leave the row empty. The tab that remains is "Tab 1" and not
    // "Tab 4", so the counter behind the names starts again as well.
    editor->CloseMatroskaTabs(true, true);
    ASSERT_EQ(editor->TabCount(), 1);
    EXPECT_EQ(current()->Chapters->Count(), 0); // even with autoFirstEdition on
    EXPECT_EQ(caption(0), QStringLiteral("Tab 1"));
    EXPECT_TRUE(listMatchesPages());
}

TEST_F(MatroskaEditorTest, UserTabNumbersAreNotReusedAndPlacementKeepsListAndPagesEqual)
{
    MatroskaSettings.UserTabNaming = true;
    for (int i = 0; i < 3; ++i)
        editor->AddMatroskaTab();
    // The second argument is the number of tabs before the close, as in the other calls in these
    // tests. "Tab 1" and "Tab 3" remain; the next tab is "Tab 4", since the number comes from a
    // running counter and not from the count of open tabs.
    editor->CloseMatroskaTab(1, 3);
    editor->AddMatroskaTab();
    EXPECT_EQ(caption(editor->CurrentTabIndex()), QStringLiteral("Tab 4"));

    MatroskaSettings.NewTabInsertType = itBefore;
    // With itBefore the new tab takes the index of the current one and pushes that one to the
    // right: current index 1 gives the new tab index 1 among four.
    pages->setCurrentIndex(1);
    editor->AddMatroskaTab();
    EXPECT_EQ(editor->CurrentTabIndex(), 1);
    EXPECT_EQ(caption(1), QStringLiteral("Tab 5"));
    EXPECT_TRUE(listMatchesPages());
    editor->MoveMatroskaTab(0, 3);
    EXPECT_TRUE(listMatchesPages());
    // Here the row has already moved its page when the editor is told, unlike the call above,
    // where the editor moves the page too. The second call must bring the list into line without
    // moving the page again.
    pages->tabBar()->moveTab(3, 1); // a drag on the tab row
    editor->MoveMatroskaTab(3, 1);
    EXPECT_TRUE(listMatchesPages());
    editor->CloseMatroskaTabs(false, false); // left of the current one
    EXPECT_EQ(editor->CurrentTabIndex(), 0);
    EXPECT_TRUE(listMatchesPages());
}

// Tabs leaving the row, by every road, with many of them: each change of the row's current
// tab finds the editor's list as the row is. The window's tab-change handler asks the editor
// for a tab by its row index then; a list still holding the tabs already gone (the editor's
// end used to empty it in one go, a close moved the later tabs down while the sheet left) gave
// it a destroyed tab to write into, and the program died at its end now and then.
TEST_F(MatroskaEditorTest, TabsLeavingTheRowLeaveTheListAsTheRowIs)
{
    constexpr int count = 60;
    struct TCase
    {
        const char *name;
        int current;
        // Takes the owning pointer by reference, so that a case can destroy the editor itself and
        // not just call a command on it.
        std::function<void(std::unique_ptr<TMatroska> &)> leave;
    };
    // With the last of 60 tabs current, closing those to its left removes 59 of them; the single
    // close starts from index 30, with tabs on both sides that have to close up.
    const TCase cases[] = {
        {"the editor goes", count - 1, [](std::unique_ptr<TMatroska> &e) { e.reset(); }},
        {"all closed", count - 1, [](std::unique_ptr<TMatroska> &e) { e->CloseMatroskaTabs(true, true); }},
        {"those left of the current closed", count - 1,
         [](std::unique_ptr<TMatroska> &e) { e->CloseMatroskaTabs(false, false); }},
        {"the current one closed", count / 2, [](std::unique_ptr<TMatroska> &e) { e->CloseMatroskaTab(count / 2, count); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new editor and an empty row, so the fixture is rebuilt by hand; the
        // framework's own TearDown then clears the last one.
        TearDown();
        SetUp();
        for (int i = 0; i < count; ++i)
            editor->AddMatroskaTab();
        pages->setCurrentIndex(c.current);
        ASSERT_TRUE(listMatchesPages());
        // A plain pointer is needed because unique_ptr::reset empties the owner before it deletes
        // the object. Going through the owner in the slot below would meet null while the editor
        // is being destroyed.
        const TMatroska *e = editor.get();
        int changes = 0;
        QStringList outOfStep;
        const QMetaObject::Connection watch = QObject::connect(pages, &QTabWidget::currentChanged, [&](int index) {
            ++changes;
            // The counts are compared first and the loop stops at the first difference, so a list
            // shorter than the row is reported and not read past its end.
            bool same = e->TabCount() == pages->count();
            for (int i = 0; same && i < pages->count(); ++i)
                same = e->GetMatroskaTab(i)->TabSheet == pages->widget(i);
            if (!same)
                outOfStep << QStringLiteral("%1 tabs listed, %2 in the row, at current %3")
                                 .arg(e->TabCount())
                                 .arg(pages->count())
                                 .arg(index);
        });
        c.leave(editor);
        // The slot captures locals of this loop by reference, while the page control lives on
        // until the next TearDown and may signal again; left connected, it would write into
        // variables that are gone.
        QObject::disconnect(watch);
        // Without at least one change of the current tab the slot would have checked nothing and
        // the case would pass for no reason.
        EXPECT_GT(changes, 0);
        // The message after the macro is evaluated only on failure, so first() is not called on an
        // empty list.
        EXPECT_TRUE(outOfStep.isEmpty()) << outOfStep.first().toStdString() << " (" << outOfStep.size() << " times)";
        // The first case has destroyed the editor, and then there is no list left to compare.
        if (editor) {
            EXPECT_TRUE(listMatchesPages());
        }
    }
}

TEST_F(MatroskaEditorTest, DuplicateIsIndependentOfItsSource)
{
    editor->AddMatroskaTab();
    TMatroskaTab *a = current();
    editor->DuplicateMatroskaTab();
    TMatroskaTab *b = current();
    ASSERT_NE(a, b);
    EXPECT_EQ(caption(0), caption(1));
    ASSERT_EQ(b->Chapters->Count(), 1);
    // The duplicate is the current tab, so the delete acts on its chapter; the source must still
    // have its own, which shows that the chapters were copied and are not shared.
    b->Focus({0, 0});
    editor->DeleteElement();
    EXPECT_EQ(b->Chapters->GetEdition(0)->Atoms.Count(), 0);
    EXPECT_EQ(a->Chapters->GetEdition(0)->Atoms.Count(), 1);
}

TEST_F(MatroskaEditorTest, AddMoveDuplicateDelete)
{
    editor->AddElement(itLast, dtChapter); // no tab yet: one is made with one edition
    ASSERT_EQ(editor->TabCount(), 1);
    TMatroskaTab *t = current();
    watch(t);
    ASSERT_EQ(t->Chapters->Count(), 1);
    EXPECT_EQ(t->Chapters->GetEdition(0)->Atoms.Count(), 1);
    // Each new element takes the focus, so the two calls build on each other: from {0, 0} to {0,
    // 1} and then to {0, 2}.
    editor->AddElement(itAfter, dtChapter);
    editor->AddElement(itAfter, dtChapter);
    EXPECT_EQ(t->FocusedPath(), (TXMLIndex{0, 2}));
    const QString firstUID = t->Chapters->GetAtomAtPath({0, 0})->ChapterUID;
    t->Focus({0, 0});
    // The argument true moves towards the front. SetUp switched Looping on, so the first of three
    // chapters goes round to index 2, and the focus follows it.
    editor->MoveElement(true); // wraps to the end
    EXPECT_EQ(t->Chapters->GetAtomAtPath({0, 2})->ChapterUID, firstUID);
    EXPECT_EQ(t->FocusedPath(), (TXMLIndex{0, 2}));
    // With Looping off the same move at the front has nowhere to go and must leave the order as it
    // is.
    Looping = false;
    t->Focus({0, 0});
    const QString uid0 = t->Chapters->GetAtomAtPath({0, 0})->ChapterUID;
    editor->MoveElement(true);
    EXPECT_EQ(t->Chapters->GetAtomAtPath({0, 0})->ChapterUID, uid0);

    editor->DuplicateElement(); // chapters: right after
    EXPECT_EQ(t->FocusedPath(), (TXMLIndex{0, 1}));
    EXPECT_EQ(t->Chapters->GetEdition(0)->Atoms.Count(), 4);
    // The focus decides what is duplicated: on the edition the whole subtree is copied, so the new
    // edition also holds four chapters.
    t->Focus({0});
    editor->DuplicateElement(); // editions: at the end
    EXPECT_EQ(t->FocusedPath(), TXMLIndex{1});
    EXPECT_EQ(t->Chapters->GetEdition(1)->Atoms.Count(), 4);

    editor->AddElement(itNestedLast, dtChapter); // on an edition: its last chapter
    EXPECT_EQ(t->FocusedPath(), (TXMLIndex{1, 4}));
    editor->DeleteElement(); // last chapter: previous sibling
    EXPECT_EQ(t->FocusedPath(), (TXMLIndex{1, 3}));
    editor->AddElement(itNestedFirst, dtChapter);
    EXPECT_EQ(t->FocusedPath(), (TXMLIndex{1, 3, 0}));
    editor->DeleteElement(); // only child: its parent
    EXPECT_EQ(t->FocusedPath(), (TXMLIndex{1, 3}));
    editor->DeleteAllElements();
    EXPECT_EQ(t->Chapters->Count(), 0);
    EXPECT_EQ(t->Model->rowCount(), 0);
}

TEST_F(MatroskaEditorTest, CutInOneTabPastedInAnotherMovesTheChapter)
{
    editor->AddMatroskaTab();
    TMatroskaTab *a = current();
    editor->AddElement(itAfter, dtChapter);
    a->Focus({0, 1});
    const QString uid = a->Chapters->GetAtomAtPath({0, 1})->ChapterUID;
    editor->CopyElement(true);
    editor->AddMatroskaTab();
    TMatroskaTab *b = current();
    // Watched only from here, with the cut pending: the paste has to remove a row from one model
    // and add it to the other, and both must signal it correctly.
    watch(a);
    watch(b);
    b->Focus({0});
    // With an edition focused, a pasted chapter becomes its last child, here {0, 1} after the
    // default chapter. The unchanged UID shows that the chapter itself moved and no copy was made.
    editor->PasteElement(false);
    EXPECT_EQ(a->Chapters->GetEdition(0)->Atoms.Count(), 1);
    ASSERT_EQ(b->Chapters->GetEdition(0)->Atoms.Count(), 2);
    EXPECT_EQ(b->Chapters->GetAtomAtPath({0, 1})->ChapterUID, uid);
    EXPECT_EQ(b->FocusedPath(), (TXMLIndex{0, 1}));
    EXPECT_EQ(StatusText(), LangDialogText(96));
    editor->PasteElement(false); // the buffer is empty now
    EXPECT_EQ(b->Chapters->GetEdition(0)->Atoms.Count(), 2);
}

TEST_F(MatroskaEditorTest, EditionCopiedAndPastedTwiceGivesCopiesNewestFirst)
{
    editor->AddMatroskaTab();
    TMatroskaTab *t = current();
    editor->AddElement(itLast, dtEdition);
    t->Focus({0});
    t->Chapters->GetEdition(0)->Comment = QStringLiteral("source");
    editor->CopyElement(false);
    editor->PasteElement(false);
    // Marks the pasted edition to tell it from the next one. The second paste goes in at index 1
    // again and pushes this one to 2, and it still reads "source", so the buffer does not follow
    // changes made to an earlier paste.
    t->Chapters->GetEdition(1)->Comment = QStringLiteral("first copy");
    t->Focus({0});
    editor->PasteElement(false);
    ASSERT_EQ(t->Chapters->Count(), 4);
    EXPECT_EQ(t->Chapters->GetEdition(1)->Comment, QStringLiteral("source"));
    EXPECT_EQ(t->Chapters->GetEdition(2)->Comment, QStringLiteral("first copy"));
}

TEST_F(MatroskaEditorTest, CutOntoItsOwnDescendantAndDeletingTheCutNode)
{
    editor->AddMatroskaTab();
    TMatroskaTab *t = current();
    t->Focus({0, 0});
    editor->AddElement(itNestedLast, dtChapter);
    t->Focus({0, 0});
    editor->CopyElement(true);
    t->Focus({0, 0, 0});
    // The target lies inside the cut chapter, so moving it there would hang the branch below
    // itself. The paste is refused with a warning, and the cut stays pending, as the enabled menu
    // item below shows.
    editor->PasteElement(true);
    EXPECT_EQ(StatusText(), LangDialogText(95));
    EXPECT_EQ(StatusColor(), StatusColorWarning);

    editor->TreePopup();
    EXPECT_TRUE(editor->MenuItem("Mit_Matroska_VST_Paste")->isEnabled());
    EXPECT_EQ(editor->MenuItem("Mit_Matroska_VST_Paste")->text(), LangComponentText(59));
    EXPECT_TRUE(editor->MenuItem("Mit_Matroska_VST_PasteNested")->isVisible());
    t->Focus({0, 0});
    // Deleting the node that waits to be moved must also empty the buffer, or a later paste would
    // reach for an element that no longer exists.
    editor->DeleteElement();
    editor->TreePopup();
    EXPECT_FALSE(editor->MenuItem("Mit_Matroska_VST_Paste")->isEnabled());
    t->Focus({0});
    // TreePopup runs again before each reading of the menu, because captions and visibility depend
    // on the focused element: on an edition the delete item has another text and adding a chapter
    // before it is not offered.
    editor->TreePopup();
    EXPECT_EQ(editor->MenuItem("Mit_Matroska_VST_Delete")->text(), LangComponentText(85));
    EXPECT_FALSE(editor->MenuItem("Mit_Matroska_VST_ChapAddBefore")->isVisible());
}

// The index column grows to show the deepest index ("1.1.1.1") instead of eliding it.
TEST_F(MatroskaEditorTest, IndexColumnGrowsToItsDeepestIndex)
{
    editor->AddElement(itLast, dtChapter);
    TMatroskaTab *t = current();
    ASSERT_TRUE(t);
    QHeaderView *header = t->Tree->header();
    // Made narrow on purpose, so that the width reached at the end can only come from the column
    // growing.
    header->resizeSection(mcXMLIndex, 30);
    // Each new chapter takes the focus and so becomes the parent of the next: four rounds from {0,
    // 0} give a path of six levels, shown as "1.1.1.1.1.1".
    for (int depth = 0; depth < 4; ++depth)
        editor->AddElement(itNestedFirst, dtChapter);
    t->Tree->expandAll();
    // Waits with the event loop running, as the column may grow only after the commands have
    // returned. The cast is needed because QTreeView makes sizeHintForColumn protected while its
    // base class has it public; the virtual call still reaches the tree's own version.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return header->sectionSize(mcXMLIndex) >= static_cast<QAbstractItemView *>(t->Tree)->sizeHintForColumn(mcXMLIndex); },
        5000));
    EXPECT_GT(header->sectionSize(mcXMLIndex), 30);
}

TEST_F(MatroskaEditorTest, ColumnChangesReachEveryTab)
{
    editor->AddMatroskaTab();
    editor->AddMatroskaTab();
    // The width is changed on one tab's header only; it has to show up in the other tab and in the
    // settings, from which later tabs can take it.
    tab(0)->Tree->header()->resizeSection(mcTimeStart, 177);
    EXPECT_EQ(tab(1)->Tree->header()->sectionSize(mcTimeStart), 177);
    EXPECT_EQ(MatroskaSettings.ColWidth[mcTimeStart], 177);
    tab(1)->Tree->header()->moveSection(tab(1)->Tree->header()->visualIndex(mcFlags), 0);
    EXPECT_EQ(tab(0)->Tree->header()->visualIndex(mcFlags), 0);
    editor->ToggleColumnForAll(mcXMLIndex);
    EXPECT_TRUE(tab(0)->Tree->header()->isSectionHidden(mcXMLIndex));
    // The branches are drawn in the index column; once that is hidden they have to move to the
    // name column, or the tree could no longer be opened and closed by them.
    EXPECT_EQ(tab(1)->Tree->treePosition(), int(mcName));
    editor->ResetColumns();
    EXPECT_FALSE(tab(1)->Tree->header()->isSectionHidden(mcTrkProcInfo));
    // After the reset each column is expected back in its original place, where the visual
    // position equals the column number.
    EXPECT_EQ(tab(0)->Tree->header()->visualIndex(mcFlags), int(mcFlags));
}

TEST_F(MatroskaEditorTest, DropsMoveElementsInTree)
{
    editor->AddMatroskaTab();
    TMatroskaTab *t = current();
    watch(t);
    editor->AddElement(itAfter, dtEdition);
    t->Focus({0, 0});
    editor->AddElement(itAfter, dtChapter);
    const QString uid = t->Chapters->GetAtomAtPath({0, 1})->ChapterUID;
    // The second chapter of edition 1 below the first chapter of edition 2.
    t->Tree->Dropped({0, 1}, {1, 0}, dmBelow);
    EXPECT_EQ(t->Chapters->GetAtomAtPath({1, 1})->ChapterUID, uid);
    EXPECT_EQ(t->FocusedPath(), (TXMLIndex{1, 1}));
    t->Tree->Dropped({1, 1}, {}, dmNowhere); // already last of the last edition
    EXPECT_EQ(t->Chapters->GetAtomAtPath({1, 1})->ChapterUID, uid);
    // Moving the second edition above the first takes its chapters along, so the chapter at {1, 1}
    // is now found at {0, 1}.
    t->Tree->Dropped({1}, {0}, dmAbove);
    EXPECT_EQ(t->Chapters->GetAtomAtPath({0, 1})->ChapterUID, uid);
}

// Random commands over three tabs; the model tester and the sanitizers watch every step.
TEST_F(MatroskaEditorTest, ThousandRandomCommandsKeepModelsSound)
{
    // The fixed seed makes each run play the same commands, so a failure at a given step can be
    // repeated.
    QRandomGenerator rng(20261214);
    editor->AddMatroskaTab();
    editor->AddMatroskaTab();
    editor->AddMatroskaTab();
    for (int i = 0; i < 3; ++i)
        watch(tab(i));
    // Walks down from the top, picking a random row at each level. It stops at a node without
    // children, or with a chance of one in three once it has at least one step, so the path is
    // empty only for a tab without editions.
    auto randomPath = [&](TMatroskaTab *t) {
        TXMLIndex path;
        QModelIndex parent;
        while (true) {
            const int rows = t->Model->rowCount(parent);
            if (rows == 0 || (path.size() > 0 && rng.bounded(3) == 0))
                return path;
            const int r = int(rng.bounded(rows));
            path << r;
            parent = t->Model->index(r, 0, parent);
        }
    };
    for (int step = 0; step < 1000; ++step) {
        pages->setCurrentIndex(int(rng.bounded(editor->TabCount())));
        TMatroskaTab *t = current();
        ASSERT_TRUE(t);
        t->Focus(randomPath(t));
        // Both paths are drawn before the command runs, while the tree they describe is still
        // unchanged.
        const TXMLIndex s = randomPath(t), target = randomPath(t);
        switch (rng.bounded(16)) {
        case 0: editor->AddElement(TInsertType(rng.bounded(6)), dtEdition); break;
        case 1:
        case 2: editor->AddElement(TInsertType(rng.bounded(6)), dtChapter); break;
        case 3: editor->MoveElement(rng.bounded(2)); break;
        case 4: editor->DuplicateElement(); break;
        case 5: editor->CopyElement(rng.bounded(2)); break;
        case 6:
        case 7: editor->PasteElement(rng.bounded(2)); break;
        case 8: editor->DeleteElement(); break;
        case 9:
            // Emptying the tree is kept rare, one in 160 steps on average, or the trees would
            // seldom grow deep enough to test anything. Closing, duplicating and clearing tabs are
            // held back in the same way.
            if (rng.bounded(10) == 0)
                editor->DeleteAllElements();
            break;
        case 10: editor->ExpandAllNodes(rng.bounded(2)); break;
        case 11:
            if (!s.isEmpty())
                t->Tree->Dropped(s, target, TDropMode(rng.bounded(4)));
            break;
        case 12:
            if (rng.bounded(8) == 0) {
                editor->CloseMatroskaTab(editor->CurrentTabIndex(), editor->TabCount());
                // The closed tab took its model along, so all testers are dropped and set up again
                // for the tabs that are there now, including one the editor may have opened in its
                // place.
                testers.clear();
                for (int i = 0; i < editor->TabCount(); ++i)
                    watch(tab(i));
            }
            break;
        case 13:
            if (rng.bounded(8) == 0 && editor->TabCount() < 6) {
                editor->DuplicateMatroskaTab();
                watch(current());
            }
            break;
        case 14: editor->CopyOrInsertDisplays(rng.bounded(2)); break;
        case 15:
            if (rng.bounded(10) == 0)
                editor->ClearMatroskaTab();
            break;
        }
        // Model and tree agree: every row resolves to the element at its path.
        for (int i = 0; i < editor->TabCount(); ++i) {
            TMatroskaTab *x = tab(i);
            // Checked for each open tab and not just the current one, since a cut and paste can
            // change a tab that is in the background.
            ASSERT_EQ(x->Model->rowCount(), x->Chapters->Count());
            const TXMLIndex f = x->FocusedPath();
            if (!f.isEmpty())
                ASSERT_TRUE(x->Chapters->GetItemAtPath(f)) << "step " << step;
        }
        ASSERT_TRUE(listMatchesPages()) << "step " << step;
    }
}

} // namespace

TEST_F(MatroskaEditorTest, MultipleChaptersByPlaceAndIntoANewEdition)
{
    // One minute in nanoseconds, the unit of the chapter times here.
    constexpr qint64 MIN = 60000000000LL;
    auto starts = [](const TOwningList<TChapterAtom> &atoms) {
        QList<qint64> out;
        for (const TChapterAtom *a : atoms)
            out << a->Start;
        return out;
    };
    // No focused node: a new edition "Edition entry" at the end with the movie duration.
    MatroskaSettings.autoFirstEdition = false;
    editor->AddMatroskaTab();
    TMatroskaTab *t = current();
    // Three chapters ten minutes apart start at 0, 10 and 20 minutes. Of the flags, the seventh
    // moves later chapters, as the cases below use it, and the ninth deletes what exists.
    ASSERT_TRUE(editor->InsertMultiChapters(3, 10 * MIN, 30 * MIN, true, false, false, true, false, false, itAfter));
    ASSERT_EQ(t->Chapters->Count(), 1);
    const TEditionEntry *e = t->Chapters->GetEdition(0);
    EXPECT_EQ(e->Name, LangComponentText(79));
    EXPECT_EQ(e->Duration, 30 * MIN);
    EXPECT_EQ(starts(e->Atoms), (QList<qint64>{0, 10 * MIN, 20 * MIN}));
    EXPECT_EQ(t->FocusedPath(), TXMLIndex{0});
    EXPECT_EQ(t->Model->rowCount(t->Model->IndexOf({0})), 3);

    // Sibling places at the middle chapter (10:00), two of a minute, moving the later ones.
    struct Case
    {
        TInsertType type;
        bool move;
        QList<qint64> expected;
    };
    // The start times are 0, 10 and 20 with the middle one focused, and two one-minute chapters go
    // in. Before it with moving, they start at 10 and 11 and the old 10 and 20 become 12 and 22.
    // Without moving, the old times stay, so the list is no longer in time order. After it, they
    // start at 11 and 12.
    const Case cases[] = {
        {itBefore, true, {0, 10 * MIN, 11 * MIN, 12 * MIN, 22 * MIN}},
        {itBefore, false, {0, 10 * MIN, 11 * MIN, 10 * MIN, 20 * MIN}},
        {itAfter, true, {0, 10 * MIN, 11 * MIN, 12 * MIN, 22 * MIN}},
        {itFirst, true, {0, MIN, 2 * MIN, 12 * MIN, 22 * MIN}},
        {itLast, false, {0, 10 * MIN, 20 * MIN, 21 * MIN, 22 * MIN}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        // Each case starts on a new tab with no edition, so the first insertion builds the same
        // three chapters again, whatever the case before it did.
        editor->AddMatroskaTab(std::make_unique<TMkChapters>(), QString());
        TMatroskaTab *tab = current();
        ASSERT_TRUE(editor->InsertMultiChapters(3, 10 * MIN, 0, true, false, false, true, false, false, itLast));
        tab->Focus({0, 1});
        ASSERT_TRUE(editor->InsertMultiChapters(2, MIN, 0, true, false, false, c.move, false, false, c.type));
        const TEditionEntry *edition = tab->Chapters->GetEdition(0);
        EXPECT_EQ(starts(edition->Atoms), c.expected);
        EXPECT_EQ(tab->Model->rowCount(tab->Model->IndexOf({0})), 5);
    }

    // Delete existing: the tree is emptied through its model, the copy buffer lets go of it.
    t = current();
    t->Focus({0, 0});
    // Fills the buffer with a chapter that the next command deletes, to show that the buffer is
    // cleared and does not keep hold of it.
    editor->CopyElement(false);
    ASSERT_FALSE(editor->Clipboard().IsEmpty());
    ASSERT_TRUE(editor->InsertMultiChapters(2, MIN, 0, true, false, false, true, false, true, itLast));
    EXPECT_TRUE(editor->Clipboard().IsEmpty());
    ASSERT_EQ(t->Chapters->Count(), 1);
    EXPECT_EQ(starts(t->Chapters->GetEdition(0)->Atoms), (QList<qint64>{0, MIN}));
    EXPECT_EQ(t->Model->rowCount(), 1);
}

// The time tool's operations answer whether they changed chapters: not without a start
// chapter, nor for a refused factor or a tab without editions.
TEST_F(MatroskaEditorTest, TimeChangesAnswerWhetherTheyChangedChapters)
{
    constexpr qint64 S = 1000000000LL;
    MatroskaSettings.autoFirstEdition = false;
    editor->AddMatroskaTab();
    EXPECT_FALSE(editor->MoveTimes(S, arAll, 1)); // no edition
    editor->AddElement(itLast, dtEdition);
    TMatroskaTab *t = current();
    // Adding the edition also set the focus. It is taken away so that the edition exists but no
    // start chapter does, which is what the three refusals below depend on.
    t->Tree->selectionModel()->clearCurrentIndex();
    ASSERT_TRUE(t->FocusedPath().isEmpty());
    EXPECT_FALSE(editor->MoveTimes(S, arSelected, 1));
    EXPECT_FALSE(editor->CutTimes(0, S, arEditionFromChapter, 1));
    EXPECT_FALSE(editor->ConvertFPS(arSelected, 1, 0, 2.0L));
    // The range of all chapters needs no start chapter, so it works without a focus; the factor of
    // zero after it is refused for its value alone.
    EXPECT_TRUE(editor->MoveTimes(S, arAll, 1));
    EXPECT_FALSE(editor->ConvertFPS(arAll, 1, 0, 0.0L));
    t->Focus({0, 0});
    // The same call as the one refused above; only the focused chapter is new, so that alone makes
    // the difference.
    EXPECT_TRUE(editor->ConvertFPS(arSelected, 1, 0, 2.0L));
}
