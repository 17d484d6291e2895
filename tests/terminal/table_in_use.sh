#!/usr/bin/env bash
# A table held exclusively by another station: after five one-second
# attempts the job shows the message box on rows 21 to 23 (frame in black on
# white, the text in red on bright white on row 22), a key closes it, the
# program ends with exit code 0, no table file has changed, and the
# terminal is given back.
#
#   table_in_use.sh NAME=PATH... -- PROGRAM TABLE
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
prog=${E2E_ARGS[0]}
table=${E2E_ARGS[1]}
case $table in
  SARNID) text="Master file in used, please retry later..." ;;
  *) text="Master barang in used, please retry later..." ;;
esac
e2e_shop --items 200 --seed 7
before=$(e2e_shop_sums)

e2e_station hold hold-exclusive "$table"
started=$(now_ms)
e2e_start "$prog"
e2e_wait 30 "the message box" pane_has "$text"
waited=$(($(now_ms) - started))
# Five attempts with a one-second wait after each: the box cannot come
# sooner than about five seconds after the start.
((waited >= 4000)) || fail "the message box came after ${waited} ms, before the five attempts"

e2e_rows
top="╒$(printf '═%.0s' {1..77})╕"
bottom="╘$(printf '═%.0s' {1..77})╛"
col=$(((76 - ${#text}) / 2))
middle="│$(printf '%*s' $((col - 1)) '')$text"
middle+="$(printf '%*s' $((78 - col - ${#text})) '')│"
[[ ${ROWS[21]} == "$top" ]] || fail "row 21 is \"${ROWS[21]}\""
[[ ${ROWS[22]} == "$middle" ]] || fail "row 22 is \"${ROWS[22]}\", expected \"$middle\""
[[ ${ROWS[23]} == "$bottom" ]] || fail "row 23 is \"${ROWS[23]}\""
for ((r = 0; r < 21; r++)); do
  [[ -z ${ROWS[r]} ]] || fail "row $r is \"${ROWS[r]}\", expected the cleared screen"
done
! pane_has "Press any key" || fail "the key wait of a normal run is shown"

# Colours: the box black (0) on white (7), the text red (1) on bright white (15).
e2e_expect_colours 21 0 78 0 7
e2e_expect_colours 23 0 78 0 7
e2e_expect_colours 22 0 $((col - 1)) 0 7
e2e_expect_colours 22 "$col" $((col + ${#text} - 1)) 1 15
e2e_expect_colours 22 $((col + ${#text})) 78 0 7

# The box waits for a key; the program then ends.
exited && fail "the program ended without a key"
e2e_keys Space
e2e_expect_clean_end

e2e_station_end hold || fail "the station holding $table failed"
e2e_expect_sums "$before"
echo "ok: $prog with $table in use (box after ${waited} ms)"
