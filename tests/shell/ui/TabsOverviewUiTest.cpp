// The tab overview over the Matroska editor's page control of the real window, shown in a
// scripted side window.
#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "shell/EditorDispatch.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MorvaneBase.h"
#include "shell/TabManagement.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/TabsOverviewUi.h"

#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Each close as index/count in call order, the count being the one the caller passed in. It is
// shared by the whole file, so SetUp empties it before each test.
QStringList g_closed;

struct ClosingMatroska : IMatroska
{
    void ShowTab(const TTabFile &) override {}
    // Closes the page as the editor does.
    void CloseMatroskaTab(int index, int count) override
    {
        g_closed << QStringLiteral("%1/%2").arg(index).arg(count);
        // Deleting the page widget takes its tab out of the control at once, so the pages behind
        // it move down by one: after index 3 of five goes, the old index 4 is 3.
        delete Frm_mrv->Pages().ChapEdits.PgC_ChapsMatroska->widget(index);
    }
};

// The side window: its tree, the panel it shows, modal showing recorded.
struct ScriptedSide : IFrm_DFF
{
    QTreeView tree;
    TSidePanel panel = spDiscFiles;
    QString caption;
    int icon = -1;
    int shown = 0;
    bool open = false;
    // Empty until the overview registers its key action, which is why a test asserts it before
    // calling it.
    std::function<void(const QString &)> keys;
    void ShowPanel(TSidePanel p) override { panel = p; }
    TSidePanel VisiblePanel() const override { return panel; }
    void SetPanelIcon(int i) override { icon = i; }
    void SetCaption(const QString &c) override { caption = c; }
    void ShowModal() override
    {
        // Returns at once instead of blocking, so a test goes on while the window counts as open.
        // The tree is really shown, since visibility checks and mouse clicks need it.
        ++shown;
        open = true;
        tree.show();
    }
    void CloseWindow() override { open = false; }
    // In a const method the member is const too, while the interface wants a plain QObject
    // pointer.
    QObject *TabManagementTree() const override { return const_cast<QTreeView *>(&tree); }
    void SetPanelKeyAction(TSidePanel p, std::function<void(const QString &)> run) override
    {
        // Actions set for other panels are dropped, so they cannot replace the one the tests call.
        if (p == spTabManagement)
            keys = std::move(run);
    }
};

class TabsOverviewUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        g_closed.clear();
        ResetFeatureFactories();
        // The fakes must be in the factories before the window is built and before Features() is
        // asked for the side window.
        FeatureFactories().Matroska = [] { return new ClosingMatroska; };
        FeatureFactories().Frm_DFF = [] { return new ScriptedSide; };
        window = std::make_unique<TFrm_mrv>();
        // The cast holds only because the factory set above makes a ScriptedSide.
        side = static_cast<ScriptedSide *>(Features().Frm_DFF);
        pc = window->Pages().ChapEdits.PgC_ChapsMatroska;
        for (const char *t : {"a.xml", "b.xml", "c.xml", "d.xml", "e.xml"})
            pc->addTab(new QWidget, QString::fromLatin1(t));
        pc->setCurrentIndex(2);
        ActiveEditor = mvMatroska;
    }
    void TearDown() override
    {
        // The overview goes first, while the window and the page control it lists still exist.
        FreeTabManagement();
        window.reset();
        FreeFeatureObjects();
        ResetSharedState();
        ResetFeatureFactories();
    }
    // Needs a model with that row, so tests assert rows() before they read one.
    QString row(int i) const { return side->tree.model()->index(i, 0).data().toString(); }
    int rows() const { return side->tree.model() ? side->tree.model()->rowCount() : 0; }
    std::unique_ptr<TFrm_mrv> window;
    ScriptedSide *side = nullptr;
    TPageControl *pc = nullptr;
};

TTabsOverviewUi *overview(ScriptedSide *side) { return side->tree.findChild<TTabsOverviewUi *>(); }
} // namespace

TEST_F(TabsOverviewUiTest, OpensInTheSideWindowOnTheCurrentTab)
{
    window->Controls().Mit_mrv_Editors_TabManagement->trigger();
    EXPECT_EQ(side->shown, 1);
    EXPECT_EQ(side->panel, spTabManagement);
    EXPECT_EQ(side->icon, 119);
    EXPECT_EQ(side->caption, LangComponentText(840) + ": " + LangComponentText(12) + " " + LangComponentText(18));
    ASSERT_EQ(rows(), 5);
    EXPECT_EQ(row(1), "b.xml");
    EXPECT_EQ(side->tree.currentIndex().row(), 2);
    // Choosing a row in the tree switches the editor's page, here from 2 to 4.
    side->tree.setCurrentIndex(side->tree.model()->index(4, 0));
    EXPECT_EQ(pc->currentIndex(), 4);
    ASSERT_NE(overview(side), nullptr);
    EXPECT_TRUE(overview(side)->CompareItem()->isVisible());

    // One tab: no overview.
    while (pc->count() > 1)
        delete pc->widget(0);
    // The first opening counted 1, so the counter starts again to show that one page opens
    // nothing.
    side->shown = 0;
    UpdateTabManagement();
    EXPECT_EQ(side->shown, 0);
}

TEST_F(TabsOverviewUiTest, DeletingByKeyClosesTabsAndTheLastCloseEndsTheOverview)
{
    UpdateTabManagement();
    QItemSelectionModel *sel = side->tree.selectionModel();
    sel->clearSelection();
    sel->select(side->tree.model()->index(0, 0), QItemSelectionModel::Select);
    sel->select(side->tree.model()->index(3, 0), QItemSelectionModel::Select);
    ASSERT_TRUE(side->keys);
    // Rows 0 and 3 are closed from the highest down. The other way round, closing a.xml first
    // would make index 3 mean e.xml instead of d.xml.
    side->keys("Delete Tab(s)");
    EXPECT_EQ(g_closed, (QStringList{"3/5", "0/4"}));
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(row(0), "b.xml");
    EXPECT_TRUE(side->open);

    // The menu item does the same for the three rows left, and with the last page gone the
    // overview ends itself.
    side->tree.selectAll();
    overview(side)->DeleteItem()->trigger();
    EXPECT_EQ(pc->count(), 0);
    EXPECT_FALSE(side->open);
}

TEST_F(TabsOverviewUiTest, MiddleClickClosesRightClickOpensThePopup)
{
    UpdateTabManagement();
    side->tree.resize(600, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&side->tree));
    const QPoint at = side->tree.visualRect(side->tree.model()->index(1, 0)).center();
    QTest::mouseClick(side->tree.viewport(), Qt::RightButton, {}, at);
    // Checked right after the click, which works only if the menu opens without blocking.
    EXPECT_TRUE(overview(side)->Popup()->isVisible());
    overview(side)->Popup()->hide();
    QTest::mouseClick(side->tree.viewport(), Qt::MiddleButton, {}, at);
    // Closing one page of five would leave the overview open, so this shows that the middle click
    // ends the side window itself.
    EXPECT_FALSE(side->open);
}
