// Elements of a chapters file where mkvmerge refuses them: every route that reads chapters XML
// refuses the file with the element and its line, or reads it as mkvmerge reads it; none makes
// an edition or anything else of an element mkvmerge refuses.
#include "common/MkvmergeValues.h"
#include "common/TestSupport.h"
#include "model/TimesEx.h"
#include "model/MatroskaChaptersXml.h"
#include "sources/LoadSystem.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

using testsupport::readFile;
using testsupport::runTool;
using testsupport::writeFile;

namespace {

// The chapters file with pieces in four places: beneath Chapters (line 3), EditionEntry (line
// 5), ChapterAtom (line 7) and ChapterDisplay (line 9).
QByteArray ChaptersWith(const QByteArray &chapters, const QByteArray &edition, const QByteArray &atom,
                        const QByteArray &display)
{
    // The fixed line ends give each piece its line number, and an empty piece still leaves its
    // empty line. A line end inside a piece moves everything after it. The chapter already holds a
    // ChapterUID, a ChapterTimeStart and a ChapterString, so a piece that brings one of these
    // makes it a second one.
    return "<?xml version=\"1.0\"?>\n<Chapters>\n" + chapters + "\n<EditionEntry>\n" + edition
           + "\n<ChapterAtom><ChapterUID>7</ChapterUID><ChapterTimeStart>00:00:01.000</ChapterTimeStart>\n" + atom
           + "\n<ChapterDisplay><ChapterString>a</ChapterString>\n" + display
           + "\n</ChapterDisplay>\n</ChapterAtom>\n</EditionEntry>\n</Chapters>\n";
}

// What a route read: its error (empty: read), and the tree as "edition: atoms" lines.
struct TElementsRead
{
    QString error;
    QStringList tree;
    // What the load reported beside its error, passed on as it stands for refused files too.
    QStringList notes;
    QStringList languages; // the tags of the first chapter's first display
};

QStringList Outline(const TMkChapters &tree)
{
    // A chapter reads as UID@start[name] with its nested chapters in parentheses behind it, so the
    // plain file gives "edition: 7@00:00:01.000000000[a]". Comparing these lines compares
    // editions, order, nesting, UIDs, starts and names in one step.
    QStringList out;
    // A std::function, since the lambda has to call itself by name for nested chapters.
    std::function<QString(const TChapterAtom *)> atom = [&](const TChapterAtom *a) {
        QString line = a->ChapterUID + "@" + a->StartText + "[" + a->Name + "]";
        for (const TChapterAtom *n : a->Atoms)
            line += "(" + atom(n) + ")";
        return line;
    };
    // One line for each edition, also for one without chapters, so the size of the list is the
    // number of editions.
    for (const TEditionEntry *e : tree.Editions) {
        QStringList atoms;
        for (const TChapterAtom *a : e->Atoms)
            atoms << atom(a);
        out << "edition: " + atoms.join(' ');
    }
    return out;
}

TElementsRead Done(const TMkChapters &tree, const QString &error)
{
    // Copies what the tests compare into plain strings, so the result outlives the tree, which is
    // a local of each route.
    QStringList languages;
    // The first display is reached only past an edition and a chapter that exist; a chapter
    // without a display leaves the list empty.
    if (!tree.Editions.IsEmpty() && !tree.Editions.At(0)->Atoms.IsEmpty()) {
        if (const TChapterDisplay *display = tree.Editions.At(0)->Atoms.At(0)->GetDisplay(0))
            languages = display->LanguagesIETF;
    }
    // With an error the outline stays empty whatever the tree holds, so a refused read compares as
    // no tree.
    return {error, error.isEmpty() ? Outline(tree) : QStringList(), tree.LoadNotes, languages};
}

// Every route that reads a chapters file, as the window, the command line and the database read
// it; the second half through the platform's stream reader (an instruction the quick pass leaves
// to it).
struct TElementsRoute
{
    // Shown in failure messages, and also compared: two tests below pick out "text" and "stream"
    // by name, so renaming a route means changing them too.
    const char *name;
    std::function<TElementsRead(const QString &path)> read;
};

QString NotPlain(const QString &path)
{
    // Writes a copy beside the file, c.xml.other.xml for c.xml, and leaves the file itself alone
    // for the routes that read it afterwards. The next call for the same path overwrites the copy.
    QByteArray bytes = readFile(path);
    // The instruction goes on the root's own line, so the line numbers in refusals stay the same.
    // Only a root written exactly as <Chapters> matches; with an attribute or a prefix the copy
    // equals the file.
    bytes.replace("<Chapters>", "<Chapters><?other instruction?>");
    const QString other = path + QStringLiteral(".other.xml");
    EXPECT_TRUE(writeFile(other, bytes));
    return other;
}

TElementsRead ByLoader(const QString &path)
{
    // Goes in two steps: the peek decides what kind of XML the file is, and only a chapters file
    // goes on to the load.
    TLoadSystem loader;
    QDomDocument document;
    TMkChapters read, tree;
    QString error, failure;
    // The peek fills the document, the error, a first tree and a failure text; the last two are
    // handed to the load below.
    const TChapterFormat format = loader.PeekXmlFormat(path, document, &error, &read, &failure);
    // Another kind of file ends here with the peek's error, or with "invalid" when the peek gave
    // none, and with no tree and no notes.
    if (format != cfMatroskaChapters_xml)
        return {error.isEmpty() ? QStringLiteral("invalid") : error, {}, {}};
    // Gets the peek's tree and failure instead of the path, so both calls must be given the same
    // variables.
    LoadReadChaptersXml(tree, error, read, failure, false);
    return Done(tree, error);
}

// The tests run each file through all of these and expect one result, apart from the two text
// routes where a kind check matters. A new way of reading chapters belongs in this table, and
// every test here then covers it.
const TElementsRoute kElementsRoutes[] = {
    {"file", [](const QString &path) {
         TMkChapters tree;
         QString error;
         LoadChaptersXml(tree, error, path, false);
         return Done(tree, error);
     }},
    {"loader", ByLoader},
    {"document", [](const QString &path) {
         // The file is parsed here and the document handed over with its ownership, while the path
         // is still passed along.
         auto document = std::make_unique<QDomDocument>();
         EXPECT_TRUE(document->setContent(readFile(path)));
         TMkChapters tree;
         QString error;
         LoadChaptersXml(tree, error, path, false, std::move(document));
         return Done(tree, error);
     }},
    {"text", [](const QString &path) {
         // The bytes are decoded as UTF-8 here and the load gets only the text, with no path to
         // the file.
         TMkChapters tree;
         QString error;
         LoadChaptersXmlText(tree, QString::fromUtf8(readFile(path)), error);
         return Done(tree, error);
     }},
    {"stream", [](const QString &path) {
         TMkChapters tree;
         QString error;
         LoadChaptersXmlTextStreamed(tree, QString::fromUtf8(readFile(path)), error);
         return Done(tree, error);
     }},
    {"file, not plain", [](const QString &path) {
         TMkChapters tree;
         QString error;
         LoadChaptersXml(tree, error, NotPlain(path), false);
         return Done(tree, error);
     }},
    {"loader, not plain", [](const QString &path) { return ByLoader(NotPlain(path)); }},
};

// Each row is held against mkvmerge first and then against every route, so a row that no longer
// matches mkvmerge fails on its own line and not as a fault of a route.
TEST(ChapterElementsPeer, ElementsMkvmergeRefusesAreRefusedOnEveryRoute)
{
    REQUIRE_TOOL("mkvmerge");
    const QString dir = testsupport::makeTempDir(QStringLiteral("elements"));
    // One subtitle line gives mkvmerge a track to mux beside the chapters.
    const QString srt = dir + "/sub.srt";
    ASSERT_TRUE(writeFile(srt, "1\n00:00:01,000 --> 00:00:02,500\nHello\n"));
    const struct
    {
        const char *what;
        QByteArray xml;
        const char *refused; // how every route's refusal begins; nullptr: read
        // A row that is read and has nullptr here must load without a note.
        const char *note;    // how the load's note begins, when read
        // Left out in most rows, which then get false; a row that sets it has a refusal as well.
        bool aborts = false; // mkvmerge stops on it without a message of its own
    } cases[] = {
        {"plain", ChaptersWith("", "", "", ""), nullptr, nullptr},
        {"unknown beneath Chapters", ChaptersWith("<Foo/>", "", "", ""),
         "<Foo> in line 3 is no valid child element of <Chapters>", nullptr},
        {"unknown holding a chapter",
         ChaptersWith("<Foo><ChapterAtom><ChapterTimeStart>00:00:02.000</ChapterTimeStart></ChapterAtom></Foo>", "", "", ""),
         "<Foo> in line 3 is no valid child element of <Chapters>", nullptr},
        {"unknown beneath EditionEntry", ChaptersWith("", "<Foo/>", "", ""),
         "<Foo> in line 5 is no valid child element of <EditionEntry>", nullptr},
        {"unknown beneath ChapterAtom", ChaptersWith("", "", "<Foo>x</Foo>", ""),
         "<Foo> in line 7 is no valid child element of <ChapterAtom>", nullptr},
        {"unknown beneath ChapterDisplay", ChaptersWith("", "", "", "<ChapterLanguageIETF>de</ChapterLanguageIETF>"),
         "<ChapterLanguageIETF> in line 9 is no valid child element of <ChapterDisplay>", nullptr},
        {"unknown beneath ChapterTrack",
         ChaptersWith("", "", "<ChapterTrack><ChapterTrackUID>1</ChapterTrackUID></ChapterTrack>", ""),
         "<ChapterTrackUID> in line 7 is no valid child element of <ChapterTrack>", nullptr},
        {"unknown beneath ChapterProcess",
         ChaptersWith("", "", "<ChapterProcess><ChapProcessPrivate>00</ChapProcessPrivate></ChapterProcess>", ""),
         "<ChapProcessPrivate> in line 7 is no valid child element of <ChapterProcess>", nullptr},
        {"unknown beneath ChapterProcessCommand",
         ChaptersWith("", "",
                      "<ChapterProcess><ChapterProcessCommand><Foo/><ChapterProcessTime>0</ChapterProcessTime>"
                      "<ChapterProcessData>00</ChapterProcessData></ChapterProcessCommand></ChapterProcess>",
                      ""),
         "<Foo> in line 7 is no valid child element of <ChapterProcessCommand>", nullptr},
        {"element in a value", ChaptersWith("", "<EditionUID>5<b>6</b></EditionUID>", "", ""),
         "<b> in line 5 is no valid child element of <EditionUID>", nullptr},
        {"element in a name", ChaptersWith("", "", "", "<ChapterCountry>de<i/></ChapterCountry>"),
         "<i> in line 9 is no valid child element of <ChapterCountry>", nullptr},
        {"a second EditionFlagHidden",
         ChaptersWith("", "<EditionFlagHidden>0</EditionFlagHidden><EditionFlagHidden>1</EditionFlagHidden>", "", ""),
         "<EditionFlagHidden> in line 5 is a second <EditionFlagHidden> beneath <EditionEntry>", nullptr},
        {"a second ChapterTimeStart", ChaptersWith("", "", "<ChapterTimeStart>00:00:02.000</ChapterTimeStart>", ""),
         "<ChapterTimeStart> in line 7 is a second <ChapterTimeStart> beneath <ChapterAtom>", nullptr},
        {"a second ChapterString", ChaptersWith("", "", "", "<ChapterString>b</ChapterString>"),
         "<ChapterString> in line 9 is a second <ChapterString> beneath <ChapterDisplay>", nullptr},
        {"a second ChapterProcessCodecID",
         ChaptersWith("", "",
                      "<ChapterProcess><ChapterProcessCodecID>0</ChapterProcessCodecID>"
                      "<ChapterProcessCodecID>1</ChapterProcessCodecID></ChapterProcess>",
                      ""),
         "<ChapterProcessCodecID> in line 7 is a second <ChapterProcessCodecID> beneath <ChapterProcess>", nullptr},
        {"a second ChapterProcessTime",
         ChaptersWith("", "",
                      "<ChapterProcess><ChapterProcessCommand><ChapterProcessTime>0</ChapterProcessTime>"
                      "<ChapterProcessTime>1</ChapterProcessTime><ChapterProcessData>00</ChapterProcessData>"
                      "</ChapterProcessCommand></ChapterProcess>",
                      ""),
         "<ChapterProcessTime> in line 7 is a second <ChapterProcessTime> beneath <ChapterProcessCommand>", nullptr},
        // Attributes: mkvmerge reads one of an element that holds others as its child, and
        // refuses one on a value.
        {"an attribute of a chapter", QByteArray(ChaptersWith("", "", "", "")).replace("<ChapterAtom>", "<ChapterAtom id=\"x\">"),
         "The attribute \"id\" of <ChapterAtom> in line 6: mkvmerge reads an attribute as a child element", nullptr},
        {"a namespace of the root", QByteArray(ChaptersWith("", "", "", "")).replace("<Chapters>", "<Chapters xmlns=\"urn:x\">"),
         "The attribute \"xmlns\" of <Chapters> in line 2: mkvmerge reads an attribute as a child element", nullptr},
        {"an attribute of a value", ChaptersWith("", "", "<ChapterTimeEnd format=\"hex\">00:00:02</ChapterTimeEnd>", ""),
         "<ChapterTimeEnd> in line 7 carries the attribute \"format\"", nullptr},
        {"an attribute of a name", ChaptersWith("", "", "", "<ChapterLanguage lang=\"x\">ger</ChapterLanguage>"),
         "<ChapterLanguage> in line 9 carries the attribute \"lang\"", nullptr},
        // Once a chapter; children mkvmerge requires.
        {"a second ChapterTrack",
         ChaptersWith("", "", "<ChapterTrack><ChapterTrackNumber>1</ChapterTrackNumber></ChapterTrack>"
                      "<ChapterTrack><ChapterTrackNumber>2</ChapterTrackNumber></ChapterTrack>", ""),
         "<ChapterTrack> in line 7 is a second <ChapterTrack> beneath <ChapterAtom>", nullptr},
        {"a display without a name", ChaptersWith("", "", "<ChapterDisplay><ChapterLanguage>ger</ChapterLanguage></ChapterDisplay>", ""),
         "<ChapterDisplay> in line 7 holds no <ChapterString>", nullptr},
        {"a track without a number", ChaptersWith("", "", "<ChapterTrack></ChapterTrack>", ""),
         "<ChapterTrack> in line 7 holds no <ChapterTrackNumber>", nullptr},
        {"an edition without chapters", ChaptersWith("<EditionEntry><EditionUID>5</EditionUID></EditionEntry>", "", "", ""),
         "<EditionEntry> in line 3 holds no <ChapterAtom>", nullptr},
        {"a chapter without a start",
         ChaptersWith("<EditionEntry><ChapterAtom><ChapterUID>9</ChapterUID></ChapterAtom></EditionEntry>", "", "", ""),
         "<ChapterAtom> in line 3 holds no <ChapterTimeStart>", nullptr},
        {"a process command without a time",
         ChaptersWith("", "", "<ChapterProcess><ChapterProcessCommand><ChapterProcessData>00</ChapterProcessData>"
                              "</ChapterProcessCommand></ChapterProcess>", ""),
         "<ChapterProcessCommand> in line 7 holds no <ChapterProcessTime>", nullptr, true},
        {"a process command without data",
         ChaptersWith("", "", "<ChapterProcess><ChapterProcessCommand ChapterProcessTime=\"1\"/></ChapterProcess>", ""),
         "<ChapterProcessCommand> in line 7 holds no <ChapterProcessData>", nullptr, true},
        // Taken several times, or as padding anywhere.
        {"lists and padding",
         ChaptersWith("<EBMLVoid/>", "<EBMLVoid/>", "<EBMLVoid/><ChapterTrack><ChapterTrackNumber>1</ChapterTrackNumber>"
                      "<ChapterTrackNumber>2</ChapterTrackNumber></ChapterTrack>",
                      "<ChapterLanguage>ger</ChapterLanguage><ChapterLanguage>fre</ChapterLanguage><EBMLVoid/>"),
         nullptr, nullptr},
        // Taken by mkvmerge, no place in the tree: left out, and the load says so.
        {"edition names and a skip type",
         ChaptersWith("", "<EditionDisplay><EditionString>Cut</EditionString></EditionDisplay>",
                      "<ChapterSkipType>1</ChapterSkipType>", ""),
         nullptr, "2 elements that mkvmerge takes but the chapters editor cannot keep were left out; the first: "
                  "<EditionDisplay> in line 5."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir + "/c.xml";
        // A failed ASSERT ends the whole test and not just this row, so the rows behind it do not
        // run.
        ASSERT_TRUE(writeFile(file, c.xml));
        QByteArray out;
        // mkvmerge exits with 0 when all went well and with 2 on an error. The rows on which it
        // aborts expect -1 from the helper, and they are asked first because they also carry a
        // refusal.
        EXPECT_EQ(runTool("mkvmerge", {"-o", dir + "/c.mks", "--chapters", file, srt}, &out),
                  c.aborts ? -1 : c.refused ? 2 : 0)
            << out.toStdString();
        // Holds the first route's result for this row, so that the others can be compared with it.
        TElementsRead first;
        for (const TElementsRoute &route : kElementsRoutes) {
            SCOPED_TRACE(route.name);
            const TElementsRead read = route.read(file);
            if (c.refused) {
                // A route may put its own words before the refusal. It must then follow a colon
                // and a blank, so the wording still counts from its first character.
                EXPECT_TRUE(read.error.startsWith(c.refused) || read.error.contains(QStringLiteral(": ") + c.refused))
                    << read.error.toStdString();
                EXPECT_TRUE(read.tree.isEmpty());
                // A refused file has no outline or notes to compare, so the checks below are for
                // rows that are read.
                continue;
            }
            ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
            // One line means one edition: neither the padding elements nor the edition names may
            // turn into another.
            EXPECT_EQ(read.tree.size(), 1) << read.tree.join('\n').toStdString();
            if (c.note) {
                // An ASSERT, because first() on an empty list is not allowed.
                ASSERT_EQ(read.notes.size(), 1);
                // The note is compared as a whole, including its count of 2 and the first element
                // with its line.
                EXPECT_EQ(read.notes.first(), QLatin1String(c.note));
            } else {
                EXPECT_TRUE(read.notes.isEmpty()) << read.notes.join('\n').toStdString();
            }
            // The first route fills this and is compared with itself; each later one must give the
            // same outline.
            if (first.tree.isEmpty())
                first = read;
            EXPECT_EQ(read.tree, first.tree);
        }
    }
}

// The elements of one kind in XML, in order of the file.
QStringList Elements(const QByteArray &xml, const char *name)
{
    // Takes the text between a start tag without attributes and its end tag, as it stands in the
    // XML and with references unresolved. An empty pair gives an empty string, while a
    // self-closing tag is not found. The full tag name must match, so asking for ChapterLanguage
    // does not pick up ChapLanguageIETF.
    QStringList out;
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(name)));
    for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QStringList Sorted(QStringList list)
{
    // Works on its own copy, so the caller's list keeps its order.
    list.sort();
    return list;
}

// The legacy languages and countries of files written before IETF tags (ChapterLanguage `ger`
// with ChapterCountry `uk`, the Internet's code of the United Kingdom) and the tags they give, in
// both directions: every route reads the tags mkvmerge makes of them (as mkvextract gives them
// back from what mkvmerge made of the file) and refuses what mkvmerge refuses, naming the element
// and its line; and the file written from what was read holds the legacy codes mkvmerge writes.
TEST(ChapterElementsPeer, LegacyLanguagesAndCountriesAsMkvmergeReadsThem)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = testsupport::makeTempDir(QStringLiteral("legacy-languages"));
    const QString srt = dir + "/sub.srt";
    ASSERT_TRUE(writeFile(srt, "1\n00:00:01,000 --> 00:00:02,500\nHello\n"));
    // Builds the display's elements from comma-separated lists, languages first, then countries,
    // then tags: "ger,fre" with "ch,be" gives two languages followed by two countries. Nothing is
    // trimmed, so " eng " reaches the file with its blanks.
    const auto legacy = [](const char *languages, const char *countries, const char *tags = "") {
        QByteArray display;
        // Splitting an empty text still gives one empty piece, which is skipped here. An empty
        // element therefore cannot be made this way, and the two rows about empty tags write their
        // XML out.
        for (const QByteArray &l : QByteArray(languages).split(','))
            if (!l.isEmpty())
                display += "<ChapterLanguage>" + l + "</ChapterLanguage>";
        for (const QByteArray &c : QByteArray(countries).split(','))
            if (!c.isEmpty())
                display += "<ChapterCountry>" + c + "</ChapterCountry>";
        for (const QByteArray &t : QByteArray(tags).split(','))
            if (!t.isEmpty())
                display += "<ChapLanguageIETF>" + t + "</ChapLanguageIETF>";
        return display;
    };
    // The rows say only whether a display is read or which element is refused. The tags expected
    // for a row that is read are not listed; they come from mkvextract while the test runs.
    const struct
    {
        QByteArray display; // the legacy elements of line 9
        const char *refused; // the element our refusal names; nullptr: read
    } cases[] = {
        {legacy("ger", "uk"), nullptr},
        {legacy("ger", "UK"), nullptr},
        {legacy("eng", "gb"), nullptr},
        {legacy("eng", "gbr"), nullptr},
        {legacy("eng", "tp"), nullptr},
        {legacy("eng", "zr"), nullptr},
        {legacy("ger", "dd"), nullptr},
        {legacy("ger", "su"), nullptr},
        {legacy("ger", "xx"), nullptr},
        {legacy("", "de"), nullptr},
        {legacy("qtz", ""), nullptr},
        {legacy("iw", ""), nullptr},
        {legacy("mol", ""), nullptr},
        {legacy("deu", ""), nullptr},
        {legacy("ger,fre", "ch,be"), nullptr},
        {legacy("", "", "en-GB"), nullptr},
        {legacy("", "", "qtz"), nullptr},
        {legacy("", "", "de-TL"), nullptr},
        {legacy("ger", "uk", "fr"), nullptr},
        {legacy(" eng ", ""), "ChapterLanguage"},
        {legacy("ENG", ""), "ChapterLanguage"},
        {legacy("yue", ""), "ChapterLanguage"},
        {legacy("in", ""), "ChapterLanguage"},
        {legacy("xyz", "", "fr"), "ChapterLanguage"},
        {legacy("ger", " de"), "ChapterCountry"},
        {legacy("ger", "419"), "ChapterCountry"},
        {legacy("ger", "abc"), "ChapterCountry"},
        // A country is looked up as one, also right after a language of the same letters.
        {legacy("fre", "fre"), "ChapterCountry"},
        {legacy("ger\n", ""), "ChapterLanguage"},
        {legacy("", "de\n"), "ChapterCountry"},
        // A tag may end in one line end; no other blank, tab or line end around it.
        {legacy("", "", "de\n"), nullptr},
        {legacy("", "", "de-CH\n,fr"), nullptr},
        {legacy("", "", " de"), "ChapLanguageIETF"},
        {legacy("", "", "de\t"), "ChapLanguageIETF"},
        {legacy("", "", "\nde"), "ChapLanguageIETF"},
        {legacy("", "", "\nde\n"), "ChapLanguageIETF"},
        {legacy("", "", "de\n\n"), "ChapLanguageIETF"},
        {legacy("", "", "de \n"), "ChapLanguageIETF"},
        {"<ChapLanguageIETF></ChapLanguageIETF>", "ChapLanguageIETF"},
        {"<ChapLanguageIETF>\n</ChapLanguageIETF>", "ChapLanguageIETF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        const QString file = dir + "/c.xml";
        ASSERT_TRUE(writeFile(file, ChaptersWith("", "", "", c.display)));
        QByteArray out;
        // Run before any route, so the comparison below rests on what the installed mkvmerge does
        // with this display.
        const int rc = runTool("mkvmerge", {"-o", dir + "/c.mks", "--chapters", file, srt}, &out);
        // The table holds what mkvmerge does.
        ASSERT_EQ(rc, c.refused ? 2 : 0) << out.toStdString();
        // Stays empty for a refused row, which has no output to extract from.
        QByteArray extracted;
        if (!c.refused)
            ASSERT_EQ(runTool("mkvextract", {dir + "/c.mks", "chapters", "-"}, &extracted), 0);
        // All routes are compared with the same extracted chapters, so they are held to each other
        // as well.
        for (const TElementsRoute &route : kElementsRoutes) {
            SCOPED_TRACE(route.name);
            const TElementsRead read = route.read(file);
            if (c.refused) {
                // Only the element, its line and the word "holds" are fixed. The line stays 9 even
                // when the value holds a line end, because the element starts there.
                EXPECT_TRUE(read.error.contains(QStringLiteral("<%1> in line 9 holds").arg(QLatin1String(c.refused))))
                    << read.error.toStdString();
                EXPECT_TRUE(read.tree.isEmpty());
                continue;
            }
            // An ASSERT, since after an error the languages would say nothing about how the tags
            // are read.
            ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
            // mkvmerge sorts what it writes.
            EXPECT_EQ(Sorted(read.languages), Elements(extracted, "ChapLanguageIETF"));
        }
        // A refused display gives no tree that could be written back.
        if (c.refused)
            continue;
        // Written back: the legacy codes mkvmerge writes for the tags.
        TMkChapters tree;
        QString error;
        // The error is not looked at here, because the first route has just read this very file
        // without one.
        LoadChaptersXml(tree, error, file, false);
        QString text;
        ASSERT_TRUE(SaveChaptersXmlText(tree, text));
        const QByteArray written = text.toUtf8();
        // Our side is sorted to match the order in which mkvmerge writes. Comparing whole lists
        // also catches a code that is missing, added or written twice.
        EXPECT_EQ(Sorted(Elements(written, "ChapterLanguage")), Elements(extracted, "ChapterLanguage"));
        EXPECT_EQ(Sorted(Elements(written, "ChapterCountry")), Elements(extracted, "ChapterCountry"));
        // ... which read again give the same tags.
        ASSERT_TRUE(writeFile(file, written));
        // A tree of its own, so that nothing of the first read can stand in for what the written
        // file gives.
        TMkChapters again;
        LoadChaptersXml(again, error, file, false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Done is used here only to pick out the first display's tags. Both lists come from our
        // own reader, so they are compared in the order read.
        EXPECT_EQ(Done(again, error).languages, Done(tree, QString()).languages);
    }
}

// A root with a prefix is another element than Chapters (mkvmerge: "The root element must be
// <Chapters>"): no route reads it as chapters.
TEST(ChapterElementsPeer, APrefixedRootIsNoChaptersFileOnAnyRoute)
{
    REQUIRE_TOOL("mkvmerge");
    const QString dir = testsupport::makeTempDir(QStringLiteral("elements"));
    const QString file = dir + "/x.xml";
    // Apart from the prefix this is a complete chapters file with an edition, a start and a name,
    // so the name of the root is what decides. The two "not plain" routes find no plain <Chapters>
    // to replace and read an unchanged copy.
    ASSERT_TRUE(writeFile(file, "<?xml version=\"1.0\"?>\n<x:Chapters xmlns:x=\"urn:x\">\n<x:EditionEntry><x:ChapterAtom>"
                                "<x:ChapterTimeStart>00:00:01.000</x:ChapterTimeStart><x:ChapterDisplay>"
                                "<x:ChapterString>a</x:ChapterString></x:ChapterDisplay></x:ChapterAtom>"
                                "</x:EditionEntry>\n</x:Chapters>\n"));
    QByteArray out;
    // There is no subtitle track here: mkvmerge is expected to stop at the chapters file with its
    // error code 2.
    EXPECT_EQ(runTool("mkvmerge", {"-o", dir + "/x.mks", "--chapters", file}, &out), 2) << out.toStdString();
    for (const TElementsRoute &route : kElementsRoutes) {
        SCOPED_TRACE(route.name);
        // On the loader routes "invalid" is the word ByLoader puts in when the peek names no
        // error; on the file and document routes it comes from the load itself.
        const TElementsRead read = route.read(file);
        EXPECT_TRUE(read.tree.isEmpty());
        // The text routes read without the kind check: they say why.
        if (QByteArray(route.name) == "text" || QByteArray(route.name) == "stream")
            EXPECT_TRUE(read.error.startsWith("The root element <x:Chapters> in line 2 is not <Chapters>"))
                << read.error.toStdString();
        else
            EXPECT_EQ(read.error, QStringLiteral("invalid"));
    }
}

// A Chapters root without an edition: mkvmerge takes the file and makes no chapters of it; every
// route says that it holds none and why, or what mkvmerge refuses in it.
TEST(ChapterElementsPeer, AChaptersRootWithoutAnEditionSaysItHoldsNoChapters)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = testsupport::makeTempDir(QStringLiteral("elements"));
    const QString srt = dir + "/sub.srt";
    ASSERT_TRUE(writeFile(srt, "1\n00:00:01,000 --> 00:00:02,500\nHello\n"));
    const struct
    {
        QByteArray inside;
        // How the message ends on the routes that give one; what a route puts before it is left
        // open.
        const char *says;
        // True where mkvmerge takes the file; the text routes then give no error either.
        bool peerReads;
    } cases[] = {
        {"", "<Chapters> in line 2 holds no <EditionEntry>; the file holds no chapters.", true},
        {"<EBMLVoid/>\n<EBMLVoid/>", "<Chapters> in line 2 holds no <EditionEntry>; the file holds no chapters.", true},
        {"<Foo/>", "<Foo> in line 3 is no valid child element of <Chapters>; mkvmerge refuses such a file.", false},
    };
    const QString file = dir + "/c.xml";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inside.toStdString());
        ASSERT_TRUE(writeFile(file, "<?xml version=\"1.0\"?>\n<Chapters>\n" + c.inside + "\n</Chapters>\n"));
        QByteArray out;
        // An output left from the row before could otherwise be taken for this row's.
        QFile::remove(dir + "/c.mks");
        ASSERT_EQ(runTool("mkvmerge", {"-o", dir + "/c.mks", "--chapters", file, srt}, &out), c.peerReads ? 0 : 2)
            << out.toStdString();
        if (c.peerReads) {
            // The buffer now holds the extracted chapters instead of mkvmerge's messages.
            ASSERT_EQ(runTool("mkvextract", {dir + "/c.mks", "chapters", "-"}, &out), 0);
            // Searched without the closing bracket, so that an edition with attributes would be
            // found too.
            EXPECT_FALSE(out.contains("<EditionEntry")) << out.toStdString();
        }
        for (const TElementsRoute &route : kElementsRoutes) {
            SCOPED_TRACE(route.name);
            const TElementsRead read = route.read(file);
            // Holds for every row and route: either the file is refused or it is read as a tree
            // without editions.
            EXPECT_TRUE(read.tree.isEmpty());
            // The text routes read without the kind check: no edition, an empty tree.
            const bool text = QByteArray(route.name) == "text" || QByteArray(route.name) == "stream";
            // The exception covers only files mkvmerge takes. With <Foo/> inside, the text routes
            // must give the same refusal as the others.
            if (text && c.peerReads)
                EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
            else
                EXPECT_TRUE(read.error.endsWith(QLatin1String(c.says))) << read.error.toStdString();
        }
    }
}

} // namespace

namespace {

// What mkvmerge made of a chapters file (muxed and extracted again): the start and end of its
// first chapter in ns, or none when it refused the file.
std::optional<QPair<qint64, qint64>> MkvmergeStartAndEnd(const QString &dir, const QString &file)
{
    QByteArray out;
    const QString mks = dir + QStringLiteral("/t.mks");
    // Both outputs of an earlier call go first, so that a failed run cannot be answered with the
    // times of the file before.
    QFile::remove(mks);
    QFile::remove(dir + "/back.xml");
    // Any exit code but 0 counts as refused, including mkvmerge's 1 for warnings.
    if (runTool("mkvmerge", {"-o", mks, "--chapters", file}, &out) != 0)
        return std::nullopt;
    EXPECT_EQ(runTool("mkvextract", {mks, "chapters", dir + "/back.xml"}, &out), 0) << out.toStdString();
    TMkChapters back;
    QString error;
    // The times come back through our own reader, from the XML that mkvextract writes and not from
    // the text under test.
    LoadChaptersXml(back, error, dir + "/back.xml", false);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const TChapterAtom *atom = back.Count() ? back.GetEdition(0)->GetAtom(0) : nullptr;
    // The second way to no result: mkvmerge took the file, but no chapter came back.
    if (!atom)
        return std::nullopt;
    // The numbers are copied out here, because the chapter belongs to the local tree.
    return QPair<qint64, qint64>(atom->Start, atom->End);
}

} // namespace

// Every time text of the table as mkvmerge reads it (checked against it here), start and end,
// on every route: its nanoseconds, or a refusal naming the element and its line.
TEST(ChapterElementsPeer, TimesAreReadAsMkvmergeReadsThemOnEveryRoute)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = testsupport::makeTempDir(QStringLiteral("times"));
    const QString file = dir + "/c.xml";
    // A row is one of three kinds. With ns, mkvmerge and the routes both read it. With overflows
    // and no ns, mkvmerge takes the file but the routes refuse it. With neither, both refuse it.
    for (const testsupport::TMkvmergeTime &c : testsupport::MkvmergeTimes()) {
        SCOPED_TRACE(c.text.toStdString());
        // The start in line 5, the end in line 6.
        ASSERT_TRUE(writeFile(file, ("<?xml version=\"1.0\"?>\n<Chapters>\n<EditionEntry>\n<ChapterAtom>\n<ChapterTimeStart>"
                                     + c.text + "</ChapterTimeStart>\n<ChapterTimeEnd>" + c.text
                                     + "</ChapterTimeEnd>\n<ChapterDisplay><ChapterString>a</ChapterString></ChapterDisplay>\n"
                                       "</ChapterAtom>\n</EditionEntry>\n</Chapters>\n")
                                        .toUtf8()));
        QByteArray out;
        // The condition asks whether ns holds a value and not whether it is above zero, so a time
        // of 0 ns still expects exit code 0.
        EXPECT_EQ(runTool("mkvmerge", {"-o", dir + "/probe.mks", "--chapters", file}, &out), c.ns || c.overflows ? 0 : 2)
            << out.toStdString();
        // Only rows with a time are muxed and extracted again; for the others there is nothing to
        // read back.
        const std::optional<QPair<qint64, qint64>> peer = c.ns ? MkvmergeStartAndEnd(dir, file) : std::nullopt;
        // An ASSERT, because the lines below take the value out of both.
        ASSERT_EQ(peer.has_value(), c.ns.has_value());
        if (peer) {
            // Start and end were written with the same text, so both must give the same
            // nanoseconds.
            EXPECT_EQ(peer->first, *c.ns);
            EXPECT_EQ(peer->second, *c.ns);
        }
        for (const TElementsRoute &route : kElementsRoutes) {
            SCOPED_TRACE(route.name);
            const TElementsRead read = route.read(file);
            if (!c.ns) {
                EXPECT_TRUE(read.error.contains(QStringLiteral("<ChapterTimeStart> in line 5 holds \"")))
                    << read.error.toStdString();
                EXPECT_TRUE(read.tree.isEmpty());
                continue;
            }
            ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
            // Seven seconds, for example, are 7000000000 ns and stand in the outline as
            // 00:00:07.000000000.
            const QString time = NsToTimeText(*c.ns, tfHHMMSSNS);
            // The file gives no ChapterUID, so only the part from the @ on is compared. value(0)
            // gives an empty text when there is no edition, and the check then fails without
            // reading past the list.
            EXPECT_TRUE(read.tree.value(0).contains("@" + time + "[a]")) << read.tree.join('\n').toStdString();
        }
    }
}

// Flags, UIDs and other unsigned values: one number rule as mkvmerge reads it (checked against it
// here), a flag 0 or 1, a UID from 1; what it refuses refused on every route with the element.
TEST(ChapterElementsPeer, FlagsUIDsAndNumbersAsMkvmergeReadsThemOnEveryRoute)
{
    REQUIRE_TOOL("mkvmerge");
    const QString dir = testsupport::makeTempDir(QStringLiteral("numbers"));
    const QString file = dir + "/c.xml";
    // Both bounds belong to the range. A 0 is therefore taken as a flag and as a number but
    // refused as a UID, and a 2 is refused only as a flag.
    const struct
    {
        const char *kind;
        // In the order in which they are written to the file, which the choice of the expected
        // element below relies on.
        QStringList editionElements, atomElements;
        quint64 least, most;
    } kinds[] = {
        {"flag", {"EditionFlagHidden", "EditionFlagDefault", "EditionFlagOrdered"}, {"ChapterFlagHidden", "ChapterFlagEnabled"}, 0, 1},
        {"UID", {"EditionUID"}, {"ChapterSegmentEditionUID"}, 1, std::numeric_limits<quint64>::max()},
        {"number", {}, {"ChapterPhysicalEquiv"}, 0, std::numeric_limits<quint64>::max()},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        for (const testsupport::TMkvmergeNumber &c : testsupport::MkvmergeNumbers()) {
            SCOPED_TRACE(c.text.toStdString());
            QString edition, atom;
            // All elements of the kind get the same text. Passing both values in one arg call
            // fills the places in one pass, so a percent sign in the text is not taken for another
            // place.
            for (const QString &e : k.editionElements)
                edition += QStringLiteral("<%1>%2</%1>").arg(e, c.text);
            for (const QString &e : k.atomElements)
                atom += QStringLiteral("<%1>%2</%1>").arg(e, c.text);
            ASSERT_TRUE(writeFile(file, ChaptersWith("", edition.toUtf8(), atom.toUtf8(), "")));
            // The first test also guards the two that read the value: a text that is no number at
            // all has none. For UIDs and plain numbers the upper bound is the largest 64-bit
            // value, so there only the lower one can refuse.
            const bool taken = c.number && *c.number >= k.least && *c.number <= k.most;
            QByteArray out;
            // Exit code 0 needs every element of the kind to be accepted, while a single refused
            // one is enough for 2.
            EXPECT_EQ(runTool("mkvmerge", {"-o", dir + "/c.mks", "--chapters", file}, &out), taken ? 0 : 2)
                << out.toStdString();
            const QString first = k.editionElements.isEmpty() ? k.atomElements.first() : k.editionElements.first();
            const int line = k.editionElements.isEmpty() ? 7 : 5;
            for (const TElementsRoute &route : kElementsRoutes) {
                SCOPED_TRACE(route.name);
                const TElementsRead read = route.read(file);
                // For a value that is taken, reading without an error is all that is asked of a
                // route.
                if (taken) {
                    EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
                    continue;
                }
                // The element and its line are fixed, and after "holds" the message goes on with a
                // quote; the value itself is not compared.
                EXPECT_TRUE(read.error.contains(QStringLiteral("<%1> in line %2 holds \"").arg(first).arg(line)))
                    << read.error.toStdString();
                EXPECT_TRUE(read.tree.isEmpty());
            }
        }
    }
}

// What mkvmerge reads in its own way (an attribute of an element that holds others as its child, a
// value's first piece of text) is read alike on every route: the tree mkvextract shows after
// mkvmerge read the file.
TEST(ChapterElementsPeer, AttributesAndPiecesOfTextAreReadAsMkvmergeReadsThem)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = testsupport::makeTempDir(QStringLiteral("pieces"));
    const QString file = dir + "/c.xml";
    // The name and the start go into the XML unescaped, so a row can put comments, CDATA,
    // instructions or references between the pieces of a value.
    const auto named = [](const QByteArray &name, const QByteArray &start = "00:00:01.000") {
        return "<?xml version=\"1.0\"?>\n<Chapters>\n<EditionEntry>\n<ChapterAtom><ChapterUID>7</ChapterUID>"
               "<ChapterTimeStart>" + start + "</ChapterTimeStart>\n<ChapterDisplay><ChapterString>" + name
               + "</ChapterString></ChapterDisplay>\n</ChapterAtom>\n</EditionEntry>\n</Chapters>\n";
    };
    // The first piece of text that is not blank counts: "Ab<!-- c -->cd" gives Ab, and the blanks
    // before a comment are passed over to reach x. References do not split a piece, so
    // "a&amp;b&#65;c" gives a&bAc as a whole. A start written as "00:07<!-- x -->:05" is read as
    // 00:07, seven seconds.
    const struct
    {
        const char *what;
        QByteArray xml;
        // The one line that Outline must give for the row.
        const char *outline;
    } cases[] = {
        {"a UID and a start as attributes",
         "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom ChapterUID=\" 77 \" ChapterTimeStart=\"00:07\">"
         "<ChapterDisplay><ChapterString>n</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>\n",
         "edition: 77@00:00:07.000000000[n]"},
        {"a name as an attribute",
         "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom><ChapterUID>7</ChapterUID>"
         "<ChapterTimeStart>1s</ChapterTimeStart><ChapterDisplay ChapterString=\"attr\"><ChapterLanguage>ger"
         "</ChapterLanguage></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>\n",
         "edition: 7@00:00:01.000000000[attr]"},
        {"a name split by a comment", named("Ab<!-- c -->cd"), "edition: 7@00:00:01.000000000[Ab]"},
        {"by CDATA", named("Ab<![CDATA[<x>]]>cd"), "edition: 7@00:00:01.000000000[Ab]"},
        {"CDATA first", named("<![CDATA[<x>]]>cd"), "edition: 7@00:00:01.000000000[<x>]"},
        {"by an instruction", named("a<?pi x?>b"), "edition: 7@00:00:01.000000000[a]"},
        {"blanks, a comment, a name", named("  <!-- c -->x"), "edition: 7@00:00:01.000000000[x]"},
        {"references", named("a&amp;b&#65;c"), "edition: 7@00:00:01.000000000[a&bAc]"},
        {"a start split by a comment", named("n", "00:07<!-- x -->:05"), "edition: 7@00:00:07.000000000[n]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(file, c.xml));
        QByteArray out;
        // Every row here is one that mkvmerge reads; the refusals are covered by the tests above.
        ASSERT_EQ(runTool("mkvmerge", {"-o", dir + "/c.mks", "--chapters", file}, &out), 0) << out.toStdString();
        ASSERT_EQ(runTool("mkvextract", {dir + "/c.mks", "chapters", dir + "/back.xml"}, &out), 0) << out.toStdString();
        TMkChapters back;
        QString error;
        // Reads what mkvextract wrote, where attributes and split values have become ordinary
        // elements.
        LoadChaptersXml(back, error, dir + "/back.xml", false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Checks the row against mkvmerge before any route is tried, so that a wrong expectation
        // shows up here.
        ASSERT_EQ(Outline(back), QStringList(QString::fromUtf8(c.outline)));
        for (const TElementsRoute &route : kElementsRoutes) {
            SCOPED_TRACE(route.name);
            const TElementsRead read = route.read(file);
            EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
            // Compared with the extracted tree, so that an attribute must end up as the same value
            // as a child element would.
            EXPECT_EQ(read.tree, Outline(back));
        }
    }
}
