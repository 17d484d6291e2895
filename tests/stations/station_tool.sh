#!/usr/bin/env bash
# The station tool as a technician uses it: `station dump` of a table that a
# program of the suite has marked locked (first byte 0x1A or 0x04) prints
# the records as with the released marker and leaves the marker as it was;
# a first byte that is no marker stays refused; output that cannot be
# written is an error; an index file is refused as one. `station check`
# finds a sound shop sound and names a stale index, a table cut short and a
# leftover of a killed index build; `station reindex` is refused while
# another station has the table open and otherwise rebuilds the index,
# after which the check finds nothing. `station --help` and `host --help`
# print their usage on the standard output with exit code 0 (the station's
# within 79 columns, a line on each form); a wrong call keeps exit code 2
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

# dump of an index file, by its name or by its header under another name:
# refused as an index, not as a corrupt table.
cp "$SHOP/MASTPOS1.NTX" "$SHOP/MASTPOS1.BAK"
for index in MASTPOS1.NTX MASTPOS1.BAK; do
  rc=0
  station dump "$index" M_SKU >/dev/null 2>"$E2E_T/err" || rc=$?
  ((rc == 2)) || fail "dump of the index $index: exit code $rc, expected 2"
  grep -q "$index is an index file, not a table: dump reads tables" "$E2E_T/err" ||
    fail "dump of the index $index says: $(cat "$E2E_T/err")"
done
rm "$SHOP/MASTPOS1.BAK"

# A file that cannot be opened is named with the reason, at once. As root,
# whom file modes do not stop, the tool runs as nobody.
unprivileged() {
  if ((EUID == 0)); then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
chmod 000 "$SHOP/GROUP.DBF"
for call in "dump GROUP G_NAMA" "check GROUP GROUP" "reindex GROUP GROUP"; do
  rc=0
  # shellcheck disable=SC2086  # the call's words
  (cd "$SHOP" && unprivileged "${E2E_PROG[station]}" $call) >"$E2E_T/out" 2>&1 || rc=$?
  ((rc == 2)) || fail "$call of a table without permission: exit code $rc, expected 2"
  grep -q "GROUP.DBF: no permission\|GROUP.DBF: cannot be opened: no permission" "$E2E_T/out" ||
    fail "$call of a table without permission says: $(cat "$E2E_T/out")"
done
chmod 644 "$SHOP/GROUP.DBF"
rc=0
station dump NOPE G_NAMA 2>"$E2E_T/err" || rc=$?
if ((rc != 2)) || ! grep -q "cannot open NOPE.dbf: not found" "$E2E_T/err"; then
  fail "dump of a missing table: exit code $rc: $(cat "$E2E_T/err")"
fi

# check: a sound shop; B.ntx, which sarnid makes anew, is not there.
out=$(station check) || fail "check of the sound shop: exit code $?: $out"
grep -qx "no damage found in MASTPOS.DBF, MASTPOS1.NTX, GROUP.DBF, GROUP.NTX, SARNID.DBF" <<<"$out" ||
  fail "check of the sound shop says: $out"
grep -qx "B.ntx: note: missing; the job sarnid makes it anew on every run" <<<"$out" ||
  fail "check does not note the missing B.ntx: $out"

# check_says CODE LINE: check exits with CODE and prints LINE.
check_says() {
  local rc=0
  station check >"$E2E_T/out" 2>&1 || rc=$?
  ((rc == $1)) || fail "check: exit code $rc, expected $1: $(cat "$E2E_T/out")"
  grep -qxF -- "$2" "$E2E_T/out" || fail "check does not say \"$2\": $(cat "$E2E_T/out")"
}

# A table cut short by a copy gone wrong.
cp "$SHOP/MASTPOS.DBF" "$E2E_T/MASTPOS.DBF"
truncate -s -100 "$SHOP/MASTPOS.DBF"
check_says 1 "MASTPOS.DBF: header: file shorter than its record count: 50 records need $(($(stat -c %s "$E2E_T/MASTPOS.DBF") - 1)) bytes, the file has $(stat -c %s "$SHOP/MASTPOS.DBF")"
cp "$E2E_T/MASTPOS.DBF" "$SHOP/MASTPOS.DBF"

# A leftover of a killed build of MASTPOS1.NTX.
: >"$SHOP/MASTPOS1.NTX.~0123abcd"
check_says 1 "MASTPOS1.NTX.~0123abcd: left behind by a build of MASTPOS1.NTX that was cut short; the next reindex of MASTPOS1.NTX removes it"
rm "$SHOP/MASTPOS1.NTX.~0123abcd"

# A record written without its index (a till killed in between): the other
# station's put opens the table without MASTPOS1.
key=$(station dump MASTPOS M_SKU | sed -n 17p)
station put MASTPOS 17 M_SKU ZZZZ0017 || fail "put of a new key"
check_says 1 "MASTPOS1.NTX: record 17 is listed under key \"$key\" but its key is \"ZZZZ0017\""

# reindex while another station has the table open: refused, nothing changed.
sums=$(e2e_shop_sums)
e2e_station till lock-record MASTPOS --recno 3
rc=0
station reindex MASTPOS MASTPOS1 >"$E2E_T/out" 2>"$E2E_T/err" || rc=$?
((rc == 1)) || fail "reindex beside another station: exit code $rc, expected 1"
grep -q "MASTPOS.DBF is open at another station" "$E2E_T/err" ||
  fail "the refused reindex says: $(cat "$E2E_T/err")"
e2e_expect_sums "$sums"
e2e_station_end till || fail "the other station ended with an error"

# Alone, reindex rebuilds the index and leaves the table as it is.
table_sum=$(md5sum <"$SHOP/MASTPOS.DBF")
out=$(station reindex mastpos mastpos1) || fail "reindex: exit code $?: $out"
[[ $out == "MASTPOS1.NTX: rebuilt on M_SKU over 50 records" ]] || fail "reindex says: $out"
[[ $(md5sum <"$SHOP/MASTPOS.DBF") == "$table_sum" ]] || fail "reindex changed MASTPOS.DBF"
out=$(station check) || fail "check after the reindex: exit code $?: $out"

# --help: what each form does, within 79 columns.
help=$("${E2E_PROG[station]}" --help) || fail "station --help: exit code $?"
awk 'length > 79 { bad = 1; print "too long: " $0 } END { exit bad }' <<<"$help" >&2 ||
  fail "station --help goes past 79 columns"
for form in "check [TABLE [INDEX]...]" "reindex TABLE INDEX" "dump TABLE FIELD..." \
  "hold-exclusive TABLE" "fill TABLE FIELD VALUE" "For tests only"; do
  grep -qF -- "$form" <<<"$help" || fail "station --help does not show $form"
done
[[ $("${E2E_PROG[station]}" -h) == "$help" ]] || fail "station -h differs from --help"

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
echo "ok: station dumps marked tables as they stand, checks and reindexes; station and host print their usage"
