#!/usr/bin/env bash
# Builds a category job, makes a demo shop folder and runs the job in it on
# this terminal. Usage: tools/demo.sh [sarnid|sarnid2] [items]
# The shop is made anew in ./demo-shop on every run. The build needs only
# the compiler and ncurses: a build/ made here leaves out the tests and
# benchmarks (tools/test.sh adds them).
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: $0 [sarnid|sarnid2] [items, 10 to 1000000]"
# Every argument is checked before anything is installed, built or removed.
(($# <= 2)) || { echo "$usage" >&2; exit 2; }
job=${1-sarnid}
items=${2-2000}
case "$job" in sarnid|sarnid2) ;; *) echo "$usage" >&2; exit 2;; esac
# A whole number within what make_shop takes for --items (10 to 1000000);
# leading zeros are read as decimal, as make_shop reads them.
if [[ ! $items =~ ^0*[0-9]{1,7}$ ]] || ((10#$items < 10 || 10#$items > 1000000)); then
  echo "$usage" >&2
  exit 2
fi
bash tools/install-deps.sh
first=()
[ -f build/CMakeCache.txt ] || first=(-DPOS_TESTS=OFF -DPOS_BENCH=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${first[@]}" >/dev/null
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "$job" make_shop
rm -rf demo-shop
build/tools/make_shop --dir demo-shop --items "$items"
cd demo-shop
status=0
"../build/$job/$job" || status=$?
echo "$job ended with exit code $status; the shop is in $(pwd)"
exit "$status"
