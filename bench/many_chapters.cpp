// Files of many chapters, whose work has to grow with them and not with their square: the split
// of 2,500 and 20,000 chapters into parts of two (1,250 and 10,000 files in one folder, as
// `morvane -S x-chapters 2` writes them), beside mkvmerge reading the same file; and Matroska
// files of 120,000 and 200,000 chapters with two displays each (made by mkvmerge from chapters
// XML), read by the built-in reader in process and in a process of its own, beside the same
// chapters as XML through the XML route and beside mkvextract and `mkvmerge -J` on the same file.
//
// mkvmerge took 17 CPU-minutes to make the file of 200,000 chapters (8 for 120,000):
// MORVANE_BENCH_KEEP names a folder where the made files stay for the next run (made when missing).
#include "BenchChild.h"
#include "BenchSmoke.h"
#include "ManyChaptersFiles.h"
#include "editors/SplitChaptersInterface.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "sources/MatroskaReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/resource.h>

namespace {

QString g_dir;

QString XmlFile(int chapters, int displays) { return manychapters::XmlFile(g_dir, chapters, displays); }

QString MkvFile(int chapters) { return manychapters::MkvFile(g_dir, chapters); }

qint64 ChildrenCpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000LL
        + (qint64(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000LL;
}

// A tool's runs: their CPU time (user and system) as the time, their wall time as "wall_ms".
void MeasureTool(benchmark::State &state, const QString &program, const QStringList &args)
{
    double wallMs = 0;
    for (auto _ : state) {
        const qint64 cpu = ChildrenCpuNs();
        QElapsedTimer wall;
        wall.start();
        if (!manychapters::Run(program, args)) {
            state.SkipWithError("the tool failed");
            return;
        }
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(ChildrenCpuNs() - cpu) / 1e9);
    }
    state.counters["wall_ms"] = wallMs / double(state.iterations());
}

// ---- the split ----

// `morvane -S x-chapters 2 FILE` on `chapters` chapters: every part written beside the file
// (into a folder of its own each time, the parts of the last run removed untimed).
void BM_SplitIntoParts(benchmark::State &state)
{
    const int chapters = int(state.range(0));
    const QString source = XmlFile(chapters, 1);
    const QString folder = g_dir + QStringLiteral("/split%1").arg(chapters);
    int parts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder) || !QFile::copy(source, folder + "/c.xml")) {
            state.SkipWithError("cannot set up the folder");
            return;
        }
        state.ResumeTiming();
        std::unique_ptr<ISplitChapters> split = CreateSplitChapters();
        split->SetSave(true);
        split->SetXChaps(2);
        if (!split->SplitXmlFile(folder + "/c.xml", 0) || split->WrittenFiles().size() != chapters / 2) {
            state.SkipWithError(("split failed: " + split->ErrorText().toStdString()).c_str());
            return;
        }
        parts = split->PartCount();
    }
    QDir(folder).removeRecursively();
    state.counters["parts"] = parts;
}

// mkvmerge taking the same source file.
void BM_SplitSourceMkvmerge(benchmark::State &state)
{
    MeasureTool(state, "mkvmerge", {"-q", "-o", "/dev/null", "--chapters", XmlFile(int(state.range(0)), 1)});
}

// ---- a Matroska file of many chapters ----

// The chapters' count as the editor counts them; -1 with the reader's error.
int ReadMkv(const QString &file, QString &error)
{
    TMatroska_Parser p(file, TMkParserTasks{mptChaps});
    TMkChapters chapters;
    if (!p.GetChapters(chapters, false)) {
        error = p.ErrorText;
        return -1;
    }
    int editions = 0, count = 0;
    chapters.CountEditionsAndChapters(editions, count, true);
    return count;
}

void BM_MatroskaReader(benchmark::State &state)
{
    const int chapters = int(state.range(0));
    const QString file = MkvFile(chapters);
    for (auto _ : state) {
        QString error;
        if (ReadMkv(file, error) != chapters) {
            state.SkipWithError(("not read: " + error.toStdString()).c_str());
            return;
        }
    }
}

// The same in a process of its own, for its most memory ("peak_rss_mb").
void BM_MatroskaReaderInChild(benchmark::State &state)
{
    benchchild::Measure(state, "mkv", {MkvFile(int(state.range(0))), QString::number(state.range(0))});
}

// The same chapters as XML, through the chapters XML route.
void BM_ChaptersXmlRoute(benchmark::State &state)
{
    const int chapters = int(state.range(0));
    const QString xml = XmlFile(chapters, 2);
    for (auto _ : state) {
        TMkChapters tree;
        QString error;
        LoadChaptersXml(tree, error, xml, false);
        int editions = 0, count = 0;
        tree.CountEditionsAndChapters(editions, count, true);
        if (!error.isEmpty() || count != chapters) {
            state.SkipWithError(("not read: " + error.toStdString()).c_str());
            return;
        }
    }
}

void BM_Mkvextract(benchmark::State &state)
{
    MeasureTool(state, "mkvextract", {MkvFile(int(state.range(0))), "chapters", g_dir + "/extracted.xml"});
}

void BM_MkvmergeIdentify(benchmark::State &state)
{
    MeasureTool(state, "mkvmerge", {"-J", MkvFile(int(state.range(0)))});
}

void SplitRows(benchmark::internal::Benchmark *b)
{
    b->Arg(benchsmoke::Size(2500, 100))->Arg(benchsmoke::Size(20000, 200));
}

void MkvRows(benchmark::internal::Benchmark *b)
{
    b->Arg(benchsmoke::Size(120000, 1000))->Arg(benchsmoke::Size(200000, 2000));
}

} // namespace

BENCHMARK(BM_SplitIntoParts)->Apply(SplitRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitSourceMkvmerge)->Apply(SplitRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatroskaReader)->Apply(MkvRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatroskaReaderInChild)->Apply(MkvRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaptersXmlRoute)->Apply(MkvRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mkvextract)->Apply(MkvRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MkvmergeIdentify)->Apply(MkvRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchchild::Register("mkv", [](const QStringList &args, benchchild::TTimer &) {
        QString error;
        return args.size() == 2 && ReadMkv(args[0], error) == args[1].toInt();
    });
    if (int rc = 0; benchchild::IsChild(argc, argv, &rc))
        return rc;
    for (const char *tool : {"mkvmerge", "mkvextract"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::fprintf(stderr, "needs mkvmerge and mkvextract\n");
            return 1;
        }
    }
    QTemporaryDir temporary(QDir::tempPath() + "/morvane_bench_many_XXXXXX");
    g_dir = qEnvironmentVariable("MORVANE_BENCH_KEEP");
    if (g_dir.isEmpty() || benchsmoke::On())
        g_dir = temporary.path();
    if (!temporary.isValid() || !QDir().mkpath(g_dir))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
