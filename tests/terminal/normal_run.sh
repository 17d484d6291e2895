#!/usr/bin/env bash
# A normal run of a job in a real terminal: the prompt at row 1, the first
# key echoed after it, the final text at row 10, column 10, the last key
# shown nowhere, exit code 0, the terminal given back, and every item of the
# shop holding the code that the reference gives it.
#
#   normal_run.sh NAME=PATH... -- PROGRAM [make_shop options]
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
prog=${E2E_ARGS[0]}
shop_opts=("${E2E_ARGS[@]:1}")
final=$(final_text "$prog")
prompt="Press any key to continue..."
e2e_shop --items 600 --seed 11 "${shop_opts[@]}"

# Only the prompt line and the final text stand on the screen.
expect_screen() {
  local first_line=$1 r line
  e2e_rows
  for ((r = 0; r < 25; r++)); do
    line=${ROWS[r]:-}
    case $r in
      1) [[ $line == "$first_line" ]] || fail "row 1 is \"$line\", expected \"$first_line\"" ;;
      10) [[ $line == "          $final" ]] || fail "row 10 is \"$line\"" ;;
      *) [[ -z $line ]] || fail "row $r is \"$line\", expected it blank" ;;
    esac
  done
}

# Run 1, in a terminal with an alternate screen, on the shop as made (the
# items' codes are leftovers that the job overwrites).
e2e_start "$prog"
e2e_wait 20 "the prompt" at 1 0 "$prompt"
e2e_rows
[[ -z ${ROWS[0]} ]] || fail "row 0 is not blank before the first key"
e2e_keys x
e2e_wait 30 "the final text" at 10 10 "$final"
expect_screen "${prompt}x"
e2e_keys '#'
e2e_expect_clean_end
checker "verify-$prog" "$SHOP" || fail "items not classified as the reference says after run 1"

# Run 2, with every M_VEND set to "----" first, so that an item the job
# skips shows; in a terminal without an alternate screen, so that the
# program's last screen stays in the pane after it ends: Enter at the first
# wait leaves nothing after the prompt, and the last key shows nowhere.
"${E2E_PROG[station]}" fill "$SHOP/MASTPOS" M_VEND "----" || fail "station fill"
e2e_start "$prog" 80 25 off 0
e2e_wait 20 "the prompt" at 1 0 "$prompt"
e2e_keys Enter
e2e_wait 30 "the final text" at 10 10 "$final"
e2e_keys '#'
e2e_wait_exit 10
e2e_expect_rc 0
expect_screen "$prompt"
! pane_has '#' || fail "the last key shows on the screen"
checker "verify-$prog" "$SHOP" || fail "items not classified as the reference says after run 2"
left=$("${E2E_PROG[station]}" dump "$SHOP/MASTPOS" M_VEND | grep -c -- '----' || true)
[[ $left == 0 ]] || fail "$left items still hold \"----\""
echo "ok: $prog normal run ($(checker "verify-$prog" "$SHOP"))"
