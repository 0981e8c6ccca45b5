// Real key events reach the stored key codes, and global bindings become menu shortcuts.
#include "settings/HotKeys.h"
#include "settings/ui/KeyEvents.h"
#include "common/TestSupport.h"

#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Catches real Qt key presses and keeps their translated code and shift state for the test to
// read. The tests send presses through it row by row, then check on their own how stored bindings
// turn into menu shortcuts.
class KeyRecorder : public QWidget
{
public:
    quint16 code = 0;
    TShiftState shift = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        code = KeyCodeOfEvent(*event);
        shift = ShiftStateOfEvent(*event);
    }
};
} // namespace

TEST(KeyEvents, KeyPressesGiveTheStoredCodes)
{
    KeyRecorder w;
    w.show();
    struct Case { Qt::Key key; Qt::KeyboardModifiers mods; quint16 code; TShiftState shift; };
    // The keypad modifier picks the code but is not part of the shift state: 5 gives 53 on the
    // main row and 101 on the keypad, both with shift 0.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 65, 0},
        {Qt::Key_5, Qt::NoModifier, 53, 0},
        {Qt::Key_F12, Qt::ControlModifier, 123, ssCtrl},
        {Qt::Key_Return, Qt::NoModifier, 13, 0},
        {Qt::Key_Escape, Qt::ShiftModifier, 27, ssShift},
        {Qt::Key_Plus, Qt::NoModifier, 187, 0},
        {Qt::Key_5, Qt::KeypadModifier, 101, 0},
        {Qt::Key_Plus, Qt::KeypadModifier, 107, 0},
        {Qt::Key_Q, Qt::ShiftModifier | Qt::AltModifier, 81, ssShift | ssAlt},
    };
    for (const Case &c : cases) {
        // No row expects 0, so a press that never arrives cannot pass with the code of the row
        // before.
        w.code = 0;
        QTest::keyPress(&w, c.key, c.mods);
        EXPECT_EQ(w.code, c.code) << c.key;
        EXPECT_EQ(w.shift, c.shift) << c.key;
    }
}

TEST(KeyEvents, GlobalBindingsAsMenuShortcuts)
{
    THotKeys store(testsupport::makeTempDir() + QStringLiteral("/Hotkeys.mvh"));
    EXPECT_EQ(KeySequenceOfShortcut(store.GlobalHotkeyShortcut("Open Settings")), QKeySequence(Qt::ALT | Qt::Key_P));
    EXPECT_EQ(KeySequenceOfShortcut(store.GlobalHotkeyShortcut("Special Tools OK and Exit")),
              QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(KeySequenceOfShortcut(store.GlobalHotkeyShortcut("Multi Chapters")), QKeySequence(Qt::CTRL | Qt::Key_1));
    // A command without a shortcut must give an empty sequence, so that its menu entry shows none.
    EXPECT_TRUE(KeySequenceOfShortcut(store.GlobalHotkeyShortcut("Clear")).isEmpty());
}
