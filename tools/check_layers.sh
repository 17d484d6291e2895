#!/usr/bin/env bash
# Checks that the project's own include lines follow the layers of the code:
#
#   platform/core      values, errors                  uses nothing
#   platform/env       the operating system            core
#   platform/console   screen, keys, tones             env, core
#   platform/expr      expressions held as text        core
#   platform/ntx       index files                     env, core
#   platform/files     byte-level files                env, core
#   platform/printer   the printer device              env, core
#   platform/table     tables and work areas           ntx, expr, env, core
#   platform/runtime   the runtime object              every facility above
#   platform/ui        widgets                         runtime and below
#   platform/testing   test support                    anything (tests only)
#   screen/ tables/ dialogs/ lookups/ reports/ banner/
#                      the library's subsystems        platform, each other,
#                                                      the job frame
#   library/           registers the subsystems        the subsystems
#   sarnid2/ sarnid/   the programs                    the library; sarnid
#                                                      the job frame only
#
# Tests (files named *_test.cpp, *_tests.cpp, *test_util.h) may also
# include platform/testing, tools/ and any platform facility (a test may
# check two facilities against each other). Prints every include that
# breaks the rules and exits with 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

subsystems="screen tables dialogs lookups reports banner"
platform_all="core env console expr ntx files printer table runtime ui"

# The folders (under the repository) a file of folder $1 may include.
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
    platform/testing) echo "*" ;;
    screen | tables | dialogs | lookups | reports | banner)
      for p in $platform_all; do echo "platform/$p"; done
      echo "$subsystems" ;;
    library)
      for p in $platform_all; do echo "platform/$p"; done
      echo "$subsystems library" ;;
    sarnid2)
      for p in $platform_all; do echo "platform/$p"; done
      echo "$subsystems library jobs sarnid2" ;;
    sarnid)
      for p in $platform_all; do echo "platform/$p"; done
      echo "$subsystems library jobs sarnid" ;;
    *) echo "*" ;;
  esac
}

bad=0
while IFS= read -r file; do
  dir=$(dirname "$file")
  case "$dir" in platform/*) dir=$(echo "$dir" | cut -d/ -f1-2) ;; *) dir=${dir%%/*} ;; esac
  rules=$(allowed "$dir")
  [ "$rules" = "*" ] && continue
  is_test=0
  case "$file" in *_test.cpp | *_tests.cpp | *test_util.h) is_test=1 ;; esac
  while IFS= read -r inc; do
    target=${inc#*\"}
    target=${target%\"*}
    case "$target" in */*) ;; *) continue ;; esac  # a file beside it
    ok=0
    for r in $rules; do
      case "$target" in "$r" | "$r"/*) ok=1 ;; esac
    done
    if [ $ok -eq 0 ] && [ $is_test -eq 1 ]; then
      case "$target" in platform/* | tools/*) ok=1 ;; esac
    fi
    if [ $ok -eq 0 ]; then
      echo "$file: includes $target"
      bad=1
    fi
  done < <(grep -E '^#include "' "$file" || true)
done < <(git ls-files '*.h' '*.cpp' | grep -E '^(platform|screen|tables|dialogs|lookups|reports|banner|library|sarnid2|sarnid)/')

if [ $bad -ne 0 ]; then
  echo "include lines break the layers (see tools/check_layers.sh)" >&2
  exit 1
fi
echo "include layers: ok"
