#include "ShortcutCapture.h"

#include "KeyTexts.h"

bool TShortcutCapture::KeyDown(int key, TShiftState shift)
{
    switch (key) {
    case 0: // a key the binding codes do not know cannot be bound
    case vk::Tab:
    case vk::Shift:
    case vk::Control:
    case vk::Alt:
    case vk::CapsLock:
    case vk::LeftWin:
        return false;
    default:
        break;
    }
    // Esc and Enter are keys like any other here; a repeated key captures again.
    CapturedShift = shift;
    CapturedKey = key;
    ShortcutValue = CapturedShortcutValue(key, shift);
    ShortcutText = KeyComboToText(key, shift);
    Captured = true;
    return true;
}
