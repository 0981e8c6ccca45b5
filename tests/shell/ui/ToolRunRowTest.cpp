// The status bar's row of a running tool: with a long file name its text is cut, and the busy
// bar and Stop stay inside the window; the bar moves in steps, not in Qt's endless busy
// animation; when the run ends the row goes.
#include "common/HeldToolRun.h"
#include "common/TestSupport.h"
#include "shell/ui/ToolRunRow.h"
#include "sources/tools/ToolRun.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

TEST(ToolRunRowTest, ALongFileNameLeavesTheBarAndStopInsideTheWindow)
{
    QMainWindow window;
    window.resize(640, 300);
    auto *bar = new QStatusBar;
    window.setStatusBar(bar);
    auto *row = new TToolRunRow(bar);
    window.show();
    const QString file = testsupport::makeTempDir(QStringLiteral("toolrun-row")) + QLatin1Char('/') + QString(180, QLatin1Char('n'))
                         + QStringLiteral(".mkv");
    THeldToolRun held(file);
    ASSERT_NE(held.Run(), nullptr);
    ASSERT_TRUE(testsupport::turnUntil([&] { return row->isVisible(); }));
    auto *stop = row->findChild<QPushButton *>(QStringLiteral("ToolRunStop"));
    auto *busy = row->findChild<QProgressBar *>();
    auto *text = row->findChild<QLabel *>(QStringLiteral("ToolRunText"));
    ASSERT_TRUE(stop && busy && text);
    // Across the window's width, once the status bar has laid the row out.
    const auto inside = [&window](const QWidget *w) {
        const int left = w->mapTo(&window, QPoint(0, 0)).x();
        return w->isVisible() && left >= 0 && left + w->width() <= window.width();
    };
    EXPECT_TRUE(testsupport::turnUntil([&] { return inside(stop) && inside(busy); }))
        << "Stop at " << stop->mapTo(&window, QPoint(0, 0)).x() << "+" << stop->width() << " in " << window.width();
    EXPECT_LT(text->text().size(), file.section(QLatin1Char('/'), -1).size());
    // Stepped, not Qt's busy animation (range 0 to 0) that repaints all the time.
    EXPECT_GT(busy->maximum(), busy->minimum());
    ASSERT_TRUE(held.Release());
    EXPECT_FALSE(row->isVisible());
}
