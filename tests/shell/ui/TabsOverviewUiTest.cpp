// The tab overview's tree over the Matroska editor's page control of the real window.
#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "shell/EditorDispatch.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/TabManagement.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/TabsOverviewUi.h"

#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
QStringList g_closed;

struct ClosingMatroska : IMatroska
{
    // Closes the page as the editor does.
    void CloseMatroskaTab(int index, int count) override
    {
        g_closed << QStringLiteral("%1/%2").arg(index).arg(count);
        TPageControl *pc = Frm_mrv->Pages().ChapEdits.PgC_ChapsMatroska;
        delete pc->widget(index);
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
        FeatureFactories().Matroska = [] { return new ClosingMatroska; };
        window = std::make_unique<TFrm_mrv>();
        pc = window->Pages().ChapEdits.PgC_ChapsMatroska;
        for (const char *t : {"a.xml", "b.xml", "c.xml", "d.xml", "e.xml"})
            pc->addTab(new QWidget, QString::fromLatin1(t));
        pc->setCurrentIndex(2);
        ActiveEditor = mvMatroska;
        host = new QWidget;
        tree = new QTreeWidget(host);
        overview = new TTabsOverviewUi(tree, host);
        SetTabsOverviewView(overview);
    }
    void TearDown() override
    {
        delete host;
        FreeTabManagement();
        window.reset();
        FreeFeatureObjects();
        ResetSharedState();
        ResetFeatureFactories();
    }
    std::unique_ptr<TFrm_mrv> window;
    TPageControl *pc = nullptr;
    QWidget *host = nullptr;
    QTreeWidget *tree = nullptr;
    TTabsOverviewUi *overview = nullptr;
};
} // namespace

TEST_F(TabsOverviewUiTest, RowsFollowThePagesAndFocusShowsTheTab)
{
    UpdateTabManagement();
    ASSERT_TRUE(host->isVisible());
    EXPECT_EQ(host->windowTitle(), LangComponentText(840) + ": " + LangComponentText(12) + " " + LangComponentText(18));
    ASSERT_EQ(tree->topLevelItemCount(), 5);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "b.xml");
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));
    EXPECT_TRUE(tree->topLevelItem(2)->isSelected());
    tree->setCurrentItem(tree->topLevelItem(4));
    EXPECT_EQ(pc->currentIndex(), 4);
    EXPECT_TRUE(overview->CompareItem()->isVisible());
}

TEST_F(TabsOverviewUiTest, DeletingFromThePopupClosesTabsAndTheLastCloseEndsTheOverview)
{
    host->show();
    UpdateTabManagement();
    tree->clearSelection();
    tree->topLevelItem(0)->setSelected(true);
    tree->topLevelItem(3)->setSelected(true);
    overview->DeleteItem()->trigger();
    EXPECT_EQ(g_closed, (QStringList{"3/5", "0/4"}));
    EXPECT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "b.xml");
    EXPECT_TRUE(host->isVisible());

    tree->selectAll();
    overview->DeleteItem()->trigger();
    EXPECT_EQ(pc->count(), 0);
    EXPECT_FALSE(host->isVisible());
}

TEST_F(TabsOverviewUiTest, MiddleClickClosesRightClickOpensThePopup)
{
    UpdateTabManagement();
    host->resize(600, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    const QPoint row = tree->visualItemRect(tree->topLevelItem(1)).center();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, row);
    EXPECT_TRUE(overview->Popup()->isVisible());
    overview->Popup()->hide();
    QTest::mouseClick(tree->viewport(), Qt::MiddleButton, {}, row);
    EXPECT_FALSE(host->isVisible());
}
