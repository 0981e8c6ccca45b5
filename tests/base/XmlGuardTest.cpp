// The checks that run before any XML from outside reaches the platform's readers.
#include "base/XmlGuard.h"

#include <QDomDocument>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray Attributes(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"\"";
    return out;
}

// OpenXml, then the shape check, as the routes of files run them.
bool Opened(const QByteArray &bytes, QString &error)
{
    TXmlInput input;
    return OpenXml(bytes, input, error) && CheckXmlShape(input, error);
}

// Where the attributes of an element end and other markup begins: only real start tags count.
TEST(XmlGuard, AttributesAreCountedInStartTagsOnly)
{
    const QByteArray many = Attributes(MaxXmlAttributes + 1);
    const struct
    {
        const char *name;
        QByteArray xml;
        int line; // of the refused element; 0 when it passes
    } cases[] = {
        {"as many as the limit", "<r" + Attributes(MaxXmlAttributes) + "/>", 0},
        {"one more", "<r" + many + "/>", 1},
        {"on a nested element, after CR LF and a lone CR", "<r>\r\n<x/>\r<y" + many + "></y></r>", 3},
        {"values hold markup characters", "<r v='>' w=\"/>\"" + many + "/>", 1},
        {"single and double quotes", "<r" + QByteArray(many).replace('"', '\'') + "/>", 1},
        {"blanks around the equals sign", "<r" + QByteArray(many).replace("=", " =\n ") + "/>", 1},
        {"in a comment", "<r><!-- <x" + many + "/> --></r>", 0},
        {"in a CDATA section", "<r><![CDATA[ <x" + many + "/> ]]></r>", 0},
        {"in an instruction", "<?p <x" + many + "/> ?><r/>", 0},
        {"after a document type with an internal subset",
         "<!DOCTYPE r [\n<!ATTLIST r a CDATA \"<x>\">\n<!-- ] > -->\n<!ENTITY e '>'>\n]>\n<r" + many + "/>", 6},
        {"after an end tag", "<r><x></x ><y" + many + "/></r>", 1},
        {"not well-formed before it", "<r <x" + many + "/>", 1},
        {"cut off in a value", "<r a=\"" + many, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        TXmlInput input;
        EXPECT_EQ(OpenXml(c.xml, input, error), c.line == 0);
        const QString says = QStringLiteral("The element in line %1 carries more than %2 attributes").arg(c.line).arg(MaxXmlAttributes);
        EXPECT_EQ(error.startsWith(says), c.line > 0) << error.toStdString();
        // The same for the text, and in UTF-16 (the readers take it by its byte-order mark).
        QString textError;
        EXPECT_EQ(CheckXmlAttributes(QStringView(QString::fromUtf8(c.xml)), textError), c.line == 0);
        EXPECT_EQ(textError, error);
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QByteArray wide = utf16(QString::fromUtf8(c.xml));
        QString wideError;
        TXmlInput wideInput;
        EXPECT_EQ(OpenXml(wide, wideInput, wideError), c.line == 0);
        EXPECT_EQ(wideError, error);
        // The shape check of a text runs it first.
        QString shapeError;
        if (c.line > 0) {
            EXPECT_FALSE(CheckXmlShape(QString::fromUtf8(c.xml), shapeError));
            EXPECT_EQ(shapeError, error);
        }
    }
}

// The readers' view of a document: the most attributes an element had, and whether they read it
// to its end.
struct TReaderView
{
    qsizetype mostAttributes = 0;
    int deepest = 0;
    bool read = false;
};

TReaderView ReaderView(TXmlInput &input)
{
    TReaderView view;
    QXmlStreamReader reader;
    input.Feed(reader);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            view.mostAttributes = qMax(view.mostAttributes, reader.attributes().size());
            view.deepest = qMax(view.deepest, ++depth);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    view.read = !reader.hasError();
    return view;
}

QByteArray Ebcdic(const QByteArray &ascii)
{
    QStringEncoder encode("IBM037");
    return encode(QString::fromLatin1(ascii));
}

// Ways around the count that a pass over the bytes did not see: markup the readers take in
// another place than such a pass (a quote in an instruction of a document type sent it to the
// end of the file), attributes a document type gives an element, elements an entity brings
// along, and encodings in which markup is no ASCII. Each is written with `count` attributes: at
// the limit it is read as it stands (or refused, where no real file writes it), one above and at
// 200,000 refused before any reader sees it; whatever passes, the reader sees no element of more
// attributes than the limit.
TEST(XmlGuard, FormsAroundTheCountAreReadAsTheReadersReadThem)
{
    const auto names = [](int count, const char *prefix, const char *rest) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += " " + QByteArray(prefix) + QByteArray::number(i) + rest;
        return out;
    };
    // The readers give an element only the defaults that are not empty.
    const auto defaults = [&](int count) { return "<!ATTLIST x" + names(count, "d", " CDATA \"v\"") + ">"; };
    const auto encoded = [](const char *encoding, const QByteArray &xml) {
        QStringEncoder encode(encoding);
        return QByteArray(encode(QString::fromUtf8(xml)));
    };
    // UTF-7 may write "<" and ">" as they are; here they are written in its base64 form.
    const auto utf7 = [](QByteArray xml) { return xml.replace("<", "+ADw-").replace(">", "+AD4-"); };
    const QByteArray root = "<Chapters>\n<EditionEntry";
    const QByteArray end = "/></Chapters>";
    const QString element = QStringLiteral("The element in line ");
    const QString declares = QStringLiteral("The document type in line ");
    const QString entity = QStringLiteral("The document type in line 1 declares an entity that holds markup");
    enum TAtLimit { kRead, kRefused, kNotWellFormed };
    const struct
    {
        const char *name;
        std::function<QByteArray(int count)> xml;
        QString says; // when refused
        TAtLimit atLimit;
    } cases[] = {
        {"an instruction with a quote in the document type",
         [&](int n) { return "<!DOCTYPE Chapters [ <?note don't ?> ]>\n" + root + Attributes(n) + end; },
         element + "3 ", kRead},
        {"EBCDIC behind a declaration in ASCII",
         [&](int n) { return "<?xml version=\"1.0\" encoding=\"IBM037\"?>" + Ebcdic("\n" + root + Attributes(n) + end); },
         QStringLiteral("The file is written in the encoding IBM037, which the program does not read"), kRefused},
        {"a comment with a quote and a bracket in the document type",
         [&](int n) { return "<!DOCTYPE Chapters [ <!-- don't ] > --> ]>\n" + root + Attributes(n) + end; },
         element + "3 ", kRead},
        {"quoted texts with brackets and > in declarations",
         [&](int n) {
             return "<!DOCTYPE Chapters SYSTEM \"a[b>\" [ <!ENTITY e '\"]>'> <!NOTATION n SYSTEM \"]>\"> "
                    "<!ATTLIST q v CDATA \"]>\"> ]>\n"
                    + root + Attributes(n) + end;
         },
         element + "3 ", kRead},
        {"a document type inside the root", [&](int n) { return "<r><!DOCTYPE q [ <?p ' ?> ]>\n<x" + Attributes(n) + "/></r>"; },
         element + "2 ", kRead},
        {"defaults of an attribute list",
         [&](int n) { return "<!DOCTYPE r [" + defaults(n) + "]>\n<r><x/></r>"; }, declares + "1 declares more than", kRead},
        {"an attribute list after the root's start",
         [&](int n) { return "<r>\n<!DOCTYPE q [" + defaults(n) + "]><x/></r>"; }, declares + "2 declares more than", kRead},
        {"an attribute list of each attribute",
         [&](int n) { return "<!DOCTYPE r [" + names(n, "<!ATTLIST x d", " CDATA \"v\">") + "]>\n<r><x/></r>"; },
         declares + "1 declares more than", kRead},
        {"defaults and written attributes together",
         [&](int n) { return "<!DOCTYPE r [" + defaults(200) + "]>\n<r>\n<x" + Attributes(n - 200) + "/></r>"; },
         element + "3 ", kRead},
        {"an entity holding an element",
         [&](int n) { return "<!DOCTYPE r [<!ENTITY e \"<x" + QByteArray(Attributes(n)).replace('"', '\'') + "/>\">]><r>&e;</r>"; },
         entity, kRefused},
        {"an entity holding an element as character references",
         [&](int n) { return "<!DOCTYPE r [<!ENTITY e \"&#x3C;x" + QByteArray(Attributes(n)).replace('"', '\'') + "/>\">]><r>&e;</r>"; },
         entity, kRefused},
        {"a parameter entity",
         [&](int n) { return "<!DOCTYPE r [<!ENTITY % p '" + QByteArray(defaults(n)).replace('\'', '"') + "'> %p; ]><r><x/></r>"; },
         entity, kRefused},
        {"UTF-16 with its byte-order mark",
         [&](int n) { return QByteArray("\xFF\xFE", 2) + encoded("UTF-16LE", root + Attributes(n) + end); }, element + "2 ", kRead},
        {"UTF-16 without one", [&](int n) { return encoded("UTF-16BE", root + Attributes(n) + end); }, element + "2 ", kRead},
        {"UTF-32", [&](int n) { return encoded("UTF-32LE", root + Attributes(n) + end); }, element + "2 ", kRead},
        {"UTF-7, whose markup is no ASCII",
         [&](int n) { return "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + utf7("\n" + root + Attributes(n) + end); },
         element + "3 ", kRead},
        {"Latin-1", [&](int n) { return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Chapters>\xE9\n<EditionEntry" + Attributes(n) + end; },
         element + "3 ", kRead},
        {"a UTF-8 byte-order mark before another encoding's declaration",
         [&](int n) { return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"IBM037\"?>\n" + root + Attributes(n) + end; },
         element + "3 ", kRead},
        {"a declaration whose quoted version holds ?>",
         [&](int n) { return "<?xml version=\"?>\" encoding=\"IBM037\"?>" + Ebcdic("\n" + root + Attributes(n) + end); },
         QStringLiteral("The XML declaration in line 1 is not written as XML prescribes"), kRefused},
        {"an encoding no one knows",
         [&](int n) { return "<?xml version=\"1.0\" encoding=\"x-morvane\"?>\n" + root + Attributes(n) + end; },
         QStringLiteral("The file is written in the encoding x-morvane, which the program does not read"), kRefused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const int count : {MaxXmlAttributes, MaxXmlAttributes + 1, 200000}) {
            SCOPED_TRACE(count);
            QString error;
            TXmlInput input;
            // Refused forms are refused by the gate itself; the shape check runs a reader.
            bool opened = OpenXml(c.xml(count), input, error);
            if (opened && count < 200000)
                opened = CheckXmlShape(input, error);
            const TAtLimit expected = count == MaxXmlAttributes ? c.atLimit : c.says.isEmpty() ? kNotWellFormed : kRefused;
            EXPECT_EQ(opened, expected != kRefused) << error.toStdString();
            if (expected == kRefused) {
                EXPECT_TRUE(error.startsWith(c.says)) << error.toStdString();
            }
            if (!opened || count == 200000)
                continue; // a reader given 200,000 attributes would take minutes
            const TReaderView view = ReaderView(input);
            EXPECT_LE(view.mostAttributes, MaxXmlAttributes);
            EXPECT_EQ(view.read, expected == kRead);
            if (expected == kRead) {
                EXPECT_EQ(view.mostAttributes, MaxXmlAttributes);
            }
        }
    }
}

// The characters the stream reader reads of a document (texts other than blanks, attribute
// values with the defaults), and whether it read it to its end.
struct TReaderText
{
    qint64 characters = 0;
    bool read = false;
};

template <class Feed> TReaderText ReaderText(Feed &&feed)
{
    TReaderText seen;
    QXmlStreamReader reader;
    feed(reader);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters && !reader.isWhitespace())
            seen.characters += reader.text().size();
        if (token == QXmlStreamReader::StartElement)
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                seen.characters += attribute.value().size();
    }
    seen.read = !reader.hasError();
    return seen;
}

// What entity references and the defaults of attribute lists add to the text is counted as the
// readers expand it: references nested in entities, references made of character references,
// references in attribute values and in defaults, a default given to every element of its name.
// Each row puts one use per line, each adding `per` characters (`once` more where the document
// type declares it): as many uses as the bound takes are read, and the reader then sees what was
// counted; one more is refused at the line of that use, on the route of bytes and of a text.
// 10,000 uses (a 34 KB file of 40 million characters in the first row) are refused at once.
TEST(XmlGuard, ExpansionIsCountedAsTheReadersExpand)
{
    const qint64 limit = QXmlStreamReader().entityExpansionLimit();
    const QByteArray k = QByteArray(1024, 'k');
    // A document whose head ends with a line end, its uses from the next line but one on.
    const auto uses = [](const QByteArray &head, const QByteArray &use) {
        return [=](int n) { return head + "<r>\n" + (use + "\n").repeated(n) + "</r>\n"; };
    };
    const auto entities = [](const QByteArray &declarations) { return "<!DOCTYPE r [" + declarations + "]>\n"; };
    enum TAtLimit { kRead, kNotWellFormed };
    const struct
    {
        const char *name;
        std::function<QByteArray(int uses)> xml;
        int firstLine; // of the first use
        qint64 per;
        qint64 once = 0;
        qint64 sees = -1; // the characters the reader sees of a use, when not `per`
        TAtLimit atLimit = kRead;
    } cases[] = {
        {"references to a large entity", uses(entities("<!ENTITY a '" + k + "'>"), "<c>&a;</c>"), 3, 1024},
        {"an entity of entities", uses(entities("<!ENTITY a '" + k.left(256) + "'><!ENTITY b '&a;&a;&a;&a;'>"), "<c>&b;</c>"), 3, 1024},
        {"references made of character references in an entity",
         uses(entities("<!ENTITY a '" + k.left(256) + "'><!ENTITY b '&#38;a;&#x26;a;&#38;a;&#38;a;'>"), "<c>&b;</c>"), 3, 1024},
        {"a chain of a thousand entities",
         [&](int n) {
             QByteArray chain;
             for (int i = 0; i < 1000; ++i)
                 chain += "<!ENTITY e" + QByteArray::number(i) + " '&e" + QByteArray::number(i + 1) + ";'>\n";
             return uses(entities(chain + "<!ENTITY e1000 '" + k + "'>"), "<c>&e0;</c>")(n);
         },
         1003, 1024},
        {"predefined entities and character references in an entity",
         uses(entities("<!ENTITY a '" + k.left(1019) + "&amp;&lt;&#65;&#x1F600;'>"), "<c>&a;</c>"), 3, 1024},
        {"characters, not bytes", uses(entities("<!ENTITY a '" + QByteArray("\xC3\xA9").repeated(1024) + "'>"), "<c>&a;</c>"), 3, 1024},
        {"references in attribute values", uses(entities("<!ENTITY a '" + k.left(512) + "'>"), "<c v='&a;' w='&a;'/>"), 3, 1024},
        {"the default of an attribute list", uses(entities("<!ATTLIST c v CDATA '" + k + "'>"), "<c/>"), 3, 1024},
        {"a default of references",
         uses(entities("<!ENTITY a '" + k.left(511) + "'><!ATTLIST c v CDATA '&a;&amp;&a;&#65;'>"), "<c/>"), 3, 1024, 1022},
        {"a document type inside the root",
         [&](int n) { return "<r>\n<!DOCTYPE q [<!ENTITY a '" + k + "'>]>\n" + QByteArray("<c>&a;</c>\n").repeated(n) + "</r>"; }, 3, 1024},
        {"an entity beyond the readers' own limit", uses(entities("<!ENTITY a '" + k.repeated(5) + "'>"), "<c>&a;</c>"), 3,
         3 + limit, 0, 0, kNotWellFormed},
        {"an entity that refers to itself", uses(entities("<!ENTITY a 'x&a;'>"), "<c>&a;</c>"), 3, 3 + limit, 0, 0, kNotWellFormed},
        // The reader leaves a name the document type does not declare to the external one.
        {"an entity of a name not declared",
         uses("<!DOCTYPE r SYSTEM 'r.dtd' [<!ENTITY a 'x&n;'>]>\n", "<c>&a;</c>"), 3, 3 + limit, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 fits = (MinXmlExpansion - c.once) / c.per;
        for (const qint64 n : {fits, fits + 1, qint64(10000)}) {
            SCOPED_TRACE(n);
            const QByteArray xml = c.xml(int(n));
            ASSERT_LE(XmlExpansionBound(xml.size()), MinXmlExpansion);
            QString error;
            TXmlInput input;
            const bool opened = OpenXml(xml, input, error);
            QString textError;
            EXPECT_EQ(CheckXmlAttributes(QStringView(QString::fromUtf8(xml)), textError), opened);
            EXPECT_EQ(textError, error);
            if (n > fits) {
                EXPECT_FALSE(opened);
                const QString says = QStringLiteral("Up to line %1, entity references and the defaults of attribute lists "
                                                    "add more than %2 characters")
                                         .arg(c.firstLine + fits)
                                         .arg(MinXmlExpansion);
                EXPECT_TRUE(error.startsWith(says)) << error.toStdString();
                continue;
            }
            ASSERT_TRUE(opened) << error.toStdString();
            EXPECT_TRUE(CheckXmlShape(input, error)) << error.toStdString();
            const TReaderText seen = ReaderText([&](QXmlStreamReader &reader) { input.Feed(reader); });
            EXPECT_EQ(seen.read, c.atLimit == kRead);
            if (c.atLimit == kRead) {
                EXPECT_EQ(seen.characters, n * (c.sees < 0 ? c.per : c.sees));
            }
        }
    }
}

// Entities as a file may use them, a few short ones many times, are read as they stand.
TEST(XmlGuard, OrdinaryEntitiesAreRead)
{
    // 100,000 references to two short entities, 1 MB.
    const QByteArray xml = "<!DOCTYPE r [<!ENTITY lang 'eng'><!ENTITY t 'T &amp; &#233;'>]>\n<r>"
                           + QByteArray("<c l='&lang;'>&t;</c>").repeated(50000) + "</r>";
    QDomDocument document;
    QString error;
    ASSERT_TRUE(ParseXmlDocument(xml, document, error)) << error.toStdString();
    const QDomElement last = document.documentElement().lastChildElement();
    EXPECT_EQ(last.text(), QStringLiteral(u"T & \u00E9"));
    EXPECT_EQ(last.attribute(QStringLiteral("l")), QStringLiteral("eng"));
    // A chain of entities longer than any stack holds is counted all the same.
    QByteArray chain = "<!DOCTYPE r [";
    for (int i = 0; i < 200000; ++i)
        chain += "<!ENTITY e" + QByteArray::number(i) + " '&e" + QByteArray::number(i + 1) + ";'>";
    chain += "<!ENTITY e200000 'x'>]><r>&e0;</r>";
    TXmlInput input;
    EXPECT_TRUE(OpenXml(chain, input, error)) << error.toStdString();
}

// The readers read what the checks read: a declaration of another encoding cannot make them
// decode the bytes another way.
TEST(XmlGuard, TheReadersGetTheCheckedCharacters)
{
    const QByteArray latin = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<r a=\"\x80\xE9\"/>";
    TXmlInput input;
    QString error;
    ASSERT_TRUE(OpenXml(latin, input, error)) << error.toStdString();
    EXPECT_TRUE(input.Transcoded());
    QDomDocument document;
    ASSERT_TRUE(ParseXmlDocument(input, document, error)) << error.toStdString();
    EXPECT_EQ(document.documentElement().attribute(QStringLiteral("a")), QStringLiteral(u"\u20AC\u00E9"));
    // UTF-8 goes as it stands: the readers find the same fault in the same place.
    const QByteArray utf8 = "<?xml version=\"1.0\"\n encoding=\"UTF-8\"?>\n<r>\xC3\xA9</x>";
    ASSERT_TRUE(OpenXml(utf8, input, error)) << error.toStdString();
    EXPECT_FALSE(input.Transcoded());
    EXPECT_FALSE(ParseXmlDocument(input, document, error));
    QDomDocument reference;
    QString message;
    int line = 0;
    int column = 0;
    ASSERT_FALSE(reference.setContent(utf8, &message, &line, &column));
    EXPECT_EQ(error, QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column));
}

// An element of 200,000 attributes is refused before any reader looks at it: the platform's
// readers compare each attribute with every one before it.
TEST(XmlGuard, AnElementOfThousandsOfAttributesIsRefusedAtOnce)
{
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<Chapters>\n<EditionEntry" + Attributes(200000) + "/></Chapters>";
    QString error;
    EXPECT_FALSE(Opened(xml, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("The element in line 3 carries more than"))) << error.toStdString();
}

// A document makes a node of every attribute: they count towards the node limit.
TEST(XmlGuard, AttributesCountAsNodes)
{
    const int perElement = 8;
    const qint64 elements = MaxXmlNodes / (perElement + 1) + 1;
    const QByteArray element = "<a" + Attributes(perElement) + "/>";
    QByteArray xml = "<r>";
    xml.reserve(qsizetype(elements) * element.size() + 8);
    for (qint64 i = 0; i < elements; ++i)
        xml += element;
    xml += "</r>";
    QString error;
    EXPECT_FALSE(Opened(xml, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("More than %1 XML nodes").arg(MaxXmlNodes))) << error.toStdString();
    // As many elements without attributes are no problem.
    xml = "<r>" + QByteArray("<a/>").repeated(qsizetype(elements)) + "</r>";
    EXPECT_TRUE(Opened(xml, error)) << error.toStdString();
}

// What the pass answers for bytes and for the same text, which must agree; the message, empty
// when it passes.
QString ScanSays(const QByteArray &xml, const TXmlLimits &limits)
{
    TXmlInput input;
    QString error;
    const bool opened = OpenXml(xml, input, error, limits);
    QString textError;
    EXPECT_EQ(CheckXmlAttributes(QStringView(QString::fromUtf8(xml)), textError, limits), opened);
    EXPECT_EQ(textError, error);
    return error;
}

// One text is what the readers take as one: everything between two tags of elements (sections,
// comments, instructions and what references add included), or one attribute value, default
// or entity value. Counted in characters as the file writes them (a pair of surrogates is one,
// as are the bytes of one UTF-8 character); a text as long as the limit is read, one more
// character is refused at the line where the text begins.
TEST(XmlGuard, OneTextLongerThanTheLimitIsRefused)
{
    TXmlLimits limits;
    limits.TextLength = 64;
    const QByteArray x = QByteArray(64, 'x');
    const QByteArray e = QByteArray("\xC3\xA9").repeated(64); // 64 characters, 128 bytes
    const QByteArray emoji = QByteArray("\xF0\x9F\x98\x80").repeated(64); // 64 characters, 128 UTF-16 units
    const QByteArray ten = "<!DOCTYPE r [<!ENTITY t '0123456789'>]>\n";
    const struct
    {
        const char *name;
        QByteArray xml;
        int line; // where the refused text begins; 0 when read
    } cases[] = {
        {"as long as the limit", "<r>" + x + "</r>", 0},
        {"one more", "<r>\n<a>" + x + "y</a></r>", 2},
        {"characters, not bytes", "<r>" + e + "</r>", 0},
        {"one more of two bytes", "<r>" + e + "\xC3\xA9</r>", 1},
        {"a character of a pair of surrogates counts one", "<r>" + emoji + "</r>", 0},
        {"one more character, a line end", "<r>\n" + emoji + "</r>", 1},
        {"an attribute value of such characters", "<r a='" + emoji + "'/>", 0},
        {"one more", "<r a='" + emoji + "\xC3\xA9'/>", 1},
        {"pieces between tags of elements are texts of their own", "<r>" + x + "<b/>" + x + "</b>" + x + "</r>", 0},
        {"a comment does not end a text", "<r>" + x.left(40) + "<!--" + x.left(20) + "--></r>", 1},
        {"nor a section", "<r>\n<a>" + x.left(40) + "<![CDATA[" + x.left(20) + "]]></a></r>", 2},
        {"nor an instruction", "<r><a>" + x.left(40) + "<?p " + x.left(20) + "?></a></r>", 1},
        {"a section alone", "<r><![CDATA[" + x + "]]></r>", 1},
        {"a comment before the root", "<!--" + x + "-->\n<r/>", 1},
        {"an instruction after it", "<r/>\n<?p " + x + "?>", 1},
        {"before one that never ends", "<?p " + x + "?>\n<?q ", 1},
        {"references as they expand", ten + "<r>" + QByteArray("&t;").repeated(6) + x.left(4) + "</r>", 0},
        {"one more character behind them", ten + "<r>" + QByteArray("&t;").repeated(6) + x.left(5) + "</r>", 2},
        {"predefined ones count as written", "<r>" + QByteArray("&amp;").repeated(12) + "</r>", 0},
        {"as do character references", "<r>" + QByteArray("&#38;").repeated(12) + "&#38;</r>", 1},
        {"a value as long as the limit", "<r a='" + x + "'/>", 0},
        {"a value one longer", "<r>\n<a b='" + x + "y'/></r>", 2},
        {"a value of references", ten + "<r a='" + QByteArray("&t;").repeated(7) + "'/>", 2},
        {"a default one longer", "<!DOCTYPE r [\n<!ATTLIST a b CDATA '" + x + "y'>]><r/>", 2},
        {"an entity one longer", "<!DOCTYPE r [\n<!ENTITY t '" + x + "y'>]><r/>", 2},
        {"the document type is no text", "<!DOCTYPE r [<!ENTITY t '" + x + "'>" + x + "]><r/>", 0},
        {"but ends one", "<?p " + x + "?>\n<!DOCTYPE r><r/>", 1},
        {"whose instructions and comments go with the text before it",
         "<?p " + x.left(30) + "?>\n<!DOCTYPE r [<!--" + x.left(20) + "--><?q " + x.left(10) + "?>]><r/>", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = ScanSays(c.xml, limits);
        if (c.line == 0) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            continue;
        }
        EXPECT_EQ(error, QStringLiteral("The text that begins in line %1 is longer than 64 characters as the file writes "
                                        "them, longer than any chapter name or tag value needs; the file is not read.")
                             .arg(c.line));
    }
}

// A default of an attribute list is an attribute of every element of its name: the readers
// build it there. The defaults given are counted, as nodes too; both passes count them alike.
TEST(XmlGuard, DefaultsCountAsAttributesOfEveryElement)
{
    const QByteArray twoDefaults = "<!DOCTYPE r [<!ATTLIST a x CDATA '1' y CDATA '2'>]>\n";
    const auto elements = [](int n) { return "<r>\n" + QByteArray("<a/>\n").repeated(n) + "</r>"; };
    TXmlLimits limits;
    limits.Defaults = 6;
    // Three elements take six defaults; a fourth is refused where it stands.
    EXPECT_TRUE(ScanSays(twoDefaults + elements(3), limits).isEmpty());
    EXPECT_EQ(ScanSays(twoDefaults + elements(4), limits),
              QStringLiteral("Up to line 6, the defaults of attribute lists give the elements more than 6 attributes, more than "
                             "any file of chapters or tags needs; the file is not read."));
    // Elements of other names get none; an attribute given as it stands is no default.
    EXPECT_TRUE(ScanSays(twoDefaults + "<r>" + QByteArray("<b/>").repeated(100) + "</r>", limits).isEmpty());

    // As nodes: the element and its two defaults are three; the pass and the shape check agree.
    limits = TXmlLimits();
    limits.Nodes = 30;
    for (const int n : {5, 12}) {
        SCOPED_TRACE(n);
        const QByteArray xml = twoDefaults + elements(n);
        const QString scan = ScanSays(xml, limits);
        TXmlInput input;
        QString shape;
        const bool read = OpenXml(xml, input, shape, limits) && CheckXmlShape(input, shape, limits);
        EXPECT_EQ(read, n == 5) << shape.toStdString();
        EXPECT_EQ(scan.isEmpty(), n == 5);
        if (n == 12) {
            // 1 for the document type, 1 for the root, 3 an element: the tenth passes 30.
            EXPECT_EQ(scan, QStringLiteral("More than 30 XML nodes (line 12)"));
        }
    }
}

// The pass counts the nodes of a document as the shape check does, a few less, never more:
// what it refuses the shape check refuses too, and it refuses before any reader runs.
TEST(XmlGuard, NodesAreCountedBeforeAnyReader)
{
    TXmlLimits limits;
    limits.Nodes = 20;
    const struct
    {
        const char *name;
        QByteArray xml;
        bool scanRefuses;
    } cases[] = {
        {"elements", "<r>" + QByteArray("<a/>").repeated(19) + "</r>", false},
        {"one more", "<r>" + QByteArray("<a/>").repeated(20) + "</r>", true},
        {"attributes", "<r>" + QByteArray("<a b='1' c='2'/>").repeated(7) + "</r>", true},
        {"texts", "<r>" + QByteArray("<a>t</a>").repeated(9) + "</r>", false},
        {"one more text", "<r>t" + QByteArray("<a>t</a>").repeated(9) + "t</r>", true},
        {"texts and comments", "<r>" + QByteArray("<a>t<!--c--></a>").repeated(7) + "</r>", true},
        {"instructions and sections", "<r>" + QByteArray("<?p?><![CDATA[c]]>").repeated(10) + "</r>", true},
        {"blank texts and sections are no nodes", "<r>" + QByteArray("<a> </a>\n<![CDATA[ ]]>").repeated(19) + "</r>", false},
        {"nor texts of references alone", "<r>" + QByteArray("<a>&amp;</a>").repeated(19) + "</r>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString scan = ScanSays(c.xml, limits);
        EXPECT_EQ(!scan.isEmpty(), c.scanRefuses) << scan.toStdString();
        EXPECT_TRUE(scan.isEmpty() || scan.startsWith(QLatin1String("More than 20 XML nodes"))) << scan.toStdString();
        TXmlInput input;
        QString shape;
        EXPECT_TRUE(OpenXml(c.xml, input, shape) && CheckXmlShape(input, shape) && shape.isEmpty());
        if (c.scanRefuses) {
            TXmlInput small;
            QString error;
            EXPECT_FALSE(OpenXml(c.xml, small, error, limits) && CheckXmlShape(small, error, limits));
        }
    }
}

} // namespace
