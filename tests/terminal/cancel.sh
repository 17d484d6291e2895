#!/usr/bin/env bash
# Cancel at the first key wait (Alt+C or the break key Ctrl+C): exit code 0,
# "Cancelled at: " and the chain of calling routines on the error output,
# no item written, the terminal given back.
#
#   cancel.sh NAME=PATH... -- PROGRAM KEY      (KEY as tmux names it: M-c, C-c)
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
prog=${E2E_ARGS[0]}
key=${E2E_ARGS[1]}
e2e_shop --items 100 --seed 4
before=$(e2e_shop_sums)

e2e_start "$prog"
e2e_wait 20 "the prompt" at 1 0 "Press any key to continue..."
e2e_keys "$key"
e2e_wait_exit 10
e2e_expect_rc 0
[[ $(head -c 14 "$E2E_T/stderr") == "Cancelled at: " ]] ||
  fail "the error output does not start with \"Cancelled at: \": $(e2e_stderr)"
e2e_expect_restored
e2e_expect_sums "$before"
echo "ok: $prog cancelled with $key: $(e2e_stderr)"
