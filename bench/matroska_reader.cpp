// Chapters and tags of a ~2 GB Matroska file: the reader against `mkvextract FILE chapters -`,
// side by side. The file is made at start (ffmpeg, raw 1080p video with chapters and tags) in
// the temp folder and deleted at the end. Set MORVANE_BENCH_MKV to use an existing file instead.
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/Matroska_Parser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QString g_file;

bool RunQuiet(const QString &program, const QStringList &args, int timeoutMs = 600000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool MakeFile(const QString &path)
{
    const QString meta = path + ".meta.txt";
    QFile m(meta);
    if (!m.open(QIODevice::WriteOnly))
        return false;
    m.write(";FFMETADATA1\ntitle=Benchmark film\nartist=Nobody\n");
    for (int i = 0; i < 14; ++i)
        m.write(QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=Chapter %3\n")
                    .arg(i * 2000).arg(i * 2000 + 2000).arg(i + 1).toUtf8());
    m.close();
    // 28 s of 1080p raw video: about 2.2 GB in some 700 clusters.
    const bool ok = RunQuiet("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc=duration=28:size=1920x1080:rate=25", "-i", meta,
                                        "-map_metadata", "1", "-map_chapters", "1", "-map", "0",
                                        "-disposition:v:0", "default", "-c:v", "rawvideo", "-pix_fmt", "yuv420p", path});
    QFile::remove(meta);
    return ok;
}

void BM_ReaderChaptersAndTags(benchmark::State &state)
{
    for (auto _ : state) {
        TMatroska_Parser p(g_file, TMkParserTasks{mptChaps, mptTags});
        std::unique_ptr<TMkChapters> chapters;
        std::unique_ptr<TMkTags> tags;
        if (!p.GetChapters(chapters, false) || !p.GetTags(tags, false) || chapters->Count() == 0) {
            state.SkipWithError("reader failed");
            break;
        }
        benchmark::DoNotOptimize(chapters->Count());
    }
}

void BM_MkvextractChapters(benchmark::State &state)
{
    for (auto _ : state) {
        if (!RunQuiet("mkvextract", {g_file, "chapters", "-"})) {
            state.SkipWithError("mkvextract failed");
            break;
        }
    }
}

void BM_ReaderVideoTimesAllClusters(benchmark::State &state)
{
    for (auto _ : state) {
        TMatroska_Parser p(g_file, TMkParserTasks{mptTracks, mptVidTimes_Clusters});
        if (!p.GetVideoTimes(false)) {
            state.SkipWithError(("video times failed: " + p.ErrorText.toStdString()).c_str());
            break;
        }
        state.counters["clusters"] = p.ClusterCount();
    }
}

} // namespace

BENCHMARK(BM_ReaderChaptersAndTags)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MkvextractChapters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderVideoTimesAllClusters)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool own = false;
    QTemporaryDir scratch; // a fresh folder per run: no name another user could prepare
    g_file = qEnvironmentVariable("MORVANE_BENCH_MKV");
    if (g_file.isEmpty()) {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("mkvextract").isEmpty()) {
            std::fprintf(stderr, "needs ffmpeg and mkvextract\n");
            return 1;
        }
        if (!scratch.isValid()) {
            std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(scratch.errorString()));
            return 1;
        }
        g_file = scratch.filePath(QStringLiteral("bench.mkv"));
        own = true;
        std::fprintf(stderr, "making %s ...\n", qPrintable(g_file));
        if (!MakeFile(g_file)) {
            QFile::remove(g_file);
            std::fprintf(stderr, "could not make the test file\n");
            return 1;
        }
    }
    std::fprintf(stderr, "file size: %lld bytes\n", static_cast<long long>(QFileInfo(g_file).size()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (own)
        QFile::remove(g_file);
    return 0;
}
