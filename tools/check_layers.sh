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
#   8      tests/             end-to-end tests and their   every folder listed
#                             programs                     above; never tools/ or
#                                                          bench/
#
# screen and tables are the helpers every subsystem may use; otherwise a
# subsystem reaches another only by calling a routine by name. Tests (files
# named *_test.cpp, *_tests.cpp, *test_util.h, and the programs of pos_test)
# use what their folder uses and platform/testing; a test of a platform
# facility may use every facility of its floor and below. Nothing else
# here uses platform/testing, and nothing here uses tools/ or bench/: those
# are program folders, which may use anything and are not checked. A folder
# without a floor is an error too.
#
# An include line is any line that begins with "#" and "include", blanks
# allowed before and after the "#"; a header in quotes is looked for beside
# the including file first, then under the repository's top, a header in
# angle brackets under the top only; a path through ".." is followed, and
# one that leaves the tree is an error. Headers that lie in none of the
# repository's folders (the system's, GoogleTest's) are not checked. A
# library named through a variable counts as named: the variables set with
# set() and list(APPEND) in the CMakeLists.txt and in those of the folders
# above it are put in, in order.
#
# Prints every include and link that breaks the rules, naming its file, and
# exits with 1 when there is one.
#
#   check_layers.sh [ROOT]   ROOT: the tree to check (the repository's by
#                            default); its files are git's list when ROOT is
#                            the top of a git work tree, else every file
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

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
    tests) platform; echo "platform/testing $subsystems library jobs sarnid2 sarnid tests" ;;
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

# The tree's files, and its top folders.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  all=$(git ls-files)
else
  all=$(find . -name .git -prune -o -type f -print | sed 's|^\./||')
fi
declare -A is_file is_top
while IFS= read -r f; do
  is_file[$f]=1
  case "$f" in */*) is_top[${f%%/*}]=1 ;; esac
done <<<"$all"

unchecked='^(tools|bench)/'
files=$(grep -E '\.(h|cpp)$' <<<"$all" | grep -Ev "$unchecked" || true)

# Every folder has a floor.
for file in $files; do
  folder_of "$file"
  rules_of "$dir"
  [ -n "${code_rules[$dir]}" ] || report "$file: folder $dir has no floor in tools/check_layers.sh"
done

# The path $1 with "." and ".." taken out, into `norm`; it begins with ".."
# when it leaves the tree.
normalize() {
  local part parts out=() IFS=/
  read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case "$part" in
      '' | .) ;;
      ..)
        if [ ${#out[@]} -gt 0 ] && [ "${out[-1]}" != .. ]; then unset 'out[-1]'; else out+=(..); fi ;;
      *) out+=("$part") ;;
    esac
  done
  norm="${out[*]}"
}

# The header that file $1 includes as $3 (in quotes when $2 is '"', in angle
# brackets when '<'), as a path from the top, into `resolved`; empty when it
# lies in none of the tree's folders.
resolve() {
  resolved=
  if [ "$2" = '"' ]; then
    normalize "${1%/*}/$3"
    if [ -n "${is_file[$norm]:-}" ]; then resolved=$norm; return; fi
  fi
  normalize "$3"
  case "$norm" in
    .. | ../*) resolved=$norm ;;
    */*) [ -z "${is_top[${norm%%/*}]:-}" ] || resolved=$norm ;;
  esac
}

# Include lines.
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'
while IFS= read -r line; do
  file=${line%%:*}
  text=${line#*:}
  [[ $text =~ $include_re ]] || continue
  target=${BASH_REMATCH[2]}
  resolve "$file" "${BASH_REMATCH[1]}" "$target"
  [ -n "$resolved" ] || continue
  shown=$target
  [ "$resolved" = "$target" ] || shown="$target ($resolved)"
  case "$resolved" in
    .. | ../*) report "$file: includes $shown, outside the tree"; continue ;;
  esac
  folder_of "$file"
  case "$file" in
    *_test.cpp | *_tests.cpp | *test_util.h) rules=${test_rules[$dir]} ;;
    *) rules=${code_rules[$dir]} ;;
  esac
  [ -n "$rules" ] || continue
  # shellcheck disable=SC2086
  within "$resolved" $rules || report "$file: includes $shown"
done < <(echo "$files" | xargs -r grep -HE '^[[:space:]]*#[[:space:]]*include' || true)

# Linked libraries: each project library or program belongs to the folder
# whose CMakeLists.txt makes it.
cmakes=$(grep -E '(^|/)CMakeLists\.txt$' <<<"$all" || true)
declare -A home
while IFS= read -r made; do
  name=${made#*(}
  home[${name%% *}]=${made%%CMakeLists.txt:*}
  home[${name%% *}]=${home[${name%% *}]%/}
done < <(echo "$cmakes" | xargs -r grep -HoE '\badd_(library|executable)\([A-Za-z0-9_]+( |$)' || true)

# The calls of a CMakeLists.txt that set variables or link, one a line.
calls() {
  sed -E 's/#.*//' "$1" | tr '\n' ' ' |
    grep -oE '\b(set|list|target_link_libraries|pos_test)\([^)]*\)' || true
}

# $1 with every ${NAME} replaced by the variable's value in `vars` (empty
# when it has none), into `expanded`.
expand() {
  expanded=$1
  local re='\$\{([A-Za-z0-9_]+)\}'
  while [[ $expanded =~ $re ]]; do
    expanded=${expanded//"${BASH_REMATCH[0]}"/${vars[${BASH_REMATCH[1]}]:-}}
  done
}

# Takes in one set() or list(APPEND) call $1 (without its closing bracket).
take_variable() {
  local words
  expand "${1#*(}"
  read -ra words <<<"$expanded"
  case "$1" in
    set\(*) [ ${#words[@]} -eq 0 ] || vars[${words[0]}]=${words[*]:1} ;;
    list\(*)
      if [ ${#words[@]} -ge 2 ] && [ "${words[0]}" = APPEND ]; then
        vars[${words[1]}]="${vars[${words[1]}]:-} ${words[*]:2}"
      fi ;;
  esac
}

declare -A vars
while IFS= read -r cm; do
  [ -n "$cm" ] || continue
  folder_of "$cm"
  rules_of "$dir"
  # The variables of the top's and the folders' above, then the file's own
  # calls in order.
  vars=()
  chain=()
  up=$cm
  while [[ $up == */* ]]; do
    up=${up%/*}
    chain=("$up/CMakeLists.txt" "${chain[@]}")
  done
  for parent in CMakeLists.txt "${chain[@]:0:${#chain[@]}-1}"; do
    [ -n "${is_file[$parent]:-}" ] || continue
    while IFS= read -r call; do
      case "$call" in set\(* | list\(*) take_variable "${call%)}" ;; esac
    done < <(calls "$parent")
  done
  # target_link_libraries(TARGET [scope] lib...) and pos_test(NAME ... LIBS lib...)
  while IFS= read -r call; do
    call=${call%)}
    case "$call" in
      set\(* | list\(*) take_variable "$call"; continue ;;
      pos_test*) rules=${test_rules[$dir]}; libs=${call#*LIBS} ;;
      *) rules=${code_rules[$dir]}; libs=${call#*(}; libs=${libs#* } ;;
    esac
    expand "$libs"
    for lib in $expanded; do
      [ -n "${home[$lib]:-}" ] || continue  # not one of the project's
      # shellcheck disable=SC2086
      within "${home[$lib]}" $rules || report "$cm: links $lib (${home[$lib]})"
    done
  done < <(calls "$cm")
done < <(echo "$cmakes" | grep -Ev "$unchecked" | grep -v '^CMakeLists\.txt$' || true)

if [ $bad -ne 0 ]; then
  echo "include lines or links break the floors (see tools/check_layers.sh)" >&2
  exit 1
fi
echo "include layers: ok"
