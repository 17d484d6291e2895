#!/usr/bin/env bash
# Builds the programs, makes a demo shop folder and runs a category job in
# it on this terminal. Usage: tools/demo.sh [sarnid|sarnid2] [items]
# The shop is made anew in ./demo-shop on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
job=${1:-sarnid}
items=${2:-2000}
case "$job" in sarnid|sarnid2) ;; *) echo "usage: $0 [sarnid|sarnid2] [items]" >&2; exit 2;; esac
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target "$job" make_shop
rm -rf demo-shop
build/tools/make_shop --dir demo-shop --items "$items"
cd demo-shop
status=0
"../build/$job/$job" || status=$?
echo "$job ended with exit code $status; the shop is in $(pwd)"
exit "$status"
