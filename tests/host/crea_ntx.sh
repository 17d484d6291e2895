#!/usr/bin/env bash
# CREA_NTX in a real terminal: its window with the indexing line under the
# message box "End Of Indexing", the table marked locked (0x1A) afterwards;
# the index file then serves the table engine as an order whose keys come
# in the order that sort(1) gives the table's barcodes.
#
#   crea_ntx.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 300 --seed 5
host_start --wait 'CREA_NTX("SARNID","BARCODE","B2")'

e2e_wait 20 "the end of indexing" pane_has "End Of Indexing"
e2e_expect_at 13 6 "╒$(printf '═%.0s' {1..68})╕"
e2e_expect_at 14 6 "│                 *** Indexing File : SARNID.dbf *** "
e2e_expect_at 14 75 "│"
e2e_expect_at 15 6 "╘$(printf '═%.0s' {1..68})╛"
e2e_expect_at 22 30 "End Of Indexing"
e2e_expect_colours 22 1 29 0 7
e2e_expect_colours 22 30 44 1 15
e2e_expect_colours 22 45 77 0 7
e2e_keys Enter
e2e_wait 5 "the result" has_results 1
expect_results ""
e2e_rows
[[ -z ${ROWS[14]:-} && -z ${ROWS[22]:-} ]] || fail "the windows stayed: \"${ROWS[14]}\" \"${ROWS[22]}\""
host_end
[[ $(od -An -tx1 -N1 "$SHOP/SARNID.DBF" | tr -d ' ') == 1a ]] || fail "SARNID is not marked locked"

# Released again, the table opens with the new index as its order.
host_start 'KUNCI("SARNID.dbf",.F.)'
e2e_wait_exit 10
expect_results ".T."
host_start --use 2:SARNID:B2 'BARCODE' 'FOWARD()' 'BARCODE' 'BACK()' 'BACK()' 'BARCODE'
e2e_wait_exit 10
e2e_expect_rc 0
mapfile -t sorted < <("${E2E_PROG[station]}" dump "$SHOP/SARNID" BARCODE | sed 's/^\*//' | LC_ALL=C sort)
expect_results "${sorted[0]}" "" "${sorted[1]}" "" "" "${sorted[${#sorted[@]} - 1]}"
echo "ok: CREA_NTX built an order of ${#sorted[@]} keys"
