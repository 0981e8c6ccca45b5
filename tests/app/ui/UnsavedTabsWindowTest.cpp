// Unsaved work in the assembled window: closing a tab (Ctrl+W), reloading it and ending the
// program ask once about tabs whose content changed since it was loaded or saved (Save,
// Discard, Cancel with Cancel the default); what the program did while loading does not count,
// nor what a disc run wrote into the files of the tabs it filled. These roads used to throw the
// edits away.
#include "ProgramRunner.h"

#include "app/RegisterFeatures.h"
#include "common/TestSupport.h"
#include "disc2mkv/ui/DvdPage.h"
#include "editors/EditorsInterface.h"
#include "editors/ui/ConverterPage.h"
#include "model/MatroskaTags.h"
#include "mktools/MkToolsInterface.h"
#include "shell/EditorDispatch.h"
#include "model/MatroskaChapters.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/UnsavedTabs.h"
#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

using apptest::runProgram;

struct TScriptedDialogs : IDialogs
{
    QStringList Messages;
    QList<QList<TDialogButton>> Buttons;
    QList<int> Answers; // mrCancel once they run out
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &buttons) override
    {
        Messages << message;
        Buttons << buttons;
        return Answers.isEmpty() ? mrCancel : Answers.takeFirst();
    }
};

// Ctrl+W as a user presses it: the key goes to the window, whose menu item takes it.
void pressCtrlW(TFrm_mrv &w)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
    QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier);
}

const char *const kChapters = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom>"
                              "<ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
                              "<ChapterDisplay><ChapterString>Intro</ChapterString></ChapterDisplay>"
                              "</ChapterAtom></EditionEntry></Chapters>\n";
const char *const kTags = "<?xml version=\"1.0\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
                          "<Simple><Name>TITLE</Name><String>Film</String></Simple></Tag></Tags>\n";

// One file per editor, in a form each loads; valid only while the program runs.
struct TCase
{
    const char *name;
    IChapterEditor *editor;
    QString file;
    QByteArray text;
    TDataType element;
};

QList<TCase> editorCases(const QString &dir)
{
    return {
        {"Matroska", Features().Matroska, dir + "/chapters.xml", kChapters, dtEdition},
        {"OGG", Features().OGG, dir + "/ogg.txt", "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\n", dtChapter},
        {"multiAVCHD", Features().AVCHD, dir + "/avchd.txt", "00:00:00.000\t \tIntro\\n\\n\\n\t00:00:01.000\n", dtChapter},
        {"tags", Features().MT_Tags, dir + "/tags.xml", kTags, dtTags},
    };
}

} // namespace

TEST(UnsavedTabsWindow, CloseReloadAndExitAskAboutChangedTabsOnly)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("unsaved"));
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QAction *close = w.Controls().Mit_mrv_Editors_Close;
        ASSERT_EQ(close->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
        TScriptedDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);

        const QList<TCase> cases = editorCases(dir);
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(c.editor);
            ASSERT_TRUE(testsupport::writeFile(c.file, c.text));
            c.editor->ActivateEditor();
            if (c.editor->EditorTabCount() == 0)
                c.editor->NewTab();
            auto load = [&] {
                const int before = c.editor->EditorTabCount();
                if (c.editor == Features().MT_Tags)
                    Features().LoadSystem->LoadSingleTagsFile(c.file);
                else
                    Features().LoadSystem->LoadSingleFile(c.file);
                ASSERT_TRUE(apptest::waitForFileLoad());
                ASSERT_EQ(c.editor->EditorTabCount(), before + 1);
            };
            // Loaded and untouched: closes without a question.
            load();
            const int tabs = c.editor->EditorTabCount();
            EXPECT_FALSE(c.editor->EditorTabChanged(-1));
            dialogs.Messages.clear();
            pressCtrlW(w);
            EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('|').toStdString();
            EXPECT_EQ(c.editor->EditorTabCount(), tabs - 1);

            // Changed: Cancel keeps the tab and its change; Cancel is the answer Enter gives.
            load();
            c.editor->AddElement(itLast, c.element);
            ASSERT_TRUE(c.editor->EditorTabChanged(-1));
            const QString caption = c.editor->EditorTabCaption(c.editor->CurrentEditorTab());
            dialogs.Answers = {mrCancel};
            pressCtrlW(w);
            ASSERT_EQ(dialogs.Messages.size(), 1);
            EXPECT_TRUE(dialogs.Messages.first().contains(caption)) << dialogs.Messages.first().toStdString();
            QStringList safe;
            for (const TDialogButton &b : dialogs.Buttons.first())
                if (!b.destroys)
                    safe << b.caption;
            EXPECT_EQ(safe, QStringList{QStringLiteral("Cancel")});
            EXPECT_EQ(c.editor->EditorTabCount(), tabs);
            EXPECT_TRUE(c.editor->EditorTabChanged(-1));

            // Reload, discarding: the file's content again, unchanged.
            dialogs.Answers = {mrNo};
            w.Controls().Mit_mrv_Editors_OpenFileReload->trigger();
            EXPECT_EQ(dialogs.Messages.size(), 2);
            EXPECT_FALSE(c.editor->EditorTabChanged(-1));
            EXPECT_EQ(testsupport::readFile(c.file), c.text);

            // Changed again and closed with Save: the file holds the change, the tab is gone.
            c.editor->AddElement(itLast, c.element);
            dialogs.Answers = {mrYes};
            pressCtrlW(w);
            EXPECT_EQ(dialogs.Messages.size(), 3);
            EXPECT_EQ(c.editor->EditorTabCount(), tabs - 1);
            EXPECT_NE(testsupport::readFile(c.file), c.text);

            // Clear, from the editor menu and from the tab menu: the same question; Cancel
            // keeps the change, Discard empties the tab. Clear used to empty it unasked.
            load();
            c.editor->AddElement(itLast, c.element);

            const std::function<void()> clears[] = {[&] { w.Controls().Mit_mrv_Editors_Clear->trigger(); },
                                                    [] { TabClear(); }};
            for (const auto &clear : clears) {
                const qsizetype asked = dialogs.Messages.size();
                dialogs.Answers = {mrCancel};
                clear();
                ASSERT_EQ(dialogs.Messages.size(), asked + 1);
                EXPECT_TRUE(dialogs.Messages.last().contains(caption)) << dialogs.Messages.last().toStdString();
                EXPECT_TRUE(c.editor->EditorTabChanged(-1));
            }
            dialogs.Answers = {mrNo};
            clears[1]();
            EXPECT_FALSE(c.editor->EditorTabChanged(-1));
            EXPECT_NE(c.editor->EditorTabCaption(c.editor->CurrentEditorTab()), caption);
        }

        // A tab the DVD page filled holds what the run wrote into its file: changed only by the user.
        auto *dvd = dynamic_cast<TDVD2mkvEditor *>(Features().DVD2mkvEditor);
        ASSERT_TRUE(dvd);
        auto chapters = std::make_shared<TMkChapters>();
        chapters->AddEdition(0, 0, false, false, false);
        dvd->LoadChaptersIntoEditor(chapters, dir + "/work/chapters.xml", QStringLiteral("Title 1"));
        Features().Matroska->ActivateEditor();
        EXPECT_FALSE(Features().Matroska->EditorTabChanged(-1));
        Features().Matroska->AddElement(itLast, dtEdition);
        EXPECT_TRUE(Features().Matroska->EditorTabChanged(-1));

        // "Close all tabs": one question for the changed ones among them; Cancel closes none.
        Features().Matroska->NewTab();
        Features().Matroska->AddElement(itLast, dtEdition);
        const int matroskaTabs = Features().Matroska->EditorTabCount();
        dialogs.Messages.clear();
        dialogs.Answers = {mrCancel};
        TabCloseAll();
        ASSERT_EQ(dialogs.Messages.size(), 1);
        EXPECT_TRUE(dialogs.Messages.first().contains(QStringLiteral("Title 1"))) << dialogs.Messages.first().toStdString();
        EXPECT_EQ(Features().Matroska->EditorTabCount(), matroskaTabs);

        // The end of the program: one question listing every changed tab; Cancel keeps it.
        Features().MT_Tags->ActivateEditor();
        Features().MT_Tags->AddElement(itLast, dtTags);
        dialogs.Messages.clear();
        dialogs.Answers = {mrCancel};
        w.close();
        ASSERT_EQ(dialogs.Messages.size(), 1);
        EXPECT_TRUE(dialogs.Messages.first().contains(QStringLiteral("Title 1"))) << dialogs.Messages.first().toStdString();
        EXPECT_TRUE(w.isVisible());
        dialogs.Answers = {mrNo};
        w.close();
        EXPECT_EQ(dialogs.Messages.size(), 2);
        EXPECT_FALSE(w.isVisible());
        SetDialogs(windowDialogs);
    });
}

// A save whose last step fails (the folder turned read-only just before the new file takes the
// old one's place) is told, keeps the file and leaves the tab unsaved, in every editor.
TEST(UnsavedTabsWindow, ASaveWhoseCommitFailsIsToldAndTheTabStaysUnsaved)
{
    QString why;
    if (!testsupport::canMount(why))
        GTEST_SKIP() << "no read-only folder before the commit: " << why.toStdString();
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("unsaved-commit"));
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        TScriptedDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        const QList<TCase> cases = editorCases(dir);
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(c.editor);
            ASSERT_TRUE(testsupport::writeFile(c.file, c.text));
            c.editor->ActivateEditor();
            const int before = c.editor->EditorTabCount();
            if (c.editor == Features().MT_Tags)
                Features().LoadSystem->LoadSingleTagsFile(c.file);
            else
                Features().LoadSystem->LoadSingleFile(c.file);
            ASSERT_TRUE(apptest::waitForFileLoad());
            ASSERT_EQ(c.editor->EditorTabCount(), before + 1);
            c.editor->AddElement(itLast, c.element);
            ASSERT_TRUE(c.editor->EditorTabChanged(-1));

            const qsizetype told = dialogs.Messages.size();
            {
                testsupport::TCommitFault fault;
                EXPECT_FALSE(c.editor->SaveEditorTab(-1));
                ASSERT_TRUE(fault.Mounted()) << fault.Why().toStdString();
            }
            ASSERT_EQ(dialogs.Messages.size(), told + 1);
            EXPECT_TRUE(dialogs.Messages.last().contains(qt_error_string(EROFS))) << dialogs.Messages.last().toStdString();
            EXPECT_TRUE(c.editor->EditorTabChanged(-1));
            EXPECT_EQ(testsupport::readFile(c.file), QByteArray(c.text));
            EXPECT_FALSE(QDir(dir).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char('|')).contains(QStringLiteral("morvane-save")));
        }
        // The end of the program asks about the unsaved tabs; they are let go.
        dialogs.Answers = {mrNo};
        w.close();
        EXPECT_FALSE(w.isVisible());
        SetDialogs(windowDialogs);
    });
}

// The question at the end of the program names the editor of every changed tab: one file open in
// the Matroska editor (its chapters) and in the tags editor shows once for each, told apart.
TEST(UnsavedTabsWindow, ExitQuestionNamesTheEditorOfEveryTab)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("unsaved-names"));
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("chapters")) && QDir(dir).mkpath(QStringLiteral("tags")));
    ASSERT_TRUE(testsupport::writeFile(dir + "/chapters/road.xml", kChapters));
    ASSERT_TRUE(testsupport::writeFile(dir + "/tags/road.xml", kTags));
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        TScriptedDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        Features().Matroska->ActivateEditor();
        Features().LoadSystem->LoadSingleFile(dir + "/chapters/road.xml");
        ASSERT_TRUE(apptest::waitForFileLoad());
        Features().Matroska->AddElement(itLast, dtEdition);
        Features().MT_Tags->ActivateEditor();
        Features().LoadSystem->LoadSingleTagsFile(dir + "/tags/road.xml");
        ASSERT_TRUE(apptest::waitForFileLoad());
        Features().MT_Tags->AddElement(itLast, dtTags);
        const struct
        {
            const char *language;
            QString matroska, tags;
        } languages[] = {{"eng_def", QStringLiteral("road.xml (Matroska)"), QStringLiteral("road.xml (Matroska Tags)")},
                         {"ger_def", QStringLiteral("road.xml (Matroska)"), QStringLiteral("road.xml (Matroska-Tags)")}};
        for (const auto &l : languages) {
            SCOPED_TRACE(l.language);
            SetLanguage(QString::fromLatin1(l.language));
            dialogs.Messages.clear();
            dialogs.Answers = {mrCancel};
            w.close();
            ASSERT_EQ(dialogs.Messages.size(), 1);
            const QStringList lines = dialogs.Messages.first().split(QStringLiteral("\r\n"));
            EXPECT_TRUE(lines.contains(QStringLiteral("    ") + l.matroska)) << dialogs.Messages.first().toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("    ") + l.tags)) << dialogs.Messages.first().toStdString();
            EXPECT_TRUE(w.isVisible());
        }
        SetLanguage(QStringLiteral("eng_def"));
        dialogs.Answers = {mrNo};
        w.close();
        SetDialogs(windowDialogs);
    });
}

// After a disc run the question at the end of the program lists each tab the user changed, once,
// and only those: the run's chapters and tags tabs (two titles of one caption each) count only
// when the user changed them, two of one caption are told apart by their files, and the
// converter's typed edits count beside the tabs. The run's tabs used to be listed unasked, one
// caption as often as tabs carried it; the converter's edits went unasked.
TEST(UnsavedTabsWindow, ExitQuestionListsEachChangedTabOnceAndOnlyThose)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("unsaved-run"));
    ASSERT_TRUE(testsupport::writeFile(dir + "/movie.txt", "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\n"));
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("VTS_01_1")) && QDir(dir).mkpath(QStringLiteral("VTS_02_1")));
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        TScriptedDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        auto *dvd = dynamic_cast<TDVD2mkvEditor *>(Features().DVD2mkvEditor);
        ASSERT_TRUE(dvd);
        IMatroska *matroska = Features().Matroska;
        IMT_Tags *tags = Features().MT_Tags;
        const int chapterTabs = matroska->EditorTabCount(), tagTabs = tags->EditorTabCount();
        for (const QString title : {QStringLiteral("VTS_01_1"), QStringLiteral("VTS_02_1")}) {
            auto chapters = std::make_shared<TMkChapters>();
            chapters->AddEdition(0, 0, false, false, false);
            chapters->AddAtom({0, 0}, 0, 0, 0, true, false); // mkvmerge takes no edition without one
            dvd->LoadChaptersIntoEditor(chapters, dir + "/" + title + "/chapters.xml", QStringLiteral("chapters.xml"));
            auto tree = std::make_shared<TMkTags>();
            tree->AppendTags();
            dvd->LoadTagsIntoEditor(tree, dir + "/" + title + "/tags.xml", QStringLiteral("tags.xml"));
        }
        ASSERT_EQ(matroska->EditorTabCount(), chapterTabs + 2);
        ASSERT_EQ(tags->EditorTabCount(), tagTabs + 2);
        for (IChapterEditor *e : {static_cast<IChapterEditor *>(matroska), static_cast<IChapterEditor *>(tags)})
            for (int i = 0; i < e->EditorTabCount(); ++i)
                EXPECT_FALSE(e->EditorTabChanged(i)) << i;

        // The user changes both titles' chapters, and a name in the converter.
        matroska->ActivateEditor();
        ITabControlView *pages = TabControlView(mvMatroska);
        ASSERT_TRUE(pages);
        for (const int page : {chapterTabs, chapterTabs + 1}) {
            pages->SetCurrent(page);
            ASSERT_FALSE(matroska->EditorTabChanged(page));
            matroska->AddElement(itLast, dtChapter);
            ASSERT_TRUE(matroska->EditorTabChanged(page));
        }
        auto *converter = dynamic_cast<TConverter *>(Features().Converter);
        ASSERT_TRUE(converter);
        converter->ActivateEditor();
        Features().LoadSystem->LoadSingleFile(dir + "/movie.txt");
        ASSERT_TRUE(apptest::waitForFileLoad());
        ASSERT_EQ(converter->Grid()->rowCount(), 1);
        ASSERT_FALSE(converter->EditsChanged());
        ASSERT_TRUE(converter->Grid()->setData(converter->Grid()->index(0, 1), QStringLiteral("Typed"), Qt::EditRole));

        dialogs.Answers = {mrCancel};
        w.close();
        ASSERT_EQ(dialogs.Messages.size(), 1);
        QStringList listed;
        for (const QString &line : dialogs.Messages.first().split(QStringLiteral("\r\n")))
            if (line.startsWith(QStringLiteral("    ")))
                listed << line.trimmed();
        EXPECT_EQ(listed, (QStringList{QStringLiteral("chapters.xml (Matroska) - ") + dir + "/VTS_01_1/chapters.xml",
                                       QStringLiteral("chapters.xml (Matroska) - ") + dir + "/VTS_02_1/chapters.xml",
                                       QStringLiteral("movie.txt (Converter)")}))
            << dialogs.Messages.first().toStdString();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(converter->Grid()->index(0, 1).data().toString(), QStringLiteral("Typed"));

        // Save writes the changed tabs into their files and the converter's list beside its
        // source; the untouched tabs write nothing.
        dialogs.Answers = {mrYes};
        w.close();
        EXPECT_EQ(dialogs.Messages.size(), 2) << dialogs.Messages.join('|').toStdString();
        EXPECT_FALSE(w.isVisible());
        for (const char *title : {"VTS_01_1", "VTS_02_1"}) {
            SCOPED_TRACE(title);
            EXPECT_TRUE(testsupport::readFile(dir + "/" + title + "/chapters.xml").contains("<EditionEntry>"));
            EXPECT_EQ(QDir(dir + "/" + title).entryList(QDir::Files), QStringList{QStringLiteral("chapters.xml")});
        }
        const QStringList converted = QDir(dir).entryList({QStringLiteral("movie.txt.*")}, QDir::Files);
        ASSERT_EQ(converted.size(), 1);
        EXPECT_TRUE(testsupport::readFile(dir + "/" + converted.first()).contains("Typed"));
        SetDialogs(windowDialogs);
    });
}

// Copies of one changed tab (one file in three tabs) read apart in the question at the end: each
// line names the file and the copy's place among the tabs.
TEST(UnsavedTabsWindow, CopiesOfOneFileReadApartInTheQuestion)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("unsaved-copies"));
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        TScriptedDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        const TCase c = editorCases(dir).at(1); // OGG
        ASSERT_TRUE(testsupport::writeFile(c.file, c.text));
        c.editor->ActivateEditor();
        Features().LoadSystem->LoadSingleFile(c.file);
        ASSERT_TRUE(apptest::waitForFileLoad());
        c.editor->AddElement(itLast, c.element);
        c.editor->DuplicateTab(-1);
        c.editor->DuplicateTab(-1);
        dialogs.Answers = {mrCancel};
        EXPECT_FALSE(ConfirmDiscardAllEditors());
        ASSERT_EQ(dialogs.Messages.size(), 1);
        QStringList lines;
        for (const QString &line : dialogs.Messages[0].split(QStringLiteral("\r\n")))
            if (line.startsWith(QStringLiteral("    ")))
                lines << line.trimmed();
        ASSERT_EQ(lines.size(), 3) << dialogs.Messages[0].toStdString();
        EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 3) << lines.join('|').toStdString();
        for (const QString &line : lines)
            EXPECT_TRUE(line.startsWith(QStringLiteral("ogg.txt (OGG/OGM) - ") + c.file + QStringLiteral(", tab ")))
                << line.toStdString();
        c.editor->CloseTabs(true, true);
        SetDialogs(windowDialogs);
    });
}

// The end of the program with many changed tabs, let go with "Discard": the program ends, and
// while the editor's tabs leave the row each change of the row's current tab (the window's
// handler asks the editor for the tab it leaves then) finds the editor's list as the row is.
// The list used to keep the tabs already destroyed until the last was gone; the handler wrote
// into them, and the program died at its end now and then.
TEST(UnsavedTabsWindow, ManyChangedTabsDiscardedAtTheEnd)
{
    constexpr int count = 60;
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    int changes = 0;
    QStringList outOfStep;
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        TScriptedDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        IMatroska *matroska = Features().Matroska;
        matroska->ActivateEditor();
        while (matroska->EditorTabCount() < count)
            matroska->NewTab();
        for (int i = 0; i < count; ++i) {
            TabControlView(mvMatroska)->SetCurrent(i);
            matroska->AddElement(itLast, dtEdition);
            ASSERT_TRUE(matroska->EditorTabChanged(i)) << i;
        }
        TPageControl *pages = w.Pages().ChapEdits.PgC_ChapsMatroska;
        ASSERT_EQ(pages->count(), count);
        ASSERT_EQ(pages->currentIndex(), count - 1);
        QObject::connect(pages, &QTabWidget::currentChanged, pages, [&, pages](int index) {
            const IMatroska *m = Features().Matroska;
            if (!m)
                return;
            ++changes;
            if (m->EditorTabCount() != pages->count())
                outOfStep << QStringLiteral("%1 tabs listed, %2 in the row, at current %3")
                                 .arg(m->EditorTabCount())
                                 .arg(pages->count())
                                 .arg(index);
        });
        dialogs.Answers = {mrNo};
        w.close();
        ASSERT_EQ(dialogs.Messages.size(), 1);
        EXPECT_EQ(dialogs.Messages.first().count(QStringLiteral("\r\n    ")), count);
        EXPECT_FALSE(w.isVisible());
        SetDialogs(windowDialogs);
    });
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(outOfStep.isEmpty()) << outOfStep.first().toStdString() << " (" << outOfStep.size() << " times)";
}
