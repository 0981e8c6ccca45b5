// The checks that run before any XML from outside reaches the platform's readers.
#include "base/XmlGuard.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

QByteArray Attributes(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"\"";
    return out;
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
        {"in the internal subset", "<!DOCTYPE r [ <!ENTITY e \"<x" + QByteArray(many).replace('"', '\'') + ">\"> ]><r/>", 0},
        {"after an end tag", "<r><x></x ><y" + many + "/></r>", 1},
        {"not well-formed before it", "<r <x" + many + "/>", 1},
        {"cut off in a value", "<r a=\"" + many, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(CheckXmlAttributes(QByteArrayView(c.xml), error), c.line == 0);
        const QString says = QStringLiteral("The element in line %1 carries more than %2 attributes").arg(c.line).arg(MaxXmlAttributes);
        EXPECT_EQ(error.startsWith(says), c.line > 0) << error.toStdString();
        // The same for the text, and in UTF-16 (the readers take it by its byte-order mark).
        QString textError;
        EXPECT_EQ(CheckXmlAttributes(QStringView(QString::fromUtf8(c.xml)), textError), c.line == 0);
        EXPECT_EQ(textError, error);
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QByteArray wide = utf16(QString::fromUtf8(c.xml));
        QString wideError;
        EXPECT_EQ(CheckXmlAttributes(QByteArrayView(wide), wideError), c.line == 0);
        EXPECT_EQ(wideError, error);
        // The shape check runs it first.
        QString shapeError;
        if (c.line > 0) {
            EXPECT_FALSE(CheckXmlShape(c.xml, shapeError));
            EXPECT_EQ(shapeError, error);
        }
    }
}

// An element of 200,000 attributes is refused before any reader looks at it: the platform's
// readers compare each attribute with every one before it.
TEST(XmlGuard, AnElementOfThousandsOfAttributesIsRefusedAtOnce)
{
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<Chapters>\n<EditionEntry" + Attributes(200000) + "/></Chapters>";
    QString error;
    EXPECT_FALSE(CheckXmlShape(xml, error));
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
    EXPECT_FALSE(CheckXmlShape(xml, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("More than %1 XML nodes").arg(MaxXmlNodes))) << error.toStdString();
    // As many elements without attributes are no problem.
    xml = "<r>" + QByteArray("<a/>").repeated(qsizetype(elements)) + "</r>";
    EXPECT_TRUE(CheckXmlShape(xml, error)) << error.toStdString();
}

} // namespace
