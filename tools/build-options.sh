# Sourced by run.sh and test.sh: how every build of the program is configured to build fast.
# Most of a plain build's time goes into parsing the same Qt, JSON and GoogleTest headers for
# every file; unity batches and precompiled headers parse them once a batch.
# shellcheck disable=SC2034
fast_build=(-DCMAKE_UNITY_BUILD=ON -DMORVANE_PCH=ON)
