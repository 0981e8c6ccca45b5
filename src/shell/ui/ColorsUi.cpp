/*
 * Converts between TColor and QColor, resolving system colours through the application's palette.
 */
#include "ColorsUi.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
// Any index without a case, 15 included, falls back to the button colour, so a lookup never fails.
QPalette::ColorRole systemRole(int index)
{
    switch (index) {
    case 5: return QPalette::Base;             // window background
    case 7: case 8: return QPalette::Text;     // menu and window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 16: return QPalette::Dark;            // button shadow
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;           // button highlight
    case 21: return QPalette::Shadow;
    case 22: return QPalette::Midlight;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return QPalette::Button;          // 15 button face and the rest
    }
}
} // namespace

QColor ToQColor(TColor color)
{
    // System colours carry an index instead of channels, so they are resolved first, from the
    // palette as it is at this call.
    if (IsSystemColor(color))
        return QGuiApplication::palette().color(QPalette::Active, systemRole(SystemColorIndex(color)));
    return QColor(ColorRed(color), ColorGreen(color), ColorBlue(color));
}

// Alpha is dropped, and a system colour that went through ToQColor comes back as plain RGB.
TColor FromQColor(const QColor &color)
{
    return ColorFromRGB(color.red(), color.green(), color.blue());
}
