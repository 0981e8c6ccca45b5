#include "base/XmlGuard.h"
#include "base/Texts.h"

#include <QDomDocument>
#include <QXmlStreamReader>

namespace {

bool CheckStream(QXmlStreamReader &xml, QString &errorText)
{
    errorText.clear();
    int depth = 0;
    qint64 nodes = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MaxXmlDepth) {
                errorText = OwnText(QStringLiteral("Elements nested deeper than %1 levels (line %2)"))
                                .arg(MaxXmlDepth)
                                .arg(xml.lineNumber());
                return false;
            }
            break;
        case QXmlStreamReader::EndElement: --depth; continue;
        case QXmlStreamReader::Invalid: return true; // the document parser gives the message
        case QXmlStreamReader::Characters:
            if (xml.isWhitespace())
                continue; // the document leaves these out
            break;
        default: break;
        }
        if (++nodes > MaxXmlNodes) {
            errorText = OwnText(QStringLiteral("More than %1 XML nodes (line %2)")).arg(MaxXmlNodes).arg(xml.lineNumber());
            return false;
        }
    }
    return true;
}

template <class Input> bool Parse(const Input &input, QDomDocument &document, QString &errorText)
{
    document = QDomDocument();
    if (!CheckXmlShape(input, errorText))
        return false;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(input, &message, &line, &column)) {
        errorText = OwnText(QStringLiteral("%1 (line %2, column %3)")).arg(message).arg(line).arg(column);
        document = QDomDocument();
        return false;
    }
    return true;
}

} // namespace

bool CheckXmlShape(const QByteArray &xml, QString &errorText)
{
    QXmlStreamReader reader(xml);
    return CheckStream(reader, errorText);
}

bool CheckXmlShape(const QString &xml, QString &errorText)
{
    QXmlStreamReader reader(xml);
    return CheckStream(reader, errorText);
}

bool ParseXmlDocument(const QByteArray &xml, QDomDocument &document, QString &errorText)
{
    return Parse(xml, document, errorText);
}

bool ParseXmlDocument(const QString &xml, QDomDocument &document, QString &errorText)
{
    return Parse(xml, document, errorText);
}

int XmlElementDepth(const QDomNode &node, int limit)
{
    int deepest = 0;
    int depth = 0;
    QDomNode n = node.firstChild();
    while (!n.isNull()) {
        if (n.isElement()) {
            deepest = qMax(deepest, depth + 1);
            if (deepest > limit)
                return deepest;
            const QDomNode child = n.firstChild();
            if (!child.isNull()) {
                ++depth;
                n = child;
                continue;
            }
        }
        // Next sibling, else up until an ancestor has one.
        while (!n.isNull() && n.nextSibling().isNull()) {
            n = n.parentNode();
            if (n == node)
                return deepest;
            --depth;
        }
        if (!n.isNull())
            n = n.nextSibling();
    }
    return deepest;
}
