// Chapters XML against the real MKVToolNix: what we write is muxed and extracted again, and
// what mkvextract writes is read.
#include "model/MatroskaChaptersXml.h"

#include "common/TestSupport.h"
#include "model/SimpleChapters.h"

#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Gives mkvmerge a track to mux beside the chapters. The last cue ends at two minutes, later than
// any chapter start used in these tests.
const QByteArray kSrt = "1\n00:00:00,500 --> 00:00:01,000\nOne\n\n"
                        "2\n00:01:59,000 --> 00:02:00,000\nTwo\n";

// Everything of a tree that survives muxing, one line per element.
QStringList Summary(const TMkChapters &tree)
{
    QStringList out;
    // A std::function and not a plain lambda, because it calls itself for nested atoms; each level
    // is indented by two more spaces.
    std::function<void(const TChapterAtom *, const QString &)> atom =
        [&](const TChapterAtom *a, const QString &indent) {
            // The call with three strings fills %1 to %3 in one pass, and each later call fills
            // the lowest marker left. The free text of the string UID goes in last, so a percent
            // sign in it cannot be taken for a marker.
            out << indent + QStringLiteral("atom %1 %2-%3 hidden=%4 enabled=%5 suid=%6")
                                .arg(a->ChapterUID, a->StartText, a->EndText)
                                .arg(a->FlagHidden)
                                .arg(a->FlagEnabled)
                                .arg(a->ChapterStringUID);
            // One line per display with its languages in order, such as "display Opening
            // [en,sr-Latn]", so a lost or reordered language shows up in the comparison.
            for (const TChapterDisplay *d : a->Displays)
                out << indent + QStringLiteral("  display %1 [%2]")
                                    .arg(d->ChapterString, d->LanguagesIETF.join(QLatin1Char(',')));
            for (const TChapterAtom *n : a->Atoms)
                atom(n, indent + QStringLiteral("  "));
        };
    for (const TEditionEntry *e : tree.Editions) {
        out << QStringLiteral("edition %1 hidden=%2 default=%3 ordered=%4")
                   .arg(e->EditionUID)
                   .arg(e->FlagHidden)
                   .arg(e->FlagDefault)
                   .arg(e->FlagOrdered);
        for (const TChapterAtom *a : e->Atoms)
            atom(a, QStringLiteral("  "));
    }
    return out;
}

// The whole file has to be read before the answer is known. atEnd() also becomes true on an error,
// so a broken file ends the loop too.
bool WellFormedFile(const QString &file)
{
    QXmlStreamReader reader(testsupport::readFile(file));
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// Gives each test a temporary folder with a small subtitle file and the way through both tools.
// The fixed seed makes the UIDs repeatable that are generated for chapters without one.
class ChaptersXmlPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SeedChapterUIDGenerator(99);
        dir = testsupport::makeTempDir(QStringLiteral("xmlpeer"));
        srt = dir + QStringLiteral("/sub.srt");
        ASSERT_TRUE(testsupport::writeFile(srt, kSrt));
    }

    // Muxes the chapters file with the subtitle and extracts the chapters again (XML, or the
    // simple OGG form).
    QByteArray MuxAndExtract(const QString &chaptersFile, const QString &outFile, bool simple)
    {
        // The same name on each call: a second call in one test overwrites the first Matroska
        // file, so the extraction always belongs to the latest mux.
        const QString mkv = dir + QStringLiteral("/t.mkv");
        QByteArray log;
        const int rc = testsupport::runTool(
            QStringLiteral("mkvmerge"),
            {QStringLiteral("--ui-language"), QStringLiteral("en_US"), QStringLiteral("-o"), mkv,
             QStringLiteral("--chapters"), chaptersFile, srt},
            &log);
        // mkvmerge returns 1 for warnings and 2 for errors, so a file muxed with a mere warning
        // fails here as well. The check does not stop the function; a caller that needs the output
        // checks for itself that it is not empty.
        EXPECT_EQ(rc, 0) << log.toStdString();
        QStringList args{mkv, QStringLiteral("chapters")};
        if (simple)
            args << QStringLiteral("--simple");
        args << outFile;
        const int rc2 = testsupport::runTool(QStringLiteral("mkvextract"), args, &log);
        EXPECT_EQ(rc2, 0) << log.toStdString();
        return testsupport::readFile(outFile);
    }

    QString dir;
    QString srt;
};

// Gathers the awkward cases in one tree: the largest 64-bit UID, a chapter without a UID, one
// without an end, one that ends before it starts, a start with nanoseconds, escaped and non-ASCII
// names, an empty name, a display with two languages, the older ChapterLanguage element, and a
// hidden ordered edition.
const char *kTree = R"(<?xml version="1.0"?>
<Chapters>
  <!--first edition-->
  <EditionEntry>
    <EditionUID>1234567890123</EditionUID>
    <EditionFlagDefault>1</EditionFlagDefault>
    <ChapterAtom>
      <ChapterUID>18446744073709551615</ChapterUID>
      <ChapterStringUID>intro</ChapterStringUID>
      <ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>
      <ChapterTimeEnd>00:00:30.500000000</ChapterTimeEnd>
      <ChapterDisplay><ChapterString>Intro &amp; "Vorspann" &lt;1&gt;</ChapterString>
        <ChapLanguageIETF>de-CH</ChapLanguageIETF></ChapterDisplay>
      <ChapterDisplay><ChapterString>Opening</ChapterString>
        <ChapLanguageIETF>en</ChapLanguageIETF><ChapLanguageIETF>sr-Latn</ChapLanguageIETF></ChapterDisplay>
      <ChapterAtom>
        <ChapterUID>42</ChapterUID>
        <ChapterTimeStart>00:00:10.123456789</ChapterTimeStart>
        <ChapterFlagHidden>1</ChapterFlagHidden>
        <ChapterDisplay><ChapterString>Größe ✓</ChapterString><ChapLanguageIETF>ja</ChapLanguageIETF></ChapterDisplay>
      </ChapterAtom>
    </ChapterAtom>
    <ChapterAtom>
      <ChapterTimeStart>00:01:00.000000000</ChapterTimeStart>
      <ChapterTimeEnd>00:00:59.000000000</ChapterTimeEnd>
      <ChapterFlagEnabled>0</ChapterFlagEnabled>
      <ChapterDisplay><ChapterString>Disabled</ChapterString><ChapterLanguage>fre</ChapterLanguage></ChapterDisplay>
    </ChapterAtom>
  </EditionEntry>
  <EditionEntry>
    <EditionUID>987654321</EditionUID>
    <EditionFlagHidden>1</EditionFlagHidden>
    <EditionFlagOrdered>1</EditionFlagOrdered>
    <ChapterAtom>
      <ChapterUID>7</ChapterUID>
      <ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>
      <ChapterTimeEnd>00:00:20.000000000</ChapterTimeEnd>
      <ChapterDisplay><ChapterString></ChapterString></ChapterDisplay>
    </ChapterAtom>
  </EditionEntry>
</Chapters>
)";

TEST_F(ChaptersXmlPeer, OurFileSurvivesMkvmergeAndMkvextract)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    TMkChapters tree;
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(tree, QString::fromUtf8(kTree), error)) << error.toStdString();
    // Control characters in a name must not break the file for mkvmerge either.
    tree.GetEdition(0)->Atoms.At(1)->Displays.At(0)->ChapterString += QChar(0x01);
    // An XML comment may contain neither a double hyphen nor a hyphen at its end, so this text
    // written as it stands would make the file malformed.
    tree.GetEdition(0)->Atoms.At(1)->Comment = QStringLiteral("a -- b -");

    const QString ours = dir + QStringLiteral("/ours.xml");
    SaveChaptersXml(tree, error, ours, true);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(WellFormedFile(ours));
    // The control character cannot come back from the file, so it is taken off the tree again and
    // the comparison below expects plain "Disabled".
    tree.GetEdition(0)->Atoms.At(1)->Displays.At(0)->ChapterString.chop(1);

    const QString back = dir + QStringLiteral("/back.xml");
    const QByteArray extracted = MuxAndExtract(ours, back, false);
    ASSERT_FALSE(extracted.isEmpty());

    TMkChapters again;
    LoadChaptersXml(again, error, back, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The summary includes the UIDs, so the one given on loading to the chapter that had none must
    // also come back unchanged.
    EXPECT_EQ(Summary(again), Summary(tree));
    EXPECT_TRUE(IsValidUIDText(again.GetEdition(0)->Atoms.At(1)->ChapterUID));
    // A chapter that ends before it starts is mkvmerge's to take: read and written as it is.
    EXPECT_EQ(again.GetEdition(0)->Atoms.At(1)->EndText, QStringLiteral("00:00:59.000000000"));
}

// A file that mkvmerge merges in part (one UID twice in an edition) is read so that the saved
// file is muxed whole: every chapter comes back. One it refuses (a track number 0 or abc) is
// refused alike, with the element and its line.
TEST_F(ChaptersXmlPeer, DuplicateUIDsSurviveTheRoundTripAndBadTrackNumbersAreRefused)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    // The place marker stands for the track number, so the same text serves for the good value 5
    // and for the refused ones. Both chapters carry the UID 42.
    const QString input = QStringLiteral(
        "<?xml version=\"1.0\"?><Chapters><EditionEntry>"
        "<ChapterAtom><ChapterUID>42</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
        "<ChapterTrack><ChapterTrackNumber>%1</ChapterTrackNumber></ChapterTrack>"
        "<ChapterDisplay><ChapterString>One</ChapterString></ChapterDisplay></ChapterAtom>"
        "<ChapterAtom><ChapterUID>42</ChapterUID><ChapterTimeStart>00:00:30.000000000</ChapterTimeStart>"
        "<ChapterDisplay><ChapterString>Two</ChapterString></ChapterDisplay></ChapterAtom>"
        "</EditionEntry></Chapters>");
    TMkChapters tree;
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(tree, input.arg(QStringLiteral("5")), error)) << error.toStdString();
    // Loading succeeds, but the repeated UID is not passed over in silence: it leaves one note.
    EXPECT_EQ(tree.LoadNotes.size(), 1);
    const QString ours = dir + QStringLiteral("/ours.xml");
    SaveChaptersXml(tree, error, ours, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QByteArray simple = MuxAndExtract(ours, dir + QStringLiteral("/back.txt"), true);
    // If the saved file still held 42 twice and mkvmerge merged the two chapters, the CHAPTER02
    // lines would be absent here.
    EXPECT_EQ(simple, "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\nCHAPTER02=00:00:30.000\nCHAPTER02NAME=Two\n");

    for (const char *bad : {"0", "abc"}) {
        SCOPED_TRACE(bad);
        const QString file = dir + QStringLiteral("/bad.xml");
        ASSERT_TRUE(testsupport::writeFile(file, input.arg(QLatin1String(bad)).toUtf8()));
        QByteArray log;
        // Runs mkvmerge directly, since MuxAndExtract() expects success. Exit code 2 is its code
        // for an error, so this confirms that the tool refuses the value before our reader is
        // asked to.
        EXPECT_EQ(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-o"), dir + QStringLiteral("/bad.mks"),
                                                                   QStringLiteral("--chapters"), file, srt},
                                       &log),
                  2)
            << log.toStdString();
        EXPECT_TRUE(log.contains("ChapterTrackNumber")) << log.toStdString();
        TMkChapters refused;
        EXPECT_FALSE(LoadChaptersXmlText(refused, input.arg(QLatin1String(bad)), error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("<ChapterTrackNumber> in line 1 holds \"%1\"").arg(QLatin1String(bad))))
            << error.toStdString();
    }
}

// A number mkvmerge reads with a plus sign, leading zeros or blanks around it is read as the
// number it reads, in every element that holds one.
TEST_F(ChaptersXmlPeer, NumbersAreReadAsMkvmergeReadsThem)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    // EditionUID, ChapterUID, ChapterSegmentEditionUID and ChapterTrackNumber, in that order.
    auto numbers = [](const TMkChapters &tree) {
        // A tree without an edition or chapter gives an empty list, so a failed read shows up as a
        // difference and not as a crash.
        const TEditionEntry *e = tree.GetEdition(0);
        const TChapterAtom *a = e ? e->Atoms.At(0) : nullptr;
        if (!a)
            return QStringList();
        return QStringList{e->EditionUID, a->ChapterUID, a->SegmentEditionUID,
                           a->Tracks.IsEmpty() ? QString() : a->Tracks.At(0)->TrackUID};
    };
    for (const char *text : {"+8", "+08", "08", " 8 "}) {
        SCOPED_TRACE(text);
        const QString t = QString::fromLatin1(text);
        // arg() replaces each occurrence of %1, so the same spelling lands in all four number
        // elements at once.
        const QString input = QStringLiteral(
            "<?xml version=\"1.0\"?><Chapters><EditionEntry><EditionUID>%1</EditionUID>"
            "<ChapterAtom><ChapterUID>%1</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
            "<ChapterSegmentUID format=\"hex\">00112233445566778899aabbccddeeff</ChapterSegmentUID>"
            "<ChapterSegmentEditionUID>%1</ChapterSegmentEditionUID>"
            "<ChapterTrack><ChapterTrackNumber>%1</ChapterTrackNumber></ChapterTrack>"
            "<ChapterDisplay><ChapterString>One</ChapterString></ChapterDisplay></ChapterAtom>"
            "</EditionEntry></Chapters>").arg(t);
        const QString file = dir + QStringLiteral("/numbers.xml");
        ASSERT_TRUE(testsupport::writeFile(file, input.toUtf8()));
        const QString back = dir + QStringLiteral("/numbers-back.xml");
        // The raw input is muxed here, not a file we saved, so what comes back is mkvmerge's own
        // reading of the number.
        ASSERT_FALSE(MuxAndExtract(file, back, false).isEmpty());
        TMkChapters peer;
        QString error;
        LoadChaptersXml(peer, error, back, false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Pins the tool's reading to 8 first. Without this, two empty lists would compare equal
        // below and prove nothing.
        ASSERT_EQ(numbers(peer), (QStringList{"8", "8", "8", "8"}));

        // The text can be loaded the quick way, streamed or from a file, and a number must not
        // depend on which is used. All three are held against the tool's result.
        TMkChapters quick, streamed, fromFile;
        ASSERT_TRUE(LoadChaptersXmlText(quick, input, error)) << error.toStdString();
        ASSERT_TRUE(LoadChaptersXmlTextStreamed(streamed, input, error)) << error.toStdString();
        LoadChaptersXml(fromFile, error, file, false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(numbers(quick), numbers(peer));
        EXPECT_EQ(numbers(streamed), numbers(peer));
        EXPECT_EQ(numbers(fromFile), numbers(peer));
    }
}

// Reads the extracted file field by field, then saves it and sends it through both tools once
// more.
TEST_F(ChaptersXmlPeer, MkvextractOutputIsRead)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    TMkChapters tree;
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(tree, QString::fromUtf8(kTree), error));
    const QString ours = dir + QStringLiteral("/ours.xml");
    SaveChaptersXml(tree, error, ours, false);
    ASSERT_TRUE(error.isEmpty());
    const QString back = dir + QStringLiteral("/back.xml");
    const QString extracted = QString::fromUtf8(MuxAndExtract(ours, back, false));
    // The peer's own form: a real document type and both language elements.
    ASSERT_TRUE(extracted.contains(QStringLiteral("<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">")))
        << extracted.toStdString();
    ASSERT_TRUE(extracted.contains(QStringLiteral("<ChapterLanguage>")));
    ASSERT_TRUE(extracted.contains(QStringLiteral("<ChapLanguageIETF>")));

    TMkChapters read;
    LoadChaptersXml(read, error, back, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(read.FileComment.isEmpty());
    ASSERT_EQ(read.Count(), 2);
    const TChapterAtom *a = read.GetEdition(0)->Atoms.At(0);
    // The entities for ampersand and angle brackets are resolved in the name, and the quotation
    // marks are kept.
    EXPECT_EQ(a->Name, QStringLiteral("Intro & \"Vorspann\" <1>"));
    EXPECT_EQ(a->Displays.At(0)->LanguagesIETF, QStringList{QStringLiteral("de-CH")});
    // Both languages of one display are kept, in the order of the input.
    EXPECT_EQ(a->Displays.At(1)->LanguagesIETF, (QStringList{"en", "sr-Latn"}));
    EXPECT_EQ(a->Atoms.At(0)->Displays.At(0)->LanguagesIETF, QStringList{QStringLiteral("ja")});
    // The input named this language only by the older code "fre"; it is read back as the tag "fr".
    EXPECT_EQ(read.GetEdition(0)->Atoms.At(1)->Displays.At(0)->LanguagesIETF,
              QStringList{QStringLiteral("fr")});
    EXPECT_EQ(a->Atoms.At(0)->StartText, QStringLiteral("00:00:10.123456789"));
    EXPECT_TRUE(read.GetEdition(1)->FlagOrdered);
    // The ordered edition has one chapter, from 0 to 20 seconds, which makes 20,000,000,000 ns.
    // That exceeds 32 bits, hence the LL on the factor.
    EXPECT_EQ(read.GetEdition(1)->Duration, 20 * 1000000000LL);

    // Writing what was read gives a file mkvmerge takes again.
    const QString rewritten = dir + QStringLiteral("/rewritten.xml");
    SaveChaptersXml(read, error, rewritten, true);
    ASSERT_TRUE(error.isEmpty());
    ASSERT_TRUE(WellFormedFile(rewritten));
    const QString back2 = dir + QStringLiteral("/back2.xml");
    MuxAndExtract(rewritten, back2, false);
    TMkChapters third;
    LoadChaptersXml(third, error, back2, false);
    // Compared with the tree read after the first trip, so a second trip through both tools must
    // change nothing the summary covers.
    EXPECT_EQ(Summary(third), Summary(read));
}

// Checks our OGG text against the tool: the exported list is saved, muxed and extracted with
// --simple, and the result must match what was saved.
TEST_F(ChaptersXmlPeer, OggTextEqualsTheSimpleExtraction)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    TMkChapters tree;
    QString error;
    ASSERT_TRUE(LoadChaptersXmlText(tree, QString::fromUtf8(kTree), error));
    TSimpleChaps list;
    ExportToSimpleChaps(*tree.GetEdition(0), list, true, true, false);
    // The first edition has two top-level chapters and a hidden one nested in the first. The list
    // holds two, so the nested one is left out and the texts below can be compared whole.
    ASSERT_EQ(list.Count(), 2);
    // The OGG form carries milliseconds.
    for (int i = 0; i < list.Count(); ++i)
        list.GetChapter(i)->TimeText = NsToTimeText(list.GetChapter(i)->StartNs, tfHHMMSSMS);
    list.Format = cfOGG_txt;
    const QString ogg = dir + QStringLiteral("/ogg.txt");
    ASSERT_TRUE(list.SaveToFile(ogg)) << list.ErrorText.toStdString();

    // mkvmerge takes the OGG form through the same --chapters option as XML, so the shared helper
    // works for it unchanged.
    const QByteArray simple = MuxAndExtract(ogg, dir + QStringLiteral("/simple.txt"), true);
    EXPECT_EQ(QString::fromUtf8(simple), list.Text);
    // Compares bytes: the file is the text in UTF-8 and nothing more, so an added byte order mark
    // or converted line ends would fail here.
    EXPECT_EQ(testsupport::readFile(ogg), list.Text.toUtf8());
}

} // namespace
