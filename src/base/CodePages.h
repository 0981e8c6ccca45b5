#pragma once
// Single-byte Windows code pages that Qt's own converter does not offer. Bytes below 0x80 are
// ASCII; the five bytes a code page leaves undefined map to the C1 control of the same value.
#include <QByteArray>
#include <QString>

enum class TCodePage { Cp1250, Cp1252 };

QString DecodeCodePage(const QByteArray &bytes, TCodePage codePage);
// Name as given by encoding guessers ("windows-1252", "CP1250", ...); false for other names.
bool CodePageFromName(const QString &name, TCodePage &codePage);
