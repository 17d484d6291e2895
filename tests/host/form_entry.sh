#!/usr/bin/env bash
# A form entry typed into in a real terminal, on a field of the current
# work area and on variables, under the record's lock: "@!" upper-cases as
# typed, a number replaces its digits, an impossible date is refused until
# mended, Enter after the last field ends the read, which writes every
# field back (the table's through its record). A second read ended with Esc
# leaves its field as it was. Dates stand in the date format set for the
# host.
#
#   form_entry.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 30 --deleted-percent 0
first=$("${E2E_PROG[station]}" dump "$SHOP/MASTPOS" M_SKU M_NAMA | LC_ALL=C sort | head -1)
sku=${first%%|*}
name=${first#*|}
shown=${name%"${name##*[! ]}"}  # as the screen shows it: trailing blanks dropped

host_start --date-format dd/mm/yyyy --use 1:MASTPOS:MASTPOS1 --var QTY=5 --var 'D=CTOD("14/12/2026")' \
  --wait 'REC_LOCK(0)' 'HOSTGET(5,10,"M_NAMA","@!")' 'HOSTGET(6,10,"QTY","9999 pcs")' 'HOSTGET(7,10,"D")' \
  'HOSTREAD()' 'HOSTGET(6,10,"QTY","9999 pcs")' 'HOSTREAD()' 'M_NAMA' 'QTY' 'D'
e2e_wait 10 "the fields" at 7 10 "14/12/2026"
# The terminal may show the fields before the first one is highlighted.
e2e_wait 5 "the first field being edited" cell_is 5 10 0 7
e2e_expect_at 5 10 "$shown"
e2e_expect_at 6 10 "   5 pcs"
# The field being edited in the enhanced colour, the others in the standard.
e2e_expect_colours 5 10 $((10 + ${#name} - 1)) 0 7
e2e_expect_colours 6 10 17 7 0

e2e_keys a b c Enter 1 2 Enter
e2e_wait 5 "the name typed" at 5 10 "ABC${shown:3}"
e2e_wait 5 "the number" at 6 10 "  12 pcs"
e2e_keys 3 0 0 2 2 0 2 6 Enter
e2e_wait 5 "the impossible date" at 7 10 "30/02/2026"
sleep 0.3
has_results 5 && fail "the read ended on an impossible date"
[[ $(cursor) == 7,20,* ]] || fail "the cursor left the refused date: $(cursor)"
e2e_keys Home 2 8 Enter
e2e_wait 5 "the first read to end" has_results 5

e2e_wait 5 "the second read" cell_is 6 12 0 7
e2e_keys 7 7 Escape
e2e_wait 10 "the results" has_results 10
expect_results ".T." NIL NIL NIL 13 NIL 27 "ABC${name:3}" 12 28/02/2026
e2e_expect_at 6 10 "  12 pcs"
host_end
# The dump is taken whole before it is searched: under pipefail, "grep -q"
# ending the pipe early would fail the station writing into it.
dump=$("${E2E_PROG[station]}" dump "$SHOP/MASTPOS" M_SKU M_NAMA)
grep -qxF "$sku|ABC${name:3}" <<<"$dump" || fail "the table does not hold the name typed"
echo "ok: form entry typed into"
