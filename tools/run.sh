#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh build
source tools/build-options.sh
build=${MORVANE_BUILD_DIR:-build}
# Built the way the test command builds (unity batches, precompiled headers), at -O2 for use and
# without debug information, which only makes the objects larger and the link slower.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "${fast_build[@]}" \
    -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF
cmake --build "$build" --parallel "$(nproc)" --target morvane
exec "./$build/src/morvane" "$@"
