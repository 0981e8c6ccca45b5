#!/usr/bin/env bash
# The worker-thread tests under ThreadSanitizer: builds build-tsan (or $MORVANE_TSAN_BUILD_DIR)
# with MORVANE_TSAN and runs the tests of the worker base, the DGIndexNV thread, the disc
# workers, the Blu-ray page's start sequence, the resets of the pages while their worker runs
# (DVD, Blu-ray, linking during a cluster scan, multi-MKV) and the tool runs off the window's
# thread (the runner itself, the linking page's run, the window's saves, opens and reads). With --asan the same tests run in the
# AddressSanitizer build (build-sanitize or $MORVANE_SANITIZE_BUILD_DIR, MORVANE_SANITIZE).
# Runs every program, then exits non-zero when a test failed or a sanitizer reported anything.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${MORVANE_JOBS:-4}
mode=tsan
[ "${1:-}" = --asan ] && mode=asan

if [ "$mode" = tsan ]; then
    dir=${MORVANE_TSAN_BUILD_DIR:-build-tsan}
    flags=(-DMORVANE_TSAN=ON)
    # QProcess forks from a threaded program; the child only execs.
    export TSAN_OPTIONS="die_after_fork=0 halt_on_error=0 exitcode=66 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp"
else
    dir=${MORVANE_SANITIZE_BUILD_DIR:-build-sanitize}
    flags=(-DMORVANE_SANITIZE=ON)
    export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:exitcode=66"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" -DMORVANE_BENCH=OFF >/dev/null || exit 1
cmake --build "$dir" --parallel "$jobs" --target test_base test_sources test_disc2mkv test_disc2mkv_ui \
    test_mktools test_mktools_ui test_editors_ui test_app_ui faketool || exit 1

export QT_QPA_PLATFORM=offscreen
cd "$dir/tests"
failed=()
run() {
    local program=$1 filter=$2
    echo "=== $mode: $program --gtest_filter=$filter"
    if ./"$program" --gtest_filter="$filter"; then
        echo "=== clean: $program $filter"
    else
        echo "=== NOT CLEAN (exit $?): $program $filter"
        failed+=("$program $filter")
    fi
}
run test_base 'WorkerThread*'
run test_sources 'DGIndexNV*:ToolRun*'
run test_disc2mkv 'DvdWorker*:BlurayWorker*'
run test_disc2mkv_ui 'DvdPage.ResetDuring*:DvdPage.ASubtitleFileIsReadWhileTheWindowAnswers'
run test_disc2mkv_ui 'BlurayPage.ResetDuring*:BlurayPage.ResetWhile*:BlurayPage.StartListsScans*'
run test_mktools 'LinkingReader*:MultiMkvWorker*'
run test_mktools_ui 'LinkingPageTest.ResetInTheMiddleOfAClusterScan*:LinkingPageTest.HardLinkingWaits*'
run test_editors_ui 'MatroskaEditorFilesTest.AnEditWhileTheSaveRunsStaysUnsaved'
run test_app_ui 'ToolRunWindow*'
run test_mktools_ui 'MultiMkvPageTest.CreateThenSplitARealFile:MultiMkvPageTest.ResetAndClose*'

if [ ${#failed[@]} -gt 0 ]; then
    printf '%s: not clean:\n' "$mode"
    printf '  %s\n' "${failed[@]}"
    exit 1
fi
echo "$mode: all clean"
