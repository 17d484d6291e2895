#!/usr/bin/env bash
# A terminal smaller than 80 columns by 25 rows: a message that says so in
# lines that a terminal of 80 columns shows whole (79 columns at most), exit
# code 1, the terminal as it was, the shop untouched.
#
#   small_terminal.sh NAME=PATH... -- PROGRAM
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
prog=${E2E_ARGS[0]}
e2e_shop --items 50 --seed 5
before=$(e2e_shop_sums)

for size in "70 20" "79 25" "80 24"; do
  read -r cols rows <<<"$size"
  e2e_start "$prog" "$cols" "$rows"
  e2e_wait_exit 10
  e2e_expect_rc 1
  message=$(tr '\n' ' ' <"$E2E_T/stderr")
  [[ $message == *"at least 80 columns and 25 rows; this one has $cols x $rows. " ]] ||
    fail "no clear message for $cols x $rows: $(e2e_stderr)"
  long=$(awk 'length($0) > 79' "$E2E_T/stderr")
  [[ -z $long ]] || fail "a line of the message is longer than 79 columns: $long"
  e2e_expect_restored
done
e2e_expect_sums "$before"
echo "ok: $prog refuses small terminals: $(e2e_stderr)"
