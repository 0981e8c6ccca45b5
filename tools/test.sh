#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test in the normal build, then tests
# again in the sanitizer build (AddressSanitizer with leak detection, UndefinedBehaviorSanitizer),
# where any report fails the test that caused it.
# MORVANE_SANITIZE_SUITE picks the sanitizer run: "fast" (the default, what CI runs) builds and runs
# the programs of the readers of outside files and the data model, the place hostile input lands;
# "all" runs the whole suite; "0" leaves the run out. The whole sanitizer build does not fit CI's
# two cores next to the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test
python3 tools/check_layers.py
python3 tools/check_texts.py
jobs=$(nproc)
build=${MORVANE_BUILD_DIR:-build}
sanitize=${MORVANE_SANITIZE_BUILD_DIR:-build-sanitize}
export QT_QPA_PLATFORM=offscreen

# What keeps the run within two cores' time: unity batches and precompiled headers (most of the
# compile time went into parsing the same Qt and GoogleTest headers for every file), -O1 without
# debug info. The normal build makes the benchmarks and the suite runs each once on small inputs
# (label "bench", no timing): one that crashes or no longer reads its input fails. The sanitizer
# build leaves them out.
source tools/build-options.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "${fast_build[@]}" \
    -DMORVANE_BENCH=ON
cmake --build "$build" --parallel "$jobs"
# The end-to-end roads mostly wait (for X, the program, its tools): one more of them than there
# are cores runs beside as many busy tests as there are cores (the resources "roads" and "cpus" of
# the tests' properties), the long roads first.
roads=$((jobs + 1))
resources="$(cd "$build" && pwd)/test-resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": %d}], "roads": [{"id": "0", "slots": %d}]}]}\n' \
    "$jobs" "$roads" >"$resources"
(cd "$build" && ctest --output-on-failure --parallel $((jobs + roads)) --resource-spec-file "$resources" --timeout 900)
echo "test.sh: normal build and suite done after ${SECONDS}s"

suite=${MORVANE_SANITIZE_SUITE:-fast}
case "$suite" in
0) exit 0 ;;
all) targets=(all) labels=() per_program=OFF ;;
fast)
    targets=(test_base test_langtags test_model test_sources faketool)
    labels=(-L '^(base|langtags|model|sources)$' -LE '^ui$') per_program=ON
    # The size tests (XML files of a hundred thousand chapters, documents of millions of nodes)
    # run in the normal suite; under the sanitizers they would take most of the run's time.
    export GTEST_FILTER='-LargeXml.*:DeepXml.NoDocumentOfMillionsOfNodes' ;;
*) echo "test.sh: MORVANE_SANITIZE_SUITE is fast, all or 0, not $suite" >&2; exit 2 ;;
esac
# -O1 with line tables compiles in about half the time of -O2 -g and still names file and line in
# every report.
# In the fast run each test program runs as a few processes (two per core, each a share of its
# cases): a sanitized process costs more to start than most tests take, and one per test cost the
# run about a quarter of an hour of CPU time; one per program left one core alone with the
# largest for minutes.
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=ON "${fast_build[@]}" -DMORVANE_BENCH=OFF \
    "-DMORVANE_TESTS_PER_PROGRAM=$per_program" "-DMORVANE_TEST_SHARDS=$((2 * jobs))" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
# The playlist cross-check's libbluray reader exists only where libbluray is installed.
if [ "$suite" = fast ] && grep -q '^build bdinfo:' "$sanitize/build.ninja"; then targets+=(bdinfo); fi
cmake --build "$sanitize" --parallel "$jobs" --target "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd "$sanitize" && ctest --output-on-failure --parallel "$jobs" --timeout 900 "${labels[@]}")
echo "test.sh: sanitizer build and suite ($suite) done after ${SECONDS}s"
