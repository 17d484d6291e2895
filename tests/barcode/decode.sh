#!/usr/bin/env bash
# Prints a bar code with BARCODE, draws the printer stream as the pins
# strike it and has zbarimg (Debian zbar-tools) read the Code 39 in it.
#
#   decode.sh PRINT_BARCODE ESCP_RENDER TEXT EXPECTED [HEIGHT]
#
# Exit code 0 when zbarimg reads exactly EXPECTED, 77 (skipped) when
# zbarimg is not installed, 1 otherwise.
set -euo pipefail
print=$1 render=$2 text=$3 expected=$4 height=${5:-}
if ! command -v zbarimg >/dev/null; then
  echo "SKIP: zbarimg is not installed (Debian package zbar-tools; tools/install-deps.sh installs it)"
  exit 77
fi
t=$(mktemp -d "${TMPDIR:-/tmp}/pos-barcode.XXXXXX")
trap 'rm -rf "$t"' EXIT
# The default printer is pointed at a file standing in for the device.
: >"$t/lp"
POS_PRINTER_LPT1="$t/lp" "$print" "$text" ${height:+"$height"}
"$render" "$t/lp" "$t/page.pbm"
got=$(zbarimg --quiet --raw -Sdisable -Scode39.enable "$t/page.pbm" || true)
if [[ $got != "$expected" ]]; then
  echo "FAIL: BARCODE(\"$text\"${height:+, $height}) read as [$got], expected [$expected]" >&2
  exit 1
fi
echo "ok: BARCODE(\"$text\"${height:+, $height}) reads as [$got]"
