#pragma once
// The smoke run of the benchmarks (MORVANE_BENCH_SMOKE=1, set by the test command): every
// benchmark runs once on a small input, so one that crashes or no longer reads its input fails
// the tests. Nothing is timed against a goal there; the figures come from the full runs by hand.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace benchsmoke {

inline bool On()
{
    static const bool on = [] {
        const char *v = std::getenv("MORVANE_BENCH_SMOKE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

// The input size: n in a full run, at most `small` in the smoke run.
inline int64_t Size(int64_t n, int64_t small = 1000) { return On() ? std::min(n, small) : n; }

// A fixed iteration count: n in a full run, one in the smoke run.
inline int64_t Iterations(int64_t n) { return On() ? 1 : n; }

} // namespace benchsmoke
