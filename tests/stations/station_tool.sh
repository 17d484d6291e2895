#!/usr/bin/env bash
# The station tool as a technician uses it: `station dump` of a table that a
# program of the suite has marked locked (first byte 0x1A or 0x04) prints
# the records as with the released marker and leaves the marker as it was;
# a first byte that is no marker stays refused; output that cannot be
# written is an error. `station --help` and `host --help` print their usage
# on the standard output with exit code 0; a wrong call keeps exit code 2
# with the usage on the error output.
#
#   station_tool.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 50 --seed 3
station() { (cd "$SHOP" && "${E2E_PROG[station]}" "$@"); }
marker() { od -An -tx1 -N1 "$SHOP/GROUP.DBF" | tr -d ' '; }
set_marker() { printf '%b' "\\x$1" | dd of="$SHOP/GROUP.DBF" bs=1 count=1 conv=notrunc status=none; }

[[ $(marker) == 03 ]] || fail "the shop's GROUP.DBF starts with $(marker), not 03"
released=$(station dump GROUP G_NAMA) || fail "dump of the released table"
[[ -n $released ]] || fail "the released table dumped no record"
for m in 1a 04; do
  set_marker "$m"
  got=$(station dump GROUP G_NAMA 2>"$E2E_T/err") || fail "dump with marker $m: $(cat "$E2E_T/err")"
  [[ $got == "$released" ]] || fail "the dump with marker $m differs from the released table's"
  [[ $(marker) == "$m" ]] || fail "the dump changed the marker $m to $(marker)"
done
set_marker 05
rc=0
station dump GROUP G_NAMA >/dev/null 2>"$E2E_T/err" || rc=$?
if ((rc != 2)) || ! grep -q "Corruption detected" "$E2E_T/err"; then
  fail "a first byte 05 is not refused as corrupt (exit code $rc): $(cat "$E2E_T/err")"
fi
[[ $(marker) == 05 ]] || fail "the refused dump changed the first byte"
set_marker 03

# Output that cannot be written (a full disk) fails the dump.
rc=0
station dump MASTPOS M_SKU M_NAMA >/dev/full 2>"$E2E_T/err" || rc=$?
((rc == 2)) || fail "a dump into a full disk: exit code $rc, expected 2"
grep -q "cannot write" "$E2E_T/err" || fail "a dump into a full disk says nothing: $(cat "$E2E_T/err")"

for tool in station host; do
  name=$(basename "${E2E_PROG[$tool]}")  # the usage names the program as started
  rc=0
  "${E2E_PROG[$tool]}" --help >"$E2E_T/out" 2>"$E2E_T/err" || rc=$?
  ((rc == 0)) || fail "$tool --help: exit code $rc"
  grep -q "^usage: $name " "$E2E_T/out" || fail "$tool --help printed no usage: $(cat "$E2E_T/out")"
  [[ ! -s $E2E_T/err ]] || fail "$tool --help wrote to the error output: $(cat "$E2E_T/err")"
  rc=0
  "${E2E_PROG[$tool]}" --no-such-option >"$E2E_T/out" 2>"$E2E_T/err" || rc=$?
  ((rc == 2)) || fail "$tool with a wrong option: exit code $rc, expected 2"
  grep -q "^usage: $name " "$E2E_T/err" || fail "$tool with a wrong option: no usage on the error output"
done
echo "ok: station dumps marked tables as they stand; station and host print their usage"
