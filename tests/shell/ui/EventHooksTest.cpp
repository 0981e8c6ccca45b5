// The hook for events without a signal: a release counts over the enabled widget only, with its
// button and keys, and the hook goes with its widget.
#include "shell/ui/EventHooks.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

TEST(EventHooks, AReleaseOverTheEnabledWidgetReportsButtonAndKeys)
{
    auto label = std::make_unique<QLabel>(QStringLiteral("label"));
    label->resize(40, 20);
    QList<QPair<Qt::MouseButton, Qt::KeyboardModifiers>> seen;
    OnMouseRelease(label.get(), [&seen](Qt::MouseButton b, Qt::KeyboardModifiers keys) { seen.append({b, keys}); });
    QTest::mouseClick(label.get(), Qt::LeftButton);
    QTest::mouseClick(label.get(), Qt::MiddleButton, Qt::ControlModifier);
    QTest::mouseClick(label.get(), Qt::RightButton, {}, QPoint(100, 5)); // released outside
    label->setEnabled(false);
    QTest::mouseClick(label.get(), Qt::LeftButton);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].first, Qt::LeftButton);
    EXPECT_EQ(seen[0].second, Qt::NoModifier);
    EXPECT_EQ(seen[1].first, Qt::MiddleButton);
    EXPECT_EQ(seen[1].second, Qt::ControlModifier);

    // Other events of the type asked for only; the hook is a child of the widget.
    int shown = 0;
    OnEvent(label.get(), QEvent::Show, [&shown](QEvent *) { ++shown; });
    QEvent hide(QEvent::Hide), show(QEvent::Show);
    QApplication::sendEvent(label.get(), &hide);
    QApplication::sendEvent(label.get(), &show);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(label->children().size(), 2);
}
