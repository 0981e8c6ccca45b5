/*
 * Checks how chapter names kept beside a disc's playlist are found, read and turned into display
 * text. The loading tests build a small disc in a temporary folder and look up its name files from
 * the playlist path, while the reading test writes single XML files and the slot test fills a
 * parser by hand. The language converter is a static member that outlives a single test, so a
 * scope object installs it and clears it again.
 */
#include "common/MplsBuilder.h"
#include "common/TestSupport.h"
#include "sources/MplsChapterNames.h"
#include "sources/MplsParser.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Names go into the XML as they are, so a caller must escape markup characters itself. The default
// attributes are the two the reader asks for, in the order it asks for them; tests of bad roots
// pass their own.
QByteArray nameFile(const QStringList &names,
                    const QByteArray &attrs = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                              "xsi:noNamespaceSchemaLocation=\"tnmt.xsd\"")
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<chapters " + attrs + ">\n";
    for (const QString &n : names)
        x += "  <name>" + n.toUtf8() + "</name>\n";
    return x + "</chapters>\n";
}

// A disc folder with playlist 00001 and the given name files in BDMV/META/TN.
QString discWithNames(const QMap<QString, QByteArray> &files)
{
    const QString root = testsupport::makeTempDir(QStringLiteral("tnmt"));
    mplsbuild::Playlist pl;
    pl.items = {mplsbuild::simpleItem(QStringLiteral("00005"), 60)};
    // The three entry marks lie 0, 10 and 20 s into the clip, as 450000 ticks at 45 kHz are 10 s.
    // Tests can therefore ask for names 0 to 2.
    pl.marks = {{1, 0, 27000000}, {1, 0, 27000000 + 450000}, {1, 0, 27000000 + 900000}};
    const QString bdmv = mplsbuild::writeDisc(root, {{1, pl}});
    // With no name files the folder is not made either, which gives the case of a disc without
    // META.
    if (!files.isEmpty())
        QDir().mkpath(bdmv + QStringLiteral("/META/TN"));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        testsupport::writeFile(bdmv + QStringLiteral("/META/TN/") + it.key(), it.value());
    return bdmv + QStringLiteral("/PLAYLIST/00001.mpls");
}

// Stands in for the language tables in these tests.
struct ConverterScope
{
    // The converter maps three known codes and hands back any other code unchanged.
    ConverterScope()
    {
        Ttnmt_Parser::LanguageConverter = [](const QString &c) {
            static const QMap<QString, QString> m = {{"eng", "en"}, {"ger", "de"}, {"fre", "fr"}};
            return m.value(c, c);
        };
    }
    // Clearing the static member matters to later tests: some of them expect the raw three-letter
    // code from the file name.
    ~ConverterScope() { Ttnmt_Parser::LanguageConverter = nullptr; }
};

// Fills the language list directly, so the text functions can be tested without a disc or XML
// files.
Ttnmt_Parser parserOf(const QList<QPair<QString, QStringList>> &langs)
{
    Ttnmt_Parser p;
    for (const auto &l : langs)
        p.Languages.append({l.first, l.second});
    return p;
}

} // namespace

TEST(TnmtParser, FindsNameFilesOfThePlaylistOnly)
{
    ConverterScope conv;
    // The German file is one name short, to show what happens when lists differ in length. The
    // French file belongs to playlist 00002 and must not turn up among the languages.
    const QString mpls = discWithNames({{"tnmt_eng_00001.xml", nameFile({"Opening", "Middle", "End"})},
                                        {"tnmt_ger_00001.xml", nameFile({"Beginn", "Mitte"})},
                                        {"tnmt_fre_00002.xml", nameFile({"Début"})}});
    const auto p = Ttnmt_Parser::LoadTnmtFiles(mpls);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Languages.size(), 2);
    EXPECT_EQ(p->Languages[0].Tag, QStringLiteral("en"));
    EXPECT_EQ(p->Languages[0].Names, (QStringList{"Opening", "Middle", "End"}));
    EXPECT_EQ(p->Languages[1].Tag, QStringLiteral("de"));
    QString text;
    p->GetNames(text, 0, QStringLiteral("00005.m2ts"));
    EXPECT_EQ(text, QStringLiteral("Opening(en) Beginn(de) [00005.m2ts]"));
    p->GetNames(text, 2, QStringLiteral("00005.m2ts")); // German has no third name
    EXPECT_EQ(text, QStringLiteral("End(en) [00005.m2ts]"));
    // Index 3 is past both lists, so just the clip is left, and it then stands without brackets.
    p->GetNames(text, 3, QStringLiteral("00005.m2ts"));
    EXPECT_EQ(text, QStringLiteral("00005.m2ts"));
    p->GetNames(text, 1, QString());
    EXPECT_EQ(text, QStringLiteral("Middle(en) Mitte(de)"));

    // The full parse attaches them to the playlist.
    TmplsParser mp(mpls);
    ASSERT_TRUE(mp.ParseChapters());
    ASSERT_NE(mp.ChapterNames, nullptr);
    EXPECT_EQ(mp.ChapterNames->Languages.size(), 2);
    TmplsParser items(mpls);
    // Parsing the play items alone does not load names, even though the name files are there.
    ASSERT_TRUE(items.ParsePlayItemsOnly());
    EXPECT_EQ(items.ChapterNames, nullptr);
}

TEST(TnmtParser, NoNameSource)
{
    struct Case
    {
        const char *what;
        QMap<QString, QByteArray> files;
        // Whether a parser object is expected at all. A matching file that cannot be read still
        // gives one, but with no languages in it.
        bool parser;
    };
    const QList<Case> cases = {
        {"no META folder", {}, false},
        {"only other playlists", {{"tnmt_eng_00002.xml", nameFile({"A"})}}, false},
        {"code of four letters", {{"tnmt_engl_00001.xml", nameFile({"A"})}}, false},
        {"every file fails", {{"tnmt_eng_00001.xml", "<chapters"}}, true},
    };
    for (const Case &c : cases) {
        const auto p = Ttnmt_Parser::LoadTnmtFiles(discWithNames(c.files));
        EXPECT_EQ(p != nullptr, c.parser) << c.what;
        if (p) {
            EXPECT_TRUE(p->Languages.isEmpty()) << c.what;
        }
    }
    // A bare file name has no disc folders above it, and the next path leads to folders that do
    // not exist; both must end in null.
    EXPECT_EQ(Ttnmt_Parser::LoadTnmtFiles(QStringLiteral("00001.mpls")), nullptr);
    EXPECT_EQ(Ttnmt_Parser::LoadTnmtFiles(QStringLiteral("/nowhere/at/all/BDMV/PLAYLIST/00001.mpls")), nullptr);
}

TEST(TnmtParser, ReadNamesChecksTheFormat)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("tnmtread"));
    struct Case
    {
        const char *what;
        QByteArray content; // empty: the file does not exist
        bool ok;
        QStringList names;  // expected names; "!" marks a failure message line
    };
    const QByteArray good = "xmlns:xsi=\"x\" xsi:noNamespaceSchemaLocation=\"y\"";
    // There are three outcomes: success with the names, failure with an empty list when the XML is
    // readable but not in the expected form, and failure with one message line. A root with fewer
    // than two attributes belongs to the last group, while two attributes in the wrong order
    // belong to the second.
    const QList<Case> cases = {
        {"good", nameFile({"One", "Two &amp; three", "  spaced  "}), true, {"One", "Two & three", "  spaced  "}},
        {"empty name kept", nameFile({"A", "", "C"}), true, {"A", "", "C"}},
        {"attributes in the other order",
         nameFile({"A"}, "xsi:noNamespaceSchemaLocation=\"y\" xmlns:xsi=\"x\""), false, {}},
        {"other first attribute", nameFile({"A"}, "id=\"1\" xsi:noNamespaceSchemaLocation=\"y\""), false, {}},
        {"extra attributes after the two", nameFile({"A"}, good + " lang=\"en\""), true, {"A"}},
        {"other root", "<names " + good + "><name>A</name></names>", false, {}},
        {"no name child", "<chapters " + good + "><title>A</title></chapters>", false, {}},
        {"any child counts once a name exists",
         "<chapters " + good + "><title>T</title><name>A</name><!-- c --><name>B<b>!</b></name></chapters>",
         true, {"T", "A", "B!"}},
        {"root without attributes", "<chapters><name>A</name></chapters>", false, {"!"}},
        {"root with one attribute", "<chapters xmlns:xsi=\"x\"><name>A</name></chapters>", false, {"!"}},
        {"malformed", "<chapters " + good + "><name>A</chapters>", false, {"!"}},
        {"missing file", QByteArray(), false, {"!"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets its own number, from 00001 up, so the missing file cannot be one that an
        // earlier case wrote.
        const QString file = dir + QStringLiteral("/tnmt_eng_%1.xml").arg(++n, 5, 10, QLatin1Char('0'));
        if (!c.content.isEmpty())
            testsupport::writeFile(file, c.content);
        // The list starts with an old entry to show that it is replaced on success and on failure
        // alike.
        QStringList names{QStringLiteral("old")};
        EXPECT_EQ(Ttnmt_Parser::ReadNames(file, names), c.ok) << c.what;
        if (c.names == QStringList{QStringLiteral("!")}) {
            // The size must be asserted first, because the next check reads element 0.
            ASSERT_EQ(names.size(), 1) << c.what;
            EXPECT_FALSE(names[0].isEmpty()) << c.what;
        } else {
            EXPECT_EQ(names, c.names) << c.what;
        }
    }
}

TEST(TnmtParser, LanguageOfFile)
{
    QString lang;
    // No converter is set at this point, so the order of the two halves of this test matters.
    Ttnmt_Parser::LanguageOfFile(lang, QStringLiteral("/disc/BDMV/META/TN/tnmt_jpn_00003.xml"));
    EXPECT_EQ(lang, QStringLiteral("jpn")); // without language tables the code stays
    ConverterScope conv;
    Ttnmt_Parser::LanguageOfFile(lang, QStringLiteral("tnmt_ger_00003.xml"));
    EXPECT_EQ(lang, QStringLiteral("de"));
}

TEST(TnmtParser, GetNameSlotsSpreadsOverFourTexts)
{
    struct Case
    {
        const char *what;
        int languages;
        int index;
        QString clip;
        QStringList texts;
    };
    // The first three texts take one language each, and the fourth gathers the rest. With three
    // languages the clip has the fourth text to itself and stands bare; with five it shares that
    // text with l4 and l5 and goes into brackets.
    const QList<Case> cases = {
        {"two languages and a clip", 2, 0, "00005.m2ts", {"n0(l1)", "n0(l2)", "00005.m2ts", ""}},
        {"three languages and a clip", 3, 1, "c.m2ts", {"n1(l1)", "n1(l2)", "n1(l3)", "c.m2ts"}},
        {"five languages", 5, 0, "", {"n0(l1)", "n0(l2)", "n0(l3)", "n0(l4) n0(l5)"}},
        {"five languages and a clip", 5, 0, "c.m2ts", {"n0(l1)", "n0(l2)", "n0(l3)", "n0(l4) n0(l5) [c.m2ts]"}},
        {"index beyond every list", 2, 9, "c.m2ts", {"c.m2ts", "", "", ""}},
        {"nothing at all", 0, 0, "", {"", "", "", ""}},
    };
    for (const Case &c : cases) {
        QList<QPair<QString, QStringList>> langs;
        for (int l = 1; l <= c.languages; ++l)
            langs.append({QStringLiteral("l%1").arg(l), {"n0", "n1"}});
        const Ttnmt_Parser p = parserOf(langs);
        // All four texts start as "x", so one that the call forgets to clear would show up in the
        // comparison.
        QString a = "x", b = "x", cc = "x", d = "x";
        p.GetNameSlots(c.index, a, b, cc, d, c.clip);
        EXPECT_EQ((QStringList{a, b, cc, d}), c.texts) << c.what;
    }
}
