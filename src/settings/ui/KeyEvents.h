#pragma once
// Qt key events to and from the key codes and modifier sets of the key bindings.
#include "settings/KeyCodes.h"

#include <QKeySequence>

class QKeyEvent;

// Stored key code of a key event (0 when it has none).
quint16 KeyCodeOfEvent(const QKeyEvent &event);
// Modifier set of a key event (Shift, Ctrl, Alt, Meta).
TShiftState ShiftStateOfEvent(const QKeyEvent &event);
// Shortcut of a menu item or action for a menu shortcut value (empty for 0).
QKeySequence KeySequenceOfShortcut(quint16 menuShortcutValue);
