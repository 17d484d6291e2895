#!/usr/bin/env bash
# The price list through F6 in a real terminal, pressed while the host
# reads a field of its own: the banner and the browse's frame, headings,
# separators and first rows in "w/n" with the current cell black on white;
# F1 finds an item by its code and by the start of its name typed in lower
# case; Enter opens the next browse on the item's barcode; Esc puts the
# host's screen back cell for cell, colours included; the host's read goes
# on with its field untouched, and its SKU holds the item's code.
#
#   price_list.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 200

# The items in use (M_PAKAI beginning with 1), deleted ones included, one
# line each: barcode|code|name|size.
"${E2E_PROG[station]}" dump "$SHOP/MASTPOS" M_URT M_SKU M_NAMA M_SIZE M_PAKAI |
  sed 's/^\*//' | awk -F'|' '$5 ~ /^1/ { print $1 "|" $2 "|" $3 "|" $4 }' >"$E2E_T/in_use"
# In barcode order (equal barcodes in record order), and in code order.
LC_ALL=C sort -s -t'|' -k1,1 "$E2E_T/in_use" >"$E2E_T/by_barcode"
LC_ALL=C sort -t'|' -k2,2 "$E2E_T/in_use" >"$E2E_T/by_code"
field() { cut -d'|' -f"$2" <<<"$1"; }
# A code from the middle of code order.
by_code=$(sed -n 60p "$E2E_T/by_code")
code=$(field "$by_code" 2)
# An item whose first six letters (in capitals) no other item's name begins
# with, and whose 13-digit barcode is its own.
named=$(awk -F'|' '{ k = toupper(substr($3, 1, 6)); n[k]++; b[$1]++; line[NR] = $0; key[NR] = k; bc[NR] = $1 }
  END { for (i = 1; i <= NR; i++)
          if (n[key[i]] == 1 && key[i] ~ /^[A-Z][A-Z ]*[A-Z]$/ && bc[i] ~ /^[0-9]+$/ && length(bc[i]) == 13 && b[bc[i]] == 1) {
            print line[i]; exit } }' "$E2E_T/in_use")
[[ -n $named ]] || fail "no item with a name of its own in the demo shop"
typed=$(field "$named" 3 | cut -c1-6 | tr 'A-Z' 'a-z')

host_start --bind --wait --var 'MASTER="KASIR"' --var 'INVOICE="FAKTUR"' --var 'SKU=""' \
  --var 'NOTE="memo"' 'OW(0,0,22,78,"Host screen")' 'HOSTGET(24,0,"NOTE")' 'HOSTREAD()' 'SKU' 'NOTE'
e2e_wait 10 "the host's field" has_results 2
e2e_wait 5 "the host's window" at 1 33 "Host screen"
keep_screen

# The browse row of an item, columns 3 to 42 (name and size) and its code
# at column 66.
expect_item_row() {
  local row=$1 item=$2
  e2e_expect_at "$row" 3 "$(field "$item" 3)  $(field "$item" 4)"
  e2e_expect_at "$row" 66 "$(field "$item" 2)"
}

e2e_keys F6
e2e_wait 10 "the price list" at 3 15 "▓▓  ▓▓▓ ▓▓▓ ▓▓▓ ▓▓▓ ▓▓▓     ▓ ▓ ▓▓▓ ▓▓▓  ▓▓▓▓ ▓▓▓"
e2e_expect_at 2 1 "╒$(printf '═%.0s' {1..76})╕"
e2e_expect_at 4 15 "▓ ▓ ▓ ▓ ▓    ▓  ▓ ▓ ▓ ▓     ▓ ▓ ▓ ▓ ▓ ▓  ▓    ▓ ▓"
e2e_expect_at 5 15 "▓ ▓ ▓▓▓ ▓▓   ▓  ▓▓▓ ▓▓▓     ▓▓▓ ▓▓▓ ▓▓▓  ▓▓▓▓ ▓▓▓"
e2e_expect_at 6 15 "▓▓  ▓ ▓ ▓    ▓  ▓ ▓ ▓  ▓    ▓ ▓ ▓ ▓ ▓  ▓ ▓▓▓▓ ▓ ▓"
e2e_expect_at 7 2 "╒$(printf '═%.0s' {1..74})╕"
e2e_expect_at 8 3 "            NAMA BARANG                        HARGA    STOK   KODE"
e2e_expect_at 9 49 "NORMAL    TOKO"
e2e_expect_at 10 3 "$(printf '═%.0s' {1..41})╤$(printf '═%.0s' {1..11})╤$(printf '═%.0s' {1..7})╤$(printf '═%.0s' {1..9})"
e2e_expect_at 11 43 " │ "
e2e_expect_at 21 2 "╘$(printf '═%.0s' {1..74})╛"
e2e_expect_at 23 1 "╘════════F1=KODE/NAMA═"
for r in 0 1 2; do expect_item_row $((11 + r)) "$(sed -n "$((r + 1))p" "$E2E_T/by_barcode")"; done
# "w/n": the frames and the rows white on black, the current cell black on
# white.
for row in 2 7 10 12; do e2e_expect_colours $row 2 77 7 0; done
e2e_expect_colours 11 3 42 0 7
e2e_expect_colours 11 43 76 7 0

# The keys as the terminal sends them: Ctrl+PgDn the last item, Ctrl+End
# the last column, Ctrl+Home the first, Ctrl+PgUp the first item.
e2e_keys C-PageDown
e2e_wait 5 "the last item" at 20 66 "$(field "$(tail -1 "$E2E_T/by_barcode")" 2)"
e2e_wait 5 "the last row current" cell_is 20 3 0 7
e2e_keys C-End
e2e_wait 5 "the code column current" cell_is 20 66 0 7
e2e_expect_colours 20 3 42 7 0
e2e_keys C-Home C-PageUp
e2e_wait 5 "the first item current again" cell_is 11 3 0 7
expect_item_row 11 "$(sed -n 1p "$E2E_T/by_barcode")"

# F1 and a code: the item in code order.
e2e_keys F1
e2e_wait 5 "the search line" at 22 4 "KODE/NAMA :"
e2e_keys "$code" Enter
e2e_wait 5 "the item found by its code" at 11 66 "$code"
expect_item_row 11 "$by_code"
expect_item_row 12 "$(sed -n 61p "$E2E_T/by_code")"
e2e_expect_colours 11 3 42 0 7
at 22 4 "KODE/NAMA" && fail "the search line stayed"

# F1 and the start of a name in lower case: typed in capitals, found in
# name order.
e2e_keys F1
e2e_wait 5 "the search line" at 22 4 "KODE/NAMA :"
e2e_keys "$typed"
e2e_wait 5 "the letters in capitals" at 22 16 "${typed^^}"
e2e_keys Enter
e2e_wait 5 "the item found by its name" at 11 66 "$(field "$named" 2)"
expect_item_row 11 "$named"

# Enter: the next browse, in barcode order, opens on that item.
e2e_keys Enter
sleep 0.3
e2e_wait 5 "the item at the top of the next browse" at 11 66 "$(field "$named" 2)"
next=$(grep -A1 -F -x "$named" "$E2E_T/by_barcode" | sed -n 2p)
[[ -n $next ]] && expect_item_row 12 "$next"

# Esc: the host's screen exactly as it was, and its read goes on.
e2e_keys Escape
e2e_wait 5 "the host's screen back" screen_as_before
has_results 3 && fail "Esc ended the host's read"
e2e_keys Enter
e2e_wait 5 "the host's read to end" has_results 5
expect_results NIL NIL 13 "$(field "$named" 2)" memo
host_end
echo "ok: the price list through F6, its search and the host's screen back"
