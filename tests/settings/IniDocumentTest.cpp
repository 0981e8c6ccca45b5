// The INI document changes only what it is asked to change.
#include "common/TestSupport.h"
#include "base/StoreFiles.h"
#include "settings/IniDocument.h"

#include <gtest/gtest.h>

namespace {

// Everything a hand-edited or foreign file may hold, a text in another encoding included.
const QByteArray kMessy = "\xEF\xBB\xBF; comment\r\n"
                          "stray=before any section\r\n"
                          "[Morvane]\r\n"
                          "Language = ger_def \r\n"
                          "no equals sign here\r\n"
                          "FontName=Arial\r\n"
                          "FontName=second wins nothing\r\n"
                          "# another comment\r\n"
                          "\r\n"
                          "[Foreign]\r\n"
                          "a=1,2,3\r\n"
                          "latin1=M\xFCller\r\n"
                          "\r\n"
                          "[Morvane]\r\n"
                          "Late=x\r\n"
                          "[Last]\r\n"
                          "k=v";

// Each text goes through SetText and ToBytes twice: first untouched, then after every listed key
// has been given back its own value through SetValue.
TEST(IniDocumentTest, UnchangedDocumentComesOutByteForByte)
{
    // The inputs differ mainly in how the text ends: empty, a lone newline, with and without a
    // final line end, CRLF mixed with LF, a trailing bare CR, and a byte order mark with nothing
    // after it.
    for (const QByteArray &text : {kMessy, QByteArray(), QByteArray("\n"), QByteArray("[A]\nk=v\n"),
                                   QByteArray("[A]\nk=v"), QByteArray("[A]\r\nk=v\nj=w\r\n"),
                                   QByteArray("[A]\nk=v\r"), QByteArray("\xEF\xBB\xBF")}) {
        TIniDocument doc;
        doc.SetText(text);
        EXPECT_EQ(doc.ToBytes(), text);
        // Setting a value to what it holds changes nothing either.
        for (const QString &section : doc.Sections())
            for (const QString &key : doc.Keys(section))
                doc.SetValue(section, key, *doc.Value(section, key));
        // kMessy holds "Language = ger_def " with a trailing space that Value leaves out.
        // Rewriting the line with "ger_def" would drop that space, so setting an equal value has
        // to leave the line alone.
        EXPECT_EQ(doc.ToBytes(), text);
    }
}

TEST(IniDocumentTest, ReadsValuesExactlyAndFirstWins)
{
    TIniDocument doc;
    doc.SetText(kMessy);
    // The spaces around the equals sign and after the value belong to neither key nor value.
    EXPECT_EQ(doc.Value("Morvane", "Language"), QString("ger_def"));
    EXPECT_EQ(doc.Value("Morvane", "FontName"), QString("Arial"));
    EXPECT_EQ(doc.Value("Foreign", "a"), QString("1,2,3"));
    EXPECT_EQ(doc.Value("Last", "k"), QString("v"));
    // Case counts; the repeated section is not searched; a line without "=" is no key.
    EXPECT_FALSE(doc.Value("morvane", "Language"));
    EXPECT_FALSE(doc.Value("Morvane", "language"));
    EXPECT_FALSE(doc.Value("Morvane", "Late"));
    EXPECT_FALSE(doc.HasKey("Morvane", "no equals sign here"));
    // The second [Morvane] header adds no second entry, and the "stray" line before the first
    // header belongs to no listed section.
    EXPECT_EQ(doc.Sections(), QStringList({"Morvane", "Foreign", "Last"}));
    EXPECT_EQ(doc.Keys("Morvane"), QStringList({"Language", "FontName"}));
}

TEST(IniDocumentTest, ReplacesInPlaceAppendsToSectionAndFile)
{
    TIniDocument doc;
    doc.SetText(kMessy);
    // The replaced line keeps its "Language = " spacing, but the space after the old value goes
    // with that value.
    EXPECT_TRUE(doc.SetValue("Morvane", "Language", "eng_def"));
    // A new key joins the first [Morvane], after its last non-blank line, here a comment, and
    // before the blank line that separates it from [Foreign].
    EXPECT_TRUE(doc.SetValue("Morvane", "wsNormal", "1"));
    EXPECT_TRUE(doc.SetValue("Last", "k", "w"));
    // The first key of an unknown section creates the header at the end of the file with a blank
    // line before it; the next key then joins that section.
    EXPECT_TRUE(doc.SetValue("New", "x", "1"));
    EXPECT_TRUE(doc.SetValue("New", "y", ""));
    // The byte \xFC is not valid UTF-8, so decoding and re-encoding the whole text would damage
    // it. It has to survive edits made to other lines.
    const QByteArray expected = "\xEF\xBB\xBF; comment\r\n"
                                "stray=before any section\r\n"
                                "[Morvane]\r\n"
                                "Language = eng_def\r\n"
                                "no equals sign here\r\n"
                                "FontName=Arial\r\n"
                                "FontName=second wins nothing\r\n"
                                "# another comment\r\n"
                                "wsNormal=1\r\n"
                                "\r\n"
                                "[Foreign]\r\n"
                                "a=1,2,3\r\n"
                                "latin1=M\xFCller\r\n"
                                "\r\n"
                                "[Morvane]\r\n"
                                "Late=x\r\n"
                                "[Last]\r\n"
                                "k=w\r\n"
                                "\r\n"
                                "[New]\r\n"
                                "x=1\r\n"
                                "y=\r\n";
    EXPECT_EQ(doc.ToBytes(), expected);
    // A key with nothing after the equals sign is present with an empty value, which differs from
    // a missing key.
    EXPECT_EQ(doc.Value("New", "y"), QString(""));
}

TEST(IniDocumentTest, NewLinesTakeTheFilesLineEnd)
{
    TIniDocument doc;
    // The last line has no line end, so one must be added before the new key, or the result would
    // read "k=vj=w".
    doc.SetText("[A]\r\nk=v");
    doc.SetValue("A", "j", "w");
    doc.SetValue("B", "x", "1");
    EXPECT_EQ(doc.ToBytes(), QByteArray("[A]\r\nk=v\r\nj=w\r\n\r\n[B]\r\nx=1\r\n"));
    // The same object is loaded again: the line end must now come from this text, since a CRLF
    // kept from the first one would give "k=v\r\n".
    doc.SetText("[A]\n");
    doc.SetValue("A", "k", "v");
    EXPECT_EQ(doc.ToBytes(), QByteArray("[A]\nk=v\n"));
}

// A line break inside a value would be read back as further lines, so the first value here would
// add a [Morvane] section of its own. A refused call returns false and leaves the bytes as they
// were, for an existing key and for a new one.
TEST(IniDocumentTest, RefusesValuesThatWouldStartNewLines)
{
    TIniDocument doc;
    doc.SetText("[RecentFiles]\nfile0=/a.xml\n");
    EXPECT_FALSE(doc.SetValue("RecentFiles", "file0", "/x\n[Morvane]\nLanguage=evil"));
    EXPECT_FALSE(doc.SetValue("RecentFiles", "file1", "/x\r"));
    EXPECT_EQ(doc.ToBytes(), QByteArray("[RecentFiles]\nfile0=/a.xml\n"));
}

TEST(IniDocumentTest, FilesAreReadAndWrittenWhole)
{
    const QString dir = testsupport::makeTempDir("ini");
    TIniDocument doc;
    QString error;
    // A missing file counts as a successful load of an empty document.
    EXPECT_TRUE(doc.LoadFromFile(dir + "/missing.ini", &error));
    EXPECT_TRUE(doc.Sections().isEmpty());
    doc.SetValue("Morvane", "Language", "eng_def");
    // The callback ignores its first argument and hands over the document's bytes, so what is
    // written is the document alone, with nothing merged in.
    auto save = [&](const QString &path) {
        return SaveMergedStoreFile(
            path,
            [&](const TStoreFileBytes &, QByteArray &bytes, QString &) {
                bytes = doc.ToBytes();
                return true;
            },
            error);
    };
    ASSERT_TRUE(save(dir + "/a.ini")) << error.toStdString();
    // With no earlier text to take a line end from, new lines end in LF, and the first section
    // gets no blank line before it.
    EXPECT_EQ(testsupport::readFile(dir + "/a.ini"), QByteArray("[Morvane]\nLanguage=eng_def\n"));
    ASSERT_TRUE(doc.LoadFromFile(dir + "/a.ini", &error));
    EXPECT_EQ(doc.Value("Morvane", "Language"), QString("eng_def"));

    // A folder that cannot exist: the failure is told, not swallowed.
    testsupport::writeFile(dir + "/plain", "x");
    EXPECT_FALSE(save(dir + "/plain/b.ini"));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(doc.LoadFromFile(dir, &error)); // a folder is no file
}

} // namespace
