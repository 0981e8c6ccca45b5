#pragma once
// The text of a key combination wherever the program shows a key binding.
#include "KeyCodes.h"

#include <QString>

// "Shift", "Ctrl" and "Alt" as held (in that order, Ctrl in the current language), then the
// key's name, joined by " + "; empty for key 0. Keys without a name show as "?" and the code.
QString KeyComboToText(int key, TShiftState shift);

// The key's name alone (no modifiers); empty for key 0.
QString KeyName(int key);
