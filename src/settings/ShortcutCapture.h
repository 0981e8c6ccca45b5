#pragma once
// What the shortcut capture dialog remembers of the keys it saw: the last key that went down
// (lone modifiers and lock keys do not count) and whether a key going up closes it.
#include "KeyCodes.h"

#include <QString>

struct TShortcutCapture
{
    QString ShortcutText;       // KeyComboToText of the captured key and modifiers
    quint16 ShortcutValue = 0;  // menu shortcut value of both, Meta counted
    int CapturedKey = 0;
    TShiftState CapturedShift = 0; // as the key event delivered it
    bool Captured = false;      // since the dialog was last shown

    // The dialog is shown: nothing captured yet (the fields keep the last capture).
    void Show() { Captured = false; }
    // A key went down; false when it is one of the ignored keys (Tab, Shift, Ctrl, Alt, Caps
    // Lock, the left Windows key) or has no code, which change nothing.
    bool KeyDown(int key, TShiftState shift);
    // A key went up: true when the dialog closes now.
    bool KeyUp() const { return Captured; }
};
