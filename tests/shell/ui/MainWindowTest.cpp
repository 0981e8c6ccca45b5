// The main window: its named components against the manifest, its sizes and window events.
#include "common/TestSupport.h"
#include "editors/EditorsInterface.h"
#include "settings/SettingsInterface.h"
#include "shell/LoadSystemInterface.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/ui/Controls.h"
#include "shell/ui/FileDialogRunner.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

int g_resizes = 0;
int g_saves = 0;
QStringList g_dropped;

// Counts column resizes, which the close test takes as the sign that the window still reacts to a
// change of size.
struct CountingMatroska : IMatroska
{
    void ShowTab(const TTabFile &) override {}
    void ResizeColumns() override { ++g_resizes; }
};
struct CountingSettings : ISettings
{
    void SaveSettings() override { ++g_saves; }
};
struct RecordingLoader : ILoadSystem
{
    void LoadDroppedFiles(const QStringList &paths, const TDropTarget &) override { g_dropped = paths; }
};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resizes = g_saves = 0;
        g_dropped.clear();
        ResetFeatureFactories();
        FeatureFactories().Matroska = [] { return new CountingMatroska; };
        FeatureFactories().Settings = [] { return new CountingSettings; };
        FeatureFactories().LoadSystem = [] { return new RecordingLoader; };
        window = std::make_unique<TFrm_mrv>();
    }
    void TearDown() override
    {
        // The window goes first, while the feature objects still exist, so nothing that runs in
        // its destruction can meet a freed one.
        window.reset();
        FreeFeatureObjects();
        ResetSharedState();
        ResetFeatureFactories();
    }
    std::unique_ptr<TFrm_mrv> window;
};

TEST_F(MainWindowTest, EveryManifestComponentExistsWithItsKind)
{
    const QByteArray json = testsupport::readFile(testsupport::sourceDir()
                                                  + "/tests/shell/ui/main_window_components.json");
    // Each row is an array with the component name at 0 and its kind at 1.
    const QJsonArray rows = QJsonDocument::fromJson(json).object().value("rows").toArray();
    // A missing or unreadable manifest parses to an empty array, and the loop below would then
    // pass without checking anything.
    ASSERT_GT(rows.size(), 300);
    for (const QJsonValue &v : rows) {
        const QString name = v.toArray().at(0).toString();
        const QString kindText = v.toArray().at(1).toString();
        TComponentKind kind;
        // This must stop the test on failure, because kind has no value until the name is
        // recognised.
        ASSERT_TRUE(ComponentKindFromName(kindText, kind)) << kindText.toStdString();
        QObject *o = window->FindComponent(name);
        ASSERT_NE(o, nullptr) << name.toStdString();
        EXPECT_EQ(o->objectName(), name);
        TComponentKind registered;
        ASSERT_TRUE(window->Components().KindOf(name, registered));
        EXPECT_EQ(registered, kind) << name.toStdString();
        // The check above compares the kind the registry was told; this one asks the object
        // itself, so a control registered under the wrong kind fails too.
        EXPECT_TRUE(ObjectIsKind(o, kind)) << name.toStdString() << " is no " << kindText.toStdString();
    }
}

TEST_F(MainWindowTest, RegistryRefusesDuplicatesAndReportsMisses)
{
    QStringList misses;
    // The handler writes into a local list, so the previous one is put back before the test ends.
    // The checks in between are all EXPECTs, which do not return early, so that line is reached
    // even when one fails.
    const TComponentMissHandler previous = SetComponentMissHandler(
        [&misses](const QString &name, const char *type) { misses << name + "/" + (type ? type : "-"); });
    TComponentRegistry &r = window->Components();
    // The refused object has the window as its parent and is freed with it. The next line shows
    // that the name still leads to the first control.
    EXPECT_FALSE(r.Register(new QObject(window.get()), "PgC_mrv", TComponentKind::PageControl));
    EXPECT_EQ(window->Component<TPageControl>("PgC_mrv"), window->Pages().Area.PgC_mrv);
    EXPECT_TRUE(misses.isEmpty());
    // A name of another type and an unknown name are faults; a name from outside may be unknown.
    EXPECT_EQ(window->Component<TSpeedButton>("PgC_mrv"), nullptr);
    // Asking for a plain QObject reaches the handler with a null type, which is listed as "-".
    EXPECT_EQ(window->Component<QObject>("No_Such_Thing"), nullptr);
    // TryFind and Contains miss quietly: the list compared below holds only the two misses from
    // Component.
    EXPECT_EQ(r.TryFind("No_Such_Thing"), nullptr);
    EXPECT_FALSE(r.Contains("No_Such_Thing"));
    SetComponentMissHandler(previous);
    EXPECT_EQ(misses, (QStringList{"PgC_mrv/TSpeedButton", "No_Such_Thing/-"}));
    EXPECT_EQ(MainForm, window.get());
    EXPECT_EQ(Frm_mrv, window.get());
}

// The typed control sets and the registry agree both ways: every member is bound to the control
// of its name, and every registered component is a member of exactly one set.
TEST_F(MainWindowTest, ControlSetsCoverEveryRegisteredComponent)
{
    // Shared by both ForEach runs, so a name that is in the page set and again in the control set
    // is caught as a duplicate. A failed ASSERT inside the lambda leaves only that call, and the
    // remaining members are still checked.
    QSet<QString> members;
    auto check = [&](const QString &name, QObject *object) {
        EXPECT_FALSE(members.contains(name)) << "twice: " << name.toStdString();
        members.insert(name);
        ASSERT_NE(object, nullptr) << name.toStdString();
        EXPECT_EQ(object->objectName(), name);
        EXPECT_EQ(object, window->Components().TryFind(name));
    };
    window->Pages().ForEach(check);
    window->Controls().ForEach(check);
    const QStringList registered = window->Components().Names();
    for (const QString &name : registered)
        EXPECT_TRUE(members.contains(name)) << name.toStdString() << " is in no control set";
    // Together with the loop above, equal sizes mean that neither side has a name the other lacks.
    EXPECT_EQ(members.size(), registered.size());
}

TEST_F(MainWindowTest, BuilderHidesAreaTabsAndSetsMinimumWidth)
{
    // These page controls keep their pages but show no tab bar.
    for (const char *n : {"PgC_mrv", "PgC_DataBase", "PgC_DB_Main_Top", "PgC_Disc2mkv"})
        EXPECT_FALSE(window->Component<TPageControl>(n)->TabsVisible()) << n;
    EXPECT_EQ(window->Component<QWidget>("Pan_ChapEdits")->minimumWidth(), 430);
    auto *main = window->Component<TPageControl>("PgC_mrv");
    ASSERT_EQ(main->count(), 6);
    EXPECT_EQ(main->widget(0)->objectName(), "TaS_mrv_ChapEdits");
    EXPECT_EQ(main->widget(5)->objectName(), "TaS_mVLanguages");
    EXPECT_NE(Features().MT_Tags, nullptr);
}

TEST_F(MainWindowTest, SizesOfTheLayout)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(990, 620));
    // Asks for less than the window allows in both directions; it has to stay at 990 by 620 or
    // more.
    window->resize(500, 300);
    QApplication::processEvents();
    EXPECT_GE(window->width(), 990);
    EXPECT_GE(window->height(), 620);
    EXPECT_EQ(window->Component<QWidget>("StB_mrv")->height(), 20);
    EXPECT_EQ(window->Component<QWidget>("Pan_mrv_Sidebar_down")->width(), 100);
    EXPECT_EQ(window->Component<QWidget>("Pan_mV_ChapEditsbar_down")->height(), 24);
    EXPECT_EQ(window->Component<QWidget>("Pan_mV_Filebar_down")->height(), 50);
    EXPECT_EQ(window->Component<QWidget>("Pan_mV_Featurebar_down")->height(), 40);
    EXPECT_EQ(window->Component<QWidget>("Pan_mV_Controllbar_down")->size(), QSize(430, 90));
    // The same 430 pixels as the minimum width of Pan_ChapEdits.
    EXPECT_GE(window->ChapEditsSplitterLeft(), 430);
}

// The width the window gains goes to the field panel only up to what it asks for, the rest to
// the chapter trees (the trees stayed near 555 pixels at 1280 before).
TEST_F(MainWindowTest, ChapterTreesTakeTheWidthTheWindowGains)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSplitter *split = window->Pages().ChapEdits.Spl_ChapEdits;
    // Pane 0 holds the chapter trees and pane 1 the field panel.
    const QList<int> before = split->sizes();
    window->resize(1280, 900);
    // From the usual 990 pixels the window gains 290, and at least 200 of them must reach the
    // trees. The wait is needed because the splitter gets its new width through later layout
    // events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return split->sizes().at(0) >= before.at(0) + 200; }, 5000))
        << before.at(0) << " -> " << split->sizes().at(0);
    // The panel may keep a width that was already above its size hint, but may not grow beyond the
    // hint.
    EXPECT_LE(split->sizes().at(1), qMax(before.at(1), split->widget(1)->sizeHint().width()));
    EXPECT_GT(split->sizes().at(0), split->sizes().at(1));
}

TEST_F(MainWindowTest, StoredMaximisedStateTakesEffectAtFirstShowingOnly)
{
    // A Tag of -1 asks for a maximised window. The first showing acts on it and sets Tag to 0, so
    // the second showing has nothing left to apply.
    window->Tag = -1;
    window->show();
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window->Tag, 0);
    window->hide();
    // Hiding keeps the window state, so it is cleared by hand; otherwise the last check would see
    // the old maximised flag.
    window->setWindowState(Qt::WindowNoState);
    window->show();
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindowTest, CloseAlwaysSavesAndStopsRelayout)
{
    window->show();
    window->resize(1100, 700);
    QApplication::processEvents();
    // Taken after the first resize has been processed, so that the count after closing can be
    // compared with a value known to move.
    const int before = g_resizes;
    EXPECT_GT(before, 0);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(window->Closing);
    // Nothing in this test changes a setting, yet closing saves exactly once.
    EXPECT_EQ(g_saves, 1);
    window->resize(1200, 800);
    QApplication::processEvents();
    EXPECT_EQ(g_resizes, before);
}

TEST_F(MainWindowTest, FontNameReachesEveryControl)
{
    SetFontName(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(window->font().family(), "DejaVu Sans");
    // Only the family changes: the window keeps its 12 pixels, and the sidebar button below keeps
    // its bold face.
    EXPECT_EQ(window->font().pixelSize(), 12);
    auto *side = window->Component<QWidget>("SpB_Sidebar_chapters");
    EXPECT_EQ(side->font().family(), "DejaVu Sans");
    EXPECT_TRUE(side->font().bold());
    SetFontName(QStringLiteral("Arial"));
    EXPECT_EQ(side->font().family(), "Arial");
}

TEST_F(MainWindowTest, DroppedFilesGoToTheLoaderUnchanged)
{
    // Neither sorted nor filtered: the path under /b stays ahead of the one under /a.
    window->FormDropFiles({"/b/2.xml", "/a/1.txt"});
    EXPECT_EQ(g_dropped, (QStringList{"/b/2.xml", "/a/1.txt"}));
}

TEST_F(MainWindowTest, DropTargetIsTheNamedControlUnderTheMouse)
{
    // A label stands for its field, an editor tab's tree is a target of its own, a disabled
    // control hands the drop to its parent.
    auto *holder = new QWidget(window.get());
    // The holder is raised over the window's own controls, so the points tested below hit its
    // children: label from x 0, field from 100, tree from 200 with a disabled field on its left
    // half, plain widget from 300.
    holder->setGeometry(0, 0, 400, 40);
    holder->raise();
    auto *edit = new QLineEdit(holder);
    edit->setGeometry(100, 0, 100, 40);
    ASSERT_TRUE(window->Components().Register(edit, QStringLiteral("LaE_Drop_Test"), TComponentKind::Edit));
    auto *label = new QLabel(QStringLiteral("Label"), holder);
    label->setGeometry(0, 0, 100, 40);
    label->setBuddy(edit);
    auto *tree = new QWidget(holder);
    tree->setGeometry(200, 0, 100, 40);
    tree->setProperty(TabTreeProperty, true);
    auto *off = new QLineEdit(tree);
    off->setGeometry(0, 0, 50, 40);
    off->setEnabled(false);
    auto *plain = new QWidget(holder);
    plain->setGeometry(300, 0, 100, 40);

    // x 150 hits the field itself and x 50 its label, which leads to the field through the buddy.
    // x 210 hits the disabled field and falls through to the tree, and x 260 hits the tree
    // directly. x 350 hits a widget with neither a registered name nor the tree property, so the
    // target stays empty.
    EXPECT_EQ(window->DropTargetAt({150, 20}).Name, QStringLiteral("LaE_Drop_Test"));
    EXPECT_EQ(window->DropTargetAt({50, 20}).Name, QStringLiteral("LaE_Drop_Test"));
    EXPECT_TRUE(window->DropTargetAt({210, 20}).TabTree);
    EXPECT_TRUE(window->DropTargetAt({260, 20}).TabTree);
    const TDropTarget none = window->DropTargetAt({350, 20});
    EXPECT_TRUE(none.Name.isEmpty());
    EXPECT_FALSE(none.TabTree);
}

TEST_F(MainWindowTest, EditorPageControlsAcceptOnlyTheirOwnTabDrags)
{
    auto *mk = window->Component<TPageControl>("PgC_ChapsMatroska");
    auto *ogg = window->Component<TPageControl>("PgC_ChapsOGG");
    auto *tree = window->Component<QObject>("VST_Settings");
    // A drag may start from the page control or from its tab bar, so both count as its own; a null
    // source is refused.
    EXPECT_TRUE(mk->AcceptsDragFrom(mk));
    EXPECT_TRUE(mk->AcceptsDragFrom(mk->tabBar()));
    EXPECT_FALSE(mk->AcceptsDragFrom(ogg));
    EXPECT_FALSE(mk->AcceptsDragFrom(ogg->tabBar()));
    EXPECT_FALSE(mk->AcceptsDragFrom(tree));
    EXPECT_FALSE(mk->AcceptsDragFrom(nullptr));
}

TEST_F(MainWindowTest, WindowOwnsThePreparedDialogs)
{
    EXPECT_EQ(ShellDialogs().OpD_mrv, window->Component<TFileDialog>("OpD_mrv"));
    ExecuteOpenDialog(odAllChapters, QString());
    // The second preparation must fully replace the first: the IFO filter alone is expected below,
    // with nothing left of the chapter filters.
    ExecuteOpenDialog(odIFO, QString());
    QFileDialog fd;
    TToolkitFileDialogRunner::Configure(fd, *ShellDialogs().OpD_mrv);
    EXPECT_EQ(fd.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(fd.nameFilters(), QStringList{"IFO (*.IFO)"});
    EXPECT_FALSE(fd.filter() & QDir::CaseSensitive);

    // With the warning off, Qt's own overwrite question must be off as well. The flag is global,
    // so it is set back at the end for the tests that follow.
    WarningOverrideFile = false;
    ExecuteSaveDialog(sdMatroskaChaps, QString(), "chapters.xml");
    QFileDialog sd;
    TToolkitFileDialogRunner::Configure(sd, *ShellDialogs().SvD_mrv);
    EXPECT_TRUE(sd.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(sd.defaultSuffix(), "xml");
    EXPECT_EQ(sd.acceptMode(), QFileDialog::AcceptSave);
    WarningOverrideFile = true;
}

// The dialog's file list with the filter flags the runner sets shows capital disc files
// for lower-case patterns.
TEST(FileDialogListingTest, NameFiltersIgnoreCase)
{
    const QString dir = testsupport::makeTempDir("listing");
    testsupport::writeFile(dir + "/VTS_01_0.IFO", "x");
    testsupport::writeFile(dir + "/notes.txt", "x");
    QFileDialog fd;
    TFileDialog prepared(TFileDialogMode::Open);
    PrepareOpenDialog(prepared, odAllChapters);
    TToolkitFileDialogRunner::Configure(fd, prepared);

    QFileSystemModel model;
    model.setFilter(fd.filter());
    // Files that do not match are left out instead of greyed, so the rows counted below are
    // exactly the matches.
    model.setNameFilterDisables(false);
    model.setNameFilters({"vts_*.IFO", "*.xml"});
    // Set up before the root path, because the model reads the folder in the background and the
    // signal could otherwise be missed.
    QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
    const QModelIndex root = model.setRootPath(dir);
    ASSERT_TRUE(loaded.wait(60000));
    QStringList shown;
    for (int i = 0; i < model.rowCount(root); ++i)
        shown << model.fileName(model.index(i, 0, root));
    // "vts_*.IFO" finds VTS_01_0.IFO only when case is ignored; notes.txt matches neither pattern.
    EXPECT_EQ(shown, QStringList{"VTS_01_0.IFO"});
}

// Leaves a picture of the window in the test work folder (for looking at, not compared).
TEST_F(MainWindowTest, GrabsAPicture)
{
    window->show();
    // Waits until the window is on screen, so that the picture shows the finished layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QPixmap shot = window->grab();
    EXPECT_FALSE(shot.isNull());
    shot.save(QStringLiteral(MORVANE_TEST_WORK_DIR) + "/main_window.png");
}

} // namespace
