// The Blu-ray page on the offscreen platform over the fixture disc: eac3to and tsMuxeR played by
// the fake tool, real mkvmerge for the identification and the track preparation. The conversion
// runs go through the page's run hook where a test needs to hold them.
#include "common/DiscFixtures.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "FakeEditors.h"
#include "PathButtons.h"
#include "ReplaceQuestion.h"
#include "base/Texts.h"
#include "disc2mkv/DiscTitleProfiles.h"
#include "disc2mkv/ui/BlurayPage.h"
#include "disc2mkv/ui/BlurayPlaylistTreeModel.h"
#include "langtags/ui/LanguageCombos.h"
#include "settings/SettingsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/MessageDialogs.h"
#include "shell/FileDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/PageBuilder.h"
#include "shell/ui/pages/Disc2mkvPage.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"
#include "sources/tools/eac3to.h"
#include "sources/tools/tsMuxeR.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Answers the page's questions at once with a preset value, so no dialog blocks the test. The size
// of Asked tells how many questions were put, and each entry joins caption and message so that one
// search covers both.
class AnsweringDialogs : public IDialogs
{
public:
    int Answer = mrOk;
    QStringList Asked;
    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        Asked << caption + QLatin1Char('|') + message;
        return Answer;
    }
};

// Builds the real page and its editor without the main window. Widgets are reached by name through
// the registry, as the editor itself does it, and a test acts through the editor or through the
// widgets.
class BlurayPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings and dialogs must be in place before the page is built and the editor is made.
        // The zero limits let the short playlists of the fixture disc through.
        TDisc2mkvSettings s;
        s.MinPlayDuration = 0;
        s.MinChapterCount = 0;
        SetDisc2mkvSettings(s);
        SetBD2mkvSettings(TBD2mkvSettings());
        SetDialogs(&dialogs);
        iml16 = std::make_unique<TImageList>(16);
        iml32 = std::make_unique<TImageList>(32);
        iml48 = std::make_unique<TImageList>(48);
        TPageBuilder b(registry, iml16.get(), iml32.get(), iml48.get());
        auto *sheet = new TTabSheet(&host);
        // Building the page registers its components by name. The lookup of the Blu-ray sheet and
        // the editor, which is given the same registry, depend on that and therefore come after
        // it.
        BuildDisc2mkvPage(b, sheet);
        page = qobject_cast<TTabSheet *>(registry.TryFind(QStringLiteral("TaS_D2m_BD")));
        editor = std::make_unique<TBD2mkvEditor>(page, registry);
        // Takes the free space of the test machine's disk out of the results.
        editor->SetMinFreeSpace(0);
        host.resize(1400, 900);
    }
    void TearDown() override
    {
        // The editor goes first, while the widgets, the dialogs and the settings it refers to
        // still exist. Only then are the global values set back for the next test.
        editor.reset();
        SetDialogs(nullptr);
        SetDisc2mkvSettings(TDisc2mkvSettings());
        SetBD2mkvSettings(TBD2mkvSettings());
        SetEac3toFolder(QString());
        SettsMuxeRFolder(QString());
    }

    // Installs the fakes and points the page at the fixture disc and a new target folder. Returns
    // false only for missing tools or media, so that the caller skips. With identifyDirectly
    // false, Start loads the list without identifying every playlist first.
    bool Prepare(TDiscEditMode mode, bool identifyDirectly = true)
    {
        if (FakeToolDir::binary().isEmpty() || testsupport::findTool("mkvmerge").isEmpty()
            || testsupport::findTool("ffmpeg").isEmpty())
            return false;
        QString log;
        root = discfix::BlurayRoot(&log);
        if (root.isEmpty())
            return false;
        EXPECT_TRUE(discfix::InstallDiscTools(tools));
        SetEac3toFolder(tools.path());
        SettsMuxeRFolder(tools.path());
        TBD2mkvSettings b;
        b.BDEditMode = mode;
        b.mplsIdentify_directly = identifyDirectly;
        b.UseCovers = true;
        SetBD2mkvSettings(b);
        // The mode is set in the settings and in the combo box so that both agree. The cast needs
        // the entries of the box to stand in the order of the enum.
        Combo("CBE_D2m_BD_Mode")->setCurrentIndex(int(mode));
        target = testsupport::makeTempDir(QStringLiteral("bdpage"));
        editor->SetSourcePath(root);
        editor->SetTargetPath(target);
        return true;
    }

    QComboBox *Combo(const char *name) const { return qobject_cast<QComboBox *>(registry.TryFind(QString::fromLatin1(name))); }
    QWidget *Widget(const char *name) const { return qobject_cast<QWidget *>(registry.TryFind(QString::fromLatin1(name))); }
    // The widget is used without a null check: a name that is not registered ends the test program
    // instead of failing one check.
    bool Enabled(const char *name) const { return Widget(name)->isEnabled(); }
    QStringList LogLines() const
    {
        QStringList out;
        const auto *log = qobject_cast<QPlainTextEdit *>(registry.TryFind(QStringLiteral("Mem_D2m_BD_Log")));
        // The first ten characters are a prefix in front of the message. Cutting them lets a test
        // compare a line with the bare text; a line shorter than that becomes empty.
        for (const QString &l : log->toPlainText().split(QLatin1Char('\n')))
            out << l.mid(10);
        return out;
    }
    // Serves the main thread until the start sequence, every run and the page's reads of a
    // playlist (mkvmerge off the window's thread) have ended.
    bool WaitIdle(int ms = 120000)
    {
        QDeadlineTimer deadline(ms);
        // Three sources are asked because none covers all the work: the start sequence, the
        // conversion, and tool runs that belong to the editor. A wait on only one could return
        // while another still changes the page.
        auto busy = [this] {
            const auto s = editor->Sequence().State();
            return editor->ConversionRunning() || s == TBDStartSequence::Listing || s == TBDStartSequence::Identifying
                   || !ToolRuns().RunsOf(editor.get()).isEmpty();
        };
        // The results of workers arrive through the event loop of this thread, so the wait has to
        // serve events. A plain sleep would never see the end.
        while (busy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more turn delivers what was posted with the last result. The state is asked again
        // afterwards, because that delivery may have started further work, and a timeout returns
        // false the same way.
        QCoreApplication::processEvents();
        return !busy();
    }
    // Finds a playlist by its number among the top rows, so tests do not depend on the order of
    // the list. Null before Start has filled the model or when the number was filtered out.
    TBDNode *Playlist(const char *number) const
    {
        for (int r = 0; r < editor->Model()->RootCount(); ++r)
            if (editor->Model()->Root(r)->Playlist->Number == QLatin1String(number))
                return editor->Model()->Root(r);
        return nullptr;
    }

    QWidget host;
    TComponentRegistry registry;
    std::unique_ptr<TImageList> iml16, iml32, iml48;
    // Owned by host through the widget tree; the pointer is only borrowed.
    TTabSheet *page = nullptr;
    std::unique_ptr<TBD2mkvEditor> editor;
    AnsweringDialogs dialogs;
    QString root, target;
    FakeToolDir tools;
    // What the runs open in the editors.
    FakeMatroskaEditor matroska;
    FakeTagsEditor tagsEditor;
};

// Takes a variable number of arguments so that the default of Prepare's second parameter still
// works. As a macro it can skip the test itself.
#define PREPARE_OR_SKIP(...)                                                                       \
    do {                                                                                           \
        if (!Prepare(__VA_ARGS__))                                                                 \
            GTEST_SKIP() << "fake tool or media tools missing";                                    \
    } while (0)

} // namespace

// The question before mkvmerge replaces a user's file follows "Warn before overwriting files"
// (the rule the worker's runs ask through).
TEST_F(BlurayPage, TheReplaceQuestionFollowsTheWarningSetting)
{
    // The rule is checked by a shared helper; this test only proves that the page's own
    // ConfirmReplace follows it.
    ExpectReplaceQuestionRule([this](const QStringList &files) { return editor->ConfirmReplace(files); });
}

TEST_F(BlurayPage, PathEditsRefuseUrlsAndStartChecksThePaths)
{
    auto *source = qobject_cast<QLineEdit *>(registry.TryFind(QStringLiteral("LaE_D2m_BD_PathSource")));
    editor->SetSourcePath(QStringLiteral("/media/bd"));
    // The text is set as a paste would do it. The edit must fall back to the path it had before,
    // and not become empty.
    source->setText(QStringLiteral("file:///media/other"));
    EXPECT_EQ(source->text(), QStringLiteral("/media/bd"));
    source->clear();
    // An empty source stops Start before a disc object is made. With a path entered, the next
    // Start gets past this check and stops at another one with a different text.
    editor->Start();
    EXPECT_EQ(StatusText(), LangDialogText(185));
    EXPECT_EQ(editor->Disc(), nullptr);
    editor->SetSourcePath(QStringLiteral("/media/bd"));
    editor->Start();
    EXPECT_EQ(StatusText(), LangDialogText(107));
    EXPECT_TRUE(Enabled("SpB_D2m_BD_Start"));
    EXPECT_FALSE(Enabled("SpB_D2m_BD_Reset"));
}

TEST_F(BlurayPage, PathButtonsAskThroughTheWindowsDialogs)
{
    // The first two buttons fill the same source edit, one with a disc folder and one with a
    // playlist file, so the page has to take either as its source. The file is named in upper case
    // on purpose of the check.
    ExpectPathButtonsAsk(registry, {
        {"SpB_D2m_BD_PathBD", true, 184, nullptr, "/discs/Film", "LaE_D2m_BD_PathSource"},
        {"SpB_D2m_BD_Pathmpls", false, 183, "*.mpls", "/discs/Film/BDMV/PLAYLIST/00800.MPLS", "LaE_D2m_BD_PathSource"},
        {"SpB_D2m_BD_PathTarget", true, 122, nullptr, "/out/Film", "LaE_D2m_BD_PathTarget"},
    });
}

// Start names every missing program at once, each with its settings field; "Edit settings"
// opens the page of the program folders.
TEST_F(BlurayPage, StartNamesEveryMissingProgram)
{
    // Notes which settings page is opened. Features() keeps only a pointer to this local object,
    // so it is set back to null before the test ends.
    struct RecordingSettings : ISettings
    {
        QList<int> opened;
        void OpenSettingsPage(int node) override { opened << node; }
    } settings;
    Features().Settings = &settings;
    // A folder without any program serves as the folder of both tools and as source and target, so
    // the missing programs are what Start has to report.
    const QString empty = testsupport::makeTempDir(QStringLiteral("bdnotools"));
    SetMTXPath(empty);
    SetEac3toFolder(empty);
    TBD2mkvSettings b;
    // eac3to is needed for this way of listing the playlists; without the setting its absence
    // would not have to be reported.
    b.Use_eac3to_mpls_only = true;
    SetBD2mkvSettings(b);
    editor->SetSourcePath(empty);
    editor->SetTargetPath(empty);
    // The answer that stands for "Edit settings" in this question, as the opened page below shows.
    dialogs.Answer = mrIgnore;
    editor->Start();
    SetMTXPath(DefaultMTXFolder);
    Features().Settings = nullptr;
    EXPECT_EQ(editor->Disc(), nullptr);
    // One question for both programs. Asking once per program would make the user start again
    // after each one.
    ASSERT_EQ(dialogs.Asked.size(), 1);
    const QString shown = dialogs.Asked.first();
    EXPECT_TRUE(shown.contains(LangDialogText(63))) << shown.toStdString();
    const QString where = LangComponentText(336) + " > " + LangComponentText(337) + " > ";
    EXPECT_TRUE(shown.contains(where + "MKVToolNix")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(where + "eac3to")) << shown.toStdString();
    EXPECT_EQ(settings.opened, QList<int>{9});
    EXPECT_TRUE(Enabled("SpB_D2m_BD_Start"));
}

TEST_F(BlurayPage, StartListsScansIdentifiesAndFillsInBatchMode)
{
    // Here the playlists are identified directly, so Start hands over to a worker and the page
    // passes through the Identifying state before it is loaded.
    PREPARE_OR_SKIP(demBatch);
    // A cover beside the disc shows the cover list; the covers go into a copy of the disc (the
    // fixture is shared with tests running beside this one).
    const QString copy = testsupport::makeTempDir(QStringLiteral("bdcovers"));
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        // mid(root.size()) keeps the part below the root with its leading slash: for the root /r
        // the file /r/BDMV/a.b goes to copy + /BDMV/a.b. The folders are made first because
        // QFile::copy does not create them.
        const QString to = copy + from.mid(root.size());
        QDir().mkpath(QFileInfo(to).path());
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    }
    root = copy;
    editor->SetSourcePath(root);
    QDir(root).mkpath(QStringLiteral("BDMV/META/DL"));
    for (const char *name : {"big.jpg", "small.jpg"}) {
        QFile f(QDir(root).filePath(QStringLiteral("BDMV/META/DL/") + QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first letter decides the size, 200 bytes for big.jpg and 20 for small.jpg. The
        // content is no picture, so only name and size can matter.
        f.write(QByteArray(name[0] == 'b' ? 200 : 20, 'x'));
    }
    editor->Start();
    // Checked before any event is served: the buttons must have changed inside Start itself, or a
    // second click could start the page twice.
    EXPECT_EQ(editor->Sequence().State(), TBDStartSequence::Identifying);
    EXPECT_FALSE(Enabled("SpB_D2m_BD_Start"));
    EXPECT_TRUE(Enabled("SpB_D2m_BD_Reset"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(editor->Sequence().State(), TBDStartSequence::Loaded);
    const QStringList log = LogLines();
    const int start = log.indexOf(LangDialogText(186));
    const int parse = log.indexOf(LangDialogText(187));
    const int parsed = log.indexOf(LangDialogText(188));
    // indexOf gives -1 for a missing line. With start at 0 or above and each following index
    // greater than the one before, all three lines are present and in order.
    ASSERT_GE(start, 0) << log.join('\n').toStdString();
    EXPECT_LT(start, parse);
    EXPECT_LT(parse, parsed);
    EXPECT_TRUE(log.filter(LangDialogText(192)).size() == 1) << log.join('\n').toStdString();
    ASSERT_EQ(editor->Model()->RootCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_TRUE(editor->Model()->Root(r)->Playlist->Identified);
    // Once loaded, the tree opens and the path edits close. The mode box gives way to the options
    // panel, so the mode cannot change under a loaded disc.
    EXPECT_TRUE(editor->Tree()->isEnabled());
    EXPECT_FALSE(Widget("LaE_D2m_BD_PathSource")->isEnabled());
    EXPECT_TRUE(Widget("Pan_D2m_BD_mplsOptions")->isVisibleTo(page));
    EXPECT_FALSE(Widget("CBE_D2m_BD_Mode")->isVisibleTo(page));
    ASSERT_EQ(editor->CoverModel()->rowCount(), 2);
    EXPECT_TRUE(Widget("Pan_D2m_BD_Cover")->isVisibleTo(page));
    // The largest cover comes first and is chosen; a drop nowhere moves it to the end.
    EXPECT_EQ(editor->CoverModel()->CoverAt(0)->Name, QStringLiteral("big.jpg"));
    // The list of the page and the covers of the disc must move together, so the result is read
    // from the disc and not from the model.
    EXPECT_TRUE(editor->DropCover(0, -1, TBDDropPos::Nowhere));
    EXPECT_EQ(editor->Disc()->GetCover(1)->Name, QStringLiteral("big.jpg"));
    // The cover is already last, so moving it to the end changes nothing and is reported as
    // refused.
    EXPECT_FALSE(editor->DropCover(1, -1, TBDDropPos::Nowhere));
    // Any button but the left one toggles a cover's use anywhere on its row.
    auto *covers = qobject_cast<QTreeView *>(registry.TryFind(QStringLiteral("VST_D2m_BD_Cover")));
    // The view has to be shown before visualRect can give the position of a row for the mouse
    // clicks.
    host.show();
    const QRect row = covers->visualRect(editor->CoverModel()->index(1, 1));
    ASSERT_TRUE(row.isValid());
    // The right button takes the cover out and the middle one puts it back, so both are shown to
    // toggle and not to set a fixed state.
    QTest::mouseClick(covers->viewport(), Qt::RightButton, {}, row.center());
    EXPECT_FALSE(editor->Disc()->GetCover(1)->Chosen);
    QTest::mouseClick(covers->viewport(), Qt::MiddleButton, {}, row.center());
    EXPECT_TRUE(editor->Disc()->GetCover(1)->Chosen);

    // Reset returns to the empty page.
    editor->Reset();
    EXPECT_EQ(editor->Disc(), nullptr);
    EXPECT_EQ(editor->Model()->RootCount(), 0);
    EXPECT_EQ(editor->CoverModel()->rowCount(), 0);
    EXPECT_TRUE(Widget("LaE_D2m_BD_PathSource")->isEnabled());
    EXPECT_TRUE(Enabled("SpB_D2m_BD_Start"));
    EXPECT_FALSE(Enabled("SpB_D2m_BD_Reset"));
    EXPECT_FALSE(Widget("Pan_D2m_BD_Cover")->isVisibleTo(page));
}

TEST_F(BlurayPage, ResetDuringTheIdentificationIsClean)
{
    PREPARE_OR_SKIP(demBatch);
    // The rounds hit the worker at different points: round 0 resets before any event is served,
    // round 1 after up to 5 ms of events and round 2 after up to 10 ms. The later rounds also show
    // that the page can start again after a reset.
    for (int round = 0; round < 3; ++round) {
        editor->Start();
        ASSERT_EQ(editor->Sequence().State(), TBDStartSequence::Identifying);
        if (round > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5 * round);
        editor->Reset();
        EXPECT_EQ(editor->Disc(), nullptr);
        // Late results of the cancelled worker change nothing.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(editor->Sequence().State(), TBDStartSequence::Empty);
        EXPECT_EQ(editor->Model()->RootCount(), 0);
        EXPECT_TRUE(Enabled("SpB_D2m_BD_Start"));
    }
}

TEST_F(BlurayPage, MultiModeNeedsTwoSegmentMaps)
{
    // The fixture has one playlist of two clips and one of a single clip.
    PREPARE_OR_SKIP(demMulti, false);
    // The disc has one playlist with two clips, while a multi edition needs two of that kind. The
    // disc is dropped again and the status is a warning, not an error, because nothing went wrong
    // with the reading.
    editor->Start();
    EXPECT_EQ(editor->Disc(), nullptr);
    EXPECT_EQ(StatusText(), LangDialogText(206));
    EXPECT_EQ(StatusColor(), StatusColorWarning);
    EXPECT_TRUE(Enabled("SpB_D2m_BD_Start"));
}

// Stopping mkvmerge while it reads the current playlist says that the reading was stopped, not
// what its unfinished answer failed to parse; the playlist is read again when asked.
TEST_F(BlurayPage, StoppingThePlaylistsIdentificationSaysSo)
{
    PREPARE_OR_SKIP(demBatch, false);
    // The gated mkvmerge starts and then waits until the test lets it go on. This makes it certain
    // that the stop arrives while it is running.
    TGatedTools gated;
    ASSERT_TRUE(gated.Installed());
    const QString mtx = MTXFolder();
    SetMTXPath(gated.Folder());
    const auto identifying = [&] { return gated.Started(QStringLiteral("mkvmerge")); };
    editor->Start();
    ASSERT_EQ(editor->Sequence().State(), TBDStartSequence::Loaded);
    // Loaded only means that the list is filled. The identification of the current row starts on
    // its own, so the test waits until the tool has really begun.
    ASSERT_TRUE(testsupport::turnUntil(identifying));
    // If something other than the test had opened the gate, the tool could end by itself and the
    // stop would no longer be what is tested.
    EXPECT_FALSE(gated.OpenedByWatchman());
    TBDNode *first = Playlist("00800");
    ASSERT_TRUE(first);
    ASSERT_EQ(ToolRuns().RunsOf(editor.get()).size(), 1);
    // The stop has to come before the gate is opened. In the other order mkvmerge might finish its
    // answer and the playlist would be identified.
    ToolRuns().StopAll();
    gated.Open();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StatusText(), BDIdentifyStoppedText(first->Playlist->File));
    // The flag must stay false, since it is what lets a later request read the playlist again.
    EXPECT_FALSE(first->Playlist->Identified);
    SetMTXPath(QString());
    SetMTXPath(mtx);
}

TEST_F(BlurayPage, BatchMarksFollowThePreparedPlaylists)
{
    PREPARE_OR_SKIP(demBatch, false);
    editor->Start();
    ASSERT_EQ(editor->Sequence().State(), TBDStartSequence::Loaded);
    // The current row's playlist is identified (mkvmerge, off the window's thread).
    ASSERT_TRUE(WaitIdle());
    TBDNode *first = Playlist("00800");
    TBDNode *second = Playlist("00801");
    ASSERT_TRUE(first && second);
    // No batch mark before the tracks are prepared.
    editor->ToggleBatchMark(first);
    EXPECT_EQ(editor->BatchCount(), 0);
    // For a playlist that is not prepared the check mark starts a run. Checked becomes true only
    // when that run succeeds, which is why the test waits before it looks.
    editor->ToggleCheckMark(first);
    EXPECT_TRUE(editor->ConversionRunning());
    EXPECT_FALSE(editor->Tree()->isEnabled());
    EXPECT_TRUE(Enabled("SpB_D2m_BD_UserExit"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(first->Playlist->Checked) << LogLines().join('\n').toStdString();
    EXPECT_FALSE(first->Children.empty());
    EXPECT_TRUE(LogLines().contains(QStringLiteral("----- ") + LangDialogText(138) + QStringLiteral(" -----")));
    EXPECT_TRUE(Enabled("SpB_D2m_BD_MKV"));
    // A checked playlist stays checked; a right click (the same toggle) does nothing either.
    editor->ToggleCheckMark(first);
    EXPECT_FALSE(editor->ConversionRunning());
    EXPECT_TRUE(first->Playlist->Checked);

    editor->ToggleBatchMark(first);
    EXPECT_EQ(editor->BatchCount(), 1);
    EXPECT_TRUE(Enabled("SpB_D2m_BD_RunBatch"));
    editor->ToggleBatchMark(second); // not prepared
    EXPECT_EQ(editor->BatchCount(), 1);
    // The second toggle of the same playlist takes the mark away. With no mark left the batch
    // button must close again.
    editor->ToggleBatchMark(first);
    EXPECT_EQ(editor->BatchCount(), 0);
    EXPECT_FALSE(Enabled("SpB_D2m_BD_RunBatch"));

    // Tracks move inside their playlist; a drop above the next sibling is refused.
    ASSERT_GE(first->Children.size(), 3u);
    TBDNode *t0 = first->Children[0].get();
    TTrack_Data *track0 = t0->Track;
    // t0 is already directly above child 1, so the drop would change nothing.
    EXPECT_FALSE(editor->DropNode(t0, first->Children[1].get(), TBDDropPos::Above));
    // The order t0, t1, t2 becomes t1, t2, t0, so the track lands at index 2. Both the playlist's
    // track list and the tree's children are checked, since they are separate lists that have to
    // stay in step.
    EXPECT_TRUE(editor->DropNode(t0, first->Children[2].get(), TBDDropPos::Below));
    EXPECT_EQ(first->Playlist->Tracks.IndexOf(track0), 2);
    EXPECT_EQ(first->Children[2]->Track, track0);
    // Playlists do not move in batch mode.
    EXPECT_FALSE(editor->DropNode(second, first, TBDDropPos::Above));
}

TEST_F(BlurayPage, CreateMkvWaitsForPendingAudioConversions)
{
    PREPARE_OR_SKIP(demBatch, false);
    // The run hook pushes into this vector by reference, so it has to exist for as long as the
    // hook can be called.
    std::vector<TBDRunRequest> runs;
    editor->Start();
    TBDNode *first = Playlist("00800");
    ASSERT_TRUE(first);
    editor->ToggleCheckMark(first);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(first->Playlist->Checked);
    // Set only after the preparation, which has to run for real to make the work folder. From here
    // on a run is just recorded; returning true tells the page that it has started, and its end
    // must be reported by hand.
    editor->StartRun = [&runs](const TBDRunRequest &r) {
        runs.push_back(r);
        return true;
    };
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(first));
    Tmpls_Data *p = first->Playlist;
    ASSERT_TRUE(QFileInfo(p->WorkFolder).isDir());
    // Pretends that two conversions are running. No tool is started for them; the test reports
    // their ends itself.
    p->PendingConversions = 2;
    dialogs.Answer = mrOk;
    // The question names the number of open conversions. OK does not start the mux but only notes
    // it in MuxAfterConversions.
    editor->CreateMkv();
    EXPECT_EQ(dialogs.Asked.size(), 1);
    EXPECT_TRUE(dialogs.Asked.value(0).contains(QStringLiteral("(2)")));
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(p->MuxAfterConversions);
    // The count goes from 2 to 1 and nothing may start yet; the second call brings it to 0 and
    // starts the noted mux without asking again.
    editor->AudioConversionEnded(p, true);
    EXPECT_TRUE(runs.empty());
    editor->AudioConversionEnded(p, true);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Task, btt_EditMode);
    EXPECT_EQ(runs[0].BatchTask, bmtMuxSingle);
    EXPECT_EQ(runs[0].Playlist, p);
    EXPECT_FALSE(Enabled("SpB_D2m_BD_MKV"));
    EXPECT_TRUE(Enabled("SpB_D2m_BD_UserExit"));
    TBDTaskResult ok;
    ok.Success = true;
    // Takes the place of the worker's end signal. The OK line and the buttons depend on this call,
    // because the recorded run never ends by itself.
    editor->MuxFinished(ok);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("<-------------------- OK ------------------------>")));
    EXPECT_TRUE(Enabled("SpB_D2m_BD_MKV"));
    EXPECT_FALSE(Enabled("SpB_D2m_BD_UserExit"));
    // A missing work folder is reported before anything starts.
    QDir(p->WorkFolder).removeRecursively();
    editor->CreateMkv();
    EXPECT_EQ(StatusText(), LangDialogText(257));
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(BlurayPage, OneClickChecksEveryPlaylistAndCancelSuppressesTheOkLine)
{
    PREPARE_OR_SKIP(dem1Click, false);
    std::vector<TBDRunRequest> runs;
    // Set before Start, so in this test no run is carried out. One click mode checks the playlists
    // while filling the page, without a preparation.
    editor->StartRun = [&runs](const TBDRunRequest &r) {
        runs.push_back(r);
        return true;
    };
    editor->Start();
    ASSERT_EQ(editor->Model()->RootCount(), 2);
    for (int r = 0; r < 2; ++r) {
        Tmpls_Data *p = editor->Model()->Root(r)->Playlist;
        EXPECT_TRUE(p->Checked);
        // No name was typed, so the playlist's number serves as output name.
        EXPECT_EQ(p->OutputName, p->Number);
    }
    EXPECT_TRUE(Enabled("SpB_D2m_BD_MKV"));
    editor->CreateMkv();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(LogLines().contains(LangDialogText(112)));
    EXPECT_FALSE(editor->Tree()->isEnabled());
    // Cancelling writes its line at once, but the page stays in its running state until the end of
    // the run is reported. The tree is therefore looked at only after MuxFinished.
    editor->CancelConversion();
    EXPECT_TRUE(LogLines().contains(QStringLiteral("--------- ") + LangDialogText(132) + QStringLiteral(" ---------")));
    TBDTaskResult cancelled;
    cancelled.Cancelled = true;
    editor->MuxFinished(cancelled);
    EXPECT_FALSE(LogLines().contains(QStringLiteral("<-------------------- OK ------------------------>")));
    EXPECT_TRUE(editor->Tree()->isEnabled());
}

// A one-click run prepares and muxes every playlist; each playlist whose chapters it wrote
// opens them in a tab named after its output and bound to its work folder's file.
TEST_F(BlurayPage, OneClickRunOpensEachPlaylistsChaptersInTheEditor)
{
    PREPARE_OR_SKIP(dem1Click, false);
    editor->Start();
    ASSERT_EQ(editor->Model()->RootCount(), 2);
    // No hook here: preparation and mux run with the fakes and the real mkvmerge, and WaitIdle
    // covers both.
    editor->CreateMkv();
    ASSERT_TRUE(WaitIdle());
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("<-------------------- OK ------------------------>")))
        << log.join('\n').toStdString();
    QStringList labels, captions;
    for (int r = 0; r < 2; ++r) {
        Tmpls_Data *p = editor->Model()->Root(r)->Playlist;
        // The expected tabs are taken from the files the run left on disk, in the order of the
        // model. A playlist without a chapters file is passed over and must have no tab.
        if (!QFileInfo::exists(p->WorkFolder + QStringLiteral("/chapters.xml")))
            continue;
        labels << p->WorkFolder + QStringLiteral("/chapters.xml");
        captions << p->OutputName;
        EXPECT_TRUE(QFileInfo::exists(p->WorkFolder + QStringLiteral("/mtxOptions.json")));
    }
    ASSERT_FALSE(labels.isEmpty()) << log.join('\n').toStdString();
    // A fatal check, so that the loop below does not compare tabs with labels that do not exist.
    // The log must hold one chapters line for each tab as well.
    ASSERT_EQ(matroska.Tabs.size(), size_t(labels.size())) << log.join('\n').toStdString();
    for (size_t i = 0; i < matroska.Tabs.size(); ++i) {
        EXPECT_EQ(matroska.Tabs[i].Label, labels.value(int(i)));
        EXPECT_EQ(matroska.Tabs[i].Caption, captions.value(int(i)));
    }
    EXPECT_EQ(log.filter(LangDialogText(128)).size(), labels.size());
    EXPECT_TRUE(tagsEditor.Tabs.empty());
}

// The first playlist is current once the page is filled: its focus handler has run (it is
// identified, the info shows it) without a change of row.
TEST_F(BlurayPage, FirstPlaylistIsShownAfterStart)
{
    PREPARE_OR_SKIP(demBatch, false);
    editor->Start();
    ASSERT_EQ(editor->Sequence().State(), TBDStartSequence::Loaded);
    ASSERT_TRUE(WaitIdle());
    TBDNode *first = editor->Model()->Root(0);
    // The row is asked from the view and the state from the playlist, so both the selection and
    // the handler behind it are proved.
    EXPECT_EQ(editor->Model()->NodeOf(editor->Tree()->currentIndex()), first);
    EXPECT_TRUE(first->Playlist->Identified);
    const auto *info = qobject_cast<QPlainTextEdit *>(registry.TryFind(QStringLiteral("Mem_D2m_BD_Info")));
    EXPECT_TRUE(info->toPlainText().startsWith(LangComponentText(515))) << info->toPlainText().toStdString();
    EXPECT_TRUE(Widget("LaE_D2m_BD_MKV_FileName")->isEnabled());
    EXPECT_TRUE(Enabled("SpB_D2m_BD_PlayOpen"));
}

// An exception that ended a run is shown (log line, error status) and the page is idle again,
// without the OK line of a good run.
TEST_F(BlurayPage, RunFailuresAreShownAndThePageIsIdleAgain)
{
    PREPARE_OR_SKIP(demBatch, false);
    editor->Start();
    TBDNode *first = Playlist("00800");
    ASSERT_TRUE(first);
    editor->ToggleCheckMark(first);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(first->Playlist->Checked) << LogLines().join('\n').toStdString();
    // The mark is set before the single mux fails and is still needed by the batch case after it,
    // so a failed run must not remove it.
    editor->ToggleBatchMark(first);
    std::vector<TBDRunRequest> runs;
    editor->StartRun = [&runs](const TBDRunRequest &r) {
        runs.push_back(r);
        return true;
    };
    // A text in FailureText is what marks the run as ended by an exception, as opposed to one that
    // was cancelled.
    TBDTaskResult failed;
    failed.FailureText = QStringLiteral("disk gone");
    struct
    {
        const char *name;
        // start triggers a run through the page and end reports its failure. Single mux and batch
        // differ only in these two calls and share all the checks.
        std::function<void()> start, end;
    } cases[] = {
        {"single mux",
         [&] {
             editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(first));
             editor->CreateMkv();
         },
         [&] { editor->MuxFinished(failed); }},
        {"batch", [&] { editor->RunBatch(); }, [&] { editor->BatchFinished(failed); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Also the number of failures logged so far: 0 in the first case and 1 in the second,
        // which is why the log is expected to hold before + 1 lines with the text.
        const size_t before = runs.size();
        // Clears the status so that the text of the first case cannot satisfy the checks of the
        // second.
        SetStatusText(StatusColorIdle, QString());
        c.start();
        ASSERT_EQ(runs.size(), before + 1);
        ASSERT_TRUE(editor->ConversionRunning());
        c.end();
        EXPECT_FALSE(editor->ConversionRunning());
        EXPECT_EQ(LogLines().count(QStringLiteral("disk gone")), int(before) + 1);
        EXPECT_EQ(StatusText(), QStringLiteral("disk gone"));
        EXPECT_EQ(StatusColor(), StatusColorError);
        EXPECT_FALSE(LogLines().contains(QStringLiteral("<-------------------- OK ------------------------>")));
        EXPECT_FALSE(Enabled("SpB_D2m_BD_UserExit"));
        EXPECT_TRUE(Enabled("SpB_D2m_BD_MKV"));
        EXPECT_TRUE(editor->Tree()->isEnabled());
    }
}

TEST_F(BlurayPage, OutputNameLosesForbiddenCharacters)
{
    PREPARE_OR_SKIP(demBatch, false);
    editor->Start();
    TBDNode *first = Playlist("00800");
    ASSERT_TRUE(first);
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(first));
    auto *name = qobject_cast<QLineEdit *>(registry.TryFind(QStringLiteral("LaE_D2m_BD_MKV_FileName")));
    ASSERT_TRUE(name->isEnabled());
    name->setFocus();
    name->selectAll();
    // The keys arrive one at a time, so the filter runs after each of them: "a/" falls back to "a"
    // and "ab:" to "ab". The cursor must end behind the third character and not jump while the
    // text is set again.
    QTest::keyClicks(name, QStringLiteral("a/b:c"));
    EXPECT_EQ(name->text(), QStringLiteral("abc"));
    EXPECT_EQ(name->cursorPosition(), 3);
    EXPECT_EQ(first->Playlist->OutputName, QStringLiteral("abc"));
    // The name goes to the current playlist alone.
    EXPECT_TRUE(Playlist("00801")->Playlist->OutputName.isEmpty());
}

namespace {
// The MKV files below a folder.
QStringList MkvFiles(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.mkv")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// "type language" of each track of a file as mkvmerge reads it; empty when it cannot.
QStringList MkvTracks(const QString &file, int *chapters = nullptr)
{
    QByteArray out;
    testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}, &out);
    // The last argument turns exceptions off, so an unreadable answer gives a value that is no
    // object and the function returns an empty list instead of throwing.
    const auto j = nlohmann::json::parse(out.toStdString(), nullptr, false);
    QStringList tracks;
    if (!j.is_object() || !j.contains("tracks"))
        return tracks;
    for (const auto &t : j["tracks"])
        tracks << QString::fromStdString(t.value("type", std::string())) + QLatin1Char(' ')
                      + QString::fromStdString(t["properties"].value("language", std::string()));
    // chapters is written only when the file has some. The caller must set a start value, and 0
    // then stands for none.
    if (chapters && j.contains("chapters") && !j["chapters"].empty())
        *chapters = j["chapters"][0].value("num_entries", 0);
    return tracks;
}
} // namespace

TEST_F(BlurayPage, PreparedPlaylistBecomesAnMkvWithTheChosenTracks)
{
    PREPARE_OR_SKIP(demBatch, false);
    editor->Start();
    TBDNode *first = Playlist("00800");
    ASSERT_TRUE(first);
    editor->ToggleCheckMark(first);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(first->Playlist->Checked);
    // The preparation wrote the chapters and opened them in the editor, bound to the file
    // beside the playlist's other files and captioned "chapters.xml" (no output name yet).
    const QString work = first->Playlist->WorkFolder;
    // The fake editor records a tab for each document opened. Its label is the file that a later
    // save goes to, so it has to be the one in the work folder.
    ASSERT_EQ(matroska.Tabs.size(), 1u) << LogLines().join('\n').toStdString();
    EXPECT_EQ(matroska.Tabs[0].Label, work + QStringLiteral("/chapters.xml"));
    EXPECT_EQ(matroska.Tabs[0].Caption, QStringLiteral("chapters.xml"));
    EXPECT_TRUE(QFileInfo::exists(matroska.Tabs[0].Label));
    EXPECT_EQ(matroska.Trees[0]->Count(), 1);
    EXPECT_EQ(matroska.Trees[0]->GetEdition(0)->Name, LangComponentText(79));
    EXPECT_EQ(matroska.Tabs[0].Refreshed, 1);
    EXPECT_TRUE(LogLines().contains(LangDialogText(128)));
    // The German audio stays out.
    for (const auto &c : first->Children)
        if (c->Track->Kind == ttyAud && c->Track->Language == QLatin1String("de"))
            editor->ToggleCheckMark(c.get());
    // Create MKV works on the playlist of the current row, so the row is set explicitly.
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(first));
    editor->CreateMkv();
    EXPECT_TRUE(editor->ConversionRunning());
    ASSERT_TRUE(WaitIdle());
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("<-------------------- OK ------------------------>")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(Enabled("SpB_D2m_BD_MKV"));
    EXPECT_FALSE(Enabled("SpB_D2m_BD_UserExit"));
    const QStringList mkvs = MkvFiles(target);
    ASSERT_EQ(mkvs.size(), 1) << log.join('\n').toStdString();
    int chapters = 0;
    const QStringList tracks = MkvTracks(mkvs.first(), &chapters);
    // Video, English audio and the subtitle are left of the four tracks. mkvmerge gives the
    // language in its three-letter form, so "en" on the page reads as "eng" here.
    ASSERT_EQ(tracks.size(), 3) << tracks.join(',').toStdString();
    EXPECT_TRUE(tracks[0].startsWith(QStringLiteral("video ")));
    EXPECT_EQ(tracks[1], QStringLiteral("audio eng"));
    EXPECT_TRUE(tracks[2].startsWith(QStringLiteral("subtitles ")));
    EXPECT_EQ(chapters, 2);
    // The mux opens nothing more; the chapters tab's file lies beside the options file.
    EXPECT_EQ(matroska.Tabs.size(), 1u);
    EXPECT_TRUE(tagsEditor.Tabs.empty());
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/mtxOptions.json")));
}

TEST_F(BlurayPage, BatchRunMuxesTheMarkedPlaylists)
{
    PREPARE_OR_SKIP(demBatch, false);
    editor->Start();
    // The playlists are prepared one after the other. A preparation is a run, so the test waits
    // for its end before it checks the next one, and a mark can only be set after that.
    for (const char *number : {"00800", "00801"}) {
        TBDNode *n = Playlist(number);
        ASSERT_TRUE(n);
        editor->ToggleCheckMark(n);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(n->Playlist->Checked) << number;
        editor->ToggleBatchMark(n);
    }
    ASSERT_EQ(editor->BatchCount(), 2);
    editor->RunBatch();
    // While the batch runs, neither another batch nor a change in the tree is possible.
    EXPECT_FALSE(Enabled("SpB_D2m_BD_RunBatch"));
    EXPECT_FALSE(editor->Tree()->isEnabled());
    ASSERT_TRUE(WaitIdle());
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("----------------") + LangDialogText(142) + QStringLiteral("-----------------")))
        << log.join('\n').toStdString();
    // A finished batch takes its marks away, so pressing the button again cannot mux the same
    // playlists twice.
    EXPECT_EQ(editor->BatchCount(), 0);
    EXPECT_FALSE(Enabled("SpB_D2m_BD_RunBatch"));
    EXPECT_TRUE(editor->Tree()->isEnabled());
    EXPECT_EQ(MkvFiles(target).size(), 2) << log.join('\n').toStdString();
}

TEST_F(BlurayPage, MultiEditionFromTwoSegmentMaps)
{
    PREPARE_OR_SKIP(demMulti, false);
    // A copy of the disc with a second playlist of both clips.
    const QString copy = testsupport::makeTempDir(QStringLiteral("bdmulti"));
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = copy + from.mid(root.size());
        QDir().mkpath(QFileInfo(to).path());
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    }
    // The same playlist file under another number gives two equal segment maps, which is enough
    // for the mode. The single-clip 00801 is copied along but filtered out.
    ASSERT_TRUE(QFile::copy(copy + QStringLiteral("/BDMV/PLAYLIST/00800.mpls"), copy + QStringLiteral("/BDMV/PLAYLIST/00802.mpls")));
    editor->SetSourcePath(copy);
    editor->Start();
    // The single-clip playlist is left out.
    ASSERT_EQ(editor->Model()->RootCount(), 2);
    TBDNode *a = Playlist("00800");
    TBDNode *b = Playlist("00802");
    ASSERT_TRUE(a && b);
    // In this mode the check mark only selects a playlist for merging. One alone is not enough, so
    // the button opens with the second.
    editor->ToggleCheckMark(a);
    EXPECT_FALSE(Enabled("SpB_D2m_BD_Multi"));
    editor->ToggleCheckMark(b);
    EXPECT_TRUE(Enabled("SpB_D2m_BD_Multi"));
    EXPECT_EQ(editor->Disc()->SelectedPlaylistCount, 2);
    // While mkvmerge identifies them the preparation is refused in words; then it starts.
    ASSERT_FALSE(ToolRuns().RunsOf(editor.get()).isEmpty());
    editor->StartMultiEditionPrepare();
    EXPECT_FALSE(editor->ConversionRunning());
    EXPECT_TRUE(StatusText().contains(QStringLiteral("mkvmerge"))) << StatusText().toStdString();
    ASSERT_TRUE(WaitIdle());
    // Before merging the editions move; 00802 becomes the main playlist.
    EXPECT_FALSE(editor->DropNode(b, a, TBDDropPos::Below));
    EXPECT_TRUE(editor->DropNode(b, a, TBDDropPos::Above));
    EXPECT_EQ(editor->Disc()->GetPlaylist(0)->Number, QStringLiteral("00802"));
    // Only one edition is given a name, so the mux below has to supply the other and leave this
    // one alone.
    b->Playlist->EditionName = QStringLiteral("Main");

    editor->StartMultiEditionPrepare();
    EXPECT_TRUE(editor->ConversionRunning());
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(editor->Merged()) << LogLines().join('\n').toStdString();
    // The selected playlists must follow the new order of the tree, since the first of them gives
    // the work folder and the main chapters.
    EXPECT_EQ(editor->Disc()->SelectedPlaylists.value(0), b->Playlist);
    // The merged chapters (an edition per playlist) open bound to the main playlist's file.
    const QString work = b->Playlist->WorkFolder;
    ASSERT_EQ(matroska.Tabs.size(), 1u) << LogLines().join('\n').toStdString();
    EXPECT_EQ(matroska.Tabs[0].Label, work + QStringLiteral("/chapters.xml"));
    EXPECT_TRUE(QFileInfo::exists(matroska.Tabs[0].Label));
    EXPECT_EQ(matroska.Trees[0]->Count(), 2);
    EXPECT_FALSE(b->Children.empty());
    // After merging the checks are fixed and the m2ts choice is closed.
    editor->ToggleCheckMark(a);
    EXPECT_TRUE(a->Playlist->Checked);
    EXPECT_FALSE(Widget("ChB_D2m_BD_mplsOptions_IgnoreFirst")->isEnabled());
    EXPECT_FALSE(editor->DropNode(a, b, TBDDropPos::Above));

    dialogs.Asked.clear();
    dialogs.Answer = mrOk;
    editor->CreateMkv();
    EXPECT_EQ(dialogs.Asked.size(), 1) << StatusText().toStdString();
    // An empty name is filled with the default text and the position of the edition. 00800 stands
    // second after the drop, hence the 2. The question counted above is asked before the run
    // starts.
    EXPECT_EQ(a->Playlist->EditionName, LangComponentText(79) + QStringLiteral(" 2"));
    EXPECT_EQ(b->Playlist->EditionName, QStringLiteral("Main"));
    ASSERT_TRUE(WaitIdle());
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("<-------------------- OK ------------------------>")))
        << log.join('\n').toStdString();
    const QStringList mkvs = MkvFiles(target);
    ASSERT_EQ(mkvs.size(), 1) << log.join('\n').toStdString();
    EXPECT_FALSE(MkvTracks(mkvs.first()).isEmpty());
    // The mux wrote the editions' tags and opened them beside the chapters.
    ASSERT_EQ(tagsEditor.Tabs.size(), 1u) << log.join('\n').toStdString();
    EXPECT_EQ(tagsEditor.Tabs[0].Label, work + QStringLiteral("/tags.xml"));
    EXPECT_TRUE(QFileInfo::exists(tagsEditor.Tabs[0].Label));
    EXPECT_EQ(tagsEditor.Tabs[0].Refreshed, 1);
    EXPECT_GE(tagsEditor.Trees[0]->Count(), 1);
    EXPECT_TRUE(log.contains(LangDialogText(153)));
    // The chapters were opened when the editions were merged; the mux adds the tags tab and no
    // second chapters tab.
    EXPECT_EQ(matroska.Tabs.size(), 1u);
}

TEST_F(BlurayPage, Eac3toListingLeadsToTheScanOrResetsThePage)
{
    PREPARE_OR_SKIP(demBatch);
    // Taken from the settings that Prepare has just stored, so the mode and the other values stay
    // and a single field changes.
    TBD2mkvSettings s = BD2mkvSettings();
    s.Use_eac3to_mpls_only = true;
    SetBD2mkvSettings(s);
    {
        SCOPED_TRACE("eac3to lists the playlists");
        // The script is set right before Start, since the two blocks give the same program
        // different endings.
        tools.setScript("eac3to.exe", discfix::Eac3toPlaylistsScript());
        editor->Start();
        // The state before the scan: the page waits for the list of the tool and is already closed
        // for another start.
        EXPECT_EQ(editor->Sequence().State(), TBDStartSequence::Listing);
        EXPECT_FALSE(Enabled("SpB_D2m_BD_Start"));
        EXPECT_TRUE(LogLines().contains(LangDialogText(190)));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(editor->Sequence().State(), TBDStartSequence::Loaded);
        EXPECT_EQ(editor->Model()->RootCount(), 2);
        // The disc information goes to the edit-tool log between its frame lines.
        const auto *toolLog = qobject_cast<QPlainTextEdit *>(registry.TryFind(QStringLiteral("Mem_D2m_BD_LogEditTool")));
        EXPECT_TRUE(toolLog->toPlainText().startsWith(QStringLiteral("-------------------- Bluray --------------------")));
        EXPECT_TRUE(toolLog->toPlainText().contains(QStringLiteral("00800.mpls")));
        editor->Reset();
    }
    {
        SCOPED_TRACE("eac3to fails");
        // The fake still writes its output and then ends with code 1. The exit code has to decide,
        // even though a readable list is there.
        tools.setScript("eac3to.exe", discfix::Eac3toPlaylistsScript({discfix::TFakeEnd::ExitCode, 1, true}));
        dialogs.Asked.clear();
        editor->Start();
        ASSERT_TRUE(WaitIdle());
        // With the listing failed there is nothing to scan, so the page goes back to the empty
        // state and Start is open again.
        EXPECT_EQ(editor->Disc(), nullptr);
        EXPECT_EQ(editor->Sequence().State(), TBDStartSequence::Empty);
        EXPECT_TRUE(Enabled("SpB_D2m_BD_Start"));
        // The tool's error dialog names eac3to.
        ASSERT_EQ(dialogs.Asked.size(), 1);
        EXPECT_TRUE(dialogs.Asked.first().contains(QStringLiteral("eac3to"))) << dialogs.Asked.first().toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Track editing

namespace {

// Adds a prepared playlist 00800 and helpers for its track nodes. The node pointers belong to the
// model and are valid only until the page is reset or the node is removed.
class BlurayTracks : public BlurayPage
{
protected:
    // The fixture disc with 00800 prepared; eac3to scans and converts when eac3to is set.
    // Null when the tools are missing (toolsMissing) or the preparation failed.
    TBDNode *PrepareFirst(bool trackEditing, TTrackEditTool tool = teteac3to)
    {
        if (!Prepare(demBatch, false)) {
            toolsMissing = true;
            return nullptr;
        }
        // Must follow Prepare, which stores settings of its own and would overwrite these, and
        // must come before Start.
        TBD2mkvSettings s = BD2mkvSettings();
        s.TrackEditing = trackEditing;
        s.TrackEditTool = tool;
        SetBD2mkvSettings(s);
        tools.setScript("eac3to.exe", discfix::Eac3toScanScript());
        editor->Start();
        TBDNode *first = Playlist("00800");
        if (!first)
            return nullptr;
        editor->ToggleCheckMark(first);
        if (!WaitIdle() || !first->Playlist->Checked)
            return nullptr;
        // The page has to be visible for tests that click into the tree or type into a focused
        // edit.
        host.show();
        return first;
    }
    // Waits until no more than the given number of edit tasks is left, and not for none. A test
    // can thus see one of two tasks end while the other goes on.
    bool WaitEditTasks(int left, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (editor->RunningEditTasks() > left && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return editor->RunningEditTasks() <= left;
    }
    TBDNode *Child(TBDNode *playlist, TTrackType kind, const char *language = nullptr) const
    {
        // Without a language the first track of the kind is returned. A track added from a file
        // has another kind than one of the disc, so it is not found under ttySub.
        for (const auto &c : playlist->Children)
            if (c->Track->Kind == kind && (!language || c->Track->Language == QLatin1String(language)))
                return c.get();
        return nullptr;
    }
    void Focus(TBDNode *node) { editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(node)); }
    QString NodeText(TBDNode *node) const
    {
        return editor->Model()->data(editor->Model()->IndexOf(node, TBlurayPlaylistTreeModel::ColInfo), Qt::DisplayRole).toString();
    }
    template <class T> T *Get(const char *name) const { return qobject_cast<T *>(registry.TryFind(QString::fromLatin1(name))); }
    // Separates a null from missing tools, which skips the test, from a null after a failed
    // preparation, which must fail it.
    bool toolsMissing = false;
};

// Skips only without the tools; a preparation that fails with them is a failure.
#define PREPARE_FIRST_OR_SKIP(var, ...)                                                            \
    TBDNode *var = PrepareFirst(__VA_ARGS__);                                                      \
    do {                                                                                           \
        if (toolsMissing)                                                                          \
            GTEST_SKIP() << "fake tool or media tools missing";                                    \
        ASSERT_TRUE(var) << "00800 was not prepared:\n" << LogLines().join('\n').toStdString();    \
    } while (0)

} // namespace

// A playlist that is already the current row when its check box is clicked has seen no focus
// change: its preparation still identifies it and builds its tracks.
TEST_F(BlurayTracks, PreparationIdentifiesTheCurrentPlaylist)
{
    PREPARE_OR_SKIP(demBatch, false);
    editor->Start();
    TBDNode *first = Playlist("00800");
    ASSERT_TRUE(first);
    // Makes the row current first, so that the toggle below causes no change of row. The
    // identification is then wiped by hand to bring about the state this test is about.
    Focus(first);
    first->Playlist->Identified = false;
    first->Playlist->Identify = TIdentifyJSONContent();
    editor->ToggleCheckMark(first);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(first->Playlist->Identified);
    EXPECT_FALSE(first->Children.empty());
}

// Name, language, default and compression typed into the track panel reach the MKV.
TEST_F(BlurayTracks, PanelEditsGoIntoTheMkv)
{
    PREPARE_FIRST_OR_SKIP(first, false);
    // The tracks are picked by kind and language, as their position in the list is not what is
    // tested here.
    TBDNode *audio = Child(first, ttyAud, "en");
    TBDNode *german = Child(first, ttyAud, "de");
    TBDNode *sub = Child(first, ttySub);
    ASSERT_TRUE(audio && german && sub);
    auto *name = Get<QLineEdit>("LaE_D2m_BD_Track_Name");
    auto *delay = Get<QLineEdit>("LaE_D2m_BD_Track_Delay");
    auto *language = Get<QComboBox>("CBE_D2m_BD_Track_LngIETF");
    auto *def = Get<QCheckBox>("ChB_D2m_BD_Track_Default");

    Focus(audio);
    ASSERT_TRUE(name->isEnabled());
    EXPECT_TRUE(delay->isEnabled());
    // The default box serves subtitles only, while the delay serves audio; the subtitle below
    // shows the opposite pair.
    EXPECT_FALSE(def->isEnabled());
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Commentary"));
    EXPECT_EQ(audio->Track->TrackName, QStringLiteral("Commentary"));
    // The tree is told about the edit at once: the row text starts with the new name.
    EXPECT_TRUE(NodeText(audio).startsWith(QStringLiteral("Commentary - ")));
    int fr = -1;
    // The box lists only some of the languages. If French is not among them it is added first, so
    // the test does not depend on that selection.
    for (int i = 0; i < language->count() && fr < 0; ++i)
        if (language->itemData(i).toString() == QLatin1String("fr"))
            fr = i;
    if (fr < 0)
        fr = AddLanguageToCombo(language, QStringLiteral("fr"), false);
    language->setCurrentIndex(fr);
    EXPECT_EQ(audio->Track->Language, QStringLiteral("fr"));

    // Another track shows its own values; back on the first the edits are there.
    Focus(german);
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(LanguageComboTag(language, language->currentIndex()), QStringLiteral("de"));
    Focus(audio);
    EXPECT_EQ(name->text(), QStringLiteral("Commentary"));
    EXPECT_EQ(LanguageComboTag(language, language->currentIndex()), QStringLiteral("fr"));

    // The subtitle: default with the automatic name, no delay.
    TDisc2mkvSettings d = Disc2mkvSettings();
    // Set after the page was built, which shows that the name is read from the settings when the
    // box is checked. It is filled in because the subtitle had no name.
    d.AutoNameDefSubTrack = QStringLiteral("Signs");
    SetDisc2mkvSettings(d);
    Focus(sub);
    EXPECT_FALSE(delay->isEnabled());
    ASSERT_TRUE(def->isEnabled());
    def->setCheckState(Qt::Checked);
    EXPECT_EQ(sub->Track->DefaultFlag, 1);
    EXPECT_EQ(sub->Track->TrackName, QStringLiteral("Signs"));
    EXPECT_EQ(name->text(), QStringLiteral("Signs"));

    // The playlist's own row has no track, so the panel closes. Create MKV then works on this
    // playlist with the edited tracks.
    Focus(first);
    EXPECT_FALSE(name->isEnabled());
    editor->CreateMkv();
    ASSERT_TRUE(WaitIdle());
    const QStringList mkvs = MkvFiles(target);
    ASSERT_EQ(mkvs.size(), 1) << LogLines().join('\n').toStdString();
    QByteArray out;
    testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), mkvs.first()}, &out);
    const auto j = nlohmann::json::parse(out.toStdString(), nullptr, false);
    ASSERT_TRUE(j.is_object() && j.contains("tracks"));
    // The tracks are looked up by name in the finished file. Both flags must be set at the end,
    // since a lost name would otherwise skip the checks inside the loop unnoticed.
    bool commentary = false, signs = false;
    for (const auto &t : j["tracks"]) {
        const auto &p = t["properties"];
        if (p.value("track_name", std::string()) == "Commentary") {
            commentary = true;
            EXPECT_EQ(p.value("language", std::string()), "fre");
        }
        if (p.value("track_name", std::string()) == "Signs") {
            signs = true;
            EXPECT_TRUE(p.value("default_track", false));
        }
    }
    EXPECT_TRUE(commentary) << out.toStdString();
    EXPECT_TRUE(signs) << out.toStdString();
}

// While a mux reads a playlist's tracks, nothing may change them: the track tools are off, their
// actions refused and a late demux's track held; all come back with the end of the run.
TEST_F(BlurayTracks, RunUsingThePlaylistRefusesTrackChanges)
{
    PREPARE_FIRST_OR_SKIP(first, true);
    std::vector<TBDRunRequest> runs;
    // Records the mux instead of running it, so the page stays in the running state for as long as
    // the test needs.
    editor->StartRun = [&runs](const TBDRunRequest &r) {
        runs.push_back(r);
        return true;
    };
    TBDNode *audio = Child(first, ttyAud, "en");
    ASSERT_TRUE(audio);
    Tmpls_Data *p = first->Playlist;
    Focus(first);
    editor->CreateMkv();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_TRUE(editor->ConversionRunning());
    Focus(audio);
    for (const char *tool : {"SpB_D2m_BD_TrackEdit_AudioConvert", "SpB_D2m_BD_TrackEdit_DemuxTracks",
                             "SpB_D2m_BD_TrackEdit_DemuxSubs"})
        EXPECT_FALSE(Enabled(tool)) << tool;
    const int tracks = p->Tracks.Count();
    // The actions are called directly, past the disabled buttons, because a shortcut could reach
    // them the same way. Each has to refuse by itself.
    editor->ConvertAudio();
    editor->DemuxTracks(true);
    editor->DemuxTracks(false);
    editor->DemuxSubtitles();
    EXPECT_EQ(editor->RunningEditTasks(), 0);
    EXPECT_EQ(p->Tracks.Count(), tracks);
    EXPECT_EQ(p->PendingConversions, 0);
    EXPECT_EQ(audio->Track->ConvertedCopy, nullptr);

    // A demux started before the run that ends during it hands its track over after the run.
    auto made = std::make_shared<TBDNewTrack>();
    made->Track = std::make_unique<TTrack_Data>();
    made->Track->Kind = ttyAudExtern;
    made->Track->Description = QStringLiteral("late");
    // Names the track of the playlist that the new one was made from.
    made->Source = audio->Track;
    editor->DemuxedTrackFromListAdded(p, made);
    // The mux may be reading the track list at this moment, so the new track is kept aside and the
    // list stays as long as it was.
    EXPECT_EQ(p->Tracks.Count(), tracks);

    TBDTaskResult ok;
    ok.Success = true;
    editor->MuxFinished(ok);
    // The end of the run adds the held track to the playlist and a node for it to the tree.
    ASSERT_EQ(p->Tracks.Count(), tracks + 1);
    EXPECT_EQ(p->Tracks.Last()->Description, QStringLiteral("late"));
    EXPECT_EQ(first->Children.back()->Track, p->Tracks.Last());
    // Leaving the track and coming back makes the panel work out its buttons afresh.
    Focus(first);
    Focus(audio);
    EXPECT_TRUE(Enabled("SpB_D2m_BD_TrackEdit_AudioConvert"));
    EXPECT_TRUE(Enabled("SpB_D2m_BD_TrackEdit_DemuxSubs"));
}

// Run Batch while audio of a marked playlist is still converted asks, as Create MKV does, and
// starts by itself once the conversions are done; a refusal starts nothing.
TEST_F(BlurayTracks, RunBatchWaitsForTheMarkedPlaylistsConversions)
{
    PREPARE_FIRST_OR_SKIP(first, false);
    Tmpls_Data *p = first->Playlist;
    editor->ToggleBatchMark(first);
    ASSERT_EQ(editor->BatchCount(), 1);
    std::vector<TBDRunRequest> runs;
    editor->StartRun = [&runs](const TBDRunRequest &r) {
        runs.push_back(r);
        return true;
    };
    // Set by hand, as no conversion has to run for this rule.
    p->PendingConversions = 2;
    dialogs.Answer = mrCancel;
    editor->RunBatch();
    EXPECT_EQ(dialogs.Asked.size(), 1);
    EXPECT_TRUE(dialogs.Asked.value(0).contains(QStringLiteral("(2)")));
    EXPECT_TRUE(runs.empty());
    // After the refusal the count falls from 2 to 1 and no batch may start. The count is set to 2
    // again below, so that the accepted case begins from the same state.
    editor->AudioConversionEnded(p, true);
    EXPECT_TRUE(runs.empty());

    dialogs.Answer = mrOk;
    p->PendingConversions = 2;
    editor->RunBatch();
    EXPECT_EQ(dialogs.Asked.size(), 2);
    EXPECT_TRUE(runs.empty());
    editor->AudioConversionEnded(p, true);
    EXPECT_TRUE(runs.empty());
    // The second end brings the count to 0, and only now does the batch start, without a further
    // question.
    editor->AudioConversionEnded(p, true);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].BatchTask, bmtMuxBatch);
    EXPECT_TRUE(editor->ConversionRunning());
}

// Enter in the track-name and eac3to-option edits opens their favourites (the key-binding
// sub-components of the edits, as on the DVD page).
TEST_F(BlurayTracks, EnterInTheEditsOpensTheirFavourites)
{
    PREPARE_FIRST_OR_SKIP(first, true);
    struct Keys : IHotKeys
    {
        QString FindComponentAction(const QString &component, const QString &sub, int, int) override
        {
            // Answers for all edits except source and target, so only the edits this test is about
            // lead to the favourites.
            return component == QLatin1String("Bluray To mkv") && sub.startsWith(QLatin1String("Edit - "))
                           && sub != QLatin1String("Edit - Source") && sub != QLatin1String("Edit - Target")
                       ? QStringLiteral("Open Text Favorites")
                       : QString();
        }
    } keys;
    // These three globals give the key press its way to the page. They are set back right after
    // the keys are sent, since the store points to a local object.
    HotKeysStore = &keys;
    Features().BD2mkvEditor = editor.get();
    ActiveEditor = mvBD2mkv;
    QList<int> asked;
    // Stands in for the favourites window. append is set to false, so the chosen text replaces
    // what the edit holds.
    editor->PickFavorite = [&asked](int category, QString &text, bool &append) {
        asked << category;
        text = QStringLiteral("fav");
        append = false;
        return true;
    };
    TBDNode *audio = Child(first, ttyAud, "en");
    ASSERT_TRUE(audio);
    Focus(audio);
    auto *name = Get<QLineEdit>("LaE_D2m_BD_Track_Name");
    auto *options = Get<QLineEdit>("LaE_D2m_BD_TrackEdit_eac3toOptions");
    ASSERT_TRUE(name->isEnabled() && options->isEnabled());
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    options->setFocus();
    QTest::keyClick(options, Qt::Key_Return);
    HotKeysStore = nullptr;
    Features().BD2mkvEditor = nullptr;
    ActiveEditor = mvNone;
    // The order shows which edit asked for which category: the name of an audio track first, the
    // eac3to options second.
    EXPECT_EQ(asked, QList<int>({fttAudio, ftteac3to}));
    EXPECT_EQ(audio->Track->TrackName, QStringLiteral("fav"));
    EXPECT_EQ(audio->Track->Eac3toOptions, QStringLiteral("fav"));
}

// Two conversions at once: stopping one leaves the other running, each with its own counter
// step, copy and progress line.
TEST_F(BlurayTracks, StoppingOneOfTwoConversions)
{
    PREPARE_FIRST_OR_SKIP(first, true);
    TBDNode *en = Child(first, ttyAud, "en");
    TBDNode *de = Child(first, ttyAud, "de");
    ASSERT_TRUE(en && de);
    Tmpls_Data *p = first->Playlist;
    // The fake prints one progress step and then runs until it is stopped, so both conversions are
    // surely still active while the test looks at them.
    tools.setScript("eac3to.exe", {"raw analyze: 10%\\r", "hang"});
    Focus(en);
    ASSERT_TRUE(Enabled("SpB_D2m_BD_TrackEdit_AudioConvert"));
    // The first conversion goes through the real button and the second through the method, which
    // covers both ways in.
    qobject_cast<QToolButton *>(Widget("SpB_D2m_BD_TrackEdit_AudioConvert"))->click();
    Focus(de);
    editor->ConvertAudio();
    EXPECT_EQ(p->PendingConversions, 2);
    EXPECT_EQ(editor->RunningEditTasks(), 2);
    TTrack_Data *enCopy = en->Track->ConvertedCopy;
    TTrack_Data *deCopy = de->Track->ConvertedCopy;
    ASSERT_TRUE(enCopy && deCopy);
    // A copy is placed directly behind its source and not at the end of the list.
    EXPECT_EQ(p->Tracks.IndexOf(enCopy), p->Tracks.IndexOf(en->Track) + 1);
    TBDNode *enNode = nullptr, *deNode = nullptr;
    for (const auto &c : first->Children) {
        if (c->Track == enCopy)
            enNode = c.get();
        if (c->Track == deCopy)
            deNode = c.get();
    }
    ASSERT_TRUE(enNode && deNode);
    EXPECT_TRUE(enNode->Running && deNode->Running);
    // The source loses its selection as the copy takes its place; otherwise the MKV would get
    // both.
    EXPECT_FALSE(en->Track->Selected);
    // The second conversion was started last: its copy has the focus.
    EXPECT_EQ(editor->Tree()->currentIndex(), editor->Model()->IndexOf(deNode));
    const int tracks = p->Tracks.Count();

    // A click on the first mark stops that conversion only.
    const QRect mark = editor->Tree()->visualRect(editor->Model()->IndexOf(enNode, TBlurayPlaylistTreeModel::ColBatch));
    ASSERT_TRUE(mark.isValid());
    QTest::mouseClick(editor->Tree()->viewport(), Qt::LeftButton, {}, mark.center());
    // The mark changes at once, before the tool has really ended. The counters and the copy follow
    // only with the end of the task, so they are checked after the wait.
    EXPECT_FALSE(enNode->Running);
    ASSERT_TRUE(WaitEditTasks(1));
    EXPECT_EQ(editor->RunningEditTasks(), 1);
    EXPECT_EQ(p->PendingConversions, 1);
    EXPECT_TRUE(deNode->Running);
    EXPECT_EQ(en->Track->ConvertedCopy, nullptr);
    EXPECT_EQ(p->Tracks.Count(), tracks - 1);
    // The pointer saved before is compared, which shows that the other copy was neither replaced
    // nor removed.
    EXPECT_EQ(de->Track->ConvertedCopy, deCopy);
    const QString incomplete = LangComponentText(654) + ": -- " + LangDialogText(201) + " --";
    EXPECT_EQ(LogLines().filter(incomplete).size(), 1) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(LogLines().contains(LangDialogText(203) + " 00800: 1"));

    editor->StopAudioConversion(deNode);
    ASSERT_TRUE(WaitEditTasks(0));
    EXPECT_EQ(p->PendingConversions, 0);
    EXPECT_EQ(p->Tracks.Count(), tracks - 2);
    EXPECT_EQ(LogLines().filter(incomplete).size(), 2);
    EXPECT_TRUE(LogLines().contains(LangDialogText(203) + " 00800: 0"));
}

// A finished conversion keeps its copy; a second one reuses it; a failed one removes it.
TEST_F(BlurayTracks, ConversionCopyIsReusedAndRemovedOnFailure)
{
    PREPARE_FIRST_OR_SKIP(first, true);
    QString log;
    const discfix::TBlurayStreams streams = discfix::BlurayStreams(&log);
    ASSERT_TRUE(streams.ok()) << log.toStdString();
    TBDNode *en = Child(first, ttyAud, "en");
    ASSERT_TRUE(en);
    Tmpls_Data *p = first->Playlist;
    Focus(en);
    auto *format = Get<QComboBox>("CoB_D2m_BD_TrackEdit_AudioFormat");
    ASSERT_TRUE(format->isEnabled());
    // Choosing the entry in the box writes the format to the current track, which is why the audio
    // row must have the focus.
    format->setCurrentIndex(format->findText(QStringLiteral("ac3")));
    EXPECT_EQ(en->Track->AudioTargetFormat, QStringLiteral("ac3"));
    tools.setScript("eac3to.exe", discfix::Eac3toDemuxScript({{3, streams.AudioEng}}));
    editor->ConvertAudio();
    ASSERT_TRUE(WaitEditTasks(0));
    // Kept to prove later that the second conversion uses this very object and not a new one with
    // the same content.
    TTrack_Data *copy = en->Track->ConvertedCopy;
    ASSERT_TRUE(copy);
    EXPECT_EQ(p->PendingConversions, 0);
    EXPECT_TRUE(LogLines().contains(LangComponentText(654) + ": -- OK --")) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(copy->FileName));
    EXPECT_EQ(copy->Identify.Tracks.size(), 1);
    EXPECT_TRUE(Get<QPlainTextEdit>("Mem_D2m_BD_LogEditTool")->toPlainText().contains("-------------------- Audio --------------------"));
    const int tracks = p->Tracks.Count();
    const size_t nodes = first->Children.size();

    // Starting a conversion moves the focus to the copy, so the source has to be made current
    // before the next one.
    Focus(en);
    editor->ConvertAudio();
    EXPECT_EQ(en->Track->ConvertedCopy, copy);
    EXPECT_EQ(p->Tracks.Count(), tracks);
    EXPECT_EQ(first->Children.size(), nodes);
    // The format is part of the description. A reused copy must not collect it a second time.
    EXPECT_EQ(copy->Description.count(QStringLiteral("[ac3]")), 1);
    ASSERT_TRUE(WaitEditTasks(0));

    // This time the fake writes no file and ends with code 2. The copy that was good before is
    // removed as well, since its conversion was repeated without a result.
    tools.setScript("eac3to.exe", discfix::Eac3toDemuxScript({}, {discfix::TFakeEnd::ExitCode, 2, false}));
    dialogs.Asked.clear();
    Focus(en);
    editor->ConvertAudio();
    ASSERT_TRUE(WaitEditTasks(0));
    EXPECT_EQ(en->Track->ConvertedCopy, nullptr);
    EXPECT_EQ(p->Tracks.Count(), tracks - 1);
    EXPECT_EQ(first->Children.size(), nodes - 1);
    // The source stays unselected after the failure and becomes the current row again, as the
    // copy's row is gone.
    EXPECT_FALSE(en->Track->Selected);
    EXPECT_EQ(editor->Tree()->currentIndex(), editor->Model()->IndexOf(en));
    EXPECT_EQ(p->PendingConversions, 0);
}

// Added subtitle files: the chapter language for text subtitles, the empty one before the first
// subtitle track; a file mkvmerge cannot read adds nothing.
TEST_F(BlurayTracks, SubtitleFilesAndTheEmptySubtitle)
{
    PREPARE_FIRST_OR_SKIP(first, false);
    TDisc2mkvSettings d = Disc2mkvSettings();
    d.LngIETF_Chaps_Tags = QStringLiteral("de");
    SetDisc2mkvSettings(d);
    const QString dir = testsupport::makeTempDir(QStringLiteral("bdsubs"));
    const QString srt = dir + QStringLiteral("/empty.srt");
    {
        QFile f(srt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:00,500 --> 00:00:01,000\nx\n");
    }
    Tmpls_Data *p = first->Playlist;
    const int tracks = p->Tracks.Count();
    Focus(Child(first, ttyAud));
    // An empty file name asks for the file through this hook, which takes the place of the file
    // dialog.
    editor->AskSubtitleFile = [srt] { return srt; };
    editor->LoadSubtitleFile(QString(), false);
    ASSERT_TRUE(WaitIdle()); // mkvmerge reads the file on a thread of its own
    ASSERT_EQ(p->Tracks.Count(), tracks + 1);
    TTrack_Data *added = p->Tracks.Last();
    EXPECT_EQ(added->Kind, ttySubExt);
    EXPECT_EQ(added->Language, QStringLiteral("de"));
    EXPECT_EQ(first->Children.back()->Track, added);
    EXPECT_TRUE(NodeText(first->Children.back().get()).startsWith(QStringLiteral("Subtitle Ripper-srt, ")));

    // The empty subtitle setting names the file; it goes before the disc's subtitle track.
    SetStatusText(StatusColorIdle, QString());
    editor->SetEmptySubFile(srt);
    editor->LoadEmptySubtitle();
    ASSERT_TRUE(WaitIdle()); // mkvmerge reads the file on a thread of its own
    ASSERT_EQ(p->Tracks.Count(), tracks + 2);
    // Looked up after the insertion, so the index already counts the new track. The empty subtitle
    // must therefore be found one place before it.
    const int firstSub = p->Tracks.IndexOf(Child(first, ttySub)->Track);
    TTrack_Data *empty = p->GetTrack(firstSub - 1);
    EXPECT_EQ(empty->TrackName, LangComponentText(864));
    EXPECT_EQ(first->Children[size_t(firstSub - 1)]->Track, empty);
    EXPECT_EQ(StatusText(), LangDialogText(268));

    QFile bad(dir + QStringLiteral("/bad.sup"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a subtitle");
    bad.close();
    // The name is given directly here, so nothing is asked. mkvmerge cannot identify the content,
    // and the number of tracks stays at the two added before.
    editor->LoadSubtitleFile(bad.fileName(), false);
    ASSERT_TRUE(WaitIdle()); // mkvmerge reads the file on a thread of its own
    EXPECT_EQ(p->Tracks.Count(), tracks + 2);
}

// Profiles: add mode stores the tracks with details; applying a longer profile fails but keeps
// what it changed.
TEST_F(BlurayTracks, TitleProfilesFromAndOntoTheTracks)
{
    PREPARE_FIRST_OR_SKIP(first, false);
    Tmpls_Data *p = first->Playlist;
    TBDNode *audio = Child(first, ttyAud, "en");
    ASSERT_TRUE(audio);
    // A value that the stored profile must carry, so it can be seen again at the end of the test.
    audio->Track->Delay = QStringLiteral("120");
    std::unique_ptr<TTitleProfile> stored;
    bool addMode = false;
    TTitleProfile *answer = nullptr;
    editor->ProfilesPanel = [&](std::unique_ptr<TTitleProfile> &reference, bool add) {
        addMode = add;
        // Add mode stores the reference; open mode only compares with it.
        if (add)
            stored = std::move(reference);
        return answer;
    };
    Focus(audio);
    editor->TitleProfileAction(1);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(addMode);
    EXPECT_EQ(stored->Name, LangComponentText(847));
    int selected = 0;
    // A profile takes the selected tracks only, so its length is compared with their number and
    // not with the whole list.
    for (const TTrack_Data *t : p->Tracks)
        selected += t->Selected ? 1 : 0;
    ASSERT_EQ(stored->Count(), selected);

    // A profile with one track more than the playlist has selected.
    auto longer = std::make_unique<TTitleProfile>();
    // Copies the stored profile with other names and Japanese as language, then one more track is
    // added. It matches the playlist except for its length.
    for (int i = 0; i < stored->Count(); ++i) {
        const TTitleTrack *t = stored->GetTrack(i);
        TTitleTrack *n = longer->AddTrack(t->Kind, QStringLiteral("T%1").arg(i), QStringLiteral("ja"));
        n->Delay = t->Delay;
    }
    longer->AddTrack(2, QStringLiteral("extra"), QStringLiteral("en"));
    answer = longer.get();
    editor->TitleProfileAction(0);
    EXPECT_FALSE(addMode);
    // Applying reports an error because of the extra track, but the tracks that do have a partner
    // are already changed: the language is "ja" and the first row begins with T0.
    EXPECT_EQ(StatusText(), LangDialogText(267));
    EXPECT_EQ(StatusColor(), StatusColorError);
    EXPECT_EQ(audio->Track->Language, QStringLiteral("ja"));
    EXPECT_TRUE(NodeText(first->Children[0].get()).startsWith(QStringLiteral("T0 - ")));

    answer = stored.get();
    // Action 2 takes its profile from here. The stored one has the right length, so it succeeds
    // and puts the language and delay back.
    editor->LastProfile = [&] { return stored.get(); };
    editor->TitleProfileAction(2);
    EXPECT_EQ(StatusText(), LangDialogText(266));
    EXPECT_EQ(audio->Track->Language, QStringLiteral("en"));
    EXPECT_EQ(audio->Track->Delay, QStringLiteral("120"));
}

TEST_F(BlurayPage, ResetWhileTheWorkersToolHangsStopsAndFreesIt)
{
    PREPARE_OR_SKIP(demBatch);
    // A QPointer becomes null when the thread object is deleted, so the test can see the deletion
    // without touching a dead object.
    QPointer<TBD2mkvThread> worker;
    editor->PrepareWorker = [&worker](TBD2mkvThread *w) { worker = w; };
    // The reset comes while the worker waits in a tool that never ends by itself: it must be
    // stopped and waited for before the disc goes, and nothing it posted may change the page.
    auto resetAndSettle = [&] {
        // Shared by both cases. It first makes sure that a worker was caught, since without one
        // the reset would have nothing to stop.
        ASSERT_TRUE(worker);
        editor->Reset();
        EXPECT_EQ(editor->Disc(), nullptr);
        ASSERT_TRUE(worker);
        // Already true when Reset returns: the worker reads the disc, so it has to have ended
        // before the disc is deleted.
        EXPECT_TRUE(worker->isFinished());
        QDeadlineTimer deadline(30000);
        while (worker && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // processEvents called this way does not carry out deferred deletions, so they are
            // sent explicitly. Without this line the pointer could stay set until the deadline.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_FALSE(worker);
        EXPECT_EQ(editor->Sequence().State(), TBDStartSequence::Empty);
        EXPECT_EQ(editor->Model()->RootCount(), 0);
        EXPECT_FALSE(editor->ConversionRunning());
        EXPECT_TRUE(Enabled("SpB_D2m_BD_Start"));
    };
    {
        SCOPED_TRACE("eac3to lists the playlists");
        TBD2mkvSettings s = BD2mkvSettings();
        s.Use_eac3to_mpls_only = true;
        SetBD2mkvSettings(s);
        // The tool is still running when the reset comes and gives no result, so only a stop from
        // outside can end the worker.
        tools.setScript("eac3to.exe", {"hang"});
        editor->Start();
        ASSERT_EQ(editor->Sequence().State(), TBDStartSequence::Listing);
        resetAndSettle();
    }
    {
        SCOPED_TRACE("tsMuxeR prepares the tracks of a playlist");
        TBD2mkvSettings s = BD2mkvSettings();
        // The listing of the first case is switched off, so that Start reaches the loaded state
        // without eac3to, whose script still hangs.
        s.Use_eac3to_mpls_only = false;
        s.mplsIdentify_directly = false;
        SetBD2mkvSettings(s);
        tools.setScript("tsMuxeR", {"hang"});
        editor->Start();
        ASSERT_EQ(editor->Sequence().State(), TBDStartSequence::Loaded);
        // The identification of the current playlist has to end first; the worker caught below is
        // then the one of the preparation.
        ASSERT_TRUE(WaitIdle());
        TBDNode *first = Playlist("00800");
        ASSERT_TRUE(first);
        // Forgets any worker seen so far, so that a value after the toggle comes from this
        // preparation.
        worker = nullptr;
        editor->ToggleCheckMark(first);
        ASSERT_TRUE(editor->ConversionRunning());
        resetAndSettle();
        EXPECT_FALSE(Enabled("SpB_D2m_BD_UserExit"));
    }
}
