#!/usr/bin/env bash
# KOTAK in a real terminal, over a window that OW opened: the standard
# frame in yellow on black, the inside blanked, and the shadow one row down
# and one column left, which keeps the characters under it and shows them
# in the attribute given (8: dark grey on black).
#
#   kotak.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 20
host_start --wait 'OW(0,0,20,40,"Under")' 'KOTAK(5,10,15,70,2,8)'
e2e_wait 10 "the results" has_results 2
expect_results "NIL" "0"

e2e_expect_at 5 10 "╒$(printf '═%.0s' {1..59})╕"
e2e_expect_at 10 10 "│$(printf ' %.0s' {1..59})│"
e2e_expect_at 15 10 "╘$(printf '═%.0s' {1..59})╛"
for row in 5 10 15; do e2e_expect_colours $row 10 70 11 0; done
# The window under the box: its title and its double sides.
e2e_expect_at 1 17 "Under"
e2e_expect_at 17 0 "║"
e2e_expect_at 17 40 "║"
# The shadow: column 9 from row 6 to 16, row 16 from column 10 to 69.
e2e_expect_colours 16 9 69 8 0
for row in 6 11 15; do expect_cell $row 9 8 0 "."; done
expect_cell 16 40 8 0 "║"
expect_cell 16 0 11 0 "║"
expect_cell 17 40 11 0 "║"
expect_cell 5 9 11 0 "."
# Beyond column 69 row 16 holds only blanks in the terminal's own colours,
# which the capture leaves out.
[[ $(e2e_cells 16 | tail -1 | cut -d' ' -f1) == 69 ]] || fail "row 16 is shaded beyond column 69"
host_end
echo "ok: KOTAK with its shadow"
