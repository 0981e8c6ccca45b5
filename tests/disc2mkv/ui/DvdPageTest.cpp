// The DVD page on the offscreen platform over the fixture disc: PgcDemux and BDSup2Sub played
// by the fake tool, real mkvmerge.
#include "common/DiscFixtures.h"
#include "common/EnglishWords.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "FakeEditors.h"
#include "PathButtons.h"
#include "ReplaceQuestion.h"
#include "base/Texts.h"
#include "disc2mkv/DiscFileIdentify.h"
#include "disc2mkv/DiscPageTexts.h"
#include "disc2mkv/DiscTitleProfiles.h"
#include "disc2mkv/ui/DvdPage.h"
#include "langtags/LanguageLists.h"
#include "langtags/ui/LanguageCombos.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/Bars.h"
#include "shell/FileDialogs.h"
#include "shell/StatusBar.h"
#include "disc2mkv/ui/DvdTitleTreeModel.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/PageBuilder.h"
#include "shell/ui/pages/Disc2mkvPage.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/PgcDemux.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QTreeView>

#include <atomic>
#include <memory>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

class DvdPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shipped dummy subtitle goes into a data folder of the test's own.
        oldDataHome = qgetenv("XDG_DATA_HOME");
        dataHome = testsupport::makeTempDir(QStringLiteral("dvddata"));
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        TDisc2mkvSettings s;
        s.MinPlayDuration = 0;
        s.MinChapterCount = 1;
        SetDisc2mkvSettings(s);
        SetDVD2mkvSettings(TDVD2mkvSettings());
        iml16 = std::make_unique<TImageList>(16);
        iml32 = std::make_unique<TImageList>(32);
        iml48 = std::make_unique<TImageList>(48);
        TPageBuilder b(registry, iml16.get(), iml32.get(), iml48.get());
        auto *sheet = new TTabSheet(&host);
        BuildDisc2mkvPage(b, sheet);
        page = qobject_cast<TTabSheet *>(registry.TryFind(QStringLiteral("TaS_D2m_DVD")));
        editor = std::make_unique<TDVD2mkvEditor>(page, registry);
        editor->SetMinFreeSpace(0);
        host.resize(1400, 900);
    }
    void TearDown() override
    {
        editor.reset();
        SetDisc2mkvSettings(TDisc2mkvSettings());
        SetDVD2mkvSettings(TDVD2mkvSettings());
        SetBDSup2SubFolder(QString());
        SetPgcDemuxFolder(QString());
        SetMTXPath(DefaultMTXFolder);
        qputenv("XDG_DATA_HOME", oldDataHome);
    }

    bool Prepare()
    {
        if (FakeToolDir::binary().isEmpty())
            return false;
        for (const char *t : {"ffmpeg", "dvdauthor", "spumux", "mkvmerge", "mkvextract"})
            if (testsupport::findTool(QString::fromLatin1(t)).isEmpty())
                return false;
        QString log;
        streams = discfix::DvdStreams(&log);
        videoTs = discfix::VideoTs(&log);
        const QString idx = discfix::VobSubIdx(&log);
        if (!streams.ok() || videoTs.isEmpty() || idx.isEmpty())
            return false;
        EXPECT_TRUE(discfix::InstallDiscTools(tools));
        SetPgcDemuxFolder(tools.path());
        SetBDSup2SubFolder(tools.path());
        SetBDSup2SubUseJar(false);
        // The page prefers PgcDemuxMod when it is there.
        for (const char *name : {"PgcDemux.exe", "PgcDemuxMod.exe"})
            tools.setScript(QString::fromLatin1(name), discfix::PgcDemuxScript(streams));
        const QString sub = QString(idx).replace(QStringLiteral(".idx"), QStringLiteral(".sub"));
        tools.setScript("BDSup2Sub",
                        discfix::BDSup2SubScript(discfix::BDSup2SubIndexText("French", "fr", nullptr), sub, 3, 1));
        target = testsupport::makeTempDir(QStringLiteral("dvdpage"));
        editor->SetSourcePath(videoTs);
        editor->SetTargetPath(target);
        return true;
    }

    void SetMode(TDiscEditMode m) { qobject_cast<QComboBox *>(registry.TryFind(QStringLiteral("CBE_D2m_DVD_Mode")))->setCurrentIndex(int(m)); }
    QStringList LogLines() const
    {
        QStringList out;
        const auto *log = qobject_cast<QPlainTextEdit *>(registry.TryFind(QStringLiteral("Mem_D2m_DVD_Log")));
        for (const QString &l : log->toPlainText().split(QLatin1Char('\n')))
            out << l.mid(10);
        return out;
    }
    // Serves the main thread until no conversion runs.
    bool WaitIdle(int ms = 120000)
    {
        QDeadlineTimer deadline(ms);
        while (editor->ConversionRunning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return !editor->ConversionRunning();
    }
    TDvdNode *TitleNode(int n) const
    {
        TDvdTitleTreeModel *m = editor->Model();
        for (int r = 0; r < m->RootCount(); ++r)
            for (const auto &c : m->Root(r)->Children)
                if (c->Title && c->Title->TitleNumber == n)
                    return c.get();
        return nullptr;
    }
    bool Enabled(const char *name) const
    {
        return qobject_cast<QWidget *>(registry.TryFind(QString::fromLatin1(name)))->isEnabled();
    }

    QWidget host;
    TComponentRegistry registry;
    std::unique_ptr<TImageList> iml16, iml32, iml48;
    TTabSheet *page = nullptr;
    std::unique_ptr<TDVD2mkvEditor> editor;
    discfix::TDvdStreams streams;
    QString videoTs, target;
    QString dataHome;
    QByteArray oldDataHome;
    FakeToolDir tools;
    // What the runs open in the editors.
    FakeMatroskaEditor matroska;
    FakeTagsEditor tagsEditor;
};

#define PREPARE_OR_SKIP()                                                                          \
    do {                                                                                           \
        if (!Prepare())                                                                            \
            GTEST_SKIP() << "fake tool or media tools missing";                                    \
    } while (0)

} // namespace

// The question before mkvmerge replaces a user's file follows "Warn before overwriting files"
// (the rule the worker's runs ask through).
TEST_F(DvdPage, TheReplaceQuestionFollowsTheWarningSetting)
{
    ExpectReplaceQuestionRule([this](const QStringList &files) { return editor->ConfirmReplace(files); });
}

TEST_F(DvdPage, PathEditsRefuseUrls)
{
    auto *targetEdit = qobject_cast<QLineEdit *>(registry.TryFind(QStringLiteral("LaE_D2m_DVD_PathTarget")));
    editor->SetTargetPath(QStringLiteral("/tmp/out"));
    targetEdit->setText(QStringLiteral("file:///tmp/other"));
    EXPECT_EQ(targetEdit->text(), QStringLiteral("/tmp/out"));
    targetEdit->setText(QStringLiteral("/tmp/typed"));
    EXPECT_EQ(targetEdit->text(), QStringLiteral("/tmp/typed"));
}

TEST_F(DvdPage, PathButtonsAskThroughTheWindowsDialogs)
{
    ExpectPathButtonsAsk(registry, {
        {"SpB_D2m_DVD_PathDVD", true, 119, nullptr, "/discs/Film", "LaE_D2m_DVD_PathSource"},
        {"SpB_D2m_DVD_PathIFO", false, 121, "*.IFO", "/discs/Film/VIDEO_TS/VTS_01_0.IFO", "LaE_D2m_DVD_PathSource"},
        {"SpB_D2m_DVD_PathTarget", true, 122, nullptr, "/out/Film", "LaE_D2m_DVD_PathTarget"},
    });
}

TEST_F(DvdPage, StartWithoutSourceReportsIt)
{
    // The tool check comes first; with every tool present, the missing source is reported.
    if (testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty() || FakeToolDir::binary().isEmpty())
        GTEST_SKIP();
    EXPECT_TRUE(discfix::InstallDiscTools(tools));
    SetPgcDemuxFolder(tools.path());
    editor->Start();
    EXPECT_EQ(editor->Scan(), nullptr);
    EXPECT_TRUE(LogLines().contains(LangDialogText(109)));
}

TEST_F(DvdPage, OneClickConvertsTheCheckedTitles)
{
    PREPARE_OR_SKIP();
    SetMode(dem1Click);
    editor->Start();
    ASSERT_TRUE(editor->Scan());
    EXPECT_TRUE(Enabled("SpB_D2m_DVD_Reset"));
    EXPECT_FALSE(Enabled("Pan_D2m_DVD_Start"));
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    EXPECT_TRUE(t1->Title->Selected);
    EXPECT_EQ(t1->Title->OutputName, QStringLiteral("IFO 1 - ") + LangComponentText(240) + QStringLiteral(" 1"));
    // Only title 1 goes through.
    for (int r = 0; r < editor->Model()->RootCount(); ++r)
        for (const auto &c : editor->Model()->Root(r)->Children)
            if (c.get() != t1)
                editor->ToggleCheckMark(c.get());
    ASSERT_TRUE(Enabled("SpB_D2m_DVD_MKV"));
    editor->CreateMkv();
    EXPECT_TRUE(editor->ConversionRunning());
    EXPECT_FALSE(editor->Tree()->isEnabled());
    ASSERT_TRUE(WaitIdle());
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(LangDialogText(112)));
    EXPECT_TRUE(log.contains(QStringLiteral("<-------------------- OK ------------------------>"))) << log.join('\n').toStdString();
    EXPECT_TRUE(editor->Tree()->isEnabled());
    EXPECT_FALSE(Enabled("SpB_D2m_DVD_UserExit"));
    QStringList mkvs;
    QDirIterator it(target, {QStringLiteral("*.mkv")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        mkvs << it.next();
    ASSERT_EQ(mkvs.size(), 1) << log.join(QLatin1Char(10)).toStdString();
    QByteArray out;
    testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), mkvs.first()}, &out);
    const auto j = nlohmann::json::parse(out.toStdString(), nullptr, false);
    ASSERT_TRUE(j.is_object());
    int audio = 0, video = 0;
    for (const auto &t : j["tracks"]) {
        audio += t["type"] == "audio";
        video += t["type"] == "video";
    }
    EXPECT_EQ(video, 1);
    EXPECT_EQ(audio, 2);
    // The title's chapters opened in the editor, named after the title and bound to the file
    // beside its other files.
    ASSERT_EQ(matroska.Tabs.size(), 1u) << log.join('\n').toStdString();
    EXPECT_EQ(matroska.Tabs[0].Label, t1->Title->WorkFolder + QStringLiteral("/chapters.xml"));
    EXPECT_EQ(matroska.Tabs[0].Caption, t1->Title->OutputName);
    EXPECT_TRUE(QFileInfo::exists(matroska.Tabs[0].Label));
    EXPECT_TRUE(QFileInfo::exists(t1->Title->WorkFolder + QStringLiteral("/mtxOptions.json")));
    EXPECT_EQ(matroska.Trees[0]->GetEdition(0)->Name, LangComponentText(79));
    EXPECT_TRUE(log.contains(LangDialogText(128)));
    EXPECT_TRUE(tagsEditor.Tabs.empty());
}

// A German run of the page: its log lines and its status line hold no word that only the English
// texts have (file names, the tools' names and the titles' names are data).
TEST_F(DvdPage, NoEnglishWordsInAGermanRun)
{
    PREPARE_OR_SKIP();
    SetLanguage(QStringLiteral("ger_def"));
    englishwords::TWatch watch({videoTs, target, tools.path()});
    SetMode(dem1Click);
    editor->Start();
    ASSERT_TRUE(editor->Scan());
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    watch.AddData(t1->Title->OutputName);
    for (int r = 0; r < editor->Model()->RootCount(); ++r)
        for (const auto &c : editor->Model()->Root(r)->Children)
            if (c.get() != t1)
                editor->ToggleCheckMark(c.get());
    editor->CreateMkv();
    ASSERT_TRUE(WaitIdle());
    // A run that fails, and a start without a source.
    TDVDRunResult failed;
    editor->BatchFinished(failed);
    editor->SetSourcePath(QString());
    editor->Start();
    SetLanguage(QStringLiteral("eng_def"));
    EXPECT_GE(watch.Shown(TShownTextPlace::Log).size(), 5);
    EXPECT_EQ(watch.Findings(), QStringList()) << watch.Shown(TShownTextPlace::Log).join('\n').toStdString();
}

TEST_F(DvdPage, BatchDemuxShowsTracksAndBatchMarksCount)
{
    PREPARE_OR_SKIP();
    SetMode(demBatch);
    editor->Start();
    ASSERT_TRUE(editor->Scan());
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    // Ready marks need a checked title.
    editor->ToggleBatchMark(t1);
    EXPECT_EQ(editor->BatchCount(), 0);
    // The box is ticked while the disc's row is current: the MKV button that the demux enables
    // must make this title's file, not tell of a missing folder.
    TDvdTitleTreeModel *m = editor->Model();
    editor->Tree()->setCurrentIndex(m->IndexOf(m->Root(0)));
    editor->ToggleCheckMark(t1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(t1->Title->Selected) << LogLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m->NodeOf(editor->Tree()->currentIndex()), t1);
    EXPECT_TRUE(Enabled("SpB_D2m_DVD_MKV"));
    ASSERT_GE(t1->Children.size(), 3u);
    EXPECT_EQ(t1->Children[0]->Track->Kind, dtkVideo);
    // The demux wrote the chapters and opened them, bound to the title's work folder; without
    // an output name the caption is the file's name.
    ASSERT_EQ(matroska.Tabs.size(), 1u) << LogLines().join('\n').toStdString();
    EXPECT_EQ(matroska.Tabs[0].Label, t1->Title->WorkFolder + QStringLiteral("/chapters.xml"));
    EXPECT_EQ(matroska.Tabs[0].Caption, QStringLiteral("chapters.xml"));
    EXPECT_TRUE(QFileInfo::exists(matroska.Tabs[0].Label));
    // A checked title stays checked in batch mode.
    editor->ToggleCheckMark(t1);
    EXPECT_TRUE(t1->Title->Selected);
    EXPECT_FALSE(editor->ConversionRunning());
    editor->ToggleBatchMark(t1);
    EXPECT_EQ(editor->BatchCount(), 1);
    EXPECT_TRUE(Enabled("SpB_D2m_DVD_RunBatch"));
    editor->ToggleBatchMark(t1);
    EXPECT_EQ(editor->BatchCount(), 0);
    EXPECT_FALSE(Enabled("SpB_D2m_DVD_RunBatch"));
    // Dropping an audio track on the video puts it right after it.
    TDataTrack *last = t1->Children.back()->Track;
    ASSERT_TRUE(editor->MoveNode(t1->Children.back().get(), 0));
    EXPECT_EQ(t1->Title->Tracks.At(1), last);
    EXPECT_EQ(t1->Children[1]->Track, last);
    // The video does not move.
    EXPECT_FALSE(editor->MoveNode(t1->Children[0].get(), 2));

    // A subtitle edit's forced-only result goes right before the edited track, node and list.
    TDvdNode *subNode = nullptr;
    for (const auto &c : t1->Children)
        if (c->Track->Kind == dtkSubPic)
            subNode = c.get();
    ASSERT_TRUE(subNode);
    auto *edited = static_cast<TDataSubPic *>(subNode->Track);
    const int at = t1->Title->Tracks.IndexOf(edited);
    editor->InsertEditedSubtitle(subNode, edited, QStringLiteral("/x/fr(0x20)_forced.idx"));
    ASSERT_EQ(t1->Title->Tracks.IndexOf(edited), at + 1);
    auto *added = static_cast<TDataSubPic *>(t1->Title->Tracks.At(at));
    EXPECT_EQ(added->SubPicKind, sptExtern);
    EXPECT_TRUE(added->Forced);
    EXPECT_EQ(added->LanguageCode, edited->LanguageCode);
    EXPECT_EQ(t1->Children[size_t(at)]->Track, added);
    // After a Reset the late result finds nothing to change.
    const void *gone = subNode;
    editor->Reset();
    editor->InsertEditedSubtitle(gone, edited, QStringLiteral("/x/late.idx"));
    EXPECT_EQ(editor->Model()->RootCount(), 0);
}

// The multi-title demux opens the merged chapters (an edition per title); the mux opens the
// editions' tags; both bound to the main title's work folder.
TEST_F(DvdPage, MultiTitleRunOpensChaptersThenTags)
{
    PREPARE_OR_SKIP();
    SetMode(demMulti);
    editor->Start();
    ASSERT_TRUE(editor->Scan());
    TDvdNode *t1 = TitleNode(1);
    TDvdNode *t2 = TitleNode(2);
    ASSERT_TRUE(t1 && t2);
    editor->ToggleCheckMark(t1);
    editor->ToggleCheckMark(t2);
    ASSERT_TRUE(Enabled("SpB_D2m_DVD_DemuxMulti"));
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(t1->Parent));
    TIFO_Data *ifo = t1->IFO;
    editor->StartMultiEditionDemux();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(ifo->MultiDemuxed) << LogLines().join('\n').toStdString();
    TTitle_Data *main = ifo->MainTitle;
    ASSERT_TRUE(main);
    ASSERT_EQ(matroska.Tabs.size(), 1u) << LogLines().join('\n').toStdString();
    EXPECT_EQ(matroska.Tabs[0].Label, main->WorkFolder + QStringLiteral("/chapters.xml"));
    EXPECT_TRUE(QFileInfo::exists(matroska.Tabs[0].Label));
    EXPECT_EQ(matroska.Trees[0]->Count(), 2);
    EXPECT_TRUE(tagsEditor.Tabs.empty());

    // Named editions: no question before the mux.
    for (TTitle_Data *t : ifo->SelectedTitles)
        t->EditionName = QStringLiteral("Edition ") + QString::number(t->TitleNumber);
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(editor->Model()->Root(0)));
    ASSERT_TRUE(Enabled("SpB_D2m_DVD_MKV"));
    editor->CreateMkv();
    ASSERT_TRUE(WaitIdle());
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("<-------------------- OK ------------------------>"))) << log.join('\n').toStdString();
    ASSERT_EQ(tagsEditor.Tabs.size(), 1u) << log.join('\n').toStdString();
    EXPECT_EQ(tagsEditor.Tabs[0].Label, main->WorkFolder + QStringLiteral("/tags.xml"));
    EXPECT_TRUE(QFileInfo::exists(tagsEditor.Tabs[0].Label));
    // A title tag per edition.
    QString shown;
    tagsEditor.Trees[0]->DumpAsText(shown);
    EXPECT_EQ(shown.count(QStringLiteral("TITLE")), 2) << shown.toStdString();
    EXPECT_TRUE(log.contains(LangDialogText(153)));
    EXPECT_EQ(matroska.Tabs.size(), 1u);
}

// Cutting before the title's tracks exist (not checked, or its demux still running) says why in
// the status line; afterwards the dialog opens.
TEST_F(DvdPage, CuttingBeforeTheDemuxSaysWhy)
{
    PREPARE_OR_SKIP();
    SetMode(demBatch);
    editor->Start();
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    int opened = 0;
    DvdPageHooks().OpenCutting = [&opened](TCutting_Join *) { ++opened; };
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(t1));
    SetStatusText(StatusColorIdle, QString());
    editor->OpenCutting();
    EXPECT_EQ(StatusText(), DiscPageMessage("cutting_needs_tracks"));
    EXPECT_FALSE(StatusText().isEmpty());
    editor->ToggleCheckMark(t1);
    ASSERT_TRUE(editor->ConversionRunning());
    SetStatusText(StatusColorIdle, QString());
    editor->OpenCutting();
    EXPECT_EQ(StatusText(), DiscPageMessage("cutting_needs_tracks"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(t1->Title->Selected) << LogLines().join('\n').toStdString();
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(t1));
    editor->OpenCutting();
    DvdPageHooks().OpenCutting = nullptr;
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(opened, 1) << StatusText().toStdString();
}

// An exception that ended a run is shown (log line, error status) by every end handler, and
// no OK line follows it.
TEST_F(DvdPage, RunFailuresAreShown)
{
    PREPARE_OR_SKIP();
    SetMode(demBatch);
    editor->Start();
    ASSERT_TRUE(editor->Scan());
    TDVDRunResult failed;
    failed.FailureText = QStringLiteral("disk gone");
    failed.MuxSuccess = true;
    const std::function<void()> ends[] = {[&] { editor->RunFinished(failed); },
                                          [&] { editor->BatchDemuxFinished(failed); },
                                          [&] { editor->MultiDemuxFinished(failed); },
                                          [&] { editor->BatchFinished(failed); }};
    int n = 0;
    for (const auto &end : ends) {
        SetStatusText(StatusColorIdle, QString());
        end();
        ++n;
        EXPECT_EQ(LogLines().count(QStringLiteral("disk gone")), n);
        EXPECT_EQ(StatusText(), QStringLiteral("disk gone"));
        EXPECT_EQ(StatusColor(), StatusColorError);
        EXPECT_FALSE(editor->ConversionRunning());
        EXPECT_TRUE(editor->Tree()->isEnabled());
    }
    EXPECT_FALSE(LogLines().contains(QStringLiteral("<-------------------- OK ------------------------>")));
}

// The end of a run shows the log's last line (the log is longer than its memo) and the run's
// result on the status line: "OK" and its word only when the run succeeded; a failed demux says
// on the status line what its last log line says.
TEST_F(DvdPage, TheEndOfARunShowsItsLastLineAndItsResult)
{
    PREPARE_OR_SKIP();
    auto *log = qobject_cast<QPlainTextEdit *>(registry.TryFind(QStringLiteral("Mem_D2m_DVD_Log")));
    host.show();
    const QString okLine = QStringLiteral("<-------------------- OK ------------------------>");
    const QString why = QStringLiteral("The temp folder could not be created. \"/x/I1_T1\": it holds the user's files");
    const struct
    {
        const char *what;
        TDiscEditMode mode;
        std::function<void(TDVD2mkvEditor &)> end;
        QString status;
        TColor color;
        bool ok;
    } cases[] = {
        {"one-click, a title failed", dem1Click, [](TDVD2mkvEditor &e) { e.RunFinished(TDVDRunResult()); },
         LangDialogText(141), StatusColorError, false},
        {"one-click, every title made", dem1Click,
         [](TDVD2mkvEditor &e) {
             TDVDRunResult r;
             r.MuxSuccess = true;
             e.RunFinished(r);
         },
         LangDialogText(131), StatusColorOK, true},
        {"batch demux failed", demBatch,
         [&why](TDVD2mkvEditor &e) {
             e.AppendLogText(QStringLiteral("12:00:00> ") + why);
             e.BatchDemuxFinished(TDVDRunResult());
         },
         why, StatusColorError, false},
        {"cancelled", demBatch,
         [](TDVD2mkvEditor &e) {
             TDVDRunResult r;
             r.Cancelled = true;
             e.RunFinished(r);
         },
         LangDialogText(132), StatusColorWarning, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        editor->Reset();
        SetMode(c.mode);
        editor->Start();
        ASSERT_TRUE(editor->Scan());
        for (int i = 0; i < 200; ++i)
            editor->AppendLogText(QStringLiteral("12:00:00> line %1").arg(i));
        log->verticalScrollBar()->setValue(0);
        if (c.mode == demBatch && QString::fromLatin1(c.what).startsWith("batch"))
            editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(TitleNode(1)));
        c.end(*editor);
        EXPECT_EQ(StatusText(), c.status);
        EXPECT_EQ(StatusColor(), c.color);
        EXPECT_EQ(LogLines().contains(okLine), c.ok);
        EXPECT_GT(log->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum()) << "the log shows its last line";
    }
}

// With the default settings "Load Empty Subtitle" inserts the shipped empty VobSub, written to
// the user's data folder on this first use.
TEST_F(DvdPage, LoadEmptySubtitleUsesTheShippedPairByDefault)
{
    PREPARE_OR_SKIP();
    auto key = [](const char *k) { return SettingsRegistry().Find(QStringLiteral("DVD2mkv"), QString::fromLatin1(k)); };
    const QString idx = dataHome + QStringLiteral("/Morvane/DVD/dummy.idx");
    EXPECT_EQ(std::get<QString>(key("DummySubFile")->get()), idx);
    EXPECT_EQ(std::get<QString>(key("EmptySubFile")->get()), idx);
    EXPECT_FALSE(QFileInfo::exists(idx));
    SetMode(demBatch);
    editor->Start();
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    editor->ToggleCheckMark(t1);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(t1->Title->Selected) << LogLines().join('\n').toStdString();
    const int before = t1->Title->Tracks.Count();
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(t1));
    editor->LoadEmptySubtitle();
    ASSERT_TRUE(WaitIdle()); // mkvmerge reads the file on a thread of its own
    EXPECT_EQ(StatusText(), LangDialogText(268));
    ASSERT_EQ(t1->Title->Tracks.Count(), before + 1);
    EXPECT_TRUE(QFileInfo::exists(idx));
    int inserted = -1;
    for (int i = 0; i < t1->Title->Tracks.Count(); ++i)
        if (t1->Title->Tracks.At(i)->TrackName == LangComponentText(864))
            inserted = i;
    ASSERT_GE(inserted, 0);
    auto *track = static_cast<TDataSubPic *>(t1->Title->Tracks.At(inserted));
    EXPECT_EQ(track->ConvertedFile, idx);
    EXPECT_EQ(track->Identify.Tracks.size(), 1);

    // An empty subtitle setting naming a missing file says so.
    key("EmptySubFile")->set(dataHome + QStringLiteral("/gone.idx"));
    editor->LoadEmptySubtitle();
    ASSERT_TRUE(WaitIdle()); // mkvmerge reads the file on a thread of its own
    EXPECT_EQ(StatusColor(), StatusColorError);
    EXPECT_EQ(t1->Title->Tracks.Count(), before + 1);
}

// mkvmerge reading a subtitle file to add leaves the window answering: the call comes back while
// mkvmerge still reads (here: a stand-in that takes 20 s), the status line says what goes on, and
// Stop ends the read; a bound ends a read that takes too long, in words. Nothing is added.
TEST_F(DvdPage, ASubtitleFileIsReadWhileTheWindowAnswers)
{
    PREPARE_OR_SKIP();
    SetMode(demBatch);
    editor->Start();
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    editor->ToggleCheckMark(t1);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(t1->Title->Selected) << LogLines().join('\n').toStdString();
    const int before = t1->Title->Tracks.Count();
    FakeToolDir mtx(QStringLiteral("slow-mtx"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    ASSERT_TRUE(mtx.install(QStringLiteral("mkvmerge"), {"sleep 20000", "exit 2"}));
    SetMTXPath(QString());
    SetMTXPath(mtx.path());
    const QString srt = QDir(target).filePath(QStringLiteral("large.srt"));
    ASSERT_TRUE(testsupport::writeFile(srt, "1\n00:00:00,500 --> 00:00:01,500\nHello\n\n"));
    const int bound = TFileIdentify::BoundMs;
    const struct
    {
        const char *what;
        bool stop;
        int boundMs;
        QString said;
        TColor color;
    } cases[] = {
        {"Stop", true, bound, OwnText(QStringLiteral("Reading \"%1\" was stopped; the file was not added.")).arg(srt),
         StatusColorWarning},
        {"the bound", false, 300,
         OwnText(QStringLiteral("mkvmerge did not finish reading \"%1\" within %2 seconds; the file was not added."))
             .arg(srt)
             .arg(1),
         StatusColorError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFileIdentify::BoundMs = c.boundMs;
        editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(t1));
        editor->LoadSubtitleFile(srt, false);
        // Back at once, mkvmerge still reading.
        EXPECT_TRUE(editor->ConversionRunning());
        EXPECT_EQ(StatusText(), OwnText(QStringLiteral("mkvmerge is reading \"%1\"...")).arg(srt));
        EXPECT_TRUE(Enabled("SpB_D2m_DVD_UserExit"));
        if (c.stop)
            editor->CancelConversion();
        ASSERT_TRUE(WaitIdle(15000));
        EXPECT_EQ(StatusText(), c.said);
        EXPECT_EQ(StatusColor(), c.color);
        EXPECT_EQ(t1->Title->Tracks.Count(), before);
        EXPECT_TRUE(editor->Tree()->isEnabled());
    }
    TFileIdentify::BoundMs = bound;
}

TEST_F(DvdPage, BatchCheckWithoutFileNameIsRefused)
{
    PREPARE_OR_SKIP();
    SetMode(demBatch);
    editor->SetFileNameAsSubFolder(true);
    editor->Start();
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(t1->Parent));
    editor->ToggleCheckMark(t1);
    EXPECT_FALSE(editor->ConversionRunning());
    EXPECT_FALSE(t1->Title->Selected);
}

TEST_F(DvdPage, ResetDuringARunCancelsAndFreesTheScan)
{
    PREPARE_OR_SKIP();
    for (const char *name : {"PgcDemux.exe", "PgcDemuxMod.exe"})
        tools.setScript(QString::fromLatin1(name), discfix::PgcDemuxScript(streams, {discfix::TFakeEnd::Hang}));
    SetMode(demBatch);
    editor->Start();
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    editor->ToggleCheckMark(t1);
    ASSERT_TRUE(editor->ConversionRunning());
    editor->Reset();
    EXPECT_EQ(editor->Scan(), nullptr);
    // The end handler of the cancelled run comes afterwards and finds the page reset.
    ASSERT_TRUE(WaitIdle(10000));
    EXPECT_EQ(editor->Model()->RootCount(), 0);
    EXPECT_FALSE(editor->Tree()->isEnabled());
}

// A reset while the run is inside a step that reads its title: the page goes back at once and
// the run keeps the scan until it has ended. The hook holds the worker where it reads the title;
// a page that waited for the worker there would only go on when the hold gives up.
TEST_F(DvdPage, ResetDuringALogStepLeavesTheScanToTheRun)
{
    PREPARE_OR_SKIP();
    for (const char *name : {"PgcDemux.exe", "PgcDemuxMod.exe"})
        tools.setScript(QString::fromLatin1(name), discfix::PgcDemuxScript(streams, {discfix::TFakeEnd::Hang}));
    SetMode(demBatch);
    editor->Start();
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    QSemaphore held, release;
    std::atomic<bool> gaveUp{false};
    std::weak_ptr<TDVD2mkv> scan;
    QPointer<TDVD2mkvThread> worker;
    editor->PrepareWorker = [&](TDVD2mkvThread *w) {
        worker = w;
        scan = w->ScanHold;
        w->BeforeLogStep = [&, first = std::make_shared<std::atomic<bool>>(true)](TLogTask) {
            if (!first->exchange(false))
                return;
            held.release();
            if (!release.tryAcquire(1, 60000))
                gaveUp = true;
        };
    };
    editor->ToggleCheckMark(t1);
    ASSERT_TRUE(held.tryAcquire(1, 60000));
    editor->Reset();
    EXPECT_FALSE(gaveUp) << "the reset waited for the held worker";
    EXPECT_EQ(editor->Scan(), nullptr);
    EXPECT_FALSE(Enabled("Pan_D2m_DVD_Start"));
    // The page let go of the scan; the held run still has it.
    ASSERT_FALSE(scan.expired());
    ASSERT_TRUE(worker);
    EXPECT_TRUE(worker->Cancelled());
    release.release();
    // The run reads its title, ends, and only its end frees the scan and gives Start back.
    QDeadlineTimer deadline(60000);
    while ((worker || !scan.expired()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(worker);
    EXPECT_TRUE(scan.expired());
    EXPECT_TRUE(Enabled("Pan_D2m_DVD_Start"));
    EXPECT_FALSE(editor->ConversionRunning());
    EXPECT_EQ(editor->Model()->RootCount(), 0);
}

TEST_F(DvdPage, OwnSettingsKeysFollowThePageWhileItExists)
{
    TSettingsRegistry &r = SettingsRegistry();
    auto key = [&r](const char *k) { return r.Find(QStringLiteral("DVD2mkv"), QString::fromLatin1(k)); };
    ASSERT_TRUE(key("UseMenuPGCs"));
    EXPECT_EQ(std::get<bool>(key("UseMenuPGCs")->get()), true);
    EXPECT_EQ(std::get<qint64>(key("MinFreeSpace")->get()), 0);
    key("PathDVD_IFO")->set(QStringLiteral("/discs/VIDEO_TS"));
    key("PathTarget")->set(QStringLiteral("/out"));
    key("FileNameAsSubFolder")->set(true);
    key("UseMenuPGCs")->set(false);
    key("MinFreeSpace")->set(qint64(5000));
    key("DummySubFile")->set(QStringLiteral("/data/my.idx"));
    key("EmptySubFile")->set(QStringLiteral("/data/empty.srt"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(registry.TryFind(QStringLiteral("LaE_D2m_DVD_PathSource")))->text(),
              QStringLiteral("/discs/VIDEO_TS"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(registry.TryFind(QStringLiteral("LaE_D2m_DVD_PathTarget")))->text(),
              QStringLiteral("/out"));
    EXPECT_TRUE(qobject_cast<QCheckBox *>(registry.TryFind(QStringLiteral("ChB_D2m_DVD_FileNameAsSubFolder")))->isChecked());
    EXPECT_FALSE(qobject_cast<QCheckBox *>(registry.TryFind(QStringLiteral("ChB_D2m_DVD_UseMenu")))->isChecked());
    // Stored values come back as the page holds them; the free space is clamped.
    EXPECT_EQ(std::get<qint64>(key("MinFreeSpace")->get()), 1000);
    EXPECT_EQ(std::get<QString>(key("DummySubFile")->get()), QStringLiteral("/data/my.idx"));
    EXPECT_EQ(std::get<QString>(key("EmptySubFile")->get()), QStringLiteral("/data/empty.srt"));
    EXPECT_EQ(std::get<bool>(key("FileNameAsSubFolder")->get()), true);
    // Without the page the keys stay as stored.
    editor.reset();
    EXPECT_EQ(key("PathDVD_IFO"), nullptr);
}

TEST_F(DvdPage, TrackEditingAfterABatchDemux)
{
    PREPARE_OR_SKIP();
    TDisc2mkvSettings ds = Disc2mkvSettings();
    ds.LngIETF_Chaps_Tags = QStringLiteral("de");
    ds.AutoNameDefSubTrack = QStringLiteral("Forced subs");
    SetDisc2mkvSettings(ds);
    SetMode(demBatch);
    editor->Start();
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(t1));
    editor->ToggleCheckMark(t1);
    ASSERT_TRUE(WaitIdle());
    ASSERT_GE(t1->Children.size(), 4u) << LogLines().join('\n').toStdString();
    TTitle_Data *title = t1->Title;
    auto rowOf = [t1](const TDataTrack *t) {
        for (size_t i = 0; i < t1->Children.size(); ++i)
            if (t1->Children[i]->Track == t)
                return int(i);
        return -1;
    };

    // Drops: an audio track dropped on the video goes right after it; the second track on the
    // first, and the video anywhere, are refused.
    TDataTrack *lastAudio = nullptr;
    for (TDataTrack *t : title->Tracks)
        if (t->Kind == dtkAudio)
            lastAudio = t;
    ASSERT_TRUE(lastAudio);
    TDvdNode *video = t1->Children[0].get();
    ASSERT_TRUE(editor->DropNode(t1->Children[size_t(rowOf(lastAudio))].get(), video, TDvdDropPos::On));
    EXPECT_EQ(title->Tracks.At(1), lastAudio);
    EXPECT_EQ(t1->Children[1]->Track, lastAudio);
    EXPECT_FALSE(editor->DropNode(t1->Children[1].get(), video, TDvdDropPos::On));
    EXPECT_FALSE(editor->DropNode(video, t1->Children[2].get(), TDvdDropPos::Below));
    EXPECT_FALSE(editor->DropNode(t1->Children[1].get(), t1->Parent, TDvdDropPos::On));

    // An added ".srt" takes the chapters-and-tags language; an ".idx" its own.
    const QString srt = QDir(target).filePath(QStringLiteral("extra.srt"));
    {
        QFile f(srt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:00,500 --> 00:00:01,500\nHello\n\n");
    }
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(t1));
    const int before = title->Tracks.Count();
    editor->LoadSubtitleFile(srt, false);
    ASSERT_TRUE(WaitIdle()); // mkvmerge reads the file on a thread of its own
    ASSERT_EQ(title->Tracks.Count(), before + 1) << StatusText().toStdString();
    auto *srtTrack = static_cast<TDataSubPic *>(title->Tracks.Last());
    EXPECT_EQ(srtTrack->SubPicKind, sptExtern);
    EXPECT_EQ(srtTrack->LanguageCode, QStringLiteral("de"));
    EXPECT_EQ(DvdTrackDescription(*srtTrack), QStringLiteral("Subtitle Ripper-srt"));
    editor->LoadSubtitleFile(discfix::VobSubIdx(nullptr), false);
    ASSERT_TRUE(WaitIdle()); // mkvmerge reads the file on a thread of its own
    ASSERT_EQ(title->Tracks.Count(), before + 2);
    EXPECT_EQ(title->Tracks.Last()->LanguageCode, QStringLiteral("fr"));
    // A file mkvmerge cannot read adds nothing.
    const QString bad = QDir(target).filePath(QStringLiteral("bad.sup"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no subtitles");
    }
    editor->LoadSubtitleFile(bad, false);
    ASSERT_TRUE(WaitIdle()); // mkvmerge reads the file on a thread of its own
    EXPECT_EQ(title->Tracks.Count(), before + 2);

    // Default on a subtitle clears the one that had it and names the unnamed track.
    TDataSubPic *demuxedSub = nullptr;
    for (TDataTrack *t : title->Tracks)
        if (t->Kind == dtkSubPic && static_cast<TDataSubPic *>(t)->SubPicKind != sptExtern)
            demuxedSub = static_cast<TDataSubPic *>(t);
    ASSERT_TRUE(demuxedSub);
    demuxedSub->DefaultFlag = 1;
    srtTrack->TrackName.clear();
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(editor->Model()->FindTrackNode(srtTrack)));
    auto *defaultBox = qobject_cast<QCheckBox *>(registry.TryFind(QStringLiteral("ChB_D2m_DVD_Track_Default")));
    ASSERT_TRUE(defaultBox->isEnabled());
    defaultBox->setCheckState(Qt::Checked);
    EXPECT_EQ(srtTrack->DefaultFlag, 1);
    EXPECT_EQ(demuxedSub->DefaultFlag, 0);
    EXPECT_EQ(srtTrack->TrackName, QStringLiteral("Forced subs"));

    // The language label: a new tag from the dialog; the middle button keeps a favourite.
    editor->AskLanguageTag = [](const QString &) { return QStringLiteral("pt-BR"); };
    editor->EditTrackLanguage(mbLeft);
    EXPECT_EQ(srtTrack->LanguageCode, QStringLiteral("pt-BR"));
    auto *lng = qobject_cast<QComboBox *>(registry.TryFind(QStringLiteral("CBE_D2m_DVD_Track_LngIETF")));
    const int entries = lng->count();
    editor->EditTrackLanguage(mbMiddle);
    EXPECT_EQ(lng->count(), entries - 1);
    int fav = -1;
    for (int i = 0; i < lng->count() && fav < 0; ++i)
        if (IsLanguageIETFFavorite(LanguageComboTag(lng, i)))
            fav = i;
    if (fav >= 0) {
        lng->setCurrentIndex(fav);
        editor->EditTrackLanguage(mbMiddle);
        EXPECT_EQ(lng->count(), entries - 1);
    }

    // The empty subtitle goes before the first subtitle track.
    SettingsRegistry().Find(QStringLiteral("DVD2mkv"), QStringLiteral("EmptySubFile"))->set(srt);
    int firstSub = -1;
    for (int i = 0; i < title->Tracks.Count() && firstSub < 0; ++i)
        if (title->Tracks.At(i)->Kind == dtkSubPic)
            firstSub = i;
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(t1));
    editor->LoadEmptySubtitle();
    ASSERT_TRUE(WaitIdle()); // mkvmerge reads the file on a thread of its own
    EXPECT_EQ(StatusText(), LangDialogText(268));
    ASSERT_EQ(title->Tracks.Count(), before + 3);
    EXPECT_EQ(title->Tracks.At(firstSub)->TrackName, LangComponentText(864));
    EXPECT_EQ(t1->Children[size_t(firstSub)]->Track, title->Tracks.At(firstSub));

    // Without a file named: the window's open dialog for subtitles, titled and filtered in the
    // user's language (the window's dialog also shows a disc's names in capitals).
    {
        SetLanguage(QStringLiteral("ger_def"));
        const QString capitals = QDir(target).filePath(QStringLiteral("EXTRA2.SRT"));
        ASSERT_TRUE(QFile::copy(srt, capitals));
        TAnsweringDialogRunner runner;
        runner.Answer = capitals;
        TFileDialog open(TFileDialogMode::Open);
        ShellDialogs().OpD_mrv = &open;
        SetFileDialogRunner(&runner);
        englishwords::TWatch watch({capitals, target});
        editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(t1));
        editor->LoadSubtitleFile(QString(), false);
        ASSERT_TRUE(WaitIdle()); // mkvmerge reads the file on a thread of its own
        SetFileDialogRunner(nullptr);
        ShellDialogs().OpD_mrv = nullptr;
        SetLanguage(QStringLiteral("eng_def"));
        EXPECT_EQ(runner.Title, QStringLiteral("Eine Untertiteldatei auswählen"));
        const QList<TFilterEntry> filters = ParseDialogFilter(runner.Filter);
        ASSERT_FALSE(filters.isEmpty());
        EXPECT_EQ(filters.first().Description, QStringLiteral("Alle unterstützten Untertitelformate"));
        EXPECT_TRUE(watch.Shown(TShownTextPlace::FileDialog).contains(runner.Title));
        EXPECT_EQ(watch.Findings().filter(QStringLiteral("file dialog: ") + filters.first().Description), QStringList());
        EXPECT_EQ(title->Tracks.Count(), before + 4);
    }

    // The cut-and-join dialog gets the title's duration, video and work folder.
    TCutting_Join *opened = nullptr;
    DvdPageHooks().OpenCutting = [&opened](TCutting_Join *c) { opened = c; };
    editor->OpenCutting();
    DvdPageHooks().OpenCutting = nullptr;
    ASSERT_EQ(opened, title->CutJoin.get());
    EXPECT_FALSE(opened->DurationText.isEmpty());
    EXPECT_EQ(opened->WorkFolder, title->WorkFolder);
    EXPECT_FALSE(opened->VideoFile.isEmpty());

    // Title profiles: one made from the title applies to it; one that does not fit fails
    // after changing only the video.
    const TDvdPageHooks saved = DvdPageHooks();
    std::unique_ptr<TTitleProfile> chosen;
    DvdPageHooks().ChooseTitleProfile = [&chosen](std::unique_ptr<TTitleProfile> &reference, bool) {
        chosen = std::move(reference);
        chosen->GetTrack(0)->Name = QStringLiteral("Feature");
        return chosen.get();
    };
    DvdPageHooks().LastTitleProfile = [&chosen] { return chosen.get(); };
    editor->TitleProfileAction(1);
    EXPECT_EQ(StatusText(), LangDialogText(266));
    EXPECT_EQ(title->Tracks.At(0)->TrackName, QStringLiteral("Feature"));
    TTitleProfile misfit;
    misfit.AddTrack(0, QStringLiteral("Video only"), QStringLiteral("ja"));
    misfit.AddTrack(2, QStringLiteral("Subs"), QStringLiteral("es"));
    const QString secondLanguage = title->Tracks.At(1)->LanguageCode;
    DvdPageHooks().LastTitleProfile = [&misfit] { return &misfit; };
    editor->TitleProfileAction(2);
    EXPECT_EQ(StatusText(), LangDialogText(267));
    EXPECT_EQ(title->Tracks.At(0)->TrackName, QStringLiteral("Video only"));
    EXPECT_EQ(title->Tracks.At(1)->LanguageCode, secondLanguage);
    DvdPageHooks() = saved;
}

TEST_F(DvdPage, BatchOfThreeWithOneFailureKeepsThatOneReady)
{
    PREPARE_OR_SKIP();
    SetMode(demBatch);
    editor->Start();
    ASSERT_TRUE(editor->Scan());
    // The two titles and the menu of the fixture disc.
    std::vector<TDvdNode *> items;
    for (int r = 0; r < editor->Model()->RootCount(); ++r)
        for (const auto &c : editor->Model()->Root(r)->Children)
            items.push_back(c.get());
    ASSERT_EQ(items.size(), 3u);
    for (TDvdNode *n : items) {
        editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(n));
        editor->ToggleCheckMark(n);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(n->ItemChecked()) << LogLines().join('\n').toStdString();
        editor->ToggleBatchMark(n);
    }
    ASSERT_EQ(editor->BatchCount(), 3);
    TDvdNode *failing = items[1];
    ASSERT_TRUE(QDir(failing->Title ? failing->Title->WorkFolder : failing->Menu->WorkFolder).removeRecursively());
    ASSERT_TRUE(Enabled("SpB_D2m_DVD_RunBatch"));
    editor->RunBatch();
    EXPECT_TRUE(editor->ConversionRunning());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(editor->BatchCount(), 1) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(Enabled("SpB_D2m_DVD_RunBatch"));
    for (TDvdNode *n : items) {
        const bool ready = n->Title ? n->Title->ReadyForBatch : n->Menu->ReadyForBatch;
        EXPECT_EQ(ready, n == failing);
    }
    EXPECT_TRUE(LogLines().contains(QStringLiteral("----------------") + LangDialogText(142) + QStringLiteral("-----------------")));
    QStringList mkvs;
    QDirIterator it(target, {QStringLiteral("*.mkv")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        mkvs << it.next();
    EXPECT_EQ(mkvs.size(), 2);
}

TEST_F(DvdPage, ResetDuringASubtitleEditEndsItBeforeTheScanGoes)
{
    PREPARE_OR_SKIP();
    SetMode(demBatch);
    editor->Start();
    TDvdNode *t1 = TitleNode(1);
    ASSERT_TRUE(t1);
    editor->ToggleCheckMark(t1);
    ASSERT_TRUE(WaitIdle());
    TDvdNode *subNode = nullptr;
    for (const auto &c : t1->Children)
        if (c->Track && c->Track->Kind == dtkSubPic)
            subNode = c.get();
    ASSERT_TRUE(subNode) << LogLines().join(QLatin1Char('\n')).toStdString();
    const auto *track = static_cast<TDataSubPic *>(subNode->Track);
    const QString editFile = track->SupFile.endsWith(QLatin1String(".sup"), Qt::CaseInsensitive)
                                 ? track->SupFile.left(track->SupFile.size() - 3) + QStringLiteral("sub")
                                 : track->ConvertedFile;
    ASSERT_TRUE(editFile.endsWith(QLatin1String(".sub"))) << editFile.toStdString();
    // The editing window stays open until the gate opens; it then leaves an export with forced
    // captions, so a run that went on would read the track again.
    const QString gate = target + QStringLiteral("/gate");
    const QString sub = QString(discfix::VobSubIdx(nullptr)).replace(QStringLiteral(".idx"), QStringLiteral(".sub"));
    QStringList script = {QStringLiteral("ifnoarg --forced-only waitfor ") + gate,
                          QStringLiteral("ifnoarg --forced-only copy ") + editFile.left(editFile.size() - 4)
                              + QStringLiteral("_exp.sub ") + sub,
                          QStringLiteral("ifnoarg --forced-only exit 0")};
    script << discfix::BDSup2SubScript(discfix::BDSup2SubIndexText("French", "fr", nullptr), sub, 3, 1);
    tools.setScript(QStringLiteral("BDSup2Sub"), script);
    const qsizetype runsBefore = tools.calls(QStringLiteral("BDSup2Sub")).size();
    QPointer<TDVD2mkvThread> edit;
    editor->PrepareWorker = [&edit](TDVD2mkvThread *w) { edit = w; };
    editor->Tree()->setCurrentIndex(editor->Model()->IndexOf(subNode));
    editor->EditSubtitle();
    ASSERT_TRUE(edit);
    ASSERT_TRUE(edit->SubtitleEdit);
    // The editing window is open once the tool has logged its call.
    QDeadlineTimer opened(30000);
    while (tools.calls(QStringLiteral("BDSup2Sub")).size() == runsBefore && !opened.hasExpired())
        QThread::msleep(5);
    ASSERT_EQ(tools.calls(QStringLiteral("BDSup2Sub")).size(), runsBefore + 1);
    const std::weak_ptr<TDVD2mkv> scan = edit->ScanHold;
    editor->Reset();
    EXPECT_EQ(editor->Scan(), nullptr);
    // The edit was stopped; the scan (and the track in it) stays with it until its end.
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->Cancelled());
    EXPECT_FALSE(scan.expired());
    ASSERT_TRUE(testsupport::writeFile(gate, QByteArray()));
    QDeadlineTimer deadline(30000);
    while (edit && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(edit);
    EXPECT_TRUE(scan.expired());
    EXPECT_EQ(editor->Model()->RootCount(), 0);
    // Only the editing window ran: no forced-captions run after the reset.
    EXPECT_EQ(tools.calls(QStringLiteral("BDSup2Sub")).size(), runsBefore + 1);
}
