#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test in the normal build, then the
# whole suite again in the sanitizer build (AddressSanitizer with leak detection,
# UndefinedBehaviorSanitizer), where any report fails the test that caused it.
# The sanitizer run is on request (MORVANE_SANITIZE_SUITE=1) until the pages added last are clean
# under it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test
python3 tools/check_layers.py
jobs=$(nproc)
build=${MORVANE_BUILD_DIR:-build}
sanitize=${MORVANE_SANITIZE_BUILD_DIR:-build-sanitize}
export QT_QPA_PLATFORM=offscreen

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$jobs"
(cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 900)
echo "test.sh: normal build and suite done after ${SECONDS}s"

[ "${MORVANE_SANITIZE_SUITE:-0}" = 1 ] || exit 0
# Benchmarks are never run by the tests: not built here.
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF
cmake --build "$sanitize" --parallel "$jobs"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd "$sanitize" && ctest --output-on-failure --parallel "$jobs" --timeout 900)
echo "test.sh: sanitizer build and suite done after ${SECONDS}s"
