#!/usr/bin/env bash
# The worker-thread tests under ThreadSanitizer: builds build-tsan (or $MORVANE_TSAN_BUILD_DIR)
# with MORVANE_TSAN and runs the tests of the worker base, the DGIndexNV thread and the disc
# workers. Exits non-zero on a failing test or any ThreadSanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${MORVANE_TSAN_BUILD_DIR:-build-tsan}
jobs=${MORVANE_JOBS:-4}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_TSAN=ON -DMORVANE_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$jobs" --target test_base test_sources test_disc2mkv faketool
# QProcess forks from a threaded program; the child only execs.
export TSAN_OPTIONS="die_after_fork=0 halt_on_error=0 exitcode=66 suppressions=$PWD/tools/tsan.supp"
cd "$dir/tests"
./test_base --gtest_filter='WorkerThread*'
./test_sources --gtest_filter='DGIndexNV*'
./test_disc2mkv --gtest_filter='DvdWorker*:BlurayWorker*'
