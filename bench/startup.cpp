// Start-up to the first shown main window, offscreen: the window builder with every feature
// still a stand-in, the layout of all pages, the first show and its pending events.
#include "BenchSmoke.h"
#include "BenchChild.h"
#include "langtags/LanguageTablesPreload.h"
#include "langtags/LegacyLanguages.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

static void BM_StartupToFirstShownWindow(benchmark::State &state)
{
    QTemporaryDir folder; // a fresh folder per run
    if (!folder.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        BaseObject = TMorvane::Create(folder.path());
        auto *window = new TFrm_mrv;
        window->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window->isVisible());
        state.PauseTiming();
        delete window;
        FinalizeUnits();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFirstShownWindow)->Unit(benchmark::kMillisecond);

// In a new process: the first shown window with and without the language tables being read on
// a worker meanwhile (argument 1 or 0), and the first language conversion a quarter second
// after it.
bool FirstWindow(bool preload, benchchild::TTimer *untilWindow, benchchild::TTimer &timer)
{
    static QTemporaryDir folder; // a fresh folder per run, removed at exit
    if (!folder.isValid())
        return false;
    BaseObject = TMorvane::Create(folder.path());
    auto *window = new TFrm_mrv;
    window->show();
    if (preload) // where the program starts it: the window built, its first events pending
        PreloadLanguageTables();
    QApplication::processEvents();
    if (untilWindow)
        return window->isVisible();
    // No one acts within a quarter second of the window appearing.
    QEventLoop wait;
    QTimer::singleShot(250, &wait, &QEventLoop::quit);
    wait.exec();
    timer.restart();
    return LanguageToBCP47(QStringLiteral("ger")) == QLatin1String("de");
}

void BM_FirstShownWindowInNewProcess(benchmark::State &state)
{
    benchchild::Measure(state, "window", {QString::number(state.range(0))});
}
BENCHMARK(BM_FirstShownWindowInNewProcess)->Arg(0)->Arg(1)->UseManualTime()->Iterations(benchsmoke::Iterations(10))->Unit(benchmark::kMillisecond);

void BM_FirstLanguageUseAfterStartup(benchmark::State &state)
{
    benchchild::Measure(state, "language", {QString::number(state.range(0))});
}
BENCHMARK(BM_FirstLanguageUseAfterStartup)->Arg(0)->Arg(1)->UseManualTime()->Iterations(benchsmoke::Iterations(10))->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchchild::Register("window", [](const QStringList &args, benchchild::TTimer &timer) {
        return FirstWindow(args.value(0) == QLatin1String("1"), &timer, timer);
    });
    benchchild::Register("language", [](const QStringList &args, benchchild::TTimer &timer) {
        return FirstWindow(args.value(0) == QLatin1String("1"), nullptr, timer);
    });
    int rc = 0;
    if (benchchild::IsChild(argc, argv, &rc))
        return rc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
