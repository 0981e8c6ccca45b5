/*
 * Checks that language tags are parsed into their parts and composed back into a tag, and that a
 * refused tag carries the right message. Tables of input and expected text go through run, which
 * yields the composed tag for a valid input and the filled message otherwise. Other tests look at
 * the parsed parts directly, fill tag objects by hand, or walk the registry tables, so that rows
 * added there are covered too. The message translations are state shared by the whole process, so
 * a test that replaces them must put the English texts back before it ends.
 */
#include "langtags/LanguageTags.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Outcome
{
    // Look at this first: it decides which of the two meanings text has.
    bool valid;
    QString text; // composed text when valid, the message when not
};

// Also holds the parser to a rule for whatever tag it is given: a valid result has an empty
// Status. The check is an EXPECT, so a breach fails the test but the composed text is still
// returned.
Outcome run(const QString &tag)
{
    auto t = ParseLanguageTag(tag);
    if (t->Valid) {
        EXPECT_TRUE(t->Status.isEmpty()) << tag.toStdString();
        return {true, ComposeLanguageTag(*t)};
    }
    return {false, t->Status};
}

const QString kStructure =
    "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags.";

} // namespace

TEST(BCP47Messages, EnglishTexts)
{
    EXPECT_EQ(bcp_47_rs::Names().size(), 33); // the checks' 13 and the dialog's 20
    EXPECT_EQ(bcp_47_rs::Text(bcp_47_rs::rsnovalidbcpstructure), kStructure);
    EXPECT_EQ(bcp_47_rs::Text(bcp_47_rs::rsextensionsidduplicated),
              "The Extensions '%0:s' and '%1:s' start with the same identifier '%2:s', which is invalid.");
    for (const QString &n : bcp_47_rs::Names()) {
        EXPECT_TRUE(n.startsWith("bcp_47_rs.rs"));
        // EnglishText takes the name without its unit prefix; mid(10) cuts the ten characters of
        // "bcp_47_rs." and leaves the part that starts with "rs".
        EXPECT_FALSE(bcp_47_rs::EnglishText(n.mid(10).toLatin1().constData()).isEmpty()) << n.toStdString();
    }
}

TEST(BCP47Messages, TranslationReplacesAndResets)
{
    // The key is the full name with its prefix, as Names lists it, and the translated text keeps
    // the %s that the parser fills.
    bcp_47_rs::SetTranslations({{"bcp_47_rs.rsnovalidlanguagecode", "Ungültig: '%s'"}});
    EXPECT_EQ(run("xyz").text, QString::fromUtf8("Ungültig: 'xyz'"));
    // An empty map brings the English texts back. Without this, later tests in the same process
    // that compare with the English language message would fail.
    bcp_47_rs::SetTranslations({});
    EXPECT_EQ(run("xyz").text, "The value 'xyz' is not a valid ISO 639 language code.");
}

TEST(BCP47Messages, FormatResourceString)
{
    EXPECT_EQ(FormatResourceString("a %s b", {"x"}), "a x b");
    // An indexed placeholder also moves the position for the next plain one: after %0:s the plain
    // %s takes argument 1, so the result ends in "b" and "c" is never used.
    EXPECT_EQ(FormatResourceString("%1:s-%0:s-%s", {"a", "b", "c"}), "b-a-b");
    // A doubled percent sign gives one, and a placeholder without an argument becomes empty text,
    // which leaves the blank at the end.
    EXPECT_EQ(FormatResourceString("100%% %s %s", {"x"}), "100% x ");
}

TEST(BCP47Parser, ValidTagsCompose)
{
    // Input on the left, composed tag on the right. Three-letter codes shrink to the two-letter
    // one where the registry has it (ger and deu both give de), but the number 840 is not turned
    // into US. Extensions come out sorted by their identifier, so u before t is swapped. Case is
    // normalized except inside private use: X-a-B becomes x-a-B.
    const char *cases[][2] = {
        {"en-Latn-US", "en-Latn-US"},
        {"EN-latn-us", "en-Latn-US"},
        {"eng-US", "en-US"},
        {"ger", "de"},
        {"deu", "de"},
        {"scr", "hr"},
        {"zh-yue-HK", "zh-yue-HK"},
        {"ZH-YUE", "zh-yue"},
        {"sgn-ads", "sgn-ads"},
        {"en-840", "en-840"},
        {"es-419", "es-419"},
        {"de-CH-1901", "de-CH-1901"},
        {"de-1996", "de-1996"},
        {"sl-rozaj-biske", "sl-rozaj-biske"},
        {"sl-ROZAJ-BISKE", "sl-rozaj-biske"},
        {"sl-rozaj-1994", "sl-rozaj-1994"},
        {"sl-rozaj-biske-1994", "sl-rozaj-biske-1994"},
        {"ja-Latn-hepburn", "ja-Latn-hepburn"},
        {"de-1901-1901", "de-1901-1901"},
        {"oc-grclass", "oc-grclass"},
        {"oc-aranes-grclass", "oc-aranes-grclass"},
        {"oc-lengadoc-grmistr", "oc-lengadoc-grmistr"},
        {"en-fonipa", "en-fonipa"},
        {"en-t-abc-u-co-phonebk", "en-t-abc-u-co-phonebk"},
        {"en-u-co-phonebk-t-abc", "en-t-abc-u-co-phonebk"},
        {"en-U-CO-Phonebk", "en-u-co-phonebk"},
        {"x-Priv-ABC", "x-Priv-ABC"},
        {"X-a-b", "x-a-b"},
        {"en-x-Twain", "en-x-Twain"},
        {"en-US-X-a-B", "en-US-x-a-B"},
        {"i-klingon", "i-klingon"},
        {"en-GB-oed", "en-GB-oed"},
        {"zh-min-nan", "zh-min-nan"},
        {"art-lojban", "art-lojban"},
        {"qaa", "qaa"},
        {"in", "in"},
        {"Zh-Hant-TW", "zh-Hant-TW"},
    };
    for (const auto &c : cases) {
        const Outcome o = run(QString::fromLatin1(c[0]));
        EXPECT_TRUE(o.valid) << c[0] << ": " << o.text.toStdString();
        EXPECT_EQ(o.text, QString::fromLatin1(c[1])) << c[0];
    }
}

TEST(BCP47Parser, FailuresCarryTheFilledMessage)
{
    // The length of the first subtag picks the message: three letters are looked up, four and five
    // to eight have their own texts, and nine already break the structure. A variant prefix is
    // compared with the variants in between but not with a region: de-CH-1901 passes with the
    // prefix de, while oc-fonipa-grclass fails although oc is listed. For a duplicated extension
    // the message quotes both as written, U-cd included, but names the identifier in lower case.
    const char *cases[][2] = {
        {"", "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags."},
        {"en-", "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags."},
        {"en--US", "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags."},
        {"abcdefghi", "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags."},
        {"en-gb-oed", "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags."},
        {"en-x", "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags."},
        {"de-DE ", "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags."},
        {"de-DE\n", "The value does not adhere to the general structure of IETF BCP 47/RFC 5646 language tags."},
        {"abcd", "Four-letter language codes are reserved for future use and not supported."},
        {"abcdefgh", "Five- to eight-letter language codes are currently not supported."},
        {"xyz", "The value 'xyz' is not a valid ISO 639 language code."},
        {"qab-US", "The value 'qab' is not a valid ISO 639 language code."},
        {"zh-abc", "The value 'abc' is not part of the IANA Language Subtag Registry for extended language subtags."},
        {"zh-yue-yue", "The extended language 'yue' can be used only with the prefix 'zh'."},
        {"zh-ads", "The extended language 'ads' can be used only with the prefix 'sgn'."},
        {"en-Abcd", "The value 'Abcd' is not a valid ISO 15924 Script code."},
        {"en-Qaab", "The value 'Qaab' is not a valid ISO 15924 Script code."},
        {"en-999", "The value '999' is not a valid UN M.49 country number code."},
        {"en-000", "The value '000' is not a valid UN M.49 country number code."},
        {"en-UU", "The value 'UU' is not a valid ISO 3166-1 country code."},
        {"en-abcde", "The value 'abcde' is not part of the IANA Language Subtag Registry for language variants."},
        {"fr-1901", "The variant '1901' must only be used with one of the following prefixes: de."},
        {"sl-1994", "The variant '1994' must only be used with one of the following prefixes: sl-rozaj, "
                    "sl-rozaj-biske, sl-rozaj-njiva, sl-rozaj-osojs, sl-rozaj-solba."},
        {"sl-biske", "The variant 'biske' must only be used with one of the following prefixes: sl-rozaj."},
        {"oc-fonipa-grclass", "The variant 'grclass' must only be used with one of the following prefixes: oc, "
                              "oc-aranes, oc-auvern, oc-cisaup, oc-creiss, oc-gascon, oc-lemosin, oc-lengadoc, "
                              "oc-nicard, oc-provenc, oc-vivaraup."},
        {"ja-hepburn", "The variant 'hepburn' must only be used with one of the following prefixes: ja-Latn."},
        {"en-u-ab-u-cd", "The Extensions 'u-ab' and 'u-cd' start with the same identifier 'u', which is invalid."},
        {"en-u-ab-U-cd", "The Extensions 'u-ab' and 'U-cd' start with the same identifier 'u', which is invalid."},
        {"en-a-bcd", "The value 'a' is not a registered IANA Extensions tag identifier."},
        {"en-1-abc", "The value '1' is not a registered IANA Extensions tag identifier."},
        {"en-u-ab-a-cd", "The value 'a' is not a registered IANA Extensions tag identifier."},
    };
    for (const auto &c : cases) {
        const Outcome o = run(QString::fromLatin1(c[0]));
        EXPECT_FALSE(o.valid) << c[0];
        EXPECT_EQ(o.text, QString::fromLatin1(c[1])) << c[0];
    }
}

// A failed check keeps the parts read before it.
TEST(BCP47Parser, PartsAndPartialResults)
{
    // The checks run from left to right and stop at the first failure, here at the variant, so
    // what follows it is not filled in.
    auto t = ParseLanguageTag("en-Latn-US-1994-u-co-abc-x-priv");
    EXPECT_FALSE(t->Valid); // 1994 needs sl-rozaj
    EXPECT_EQ(t->Language, "en");
    EXPECT_EQ(t->Script, "Latn");
    EXPECT_EQ(t->Region, "US");
    ASSERT_EQ(t->Variants.size(), 1);
    // The refused variant is in the list itself, so a caller reading a failed result can't take
    // the entries of Variants as accepted.
    EXPECT_EQ(t->Variants[0].Subtag, "1994");
    EXPECT_TRUE(t->Extensions.isEmpty()); // not reached
    EXPECT_TRUE(t->PrivateUse.isEmpty());

    t = ParseLanguageTag("zh-Yue-hant-hk-u-co-abc-t-def-x-A-b");
    ASSERT_TRUE(t->Valid) << t->Status.toStdString();
    EXPECT_EQ(t->Language, "zh");
    ASSERT_EQ(t->ExtLangs.size(), 1);
    // The extended language keeps the spelling of the input, unlike Script and Region, which are
    // normalized while parsing; the composer lowers it to yue.
    EXPECT_EQ(t->ExtLangs[0].Subtag, "Yue");
    // This compares pointers: a parsed part refers to the same table row that the lookup returns.
    EXPECT_EQ(t->ExtLangs[0].Record, FindExtLangRecord("yue"));
    EXPECT_EQ(t->Script, "Hant");
    EXPECT_EQ(t->ScriptRecord, FindScriptRecord("Hant"));
    EXPECT_EQ(t->Region, "HK");
    // The sorting is already done in the parsed list, not first by the composer.
    EXPECT_EQ(t->Extensions, QStringList({"t-def", "u-co-abc"}));
    // The leading x is not stored; the composer writes it again.
    EXPECT_EQ(t->PrivateUse, QStringList({"A", "b"}));
    EXPECT_EQ(ComposeLanguageTag(*t), "zh-yue-Hant-HK-t-def-u-co-abc-x-A-b");

    t = ParseLanguageTag("en-840");
    EXPECT_EQ(t->Region, "840");
    // Region keeps the number as given, while the record is the row shared with US.
    EXPECT_EQ(t->RegionRecord, FindRegionRecord("US"));

    t = ParseLanguageTag("x-foo");
    EXPECT_TRUE(t->Valid);
    // A valid tag may have no language record, so Valid alone does not allow using the pointer.
    EXPECT_EQ(t->LanguageRecord, nullptr);
    EXPECT_EQ(t->PrivateUse, QStringList({"foo"}));

    t = ParseLanguageTag("zh-min");
    EXPECT_TRUE(t->Valid);
    // zh-min would also fit the pattern of a language with an extended language. The grandfathered
    // list wins, and the regular parts stay empty.
    EXPECT_EQ(t->Grandfathered, "zh-min");
    EXPECT_TRUE(t->Language.isEmpty());
    EXPECT_TRUE(t->ExtLangs.isEmpty());

    t = ParseLanguageTag("abcd");
    EXPECT_FALSE(t->Valid);
    EXPECT_EQ(t->LanguageRecord, nullptr);
}

// The flag drops the prefix rules of variants and of extended languages, but a subtag must still
// be in the registry, which is why fr-abcde fails.
TEST(BCP47Parser, SkipPrefixChecks)
{
    EXPECT_TRUE(ParseLanguageTagEx("fr-1901", true)->Valid);
    EXPECT_TRUE(ParseLanguageTagEx("zh-ads", true)->Valid);
    EXPECT_FALSE(ParseLanguageTagEx("fr-abcde", true)->Valid);
}

TEST(BCP47Composer, SettersAndOddStates)
{
    TLanguageBCP47 t;
    t.SetLanguageRecord(FindLanguageRecord("ger"));
    EXPECT_EQ(t.Language, "de");
    t.Script = "LATN";
    t.Region = "ch";
    // The entry with the empty subtag is dropped on assignment, so one variant remains.
    TVariantList variants{{"1901", FindVariantRecord("1901")}, {"", nullptr}};
    t.AssignVariants(&variants);
    EXPECT_EQ(t.Variants.size(), 1);
    QStringList ext{"U-CO-PHONEBK", ""};
    t.AssignExtensions(&ext);
    QStringList priv{"Ab", "", "c"};
    t.AssignPrivateUse(&priv);
    EXPECT_EQ(ComposeLanguageTag(t), "de-Latn-CH-1901-u-co-phonebk-x-Ab-c");
    // After composing, the script assigned as LATN reads Latn, so don't rely on the assigned
    // spelling being kept.
    EXPECT_EQ(t.Script, "Latn");

    // A null pointer clears the list instead of leaving it as it was.
    t.AssignVariants(nullptr);
    t.AssignExtensions(nullptr);
    t.AssignPrivateUse(nullptr);
    TExtLangList ext2{{"YUE", FindExtLangRecord("yue")}};
    t.AssignExtLangs(&ext2);
    t.SetLanguageRecord(nullptr);
    // The composer joins the parts that are there and does not check that they form a valid tag:
    // with the language emptied by the null record, the result starts with a hyphen.
    EXPECT_EQ(ComposeLanguageTag(t), "-yue-Latn-CH");

    TLanguageBCP47 q;
    q.Language = "en";
    // The quote is not allowed in a subtag and is left out, giving ab.
    q.PrivateUse = {"a\"b"};
    EXPECT_EQ(ComposeLanguageTag(q), "en-x-ab");
    // Grandfathered takes precedence over the regular parts, although Language and PrivateUse are
    // still set.
    q.Grandfathered = "i-klingon";
    EXPECT_EQ(ComposeLanguageTag(q), "i-klingon");

    TLanguageBCP47 empty;
    EXPECT_EQ(ComposeLanguageTag(empty), "");
}

// Every grandfathered tag parses as itself, also those that fit the regular structure.
TEST(BCP47Parser, AllGrandfatheredTags)
{
    for (const TGrandfathered &g : GrandfatheredTable()) {
        auto t = ParseLanguageTag(g.Tag);
        EXPECT_TRUE(t->Valid) << g.Tag.toStdString();
        EXPECT_EQ(t->Grandfathered, g.Tag);
        EXPECT_EQ(ComposeLanguageTag(*t), g.Tag);
    }
}

// Round trip over the registry: each language code alone is valid and composes to its tag.
TEST(BCP47Parser, EveryLanguageRowParses)
{
    for (const TLanguage &l : LanguageTable()) {
        // A row can be reached by up to three codes, and whichever is parsed must lead to the one
        // tag of that row, as ger and deu both lead to de.
        for (const QString &code : {l.Subtag, l.Code3, l.CodeT}) {
            if (code.isEmpty())
                continue;
            auto t = ParseLanguageTag(code);
            ASSERT_TRUE(t->Valid) << code.toStdString();
            EXPECT_EQ(ComposeLanguageTag(*t), LanguageRecordTag(&l)) << code.toStdString();
        }
    }
}

// Each variant is accepted after at least one of its own prefixes.
TEST(BCP47Parser, EveryVariantPrefixIsAccepted)
{
    for (const TVariant &v : VariantTable()) {
        // A variant without prefixes may follow any language, so en stands in. The others are
        // tried after each listed prefix. The list is split at the bare comma, so a blank after it
        // would end up in the tag and make it fail.
        const QStringList prefixes = v.Prefixes.isEmpty() ? QStringList{"en"} : v.Prefixes.split(',');
        for (const QString &p : prefixes) {
            auto t = ParseLanguageTag(p + "-" + v.Subtag);
            EXPECT_TRUE(t->Valid) << (p + "-" + v.Subtag).toStdString() << ": " << t->Status.toStdString();
        }
    }
}

// Worker threads parse too (disc conversions); each thread gets the same answers.
TEST(BCP47Parser, ParallelParsesAgree)
{
    const QStringList tags = {"en-Latn-US", "sl-rozaj-biske-1994", "fr-1901", "zh-yue-HK", "en-u-ab-u-cd",
                              "x-a-b", "i-klingon", "en-999", "oc-grclass", "abcd"};
    // Computed on this thread before the workers start, as the reference for their answers.
    QStringList expected;
    for (const QString &t : tags)
        expected << run(t).text;
    // Sized in advance, with one list per thread, so the workers write without a lock and no
    // element moves.
    std::vector<QStringList> results(4);
    std::vector<std::thread> threads;
    // The number is captured by value because the loop goes on changing it while the threads run.
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([&, n] {
            // Only the first round is recorded; the other 199 keep the threads parsing at the same
            // time.
            for (int round = 0; round < 200; ++round)
                for (const QString &t : tags) {
                    auto p = ParseLanguageTag(t);
                    if (round == 0)
                        results[n] << (p->Valid ? ComposeLanguageTag(*p) : p->Status);
                }
        });
    // Joining must come before the results are read, and a thread destroyed while still joinable
    // would end the program.
    for (auto &t : threads)
        t.join();
    for (const QStringList &r : results)
        EXPECT_EQ(r, expected);
}
