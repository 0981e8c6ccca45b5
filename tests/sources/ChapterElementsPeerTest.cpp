// Elements of a chapters file where mkvmerge refuses them: every route that reads chapters XML
// refuses the file with the element and its line, or reads it as mkvmerge reads it; none makes
// an edition or anything else of an element mkvmerge refuses.
#include "common/TestSupport.h"
#include "model/MatroskaChaptersXml.h"
#include "sources/LoadSystem.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using testsupport::readFile;
using testsupport::runTool;
using testsupport::writeFile;

namespace {

// The chapters file with pieces in four places: beneath Chapters (line 3), EditionEntry (line
// 5), ChapterAtom (line 7) and ChapterDisplay (line 9).
QByteArray ChaptersWith(const QByteArray &chapters, const QByteArray &edition, const QByteArray &atom,
                        const QByteArray &display)
{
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
    QStringList notes;
    QStringList languages; // the tags of the first chapter's first display
};

QStringList Outline(const TMkChapters &tree)
{
    QStringList out;
    std::function<QString(const TChapterAtom *)> atom = [&](const TChapterAtom *a) {
        QString line = a->ChapterUID + "@" + a->StartText + "[" + a->Name + "]";
        for (const TChapterAtom *n : a->Atoms)
            line += "(" + atom(n) + ")";
        return line;
    };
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
    QStringList languages;
    if (!tree.Editions.IsEmpty() && !tree.Editions.At(0)->Atoms.IsEmpty()) {
        if (const TChapterDisplay *display = tree.Editions.At(0)->Atoms.At(0)->GetDisplay(0))
            languages = display->LanguagesIETF;
    }
    return {error, error.isEmpty() ? Outline(tree) : QStringList(), tree.LoadNotes, languages};
}

// Every route that reads a chapters file, as the window, the command line and the database read
// it; the second half through the platform's stream reader (an instruction the quick pass leaves
// to it).
struct TElementsRoute
{
    const char *name;
    std::function<TElementsRead(const QString &path)> read;
};

QString NotPlain(const QString &path)
{
    QByteArray bytes = readFile(path);
    bytes.replace("<Chapters>", "<Chapters><?other instruction?>");
    const QString other = path + QStringLiteral(".other.xml");
    EXPECT_TRUE(writeFile(other, bytes));
    return other;
}

TElementsRead ByLoader(const QString &path)
{
    TLoadSystem loader;
    QDomDocument document;
    TMkChapters read, tree;
    QString error, failure;
    const TChapterFormat format = loader.PeekXmlFormat(path, document, &error, &read, &failure);
    if (format != cfMatroskaChapters_xml)
        return {error.isEmpty() ? QStringLiteral("invalid") : error, {}, {}};
    LoadReadChaptersXml(tree, error, read, failure, false);
    return Done(tree, error);
}

const TElementsRoute kElementsRoutes[] = {
    {"file", [](const QString &path) {
         TMkChapters tree;
         QString error;
         LoadChaptersXml(tree, error, path, false);
         return Done(tree, error);
     }},
    {"loader", ByLoader},
    {"document", [](const QString &path) {
         auto document = std::make_unique<QDomDocument>();
         EXPECT_TRUE(document->setContent(readFile(path)));
         TMkChapters tree;
         QString error;
         LoadChaptersXml(tree, error, path, false, std::move(document));
         return Done(tree, error);
     }},
    {"text", [](const QString &path) {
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

TEST(ChapterElementsPeer, ElementsMkvmergeRefusesAreRefusedOnEveryRoute)
{
    REQUIRE_TOOL("mkvmerge");
    const QString dir = testsupport::makeTempDir(QStringLiteral("elements"));
    const QString srt = dir + "/sub.srt";
    ASSERT_TRUE(writeFile(srt, "1\n00:00:01,000 --> 00:00:02,500\nHello\n"));
    const struct
    {
        const char *what;
        QByteArray xml;
        const char *refused; // how every route's refusal begins; nullptr: read
        const char *note;    // how the load's note begins, when read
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
        ASSERT_TRUE(writeFile(file, c.xml));
        QByteArray out;
        EXPECT_EQ(runTool("mkvmerge", {"-o", dir + "/c.mks", "--chapters", file, srt}, &out), c.refused ? 2 : 0)
            << out.toStdString();
        TElementsRead first;
        for (const TElementsRoute &route : kElementsRoutes) {
            SCOPED_TRACE(route.name);
            const TElementsRead read = route.read(file);
            if (c.refused) {
                EXPECT_TRUE(read.error.startsWith(c.refused) || read.error.contains(QStringLiteral(": ") + c.refused))
                    << read.error.toStdString();
                EXPECT_TRUE(read.tree.isEmpty());
                continue;
            }
            ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
            EXPECT_EQ(read.tree.size(), 1) << read.tree.join('\n').toStdString();
            if (c.note) {
                ASSERT_EQ(read.notes.size(), 1);
                EXPECT_EQ(read.notes.first(), QLatin1String(c.note));
            } else {
                EXPECT_TRUE(read.notes.isEmpty()) << read.notes.join('\n').toStdString();
            }
            if (first.tree.isEmpty())
                first = read;
            EXPECT_EQ(read.tree, first.tree);
        }
    }
}

// The elements of one kind in XML, in order of the file.
QStringList Elements(const QByteArray &xml, const char *name)
{
    QStringList out;
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(name)));
    for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QStringList Sorted(QStringList list)
{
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
    const auto legacy = [](const char *languages, const char *countries, const char *tags = "") {
        QByteArray display;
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
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        const QString file = dir + "/c.xml";
        ASSERT_TRUE(writeFile(file, ChaptersWith("", "", "", c.display)));
        QByteArray out;
        const int rc = runTool("mkvmerge", {"-o", dir + "/c.mks", "--chapters", file, srt}, &out);
        // The table holds what mkvmerge does.
        ASSERT_EQ(rc, c.refused ? 2 : 0) << out.toStdString();
        QByteArray extracted;
        if (!c.refused)
            ASSERT_EQ(runTool("mkvextract", {dir + "/c.mks", "chapters", "-"}, &extracted), 0);
        for (const TElementsRoute &route : kElementsRoutes) {
            SCOPED_TRACE(route.name);
            const TElementsRead read = route.read(file);
            if (c.refused) {
                EXPECT_TRUE(read.error.contains(QStringLiteral("<%1> in line 9 holds").arg(QLatin1String(c.refused))))
                    << read.error.toStdString();
                EXPECT_TRUE(read.tree.isEmpty());
                continue;
            }
            ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
            // mkvmerge sorts what it writes.
            EXPECT_EQ(Sorted(read.languages), Elements(extracted, "ChapLanguageIETF"));
        }
        if (c.refused)
            continue;
        // Written back: the legacy codes mkvmerge writes for the tags.
        TMkChapters tree;
        QString error;
        LoadChaptersXml(tree, error, file, false);
        QString text;
        ASSERT_TRUE(SaveChaptersXmlText(tree, text));
        const QByteArray written = text.toUtf8();
        EXPECT_EQ(Sorted(Elements(written, "ChapterLanguage")), Elements(extracted, "ChapterLanguage"));
        EXPECT_EQ(Sorted(Elements(written, "ChapterCountry")), Elements(extracted, "ChapterCountry"));
        // ... which read again give the same tags.
        ASSERT_TRUE(writeFile(file, written));
        TMkChapters again;
        LoadChaptersXml(again, error, file, false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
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
    ASSERT_TRUE(writeFile(file, "<?xml version=\"1.0\"?>\n<x:Chapters xmlns:x=\"urn:x\">\n<x:EditionEntry><x:ChapterAtom>"
                                "<x:ChapterTimeStart>00:00:01.000</x:ChapterTimeStart><x:ChapterDisplay>"
                                "<x:ChapterString>a</x:ChapterString></x:ChapterDisplay></x:ChapterAtom>"
                                "</x:EditionEntry>\n</x:Chapters>\n"));
    QByteArray out;
    EXPECT_EQ(runTool("mkvmerge", {"-o", dir + "/x.mks", "--chapters", file}, &out), 2) << out.toStdString();
    for (const TElementsRoute &route : kElementsRoutes) {
        SCOPED_TRACE(route.name);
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

} // namespace
