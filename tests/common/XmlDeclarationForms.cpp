/*
 * Builds XML bytes that two readers may decode differently, and the messages expected when they
 * are refused. The declarations stay in ASCII while the document behind them is in the encoding
 * named last.
 */
#include "XmlDeclarationForms.h"

#include <QStringEncoder>

namespace testsupport {

QList<TTwoEncodingsForm> TwoEncodingsForms(const QByteArray &document)
{
    const auto in = [&document](const char *encoding) {
        QStringEncoder encode(encoding);
        return QByteArray(encode(QString::fromLatin1(document)));
    };
    return {
        {"UTF-8, then IBM037", "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"IBM037\"?>" + in("IBM037"), 1},
        {"in single quotes", "<?xml version='1.0' encoding='UTF-8' encoding='IBM037'?>" + in("IBM037"), 1},
        {"standalone after them", "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"IBM037\" standalone=\"yes\"?>" + in("IBM037"), 1},
        {"EBCDIC-CP-US", "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"EBCDIC-CP-US\"?>" + in("IBM037"), 1},
        {"IBM500", "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"IBM500\"?>" + in("IBM500"), 1},
        {"over three lines", "<?xml version=\"1.0\"\r\n encoding=\"UTF-8\"\n encoding=\"IBM037\"?>" + in("IBM037"), 3},
    };
}

QString DeclarationRefusedSays(int line)
{
    return QStringLiteral("The XML declaration in line %1 is not written as XML prescribes").arg(line);
}

QByteArray HiddenUtf16Document(const QByteArray &document)
{
    // Each byte of this first pass becomes a character of the second: "<" is 3C 00 here and 3C 00
    // 00 00 in the result. Only the outer pass writes a byte-order mark.
    const QByteArray inner = QStringEncoder(QStringConverter::Utf16LE)(QString::fromLatin1(document));
    return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(QString::fromLatin1(inner));
}

QString NulInLineOneSays()
{
    return QStringLiteral("Line 1 of the file holds the character U+0000, which XML does not allow; the file is not read.");
}

} // namespace testsupport
