// Filling an OGG tab's list and model from a loaded 10,000-chapter list, editing and saving it.
#include "editors/FlatChapterModels.h"
#include "editors/FlatChapters.h"
#include "editors/OggEditor.h"
#include "model/SimpleChapters.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// Builds the input the OGG benchmarks share. The step of 4.321987654 s is no whole number of
// milliseconds, so times carry a remainder below the millisecond: chapter 1 starts at
// 4,321,987,654 ns, and the last of 10,000 (i = 9,999) at about 43,215.55 s, just past twelve
// hours. The names hold letters outside ASCII, which take two bytes each in UTF-8.
TSimpleChaps Loaded(int count)
{
    TSimpleChaps list;
    list.Format = cfMatroskaChapters_xml;
    for (int i = 0; i < count; ++i) {
        TChapterData *c = list.AddChapter();
        c->StartNs = qint64(i) * 4'321'987'654LL;
        c->Name1 = QString::fromUtf8("Kapitel Größe %1").arg(i + 1);
        c->Name2 = QStringLiteral("second");
    }
    return list;
}

void BM_FillModel10k(benchmark::State &state)
{
    const TSimpleChaps loaded = Loaded(10'000);
    for (auto _ : state) {
        // Made anew in each pass so that the append starts from an empty list; making and
        // destroying both is part of the measured time. The model is built on the list and so must
        // be declared after it, to be destroyed first.
        TOGGChapList list;
        TOGGChapModel model(list);
        benchmark::DoNotOptimize(model.AppendSimpleChaps(loaded));
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_FillModel10k)->Unit(benchmark::kMillisecond);

void BM_FillAndSaveOgg10k(benchmark::State &state)
{
    const TSimpleChaps loaded = Loaded(10'000);
    QTemporaryDir dir;
    const QString file = dir.filePath("chapters.txt");
    for (auto _ : state) {
        TOGGChapList list;
        TOGGChapModel model(list);
        model.AppendSimpleChaps(loaded);
        // The writer returns an error text, empty on success. Each pass writes to the same path.
        if (!WriteOGGChapters(file, list, true).isEmpty())
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_FillAndSaveOgg10k)->Unit(benchmark::kMillisecond);

void BM_SaveAvchd10k(benchmark::State &state)
{
    TAVCHDChapList list;
    // Filled once outside the loop, so only the writing is timed. Rows differ in Name1 alone.
    for (int i = 0; i < 10'000; ++i) {
        TAVCHDChapData r;
        r.TimeText = QStringLiteral("01:02:03.456");
        r.Name1 = QStringLiteral("Chapter %1").arg(i + 1);
        r.Name2 = QStringLiteral("two");
        r.ThumbnailText = QStringLiteral("01:02:04.456");
        list.Append(r);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("chapters.txt");
    for (auto _ : state)
        if (!WriteAVCHDChapters(file, list).isEmpty())
            state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_SaveAvchd10k)->Unit(benchmark::kMillisecond);

// The editor's whole road on a 10,000-chapter list: a new tab filled from the loaded list,
// chapters inserted, renamed and deleted in the middle, and the tab written.
void BM_EditorFillEditSave10k(benchmark::State &state)
{
    const TSimpleChaps loaded = Loaded(10'000);
    QTemporaryDir dir;
    const QString file = dir.filePath("chapters.txt");
    TOGGSettings settings;
    for (auto _ : state) {
        // A new editor per pass keeps the edits of one pass out of the next; only the settings are
        // shared.
        TOGG editor(settings);
        TOGGChapters &core = editor.Chapters();
        core.FillFromSimpleChaps(loaded, false, -1);
        // Must come before the edits: they are given no row, so the position is set here, halfway
        // down the list.
        core.FocusChanged(core.TabIndex, 5'000);
        core.InsertChapter(itAfter);
        editor.ChapterNameChange(QStringLiteral("renamed"));
        editor.ChapterTimeChange(QStringLiteral("05:00:00.123"));
        core.DeleteChapter();
        if (!WriteOGGChapters(file, core.Current()->Chapters, false).isEmpty())
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_EditorFillEditSave10k)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main without a QCoreApplication, so nothing timed here may depend on one.
BENCHMARK_MAIN();
