#!/usr/bin/env bash
# A table file missing from the shop: the default error handler's alert
# with the open error and Quit, Retry and Default; Q ends the program with
# exit code 1, the message and the chain of calling routines on the error
# output, and the terminal given back.
#
#   error_quit.sh NAME=PATH... -- PROGRAM TABLE
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
prog=${E2E_ARGS[0]}
table=${E2E_ARGS[1]}
e2e_shop --items 100 --seed 3
rm -f "$SHOP/$table.DBF"
before=$(e2e_shop_sums)

message="Error DBFNTX/1001  Open error: $table.dbf"
e2e_start "$prog"
e2e_wait 20 "the alert" pane_has "$message"
pane_has "(DOS Error 2)" || fail "the alert lacks the operating-system code"
e2e_pane | grep -Eq "Quit +Retry +Default" || fail "the alert does not offer Quit, Retry and Default"
! pane_has "Press any key" || fail "the key wait came before the tables were open"
e2e_keys Q
e2e_wait_exit 10
e2e_expect_rc 1
e2e_expect_restored

mapfile -t err <"$E2E_T/stderr"
((${#err[@]} >= 2)) || fail "error output too short: $(e2e_stderr)"
[[ ${err[0]} == "$message (DOS Error 2)" ]] || fail "first line of the error output: \"${err[0]}\""
for line in "${err[@]:1}"; do
  [[ $line == "Called from "* ]] || fail "not a \"Called from\" line: \"$line\""
done
[[ ${err[-1]} == "Called from MAIN" ]] || fail "the chain ends with \"${err[-1]}\""
e2e_expect_sums "$before"
echo "ok: $prog without $table.DBF: $(tr '\n' '/' <"$E2E_T/stderr")"
