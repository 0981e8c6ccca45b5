#include "shell/StatusBar.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/StatusBarUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

bool uniform(const QImage &img, const QColor &c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).rgb() != c.rgb())
                return false;
    return true;
}

} // namespace

TEST(StatusBarUiTest, PanelIsDrawnOnTheStatusColour)
{
    ResetStatusColors();
    TStatusBarUi bar;
    bar.resize(400, 20);
    bar.show();
    SetStatusBar(&bar);

    struct Case
    {
        TColor *color;
        QColor rgb;
    };
    const Case cases[] = {
        {&StatusColorOK, QColor(0x8F, 0xBC, 0x8F)},
        {&StatusColorHelp, QColor(0x87, 0xCE, 0xFA)},
        {&StatusColorWarning, QColor(0xEE, 0xE8, 0xAA)},
        {&StatusColorError, QColor(0xFF, 0x7F, 0x50)},
        {&StatusColorDefault, QApplication::palette().color(QPalette::Active, QPalette::Button)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ToQColor(*c.color).rgb(), c.rgb.rgb());
        SetStatusText(*c.color, QStringLiteral("Status text"));
        EXPECT_EQ(bar.panel()->text(), QStringLiteral("Status text"));
        const QImage img = bar.panel()->grab().toImage();
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.pixelColor(1, 1).rgb(), c.rgb.rgb());
        EXPECT_FALSE(uniform(img, c.rgb)); // the text is drawn

        SetStatusText(*c.color, QString());
        EXPECT_TRUE(uniform(bar.panel()->grab().toImage(), c.rgb));
    }
    SetStatusBar(nullptr);
}

TEST(StatusBarUiTest, QColorRoundTrip)
{
    EXPECT_EQ(FromQColor(QColor(0x87, 0xCE, 0xFA)), 0xFACE87u);
    EXPECT_EQ(FromQColor(ToQColor(0x507FFF)), 0x507FFFu);
}

// What may happen only after the user was told waits for the window to draw the word: not while
// the bar is hidden, not for another text, and once the word is drawn (within a longer text), once.
TEST(StatusBarUiTest, AStepWaitsUntilItsWordIsDrawn)
{
    TStatusBarUi bar;
    bar.resize(600, 20);
    SetStatusBar(&bar);
    const QString word = QStringLiteral("Serves this run only.");
    int runs = 0;
    SetStatusText(StatusColorError, word);
    AfterStatusWordDrawn(word, [&runs] { ++runs; });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0); // hidden: nothing drawn

    SetStatusText(StatusColorError, QStringLiteral("Another text"));
    bar.show();
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);

    SetStatusText(StatusColorError, word + QStringLiteral(" And more."));
    for (int round = 0; round < 100 && runs == 0; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(runs, 1);
    SetStatusText(StatusColorError, word);
    bar.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    // A word said while the window shows is drawn at once, before its step is known (an answer
    // that came late): the step still runs, without another word.
    SetStatusText(StatusColorError, word);
    AfterStatusWordDrawn(word, [&runs] { ++runs; });
    for (int round = 0; round < 100 && runs == 1; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(runs, 2);
    SetStatusText(StatusColorDefault, QString());
    SetStatusBar(nullptr);
}
