// Parsing and composing language tags: a list of 10,000 tags of the kinds met in chapter
// files and settings (plain codes, legacy three-letter codes, regions, scripts, variants with
// prefix checks, extensions, private use, grandfathered and broken tags).
#include "BenchSmoke.h"
#include "BenchChild.h"
#include "langtags/LanguageTags.h"
#include "langtags/LegacyLanguages.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

QStringList sampleTags()
{
    const QStringList base = {
        "en", "de", "ger", "eng-US", "fr-CA", "es-419", "pt-BR", "zh-Hant-TW", "zh-yue-HK", "sr-Latn-RS",
        "de-CH-1901", "sl-rozaj-biske-1994", "ja-Latn-hepburn", "en-u-co-phonebk-t-abc", "x-private",
        "i-klingon", "zh-min-nan", "und", "qaa", "xyz", "en-UU", "abcd", "en--US", "fr-1901", "sgn-ads",
        "nb-NO", "hy-arevela", "ast", "oc-aranes-grclass", "en-GB-oed"};
    QStringList tags;
    tags.reserve(10000);
    const auto &langs = LanguageTable();
    for (int i = 0; tags.size() < 10000; ++i) {
        tags << base[i % base.size()];
        // Rows spread over the whole table, so lookups do not stay in one hash bucket.
        const TLanguage &l = langs[(i * 7919) % langs.size()];
        tags << (l.Code3.isEmpty() ? l.Subtag : l.Code3) + QStringLiteral("-DE");
    }
    tags.resize(10000);
    return tags;
}

void BM_ParseLanguageTags10000(benchmark::State &state)
{
    const QStringList tags = sampleTags();
    LanguageTable(); // tables are read on first use, not in the loop
    for (auto _ : state) {
        int valid = 0;
        for (const QString &t : tags)
            valid += ParseLanguageTag(t)->Valid ? 1 : 0;
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * tags.size());
}
BENCHMARK(BM_ParseLanguageTags10000)->Unit(benchmark::kMillisecond);

void BM_ParseAndCompose10000(benchmark::State &state)
{
    const QStringList tags = sampleTags();
    LanguageTable();
    for (auto _ : state) {
        qsizetype chars = 0;
        for (const QString &t : tags) {
            auto tag = ParseLanguageTag(t);
            if (tag->Valid)
                chars += ComposeLanguageTag(*tag).size();
        }
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_ParseAndCompose10000)->Unit(benchmark::kMillisecond);

void BM_FindLanguageRecord(benchmark::State &state)
{
    LanguageTable();
    const QString code = QStringLiteral("ZZJ");
    for (auto _ : state)
        benchmark::DoNotOptimize(FindLanguageRecord(code));
}
BENCHMARK(BM_FindLanguageRecord);

// The first use in a new process, which makes the tables: the tables alone, and the first
// conversion of a legacy code as a chapter or tag load makes it.
void BM_FirstUseOfTables(benchmark::State &state)
{
    benchchild::Measure(state, "tables", {});
}
BENCHMARK(BM_FirstUseOfTables)->UseManualTime()->Iterations(benchsmoke::Iterations(20))->Unit(benchmark::kMillisecond);

void BM_FirstLegacyConversion(benchmark::State &state)
{
    benchchild::Measure(state, "legacy", {});
}
BENCHMARK(BM_FirstLegacyConversion)->UseManualTime()->Iterations(benchsmoke::Iterations(20))->Unit(benchmark::kMillisecond);

// The floor of both: a call that does nothing, timed the same way in a new process.
void BM_EmptyCallInNewProcess(benchmark::State &state)
{
    benchchild::Measure(state, "nothing", {});
}
BENCHMARK(BM_EmptyCallInNewProcess)->UseManualTime()->Iterations(benchsmoke::Iterations(20))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchchild::Register("tables", [](const QStringList &, benchchild::TTimer &) { return !LanguageTable().empty(); });
    benchchild::Register("nothing", [](const QStringList &, benchchild::TTimer &) { return true; });
    benchchild::Register("legacy", [](const QStringList &, benchchild::TTimer &) { return LanguageToBCP47(QStringLiteral("ger")) == "de"; });
    int rc = 0;
    if (benchchild::IsChild(argc, argv, &rc))
        return rc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
