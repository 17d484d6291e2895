#!/usr/bin/env bash
# An index file missing from the shop, put back under another case of
# letters while the alert stands: Retry opens it and the job runs to its
# end, every item classified.
#
#   index_retry.sh NAME=PATH... -- PROGRAM INDEX FILE
# INDEX is the name the job opens (without extension); FILE the name the
# file comes back under.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
prog=${E2E_ARGS[0]}
index=${E2E_ARGS[1]}
file=${E2E_ARGS[2]}
final=$(final_text "$prog")
e2e_shop --items 100 --seed 5
mv "$SHOP/$index.NTX" "$E2E_T/spare.ntx"

e2e_start "$prog"
e2e_wait 20 "the alert" pane_has "Open error: $index.ntx"
cp "$E2E_T/spare.ntx" "$SHOP/$file"
e2e_keys R
e2e_wait 20 "the prompt after Retry" at 1 0 "Press any key to continue..."
e2e_keys x
e2e_wait 30 "the final text" at 10 10 "$final"
e2e_keys '#'
e2e_expect_clean_end
checker "verify-$prog" "$SHOP" || fail "items not classified as the reference says"
echo "ok: $prog found $index.ntx as $file on Retry"
