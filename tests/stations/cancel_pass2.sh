#!/usr/bin/env bash
# A cancel in the middle of sarnid's second pass: the items that pass 2 has
# visited keep their final codes, the others their pass-1 codes ("9999" or
# "9006").
#
# Pass 2 is stopped at a known item A (held locked by a second station),
# and Alt+C then cancels the job.
#
#   cancel_pass2.sh NAME=PATH...
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
stations_shop 22
stations_stop_pass2_at "$KEY" "$RECNO" "$LAST"

e2e_keys M-c
e2e_wait_exit 10
e2e_expect_rc 0
[[ $(head -c 14 "$E2E_T/stderr") == "Cancelled at: " ]] ||
  fail "the error output does not start with \"Cancelled at: \": $(e2e_stderr)"
e2e_expect_restored
checker split "$SHOP" sarnid pass1 "$KEY" || fail "after the cancel"
e2e_station_end item || fail "the station on item $KEY failed"
e2e_station_end last || fail "the station on the last item failed"
echo "ok: sarnid cancelled in pass 2 at item $KEY: $(tr '\n' '/' <"$E2E_T/stderr")"
