// The XML declaration read by XML's own grammar, and the one decoding the readers get of a file.
#include "base/XmlGuard.h"

#include "common/TestSupport.h"
#include "common/XmlDeclarationForms.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

TEST(XmlDeclaration, IsReadByTheGrammarOfXml)
{
    using K = TXmlDeclaration;
    const struct
    {
        const char *name;
        QByteArray text;
        K::TKind kind;
        qsizetype at;          // past "?>" when read, the fault when refused
        const char *encoding;  // when read
    } cases[] = {
        {"version only", "<?xml version=\"1.0\"?><r/>", K::Read, 21, ""},
        {"all three", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", K::Read, 55, "UTF-8"},
        {"single quotes, blanks around = and before ?>", "<?xml\tversion = '1.0'\r\n encoding\n=\n'latin1' standalone='no' ?>",
         K::Read, 62, "latin1"},
        {"standalone without encoding", "<?xml version=\"1.0\" standalone=\"no\"?>", K::Read, 37, ""},
        {"a later version", "<?xml version=\"1.10\"?>", K::Read, 22, ""},
        {"encoding name of every allowed character", "<?xml version=\"1.0\" encoding=\"x-My_enc.2\"?>", K::Read, 43, "x-My_enc.2"},
        {"no declaration", "<r/>", K::Absent, 0, ""},
        {"an instruction of another name", "<?xml-stylesheet href=\"a\"?><r/>", K::Absent, 0, ""},
        {"not at the start", " <?xml version=\"1.0\"?>", K::Absent, 0, ""},
        {"upper case", "<?XML version=\"1.0\"?>", K::Absent, 0, ""},
        {"two encodings", "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"IBM037\"?>", K::Refused, 37, ""},
        {"two versions", "<?xml version=\"1.0\" version=\"1.0\"?>", K::Refused, 20, ""},
        {"two standalones", "<?xml version=\"1.0\" standalone=\"yes\" standalone=\"no\"?>", K::Refused, 37, ""},
        {"standalone before encoding", "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>", K::Refused, 37, ""},
        {"encoding before version", "<?xml encoding=\"UTF-8\" version=\"1.0\"?>", K::Refused, 6, ""},
        {"no version", "<?xml?><r/>", K::Refused, 5, ""},
        {"cut off", "<?xml", K::Refused, 5, ""},
        {"no blank between", "<?xml version=\"1.0\"encoding=\"UTF-8\"?>", K::Refused, 19, ""},
        {"another pseudo-attribute", "<?xml version=\"1.0\" note=\"x\"?>", K::Refused, 20, ""},
        {"version 1", "<?xml version=\"1\"?>", K::Refused, 15, ""},
        {"version 2.0", "<?xml version=\"2.0\"?>", K::Refused, 15, ""},
        {"quotes that do not match", "<?xml version=\"1.0'?>", K::Refused, 18, ""},
        {"no quotes", "<?xml version=1.0?>", K::Refused, 14, ""},
        {"empty encoding", "<?xml version=\"1.0\" encoding=\"\"?>", K::Refused, 30, ""},
        {"encoding of a digit first", "<?xml version=\"1.0\" encoding=\"8bit\"?>", K::Refused, 30, ""},
        {"encoding with a blank", "<?xml version=\"1.0\" encoding=\"UTF 8\"?>", K::Refused, 33, ""},
        {"encoding through a reference", "<?xml version=\"1.0\" encoding=\"UTF&#45;8\"?>", K::Refused, 33, ""},
        {"standalone maybe", "<?xml version=\"1.0\" standalone=\"maybe\"?>", K::Refused, 32, ""},
        {"no end", "<?xml version=\"1.0\" <r/>", K::Refused, 20, ""},
        {"? without >", "<?xml version=\"1.0\"?<r/>", K::Refused, 19, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TXmlDeclaration declaration = ReadXmlDeclaration(c.text);
        EXPECT_EQ(declaration.Kind, c.kind);
        if (c.kind == K::Read) {
            EXPECT_EQ(declaration.End, c.at);
            EXPECT_EQ(declaration.Encoding, QByteArray(c.encoding));
            if (declaration.EncodingFrom >= 0) {
                EXPECT_TRUE(c.text.sliced(declaration.EncodingFrom).startsWith("encoding"));
                EXPECT_EQ(c.text.at(declaration.EncodingTo - 1), c.text.at(declaration.EncodingTo - 2 - declaration.Encoding.size()));
            }
        } else if (c.kind == K::Refused) {
            EXPECT_EQ(declaration.Fault, c.at);
        }
    }
}

// A declaration the grammar refuses is refused on the way in, naming its line, whichever
// encoding it names last; so is the same text handed over as characters.
TEST(XmlDeclaration, TwoEncodingsAreRefusedWithTheLine)
{
    QByteArray attributes;
    for (int i = 0; i < 50000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    for (const QByteArray &document : {QByteArray("\n<Chapters><EditionEntry/></Chapters>"),
                                       "\n<Chapters><EditionEntry" + attributes + "/></Chapters>"}) {
        for (const testsupport::TTwoEncodingsForm &form : testsupport::TwoEncodingsForms(document)) {
            SCOPED_TRACE(form.name);
            TXmlInput input;
            QString error;
            EXPECT_FALSE(OpenXml(form.bytes, input, error));
            EXPECT_TRUE(error.startsWith(testsupport::DeclarationRefusedSays(form.line))) << error.toStdString();
            QString textError;
            EXPECT_FALSE(OpenXmlText(QString::fromLatin1(form.bytes), input, textError));
            EXPECT_EQ(textError, error);
        }
    }
    // The guard's fuzz target found an element of two attributes behind a check of one so.
    const QByteArray fuzzed = testsupport::TwoEncodingsForms("<a b=\"1\" c=\"2\"/>").first().bytes;
    TXmlLimits one;
    one.Attributes = 1;
    TXmlInput input;
    QString error;
    EXPECT_FALSE(OpenXml(fuzzed, input, error, one));
    EXPECT_TRUE(error.startsWith(testsupport::DeclarationRefusedSays(1))) << error.toStdString();
}

// What the stream reader reads of a document: every token with its position, and where it
// stopped and why. The encoding it names is left out: the gate blanks it.
QStringList ReaderTokens(QXmlStreamReader &reader)
{
    QStringList tokens;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        QString token = QStringLiteral("%1 %2:%3 %4").arg(int(type)).arg(reader.lineNumber()).arg(reader.columnNumber()).arg(reader.name());
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            token += QStringLiteral(" %1=%2").arg(attribute.name(), attribute.value());
        token += QStringLiteral(" [%1]").arg(reader.text());
        if (type == QXmlStreamReader::StartDocument)
            token += QStringLiteral(" %1 %2").arg(reader.documentVersion()).arg(reader.isStandaloneDocument());
        tokens << token;
    }
    tokens << QStringLiteral("%1 %2 %3:%4").arg(int(reader.error())).arg(reader.errorString()).arg(reader.lineNumber()).arg(reader.columnNumber());
    return tokens;
}

// A file the readers read alike by themselves and through the gate: the gate's UTF-8 gives them
// the same tokens at the same lines and columns, faults included, and names UTF-8 or nothing.
TEST(XmlDeclaration, TheReadersReadTheGatesDecodingAsTheFile)
{
    const QString document = QStringLiteral(u"\n<r a=\"\u00E9\u20AC\">\r\n<x>K\u00E4se &amp; \u00DF</x>\n<!-- \u00FC -->"
                                            u"<y b='\u00C4'>\u00F6</y>\n</r>\n");
    const QString broken = QStringLiteral(u"\n<r>\n<x>\u00E9\u00E9</y>\n</r>\n");
    const auto in = [](const char *encoding, const QString &text, bool mark = false) {
        QStringEncoder encode(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encode(text));
    };
    const struct
    {
        const char *name;
        const char *encoding; // the file's
        const char *declaration;
        bool mark;
        bool transcoded;
    } cases[] = {
        {"UTF-8", "UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", false, false},
        {"UTF-8 without a declaration", "UTF-8", "", false, false},
        {"UTF-8 with its mark", "UTF-8", "<?xml version=\"1.0\"?>", true, false},
        {"Latin-1", "ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", false, true},
        {"Latin-1 and standalone", "ISO-8859-1", "<?xml version='1.0' encoding='latin1' standalone='yes' ?>", false, true},
        {"windows-1252 over lines", "windows-1252", "<?xml version=\"1.0\"\n   encoding=\"windows-1252\"\n?>", false, true},
        {"UTF-16 with its mark", "UTF-16LE", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>", true, true},
        {"UTF-16 without one", "UTF-16BE", "<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>", false, true},
        {"UTF-32 without a declaration", "UTF-32LE", "", true, true},
        {"Shift_JIS", "Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", false, true},
    };
    for (const auto &c : cases) {
        for (const QString &text : {document, broken}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(&text == &broken ? "not well-formed" : "well-formed");
            const QByteArray bytes = in(c.encoding, QString::fromLatin1(c.declaration) + text, c.mark);
            TXmlInput input;
            QString error;
            ASSERT_TRUE(OpenXml(bytes, input, error)) << error.toStdString();
            EXPECT_EQ(input.Transcoded(), c.transcoded);
            const TXmlDeclaration declaration = ReadXmlDeclaration(input.Utf8().sliced(input.Utf8().startsWith("\xEF\xBB\xBF") ? 3 : 0));
            EXPECT_TRUE(declaration.Encoding.isEmpty()
                        || QStringConverter::encodingForName(declaration.Encoding.constData()) == QStringConverter::Utf8);
            QXmlStreamReader direct(bytes);
            QXmlStreamReader gated;
            input.Feed(gated);
            EXPECT_EQ(ReaderTokens(gated), ReaderTokens(direct));
        }
    }
}

// A file is decoded a block of a mebibyte at a time: a character whose bytes (or UTF-16 halves)
// stand on both sides of a block's end comes out whole, also before a block of characters that
// each take more bytes in UTF-8.
TEST(XmlDeclaration, CharactersAcrossTheBlocksOfALargeFileComeOutWhole)
{
    const qsizetype block = qsizetype(1) << 20;
    const struct
    {
        const char *encoding;
        const char *declaration;
        QString character;
        QString filler; // of unitBytes
        int unitBytes;
    } cases[] = {
        {"UTF-16LE", "", QStringLiteral(u"\U0001F600"), QStringLiteral(u"\u65E5"), 2},
        {"Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", QStringLiteral(u"\u65E5"), QStringLiteral("b"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        const QString head = QString::fromLatin1(c.declaration) + QStringLiteral("<r>");
        const qsizetype headBytes = QByteArray(QStringEncoder(c.encoding, QStringConverter::Flag::WriteBom)(head)).size();
        const QByteArray character = QStringEncoder(c.encoding)(c.character);
        // Padding so that the character starts one unit before the first block's end, and the
        // filler fills the second block.
        const QString text = head + QString((block - c.unitBytes - headBytes) / c.unitBytes, u'a') + c.character
                             + c.filler.repeated((block - character.size() + c.unitBytes) / c.unitBytes)
                             + QStringLiteral("</r>");
        const QByteArray bytes = QStringEncoder(c.encoding, QStringConverter::Flag::WriteBom)(text);
        ASSERT_EQ(bytes.indexOf(character), block - c.unitBytes);
        ASSERT_EQ(bytes.indexOf("<", block), 2 * block);
        TXmlInput input;
        QString error;
        ASSERT_TRUE(OpenXml(bytes, input, error)) << error.toStdString();
        QByteArray expected = text.toUtf8();
        const TXmlDeclaration declaration = ReadXmlDeclaration(expected);
        if (declaration.EncodingFrom >= 0)
            expected.replace(declaration.EncodingFrom, declaration.EncodingTo - declaration.EncodingFrom,
                             QByteArray(declaration.EncodingTo - declaration.EncodingFrom, ' '));
        EXPECT_TRUE(input.Utf8() == expected);
    }
}

// Half a surrogate pair has no UTF-8: a reader of the UTF-16 keeps it, the gate's UTF-8 could
// carry only a replacement. Such a file is refused with the line, wherever the half stands, also
// at a block's end.
TEST(XmlDeclaration, HalfASurrogatePairIsRefusedWithItsLine)
{
    const qsizetype block = qsizetype(1) << 20;
    const QString high(QChar(0xD83D)), low(QChar(0xDE00));
    // Before the half's line: the head, the mark and a line of "a"s that ends the first block
    // with the half where `atBlockEnd` puts it.
    const auto file = [&](const QString &half, const QString &after, bool atBlockEnd) {
        QString text = QStringLiteral("<r>\n");
        if (atBlockEnd)
            text += QString(block / 2 - 1 - text.size() - 1, u'a');
        text += half + after;
        return QByteArray(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(text));
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
        qint64 line; // 0: read
    } cases[] = {
        {"a second half alone", file(low, QStringLiteral("b\n</r>"), false), 2},
        {"a first half before a letter", file(high, QStringLiteral("b\n</r>"), false), 2},
        {"a first half at the end", file(high, QString(), false), 2},
        {"a first half at a block's end, a letter after it", file(high, QStringLiteral("b</r>"), true), 2},
        {"a second half after a block's end", file(QStringLiteral("b") + low, QStringLiteral("</r>"), true), 2},
        {"a whole pair across a block's end", file(high + low, QStringLiteral("</r>"), true), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TXmlInput input;
        QString error;
        const bool read = OpenXml(c.bytes, input, error);
        EXPECT_EQ(read, c.line == 0) << error.toStdString();
        if (c.line > 0)
            EXPECT_TRUE(error.contains(QStringLiteral("Line %1 ").arg(c.line))) << error.toStdString();
    }
}

} // namespace
