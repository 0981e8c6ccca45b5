// The linking page over real Matroska files: reading a folder or a list into the source tree,
// its refusals, drag order, the menu-edition panel, the linking runs that mkvmerge confirms and
// a reset that arrives in the middle of a cluster scan.
#include "base/Texts.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "editors/EditorsInterface.h"
#include "mktools/ui/LinkingPageUi.h"
#include "shell/FeatureServices.h"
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
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QTest>
#include <QTreeView>

#include <atomic>

#include <gtest/gtest.h>

namespace {

class LinkingDialogs : public IDialogs
{
public:
    QStringList Messages;
    QStringList Captions;
    int Answer = mrOk;
    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        Captions << caption;
        Messages << message;
        return Answer;
    }
};

// Records what the page hands to the Matroska editor.
class RecordingMatroska : public IMatroska
{
public:
    void ShowTab(const TTabFile &) override {}
    QStringList Loaded;
    QStringList Bound; // "label|caption" of each tab bound to a file
    void LoadChaptersXml(QString &errorText, const QString &fileName, bool, QDomDocument *document, qint64) override
    {
        errorText.clear();
        if (document)
            Loaded << fileName;
    }
    void BindTabToFile(int index, const QString &label, const QString &caption) override
    {
        EXPECT_EQ(index, -1); // the tab the load made
        Bound << label + QLatin1Char('|') + caption;
    }
};

// Three editions of one chapter each.
const char *kThreeEditions = R"(<?xml version="1.0" encoding="UTF-8"?>
<Chapters>
<EditionEntry><EditionUID>11</EditionUID><EditionFlagDefault>1</EditionFlagDefault>
<ChapterAtom><ChapterUID>111</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart><ChapterDisplay><ChapterString>A</ChapterString><ChapterLanguage>eng</ChapterLanguage></ChapterDisplay></ChapterAtom></EditionEntry>
<EditionEntry><EditionUID>12</EditionUID>
<ChapterAtom><ChapterUID>121</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart><ChapterDisplay><ChapterString>B</ChapterString><ChapterLanguage>eng</ChapterLanguage></ChapterDisplay></ChapterAtom></EditionEntry>
<EditionEntry><EditionUID>13</EditionUID>
<ChapterAtom><ChapterUID>131</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart><ChapterDisplay><ChapterString>C</ChapterString><ChapterLanguage>eng</ChapterLanguage></ChapterDisplay></ChapterAtom></EditionEntry>
</Chapters>
)";

// A 1 s episode muxed into folder/name, with its own segment UID; many small clusters, and
// the chapters XML when given.
QString Episode(const QString &folder, const QString &name, const char *chapters = nullptr)
{
    const QString source = toolmedia::videoMkv();
    if (source.isEmpty())
        return {};
    const QString out = folder + QLatin1Char('/') + name;
    QStringList args = {"-q", "-o", out, "--cluster-length", "100ms"};
    if (chapters) {
        const QString xml = testsupport::makeTempDir("linking-chapters") + "/chapters.xml";
        testsupport::writeFile(xml, chapters);
        args << "--chapters" << xml;
    }
    args << "--no-chapters" << source;
    return testsupport::runTool("mkvmerge", args) == 0 ? out : QString();
}

QJsonObject Identify(const QString &file)
{
    QByteArray out;
    if (testsupport::runTool("mkvmerge", {"-J", file}, &out) > 1)
        return {};
    return QJsonDocument::fromJson(out).object();
}

class LinkingPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        m_saved = LinkingSettings();
        m_matroska = Features().Matroska;
        Features().Matroska = &matroska;
        LinkingPageSettings() = TLinkingPageSettings();
        SetDialogs(&dialogs);
        panel = new TPanel(&host);
        auto *v = new QVBoxLayout(panel);
        auto *bar = new QWidget;
        auto *h = new QHBoxLayout(bar);
        v->addWidget(bar);
        // The control bar's buttons, each in its holder as the window builds them.
        for (const char *n : {"SpB_MT_MenuReset", "SpB_MT_MenuMainMkFile", "SpB_MT_MenuAddEdition",
                              "SpB_MT_MenuAddFile", "SpB_MT_MenuPlay", "SpB_MT_MenuStart"}) {
            auto *holder = new QWidget;
            auto *hl = new QHBoxLayout(holder);
            auto *b = new TSpeedButton;
            hl->addWidget(b);
            registry.Register(b, QString::fromLatin1(n), TComponentKind::SpeedButton);
            h->addWidget(holder);
        }
        auto *pages = new TPageControl;
        registry.Register(pages, QStringLiteral("PgC_MT_MenuLinkings"), TComponentKind::PageControl);
        for (const char *n : {"TaS_MT_MenuHard", "TaS_MT_MenuMedSimple", "TaS_MT_MenuMedMenu"}) {
            auto *sheet = new TTabSheet;
            registry.Register(sheet, QString::fromLatin1(n), TComponentKind::TabSheet);
            pages->addTab(sheet, QString::fromLatin1(n));
        }
        v->addWidget(pages);
        page = std::make_unique<TMT_Menu>(panel, registry, nullptr);
        host.resize(1100, 700);
        host.show();
    }
    void TearDown() override
    {
        page.reset();
        SetDialogs(nullptr);
        Features().Matroska = m_matroska;
        SetLinkingSettings(m_saved);
        LinkingPageSettings() = TLinkingPageSettings();
    }
    void setMode(TMKLinkingTask mode) { page->ModeCombo->setCurrentIndex(int(mode)); }
    bool readToEnd(int ms = 120000)
    {
        QDeadlineTimer deadline(ms);
        while (page->ReaderRunning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !page->ReaderRunning();
    }
    // Starts on the folder and waits for the reading.
    bool startFolder(const QString &dir)
    {
        page->SourceCombo->setEditText(dir);
        page->SetSource(dir);
        page->Start();
        return readToEnd();
    }
    QMimeData *dragSource(int row)
    {
        return page->SourceTree->model()->mimeData({page->SourceTree->model()->index(row, 0)});
    }
    QMimeData *dragMenu(int edition, int entry)
    {
        auto *m = static_cast<TMenuEditionsModel *>(page->MenuTree->model());
        return m->mimeData({entry < 0 ? m->EditionIndex(edition) : m->ChildIndex(edition, entry)});
    }

    LinkingDialogs dialogs;
    RecordingMatroska matroska;
    QWidget host;
    TPanel *panel = nullptr;
    TComponentRegistry registry;
    std::unique_ptr<TMT_Menu> page;

private:
    TLinkingSettings m_saved;
    IMatroska *m_matroska = nullptr;
};

// The answers to a replace question, and what follows: asked or not, the user's file replaced
// or kept.
struct TReplaceAnswer
{
    const char *what;
    bool warning;
    int answer;
    bool asked, replaced;
};
const TReplaceAnswer kReplaceAnswers[] = {
    {"cancelled", true, mrCancel, true, false},
    {"closed", true, mrClose, true, false},
    {"overwrite", true, mrOk, true, true},
    {"warning off", false, mrCancel, false, true},
};

} // namespace

TEST_F(LinkingPageTest, AnEmptySourceStartsNothing)
{
    page->Start();
    EXPECT_FALSE(page->Linking());
    EXPECT_FALSE(page->ReaderRunning());
    page->SetSourceFiles({});
    page->Start();
    EXPECT_FALSE(page->Linking());
    EXPECT_TRUE(page->StartButton->isEnabled());
}

TEST_F(LinkingPageTest, OneFileIsNotEnoughAndTheStartStateReturns)
{
    REQUIRE_TOOL("mkvmerge");
    const QString dir = testsupport::makeTempDir("linking-one");
    ASSERT_FALSE(Episode(dir, "E01.mkv").isEmpty());
    ASSERT_TRUE(startFolder(dir));
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages[0].endsWith(LangDialogText(216))) << dialogs.Messages[0].toStdString();
    EXPECT_FALSE(page->Linking());
    EXPECT_TRUE(page->StartButton->isEnabled());
    EXPECT_TRUE(page->SourceCombo->isEnabled());
    EXPECT_FALSE(page->ResetButton->isEnabled());
}

TEST_F(LinkingPageTest, TwoFilesAreListedAndDragOrderIsTheLinkingOrder)
{
    REQUIRE_TOOL("mkvmerge");
    const QString dir = testsupport::makeTempDir("linking-two");
    ASSERT_FALSE(Episode(dir, "E01.mkv").isEmpty());
    ASSERT_FALSE(Episode(dir, "E02.mkv").isEmpty());
    setMode(mltMediumSimple);
    ASSERT_TRUE(startFolder(dir));
    ASSERT_TRUE(page->Linking()) << dialogs.Messages.join('|').toStdString();
    EXPECT_EQ(StatusText(), LangDialogText(218));
    QAbstractItemModelTester tester(page->SourceTree->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(page->SourceTree->model()->rowCount(), 2);
    EXPECT_EQ(page->FocusedSourceIndex(), 0);
    EXPECT_TRUE(page->Details->toPlainText().startsWith("SegmentUID: " + page->Linking()->GetFile(0)->SegmentUID));
    EXPECT_TRUE(page->MainFileButton->isEnabled());
    EXPECT_FALSE(page->StartButton->isEnabled());

    // Dropping the first file just below itself changes nothing; the second above the first swaps.
    std::unique_ptr<QMimeData> first(dragSource(0));
    EXPECT_FALSE(page->DropOnSource(first.get(), 1, {}, true));
    std::unique_ptr<QMimeData> second(dragSource(1));
    ASSERT_TRUE(page->DropOnSource(second.get(), 0, {}, false));
    EXPECT_EQ(page->Linking()->GetFile(0)->Name, "E02.mkv");
    EXPECT_EQ(page->Linking()->GetFile(1)->Name, "E01.mkv");
    EXPECT_EQ(page->SourceTree->model()->index(0, 1).data().toString(), "E02.mkv");
    EXPECT_EQ(page->FocusedSourceIndex(), 0);

    page->Reset(true);
    EXPECT_FALSE(page->Linking());
    EXPECT_FALSE(page->SourceTree->isEnabled());
    EXPECT_EQ(page->SourceTree->model()->rowCount(), 0);
}

// The linking runs off the window's thread: while mkvpropedit waits at the test's gate, the
// page takes no input, a field beside it takes keys at once, and Stop ends the run with every
// file as it was; the gate open, the linking is written as before.
TEST_F(LinkingPageTest, HardLinkingWaitsOffTheWindowsThreadAndStopLeavesTheFilesAsTheyWere)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_FAKETOOL();
    const QString dir = testsupport::makeTempDir("linking-held");
    for (const char *n : {"E01.mkv", "E02.mkv"})
        ASSERT_FALSE(Episode(dir, n).isEmpty());
    setMode(mltHard);
    page->HardOption->setCurrentIndex(hloFull);
    ASSERT_TRUE(startFolder(dir));
    const QByteArray before[] = {testsupport::readFile(dir + "/E01.mkv"), testsupport::readFile(dir + "/E02.mkv")};
    TGatedTools gated;
    ASSERT_TRUE(gated.Installed());
    const QString mtx = MTXFolder();
    SetMTXPath(gated.Folder());
    auto *beside = new QLineEdit(&host);
    beside->show();

    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "let through");
        gated.Forget(QStringLiteral("mkvpropedit"));
        dialogs.Messages.clear();
        page->SetupHardLinking();
        ASSERT_TRUE(testsupport::turnUntil([&] { return gated.Started(QStringLiteral("mkvpropedit")); }));
        EXPECT_FALSE(gated.OpenedByWatchman()) << "the window held until the tool ended";
        EXPECT_FALSE(panel->isEnabled());
        beside->setFocus();
        QTest::keyClicks(beside, QStringLiteral("k"));
        EXPECT_TRUE(beside->text().endsWith(QLatin1Char('k')));
        EXPECT_TRUE(ToolRuns().RunTexts().value(0).startsWith(QStringLiteral("mkvpropedit: E01.mkv")))
            << ToolRuns().RunTexts().join('|').toStdString();
        // A second linking meanwhile is refused by the page.
        page->SetupHardLinking();
        EXPECT_EQ(ToolRuns().Runs().size(), 1);
        if (stop)
            ToolRuns().StopAll();
        else
            gated.Open();
        ASSERT_TRUE(testsupport::waitForToolRuns());
        EXPECT_TRUE(panel->isEnabled());
        if (stop) {
            EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('|').toStdString();
            EXPECT_TRUE(StatusText().startsWith(OwnText(QStringLiteral("Stopped: %1")).section('%', 0, 0)))
                << StatusText().toStdString();
            EXPECT_EQ(gated.Starts(QStringLiteral("mkvpropedit")), 1); // the second file was not started
            EXPECT_EQ(testsupport::readFile(dir + "/E01.mkv"), before[0]);
            EXPECT_EQ(testsupport::readFile(dir + "/E02.mkv"), before[1]);
        } else {
            EXPECT_EQ(dialogs.Messages.value(0), LangDialogText(214)) << dialogs.Messages.join('|').toStdString();
            const QJsonObject second = Identify(dir + "/E02.mkv")["container"].toObject()["properties"].toObject();
            EXPECT_EQ(second["previous_segment_uid"].toString(), page->Linking()->GetFile(0)->SegmentUID.toLower());
        }
    }
    SetMTXPath(QString());
    SetMTXPath(mtx);
}

TEST_F(LinkingPageTest, HardLinkingFromThePageWritesAndRemovesTheNeighbours)
{
    REQUIRE_TOOL("mkvpropedit");
    const QString dir = testsupport::makeTempDir("linking-hard");
    for (const char *n : {"E01.mkv", "E02.mkv", "E03.mkv"})
        ASSERT_FALSE(Episode(dir, n).isEmpty());
    setMode(mltHard);
    page->HardOption->setCurrentIndex(hloFull);
    ASSERT_TRUE(startFolder(dir));
    ASSERT_TRUE(page->Linking());
    EXPECT_FALSE(page->MainFileButton->parentWidget()->isVisibleTo(&host));
    page->SetupHardLinking();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    ASSERT_EQ(dialogs.Messages.value(0), LangDialogText(214)) << dialogs.Messages.join('|').toStdString();
    const QJsonObject middle = Identify(dir + "/E02.mkv")["container"].toObject()["properties"].toObject();
    EXPECT_EQ(middle["previous_segment_uid"].toString(), page->Linking()->GetFile(0)->SegmentUID.toLower());
    EXPECT_EQ(middle["next_segment_uid"].toString(), page->Linking()->GetFile(2)->SegmentUID.toLower());
    page->DeleteHardLinking();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    EXPECT_EQ(dialogs.Messages.value(1), LangDialogText(215));
    const QJsonObject after = Identify(dir + "/E02.mkv")["container"].toObject()["properties"].toObject();
    EXPECT_FALSE(after.contains("previous_segment_uid"));
    EXPECT_FALSE(after.contains("next_segment_uid"));
}

TEST_F(LinkingPageTest, MenuPanelEditsFollowTheRules)
{
    REQUIRE_TOOL("mkvmerge");
    const QString dir = testsupport::makeTempDir("linking-menu-edit");
    ASSERT_FALSE(Episode(dir, "A.mkv", kThreeEditions).isEmpty());
    ASSERT_FALSE(Episode(dir, "B.mkv").isEmpty());
    setMode(mltMediumMenu);
    ASSERT_TRUE(startFolder(dir));
    TMatroskaLinking *job = page->Linking();
    ASSERT_TRUE(job) << dialogs.Messages.join('|').toStdString();
    EXPECT_TRUE(page->AutoTasksPanel->isVisibleTo(&host));
    EXPECT_FALSE(page->SourceRow->isVisibleTo(&host));
    ASSERT_EQ(job->GetFile(0)->FileEditions.size(), 3);
    // The automatic-task file-edition list: the automatic default, then A's three editions.
    EXPECT_EQ(page->AutoTasksEdition->count(), 4);
    QAbstractItemModelTester tester(page->MenuTree->model(), QAbstractItemModelTester::FailureReportingMode::Warning);

    // All file editions of A, descending, from the focused file.
    page->AutoTasks->setCurrentIndex(matEditionPerFile_AllEditions);
    EXPECT_TRUE(page->AutoTasksDesc->isVisibleTo(&host));
    EXPECT_FALSE(page->AutoTasksEdition->isVisibleTo(&host));
    page->AutoTasksDesc->setChecked(true);
    page->FocusSourceNode(0);
    page->RunMenuAutoTask(true);
    ASSERT_EQ(job->MenuEditions.Count(), 2);
    TMenuEdition *a = job->MenuEditions.At(0);
    ASSERT_EQ(a->Count(), 3);
    EXPECT_EQ(QList<int>({a->GetFile(0)->EditionIndex, a->GetFile(1)->EditionIndex, a->GetFile(2)->EditionIndex}),
              QList<int>({2, 1, 0}));
    EXPECT_EQ(page->SelectedEditionIndex(), 1); // the last new edition is focused

    // Renaming with an empty field leaves the name; a text renames.
    page->FocusMenuNode(0, -1);
    page->EditionName->clear();
    page->LoadOrSaveEditionName(false);
    EXPECT_EQ(a->Name, "A");
    page->EditionName->setText("Menu");
    page->LoadOrSaveEditionName(false);
    EXPECT_EQ(a->Name, "Menu");
    EXPECT_EQ(job->PresetEditionName, "Menu");
    // The edit button's other mouse buttons load the name back into the field.
    page->EditionName->setText("Draft");
    QTest::mouseClick(page->EditionNameEdit, Qt::RightButton);
    EXPECT_EQ(page->EditionName->text(), "Menu");
    EXPECT_EQ(a->Name, "Menu");

    // An entry dropped just above its own edition node goes first.
    std::unique_ptr<QMimeData> last(dragMenu(0, 2));
    ASSERT_TRUE(page->DropOnMenu(last.get(), 0, {}, false));
    EXPECT_EQ(a->GetFile(0)->EditionIndex, 0);
    EXPECT_EQ(page->SelectedEntryIndex(), 0);
    // An edition cannot go among entries.
    std::unique_ptr<QMimeData> edition(dragMenu(1, -1));
    EXPECT_FALSE(page->DropOnMenu(edition.get(), 0, static_cast<TMenuEditionsModel *>(page->MenuTree->model())->EditionIndex(0), true));

    // The file edition of the focused entry; then of every entry.
    page->FocusMenuNode(0, 1);
    EXPECT_TRUE(page->FileEdition->isEnabled());
    EXPECT_FALSE(page->Repeat->isEnabled());
    page->FileEdition->setCurrentIndex(1);
    EXPECT_EQ(a->GetFile(1)->EditionIndex, 1);
    page->SetMenuFileEditionAll(true);
    EXPECT_EQ(QList<int>({a->GetFile(0)->EditionIndex, a->GetFile(2)->EditionIndex}), QList<int>({1, 1}));

    // B's edition has one entry: it cannot go, the edition can.
    page->FocusMenuNode(1, 0);
    page->DeleteMenuElement();
    EXPECT_EQ(StatusText(), LangDialogText(223));
    EXPECT_EQ(job->MenuEditions.At(1)->Count(), 1);
    page->FocusMenuNode(1, -1);
    page->SetDefaultMenuEdition();
    EXPECT_EQ(job->DefaultEditionIndex, 1);
    page->DeleteMenuElement();
    EXPECT_EQ(job->MenuEditions.Count(), 1);
    EXPECT_EQ(job->DefaultEditionIndex, 0);
    EXPECT_EQ(page->SelectedEditionIndex(), 0); // the previous one, at the end
    // The last menu edition empties the menu.
    page->DeleteMenuElement();
    EXPECT_EQ(job->MenuEditions.Count(), 0);
    EXPECT_EQ(page->MenuTree->model()->rowCount(), 0);
    EXPECT_FALSE(page->SelectedEdition());
    EXPECT_FALSE(page->MenuDelete->isEnabled());
}

TEST_F(LinkingPageTest, SavedMenuIsWrittenOpenedAndRestored)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    LinkingPageSettings().LoadChapTagsFiles = true;
    SetMainMkFileNameOption(mnoFix);
    SetMainMkFileName("Main");
    const QString dir = testsupport::makeTempDir("linking-menu-save");
    ASSERT_FALSE(Episode(dir, "A.mkv", kThreeEditions).isEmpty());
    ASSERT_FALSE(Episode(dir, "B.mkv").isEmpty());
    setMode(mltMediumMenu);
    ASSERT_TRUE(startFolder(dir));
    TMatroskaLinking *job = page->Linking();
    ASSERT_TRUE(job);
    page->AutoTasks->setCurrentIndex(matEditionAllFiles);
    page->RunMenuAutoTask(true);
    page->AutoTasks->setCurrentIndex(matEditionPerFile);
    page->RunMenuAutoTask(true);
    ASSERT_EQ(job->MenuEditions.Count(), 3);
    page->FocusMenuNode(2, -1);
    page->SetDefaultMenuEdition();
    page->SaveMenu();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    ASSERT_EQ(dialogs.Messages.value(0), LangDialogText(224)) << dialogs.Messages.join('|').toStdString();
    const QString main = dir + "/Main.mkv";
    ASSERT_TRUE(QFileInfo::exists(main));
    EXPECT_TRUE(QFileInfo::exists(dir + "/Main.mmmcfg"));
    const QJsonArray attachments = Identify(main)["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject()["description"].toString(), "Matroska Medium Menu Config");
    const QString xml = testsupport::makeTempDir("linking-menu-out") + "/chapters.xml";
    ASSERT_EQ(testsupport::runTool("mkvextract", {main, "chapters", xml}), 0);
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(xml)).count("<EditionEntry>"), 3);
    // The written chapters open in a new editor tab named after the main play file.
    EXPECT_EQ(matroska.Loaded, QStringList{dir + "/Main_chapters.xml"});
    // It belongs to that name ("Save" writes there) though no such file was written.
    EXPECT_EQ(matroska.Bound, QStringList{dir + "/Main_chapters.xml|Main_chapters.xml"});

    // A single chosen file in menu mode restores the menu from it.
    page->Reset(true);
    page->SetSourceFiles({dir + "/Main.mmmcfg"});
    page->Start();
    ASSERT_TRUE(readToEnd());
    EXPECT_TRUE(page->SourceIsMenuConfig());
    job = page->Linking();
    ASSERT_TRUE(job) << dialogs.Messages.join('|').toStdString();
    EXPECT_EQ(job->MenuEditions.Count(), 3);
    EXPECT_EQ(job->DefaultEditionIndex, 2);
    EXPECT_EQ(page->MenuTree->model()->rowCount(), 3);
    EXPECT_EQ(page->SelectedEditionIndex(), 0);
    EXPECT_EQ(StatusText(), LangDialogText(263));
    EXPECT_EQ(page->SourceTree->model()->rowCount(), 2); // the main play file is not a source
}

// The main play file's button over a file of that name the user keeps: with the warning on, the
// overwrite question names it and Cancel keeps it byte for byte (the box says so); with the
// warning off, or answered, it is replaced.
TEST_F(LinkingPageTest, MainPlayFileOverAUsersFileAsksFirst)
{
    REQUIRE_TOOL("mkvmerge");
    SetMainMkFileNameOption(mnoAppend);
    SetMainMkFileName(" - menu");
    const QString dir = testsupport::makeTempDir("linking-main-over");
    const QString a = Episode(dir, "ep1.mkv"), b = Episode(dir, "ep2.mkv");
    ASSERT_FALSE(a.isEmpty() || b.isEmpty());
    const QString users = dir + "/ep1 - menu.mkv";
    const QByteArray mine(42 * 1024, 'u');
    const bool savedWarning = WarningOverrideFile;
    for (const auto &c : kReplaceAnswers) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeFile(users, mine));
        WarningOverrideFile = c.warning;
        page->Reset(true);
        setMode(mltMediumSimple);
        page->SetSourceFiles({a, b});
        page->Start();
        ASSERT_TRUE(readToEnd());
        ASSERT_TRUE(page->Linking());
        dialogs.Messages.clear();
        dialogs.Captions.clear();
        dialogs.Answer = c.answer;
        page->CreateOrPlayMainFile(false, true);
        ASSERT_TRUE(testsupport::waitForToolRuns());
        const QString question = LangDialogText(297) + "\n" + users;
        EXPECT_EQ(dialogs.Messages.contains(question), c.asked) << dialogs.Messages.join('|').toStdString();
        EXPECT_EQ(testsupport::readFile(users) == mine, !c.replaced);
        EXPECT_EQ(bool(page->Linking()->MainFile), c.replaced);
        if (!c.replaced) {
            // The question, then the box that says the file stayed: a note, not an error.
            ASSERT_EQ(dialogs.Messages.size(), 2);
            EXPECT_EQ(dialogs.Captions.first(), LangDialogText(296));
            EXPECT_EQ(dialogs.Captions.last(), LangComponentText(704));
            EXPECT_EQ(dialogs.Messages.last(), question + "\n\n" + OwnText(QStringLiteral("The file is unchanged.")));
        } else {
            EXPECT_EQ(dialogs.Messages.last(), LangDialogText(220));
            EXPECT_FALSE(Identify(users).isEmpty());
        }
    }
    WarningOverrideFile = savedWarning;
}

// The simple medium linking's save over a chapters file of the main play file's name that the
// user keeps: with the warning on, the overwrite question names it and Cancel or the window's
// close keep every file of the folder (no main play file made either; the box after it is a
// note); answered, or with the warning off, it is replaced. What the page wrote is its own: a
// second save, and a save after a new reading of the same files, ask nothing.
TEST_F(LinkingPageTest, SaveOverAUsersChaptersFileAsksFirst)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    SetMainMkFileNameOption(mnoFix);
    SetMainMkFileName("Main");
    ::SetSimpleChapOption(scoEditions);
    const QByteArray mine = "<my chapters, edited by hand>\n";
    const bool savedWarning = WarningOverrideFile;
    auto folderFiles = [](const QString &dir) {
        QMap<QString, QByteArray> files;
        for (const QString &f : QDir(dir).entryList(QDir::Files))
            files[f] = testsupport::readFile(dir + "/" + f);
        return files;
    };
    for (const auto &c : kReplaceAnswers) {
        SCOPED_TRACE(c.what);
        const QString dir = testsupport::makeTempDir("linking-save-over");
        const QString a = Episode(dir, "ep1.mkv", kThreeEditions), b = Episode(dir, "ep2.mkv");
        ASSERT_FALSE(a.isEmpty() || b.isEmpty());
        const QString users = dir + "/Main_chapters.xml";
        ASSERT_TRUE(testsupport::writeFile(users, mine));
        WarningOverrideFile = c.warning;
        auto start = [&] {
            page->Reset(true);
            setMode(mltMediumSimple);
            page->SetSourceFiles({a, b});
            page->Start();
            return readToEnd() && page->Linking();
        };
        ASSERT_TRUE(start());
        const QMap<QString, QByteArray> before = folderFiles(dir);
        dialogs.Messages.clear();
        dialogs.Captions.clear();
        dialogs.Answer = c.answer;
        page->CreateSimpleMediumLinking();
        ASSERT_TRUE(testsupport::waitForToolRuns());
        const QString question = LangDialogText(297) + "\n" + users;
        EXPECT_EQ(dialogs.Messages.contains(question), c.asked) << dialogs.Messages.join('|').toStdString();
        if (!c.replaced) {
            // The question, then the note that nothing was written.
            ASSERT_EQ(dialogs.Messages.size(), 2) << dialogs.Messages.join('|').toStdString();
            EXPECT_EQ(dialogs.Captions.first(), LangDialogText(296));
            EXPECT_EQ(dialogs.Captions.last(), LangComponentText(704));
            EXPECT_EQ(dialogs.Messages.last(), question + "\n\n" + OwnText(QStringLiteral("The file is unchanged.")));
            EXPECT_TRUE(folderFiles(dir) == before) << QStringList(folderFiles(dir).keys()).join('|').toStdString();
            continue;
        }
        EXPECT_EQ(dialogs.Messages.last(), LangDialogText(222)) << dialogs.Messages.join('|').toStdString();
        EXPECT_NE(testsupport::readFile(users), mine);
        EXPECT_FALSE(Identify(dir + "/Main.mkv")["chapters"].toArray().isEmpty());
        // The page's own files now: saved again, and after a new reading, without a question.
        WarningOverrideFile = true;
        dialogs.Answer = mrCancel;
        for (const bool newReading : {false, true}) {
            SCOPED_TRACE(newReading ? "after a new reading" : "saved again");
            if (newReading)
                ASSERT_TRUE(start());
            dialogs.Messages.clear();
            page->CreateSimpleMediumLinking();
            ASSERT_TRUE(testsupport::waitForToolRuns());
            EXPECT_EQ(dialogs.Messages, QStringList{LangDialogText(222)});
        }
    }
    WarningOverrideFile = savedWarning;
}

// An exception that ends the reading (here one the per-file handling does not take, thrown at
// the first cluster report) is shown like a failed reading, and the page is back at its start
// instead of waiting with its reading status.
TEST_F(LinkingPageTest, ReaderExceptionIsShownAndThePageStartsAgain)
{
    REQUIRE_TOOL("mkvmerge");
    SetVidTimes_StatsTags(false);
    SetVidTimes_Clusters(true);
    const QString dir = testsupport::makeTempDir("linking-scan-throw");
    ASSERT_FALSE(Episode(dir, "E01.mkv").isEmpty());
    ASSERT_FALSE(Episode(dir, "E02.mkv").isEmpty());
    setMode(mltMediumSimple);
    page->PrepareReader = [](TMenuThread &reader) {
        reader.OnClusterReport = [](qint32) { throw 7; };
    };
    ASSERT_TRUE(startFolder(dir));
    page->PrepareReader = nullptr;
    for (int i = 0; i < 20 && dialogs.Messages.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(page->Linking());
    EXPECT_TRUE(page->StartButton->isEnabled());
    EXPECT_TRUE(page->SourceCombo->isEnabled());
    EXPECT_EQ(StatusText(), QStringLiteral("Unknown exception"));
    EXPECT_EQ(StatusColor(), StatusColorError);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages.first().contains(QStringLiteral("Unknown exception")));
}

TEST_F(LinkingPageTest, ResetInTheMiddleOfAClusterScanStopsItWithoutHandOver)
{
    REQUIRE_TOOL("mkvmerge");
    SetVidTimes_StatsTags(false);
    SetVidTimes_Clusters(true);
    const QString dir = testsupport::makeTempDir("linking-scan-reset");
    ASSERT_FALSE(Episode(dir, "E01.mkv").isEmpty());
    ASSERT_FALSE(Episode(dir, "E02.mkv").isEmpty());
    setMode(mltMediumSimple);
    std::atomic<bool> inScan{false};
    std::atomic<int> reportsAfterCancel{0};
    // The scan waits at its first cluster report until the page has asked it to stop.
    page->PrepareReader = [&](TMenuThread &reader) {
        reader.OnClusterReport = [&reader, &inScan, &reportsAfterCancel](qint32) {
            if (inScan.exchange(true)) {
                ++reportsAfterCancel;
                return;
            }
            QDeadlineTimer deadline(20000);
            while (!reader.Cancelled() && !deadline.hasExpired())
                QThread::msleep(1);
        };
    };
    page->SourceCombo->setEditText(dir);
    page->SetSource(dir);
    page->Start();
    ASSERT_TRUE(page->ReaderRunning());
    EXPECT_FALSE(page->SourceCombo->isEnabled());
    EXPECT_TRUE(page->ResetButton->isEnabled());
    QDeadlineTimer deadline(60000);
    while (!inScan && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(inScan);
    page->Reset(true);
    EXPECT_FALSE(page->ReaderRunning());
    EXPECT_FALSE(page->Linking());
    EXPECT_EQ(reportsAfterCancel, 0);
    // Whatever the reader had posted is dropped: no hand-over, no dialog.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    EXPECT_NE(StatusText(), LangDialogText(218));
    EXPECT_FALSE(page->Linking());
    EXPECT_TRUE(page->StartButton->isEnabled());

    // A reset between the reader's end and its hand-over drops the hand-over too.
    page->PrepareReader = nullptr;
    page->Start();
    ASSERT_TRUE(page->Reader());
    page->Reader()->wait();
    page->Reset(true);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page->Linking());
    EXPECT_TRUE(dialogs.Messages.isEmpty());
}
