#!/usr/bin/env bash
# The Alt+F1 calculator in a real terminal through the host's hot keys: it
# opens over the host's screen in the top-left corner, "1 + 2 * 3" and
# Enter show 9,00 (strictly left to right), Esc puts the screen back
# exactly, and Alt+F1 opens it again afterwards.
#
#   calc.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 20
host_start --bind --wait 'OW(0,0,20,40,"Under")' 'KOTAK(5,10,15,70,2,8)'
e2e_wait 10 "the host's screen" has_results 2
keep_screen

e2e_keys M-F1
e2e_wait 5 "the calculator" at 1 2 "                 0,00"
e2e_expect_at 0 0 "╒═══════════════════════╕"
e2e_expect_at 3 0 "│$(printf '─%.0s' {1..22}) │"
e2e_expect_at 4 0 "│ ┌───┐┌───┐┌───┐ ┌───┐ │"
e2e_expect_at 5 0 "│ │ 7 ││ 8 ││ 9 │ │Esc│ │"
e2e_expect_at 6 0 "│ └───┘└───┘└───┘ └───┘ │"
e2e_expect_at 7 0 "│ ┌───┐┌───┐┌───┐ ┌─┬─┐ │"
e2e_expect_at 8 0 "│ │ 4 ││ 5 ││ 6 │ │*│/│ │"
e2e_expect_at 11 0 "│ │ 1 ││ 2 ││ 3 │ │-│+│ │"
e2e_expect_at 14 0 "│ │ 0 ││ . ││◄┘ │ │C│←│ │"
e2e_expect_at 15 0 "│ └───┘└───┘└───┘ └─┴─┘ │"
e2e_expect_at 16 0 "╘═══════════════════════╛"
# The box yellow on black, the display black on white, the keypad white on
# black; the host's windows stand beside it, also where the window would
# lie at the row and column Alt+F1 gives (7 and 45).
e2e_expect_colours 0 0 24 11 0
e2e_expect_colours 1 2 22 0 7
e2e_expect_colours 5 2 22 7 0
e2e_expect_at 0 25 "═══════════════╗"
e2e_expect_at 5 25 "═════"
e2e_expect_at 15 45 "$(printf '═%.0s' {1..25})"

e2e_keys 1 + 2 '*' 3
e2e_wait 5 "the entry 3" at 1 2 "                 3,00"
e2e_keys Enter
e2e_wait 5 "the result" at 1 2 "                 9,00"
[[ $(cursor) == "1,19,1" ]] || fail "the cursor is at $(cursor), expected on the units place 1,19"
e2e_keys / 8 Enter
e2e_wait 5 "a quotient" at 1 2 "                 1,13"
[[ $(cursor) == "1,22,1" ]] || fail "the cursor is at $(cursor), expected on the last decimal 1,22"

e2e_keys Escape
E2E_DIAG='diff "$E2E_T/before" "$E2E_T/after" | head -8'
e2e_wait 5 "the host's screen back exactly, colours included" screen_as_before
E2E_DIAG=""

# Bound again: Alt+F1 opens it once more.
e2e_keys M-F1
e2e_wait 5 "the calculator again" at 1 2 "                 0,00"
e2e_keys Escape
e2e_wait 5 "the calculator to close again" at 16 0 "║"
host_end
echo "ok: the calculator over the host's screen"
