/*
 * Checks the reading and writing of Matroska chapter XML against the rules of mkvmerge. Text,
 * files, byte arrays and parsed documents go through the load functions into TMkChapters trees,
 * which are then checked field by field or written back and compared as text. Much of the proof is
 * by agreement: the quick reader, the stream reader and the document walk must give one tree or
 * one message for the same input. The generator of chapter UIDs is shared state, so it is seeded
 * before each test and again before loads that are compared. The last tests carry flat chapter
 * lists into the tree and back out of it.
 */
#include "model/MatroskaChaptersXml.h"

#include "base/XmlGuard.h"
#include "common/MkvmergeValues.h"
#include "common/TestSupport.h"
#include "model/TimesEx.h"
#include "model/SimpleChapters.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <sys/resource.h>

namespace {

using testtimes::S;

// Each test gets a fresh fixture object, but the UID generator lives outside of it. Trees are
// therefore built inside the tests, and the one thing to set up here is the generator's start.
class ChaptersXml : public ::testing::Test
{
protected:
    // A fixed seed gives the generator the same start before each test, so a run does not depend
    // on which tests ran before it. Tests that compare two loads seed once more before each of
    // them, because the first load may already have drawn numbers.
    void SetUp() override { SeedChapterUIDGenerator(4711); }
};

// Well-formed XML, as any reader (and mkvmerge) needs it.
::testing::AssertionResult WellFormed(const QByteArray &xml)
{
    // The stream reader reports its end both after the whole document and after an error, so the
    // loop below stops in either case and cannot hang on broken text. The error state is what
    // tells the two apart, which is why it is asked only after the loop.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return ::testing::AssertionFailure()
               << reader.errorString().toStdString() << " at line " << reader.lineNumber();
    return ::testing::AssertionSuccess();
}

QString Wrap(const QString &atoms, const QString &editionHead = QString())
{
    return QStringLiteral("<?xml version=\"1.0\"?><Chapters><EditionEntry>") + editionHead +
           atoms + QStringLiteral("</EditionEntry></Chapters>");
}

// Reads XML text; fails the test on an error.
void Read(TMkChapters &tree, const QString &xml, bool append = false)
{
    // An ASSERT in a helper leaves the helper and not the test that called it. After a failed read
    // the test goes on with whatever the tree holds, so a test that needs the atoms either checks
    // the count first or relies on its input being plainly valid.
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(tree, xml, error, append)) << error.toStdString();
}

// The written text with generated UIDs (ten digits and more) masked: how many a reader draws
// is its own affair.
QString Masked(const QString &xml)
{
    // Copies the text in slices: from marks the start of what is not yet copied and moves only
    // when a number is masked. "<ChapterUID>1234567890</ChapterUID>" becomes
    // "<ChapterUID>#</ChapterUID>", while a UID of 77 stays as it is. UIDs written in the test
    // inputs should therefore have fewer than ten digits if a comparison is to see them.
    QString out;
    qsizetype from = 0;
    // The search also hits the closing tag, since "</ChapterUID>" ends in the same four
    // characters. No digits follow it in the written layout, so the run measured below has length
    // 0 and nothing is masked. Stepping on by 4 passes the hit just handled.
    for (qsizetype at = xml.indexOf(QLatin1String("UID>")); at >= 0;
         at = xml.indexOf(QLatin1String("UID>"), at + 4)) {
        qsizetype end = at + 4;
        while (end < xml.size() && xml.at(end).isDigit())
            ++end;
        // The expression is the number of digits after the tag: end stands behind the last digit
        // and at + 4 on the first. With ten digits it is 10 and the number is replaced, with nine
        // it is left alone.
        if (end - at - 4 >= 10) {
            out += xml.mid(from, at + 4 - from) + QLatin1Char('#');
            from = end;
        }
    }
    return out + xml.mid(from);
}

// Takes the tree by a reference that is not const because writing may change it: an atom without a
// UID gets one during the save. Two calls on the same tree therefore agree, as the second finds
// the UIDs of the first.
QString Written(TMkChapters &tree)
{
    QString text;
    // These are EXPECT and not ASSERT because the function returns a value, and a fatal assertion
    // can only be used where the return type is void. A failed save still returns its text and the
    // caller's comparison fails as well.
    EXPECT_TRUE(SaveChaptersXmlText(tree, text)) << text.toStdString();
    EXPECT_TRUE(WellFormed(text.toUtf8()));
    return text;
}

// The first index of a path names the edition and each further one an atom one level deeper,
// counted from 0. {0, 1} is the second top-level atom of the first edition, {0, 0, 0, 0} an atom
// on the third level.
TChapterAtom *AtomAt(const TMkChapters &tree, const TXMLIndex &path)
{
    return tree.GetAtomAtPath(path);
}

// ---------------------------------------------------------------------------------------------
// The layout of a written file: declaration, document type as a comment, comments, element
// order, optional elements.

TEST_F(ChaptersXml, WritesTheFixedLayout)
{
    // The input holds the elements in an order the writer does not use: the ordered flag before
    // the UID, the process and the displays before the times, the end before the start. Some
    // elements are left out, the command data stands as ASCII, and one display gives a tag where
    // the other gives an old language code. What comes out right can thus not be a copy of the
    // input.
    const QString in = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n"
        "<!--file note-->\n"
        "<Chapters>\n"
        "<!--edition note-->\n"
        "<EditionEntry>\n"
        " <EditionFlagOrdered>1</EditionFlagOrdered>\n"
        " <EditionUID>111</EditionUID>\n"
        " <EditionFlagDefault>1</EditionFlagDefault>\n"
        " <!--chapter note-->\n"
        " <ChapterAtom>\n"
        "  <ChapterProcess><ChapterProcessCodecID>0</ChapterProcessCodecID>\n"
        "   <ChapterProcessPrivate format=\"hex\">0a</ChapterProcessPrivate>\n"
        "   <!--command note-->\n"
        "   <ChapterProcessCommand><ChapterProcessTime>1</ChapterProcessTime>\n"
        "    <ChapterProcessData format=\"ascii\">AB</ChapterProcessData></ChapterProcessCommand>\n"
        "  </ChapterProcess>\n"
        "  <ChapterDisplay><ChapterString>Eins</ChapterString><ChapLanguageIETF>de-CH</ChapLanguageIETF></ChapterDisplay>\n"
        "  <ChapterDisplay><ChapterString></ChapterString><ChapterLanguage>fre</ChapterLanguage></ChapterDisplay>\n"
        "  <ChapterTrack><!--track note--><ChapterTrackNumber>5</ChapterTrackNumber></ChapterTrack>\n"
        "  <ChapterTimeEnd>00:00:10.000000000</ChapterTimeEnd>\n"
        "  <ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>\n"
        "  <ChapterUID>222</ChapterUID>\n"
        "  <ChapterStringUID>s1</ChapterStringUID>\n"
        "  <ChapterSegmentUID format=\"hex\">00112233445566778899aabbccddeeff</ChapterSegmentUID>\n"
        "  <ChapterSegmentEditionUID>333</ChapterSegmentEditionUID>\n"
        "  <ChapterPhysicalEquiv>20</ChapterPhysicalEquiv>\n"
        "  <ChapterFlagHidden>1</ChapterFlagHidden>\n"
        "  <ChapterAtom><ChapterUID>444</ChapterUID><ChapterTimeStart>00:00:02.000000000</ChapterTimeStart>"
        "<ChapterFlagEnabled>0</ChapterFlagEnabled></ChapterAtom>\n"
        " </ChapterAtom>\n"
        "</EditionEntry>\n"
        "</Chapters>\n");
    TMkChapters tree;
    Read(tree, in);

    // Besides the order this fixes what the writer adds. The flags left out appear with their
    // defaults, hidden 0 and enabled 1. The tag de-CH brings the elements ger and ch with it, and
    // fre brings the tag fr. The ASCII data AB is written as the hex digits 4142. The nested atom
    // has no end and no display, so neither element is written for it, and nested atoms come last
    // in their parent.
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- <!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"> -->\n"
        "<!--file note-->\n"
        "<Chapters>\n"
        "  <!--edition note-->\n"
        "  <EditionEntry>\n"
        "    <EditionUID>111</EditionUID>\n"
        "    <EditionFlagHidden>0</EditionFlagHidden>\n"
        "    <EditionFlagDefault>1</EditionFlagDefault>\n"
        "    <EditionFlagOrdered>1</EditionFlagOrdered>\n"
        "    <!--chapter note-->\n"
        "    <ChapterAtom>\n"
        "      <ChapterUID>222</ChapterUID>\n"
        "      <ChapterStringUID>s1</ChapterStringUID>\n"
        "      <ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>\n"
        "      <ChapterTimeEnd>00:00:10.000000000</ChapterTimeEnd>\n"
        "      <ChapterFlagHidden>1</ChapterFlagHidden>\n"
        "      <ChapterFlagEnabled>1</ChapterFlagEnabled>\n"
        "      <ChapterSegmentUID format=\"hex\">00112233445566778899aabbccddeeff</ChapterSegmentUID>\n"
        "      <ChapterSegmentEditionUID>333</ChapterSegmentEditionUID>\n"
        "      <ChapterPhysicalEquiv>20</ChapterPhysicalEquiv>\n"
        "      <ChapterTrack>\n"
        "        <!--track note-->\n"
        "        <ChapterTrackNumber>5</ChapterTrackNumber>\n"
        "      </ChapterTrack>\n"
        "      <ChapterDisplay>\n"
        "        <ChapterString>Eins</ChapterString>\n"
        "        <ChapterLanguage>ger</ChapterLanguage>\n"
        "        <ChapterCountry>ch</ChapterCountry>\n"
        "        <ChapLanguageIETF>de-CH</ChapLanguageIETF>\n"
        "      </ChapterDisplay>\n"
        "      <ChapterDisplay>\n"
        "        <ChapterString></ChapterString>\n"
        "        <ChapterLanguage>fre</ChapterLanguage>\n"
        "        <ChapLanguageIETF>fr</ChapLanguageIETF>\n"
        "      </ChapterDisplay>\n"
        "      <ChapterProcess>\n"
        "        <ChapterProcessCodecID>0</ChapterProcessCodecID>\n"
        "        <ChapterProcessPrivate format=\"hex\">0a</ChapterProcessPrivate>\n"
        "        <!--command note-->\n"
        "        <ChapterProcessCommand>\n"
        "          <ChapterProcessTime>1</ChapterProcessTime>\n"
        "          <ChapterProcessData format=\"hex\">4142</ChapterProcessData>\n"
        "        </ChapterProcessCommand>\n"
        "      </ChapterProcess>\n"
        "      <ChapterAtom>\n"
        "        <ChapterUID>444</ChapterUID>\n"
        "        <ChapterTimeStart>00:00:02.000000000</ChapterTimeStart>\n"
        "        <ChapterFlagHidden>0</ChapterFlagHidden>\n"
        "        <ChapterFlagEnabled>0</ChapterFlagEnabled>\n"
        "      </ChapterAtom>\n"
        "    </ChapterAtom>\n"
        "  </EditionEntry>\n"
        "</Chapters>\n");
    EXPECT_EQ(Written(tree), expected);

    // Without comments: not one comment besides the document type.
    tree.WriteToString = true;
    // With WriteToString set, a save with an empty file name puts its result in XmlText; without
    // it the same call is an error, as a later test shows. The flag stays on the tree until it is
    // reset, so it is cleared right after the call. The last argument set to false leaves the
    // comments out.
    QString error;
    SaveChaptersXml(tree, error, QString(), false);
    tree.WriteToString = false;
    EXPECT_TRUE(error.isEmpty());
    // The input carries notes on the file, the edition, the chapter, the track and the command. A
    // count of 1 shows that all of them are gone, since the document type is itself written inside
    // a comment and takes up that one.
    EXPECT_EQ(tree.XmlText.count(QStringLiteral("<!--")), 1);
    EXPECT_TRUE(tree.XmlText.contains(QStringLiteral("<!-- <!DOCTYPE")));
}

TEST_F(ChaptersXml, ReadsEveryFieldIntoTheTree)
{
    // Builds atoms on three levels, where the two nested ones carry nothing but a start. That
    // shows both that children reach the right parent and that fields without an element take a
    // default and not a value of the atom around them.
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral(
        "<ChapterAtom><ChapterUID>9</ChapterUID><ChapterTimeStart>00:00:05.000000000</ChapterTimeStart>"
        "<ChapterTimeEnd>00:00:07.000000000</ChapterTimeEnd>"
        "<ChapterDisplay><ChapterString>A</ChapterString></ChapterDisplay>"
        "<ChapterDisplay><ChapterString>B</ChapterString></ChapterDisplay>"
        "<ChapterAtom><ChapterTimeStart>00:00:06.000000000</ChapterTimeStart>"
        "<ChapterAtom><ChapterTimeStart>00:00:06.500000000</ChapterTimeStart></ChapterAtom>"
        "</ChapterAtom></ChapterAtom>"
        "<ChapterAtom><ChapterTimeStart>00:00:08.000000000</ChapterTimeStart></ChapterAtom>"),
        QStringLiteral("<EditionFlagHidden>0</EditionFlagHidden>")));
    ASSERT_EQ(tree.Count(), 1);
    TEditionEntry *e = tree.GetEdition(0);
    // The hidden flag is given as 0 in the text, while the default and ordered flags are missing
    // from it. All three must come out false, so a written 0 and a missing element mean the same
    // here.
    EXPECT_FALSE(e->FlagHidden);
    EXPECT_FALSE(e->FlagDefault);
    EXPECT_FALSE(e->FlagOrdered);
    ASSERT_EQ(e->Atoms.Count(), 2);
    TChapterAtom *a = AtomAt(tree, {0, 0});
    EXPECT_EQ(a->ChapterUID, QStringLiteral("9"));
    EXPECT_EQ(a->Start, 5 * S);
    EXPECT_EQ(a->End, 7 * S);
    EXPECT_EQ(a->Name, QStringLiteral("A"));
    // Both displays are kept, while Name of the atom is that of the first one. A chapter with
    // several names therefore shows A here and not B.
    EXPECT_EQ(a->Displays.Count(), 2);
    EXPECT_TRUE(a->FlagEnabled);
    EXPECT_FALSE(a->FlagHidden);
    // The pointer is asserted first because the following lines read through it. A lost level
    // would otherwise end the whole test program and not just this test.
    ASSERT_NE(AtomAt(tree, {0, 0, 0, 0}), nullptr);
    EXPECT_EQ(AtomAt(tree, {0, 0, 0, 0})->Start, 6500000000LL);
    // Normal mode again, with numbers.
    EXPECT_FALSE(tree.Loading);
    // Loading switches the tree to a bulk mode in which it does not number its atoms. A reader has
    // to leave that mode again on each way out, or later edits would find the numbers missing.
    EXPECT_TRUE(tree.NumberingActive);
    EXPECT_EQ(AtomAt(tree, {0, 0, 0, 0})->NumberText, QStringLiteral("1.1.1.1"));
    EXPECT_EQ(AtomAt(tree, {0, 1})->NumberText, QStringLiteral("1.2"));
    // The last top-level atom has no end: no duration.
    EXPECT_EQ(e->Duration, 0);
    EXPECT_TRUE(e->DurationText.isEmpty());
}

// A document handed in already parsed reads exactly like the same text read from a file.
TEST_F(ChaptersXml, GivenDocumentReadsLikeTheFile)
{
    // One text with the places where two readers could easily part: blanks around numbers, several
    // comments before one element, a CDATA part within a name, loose text between chapters,
    // padding that holds an atom or an edition UID, and comments before and behind the root. A
    // difference in how either reader treats one of them shows up in the final comparison.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n<!--F-->\n"
        "<Chapters>\n <!--E1-->\n <!--E2-->\n <EditionEntry>\n"
        "  <EditionFlagOrdered> 1 </EditionFlagOrdered>\n"
        "  <!--A1--> <!--A2-->\n"
        "  <ChapterAtom><ChapterUID> 77 </ChapterUID>"
        "<ChapterTimeStart>00:00:01.5</ChapterTimeStart><ChapterTimeEnd>00:00:03.000000000</ChapterTimeEnd>\n"
        "   <ChapterDisplay><ChapterString> spaced &amp; <![CDATA[<raw>]]> </ChapterString>"
        "<ChapterLanguage>ger</ChapterLanguage><ChapterCountry>at</ChapterCountry></ChapterDisplay>\n"
        "   <ChapterDisplay><ChapterString>b \xC3\xA9</ChapterString><ChapLanguageIETF>fr-CA</ChapLanguageIETF></ChapterDisplay>\n"
        "   <ChapterTrack><!--T--><ChapterTrackNumber>3</ChapterTrackNumber></ChapterTrack>\n"
        "   <EBMLVoid><ChapterAtom/></EBMLVoid>\n"
        "   <!--P--><ChapterProcess><ChapterProcessCodecID>1</ChapterProcessCodecID>"
        "<!--C--><ChapterProcessCommand><ChapterProcessTime>0</ChapterProcessTime>"
        "<ChapterProcessData format=\"ascii\">Go</ChapterProcessData></ChapterProcessCommand></ChapterProcess>\n"
        "   <!--N--><ChapterAtom><ChapterTimeStart>2s</ChapterTimeStart></ChapterAtom>\n"
        "  </ChapterAtom>\n  text <!--X--> <ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>\n"
        " </EditionEntry>\n <EBMLVoid><EditionUID>5</EditionUID></EBMLVoid>\n <!--dropped-->\n"
        "</Chapters>\n<!--G-->\n");
    const QString dir = testsupport::makeTempDir(QStringLiteral("xmlsame"));
    const QString file = dir + QStringLiteral("/c.xml");
    ASSERT_TRUE(testsupport::writeFile(file, xml.toUtf8()));

    // Both loads start from the same seed, so they draw from the same row of UIDs. That alone does
    // not make the texts equal, since the readers may draw a different number of times, and so the
    // comparison at the end masks generated UIDs too.
    SeedChapterUIDGenerator(1);
    TMkChapters fromFile;
    QString error;
    LoadChaptersXml(fromFile, error, file, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    SeedChapterUIDGenerator(1);
    auto document = std::make_unique<QDomDocument>();
    // Parsed without namespace handling, as setContent does by default. The document holds the
    // same bytes that were written to the file, so any difference in the trees comes from the
    // readers and not from the input.
    ASSERT_TRUE(document->setContent(xml.toUtf8()));
    TMkChapters fromDocument;
    // The document is handed over for good: after the move the pointer here is empty and the
    // loader may take the nodes apart or free them. The file name is empty because nothing is
    // opened when a document is given.
    LoadChaptersXml(fromDocument, error, QString(), false, std::move(document));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // Comments before and behind the root both belong to the file and are joined by a blank in the
    // order they stand. The one marked as dropped stands behind the last edition but within the
    // root, where there is no element left for it to belong to.
    EXPECT_EQ(fromFile.FileComment, QStringLiteral("F G"));
    EXPECT_EQ(fromFile.Count(), 1); // the padding is no edition
    const TChapterAtom *a = AtomAt(fromFile, {0, 0});
    // Several comments before a chapter are joined with the nearest one first, so A1 followed by
    // A2 gives "A2 A1". Comments before an edition keep the order of the file, which a later test
    // pins down. Both orders are part of what the readers must share.
    EXPECT_EQ(a->Comment, QStringLiteral("A2 A1"));
    // As mkvmerge reads it: the first piece of text (a CDATA part ends it).
    EXPECT_EQ(a->Name, QStringLiteral(" spaced & "));
    // The atom carries the ordered state of its edition itself. It comes from an element written
    // as " 1 ", so this also shows that blanks around a flag do not make it false.
    EXPECT_TRUE(a->EditionOrdered);
    EXPECT_EQ(AtomAt(fromFile, {0, 1})->Comment, QStringLiteral("X"));
    EXPECT_EQ(a->Atoms.Count(), 1); // the atom inside the padding is no chapter
    // The two checks above look at the tree from the file only. This one carries them over to the
    // tree from the document, because any field that is written must then be equal in both.
    EXPECT_EQ(Masked(Written(fromDocument)), Masked(Written(fromFile)));
}

// Chapters read by the file-kind check go into a tree as the same file read by the reader: the
// whole tree with comments, after the present editions with append, and the reader's failure;
// also of a file in another encoding than UTF-8.
TEST_F(ChaptersXml, ReadByTheKindCheckLoadsLikeTheFile)
{
    // Kept as bytes and not as a string because the same content is encoded in several ways below.
    // The accented letter in the second name exists in Latin-1 too, which lets one text serve for
    // all three encodings.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n<!--F-->\n"
        "<Chapters>\n <!--E1-->\n <EditionEntry>\n  <EditionFlagOrdered>1</EditionFlagOrdered>\n"
        "  <!--A1--><ChapterAtom><ChapterUID>77</ChapterUID>"
        "<ChapterTimeStart>00:00:01.5</ChapterTimeStart><ChapterTimeEnd>00:00:03.000000000</ChapterTimeEnd>\n"
        "   <ChapterDisplay><ChapterString>a &amp; &#66;</ChapterString>"
        "<ChapterLanguage>ger</ChapterLanguage><ChapterCountry>at</ChapterCountry></ChapterDisplay>\n"
        "   <ChapterDisplay><ChapterString>b \xC3\xA9</ChapterString><ChapLanguageIETF>fr-CA</ChapLanguageIETF></ChapterDisplay>\n"
        "   <!--P--><ChapterProcess><ChapterProcessCodecID>1</ChapterProcessCodecID>"
        "<ChapterProcessCommand><ChapterProcessTime>0</ChapterProcessTime>"
        "<ChapterProcessData format=\"ascii\">Go</ChapterProcessData></ChapterProcessCommand></ChapterProcess>\n"
        "   <ChapterAtom><ChapterTimeStart>2s</ChapterTimeStart></ChapterAtom>\n"
        "  </ChapterAtom>\n  <ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>\n </EditionEntry>\n <EditionEntry><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom></EditionEntry>\n</Chapters>\n<!--G-->\n";
    const QString dir = testsupport::makeTempDir(QStringLiteral("xmlread"));
    const QString file = dir + QStringLiteral("/c.xml");
    // The same in other encodings, which the check reads as the gate decodes them.
    const auto in = [&xml](QStringConverter::Encoding encoding, const char *name) {
        // The declaration must name the encoding the bytes really have, so its text is changed
        // before encoding. Otherwise a file in Latin-1 would still claim to be UTF-8 and its
        // single byte for the accented letter would make it invalid.
        const QString text = QString::fromUtf8(xml).replace(QStringLiteral("encoding=\"UTF-8\""),
                                                            QStringLiteral("encoding=\"%1\"").arg(QLatin1String(name)));
        // Calling the encoder yields a light object that refers to it and converts only when it is
        // turned into bytes. Building the QByteArray in the same expression makes this happen
        // while the temporary encoder still exists. The mark is written for UTF-16; Latin-1 has
        // none, so the flag changes nothing there.
        return QByteArray(QStringEncoder(encoding, QStringConverter::Flag::WriteBom)(text));
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", xml},
        {"Latin-1", in(QStringConverter::Latin1, "ISO-8859-1")},
        {"UTF-16 with its mark", in(QStringConverter::Utf16LE, "UTF-16")},
    };
    for (const auto &f : files) {
        // Each encoding is read once in place of the present editions and once behind them. Both
        // trees are given an edition beforehand, so that replacing and appending lead to different
        // counts.
        for (const bool append : {false, true}) {
            SCOPED_TRACE(f.name);
            SCOPED_TRACE(append);
            ASSERT_TRUE(testsupport::writeFile(file, f.bytes));
            EXPECT_TRUE(IsPlainChaptersXml(f.bytes));
            TMkChapters fromFile, fromCheck;
            // Filled before the generator is seeded for the load under test. This edition draws
            // UIDs of its own, and doing it later would shift the row of numbers for one of the
            // two trees.
            Read(fromFile, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
            Read(fromCheck, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
            SeedChapterUIDGenerator(1);
            QString error;
            LoadChaptersXml(fromFile, error, file, append);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();

            SeedChapterUIDGenerator(1);
            TMkChapters read;
            QString failure;
            // The check reads into a tree of its own and leaves fromCheck alone. Only the next
            // step puts the result there, so a caller can decide by the kind of file before it
            // touches the tree the user sees.
            ASSERT_TRUE(ReadPlainChaptersXml(f.bytes, read, failure));
            EXPECT_TRUE(failure.isEmpty());
            LoadReadChaptersXml(fromCheck, error, read, failure, append);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            // The editions were moved and not copied: the tree they came from is empty afterwards.
            // It cannot be loaded into a second tree without reading the bytes again.
            EXPECT_EQ(read.Count(), 0);
            // The file holds two editions. Without append they replace the one present and the
            // count is 2, with append they stand behind it and the count is 1 + 2 = 3.
            EXPECT_EQ(fromCheck.Count(), append ? 3 : 2);
            EXPECT_EQ(fromCheck.FileComment, fromFile.FileComment);
            EXPECT_EQ(Masked(Written(fromCheck)), Masked(Written(fromFile)));
            // Equal trees could still be wrong in the same way, for instance if both readers took
            // the bytes for another encoding. This ties the result to the letter itself.
            EXPECT_TRUE(Written(fromCheck).contains(QStringLiteral(u"b \u00E9")));
        }
    }

    // A reader failure comes with the chapters read before it, as from the file.
    QByteArray deep = "<Chapters><EditionEntry>";
    // The loop runs one time more than the limit, because it starts at 0 and includes
    // MaxChapterNesting. With a limit of 3 it would open 4 atoms, of which the last one is
    // refused.
    for (int i = 0; i <= MaxChapterNesting; ++i)
        deep += "<ChapterAtom>";
    for (int i = 0; i <= MaxChapterNesting; ++i)
        deep += "</ChapterAtom>";
    deep += "</EditionEntry></Chapters>";
    const QString deepFile = dir + QStringLiteral("/deep.xml");
    ASSERT_TRUE(testsupport::writeFile(deepFile, deep));
    TMkChapters fromFile, fromCheck, read;
    QString fileError, checkError, failure;
    // A file that fails part-way fills the error and still leaves the chapters read so far in the
    // tree. Here that is useful for the comparison; a load from text behaves otherwise and leaves
    // the tree as it was.
    LoadChaptersXml(fromFile, fileError, deepFile, false);
    // The chapters still open at the failure never reached their end: they have UIDs all the
    // same (looked at before writing, which makes any that are missing).
    int atoms = 0;
    // Follows the first child from level to level until an atom has none. Each level holds a
    // single atom, so the number of steps is the depth that was read.
    for (const TChapterAtom *a = fromFile.GetEdition(0)->GetAtom(0); a; a = a->Atoms.Count() ? a->Atoms.At(0) : nullptr) {
        ++atoms;
        EXPECT_TRUE(IsValidUIDText(a->ChapterUID)) << atoms;
    }
    // The limit itself is still read and only the atom beyond it is not. A reader that counted one
    // off would give one more or one less here.
    EXPECT_EQ(atoms, MaxChapterNesting);
    // The return value says that the check has answered, not that the chapters are good. It is
    // true here although the reading failed, and the reason is in the failure text, which the next
    // call turns into the error of the load.
    ASSERT_TRUE(ReadPlainChaptersXml(deep, read, failure));
    LoadReadChaptersXml(fromCheck, checkError, read, failure, false);
    EXPECT_FALSE(checkError.isEmpty());
    EXPECT_EQ(checkError, fileError);
    EXPECT_EQ(Masked(Written(fromCheck)), Masked(Written(fromFile)));
}

// Files of every shape read the same as through the platform's document parser: the same tree
// when it takes them, an error when it refuses them.
TEST_F(ChaptersXml, FilesReadLikeTheDocumentParserReadsThem)
{
    // The placeholder takes the chapter's name, which is where the inputs below put most of their
    // references, line ends and odd characters. The UID is given, so only the edition's UID is
    // left to be made.
    const QString atom = QStringLiteral(
        "<ChapterAtom><ChapterUID>5</ChapterUID><ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>%1</ChapterString>"
        "</ChapterDisplay></ChapterAtom>");
    // Builds a whole file from a name and an optional head. The head replaces the plain
    // declaration, so one function serves for inputs that are odd in the content and for those
    // that are odd before the root.
    auto doc = [&](const QString &name, const QString &head = QStringLiteral("<?xml version=\"1.0\"?>")) {
        return head + QStringLiteral("<Chapters><EditionEntry>") + atom.arg(name) +
               QStringLiteral("</EditionEntry></Chapters>");
    };
    // No expected result stands beside an input: whether a file is good is asked of the document
    // parser while the test runs. A new shape can thus be added as bytes alone. The groups marked
    // as refused are there for the reader of the list and are not checked as such.
    const QList<QByteArray> inputs = {
        doc(QStringLiteral("plain")).toUtf8(),
        doc(QStringLiteral("&amp; &amp;")).toUtf8(),
        doc(QStringLiteral("a &lt;b&gt; &quot;c&quot; &apos;d&apos;")).toUtf8(),
        doc(QStringLiteral("&#65;&#x42;&#x1F600; x")).toUtf8(),
        doc(QStringLiteral("&#32;")).toUtf8(),
        doc(QStringLiteral(" &#10; ")).toUtf8(),
        doc(QStringLiteral("line1\r\nline2\rline3")).toUtf8(),
        doc(QStringLiteral("a]b]]c")).toUtf8(),
        doc(QStringLiteral("<![CDATA[x]]>y")).toUtf8(),
        doc(QStringLiteral("a<!--c-->b")).toUtf8(),
        doc(QStringLiteral("Größe ✓ \U0001F600")).toUtf8(),
        doc(QStringLiteral("x"), QStringLiteral("\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='yes'?>")).toUtf8(),
        doc(QStringLiteral("x"), QStringLiteral("<?xml version=\"1.0\"?>\r\n<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\r\n<!--a\r\nb-->")).toUtf8(),
        doc(QStringLiteral("x"), QStringLiteral("<!DOCTYPE Chapters [ <!ENTITY e \"E\"> ]>")).toUtf8(),
        doc(QStringLiteral("&e;"), QStringLiteral("<!DOCTYPE Chapters [ <!ENTITY e \"E\"> ]>")).toUtf8(),
        doc(QStringLiteral("x"), QString()).toUtf8(),
        doc(QStringLiteral("x"), QStringLiteral("<?xml version=\"1.0\"?><?pi data?>")).toUtf8(),
        // Declarations the quick reading must not take on trust (one found by fuzzing).
        doc(QStringLiteral("x"), QStringLiteral("<?xml version=\"1.0\" encodimg=\"UTF-8\"?>")).toUtf8(),
        doc(QStringLiteral("x"), QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>")).toUtf8(),
        doc(QStringLiteral("x"), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8x\"?>")).toUtf8(),
        doc(QStringLiteral("x"), QStringLiteral("<?xml version='1.0' standalone='maybe'?>")).toUtf8(),
        doc(QStringLiteral("x"), QStringLiteral("<?xml version=\"1.0\"encoding=\"UTF-8\"?>")).toUtf8(),
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Chapters><EditionEntry><ChapterAtom>"
                   "<ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>Gr\xF6\xDF" "e</ChapterString></ChapterDisplay>"
                   "</ChapterAtom></EditionEntry></Chapters>"),
        QByteArray("<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterProcess><ChapterProcessCommand>"
                   "<ChapterProcessTime>0</ChapterProcessTime><ChapterProcessData format = 'ascii' >AB</ChapterProcessData></ChapterProcessCommand>"
                   "</ChapterProcess></ChapterAtom></EditionEntry></Chapters>"),
        QByteArray("<Chapters>\n<EditionEntry\n>\n<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>\n<ChapterAtom ><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom >\n"
                   "</EditionEntry></Chapters>\n<!--after-->\n"),
        QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><Chapters><EditionEntry><ChapterAtom>"
                   "<ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>\x80 \x93x\x94</ChapterString></ChapterDisplay>"
                   "</ChapterAtom></EditionEntry></Chapters>"),
        // A prefix without its declaration: the document parser reads no namespaces.
        QByteArray("<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><EBMLVoid><x:note y:a='1'/></EBMLVoid></ChapterAtom>"
                   "</EditionEntry></Chapters>"),
        // Not well-formed: every one an error.
        doc(QStringLiteral("a & b")).toUtf8(),
        doc(QStringLiteral("&unknown;")).toUtf8(),
        doc(QStringLiteral("&#0;")).toUtf8(),
        doc(QStringLiteral("a]]>b")).toUtf8(),
        doc(QStringLiteral("a<!--c--d-->")).toUtf8(),
        doc(QStringLiteral("\x01")).toUtf8(),
        QByteArray("<Chapters><EditionEntry></Chapters></EditionEntry>"),
        QByteArray("<Chapters><EditionEntry/></Chapters><Chapters/>"),
        QByteArray("<Chapters><EditionEntry/></Chapters>text"),
        QByteArray("text<Chapters><EditionEntry/></Chapters>"),
        QByteArray("<Chapters><EditionEntry a='1' a='2'/></Chapters>"),
        QByteArray("<Chapters><EditionEntry a='1'b='2'/></Chapters>"),
        QByteArray("<Chapters><EditionEntry a='<'/></Chapters>"),
        QByteArray("<Chapters><EditionEntry a=1/></Chapters>"),
        QByteArray("<Chapters><1EditionEntry/></Chapters>"),
        QByteArray("<Chapters><EditionEntry/>"),
        QByteArray("<Chapters><EditionEntry><ChapterAtom><ChapterDisplay><ChapterString>\xC3\x28</ChapterString>"
                   "</ChapterDisplay></ChapterAtom></EditionEntry></Chapters>"),
        QByteArray("<?xml version=\"1.0\"?><?xml version=\"1.0\"?><Chapters><EditionEntry/></Chapters>"),
        QByteArray(""),
        // Document types the document parser refuses (the quick reader took them once).
        QByteArray("<!DOCTYPE><Chapters><EditionEntry/></Chapters>"),
        QByteArray("<!DOCTYPE Chapters SYSTEM><Chapters><EditionEntry/></Chapters>"),
        // and ones it takes.
        QByteArray("<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"><Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom></EditionEntry></Chapters>"),
        QByteArray("<!DOCTYPE Chapters PUBLIC \"-//x//y\" 'c.dtd' ><Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom></EditionEntry></Chapters>"),
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("xmlshape"));
    const QString file = dir + QStringLiteral("/c.xml");
    for (const QByteArray &bytes : inputs) {
        SCOPED_TRACE(bytes.toStdString());
        ASSERT_TRUE(testsupport::writeFile(file, bytes));
        auto document = std::make_unique<QDomDocument>();
        // Parsed before the load because its answer is the measure for what follows. The document
        // is kept for the second load, which takes it over.
        const bool parses = bool(document->setContent(bytes));
        QString error;
        SeedChapterUIDGenerator(3);
        TMkChapters fromFile;
        LoadChaptersXml(fromFile, error, file, false);
        // Works in both directions: an error where the parser takes the file is as wrong as
        // silence where it refuses it. The wording of the error is not compared, as the parser and
        // the reader describe a fault in their own words.
        EXPECT_EQ(error.isEmpty(), parses) << error.toStdString();
        if (!parses)
            continue;
        SeedChapterUIDGenerator(3);
        TMkChapters fromDocument;
        LoadChaptersXml(fromDocument, error, QString(), false, std::move(document));
        EXPECT_EQ(Masked(Written(fromFile)), Masked(Written(fromDocument)));

        // The same as text.
        SeedChapterUIDGenerator(3);
        TMkChapters fromText;
        // The text route needs the content as characters. Bytes that are not UTF-8, such as the
        // Latin-1 file, give an empty string here and are left out of this part. Where the text
        // route does take the input, its tree must equal the one from the file.
        const QString text = bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString();
        if (!text.isEmpty() && LoadChaptersXmlText(fromText, text, error)) {
            EXPECT_EQ(Masked(Written(fromText)), Masked(Written(fromFile)));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Root check and parse failures

TEST_F(ChaptersXml, NotChaptersXmlIsInvalidUnlessTheCheckIsSkipped)
{
    // Well-formed XML with the right root and no edition beneath it. That separates the two
    // questions a load has to answer: whether the text can be parsed and whether it is a chapters
    // file.
    const QString noEdition = QStringLiteral("<Chapters><Other/></Chapters>");
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
    ASSERT_EQ(tree.Count(), 1);

    // Another root is no chapters file; a Chapters root without an edition gives no chapters,
    // and the reading says why: what mkvmerge refuses in it, or that it holds no edition.
    const struct
    {
        const char *xml;
        const char *error;
    } others[] = {
        {"<Tags><EditionEntry/></Tags>", "invalid"},
        {"<Chapters><Other/></Chapters>", "<Other> in line 1 is no valid child element of <Chapters>; mkvmerge refuses such a file."},
        {"<Chapters>\n<EBMLVoid/></Chapters>", "<Chapters> in line 1 holds no <EditionEntry>; the file holds no chapters."},
    };
    for (const auto &o : others) {
        SCOPED_TRACE(o.xml);
        QDomDocument doc;
        // The table text is parsed anew for each row, and a handle to that document is given to
        // the loader. Copying a QDomDocument shares its nodes, so the loader works on the same
        // nodes that the root check has just seen.
        ASSERT_TRUE(doc.setContent(QString::fromUtf8(o.xml)));
        EXPECT_FALSE(IsChaptersXml(doc));
        QString error;
        LoadChaptersXml(tree, error, QString(), false, std::make_unique<QDomDocument>(doc));
        EXPECT_EQ(error, QLatin1String(o.error));
        EXPECT_EQ(tree.Count(), 1); // untouched
        EXPECT_FALSE(tree.Loading);
    }

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(noEdition));
    QString error;

    // Skipping the check: an element mkvmerge refuses beneath the root is refused all the same,
    // never read as an edition.
    LoadChaptersXml(tree, error, QString(), false, std::make_unique<QDomDocument>(doc), true);
    EXPECT_TRUE(error.startsWith(QStringLiteral("<Other> in line 1 is no valid child element of <Chapters>")))
        << error.toStdString();
    // Here the tree has been emptied although the load failed. With the root check in place the
    // refusal came before the tree was touched, and the count stayed at 1; with the check skipped
    // the old editions are already gone when the element is refused.
    EXPECT_EQ(tree.Count(), 0);

    // The text reader skips the check: an empty root gives an empty tree.
    EXPECT_TRUE(LoadChaptersXmlText(tree, QStringLiteral("<Chapters/>"), error));
    // Success with nothing in it: a root without any child is no error for the text reader. A
    // caller who needs chapters has to look at the count and cannot go by the return value.
    EXPECT_EQ(tree.Count(), 0);

    QDomDocument other;
    ASSERT_TRUE(other.setContent(QStringLiteral("<Tags><EditionEntry/></Tags>")));
    EXPECT_FALSE(IsChaptersXml(other));
}

// The quick kind check answers as the document route (shape check, document, root check) does,
// or not at all: it takes the plain files programs write, the rest is left to the document.
TEST_F(ChaptersXml, QuickKindCheckAgreesWithTheDocument)
{
    // The smallest text that counts as a chapters file for this check. An edition without chapters
    // is refused by a full load, but the question here is only what kind of file it is.
    const QByteArray minimal = "<Chapters><EditionEntry/></Chapters>";
    // "<Chapters><EditionEntry>" and the closing tags are 4 nodes with the start and end of the
    // document; each "<a>x</a><!--c-->" adds 3, each further "<!--c-->" 1.
    auto wide = [](int units, int comments) {
        // The pairs and the further comments are two separate knobs. The pairs bring the count
        // near the limit in steps of three and the comments add the last one or two, so any total
        // from 4 upwards can be hit exactly.
        return "<Chapters><EditionEntry>" + QByteArray("<a>x</a><!--c-->").repeated(units)
            + QByteArray("<!--c-->").repeated(comments) + "</EditionEntry></Chapters>";
    };
    auto deep = [](int levels) {
        // The root and the edition are two levels of their own, so deep(n) is n + 2 levels deep.
        // This is why the rows below ask for MaxXmlDepth - 2 for the deepest file taken and
        // MaxXmlDepth - 1 for the first one refused.
        return "<Chapters><EditionEntry>" + QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels)
            + "</EditionEntry></Chapters>";
    };
    // Splits the nodes left after the fixed 4 into threes and a remainder. With a limit of 12 that
    // would be 8 nodes, so 2 units and a rest of 2, and 4 + 2 * 3 + 2 = 12 lands on the limit. One
    // more comment then goes just beyond it, whatever the limit is set to.
    const int units = int((MaxXmlNodes - 4) / 3);
    const int rest = int((MaxXmlNodes - 4) % 3);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        // False does not mean that the file is bad. It means that the quick check does not vouch
        // for it, which holds for broken files as well as for good ones with a CDATA part.
        bool quick;
        // A Chapters root without an edition: read whole, said why it gives no chapters.
        const char *noEdition = nullptr;
    } cases[] = {
        {"minimal", minimal, true},
        {"as written", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c -->\r\n"
                       "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\r\n<Chapters>\r\n  <EditionEntry>"
                       "<ChapterAtom><ChapterDisplay><ChapterString>A &amp; &#66; \xC3\xA4</ChapterString>"
                       "</ChapterDisplay></ChapterAtom></EditionEntry>\r\n</Chapters>\r\n",
         true},
        {"public id", "<!DOCTYPE Chapters PUBLIC \"-//x//y\" 'c.dtd'><Chapters><EditionEntry/></Chapters>", true},
        {"edition later", "<Chapters><Other/><EditionEntry/></Chapters>", true},
        {"no edition", "<Chapters><Other/></Chapters>", false,
         "<Other> in line 1 is no valid child element of <Chapters>; mkvmerge refuses such a file."},
        {"edition deeper", "<Chapters><Other><EditionEntry/></Other></Chapters>", false,
         "<Other> in line 1 is no valid child element of <Chapters>; mkvmerge refuses such a file."},
        {"padding only", "<Chapters><EBMLVoid/></Chapters>", false,
         "<Chapters> in line 1 holds no <EditionEntry>; the file holds no chapters."},
        {"other root", "<Tags><EditionEntry/></Tags>", false},
        {"unclosed", "<Chapters><EditionEntry>", false},
        {"text after root", minimal + "x", false},
        {"two document types", "<!DOCTYPE Chapters><!DOCTYPE Chapters>" + minimal, false},
        {"empty document type", "<!DOCTYPE>" + minimal, false},
        {"document type with junk", "<!DOCTYPE Chapters SYSTEM>" + minimal, false},
        {"prefixed names", "<x:Chapters xmlns:x=\"u\"><x:EditionEntry/></x:Chapters>", false},
        {"not UTF-8", "<Chapters><EditionEntry><ChapterAtom><ChapterDisplay><ChapterString>\xE9</ChapterString>"
                      "</ChapterDisplay></ChapterAtom></EditionEntry></Chapters>",
         false},
        {"CDATA", "<Chapters><EditionEntry><a><![CDATA[x]]></a></EditionEntry></Chapters>", false},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Chapters><EditionEntry><ChapterAtom>"
                             "<ChapterDisplay><ChapterString>\xE9</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry>"
                             "</Chapters>",
         true},
        {"two encodings declared", "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"ISO-8859-1\"?>" + minimal, false},
        {"deepest taken", deep(MaxXmlDepth - 2), true},
        {"one level deeper", deep(MaxXmlDepth - 1), false},
        {"most nodes taken", wide(units, rest), true},
        {"one node more", wide(units, rest + 1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool quick = IsPlainChaptersXml(c.bytes);
        EXPECT_EQ(quick, c.quick);
        TMkChapters read;
        QString failure;
        // The reader answers in two situations: for a file of the right kind, and for a Chapters
        // root without an edition, where it can say what is missing. In the second one the kind
        // check is false while this is true, and the failure text carries the reason.
        EXPECT_EQ(ReadPlainChaptersXml(c.bytes, read, failure), quick || c.noEdition);
        if (c.noEdition)
            EXPECT_EQ(failure, QLatin1String(c.noEdition));
        // The document route; the big fixtures are plainly well-formed chapters, only their
        // shape decides.
        QString shapeError;
        // The shape check comes first, as in the route it stands for: a file too deep or with too
        // many nodes must be turned away before a document is built from it. The size limit below
        // then spares the test the building of the very large fixtures.
        bool reference = CheckXmlShape(c.bytes, shapeError);
        if (reference && c.bytes.size() < 100000) {
            QDomDocument document;
            reference = bool(document.setContent(c.bytes)) && IsChaptersXml(document);
        }
        // The agreement goes one way. A yes from the quick check must be backed by the document
        // route, or a file would be taken that the slow route refuses. A no needs no backing,
        // since the slow route is then asked anyway.
        if (quick)
            EXPECT_TRUE(reference) << shapeError.toStdString();
        else if (c.quick)
            ADD_FAILURE() << "the quick check should have answered";
    }
}

// The quick reading takes the file's bytes as they are: it decodes UTF-8 itself and must read
// every character as the stream reader does, and leave bytes that are no UTF-8 (or characters
// XML forbids) to it.
TEST_F(ChaptersXml, QuickReadingDecodesUtf8AsTheStreamReader)
{
    // The rows lie on the borders of UTF-8. F4 8F BF BF is U+10FFFF, the last character there is,
    // and F4 90 80 80 would be the one after it. ED A0 80 would be the surrogate U+D800. The
    // overlong rows write a small character with more bytes than it needs, which UTF-8 forbids
    // even though the bits could be put together.
    struct Case
    {
        const char *name;
        QByteArray text; // the chapter string as written
        bool quick;
    } cases[] = {
        {"two bytes", "K\xC3\xA4se", true},
        {"three bytes", "5 \xE2\x82\xAC", true},
        {"four bytes", "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true},
        {"byte-order mark inside", "a\xEF\xBB\xBF" "b", true},
        {"entities, line ends and letters", "\xC3\xA9 &amp; &#x20AC;\r\n\xE2\x82\xAC\r\xF0\x9F\x98\x80", true},
        {"lone continuation byte", "a\x80", false},
        {"overlong", "\xC0\x80", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"no lead byte", "\xF8\x88\x80\x80\x80", false},
        {"cut before the markup", "\xE2\x82", false},
        {"U+FFFE", "\xEF\xBF\xBE", false},
        {"U+FFFF", "\xEF\xBF\xBF", false},
    };
    // The folder removes itself at the end of the test. One file name is used for all rows, and
    // opening with Truncate clears what the row before has left in it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Attribute values with entities or line ends are left to the stream reader.
        const QByteArray value = c.text.contains('&') ? QByteArray() : c.text;
        // The text stands in three places, as each may be scanned by code of its own: in a
        // comment, in the chapter's name and in an attribute. A fixed two-byte letter stands
        // before it in the comment and in the attribute, so that multi-byte text is met there even
        // when the row leaves the attribute value empty.
        const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters><EditionEntry>"
                                 "<!-- \xC3\xBC " + c.text + " --><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart>"
                                 "<ChapterDisplay><ChapterString>" + c.text + "</ChapterString></ChapterDisplay></ChapterAtom>"
                                 "<ChapterAtom ChapterStringUID='\xC3\x9F" + value + "'><ChapterTimeStart>0:0</ChapterTimeStart>"
                                 "<ChapterSegmentUID format='hex'>ab</ChapterSegmentUID></ChapterAtom></EditionEntry></Chapters>";
        EXPECT_EQ(IsPlainChaptersXml(bytes), c.quick);
        const QString path = dir.filePath(QStringLiteral("c.xml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing writes out what the file object still holds in its buffer. The load below opens
        // the file by its path, and without the close it could find it empty or cut short.
        file.close();
        TMkChapters quick;
        QString error;
        // Loads by the ordinary route for files, which uses the quick reading where it can. For
        // rows the quick reading takes, the result can therefore be set against the stream reader
        // alone.
        LoadChaptersXml(quick, error, path, false);
        if (!c.quick) {
            // The stream reader's own answer for what is no UTF-8 or no XML.
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        TMkChapters streamed;
        // This variant goes to the stream reader without trying the quick reading first. It is the
        // measure in this test: the two trees come from independent decoding of the same
        // characters.
        ASSERT_TRUE(LoadChaptersXmlTextStreamed(streamed, QString::fromUtf8(bytes), error)) << error.toStdString();
        EXPECT_EQ(Masked(Written(quick)), Masked(Written(streamed)));
        // Names and comments are compared in the tree as well as in the written text. Writing
        // drops characters XML cannot carry, so a stray one in only one of the trees would not be
        // seen in the comparison of the files.
        EXPECT_EQ(quick.GetEdition(0)->Atoms.At(0)->Name, streamed.GetEdition(0)->Atoms.At(0)->Name);
        EXPECT_EQ(quick.GetEdition(0)->Comment, streamed.GetEdition(0)->Comment);
        // An attribute of a chapter is read as its child element.
        EXPECT_EQ(quick.GetEdition(0)->Atoms.At(1)->ChapterStringUID, QString::fromUtf8("\xC3\x9F" + value));
    }
}

// The quick reading keeps the gate's limit of one text, counted as the gate counts it: the
// characters of the file between two tags of elements as written (blanks, comments with their
// delimiters, references as written), or of one attribute value. With small limits shared by
// both, the quick reading of what a gate of the usual limits let through takes a file exactly
// when the gate of the small ones takes it, and every route answers alike.
TEST_F(ChaptersXml, QuickReadingCountsOneTextAsTheGate)
{
    TXmlLimits small;
    // A limit of 64 lets the rows count by hand to the last character that fits. All other limits
    // keep their usual values, so a refusal below can only come from the length of a text.
    small.TextLength = 64;
    const auto atoms = [](const QByteArray &between, const QByteArray &name = "N", const QByteArray &attribute = "") {
        return "<Chapters><EditionEntry>\n<ChapterAtom"
               + (attribute.isEmpty() ? QByteArray() : " ChapterStringUID='" + attribute + "'")
               + "><ChapterUID>1</ChapterUID><ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>"
               + name + "</ChapterString></ChapterDisplay></ChapterAtom>" + between
               + "<ChapterAtom><ChapterUID>2</ChapterUID><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>"
                 "</EditionEntry></Chapters>";
    };
    const QByteArray four = "\xF0\x9F\x98\x80";
    const struct
    {
        const char *name;
        QByteArray xml;
        // Rows come in pairs around the limit. A comment of 56 characters makes 5 + 56 + 4 = 65
        // with its delimiters and the blanks around it, one of 55 makes 64 and fits. References
        // count as written: 12 times "&amp;" and 4 letters are 64, 13 times are 65. The line end
        // CR LF counts as two, since 2 + 63 tabs is refused. A four-byte character counts as one.
        int line; // where the refused text begins; 0 when read
    } cases[] = {
        {"64 blanks between two chapters", atoms(QByteArray(64, ' ')), 0},
        {"65", atoms(QByteArray(65, ' ')), 2},
        {"blanks and line ends", atoms("\r\n" + QByteArray(63, '\t')), 2},
        {"a comment whose delimiters cross the limit", atoms(" <!--" + QByteArray(56, 'c') + "--> "), 2},
        {"a comment within it", atoms(" <!--" + QByteArray(55, 'c') + "--> "), 0},
        {"a name of references as written", atoms("", QByteArray("&amp;").repeated(12) + "abcd"), 0},
        {"one more", atoms("", QByteArray("&amp;").repeated(13)), 2},
        {"a name of 64 four-byte characters", atoms("", four.repeated(64)), 0},
        {"65", atoms("", four.repeated(65)), 2},
        {"an attribute value of 64", atoms("", "N", four.repeated(64)), 0},
        {"65 characters", atoms("", "N", QByteArray(65, 'v')), 2},
        {"the text before the root", "<?xml version=\"1.0\"?><!--" + QByteArray(40, 'c') + "-->" + atoms(""), 1},
        {"after it", atoms("") + "\n<!--" + QByteArray(58, 'c') + "-->\n", 2},
        {"a document type ends one", "<!--" + QByteArray(40, 'c') + "--><!DOCTYPE Chapters><!--" + QByteArray(40, 'c') + "-->" + atoms(""), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TXmlInput gated;
        QString says;
        // The gate with the small limit decides what is expected of all the routes. Its message is
        // kept in says, so that the others can be held to the same words and not only to the same
        // yes or no.
        EXPECT_EQ(OpenXml(c.xml, gated, says, small), c.line == 0) << says.toStdString();
        if (c.line > 0) {
            EXPECT_TRUE(says.startsWith(QStringLiteral("The text that begins in line %1 is longer than 64 characters").arg(c.line)))
                << says.toStdString();
        }
        TXmlInput input;
        QString error;
        // Opened again with the usual limits, so that the text gets past the gate whatever its
        // length. Only then does the quick reading see the long text itself and have to apply the
        // small limit on its own.
        ASSERT_TRUE(OpenXml(c.xml, input, error)) << error.toStdString();
        TMkChapters read;
        QString failure;
        // False here means that the quick reading hands the file back and does not answer, which
        // is the right thing for a text that is too long. The next call with the usual limits
        // shows that nothing else about the file kept it from being taken.
        EXPECT_EQ(ReadPlainChaptersXml(input, read, failure, {}, small), c.line == 0);
        EXPECT_TRUE(ReadPlainChaptersXml(input, read, failure)) << "a plain file, taken with the usual limits";
        const QString text = QString::fromUtf8(c.xml);
        TMkChapters quick, streamed;
        QString quickError, streamedError;
        // The quick route falls back to another reader when the quick reading declines. Both
        // routes must then end in the message of the gate, so a user sees the same words whichever
        // reader has met the long text.
        EXPECT_EQ(LoadChaptersXmlText(quick, text, quickError, false, {}, small), c.line == 0);
        EXPECT_EQ(LoadChaptersXmlTextStreamed(streamed, text, streamedError, {}, small), c.line == 0);
        EXPECT_EQ(quickError, says);
        EXPECT_EQ(streamedError, says);
    }
}

// The quick reading takes exactly what the stream reader takes: character references of digits
// only (QString::toUInt, which read them once, skips blanks and takes a sign), names up to the
// stream reader's 4,096 characters, declarations by XML's grammar. Each case reads alike (or is
// refused alike) through the quick route, the stream reader alone and a file; `quick` says
// whether the quick reading takes it itself.
TEST_F(ChaptersXml, QuickReadingTakesWhatTheStreamReaderTakes)
{
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto named = [&](const QByteArray &string) {
        return declaration + "<Chapters><EditionEntry><ChapterAtom><ChapterUID>1</ChapterUID><ChapterTimeStart>0:0</ChapterTimeStart>"
               "<ChapterDisplay><ChapterString>" + string + "</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>";
    };
    // In the padding, where any element may stand.
    const auto inAtom = [&](const QByteArray &markup) {
        // An element the reader does not know would be refused directly beneath a chapter, and the
        // row would then fail for that reason. Inside the padding the content is not judged, so a
        // refusal can only come from the length of the name.
        return declaration + "<Chapters><EditionEntry><ChapterAtom><ChapterUID>1</ChapterUID><ChapterTimeStart>0:0</ChapterTimeStart><EBMLVoid>"
               + markup
               + "</EBMLVoid></ChapterAtom></EditionEntry></Chapters>";
    };
    // A line end always follows the head given. With an empty head the text starts with that line
    // end, and so the row on the document type cuts off the first character before it puts its own
    // head in front.
    const auto declared = [](const QByteArray &head) {
        return head + "\n<Chapters><EditionEntry><ChapterAtom><ChapterUID>1</ChapterUID><ChapterTimeStart>0:0</ChapterTimeStart>"
                      "</ChapterAtom></EditionEntry></Chapters>";
    };
    // Two names on either side of the limit: 4,096 characters are taken and 4,097 are not. Both
    // are plain letters, so length is the one thing that differs between them.
    const QByteArray longest(4096, 'n');
    const QByteArray tooLong(4097, 'n');
    const struct
    {
        const char *name;
        QByteArray xml;
        // Whether the file is good at all, which is asked of all three routes. The flag after it
        // speaks of the quick reading alone; in this table the two agree in each row, so the quick
        // reading leaves none of the good files here to the stream reader.
        bool read;
        bool quick;
    } cases[] = {
        {"hexadecimal reference", named("&#x41;"), true, true},
        {"decimal reference", named("&#65;"), true, true},
        {"leading zeros", named("&#x0041;&#00065;"), true, true},
        {"beyond the BMP", named("&#x1F600;"), true, true},
        {"LF in a reference", named("&#x\n41;"), false, false},
        {"tab in a reference", named("&#\t65;"), false, false},
        {"CR in a reference", named("&#x41\r;"), false, false},
        {"blank in a reference", named("&#x 41;"), false, false},
        {"plus sign", named("&#+65;"), false, false},
        {"minus sign", named("&#-65;"), false, false},
        {"no digits", named("&#x;"), false, false},
        {"upper-case X", named("&#X41;"), false, false},
        {"two x", named("&#xx41;"), false, false},
        {"one past Unicode", named("&#x110000;"), false, false},
        {"a second half of a surrogate pair", named("&#xDC00;"), false, false},
        {"element name of 4,096", inAtom("<" + longest + "/>"), true, true},
        {"element name of 4,097", inAtom("<" + tooLong + "/>"), false, false},
        {"start and end tag of 4,097", inAtom("<" + tooLong + "></" + tooLong + ">"), false, false},
        {"attribute name of 4,096", inAtom("<x " + longest + "='1'/>"), true, true},
        {"attribute name of 4,097", inAtom("<x " + tooLong + "='1'/>"), false, false},
        {"document type name of 4,097",
         "<!DOCTYPE " + tooLong + ">" + declared("").mid(1), false, false},
        {"declaration with blanks around =", declared("<?xml version = '1.0' encoding = \"utf-8\" standalone='no' ?>"), true, true},
        {"UTF-8 named twice", declared("<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"UTF-8\"?>"), false, false},
        {"standalone before encoding", declared("<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>"), false, false},
        {"version 1.1", declared("<?xml version=\"1.1\"?>"), false, false},
    };
    const QString file = testsupport::makeTempDir(QStringLiteral("quickstream")) + QStringLiteral("/c.xml");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlainChaptersXml(c.xml), c.quick);
        const QString text = QString::fromUtf8(c.xml);
        TMkChapters quick, streamed, fromFile;
        QString quickError, streamedError, fileError;
        EXPECT_EQ(LoadChaptersXmlText(quick, text, quickError), c.read) << quickError.toStdString();
        EXPECT_EQ(LoadChaptersXmlTextStreamed(streamed, text, streamedError), c.read) << streamedError.toStdString();
        // For good files both are empty, for refused ones the words must be the same. The quick
        // route has to pass on the stream reader's message and must not add one of its own.
        EXPECT_EQ(quickError, streamedError);
        ASSERT_TRUE(testsupport::writeFile(file, c.xml));
        LoadChaptersXml(fromFile, fileError, file, false);
        EXPECT_EQ(fileError.isEmpty(), c.read) << fileError.toStdString();
        if (c.read) {
            EXPECT_EQ(Masked(Written(quick)), Masked(Written(streamed)));
            // The stream reader's tree is the common measure for both other routes. If they equal
            // it they also equal each other, so a third comparison is not needed.
            EXPECT_EQ(Masked(Written(fromFile)), Masked(Written(streamed)));
        }
    }
}

TEST_F(ChaptersXml, MalformedTextGivesAnErrorNotAnException)
{
    // The tree gets an edition first. A failed load from text has to leave the tree as it was, and
    // an empty tree could not show that.
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
    // The first entry is a null string, which must be an error like any other text that is no XML.
    // The others break off early, close the wrong element, hold no markup or use an entity that is
    // not declared.
    const QStringList broken = {
        QString(),
        QStringLiteral("<Chapters><EditionEntry>"),
        QStringLiteral("<Chapters><EditionEntry></Chapters>"),
        QStringLiteral("not xml at all"),
        QStringLiteral("<Chapters><EditionEntry><ChapterAtom>&bogus;</ChapterAtom></EditionEntry></Chapters>"),
    };
    for (const QString &text : broken) {
        QString error;
        // Starts as true so that the check below can fail if the call throws and never assigns a
        // value. Starting from false would let such a call pass as a proper refusal.
        bool result = true;
        EXPECT_NO_THROW(result = LoadChaptersXmlText(tree, text, error)) << text.toStdString();
        EXPECT_FALSE(result) << text.toStdString();
        EXPECT_FALSE(error.isEmpty()) << text.toStdString();
        EXPECT_EQ(tree.Count(), 1) << "tree untouched by " << text.toStdString();
    }
}

// Reading stops where the reader refuses the file, by either pass: the rest, here millions of
// padding elements and an end tag of another name, would change nothing (the stream read on for
// seconds and then named the end tag).
TEST_F(ChaptersXml, ReadingStopsAtARefusal)
{
    // The rest ends in a tag that does not match the root, which is a fault of its own. A reader
    // that went on to the end would run into it and report that one in place of the element it had
    // already refused.
    const QString rest = QStringLiteral("<EBMLVoid/>").repeated(100) + QStringLiteral("\n</EditionEntry></Chapterz>");
    const QString plain = QStringLiteral("<Chapters>\n<EditionEntry>\n<Foo/>") + rest;
    const QString instruction = QStringLiteral("<Chapters><?pi?>\n<EditionEntry>\n<Foo/>") + rest;
    for (const QString &text : {plain, instruction}) {
        for (const bool quick : {true, false}) {
            SCOPED_TRACE(text.left(30).toStdString() + (quick ? " quick" : " streamed"));
            TMkChapters tree;
            QString error;
            if (quick)
                LoadChaptersXmlText(tree, text, error);
            else
                LoadChaptersXmlTextStreamed(tree, text, error);
            EXPECT_TRUE(error.startsWith(QStringLiteral("<Foo> in line 3 is no valid child element of <EditionEntry>")))
                << error.toStdString();
        }
    }
}

// Every cut-off piece of a real file: an error or a tree, never an exception or a tree left in
// bulk mode.
TEST_F(ChaptersXml, TruncatedTextsNeverThrow)
{
    // The text to be cut is made by the writer and not typed in, so it holds the declaration, the
    // line ends and the indents of real files along with a comment, a reference, a process and a
    // nested chapter.
    TMkChapters source;
    Read(source, Wrap(QStringLiteral(
        "<!--c--><ChapterAtom><ChapterUID>5</ChapterUID><ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>a&amp;b</ChapterString>"
        "<ChapterLanguage>ger</ChapterLanguage></ChapterDisplay><ChapterProcess><ChapterProcessCommand><ChapterProcessTime>1"
        "</ChapterProcessTime><ChapterProcessData format=\"ascii\">x</ChapterProcessData></ChapterProcessCommand></ChapterProcess>"
        "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom></ChapterAtom>")));
    const QString full = Written(source);
    // Runs from the empty text to the whole one, both included, so the loop meets the success at
    // its end as well as cuts inside tags, names, references and the declaration. Each step uses a
    // new tree, so one failure cannot hide the next.
    for (qsizetype n = 0; n <= full.size(); ++n) {
        TMkChapters tree;
        QString error;
        bool ok = false;
        EXPECT_NO_THROW(ok = LoadChaptersXmlText(tree, full.left(n), error));
        // The return value and the error text must say the same thing: success without a message,
        // or failure with one. A caller may then go by either of them.
        EXPECT_EQ(ok, error.isEmpty());
        EXPECT_FALSE(tree.Loading);
        if (!ok) {
            EXPECT_EQ(tree.Count(), 0) << n;
        }
    }
}

TEST_F(ChaptersXml, FileFailures)
{
    // Covers the three ways a file can fail: it is not there, it is there but is no XML, and the
    // place to write to does not exist. The same tree is used throughout, so a failed load must
    // leave it fit for the next one.
    const QString dir = testsupport::makeTempDir(QStringLiteral("xmlfail"));
    TMkChapters tree;
    QString error;
    LoadChaptersXml(tree, error, dir + QStringLiteral("/missing.xml"), false);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(tree.Loading);

    ASSERT_TRUE(testsupport::writeFile(dir + QStringLiteral("/bad.xml"), "<Chapters><"));
    LoadChaptersXml(tree, error, dir + QStringLiteral("/bad.xml"), false);
    // For a file the message names it, so that a user who loads several knows which one was meant.
    // Text that was not read from a file has no such name to give.
    EXPECT_TRUE(error.contains(QStringLiteral("bad.xml")));

    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
    // The save does not create missing folders but reports an error. A caller who wants a new
    // folder has to make it before.
    SaveChaptersXml(tree, error, dir + QStringLiteral("/no/such/folder/out.xml"), true);
    EXPECT_FALSE(error.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Times, Booleans, UIDs

// Times as mkvmerge reads them, start and end alike: its nanoseconds, the text as written kept
// when it is the writer's form; what it refuses refused with the element and its line.
TEST_F(ChaptersXml, TimesAsMkvmergeReadsThem)
{
    // The list of times and their expected values is shared test data. An entry without a value in
    // ns is one that must be refused, so the same row says both what goes in and which way the
    // test goes on.
    for (const testsupport::TMkvmergeTime &c : testsupport::MkvmergeTimes()) {
        SCOPED_TRACE(c.text.toStdString());
        const QString xml = QStringLiteral("<Chapters>\n<EditionEntry>\n<ChapterAtom>\n"
                                           "<ChapterTimeStart>%1</ChapterTimeStart>\n"
                                           "<ChapterTimeEnd>%2</ChapterTimeEnd>\n"
                                           "</ChapterAtom>\n</EditionEntry>\n</Chapters>\n");
        for (const bool end : {false, true}) {
            SCOPED_TRACE(end ? "end" : "start");
            TMkChapters tree;
            QString error;
            // Both places are filled by one call, which replaces them in a single pass. With two
            // calls in a row, a percent sign and digit within a time would be taken for a place by
            // the second call. The time not under test gets a value known to be good.
            const bool read = LoadChaptersXmlText(tree, end ? xml.arg(QStringLiteral("00:00:00.5"), c.text)
                                                            : xml.arg(c.text, QStringLiteral("00:00:00.5")),
                                                  error);
            if (!c.ns) {
                EXPECT_FALSE(read);
                EXPECT_EQ(tree.Count(), 0);
                EXPECT_TRUE(error.startsWith(QStringLiteral("<%1> in line %2 holds \"")
                                                 .arg(end ? QStringLiteral("ChapterTimeEnd") : QStringLiteral("ChapterTimeStart"))
                                                 .arg(end ? 5 : 4)))
                    << error.toStdString();
                continue;
            }
            ASSERT_TRUE(read) << error.toStdString();
            const TChapterAtom *a = AtomAt(tree, {0, 0});
            EXPECT_EQ(end ? a->End : a->Start, *c.ns);
            const QString stored = end ? a->EndText : a->StartText;
            // The tree keeps the text in the long form with nine decimals, however short the file
            // wrote it. Text and number are therefore always two forms of one value, and the text
            // can be written out without being made again.
            EXPECT_EQ(stored, NsToTimeText(*c.ns, tfHHMMSSNS));
            // Written as read.
            EXPECT_TRUE(Written(tree).contains(QStringLiteral("<%1>%2</%1>")
                                                   .arg(end ? QStringLiteral("ChapterTimeEnd") : QStringLiteral("ChapterTimeStart"),
                                                        stored)));
        }
    }

    // The writer's form is kept as it stands (shared, not made again); an end of 0 is an end.
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>00:01:02.500000000</ChapterTimeStart>"
                                   "<ChapterTimeEnd>0s</ChapterTimeEnd></ChapterAtom>")));
    EXPECT_EQ(AtomAt(tree, {0, 0})->StartText, QStringLiteral("00:01:02.500000000"));
    // An end of 0 has a text and a missing end has none, as the last check of this test shows. The
    // number alone could not tell the two apart, since it is 0 where a chapter has no end, so code
    // that asks whether there is an end must look at the text.
    EXPECT_EQ(AtomAt(tree, {0, 0})->EndText, QStringLiteral("00:00:00.000000000"));

    // A chapter without a start is refused as mkvmerge refuses it; one without an end has none.
    QString error;
    EXPECT_FALSE(LoadChaptersXmlText(tree, QStringLiteral("<Chapters>\n<EditionEntry>\n<ChapterAtom>\n<ChapterUID>5</ChapterUID>\n"
                                                          "</ChapterAtom>\n</EditionEntry>\n</Chapters>"),
                                     error));
    EXPECT_EQ(error, QStringLiteral("<ChapterAtom> in line 3 holds no <ChapterTimeStart>, which mkvmerge requires "
                                    "there; mkvmerge refuses such a file."));
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart></ChapterAtom>")));
    EXPECT_TRUE(AtomAt(tree, {0, 0})->EndText.isEmpty());
}

// Flags, UIDs and the other unsigned values as mkvmerge reads them: one number rule (blanks and
// tabs around it, a plus sign, leading zeros, up to 2^64 - 1), a flag 0 or 1, a UID from 1;
// anything else refused with the element and its line, never a default in its place.
TEST_F(ChaptersXml, FlagsUIDsAndNumbersAsMkvmergeReadsThem)
{
    // The three kinds share the rule for what a number is and differ in the range allowed. The
    // kind decides further down which of the shared numbers an element must take.
    enum TKind { kFlag, kUID, kNumber };
    const struct
    {
        const char *element;
        bool edition; // beneath EditionEntry, else beneath ChapterAtom
        TKind kind;
        // Reads the field back from the tree as text. Flags come out as 0 or 1 this way and can be
        // compared by the same line as the UIDs and the plain numbers.
        std::function<QString(const TMkChapters &)> value;
    } elements[] = {
        {"EditionFlagHidden", true, kFlag, [](const TMkChapters &t) { return QString::number(t.GetEdition(0)->FlagHidden); }},
        {"EditionFlagDefault", true, kFlag, [](const TMkChapters &t) { return QString::number(t.GetEdition(0)->FlagDefault); }},
        {"EditionFlagOrdered", true, kFlag, [](const TMkChapters &t) { return QString::number(t.GetEdition(0)->FlagOrdered); }},
        {"EditionUID", true, kUID, [](const TMkChapters &t) { return t.GetEdition(0)->EditionUID; }},
        {"ChapterFlagHidden", false, kFlag, [](const TMkChapters &t) { return QString::number(AtomAt(t, {0, 0})->FlagHidden); }},
        {"ChapterFlagEnabled", false, kFlag, [](const TMkChapters &t) { return QString::number(AtomAt(t, {0, 0})->FlagEnabled); }},
        {"ChapterUID", false, kUID, [](const TMkChapters &t) { return AtomAt(t, {0, 0})->ChapterUID; }},
        {"ChapterSegmentEditionUID", false, kUID, [](const TMkChapters &t) { return AtomAt(t, {0, 0})->SegmentEditionUID; }},
        {"ChapterPhysicalEquiv", false, kNumber, [](const TMkChapters &t) { return AtomAt(t, {0, 0})->PhysicalEquiv; }},
    };
    for (const auto &e : elements) {
        SCOPED_TRACE(e.element);
        for (const testsupport::TMkvmergeNumber &c : testsupport::MkvmergeNumbers()) {
            SCOPED_TRACE(c.text.toStdString());
            const QString value = QStringLiteral("<%1>%2</%1>").arg(QLatin1String(e.element), c.text);
            const QString xml = QStringLiteral("<Chapters>\n<EditionEntry>\n%1<ChapterAtom>\n"
                                               "<ChapterTimeStart>1s</ChapterTimeStart>\n%2</ChapterAtom>\n"
                                               "</EditionEntry>\n</Chapters>\n")
                                    .arg(e.edition ? value + "\n" : QString(), e.edition ? QString() : value + "\n");
            // Tells what should be taken from the kind and the number. A 2 is good for a UID and a
            // plain number but not for a flag; a 0 is good for a flag and a plain number but not
            // for a UID. Text that is no number at all is refused for each kind.
            const bool taken = c.number && (e.kind == kNumber || (e.kind == kFlag ? *c.number <= 1 : *c.number >= 1));
            TMkChapters tree;
            QString error;
            ASSERT_EQ(LoadChaptersXmlText(tree, xml, error), taken) << error.toStdString();
            if (taken) {
                // The number is printed anew for the comparison, so the tree must hold the plain
                // digits. A value written with leading zeros, blanks or a plus sign has to be
                // brought into that form when it is read.
                EXPECT_EQ(e.value(tree), QString::number(*c.number));
                continue;
            }
            EXPECT_EQ(tree.Count(), 0);
            EXPECT_TRUE(error.startsWith(QStringLiteral("<%1> in line %2 holds \"").arg(QLatin1String(e.element)).arg(e.edition ? 3 : 5)))
                << error.toStdString();
        }
    }

    // Missing, they take their defaults: hidden and default not set, enabled set, a UID made.
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart></ChapterAtom>")));
    EXPECT_FALSE(tree.GetEdition(0)->FlagHidden);
    EXPECT_FALSE(tree.GetEdition(0)->FlagDefault);
    EXPECT_FALSE(AtomAt(tree, {0, 0})->FlagHidden);
    EXPECT_TRUE(AtomAt(tree, {0, 0})->FlagEnabled);
    EXPECT_TRUE(IsValidUIDText(tree.GetEdition(0)->EditionUID));
    EXPECT_TRUE(IsValidUIDText(AtomAt(tree, {0, 0})->ChapterUID));
}

TEST_F(ChaptersXml, MissingUIDsBecomeGeneratedOnes)
{
    // Neither the edition nor its two atoms name a UID. mkvmerge does not need them in the file,
    // but the tree keeps one for each, so the reader makes them while loading.
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>"
                                   "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
    const TEditionEntry *e = tree.GetEdition(0);
    EXPECT_TRUE(IsValidUIDText(e->EditionUID));
    EXPECT_TRUE(IsValidUIDText(AtomAt(tree, {0, 0})->ChapterUID));
    EXPECT_TRUE(IsValidUIDText(AtomAt(tree, {0, 1})->ChapterUID));

    // An atom whose UID was emptied in the tree is written with a new valid one.
    AtomAt(tree, {0, 0})->ChapterUID.clear();
    // The save puts the new UID into the tree too and not only into the text, which the last two
    // checks rely on. Saving again then gives the same UID, and the atom does not change its
    // identity from file to file.
    const QString xml = Written(tree);
    EXPECT_FALSE(xml.contains(QStringLiteral("<ChapterUID></ChapterUID>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("<ChapterUID/>")));
    EXPECT_TRUE(IsValidUIDText(AtomAt(tree, {0, 0})->ChapterUID));
    EXPECT_TRUE(xml.contains(AtomAt(tree, {0, 0})->ChapterUID));
}

// Within one edition the muxer keeps only the first chapter of a UID: every later one (file
// order, nested ones included) gets a new UID and the load says so. Editions do not share.
TEST_F(ChaptersXml, DuplicateUIDsInAnEditionAreRenewedWithANote)
{
    // Places the nested atoms behind the start of their parent, so the parent's UID comes first in
    // the file. The UID is text and not a number, which lets a row write the same number with
    // zeros or blanks.
    const auto atom = [](const char *uid, const QString &nested = QString()) {
        return QStringLiteral("<ChapterAtom><ChapterUID>%1</ChapterUID><ChapterTimeStart>0:0</ChapterTimeStart>%2</ChapterAtom>")
            .arg(QLatin1String(uid), nested);
    };
    const struct {
        const char *what;
        QString xml;
        // The paths of the atoms that must have lost the number 42. UIDs are compared as numbers,
        // so "042" and " 42 " count as repeats of 42 and are renewed, although their text differs.
        QList<TXMLIndex> renewed;
        const char *note; // empty: none
    } cases[] = {
        {"two top-level", Wrap(atom("42") + atom("42")), {{0, 1}}, "1 chapter got a new UID"},
        {"three, leading zeros", Wrap(atom("42") + atom("042") + atom(" 42 ")), {{0, 1}, {0, 2}},
         "2 chapters got new UIDs"},
        {"nested after its parent", Wrap(atom("42", atom("42"))), {{0, 0, 0}}, "1 chapter got"},
        {"nested before a later top-level", Wrap(atom("7", atom("42")) + atom("42")), {{0, 1}}, "1 chapter got"},
        {"one per edition",
         QStringLiteral("<Chapters><EditionEntry>%1</EditionEntry><EditionEntry>%1</EditionEntry></Chapters>")
             .arg(atom("42")),
         {}, ""},
        {"all different", Wrap(atom("1") + atom("2", atom("3"))), {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMkChapters tree;
        Read(tree, c.xml);
        QSet<QString> uids;
        int atoms = 0;
        for (const TEditionEntry *e : tree.Editions) {
            // The set starts empty for each edition, because the same UID in two editions is
            // allowed. The row with one chapter per edition would otherwise fail without any fault
            // in the tree.
            uids.clear();
            // Held in a std::function because a lambda has no name by which it could call itself.
            // It visits a parent before its children, checks each UID against those already met
            // and counts the atoms on all levels.
            std::function<void(const TChapterAtom *)> visit = [&](const TChapterAtom *a) {
                ++atoms;
                EXPECT_TRUE(IsValidUIDText(a->ChapterUID));
                EXPECT_FALSE(uids.contains(a->ChapterUID)) << a->ChapterUID.toStdString();
                uids.insert(a->ChapterUID);
                for (const TChapterAtom *n : a->Atoms)
                    visit(n);
            };
            for (const TChapterAtom *a : e->Atoms)
                visit(a);
        }
        // Compares the atoms visited with the tags in the text, both editions included. If a
        // repeat were dropped in place of being renewed, the check for unique UIDs would still
        // pass and only this count would show the loss.
        EXPECT_EQ(atoms, c.xml.count(QStringLiteral("<ChapterAtom>")));
        for (const TXMLIndex &path : c.renewed)
            EXPECT_NE(AtomAt(tree, path)->ChapterUID, QStringLiteral("42"));
        if (QByteArray(c.note).isEmpty()) {
            EXPECT_TRUE(tree.LoadNotes.isEmpty()) << tree.LoadNotes.join(' ').toStdString();
        } else {
            // One note covers the whole load however many chapters were renewed, and its wording
            // follows the number: "1 chapter got a new UID" or "2 chapters got new UIDs".
            ASSERT_EQ(tree.LoadNotes.size(), 1);
            EXPECT_TRUE(tree.LoadNotes.first().startsWith(QLatin1String(c.note))) << tree.LoadNotes.first().toStdString();
        }
    }
    // The next load starts without the notes of the last one.
    TMkChapters tree;
    Read(tree, Wrap(atom("42") + atom("42")));
    Read(tree, Wrap(atom("1")));
    EXPECT_TRUE(tree.LoadNotes.isEmpty());
}

// A ChapterTrackNumber that is no track UID makes the muxer refuse the whole file: refused on
// load with the element and its line, and the writer refuses to write one with a message.
TEST_F(ChaptersXml, TrackNumbersThatAreNoUIDsAreRefused)
{
    // The largest number taken is 2^64 - 1 and the next one is refused, so a value too large must
    // not wrap round to a small one. A null in the second field marks a refusal, the other rows
    // give the number in plain digits: 007 is kept as 7.
    const struct {
        const char *text;
        const char *kept; // nullptr: refused
    } cases[] = {
        {"0", nullptr}, {"abc", nullptr}, {"-1", nullptr}, {"18446744073709551616", nullptr}, {"", nullptr},
        {"5", "5"},     {"007", "7"},     {" 9 ", "9"},    {"18446744073709551615", "18446744073709551615"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TMkChapters tree;
        QString error;
        // A good second number stands behind the one under test. One bad number must refuse the
        // whole file, and the reader may not just skip it and keep the 3.
        const bool read = LoadChaptersXmlText(
            tree,
            Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterTrack>"
                                "<ChapterTrackNumber>%1</ChapterTrackNumber><ChapterTrackNumber>3</ChapterTrackNumber>"
                                "</ChapterTrack></ChapterAtom>")
                     .arg(QLatin1String(c.text))),
            error);
        if (c.kept) {
            ASSERT_TRUE(read) << error.toStdString();
            const TChapterAtom *a = AtomAt(tree, {0, 0});
            ASSERT_EQ(a->Tracks.Count(), 2);
            EXPECT_EQ(a->Tracks.At(0)->TrackUID, QLatin1String(c.kept));
            // Bringing a number into plain form is not worth a note, since the value stays the
            // same. Notes are kept for loads that really changed something, such as a renewed UID.
            EXPECT_TRUE(tree.LoadNotes.isEmpty());
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, QStringLiteral("<ChapterTrackNumber> in line 1 holds \"%1\", which is no UID (a whole number "
                                            "from 1 to 18446744073709551615); mkvmerge refuses such a file.")
                                 .arg(QLatin1String(c.text)));
        }
    }

    // A tree that got such a number elsewhere is not written.
    const QString file = testsupport::makeTempDir(QStringLiteral("badtrack")) + QStringLiteral("/c.xml");
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterTrack><ChapterTrackNumber>5</ChapterTrackNumber>"
                                   "</ChapterTrack><ChapterDisplay><ChapterString>Intro</ChapterString>"
                                   "</ChapterDisplay></ChapterAtom>")));
    for (const char *bad : {"0", "abc"}) {
        SCOPED_TRACE(bad);
        AtomAt(tree, {0, 0})->Tracks.At(0)->TrackUID = QLatin1String(bad);
        QString error;
        SaveChaptersXml(tree, error, file, false);
        // The message names the chapter by its name and quotes the number, so the user can find
        // the place in the tree. The chapter was given a display for just that reason.
        EXPECT_TRUE(error.contains(QStringLiteral("\"Intro\" names the track \"%1\", which is no track UID").arg(QLatin1String(bad))))
            << error.toStdString();
        // The tree was refused before anything appeared under the final name. A half-written file
        // would be worse than none, as it could be picked up later as if it were whole.
        EXPECT_FALSE(QFile::exists(file));
    }
}

// ---------------------------------------------------------------------------------------------
// Elements and attributes where mkvmerge refuses them

// The file with pieces in four places, each in a line of its own: beneath Chapters (line 2),
// EditionEntry (line 4), ChapterAtom (line 6) and ChapterDisplay (line 8).
QString ChaptersWith(const QString &chapters, const QString &edition, const QString &atom, const QString &display,
                     const QString &atomTag = QStringLiteral("<ChapterAtom>"))
{
    return "<Chapters>\n" + chapters + "\n<EditionEntry>\n" + edition + "\n" + atomTag
           + "<ChapterTimeStart>1s</ChapterTimeStart>\n" + atom + "\n<ChapterDisplay><ChapterString>a</ChapterString>\n"
           + display + "\n</ChapterDisplay>\n</ChapterAtom>\n</EditionEntry>\n</Chapters>\n";
}

// A second of an element mkvmerge allows once in its parent, an element it does not know there
// (also the names of the binary format), an attribute it reads as an unknown child or refuses on a
// value, and a parent without a child it requires: each refused with the element and its line,
// whichever reader reads the text.
TEST_F(ChaptersXml, WhatMkvmergeRefusesIsRefusedWithItsLine)
{
    // Writes the element twice on the same line. The message must name the second of them, and
    // since both share a line the expected number does not depend on which one the reader points
    // at.
    const auto twice = [](const char *element, const char *value) {
        return QStringLiteral("<%1>%2</%1><%1>%2</%1>").arg(QLatin1String(element), QLatin1String(value));
    };
    const struct
    {
        const char *what;
        QString xml;
        // The messages are written out in full and not put together from parts. A slip in the
        // wording, the parent's name or the line then fails the row, and a change of the message
        // has to be made here on purpose.
        QString says; // the whole message
    } cases[] = {
        // Once in the parent.
        {"EditionUID", ChaptersWith({}, twice("EditionUID", "5"), {}, {}),
         "<EditionUID> in line 4 is a second <EditionUID> beneath <EditionEntry>, where mkvmerge allows only one; "
         "mkvmerge refuses such a file."},
        {"EditionFlagHidden", ChaptersWith({}, twice("EditionFlagHidden", "0"), {}, {}),
         "<EditionFlagHidden> in line 4 is a second <EditionFlagHidden> beneath <EditionEntry>, where mkvmerge allows "
         "only one; mkvmerge refuses such a file."},
        {"EditionFlagDefault", ChaptersWith({}, twice("EditionFlagDefault", "0"), {}, {}),
         "<EditionFlagDefault> in line 4 is a second <EditionFlagDefault> beneath <EditionEntry>, where mkvmerge "
         "allows only one; mkvmerge refuses such a file."},
        {"EditionFlagOrdered", ChaptersWith({}, twice("EditionFlagOrdered", "0"), {}, {}),
         "<EditionFlagOrdered> in line 4 is a second <EditionFlagOrdered> beneath <EditionEntry>, where mkvmerge "
         "allows only one; mkvmerge refuses such a file."},
        {"ChapterUID", ChaptersWith({}, {}, twice("ChapterUID", "5"), {}),
         "<ChapterUID> in line 6 is a second <ChapterUID> beneath <ChapterAtom>, where mkvmerge allows only one; "
         "mkvmerge refuses such a file."},
        {"ChapterStringUID", ChaptersWith({}, {}, twice("ChapterStringUID", "s"), {}),
         "<ChapterStringUID> in line 6 is a second <ChapterStringUID> beneath <ChapterAtom>, where mkvmerge allows "
         "only one; mkvmerge refuses such a file."},
        {"ChapterTimeStart", ChaptersWith({}, {}, "<ChapterTimeStart>2s</ChapterTimeStart>", {}),
         "<ChapterTimeStart> in line 6 is a second <ChapterTimeStart> beneath <ChapterAtom>, where mkvmerge allows "
         "only one; mkvmerge refuses such a file."},
        {"ChapterTimeEnd", ChaptersWith({}, {}, twice("ChapterTimeEnd", "2s"), {}),
         "<ChapterTimeEnd> in line 6 is a second <ChapterTimeEnd> beneath <ChapterAtom>, where mkvmerge allows only "
         "one; mkvmerge refuses such a file."},
        {"ChapterFlagHidden", ChaptersWith({}, {}, twice("ChapterFlagHidden", "0"), {}),
         "<ChapterFlagHidden> in line 6 is a second <ChapterFlagHidden> beneath <ChapterAtom>, where mkvmerge allows "
         "only one; mkvmerge refuses such a file."},
        {"ChapterFlagEnabled", ChaptersWith({}, {}, twice("ChapterFlagEnabled", "1"), {}),
         "<ChapterFlagEnabled> in line 6 is a second <ChapterFlagEnabled> beneath <ChapterAtom>, where mkvmerge "
         "allows only one; mkvmerge refuses such a file."},
        {"ChapterSegmentEditionUID", ChaptersWith({}, {}, twice("ChapterSegmentEditionUID", "5"), {}),
         "<ChapterSegmentEditionUID> in line 6 is a second <ChapterSegmentEditionUID> beneath <ChapterAtom>, where "
         "mkvmerge allows only one; mkvmerge refuses such a file."},
        {"ChapterPhysicalEquiv", ChaptersWith({}, {}, twice("ChapterPhysicalEquiv", "5"), {}),
         "<ChapterPhysicalEquiv> in line 6 is a second <ChapterPhysicalEquiv> beneath <ChapterAtom>, where mkvmerge "
         "allows only one; mkvmerge refuses such a file."},
        {"ChapterSkipType", ChaptersWith({}, {}, twice("ChapterSkipType", "1"), {}),
         "<ChapterSkipType> in line 6 is a second <ChapterSkipType> beneath <ChapterAtom>, where mkvmerge allows only "
         "one; mkvmerge refuses such a file."},
        {"ChapterTrack",
         ChaptersWith({}, {}, twice("ChapterTrack", "<ChapterTrackNumber>1</ChapterTrackNumber>"), {}),
         "<ChapterTrack> in line 6 is a second <ChapterTrack> beneath <ChapterAtom>, where mkvmerge allows only one; "
         "mkvmerge refuses such a file."},
        {"ChapterString", ChaptersWith({}, {}, {}, "<ChapterString>b</ChapterString>"),
         "<ChapterString> in line 8 is a second <ChapterString> beneath <ChapterDisplay>, where mkvmerge allows only "
         "one; mkvmerge refuses such a file."},
        {"ChapterProcessCodecID",
         ChaptersWith({}, {}, "<ChapterProcess>" + twice("ChapterProcessCodecID", "0") + "</ChapterProcess>", {}),
         "<ChapterProcessCodecID> in line 6 is a second <ChapterProcessCodecID> beneath <ChapterProcess>, where "
         "mkvmerge allows only one; mkvmerge refuses such a file."},
        {"ChapterProcessPrivate",
         ChaptersWith({}, {}, "<ChapterProcess>" + twice("ChapterProcessPrivate", "AA==") + "</ChapterProcess>", {}),
         "<ChapterProcessPrivate> in line 6 is a second <ChapterProcessPrivate> beneath <ChapterProcess>, where "
         "mkvmerge allows only one; mkvmerge refuses such a file."},
        {"ChapterProcessTime",
         ChaptersWith({}, {}, "<ChapterProcess><ChapterProcessCommand>" + twice("ChapterProcessTime", "0")
                                  + "</ChapterProcessCommand></ChapterProcess>", {}),
         "<ChapterProcessTime> in line 6 is a second <ChapterProcessTime> beneath <ChapterProcessCommand>, where "
         "mkvmerge allows only one; mkvmerge refuses such a file."},
        {"ChapterProcessData",
         ChaptersWith({}, {}, "<ChapterProcess><ChapterProcessCommand>" + twice("ChapterProcessData", "AA==")
                                  + "</ChapterProcessCommand></ChapterProcess>", {}),
         "<ChapterProcessData> in line 6 is a second <ChapterProcessData> beneath <ChapterProcessCommand>, where "
         "mkvmerge allows only one; mkvmerge refuses such a file."},
        // The binary format's names and near misses are no elements of the file.
        {"ChapString", ChaptersWith({}, {}, {}, "<ChapString>b</ChapString>"),
         "<ChapString> in line 8 is no valid child element of <ChapterDisplay>; mkvmerge refuses such a file."},
        {"ChapLanguage", ChaptersWith({}, {}, {}, "<ChapLanguage>ger</ChapLanguage>"),
         "<ChapLanguage> in line 8 is no valid child element of <ChapterDisplay>; mkvmerge refuses such a file."},
        {"ChapCountry", ChaptersWith({}, {}, {}, "<ChapCountry>de</ChapCountry>"),
         "<ChapCountry> in line 8 is no valid child element of <ChapterDisplay>; mkvmerge refuses such a file."},
        {"ChapterLanguageIETF", ChaptersWith({}, {}, {}, "<ChapterLanguageIETF>de</ChapterLanguageIETF>"),
         "<ChapterLanguageIETF> in line 8 is no valid child element of <ChapterDisplay>; mkvmerge refuses such a "
         "file."},
        {"ChapProcess", ChaptersWith({}, {}, "<ChapProcess/>", {}),
         "<ChapProcess> in line 6 is no valid child element of <ChapterAtom>; mkvmerge refuses such a file."},
        {"ChapProcessCodecID", ChaptersWith({}, {}, "<ChapterProcess><ChapProcessCodecID>0</ChapProcessCodecID></ChapterProcess>", {}),
         "<ChapProcessCodecID> in line 6 is no valid child element of <ChapterProcess>; mkvmerge refuses such a file."},
        {"ChapterFlagDefault", ChaptersWith({}, {}, "<ChapterFlagDefault>1</ChapterFlagDefault>", {}),
         "<ChapterFlagDefault> in line 6 is no valid child element of <ChapterAtom>; mkvmerge refuses such a file."},
        {"ChapterTrackUID", ChaptersWith({}, {}, "<ChapterTrack><ChapterTrackUID>1</ChapterTrackUID></ChapterTrack>", {}),
         "<ChapterTrackUID> in line 6 is no valid child element of <ChapterTrack>; mkvmerge refuses such a file."},
        {"ChapterAtom beneath Chapters", ChaptersWith("<ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart></ChapterAtom>", {}, {}, {}),
         "<ChapterAtom> in line 2 is no valid child element of <Chapters>; mkvmerge refuses such a file."},
        // Attributes: a child element where the element holds others, refused on a value.
        {"id on a chapter", ChaptersWith({}, {}, {}, {}, "<ChapterAtom id=\"x\">"),
         "The attribute \"id\" of <ChapterAtom> in line 5: mkvmerge reads an attribute as a child element, and <id> is "
         "no valid child element of <ChapterAtom>; mkvmerge refuses such a file."},
        {"the time twice", ChaptersWith({}, {}, {}, {}, "<ChapterAtom ChapterTimeStart=\"2s\">"),
         "<ChapterTimeStart> in line 5 is a second <ChapterTimeStart> beneath <ChapterAtom>, where mkvmerge allows only "
         "one; mkvmerge refuses such a file."},
        {"format on a time", ChaptersWith({}, {}, "<ChapterTimeEnd format=\"hex\">2s</ChapterTimeEnd>", {}),
         "<ChapterTimeEnd> in line 6 carries the attribute \"format\", which mkvmerge refuses on an element that holds "
         "a value."},
        {"lang on a name", ChaptersWith({}, {}, {}, "<ChapterLanguage lang=\"x\">ger</ChapterLanguage>"),
         "<ChapterLanguage> in line 8 carries the attribute \"lang\", which mkvmerge refuses on an element that holds "
         "a value."},
        {"a second attribute of binary data",
         ChaptersWith({}, {}, "<ChapterSegmentUID format=\"hex\" x=\"1\">00112233445566778899aabbccddeeff</ChapterSegmentUID>", {}),
         "<ChapterSegmentUID> in line 6 carries the attribute \"x\", which mkvmerge refuses on an element that holds "
         "a value."},
        // Children mkvmerge requires.
        {"an edition without chapters",
         "<Chapters>\n<EditionEntry>\n<ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart></ChapterAtom>\n</EditionEntry>\n"
         "<EditionEntry><EditionUID>5</EditionUID>\n</EditionEntry>\n</Chapters>\n",
         "<EditionEntry> in line 5 holds no <ChapterAtom>, which mkvmerge requires there; mkvmerge refuses such a file."},
        {"a display without a name", ChaptersWith({}, {}, "<ChapterDisplay><ChapterLanguage>ger</ChapterLanguage></ChapterDisplay>", {}),
         "<ChapterDisplay> in line 6 holds no <ChapterString>, which mkvmerge requires there; mkvmerge refuses such a "
         "file."},
        {"a track without a number", ChaptersWith({}, {}, "<ChapterTrack></ChapterTrack>", {}),
         "<ChapterTrack> in line 6 holds no <ChapterTrackNumber>, which mkvmerge requires there; mkvmerge refuses such "
         "a file."},
        {"a display made of an attribute", ChaptersWith({}, {}, {}, {}, "<ChapterAtom ChapterDisplay=\"x\">"),
         "<ChapterDisplay> in line 5 holds no <ChapterString>, which mkvmerge requires there; mkvmerge refuses such a "
         "file."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMkChapters quick, streamed;
        // This tree gets an edition first so that the count at the end can show that a refused
        // text leaves it alone. The tree for the stream reader starts empty, since only its
        // message is of interest.
        Read(quick, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
        QString quickError, streamedError;
        EXPECT_FALSE(LoadChaptersXmlText(quick, c.xml, quickError));
        EXPECT_FALSE(LoadChaptersXmlTextStreamed(streamed, c.xml, streamedError));
        EXPECT_EQ(quickError, c.says);
        EXPECT_EQ(streamedError, c.says);
        EXPECT_EQ(quick.Count(), 1); // untouched
        // The third way to read is the walk through a parsed document. Its messages name lines as
        // well, so the positions must survive the parsing, and the same expected text serves for
        // all three ways.
        auto document = std::make_unique<QDomDocument>();
        ASSERT_TRUE(document->setContent(c.xml));
        TMkChapters walked;
        QString walkedError;
        LoadChaptersXml(walked, walkedError, QString(), false, std::move(document));
        EXPECT_EQ(walkedError, c.says);
    }
}

// Where mkvmerge reads something in its own way the readers read it alike: an attribute of an
// element that holds others as its child, a value's first piece of text only (a comment, an
// instruction or a CDATA section ends it; a CDATA section is a piece of its own; blank text alone
// is none).
TEST_F(ChaptersXml, AttributesAndPiecesOfTextAsMkvmergeReadsThem)
{
    const struct
    {
        const char *what;
        QString xml;
        QString name;   // of the chapter
        QString uid;    // of the chapter
        // A row gives a start of its own where the split falls into the time: "00:07", a comment
        // and ":05" is read as 00:07, which is seven seconds and not seven minutes and five. The
        // rows on names all use the same start.
        qint64 start;
    } cases[] = {
        {"plain", ChaptersWith({}, {}, {}, {}), "a", {}, S},
        {"a UID as an attribute", ChaptersWith({}, {}, {}, {}, "<ChapterAtom ChapterUID=\" 77 \">"), "a", "77", S},
        {"the name split by a comment",
         "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart><ChapterDisplay>"
         "<ChapterString>Ab<!-- c -->cd</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>",
         "Ab", {}, S},
        {"by an instruction",
         "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart><ChapterDisplay>"
         "<ChapterString>a<?pi x?>b</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>",
         "a", {}, S},
        {"by CDATA",
         "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart><ChapterDisplay>"
         "<ChapterString>Ab<![CDATA[<x>]]>cd</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>",
         "Ab", {}, S},
        {"CDATA first",
         "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart><ChapterDisplay>"
         "<ChapterString><![CDATA[<x>]]>cd</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>",
         "<x>", {}, S},
        {"blank CDATA",
         "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart><ChapterDisplay>"
         "<ChapterString>  <![CDATA[ ]]>x</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>",
         " ", {}, S},
        {"blanks, a comment, a name",
         "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart><ChapterDisplay>"
         "<ChapterString>  <!-- c -->x</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>",
         "x", {}, S},
        {"references are no pieces",
         "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>1s</ChapterTimeStart><ChapterDisplay>"
         "<ChapterString>a&amp;b&#65;c</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>",
         "a&bAc", {}, S},
        {"a time split by a comment",
         "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:07<!-- x -->:05</ChapterTimeStart><ChapterDisplay>"
         "<ChapterString>n</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>",
         "n", {}, 7 * S},
    };
    for (const auto &c : cases) {
        // Three trees from three readers are compared with the expected values and not just with
        // each other. If all of them joined the pieces of a name, they would agree and still
        // differ from mkvmerge.
        SCOPED_TRACE(c.what);
        TMkChapters quick, streamed, walked;
        QString error;
        ASSERT_TRUE(LoadChaptersXmlText(quick, c.xml, error)) << error.toStdString();
        ASSERT_TRUE(LoadChaptersXmlTextStreamed(streamed, c.xml, error)) << error.toStdString();
        auto document = std::make_unique<QDomDocument>();
        ASSERT_TRUE(document->setContent(c.xml));
        LoadChaptersXml(walked, error, QString(), false, std::move(document));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        for (const TMkChapters *tree : {&quick, &streamed, &walked}) {
            const TChapterAtom *a = AtomAt(*tree, {0, 0});
            EXPECT_EQ(a->Name, c.name);
            EXPECT_EQ(a->Start, c.start);
            // Rows without a UID leave it to the reader to make one, and such a number cannot be
            // foretold. It is compared only where the row writes it, here as an attribute with
            // blanks around it.
            if (!c.uid.isEmpty())
                EXPECT_EQ(a->ChapterUID, c.uid);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Comments

TEST_F(ChaptersXml, CommentsArePlacedAndJoined)
{
    // Marks the places with letters that tell where a comment ends up. The edition and the first
    // chapter get the same two letters in the same order, which makes the different ways of
    // joining them plain to see in the checks.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\"?>\n"
        "<!-- <!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"> -->\n"
        "<!--F1-->\n"
        "<Chapters>\n"
        "<!--A--><!--B-->\n"
        "<EditionEntry>\n"
        "<!--A-->\n<!--B-->\n<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart>"
        "<ChapterTrack><!--T--><ChapterTrackNumber>1</ChapterTrackNumber><ChapterTrackNumber>2</ChapterTrackNumber></ChapterTrack>"
        "<!--P--><ChapterProcess><!--C1--><ChapterProcessCommand><ChapterProcessTime>0</ChapterProcessTime><ChapterProcessData>"
        "</ChapterProcessData></ChapterProcessCommand><ChapterProcessCommand><ChapterProcessTime>0</ChapterProcessTime>"
        "<ChapterProcessData></ChapterProcessData></ChapterProcessCommand></ChapterProcess>"
        "<!--N--><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>"
        "</ChapterAtom>\n"
        "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>"
        "</EditionEntry>\n"
        "<!--dropped-->\n"
        "</Chapters>\n"
        "<!--F2-->\n");
    TMkChapters tree;
    Read(tree, xml);
    // The document type in its comment is not among the file's comments, although it stands in the
    // same place as F1. The writer puts that line into each file itself, so keeping it would add
    // one more copy with each load and save.
    EXPECT_EQ(tree.FileComment, QStringLiteral("F1 F2"));
    EXPECT_EQ(tree.GetEdition(0)->Comment, QStringLiteral("A B"));
    const TChapterAtom *a = AtomAt(tree, {0, 0});
    // Read from A and B in this order, but joined with the nearer one first. For the edition above
    // the same two comments give "A B".
    EXPECT_EQ(a->Comment, QStringLiteral("B A"));
    ASSERT_EQ(a->Tracks.Count(), 2);
    // One ChapterTrack element with two numbers becomes two tracks in the tree. The comment inside
    // it belongs to the number that follows and not to the element, so the second track has none.
    EXPECT_EQ(a->Tracks.At(0)->Comment, QStringLiteral("T"));
    EXPECT_EQ(a->Tracks.At(1)->Comment, QString());
    EXPECT_EQ(a->Tracks.At(1)->TrackUID, QStringLiteral("2"));
    ASSERT_EQ(a->Processes.Count(), 1);
    // A comment before the process goes to the process and one inside it to the next command.
    // Neither is carried on to the command after that, which is why the second one must be empty.
    EXPECT_EQ(a->Processes.At(0)->Comment, QStringLiteral("P"));
    ASSERT_EQ(a->Processes.At(0)->Commands.Count(), 2);
    EXPECT_EQ(a->Processes.At(0)->Commands.At(0)->Comment, QStringLiteral("C1"));
    EXPECT_EQ(a->Processes.At(0)->Commands.At(1)->Comment, QString());
    EXPECT_EQ(AtomAt(tree, {0, 0, 0})->Comment, QStringLiteral("N"));
    EXPECT_EQ(AtomAt(tree, {0, 1})->Comment, QString());

    // Appending: the file comment is emptied.
    Read(tree, xml, true);
    // With two editions from two loads no comment speaks for the whole file any more. The comments
    // of the editions are not concerned by this.
    EXPECT_EQ(tree.Count(), 2);
    EXPECT_TRUE(tree.FileComment.isEmpty());
}

TEST_F(ChaptersXml, CommentTextsAreMadeSafe)
{
    // A comment may not contain two dashes in a row nor end in one. Pairs are replaced from left
    // to right: of "a---b-" the first two dashes become "__", the third stays because a letter
    // follows it, and the one at the end becomes "_". A text without such dashes is left as it is.
    EXPECT_EQ(SafeXmlCommentText(QStringLiteral("a--b")), QStringLiteral("a__b"));
    EXPECT_EQ(SafeXmlCommentText(QStringLiteral("a---b-")), QStringLiteral("a__-b_"));
    EXPECT_EQ(SafeXmlCommentText(QStringLiteral("-")), QStringLiteral("_"));
    EXPECT_EQ(SafeXmlCommentText(QString()), QString());

    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
    // Sets comments in the tree directly, as an editor of the tree may do, so nothing has cleaned
    // them on the way in. The writer has to do it, and the tree may hold any text.
    tree.FileComment = QStringLiteral("x--y-");
    tree.GetEdition(0)->Comment = QStringLiteral("--");
    AtomAt(tree, {0, 0})->Comment = QStringLiteral("end-");
    const QString xml = Written(tree);
    EXPECT_TRUE(xml.contains(QStringLiteral("<!--x__y_-->")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<!--__-->")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<!--end_-->")));
}

// Characters XML cannot carry never make the file unreadable.
TEST_F(ChaptersXml, ControlCharactersNeverBreakTheFile)
{
    // The bad characters are put into the tree after the load, because no XML reader would let
    // them through. The name also holds a tab and a pair outside the basic plane, which must
    // survive, next to a lone half of a pair, which must not.
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
    TChapterAtom *a = AtomAt(tree, {0, 0});
    // The literal is split after the escape, as the B would otherwise be read as a further hex
    // digit of it. The two characters put in by number are U+FFFF, which XML forbids, and a first
    // half of a pair followed by a letter and not by its second half.
    a->AddDisplay(0, QStringLiteral("A\x01" "B\tC\x1f") + QChar(0xFFFF) + QChar(0xD800) +
                         QStringLiteral("D < & > \" ' \U0001F600"),
                  QStringLiteral("en"), ntNone, false, 0);
    a->Comment = QStringLiteral("note\x02");
    tree.FileComment = QStringLiteral("\x0b");
    a->ChapterStringUID = QStringLiteral("id\x07");
    const QString xml = Written(tree);

    // Only reading the text back shows what another program would see. The bad characters are gone
    // without a sign in their place, while the markup characters come back from their references
    // as they were.
    TMkChapters back;
    Read(back, xml);
    const TChapterAtom *b = AtomAt(back, {0, 0});
    EXPECT_EQ(b->Name, QStringLiteral("AB\tCD < & > \" ' \U0001F600"));
    EXPECT_EQ(b->Comment, QStringLiteral("note"));
    EXPECT_EQ(b->ChapterStringUID, QStringLiteral("id"));
}

// Random comments built from the characters that matter to a comment (dashes, characters XML
// cannot carry, markup): every saved file parses, and a comment reads back as what was kept of it.
TEST_F(ChaptersXml, EverySavedCommentParses)
{
    const QString dir = testsupport::makeTempDir("xmlcomments");
    // The dash stands three times to make runs of dashes likely. The two halves of a pair are
    // separate entries, so that they mostly stand alone but can now and then meet in the right
    // order and form a character that must be kept.
    const QChar alphabet[] = {u'-', u'-', u'-', u'a', u' ', u'>', u'<', u'&', u'!', u'\x01', u'\x08',
                              u'\x0b', u'\x1f', u'\t', u'\n', u'\r', QChar(0xFFFE), QChar(0xD800),
                              QChar(0xDC00), u'\u00e9'};
    // The seed is fixed, so each run builds the same texts and a failure can be repeated. The
    // fixture's seed does not reach this generator.
    QRandomGenerator rng(6620261214);
    auto randomText = [&] {
        QString t;
        // Gives 0 to 8 characters. Empty texts are among them, and short ones put the dash at the
        // start or at the end of a comment often, which is where it does harm.
        for (int n = rng.bounded(9); n > 0; --n)
            t += alphabet[rng.bounded(int(std::size(alphabet)))];
        return t;
    };
    for (int round = 0; round < 400; ++round) {
        TMkChapters tree;
        Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
        TChapterAtom *a = AtomAt(tree, {0, 0});
        TChapterProcess *process = a->AddProcess(QStringLiteral("1"), QString());
        // Each of the six places a comment can have gets a text of its own. They are drawn before
        // use because the writer has separate code for the file, the edition, the chapter, the
        // track, the process and the command.
        const QString texts[] = {randomText(), randomText(), randomText(), randomText(),
                                 randomText(), randomText()};
        tree.FileComment = texts[0];
        tree.GetEdition(0)->Comment = texts[1];
        a->Comment = texts[2];
        a->AddTrack(QStringLiteral("1"))->Comment = texts[3];
        process->Comment = texts[4];
        process->AddCommand(QStringLiteral("2"), QStringLiteral("00"))->Comment = texts[5];
        // Some rounds through a file (the save reports success), the rest through the text.
        QByteArray bytes;
        // One round in twenty goes through a file, which makes 20 of the 400. That is enough to
        // cover the way to the disk and keeps the test quick.
        if (round % 20 == 0) {
            QString error;
            const QString file = dir + QStringLiteral("/c.xml");
            SaveChaptersXml(tree, error, file, true);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            bytes = testsupport::readFile(file);
        } else {
            QString text;
            ASSERT_TRUE(SaveChaptersXmlText(tree, text)) << text.toStdString();
            bytes = text.toUtf8();
        }
        ASSERT_TRUE(WellFormed(bytes)) << bytes.toStdString();

        TMkChapters back;
        Read(back, QString::fromUtf8(bytes));
        // A comment cannot hold a character reference: its line ends come back as XML reads
        // them (CR LF and CR as LF).
        QString expected = SafeXmlCommentText(XmlSafeText(texts[2]));
        // The pair has to go first. If single CRs were replaced before it, a CR LF would turn into
        // two line ends and the comment would seem to have grown.
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        EXPECT_EQ(AtomAt(back, {0, 0})->Comment, expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Durations, processes, tracks

TEST_F(ChaptersXml, EditionDurationFromTheLastTopLevelEnd)
{
    // Three ends to choose from: 10 minutes for the first chapter, 2 hours for a chapter nested in
    // it and 1 hour for the last one on the top level. Only the last is right, so a reader that
    // took the greatest end or the first one would be found out.
    const QString xml = Wrap(QStringLiteral(
        "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterTimeEnd>00:10:00.000000000</ChapterTimeEnd>"
        "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterTimeEnd>02:00:00.000000000</ChapterTimeEnd></ChapterAtom></ChapterAtom>"
        "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterTimeEnd>01:00:00.000000000</ChapterTimeEnd></ChapterAtom>"));
    // The option has three states. An undetermined one acts like true, so the duration is left at
    // 0 only when it is switched off on purpose.
    for (BoolTri mode : {btTrue, btUndetermined, btFalse}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        TChapterEditOptions options;
        options.LastEndTimeAsDuration = mode;
        // The text reader and the one-pass reader of plain files follow the same option.
        TMkChapters tree, plain;
        QString error, failure;
        ASSERT_TRUE(LoadChaptersXmlText(tree, xml, error, false, options)) << error.toStdString();
        ASSERT_TRUE(ReadPlainChaptersXml(xml.toUtf8(), plain, failure, options));
        for (const TMkChapters *t : {&tree, &plain}) {
            const TEditionEntry *e = t->GetEdition(0);
            if (mode == btFalse) {
                EXPECT_EQ(e->Duration, 0);
            } else {
                EXPECT_EQ(e->Duration, 3600 * S);
                EXPECT_EQ(e->DurationText, QStringLiteral("01:00:00.000000000"));
            }
        }
    }
}

// The codec and time as written; the binary values as hex digits, whatever their form (each
// form against mkvmerge: XmlBinaryPeerTest). A command without its time or its data is refused
// (mkvmerge stops on it), never given a value of ours.
TEST_F(ChaptersXml, ProcessesAreRead)
{
    // The second command gives its time as an attribute, which counts as a child element. The
    // private data has a prefix and a blank between its digits, both of which must be gone in the
    // tree.
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral(
        "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterProcess><ChapterProcessCodecID>7</ChapterProcessCodecID>"
        "<ChapterProcessPrivate format=\"hex\">0x0A 0b</ChapterProcessPrivate>"
        "<ChapterProcessCommand><ChapterProcessTime>9</ChapterProcessTime>"
        "<ChapterProcessData format=\"hex\">0A0B</ChapterProcessData></ChapterProcessCommand>"
        "<ChapterProcessCommand ChapterProcessTime=\"1\"><ChapterProcessData format=\"ascii\">AB</ChapterProcessData>"
        "</ChapterProcessCommand></ChapterProcess></ChapterAtom>")));
    const TChapterProcess *p = AtomAt(tree, {0, 0})->Processes.At(0);
    EXPECT_EQ(p->CodecID, QStringLiteral("7"));
    // The digits of the private data keep their case, 0A0b, while those of the command data are
    // turned to small letters, 0a0b. Code that compares the two kinds of data should not rely on
    // one form for both.
    EXPECT_EQ(p->PrivateData, QStringLiteral("0A0b"));
    EXPECT_EQ(p->Commands.At(0)->Time, QStringLiteral("9"));
    EXPECT_EQ(p->Commands.At(0)->Data, QStringLiteral("0a0b"));
    EXPECT_EQ(p->Commands.At(1)->Time, QStringLiteral("1"));
    EXPECT_EQ(p->Commands.At(1)->Data, QStringLiteral("4142"));

    // The last row has neither of the two children. The time is then the one named, so the reader
    // checks the children in a fixed order and stops at the first one that is missing.
    const struct
    {
        const char *command;
        const char *missing;
    } missing[] = {
        {"<ChapterProcessData>AA==</ChapterProcessData>", "ChapterProcessTime"},
        {"<ChapterProcessTime>1</ChapterProcessTime>", "ChapterProcessData"},
        {"<EBMLVoid/>", "ChapterProcessTime"},
    };
    for (const auto &m : missing) {
        SCOPED_TRACE(m.command);
        QString error;
        TMkChapters refused;
        EXPECT_FALSE(LoadChaptersXmlText(refused, QStringLiteral("<Chapters>\n<EditionEntry>\n<ChapterAtom><ChapterTimeStart>1s"
                                                                 "</ChapterTimeStart><ChapterProcess>\n<ChapterProcessCommand>%1"
                                                                 "</ChapterProcessCommand></ChapterProcess></ChapterAtom>\n"
                                                                 "</EditionEntry>\n</Chapters>")
                                                      .arg(QLatin1String(m.command)),
                                         error));
        EXPECT_EQ(error, QStringLiteral("<ChapterProcessCommand> in line 4 holds no <%1>, which mkvmerge requires there; "
                                        "mkvmerge refuses such a file.")
                             .arg(QLatin1String(m.missing)));
        EXPECT_EQ(refused.Count(), 0);
    }
}

TEST_F(ChaptersXml, TracksWithoutUIDsAreNotWritten)
{
    // Starts with two good tracks and shows that both are written, so that the check at the end
    // cannot pass just because tracks are never written at all.
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral(
        "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterTrack><ChapterTrackNumber>1</ChapterTrackNumber>"
        "<ChapterTrackNumber>2</ChapterTrackNumber></ChapterTrack></ChapterAtom>")));
    TChapterAtom *a = AtomAt(tree, {0, 0});
    ASSERT_EQ(a->Tracks.Count(), 2);
    EXPECT_EQ(Written(tree).count(QStringLiteral("<ChapterTrackNumber>")), 2);
    a->Tracks.At(0)->TrackUID.clear();
    a->Tracks.At(1)->TrackUID.clear();
    // With no UID left the element around the numbers is gone as well. mkvmerge requires a number
    // within it and would refuse the file if it stood there empty.
    EXPECT_FALSE(Written(tree).contains(QStringLiteral("ChapterTrack")));
}

// ---------------------------------------------------------------------------------------------
// Languages

TEST_F(ChaptersXml, DisplayLanguagesAreRead)
{
    // Each row gives the elements of one display and the tags the tree must hold. Where a tag is
    // in the file it wins: sr-Latn stays as it is, and the older srp beside it adds nothing.
    struct Case { const char *elements; QStringList tags; };
    const Case cases[] = {
        {"", {"en"}},                                                     // default "eng"
        {"<ChapterLanguage>ger</ChapterLanguage>", {"de"}},
        {"<ChapterLanguage>ger</ChapterLanguage><ChapterCountry>ch</ChapterCountry>", {"de-CH"}},
        {"<ChapterLanguage>ger</ChapterLanguage><ChapterLanguage>fre</ChapterLanguage>", {"de", "fr"}},
        // uk, the Internet's code of the United Kingdom, as mkvmerge reads it (it refuses e1).
        {"<ChapterLanguage>ger</ChapterLanguage><ChapterCountry>uk</ChapterCountry>", {"de-GB"}},
        {"<ChapLanguageIETF>de</ChapLanguageIETF>", {"de"}},              // no English added
        {"<ChapLanguageIETF>sr-Latn</ChapLanguageIETF><ChapterLanguage>srp</ChapterLanguage>", {"sr-Latn"}},
        {"<ChapterLanguage>ger</ChapterLanguage><ChapterCountry>ch</ChapterCountry>"
         "<ChapLanguageIETF>de-CH</ChapLanguageIETF>", {"de-CH"}},
        {"<ChapLanguageIETF>de</ChapLanguageIETF><ChapLanguageIETF>fr</ChapLanguageIETF>", {"de", "fr"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elements);
        TMkChapters tree;
        Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>x</ChapterString>%1"
                                       "</ChapterDisplay></ChapterAtom>")
                            .arg(QLatin1String(c.elements))));
        const TChapterDisplay *d = AtomAt(tree, {0, 0})->Displays.At(0);
        EXPECT_EQ(d->LanguagesIETF, c.tags);
        // The old codes are used up in making the tags and not kept beside them. The tree holds
        // one account of a display's languages, and the writer makes the old elements from it
        // again.
        EXPECT_TRUE(d->Languages.isEmpty());
        EXPECT_TRUE(d->Countries.isEmpty());
    }
}

TEST_F(ChaptersXml, LegacyElementsAreWrittenFromTheTags)
{
    // The way back: old codes are made from the tags and each is written once. The tags en and
    // en-GB share the code eng, so three tags give two languages, and GB is written as uk, the
    // form that mkvmerge reads.
    struct Case { QStringList tags; const char *elements; };
    const Case cases[] = {
        {{"de-CH"}, "<ChapterLanguage>ger</ChapterLanguage><ChapterCountry>ch</ChapterCountry>"
                    "<ChapLanguageIETF>de-CH</ChapLanguageIETF>"},
        {{"en", "en-GB", "fr-CA"}, "<ChapterLanguage>eng</ChapterLanguage><ChapterLanguage>fre</ChapterLanguage>"
                                   "<ChapterCountry>uk</ChapterCountry><ChapterCountry>ca</ChapterCountry>"
                                   "<ChapLanguageIETF>en</ChapLanguageIETF><ChapLanguageIETF>en-GB</ChapLanguageIETF>"
                                   "<ChapLanguageIETF>fr-CA</ChapLanguageIETF>"},
        {{}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elements);
        TMkChapters tree;
        Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
        TChapterDisplay *d = AtomAt(tree, {0, 0})->AddDisplay(0, QStringLiteral("x"), QString(),
                                                               ntNone, false, 0);
        // The tags are set on the display directly, since adding one with an empty language leaves
        // it without any. The last row wants just that: a display for which no language element is
        // written.
        d->LanguagesIETF = c.tags;
        QString xml = Written(tree);
        // Line ends and indents are removed so that the expected elements can be written in one
        // piece. That also strips blanks within the declaration, which does not matter as only a
        // part of the text is looked for.
        xml.remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
        EXPECT_TRUE(xml.contains(QStringLiteral("<ChapterString>x</ChapterString>%1</ChapterDisplay>")
                                     .arg(QLatin1String(c.elements))))
            << xml.toStdString();
        // The display keeps the lists it was written with, and reads back to its tags.
        TMkChapters back;
        Read(back, Written(tree));
        // A display without any language element is English to a reader, so the empty list comes
        // back as en. This is the one row that does not return to what it was.
        EXPECT_EQ(AtomAt(back, {0, 0})->Displays.At(0)->LanguagesIETF,
                  c.tags.isEmpty() ? QStringList{QStringLiteral("en")} : c.tags);
    }
}

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(ChaptersXml, FilesAreUtf8WithoutBomAndLfOnly)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("xmlfile"));
    const QString file = dir + QStringLiteral("/chapters.xml");
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>Größe ✓</ChapterString>"
                                   "</ChapterDisplay></ChapterAtom>")));
    QString error;
    // A file is already there, so this shows that a save replaces it whole. What is checked
    // afterwards cannot be a mixture of the old bytes and the new ones.
    ASSERT_TRUE(testsupport::writeFile(file, "old"));
    SaveChaptersXml(tree, error, file, true);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QByteArray bytes = testsupport::readFile(file);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.contains("Größe ✓"));
    EXPECT_TRUE(WellFormed(bytes));
    // The folder must hold the chapters file and nothing else. A save that goes through a
    // temporary file would leave a second entry if it did not clean up after itself.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("chapters.xml")});

    TMkChapters back;
    LoadChaptersXml(back, error, file, false);
    ASSERT_TRUE(error.isEmpty());
    EXPECT_EQ(AtomAt(back, {0, 0})->Name, QStringLiteral("Größe ✓"));

    // Appending puts the editions behind the present ones.
    LoadChaptersXml(back, error, file, true);
    EXPECT_EQ(back.Count(), 2);
    // Numbers are given anew over the whole tree after appending. The edition was the first in its
    // file and is the second here, and its number text says so.
    EXPECT_EQ(back.GetEdition(1)->NumberText, QStringLiteral("2"));

    // No file name and no text output: an error, not a silent success.
    SaveChaptersXml(tree, error, QString(), true);
    EXPECT_FALSE(error.isEmpty());
}

// A file large enough to be written in many pieces, with characters of every UTF-8 length
// (pairs among them) at every offset: the file holds exactly the text the writer makes, a
// failed write keeps the old file, and a tree that cannot be written leaves no file behind.
TEST_F(ChaptersXml, LargeFilesAreWrittenInPiecesLikeTheText)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("xmlpieces"));
    const QString file = dir + QStringLiteral("/chapters.xml");
    // Collected as one string first, since the whole must be read in one go. Each chapter carries
    // its own UID from 1000 upwards, so none is renewed and the written text does not depend on
    // the generator except for the edition.
    QString atoms;
    const QString names[] = {QStringLiteral("a"), QString::fromUtf8("é"), QString::fromUtf8("✓"),
                             QString::fromUtf8("🎬")};
    // The kind of character changes with a period of 4 and the number of repeats with one of 7.
    // Having no common factor, they meet in all 28 combinations, which moves the characters to
    // ever new offsets against the borders of the pieces.
    for (int i = 0; i < 3000; ++i)
        atoms += QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterUID>%1</ChapterUID><ChapterDisplay><ChapterString>%2"
                                "</ChapterString></ChapterDisplay></ChapterAtom>")
                     .arg(1000 + i)
                     .arg(names[i % 4].repeated(1 + i % 7));
    TMkChapters tree;
    Read(tree, Wrap(atoms));
    const QString text = Written(tree);
    // Guards the point of the test: should the writer's text become much shorter, the file might
    // go out in one piece and the test would pass without having checked anything.
    ASSERT_GT(text.size(), 200000);

    QString error;
    ASSERT_TRUE(testsupport::writeFile(file, "old"));
    SaveChaptersXml(tree, error, file, true);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Compares against the text of the other save route. A character cut in two at the border of a
    // piece would show here as wrong bytes in the file.
    EXPECT_EQ(testsupport::readFile(file), text.toUtf8());

    // The disk full half-way: the previous file stays, no temporary file is left.
    std::signal(SIGXFSZ, SIG_IGN);
    // A limit on file size stands in for the full disk. Reaching it sends a signal that ends the
    // process by default; with the signal ignored the write itself fails and the save can report
    // it.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Lowers the soft limit to less than half of the text and leaves the hard one alone. A process
    // may raise its soft limit again up to the hard one, and without that the old value could not
    // be restored below.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_TRUE(testsupport::writeFile(file, "old"));
    SaveChaptersXml(tree, error, file, true);
    // Put back before anything is checked, because the limit holds for the whole process. The rest
    // of this test and those after it write files too, and so may the test framework.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(error.isEmpty());
    // The old content was written again before the failing save, so it is known to be what stood
    // there. Finding it whole shows that the target is not opened for writing until the new text
    // is complete.
    EXPECT_EQ(testsupport::readFile(file), QByteArray("old"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("chapters.xml")});

    // Refused part-way through the tree (a track that is no UID): no file is made.
    AtomAt(tree, {0, 2000})->AddTrack(QStringLiteral("abc"));
    const QString fresh = dir + QStringLiteral("/new.xml");
    SaveChaptersXml(tree, error, fresh, true);
    EXPECT_FALSE(error.isEmpty());
    // The bad track sits at chapter 2000 of 3000, so much of the text has already been made when
    // the refusal comes. Still no second entry appears in the folder, neither under the new name
    // nor under a temporary one.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("chapters.xml")});
}

TEST_F(ChaptersXml, ChapterNamesOnly)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("xmlnames"));
    const QString file = dir + QStringLiteral("/names.xml");
    // The second name of the first chapter stands behind the nested chapter, and a third display
    // holds an empty name. Both are there to show the order and the choice of the names below.
    ASSERT_TRUE(testsupport::writeFile(file, Wrap(QStringLiteral(
        "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>1</ChapterString></ChapterDisplay>"
        "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>1.1</ChapterString></ChapterDisplay></ChapterAtom>"
        "<ChapterDisplay><ChapterString>1b</ChapterString></ChapterDisplay>"
        "<ChapterDisplay><ChapterString></ChapterString></ChapterDisplay></ChapterAtom>"
        "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>2</ChapterString></ChapterDisplay></ChapterAtom>")).toUtf8()));
    QStringList names{QStringLiteral("old")};
    QString error;
    LoadChapterNamesXml(error, file, names);
    EXPECT_TRUE(error.isEmpty());
    // A chapter gives all its names before its nested chapters give theirs, so 1b comes before 1.1
    // although it stands later in the file. The empty name is left out, and the entry that was in
    // the list before is gone.
    EXPECT_EQ(names, (QStringList{"1", "1b", "1.1", "2"}));

    ASSERT_TRUE(testsupport::writeFile(file, "<Tags/>"));
    LoadChapterNamesXml(error, file, names);
    EXPECT_EQ(error, QStringLiteral("invalid"));
    // The list is emptied even when the file is refused. A caller who still needs the old names
    // has to keep a copy, as nothing is left of them after a failed load.
    EXPECT_TRUE(names.isEmpty());
    LoadChapterNamesXml(error, dir + QStringLiteral("/none.xml"), names);
    EXPECT_FALSE(error.isEmpty());
}

// Chapters nested deeper than the reader takes stop it with a message: a text leaves the tree as
// it was (the database page shows nothing of a refused record), a file keeps what was read.
TEST_F(ChaptersXml, DeepNestingStopsWithAMessage)
{
    QString atoms;
    // Goes far beyond the depth the reader takes. Each level has a start of its own, so nothing
    // but the nesting can be wrong with the text.
    for (int i = 0; i < 400; ++i)
        atoms += QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart>");
    for (int i = 0; i < 400; ++i)
        atoms += QStringLiteral("</ChapterAtom>");
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterUID>7</ChapterUID></ChapterAtom>")));
    // The written text serves as a picture of the whole tree. The tree is written once before the
    // failed load and once after it, and any change to a field that is saved would show.
    const QString before = Written(tree);
    QString error;
    EXPECT_FALSE(LoadChaptersXmlText(tree, Wrap(atoms), error));
    EXPECT_TRUE(error.contains(QStringLiteral("nested"))) << error.toStdString();
    EXPECT_FALSE(tree.Loading);
    // The load has switched numbering off while it ran, and the failure must switch it on again.
    // Otherwise chapters added afterwards would stay without numbers.
    EXPECT_TRUE(tree.NumberingActive);
    EXPECT_EQ(Written(tree), before);

    const QString file = testsupport::makeTempDir(QStringLiteral("deepchapters")) + QStringLiteral("/deep.xml");
    ASSERT_TRUE(testsupport::writeFile(file, Wrap(atoms).toUtf8()));
    TMkChapters fromFile;
    LoadChaptersXml(fromFile, error, file, false);
    EXPECT_TRUE(error.contains(QStringLiteral("nested"))) << error.toStdString();
    EXPECT_FALSE(fromFile.Loading);
    // The opposite of the text above: for a file the edition and its outermost chapter are kept.
    // The caller gets an error and chapters at once, so an error alone does not mean that the tree
    // is empty.
    ASSERT_EQ(fromFile.Count(), 1); // what was read stays
    EXPECT_EQ(fromFile.GetEdition(0)->Atoms.Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Flat lists

TChapterData *AddFlat(TSimpleChaps &list, qint64 start, const QString &name1,
                      const QString &name2 = {}, bool sub = false)
{
    // The list makes the chapter and returns it for filling, so it is in the list from the start.
    // A sub-chapter is marked by its flag alone and belongs to the chapter before it, since a flat
    // list has no levels.
    TChapterData *c = list.AddChapter();
    c->StartNs = start;
    c->Name1 = name1;
    c->Name2 = name2;
    c->IsSubChapter = sub;
    return c;
}

QStringList DisplayTexts(const TChapterAtom *a)
{
    // Gives one string for each display, the name and its tags joined by a bar. "One|" is a name
    // without any language and "Chapitre|fr" one in French, which keeps the expected lists below
    // short.
    QStringList out;
    for (const TChapterDisplay *d : a->Displays)
        out << d->ChapterString + QLatin1Char('|') + d->LanguagesIETF.join(QLatin1Char(','));
    return out;
}

TEST_F(ChaptersXml, ImportByFormat)
{
    // The flat list is the same for all formats except for the first name, so a difference between
    // two rows comes from the format alone. A 0 for the end or the duration says that the import
    // leaves that value out although the list holds one.
    struct Case {
        TChapterFormat format;
        QStringList displays; // of the first chapter
        qint64 end;           // of the first chapter
        qint64 duration;      // of the edition
    };
    const Case cases[] = {
        {cfOGG_txt, {"One|"}, 0, 0},
        {cfChapterGrabber_chapters, {"One|de"}, 0, 90 * S},
        {cfDVD_IFO, {"One|"}, 0, 90 * S},
        {cfffprobe_json, {"One|"}, 5 * S, 90 * S},
        {cfGrassValleyEdiusV3, {"One|"}, 5 * S, 0},
        {cfPremiere_csv, {"One|", "Two|"}, 5 * S, 0},
        {cfmultiAVCHD_txt, {"One|", "Two|", "Three|", "00:00:05.000|"}, 0, 0},
        {cfMediaInfo_txt, {"Chapter 1|en", "Kapitel 1|de"}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ChapterFormatName(c.format).toStdString());
        TSimpleChaps list;
        list.Format = c.format;
        // Set for each format, but among these rows only the one for ChapterGrabber uses it: ger
        // becomes the tag de. The MediaInfo row takes its languages from the name itself, and the
        // others leave the display without one.
        list.Language = QStringLiteral("ger");
        list.DurationNs = 90 * S;
        list.DurationText = QStringLiteral("01:30.000");
        // The MediaInfo name holds several names in one text, parted by a slash with blanks around
        // it and each led by its language and a colon. The import has to take it apart into one
        // display for each.
        TChapterData *d = AddFlat(list, 1 * S,
                                  c.format == cfMediaInfo_txt ? QStringLiteral("en:Chapter 1 / de:Kapitel 1")
                                                              : QStringLiteral("One"),
                                  QStringLiteral("Two"));
        d->Name3 = QStringLiteral("Three");
        // One format uses this text as a fourth name and not as a time, as its row shows. The
        // number set beside it is what the formats with an end take over.
        d->EndTimeText = QStringLiteral("00:00:05.000");
        d->EndNs = 5 * S;
        // The second chapter has no name at all. It must still be imported, since its start
        // counts, and the checks at the end look at what becomes of its displays.
        AddFlat(list, 2 * S, QString());

        TMkChapters tree;
        ImportSimpleChapters(tree, list, false);
        ASSERT_EQ(tree.Count(), 1);
        const TEditionEntry *e = tree.GetEdition(0);
        ASSERT_EQ(e->Atoms.Count(), 2);
        const TChapterAtom *a = e->Atoms.At(0);
        EXPECT_EQ(DisplayTexts(a), c.displays);
        EXPECT_EQ(a->Start, 1 * S);
        EXPECT_EQ(a->End, c.end);
        EXPECT_EQ(e->Duration, c.duration);
        if (c.duration) {
            EXPECT_EQ(e->DurationText, QStringLiteral("01:30.000"));
        }
        EXPECT_TRUE(a->FlagEnabled);
        EXPECT_FALSE(a->FlagHidden);
        EXPECT_TRUE(IsValidUIDText(a->ChapterUID));
        // An empty name gives no display (MediaInfo: one empty display of its own).
        EXPECT_EQ(e->Atoms.At(1)->Displays.Count(), c.format == cfMediaInfo_txt ? 1 : 0);
        EXPECT_EQ(e->Atoms.At(1)->NumberText, QStringLiteral("1.2"));
        EXPECT_FALSE(tree.Loading);
    }
}

TEST_F(ChaptersXml, ImportMediaInfoWithoutSecondLanguage)
{
    // A name with a single language and no slash. Nothing follows the first name, and the import
    // must not make an empty second display out of that.
    TSimpleChaps list;
    list.Format = cfMediaInfo_txt;
    AddFlat(list, 0, QStringLiteral("fr:Chapitre"));
    TMkChapters tree;
    ImportSimpleChapters(tree, list, false);
    EXPECT_EQ(DisplayTexts(AtomAt(tree, {0, 0})), QStringList{QStringLiteral("Chapitre|fr")});
}

TEST_F(ChaptersXml, ImportPlaylistNamesByLanguage)
{
    TSimpleChaps list;
    list.Format = cfBluray_mpls;
    AddFlat(list, 0, QStringLiteral("Chapter 01"));
    AddFlat(list, 10 * S, QStringLiteral("Chapter 02"));
    // The names are matched to the chapters by their position. German has one name for two
    // chapters, so the second chapter gets the English one and its own, and no empty German
    // display.
    const TChapterNamesTable names = {{QStringLiteral("en"), {"Start", "End"}},
                                      {QStringLiteral("de"), {"Anfang"}}};
    TMkChapters tree;
    ImportSimpleChapters(tree, list, false, &names);
    // The names from the table come first, in its order, and the chapter's own name last and
    // without a language. The first display is the one whose name a chapter shows, so the import
    // puts the better names in front.
    EXPECT_EQ(DisplayTexts(AtomAt(tree, {0, 0})),
              (QStringList{"Start|en", "Anfang|de", "Chapter 01|"}));
    EXPECT_EQ(DisplayTexts(AtomAt(tree, {0, 1})), (QStringList{"End|en", "Chapter 02|"}));
}

TEST_F(ChaptersXml, ImportCueSheetAsThirdEditionWithNestedChapters)
{
    // The tree starts with two editions from two loads, the second appended. The import must then
    // add a third one and may not mix its chapters into those that are there.
    TMkChapters tree;
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")));
    Read(tree, Wrap(QStringLiteral("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>")), true);
    ASSERT_EQ(tree.Count(), 2);

    TSimpleChaps list;
    list.Format = cfCueSheet_cue;
    // A track followed by its indexes, twice. The track's second text becomes a second display,
    // and the flagged entries go beneath the track before them, so five entries give two chapters
    // with two and one nested in them.
    AddFlat(list, 0, QStringLiteral("Track 1"), QStringLiteral("Artist"));
    AddFlat(list, 1 * S, QStringLiteral("Index 1"), {}, true);
    AddFlat(list, 2 * S, QStringLiteral("Index 2"), {}, true);
    AddFlat(list, 3 * S, QStringLiteral("Track 2"));
    AddFlat(list, 4 * S, QString(), {}, true);
    ImportSimpleChapters(tree, list, true);

    ASSERT_EQ(tree.Count(), 3);
    const TEditionEntry *e = tree.GetEdition(2);
    ASSERT_EQ(e->Atoms.Count(), 2);
    EXPECT_EQ(DisplayTexts(e->Atoms.At(0)), (QStringList{"Track 1|", "Artist|"}));
    ASSERT_EQ(e->Atoms.At(0)->Atoms.Count(), 2);
    // The first sub-chapter of a track is hidden and the second is not. The other track has just
    // one, which is hidden too, so the count starts anew with each chapter on the top level.
    EXPECT_TRUE(e->Atoms.At(0)->Atoms.At(0)->FlagHidden);
    EXPECT_FALSE(e->Atoms.At(0)->Atoms.At(1)->FlagHidden);
    EXPECT_EQ(e->Atoms.At(0)->Atoms.At(1)->Start, 2 * S);
    // Edition 3, its first chapter, the second one nested in that. The number proves that the
    // chapter hangs in the appended edition and not at the same place in an earlier one.
    EXPECT_EQ(e->Atoms.At(0)->Atoms.At(1)->NumberText, QStringLiteral("3.1.2"));
    ASSERT_EQ(e->Atoms.At(1)->Atoms.Count(), 1);
    EXPECT_TRUE(e->Atoms.At(1)->Atoms.At(0)->FlagHidden);
    EXPECT_EQ(e->Atoms.At(1)->Atoms.At(0)->Displays.Count(), 0);
    EXPECT_EQ(tree.GetEdition(0)->Atoms.Count(), 1); // the others untouched

    // A list that starts with a sub-chapter: it has nothing to hang under and stands at the
    // top level.
    TSimpleChaps orphan;
    orphan.Format = cfCueSheet_cue;
    AddFlat(orphan, 0, QStringLiteral("Index"), {}, true);
    AddFlat(orphan, 1 * S, QStringLiteral("Index 2"), {}, true);
    TMkChapters lone;
    ImportSimpleChapters(lone, orphan, false);
    // The first entry takes the place of the missing chapter: it is not hidden, and the second
    // entry hangs beneath it. Dropping it would lose a start that the list holds.
    ASSERT_EQ(lone.GetEdition(0)->Atoms.Count(), 1);
    EXPECT_FALSE(lone.GetEdition(0)->Atoms.At(0)->FlagHidden);
    EXPECT_EQ(lone.GetEdition(0)->Atoms.At(0)->Atoms.Count(), 1);

    // Not appending: the tree is emptied first.
    ImportSimpleChapters(tree, list, false);
    EXPECT_EQ(tree.Count(), 1);
}

TEST_F(ChaptersXml, ExportToFlatList)
{
    TMkChapters tree;
    // Three chapters with one nested chapter each: the first is plain, the second hidden, the
    // third disabled. Their starts all differ, so the exported starts alone tell which chapters
    // were taken.
    Read(tree, Wrap(QStringLiteral(
        "<ChapterAtom><ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>"
        "<ChapterTimeEnd>00:00:02.000000000</ChapterTimeEnd>"
        "<ChapterDisplay><ChapterString>a</ChapterString></ChapterDisplay>"
        "<ChapterDisplay><ChapterString>b</ChapterString></ChapterDisplay>"
        "<ChapterDisplay><ChapterString>c</ChapterString></ChapterDisplay>"
        "<ChapterDisplay><ChapterString>d</ChapterString></ChapterDisplay>"
        "<ChapterDisplay><ChapterString>e</ChapterString></ChapterDisplay>"
        "<ChapterDisplay><ChapterString>f</ChapterString></ChapterDisplay>"
        "<ChapterAtom><ChapterTimeStart>00:00:01.500000000</ChapterTimeStart></ChapterAtom></ChapterAtom>"
        "<ChapterAtom><ChapterFlagHidden>1</ChapterFlagHidden><ChapterTimeStart>00:00:03.000000000</ChapterTimeStart>"
        "<ChapterAtom><ChapterTimeStart>00:00:03.500000000</ChapterTimeStart></ChapterAtom></ChapterAtom>"
        "<ChapterAtom><ChapterFlagEnabled>0</ChapterFlagEnabled><ChapterTimeStart>00:00:04.000000000</ChapterTimeStart>"
        "<ChapterAtom><ChapterTimeStart>00:00:04.500000000</ChapterTimeStart></ChapterAtom></ChapterAtom>"),
        QStringLiteral("<EditionFlagOrdered>1</EditionFlagOrdered>")));
    const TEditionEntry &e = *tree.GetEdition(0);

    // The switches stand for hidden chapters, disabled chapters and nested ones. A hidden chapter
    // that is left out still passes on its nested one, as 3500 in the second row shows, while a
    // disabled chapter takes its nested one with it: 4500 appears only where disabled chapters are
    // taken.
    struct Case { bool hidden, disabled, recurse; QList<qint64> starts; QList<bool> sub; };
    const Case cases[] = {
        {false, false, false, {1000}, {false}},
        {false, false, true, {1000, 1500, 3500}, {false, true, true}},
        {true, false, false, {1000, 3000}, {false, false}},
        {true, true, true, {1000, 1500, 3000, 3500, 4000, 4500}, {false, true, false, true, false, true}},
        {false, true, false, {1000, 4000}, {false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hidden << c.disabled << c.recurse);
        TSimpleChaps list;
        ExportToSimpleChaps(e, list, c.hidden, c.disabled, c.recurse);
        EXPECT_EQ(list.Format, cfMatroskaChapters_xml);
        EXPECT_TRUE(list.Ordered);
        QList<qint64> starts;
        QList<bool> sub;
        for (int i = 0; i < list.Count(); ++i) {
            // Turned from nanoseconds to milliseconds so that the table stays readable:
            // 1,500,000,000 becomes 1500.
            starts << list.GetChapter(i)->StartNs / 1000000;
            sub << list.GetChapter(i)->IsSubChapter;
        }
        EXPECT_EQ(starts, c.starts);
        // The levels are lost in a flat list and only the flag is left of them. The nested chapter
        // of the hidden one keeps its flag even when its parent is not in the list.
        EXPECT_EQ(sub, c.sub);
    }
    TSimpleChaps list;
    ExportToSimpleChaps(e, list, false, false, false);
    const TChapterData *first = list.GetChapter(0);
    EXPECT_EQ(first->Name1, QStringLiteral("a"));
    EXPECT_EQ(first->Name3, QStringLiteral("c"));
    // A flat chapter has four places for names and this one has six displays. The first three get
    // a place each and the rest are joined by blanks in the last, so no name is lost.
    EXPECT_EQ(first->Name4, QStringLiteral("d e f"));
    EXPECT_EQ(first->TimeText, QStringLiteral("00:00:01.000000000"));
    EXPECT_EQ(first->EndNs, 2 * S);
}

} // namespace
