// The multiple chapters tool inserting 10,000 chapters at once into an OGG/OGM, a multiAVCHD
// (thumbnails in the middle of each span) and a Matroska tab (offscreen, the tree painted
// afterwards). Goal: each well under a second, so the tool answers without delay.
#include "editors/AvchdEditor.h"
#include "editors/OggEditor.h"
#include "editors/ui/MatroskaEditor.h"
#include "editors/ui/MatroskaTreeView.h"
#include "model/MatroskaChapters.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/Controls.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {
constexpr int Count = 10000;
constexpr qint64 Second = 1000000000LL;

void BM_OggInsert10000(benchmark::State &state)
{
    TOGGSettings settings;
    for (auto _ : state) {
        state.PauseTiming();
        TOGG ogg(settings);
        ogg.Chapters().AddTab(true);
        state.ResumeTiming();
        ogg.InsertMultiChapters(Count, 30 * Second, 0, true, false, false, true, false, false, itLast);
        benchmark::DoNotOptimize(ogg.Chapters().Current()->Chapters.Count());
    }
}
BENCHMARK(BM_OggInsert10000)->Unit(benchmark::kMillisecond);

// Into the middle of 1,000 chapters, moving the later ones.
void BM_AvchdInsert10000Middle(benchmark::State &state)
{
    TAVCHDSettings settings;
    settings.autoThumbnail = true;
    settings.ThumbnailMode = tmTimeMiddle;
    for (auto _ : state) {
        state.PauseTiming();
        TAVCHD avchd(settings);
        avchd.Chapters().AddTab(true);
        avchd.InsertMultiChapters(1000, 60 * Second, 0, true, false, false, true, false, false, itLast);
        avchd.Chapters().FocusChanged(avchd.Chapters().TabIndex, 500);
        state.ResumeTiming();
        avchd.InsertMultiChapters(Count, 30 * Second, 0, true, false, false, true, false, false, itAfter);
        benchmark::DoNotOptimize(avchd.Chapters().Current()->Chapters.Count());
    }
}
BENCHMARK(BM_AvchdInsert10000Middle)->Unit(benchmark::kMillisecond);

// A new edition in a tab shown in a tree, which is painted once the chapters are in.
void BM_MatroskaInsert10000(benchmark::State &state)
{
    QWidget host;
    host.resize(1000, 800);
    auto *pages = new TPageControl(&host);
    pages->setGeometry(0, 0, 1000, 800);
    TMatroskaEditorWidgets w;
    w.Pages = pages;
    ActiveEditor = mvMatroska;
    TMatroska editor(w);
    host.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        editor.AddMatroskaTab(std::make_unique<TMkChapters>(), QString());
        state.ResumeTiming();
        editor.InsertMultiChapters(Count, 30 * Second, 5000 * 30 * Second, true, false, true, true, false, false, itLast);
        editor.CurrentTab()->Tree->viewport()->repaint();
        state.PauseTiming();
        editor.CloseMatroskaTabs(true, true);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MatroskaInsert10000)->Unit(benchmark::kMillisecond);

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
