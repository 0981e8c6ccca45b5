/*
 * Checks the conversion between the older three-letter language codes with their country codes and
 * language tags, in both directions. The list functions work in place on the caller's lists: one
 * adds tags derived from the codes, the other replaces the code lists by what the tags yield. The
 * countries are passed by pointer, and null means that they are left out. A round trip ties both
 * directions together, and the last tests cover single values and comma-separated text.
 */
#include "langtags/LegacyLanguages.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

TEST(LegacyLanguages, TagsFromLegacyCodes)
{
    struct Case { QStringList tags, languages; QStringList countries; bool withCountries; QStringList expect; };
    // Each language is combined with each country, languages first: ger, fre with ch, be gives
    // de-CH, de-BE, fr-CH, fr-BE. If no country is usable, as with 419 and " de", the language
    // alone is added. Language codes must match exactly, so " eng " and ENG add nothing here.
    const Case cases[] = {
        {{}, {"ger"}, {"ch", "at"}, true, {"de-CH", "de-AT"}},
        {{}, {"eng"}, {}, false, {"en"}},
        {{}, {"eng"}, {}, true, {"en"}},             // an empty country list counts as none
        // As mkvmerge reads them: uk, the Internet's code of the United Kingdom, and the
        // deprecated regions by their successors; a code it refuses adds nothing.
        {{}, {"eng"}, {"uk"}, true, {"en-GB"}},
        {{}, {"ger"}, {"UK", "tp", "zr"}, true, {"de-GB", "de-TL", "de-CD"}},
        {{}, {"iw", "qtz"}, {}, false, {"he", "qtz"}},
        {{}, {" eng ", "ENG", "yue"}, {"de"}, true, {}},
        {{}, {"ger"}, {"419", " de"}, true, {"de"}},
        {{}, {"xyz"}, {}, false, {}},
        {{"de"}, {"ger"}, {}, false, {"de"}},
        {{"DE"}, {"deu"}, {}, false, {"DE"}},        // present without regard to case
        {{"de-CH"}, {"ger"}, {}, false, {"de-CH", "de"}},
        {{}, {"ger", "fre"}, {"ch", "be"}, true, {"de-CH", "de-BE", "fr-CH", "fr-BE"}},
        {{}, {"scc", "und", "qaa"}, {}, false, {"sr", "und", "qaa"}},
    };
    for (const Case &c : cases) {
        // Copies, because the function changes the lists it is given and the case is still needed
        // for comparison.
        QStringList tags = c.tags, languages = c.languages, countries = c.countries;
        AddIETFFromLegacyLanguages(tags, languages, c.withCountries ? &countries : nullptr, false);
        EXPECT_EQ(tags, c.expect) << c.languages.join(",").toStdString();
        EXPECT_EQ(languages, c.languages); // kept without clear
    }
}

TEST(LegacyLanguages, ClearEmptiesLegacyListsEvenWithoutResult)
{
    // Neither code can be converted, yet the clear flag empties both lists, so the unusable values
    // are lost.
    QStringList tags, languages{"xyz"}, countries{"zz9"};
    AddIETFFromLegacyLanguages(tags, languages, &countries, true);
    EXPECT_TRUE(tags.isEmpty());
    EXPECT_TRUE(languages.isEmpty());
    EXPECT_TRUE(countries.isEmpty());
    languages = {"ger"};
    // Without a country list only the languages are cleared. The tag list is still empty from the
    // first call, so it holds just the new tag.
    AddIETFFromLegacyLanguages(tags, languages, nullptr, true);
    EXPECT_EQ(tags, QStringList{"de"});
    EXPECT_TRUE(languages.isEmpty());
}

TEST(LegacyLanguages, LegacyCodesFromTags)
{
    struct Case { QStringList tags; QStringList languages, countries; };
    // Codes and countries are collected without repeats. Script, variants and numeric regions such
    // as 419 have no legacy form and are dropped. A known language without a legacy code gives
    // und, whereas private-use and grandfathered tags give nothing.
    const Case cases[] = {
        {{"de-CH", "de"}, {"ger"}, {"ch"}},
        {{"zh-Hant-TW"}, {"chi"}, {"tw"}},
        {{"es-419"}, {"spa"}, {}},
        {{"x-foo", "i-klingon"}, {}, {}},
        {{"ase", "yue"}, {"und"}, {}},         // no ISO 639-2 code: mkvmerge refuses ase and yue
        {{"in", "iw"}, {"ind", "heb"}, {}},    // deprecated: as the successor (mkvmerge: iw as heb)
        {{"qtz", "en-GB", "de-DD", "de-XX"}, {"qtz", "eng", "ger"}, {"uk", "de"}}, // as mkvmerge writes them
        {{"fr-1901"}, {"fre"}, {}},            // invalid: the parts before the failure count
        {{"de-UU"}, {"ger"}, {}},
        {{"en-US", "EN-us", "fr-us"}, {"eng", "fre"}, {"us"}},
        {{"", "xyz"}, {}, {}},
    };
    for (const Case &c : cases) {
        // The old entries show that the lists are replaced, also when the tags yield nothing.
        QStringList languages{"old"}, countries{"old"};
        AddLegacyFromIETFLanguages(c.tags, languages, &countries);
        EXPECT_EQ(languages, c.languages) << c.tags.join(",").toStdString();
        EXPECT_EQ(countries, c.countries) << c.tags.join(",").toStdString();
    }
    QStringList languages{"old"};
    AddLegacyFromIETFLanguages({"de-CH"}, languages, nullptr);
    EXPECT_EQ(languages, QStringList{"ger"});
}

// A display holding only an IETF tag gets the legacy code of that tag and nothing else, and
// reading it back gives the same tag.
TEST(LegacyLanguages, RoundTripKeepsLegacyConsistent)
{
    for (const QString tag : {"de-CH", "zh-yue-HK", "sr-Latn-RS", "pt-BR", "und"}) {
        QStringList languages, countries;
        AddLegacyFromIETFLanguages({tag}, languages, &countries);
        ASSERT_EQ(languages.size(), 1) << tag.toStdString();
        QStringList tags{tag};
        AddIETFFromLegacyLanguages(tags, languages, &countries, true);
        EXPECT_EQ(tags.first(), tag);
        // zh-yue-HK and sr-Latn-RS lose a part on the way to the legacy codes, so they come back
        // as zh-HK and sr-RS and are added as a second tag. The others come back unchanged and are
        // recognized as present.
        EXPECT_EQ(tags.size(), tag == "zh-yue-HK" || tag == "sr-Latn-RS" ? 2 : 1) << tags.join(",").toStdString();
    }
}

TEST(LegacyLanguages, SingleConversions)
{
    EXPECT_EQ(IETFToLegacyLanguage("de-CH"), "ger");
    EXPECT_EQ(IETFToLegacyLanguage("x-foo"), "");
    EXPECT_EQ(IETFToLegacyLanguage(""), "");
    EXPECT_EQ(IETFToLegacyLanguage("nl"), "dut");

    EXPECT_EQ(LanguageToBCP47("ger"), "de");
    EXPECT_EQ(LanguageToBCP47("grc"), "grc");
    EXPECT_EQ(LanguageToBCP47("scc"), "sr");
    // An unknown code is passed through unchanged, so the result is not proof of a valid tag.
    EXPECT_EQ(LanguageToBCP47("xyz"), "xyz");
    // Case does not matter here, unlike in AddIETFFromLegacyLanguages.
    EXPECT_EQ(LanguageToBCP47("ENG"), "en");

    EXPECT_EQ(LanguageDescription("ger", false), "German");
    EXPECT_EQ(LanguageDescription("de-CH", true), "German");
    // The flag says whether the text is read as a tag; with false, de-CH is looked up as a plain
    // code and not found.
    EXPECT_EQ(LanguageDescription("de-CH", false), "");
    // An invalid tag gives no description, although its language part could be read;
    // AddLegacyFromIETFLanguages does use that part.
    EXPECT_EQ(LanguageDescription("fr-1901", true), "");
    EXPECT_EQ(LanguageDescription("x-foo", true), "");
    EXPECT_EQ(LanguageDescription("xyz", false), "");

    EXPECT_EQ(NormalizeLanguageTag("EN-latn-us"), "en-Latn-US");
    EXPECT_EQ(NormalizeLanguageTag("en-UU"), "");
}

TEST(LegacyLanguages, ListFromCommaText)
{
    QStringList list{"old"};
    // Entries are trimmed and normalized, and foo1 is dropped because it is no valid tag. The old
    // content is replaced.
    SetIETFListFromCommaText("en, DE-ch, foo1, x-a", list);
    EXPECT_EQ(list, QStringList({"en", "de-CH", "x-a"}));
    // Quotes around an entry are removed and the empty entry between the two commas is skipped.
    SetIETFListFromCommaText("\"ger\",, zh-yue ", list);
    EXPECT_EQ(list, QStringList({"de", "zh-yue"}));
    SetIETFListFromCommaText("", list);
    EXPECT_TRUE(list.isEmpty());
}
