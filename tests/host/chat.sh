#!/usr/bin/env bash
# The Alt+F2 scratch pad in a real terminal through the host's hot keys:
# lines typed pile up above the entry line and scroll away after ten, Alt+F2
# inside the pad opens no second one, and Esc closes it and puts the
# host's screen back; Alt+F2 then opens it again.
#
#   chat.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 20
host_start --bind --wait 'OW(0,0,20,40,"Under")'
e2e_wait 10 "the host's screen" has_results 1
keep_screen

e2e_keys M-F2
e2e_wait 5 "the pad" at 13 1 "│$(printf '─%.0s' {1..30})│"
e2e_expect_at 2 1 "╒$(printf '═%.0s' {1..30})╕"
e2e_expect_at 15 1 "╘$(printf '═%.0s' {1..30})╛"
[[ $(cursor) == "14,2,1" ]] || fail "the cursor is at $(cursor), expected on the entry field 14,2"

for i in 1 2 3 4 5 6 7 8 9 10 11; do
  e2e_keys "note $i"
  e2e_keys Enter
  e2e_wait 5 "line $i" pane_has "│note $i "
done
# The eleventh line scrolled the first away.
e2e_expect_at 3 1 "│note 2                        │"
e2e_expect_at 11 1 "│note 10                       │"
e2e_expect_at 12 1 "│note 11                       │"
e2e_expect_at 14 1 "│                              │"
# The lines in the colour in force (the host's yellow on black).
e2e_expect_colours 12 2 31 11 0
e2e_keys M-F2 "not kept"
e2e_wait 5 "the line being typed" at 14 2 "not kept"
# A second pad would have blanked the lines.
e2e_expect_at 12 1 "│note 11                       │"

e2e_keys Escape
E2E_DIAG='diff "$E2E_T/before" "$E2E_T/after" | head -8'
e2e_wait 5 "the host's screen back exactly, colours included" screen_as_before
E2E_DIAG=""
e2e_keys M-F2
e2e_wait 5 "the pad again" at 13 1 "│$(printf '─%.0s' {1..30})│"
e2e_expect_at 3 1 "│                              │"
e2e_keys Escape
e2e_wait 5 "the pad to close again" screen_as_before
host_end
echo "ok: the scratch pad"
