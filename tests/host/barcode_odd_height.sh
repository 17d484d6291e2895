#!/usr/bin/env bash
# BARCODE with an odd height in a real terminal: the program ends at once
# with exit code 0, nothing printed, the terminal given back and the
# two-line message on the error output, where it stays readable.
#
#   barcode_odd_height.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 20
line1="Need to enter a multiple of 2 for the height so paper can be"
line2="reset to 1/6 lines per inch after barcode is printed."
host_start 'BARCODE("*123*",3)' '"not reached"'
e2e_wait_exit 10
e2e_expect_rc 0
[[ $(e2e_stderr) == "$line1"$'\n'"$line2" ]] || fail "error output: $(e2e_stderr)"
expect_results
e2e_expect_restored
[[ ! -e $SHOP/LPT1 ]] || fail "something was printed"
echo "ok: an odd height ends the program with the message"
