// The XML guard against the platform's readers: whatever the guard lets through, the stream
// reader and the document parser meet no element of more attributes or deeper than the limits,
// read from bytes (in any encoding) or from a text. The first byte picks small limits, so that a
// way around them fits into a short input.
#include "base/XmlGuard.h"

#include <QDomDocument>
#include <QString>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

namespace {

void CheckReader(QXmlStreamReader &reader, const TXmlLimits &limits)
{
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (reader.attributes().size() > limits.Attributes || ++depth > limits.Depth)
                abort();
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
}

void CheckDocument(const QDomDocument &document, const TXmlLimits &limits)
{
    if (XmlElementDepth(document, limits.Depth) > limits.Depth)
        abort();
    // Every element, without recursion.
    QDomNode n = document.firstChild();
    while (!n.isNull()) {
        if (n.isElement() && n.attributes().count() > limits.Attributes)
            abort();
        if (!n.firstChild().isNull()) {
            n = n.firstChild();
            continue;
        }
        while (!n.isNull() && n.nextSibling().isNull())
            n = n.parentNode();
        if (!n.isNull())
            n = n.nextSibling();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TXmlLimits limits;
    limits.Attributes = 1 + data[0] % 4;
    limits.Depth = 2 + (data[0] >> 2) % 8;
    limits.Nodes = 10000;
    const bool asText = data[0] & 0x80;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    QString error;
    if (asText) {
        const QString text = QString::fromUtf8(bytes);
        if (!CheckXmlShape(text, error, limits))
            return 0;
        QXmlStreamReader reader(text);
        CheckReader(reader, limits);
        QDomDocument document;
        if (document.setContent(text))
            CheckDocument(document, limits);
        return 0;
    }
    TXmlInput input;
    if (!OpenXml(bytes, input, error, limits) || !CheckXmlShape(input, error, limits))
        return 0;
    QXmlStreamReader reader;
    input.Feed(reader);
    CheckReader(reader, limits);
    QDomDocument document;
    if (input.SetContent(document, nullptr, nullptr, nullptr))
        CheckDocument(document, limits);
    return 0;
}
