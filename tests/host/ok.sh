#!/usr/bin/env bash
# OK answered with keys in a real terminal: the box's glyphs and colours,
# the bar moving without wrap and back to " No   " after Esc, y and n
# answering at once, the screen given back and the cursor at row 23,
# column 0 afterwards.
#
#   ok.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 20
host_start --wait 'OK(" Delete")' 'OK("Valid? and more",14,36)'

e2e_wait 10 "the yes/no box" at 17 51 "│ Delete │"
e2e_expect_at 16 51 "╒════════╕"
e2e_expect_at 18 51 "╞════════╡"
e2e_expect_at 19 51 "│  No    │"
e2e_expect_at 20 51 "│  Yes   │"
e2e_expect_at 21 51 "╘════════╛"
# Frame yellow on black, prompt bright cyan, the items in the caller's
# colours (white on black) with the bar (black on white) on " Yes  ".
for row in 16 18 21; do e2e_expect_colours $row 51 60 11 0; done
e2e_expect_colours 17 52 58 14 0
expect_cell 17 51 11 0 "│"
expect_cell 17 59 11 0 "."
e2e_expect_colours 19 53 58 7 0
e2e_expect_colours 20 53 58 0 7

# Down on the last item stays there; Esc starts the menu again on " No   ".
e2e_keys Down
sleep 0.3
e2e_expect_colours 20 53 58 0 7
e2e_keys Escape
e2e_wait 5 "the bar on \" No   \"" cell_is 19 53 0 7
e2e_expect_colours 20 53 58 7 0
e2e_keys Up
sleep 0.3
e2e_expect_colours 19 53 58 0 7
exited && fail "Esc ended OK"
e2e_keys n
e2e_wait 5 "the first answer" has_results 1

# The second box, placed, with the prompt cut to 8 characters.
e2e_wait 5 "the placed box" at 15 36 "│Valid? a│"
e2e_expect_at 14 36 "╒════════╕"
e2e_expect_at 17 36 "│  No    │"
e2e_expect_at 18 36 "│  Yes   │"
e2e_expect_at 19 36 "╘════════╛"
e2e_keys Y
e2e_wait 5 "the second answer" has_results 2
expect_results ".F." ".T."

# The boxes are gone, the cursor stands at row 23, column 0.
e2e_rows
for ((r = 0; r < 25; r++)); do
  [[ -z ${ROWS[r]:-} ]] || fail "row $r is \"${ROWS[r]}\" after the boxes closed"
done
[[ $(cursor) == 23,0,* ]] || fail "the cursor is at $(cursor), expected row 23, column 0"
host_end
echo "ok: OK answered with keys"
