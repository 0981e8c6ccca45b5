#pragma once
// The binary elements of chapters and tags XML (ChapterSegmentUID, ChapterProcessPrivate,
// ChapterProcessData, Binary) read as mkvmerge reads them: the format attribute names the form,
// base64 when it is missing or empty. The tree keeps every binary value as hex text, and the
// writers give it back with format="hex".
#include <QString>
#include <QStringView>

enum TXmlBinaryForm { xbfBase64, xbfHex, xbfAscii, xbfUnknown };

// The form a format attribute names (its letter case does not count); an element without the
// attribute gives an empty format.
TXmlBinaryForm XmlBinaryFormOf(QStringView format);

// Why a value cannot be read in its form.
enum TXmlBinaryFault { xbkNone, xbkNoBase64, xbkNoHexDigits, xbkOddHexDigits, xbkUnknownFormat };

// The bytes of text in form as hex text: for hex the digits as written (blanks and "0x" left
// out), else two lower-case digits a byte. xbkNone on success; otherwise hex is left empty and
// mkvmerge refuses the file for the same reason.
TXmlBinaryFault XmlBinaryToHex(QStringView text, TXmlBinaryForm form, QString &hex);

// The message for a refused value: the element, its line and why.
QString XmlBinaryFaultText(TXmlBinaryFault fault, QStringView element, qint64 line, QStringView format);
