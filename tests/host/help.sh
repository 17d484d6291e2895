#!/usr/bin/env bash
# The help screens through their hot keys in a real terminal: F7 shows the
# printer help and F10 the stock help (black on white, today's dates in the
# host's date format) over the host's screen; a key takes each away and the
# host's screen is back cell for cell, colours included; F10 inside the
# printer help shows the stock help over it.
#
#   help.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 20
host_start --bind --wait --date-format dd/mm/yyyy 'OW(0,0,22,78,"Host screen")'
e2e_wait 10 "the result" has_results 1
e2e_wait 5 "the host's window" at 1 33 "Host screen"
keep_screen

e2e_keys F7
e2e_wait 10 "the printer help" at 2 7 "SETTING PRINTER LX 300 xx"
e2e_expect_at 1 6 "╒$(printf '═%.0s' {1..72})╕"
e2e_expect_at 4 6 "│$(printf -- '-%.0s' {1..72})│"
e2e_expect_at 9 7 '      net use lpt1 \\192.0.2.10\kasir /persistent:yes'
e2e_expect_at 19 7 "Windows 7  : - Di Run ketik HDWWIZ.EXE terus lanjutkan seperti yg diatas"
e2e_expect_at 20 6 "╘$(printf '═%.0s' {1..72})╛"
for row in 1 2 12 20; do e2e_expect_colours $row 6 79 0 7; done
# The host's screen around the window is untouched.
e2e_expect_at 1 0 "║"
e2e_expect_at 21 0 "║"
e2e_keys x
e2e_wait 5 "the host's screen back after F7" screen_as_before
exited && fail "the key that ended the help ended the host"

# The stock help with today's dates, read from the clock before and after
# in case midnight passes in between.
days=(); days+=("$(date +%d/%m/%Y)")
e2e_keys F10
e2e_wait 10 "the stock help" at 2 45 "STOK OPNAME"
days+=("$(date +%d/%m/%Y)")
e2e_expect_at 1 1 "╒$(printf '═%.0s' {1..41})╕╒$(printf '═%.0s' {1..34})╕"
e2e_expect_at 9 1 "╒$(printf '═%.0s' {1..41})╕"
e2e_expect_at 17 2 "4. Program siap dipakai unutk transaksi"
e2e_expect_at 19 1 "╘$(printf '═%.0s' {1..41})╛╘$(printf '═%.0s' {1..34})╛"
shown=$(e2e_row 7)
[[ ${shown:2:41} == "Terus masukan tanggal hari ini ${days[0]}" ||
   ${shown:2:41} == "Terus masukan tanggal hari ini ${days[1]}" ]] ||
  fail "row 7 of the stock help is \"$shown\", expected today (${days[*]})"
for row in 1 7 13 19; do e2e_expect_colours $row 1 79 0 7; done
e2e_expect_at 20 0 "║"
e2e_keys x
e2e_wait 5 "the host's screen back after F10" screen_as_before

# F10 inside the printer help: the stock help over it; a key ends the stock
# help and the printer help waits on.
e2e_keys F7
e2e_wait 10 "the printer help" at 2 7 "SETTING PRINTER"
e2e_keys F10
e2e_wait 10 "the stock help over the printer help" at 2 45 "STOK OPNAME"
e2e_expect_at 20 6 "╘$(printf '═%.0s' {1..72})╛"
e2e_keys x
e2e_wait 5 "the printer help again" at 4 6 "│$(printf -- '-%.0s' {1..72})│"
e2e_keys x
e2e_wait 5 "the host's screen back" screen_as_before
host_end
echo "ok: F7 and F10 show their help screens and put the host's screen back"
