#!/usr/bin/env bash
# Tones in a real terminal, the bytes the program sends recorded by
# script(1): on the Linux console (TERM linux) the bell rings at the tone's
# pitch and for its length (SOUND: 261.63 Hz for 8 ticks, 261 Hz for
# 439 ms) and the console's defaults are set back right after it; on other
# terminals the plain bell rings without those sequences.
#
#   tones.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 20
E2E_PROG[script]=$(command -v script) || fail "script(1) is not installed"

# sent TERM: runs the host's SOUND() under script with TERM; what the
# terminal was sent goes to BYTES, control bytes as cat -v shows them.
sent() {
  local out="$E2E_T/typescript-$1"
  e2e_start script -- -qfec "TERM=$1 exec '${E2E_PROG[host]}' 'SOUND()'" "$out"
  e2e_wait_exit 10
  e2e_expect_rc 0
  [[ ! -s $E2E_T/stderr ]] || fail "error output under TERM=$1: $(e2e_stderr)"
  bytes=$(cat -v "$out")
}

infocmp linux >/dev/null 2>&1 || fail "no terminfo entry for linux"
sent linux
[[ $bytes == *'^[[10;261]^[[11;439]^G^[[10]^[[11]'* ]] ||
  fail "no bell at 261 Hz for 439 ms with the defaults set back under TERM=linux: $bytes"

sent tmux-256color
[[ $bytes == *'^G'* ]] || fail "no bell under TERM=tmux-256color: $bytes"
pitch='\^\[\[1[01](;[0-9]+)?\]'
[[ ! $bytes =~ $pitch ]] ||
  fail "the Linux console's bell sequences sent under TERM=tmux-256color: $bytes"
echo "ok: tones with pitch on the Linux console, the plain bell elsewhere"
