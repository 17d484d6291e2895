#!/usr/bin/env bash
# Tests tools/check_layers.sh: a small tree that keeps the floors passes;
# the same tree with one include or link that breaks them fails, naming the
# file, for each way of writing one; the repository's own tree passes.
#
#   check_layers_test.sh [CHECKER]
set -euo pipefail
checker=${1:-$(cd "$(dirname "$0")" && pwd)/check_layers.sh}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Each check runs in the background and writes what failed into failures.
fail() { printf 'FAIL: %s\n' "$*" >>"$tmp/failures"; }

# The tree: a platform facility, the test support, a program's rule data, a
# tool and an end-to-end test, each with its CMakeLists.txt.
make_tree() {
  local d=$1
  mkdir -p "$d"/platform/core "$d"/platform/testing "$d"/sarnid "$d"/tools "$d"/tests/barcode
  echo 'project(fixture)' >"$d"/CMakeLists.txt
  echo '#pragma once' >"$d"/platform/core/value.h
  printf '#include "platform/core/value.h"\n#include <string>\n' >"$d"/platform/core/value.cpp
  echo 'add_library(pos_core value.cpp)' >"$d"/platform/core/CMakeLists.txt
  echo '#pragma once' >"$d"/platform/testing/rig.h
  printf '#include "platform/testing/rig.h"\n#include "platform/core/value.h"\n' >"$d"/platform/testing/rig.cpp
  printf 'add_library(pos_testing rig.cpp)\ntarget_link_libraries(pos_testing PUBLIC pos_core)\n' \
    >"$d"/platform/testing/CMakeLists.txt
  echo '#pragma once' >"$d"/sarnid/rules.h
  printf '#include "sarnid/rules.h"\n#include "rules.h"\n#include "platform/core/value.h"\n' >"$d"/sarnid/rules.cpp
  printf '#include "sarnid/rules.h"\n#include "platform/testing/rig.h"\n#include <gtest/gtest.h>\n' \
    >"$d"/sarnid/rules_test.cpp
  cat >"$d"/sarnid/CMakeLists.txt <<'EOF'
set(RULE_LIBS pos_core)
add_library(sarnid_rules rules.cpp)
target_link_libraries(sarnid_rules PUBLIC ${RULE_LIBS})
pos_test(sarnid_rules_tests SOURCES rules_test.cpp
  LIBS sarnid_rules pos_testing)
EOF
  echo '#pragma once' >"$d"/tools/shop_maker.h
  printf '#include "tools/shop_maker.h"\n#include "platform/testing/rig.h"\n#include "sarnid/rules.h"\n' \
    >"$d"/tools/shop_maker.cpp
  printf 'add_library(shop_maker shop_maker.cpp)\ntarget_link_libraries(shop_maker PUBLIC pos_testing sarnid_rules)\n' \
    >"$d"/tools/CMakeLists.txt
  printf '#include "platform/testing/rig.h"\n#include "sarnid/rules.h"\n#include <cstdio>\n' >"$d"/tests/e2e_checker.cpp
  printf '#include "platform/core/value.h"\n' >"$d"/tests/barcode/print_barcode.cpp
  cat >"$d"/tests/CMakeLists.txt <<'EOF'
add_executable(e2e_checker e2e_checker.cpp)
target_link_libraries(e2e_checker PRIVATE pos_testing sarnid_rules)
add_subdirectory(barcode)
EOF
  printf 'add_executable(print_barcode print_barcode.cpp)\ntarget_link_libraries(print_barcode PRIVATE pos_core)\n' \
    >"$d"/tests/barcode/CMakeLists.txt
}

# check NAME EXPECTED_RC [FILE TEXT]...: a fresh tree, each TEXT added at the
# end of its FILE, the checker run on it; a failure must name the first FILE.
# Runs in the background, four at a time.
running=0
check() {
  run_check "$@" &
  running=$((running + 1))
  if [ $running -ge 4 ]; then
    wait -n || true
    running=$((running - 1))
  fi
}
run_check() {
  local name=$1 want=$2 file=${3:-} d="$tmp/$1" out rc=0
  shift 2
  make_tree "$d"
  while [ $# -ge 2 ]; do
    printf '%s\n' "$2" >>"$d/$1"
    shift 2
  done
  out=$(bash "$checker" "$d" 2>&1) || rc=$?
  if [ "$rc" != "$want" ]; then
    fail "$name: exit code $rc, expected $want"$'\n'"$out"
  elif [ "$want" != 0 ] && ! grep -q "^$file: " <<<"$out"; then
    fail "$name: $file not named"$'\n'"$out"
  fi
}

check clean 0
check include_up 1 sarnid/rules.cpp '#include "tools/shop_maker.h"'
check include_indented 1 sarnid/rules.cpp '  #  include "tools/shop_maker.h"'
check include_tab 1 sarnid/rules.cpp $'\t#include\t"platform/testing/rig.h"'
check include_angle 1 sarnid/rules.cpp '#include <platform/testing/rig.h>'
check include_angle_tools 1 sarnid/rules.cpp '#include <tools/shop_maker.h>'
check include_dotdot 1 sarnid/rules.cpp '#include "../tools/shop_maker.h"'
check include_dotdot_inside 1 sarnid/rules.cpp '#include "platform/../tools/shop_maker.h"'
check include_outside 1 sarnid/rules.cpp '#include "../../outside.h"'
check test_include_tools 1 sarnid/rules_test.cpp '#include "tools/shop_maker.h"'
check link_up 1 sarnid/CMakeLists.txt 'target_link_libraries(sarnid_rules PUBLIC shop_maker)'
check link_variable 1 sarnid/CMakeLists.txt $'set(MORE shop_maker)\ntarget_link_libraries(sarnid_rules PUBLIC ${MORE})'
check link_set_list 1 sarnid/CMakeLists.txt $'set(RULE_LIBS ${RULE_LIBS} shop_maker)\ntarget_link_libraries(sarnid_rules PUBLIC ${RULE_LIBS})'
check link_list_append 1 sarnid/CMakeLists.txt $'list(APPEND RULE_LIBS shop_maker)\ntarget_link_libraries(sarnid_rules PUBLIC ${RULE_LIBS})'
check link_variable_from_top 1 sarnid/CMakeLists.txt 'target_link_libraries(sarnid_rules PUBLIC ${TOP_LIBS})' \
  CMakeLists.txt 'set(TOP_LIBS shop_maker)'
check link_test_libs_variable 1 sarnid/CMakeLists.txt $'set(TEST_EXTRA shop_maker)\npos_test(more_tests SOURCES rules_test.cpp LIBS ${TEST_EXTRA})'
check tests_include_tools 1 tests/e2e_checker.cpp '#include "tools/shop_maker.h"'
check tests_include_dotdot 1 tests/barcode/print_barcode.cpp '#include "../../tools/shop_maker.h"'
check tests_link_tools 1 tests/CMakeLists.txt 'target_link_libraries(e2e_checker PRIVATE shop_maker)'
check tests_link_tools_below 1 tests/barcode/CMakeLists.txt 'target_link_libraries(print_barcode PRIVATE shop_maker)'
# A variable of tests/ reaches its subfolder barcode/.
check tests_link_variable_above 1 tests/barcode/CMakeLists.txt 'target_link_libraries(print_barcode PRIVATE ${E2E_MAKER})' \
  tests/CMakeLists.txt 'set(E2E_MAKER shop_maker)'

# The repository's own tree.
out=$(bash "$checker" 2>&1) || fail "the repository's tree"$'\n'"$out"

wait
if [ -s "$tmp/failures" ]; then
  cat "$tmp/failures"
  exit 1
fi
echo "check_layers: every planted break found, the clean trees pass"
