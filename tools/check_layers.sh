#!/usr/bin/env bash
# Checks that the project's own include lines, and the project's libraries
# that each folder links (its CMakeLists.txt), follow the floors of the code:
#
#   floor  folder             holds                        uses
#   1      platform/core      values, errors               nothing
#   1      platform/env       the operating system         core
#   2      platform/console   screen, keys, tones          env, core
#   2      platform/expr      expressions held as text     core
#   2      platform/ntx       index files                  env, core
#   2      platform/files     byte-level files             env, core
#   2      platform/printer   the printer device           env, core
#   2      platform/table     tables, work areas, the      ntx, expr, env, core
#                             shrinking seek
#   3      platform/runtime   the runtime object           every facility below
#   4      platform/ui        widgets                      runtime and below
#   5      screen/            windows, boxes, yes/no box   ui and below
#   5      tables/            opening and locking          screen and below
#   5      dialogs/ lookups/ reports/ banner/
#                             the other subsystems         screen, tables and
#                                                          below; never each other
#   6      library/           every subsystem's routines   the subsystems and below
#   6      jobs/              the job frame                library and below
#   7      sarnid2/ sarnid/   the programs                 jobs, library and below;
#                                                          never each other
#   -      platform/testing   test support, tests only     the platform
#
# screen and tables are the helpers every subsystem may use; otherwise a
# subsystem reaches another only by calling a routine by name. Tests (files
# named *_test.cpp, *_tests.cpp, *test_util.h, and the programs of pos_test)
# use what their folder uses and platform/testing; a test of a platform
# facility may use every facility of its floor and below. Nothing else
# here uses platform/testing, and nothing here uses tools/, bench/ or
# tests/: those are program folders, which may use anything and are not
# checked. A folder without a floor is an error too. Prints every include
# and link that breaks the rules and exits with 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

facilities="core env console expr ntx files printer table runtime ui"
helpers="screen tables"
subsystems="screen tables dialogs lookups reports banner"

# The floor of a platform facility.
floor() {
  case "$1" in
    core | env) echo 1 ;;
    console | expr | ntx | files | printer | table) echo 2 ;;
    runtime) echo 3 ;;
    ui) echo 4 ;;
  esac
}

# Every platform facility, as folders.
platform() { for p in $facilities; do echo "platform/$p"; done; }

# The folders (under the repository) that code of folder $1 may use; empty
# when the folder has no floor.
allowed() {
  case "$1" in
    platform/core) echo "platform/core" ;;
    platform/env) echo "platform/core platform/env" ;;
    platform/console) echo "platform/core platform/env platform/console" ;;
    platform/expr) echo "platform/core platform/expr" ;;
    platform/ntx) echo "platform/core platform/env platform/ntx" ;;
    platform/files) echo "platform/core platform/env platform/files" ;;
    platform/printer) echo "platform/core platform/env platform/printer" ;;
    platform/table) echo "platform/core platform/env platform/expr platform/ntx platform/table" ;;
    platform/runtime)
      echo "platform/core platform/env platform/console platform/expr platform/ntx platform/files"
      echo "platform/printer platform/table platform/runtime" ;;
    platform/ui) allowed platform/runtime; echo "platform/ui" ;;
    platform/testing) platform; echo "platform/testing" ;;
    screen) platform; echo "screen" ;;
    tables) platform; echo "$helpers" ;;
    dialogs | lookups | reports | banner) platform; echo "$helpers $1" ;;
    library) platform; echo "$subsystems library" ;;
    jobs) platform; echo "$subsystems library jobs" ;;
    sarnid2 | sarnid) platform; echo "$subsystems library jobs $1" ;;
  esac
}

# What a test of folder $1 may use.
allowed_test() {
  allowed "$1"
  echo "platform/testing"
  case "$1" in
    platform/testing) ;;
    platform/*)
      local own
      own=$(floor "${1#platform/}")
      for p in $facilities; do
        if [ "$(floor "$p")" -le "$own" ]; then echo "platform/$p"; fi
      done ;;
  esac
}

# The folder whose floor the path $1 falls under, into `dir`.
folder_of() {
  dir=${1%/*}
  case "$dir" in
    platform/*) dir=${dir#platform/}; dir=platform/${dir%%/*} ;;
    *) dir=${dir%%/*} ;;
  esac
}

# Whether folder path $1 lies in one of the folders $2...
within() {
  local target=$1 r
  shift
  for r in "$@"; do
    case "$target" in "$r" | "$r"/*) return 0 ;; esac
  done
  return 1
}

bad=0
report() {
  echo "$1"
  bad=1
}

# The rules of each folder, worked out once.
declare -A code_rules test_rules
rules_of() {
  if [ -z "${code_rules[$1]+set}" ]; then
    code_rules[$1]=$(allowed "$1")
    test_rules[$1]=$(allowed_test "$1")
  fi
}

unchecked='^(tools|bench|tests)/'
files=$(git ls-files '*.h' '*.cpp' | grep -Ev "$unchecked")

# Every folder has a floor.
for file in $files; do
  folder_of "$file"
  rules_of "$dir"
  [ -n "${code_rules[$dir]}" ] || report "$file: folder $dir has no floor in tools/check_layers.sh"
done

# Include lines.
while IFS= read -r line; do
  file=${line%%:*}
  target=${line#*\"}
  target=${target%\"*}
  case "$target" in */*) ;; *) continue ;; esac  # a file beside it
  folder_of "$file"
  case "$file" in
    *_test.cpp | *_tests.cpp | *test_util.h) rules=${test_rules[$dir]} ;;
    *) rules=${code_rules[$dir]} ;;
  esac
  [ -n "$rules" ] || continue
  # shellcheck disable=SC2086
  within "$target" $rules || report "$file: includes $target"
done < <(echo "$files" | xargs grep -HE '^#include "' || true)

# Linked libraries: each project library or program belongs to the folder
# whose CMakeLists.txt makes it.
cmakes=$(git ls-files '*/CMakeLists.txt')
declare -A home
while IFS= read -r made; do
  name=${made#*(}
  home[${name%% *}]=${made%%/CMakeLists.txt:*}
done < <(echo "$cmakes" | xargs grep -oE '\badd_(library|executable)\([A-Za-z0-9_]+( |$)' || true)

while IFS= read -r cm; do
  folder_of "$cm"
  rules_of "$dir"
  # target_link_libraries(TARGET [scope] lib...) and pos_test(NAME ... LIBS lib...)
  while IFS= read -r call; do
    call=${call%)}
    case "$call" in
      pos_test*) rules=${test_rules[$dir]}; libs=${call#*LIBS} ;;
      *) rules=${code_rules[$dir]}; libs=${call#*(}; libs=${libs#* } ;;
    esac
    for lib in $libs; do
      [ -n "${home[$lib]:-}" ] || continue  # not one of the project's
      # shellcheck disable=SC2086
      within "${home[$lib]}" $rules || report "$cm: links $lib (${home[$lib]})"
    done
  done < <(sed -E 's/#.*//' "$cm" | tr '\n' ' ' | grep -oE '\b(target_link_libraries|pos_test)\([^)]*\)' || true)
done < <(echo "$cmakes" | grep -Ev "$unchecked")

if [ $bad -ne 0 ]; then
  echo "include lines or links break the floors (see tools/check_layers.sh)" >&2
  exit 1
fi
echo "include layers: ok"
