/*
 * Times the conversion of nanosecond counts to time text and back, and the reading of frame rates
 * from text. Each benchmark runs a fixed set of inputs per iteration and reports its rate per
 * input. Parsed values are summed into DoNotOptimize so the compiler cannot drop the parsing.
 */
#include "model/TimesEx.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

QStringList SampleTimes()
{
    QStringList texts;
    // The two formats alternate, so detection meets a different one at each text; the last value
    // is about 33 min 39 s.
    for (qint64 i = 0; i < 256; ++i)
        texts << NsToTimeText(i * 7919000123LL, i % 2 ? tfHHMMSSNS : tfHHMMSSMS);
    return texts;
}

void BM_DetectAndParseTime(benchmark::State &state)
{
    // Built before the timed loop, so formatting the samples does not count.
    const QStringList texts = SampleTimes();
    for (auto _ : state) {
        qint64 sum = 0;
        for (const QString &t : texts)
            sum += TimeTextToNs(t, DetectTimeFormat(t));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_DetectAndParseTime);

void BM_FormatTime(benchmark::State &state)
{
    for (auto _ : state) {
        for (qint64 i = 0; i < 256; ++i)
            benchmark::DoNotOptimize(NsToTimeText(i * 7919000123LL, tfHHMMSSNS));
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_FormatTime);

void BM_FrameTimeRoundTrip(benchmark::State &state)
{
    for (auto _ : state) {
        qint64 sum = 0;
        // A frame at 25 fps lasts 40 ms, so i = 1 (41.708375 ms) lies between two frames.
        for (qint64 i = 0; i < 256; ++i)
            sum += FrameTimeTextToNs(NsToFrameTimeText(i * 41708375LL, tffHHMMSSFFnormal, 25.0), 25.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_FrameTimeRoundTrip);

void BM_FrameRateText(benchmark::State &state)
{
    // A fraction, a whole number, a decimal comma and a decimal point.
    const QStringList texts = {QStringLiteral("24000/1001"), QStringLiteral("25"), QStringLiteral("23,976"),
                               QStringLiteral("29.97")};
    for (auto _ : state) {
        double sum = 0;
        for (const QString &t : texts)
            sum += AnyFPSTextToFloat(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_FrameRateText);

} // namespace

BENCHMARK_MAIN();
