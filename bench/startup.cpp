// Start-up to the first shown main window, offscreen: the window builder with every feature
// still a stand-in, the layout of all pages, the first show and its pending events.
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>

static void BM_StartupToFirstShownWindow(benchmark::State &state)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/morvane-bench-startup");
    QDir().mkpath(folder);
    for (auto _ : state) {
        BaseObject = TMorvane::Create(folder);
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
