// The multi-MKV page over real files: create mode builds editions from the segments and writes
// them, split mode cuts the written file apart through the worker, and the page's refusals.
#include "base/Texts.h"
#include "common/DiscFixtures.h"
#include "common/FakeTool.h"
#include "common/HeldToolRun.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "mktools/MultiMkvJob.h"
#include "mktools/ui/MultiMkvPageUi.h"
#include "model/TimesEx.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"

#include <QAbstractItemModelTester>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <utility>


namespace {

constexpr qint64 Sec = 1000000000LL;

QString CopyInto(const QString &file, const QString &dir, const QString &name)
{
    const QString target = dir + "/" + name;
    QFile::remove(target);
    return QFile::copy(file, target) ? target : QString();
}

// mkvmerge -J's duration of a file; -1 when it cannot read it.
qint64 Duration(const QString &file)
{
    QByteArray out;
    if (!QFileInfo::exists(file) || testsupport::runTool("mkvmerge", {"-J", file}, &out) != 0)
        return -1;
    const QJsonObject props = QJsonDocument::fromJson(out).object()["container"].toObject()["properties"].toObject();
    return qint64(props["duration"].toDouble(-1));
}

class MultiMkvDialogs : public IDialogs
{
public:
    QStringList Messages;
    // Runs while a question shows (another program acting meanwhile).
    std::function<void()> WhileAsked;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        Messages << message;
        if (WhileAsked)
            std::exchange(WhileAsked, nullptr)();
        return mrOk;
    }
};

// Another program's save: its file written aside and renamed over the name.
void SaveAsOtherProgram(const QString &file, const QByteArray &bytes)
{
    const QString aside = file + QStringLiteral(".other");
    ASSERT_TRUE(testsupport::writeFile(aside, bytes));
    ASSERT_TRUE(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(file).constData()) == 0);
}



// The MKVToolNix folder of the settings as it was before the test (which sets stand-ins).
struct TKeptMTXPath
{
    QString Folder = MTXFolder();
    ~TKeptMTXPath() { SetMTXPath(Folder); }
};

// A copy of the segments film as Film.mkv in a folder of its own, and another program's film;
// Film empty when the tools to make them are missing.
struct TFilms
{
    QString Dir, Film, Other;
};
TFilms SegmentFilms(const QString &dirName)
{
    const QString segments = discfix::MkvWithSegmentChapters(nullptr);
    const QString other = toolmedia::videoMkv();
    if (segments.isEmpty() || other.isEmpty())
        return {};
    const QString dir = testsupport::makeTempDir(dirName);
    return {dir, CopyInto(segments, dir, QStringLiteral("Film.mkv")), other};
}

class MultiMkvPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        MultiMkvPageSettings() = TMultiMkvPageSettings();
        SetDialogs(&dialogs);
        // The runs end while events are handled: a control the offscreen pointer happens to rest
        // on, enabled again, would put its help over the status line the test reads (the
        // window's status bar keeps a held message there; this page alone has none).
        ShowHelpStB = false;
        panel = new TPanel(&host);
        auto *v = new QVBoxLayout(panel);
        auto *bar = new QWidget;
        auto *h = new QHBoxLayout(bar);
        v->addWidget(bar);
        // The control bar's buttons, each in its holder as the window builds them.
        for (const char *n : {"SpB_MT_MultiMKVReset", "SpB_MT_MultiMKV_Undo", "SpB_MT_MultiMKV_Join",
                              "SpB_MT_MultiMKVAddEdition", "SpB_MT_MultiMKVAddPart", "SpB_MT_MultiMKVPlay",
                              "SpB_MT_MultiMKVStart"}) {
            auto *holder = new QWidget;
            auto *hl = new QHBoxLayout(holder);
            auto *b = new TSpeedButton;
            hl->addWidget(b);
            registry.Register(b, QString::fromLatin1(n), TComponentKind::SpeedButton);
            h->addWidget(holder);
        }
        auto *split = new TPanel;
        registry.Register(split, QStringLiteral("Pan_MT_MultiMKV_EditionsSplit"), TComponentKind::Panel);
        v->addWidget(split);
        page = std::make_unique<TMT_MultiMKV>(panel, registry, nullptr);
        host.resize(1000, 700);
        host.show();
    }
    void TearDown() override
    {
        page.reset();
        SetDialogs(nullptr);
        ShowHelpStB = true;
        MultiMkvPageSettings() = TMultiMkvPageSettings();
    }
    void selectParts(const QList<int> &rows)
    {
        auto *sel = page->PartsTree->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(page->PartsTree->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Create mode on film anew, with an edition of each list of segment rows.
    bool startCreate(const QString &film, const QList<QList<int>> &editions)
    {
        page->Reset();
        page->PathEdit->setText(film);
        page->SplitCheck->setChecked(false);
        page->Start();
        if (!testsupport::waitForToolRuns() || !page->Job())
            return false;
        for (const QList<int> &rows : editions) {
            selectParts(rows);
            page->AddEdition();
        }
        return page->Job()->EditionCount() == editions.size();
    }
    bool waitForWorker(int ms = 180000)
    {
        QDeadlineTimer deadline(ms);
        while (page->WorkerRunning() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return !page->WorkerRunning();
    }

    MultiMkvDialogs dialogs;
    QWidget host;
    TPanel *panel = nullptr;
    TComponentRegistry registry;
    std::unique_ptr<TMT_MultiMKV> page;
};

} // namespace

// The join asks for the folder whose files it joins (not for an output folder), and the restore
// button's help names the backups the way the page writes them, in both languages.
TEST_F(MultiMkvPageTest, JoinFolderQuestionAndRestoreHelpSayWhatTheyDo)
{
    struct Recorder : IFileDialogRunner
    {
        QString Title;
        bool Run(TFileDialog &dialog) override
        {
            Title = dialog.Title;
            return false;
        }
    } runner;
    TFileDialog folders(TFileDialogMode::Folder);
    ShellDialogs().DiD_mrv = &folders;
    SetFileDialogRunner(&runner);
    page->JoinFiles();
    SetFileDialogRunner(nullptr);
    ShellDialogs().DiD_mrv = nullptr;
    EXPECT_FALSE(runner.Title.isEmpty());
    EXPECT_NE(runner.Title, LangDialogText(122));
    EXPECT_FALSE(page->WorkerRunning());

    TMultiMKV job(false);
    job.SourceFolder = QStringLiteral("/films/");
    job.SourceFile = QStringLiteral("Movie.mkv");
    const int name = int(job.SourceFile.size());
    const QString chapters = QFileInfo(job.ChaptersBackupFile()).fileName().mid(name);
    const QString tags = QFileInfo(job.TagsBackupFile()).fileName().mid(name);
    ASSERT_EQ(chapters, QStringLiteral(".chapters_org.xml"));
    for (const char *language : {"eng_def", "ger_def"}) {
        SetLanguage(QString::fromLatin1(language));
        const QString help = LangHelpText(192);
        EXPECT_TRUE(help.contains("\"*" + chapters + "\"")) << language;
        EXPECT_TRUE(help.contains("\"*" + tags + "\"")) << language;
        EXPECT_FALSE(help.contains("\"chapters_org.xml\"")) << language;
    }
    SetLanguage(QStringLiteral("eng_def"));
}

TEST_F(MultiMkvPageTest, CreateThenSplitARealFile)
{
    const QString segments = discfix::MkvWithSegmentChapters(nullptr);
    if (segments.isEmpty())
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    const QString film = CopyInto(segments, testsupport::makeTempDir(QStringLiteral("multimkv-page")),
                                  QStringLiteral("Film.mkv"));
    page->PathEdit->setText(film);
    page->SplitCheck->setChecked(false);
    page->Start();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    ASSERT_TRUE(page->Job());
    EXPECT_FALSE(page->PathEdit->isEnabled());
    EXPECT_FALSE(page->StartButton->isEnabled());
    EXPECT_TRUE(page->ResetButton->isEnabled());
    ASSERT_EQ(page->PartsTree->model()->rowCount(), 5);
    QAbstractItemModelTester tester(page->EditionsTree->model(), QAbstractItemModelTester::FailureReportingMode::Warning);

    selectParts({0, 1});
    page->AddEdition();
    selectParts({0, 2, 3});
    page->AddEdition();
    ASSERT_EQ(page->Job()->EditionCount(), 2);
    EXPECT_EQ(page->EditionNameEdit->text(), LangComponentText(79) + " 2");
    page->EditionNameEdit->setText("Director's cut");
    EXPECT_EQ(page->Job()->GetEdition(1)->Name, "Director's cut");
    page->SetDefaultEdition();
    EXPECT_EQ(page->Job()->DefaultEdition, 1);
    // Add segment appends to the focused edition.
    selectParts({4});
    page->AddPart();
    EXPECT_EQ(page->Job()->GetEdition(1)->Count(), 4);
    // The last segment of an edition cannot go: remove down to one and try.
    page->FocusEditionNode(0, 1);
    page->DeleteElement();
    EXPECT_EQ(page->Job()->GetEdition(0)->Count(), 1);
    page->FocusEditionNode(0, 0);
    page->DeleteElement();
    EXPECT_EQ(StatusText(), LangDialogText(239));
    EXPECT_EQ(page->Job()->GetEdition(0)->Count(), 1);

    dialogs.Messages.clear();
    page->CreateFiles();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    ASSERT_EQ(dialogs.Messages.value(0), LangDialogText(240)) << dialogs.Messages.join('|').toStdString();
    page->Reset();
    EXPECT_FALSE(page->Job());
    EXPECT_TRUE(page->PathEdit->isEnabled());

    // Split mode: both editions out, the second cut from three ranges and joined.
    page->SplitCheck->setChecked(true);
    EXPECT_EQ(page->CreateButton->text(), LangComponentText(799));
    page->Start();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    ASSERT_TRUE(page->Job());
    ASSERT_EQ(page->Job()->EditionCount(), 2);
    // A right click anywhere on an edition's row ticks or clears it; a left click only chooses it.
    {
        QWidget *rows = page->EditionsTree->viewport();
        const QPoint second = page->EditionsTree->visualRect(page->EditionsTree->model()->index(1, 0)).center();
        const bool ticked = page->Job()->GetEdition(1)->Selected;
        for (const bool expected : {!ticked, ticked}) {
            QTest::mousePress(rows, Qt::RightButton, {}, second);
            QTest::mouseRelease(rows, Qt::RightButton, {}, second);
            EXPECT_EQ(page->Job()->GetEdition(1)->Selected, expected);
            QTest::mouseClick(rows, Qt::LeftButton, {}, second);
            EXPECT_EQ(page->Job()->GetEdition(1)->Selected, expected);
        }
    }
    page->SplitOptions->setCurrentIndex(msoEditions);
    page->CreateFiles();
    ASSERT_TRUE(page->WorkerRunning());
    // The job is in use: no start, reset, restore or create until the worker ends.
    EXPECT_FALSE(page->StartButton->isEnabled());
    EXPECT_FALSE(page->ResetButton->isEnabled());
    EXPECT_FALSE(page->CreateButton->isEnabled());
    TMultiMKV *job = page->Job();
    page->Reset();
    EXPECT_EQ(page->Job(), job);
    ASSERT_TRUE(waitForWorker());
    EXPECT_TRUE(page->ResetButton->isEnabled());
    const QString log = page->Log->toPlainText();
    EXPECT_TRUE(log.startsWith(LangDialogText(243))) << log.toStdString();
    EXPECT_TRUE(log.contains(LangDialogText(131)));
    EXPECT_FALSE(page->OutputText().isEmpty());
    EXPECT_NEAR(double(Duration(job->EditionOutputFile(*job->GetEdition(0)))), 1.0 * Sec, 0.25 * Sec);
    EXPECT_NEAR(double(Duration(job->EditionOutputFile(*job->GetEdition(1)))), 5.5 * Sec, 0.6 * Sec);
    page->Reset();
    EXPECT_FALSE(page->Job());
}

TEST_F(MultiMkvPageTest, RefusalsOfThePage)
{
    // A file URL is refused and the previous path comes back.
    page->PathEdit->setText("/tmp/a.mkv");
    page->PathEdit->setText("file:///tmp/b.mkv");
    EXPECT_EQ(page->PathEdit->text(), "/tmp/a.mkv");
    page->AddFiles("/tmp/c.MKV");
    EXPECT_EQ(page->PathEdit->text(), "/tmp/c.MKV");
    // The chapter file edit is off outside create mode's external option: a dropped XML waits.
    page->AddFiles("/tmp/chapters.xml");
    EXPECT_TRUE(page->ChapterXmlEdit->text().isEmpty());

    // A folder with one Matroska file is no join.
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-join1"));
    QFile f(dir + "/only.mkv");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    dialogs.Messages.clear();
    page->JoinFolder(dir);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages[0].contains(LangDialogText(216)));
    EXPECT_FALSE(page->WorkerRunning());

    // Split mode over a file with a single edition resets with text 242.
    const QString segments = discfix::MkvWithSegmentChapters(nullptr);
    if (segments.isEmpty())
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    page->PathEdit->setText(segments);
    page->SplitCheck->setChecked(true);
    page->Start();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    EXPECT_FALSE(page->Job());
    EXPECT_EQ(StatusText(), LangDialogText(242));
    EXPECT_TRUE(page->StartButton->isEnabled());
}

// A join that succeeded while no program can show its result says so in the status line; it
// used to end with the error dialog "External program not found", as if the join had failed.
TEST_F(MultiMkvPageTest, AJoinWhoseResultNoProgramShowsEndsWithoutAnError)
{
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    SetDocumentOpener(nullptr);
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-join"));
    for (const char *name : {"a.mkv", "b.mkv"})
        ASSERT_TRUE(QFile::copy(video, dir + "/" + name));
    dialogs.Messages.clear();
    page->JoinFolder(dir);
    ASSERT_TRUE(page->JoinRunning());
    ASSERT_TRUE(waitForWorker());
    QDeadlineTimer deadline(60000);
    while (page->JoinRunning() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(page->JoinRunning());
    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('|').toStdString();
    EXPECT_TRUE(StatusText().startsWith(LangDialogText(131))) << StatusText().toStdString();
    EXPECT_TRUE(StatusText().contains(LangDialogText(63)));
    EXPECT_NE(StatusColor(), StatusColorError);
    EXPECT_TRUE(QFileInfo::exists(page->PathEdit->text()));
}

// A split an exception ended: its log line came from the worker; the end shows the error status.
TEST_F(MultiMkvPageTest, SplitEndedByAnExceptionShowsTheError)
{
    SetStatusText(StatusColorIdle, QString());
    page->SplitFinished(QString());
    EXPECT_TRUE(StatusText().isEmpty());
    page->SplitFinished(QStringLiteral("disk gone"));
    EXPECT_EQ(StatusText(), QStringLiteral("disk gone"));
    EXPECT_EQ(StatusColor(), StatusColorError);
}

TEST_F(MultiMkvPageTest, ResetAndCloseDuringAJoinStopTheWorkerFirst)
{
    REQUIRE_FAKETOOL();
    // mkvmerge reports once and then never ends by itself.
    FakeToolDir mtx(QStringLiteral("multimkv-hang"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    ASSERT_TRUE(mtx.install("mkvmerge", {"out Progress: 10%", "hang"}));
    struct TRestorePath
    {
        ~TRestorePath() { SetMTXPath(DefaultMTXFolder); }
    } restorePath;
    SetMTXPath(mtx.path());
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-joinhang"));
    for (const char *name : {"a.mkv", "b.mkv"})
        ASSERT_TRUE(testsupport::writeFile(dir + "/" + name, QByteArray("x")));
    page->JoinFolder(dir);
    QPointer<TMT_MultiMKVThread> worker = page->Worker();
    ASSERT_TRUE(worker);
    ASSERT_TRUE(page->JoinRunning());
    // The worker is inside mkvmerge once its first output has reached the page.
    QDeadlineTimer started(60000);
    while (page->OutputText().isEmpty() && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(page->OutputText().isEmpty());
    // A join holds no job: Reset clears the page and leaves the join running.
    page->Reset();
    EXPECT_FALSE(page->Job());
    EXPECT_TRUE(page->WorkerRunning());
    // Closing the page cancels the join and waits for it before anything of the page goes.
    page.reset();
    ASSERT_TRUE(worker);
    EXPECT_TRUE(worker->isFinished());
    QDeadlineTimer deadline(30000);
    while (worker && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(worker);
    EXPECT_EQ(mtx.calls("mkvmerge").size(), 1);
}

// Stop is taken when the join button goes down. The click that ends the press may come only
// after the join ended (a slow pointer, a click held): it starts no new join, asks for no
// folder; the next click does.
TEST_F(MultiMkvPageTest, AStopPressWhoseClickComesAfterTheEndAsksForNoFolder)
{
    REQUIRE_FAKETOOL();
    FakeToolDir mtx(QStringLiteral("multimkv-stoppress"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    ASSERT_TRUE(mtx.install("mkvmerge", {"out Progress: 10%", "hang"}));
    struct TRestorePath
    {
        ~TRestorePath() { SetMTXPath(DefaultMTXFolder); }
    } restorePath;
    SetMTXPath(mtx.path());
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-stoppress"));
    for (const char *name : {"a.mkv", "b.mkv"})
        ASSERT_TRUE(testsupport::writeFile(dir + "/" + name, QByteArray("x")));
    // The button runs the join as the window's bar does.
    QObject::connect(page->JoinButton, &QToolButton::clicked, page.get(), &TMT_MultiMKV::JoinFiles);
    int asked = 0;
    page->AskJoinFolder = [&asked] {
        ++asked;
        return QString();
    };
    page->JoinFolder(dir);
    ASSERT_TRUE(page->JoinRunning());
    QDeadlineTimer started(60000);
    while (page->OutputText().isEmpty() && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(page->OutputText().isEmpty());

    QTest::mousePress(page->JoinButton, Qt::LeftButton);
    ASSERT_TRUE(waitForWorker(60000));
    EXPECT_FALSE(page->JoinRunning());
    QTest::mouseRelease(page->JoinButton, Qt::LeftButton);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(StatusText(), LangDialogText(141) + ": " + LangDialogText(132));

    QTest::mouseClick(page->JoinButton, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(mtx.calls("mkvmerge").size(), 1);
}

// Create and Undo run mkvpropedit as every tool of the window runs: off its thread, named by the
// runner, with Stop; the page is locked meanwhile. They write only into the file the page read,
// and the files beside it only as the question about them saw them; a stopped run leaves the file
// as it was and says so on the status line, not in an error box.
TEST_F(MultiMkvPageTest, CreateAndUndoRunThroughTheToolRunnerOverTheFileThePageRead)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_FAKETOOL();
    const TFilms films = SegmentFilms(QStringLiteral("multimkv-create-run"));
    if (films.Film.isEmpty())
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    const QString &dir = films.Dir, &film = films.Film, &other = films.Other;
    const TKeptMTXPath keptPath;
    auto startWithEditions = [&] { ASSERT_TRUE(startCreate(film, {{0, 1}, {2, 3}})); };
    startWithEditions();
    const QByteArray before = testsupport::readFile(film);
    const QByteArray chaptersBefore = toolmedia::extracted(film, "chapters");

    TGatedTools gated;
    ASSERT_TRUE(gated.Installed());
    SetMTXPath(gated.Folder());

    // Held at the gate: the window's runner has it, the page is locked, a second writer of the
    // file is refused. Stop leaves the file as it was.
    dialogs.Messages.clear();
    page->CreateFiles();
    ASSERT_TRUE(testsupport::turnUntil([&] { return gated.Started(QStringLiteral("mkvpropedit")); }));
    EXPECT_FALSE(gated.OpenedByWatchman()) << "the page held the window until the tool ended";
    EXPECT_TRUE(page->Writing());
    EXPECT_EQ(ToolRuns().RunTexts(), QStringList{QStringLiteral("mkvpropedit: Film.mkv")});
    EXPECT_FALSE(ToolRuns().Refusal({film}).isEmpty());
    EXPECT_FALSE(page->CreateButton->isEnabled());
    EXPECT_FALSE(page->UndoButton->isEnabled());
    EXPECT_FALSE(page->ResetButton->isEnabled());
    ToolRuns().StopAll();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    EXPECT_FALSE(page->Writing());
    EXPECT_TRUE(page->CreateButton->isEnabled());
    EXPECT_EQ(testsupport::readFile(film), before);
    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('|').toStdString();
    EXPECT_EQ(StatusColor(), StatusColorWarning);
    EXPECT_TRUE(StatusText().startsWith(OwnText(QStringLiteral("Stopped: %1")).section(QLatin1Char('%'), 0, 0)))
        << StatusText().toStdString();
    gated.Open();

    // tags.xml, asked about, is saved by another program while the question shows: that file
    // stays, and the Matroska file is not touched.
    const QString tags = dir + QStringLiteral("/tags.xml");
    const QByteArray othersTags = "<?xml version=\"1.0\"?>\n<Tags/>\n<!-- another program's -->\n";
    dialogs.Messages.clear();
    dialogs.WhileAsked = [&] { SaveAsOtherProgram(tags, othersTags); };
    page->CreateFiles();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    EXPECT_EQ(testsupport::readFile(tags), othersTags);
    EXPECT_EQ(testsupport::readFile(film), before);
    EXPECT_NE(dialogs.Messages.value(1), LangDialogText(240)) << dialogs.Messages.join('|').toStdString();

    // Another program replaced the Matroska file after the page read it: Create leaves that
    // file as it is and says so.
    const QByteArray othersFilm = testsupport::readFile(other);
    SaveAsOtherProgram(film, othersFilm);
    dialogs.Messages.clear();
    page->CreateFiles();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    EXPECT_EQ(testsupport::readFile(film), othersFilm);
    const QString changed = OwnText(QStringLiteral("\"%1\" was changed by another program meanwhile; it was not written.")).arg(film);
    EXPECT_TRUE(dialogs.Messages.join('|').contains(changed)) << dialogs.Messages.join('|').toStdString();
    EXPECT_FALSE(dialogs.Messages.contains(LangDialogText(240)));

    // The page's own file again, read anew: Create writes, Undo puts the first chapters back.
    SaveAsOtherProgram(film, before);
    startWithEditions();
    dialogs.Messages.clear();
    page->CreateFiles();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    EXPECT_EQ(dialogs.Messages.value(dialogs.Messages.size() - 1), LangDialogText(240)) << dialogs.Messages.join('|').toStdString();
    EXPECT_NE(toolmedia::extracted(film, "chapters"), chaptersBefore);
    dialogs.Messages.clear();
    page->RestoreOriginalChapsTags(false);
    ASSERT_TRUE(testsupport::waitForToolRuns());
    EXPECT_EQ(dialogs.Messages.value(0), LangDialogText(241)) << dialogs.Messages.join('|').toStdString();
    EXPECT_EQ(toolmedia::extracted(film, "chapters"), chaptersBefore);

    // Undo without its backup says so.
    startWithEditions();
    ASSERT_TRUE(QFile::remove(page->Job()->ChaptersBackupFile()));
    const QByteArray restored = testsupport::readFile(film);
    dialogs.Messages.clear();
    page->RestoreOriginalChapsTags(false);
    ASSERT_TRUE(testsupport::waitForToolRuns());
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages[0].contains(page->Job()->ChaptersBackupFile())) << dialogs.Messages[0].toStdString();
    EXPECT_EQ(testsupport::readFile(film), restored);
}

// While another part of the window runs a tool on the file (an editor's save), the page's
// Create, Undo and split are refused in words, before any question, and nothing is written.
TEST_F(MultiMkvPageTest, AFileAnotherRunWorksOnIsRefusedToEveryWriteOfThePage)
{
    const QString segments = discfix::MkvWithSegmentChapters(nullptr);
    if (segments.isEmpty())
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-refused"));
    const QString film = CopyInto(segments, dir, QStringLiteral("Film.mkv"));
    ASSERT_TRUE(startCreate(film, {{0, 1}}));
    // Earlier files beside it: Create would ask about them.
    ASSERT_TRUE(testsupport::writeFile(dir + QStringLiteral("/tags.xml"), QByteArray("<Tags/>")));
    const QByteArray before = testsupport::readFile(film);

    const struct {
        const char *Name;
        std::function<void()> Write;
    } writes[] = {
        {"create", [&] { page->CreateFiles(); }},
        {"undo", [&] { page->RestoreOriginalChapsTags(false); }},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.Name);
        THeldToolRun held(film);
        ASSERT_NE(held.Run(), nullptr);
        dialogs.Messages.clear();
        SetStatusText(StatusColorIdle, QString());
        w.Write();
        EXPECT_FALSE(page->Writing());
        EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('|').toStdString();
        EXPECT_EQ(StatusText(), ToolRuns().Refusal({film}));
        EXPECT_EQ(ToolRuns().Runs().size(), 1);
    }
    EXPECT_EQ(testsupport::readFile(film), before);
}

// Start reads the file and makes its backups as every tool of the window runs: off the window's
// thread, named by the runner with Stop, the page locked meanwhile. Stop leaves the page as before
// and no backup; a file another program replaces while it is read is not taken, its backups go,
// and the status line says so.
TEST_F(MultiMkvPageTest, StartReadsTheFileThroughTheToolRunner)
{
    REQUIRE_TOOL("mkvextract");
    REQUIRE_FAKETOOL();
    const TFilms films = SegmentFilms(QStringLiteral("multimkv-start-run"));
    if (films.Film.isEmpty())
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    const QString &film = films.Film;
    const QByteArray filmBytes = testsupport::readFile(film);
    const QString backup = films.Dir + QStringLiteral("/Film.mkv.chapters_org.xml");
    const TKeptMTXPath keptPath;
    TGatedTools gated;
    ASSERT_TRUE(gated.Installed());
    SetMTXPath(gated.Folder());
    auto heldStart = [&] {
        gated.Forget(QStringLiteral("mkvextract"));
        page->Reset();
        page->PathEdit->setText(film);
        page->SplitCheck->setChecked(false);
        page->Start();
        return testsupport::turnUntil([&] { return gated.Started(QStringLiteral("mkvextract")); });
    };

    // Held at the gate: the runner has it, the page is locked, a writer of the file is refused.
    dialogs.Messages.clear();
    ASSERT_TRUE(heldStart());
    EXPECT_FALSE(gated.OpenedByWatchman()) << "the page held the window until the tool ended";
    EXPECT_TRUE(page->Reading());
    EXPECT_EQ(ToolRuns().RunTexts(), QStringList{QStringLiteral("mkvextract: Film.mkv")});
    EXPECT_FALSE(ToolRuns().Refusal({film}).isEmpty());
    for (QWidget *locked : std::initializer_list<QWidget *>{page->StartButton, page->ResetButton, page->JoinButton, page->PathEdit})
        EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
    page->Reset();
    EXPECT_TRUE(page->Reading());
    ToolRuns().StopAll();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    EXPECT_FALSE(page->Reading());
    EXPECT_FALSE(page->Job());
    EXPECT_TRUE(page->StartButton->isEnabled());
    EXPECT_TRUE(page->PathEdit->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('|').toStdString();
    EXPECT_EQ(StatusColor(), StatusColorWarning);
    EXPECT_TRUE(StatusText().startsWith(OwnText(QStringLiteral("Stopped.")).chopped(1))) << StatusText().toStdString();

    // Another program replaces the file while mkvextract reads it for the backups.
    ASSERT_TRUE(heldStart());
    SaveAsOtherProgram(film, testsupport::readFile(films.Other));
    gated.Open();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    EXPECT_FALSE(page->Job());
    EXPECT_EQ(StatusText(), OwnText(QStringLiteral("\"%1\" was changed by another program while it was read; read it again.")).arg(film));
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(page->StartButton->isEnabled());

    // Its own file again: read, the backup made, the page ready for editions.
    SaveAsOtherProgram(film, filmBytes);
    page->Start();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    ASSERT_TRUE(page->Job());
    EXPECT_EQ(page->PartsTree->model()->rowCount(), 5);
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_TRUE(page->ResetButton->isEnabled());
    EXPECT_FALSE(page->StartButton->isEnabled());
    EXPECT_EQ(testsupport::readFile(film), filmBytes);
}
