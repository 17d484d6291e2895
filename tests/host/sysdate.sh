#!/usr/bin/env bash
# The change-date dialog in a real terminal on the host's values of DATE,
# NM_PERS3, BACKUP1 and BACKUP2 (variables, or the fields of the shop's
# table PERS open in the current work area): the date edited in the entry
# field, the year folder and its copy of pers.dbf made before the question,
# the date shown at row 1, column 67 after Yes; one shop's backed-up period
# refused with the message; a year that is no plain name refused with the
# Create error; and, beside a station that holds pers.dbf exclusively, the
# four-digit year's folder made with no copy and no alert.
#
#   sysdate.sh NAME=PATH... --
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_shop --items 20

# host_sysdate SHOP FROM TO ARGS...: SYSDATE on DATE 12/14/26 (or what ARGS
# set) for the shop name and the backed-up period given.
host_sysdate() {
  local shop=$1 from=$2 to=$3
  shift 3
  host_start --var 'DATE=CTOD("12/14/26")' --var "NM_PERS3=\"$shop\"" \
    --var "BACKUP1=CTOD(\"$from\")" --var "BACKUP2=CTOD(\"$to\")" "$@" --wait 'SYSDATE()' 'DATE'
}
asked() { at 15 38 "Valid?"; }

# A new date typed, the copy made before the question, Yes. The shop's
# table is open: its fields (the shop "TOKO CONTOH", no period) hide the
# variables.
host_sysdate "DEMA PUSO" "01/01/00" "12/31/99" --use 1:PERS
e2e_wait 10 "the dialog" at 12 30 "│ Change Date...: 12/14/26"
e2e_expect_at 11 30 "╒$(printf '═%.0s' {1..29})╕"
e2e_expect_at 13 30 "╘$(printf '═%.0s' {1..29})╛"
e2e_expect_colours 11 30 60 11 0
e2e_expect_colours 12 32 46 7 0
e2e_keys 010525
e2e_wait 5 "the date typed" at 12 48 "01/05/25"
e2e_keys Enter
e2e_wait 5 "the question" asked
cmp -s "$SHOP/PERS.DBF" "$SHOP/25/pers.dbf" || fail "no copy of pers.dbf in the folder 25 before the question"
e2e_keys y
e2e_wait 5 "the results" has_results 2
expect_results ".T." "01/05/25"
e2e_expect_at 1 67 "01/05/25"
e2e_expect_colours 1 67 74 15 1
# The window and the boxes are gone.
e2e_rows
for ((r = 0; r < 25; r++)); do
  [[ $r == 1 || -z ${ROWS[r]:-} ]] || fail "row $r is \"${ROWS[r]}\" after the dialog"
done
host_end

# The shop whose backed-up period holds the date: the message, then false.
host_sysdate "DEMA PUSO" "01/01/26" "12/31/26"
e2e_wait 10 "the dialog" at 12 32 "Change Date...: 12/14/26"
e2e_keys Enter
e2e_wait 5 "the message" pane_has "Data sudah di backup.!"
asked && fail "the date was asked to be confirmed"
cmp -s "$SHOP/PERS.DBF" "$SHOP/26/pers.dbf" || fail "no copy of pers.dbf in the folder 26"
e2e_keys Space
e2e_wait 5 "the results" has_results 2
expect_results ".F." "12/14/26"
host_end

# A date format whose characters 7 to 10 are no plain name ("2/14" under
# yyyy/mm/dd): the Create error of that name with Retry and Default, again
# after Retry; Default goes on to the question; nothing is made.
listing=$(ls -A "$SHOP")
host_sysdate "TOKO MAJU" "" "" --date-format yyyy/mm/dd --var 'DATE=CTOD("2026/12/14")'
e2e_wait 10 "the dialog" at 12 32 "Change Date...: 2026/12/14"
e2e_keys Enter
alert="Error BASE/2013  Create error: 2/14"
e2e_wait 5 "the alert" pane_has "$alert"
e2e_pane | grep -Eq "Quit +Retry +Default" || fail "the alert does not offer Quit, Retry and Default"
pane_has "DOS Error" && fail "the alert names a system error"
e2e_keys R
e2e_wait 5 "the alert again" pane_has "$alert"
asked && fail "Retry went on to the question"
e2e_keys D
e2e_wait 5 "the question" asked
pane_has "$alert" && fail "the alert stayed after Default"
e2e_keys n
e2e_wait 5 "the results" has_results 2
expect_results ".F." "2026/12/14"
[[ $(ls -A "$SHOP") == "$listing" ]] || fail "the refused name made something"
host_end

# pers.dbf held exclusively by another station: the folder, no copy, no
# alert.
e2e_station held hold-exclusive PERS
host_sysdate "TOKO MAJU" "" "" --date-format dd/mm/yyyy --var 'DATE=CTOD("14/12/2026")'
e2e_wait 10 "the dialog" at 12 32 "Change Date...: 14/12/2026"
e2e_keys Enter
e2e_wait 5 "the question" asked
[[ -d $SHOP/2026 ]] || fail "no folder 2026"
[[ -z $(ls -A "$SHOP/2026") ]] || fail "the folder 2026 holds $(ls -A "$SHOP/2026")"
e2e_keys y
e2e_wait 5 "the results" has_results 2
expect_results ".T." "14/12/2026"
pane_has "Error" && fail "an alert showed"
host_end
e2e_station_end held
echo "ok: the change-date dialog"
