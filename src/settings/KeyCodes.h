#pragma once
// Key codes as the key-binding file stores them (the Windows virtual-key numbering, 16 bits,
// 0 = no key) and the modifier set of a key event, with the map to and from Qt's keys. The
// files were written on other platforms too, so the numbers must not follow Qt's own codes.
#include <Qt>
#include <QKeyCombination>
#include <QtGlobal>

// Modifier set of a key event. Key bindings count only Shift, Alt and Ctrl (bits 0 to 2);
// the captured menu shortcut also counts Meta; the rest is carried and ignored.
enum TShiftStateBit : int {
    ssShift = 0x0001,
    ssAlt = 0x0002,
    ssCtrl = 0x0004,
    ssLeft = 0x0008,
    ssRight = 0x0010,
    ssMiddle = 0x0020,
    ssMeta = 0x0040,
    ssCaps = 0x0080,
    ssNum = 0x0100,
    ssScroll = 0x0200
};
using TShiftState = int;

// The key codes the program names.
namespace vk {
constexpr quint16 Back = 8, Tab = 9, Clear = 12, Enter = 13, Shift = 16, Control = 17, Alt = 18,
                  Pause = 19, CapsLock = 20, Escape = 27, Space = 32, PageUp = 33, PageDown = 34,
                  End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Print = 44,
                  Insert = 45, Delete = 46, Help = 47, Digit0 = 48, LetterA = 65, LeftWin = 91,
                  RightWin = 92, Apps = 93, Numpad0 = 96, Multiply = 106, Add = 107,
                  Separator = 108, Subtract = 109, Decimal = 110, Divide = 111, F1 = 112, F24 = 135,
                  NumLock = 144, ScrollLock = 145,
                  // Punctuation keys, named after their caps on a German keyboard.
                  UDiaeresis = 186, Plus = 187, Comma = 188, Minus = 189, Period = 190,
                  NumberSign = 191, ODiaeresis = 192, SharpS = 219, Circumflex = 220, Acute = 221,
                  ADiaeresis = 222, Less = 226;
}

// Menu shortcut value of a binding: the key plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; a key
// above 255 gives 0 (no shortcut).
quint16 MenuShortcutValue(int key, TShiftState shift);
// The same with the whole modifier set: also 0x1000 for Meta (what the capture dialog reports).
quint16 CapturedShortcutValue(int key, TShiftState shift);

// Modifier set of Qt's modifiers (Shift, Ctrl, Alt, Meta; the keypad flag is not a modifier).
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers QtModifiersFromShiftState(TShiftState shift);

// Key code of a Qt key event. `modifiers` tells keypad keys and shifted punctuation apart;
// `scanCode` is the X keyboard keycode of the event (evdev + 8, as on xcb and Wayland) or 0:
// with it the top-row digits stay digits whatever the layout and Shift make of them. Without
// it the shifted top-row symbols are read as on a German keyboard. 0 when Qt's key has no code.
quint16 KeyCodeFromQt(int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode = 0);

// Qt's key for a key code (keypad codes carry the keypad flag), with the modifiers of `shift`;
// Qt::Key_unknown when Qt has no such key.
QKeyCombination QtKeyFromKeyCode(int key, TShiftState shift = 0);
// Qt's key combination of a menu shortcut value (0 gives Qt::Key_unknown).
QKeyCombination QtKeyFromMenuShortcut(quint16 value);
