#!/usr/bin/env bash
# Another station keeps one item's record locked: the job waits at that
# item (the items before it in MASTPOS1 order are rewritten, the item and
# those after it are not), goes on once the lock is released, and every item
# ends classified.
#
#   lock_wait.sh NAME=PATH... -- PROGRAM
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
prog=${E2E_ARGS[0]}
case $prog in
  # sarnid waits in its first pass, which writes the pass-1 codes.
  sarnid) reached=pass1 ;;
  sarnid2) reached=sarnid2 ;;
  *) fail "unknown program $prog" ;;
esac
final=$(final_text "$prog")
stations_shop 21

e2e_station item lock-record MASTPOS MASTPOS1 "$KEY"
e2e_start "$prog"
e2e_wait 20 "the prompt" at 1 0 "Press any key to continue..."
e2e_keys x
E2E_DIAG="checker split $(printf %q "$SHOP") $reached =---- $KEY"
e2e_wait 30 "the job to reach item $KEY" checker_quiet split "$SHOP" "$reached" "=----" "$KEY"
# The job keeps waiting there (its lock is retried every half second).
sleep 1.2
checker split "$SHOP" "$reached" "=----" "$KEY" || fail "the job went past the locked item"
! at 10 10 "$final" || fail "the job ended while an item was locked"
exited && fail "the program ended while an item was locked"

e2e_station_say item release
e2e_station_wait item '^released' 10
stations_end_normally "$final"
checker "verify-$prog" "$SHOP" || fail "items not classified as the reference says"
e2e_station_end item || fail "the station failed"
echo "ok: $prog waited at item $KEY"
