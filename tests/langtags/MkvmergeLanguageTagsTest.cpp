// Our validity verdicts against mkvmerge's own tag parser for a few hundred tags. mkvmerge
// checks "--language TID:TAG" while it reads its command line and stops at the first bad
// tag, naming it; so each run settles every tag before the bad one, and a chunk of tags needs
// one run per invalid tag plus one. Chunks run side by side.
#include "langtags/LanguageTags.h"

#include "base/RegEx.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <future>
#include <map>
#include <set>

namespace {

QStringList sampleTags()
{
    QStringList tags = {
        // Cases of the parser's edge lists.
        "en-Latn-US", "EN-latn-us", "eng-US", "ger", "scr", "zh-yue-HK", "zh-yue-yue", "sgn-ads", "zh-ads",
        "en-840", "en-999", "en-UU", "abcd", "abcdefgh", "abcdefghi", "en-", "en--US", "de-CH-1901",
        "de-1996", "sl-rozaj-biske", "sl-ROZAJ-BISKE", "ja-Latn-hepburn", "en-t-abc-u-co-phonebk",
        "en-u-co-phonebk-t-abc", "en-u-ab-u-cd", "en-a-bcd", "en-1-abc", "x-Priv-ABC", "en-x-Twain",
        "i-klingon", "en-GB-oed", "zh-min-nan", "art-lojban", "cel-gaulish", "i-default",
        // Further structure and code cases.
        "qaa", "qaa-US", "und", "mul", "zxx", "es-419", "pt-BR", "zh-Hant-TW", "sr-Latn-RS", "en-Zzzz",
        "en-Abcd", "en-XK", "de-CH", "de-DEU", "en-US-x-a-b", "x-a", "en-x-abcdefghi", "en-u", "en-u-a",
        "en-t-0abc", "en-u-co-phonebk-x-twain", "1-en", "e", "en-US-US", "en-Latn-Latn", "en-fonipa",
        "en-fonipa-fonxsamp", "fr-1606nict", "frm-1606nict", "hy-arevela", "sgn-BE-FR", "no-bok",
        "ar-aao", "zh-cmn-Hans-CN", "ms-zsm", "sw-swc", "kok-knn", "lv-ltg", "uz-uzs", "en-GB-oxendict",
        // Where the two parsers part (see the exception list).
        "fr-1901", "ja-hepburn", "sl-1994", "de-1901-1901", "in", "iw", "mo", "qab", "qtz-DE", "en-Qaab",
        "en-000", "en-gb-oed", "I-KLINGON", "SGN-BE-FR", "qtz", "qaa-Qabx", "en-Qabx", "sl-rozaj-ROZAJ", "jw", "ji"};

    const auto &langs = LanguageTable();
    const auto &regions = RegionTable();
    const auto &scripts = ScriptTable();
    const auto &variants = VariantTable();
    const auto &extlangs = ExtLangTable();
    auto codeOf = [](const TLanguage &l) { return l.Code3.isEmpty() ? l.Subtag : l.Code3; };

    // Languages spread over the table (prime stride), partly with a region.
    for (int i = 0; i < 60; ++i) {
        const TLanguage &l = langs[(size_t(i) * 137 + 40) % langs.size()];
        tags << codeOf(l);
        if (i % 3 == 0)
            tags << LanguageRecordTag(&l) + "-" + RegionRecordTag(&regions[(size_t(i) * 29) % regions.size()]);
    }
    for (size_t i = 0; i < scripts.size(); i += 9)
        tags << "en-" + scripts[i].Code;
    for (size_t i = 0; i < regions.size(); i += 11)
        tags << "fr-" + RegionRecordTag(&regions[i]);
    for (size_t i = 0; i < variants.size(); i += 4) {
        const TVariant &v = variants[i];
        tags << (v.Prefixes.isEmpty() ? QStringLiteral("en") : v.Prefixes.section(',', 0, 0)) + "-" + v.Subtag;
    }
    for (size_t i = 0; i < extlangs.size(); i += 13)
        tags << extlangs[i].Prefix + "-" + extlangs[i].Subtag;
    tags.removeDuplicates();
    return tags;
}

// One run over the tags from `first`; answers the index of the tag mkvmerge refused, or -1 when
// it took them all. Any other outcome is a test failure (index -2).
int runChunk(const QString &mkvmerge, const QString &srt, const QStringList &tags, int first, int end,
             QString *failure)
{
    QStringList args{"--ui-language", "en_US", "-o", "/dev/null"};
    for (int i = first; i < end; ++i)
        args << "--language" << QString::number(i) + ":" + tags[i];
    args << srt;
    QByteArray out;
    const int rc = testsupport::runTool(mkvmerge, args, &out);
    const QString text = QString::fromUtf8(out);
    if (!text.contains("Error:"))
        return rc == 0 || rc == 1 ? -1 : (*failure = text, -2);
    const QString id = TRegEx::firstGroup("in '--language (\\d+):", text);
    bool ok = false;
    const int index = id.toInt(&ok);
    if (!ok || index < first || index >= end) {
        *failure = text;
        return -2;
    }
    return index;
}

} // namespace

TEST(MkvmergeLanguageTags, VerdictsAgree)
{
    REQUIRE_TOOL("mkvmerge");
    const QString mkvmerge = testsupport::findTool("mkvmerge");
    const QString dir = testsupport::makeTempDir("mkvmerge-tags");
    const QString srt = dir + "/one.srt";
    ASSERT_TRUE(testsupport::writeFile(srt, "1\n00:00:00,000 --> 00:00:01,000\nhi\n\n"));

    const QStringList tags = sampleTags();
    ASSERT_GT(tags.size(), 200);

    // mkvmerge's verdicts: chunks of tags, each chunk re-run after every refused tag.
    const int chunks = 6;
    std::vector<bool> mkvValid(tags.size(), true);
    std::vector<int> starts, ends;
    for (int c = 0; c < chunks; ++c) {
        starts.push_back(int(tags.size()) * c / chunks);
        ends.push_back(int(tags.size()) * (c + 1) / chunks);
    }
    std::vector<int> next = starts;
    for (;;) {
        std::vector<std::future<std::pair<int, QString>>> runs(chunks);
        bool any = false;
        for (int c = 0; c < chunks; ++c) {
            if (next[c] >= ends[c])
                continue;
            any = true;
            runs[c] = std::async(std::launch::async, [&, c] {
                QString failure;
                const int r = runChunk(mkvmerge, srt, tags, next[c], ends[c], &failure);
                return std::make_pair(r, failure);
            });
        }
        if (!any)
            break;
        for (int c = 0; c < chunks; ++c) {
            if (!runs[c].valid())
                continue;
            const auto [refused, failure] = runs[c].get();
            ASSERT_NE(refused, -2) << failure.toStdString();
            if (refused == -1) {
                next[c] = ends[c];
            } else {
                mkvValid[refused] = false;
                next[c] = refused + 1;
            }
        }
    }

    // Known differences, each for a reason on our side or on mkvmerge's:
    // - variant prefixes: mkvmerge does not check them (fr-1901, ja-hepburn, sl-1994 pass there);
    // - it refuses a repeated variant; it takes at most one extended language by its expression
    //   (zh-yue-yue: both refuse, we with the prefix message);
    // - it refuses the deprecated two-letter codes in, ji, jw and mo (not iw), which we keep as rows;
    // - it takes the whole private-use ranges (qab..qtz, Qaab..Qabw) and "000", which we do not;
    // - it compares grandfathered tags without regard to case (en-gb-oed);
    // - its registry is another release than ours (mkvmerge 74 lacks ltg2007), so a few codes
    //   differ; another mkvmerge version may add entries here.
    const std::set<QString> knownDifferences = {
        "fr-1901", "ja-hepburn", "sl-1994", "fr-1606nict",   // variant prefixes
        "de-1901-1901", "sl-rozaj-ROZAJ",                    // repeated variant
        "in", "mo", "jw", "ji",                              // deprecated two-letter rows
        "qab", "qtz", "qtz-DE", "en-Qaab", "en-000",         // private-use ranges, placeholder number
        "en-gb-oed", "I-KLINGON", "SGN-BE-FR",               // grandfathered case
        "ltg-ltg2007",                                       // registry release (added 2022-06)
    };
    int mkvRefused = 0;
    QStringList unexpected;
    for (int i = 0; i < tags.size(); ++i) {
        const bool ours = ParseLanguageTag(tags[i])->Valid;
        mkvRefused += mkvValid[i] ? 0 : 1;
        const bool known = knownDifferences.count(tags[i]) > 0;
        // zh-yue-yue is refused by both and listed only for its different reason.
        if (tags[i] == "zh-yue-yue")
            EXPECT_FALSE(ours || mkvValid[i]);
        else if ((ours != mkvValid[i]) != known)
            unexpected << QStringLiteral("%1: ours %2, mkvmerge %3%4")
                              .arg(tags[i], ours ? "valid" : "invalid", mkvValid[i] ? "valid" : "invalid",
                                   known ? " (listed as a difference)" : "");
    }
    EXPECT_GT(mkvRefused, 20); // the sample holds both kinds
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join("\n").toStdString();

    // What a written file may hold follows mkvmerge's rules: only the registry's release and
    // iw (deprecated, which mkvmerge still takes) part them.
    const std::set<QString> muxerDifferences = {"iw", "ltg-ltg2007"};
    QStringList muxerUnexpected;
    for (int i = 0; i < tags.size(); ++i) {
        const bool ours = MuxerTakesLanguageTag(tags[i]);
        if ((ours != mkvValid[i]) != (muxerDifferences.count(tags[i]) > 0))
            muxerUnexpected << QStringLiteral("%1: ours %2, mkvmerge %3")
                                   .arg(tags[i], ours ? "taken" : "refused", mkvValid[i] ? "valid" : "invalid");
    }
    EXPECT_TRUE(muxerUnexpected.isEmpty()) << muxerUnexpected.join("\n").toStdString();
}
