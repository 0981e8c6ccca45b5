#pragma once
// Colours as the settings file keeps them: a 32-bit value $00BBGGRR (blue in the high byte,
// red in the low byte), written "$" + hex. A value with the high byte $80 names a system colour
// by its index in the low byte ($8000000F is the button face); the window side resolves those
// through the platform palette (see ui/ColorsUi.h).
#include <QString>
#include <QtGlobal>

using TColor = quint32;

constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clBlack = 0x00000000;

// Builds a colour from its red, green and blue parts.
constexpr TColor ColorFromRGB(int r, int g, int b)
{
    return TColor(quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16));
}
constexpr int ColorRed(TColor c) { return int(c & 0xFF); }
constexpr int ColorGreen(TColor c) { return int((c >> 8) & 0xFF); }
constexpr int ColorBlue(TColor c) { return int((c >> 16) & 0xFF); }

constexpr bool IsSystemColor(TColor c) { return (c & 0xFF000000u) == 0x80000000u; }
// Index of a system colour (15 for the button face); -1 for a plain colour.
constexpr int SystemColorIndex(TColor c) { return IsSystemColor(c) ? int(c & 0xFF) : -1; }

// Parses the settings form: "$8FBC8F", "$008FBC8F", "$8000000F", "0x..." or a decimal number
// (surrounding blanks ignored, hex case-insensitive). Gives false and leaves *color as it was
// when the text is none of these.
bool ColorFromText(const QString &text, TColor *color);
// The same, with a fallback for unreadable texts.
TColor ColorFromText(const QString &text, TColor fallback);
// "$" + upper-case hex: six digits for plain colours ("$8FBC8F"), eight for anything with a
// high byte ("$8000000F").
QString ColorToText(TColor color);
