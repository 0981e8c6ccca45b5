/*
 * Checks the contents and order of the language, region, script and other subtag tables, and the
 * functions that find a row and build its tag or caption. Find functions return a pointer to a row
 * inside the table, so the tests compare pointers, or turn them into row numbers, to prove that
 * different codes lead to the same row. Some tests pin exact rows and counts, so a change to the
 * table data has to be followed here. One test compares the finders with a plain scan of the
 * tables.
 */
#include "langtags/LanguageTags.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The subtraction gives a row number only if the pointer leads into the table itself, which holds
// for what the Find functions return. A null pointer becomes -1, which matches no expected row.
int rowOf(const TLanguage *row) { return row ? int(row - LanguageTable().data()) : -1; }
int rowOf(const TRegion *row) { return row ? int(row - RegionTable().data()) : -1; }

const TLanguage &languageByCode3(const QString &code3)
{
    for (const TLanguage &l : LanguageTable())
        if (l.Code3 == code3)
            return l;
    // Static, so that the reference returned stays valid. The failure is recorded without stopping
    // the test, and the caller goes on with an empty row.
    static const TLanguage none;
    ADD_FAILURE() << "no row " << code3.toStdString();
    return none;
}

} // namespace

TEST(BCP47Tables, LanguageHeadIsFixed)
{
    // The columns are Subtag, Code3, CodeT and Description. These 32 rows stand in a fixed order
    // and not by code; CodeT is set where a language has a second three-letter code, as German has
    // "deu" beside "ger".
    const char *head[][4] = {
        {"en", "eng", "", "English"}, {"de", "ger", "deu", "German"}, {"fr", "fre", "fra", "French"},
        {"it", "ita", "", "Italian"}, {"es", "spa", "", "Spanish, Castilian"}, {"pt", "por", "", "Portuguese"},
        {"no", "nor", "", "Norwegian"}, {"fi", "fin", "", "Finnish"}, {"sv", "swe", "", "Swedish"},
        {"nl", "dut", "nld", "Dutch, Flemish"}, {"da", "dan", "", "Danish"}, {"pl", "pol", "", "Polish"},
        {"ru", "rus", "", "Russian"}, {"cs", "cze", "ces", "Czech"}, {"bg", "bul", "", "Bulgarian"},
        {"hu", "hun", "", "Hungarian"}, {"hi", "hin", "", "Hindi"}, {"he", "heb", "", "Hebrew"},
        {"hr", "hrv", "", "Croatian"}, {"tr", "tur", "", "Turkish"}, {"te", "tel", "", "Telugu"},
        {"is", "ice", "isl", "Icelandic"}, {"el", "gre", "ell", "Greek (modern 1453-)"},
        {"", "grc", "", "Greek (ancient -1453)"}, {"zh", "chi", "zho", "Chinese"}, {"ja", "jpn", "", "Japanese"},
        {"ro", "rum", "ron", "Romanian, Moldavian, Moldovan"}, {"sr", "srp", "", "Serbian"},
        {"sl", "slv", "", "Slovenian"}, {"sk", "slo", "slk", "Slovak"}, {"vi", "vie", "", "Vietnamese"},
        {"", "und", "", "Undetermined"}};
    const auto &t = LanguageTable();
    // Guards the fixed row numbers used below.
    ASSERT_GT(t.size(), 40u);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].Subtag, QString::fromUtf8(head[i][0]));
        EXPECT_EQ(t[i].Code3, QString::fromUtf8(head[i][1]));
        EXPECT_EQ(t[i].CodeT, QString::fromUtf8(head[i][2]));
        EXPECT_EQ(t[i].Description, QString::fromUtf8(head[i][3]));
        EXPECT_TRUE(t[i].IsISO639_2 && t[i].IsISO639_3);
        EXPECT_FALSE(t[i].IsISO639_5 || t[i].Deprecated);
        EXPECT_TRUE(t[i].PreferredValue.isEmpty());
    }
    EXPECT_EQ(t[0].SuppressScript, "Latn");
    // Row 12 is Russian and row 25 is Japanese; Chinese, row 24, has no script to suppress.
    EXPECT_EQ(t[12].SuppressScript, "Cyrl");
    EXPECT_EQ(t[25].SuppressScript, "Jpan");
    EXPECT_TRUE(t[24].SuppressScript.isEmpty());
}

TEST(BCP47Tables, LanguageOrderAndTail)
{
    const auto &t = LanguageTable();
    const size_t n = t.size();
    // Body ascends by Code3 in byte order.
    for (size_t i = 33; i < n - 5; ++i)
        ASSERT_LT(t[i - 1].Code3.toUtf8(), t[i].Code3.toUtf8()) << i;
    // The columns are Subtag, SuppressScript, PreferredValue and Description. These are old
    // two-letter codes without a three-letter one, kept as rows of their own so that "iw" can
    // still be read and led to "he".
    const char *tail[][4] = {{"in", "Latn", "id", "Indonesian"}, {"iw", "Hebr", "he", "Hebrew"},
                             {"ji", "", "yi", "Yiddish"}, {"jw", "", "jv", "Javanese"},
                             {"mo", "Latn", "ro", "Moldavian, Moldovan"}};
    for (int i = 0; i < 5; ++i) {
        const TLanguage &l = t[n - 5 + i];
        SCOPED_TRACE(tail[i][0]);
        EXPECT_EQ(l.Subtag, tail[i][0]);
        EXPECT_TRUE(l.Code3.isEmpty());
        EXPECT_EQ(l.SuppressScript, tail[i][1]);
        EXPECT_EQ(l.PreferredValue, tail[i][2]);
        EXPECT_EQ(l.Description, tail[i][3]);
        EXPECT_TRUE(l.Deprecated);
        EXPECT_FALSE(l.IsISO639_2 || l.IsISO639_3 || l.IsISO639_5);
    }
    // Every Code3 is set except in the tail, and no code is in two rows.
    std::set<QString> codes;
    int codeT = 0;
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(t[i].Code3.isEmpty(), i >= n - 5) << i;
        for (const QString &c : {t[i].Subtag, t[i].Code3, t[i].CodeT}) {
            if (!c.isEmpty()) {
                // The set takes codes from all three columns, so a code that is a Subtag in one
                // row and a Code3 in another also fails. This is what lets a code lead to a single
                // row.
                EXPECT_TRUE(codes.insert(c).second) << c.toStdString();
            }
        }
        codeT += t[i].CodeT.isEmpty() ? 0 : 1;
        if (t[i].Deprecated) {
            // A deprecated row belongs to none of the three ISO lists, so a filter on those flags
            // leaves it out.
            EXPECT_FALSE(t[i].IsISO639_2 || t[i].IsISO639_3 || t[i].IsISO639_5) << i;
        }
        if (!t[i].PreferredValue.isEmpty()) {
            // A preferred value is set only on deprecated rows. The reverse is not required here.
            EXPECT_TRUE(t[i].Deprecated) << i;
        }
    }
    // Nine of these are in the fixed head rows; the others come after them.
    EXPECT_EQ(codeT, 20);
}

TEST(BCP47Tables, LanguageFlagsOfTellingRows)
{
    struct Flags { const char *code3; bool i2, i3, i5, dep; const char *preferred; };
    // Rows that show how the flags differ: "him" is in ISO 639-2 alone, "afa" also in ISO 639-5,
    // "aav" in ISO 639-5 alone, and "aam" in none because it is deprecated in favour of "aas".
    const Flags rows[] = {
        {"him", true, false, false, false, ""}, {"afa", true, false, true, false, ""},
        {"bih", true, false, true, false, ""},  {"aav", false, false, true, false, ""},
        {"aam", false, false, false, true, "aas"}, {"und", true, true, false, false, ""},
        {"mul", true, true, false, false, ""},  {"mis", true, true, false, false, ""},
        {"zxx", true, true, false, false, ""},  {"qaa", true, false, false, false, ""},
    };
    for (const Flags &f : rows) {
        SCOPED_TRACE(f.code3);
        const TLanguage &l = languageByCode3(QString::fromLatin1(f.code3));
        EXPECT_EQ(l.IsISO639_2, f.i2);
        EXPECT_EQ(l.IsISO639_3, f.i3);
        EXPECT_EQ(l.IsISO639_5, f.i5);
        EXPECT_EQ(l.Deprecated, f.dep);
        EXPECT_EQ(l.PreferredValue, f.preferred);
    }
    EXPECT_EQ(languageByCode3("bih").Subtag, "bh");
    EXPECT_EQ(languageByCode3("qaa").Description, "Private use");
}

TEST(BCP47Tables, FindLanguageRecord)
{
    struct Case { const char *code; int row; };
    // The row numbers are those of the fixed head. "scr", "scc" and "mol" are not in the columns
    // of the rows they find: they are older codes that lead to Croatian, Serbian and Romanian.
    const Case cases[] = {{"ENG", 0}, {"eng", 0}, {"en", 0}, {"deu", 1}, {"ger", 1}, {"de", 1}, {"DE", 1},
                          {"scr", 18}, {"scc", 27}, {"mol", 26}, {"grc", 23}, {"und", 31}};
    for (const Case &c : cases)
        EXPECT_EQ(rowOf(FindLanguageRecord(QString::fromLatin1(c.code))), c.row) << c.code;
    const int n = int(LanguageTable().size());
    // "mo" has a row of its own in the tail, while "mol" above leads to Romanian in row 26. The
    // two codes must not be treated as one.
    EXPECT_EQ(rowOf(FindLanguageRecord("mo")), n - 1);
    EXPECT_EQ(FindLanguageRecord("mo")->Description, "Moldavian, Moldovan");
    EXPECT_EQ(rowOf(FindLanguageRecord("in")), n - 5);
    EXPECT_EQ(FindLanguageRecord("qaa")->Description, "Private use");
    // "qaa" has a row but the codes after it in that range do not, so "qab" finds nothing. The
    // others are empty, unknown or of the wrong length.
    for (const char *none : {"", "qab", "qtz", "xyz1", "e", "engl"})
        EXPECT_EQ(FindLanguageRecord(QString::fromLatin1(none)), nullptr) << none;
}

// The compiled indexes must give the row that a scan in table order finds.
TEST(BCP47Tables, IndexesAgreeWithScan)
{
    // Looks up each code found in the table and expects the first row that LanguageRecordMatches
    // accepts. A row added or moved without its index following shows up here.
    const auto &langs = LanguageTable();
    for (const TLanguage &l : langs)
        for (const QString &c : {l.Subtag, l.Code3, l.CodeT}) {
            if (c.isEmpty())
                continue;
            const TLanguage *scan = nullptr;
            for (const TLanguage &r : langs)
                if (LanguageRecordMatches(r, c)) {
                    scan = &r;
                    break;
                }
            ASSERT_EQ(FindLanguageRecord(c), scan) << c.toStdString();
        }
    const auto &regions = RegionTable();
    for (const TRegion &g : regions)
        for (const QString &c : {g.Alpha2, g.Number, g.Alpha3}) {
            // "000" stands for having no number, as in the row for "EU". It is shared and not a
            // code, so the finder does not accept it and a scan would give a different answer.
            if (c.isEmpty() || c == "000")
                continue;
            const TRegion *scan = nullptr;
            for (const TRegion &r : regions)
                if (RegionRecordMatches(r, c)) {
                    scan = &r;
                    break;
                }
            ASSERT_EQ(FindRegionRecord(c), scan) << c.toStdString();
        }
}

TEST(BCP47Tables, Regions)
{
    const auto &t = RegionTable();
    ASSERT_GT(t.size(), 300u);
    // Becomes the number of rows with a two-letter code. Those rows come first, sorted by that
    // code; the rows from here on have a number alone and are sorted by it.
    size_t two = 0;
    while (two < t.size() && !t[two].Alpha2.isEmpty())
        ++two;
    EXPECT_EQ(t[0].Alpha2, "AA");
    EXPECT_EQ(t[two - 1].Alpha2, "ZZ");
    for (size_t i = 1; i < two; ++i)
        EXPECT_LT(t[i - 1].Alpha2, t[i].Alpha2);
    EXPECT_EQ(t[two].Number, "001");
    EXPECT_EQ(t[two].Name, "World");
    EXPECT_EQ(t.back().Number, "419");
    for (size_t i = two + 1; i < t.size(); ++i) {
        EXPECT_TRUE(t[i].Alpha2.isEmpty());
        // The numbers are compared as text, which gives the numeric order because they have three
        // digits with leading zeros, as in "001".
        EXPECT_LT(t[i - 1].Number, t[i].Number);
    }
    EXPECT_EQ(t.size() - two, 31u);

    int countries = 0, deprecated = 0;
    for (const TRegion &r : t) {
        countries += r.IsCountry;
        deprecated += r.Deprecated;
    }
    // Exact totals for the region data; a row added, removed or marked differently has to be
    // matched here.
    EXPECT_EQ(countries, 249);
    EXPECT_EQ(deprecated, 11);
    const char *privateUse[] = {"AA", "QM", "QZ", "XA", "XZ", "ZZ"};
    // Private use codes have rows so that they can be found and captioned, but they must not count
    // as countries.
    for (const char *c : privateUse) {
        const TRegion *r = FindRegionRecord(c);
        ASSERT_NE(r, nullptr) << c;
        EXPECT_EQ(r->Name, "Private use");
        EXPECT_FALSE(r->IsCountry);
    }
    EXPECT_EQ(FindRegionRecord("ZR")->PreferredValue, "CD");
    EXPECT_TRUE(FindRegionRecord("ZR")->Deprecated);
    EXPECT_EQ(FindRegionRecord("EU")->Name, "European Union");
    EXPECT_EQ(FindRegionRecord("EU")->Number, "000");
}

TEST(BCP47Tables, FindRegionRecord)
{
    const TRegion *us = FindRegionRecord("US");
    ASSERT_NE(us, nullptr);
    // Comparing the pointers proves that the number and both letter codes, in either case, lead to
    // one and the same row.
    EXPECT_EQ(FindRegionRecord("840"), us);
    EXPECT_EQ(FindRegionRecord("us"), us);
    EXPECT_EQ(FindRegionRecord("USA"), us);
    EXPECT_EQ(FindRegionRecord("usa"), us);
    const TRegion *de = FindRegionRecord("de");
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(FindRegionRecord("DEU"), de);
    EXPECT_EQ(FindRegionRecord("276"), de);
    EXPECT_EQ(FindRegionRecord("000"), nullptr);
    EXPECT_EQ(FindRegionRecord(""), nullptr);
    EXPECT_EQ(FindRegionRecord("UK"), nullptr);
    const TRegion *latam = FindRegionRecord("419");
    ASSERT_NE(latam, nullptr);
    EXPECT_EQ(latam->Name, "Latin America and the Caribbean");
    // A region without a two-letter code uses its number as the tag.
    EXPECT_EQ(RegionRecordTag(latam), "419");
    EXPECT_EQ(rowOf(latam), int(RegionTable().size()) - 1);
}

TEST(BCP47Tables, Scripts)
{
    const auto &t = ScriptTable();
    int plrd = -1, piqd = -1;
    for (int i = 0; i < int(t.size()); ++i) {
        if (t[i].Code == "Plrd")
            plrd = i;
        if (t[i].Code == "Piqd")
            piqd = i;
        // "Piqd" stands right after "Plrd" and so out of alphabetical order. Both pairs that
        // contain it are left out of the order check, and its exact place is checked after the
        // loop.
        if (i > 0 && t[i].Code != "Piqd" && t[i - 1].Code != "Piqd") {
            EXPECT_LT(t[i - 1].Code, t[i].Code) << i;
        }
    }
    ASSERT_GE(plrd, 0);
    EXPECT_EQ(piqd, plrd + 1);
    const TScript *latn = FindScriptRecord("Latn");
    ASSERT_NE(latn, nullptr);
    EXPECT_EQ(latn->Number, "215");
    EXPECT_EQ(latn->Name, "Latin");
    EXPECT_EQ(FindScriptRecord("latn"), latn);
    EXPECT_EQ(FindScriptRecord("LATN"), latn);
    // Of the private use range only the two ends have a row, so "Qaab", which lies between them,
    // is not found.
    ASSERT_NE(FindScriptRecord("Qaaa"), nullptr);
    EXPECT_EQ(FindScriptRecord("Qaaa")->Number, "900");
    EXPECT_EQ(FindScriptRecord("qabx")->Name, "Reserved for private use (end)");
    EXPECT_EQ(FindScriptRecord("Qaab"), nullptr);
    EXPECT_EQ(FindScriptRecord(""), nullptr);
}

TEST(BCP47Tables, ExtLangsVariantsExtensionsGrandfathered)
{
    const auto &ext = ExtLangTable();
    for (size_t i = 1; i < ext.size(); ++i)
        EXPECT_LT(ext[i - 1].Subtag, ext[i].Subtag);
    ASSERT_NE(FindExtLangRecord("YUE"), nullptr);
    // The prefix is the tag the subtag goes with: "yue" follows "zh", and the sign language "ads"
    // follows "sgn".
    EXPECT_EQ(FindExtLangRecord("yue")->Prefix, "zh");
    EXPECT_EQ(FindExtLangRecord("ads")->Prefix, "sgn");
    EXPECT_TRUE(FindExtLangRecord("yds")->Deprecated);

    const auto &var = VariantTable();
    for (size_t i = 1; i < var.size(); ++i)
        EXPECT_LT(var[i - 1].Subtag, var[i].Subtag);
    ASSERT_NE(FindVariantRecord("1994"), nullptr);
    // Several prefixes stand in one string with commas between them, and some have more than one
    // part. An empty string, as for "fonipa", means that no prefix is listed.
    EXPECT_EQ(FindVariantRecord("1994")->Prefixes,
              "sl-rozaj,sl-rozaj-biske,sl-rozaj-njiva,sl-rozaj-osojs,sl-rozaj-solba");
    EXPECT_TRUE(FindVariantRecord("FONIPA")->Prefixes.isEmpty());
    EXPECT_TRUE(FindVariantRecord("heploc")->Deprecated);
    EXPECT_EQ(FindVariantRecord("rozaj")->Prefixes, "sl");

    ASSERT_EQ(ExtensionTable().size(), 2u);
    EXPECT_EQ(ExtensionTable()[0].Singleton, QChar('t'));
    EXPECT_EQ(ExtensionTable()[1].Description, "Unicode Locale");

    const auto &gf = GrandfatheredTable();
    ASSERT_EQ(gf.size(), 26u);
    EXPECT_EQ(gf.front().Tag, "art-lojban");
    EXPECT_EQ(gf.back().Tag, "zh-xiang");
    // The whole tag is looked up, whatever its case. A shorter tag such as "en-GB" must not match
    // an entry that merely starts with it.
    const TGrandfathered *oed = FindGrandfatheredRecord("en-GB-oed");
    ASSERT_NE(oed, nullptr);
    EXPECT_EQ(FindGrandfatheredRecord("en-gb-oed"), oed);
    EXPECT_EQ(oed->PreferredValue, "en-GB-oxendict");
    EXPECT_EQ(FindGrandfatheredRecord("en-GB"), nullptr);
    // Being in this table does not make a tag deprecated, and "zh-min" shows that a preferred
    // value can be missing, so callers must check for an empty one.
    EXPECT_FALSE(FindGrandfatheredRecord("i-default")->Deprecated);
    EXPECT_TRUE(FindGrandfatheredRecord("zh-min")->PreferredValue.isEmpty());
}

TEST(BCP47Tables, Captions)
{
    const TLanguage *de = FindLanguageRecord("de");
    // The second argument puts the codes first, and the third shortens them to the tag alone:
    // "de,ger" becomes "de".
    EXPECT_EQ(LanguageRecordCaption(de, false), "German (de,ger)");
    EXPECT_EQ(LanguageRecordCaption(de, true), "de,ger German");
    EXPECT_EQ(LanguageRecordCaption(de, false, true), "German (de)");
    EXPECT_EQ(LanguageRecordCaption(de, true, true), "de German");
    // Empty codes are left out together with their comma: this row has just its Code3, and the one
    // below has just its Subtag.
    EXPECT_EQ(LanguageRecordCaption(FindLanguageRecord("grc"), false), "Greek (ancient -1453) (grc)");
    EXPECT_EQ(LanguageRecordCaption(FindLanguageRecord("in"), false), "Indonesian (in)");
    // The tag is the Subtag where there is one, so "ger" gives "de"; otherwise it is the Code3, as
    // for "grc".
    EXPECT_EQ(LanguageRecordTag(FindLanguageRecord("ger")), "de");
    EXPECT_EQ(LanguageRecordTag(FindLanguageRecord("grc")), "grc");
    // A null row is allowed and gives an empty caption, so a failed search can be passed on
    // directly.
    EXPECT_EQ(LanguageRecordCaption(nullptr, false), "");

    EXPECT_EQ(ScriptRecordCaption(FindScriptRecord("Latn"), true), "Latn Latin");
    EXPECT_EQ(ScriptRecordCaption(FindScriptRecord("Latn"), false), "Latin (Latn)");
    // The region names are the short names of the ISO list this build was made from.
    const TRegion *us = FindRegionRecord("US");
    EXPECT_EQ(RegionRecordCaption(us, true), "US " + us->Name);
    EXPECT_EQ(RegionRecordCaption(FindRegionRecord("419"), false), "Latin America and the Caribbean (419)");
    // The expected text is built from the row's own description, so this checks the form of the
    // caption and not the wording of the table.
    EXPECT_EQ(ExtLangRecordCaption(FindExtLangRecord("yue"), false),
              FindExtLangRecord("yue")->Description + " (yue)");
    EXPECT_EQ(VariantRecordCaption(FindVariantRecord("1901"), true), "1901 Traditional German orthography");
    EXPECT_EQ(ExtensionRecordCaption(&ExtensionTable()[0], true), "t Specifying Transformed Content");
    EXPECT_EQ(GrandfatheredRecordCaption(FindGrandfatheredRecord("i-klingon"), false), "Klingon (i-klingon)");
}
