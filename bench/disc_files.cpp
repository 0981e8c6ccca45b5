// The disc-files panel's scan of a Blu-ray folder with hundreds of playlists: parsing every
// playlist, the clip rule and the filtered list the panel shows.
#include "common/MplsBuilder.h"
#include "sources/DiscFiles.h"
#include "sources/LoadSystem.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A disc of `count` playlists, each of two to four clips with a mark every five minutes.
void WriteDisc(const QString &root, int count)
{
    using namespace mplsbuild;
    QMap<int, Playlist> disc;
    for (int i = 0; i < count; ++i) {
        Playlist p;
        for (int c = 0; c < 2 + i % 3; ++c)
            p.items.append(simpleItem(QStringLiteral("%1").arg(c + 1, 5, 10, QLatin1Char('0')), 600 + i % 50 * 12));
        p.marks = marksAtItemStarts(p.items);
        p.marks.append({1, 0, 27000000 + 300 * 45000});
        disc[i + 1] = p;
    }
    writeDisc(root, disc);
}

void BM_ScanBlurayFolder(benchmark::State &state)
{
    QTemporaryDir dir;
    WriteDisc(dir.path(), int(state.range(0)));
    TLoadSystem loader;
    for (auto _ : state) {
        // What a dropped disc folder costs: the folder scan, every playlist parsed, the list.
        loader.ScanDiscFolder(dir.path());
        TDisc_Files files;
        files.IgnoreFirstM2ts = true;
        files.ScanBluray(loader.Files);
        files.BuildBlurayList();
        if (files.BlurayCounts.Total != state.range(0))
            state.SkipWithError("playlists missing");
        benchmark::DoNotOptimize(files.BlurayRows.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanBlurayFolder)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
