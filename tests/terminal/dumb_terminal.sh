#!/usr/bin/env bash
# A terminal type that cannot place its cursor (TERM=dumb, no "cup" in its
# terminfo entry): refused like an unknown type, with a message in lines of
# at most 79 columns, exit code 1, the terminal as it was, and nothing in
# the shop opened or changed (the item master's "table locked" marker
# stays).
#
#   dumb_terminal.sh NAME=PATH... -- PROGRAM
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
prog=${E2E_ARGS[0]}
e2e_shop --items 50 --seed 7
e2e_mark_locked MASTPOS.DBF
before=$(e2e_shop_files)
infocmp dumb >/dev/null 2>&1 || fail "no terminfo entry for dumb"

E2E_PROG[env]=/usr/bin/env
e2e_start env -- TERM=dumb "${E2E_PROG[$prog]}"
e2e_wait_exit 10
e2e_expect_rc 1
message=$(tr '\n' ' ' <"$E2E_T/stderr")
[[ $message == *"cannot place its cursor (TERM=dumb)"* ]] || fail "no clear message: $(e2e_stderr)"
long=$(awk 'length($0) > 79' "$E2E_T/stderr")
[[ -z $long ]] || fail "a line of the message is longer than 79 columns: $long"
e2e_expect_restored
e2e_expect_files "$before"
echo "ok: $prog refuses TERM=dumb: $message"
