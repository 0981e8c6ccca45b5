#include "base/XmlGuard.h"

#include "base/Texts.h"

#include <QDomDocument>
#include <QStringConverter>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <optional>
#include <type_traits>

namespace {

// Finds the start tags that carry too many attributes without parsing anything else: comments,
// CDATA, instructions and the document type are skipped whole, attribute values by their quotes.
// Where the markup is not what XML allows it looks for the next "<" and goes on.
template <class View>
class TAttributeScan
{
public:
    explicit TAttributeScan(View text) : m_d(text), m_n(text.size()) {}

    // Offset of the "<" of the first element with more than limit attributes, -1 when none.
    qsizetype FirstCrowded(int limit) const
    {
        qsizetype pos = 0;
        for (;;) {
            const qsizetype lt = Find("<", pos);
            if (lt < 0 || lt + 1 >= m_n)
                return -1;
            qsizetype i = lt + 1;
            const char16_t c = U(i);
            if (c == u'!') {
                i = SkipDeclaration(lt);
            } else if (c == u'?') {
                i = Find("?>", i);
                if (i >= 0)
                    i += 2;
            } else if (c != u'/') {
                int count = 0;
                i = Attributes(i, count, limit);
                if (count > limit)
                    return lt;
            }
            if (i < 0)
                return -1;
            pos = i;
        }
    }

    // The line of offset, counted as the XML readers count: CR LF, CR and LF each end one.
    qint64 LineOf(qsizetype offset) const
    {
        qint64 line = 1;
        for (qsizetype i = 0; i < offset; ++i) {
            const char16_t c = U(i);
            if (c == u'\n' || (c == u'\r' && (i + 1 >= m_n || U(i + 1) != u'\n')))
                ++line;
        }
        return line;
    }

private:
    char16_t U(qsizetype i) const
    {
        if constexpr (std::is_same_v<View, QStringView>)
            return m_d[i].unicode();
        else
            return uchar(m_d[i]);
    }
    qsizetype Find(const char *text, qsizetype from) const
    {
        if constexpr (std::is_same_v<View, QStringView>)
            return m_d.indexOf(QLatin1StringView(text), from);
        else
            return m_d.indexOf(QByteArrayView(text), from);
    }
    qsizetype FindUnit(char16_t c, qsizetype from) const
    {
        if constexpr (std::is_same_v<View, QStringView>)
            return m_d.indexOf(QChar(c), from);
        else
            return m_d.indexOf(char(c), from);
    }
    bool StartsAt(qsizetype i, const char *text) const
    {
        for (; *text; ++text, ++i)
            if (i >= m_n || U(i) != char16_t(uchar(*text)))
                return false;
        return true;
    }
    bool IsBlank(qsizetype i) const
    {
        const char16_t c = U(i);
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    }
    bool IsTagEnd(qsizetype i) const
    {
        const char16_t c = U(i);
        return c == u'>' || c == u'/' || c == u'<';
    }
    qsizetype SkipBlanks(qsizetype i) const
    {
        while (i < m_n && IsBlank(i))
            ++i;
        return i;
    }

    // From the element's name on: past the last attribute read, with their number in count (it
    // stops one past limit).
    qsizetype Attributes(qsizetype i, int &count, int limit) const
    {
        while (i < m_n && !IsBlank(i) && !IsTagEnd(i))
            ++i;
        for (;;) {
            i = SkipBlanks(i);
            if (i >= m_n || IsTagEnd(i))
                return i;
            while (i < m_n && !IsBlank(i) && !IsTagEnd(i) && U(i) != u'=')
                ++i;
            i = SkipBlanks(i);
            if (i >= m_n || U(i) != u'=')
                return i;
            i = SkipBlanks(i + 1);
            if (i >= m_n || (U(i) != u'"' && U(i) != u'\''))
                return i;
            const qsizetype close = FindUnit(U(i), i + 1);
            if (close < 0)
                return -1;
            i = close + 1;
            if (++count > limit)
                return i;
        }
    }

    // Past a comment, a CDATA section or a declaration (the document type with its internal
    // subset, whose declarations hold quoted texts and comments); -1 when it never ends.
    qsizetype SkipDeclaration(qsizetype lt) const
    {
        const auto past = [this](qsizetype from, const char *end) {
            const qsizetype at = Find(end, from);
            return at < 0 ? -1 : at + qsizetype(qstrlen(end));
        };
        if (StartsAt(lt, "<!--"))
            return past(lt + 4, "-->");
        if (StartsAt(lt, "<![CDATA["))
            return past(lt + 9, "]]>");
        int brackets = 0;
        for (qsizetype i = lt + 2; i < m_n; ++i) {
            const char16_t c = U(i);
            if (c == u'"' || c == u'\'') {
                i = FindUnit(c, i + 1);
                if (i < 0)
                    return -1;
            } else if (c == u'<' && StartsAt(i, "<!--")) {
                i = past(i + 4, "-->");
                if (i < 0)
                    return -1;
                --i;
            } else if (c == u'[') {
                ++brackets;
            } else if (c == u']') {
                --brackets;
            } else if (c == u'>' && brackets <= 0) {
                return i + 1;
            }
        }
        return -1;
    }

    View m_d;
    qsizetype m_n;
};

template <class View> bool CheckAttributes(View xml, QString &errorText)
{
    const TAttributeScan<View> scan(xml);
    const qsizetype crowded = scan.FirstCrowded(MaxXmlAttributes);
    if (crowded < 0)
        return true;
    errorText = OwnText(QStringLiteral("The element in line %1 carries more than %2 attributes, more than any file of "
                                       "chapters or tags needs; the file is not read."))
                    .arg(scan.LineOf(crowded))
                    .arg(MaxXmlAttributes);
    return false;
}

bool CheckStream(QXmlStreamReader &xml, QString &errorText)
{
    errorText.clear();
    int depth = 0;
    qint64 nodes = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            nodes += xml.attributes().size();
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

bool CheckXmlAttributes(QByteArrayView xml, QString &errorText)
{
    errorText.clear();
    // Text in UTF-16 or UTF-32 is looked at in characters; every other encoding the readers take
    // writes markup as ASCII does.
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(xml, u'<');
    if (encoding && *encoding != QStringConverter::Utf8 && *encoding != QStringConverter::Latin1
        && *encoding != QStringConverter::System) {
        QStringDecoder decode(*encoding);
        const QString text = decode(xml);
        return CheckAttributes(QStringView(text), errorText);
    }
    return CheckAttributes(xml, errorText);
}

qint64 XmlLineOf(QByteArrayView xml, qsizetype offset)
{
    return TAttributeScan<QByteArrayView>(xml).LineOf(qBound<qsizetype>(0, offset, xml.size()));
}

bool CheckXmlAttributes(QStringView xml, QString &errorText)
{
    errorText.clear();
    return CheckAttributes(xml, errorText);
}

bool CheckXmlShape(const QByteArray &xml, QString &errorText)
{
    if (!CheckXmlAttributes(QByteArrayView(xml), errorText))
        return false;
    QXmlStreamReader reader(xml);
    return CheckStream(reader, errorText);
}

bool CheckXmlShape(const QString &xml, QString &errorText)
{
    if (!CheckXmlAttributes(QStringView(xml), errorText))
        return false;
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
