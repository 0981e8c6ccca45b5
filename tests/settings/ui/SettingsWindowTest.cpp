// The settings with the real main window: the stored window, recent files and editor at start,
// the whole file at close.
#include "common/TestSupport.h"
#include "settings/Settings.h"
#include "settings/ui/SettingsWindowUi.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Starts the real main window on a settings file written beforehand and checks both directions:
// the stored size, page and recent file reach the widgets, and closing the window writes the file
// again. RecordingLoader takes the place of the load system and keeps the names it is handed, so a
// triggered recent-file item shows what it passed on. The config folder, the factories and the
// file are set up before the window is constructed, and the shared state is reset only after the
// window is gone.
struct RecordingLoader : ILoadSystem
{
    QStringList loaded, tags;
    void LoadSingleFile(const QString &file) override { loaded += file; }
    void LoadSingleTagsFile(const QString &file) override { tags += file; }
};

TEST(SettingsWindowTest, StoredStateReachesTheWindowAndCloseWritesTheFile)
{
    const QString folder = testsupport::makeTempDir("settingswindow");
    ConfigFolder = folder;
    ResetFeatureFactories();
    InstallSettingsFeature(FeatureFactories(), MakeSettingsWindow);
    RecordingLoader *loader = nullptr;
    // Runs only when something asks for a load system, so loader stays null until then; the
    // ASSERT_NE below guards the access to it.
    FeatureFactories().LoadSystem = [&loader] { return loader = new RecordingLoader; };
    BaseObject = TMorvane::Create(testsupport::makeTempDir("program"));
    const QString existing = folder + "/a.txt";
    testsupport::writeFile(existing, "CHAPTER01=00:00:00.000\n");
    testsupport::writeFile(folder + "/Morvane.ini",
                           ("[Morvane]\nwsNormal=0\nFrmHeight=700\nFrmWidht=1000\nFrmLeft=30\nFrmTop=40\n"
                            "LastEditor=mvDatabase\n[RecentFiles]\nfile0=" + existing + "\n").toUtf8());

    auto window = std::make_unique<TFrm_mrv>();
    EXPECT_EQ(window->Tag, -1);
    EXPECT_EQ(window->size(), QSize(1000, 700));
    EXPECT_EQ(window->Component<TPageControl>("PgC_mrv")->currentIndex(), 1);
    auto *item0 = window->Component<QAction>("Mit_mrv_Editors_OpenFileRecent0");
    auto *item1 = window->Component<QAction>("Mit_mrv_Editors_OpenFileRecent1");
    EXPECT_EQ(item0->text(), existing);
    EXPECT_TRUE(item0->isVisible());
    EXPECT_FALSE(item1->isVisible());
    // The recent files load into the four chapter editors and the tags editor.
    const TMorvanes started = ActiveEditor;
    ActiveEditor = mvOGG;
    item0->trigger();
    // Back to the editor from the stored file, because the last check expects LastEditor to be
    // written as mvDatabase, not mvOGG.
    ActiveEditor = started;
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->loaded, QStringList({existing}));

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->Tag, 0);
    window->close();
    TIniDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(folder + "/Morvane.ini"));
    // The file written above had two sections, so 30 shows that closing writes all the settings
    // and not just those that were read.
    EXPECT_EQ(doc.Sections().size(), 30);
    EXPECT_EQ(doc.Value("RecentFiles", "file0"), existing);
    EXPECT_EQ(doc.Value("Morvane", "LastEditor"), QString("mvDatabase"));

    window.reset();
    FinalizeUnits();
    ResetSharedState();
    ResetFeatureFactories();
}

} // namespace
