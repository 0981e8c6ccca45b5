#include "editors/ui/SplitChapsPanelUi.h"

#include "base/Texts.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/PageBuilder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

namespace {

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
        SetLanguage(QStringLiteral("eng_def"));
        ActiveFeatureTool = ftNone;
        TPageBuilder b(registry, &iml16, &iml32, &iml48);
        settings = b.PageControl(&host, QStringLiteral("PgC_ChapSettings"));
        b.Page(settings, QStringLiteral("TaS_ChapSet_Matroska"));
        b.Page(settings, QStringLiteral("TaS_ChapSet_OGG"));
        page = b.Page(settings, QStringLiteral("TaS_ChapSet_SplitChaps"));
        settings->setTabVisible(2, false);
        controls = BuildSplitChapsPage(b, page);
        panel = std::make_unique<TSplitChapsPanelUi>(controls, registry, [this] { return &editor; });
        host.show();
    }
    void TearDown() override { ActiveFeatureTool = ftNone; }

    QWidget host;
    TComponentRegistry registry;
    TImageList iml16{16}, iml32{32}, iml48{48};
    TPageControl *settings = nullptr;
    TTabSheet *page = nullptr;
    TSplitChapsControls controls;
    OneTabEditor editor;
    std::unique_ptr<TSplitChapsPanelUi> panel;
};

TEST_F(SplitChapsPanelUiTest, NamedControlsWithTheirDefaults)
{
    const QList<QPair<const char *, TComponentKind>> named = {
        {"ChB_SplitChaps_AllTabs", TComponentKind::CheckBox}, {"CoB_SplitChaps_Options", TComponentKind::ComboBox},
        {"SpE_SplitChaps_XChaps", TComponentKind::SpinEdit}, {"ChB_SplitChaps_Save", TComponentKind::CheckBox},
        {"ChB_SplitChaps_Load", TComponentKind::CheckBox}, {"SpE_SplitChaps_EditionNr", TComponentKind::SpinEdit},
        {"Lbl_SplitChaps_EditionNr", TComponentKind::Label}, {"VST_SplitChaps", TComponentKind::VirtualStringTree},
        {"SpE_SplitChaps_Start", TComponentKind::SpinEdit}, {"SpE_SplitChaps_End", TComponentKind::SpinEdit},
        {"SpB_SplitChaps_Add", TComponentKind::SpeedButton}, {"SpB_SplitChaps_Edit", TComponentKind::SpeedButton},
        {"SpB_SplitChaps_Del", TComponentKind::SpeedButton}, {"LaE_SplitChaps_NewName", TComponentKind::LabelledEdit},
        {"BiB_SplitChaps_Split", TComponentKind::BitButton}, {"BiB_SplitChaps_Split_Exit", TComponentKind::BitButton},
        {"BiB_SplitChaps_Exit", TComponentKind::BitButton}, {"Lbl_SplitOptions", TComponentKind::Label},
        {"Lbl_SplitChaps_List", TComponentKind::Label}, {"Lbl_SplitChaps_Start", TComponentKind::Label},
        {"Lbl_SplitChaps_End", TComponentKind::Label}, {"Lbl_SplitChaps_ActionRange", TComponentKind::Label}};
    for (const auto &[name, kind] : named) {
        QObject *o = registry.Find(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_TRUE(ObjectIsKind(o, kind)) << name;
    }
    EXPECT_EQ(controls.XChaps->minimum(), 2);
    EXPECT_EQ(controls.XChaps->value(), 5);
    EXPECT_EQ(controls.End->value(), 5);
    EXPECT_TRUE(controls.Load->isChecked());
    EXPECT_EQ(controls.Options->itemText(2), "Split by parts");
    EXPECT_FALSE(controls.XChaps->isHidden());
    EXPECT_TRUE(controls.List->isHidden());
}

TEST_F(SplitChapsPanelUiTest, ModesBoxesSpinsAndTheList)
{
    controls.Options->setCurrentIndex(1);
    EXPECT_TRUE(controls.XChaps->isHidden());
    EXPECT_FALSE(controls.List->isHidden());
    EXPECT_TRUE(controls.End->isHidden());
    EXPECT_TRUE(controls.List->isColumnHidden(1));
    EXPECT_EQ(controls.Start->minimum(), 2);
    controls.Options->setCurrentIndex(2);
    EXPECT_FALSE(controls.End->isHidden());
    EXPECT_FALSE(controls.List->isColumnHidden(1));
    EXPECT_EQ(controls.Start->minimum(), 1);

    controls.Load->setChecked(false);
    EXPECT_TRUE(controls.Save->isChecked());
    controls.Save->setChecked(false);
    EXPECT_TRUE(controls.Load->isChecked());

    controls.End->setValue(3);
    controls.Start->setValue(6);
    EXPECT_EQ(controls.End->value(), 6);
    controls.End->setValue(4);
    EXPECT_EQ(controls.Start->value(), 4);

    controls.Start->setValue(2);
    controls.End->setValue(0);
    QTest::mouseClick(controls.Add, Qt::LeftButton);
    controls.Start->setValue(5);
    controls.End->setValue(7);
    QTest::mouseClick(controls.Add, Qt::LeftButton);
    ASSERT_EQ(controls.List->model()->rowCount(), 2);
    EXPECT_EQ(controls.List->currentIndex().row(), 1);
    EXPECT_EQ(controls.List->model()->index(1, 1).data().toString(), "7");
    QTest::mouseClick(controls.Del, Qt::RightButton);
    EXPECT_EQ(controls.List->model()->rowCount(), 0);
}

TEST_F(SplitChapsPanelUiTest, OpensAsTheEditorsToolAndClosesBackToItsSettings)
{
    panel->Toggle();
    EXPECT_EQ(ActiveFeatureTool, ftSplitChaps);
    EXPECT_TRUE(settings->isTabVisible(2));
    EXPECT_EQ(settings->currentWidget(), page);
    EXPECT_EQ(settings->tabText(2), "Split chapters: OGG/OGM");
    EXPECT_TRUE(controls.EditionNr->isHidden());
    controls.Exit->click();
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    EXPECT_FALSE(settings->isTabVisible(2));
    EXPECT_EQ(settings->currentWidget()->objectName(), "TaS_ChapSet_OGG");
}

} // namespace
