#!/usr/bin/env bash
# tools/demo.sh checks every argument before it installs, builds or removes
# anything: a wrong program name, a wrong item count or one argument too
# many is a usage line on the error output and exit code 2, the demo folder
# left as it is. The item counts it takes are those that make_shop takes.
#
#   demo_arguments.sh SOURCE_DIR MAKE_SHOP
set -euo pipefail
src=$1
make_shop=$2
t=$(mktemp -d "${TMPDIR:-/tmp}/pos-demo.XXXXXX")
trap 'rm -rf "$t"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A copy of the script in a folder of its own, whose install step (the
# first thing done after the check) notes that it ran and stops the script.
mkdir -p "$t/repo/tools" "$t/repo/demo-shop"
cp "$src/tools/demo.sh" "$t/repo/tools/"
printf 'touch "%s/went-on"\nexit 1\n' "$t" >"$t/repo/tools/install-deps.sh"
echo kept >"$t/repo/demo-shop/ITEMS"

# demo ARGS...: "refused" (exit code 2, one usage line, nothing done) or
# "taken" (it went on to the install step).
demo() {
  rm -f "$t/went-on"
  local rc=0
  bash "$t/repo/tools/demo.sh" "$@" >"$t/out" 2>"$t/err" || rc=$?
  [[ $(cat "$t/repo/demo-shop/ITEMS" 2>/dev/null) == kept ]] || fail "demo.sh $* touched demo-shop/"
  if [[ -e $t/went-on ]]; then
    echo taken
    return
  fi
  ((rc == 2)) || fail "demo.sh $*: exit code $rc without going on: $(cat "$t/err")"
  [[ $(wc -l <"$t/err") == 1 && $(cat "$t/err") == usage:* ]] ||
    fail "demo.sh $*: no one-line usage on the error output: $(cat "$t/err")"
  echo refused
}

# make_shop's verdict on an item count: "refused" (exit code 2, a wrong
# option) or "taken" (it went on and failed on the folder, which cannot be
# made under /dev/null).
make_shop_says() {
  local rc=0
  "$make_shop" --dir /dev/null/shop --items "$1" >/dev/null 2>&1 || rc=$?
  if ((rc == 2)); then echo refused; else echo taken; fi
}

for args in "sarnid3" "SARNID" "" "--help" "sarnid 100 more"; do
  read -ra words <<<"$args"
  ((${#words[@]})) || words=("")
  [[ $(demo "${words[@]}") == refused ]] || fail "demo.sh $args was not refused"
done
[[ $(demo) == taken ]] || fail "demo.sh without arguments was refused"
[[ $(demo sarnid2) == taken ]] || fail "demo.sh sarnid2 was refused"

for items in 5 9 10 010 0010 1000000 1000001 0001000000 99999999999999999999 -10 +10 1e3 10x \
  " 10" "" abc; do
  want=$(make_shop_says "$items")
  got=$(demo sarnid "$items")
  [[ $got == "$want" ]] || fail "item count \"$items\": demo.sh $got it, make_shop $want it"
done
echo "ok: demo.sh checks its arguments as make_shop does before it does anything"
