#!/usr/bin/env bash
# A cancel in the middle of sarnid's second pass: the items that pass 2 has
# visited keep their final codes, the others their pass-1 codes ("9999" or
# "9006").
#
# To stop pass 2 at a known item A, a second station first locks the last
# item in MASTPOS1 order, so that pass 1 waits there after it has written
# A; a third one then locks A, and the first lets the last item go: pass 1
# ends and pass 2 waits at A. Alt+C then cancels the job.
#
#   cancel_pass2.sh NAME=PATH...
# shellcheck source=../terminal/lib.sh
source "$(dirname "$0")/../terminal/lib.sh"
e2e_init "$@"
e2e_shop --items 400 --seed 22
"${E2E_PROG[station]}" fill "$SHOP/MASTPOS" M_VEND "----" || fail "station fill"
# A: an item in the middle whose code changes in pass 2.
picked=$(checker pick "$SHOP") || fail "checker pick"
read -r key recno last _ <<<"$picked"

e2e_station last lock-record MASTPOS MASTPOS1 "$last"
e2e_start sarnid
e2e_wait 20 "the prompt" at 1 0 "Press any key to continue..."
e2e_keys x
E2E_DIAG="checker split $(printf %q "$SHOP") pass1 =---- $last"
e2e_wait 30 "pass 1 to reach the last item" checker_quiet split "$SHOP" pass1 "=----" "$last"
e2e_station item relock-when-code MASTPOS "$recno" M_VEND 9999 9006
e2e_station_say last release
e2e_station_wait last '^released' 10
E2E_DIAG="checker split $(printf %q "$SHOP") sarnid pass1 $key"
e2e_wait 30 "pass 2 to reach item $key" checker_quiet split "$SHOP" sarnid pass1 "$key"
sleep 1.2
checker split "$SHOP" sarnid pass1 "$key" || fail "pass 2 went past the locked item"

e2e_keys M-c
e2e_wait_exit 10
e2e_expect_rc 0
[[ $(head -c 14 "$E2E_T/stderr") == "Cancelled at: " ]] ||
  fail "the error output does not start with \"Cancelled at: \": $(e2e_stderr)"
e2e_expect_restored
checker split "$SHOP" sarnid pass1 "$key" || fail "after the cancel"
e2e_station_end item || fail "the station on item $key failed"
e2e_station_end last || fail "the station on the last item failed"
echo "ok: sarnid cancelled in pass 2 at item $key: $(tr '\n' '/' <"$E2E_T/stderr")"
