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
        {"version 1. without a digit", "<?xml version=\"1.\"?>", K::Refused, 15, ""},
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
    // Shift_JIS has none of these letters (its encoder wrote bytes that are no character): Japanese
    // ones stand in their places.
    const auto letters = [](const char *encoding, QString text) {
        if (qstrcmp(encoding, "Shift_JIS") == 0) {
            const QString from = QStringLiteral(u"\u00E9\u20AC\u00E4\u00DF\u00FC\u00C4\u00F6");
            const QString to = QStringLiteral(u"\u65E5\u672C\u8A9E\u30AB\u30CA\u30A2\u30A4");
            for (qsizetype i = 0; i < from.size(); ++i)
                text.replace(from[i], to[i]);
        }
        return text;
    };
    for (const auto &c : cases) {
        for (const QString &text : {document, broken}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(&text == &broken ? "not well-formed" : "well-formed");
            const QByteArray bytes = in(c.encoding, QString::fromLatin1(c.declaration) + letters(c.encoding, text), c.mark);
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

// A character XML does not allow is refused with its line however the file writes it, also where
// the decoded text looks like another encoding to a reader that sniffs it (a UTF-16 file whose
// characters are the bytes of a UTF-16 document), and in a text handed over as characters.
TEST(XmlDeclaration, CharactersXmlForbidsAreRefusedWithTheirLine)
{
    const QByteArray chapters = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom><ChapterDisplay>"
                                "<ChapterString>A</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>";
    const auto named = [&](const QByteArray &name) { return QByteArray(chapters).replace(">A<", ">" + name + "<"); };
    const auto utf16 = [](const QString &text) {
        return QByteArray(QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom)(text));
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
        qint64 line; // 0: read
        const char *character;
    } cases[] = {
        {"a UTF-16 document behind UTF-16", testsupport::HiddenUtf16Document(chapters), 1, "0000"},
        {"U+0000 in a name", named("a\nb" + QByteArray(1, '\0')), 3, "0000"},
        {"U+0001", named(QByteArray("\x01")), 2, "0001"},
        {"a vertical tab", named("\r\n\x0B"), 3, "000B"},
        {"an escape before the root", "\x1B" + chapters, 1, "001B"},
        {"U+FFFE", named("\xEF\xBF\xBE"), 2, "FFFE"},
        {"U+FFFF in UTF-16", utf16(QString::fromUtf8(named("\n\xEF\xBF\xBF"))), 3, "FFFF"},
        {"U+0000 in Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\xE9" + named(QByteArray(1, '\0')).mid(21), 3, "0000"},
        {"tab, line ends, C1 controls and U+FFFD", named("\t\r\n\xC2\x85\xC2\x9F\xEF\xBF\xBD"), 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TXmlInput input;
        QString error;
        EXPECT_EQ(OpenXml(c.bytes, input, error), c.line == 0) << error.toStdString();
        if (c.line > 0) {
            EXPECT_EQ(error, QStringLiteral("Line %1 of the file holds the character U+%2, which XML does not allow; the file "
                                            "is not read.").arg(c.line).arg(QLatin1String(c.character)));
        }
        // The same characters as a text (the database's chapters).
        QStringDecoder decode(QStringConverter::encodingForData(c.bytes).value_or(QStringConverter::Latin1));
        const QString text = c.bytes.startsWith("<?xml") && !c.bytes.contains("ISO") ? QString::fromUtf8(c.bytes) : decode(c.bytes);
        QString textError;
        TXmlInput textInput;
        EXPECT_EQ(OpenXmlText(text, textInput, textError), c.line == 0);
        EXPECT_EQ(textError, error);
    }
}

// After the byte-order mark, U+FEFF is a character before the root, whatever the encoding: the
// decoding drops the mark, and the readers took the character behind it for one.
TEST(XmlDeclaration, AByteOrderMarkTwiceIsRefusedInEveryEncoding)
{
    const QString chapters = QStringLiteral("<Chapters><EditionEntry><ChapterAtom><ChapterDisplay><ChapterString>A"
                                            "</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>");
    const auto readerError = [](const QByteArray &bytes) {
        TXmlInput input;
        QString error;
        if (!OpenXml(bytes, input, error))
            return error;
        QXmlStreamReader reader;
        input.Feed(reader);
        while (!reader.atEnd())
            reader.readNext();
        return reader.errorString();
    };
    const auto marked = [](QStringConverter::Encoding encoding, const QString &text) {
        return QByteArray(QStringEncoder(encoding, QStringConverter::Flag::WriteBom)(text));
    };
    const QString twice = QChar(0xFEFF) + chapters;
    const QString utf8Error = readerError(marked(QStringConverter::Utf8, twice));
    ASSERT_FALSE(utf8Error.isEmpty());
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf32LE,
                                QStringConverter::Utf32BE}) {
        SCOPED_TRACE(QStringConverter::nameForEncoding(encoding));
        EXPECT_EQ(readerError(marked(encoding, chapters)), QString());
        EXPECT_EQ(readerError(marked(encoding, twice)), utf8Error);
    }
}

// A byte that is no character of the file's encoding is refused with its line, as iconv (and so
// mkvmerge) refuses it: the platform's decoder made some of them a replacement character or
// U+001A, ate the byte after, took windows-1252's 0x81 for a control character, or dropped a
// sequence the end of the file cuts off.
TEST(XmlDeclaration, ABytesThatIsNoCharacterOfItsEncodingIsRefusedWithItsLine)
{
    const auto file = [](const char *encoding, const QByteArray &name) {
        return "<?xml version=\"1.0\" encoding=\"" + QByteArray(encoding)
               + "\"?>\n<Chapters><EditionEntry>\n<ChapterAtom><ChapterDisplay><ChapterString>" + name
               + "</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>\n";
    };
    const QByteArray utf16 = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(
        QStringLiteral("<Chapters><EditionEntry/>\n</Chapters>"));
    const struct
    {
        const char *name;
        QByteArray bytes;
        qint64 line; // 0: read
        const char *encoding;
    } cases[] = {
        {"UTF-8 in US-ASCII", file("US-ASCII", "caf\xC3\xA9"), 3, "US-ASCII"},
        {"0x81 in windows-1252", file("windows-1252", "a\x81" "b"), 3, "windows-1252"},
        {"a four-byte sequence of GB18030 cut short", file("GB18030", "A\x81\x30\x81" "B"), 3, "GB18030"},
        {"a lead byte of Big5 before a blank", file("Big5", "A\xA1 B"), 3, "Big5"},
        {"a lead byte of Shift_JIS before a blank", file("Shift_JIS", "A\x81 B"), 3, "Shift_JIS"},
        {"a lead byte of EUC-JP before a blank", file("EUC-JP", "A\xA1 B"), 3, "EUC-JP"},
        {"a lead byte of Shift_JIS at the end", file("Shift_JIS", "A") + "\n\x81", 5, "Shift_JIS"},
        {"an odd byte at the end of UTF-16", utf16 + "\n", 2, "UTF-16LE"},
        // iconv does not know HZ: the platform's decoder finds the fault.
        {"an escape HZ does not know", file("HZ", "a~x b"), 3, "HZ"},
        // UTF-8 went to the readers unchecked, which said "incorrectly encoded content" in line 1.
        {"a Latin-1 byte in UTF-8", file("UTF-8", "Caf\xE9"), 3, "UTF-8"},
        {"a Latin-1 byte where no encoding is named",
         "<?xml version=\"1.0\"?>\n<Chapters>\n<EditionEntry/>\n\xE9</Chapters>", 4, "UTF-8"},
        {"a Latin-1 byte where the name is written otherwise", file("utf8", "\n\xFC"), 4, "utf8"},
        {"a continuation byte alone", file("UTF-8", "a\x80" "b"), 3, "UTF-8"},
        {"a long form of a slash", file("UTF-8", "\xC0\xAF"), 3, "UTF-8"},
        {"a long form of three bytes", file("UTF-8", "\xE0\x80\xAF"), 3, "UTF-8"},
        {"half a surrogate pair as UTF-8", file("UTF-8", "\xED\xA0\x80"), 3, "UTF-8"},
        {"past U+10FFFF", file("UTF-8", "\xF4\x90\x80\x80"), 3, "UTF-8"},
        {"a lead byte before a blank", file("UTF-8", "\xE2\x82 "), 3, "UTF-8"},
        {"a sequence of UTF-8 cut off at the end", file("UTF-8", "A") + "\n\xF0\x9F\x8E", 5, "UTF-8"},
        {"UTF-8 of every length", file("UTF-8", "a\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\xF0\x9F\x8E\xAC\xF4\x8F\xBF\xBD"), 0, ""},
        {"windows-1252", file("windows-1252", "\x80\xE9"), 0, ""},
        {"Shift_JIS", file("Shift_JIS", "\x93\xFA\x96\x7B"), 0, ""},
        {"GB18030 of four bytes", file("GB18030", "\x81\x30\x81\x30\x95\x32\x82\x36"), 0, ""},
        {"Big5", file("Big5", "\xA4\xA4"), 0, ""},
        {"EUC-JP", file("EUC-JP", "\xC6\xFC"), 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TXmlInput input;
        QString error;
        EXPECT_EQ(OpenXml(c.bytes, input, error), c.line == 0) << error.toStdString();
        if (c.line > 0) {
            EXPECT_EQ(error, QStringLiteral("Line %1 of the file holds a byte that is no character of the encoding %2; the "
                                            "file is not read.").arg(c.line).arg(QLatin1String(c.encoding)));
        }
    }
}

// Half a surrogate pair in a text (the database's chapters) is refused with its line as in a
// file: its UTF-8 would carry a "?" in its place.
TEST(XmlDeclaration, HalfASurrogatePairInATextIsRefusedWithItsLine)
{
    for (const QChar half : {QChar(0xD83D), QChar(0xDE00)}) {
        const QString text = QStringLiteral("<Chapters>\r\n<EditionEntry>\n<ChapterAtom><ChapterDisplay><ChapterString>a")
                             + half + QStringLiteral("</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>");
        TXmlInput input;
        QString error;
        EXPECT_FALSE(OpenXmlText(text, input, error));
        EXPECT_EQ(error, QStringLiteral("Line 3 of the file holds half of a UTF-16 surrogate pair, which is no character; the "
                                        "file is not read."));
    }
}

} // namespace
