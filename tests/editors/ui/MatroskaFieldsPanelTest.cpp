// The chapter-settings panel of the Matroska editor on real widgets (offscreen): typing and
// leaving its fields, saving with a field still refused, the segment UID from a real file,
// displays and the key path.
#include "editors/ui/MatroskaEditor.h"
#include "editors/ui/MatroskaFieldsPanel.h"
#include "editors/ui/MatroskaListsPanel.h"
#include "editors/ui/MatroskaTreeView.h"

#include "base/Texts.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "editors/MatroskaEditorSettings.h"
#include "editors/MatroskaTrackRules.h"
#include "editors/MatroskaTreeModel.h"
#include "langtags/LanguageLists.h"
#include "langtags/ui/LanguageCombos.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "settings/SettingsInterface.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "base/Texts.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/KeyCodeMapper.h"
#include "sources/LoadSystem.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest/QTest>

namespace {

class CountingDialogs : public IDialogs
{
public:
    QStringList Messages;
    int Answer = mrOk;
    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        Messages << caption + QLatin1Char('|') + message;
        return Answer;
    }
};

// The bindings of a few keys, as the key-binding store answers them.
class FakeHotKeys : public IHotKeys
{
public:
    QHash<QString, QString> Bindings; // "sub|key|shift" -> action
    QString FindComponentAction(const QString &component, const QString &sub, int key, int shift) override
    {
        if (component != QLatin1String("Matroska Chapters"))
            return {};
        return Bindings.value(sub + QLatin1Char('|') + QString::number(key) + QLatin1Char('|') + QString::number(shift));
    }
};

class MatroskaFieldsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MatroskaSettings = TMatroskaEditorSettings();
        MatroskaSettings.SegmentLinkingTimes = mvoNO;
        ActiveEditor = mvMatroska;
        ActiveFeatureTool = ftNone;
        SetDialogs(&dialogs);
        host = std::make_unique<QWidget>();
        host->resize(1200, 700);
        auto *row = new QHBoxLayout(host.get());
        pages = new TPageControl;
        row->addWidget(pages, 1);
        settings = new TPageControl;
        row->addWidget(settings, 1);
        sheet = settings->AddPage(QStringLiteral("TaS_ChapSet_Matroska"), QStringLiteral("Matroska"));
        new QVBoxLayout(sheet);
        chapterPages = new TPageControl(sheet);
        sheet->layout()->addWidget(chapterPages);
        for (const char *p : {"Main", "Tracks", "Process", "Comments"})
            chapterPages->AddPage(QString::fromLatin1(p), QString::fromLatin1(p));
        TMatroskaEditorWidgets w;
        w.Pages = pages;
        w.ChapSettings = settings;
        w.SettingsSheet = sheet;
        w.ChapterPages = chapterPages;
        editor = std::make_unique<TMatroska>(w);
        fields = editor->Fields();
        host->show();
        ASSERT_TRUE(fields);
    }
    void TearDown() override
    {
        editor.reset();
        host.reset();
        SetDialogs(nullptr);
        HotKeysStore = nullptr;
        ActiveEditor = mvNone;
    }
    // A new tab (one edition with chapter 1.1) with the chapter focused.
    TChapterAtom *chapter()
    {
        editor->AddMatroskaTab();
        editor->CurrentTab()->Focus({0, 0});
        return editor->CurrentTab()->FocusedAtom;
    }
    // Types a text as a user does: the edit's change handling runs.
    void type(QLineEdit *edit, const QString &text) { edit->setText(text); }

    CountingDialogs dialogs;
    std::unique_ptr<QWidget> host;
    TPageControl *pages = nullptr;
    TPageControl *settings = nullptr;
    TTabSheet *sheet = nullptr;
    TPageControl *chapterPages = nullptr;
    std::unique_ptr<TComponentRegistry> registry; // for tests that need the named lists
    std::unique_ptr<TMatroska> editor;
    TMatroskaFieldsPanel *fields = nullptr;
};

using testtimes::S;
} // namespace

// A command row focused in the process tree is the same row after switching to another tab
// and back (the row is kept as its place in tree order over processes and commands).
TEST_F(MatroskaFieldsPanelTest, SwitchingTabsBringsBackTheFocusedCommandRow)
{
    editor.reset();
    registry = std::make_unique<TComponentRegistry>();
    TMatroskaEditorWidgets w;
    w.Pages = pages;
    w.ChapSettings = settings;
    w.SettingsSheet = sheet;
    w.ChapterPages = chapterPages;
    w.Registry = registry.get();
    editor = std::make_unique<TMatroska>(w);
    fields = editor->Fields();
    ASSERT_TRUE(chapter());
    TMatroskaListsPanel *l = fields->Lists;
    for (int p = 0; p < 2; ++p) {
        l->AddChapterProcess();
        l->AddProcessCommand();
        l->AddProcessCommand();
    }
    const QModelIndex command = l->ProcessModel->index(1, 0, l->ProcessModel->index(1, 0));
    l->Processes->setCurrentIndex(command);
    const int first = editor->CurrentTabIndex();
    editor->SaveSettingsTreeFocus(first);
    EXPECT_EQ(editor->CurrentTab()->ProcessFocusRow, 5);
    editor->AddMatroskaTab();
    ASSERT_NE(editor->CurrentTabIndex(), first);
    pages->setCurrentIndex(first);
    ASSERT_EQ(editor->CurrentTabIndex(), first);
    const QModelIndex back = l->Processes->currentIndex();
    EXPECT_EQ(back.row(), 1);
    EXPECT_EQ(back.parent().row(), 1);
    EXPECT_TRUE(l->Processes->isExpanded(back.parent()));
}

// Closing the current tab: the tab that takes its place shows its own focused rows again. The
// window's tab-change handler keeps the rows of the tab left; while a tab closes, the rows shown
// are the closing tab's, and they used to be kept as those of the tab after it.
TEST_F(MatroskaFieldsPanelTest, ClosingTheCurrentTabKeepsTheNextTabsFocusedRows)
{
    editor.reset();
    registry = std::make_unique<TComponentRegistry>();
    TMatroskaEditorWidgets w;
    w.Pages = pages;
    w.ChapSettings = settings;
    w.SettingsSheet = sheet;
    w.ChapterPages = chapterPages;
    w.Registry = registry.get();
    // As the window's handler does, made before the editor: the rows of the tab left are kept
    // before the editor shows the next one.
    int shown = -1;
    QObject handler;
    QObject::connect(pages, &QTabWidget::currentChanged, &handler, [&](int now) {
        if (editor)
            editor->SaveSettingsTreeFocus(shown);
        shown = now;
    });
    editor = std::make_unique<TMatroska>(w);
    fields = editor->Fields();
    TMatroskaListsPanel *l = fields->Lists;
    auto focusCommand = [&](int process, int command) {
        const QModelIndex at = l->ProcessModel->index(command, 0, l->ProcessModel->index(process, 0));
        ASSERT_TRUE(at.isValid());
        l->Processes->setCurrentIndex(at);
    };
    for (int t = 0; t < 2; ++t) {
        ASSERT_TRUE(chapter());
        for (int p = 0; p < 2; ++p) {
            l->AddChapterProcess();
            l->AddProcessCommand();
            l->AddProcessCommand();
        }
    }
    ASSERT_EQ(editor->TabCount(), 2);
    pages->setCurrentIndex(1);
    focusCommand(0, 1);
    pages->setCurrentIndex(0);
    focusCommand(1, 1);
    TMatroskaTab *next = editor->GetMatroskaTab(1);
    EXPECT_EQ(next->ProcessFocusRow, 2);

    editor->CloseMatroskaTab(0, 2);
    ASSERT_EQ(editor->CurrentTab(), next);
    EXPECT_EQ(next->ProcessFocusRow, 2);
    const QModelIndex back = l->Processes->currentIndex();
    EXPECT_EQ(back.row(), 1);
    EXPECT_EQ(back.parent().row(), 0);
}

TEST_F(MatroskaFieldsPanelTest, TimesAreStoredWhileTypedAndRestoredOnLeaving)
{
    TChapterAtom *a = chapter();
    ASSERT_TRUE(a);
    EXPECT_TRUE(chapterPages->isVisible());
    EXPECT_FALSE(fields->EditionPanel->isVisible());
    EXPECT_EQ(fields->Start->text(), a->StartText);

    type(fields->Start, QStringLiteral("01:02:03"));
    EXPECT_EQ(a->Start, 3723 * S);
    EXPECT_EQ(a->StartText, QStringLiteral("01:02:03.000000000"));
    EXPECT_EQ(fields->Start->text(), QStringLiteral("01:02:03"));
    EXPECT_EQ(fields->State(mfStart), fsAccepted);

    type(fields->Start, QStringLiteral("1:02:03"));
    EXPECT_EQ(fields->State(mfStart), fsError);
    EXPECT_EQ(a->Start, 3723 * S);
    fields->FieldLeft(mfStart);
    EXPECT_EQ(dialogs.Messages.size(), 1);
    EXPECT_EQ(fields->Start->text(), QStringLiteral("01:02:03.000000000"));
    EXPECT_EQ(fields->State(mfStart), fsAccepted);

    // The end: nine fraction digits kept as typed, empty removes it (edition not ordered).
    type(fields->End, QStringLiteral("01:10:00.123456789"));
    EXPECT_EQ(a->EndText, QStringLiteral("01:10:00.123456789"));
    type(fields->End, QString());
    EXPECT_TRUE(a->EndText.isEmpty());

    // Ordered edition: an end before the start warns; leaving moves the start to the end.
    editor->CurrentTab()->Chapters->GetEdition(0)->FlagOrdered = true;
    type(fields->End, QStringLiteral("00:30:00"));
    EXPECT_EQ(fields->State(mfEnd), fsWarning);
    fields->FieldLeft(mfEnd);
    EXPECT_EQ(a->Start, 1800 * S);
    EXPECT_EQ(fields->Start->text(), QStringLiteral("00:30:00.000000000"));
    // Emptying the end of an ordered chapter is refused; leaving sets it to the start.
    type(fields->End, QString());
    EXPECT_EQ(fields->State(mfEnd), fsError);
    fields->FieldLeft(mfEnd);
    EXPECT_EQ(a->End, a->Start);
    EXPECT_EQ(fields->End->text(), a->StartText);
}

TEST_F(MatroskaFieldsPanelTest, UIDsAndSegmentLink)
{
    TChapterAtom *a = chapter();
    const QString uid = a->ChapterUID;
    ASSERT_FALSE(uid.isEmpty());
    type(fields->ChapterUID, QStringLiteral("12x"));
    EXPECT_EQ(fields->State(mfChapterUID), fsError);
    EXPECT_EQ(a->ChapterUID, uid); // never the refused text
    type(fields->ChapterUID, QString());
    fields->FieldLeft(mfChapterUID);
    EXPECT_TRUE(IsValidUIDText(a->ChapterUID));
    EXPECT_EQ(fields->ChapterUID->text(), a->ChapterUID);
    EXPECT_EQ(dialogs.Messages.size(), 1);

    type(fields->SegmentUID, QStringLiteral("01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF"));
    EXPECT_EQ(a->SegmentUID, QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(fields->SegmentUID->text(), QStringLiteral("01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF"));
    type(fields->SegmentUID, QStringLiteral("01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD"));
    EXPECT_EQ(fields->State(mfSegmentUID), fsError);
    EXPECT_EQ(a->SegmentUID, QStringLiteral("0123456789abcdef0123456789abcdef"));
    fields->FieldLeft(mfSegmentUID);
    EXPECT_EQ(fields->SegmentUID->text(), a->SegmentUID);
    type(fields->SegmentUID, QString());
    EXPECT_TRUE(a->SegmentUID.isEmpty());

    // The edition: an empty UID stays empty; the first entry of the box removes PhysicalEquiv.
    fields->PhysicalEquiv->setCurrentIndex(2);
    EXPECT_EQ(a->PhysicalEquiv, QStringLiteral("60"));
    fields->PhysicalEquiv->setCurrentIndex(0);
    EXPECT_TRUE(a->PhysicalEquiv.isEmpty());
    editor->CurrentTab()->Focus({0});
    TEditionEntry *ed = editor->CurrentTab()->FocusedEdition;
    ASSERT_TRUE(ed);
    EXPECT_TRUE(fields->EditionPanel->isVisible());
    type(fields->EditionUID, QString());
    fields->FieldLeft(mfEditionUID);
    EXPECT_TRUE(ed->EditionUID.isEmpty());
}

// A typo in a chapter or edition UID, or the UID of another element, never throws the UID away
// (the file's tags may target it): leaving asks, and the UID the edit had comes back, whatever was
// typed meanwhile, unless the user asks for a new one. The box's way out (Escape, its close
// button) keeps it; so does a save while the typo stands.
TEST_F(MatroskaFieldsPanelTest, ATypoNeverThrowsAUIDAway)
{
    TChapterAtom *first = chapter();
    editor->AddElementEx(itLast, dtChapter, false);
    TMkChapters &tree = *editor->CurrentTab()->Chapters;
    ASSERT_EQ(tree.GetEdition(0)->Atoms.Count(), 2);
    const QString other = tree.GetEdition(0)->GetAtom(1)->ChapterUID;
    tree.GetEdition(0)->EditionUID = QStringLiteral("7");
    const struct
    {
        const char *name;
        bool edition;
        QString typed;
        int answer;
        bool renewed;
    } cases[] = {
        {"chapter: a typo kept", false, QStringLiteral("102x"), mrCancel, false},
        {"chapter: a typo after a new number", false, QStringLiteral("55x"), mrCancel, false},
        {"chapter: emptied", false, QString(), mrCancel, false},
        {"chapter: another chapter's UID", false, other, mrCancel, false},
        {"chapter: a new one asked for", false, QStringLiteral("102x"), mrYes, true},
        {"edition: a typo kept", true, QStringLiteral("7x"), mrCancel, false},
        {"edition: a chapter's UID", true, other, mrCancel, false},
        {"edition: a new one asked for", true, QStringLiteral("7x"), mrYes, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor->CurrentTab()->Focus(c.edition ? TXMLIndex{0} : TXMLIndex{0, 0});
        QString &uid = c.edition ? tree.GetEdition(0)->EditionUID : first->ChapterUID;
        uid = QStringLiteral("102");
        fields->Fill(editor->CurrentTab());
        QLineEdit *edit = c.edition ? fields->EditionUID : fields->ChapterUID;
        const TMatroskaField field = c.edition ? mfEditionUID : mfChapterUID;
        ASSERT_EQ(edit->text(), QStringLiteral("102"));
        // Typed a character at a time: the valid steps reach the model on the way.
        for (int n = 1; n <= c.typed.size(); ++n)
            type(edit, c.typed.left(n));
        if (c.typed.isEmpty())
            type(edit, QString());
        dialogs.Messages.clear();
        dialogs.Answer = c.answer;
        fields->FieldLeft(field);
        ASSERT_EQ(dialogs.Messages.size(), 1);
        if (c.renewed) {
            EXPECT_TRUE(IsValidUIDText(uid));
            EXPECT_NE(uid, QStringLiteral("102"));
            EXPECT_NE(uid, other);
        } else {
            EXPECT_EQ(uid, QStringLiteral("102"));
        }
        EXPECT_EQ(edit->text(), uid);
        EXPECT_EQ(fields->State(field), fsAccepted);
        // Left again unchanged: nothing more is asked.
        dialogs.Messages.clear();
        fields->FieldLeft(field);
        EXPECT_TRUE(dialogs.Messages.isEmpty());
    }

    // Saved while the typo stands: the UID the edit had is written.
    QTemporaryDir dir;
    const QString path = dir.filePath("c.xml");
    QString error;
    SaveChaptersXml(tree, error, path, false);
    ASSERT_TRUE(error.isEmpty());
    editor->LoadChaptersXml(error, path, false, nullptr, 0);
    ASSERT_TRUE(error.isEmpty());
    editor->CurrentTab()->Focus({0, 0});
    const QString kept = editor->CurrentTab()->FocusedAtom->ChapterUID;
    type(fields->ChapterUID, QStringLiteral("5"));
    type(fields->ChapterUID, QStringLiteral("5x"));
    editor->SaveChapters(false);
    TMkChapters back;
    LoadChaptersXml(back, error, path, false);
    ASSERT_TRUE(error.isEmpty());
    EXPECT_EQ(back.GetEdition(0)->GetAtom(0)->ChapterUID, kept);
}

TEST_F(MatroskaFieldsPanelTest, SavingWhileAUIDIsRefusedWritesTheLastValidOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.xml");
    TChapterAtom *a = chapter();
    type(fields->ChapterUID, QStringLiteral("4242"));
    editor->CurrentTab()->Focus({0});
    type(fields->EditionUID, QStringLiteral("777"));
    editor->CurrentTab()->Focus({0, 0});
    a = editor->CurrentTab()->FocusedAtom;
    QString error;
    SaveChaptersXml(*editor->CurrentTab()->Chapters, error, path, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    editor->LoadChaptersXml(error, path, false, nullptr, 0);
    ASSERT_TRUE(error.isEmpty());
    editor->CurrentTab()->Focus({0, 0});
    type(fields->ChapterUID, QStringLiteral("4243x"));
    editor->SaveChapters(false); // what Ctrl+S runs
    TMkChapters back;
    LoadChaptersXml(back, error, path, false);
    ASSERT_TRUE(error.isEmpty());
    EXPECT_EQ(back.GetEdition(0)->GetAtom(0)->ChapterUID, QStringLiteral("4242"));
    EXPECT_EQ(fields->ChapterUID->text(), QStringLiteral("4242"));
    EXPECT_EQ(fields->State(mfChapterUID), fsAccepted);
}

// The panel's tab names the focused element; a language switch renames it at once, not at the
// next focus change.
TEST_F(MatroskaFieldsPanelTest, PanelTabFollowsARunTimeLanguageSwitch)
{
    ASSERT_TRUE(chapter());
    const int i = settings->indexOf(sheet);
    EXPECT_EQ(settings->tabText(i), QStringLiteral("Chapter 1.1"));
    SetLanguage(QStringLiteral("ger_def"));
    EXPECT_EQ(settings->tabText(i), QStringLiteral("Kapitel 1.1"));
    editor->CurrentTab()->Focus({0});
    EXPECT_EQ(settings->tabText(i), QStringLiteral("Editionseintrag 1"));
    SetLanguage(QStringLiteral("eng_def"));
    EXPECT_EQ(settings->tabText(i), QStringLiteral("Edition entry 1"));
}

TEST_F(MatroskaFieldsPanelTest, DisplaysNameTheChapter)
{
    TChapterAtom *a = chapter();
    TMatroskaTab *tab = editor->CurrentTab();
    while (a->Displays.Count() > 0) {
        fields->Names->setCurrentIndex(fields->NamesModel->index(0, 0));
        fields->DeleteChapterDisplay();
    }
    EXPECT_TRUE(a->Name.isEmpty());
    EXPECT_FALSE(fields->Name->isEnabled());
    EXPECT_EQ(fields->AddChapterDisplay(), 0);
    EXPECT_FALSE(a->Name.isEmpty());
    type(fields->Name, QStringLiteral("Opening"));
    EXPECT_EQ(a->Name, QStringLiteral("Opening"));
    EXPECT_EQ(tab->Model->data(tab->Model->IndexOf({0, 0}, mcName)).toString(), QStringLiteral("Opening"));
    EXPECT_EQ(fields->AddChapterDisplay(), 1);
    type(fields->Name, QStringLiteral("Vorspann"));
    EXPECT_EQ(a->Name, QStringLiteral("Opening")); // only display 0 names the chapter
    EXPECT_EQ(a->GetDisplay(1)->ChapterString, QStringLiteral("Vorspann"));
    fields->Names->setCurrentIndex(fields->NamesModel->index(0, 0));
    fields->DeleteChapterDisplay();
    EXPECT_EQ(a->Name, QStringLiteral("Vorspann"));
    // A display without languages shows "eng".
    a->GetDisplay(0)->LanguagesIETF.clear();
    EXPECT_EQ(fields->NamesModel->data(fields->NamesModel->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("eng"));
}

TEST_F(MatroskaFieldsPanelTest, KeysRunTheBoundActions)
{
    FakeHotKeys keys;
    keys.Bindings.insert(QStringLiteral("VST - Chapters|85|0"), QStringLiteral("Chapter Enabled"));
    keys.Bindings.insert(QStringLiteral("VST - Chapters|79|0"), QStringLiteral("Edition Ordered"));
    keys.Bindings.insert(QStringLiteral("VST - Chapters|69|0"), QStringLiteral("Add Chapter after"));
    keys.Bindings.insert(QStringLiteral("Edit - Chapter Name|85|0"), QString());
    HotKeysStore = &keys;
    Features().Matroska = editor.get();
    EventKeyCodeMapper() = [](const QKeyEvent &e) { return e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z ? e.key() : 0; };
    TChapterAtom *a = chapter();
    TMatroskaTab *tab = editor->CurrentTab();
    tab->Tree->setFocus();
    ASSERT_TRUE(a->FlagEnabled);
    QTest::keyClick(tab->Tree, Qt::Key_U);
    EXPECT_FALSE(a->FlagEnabled);
    EXPECT_FALSE(fields->Enabled->isChecked());
    QTest::keyClick(tab->Tree, Qt::Key_O); // an edition-only action on a chapter
    EXPECT_FALSE(tab->Chapters->GetEdition(0)->FlagOrdered);
    QTest::keyClick(tab->Tree, Qt::Key_E);
    EXPECT_EQ(tab->Chapters->GetEdition(0)->Atoms.Count(), 2);
    // On the edition, U inverts its default flag.
    tab->Focus({0});
    const bool wasDefault = tab->Chapters->GetEdition(0)->FlagDefault;
    QTest::keyClick(tab->Tree, Qt::Key_U);
    EXPECT_NE(tab->Chapters->GetEdition(0)->FlagDefault, wasDefault);
    // The same key in the name edit is typing, not an action.
    tab->Focus({0, 0});
    fields->Name->setFocus();
    const QString before = fields->Name->text();
    QTest::keyClick(fields->Name, Qt::Key_U);
    EXPECT_EQ(fields->Name->text(), before + QStringLiteral("u"));
    EventKeyCodeMapper() = nullptr;
    Features().Matroska = nullptr;
}

// The chapter tree has no keys of its own: Delete, Insert and the Ctrl keys do nothing while
// they are not bound (a cleared or moved binding), the bound key acts, and Ctrl+V keeps its
// fixed rule (append; with Shift load without appending).
TEST_F(MatroskaFieldsPanelTest, TreeKeysActOnlyThroughTheirBindings)
{
    class ClipboardLoads : public ILoadSystem
    {
    public:
        QList<bool> Appends;
        void LoadFromClipboard(bool append) override { Appends << append; }
    } loader;
    FakeHotKeys keys;
    keys.Bindings.insert(QStringLiteral("VST - Chapters|75|0"), QStringLiteral("Delete Element")); // K
    HotKeysStore = &keys;
    Features().Matroska = editor.get();
    Features().LoadSystem = &loader;
    EventKeyCodeMapper() = [](const QKeyEvent &e) {
        switch (e.key()) {
        case Qt::Key_Delete: return 46;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Up: return 38;
        case Qt::Key_Down: return 40;
        default: return e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z ? e.key() : 0;
        }
    };
    chapter();
    TMatroskaTab *tab = editor->CurrentTab();
    editor->AddElement(itLast, dtChapter);
    tab->Focus({0, 1});
    tab->Tree->setFocus();
    const TEditionEntry *edition = tab->Chapters->GetEdition(0);
    const TChapterAtom *focused = edition->Atoms.At(1);
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } unbound[] = {{Qt::Key_Delete, Qt::NoModifier},    {Qt::Key_Insert, Qt::NoModifier},
                   {Qt::Key_Up, Qt::ControlModifier},   {Qt::Key_Down, Qt::ControlModifier},
                   {Qt::Key_C, Qt::ControlModifier},    {Qt::Key_X, Qt::ControlModifier},
                   {Qt::Key_D, Qt::ControlModifier},    {Qt::Key_Insert, Qt::ControlModifier}};
    for (const auto &k : unbound) {
        QTest::keyClick(tab->Tree, k.key, k.mods);
        EXPECT_EQ(edition->Atoms.Count(), 2) << k.key;
        EXPECT_EQ(edition->Atoms.At(1), focused) << k.key;
        EXPECT_TRUE(editor->Clipboard().IsEmpty()) << k.key;
    }
    EXPECT_TRUE(loader.Appends.isEmpty());
    QTest::keyClick(tab->Tree, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(tab->Tree, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(loader.Appends, (QList<bool>{true, false}));
    tab->Focus({0, 1});
    QTest::keyClick(tab->Tree, Qt::Key_K);
    EXPECT_EQ(edition->Atoms.Count(), 1);
    EventKeyCodeMapper() = nullptr;
    Features().LoadSystem = nullptr;
    Features().Matroska = nullptr;
}

TEST_F(MatroskaFieldsPanelTest, SegmentUIDOfARealFileIsTheSameThroughBothReaders)
{
    const QString mkv = toolmedia::videoMkv();
    if (mkv.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    TMTX runner;
    ASSERT_TRUE(runner.IdentifySegmentUID(mkv)) << runner.ErrorText.toStdString();
    const QString viaMkvmerge = runner.Identify.Container.SegmentUID;
    TMkParserTasks tasks;
    tasks.Include(mptSegUID);
    TMatroska_Parser parser(mkv, tasks);
    EXPECT_EQ(parser.SegmentUID, viaMkvmerge);
    ASSERT_EQ(viaMkvmerge.size(), 32);

    // Through the panel, with each reader.
    TChapterAtom *a = chapter();
    TLoadSystem loader;
    LoadSystem = &loader;
    for (bool own : {true, false}) {
        loader.UseMatroskaParser = own;
        a->SegmentUID.clear();
        editor->RefreshFocusedNode();
        fields->LoadSegmentUIDFromFile(mkv);
        ASSERT_TRUE(testsupport::waitForToolRuns());
        EXPECT_EQ(a->SegmentUID, viaMkvmerge) << own;
    }
    LoadSystem = nullptr;
}

// Both two-column lists of a chapter show their own entries, header texts (in the window's
// language) and header images.
TEST_F(MatroskaFieldsPanelTest, NamesAndTracksShowTheirOwnColumns)
{
    TChapterAtom *a = chapter();
    ASSERT_TRUE(fields->Lists);
    ASSERT_EQ(fields->Lists->AddChapterTrack(), 0);
    a->Tracks.At(0)->TrackUID = QStringLiteral("77");
    a->Tracks.At(0)->Comment = QStringLiteral("main");
    a->GetDisplay(0)->ChapterString = QStringLiteral("Opening");
    a->GetDisplay(0)->LanguagesIETF = QStringList{QStringLiteral("en"), QStringLiteral("de")};
    QList<int> images;
    auto image = [&images](int i) {
        images << i;
        return QIcon();
    };
    struct Case
    {
        TAtomTableModel *model;
        QStringList cells, english, german;
        QList<int> images;
    };
    const Case cases[] = {
        {fields->NamesModel, {"Opening", "en,de"}, {"Name", "Languages"}, {"Name", "Sprachen"}, {11, 27}},
        {fields->Lists->TracksModel, {"77", "main"}, {"Track UID", "Comment"}, {"Spur UID", "Kommentar"}, {9, 33}},
    };
    for (const Case &c : cases) {
        c.model->Image = image;
        c.model->Reset();
        ASSERT_EQ(c.model->rowCount(), 1);
        images.clear();
        for (int column = 0; column < 2; ++column) {
            EXPECT_EQ(c.model->data(c.model->index(0, column), Qt::DisplayRole).toString(), c.cells[column]);
            EXPECT_FALSE(c.model->data(c.model->index(0, column), Qt::EditRole).isValid());
            EXPECT_EQ(c.model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), c.english[column]);
            c.model->headerData(column, Qt::Horizontal, Qt::DecorationRole);
        }
        EXPECT_EQ(images, c.images);
        SetLanguage(QStringLiteral("ger_def"));
        for (int column = 0; column < 2; ++column)
            EXPECT_EQ(c.model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), c.german[column]);
        SetLanguage(QStringLiteral("eng_def"));
    }
}

// A name of millions of characters: the names table lists it cut (laying it out cost seconds at
// every click); the display keeps it whole.
TEST_F(MatroskaFieldsPanelTest, ALongNameIsListedCutAndKeptWhole)
{
    TChapterAtom *a = chapter();
    const QString name(16 * 1024 * 1024, QLatin1Char('n'));
    a->GetDisplay(0)->ChapterString = name;
    fields->NamesModel->Reset();
    ASSERT_EQ(fields->NamesModel->rowCount(), 1);
    EXPECT_EQ(fields->NamesModel->data(fields->NamesModel->index(0, 0), Qt::DisplayRole).toString(),
              name.first(MaxListedTextLength) + QChar(0x2026));
    EXPECT_EQ(a->GetDisplay(0)->ChapterString.size(), name.size());
}

TEST_F(MatroskaFieldsPanelTest, ProcessesAndTracks)
{
    TChapterAtom *a = chapter();
    TMatroskaListsPanel *l = fields->Lists;
    ASSERT_TRUE(l);
    // A command with no row focused first makes a process with codec "0".
    EXPECT_EQ(l->AddProcessCommand(), 0);
    ASSERT_EQ(a->Processes.Count(), 1);
    EXPECT_EQ(a->GetProcess(0)->CodecID, QStringLiteral("0"));
    EXPECT_EQ(a->GetProcess(0)->GetCommand(0)->Time, QStringLiteral("2"));
    l->Data->setText(QStringLiteral("123"));
    l->MakeGotoAndPlayCommand();
    EXPECT_EQ(a->GetProcess(0)->GetCommand(0)->Data, QStringLiteral("476f746f416e64506c617928313233293b"));
    // Odd hex digits are refused while typed and emptied when the edit is left.
    l->Data->setText(QStringLiteral("abc"));
    EXPECT_TRUE(l->DataRefused());
    l->ProcessDataLeft();
    EXPECT_TRUE(a->GetProcess(0)->GetCommand(0)->Data.isEmpty());
    EXPECT_TRUE(l->Data->text().isEmpty());
    // Two blank-separated pairs in mixed case are kept as typed.
    l->Data->setText(QStringLiteral("aB 0c"));
    EXPECT_FALSE(l->DataRefused());
    EXPECT_EQ(a->GetProcess(0)->GetCommand(0)->Data, QStringLiteral("aB 0c"));
    // The time box writes the command's time.
    l->CodecTime->setCurrentIndex(1);
    EXPECT_EQ(a->GetProcess(0)->GetCommand(0)->Time, QStringLiteral("1"));
    l->DeleteProcessCommand();
    EXPECT_EQ(a->GetProcess(0)->Commands.Count(), 0);

    // Tracks: a new row has an empty UID; a refused UID leaves the last valid one.
    dialogs.Messages.clear();
    EXPECT_EQ(l->AddChapterTrack(), 0);
    EXPECT_TRUE(a->Tracks.At(0)->TrackUID.isEmpty());
    l->TrackUIDLeft(); // empty: no dialog
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    l->TrackUID->setText(QStringLiteral("77"));
    l->TrackUID->setText(QStringLiteral("77a"));
    EXPECT_TRUE(l->TrackUIDRefused());
    l->TrackUIDLeft();
    EXPECT_EQ(a->Tracks.At(0)->TrackUID, QStringLiteral("77"));
    EXPECT_EQ(l->TrackUID->text(), QStringLiteral("77"));
    EXPECT_EQ(dialogs.Messages.size(), 1);
}

namespace {
int runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

TEST_F(MatroskaFieldsPanelTest, WholeEditSavedIntoAMatroskaFileComesBack)
{
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    QTemporaryDir dir;
    const QString srt = dir.filePath("s.srt");
    {
        QFile f(srt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:00,100 --> 00:00:00,500\nHallo\n\n");
    }
    // One video, two audio and one subtitle track.
    const QString mkv = dir.filePath("four.mkv");
    ASSERT_LE(runTool(QStringLiteral("mkvmerge"),
                      {QStringLiteral("-q"), QStringLiteral("-o"), mkv, video, QStringLiteral("-D"), QStringLiteral("-S"),
                       video, srt}),
              1);

    TChapterAtom *a = chapter();
    TMatroskaListsPanel *l = fields->Lists;
    TLoadSystem loader;
    LoadSystem = &loader;
    QStringList kinds[2];
    for (bool own : {true, false}) {
        loader.UseMatroskaParser = own;
        while (a->Tracks.Count() > 0)
            a->DeleteTrack(0);
        l->LoadTrackUIDsFromFile(mkv);
        ASSERT_TRUE(testsupport::waitForToolRuns());
        for (int i = 0; i < a->Tracks.Count(); ++i)
            kinds[own] << QString::number(a->Tracks.At(i)->TrackKind);
    }
    EXPECT_EQ(kinds[1], QStringList({"0", "1", "1", "2"}));
    EXPECT_EQ(kinds[0], kinds[1]);
    LoadSystem = nullptr;

    // Names in three languages, the tracks and a process with a command.
    fields->Names->setCurrentIndex(fields->NamesModel->index(0, 0));
    type(fields->Name, QStringLiteral("Anfang"));
    a->GetDisplay(0)->LanguagesIETF = {QStringLiteral("de")};
    fields->AddChapterDisplay();
    type(fields->Name, QStringLiteral("Start"));
    a->GetDisplay(1)->LanguagesIETF = {QStringLiteral("en")};
    fields->AddChapterDisplay();
    type(fields->Name, QStringLiteral("Début"));
    a->GetDisplay(2)->LanguagesIETF = {QStringLiteral("fr")};
    l->AddProcessCommand();
    l->Data->setText(QStringLiteral("123"));
    l->MakeGotoAndPlayCommand();
    bool saved = false;
    editor->SaveChaptersIntoMatroska(editor->CurrentTab()->Chapters.get(), mkv, false, TSaveOver(), [&saved](bool ok, const QString &) { saved = ok; });
    ASSERT_TRUE(testsupport::waitForToolRuns());
    ASSERT_TRUE(saved);

    const QString out = dir.filePath("back.xml");
    ASSERT_EQ(runTool(QStringLiteral("mkvextract"), {mkv, QStringLiteral("chapters"), out}), 0);
    TMkChapters back;
    QString error;
    LoadChaptersXml(back, error, out, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const TChapterAtom *b = back.GetEdition(0)->GetAtom(0);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->Displays.Count(), 3);
    const char *names[] = {"Anfang", "Start", "Début"};
    const char *langs[] = {"de", "en", "fr"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b->GetDisplay(i)->ChapterString, QString::fromUtf8(names[i]));
        EXPECT_EQ(b->GetDisplay(i)->LanguagesIETF, QStringList{QString::fromLatin1(langs[i])});
    }
    ASSERT_EQ(b->Tracks.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b->Tracks.At(i)->TrackUID, a->Tracks.At(i)->TrackUID);
    ASSERT_EQ(b->Processes.Count(), 1);
    EXPECT_EQ(b->GetProcess(0)->CodecID, QStringLiteral("0"));
    ASSERT_EQ(b->GetProcess(0)->Commands.Count(), 1);
    EXPECT_EQ(b->GetProcess(0)->GetCommand(0)->Time, QStringLiteral("2"));
    EXPECT_EQ(b->GetProcess(0)->GetCommand(0)->Data.toLower(), QStringLiteral("476f746f416e64506c617928313233293b"));
    EXPECT_EQ(b->ChapterUID, a->ChapterUID);
}

TEST_F(MatroskaFieldsPanelTest, DraggedCommandJoinsAnotherProcess)
{
    TChapterAtom *a = chapter();
    TMatroskaListsPanel *l = fields->Lists;
    l->AddProcessCommand(); // process 0 with one command
    l->Processes->setCurrentIndex(QModelIndex());
    l->AddChapterProcess(); // process 1
    l->AddProcessCommand(); // its only command, focused
    ASSERT_EQ(a->Processes.Count(), 2);
    ASSERT_EQ(a->GetProcess(1)->Commands.Count(), 1);
    const TChapterProcessCommand *moved = a->GetProcess(1)->GetCommand(0);
    EXPECT_TRUE(l->DropProcessRow(l->ProcessModel->index(0, 0), rdOn));
    EXPECT_EQ(a->GetProcess(1)->Commands.Count(), 0);
    ASSERT_EQ(a->GetProcess(0)->Commands.Count(), 2);
    EXPECT_EQ(a->GetProcess(0)->GetCommand(1), moved);
    // A process dropped on a command is refused.
    l->Processes->setCurrentIndex(l->ProcessModel->index(1, 0));
    EXPECT_FALSE(l->DropProcessRow(l->ProcessModel->index(0, 0, l->ProcessModel->index(0, 0)), rdOn));
}

TEST_F(MatroskaFieldsPanelTest, ListColumnsFollowTheSettingsAndTheUser)
{
    chapter();
    QTreeView *names = fields->Names;
    QHeaderView *h = names->header();
    names->resize(600, names->height()); // the tree's resize applies its columns
    ASSERT_EQ(names->width(), 600);
    EXPECT_EQ(h->sectionSize(1), 100);
    EXPECT_EQ(h->sectionSize(0), 600 - 24 - 100);

    // The user's width of the name column becomes its minimum; the program's own widths do not.
    h->resizeSection(0, 650);
    EXPECT_EQ(MatroskaSettings.NamesColWidthNameUserSet, 650);
    ApplyMatroskaListColumns(names, mlNames);
    EXPECT_EQ(h->sectionSize(0), 650);
    EXPECT_EQ(MatroskaSettings.NamesColWidthNameUserSet, 650);

    // The language column dragged before the name comes back behind it.
    h->moveSection(1, 0);
    EXPECT_EQ(h->visualIndex(1), 1);
    EXPECT_EQ(MatroskaSettings.NamesColPosLanguage, 1);

    // Header menu: hide the language column, then reset.
    fields->NamesLanguageItem->trigger();
    EXPECT_FALSE(MatroskaSettings.NamesColShowLanguage);
    EXPECT_TRUE(names->isColumnHidden(1));
    fields->NamesResetItem->trigger();
    EXPECT_TRUE(MatroskaSettings.NamesColShowLanguage);
    EXPECT_FALSE(names->isColumnHidden(1));
    EXPECT_EQ(MatroskaSettings.NamesColWidthNameUserSet, 180);
    EXPECT_EQ(h->sectionSize(0), 600 - 24 - 100);

    // Processes: the comment column follows the comment setting and the header menu.
    TMatroskaListsPanel *l = fields->Lists;
    l->Processes->resize(700, 200);
    ApplyMatroskaListColumns(l->Processes, mlProcesses);
    QHeaderView *ph = l->Processes->header();
    EXPECT_EQ(ph->sectionSize(0), 120);
    EXPECT_EQ(ph->sectionSize(1), 94);
    EXPECT_EQ(ph->sectionSize(2), 700 - 24 - 120 - 94 - 90);
    EXPECT_EQ(ph->sectionSize(3), 90);
    l->ProcsCommentItem->trigger();
    EXPECT_TRUE(l->Processes->isColumnHidden(3));
    EXPECT_EQ(ph->sectionSize(2), 700 - 24 - 120 - 94);
    ph->resizeSection(1, 60);
    EXPECT_EQ(MatroskaSettings.ProcsColWidthCodecTime, 60);
    l->ProcsResetItem->trigger();
    EXPECT_FALSE(l->Processes->isColumnHidden(3));
    EXPECT_EQ(ph->sectionSize(1), 94);
    // Without comments the comment item and its separator are hidden, and so are both comment columns.
    fields->SetCommentsVisible(false);
    emit l->ProcsHeaderMenu->aboutToShow();
    EXPECT_FALSE(l->ProcsCommentItem->isVisible());
    EXPECT_FALSE(l->ProcsCommentSeparator->isVisible());
    EXPECT_TRUE(l->Processes->isColumnHidden(3));
    EXPECT_TRUE(l->Tracks->isColumnHidden(1));
    fields->SetCommentsVisible(true);
    emit l->ProcsHeaderMenu->aboutToShow();
    EXPECT_TRUE(l->ProcsCommentItem->isVisible());
    EXPECT_FALSE(l->Tracks->isColumnHidden(1));
}

TEST_F(MatroskaFieldsPanelTest, ProcessCellsAndBoxShowTheirImages)
{
    chapter();
    TMatroskaListsPanel *l = fields->Lists;
    QList<int> asked;
    l->ProcessModel->Image = [&asked](int i) {
        asked << i;
        QPixmap p(16, 16);
        p.fill(Qt::red);
        return QIcon(p);
    };
    l->AddProcessCommand();
    asked.clear();
    const QModelIndex process = l->ProcessModel->index(0, 1);
    const QModelIndex command = l->ProcessModel->index(0, 1, l->ProcessModel->index(0, 0));
    EXPECT_TRUE(process.data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(command.data(Qt::DecorationRole).isValid());
    EXPECT_EQ(asked, (QList<int>{0, 41})); // codec "0", time "2"
    EXPECT_FALSE(l->ProcessModel->index(0, 2).data(Qt::DecorationRole).isValid());
    MatroskaSettings.useNodeIcons = false;
    EXPECT_FALSE(process.data(Qt::DecorationRole).isValid());
}

TEST_F(MatroskaFieldsPanelTest, FieldAndBarButtonHelp)
{
    chapter();
    TMatroskaListsPanel *l = fields->Lists;
    auto label = [](QWidget *edit) { return edit->property("mvLabel").value<QObject *>(); };
    struct Case { QObject *control; int text; bool forced; };
    const Case table[] = {
        {label(fields->Start), 70, false}, {label(fields->End), 71, false}, {fields->Hidden, 72, false},
        {fields->Enabled, 73, false}, {label(fields->SegmentUID), 76, false}, {fields->NamesDivider, 79, false},
        {fields->NameFavs, 110, false}, {fields->EditionOrdered, 94, false}, {label(fields->EditionDuration), 96, false},
        {fields->DelChapEndTimes, 177, true}, {fields->LanguageLabel, 266, true}, {l->Commands, 182, true},
        {fields->Start, 70, false}, {fields->EditionUID, 95, false}, // an edit taking the focus: its label's help
        {fields->Comment, 0, false}, {fields->Name, 0, false},       // no help of their own
    };
    ASSERT_FALSE(LangHelpText(70).isEmpty());
    const bool helpWas = ShowHelpStB;
    for (bool help : {true, false}) {
        ShowHelpStB = help;
        for (const Case &c : table) {
            SetStatusText(StatusColorDefault, QString());
            editor->ShowFieldHelp(c.control);
            const bool shown = c.text > 0 && (help || c.forced);
            EXPECT_EQ(StatusText(), shown ? LangHelpText(c.text) : QString()) << c.text << " " << help;
        }
    }
    ShowHelpStB = true;
    // The box's captions follow the focused row; an empty process list has none.
    SetStatusText(StatusColorDefault, QString());
    editor->ShowFieldHelp(l->DataLabel);
    EXPECT_TRUE(StatusText().isEmpty());
    l->AddChapterProcess();
    editor->ShowFieldHelp(l->DataLabel);
    EXPECT_EQ(StatusText(), LangHelpText(90));
    l->AddProcessCommand();
    editor->ShowFieldHelp(l->CodecTimeLabel);
    EXPECT_EQ(StatusText(), LangHelpText(89));
    // Bar buttons.
    const std::pair<QObject *, int> bar[] = {{fields->NameDelete, 80}, {fields->NameAdd, 81}, {l->TrackAdd, 82},
                                             {l->TrackLoad, 83}, {l->TrackDelete, 84}, {l->ProcessAdd, 85},
                                             {l->CommandAdd, 86}, {l->ProcessDelete, 28}};
    for (const auto &[button, text] : bar) {
        editor->ShowBarButtonHelp(button);
        EXPECT_EQ(StatusText(), LangHelpText(text)) << text;
    }
    ShowHelpStB = false;
    SetStatusText(StatusColorDefault, QString());
    editor->ShowBarButtonHelp(l->TrackAdd);
    EXPECT_TRUE(StatusText().isEmpty());
    ShowHelpStB = helpWas;
}

// Middle button on the language label: the selected language leaves the display; a language that
// is no favourite also leaves the list.
TEST_F(MatroskaFieldsPanelTest, MiddleClickOnTheLanguageLabel)
{
    TChapterAtom *a = chapter();
    const QStringList favsWere = LangIETFFavs();
    LangIETFFavs() = {QStringLiteral("de")};
    QComboBox *box = fields->Language;
    fields->Names->setCurrentIndex(fields->NamesModel->index(0, 0));
    for (const char *tag : {"de", "fr"}) {
        const int item = AddLanguageToCombo(box, QString::fromLatin1(tag), true);
        ASSERT_GE(item, 0);
        fields->DisplayLanguageChange(); // ticked for display 0
        ASSERT_TRUE(a->GetDisplay(0)->LanguagesIETF.contains(QString::fromLatin1(tag)));
    }
    const int count = box->count();
    // The non-favourite, selected last.
    ASSERT_EQ(LanguageComboTag(box, box->currentIndex()), QStringLiteral("fr"));
    fields->SelectDisplayLanguage(2);
    EXPECT_FALSE(a->GetDisplay(0)->LanguagesIETF.contains(QStringLiteral("fr")));
    EXPECT_EQ(box->count(), count - 1);
    // The favourite stays in the list, unticked.
    box->setCurrentIndex(AddLanguageToCombo(box, QStringLiteral("de"), true));
    fields->SelectDisplayLanguage(2);
    EXPECT_FALSE(a->GetDisplay(0)->LanguagesIETF.contains(QStringLiteral("de")));
    EXPECT_EQ(box->count(), count - 1);
    EXPECT_EQ(LanguageComboTag(box, box->currentIndex()), QStringLiteral("de"));
    EXPECT_NE(TLanguageComboAdapter(box).ItemImage(box->currentIndex()), LanguageImageChosen);
    LangIETFFavs() = favsWere;
}

namespace {
// The favourites panel's choice as the side window leaves it in the store.
struct ChosenFavourite : IFavorites
{
    QString text;
    QStringList tags;
    bool append = false;
    QString FavText() const override { return text; }
    QStringList FavLangList() const override { return tags; }
    bool FavAppend() const override { return append; }
};
struct FavouritesWindow : IFrm_DFF
{
    int shown = -1;
    void ShowFavorites(int category) override { shown = category; }
};
} // namespace

TEST_F(MatroskaFieldsPanelTest, NameFavouritesWithLanguagesAndAppend)
{
    TChapterAtom *a = chapter();
    ChosenFavourite chosen;
    FavouritesWindow side;
    IFavorites *storeWas = FavoritesStore;
    FavoritesStore = &chosen;
    Features().Frm_DFF = &side;
    fields->Names->setCurrentIndex(fields->NamesModel->index(0, 0));
    type(fields->Name, QStringLiteral("Teil "));

    // A favourite with languages replaces the display's languages and the name.
    chosen.text = QStringLiteral("Prolog");
    chosen.tags = {QStringLiteral("de"), QStringLiteral("de-AT")};
    fields->OpenNameFavorites();
    EXPECT_EQ(side.shown, int(fttChapName));
    EXPECT_EQ(a->GetDisplay(0)->ChapterString, QStringLiteral("Prolog"));
    EXPECT_EQ(a->GetDisplay(0)->LanguagesIETF, chosen.tags);
    EXPECT_EQ(LanguageComboTag(fields->Language, fields->Language->currentIndex()), QStringLiteral("de"));

    // With the append flag the text follows the edit's text; no languages keep the display's.
    chosen.text = QStringLiteral(" 1");
    chosen.tags.clear();
    chosen.append = true;
    fields->OpenNameFavorites();
    EXPECT_EQ(a->GetDisplay(0)->ChapterString, QStringLiteral("Prolog 1"));
    EXPECT_EQ(a->GetDisplay(0)->LanguagesIETF, (QStringList{QStringLiteral("de"), QStringLiteral("de-AT")}));

    // Nothing chosen: nothing changes.
    chosen.text.clear();
    fields->OpenNameFavorites();
    EXPECT_EQ(a->GetDisplay(0)->ChapterString, QStringLiteral("Prolog 1"));
    Features().Frm_DFF = nullptr;
    FavoritesStore = storeWas;
}
