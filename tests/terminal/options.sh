#!/usr/bin/env bash
# The programs' command line. --help and -h print the help text on the
# standard output (lines of at most 79 columns) and --version the package's
# version from the newest entry of packaging/changelog.Debian, with exit
# code 0, also without a terminal; any other argument, or two, is a one-line
# usage on the error output and exit code 2. In every case no terminal and
# no file is touched: the shop folder stays byte for byte (its item master
# marked locked, which a job would set back), and in a real terminal the
# program ends at once, the terminal as it was.
#
#   options.sh NAME=PATH... -- PROGRAM
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
prog=${E2E_ARGS[0]}
changelog="$(dirname "$0")/../../packaging/changelog.Debian"
version=$(sed -n '1s/^shop-category-jobs (\([^)]*\)).*/\1/p' "$changelog")
[[ -n $version ]] || fail "no version in the first line of $changelog"
e2e_shop --items 50 --seed 6
e2e_mark_locked MASTPOS.DBF
before=$(e2e_shop_files)

# run ARGS...: the program in the shop folder without a terminal (input
# from /dev/null, output to files); its exit code goes to RC.
run() {
  RC=0
  (cd "$SHOP" && "${E2E_PROG[$prog]}" "$@") </dev/null >"$E2E_T/out" 2>"$E2E_T/err" || RC=$?
}
out() { cat "$E2E_T/out"; }
err() { cat "$E2E_T/err"; }

for opt in --help -h; do
  run "$opt"
  ((RC == 0)) || fail "$opt: exit code $RC: $(err)"
  [[ ! -s $E2E_T/err ]] || fail "$opt wrote to the error output: $(err)"
  [[ $(head -1 "$E2E_T/out") == "usage: $prog "* ]] || fail "$opt: the text does not start with the usage"
  text=$(tr '\n' ' ' <"$E2E_T/out" | tr -s ' ')
  for want in "category code M_VEND of every item" "MASTPOS" "data folder" "80 columns and 25 rows" \
    "a key starts the job" "Alt+C" "Exit codes:" " 0 " " 1 " " 2 " "--version"; do
    [[ $text == *"$want"* ]] || fail "$opt: the text lacks \"$want\": $(out)"
  done
  case $prog in
    sarnid) [[ $text == *B.ntx* && $text == *'"9999"'* ]] || fail "$opt: the text of sarnid: $(out)" ;;
    sarnid2) [[ $text != *B.ntx* && $text == *'"9019"'* ]] || fail "$opt: the text of sarnid2: $(out)" ;;
  esac
  long=$(awk 'length($0) > 79' "$E2E_T/out")
  [[ -z $long ]] || fail "$opt: a line is longer than 79 columns: $long"
done

run --version
((RC == 0)) || fail "--version: exit code $RC: $(err)"
[[ $(out) == "$prog (shop-category-jobs) $version" ]] || fail "--version printed \"$(out)\", not $version"
[[ ! -s $E2E_T/err ]] || fail "--version wrote to the error output: $(err)"

for args in --hlep x - --HELP -help --version=1 "--help --version" "-h -h" "--version x"; do
  read -ra words <<<"$args"
  run "${words[@]}"
  ((RC == 2)) || fail "\"$args\": exit code $RC, expected 2"
  [[ ! -s $E2E_T/out ]] || fail "\"$args\" wrote to the standard output: $(out)"
  [[ $(wc -l <"$E2E_T/err") == 1 && $(err) == "usage: $prog "* ]] ||
    fail "\"$args\": no one-line usage on the error output: $(err)"
done
run ""
((RC == 2)) || fail "an empty argument: exit code $RC, expected 2"
e2e_expect_files "$before"

# In a real terminal: --help prints on the terminal and a wrong argument
# ends at once, without the screen or a table opened.
e2e_start "$prog" -- --help
e2e_wait_exit 10
e2e_expect_rc 0
[[ ! -s $E2E_T/stderr ]] || fail "--help in a terminal wrote to the error output: $(e2e_stderr)"
e2e_expect_modes
# The text's end, above the shell's line after the run (its start has
# scrolled out of a pane of 25 rows).
e2e_wait 10 "the shell's output after the program" pane_has "AFTER-RUN-MARK"
pane=$(e2e_pane)
[[ $pane == *"  --version   print the version of the package"$'\n'"AFTER-RUN-MARK rc=0"* ]] ||
  fail "--help in a terminal does not end with the options"
e2e_start "$prog" -- --nonsense
e2e_wait_exit 10
e2e_expect_rc 2
e2e_expect_restored
[[ $(e2e_stderr) == "usage: $prog "* ]] || fail "a wrong argument in a terminal: $(e2e_stderr)"
! pane_has "Press any key" || fail "the job started after a wrong argument"
e2e_expect_files "$before"
echo "ok: $prog --help, -h, --version ($version) and wrong arguments touch nothing"
