// Chapters and tags of a large Matroska file (about 1.5 GB, 3,750 clusters, chapters and tags
// behind the clusters as mkvmerge writes generated chapters): the reader in process and as a
// whole process, side by side with the two mkvextract runs a user would make and with
// `mkvmerge -J`. Each on the file as made ("seek": SeekHead and Cues) and on a copy whose
// SeekHead and Cues are voided ("noseek": the reader has to walk every cluster).
//
// The files are made at start in the temp folder and deleted at the end: ffmpeg encodes one
// minute of noisy test video, repeats it (MORVANE_BENCH_MKV_MINUTES, default 125 minutes, about
// 1.5 GB) and mkvmerge adds a chapter per minute and global tags. Set MORVANE_BENCH_MKV to use
// an existing file as "seek" instead (the voided copy is still made).
#include "BenchSmoke.h"
#include "BenchChild.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

QString g_files[2]; // with SeekHead, without

bool RunQuiet(const QString &program, const QStringList &args, const QString &dir = QString())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(1800000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    const QByteArray out = p.readAll();
    const bool ok = p.exitStatus() == QProcess::NormalExit && (p.exitCode() == 0 || (program == "mkvmerge" && p.exitCode() == 1));
    if (!ok)
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), out.constData());
    return ok;
}

bool MakeFile(const QString &dir, const QString &out)
{
    int minutes = qEnvironmentVariableIntValue("MORVANE_BENCH_MKV_MINUTES");
    if (minutes <= 0)
        minutes = int(benchsmoke::Size(125, 2));
    QFile tags(dir + "/tags.xml");
    if (!tags.open(QIODevice::WriteOnly))
        return false;
    tags.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tags><Tag>"
               "<Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
               "<Simple><Name>TITLE</Name><String>Benchmark film</String></Simple>"
               "<Simple><Name>ARTIST</Name><String>Nobody</String><TagLanguageIETF>en</TagLanguageIETF></Simple>"
               "</Tag></Tags>\n");
    tags.close();
    const bool ok =
        RunQuiet("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=duration=60:size=640x360:rate=25",
                            "-vf", "noise=alls=20:allf=t", "-c:v", "mpeg4", "-b:v", "1600k", "-g", "50", "one.mkv"}, dir)
        && RunQuiet("ffmpeg", {"-v", "error", "-y", "-stream_loop", QString::number(minutes - 1), "-i", "one.mkv",
                               "-c", "copy", "long.mkv"}, dir)
        && RunQuiet("mkvmerge", {"-q", "-o", out, "--generate-chapters", "interval:1m",
                                 "--generate-chapters-name-template", "Chapter <NUM:3>", "--global-tags", "tags.xml",
                                 "--default-track-flag", "0:1", "long.mkv"}, dir);
    QFile::remove(dir + "/one.mkv");
    QFile::remove(dir + "/long.mkv");
    return ok;
}

// EBML variable-length number at pos; 0 bytes on a broken one.
int ReadVint(QFile &f, qint64 pos, quint64 &value, bool keepMarker)
{
    uchar b[8];
    if (!f.seek(pos) || f.read(reinterpret_cast<char *>(b), 8) < 1)
        return 0;
    int len = 1;
    while (len <= 8 && !(b[0] & (0x80 >> (len - 1))))
        ++len;
    if (len > 8)
        return 0;
    value = keepMarker ? b[0] : (b[0] & (0xFF >> len));
    for (int i = 1; i < len; ++i)
        value = (value << 8) | b[i];
    return len;
}

// Turns every top-level SeekHead and Cues of the copy into a Void of the same length.
bool VoidSeekHeadAndCues(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = f.size();
    quint64 id = 0, len = 0;
    qint64 pos = 0;
    int voided = 0;
    bool inSegment = false;
    while (pos < size) {
        const int idLen = ReadVint(f, pos, id, true);
        const int sizeLen = idLen ? ReadVint(f, pos + idLen, len, false) : 0;
        if (!sizeLen)
            return false;
        const qint64 data = pos + idLen + sizeLen;
        if (!inSegment && id == 0x18538067) { // the Segment: go inside
            inSegment = true;
            pos = data;
            continue;
        }
        const qint64 total = idLen + sizeLen + qint64(len);
        if (inSegment && (id == 0x114D9B74 || id == 0x1C53BB6B) && total >= 9) {
            uchar v[9] = {0xEC, 0x01};
            quint64 rest = quint64(total - 9);
            for (int i = 8; i >= 2; --i, rest >>= 8)
                v[i] = uchar(rest & 0xFF);
            if (!f.seek(pos) || f.write(reinterpret_cast<const char *>(v), 9) != 9)
                return false;
            ++voided;
        }
        pos += total;
    }
    return voided > 0;
}

bool ReadChaptersAndTags(const QString &file, int *chapterCount = nullptr)
{
    TMatroska_Parser p(file, TMkParserTasks{mptChaps, mptTags});
    std::unique_ptr<TMkChapters> chapters;
    std::unique_ptr<TMkTags> tags;
    if (!p.GetChapters(chapters, false) || !p.GetTags(tags, false) || chapters->Count() == 0 || tags->Count() == 0)
        return false;
    if (chapterCount) {
        int editions = 0;
        chapters->CountEditionsAndChapters(editions, *chapterCount, true);
    }
    return true;
}

void BM_ReaderChaptersAndTags(benchmark::State &state)
{
    const QString &file = g_files[state.range(0)];
    int chapters = 0;
    for (auto _ : state) {
        if (!ReadChaptersAndTags(file, &chapters)) {
            state.SkipWithError("reader failed");
            break;
        }
    }
    state.counters["chapters"] = chapters;
}

// The same as a whole process (the program's start included), like the tool runs below.
void BM_ReaderChaptersAndTagsProcess(benchmark::State &state)
{
    benchchild::Measure(state, "read", {g_files[state.range(0)]});
}

void BM_MkvextractChaptersAndTags(benchmark::State &state)
{
    const QString &file = g_files[state.range(0)];
    for (auto _ : state) {
        if (!benchchild::RunTools({{"mkvextract", {file, "chapters", "-"}}, {"mkvextract", {file, "tags", "-"}}})) {
            state.SkipWithError("mkvextract failed");
            break;
        }
    }
}

void BM_MkvmergeIdentify(benchmark::State &state)
{
    const QString &file = g_files[state.range(0)];
    for (auto _ : state) {
        if (!benchchild::RunTools({{"mkvmerge", {"-J", file}}})) {
            state.SkipWithError("mkvmerge failed");
            break;
        }
    }
}

void BM_ReaderVideoTimesAllClusters(benchmark::State &state)
{
    for (auto _ : state) {
        TMatroska_Parser p(g_files[state.range(0)], TMkParserTasks{mptTracks, mptVidTimes_Clusters});
        if (!p.GetVideoTimes(false)) {
            state.SkipWithError(("video times failed: " + p.ErrorText.toStdString()).c_str());
            break;
        }
        state.counters["clusters"] = p.ClusterCount();
    }
}

} // namespace

// Argument 0: with SeekHead and Cues; 1: without.
BENCHMARK(BM_ReaderChaptersAndTags)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderChaptersAndTagsProcess)->Arg(0)->Arg(1)->UseManualTime()->Iterations(benchsmoke::Iterations(50))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MkvextractChaptersAndTags)->Arg(0)->Arg(1)->UseRealTime()->Iterations(benchsmoke::Iterations(10))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MkvmergeIdentify)->Arg(0)->Arg(1)->UseRealTime()->Iterations(benchsmoke::Iterations(10))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderVideoTimesAllClusters)->Arg(0)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchchild::Register("read", [](const QStringList &args, benchchild::TTimer &) { return !args.isEmpty() && ReadChaptersAndTags(args[0]); });
    int rc = 0;
    if (benchchild::IsChild(argc, argv, &rc))
        return rc;

    for (const char *tool : {"ffmpeg", "mkvmerge", "mkvextract"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::fprintf(stderr, "needs ffmpeg, mkvmerge and mkvextract\n");
            return 1;
        }
    }
    QTemporaryDir dir(QDir::tempPath() + "/morvane_bench_mkv_XXXXXX");
    if (!dir.isValid())
        return 1;
    g_files[0] = qEnvironmentVariable("MORVANE_BENCH_MKV");
    if (g_files[0].isEmpty()) {
        g_files[0] = dir.filePath("seek.mkv");
        std::fprintf(stderr, "making %s ...\n", qPrintable(g_files[0]));
        if (!MakeFile(dir.path(), g_files[0])) {
            std::fprintf(stderr, "could not make the test file\n");
            return 1;
        }
    }
    g_files[1] = dir.filePath("noseek.mkv");
    if (!QFile::copy(g_files[0], g_files[1]) || !VoidSeekHeadAndCues(g_files[1])) {
        std::fprintf(stderr, "could not make the copy without SeekHead and Cues\n");
        return 1;
    }
    std::fprintf(stderr, "file size: %lld bytes\n", static_cast<long long>(QFileInfo(g_files[0]).size()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
