// The XML guard against the platform's readers: whatever the guard lets through, the stream
// reader and the document parser meet no element of more attributes or deeper than the limits,
// and entities and defaults add no more text than the expansion bound (the stream reader's
// tokens no more characters than they take of the input; the document no more than the input
// holds); the stream reader gives the elements no more defaults than their limit, and no text
// between two tags of elements nor attribute value longer than the text limit; read from bytes
// (in any encoding) or from a text. A file the pass refuses for its nodes the shape check
// refuses too. The first byte picks small limits, so that a way around them fits into a short
// input; the bound does not grow with the input.
// The guard decodes the bytes itself: where the stream reader reads the bytes as they stand to
// their end, it reads the guard's UTF-8 token for token alike, at the same lines and columns.
// What the guard lets through holds no character XML forbids, and the readers it feeds read it
// as UTF-8 whatever its first bytes look like: token for token as a reader given its characters.
#include "base/XmlGuard.h"

#include <QDomDocument>
#include <QStringDecoder>
#include <QStringList>
#include <QString>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

namespace {

// Characters as the guard counts them: a pair of surrogates is one.
qint64 GuardCharacters(QStringView text)
{
    qint64 n = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        n -= text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
    return n;
}

// added: the most characters entities and defaults may add.
void CheckReader(QXmlStreamReader &reader, const TXmlLimits &limits, qint64 added)
{
    int depth = 0;
    qint64 taken = 0; // of the input, up to the last token
    qint64 defaults = 0;
    qint64 run = 0; // characters since the last tag of an element
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        qint64 seen = 0;
        if (token == QXmlStreamReader::StartElement) {
            if (reader.attributes().size() > limits.Attributes || ++depth > limits.Depth)
                abort();
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                seen += attribute.value().size();
                defaults += attribute.isDefault();
                if (GuardCharacters(attribute.value()) > limits.TextLength)
                    abort();
            }
            if (defaults > limits.Defaults)
                abort();
            run = 0;
        } else if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::DTD) {
            depth -= token == QXmlStreamReader::EndElement;
            run = 0;
        } else if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::Comment) {
            seen = token == QXmlStreamReader::Characters ? reader.text().size() : 0;
            run += GuardCharacters(reader.text());
        } else if (token == QXmlStreamReader::ProcessingInstruction) {
            run += GuardCharacters(reader.processingInstructionTarget()) + GuardCharacters(reader.processingInstructionData());
        }
        if (run > limits.TextLength)
            abort();
        // What a token gives beyond the characters it took came from entities and defaults.
        added -= qMax<qint64>(0, seen - (reader.characterOffset() - taken));
        taken = reader.characterOffset();
        if (added < 0)
            abort();
    }
}

// Every token of the reader with what it holds and where.
QStringList Tokens(QXmlStreamReader &reader)
{
    QStringList tokens;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        QString token = QStringLiteral("%1 %2:%3 %4[%5]")
                            .arg(int(type))
                            .arg(reader.lineNumber())
                            .arg(reader.columnNumber())
                            .arg(reader.name(), reader.text());
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            token += QStringLiteral(" %1=%2").arg(attribute.qualifiedName(), attribute.value());
        tokens << token;
    }
    if (reader.hasError())
        tokens << reader.errorString();
    return tokens;
}

// text: the most characters of texts, comments and attribute values the document may hold.
void CheckDocument(const QDomDocument &document, const TXmlLimits &limits, qint64 text)
{
    if (XmlElementDepth(document, limits.Depth) > limits.Depth)
        abort();
    // Every element, without recursion.
    QDomNode n = document.firstChild();
    while (!n.isNull()) {
        if (n.isElement() && n.attributes().count() > limits.Attributes)
            abort();
        if (n.isCharacterData())
            text -= n.toCharacterData().length();
        if (n.isElement()) {
            const QDomNamedNodeMap attributes = n.attributes();
            for (int i = 0; i < attributes.count(); ++i)
                text -= attributes.item(i).nodeValue().size();
        }
        if (text < 0)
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

// Whether the stream reader reads the input to its end within the node limit, counted as the
// shape check counts: a file the pass refused for its nodes must not.
bool ReadWithinNodes(QXmlStreamReader &reader, const TXmlLimits &limits)
{
    reader.setNamespaceProcessing(false);
    qint64 nodes = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement || (token == QXmlStreamReader::Characters && reader.isWhitespace()))
            continue;
        nodes += 1 + (token == QXmlStreamReader::StartElement ? reader.attributes().size() : 0);
    }
    return !reader.hasError() && nodes <= limits.Nodes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TXmlLimits limits;
    limits.Attributes = 1 + data[0] % 4;
    limits.Depth = 2 + (data[0] >> 2) % 8;
    limits.Nodes = 16 << ((data[0] >> 2) & 3);
    limits.ExpansionPerCharacter = 0;
    limits.Expansion = 8 << ((data[0] >> 5) & 3);
    limits.Defaults = 2 + (data[0] >> 1) % 5;
    limits.TextLength = 16 << ((data[0] >> 3) & 3);
    const bool asText = data[0] & 0x80;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    QString error;
    if (asText) {
        const QString text = QString::fromUtf8(bytes);
        if (!CheckXmlShape(text, error, limits)) {
            QXmlStreamReader reader(text);
            if (error.contains(QLatin1String("XML nodes")) && ReadWithinNodes(reader, limits))
                abort();
            return 0;
        }
        const qint64 added = XmlExpansionBound(text.size(), limits);
        QXmlStreamReader reader(text);
        CheckReader(reader, limits, added);
        QDomDocument document;
        if (document.setContent(text))
            CheckDocument(document, limits, text.size() + added);
        return 0;
    }
    TXmlInput input;
    if (!OpenXml(bytes, input, error, limits)) {
        if (error.contains(QLatin1String("XML nodes"))) {
            QXmlStreamReader reader;
            input.Feed(reader);
            if (ReadWithinNodes(reader, limits))
                abort();
        }
        return 0;
    }
    // Nothing XML forbids goes on, and the readers are told the decoding.
    for (const char c : input.Utf8())
        if (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            abort();
    if (input.Utf8().contains("\xEF\xBF\xBE") || input.Utf8().contains("\xEF\xBF\xBF"))
        abort();
    // (Bytes that are no UTF-8 go on as they stand, for the readers to refuse.)
    if (input.Utf8().isValidUtf8()) {
        const QByteArrayView utf8 = input.Utf8();
        // (fromUtf8 would drop a second mark.)
        QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        const QString text = decode(utf8.startsWith("\xEF\xBB\xBF") ? utf8.sliced(3) : utf8);
        // A reader of characters skips a U+FEFF at the start as a mark; one of bytes skips only
        // the mark itself.
        QXmlStreamReader told;
        if (text.startsWith(QChar(0xFEFF)))
            told.addData(QByteArray("\xEF\xBB\xBF") + text.toUtf8());
        else
            told.addData(text);
        QXmlStreamReader fed;
        input.Feed(fed);
        if (Tokens(fed) != Tokens(told))
            abort();
    }
    if (!CheckXmlShape(input, error, limits))
        return 0;
    const qint64 added = XmlExpansionBound(input.Size(), limits);
    QXmlStreamReader reader;
    input.Feed(reader);
    CheckReader(reader, limits, added);
    {
        QXmlStreamReader direct(bytes);
        const QStringList own = Tokens(direct);
        if (!direct.hasError()) {
            QXmlStreamReader gated;
            input.Feed(gated);
            if (Tokens(gated) != own)
                abort();
        }
    }
    QDomDocument document;
    // Decoded, the input holds at most as many characters as bytes.
    if (input.SetContent(document, nullptr, nullptr, nullptr))
        CheckDocument(document, limits, input.Size() + added);
    return 0;
}
