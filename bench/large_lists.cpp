// Very long chapter lists: a time-code list of hundreds of thousands of lines, and lists of the
// formats whose detection expressions run over every entry, detected and read whole.
#include "BenchSmoke.h"
#include "sources/LoadSystem.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// Fields are zero-padded and hours don't wrap, so 3723004 ms gives 01:02:03.004. Callers cut the
// tail off with left() where a format wants no milliseconds.
QString Clock(qint64 ms, const char *sep = ".")
{
    return QString("%1:%2:%3%4%5")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(sep))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString TimeCodes(int lines)
{
    QString t;
    // Twelve characters of clock and two of line end make 14 a line, so the string doesn't grow
    // while it is filled.
    t.reserve(qsizetype(lines) * 14);
    for (int i = 0; i < lines; ++i)
        t += Clock(qint64(i) * 1001) + "\r\n";
    return t;
}

// The read of a time-code list alone (detection is a prefix match and costs nothing here).
void BM_ReadTimeCodeList(benchmark::State &state)
{
    // Built once outside the loop, so that making the text isn't timed.
    const QString text = TimeCodes(int(state.range(0)));
    TLoadSystem ls;
    for (auto _ : state) {
        // A new list each pass, so the count checked below can't hold entries of an earlier one.
        // The format is set by hand because detection is left out.
        TSimpleChaps list;
        list.Text = text;
        list.Format = cfTimecodes_txt;
        ls.ReadTimecodes(list);
        if (list.Count() != state.range(0))
            state.SkipWithError("not every line read");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadTimeCodeList)->Arg(benchsmoke::Size(30000))->Arg(benchsmoke::Size(200000))->Unit(benchmark::kMillisecond);

// Detection and read of one list of n entries per format.
QString LargeList(int kind, int n, QString &ext, TChapterFormat &format)
{
    QString t;
    // Each case also hands back the extension and the format that detection has to arrive at.
    // Kinds 0 and 2 share the extension, 1 and 2 the header line, so neither alone tells the three
    // apart.
    switch (kind) {
    case 0:
        ext = ".ini";
        format = cfBSPlayer_ini;
        t = "[ChaptersX]\r\n";
        for (int i = 0; i < n; ++i)
            t += QString("%1=%2 Chapter %1\r\n").arg(i + 1).arg(Clock(qint64(i) * 1000).left(8));
        break;
    case 1:
        ext = ".chf";
        format = cfBSPlayer_chf;
        t = "[CHAPTERS]\r\n";
        for (int i = 0; i < n; ++i)
            t += QString("%1=%2 Chapter %1\r\n").arg(i + 1).arg(Clock(qint64(i) * 1000).left(8));
        break;
    case 2:
        ext = ".ini";
        format = cfMicroDVDPlayer_ini;
        t = "[CHAPTERS]\r\n";
        // Frame numbers instead of times: entry i starts at frame i * 25, which is second i at the
        // 25 fps set by the benchmark.
        for (int i = 0; i < n; ++i)
            t += QString("%1=%2 Chapter %1\r\n").arg(i + 1).arg(i * 25);
        break;
    case 3:
        ext = ".tsv";
        format = cfScenaristBD_tsv;
        t = "Timecode Format\t25\tNonDrop\t\r\nChapter Number\tTimecode\tChapter Label\tMark Type\r\n";
        // With ":" as separator, left(11) keeps two of the three last digits: 1000 ms becomes
        // 00:00:01:00. Starts are whole seconds, so that last field stays 00.
        for (int i = 0; i < n; ++i)
            t += QString("%1\t%2\tChapter %1\t1\r\n").arg(i + 1, 2, 10, QLatin1Char('0')).arg(Clock(qint64(i) * 1000, ":").left(11));
        break;
    default:
        ext = ".txt";
        format = cfTimecodes_txt;
        t = TimeCodes(n);
        break;
    }
    return t;
}

void BM_DetectAndReadLargeList(benchmark::State &state)
{
    QString ext;
    TChapterFormat format = cfUnknown;
    const int n = int(state.range(1));
    const QString text = LargeList(int(state.range(0)), n, ext, format);
    TLoadSystem ls;
    for (auto _ : state) {
        TSimpleChaps list;
        list.Text = text;
        list.Extension = ext;
        // The format is compared too, so a list taken for another format fails instead of giving a
        // time.
        if (ls.DetectChapterFormat(list) != leOK || list.Format != format) {
            state.SkipWithError("list not recognised");
            break;
        }
        ls.ReadDetectedText(list);
        // Frame numbers become times only with a rate, so it is set before the conversion.
        if (TLoadSystem::IsFrameFormat(list.Format)) {
            list.Fps = 25;
            ls.LoadFrameFormat(list);
        }
        if (list.Count() != n) {
            state.SkipWithError("not every entry read");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Ten rows: the first argument is the kind for LargeList (4 takes its default case), the second
// the number of entries.
BENCHMARK(BM_DetectAndReadLargeList)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {benchsmoke::Size(20000), benchsmoke::Size(200000)}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
