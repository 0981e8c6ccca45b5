#pragma once
// How values are written in the settings file and read back: "1"/"0" Booleans, decimal
// numbers, comma lists and colours as the platform's identifier or "$" + eight hex digits.
#include "shell/Colors.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// "1" / "0".
QString SettingBoolText(bool value);
// A missing or empty value gives the default; otherwise true exactly when the first character
// is "1" (so "true" reads as false and "1x" as true).
bool SettingBoolFromText(const std::optional<QString> &text, bool fallback);

// Decimal numbers with an optional sign. Nothing for any other text, and for numbers outside
// the reader's range.
std::optional<qint32> SettingInt32FromText(const QString &text);
std::optional<qint64> SettingInt64FromText(const QString &text);

// Items of a comma list without blanks around them; empty items are dropped.
QStringList SettingListFromText(const QString &text);
QString SettingListText(const QStringList &items);

// The identifier of a colour that has one ("clBlack", "clBtnFace"), else "$" and eight
// upper-case hex digits ("$00507FFF").
QString SettingColorText(TColor color);
// An identifier (any letter case), "$" hex or a decimal number; nothing for any other text.
std::optional<TColor> SettingColorFromText(const QString &text);
// Identifier of a colour value, empty when it has none.
QString ColorIdentifier(TColor color);
