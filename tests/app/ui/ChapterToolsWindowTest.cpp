// The chapter editors and tools in the assembled window (the whole program with its settings
// file): a media file dropped on the multiple chapters tool's movie duration (or its label)
// sets the duration from the file's play time instead of being pasted into the edit as a URL,
// and what the editors and tools do across the window's parts.
#include "ProgramRunner.h"

#include "app/RegisterFeatures.h"
#include "base/Texts.h"
#include "common/DiscFixtures.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "editors/EditorsInterface.h"
#include "editors/MatroskaEditorSettings.h"
#include "editors/ui/MatroskaEditor.h"
#include "editors/ui/MatroskaFieldsPanel.h"
#include "editors/ui/MatroskaListsPanel.h"
#include "editors/ui/MatroskaTreeView.h"
#include "mktools/MkToolsInterface.h"
#include "mktools/MultiMkvWorker.h"
#include "mktools/ui/MultiMkvPageUi.h"
#include "settings/SettingsInterface.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "shell/EditorDispatch.h"
#include "shell/EventHandlers.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/UnsavedTabs.h"
#include "shell/Startup.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using apptest::runProgram;

// Chapters XML of non-ordered editions, one list of start seconds each.
QString editionsXml(const QList<QList<int>> &editions)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<Chapters>\n");
    for (const QList<int> &starts : editions) {
        xml += QStringLiteral("<EditionEntry>\n");
        for (int s : starts)
            xml += QStringLiteral("<ChapterAtom><ChapterTimeStart>00:00:%1.000000000</ChapterTimeStart>"
                                  "<ChapterDisplay><ChapterString>C</ChapterString></ChapterDisplay></ChapterAtom>\n")
                       .arg(s, 2, 10, QLatin1Char('0'));
        xml += QStringLiteral("</EditionEntry>\n");
    }
    return xml + QStringLiteral("</Chapters>\n");
}

// Chapters per edition of a Matroska tab.
QList<int> chapterCounts(TMatroska &editor, int tab)
{
    QList<int> counts;
    if (TMatroskaTab *t = editor.GetMatroskaTab(tab))
        for (int e = 0; e < t->Chapters->Count(); ++e)
            counts << t->Chapters->GetEdition(e)->Atoms.Count();
    return counts;
}

} // namespace

TEST(ChapterToolsWindow, DuplicateTimesButtonOfTheMatroskaEditor)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        auto *editor = dynamic_cast<TMatroska *>(Features().Matroska);
        ASSERT_TRUE(editor);
        editor->ActivateEditor();
        // Two tabs, each with two editions holding a repeated start.
        for (int i = 0; i < 2; ++i) {
            const int tab = editor->NewEmptyMatroskaTab();
            QString error;
            ASSERT_TRUE(LoadChaptersXmlText(*editor->MatroskaTabChapters(tab), editionsXml({{0, 0, 10}, {0, 5, 5, 20}}), error))
                << error.toStdString();
            editor->RefreshMatroskaTab(tab);
        }
        const int first = editor->CurrentTabIndex() == 1 ? 0 : 1;
        const int current = editor->CurrentTabIndex();
        ASSERT_EQ(chapterCounts(*editor, current), (QList<int>{3, 4}));
        editor->CurrentTab()->Focus({1});
        QApplication::processEvents(); // lay the edition panel out

        auto *button = w.Component<QToolButton>(QStringLiteral("SpB_mV_XML_Edition_DelChapsByDupTimes"));
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->toolTip(), LangComponentText(916));
        // Its help shows even with the help texts off.
        ShowHelpStB = false;
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(button, &enter);
        EXPECT_EQ(StatusText(), LangHelpText(261));
        ShowHelpStB = true;

        // Left: the focused (second) edition only.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(chapterCounts(*editor, current), (QList<int>{3, 3}));
        EXPECT_EQ(StatusText(), LangDialogText(304));
        EXPECT_EQ(chapterCounts(*editor, first), (QList<int>{3, 4}));
        EXPECT_EQ(editor->CurrentTab()->FocusedPath(), TXMLIndex{1});
        // Right: every edition of the tab.
        QTest::mouseClick(button, Qt::RightButton);
        EXPECT_EQ(chapterCounts(*editor, current), (QList<int>{2, 3}));
        EXPECT_EQ(chapterCounts(*editor, first), (QList<int>{3, 4}));
        // Ctrl: every tab as well.
        QTest::mouseClick(button, Qt::RightButton, Qt::ControlModifier);
        EXPECT_EQ(chapterCounts(*editor, first), (QList<int>{2, 3}));
    });
}

// The settings page's comment switch reaches the open Matroska editor at once: the comment
// columns of every tab's tree and of the chapter's lists, and the comment fields, go and come
// back with it.
TEST(ChapterToolsWindow, CommentSwitchAppliesToTheOpenEditorAtOnce)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        auto *editor = dynamic_cast<TMatroska *>(Features().Matroska);
        ASSERT_TRUE(editor);
        editor->ActivateEditor();
        for (int i = 0; i < 2; ++i) {
            const int tab = editor->NewEmptyMatroskaTab();
            QString error;
            ASSERT_TRUE(LoadChaptersXmlText(*editor->MatroskaTabChapters(tab), editionsXml({{0, 10, 20}}), error));
            editor->RefreshMatroskaTab(tab);
        }
        editor->CurrentTab()->Focus({0, 0});
        TMatroskaFieldsPanel *fields = editor->Fields();
        ASSERT_TRUE(fields && fields->Lists);
        auto *chapterPages = qobject_cast<QTabWidget *>(w.Component<QWidget>(QStringLiteral("PgC_ChapSet_Matroska_Chapter")));
        auto shown = [&](bool on) {
            for (int t = 0; t < editor->TabCount(); ++t)
                EXPECT_EQ(!editor->GetMatroskaTab(t)->Tree->isColumnHidden(mcComment), on) << t;
            EXPECT_EQ(!fields->Lists->Tracks->isColumnHidden(1), on);
            EXPECT_EQ(!fields->Lists->Processes->isColumnHidden(3), on);
            EXPECT_EQ(fields->Lists->TrackComment->isVisibleTo(fields->Lists->TrackComment->parentWidget()), on);
            if (chapterPages)
                EXPECT_EQ(chapterPages->isTabVisible(3), on);
        };
        shown(true);
        Features().Settings->OpenSettingsTab();
        auto *box = w.Component<QCheckBox>(QStringLiteral("ChB_Set_MVs_MatroskaComments"));
        ASSERT_TRUE(box->isChecked());
        box->click();
        EXPECT_FALSE(MatroskaSettings.useComments);
        shown(false);
        box->click();
        shown(true);
    });
}

// The multiple chapters tool opened for an OGG or multiAVCHD editor without tabs offers only a
// new tab; the editor's first tab lets it append.
TEST(ChapterToolsWindow, FirstFlatTabLetsTheOpenMultipleChaptersToolAppend)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        auto *append = w.Component<QRadioButton>(QStringLiteral("RaB_MultiChaps_Append"));
        const QList<QPair<IChapterEditor *, std::function<void()>>> editors = {
            {Features().OGG, [] { Features().OGG->AddOGGTab(false); }},
            {Features().AVCHD, [] { Features().AVCHD->AddAVCHDTab(); }}};
        for (const auto &[editor, addTab] : editors) {
            ASSERT_TRUE(editor);
            editor->ActivateEditor();
            ASSERT_EQ(editor->EditorTabCount(), 0);
            EventHandlers().Call(QStringLiteral("FeatBa_SpBMultiChapsClick"));
            ASSERT_EQ(ActiveFeatureTool, ftMultiChaps);
            EXPECT_FALSE(append->isEnabled());
            addTab();
            EXPECT_TRUE(append->isEnabled());
            EventHandlers().Call(QStringLiteral("FeatBa_SpBMultiChapsClick")); // closes it
            ASSERT_NE(ActiveFeatureTool, ftMultiChaps);
        }
    });
}

// A settings file that stops the load before the last editor is read: after "Continue" the
// Matroska editor is the active one, as after a start without a settings file, and the
// editor commands reach it.
TEST(ChapterToolsWindow, ContinueAfterASettingsErrorLeavesTheMatroskaEditorActive)
{
    struct Answers : IDialogs
    {
        QStringList shown;
        int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
        {
            shown << message;
            return mrIgnore; // "Continue"
        }
    } dialogs;
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QFile ini(config.filePath(QStringLiteral("Morvane.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Morvane]\nLastEditor=mvOGG\n[Statusbar]\nColorOK=red\n");
    ini.close();
    SetDialogs(&dialogs);
    ActiveEditor = mvNone; // as at a program start (the tests before ran other editors)
    runProgram(config.path(), [&](TFrm_mrv &w) {
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown.first().startsWith(LangDialogText(16)));
        w.show();
        EXPECT_EQ(ActiveEditor, mvMatroska);
        auto *pages = w.Component<QWidget>(QStringLiteral("PgC_ChapsMatroska"));
        EXPECT_TRUE(pages->isVisible());
        ASSERT_TRUE(Features().Matroska);
        const int tabs = Features().Matroska->EditorTabCount();
        MenuNew();
        EXPECT_EQ(Features().Matroska->EditorTabCount(), tabs + 1);
    });
    SetDialogs(nullptr);
}

TEST(ChapterToolsWindow, FileDroppedOnTheMovieDurationSetsItsPlayTime)
{
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        ASSERT_TRUE(Features().OGG);
        Features().OGG->ActivateEditor();
        Features().OGG->AddOGGTab(false);
        EventHandlers().Call(QStringLiteral("FeatBa_SpBMultiChapsClick"));
        ASSERT_EQ(ActiveFeatureTool, ftMultiChaps);
        w.Component<QRadioButton>(QStringLiteral("RaB_MultiChaps_Depend"))->click();
        auto *movie = w.Component<QLineEdit>(QStringLiteral("LaE_MultiChaps_Depend_TimeMovie"));
        ASSERT_TRUE(movie->isEnabled());
        movie->setText(QStringLiteral("02:00:00.000000000"));
        QApplication::processEvents(); // lay the shown page out
        ASSERT_TRUE(movie->isVisible());

        // The edit leaves drops to the window; the label stands for its edit.
        EXPECT_FALSE(movie->acceptDrops());
        QLabel *label = nullptr;
        for (QLabel *l : movie->parentWidget()->findChildren<QLabel *>())
            if (l->buddy() == movie)
                label = l;
        ASSERT_TRUE(label);
        EXPECT_EQ(w.DropTargetAt(label->mapTo(&w, label->rect().center())).Name, movie->objectName());
        const TDropTarget target = w.DropTargetAt(movie->mapTo(&w, movie->rect().center()));
        EXPECT_EQ(target.Name, movie->objectName());

        w.FormDropFiles({video}, target);
        // The test file plays for about one second.
        EXPECT_TRUE(movie->text().startsWith(QStringLiteral("00:00:01")) || movie->text().startsWith(QStringLiteral("00:00:00.9")))
            << movie->text().toStdString();
        EXPECT_EQ(ActiveFeatureTool, ftMultiChaps);
    });
}

// The join button of the multi-MKV bar shows its picture on the dark bar when idle, also with
// a desktop icon theme that has only a dark symbolic picture of that name.
TEST(ChapterToolsWindow, MultiMkvJoinButtonIsVisibleWhenIdle)
{
    if (!QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists())
        GTEST_SKIP() << "no desktop icon theme installed";
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(paths + QStringList{QStringLiteral("/usr/share/icons")});
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        ShowEditorByName(QStringLiteral("mvMTMultiMKV"));
        QApplication::processEvents(); // lay the page out
        auto *join = w.Component<QToolButton>(QStringLiteral("SpB_MT_MultiMKV_Join"));
        ASSERT_TRUE(join->isVisible());
        ASSERT_TRUE(join->isEnabled());
        const QImage shot = join->grab().toImage();
        const int ground = qGray(shot.pixel(1, 1)); // the bar around the picture
        int standingOut = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qAbs(qGray(shot.pixel(x, y)) - ground) > 80)
                    ++standingOut;
        EXPECT_GT(standingOut, 40);
    });
    QIcon::setThemeSearchPaths(paths);
}

// The multi-MKV page's restore button acts through the window's binding of its release alone:
// one release restores once. The page also ran it from a filter of its own, so one click
// restored twice, with the message twice and the page started twice.
TEST(ChapterToolsWindow, OneReleaseOfTheMultiMkvRestoreRestoresOnce)
{
    const QString segments = discfix::MkvWithSegmentChapters(nullptr);
    if (segments.isEmpty())
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    struct Answers : IDialogs
    {
        QStringList shown;
        int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
        {
            shown << message;
            return mrOk;
        }
    } dialogs;
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString film = config.filePath(QStringLiteral("Film.mkv"));
    ASSERT_TRUE(QFile::copy(segments, film));
    SetDialogs(&dialogs);
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        ShowEditorByName(QStringLiteral("mvMTMultiMKV"));
        QApplication::processEvents(); // lay the page out
        auto *page = dynamic_cast<TMT_MultiMKV *>(Features().MT_MultiMKV);
        ASSERT_TRUE(page);
        page->SplitCheck->setChecked(false);
        page->PathEdit->setText(film);
        page->Start();
        ASSERT_TRUE(testsupport::waitForToolRuns());
        ASSERT_TRUE(page->Job());
        page->PartsTree->selectAll();
        page->AddEdition();
        page->CreateFiles(); // writes the new chapters, the old ones kept as the backup
        ASSERT_TRUE(testsupport::waitForToolRuns());
        ASSERT_TRUE(dialogs.shown.contains(LangDialogText(240))) << dialogs.shown.join('|').toStdString();
        dialogs.shown.clear();
        ASSERT_TRUE(page->UndoButton->isEnabled());
        QTest::mouseClick(page->UndoButton, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitForToolRuns());
        EXPECT_EQ(dialogs.shown.count(LangDialogText(241)), 1) << dialogs.shown.join('|').toStdString();
        EXPECT_TRUE(page->Job()); // the left button starts the page again
    });
    SetDialogs(nullptr);
}

// "Create Multi-MKV" shows the chapters and tags it wrote in the editors, bound to the files it
// kept beside the Matroska file: tabs nobody changed, so closing asks nothing; a change the user
// makes afterwards is asked about, that tab alone. Closing used to ask about both untouched tabs.
TEST(ChapterToolsWindow, TheTabsOfACreatedMultiMkvAreAskedAboutOnlyWhenChanged)
{
    const QString segments = discfix::MkvWithSegmentChapters(nullptr);
    if (segments.isEmpty())
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    struct Answers : IDialogs
    {
        QStringList shown;
        int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
        {
            shown << message;
            return mrOk;
        }
    } dialogs;
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString film = config.filePath(QStringLiteral("Film.mkv"));
    ASSERT_TRUE(QFile::copy(segments, film));
    SetDialogs(&dialogs);
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        MultiMkvPageSettings().LoadChapTagsToEditor = true;
        ShowEditorByName(QStringLiteral("mvMTMultiMKV"));
        QApplication::processEvents();
        auto *page = dynamic_cast<TMT_MultiMKV *>(Features().MT_MultiMKV);
        ASSERT_TRUE(page);
        page->SplitCheck->setChecked(false);
        page->PathEdit->setText(film);
        page->Start();
        ASSERT_TRUE(testsupport::waitForToolRuns());
        ASSERT_TRUE(page->Job());
        page->PartsTree->selectAll();
        page->AddEdition();
        page->CreateFiles();
        ASSERT_TRUE(testsupport::waitForToolRuns());
        ASSERT_TRUE(dialogs.shown.contains(LangDialogText(240))) << dialogs.shown.join('|').toStdString();
        IMatroska &chapters = *Features().Matroska;
        IMT_Tags &tags = *Features().MT_Tags;
        ASSERT_EQ(chapters.EditorTabFile(-1), config.filePath(QStringLiteral("chapters.xml")));
        ASSERT_EQ(tags.EditorTabFile(-1), config.filePath(QStringLiteral("tags.xml")));
        EXPECT_FALSE(chapters.EditorTabChanged(-1));
        EXPECT_FALSE(tags.EditorTabChanged(-1));
        dialogs.shown.clear();
        EXPECT_TRUE(ConfirmDiscardAllEditors());
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();

        chapters.ActivateEditor();
        chapters.AddElement(itLast, dtEdition);
        EXPECT_FALSE(ConfirmDiscardAllEditors()); // OK is no answer of the question: kept
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("chapters.xml"))) << dialogs.shown[0].toStdString();
        EXPECT_FALSE(dialogs.shown[0].contains(QStringLiteral("tags.xml"))) << dialogs.shown[0].toStdString();
        chapters.ClearTab();
    });
    SetDialogs(nullptr);
}
