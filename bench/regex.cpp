/*
 * Times a regular expression stepping through 1,000 chapter lines match by match; it is
 * constructed anew in each pass, so that cost is part of the result.
 */
#include "base/RegEx.h"

#include <benchmark/benchmark.h>

static void BM_RegExScanTimes(benchmark::State &state)
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("CHAPTER%1=00:%2:00.000\r\n").arg(i, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
    for (auto _ : state) {
        TRegEx re(QStringLiteral("CHAPTER(\\d+)=(\\d+:\\d+:\\d+\\.\\d+)"));
        int n = 0;
        for (bool ok = re.exec(text); ok; ok = re.execNext())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RegExScanTimes);

BENCHMARK_MAIN();
