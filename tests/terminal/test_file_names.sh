#!/usr/bin/env bash
# File names in a UTF-8 terminal: a name typed with an accent is saved under
# that name in UTF-8, a file made in the shell with an accent in its name
# loads, and the set-up screen shows its name as typed.
source "$(dirname "$0")/lib.sh"

demo_bank_in "caf"$'\xc3\xa9'".syx"
MAIN_PATTERN='TIMBRALE  Main Menu'

start_shell 80 25 "$RUN"
run_program
wait_for_program
wait_for "$MAIN_PATTERN"

# Load café.syx, typed over the offered name.
keys 1 Enter
wait_for 'Enter File --> tempfile\.syx'
for _ in $(seq 12); do keys DC; done
text "café.syx"
wait_for 'Enter File --> café\.syx'
keys Enter
wait_for ' File Successfully Loaded  <Hit Any Key>'
keys Space
wait_for "$MAIN_PATTERN"
keys 2 Enter
wait_for 'File = café\.syx'
keys 5 Enter
wait_for "$MAIN_PATTERN"

# Save as né.syx.
keys 3 Enter
wait_for 'Enter File --> savefile\.syx'
for _ in $(seq 12); do keys DC; done
text "né.syx"
keys Enter
wait_for ' File Successfully Written  <Hit Any Key>'
keys Space
wait_for "$MAIN_PATTERN"
keys 4 Enter
[ "$(exit_status)" = 0 ] || fail "the program did not end with status 0"

[ -f "$RUN/n"$'\xc3\xa9'".syx" ] || fail "no né.syx in UTF-8 on disk: $(ls -b "$RUN")"
[ "$(ls "$RUN" | wc -l)" -eq 2 ] || fail "files on disk: $(ls -b "$RUN")"
cmp -s "$RUN/n"$'\xc3\xa9'".syx" "$DEMO/tempfile.syx" || fail "né.syx is not the loaded bank saved again"

echo "PASS"
