#!/usr/bin/env bash
# The big-letter banner of font 2 in a real terminal: ALFABET1("TOKO 123",
# 5) draws its block letters on rows 12 to 14 inside the double frame of
# rows 11 to 15, columns 4 to 44, in the colour in force, and leaves the
# cursor visible just right of the bottom-right corner.
#
#   banner.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 20
host_start --bind --wait 'ALFABET1("TOKO 123", 5)'
e2e_wait 10 "the result" has_results 1
expect_results "NIL"

e2e_expect_at 11 4 "╔═══════════════════════════════════════╗"
e2e_expect_at 12 4 "║ ▀█▐▀ █▌▀█ █ █▀ █▌▀█     ▀█  ▀▀▀█ █▀▀█ ║"
e2e_expect_at 13 4 "║  █▐  █▌ █ █▐▌  █▌ █      █  █▀▀▀   ▀█ ║"
e2e_expect_at 14 4 "║  █▐  ██▄█ █ █▄ ██▄█    ▄██▄ ██▄▄ ██▄█ ║"
e2e_expect_at 15 4 "╚═══════════════════════════════════════╝"
# Nothing else on the screen.
e2e_rows
for ((r = 0; r < 25; r++)); do
  case $r in
    11 | 12 | 13 | 14 | 15) [[ ${ROWS[r]:0:4} == "    " && ${#ROWS[r]} == 45 ]] || fail "row $r is \"${ROWS[r]}\"" ;;
    *) [[ -z ${ROWS[r]:-} ]] || fail "row $r is \"${ROWS[r]}\", expected it blank" ;;
  esac
done
# The glyphs and the frame in the host's colour (white on black).
for row in 11 12 13 14 15; do e2e_expect_colours $row 4 44 7 0; done
[[ $(cursor) == "15,45,1" ]] || fail "the cursor is at $(cursor), expected 15,45 and visible"
host_end
echo "ok: ALFABET1 draws its glyphs"
