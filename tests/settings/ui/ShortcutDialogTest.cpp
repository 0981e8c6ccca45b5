// The shortcut capture dialog with key events while it runs modally: Esc and Enter are
// captured, a lone modifier keeps it open, the first release after a capture closes it.
#include "settings/ui/ShortcutDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TKeyStep
{
    QEvent::Type Type;
    int Key;
    Qt::KeyboardModifiers Modifiers;
};

// Shows the dialog modally and sends the steps to it; reports whether it was still open after
// the steps (and closes it then).
bool runDialog(TFrm_Shortcut &d, const QList<TKeyStep> &steps)
{
    bool stillOpen = false;
    QTimer::singleShot(0, &d, [&] {
        for (const TKeyStep &s : steps) {
            QKeyEvent e(s.Type, s.Key, s.Modifiers);
            QApplication::sendEvent(&d, &e);
        }
        stillOpen = d.isVisible();
        if (stillOpen)
            d.reject();
    });
    d.ShowModal();
    return stillOpen;
}

} // namespace

TEST(ShortcutDialog, CapturesOnKeyDownAndClosesOnKeyUp)
{
    TFrm_Shortcut d;
    EXPECT_EQ(d.objectName(), "Frm_Shortcut");
    EXPECT_EQ(d.Lbl_Shortcut->objectName(), "Lbl_Shortcut");
    EXPECT_EQ(d.size(), QSize(258, 52));
    const auto P = QEvent::KeyPress, R = QEvent::KeyRelease;

    // Esc does not cancel: it is the captured key.
    EXPECT_FALSE(runDialog(d, {{P, Qt::Key_Escape, {}}, {R, Qt::Key_Escape, {}}}));
    EXPECT_TRUE(d.Captured());
    EXPECT_EQ(d.CapturedKey(), 27);
    EXPECT_EQ(d.ShortcutText(), "Escape");

    // Ctrl alone, Tab and Caps Lock keep it open and capture nothing.
    EXPECT_TRUE(runDialog(d, {{P, Qt::Key_Control, Qt::ControlModifier}, {R, Qt::Key_Control, {}},
                              {P, Qt::Key_Tab, {}}, {R, Qt::Key_Tab, {}}, {P, Qt::Key_CapsLock, {}}}));
    EXPECT_FALSE(d.Captured());
    EXPECT_EQ(d.CapturedKey(), 27); // the last capture's fields stay

    // Ctrl held, K pressed, Ctrl released first: Ctrl+K, closed at the release of Ctrl.
    EXPECT_FALSE(runDialog(d, {{P, Qt::Key_Control, Qt::ControlModifier},
                               {P, Qt::Key_K, Qt::ControlModifier},
                               {R, Qt::Key_Control, Qt::ControlModifier}}));
    EXPECT_TRUE(d.Captured());
    EXPECT_EQ(d.CapturedKey(), 75);
    EXPECT_EQ(d.ShortcutText(), "Ctrl + K");
    EXPECT_EQ(d.ShortcutValue(), 0x4000 + 75);

    // Enter is captured too, with every modifier held.
    EXPECT_FALSE(runDialog(d, {{P, Qt::Key_Return, Qt::ShiftModifier | Qt::AltModifier},
                               {R, Qt::Key_Return, Qt::ShiftModifier | Qt::AltModifier}}));
    EXPECT_EQ(d.ShortcutText(), "Shift + Alt + Enter");
}
