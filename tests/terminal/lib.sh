# Helpers of the end-to-end scripts: a temporary shop folder, the programs
# started in a real terminal under a private tmux server, bounded waits on
# what the screen shows, and second stations as background processes.
#
# A script sources this file and calls e2e_init with its own arguments:
#   NAME=PATH... [--] ARGS...
# where NAME is one of sarnid, sarnid2, host, make_shop, station, checker,
# cells;
# what follows is left in E2E_ARGS. Every wait is bounded; a failed check
# prints the screen and the program's error output and ends the script with
# exit code 1. The tmux server, the stations and the folder are removed on
# every way out.

# shellcheck disable=SC2034  # E2E_ARGS, ROWS and RC are for the scripts
set -euo pipefail
export LC_ALL=C.UTF-8
unset TMUX

declare -A E2E_PROG=()
declare -A E2E_STATION_PID=()
declare -A E2E_STATION_FD=()
E2E_ARGS=()
E2E_T=""
E2E_SOCK_BASE=""
E2E_SOCK=""
E2E_SOCKS=()
SHOP=""
RC=""
# A command whose output helps to understand a failure (run by fail).
E2E_DIAG=""

e2e_init() {
  while (($#)); do
    case "$1" in
      --) shift; break ;;
      *=*) E2E_PROG[${1%%=*}]=$(realpath -- "${1#*=}"); shift ;;
      *) break ;;
    esac
  done
  E2E_ARGS=("$@")
  local p
  for p in sarnid sarnid2 host make_shop station checker cells; do
    [[ -x ${E2E_PROG[$p]:-} ]] || { echo "FAIL: no program $p given (NAME=PATH)" >&2; exit 2; }
  done
  command -v tmux >/dev/null || { echo "FAIL: tmux is not installed" >&2; exit 2; }
  E2E_T=$(mktemp -d "${TMPDIR:-/tmp}/pos-e2e.XXXXXX")
  # The server sockets live in the test's folder, so they go with it.
  E2E_SOCK_BASE="$E2E_T/tmux"
  SHOP="$E2E_T/shop"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM HUP
  # The terminal type: one with 16 colours, so that bright colours show as
  # colours (and not as bold or blink).
  local term=tmux-256color
  infocmp "$term" >/dev/null 2>&1 || term=screen-256color
  local alt
  for alt in on off; do
    cat >"$E2E_T/tmux-$alt.conf" <<EOF
set -g default-terminal "$term"
set -g status off
set -g history-limit 200
set -wg alternate-screen $alt
EOF
  done
  # What the pane runs. The program is ended after 100 seconds and the pane
  # a minute after the program, so that nothing stays behind when the
  # script itself is killed (a test runs for well under one minute).
  cat >"$E2E_T/run.sh" <<'EOF'
# Runs a program in the pane: $1 program, $2 shop folder, $3 output
# folder, $4 1 to print marks around the run; the rest are the program's
# arguments.
prog=$1 shop=$2 out=$3 marks=$4
shift 4
cd "$shop" || exit 1
[ "$marks" = 1 ] && printf 'BEFORE-RUN-MARK\n'
timeout --foreground -k 5 100 "$prog" "$@" 2>"$out/stderr"
rc=$?
stty -a >"$out/stty" 2>&1
[ "$marks" = 1 ] && printf 'AFTER-RUN-MARK rc=%s\n' "$rc"
echo "$rc" >"$out/rc.tmp" && mv "$out/rc.tmp" "$out/rc"
exec sleep 60
EOF
}

e2e_cleanup() {
  local name
  for name in "${!E2E_STATION_PID[@]}"; do e2e_station_end "$name" 3 || true; done
  local sock
  for sock in "${E2E_SOCKS[@]}"; do tmux -S "$sock" kill-server >/dev/null 2>&1 || true; done
  [[ -n $E2E_T ]] && rm -rf "$E2E_T"
}

now_ms() {
  local t=${EPOCHREALTIME/[^0-9]/}
  echo $((10#$t / 1000))
}

fail() {
  {
    echo "FAIL: $*"
    if [[ -n $E2E_SOCK ]] && tmux -S "$E2E_SOCK" has-session -t main 2>/dev/null; then
      echo "--- screen:"
      tmux -S "$E2E_SOCK" capture-pane -p -t main | cat -n
    fi
    [[ -s $E2E_T/stderr ]] && { echo "--- error output of the program:"; cat "$E2E_T/stderr"; }
    if [[ -n $E2E_DIAG ]]; then
      echo "--- $E2E_DIAG:"
      eval "$E2E_DIAG" || true
    fi
    local f
    for f in "$E2E_T"/station-*.err; do
      [[ -s $f ]] && { echo "--- $(basename "$f"):"; cat "$f"; }
    done
  } >&2
  exit 1
}

# e2e_wait SECONDS WHAT COMMAND...: runs COMMAND until it succeeds; fails
# when SECONDS pass first.
e2e_wait() {
  local timeout=$1 what=$2
  shift 2
  local deadline=$(($(now_ms) + timeout * 1000))
  until "$@"; do
    (($(now_ms) < deadline)) || fail "timed out after ${timeout}s waiting for $what"
    sleep 0.05
  done
}

# ---------------------------------------------------------------- shop

# e2e_shop [make_shop options]: a fresh shop in $SHOP.
e2e_shop() {
  rm -rf "$SHOP"
  "${E2E_PROG[make_shop]}" --dir "$SHOP" "$@" >"$E2E_T/make_shop.out" || fail "make_shop $*"
}

# Checksums of the files that make_shop wrote, for "nothing changed" checks.
e2e_shop_sums() {
  local f
  for f in MASTPOS.DBF MASTPOS1.NTX GROUP.DBF GROUP.NTX SARNID.DBF; do
    [[ -e $SHOP/$f ]] && (cd "$SHOP" && md5sum -- "$f")
  done
  return 0
}

# The sums again, compared with those taken before.
e2e_expect_sums() {
  local after
  after=$(e2e_shop_sums)
  [[ $1 == "$after" ]] || fail "the shop's files changed: $(diff <(echo "$1") <(echo "$after"))"
}

# Every file of the shop folder with its checksum: a file made, removed or
# changed (B.ntx written, a marker byte set back) shows.
e2e_shop_files() { (cd "$SHOP" && find . -type f -print0 | sort -z | xargs -0r md5sum); }

# The listing again, compared with the one taken before.
e2e_expect_files() {
  local after
  after=$(e2e_shop_files)
  [[ $1 == "$after" ]] || fail "the shop folder changed: $(diff <(echo "$1") <(echo "$after"))"
}

# e2e_mark_locked FILE: the suite's "table locked" marker 0x1A as the first
# byte of FILE in the shop, which a job that opens the table sets back.
e2e_mark_locked() {
  printf '\x1a' | dd of="$SHOP/$1" bs=1 count=1 conv=notrunc status=none
}

checker() { "${E2E_PROG[checker]}" "$@"; }
checker_quiet() { "${E2E_PROG[checker]}" "$@" >/dev/null 2>&1; }

# final_text PROGRAM: the text that the job PROGRAM (sarnid, sarnid2) shows
# at row 10, column 10 when it is done.
final_text() {
  case $1 in
    sarnid) echo "Ganti kategori selesai..!, enter" ;;
    sarnid2) echo "Ganti ketegori dengan milk shop atau baby shop selesai..!, enter" ;;
    *) fail "unknown program $1" ;;
  esac
}

# ---------------------------------------------------------------- terminal

# e2e_start PROGRAM [COLS ROWS [ALT [MARKS]]] [-- ARGS...]: a new tmux
# server whose one pane runs PROGRAM (sarnid, sarnid2, host) in $SHOP with
# ARGS. ALT on/off: whether the terminal has an alternate screen (off keeps
# the program's last screen in the pane after it ends). MARKS 1 prints marks
# before and after the run. Each run has a server and socket of its own (a
# server that is told to end takes a moment to go, and its socket name is
# not to be reused meanwhile).
e2e_start() {
  local prog=${E2E_PROG[$1]}
  shift
  local opts=()
  while (($#)) && [[ $1 != -- ]]; do opts+=("$1"); shift; done
  (($#)) && shift
  local cols=${opts[0]:-80} rows=${opts[1]:-25} alt=${opts[2]:-on} marks=${opts[3]:-1}
  if [[ -n $E2E_SOCK ]]; then tmux -S "$E2E_SOCK" kill-server >/dev/null 2>&1 || true; fi
  E2E_SOCK="$E2E_SOCK_BASE-${#E2E_SOCKS[@]}"
  E2E_SOCKS+=("$E2E_SOCK")
  rm -f "$E2E_T/rc" "$E2E_T/stderr" "$E2E_T/stty"
  (
    close_station_pipes
    exec tmux -S "$E2E_SOCK" -f "$E2E_T/tmux-$alt.conf" new-session -d -s main -x "$cols" \
      -y "$rows" bash --norc --noprofile "$E2E_T/run.sh" "$prog" "$SHOP" "$E2E_T" "$marks" "$@"
  )
}

e2e_keys() { tmux -S "$E2E_SOCK" send-keys -t main "$@"; }

# The pane as text, or with its colours (-e).
e2e_pane() { tmux -S "$E2E_SOCK" capture-pane -p -t main "$@"; }

# Row N (from 0) of the pane.
e2e_row() { e2e_pane | sed -n "$(($1 + 1))p"; }

# The pane's rows, trailing blanks removed, into the array ROWS.
e2e_rows() {
  mapfile -t ROWS < <(e2e_pane | sed 's/ *$//')
}

# at ROW COL TEXT: the pane shows TEXT at ROW, COL.
at() {
  local line
  line=$(e2e_row "$1")
  [[ ${line:$2:${#3}} == "$3" ]]
}

# The whole pane holds TEXT. (The pane is taken whole before it is searched:
# under pipefail, "grep -q" ending a pipe early would fail its writer.)
pane_has() {
  local pane
  pane=$(e2e_pane)
  [[ $pane == *"$1"* ]]
}

e2e_expect_at() {
  at "$@" || fail "expected \"$3\" at row $1, column $2; the row is \"$(e2e_row "$1")\""
}

exited() { [[ -f $E2E_T/rc ]]; }

# Waits for the program's end; its exit code goes to RC.
e2e_wait_exit() {
  e2e_wait "${1:-20}" "the program to end" exited
  RC=$(cat "$E2E_T/rc")
}

e2e_expect_rc() {
  [[ $RC == "$1" ]] || fail "exit code $RC, expected $1"
}

# The program's error output.
e2e_stderr() { cat "$E2E_T/stderr"; }

# After a run with marks: the shell's output is visible again (the program
# used the alternate screen and left it), the cursor shows, and echo and
# canonical input are on.
e2e_expect_restored() {
  e2e_wait 10 "the shell's output after the program" pane_has "AFTER-RUN-MARK"
  pane_has "BEFORE-RUN-MARK" || fail "the text printed before the program is not visible again"
  local alt cursor
  alt=$(tmux -S "$E2E_SOCK" display-message -p -t main '#{alternate_on}')
  cursor=$(tmux -S "$E2E_SOCK" display-message -p -t main '#{cursor_flag}')
  [[ $alt == 0 ]] || fail "the terminal is still on the alternate screen"
  [[ $cursor == 1 ]] || fail "the cursor is still hidden"
  e2e_expect_modes
}

# After a run: echo and canonical input are on again.
e2e_expect_modes() {
  local mode
  for mode in echo icanon; do
    grep -Eq "(^|[[:space:]])$mode([[:space:]]|;|\$)" "$E2E_T/stty" ||
      fail "$mode is off after the program: $(cat "$E2E_T/stty")"
  done
}

# e2e_expect_clean_end: the program ends within 10 seconds with exit code 0
# and nothing on its error output, and leaves the terminal as it found it.
e2e_expect_clean_end() {
  e2e_wait_exit 10
  e2e_expect_rc 0
  [[ ! -s $E2E_T/stderr ]] || fail "error output: $(e2e_stderr)"
  e2e_expect_restored
}

# e2e_cells ROW: the cells of ROW with their colours, "COL FG BG ATTRS CHAR"
# (colour numbers 0-15 as the terminal shows them: 1 red, 7 white, 15
# bright white).
e2e_cells() {
  e2e_pane -e >"$E2E_T/pane-e"
  "${E2E_PROG[cells]}" "$E2E_T/pane-e" "$1"
}

# e2e_expect_colours ROW FROM TO FG BG: every cell of ROW from column FROM
# to TO shows in FG on BG.
e2e_expect_colours() {
  local row=$1 from=$2 to=$3 fg=$4 bg=$5 bad
  bad=$(e2e_cells "$row" | awk -v a="$from" -v b="$to" -v f="$fg" -v g="$bg" \
    '$1 >= a && $1 <= b && ($2 != f || $3 != g) { print "column " $1 ": " $2 "/" $3 " " $5 }' |
    head -3)
  [[ -z $bad ]] || fail "row $row columns $from-$to should be colour $fg on $bg: $bad"
}

# ---------------------------------------------------------------- stations

# In a child process: closes the write ends of the stations' pipes, so that
# a station sees the end of its input when this script closes its end (the
# tmux server and other stations would otherwise keep them open).
close_station_pipes() {
  local fd
  for fd in "${E2E_STATION_FD[@]}"; do exec {fd}>&-; done
}

# e2e_station NAME ARGS...: starts `station ARGS...` in $SHOP as a second
# station, fed through a pipe, and waits until it prints "ready".
e2e_station() {
  local name=$1
  shift
  local in="$E2E_T/station-$name.in"
  mkfifo "$in"
  (close_station_pipes && cd "$SHOP" && exec "${E2E_PROG[station]}" "$@") <"$in" \
    >"$E2E_T/station-$name.out" 2>"$E2E_T/station-$name.err" &
  E2E_STATION_PID[$name]=$!
  local fd
  exec {fd}>"$in"
  E2E_STATION_FD[$name]=$fd
  e2e_station_wait "$name" '^ready' 40
}

# e2e_station_wait NAME REGEX SECONDS: until the station's output has a
# line matching REGEX; fails at once when the station has ended without it.
station_said() { grep -Eq -- "$2" "$E2E_T/station-$1.out"; }
station_alive_or_said() {
  station_said "$1" "$2" && return 0
  kill -0 "${E2E_STATION_PID[$1]}" 2>/dev/null || fail "station $1 ended without \"$2\""
  return 1
}
e2e_station_wait() { e2e_wait "$3" "station $1 to say $2" station_alive_or_said "$1" "$2"; }

# e2e_station_say NAME LINE: one line to the station.
e2e_station_say() {
  (printf '%s\n' "$2" >&"${E2E_STATION_FD[$1]}") 2>/dev/null || fail "station $1 does not read"
}

# e2e_station_end NAME [SECONDS]: closes the station's input and waits for
# it to end (it is killed by its process id when it does not); returns its
# exit code.
e2e_station_end() {
  local name=$1 timeout=${2:-10}
  local pid=${E2E_STATION_PID[$name]} fd=${E2E_STATION_FD[$name]:-}
  if [[ -n $fd ]]; then
    kill -0 "$pid" 2>/dev/null && (printf 'quit\n' >&"$fd") 2>/dev/null
    exec {fd}>&-
  fi
  unset "E2E_STATION_FD[$name]"
  local deadline=$(($(now_ms) + timeout * 1000))
  while kill -0 "$pid" 2>/dev/null && (($(now_ms) < deadline)); do sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && kill "$pid" 2>/dev/null
  unset "E2E_STATION_PID[$name]"
  local rc=0
  wait "$pid" || rc=$?
  return $rc
}
