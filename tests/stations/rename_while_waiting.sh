#!/usr/bin/env bash
# Another station renames an item while sarnid's second pass waits for the
# item's record lock: the job locks the record (which reads it again), and
# the rules after the one that made it lock are tested on the new name, so
# the item ends with the code the rules give on the record as it then stands.
#
# The item is named "BONEKA LUCU" (rule "BONEKA", "9007") with a barcode
# that is not in SARNID and does not hold the barcode rule's digits, so pass
# 2 waits at the lock of that rule. The station holding the item's lock then
# renames it "SGM 1 SOYA" (a later rule, "9005") and releases the lock.
#
#   rename_while_waiting.sh NAME=PATH...
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
stations_shop 23
(cd "$SHOP" && "${E2E_PROG[station]}" put MASTPOS "$RECNO" M_NAMA "BONEKA LUCU" M_URT 7770000012345) ||
  fail "station put"
stations_stop_pass2_at "$KEY" "$RECNO" "$LAST"

e2e_station_say item "set M_NAMA SGM 1 SOYA"
e2e_station_wait item '^set' 10
e2e_station_say item release
e2e_station_wait item '^released' 10
stations_end_normally "$(final_text sarnid)"
row=$("${E2E_PROG[station]}" dump "$SHOP/MASTPOS" M_SKU M_NAMA M_VEND | sed -n "${RECNO}p") ||
  fail "station dump"
row=${row#\*}
IFS='|' read -r sku name code <<<"$row"
[[ ${sku%% *} == "$KEY" && $name == "SGM 1 SOYA"* ]] || fail "record $RECNO reads \"$row\""
[[ $code == 9005 ]] || fail "item $KEY (\"$name\") ends with \"$code\", the rules give \"9005\""
checker verify-sarnid "$SHOP" || fail "items not classified as the reference says"
e2e_station_end item || fail "the station on item $KEY failed"
e2e_station_end last || fail "the station on the last item failed"
echo "ok: item $KEY renamed while pass 2 waited ends with $code"
