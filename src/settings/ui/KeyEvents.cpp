/*
 * Turns Qt key events into the program's key codes and modifier sets, and stored shortcut values
 * back into Qt sequences; outside xcb and Wayland the scan code is passed on as 0.
 */
#include "KeyEvents.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {
// Scan codes are X keyboard keycodes only on these platforms.
bool scanCodesAreXKeycodes()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}
} // namespace

quint16 KeyCodeOfEvent(const QKeyEvent &event)
{
    const quint32 scanCode = scanCodesAreXKeycodes() ? event.nativeScanCode() : 0;
    return KeyCodeFromQt(event.key(), event.modifiers(), scanCode);
}

TShiftState ShiftStateOfEvent(const QKeyEvent &event)
{
    return ShiftStateFromQt(event.modifiers());
}

QKeySequence KeySequenceOfShortcut(quint16 menuShortcutValue)
{
    const QKeyCombination combination = QtKeyFromMenuShortcut(menuShortcutValue);
    // A value without a Qt key gives an empty sequence.
    if (combination.key() == Qt::Key_unknown)
        return {};
    return QKeySequence(combination);
}
