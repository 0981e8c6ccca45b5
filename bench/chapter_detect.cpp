// Detection and reading of generated chapter files, and detection of texts built against the
// backtracking expressions.
#include "BenchSmoke.h"
#include "base/RegEx.h"
#include "base/TextFiles.h"
#include "sources/LoadSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Hours are padded to two digits but do not wrap at 24, and the fraction is appended unchanged:
// 3661 gives "01:01:01.000", and with ":00" as the fraction "01:01:01:00", a time ending in a
// frame field.
QString Clock(int seconds, const char *fraction = ".000")
{
    return QString("%1:%2:%3%4")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(fraction);
}

// One chapter file of a kind with n chapters.
QString Sample(int kind, int n, QString &ext)
{
    QString t;
    switch (kind) {
    case 0:
        ext = ".txt";
        // Steps of 61 seconds change minutes and seconds together: the third chapter starts at
        // 00:02:02.000. One arg call fills every %1, so the number is the same in both lines.
        for (int i = 0; i < n; ++i)
            t += QString("CHAPTER%1=%2\nCHAPTER%1NAME=Chapter %1\n").arg(i + 1, 2, 10, QLatin1Char('0')).arg(Clock(i * 61));
        break;
    case 1:
        ext = ".txt";
        // Each end lies 60 seconds after its start, one second before the next start. The doubled
        // backslash puts a literal backslash and "n" into the name, not a line break.
        for (int i = 0; i < n; ++i)
            t += Clock(i * 61) + "\t \tName " + QString::number(i) + "\\nZweiter\t" + Clock(i * 61 + 60) + "\r\n";
        break;
    case 2:
        ext = ".txt";
        for (int i = 0; i < n; ++i)
            t += QString("Chapter %1 = %2\r\n").arg(i).arg(Clock(i * 61, ":00"));
        break;
    case 3:
        ext = ".cue";
        t = "PERFORMER \"Band\"\nTITLE \"Album\"\nFILE \"a.wav\" WAVE\n";
        for (int i = 0; i < n; ++i)
            t += QString("  TRACK %1 AUDIO\n    TITLE \"T%1\"\n    INDEX 01 %2:%3:00\n")
                     .arg(i + 1, 2, 10, QLatin1Char('0'))
                     .arg(i * 3, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'));
        break;
    case 4:
        ext = ".txt";
        t = "General\r\nFormat : Matroska\r\n\r\nMenu\r\n";
        for (int i = 0; i < n; ++i)
            t += Clock(i * 61) + "                : en:Chapter " + QString::number(i) + "\r\n";
        t += "\r\n";
        break;
    case 5:
        ext = ".csv";
        t = "# EDIUS Marker list\r\n# Format Version 3\r\n# Created Date : x\r\n#\r\n# No, Anchor, Position, Duration, Comment\r\n";
        for (int i = 0; i < n; ++i)
            t += QString("%1,\"ON\",\"%2\",\"00:00:10:00\",\"M%1\"\r\n").arg(i + 1).arg(Clock(i * 61, ":00"));
        break;
    case 6:
        ext = ".txt";
        for (int i = 0; i < n; ++i)
            t += QString::number(i * 1500) + " I -1\n";
        break;
    default:
        ext = ".chp";
        for (int i = 0; i < n; ++i)
            t += QString("%1 :*: %2 :*: Name %1 :*: x\r\n").arg(i).arg(Clock(i * 61));
        break;
    }
    return t;
}

// Cases 0 to 6 and the default of Sample. A higher count without a new case would only produce
// more .chp files.
constexpr int Kinds = 8;

struct SampleFiles {
    QTemporaryDir dir;
    QStringList files;
    SampleFiles()
    {
        // Gives 40 files of each kind. As 40 is a multiple of 8, a kind meets only five lengths:
        // kind 0 gets 5, 13, 21, 29 and 37 chapters, each eight times.
        for (int i = 0; i < 320; ++i) {
            QString ext;
            const QString text = Sample(i % Kinds, 5 + i % 40, ext);
            // The index keeps the paths apart, since several kinds share an extension.
            const QString path = dir.path() + QString("/s%1%2").arg(i).arg(ext);
            QString error;
            SaveTextFile(path, text, error);
            files << path;
        }
    }
};

void BM_DetectAndReadSampleFiles(benchmark::State &state)
{
    // Static because the library may call this function several times while it looks for an
    // iteration count; the files are written once, outside the timed loop, and stay until the
    // program exits.
    static SampleFiles samples;
    TLoadSystem ls;
    ls.AVCKeyFrameOption = mvoALL;
    for (auto _ : state) {
        int chapters = 0;
        for (const QString &path : samples.files) {
            TSimpleChaps list;
            QString error;
            LoadTextFile(list.Text, path, error);
            list.FileName = path;
            // suffix() leaves out the dot, so it is put back to match the form that Sample hands
            // out.
            list.Extension = "." + QFileInfo(path).suffix();
            if (ls.DetectChapterFormat(list) != leOK)
                state.SkipWithError("sample not recognised");
            ls.ReadDetectedText(list);
            if (TLoadSystem::IsFrameFormat(list.Format)) {
                list.Fps = 25;
                ls.LoadFrameFormat(list);
            }
            chapters += list.Count();
        }
        benchmark::DoNotOptimize(chapters);
    }
    // Items are files here, 320 per iteration, not chapters.
    state.SetItemsProcessed(state.iterations() * samples.files.size());
}
BENCHMARK(BM_DetectAndReadSampleFiles)->Unit(benchmark::kMillisecond);

QString Repeat(const QString &unit, qsizetype size, const QString &tail = QString())
{
    QString t;
    t.reserve(size + tail.size());
    // Adds whole units only, so the text may exceed size by less than one unit: 12 characters
    // repeated for 16384 give 1366 units, 16392 characters. An empty unit would loop forever.
    while (t.size() < size)
        t += unit;
    return t + tail;
}

// Crafted multi-megabyte texts: each aims at one expression that backtracks as written.
void BM_DetectHostile(benchmark::State &state)
{
    const qsizetype size = 4 * 1024 * 1024;
    struct Hostile {
        const char *ext;
        QString text;
    };
    // Built on the first call and shared by all arguments. Only the first text has a tail: its
    // FILE, TRACK and INDEX lines come after four million characters of REM lines.
    static const Hostile cases[] = {
        {".cue", Repeat("REM x\r\n", size, "FILE \"a\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n")},
        {".cue", Repeat("FILE \"a\" WAVE\r\nTRACK 01 AUDIO\r\n", size)},
        {".txt", Repeat("00:00:00\t \tx", size)},
        {".txt", Repeat("x = 00:00:00:0\r\n", size)},
        {".chp", Repeat(" :*: 00:00:00 :*", size)},
        {".csv", Repeat("# EDIUS Marker list\r\n# Format Version 3\r\n# Created Date :\r\n#\r\n", size)},
        {".csv", Repeat("Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type 0", size)},
    };
    // The argument is used as an index without a check, so the DenseRange below must end at the
    // last entry of cases.
    const Hostile &h = cases[state.range(0)];
    TLoadSystem ls;
    for (auto _ : state) {
        TSimpleChaps list;
        list.Text = h.text;
        list.Extension = h.ext;
        benchmark::DoNotOptimize(ls.DetectChapterFormat(list));
    }
    // The size counts UTF-16 units of two bytes each.
    state.SetBytesProcessed(state.iterations() * h.text.size() * 2);
}
BENCHMARK(BM_DetectHostile)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// For comparison: the multiAVCHD expression run as written on the same kind of text, at sizes
// where it still ends (it grows with the square of the size).
void BM_RawMultiAvchdExpression(benchmark::State &state)
{
    // No tab in this text is followed by a digit, so the end time in the expression never matches.
    // From each start time the lazy part runs on to the end of the text before it gives up; four
    // times the text means about sixteen times the scanning.
    const QString text = Repeat("00:00:00\t \tx", state.range(0));
    TRegEx re("[\\d]{2,18}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})?\\t \\t.*?\\t[\\d]{2,}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})?");
    for (auto _ : state)
        benchmark::DoNotOptimize(re.exec(text));
}
BENCHMARK(BM_RawMultiAvchdExpression)->Arg(16 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

void BM_ReadHostile(benchmark::State &state)
{
    const qsizetype size = 4 * 1024 * 1024;
    TLoadSystem ls;
    static const QString avchd = Repeat("00:00:00\t \tx", size);
    static const QString svcd = Repeat("x = 00:00:00:0\r\n", size);
    static const QString marks = Repeat("{name=a,bytes=1,time=", size);
    // The readers are called directly, without detection before them, and the reported time is the
    // sum of all three.
    for (auto _ : state) {
        TSimpleChaps a, b, c;
        a.Text = avchd;
        b.Text = svcd;
        ls.ReadMultiAvchd(a);
        ls.ReadSvcd(b);
        ls.ReadVlcBookmarkText(marks, c);
    }
}
BENCHMARK(BM_ReadHostile)->Unit(benchmark::kMillisecond);

// Large real inputs: many chapters in one OGG text (the cost per match grows with the text
// while the expression wrapper checks the whole text on every search), and a DGIndexNV index
// with many key frames (read line by line).
void BM_ReadManyOggChapters(benchmark::State &state)
{
    QString ext;
    // At 4000 chapters the last start is 3999 * 61 = 243939 seconds, written as 67:45:39.000.
    const QString text = Sample(0, int(state.range(0)), ext).replace("\n", "\r\n");
    TLoadSystem ls;
    for (auto _ : state) {
        TSimpleChaps list;
        list.Text = text;
        ls.ReadOggChapters(list);
        benchmark::DoNotOptimize(list.Count());
    }
    // Counting chapters makes the two sizes comparable: the rate would stay level if the cost per
    // chapter did, and falls where that cost grows with the text.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadManyOggChapters)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ReadLargeDGIndex(benchmark::State &state)
{
    QString text = "DGHEVCIndexFileNV16 DGIndexNV 2053 X64\r\n0:\r\n";
    // Four frames a line, the first and last of them random access pictures (IDR and CRA). In a
    // full run 100,000 lines number the frames 0 to 399,999, in line with the PLAYBACK figure.
    for (int i = 0; i < state.range(0); ++i)
        text += QString("%1:IDR %2:TRL %3:TRL %4:CRA \r\n").arg(i * 4).arg(i * 4 + 1).arg(i * 4 + 2).arg(i * 4 + 3);
    text += "FPS 24000 / 1001\r\nPLAYBACK 400000\r\n";
    TLoadSystem ls;
    for (auto _ : state) {
        TSimpleChaps list;
        list.Text = text;
        // Set by hand because DetectChapterFormat is not run here.
        list.Format = cfDGIndexHEVC_dgi;
        ls.ReadDGIndex(list, false, false);
        benchmark::DoNotOptimize(list.Count());
    }
}
// Registration runs before main, so the smoke variable must already be in the environment when the
// process starts.
BENCHMARK(BM_ReadLargeDGIndex)->Arg(benchsmoke::Size(100000))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argv; arguments it does not know are left there and do
    // not stop the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
