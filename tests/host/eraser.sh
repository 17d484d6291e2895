#!/usr/bin/env bash
# ERASER in a real terminal while another station keeps the record locked:
# answered Yes, it waits for the lock, leaves the record as it is while the
# station holds it, and marks it deleted once the station lets it go.
#
#   eraser.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 40 --deleted-percent 0
first=$("${E2E_PROG[station]}" dump "$SHOP/MASTPOS" M_SKU | LC_ALL=C sort | head -1)

# The station locks the first item in the order of MASTPOS1, where the
# host's work area stands after the open.
e2e_station lock lock-record MASTPOS MASTPOS1 "$first"
recno=$(sed -n 's/^ready //p' "$E2E_T/station-lock.out")
deleted() { "${E2E_PROG[station]}" dump "$SHOP/MASTPOS" M_SKU | sed -n "${recno}p" | grep -q '^\*'; }

host_start --use 1:MASTPOS:MASTPOS1 --wait 'ERASER()'
e2e_wait 10 "the question" at 17 51 "│ Delete │"
e2e_keys y
box_gone() { ! pane_has "Delete"; }
e2e_wait 5 "the box to close" box_gone
sleep 1.5
has_results 1 && fail "ERASER went on while the record was locked"
deleted && fail "record $recno was deleted while another station held its lock"

e2e_station_say lock release
e2e_station_wait lock '^released' 10
e2e_wait 10 "ERASER to end" has_results 1
deleted || fail "record $recno is not deleted after the lock was released"
host_end
e2e_station_end lock || fail "the station failed"
echo "ok: ERASER waited for record $recno"
