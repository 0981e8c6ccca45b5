// The bars on the real window (offscreen): tooltips, highlight of the chosen button, captions
// that fit at the smallest window size, and the control services on real controls.
#include "base/Texts.h"
#include "shell/Bars.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/BarsUi.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Each test gets its own main window with real bars. The bars, the colours and the language are
// global state, so TearDown puts them back and no test sees what another one chose.
class BarsUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetFeatureFactories();
        // Set before the window is built: the check below expects XBarMain to exist as soon as the
        // window does.
        FeatureFactories().XBar = MakeBars;
        window = std::make_unique<TFrm_mrv>();
        ASSERT_NE(XBarMain, nullptr);
        // The colour checks compare with the XBarDefault constants, so the bars must start from
        // their reset colours.
        XBarMain->ResetColors();
    }
    void TearDown() override
    {
        // The window goes first, while the feature objects behind its controls still exist; the
        // factories are reset last.
        window.reset();
        FreeFeatureObjects();
        ResetSharedState();
        ResetFeatureFactories();
        SetLanguage("eng_def");
    }
    QColor holderColor(const QString &button) const
    {
        // The highlight is the window colour of the panel that holds the button: for
        // SpB_Sidebar_database that is Pan_SpB_Sidebar_database.
        return window->Component<TPanel>("Pan_" + button)->palette().color(QPalette::Window);
    }
    std::unique_ptr<TFrm_mrv> window;
};
} // namespace

TEST_F(BarsUiTest, EveryBarButtonHasATooltip)
{
    int buttons = 0;
    for (const QString &name : window->Components().Names()) {
        // The cast gives null for a component of another type, which is then skipped like a button
        // outside the bars.
        auto *b = qobject_cast<TSpeedButton *>(window->Components().TryFind(name));
        if (!b || !(name.startsWith("SpB_Sidebar_") || name.startsWith("SpB_mV_") || name.startsWith("SpB_MT")
                    || name.startsWith("SpB_D2m")))
            continue;
        ++buttons;
        EXPECT_FALSE(b->toolTip().isEmpty()) << name.toStdString();
    }
    // Without this lower bound the test would pass even if a changed prefix left no button to
    // check.
    EXPECT_GT(buttons, 80);
}

TEST_F(BarsUiTest, ChosenSelectorButtonTakesTheBarColours)
{
    window->Pages().Sidebar.SpB_Sidebar_database->click();
    EXPECT_EQ(window->Pages().Area.PgC_mrv->currentIndex(), 1);
    EXPECT_EQ(holderColor("SpB_Sidebar_database"), ToQColor(XBarDefault::PanelSpBActive));
    EXPECT_EQ(window->Pages().Sidebar.SpB_Sidebar_database->palette().color(QPalette::ButtonText),
              ToQColor(XBarDefault::SpBFontActive));
    // One click changes two levels: the sidebar choice moves on, so the database panel falls back
    // to the idle colour, and the Blu-ray button of the disc bar is highlighted with its editor
    // active.
    window->Pages().Sidebar.SpB_Sidebar_Disk2mkv->click();
    EXPECT_EQ(holderColor("SpB_Sidebar_database"), ToQColor(XBarDefault::PanelSpB));
    EXPECT_EQ(holderColor("SpB_D2mkvBar_Bluray"), ToQColor(XBarDefault::PanelSpBActive));
    EXPECT_EQ(ActiveEditor, mvBD2mkv);
    // The OGG editor: its row of the control bar, its settings tab only.
    window->Pages().Sidebar.SpB_Sidebar_chapters->click();
    window->Pages().ChapEdits.SpB_mV_ChapEditsBa_OGG->click();
    const TChapEditsPageControls &c = window->Pages().ChapEdits;
    // This test does not show the window, so isVisible would be false throughout; isVisibleTo
    // tells what would be seen if the window were shown.
    EXPECT_TRUE(c.Pan_mV_Controllbar_AVCHD_OGG->isVisibleTo(window.get()));
    EXPECT_FALSE(c.Pan_mV_Controllbar_XML->isVisibleTo(window.get()));
    int visibleTabs = 0;
    for (int i = 0; i < c.PgC_ChapSettings->count(); ++i)
        visibleTabs += c.PgC_ChapSettings->isTabVisible(i) ? 1 : 0;
    EXPECT_EQ(visibleTabs, 1);
    EXPECT_EQ(c.PgC_ChapSettings->currentWidget(), c.TaS_ChapSet_OGG);
}

TEST_F(BarsUiTest, FileBarCaptionsFitAtSmallestSizeInBothLanguages)
{
    window->resize(window->minimumSize());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QList<QPair<const char *, int>> captions = {{"SpB_mV_FiBa_Open_Files", 347}, {"SpB_mV_FiBa_Open_DiskFolder", 344},
                                                      {"SpB_mV_FiBa_Files_save_as", 349}, {"SpB_mV_FiBa_Files_save", 350}};
    for (const char *language : {"eng_def", "ger_def"}) {
        SetLanguage(language);
        for (const auto &c : captions) {
            auto *b = window->Component<TSpeedButton>(c.first);
            // The unfitted text goes in first, so the line breaks checked below come from a refit
            // in this language and not from the previous round.
            b->setText(LangComponentText(c.second));
            // A width change refits the caption.
            b->resize(b->width() + 1, b->height());
        }
        // Lets pending layout work finish, so the widths measured next are the final ones.
        QApplication::processEvents();
        for (const auto &c : captions) {
            auto *b = window->Component<TSpeedButton>(c.first);
            const QFontMetrics fm(b->font());
            // Every line needs room for itself, the icon and 8 pixels more: a line of 60 with an
            // icon of 24 needs a button at least 92 wide.
            for (const QString &line : b->text().split('\n'))
                EXPECT_LE(fm.horizontalAdvance(line) + b->iconSize().width() + 8, b->width())
                    << language << " " << line.toStdString();
            // Fitting may only turn spaces into line breaks. Joined again, the lines must give the
            // whole text, so a shortened caption fails here.
            EXPECT_EQ(b->text().replace('\n', ' '), LangComponentText(c.second));
        }
    }
}

TEST_F(BarsUiTest, ControlServicesOnRealControls)
{
    // Disabled controls take the disabled colour; memos empty even without `clear`.
    QLineEdit edit("text");
    SetControlEnabled(&edit, false, true);
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(edit.palette().color(QPalette::Base), ToQColor(clBtnFace));
    SetControlEnabled(&edit, true, false);
    EXPECT_EQ(edit.palette().color(QPalette::Base), ToQColor(clWhite));
    QPlainTextEdit memo("log");
    SetControlEnabled(&memo, false, false);
    EXPECT_TRUE(memo.toPlainText().isEmpty());
    QCheckBox box;
    box.setChecked(true);
    SetControlEnabled(&box, false, false);
    EXPECT_FALSE(box.isChecked());

    QComboBox combo;
    FitComboDropDownWidth(&combo);
    // An empty list has no text to measure and still gets a width of 1, not 0.
    EXPECT_EQ(combo.view()->minimumWidth(), 1);
    combo.addItems(StandardFrameRates());
    FitComboDropDownWidth(&combo);
    EXPECT_EQ(combo.view()->minimumWidth(),
              QFontMetrics(window->font()).horizontalAdvance("24000/1001") + 8 + 24);

    EXPECT_EQ(FpsTextToIndex("25", &combo), 25.0L);
    EXPECT_EQ(combo.currentIndex(), 3);
    // 23.976 is not in the list, so no item is selected but the number is still returned. With
    // index -1 the text can only come from the edit line, so the box must be editable by then.
    EXPECT_NEAR(double(FpsTextToIndex("23.976", &combo)), 23.976, 1e-9);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "23.976");

    // The list is replaced, not extended: index 3 was valid above, so at least four frame rates
    // were in it, and now three entries remain.
    FillTargetTypeList(&combo, 4, nullptr);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentText(), "PART");
}
