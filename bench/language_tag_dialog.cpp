// Opening the language-tag dialog, offscreen: the first opening makes it (seven lists, the
// language list sorted and measured) and shows it on a tag; later openings show the kept
// dialog on another tag. Goal: under 100 ms for an opening.
#include "langtags/LanguageLists.h"
#include "langtags/ui/LanguageTagDialog.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

void defaults(bool allLanguages)
{
    LangIETFFavs() = {QStringLiteral("en"), QStringLiteral("de")};
    SetLanguageFavorites(QStringLiteral("en,de,fr,it,es,zh"));
    SetRegionFavorites(QStringLiteral("us,de"));
    SetUseISO639_3and5(allLanguages);
}

void showOn(TFormBCP47 &dialog, const QString &tag)
{
    dialog.SetFreeInput(tag);
    dialog.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(dialog.CurrentTag());
}

// range(0): 1 with every ISO 639-3/-5 language in the list (about 8,000), 0 with ISO 639-2 only.
void BM_FirstOpening(benchmark::State &state)
{
    TmV_BCP47 owner;
    defaults(state.range(0) != 0);
    for (auto _ : state) {
        auto dialog = std::make_unique<TFormBCP47>();
        showOn(*dialog, QStringLiteral("de-CH"));
        state.PauseTiming();
        dialog.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstOpening)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The language list alone (captions, sort, favourites), the dialog's largest part.
void BM_LanguageList(benchmark::State &state)
{
    TmV_BCP47 owner;
    defaults(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildLanguageTagDialogList(dlLanguage).size());
}
BENCHMARK(BM_LanguageList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LaterOpening(benchmark::State &state)
{
    TmV_BCP47 owner;
    defaults(state.range(0) != 0);
    TFormBCP47 dialog;
    const QString tags[] = {QStringLiteral("ase"), QStringLiteral("sl-rozaj-biske-x-abc"), QStringLiteral("en-u-co-phonebk")};
    size_t i = 0;
    for (auto _ : state) {
        showOn(dialog, tags[i++ % 3]);
        state.PauseTiming();
        dialog.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaterOpening)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
