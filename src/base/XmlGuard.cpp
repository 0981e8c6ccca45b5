#include "base/XmlGuard.h"

#include "base/Texts.h"

#include <QDomDocument>
#include <QHash>
#include <QStringConverter>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <optional>
#include <type_traits>

namespace {

// What the pass refuses.
enum class TCrowding { None, Element, DeclaredAttributes, Entity };

// Follows the markup as the platform's readers read it, nothing built, and finds what would make
// them slow: start tags with too many attributes, and what a document type adds to them. A
// document type may stand anywhere (the stream reader takes one inside the root too) and its
// declarations count for the elements after it: the attributes it declares with a default value
// join each element of their name, and every element is compared with every declared attribute.
// Entities with markup and parameter entities are refused where they are declared: the readers
// put their text into the stream as markup, where a declaration or a start tag may begin in one
// text and end in another. Comments, CDATA, instructions and quoted values are skipped whole.
// Where the markup is not what XML allows, the reader stops with an error at or before that
// point; the pass goes on with the next "<" (or stops where a comment, section, instruction or
// value never ends: the reader reads up to the end of the text in it).
template <class View>
class TMarkupScan
{
public:
    TMarkupScan(View text, const TXmlLimits &limits) : m_d(text), m_n(text.size()), m_limits(limits) {}

    // The first thing refused, its kind and the offset of its "<"; None when nothing is.
    TCrowding Run()
    {
        qsizetype pos = 0;
        while (pos >= 0 && m_found == TCrowding::None) {
            const qsizetype lt = FindUnit(u'<', pos);
            if (lt < 0)
                break;
            if (StartsAt(lt, "<!--"))
                pos = Past(lt + 4, "-->");
            else if (StartsAt(lt, "<![CDATA["))
                pos = Past(lt + 9, "]]>");
            else if (StartsAt(lt, "<!DOCTYPE"))
                pos = Declaration(lt + 9, true);
            else if (StartsAt(lt, "<?"))
                pos = Past(lt + 2, "?>");
            else if (StartsAt(lt, "</") || StartsAt(lt, "<!"))
                pos = lt + 2;
            else
                pos = StartTag(lt);
        }
        return m_found;
    }
    qsizetype FoundAt() const { return m_foundAt; }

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
    QString Text(qsizetype from, qsizetype to) const
    {
        if constexpr (std::is_same_v<View, QStringView>)
            return m_d.sliced(from, to - from).toString();
        else
            return QString::fromUtf8(m_d.sliced(from, to - from));
    }
    // Past the first end at or after from; -1 when there is none.
    qsizetype Past(qsizetype from, const char *end) const
    {
        const qsizetype at = Find(end, from);
        return at < 0 ? -1 : at + qsizetype(qstrlen(end));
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
    bool IsQuote(qsizetype i) const { return U(i) == u'"' || U(i) == u'\''; }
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
    // Past the quoted text that begins at i; -1 when it never ends.
    qsizetype PastQuoted(qsizetype i) const
    {
        const qsizetype close = FindUnit(U(i), i + 1);
        return close < 0 ? -1 : close + 1;
    }
    qsizetype Refuse(TCrowding what, qsizetype at)
    {
        m_found = what;
        m_foundAt = at;
        return -1;
    }

    qsizetype StartTag(qsizetype lt)
    {
        qsizetype i = lt + 1;
        while (i < m_n && !IsBlank(i) && !IsTagEnd(i))
            ++i;
        int allowed = m_limits.Attributes;
        if (!m_defaults.isEmpty())
            allowed -= m_defaults.value(Text(lt + 1, i));
        int count = 0;
        i = Attributes(i, count, allowed);
        return count > allowed ? Refuse(TCrowding::Element, lt) : i;
    }

    // From the element's name on: past the last attribute read, with their number in count (it
    // stops one past limit); -1 when a value never ends.
    qsizetype Attributes(qsizetype i, int &count, int limit) const
    {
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
            if (i >= m_n || !IsQuote(i))
                return i;
            i = PastQuoted(i);
            if (i < 0 || ++count > limit)
                return i;
        }
    }

    // From behind the "[": past the "]" that ends the declarations.
    qsizetype InternalSubset(qsizetype i)
    {
        while (i >= 0 && i < m_n) {
            if (U(i) == u']')
                return i + 1;
            if (StartsAt(i, "<!--"))
                i = Past(i + 4, "-->");
            else if (StartsAt(i, "<?"))
                i = Past(i + 2, "?>");
            else if (StartsAt(i, "<!ENTITY"))
                i = Entity(i);
            else if (StartsAt(i, "<!ATTLIST"))
                i = AttributeList(i);
            else if (StartsAt(i, "<!"))
                i = Declaration(i + 2);
            else
                ++i; // blanks; anything else stops the reader
        }
        return -1;
    }

    // Past the ">" of a declaration whose quoted texts may hold one; of the document type
    // (whose identifiers may hold "[" too) past the declarations in its "[...]" as well. -1 when
    // it never ends or something in it is refused.
    qsizetype Declaration(qsizetype i, bool documentType = false)
    {
        while (i >= 0 && i < m_n) {
            if (IsQuote(i))
                i = PastQuoted(i);
            else if (documentType && U(i) == u'[')
                i = InternalSubset(i + 1);
            else if (U(i) == u'>')
                return i + 1;
            else
                ++i;
        }
        return -1;
    }

    qsizetype Entity(qsizetype lt)
    {
        qsizetype i = SkipBlanks(lt + 8);
        if (i < m_n && U(i) == u'%')
            return Refuse(TCrowding::Entity, lt);
        while (i < m_n && !IsBlank(i) && !IsQuote(i) && U(i) != u'>')
            ++i;
        i = SkipBlanks(i);
        if (i < m_n && IsQuote(i)) {
            const qsizetype end = PastQuoted(i);
            if (end < 0)
                return -1;
            if (HoldsMarkup(i + 1, end - 1))
                return Refuse(TCrowding::Entity, lt);
            i = end;
        }
        return Declaration(i);
    }

    // Whether the text of an entity value holds a "<", as it stands or as a character reference
    // (which the value's text gets in its place).
    bool HoldsMarkup(qsizetype from, qsizetype to) const
    {
        for (qsizetype i = from; i < to; ++i) {
            if (U(i) == u'<')
                return true;
            if (U(i) != u'&' || i + 2 >= to || U(i + 1) != u'#')
                continue;
            const bool hex = U(i + 2) == u'x';
            quint32 value = 0;
            qsizetype k = i + (hex ? 3 : 2);
            for (; k < to && U(k) != u';'; ++k) {
                const char16_t c = U(k);
                int digit = -1;
                if (c >= u'0' && c <= u'9')
                    digit = c - u'0';
                else if (hex && c >= u'a' && c <= u'f')
                    digit = c - u'a' + 10;
                else if (hex && c >= u'A' && c <= u'F')
                    digit = c - u'A' + 10;
                if (digit < 0)
                    break;
                value = qMin<quint32>(value * (hex ? 16 : 10) + quint32(digit), 0x110000);
            }
            if (k < to && U(k) == u';' && value == u'<')
                return true;
        }
        return false;
    }

    // An attribute list: its element's name, then for each attribute a name, a type and either
    // #REQUIRED, #IMPLIED or a default value in quotes (after #FIXED or not); the types hold no
    // quotes. Each attribute counts towards the declared ones, each default towards its element.
    qsizetype AttributeList(qsizetype lt)
    {
        qsizetype i = SkipBlanks(lt + 9);
        const qsizetype name = i;
        while (i < m_n && !IsBlank(i) && U(i) != u'>')
            ++i;
        const qsizetype nameEnd = i;
        int defaults = 0;
        while (i >= 0 && i < m_n) {
            if (U(i) == u'>') {
                if (defaults > 0)
                    m_defaults[Text(name, nameEnd)] += defaults;
                return i + 1;
            }
            const bool quoted = IsQuote(i);
            const bool keyword = StartsAt(i, "#REQUIRED") || StartsAt(i, "#IMPLIED");
            if (quoted || keyword) {
                defaults += quoted;
                if (++m_declared > m_limits.Attributes)
                    return Refuse(TCrowding::DeclaredAttributes, lt);
            }
            i = quoted ? PastQuoted(i) : i + 1;
        }
        return -1;
    }

    View m_d;
    qsizetype m_n;
    const TXmlLimits &m_limits;
    // Declared so far: attributes with a default by element name, and all of them.
    QHash<QString, int> m_defaults;
    int m_declared = 0;
    TCrowding m_found = TCrowding::None;
    qsizetype m_foundAt = -1;
};

template <class View> bool CheckAttributes(View xml, QString &errorText, const TXmlLimits &limits)
{
    TMarkupScan<View> scan(xml, limits);
    const TCrowding found = scan.Run();
    if (found == TCrowding::None)
        return true;
    const qint64 line = scan.LineOf(scan.FoundAt());
    switch (found) {
    case TCrowding::Element:
        errorText = OwnText(QStringLiteral("The element in line %1 carries more than %2 attributes, more than any file of "
                                           "chapters or tags needs; the file is not read."))
                        .arg(line)
                        .arg(limits.Attributes);
        break;
    case TCrowding::DeclaredAttributes:
        errorText = OwnText(QStringLiteral("The document type in line %1 declares more than %2 attributes, more than any "
                                           "file of chapters or tags needs; the file is not read."))
                        .arg(line)
                        .arg(limits.Attributes);
        break;
    default:
        errorText = OwnText(QStringLiteral("The document type in line %1 declares an entity that holds markup, or a "
                                           "parameter entity, which no file of chapters or tags needs; the file is not "
                                           "read."))
                        .arg(line);
        break;
    }
    return false;
}

// The XML declaration at the start of bytes (behind a byte-order mark of `start` bytes), read as
// ASCII: whether its pseudo-attributes read cleanly (names, "=", values in
// quotes that end before the first "?>"; then the readers read the same ones), and the encoding
// it names.
struct TDeclaration
{
    bool Clean = true;
    QByteArray Encoding;
};

TDeclaration DeclarationOf(QByteArrayView bytes, qsizetype start)
{
    TDeclaration declaration;
    const QByteArrayView rest = bytes.sliced(start);
    if (!rest.startsWith("<?xml") || rest.size() < 6 || !QByteArrayView(" \t\r\n?").contains(rest[5]))
        return declaration;
    const qsizetype close = rest.indexOf("?>");
    declaration.Clean = false;
    if (close < 0)
        return declaration; // the reader reads to the end and refuses it
    const auto blank = [&rest](qsizetype i) { return QByteArrayView(" \t\r\n").contains(rest[i]); };
    for (qsizetype i = 5;;) {
        while (i < close && blank(i))
            ++i;
        if (i >= close)
            break;
        const qsizetype name = i;
        while (i < close && !blank(i) && rest[i] != '=')
            ++i;
        const QByteArrayView key = rest.sliced(name, i - name);
        while (i < close && blank(i))
            ++i;
        if (i >= close || rest[i] != '=')
            return declaration;
        ++i;
        while (i < close && blank(i))
            ++i;
        if (i >= close || (rest[i] != '"' && rest[i] != '\''))
            return declaration;
        const qsizetype end = rest.indexOf(rest[i], i + 1);
        if (end < 0 || end > close)
            return declaration;
        if (key == "encoding" && declaration.Encoding.isEmpty())
            declaration.Encoding = rest.sliced(i + 1, end - i - 1).toByteArray();
        i = end + 1;
    }
    declaration.Clean = true;
    return declaration;
}

QString EncodingNotReadText(const QByteArray &name)
{
    return OwnText(QStringLiteral("The file is written in the encoding %1, which the program does not read; the file "
                                  "is not read."))
        .arg(QString::fromLatin1(name));
}

bool CheckStream(QXmlStreamReader &xml, QString &errorText, const TXmlLimits &limits)
{
    errorText.clear();
    // With namespaces the reader looks each prefix up through every declaration in scope: a
    // thousand levels of 256 declarations each made every later prefixed name cost 256,000
    // comparisons. Nothing here needs them.
    xml.setNamespaceProcessing(false);
    int depth = 0;
    qint64 nodes = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            nodes += xml.attributes().size();
            if (++depth > limits.Depth) {
                errorText = OwnText(QStringLiteral("Elements nested deeper than %1 levels (line %2)"))
                                .arg(limits.Depth)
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
        if (++nodes > limits.Nodes) {
            errorText = OwnText(QStringLiteral("More than %1 XML nodes (line %2)")).arg(limits.Nodes).arg(xml.lineNumber());
            return false;
        }
    }
    return true;
}

// parse(message, line, column) sets the document's content; false with the message and where.
template <class Parse> bool SetContentBy(QDomDocument &document, QString &errorText, Parse &&parse)
{
    QString message;
    int line = 0;
    int column = 0;
    if (parse(&message, &line, &column))
        return true;
    errorText = OwnText(QStringLiteral("%1 (line %2, column %3)")).arg(message).arg(line).arg(column);
    document = QDomDocument();
    return false;
}

} // namespace

void TXmlInput::Feed(QXmlStreamReader &reader)
{
    if (m_isText) {
        reader.addData(m_text);
        return;
    }
    m_device.close();
    m_device.setBuffer(&m_bytes);
    m_device.open(QIODevice::ReadOnly);
    reader.setDevice(&m_device);
}

bool TXmlInput::SetContent(QDomDocument &document, QString *message, int *line, int *column) const
{
    return m_isText ? bool(document.setContent(m_text, message, line, column))
                    : bool(document.setContent(m_bytes, message, line, column));
}

bool OpenXml(QByteArray bytes, TXmlInput &input, QString &errorText, const TXmlLimits &limits)
{
    errorText.clear();
    input.m_device.close();
    input.m_text.clear();
    input.m_bytes.clear();
    input.m_size = bytes.size();
    // A byte-order mark (or the zero bytes around the first "<" of UTF-16 and UTF-32) decides.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes, u'<');
    input.m_isText = true;
    if (marked && *marked != QStringConverter::Utf8) {
        input.m_text = QStringDecoder(*marked).decode(bytes);
    } else {
        const TDeclaration declaration = DeclarationOf(bytes, marked ? 3 : 0);
        const bool utf8 = declaration.Encoding.isEmpty()
            || QStringConverter::encodingForName(declaration.Encoding.constData()) == QStringConverter::Utf8;
        if (declaration.Clean && utf8) {
            // UTF-8 as the readers take it by themselves, and they read no other encoding in
            // the declaration than this pass did.
            input.m_bytes = std::move(bytes);
            input.m_isText = false;
        } else if (declaration.Clean && !marked) {
            // Taken only where the declaration reads as itself in it, as it does in every
            // encoding that writes ASCII as ASCII (not in EBCDIC, or UTF-16 without its mark).
            const QByteArrayView head = QByteArrayView(bytes).first(bytes.indexOf("?>") + 2);
            QStringDecoder decoder(declaration.Encoding.constData());
            if (!decoder.isValid() || QString(decoder.decode(head)) != QLatin1StringView(head)) {
                errorText = EncodingNotReadText(declaration.Encoding);
                return false;
            }
            input.m_text = QStringDecoder(declaration.Encoding.constData()).decode(bytes);
        } else {
            // A declaration the readers refuse, or another encoding named behind a UTF-8 mark,
            // which decides: they read the text as UTF-8 and report the declaration.
            input.m_text = QStringDecoder(QStringConverter::Utf8).decode(bytes);
        }
    }
    return input.m_isText ? CheckAttributes(QStringView(input.m_text), errorText, limits)
                          : CheckAttributes(QByteArrayView(input.m_bytes), errorText, limits);
}

bool CheckXmlAttributes(QStringView xml, QString &errorText, const TXmlLimits &limits)
{
    errorText.clear();
    return CheckAttributes(xml, errorText, limits);
}

qint64 XmlLineOf(QByteArrayView xml, qsizetype offset)
{
    return TMarkupScan<QByteArrayView>(xml, TXmlLimits{}).LineOf(qBound<qsizetype>(0, offset, xml.size()));
}

bool CheckXmlShape(TXmlInput &input, QString &errorText, const TXmlLimits &limits)
{
    QXmlStreamReader reader;
    input.Feed(reader);
    return CheckStream(reader, errorText, limits);
}

bool CheckXmlShape(const QString &xml, QString &errorText, const TXmlLimits &limits)
{
    if (!CheckXmlAttributes(QStringView(xml), errorText, limits))
        return false;
    QXmlStreamReader reader(xml);
    return CheckStream(reader, errorText, limits);
}

bool ParseXmlDocument(TXmlInput &input, QDomDocument &document, QString &errorText)
{
    document = QDomDocument();
    return CheckXmlShape(input, errorText) && SetContentBy(document, errorText, [&](QString *message, int *line, int *column) {
               return input.SetContent(document, message, line, column);
           });
}

bool ParseXmlDocument(QByteArray xml, QDomDocument &document, QString &errorText)
{
    document = QDomDocument();
    TXmlInput input;
    return OpenXml(std::move(xml), input, errorText) && ParseXmlDocument(input, document, errorText);
}

bool ParseXmlDocument(const QString &xml, QDomDocument &document, QString &errorText)
{
    document = QDomDocument();
    if (!CheckXmlShape(xml, errorText))
        return false;
    return SetContentBy(document, errorText, [&](QString *message, int *line, int *column) {
        return bool(document.setContent(xml, message, line, column));
    });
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
