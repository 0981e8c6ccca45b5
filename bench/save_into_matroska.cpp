// Saving the chapters of a tab into a Matroska file of 100,000 chapters (made by mkvmerge from
// chapters XML), in the parts the save is made of: what the window's thread does at the key (the
// copy the run writes from), what the run does before mkvpropedit starts (the copy's check for
// values the muxer refuses and its fingerprint, the look at the chapters the file holds, the
// hand-over file written from the copy, the copy let go), and the whole save with mkvpropedit,
// whose row gives the program's own CPU time ("own_cpu_ms") beside the tool's ("tool_cpu_ms").
//
// mkvmerge takes some minutes to make the file: MORVANE_BENCH_KEEP names a folder where it stays
// for the next run (made when missing).
#include "BenchSmoke.h"
#include "ManyChaptersFiles.h"
#include "editors/MatroskaSaveRules.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sys/resource.h>

namespace {

QString g_dir;

// The Matroska file of `chapters` chapters, made once (kept in MORVANE_BENCH_KEEP).
QString MkvFile(int chapters)
{
    static std::map<int, QString> made;
    QString &path = made[chapters];
    if (!path.isEmpty())
        return path;
    const QString name = g_dir + QStringLiteral("/save%1.mkv").arg(chapters);
    if (QFile::exists(name))
        return path = name;
    const QString xml = g_dir + QStringLiteral("/save%1.xml").arg(chapters);
    QFile f(xml);
    if (!f.open(QIODevice::WriteOnly) || f.write(manychapters::ChaptersXml(chapters, 1)) <= 0 || !f.flush())
        return {};
    f.close();
    // A track beside the chapters: mkvpropedit refuses a file without track headers.
    const QString srt = g_dir + QStringLiteral("/save.srt");
    QFile track(srt);
    if (!track.open(QIODevice::WriteOnly) || track.write("1\n00:00:00,000 --> 00:00:01,000\nText\n\n") <= 0)
        return {};
    track.close();
    std::fprintf(stderr, "making %s with mkvmerge ...\n", qPrintable(name));
    if (manychapters::Run("mkvmerge", {"-q", "-o", name + ".part", "--chapters", xml, srt}) && QFile::rename(name + ".part", name))
        path = name;
    QFile::remove(xml);
    QFile::remove(srt);
    return path;
}

// The tab's tree: the file's chapters as the editor reads them.
std::unique_ptr<TMkChapters> TabTree(const QString &file, benchmark::State &state)
{
    auto chapters = std::make_unique<TMkChapters>();
    TMatroska_Parser p(file, TMkParserTasks{mptChaps});
    if (!p.GetChapters(*chapters, false)) {
        state.SkipWithError(("not read: " + p.ErrorText.toStdString()).c_str());
        return nullptr;
    }
    return chapters;
}

qint64 CpuNs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000LL
        + (qint64(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000LL;
}

// What the window's thread does at the key: hands the run its copy.
std::unique_ptr<TMkChapters> AtTheKey(const TMkChapters &tab) { return tab.CopyForWriting(); }

// What the run does before the tool: the copy checked and its fingerprint taken (what the tab is
// marked saved as), the file's chapters looked at, the hand-over written from the copy, which then
// goes. The hand-over's path; empty with the runner's error.
QString BeforeTheTool(TMTX &runner, const QString &file, std::unique_ptr<TMkChapters> copy)
{
    if (!UnwritableChapterValue(*copy).isEmpty() || ChaptersFingerprint(*copy).isEmpty()) {
        runner.ErrorText = QStringLiteral("the muxer would refuse the chapters");
        return {};
    }
    QString dropped;
    if (!UnreadableMatroskaChapters(file, &dropped).isEmpty() || !dropped.isEmpty()) {
        runner.ErrorText = QStringLiteral("the file's chapters were not read whole");
        return {};
    }
    const QString xml = runner.WriteHandOver(file, QStringLiteral("chapters.xml"), QString(),
                                             [&](const QString &path, QString &failure) {
                                                 SaveChaptersXml(*copy, failure, path, false);
                                             });
    copy.reset();
    return xml;
}

void BM_AtTheKey(benchmark::State &state)
{
    const std::unique_ptr<TMkChapters> tab = TabTree(MkvFile(int(state.range(0))), state);
    if (!tab)
        return;
    for (auto _ : state) {
        std::unique_ptr<TMkChapters> copy = AtTheKey(*tab);
        if (!copy || copy->Count() != 1) {
            state.SkipWithError("no copy");
            return;
        }
        state.PauseTiming();
        copy.reset(); // on the run's thread
        state.ResumeTiming();
    }
}

// Parts of the run's work: the check for values the muxer refuses, the fingerprint.
void BM_UnwritableCheck(benchmark::State &state)
{
    const std::unique_ptr<TMkChapters> tab = TabTree(MkvFile(int(state.range(0))), state);
    if (!tab)
        return;
    for (auto _ : state)
        if (!UnwritableChapterValue(*tab).isEmpty()) {
            state.SkipWithError("refused");
            return;
        }
}

void BM_Fingerprint(benchmark::State &state)
{
    const std::unique_ptr<TMkChapters> tab = TabTree(MkvFile(int(state.range(0))), state);
    if (!tab)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(ChaptersFingerprint(*tab));
}

// A tree copied the way a paste or a duplicate copies it (new UIDs), beside the copy at the key.
void BM_Clone(benchmark::State &state)
{
    const std::unique_ptr<TMkChapters> tab = TabTree(MkvFile(int(state.range(0))), state);
    if (!tab)
        return;
    for (auto _ : state) {
        std::unique_ptr<TMkChapters> copy = tab->Clone();
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}

// The tree's text as one string (SaveChaptersXmlText), as the window's thread made the hand-over
// before the run got a copy of its own.
void BM_TextOfTheTree(benchmark::State &state)
{
    const std::unique_ptr<TMkChapters> tab = TabTree(MkvFile(int(state.range(0))), state);
    if (!tab)
        return;
    for (auto _ : state) {
        QString text;
        if (!SaveChaptersXmlText(*tab, text)) {
            state.SkipWithError(text.toStdString().c_str());
            return;
        }
    }
}

void BM_BeforeTheTool(benchmark::State &state)
{
    const QString file = MkvFile(int(state.range(0)));
    const std::unique_ptr<TMkChapters> tab = TabTree(file, state);
    if (!tab)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMkChapters> copy = AtTheKey(*tab);
        TMTX runner;
        state.ResumeTiming();
        if (BeforeTheTool(runner, file, std::move(copy)).isEmpty()) {
            state.SkipWithError(runner.ErrorText.toStdString().c_str());
            return;
        }
    }
}

// The whole save, mkvpropedit included (a copy of the file is written each time); the time is the
// wall time.
void BM_SaveWithMkvpropedit(benchmark::State &state)
{
    const QString source = MkvFile(int(state.range(0)));
    const QString file = g_dir + QStringLiteral("/saved.mkv");
    const std::unique_ptr<TMkChapters> tab = TabTree(source, state);
    if (!tab)
        return;
    double ownMs = 0, toolMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(file);
        if (!QFile::copy(source, file)) {
            state.SkipWithError("cannot copy the file");
            return;
        }
        state.ResumeTiming();
        const qint64 own = CpuNs(RUSAGE_SELF), tool = CpuNs(RUSAGE_CHILDREN);
        TMTX runner;
        const QString xml = BeforeTheTool(runner, file, AtTheKey(*tab));
        if (xml.isEmpty() || !runner.SaveChapsTags(file, xml, QString())) {
            state.SkipWithError(runner.ErrorText.toStdString().c_str());
            return;
        }
        ownMs += double(CpuNs(RUSAGE_SELF) - own) / 1e6;
        toolMs += double(CpuNs(RUSAGE_CHILDREN) - tool) / 1e6;
    }
    QFile::remove(file);
    state.counters["own_cpu_ms"] = ownMs / double(state.iterations());
    state.counters["tool_cpu_ms"] = toolMs / double(state.iterations());
}

void Rows(benchmark::internal::Benchmark *b) { b->Arg(benchsmoke::Size(100000, 1000)); }

} // namespace

BENCHMARK(BM_AtTheKey)->Apply(Rows)->Iterations(benchsmoke::Iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnwritableCheck)->Apply(Rows)->Iterations(benchsmoke::Iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fingerprint)->Apply(Rows)->Iterations(benchsmoke::Iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clone)->Apply(Rows)->Iterations(benchsmoke::Iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOfTheTree)->Apply(Rows)->Iterations(benchsmoke::Iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeforeTheTool)->Apply(Rows)->Iterations(benchsmoke::Iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithMkvpropedit)->Apply(Rows)->Iterations(benchsmoke::Iterations(3))->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const char *tool : {"mkvmerge", "mkvpropedit"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::fprintf(stderr, "needs mkvmerge and mkvpropedit\n");
            return 1;
        }
    }
    QTemporaryDir temporary(QDir::tempPath() + "/morvane_bench_save_XXXXXX");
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
