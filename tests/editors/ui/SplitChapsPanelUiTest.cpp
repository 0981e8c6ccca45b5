/*
 * Checks the split-chapters panel through its real widgets rather than through its internals. The
 * fixture builds the chapter edits page, places the split controls on one of its tabs and joins
 * both to a panel whose editor is a stub. The tests then change combo boxes, check boxes, spin
 * boxes and buttons, and read the outcome back from widget state, the list model and the global
 * ActiveFeatureTool.
 */
#include "editors/ui/SplitChapsPanelUi.h"

#include "base/Texts.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/PageBuilder.h"
#include "shell/ui/pages/ChapEditsPage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

namespace {

// Stands for an editor with one OGG tab that has no file and no chapters. Chapters handed to the
// Add methods are dropped, so these tests cover the panel's behaviour and not the result of a
// split.
class OneTabEditor : public ISplitEditor
{
public:
    TMorvanes Kind() const override { return mvOGG; }
    int TabCount() const override { return 1; }
    int CurrentTabIndex() const override { return 0; }
    bool TabHasFile(int) const override { return false; }
    QString TabFileName(int) const override { return {}; }
    const TMkChapters *TabChapters(int) const override { return nullptr; }
    std::unique_ptr<TSimpleChaps> TabSimpleChaps(int) const override { return nullptr; }
    void AddMatroskaTab(std::unique_ptr<TMkChapters>, const QString &) override {}
    void AddFlatTab(const TSimpleChaps &) override {}
    void FocusCurrentTree() override {}
};

class SplitChapsPanelUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare English captions such as "Split by parts", so the language is fixed
        // before the pages are built.
        SetLanguage(QStringLiteral("eng_def"));
        // This global outlives the fixture, so it is reset here and in TearDown to keep one test's
        // open tool out of the next.
        ActiveFeatureTool = ftNone;
        TPageBuilder b(registry, &iml16, &iml32, &iml48);
        chapEdits = BuildChapEditsPage(b, &host);
        settings = chapEdits.PgC_ChapSettings;
        page = chapEdits.TaS_ChapSet_SplitChaps;
        controls = BuildSplitChapsPage(b, page);
        panel = std::make_unique<TSplitChapsPanelUi>(controls, chapEdits, [this] { return &editor; });
        host.show();
    }
    void TearDown() override { ActiveFeatureTool = ftNone; }

    TTabSheet host;
    TComponentRegistry registry;
    TImageList iml16{16}, iml32{32}, iml48{48};
    TPageControl *settings = nullptr;
    TTabSheet *page = nullptr;
    TChapEditsPageControls chapEdits;
    TSplitChapsControls controls;
    OneTabEditor editor;
    // Declared last so that it is destroyed first, while the controls, editor and host it was
    // built with still exist.
    std::unique_ptr<TSplitChapsPanelUi> panel;
};

TEST_F(SplitChapsPanelUiTest, NamedControlsWithTheirDefaults)
{
    int count = 0;
    controls.ForEach([&](const QString &name, QObject *o) {
        // A failed ASSERT inside the lambda leaves only the lambda. That control is then not
        // counted, so the total below fails as well.
        ASSERT_NE(o, nullptr) << name.toStdString();
        TComponentKind kind;
        ASSERT_TRUE(registry.KindOf(name, kind)) << name.toStdString();
        EXPECT_TRUE(ObjectIsKind(o, kind)) << name.toStdString();
        ++count;
    });
    EXPECT_EQ(count, 22);
    EXPECT_EQ(controls.SpE_SplitChaps_XChaps->minimum(), 2);
    EXPECT_EQ(controls.SpE_SplitChaps_XChaps->value(), 5);
    EXPECT_EQ(controls.SpE_SplitChaps_End->value(), 5);
    EXPECT_TRUE(controls.ChB_SplitChaps_Load->isChecked());
    EXPECT_EQ(controls.CoB_SplitChaps_Options->itemText(2), "Split by parts");
    // isHidden() reads the widget's own hidden flag, so the result does not depend on whether the
    // tab around it is showing.
    EXPECT_FALSE(controls.SpE_SplitChaps_XChaps->isHidden());
    EXPECT_TRUE(controls.VST_SplitChaps->isHidden());
}

TEST_F(SplitChapsPanelUiTest, ModesBoxesSpinsAndTheList)
{
    // Index 1 takes a single number per row: the end box and column 1 disappear, and the start may
    // not go below 2. Index 2 takes ranges, which may start at 1.
    controls.CoB_SplitChaps_Options->setCurrentIndex(1);
    EXPECT_TRUE(controls.SpE_SplitChaps_XChaps->isHidden());
    EXPECT_FALSE(controls.VST_SplitChaps->isHidden());
    EXPECT_TRUE(controls.SpE_SplitChaps_End->isHidden());
    EXPECT_TRUE(controls.VST_SplitChaps->isColumnHidden(1));
    EXPECT_EQ(controls.SpE_SplitChaps_Start->minimum(), 2);
    controls.CoB_SplitChaps_Options->setCurrentIndex(2);
    EXPECT_FALSE(controls.SpE_SplitChaps_End->isHidden());
    EXPECT_FALSE(controls.VST_SplitChaps->isColumnHidden(1));
    EXPECT_EQ(controls.SpE_SplitChaps_Start->minimum(), 1);

    // At least one of Load and Save stays checked: clearing either leaves the other on.
    controls.ChB_SplitChaps_Load->setChecked(false);
    EXPECT_TRUE(controls.ChB_SplitChaps_Save->isChecked());
    controls.ChB_SplitChaps_Save->setChecked(false);
    EXPECT_TRUE(controls.ChB_SplitChaps_Load->isChecked());

    // The box edited last wins. Raising the start to 6 pushes the end from 3 to 6, then lowering
    // the end to 4 pulls the start down to 4.
    controls.SpE_SplitChaps_End->setValue(3);
    controls.SpE_SplitChaps_Start->setValue(6);
    EXPECT_EQ(controls.SpE_SplitChaps_End->value(), 6);
    controls.SpE_SplitChaps_End->setValue(4);
    EXPECT_EQ(controls.SpE_SplitChaps_Start->value(), 4);

    controls.SpE_SplitChaps_Start->setValue(2);
    controls.SpE_SplitChaps_End->setValue(0);
    QTest::mouseClick(controls.SpB_SplitChaps_Add, Qt::LeftButton);
    controls.SpE_SplitChaps_Start->setValue(5);
    controls.SpE_SplitChaps_End->setValue(7);
    QTest::mouseClick(controls.SpB_SplitChaps_Add, Qt::LeftButton);
    ASSERT_EQ(controls.VST_SplitChaps->model()->rowCount(), 2);
    // A newly added row becomes the current one.
    EXPECT_EQ(controls.VST_SplitChaps->currentIndex().row(), 1);
    EXPECT_EQ(controls.VST_SplitChaps->model()->index(1, 1).data().toString(), "7");
    // A right click on the delete button empties the whole list, not just the current row.
    QTest::mouseClick(controls.SpB_SplitChaps_Del, Qt::RightButton);
    EXPECT_EQ(controls.VST_SplitChaps->model()->rowCount(), 0);
}

TEST_F(SplitChapsPanelUiTest, OpensAsTheEditorsToolAndClosesBackToItsSettings)
{
    panel->Toggle();
    EXPECT_EQ(ActiveFeatureTool, ftSplitChaps);
    EXPECT_TRUE(settings->isTabVisible(settings->indexOf(page)));
    EXPECT_EQ(settings->currentWidget(), page);
    EXPECT_EQ(settings->tabText(settings->indexOf(page)), "Split chapters: OGG/OGM");
    // The edition number is not offered when the editor's kind is mvOGG.
    EXPECT_TRUE(controls.SpE_SplitChaps_EditionNr->isHidden());
    controls.BiB_SplitChaps_Exit->click();
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    EXPECT_FALSE(settings->isTabVisible(settings->indexOf(page)));
    // Closing must select the OGG settings tab again, matching the editor's kind, as the split tab
    // is hidden once more.
    EXPECT_EQ(settings->currentWidget(), chapEdits.TaS_ChapSet_OGG);
}

} // namespace
