// The side window on the offscreen platform: its named controls, the size rules per panel, the
// key dispatch, the frame-files mouse rules, the favourites panel against a store, and real
// discs (a DVD made by dvdauthor, a generated BDMV tree) dropped into the loader, shown in the
// disc-files panel and loaded into the editors.
#include "common/DiscFixtures.h"
#include "common/IfoTestSupport.h"
#include "common/MplsBuilder.h"
#include "common/TestSupport.h"
#include "editors/EditorsInterface.h"
#include "settings/SettingsInterface.h"
#include "shell/EditorLoader.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/SideWindowSettings.h"
#include "shell/StatusBar.h"
#include "shell/ui/DiscFilesPanel.h"
#include "shell/ui/FavoritesPanel.h"
#include "shell/ui/FrameFilesPanel.h"
#include "shell/ui/SideWindow.h"
#include "model/TimesEx.h"
#include "sources/DiscFilesModels.h"
#include "sources/SourceFps.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the side window without a user: the fixture replaces its modal run with a function that
// shows it, calls the test's onShow and hides it again. Chapter lists that reach the fake OGG and
// Matroska editors are turned into Received records and collected in g_received, which SetUp
// clears. Tests that load chapters put a real TEditorLoader into the shared features, so
// everything between the source and the editor is the real code. The shared pointers lead to
// fixture members and are cleared in TearDown before those go.
struct Received
{
    QString editor;
    QString source;
    QList<qint64> starts;
};
QList<Received> g_received;

// Copies the start times out, so a record does not depend on the list after the call. File name
// and source name are joined by a space; the disc test cuts at the first space to get the file
// name back, and the direct-load test trims the end.
void record(const QString &editor, TSimpleChaps *list)
{
    Received r{editor, QFileInfo(list->FileName).fileName() + QLatin1Char(' ') + list->SourceName, {}};
    for (int i = 0; i < list->Count(); ++i)
        r.starts << list->GetChapter(i)->StartNs;
    g_received << r;
}

struct FakeOGG : IOGG
{
    void ShowTab(const TTabFile &) override {}
    void FillOGGTabFromSimpleChaps(TSimpleChaps *list, bool, QObject *) override { record(QStringLiteral("OGG"), list); }
};
struct FakeMatroska : IMatroska
{
    void ShowTab(const TTabFile &) override {}
    void AddSimpleChapsToMatroska(TSimpleChaps *list, bool) override { record(QStringLiteral("Matroska"), list); }
};

// Favourites kept in memory. Only fttChapName has entries and every other type gives an empty
// list, so switching to another type visibly refills the panel's list.
struct ListStore : IFavorites
{
    QStringList items{QStringLiteral("Intro"), QStringLiteral("Main")};
    TFavoriteTextType current = fttNone;
    int saves = 0;
    bool modified = false;
    QString chosen;
    bool append = false;
    bool SaveFavoritesCategory() override
    {
        // Only a save with changes pending is counted, so saves tells how often edits were really
        // stored, not how often saving was asked for.
        if (modified)
            ++saves;
        modified = false;
        return true;
    }
    TFavoriteTextType CurrentFavoriteType() const override { return current; }
    void SetCurrentFavoriteType(TFavoriteTextType type) override { current = type; }
    QStringList FavoriteList(TFavoriteTextType type) const override { return type == fttChapName ? items : QStringList(); }
    void AddFavorite(const QString &text) override
    {
        items << text;
        modified = true;
    }
    bool DeleteFavorite(int index) override
    {
        // An index outside the list changes nothing and leaves modified as it was.
        if (index < 0 || index >= items.size())
            return false;
        items.removeAt(index);
        modified = true;
        return true;
    }
    void SplitFavoriteText(const QString &text) override { chosen = text; }
    QString FavText() const override { return chosen; }
    bool FavAppend() const override { return append; }
    void SetFavAppend(bool a) override { append = a; }
};

class SideWindowTest : public ::testing::Test
{
protected:
    // The disc files object and the FPS queue are set up before the window is built, so both are
    // there from its construction on.
    void SetUp() override
    {
        g_received.clear();
        ResetSharedState();
        discFiles = std::make_unique<TDiscFilesObject>();
        ::SourceFPS = &queue;
        window = std::make_unique<TFrm_DFF>();
        // A real modal loop would block the test. Here onShow plays the user while the window is
        // visible, and shown counts how often the window was opened at all.
        window->RunModal = [this] {
            ++shown;
            window->show();
            if (onShow)
                onShow();
            window->hide();
        };
        Features().Frm_DFF = window.get();
        Features().OGG = &ogg;
        Features().Matroska = &matroska;
    }
    void TearDown() override
    {
        // Drops the plain pointers to the window and the fake editors before the window is
        // destroyed.
        Features() = TFeatureObjects();
        window.reset();
        ::SourceFPS = nullptr;
        discFiles.reset();
        FavoritesStore = nullptr;
        ActiveEditor = mvNone;
    }
    TDisc_Files &files() { return discFiles->Files(); }

    std::unique_ptr<TDiscFilesObject> discFiles;
    TSourceFPS queue;
    std::unique_ptr<TFrm_DFF> window;
    FakeOGG ogg;
    FakeMatroska matroska;
    int shown = 0;
    std::function<void()> onShow;
};

} // namespace

TEST_F(SideWindowTest, EveryNamedControlIsRegisteredUnderItsName)
{
    const QStringList names = window->Components().Names();
    for (const char *name : {"Pan_DiscFiles", "Pan_FrameFiles", "Pan_SegmentLinking", "Pan_Favorites", "Pan_Cut_Join",
                             "Pan_TabManagement", "Pan_DiscTitleProfiles", "VST_TabManagement", "Act_Exit",
                             "VST_DF_Bluray", "VST_DF_DVD", "LiV_Frames_Files", "CoB_Frames_SourceFPS", "VST_SegLink",
                             "LiB_Favorties", "LaE_TextFav", "SpB_FavXbar_MouseDirect", "Pan_SpB_DF_AutoLoad"}) {
        // Asserted first, because the next line uses the result of Find without a check.
        ASSERT_TRUE(names.contains(QString::fromLatin1(name))) << name;
        EXPECT_EQ(window->Components().Find(QString::fromLatin1(name))->objectName(), QString::fromLatin1(name));
    }
    // The control sets bind without a miss (a miss fails the test).
    BoundControls<TDiscFilesControls>(window->Components());
    // Each set binds its members by name, so a control that was renamed or left out shows up here.
    BoundControls<TFrameFilesControls>(window->Components());
    BoundControls<TFavoritesControls>(window->Components());
    EXPECT_EQ(window->TabManagementTree(), window->Controls().VST_TabManagement);
}

TEST_F(SideWindowTest, WidthRulesFollowThePanel)
{
    // The frame files panel caps the width at 600 and takes away the maximise button; tab
    // management lifts both limits.
    window->ShowPanel(spFrameFiles);
    EXPECT_EQ(window->maximumWidth(), 600);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    window->ShowPanel(spTabManagement);
    EXPECT_GT(window->maximumWidth(), 701);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    window->resize(900, 500);
    EXPECT_EQ(window->width(), 900);
    // Going back to the narrow panel has to shrink the window from 900 to 600, not just limit
    // later resizing.
    window->ShowPanel(spFrameFiles);
    EXPECT_EQ(window->width(), 600);
    window->ShowPanel(spCutJoin);
    EXPECT_EQ(window->width(), 700);
    // The window was never shown, so isVisible would be false for both panels; isVisibleTo asks
    // what would be seen if it were.
    EXPECT_TRUE(window->Controls().Pan_Cut_Join->isVisibleTo(window.get()));
    EXPECT_FALSE(window->Controls().Pan_FrameFiles->isVisibleTo(window.get()));
}

TEST_F(SideWindowTest, CompareTabsKeyDoesNothingForTheTagsEditor)
{
    QStringList ran;
    // Stands in for the key bindings: only C with exactly this component and sub-component gives
    // an action, so the test also fixes the two names the window passes.
    window->FindKeyAction = [](const QString &component, const QString &sub, const QKeyEvent &event) {
        if (component == QLatin1String("Tab Management") && sub == QLatin1String("VST - Tab Management")
            && event.key() == Qt::Key_C)
            return QStringLiteral("Compare Tabs");
        return QString();
    };
    window->SetPanelKeyAction(spTabManagement, [&](const QString &action) { ran << action; });
    window->ShowPanel(spTabManagement);
    window->show();
    // The same key is sent under both editors. One entry in ran means it was dropped for mvMTTags
    // and carried out for mvMatroska.
    for (TMorvanes editor : {mvMTTags, mvMatroska}) {
        ActiveEditor = editor;
        QTest::keyClick(window->Controls().VST_TabManagement, Qt::Key_C);
    }
    EXPECT_EQ(ran, QStringList{"Compare Tabs"});
}

TEST_F(SideWindowTest, FrameFilesCheckByRightClickOrLeftEdgeOnly)
{
    for (const char *name : {"a.txt", "b.txt"}) {
        auto list = std::make_unique<TSimpleChaps>();
        list->Format = cfCelltimes_txt;
        list->FileName = QString::fromLatin1(name);
        queue.Add(std::move(list));
    }
    onShow = [this] {
        TFrameFilesPanel &p = window->FramePanel();
        QTreeView *view = p.Controls().LiV_Frames_Files;
        // The height comes from the first row's real rectangle; the x values of the clicks are
        // what the test is about.
        const int y = view->visualRect(p.Model()->index(0, 1)).center().y();
        // A left click at x 40 is past the edge zone and leaves the mark alone. A right click sets
        // it even at x 200, and a left click at x 10 takes it away again.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(40, y));
        EXPECT_FALSE(p.Model()->IsChecked(0));
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(200, y));
        EXPECT_TRUE(p.Model()->IsChecked(0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, y));
        EXPECT_FALSE(p.Model()->IsChecked(0));
        // A typed rate is taken; garbage keeps the rate before it.
        p.Controls().CoB_Frames_SourceFPS->setCurrentText(QStringLiteral("23.976"));
        EXPECT_EQ(queue.FPSText, QStringLiteral("23.976"));
        p.Controls().CoB_Frames_SourceFPS->setCurrentText(QStringLiteral("quick"));
        EXPECT_EQ(queue.FPSText, QStringLiteral("23.976"));
        // The refused text is marked by a background other than white, while the queue keeps
        // 23.976.
        EXPECT_NE(p.Controls().CoB_Frames_SourceFPS->palette().color(QPalette::Base), QColor(Qt::white));
    };
    window->ShowFrameFiles(false);
    // The checks above run only if the window was opened, so this also proves that they ran.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Source FPS files"));
}

TEST_F(SideWindowTest, FavoritesExitSavesAndSameCategoryKeepsTheEdit)
{
    ListStore store;
    FavoritesStore = &store;
    TFavoritesPanel &p = window->FavoritesPanel();
    // Adds one entry, then leaves an unfinished text in the edit and exits. The exit must store
    // the added entry once and must not turn the draft into an entry.
    onShow = [&] {
        p.Controls().LaE_TextFav->setText(QStringLiteral("Credits"));
        p.AddClick();
        p.Controls().LaE_TextFav->setText(QStringLiteral("draft"));
        window->Act_ExitExecute();
    };
    window->ShowFavorites(fttChapName);
    EXPECT_EQ(store.saves, 1);
    EXPECT_EQ(store.items, (QStringList{"Intro", "Main", "Credits"}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Text Favorites - Chapter name"));
    onShow = nullptr;
    // Opening the same category again keeps the draft, while the list has the added third row.
    window->ShowFavorites(fttChapName);
    EXPECT_EQ(p.Controls().LaE_TextFav->text(), QStringLiteral("draft"));
    EXPECT_EQ(p.Model()->rowCount(), 3);

    // Using the edit's text leaves it chosen; deleting the last row closes the window.
    onShow = [&] { p.UseClick(true); };
    window->ShowFavorites(fttChapName);
    EXPECT_EQ(store.chosen, QStringLiteral("draft"));
    EXPECT_TRUE(store.append);
    // The store is changed behind the model's back, so the list still has its old rows until a
    // change of category makes it read again.
    store.items = {QStringLiteral("only")};
    window->ShowFavorites(fttVideo); // another category refills the list
    // Starts as true, so the test also fails if the callback never runs.
    bool stillOpen = true;
    onShow = [&] {
        p.Model()->ShowCategory(fttChapName);
        p.Controls().LiB_Favorties->setCurrentIndex(p.Model()->index(0));
        p.DelClick();
        // Read inside the callback, because the replaced modal run hides the window afterwards in
        // any case.
        stillOpen = window->isVisible();
    };
    window->ShowFavorites(fttChapName);
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(store.items.isEmpty());
}

TEST_F(SideWindowTest, RealDiscsAppearWithTheirChaptersAndLoadIntoTheEditors)
{
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("lsdvd");
    REQUIRE_TOOL("ffmpeg");
    QString log;
    const QString videoTs = ifotest::PalVideoTs(&log);
    ASSERT_FALSE(videoTs.isEmpty()) << log.toStdString();
    const QString bdRoot = discfix::BlurayRoot(&log);
    ASSERT_FALSE(bdRoot.isEmpty()) << log.toStdString();

    TEditorLoader loader;
    Features().LoadSystem = &loader;
    TDisc_Files &f = files();
    // With the filters off every title gets a row, as in the tools' listings. With AutoLoad off
    // nothing is handed over before the test calls LoadAll itself.
    f.HideLessMin = f.HideLessChaps = f.RemoveLastChap = false;
    f.AutoLoad = aloNo;
    // Drops a folder and waits until the loader reports that it is done. A timer looks at the flag
    // every millisecond, and a second one ends the wait after 60 seconds, so a load that hangs
    // leads to failed checks below rather than a stuck test.
    auto drop = [&](const QString &folder) {
        bool done = false;
        loader.OnLoadFinished = [&] { done = true; };
        loader.LoadDroppedFiles({folder}, {});
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done)
                loop.quit();
        });
        poll.start(1);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        // The loader may have finished inside the call already; entering the loop then would only
        // wait for the timer.
        if (!done)
            loop.exec();
        // The callback refers to the local done and must not outlive it.
        loader.OnLoadFinished = nullptr;
    };

    // DVD into the OGG editor: the titles as lsdvd lists them.
    ActiveEditor = mvOGG;
    QString error;
    const QVector<ifotest::LsdvdTrack> tracks = ifotest::RunLsdvd(QFileInfo(videoTs).absolutePath(), &error);
    ASSERT_FALSE(tracks.isEmpty()) << error.toStdString();
    QStringList rows;
    onShow = [&] {
        TDVDTreeModel *m = window->DiscPanel().DVDModel();
        // The titles are the second level of the tree, and column 2 holds their number of
        // chapters, compared below with lsdvd's count.
        for (int i = 0; i < m->rowCount(); ++i)
            for (int t = 0; t < m->rowCount(m->index(i, 0)); ++t)
                rows << m->index(t, 2, m->index(i, 0)).data().toString();
        window->DiscPanel().LoadAll();
    };
    drop(QFileInfo(videoTs).absolutePath());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(window->DiscKind, dtDVD);
    QStringList expected;
    for (const auto &t : tracks)
        expected << QString::number(t.Chapters.size());
    EXPECT_EQ(rows, expected);
    ASSERT_EQ(g_received.size(), tracks.size());
    for (int i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(g_received[i].editor, QStringLiteral("OGG"));
        ASSERT_EQ(g_received[i].starts.size(), tracks[i].Chapters.size()) << i;
        // lsdvd gives lengths, so the expected start is the sum of the lengths before it: chapters
        // of 10 and 12 seconds start at 0 and 10. Recorded starts are nanoseconds and may differ
        // by 0.05 seconds.
        double start = 0;
        for (int c = 0; c < tracks[i].Chapters.size(); ++c) {
            EXPECT_NEAR(g_received[i].starts[c] / 1e9, start, 0.05) << i << " " << c;
            start += tracks[i].Chapters[c].Length;
        }
    }

    // Blu-ray into the Matroska editor: the playlists as libbluray lists them.
    const QString bdinfo = QCoreApplication::applicationDirPath() + QStringLiteral("/programs/bdinfo/bdinfo");
    // The DVD half has already been checked by now; only the Blu-ray half is skipped.
    if (!QFileInfo::exists(bdinfo))
        GTEST_SKIP() << "bdinfo (libbluray) not built";
    QByteArray out;
    ASSERT_EQ(testsupport::runTool(bdinfo, {bdRoot}, &out), 0) << out.constData();
    QMap<QString, QList<qint64>> titles; // playlist name -> chapter starts in ns
    QString current;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.value(0) == "title") {
            current = QString::fromLatin1(w.value(1)) + QStringLiteral(".mpls");
            // Creates the entry even when no chapter line follows, so a playlist without chapters
            // is still expected among the loaded ones.
            titles[current];
        } else if (w.value(0) == "chapter") {
            // One tick is 100000/9 nanoseconds, so 90000 ticks give 1000000000, one second.
            // Multiplying first matters: 100000 / 9 alone would be cut to 11111.
            titles[current] << w.value(1).toLongLong() * 100000 / 9;
        }
    }
    // Removes the records of the DVD, which would otherwise fail the editor check below.
    g_received.clear();
    ActiveEditor = mvMatroska;
    QMap<QString, QList<qint64>> loaded;
    onShow = [&] {
        EXPECT_EQ(window->DiscPanel().BlurayModel()->rowCount(), titles.size());
        window->DiscPanel().LoadAll();
    };
    drop(bdRoot);
    EXPECT_EQ(window->DiscKind, dtBluray);
    for (const Received &r : g_received) {
        EXPECT_EQ(r.editor, QStringLiteral("Matroska"));
        loaded[r.source.section(QLatin1Char(' '), 0, 0)] = r.starts;
    }
    // Both maps are sorted by playlist name, so the order in which the playlists were loaded does
    // not matter.
    ASSERT_EQ(loaded.keys(), titles.keys()) << out.constData();
    for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
        const QList<qint64> &got = loaded[it.key()];
        ASSERT_EQ(got.size(), it->size()) << it.key().toStdString() << "\n" << out.constData();
        // The tolerance is 1e6 nanoseconds, one millisecond.
        for (int c = 0; c < got.size(); ++c)
            EXPECT_NEAR(double(got[c]), double(it->at(c)), 1e6) << it.key().toStdString() << " " << c;
    }
}

TEST_F(SideWindowTest, DirectLoadConvertsEveryQueuedFileWithoutShowing)
{
    TEditorLoader loader; // the loader converts; the hand-over goes to the active editor
    Features().LoadSystem = &loader;
    ActiveEditor = mvOGG;
    for (const char *name : {"a.txt", "b.txt"}) {
        auto list = std::make_unique<TSimpleChaps>();
        list->Format = cfCelltimes_txt;
        list->FileName = QString::fromLatin1(name);
        // Frame numbers, one per line: at 25 frames per second, frame 250 is 10 seconds, the
        // 10000000000 nanoseconds expected below.
        list->Text = QStringLiteral("0\r\n250\r\n");
        queue.Add(std::move(list));
    }
    queue.FPSValue = 25;
    queue.FPSText = QStringLiteral("25");
    queue.DirectLoad = true;
    queue.DelAfterLoad = true;
    window->ShowFrameFiles(false);
    // Direct loading must never open the window, although it is started through the same call.
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(g_received.size(), 2);
    EXPECT_EQ(g_received[0].source.trimmed(), QStringLiteral("b.txt")); // the last file first
    EXPECT_EQ(g_received[0].starts, (QList<qint64>{0, 10000000000LL}));
    // DelAfterLoad takes each file out of the queue once it is loaded.
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(StatusText(), QStringLiteral("All files have been successfully loaded."));
}

TEST_F(SideWindowTest, FilteredAutoLoadWithEveryEntryHiddenShowsWithoutLoading)
{
    using namespace mplsbuild;
    Playlist p; // five minutes, two chapters: hidden by the defaults
    p.items = {simpleItem(QStringLiteral("00001"), 300)};
    // Mark times count 45000 to the second, so the second chapter starts 150 seconds after the
    // first, halfway through the 300-second item.
    p.marks = {{1, 0, 27000000}, {1, 0, 27000000 + 150 * 45000}};
    const QString bdmv = writeDisc(testsupport::makeTempDir(QStringLiteral("sidewin")), {{1, p}});
    TEditorLoader loader;
    Features().LoadSystem = &loader;
    ActiveEditor = mvOGG;
    // The test rests on this default; with another one the checks below would mean something else.
    ASSERT_EQ(files().AutoLoad, aloFiltered);
    window->ShowBlurayFiles({bdmv + QStringLiteral("/PLAYLIST/00001.mpls")}, false);
    // Filtered loading finds nothing it may take, so the window opens and leaves the choice to the
    // user.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(g_received.isEmpty());
    EXPECT_EQ(files().BlurayCounts.Hidden, 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Blu-ray - mpls"));
    // Loading all takes the hidden one too, and with AutoLoad aloAll that happens at once.
    files().AutoLoad = aloAll;
    files().AutoExit = true;
    // With AutoExit also on, the same playlist goes straight to the editor, and shown stays at 1
    // from the first call.
    window->ShowBlurayFiles({bdmv + QStringLiteral("/PLAYLIST/00001.mpls")}, false);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(g_received.size(), 1);
    EXPECT_EQ(g_received[0].starts.size(), 2);
}
