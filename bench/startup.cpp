// Start-up to the first shown main window, offscreen: the window builder with every feature
// still a stand-in, the layout of all pages, the first show and its pending events.
#include "shell/FeatureServices.h"
#include "shell/Startup.h"
#include "shell/mV_class.h"
#include "shell/ui/mrv.h"

#include <QApplication>
#include <QTemporaryDir>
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
