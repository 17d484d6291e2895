# shellcheck shell=bash
# shellcheck disable=SC2034  # KEY, RECNO and LAST are for the scripts
# Helpers of the two-station scripts, on top of ../terminal/lib.sh (which
# this file sources; a script sources this file and calls e2e_init).
# shellcheck source=../terminal/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../terminal/lib.sh"

# stations_shop SEED: a shop of 400 items in $SHOP whose M_VEND fields all
# hold "----" (a code no rule writes, so that every item the job has not
# reached shows), and in KEY, RECNO and LAST an item from the middle of
# MASTPOS1 order whose code changes in pass 2, its record number, and the
# last item in that order.
stations_shop() {
  e2e_shop --items 400 --seed "$1"
  "${E2E_PROG[station]}" fill "$SHOP/MASTPOS" M_VEND "----" || fail "station fill"
  local picked
  picked=$(checker pick "$SHOP") || fail "checker pick"
  read -r KEY RECNO LAST _ <<<"$picked"
}

# stations_stop_pass2_at KEY RECNO LAST: starts sarnid in $SHOP, whose
# M_VEND fields all hold "----", and stops its second pass at the item KEY
# (record RECNO). A station "last" keeps the last item LAST in MASTPOS1
# order locked, so that pass 1 waits there; a station "item" then locks
# KEY, which pass 1 has written, and "last" lets its item go. Returns once
# pass 2 has rewritten every item before KEY and waits for KEY's lock,
# held by "item".
stations_stop_pass2_at() {
  local key=$1 recno=$2 last=$3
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
  # The job keeps waiting there (its lock is retried every half second).
  sleep 1.2
  checker split "$SHOP" sarnid pass1 "$key" || fail "pass 2 went past the locked item"
}

# stations_end_normally FINAL: the program shows FINAL at row 10, column
# 10, ends after a key with exit code 0 and nothing on its error output, and
# leaves the terminal as it found it.
stations_end_normally() {
  e2e_wait 30 "the final text" at 10 10 "$1"
  e2e_keys Space
  e2e_expect_clean_end
}
