# Helpers of the scripts that run the library through tools/host in a real
# terminal: those of tests/terminal/lib.sh, the host started with a result
# file, and single cells with their colours.
# shellcheck source=../terminal/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../terminal/lib.sh"

# host_start ARGS...: a new terminal running host in $SHOP with
# --result $E2E_T/result and ARGS.
host_start() {
  rm -f "$E2E_T/result"
  e2e_start host -- --result "$E2E_T/result" "$@"
}

# The host's result lines into the array RESULTS.
host_results() {
  RESULTS=()
  [[ -f $E2E_T/result ]] && mapfile -t RESULTS <"$E2E_T/result"
  return 0
}

# has_results N: the host has written N result lines.
has_results() {
  host_results
  ((${#RESULTS[@]} >= $1))
}

# expect_results LINE...: the result file holds exactly these lines.
expect_results() {
  host_results
  local want got
  want=$(printf '%s\n' "$@")
  got=$(printf '%s\n' "${RESULTS[@]}")
  [[ $want == "$got" ]] || fail "results are \"$got\", expected \"$want\""
}

# cell_is ROW COL FG BG: the cell shows in FG on BG.
cell_is() {
  [[ $(e2e_cells "$1" | awk -v c="$2" '$1 == c { print $2 "/" $3 }') == "$3/$4" ]]
}

# expect_cell ROW COL FG BG [CHAR]: the cell shows CHAR (blank: ".") in FG
# on BG.
expect_cell() {
  local got
  got=$(e2e_cells "$1" | awk -v c="$2" '$1 == c { print $2 "/" $3 " " $5 }')
  local want="$3/$4"
  [[ -n ${5:-} ]] && want+=" $5" || want+=" ${got##* }"
  [[ $got == "$want" ]] || fail "cell $1,$2 is \"$got\", expected \"$want\""
}

# keep_screen: the pane with its colours kept in $E2E_T/before.
keep_screen() { e2e_pane -e >"$E2E_T/before"; }

# screen_as_before: the pane with its colours is what keep_screen kept
# (its capture goes to $E2E_T/after).
screen_as_before() {
  e2e_pane -e >"$E2E_T/after"
  cmp -s "$E2E_T/before" "$E2E_T/after"
}

# The cursor as "ROW,COL,VISIBLE".
cursor() { tmux -S "$E2E_SOCK" display-message -p -t main '#{cursor_y},#{cursor_x},#{cursor_flag}'; }

# host_end: a key ends the wait for any key; the host ends with exit code 0,
# no error output and the terminal given back.
host_end() {
  e2e_keys Space
  e2e_expect_clean_end
}
