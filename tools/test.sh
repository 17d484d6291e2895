#!/usr/bin/env bash
# Builds everything in build/ and runs the whole test suite. Arguments go to
# cmake's configure step (CI passes -DPOS_WERROR=ON). The build and the tests
# run as many jobs at once as there are processors, or
# CMAKE_BUILD_PARALLEL_LEVEL.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --tests
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# The demo may have made build/ without the tests and benchmarks.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOS_TESTS=ON -DPOS_BENCH=ON "$@" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
