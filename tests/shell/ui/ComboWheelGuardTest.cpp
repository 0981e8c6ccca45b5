// The mouse wheel over a combo box that has not the focus scrolls the page around it instead
// of changing the box (it once switched a setting while a page was scrolled).
#include "shell/ui/ControlServicesUi.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Turns the wheel one notch down over the middle of the widget; 120 is Qt's unit for one step.
// sendEvent returns after delivery, so callers can check the result at once.
void wheelDown(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(ComboWheelGuardTest, UnfocusedComboScrollsThePageFocusedComboChanges)
{
    QObject owner;
    InstallComboWheelGuard(&owner);
    QWidget window;
    auto *other = new QComboBox;
    auto *area = new QScrollArea;
    (new QVBoxLayout(&window))->addWidget(other);
    window.layout()->addWidget(area);
    auto *page = new QWidget;
    // Far taller than the 200 pixel window, so the scroll bar has a range to move in.
    page->setMinimumHeight(2000);
    auto *combo = new QComboBox(page);
    combo->addItems({"one", "two", "three"});
    combo->move(10, 10);
    area->setWidget(page);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Qt's default for a combo box is WheelFocus, where the wheel itself brings the focus;
    // StrongFocus leaves only Tab and click.
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
    other->setFocus();
    wheelDown(combo);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);

    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());
    // The focused box must use up the wheel step, so the page stays at this value.
    const int scrolled = area->verticalScrollBar()->value();
    wheelDown(combo);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);
}

TEST(ComboWheelGuardTest, GoesWithItsOwner)
{
    QComboBox combo;
    combo.addItems({"one", "two"});
    {
        // The owner dies before the box is shown, so the box keeps Qt's own policy and changes
        // under the wheel without being focused first.
        QObject owner;
        InstallComboWheelGuard(&owner);
    }
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    EXPECT_EQ(combo.focusPolicy(), Qt::WheelFocus);
    wheelDown(&combo);
    EXPECT_EQ(combo.currentIndex(), 1);
}
