#pragma once
// Settings colours on screen: plain values map straight to QColor, system colours to the
// matching role of the application palette.
#include "shell/Colors.h"

#include <QColor>

QColor ToQColor(TColor color);
// Plain colour of a QColor (alpha dropped).
TColor FromQColor(const QColor &color);
