#include "model/XmlBinaryValues.h"

#include "base/Texts.h"

#include <QByteArray>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// mkvmerge cuts blanks and tabs, not line breaks, off both ends of every binary value.
QStringView Stripped(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

int Base64Digit(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// mkvmerge's base64 reading, quirks included, so that a value means here what it means when
// muxed: groups of four digits (line breaks and blanks skipped, a short last group filled with
// zeros) each give three bytes, even a group of blanks alone; a "=" counts as padding wherever it
// stands, the group that holds one is the last one read, and the bytes lose one per "=" (at most
// two).
bool DecodeBase64(QStringView text, QByteArray &bytes)
{
    qsizetype pos = 0;
    int padding = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        int digits[4] = {0, 0, 0, 0};
        int count = 0;
        while (pos < n && count < 4) {
            const char16_t c = text[pos++].unicode();
            const int digit = Base64Digit(c);
            if (digit >= 0)
                digits[count++] = digit;
            else if (c == u'=')
                ++padding;
            else if (!IsBlank(c))
                return false;
        }
        bytes += char((digits[0] << 2) | (digits[1] >> 4));
        bytes += char((digits[1] << 4) | (digits[2] >> 2));
        bytes += char((digits[2] << 6) | digits[3]);
        if (padding > 0)
            break;
    }
    bytes.chop(qMin(padding, 2));
    return true;
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

TXmlBinaryForm XmlBinaryFormOf(QStringView format)
{
    if (format.isEmpty() || format.compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0)
        return xbfBase64;
    if (format.compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0)
        return xbfHex;
    if (format.compare(QLatin1String("ascii"), Qt::CaseInsensitive) == 0)
        return xbfAscii;
    return xbfUnknown;
}

TXmlBinaryFault XmlBinaryToHex(QStringView text, TXmlBinaryForm form, QString &hex)
{
    hex.clear();
    text = Stripped(text);
    switch (form) {
    case xbfHex: {
        // Blanks and every "0x" go, wherever they stand.
        QString digits;
        digits.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == u'0' && i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X'))
                ++i;
            else if (!IsBlank(c))
                digits += QChar(c);
        }
        for (const QChar c : std::as_const(digits))
            if (!IsHexDigit(c.unicode()))
                return xbkNoHexDigits;
        if (digits.size() % 2)
            return xbkOddHexDigits;
        hex = digits;
        return xbkNone;
    }
    case xbfAscii:
        hex = QString::fromLatin1(text.toUtf8().toHex());
        return xbkNone;
    case xbfBase64: {
        QByteArray bytes;
        if (!DecodeBase64(text, bytes))
            return xbkNoBase64;
        hex = QString::fromLatin1(bytes.toHex());
        return xbkNone;
    }
    case xbfUnknown: break;
    }
    return xbkUnknownFormat;
}

QString XmlBinaryFaultText(TXmlBinaryFault fault, QStringView element, qint64 line, QStringView format)
{
    QString text;
    switch (fault) {
    case xbkNone: return QString();
    case xbkNoBase64:
        text = OwnText(QStringLiteral("%1 in line %2 holds no base64 value (without a format attribute mkvmerge reads "
                                      "a binary element as base64)."));
        break;
    case xbkNoHexDigits:
        text = OwnText(QStringLiteral("%1 in line %2 holds characters other than hex digits, blanks and \"0x\"."));
        break;
    case xbkOddHexDigits: text = OwnText(QStringLiteral("%1 in line %2 holds an odd number of hex digits.")); break;
    case xbkUnknownFormat:
        text = OwnText(QStringLiteral("%1 in line %2 has the format \"%3\"; mkvmerge knows only base64, hex and ascii."));
        break;
    }
    const QString name = element.toString();
    const QString where = QString::number(line);
    return fault == xbkUnknownFormat ? text.arg(name, where, format.toString()) : text.arg(name, where);
}
