#!/usr/bin/env bash
# Cancel at the first key wait on a terminal without an alternate screen
# (TERM linux), whose last screen stays: the error output, shown on the
# terminal, starts on a line of its own below the prompt, which stays whole;
# exit code 0; echo and canonical input on again.
#
#   no_alternate_screen.sh NAME=PATH... -- PROGRAM TERM
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
prog=${E2E_ARGS[0]}
term=${E2E_ARGS[1]}
e2e_shop --items 20 --seed 4
infocmp "$term" >/dev/null 2>&1 || fail "no terminfo entry for $term"

# The program under that terminal type, its error output on the terminal.
E2E_PROG[sh]=/bin/sh
# shellcheck disable=SC2016  # expanded by that shell
e2e_start sh -- -c 'TERM=$1 exec "$0" 2>&1' "${E2E_PROG[$prog]}" "$term"
e2e_wait 20 "the prompt" pane_has "Press any key to continue..."
e2e_keys M-c
e2e_wait_exit 10
e2e_expect_rc 0
e2e_wait 10 "the shell's output after the program" pane_has "AFTER-RUN-MARK"

# The pane with the rows scrolled out at its top: the error output and the
# shell's lines below a screen of 25 rows push its first rows up.
mapfile -t ROWS < <(e2e_pane -S - | sed 's/ *$//')
prompt=-1 cancelled=-1
for i in "${!ROWS[@]}"; do
  [[ ${ROWS[i]} == "Press any key to continue..." ]] && prompt=$i
  [[ ${ROWS[i]} == "Cancelled at: "* ]] && cancelled=$i
done
((cancelled >= 0)) || fail "no row starts with \"Cancelled at: \""
((prompt >= 0 && prompt < cancelled)) || fail "the prompt is not whole above the error output"
e2e_expect_modes
echo "ok: $prog cancelled under TERM=$term: ${ROWS[cancelled]}"
