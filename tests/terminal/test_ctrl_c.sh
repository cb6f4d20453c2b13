#!/usr/bin/env bash
# Ctrl+C typed in the terminal ends the program with status 0 and gives the
# terminal back as it was: in the main menu, in the load screen's name field,
# and at the "Menu File Not Found" wait; with generated programs unsaved the
# exit menu asks first. A SIGINT sent from outside still ends the program as
# the signal does (status 130), the terminal given back too.
source "$(dirname "$0")/lib.sh"

DATA=$BUILD_DIR/data
[ -f "$DATA/TIMBRALE.h" ] || fail "no $DATA/TIMBRALE.h"
RUN=$WORK/run
mkdir -p "$RUN"
cp "$BUILD_DIR/demo/tempfile.syx" "$RUN/" || fail "no demo bank in $BUILD_DIR/demo"

MAIN_PATTERN='TIMBRALE  Main Menu'
EXIT_PATTERN='New Programs Are Not Saved Yet!'


fresh_shell() {
  start_shell 80 25 "$RUN"
  type_line "clear; printf 'SHELL%s\\n' TEXT-BEFORE"
  wait_for '^SHELLTEXT-BEFORE$'
}

echo "-- Ctrl+C in the main menu"
fresh_shell
start_under_sh
wait_for "$MAIN_PATTERN"
keys C-c
expect_given_back 0

echo "-- Ctrl+C in the load screen's name field"
fresh_shell
start_under_sh
wait_for "$MAIN_PATTERN"
text 1
keys Enter
wait_for 'Enter File -->'
keys DC
wait_for 'Enter File --> empfile.syx'
keys C-c
expect_given_back 0

echo "-- Ctrl+C with generated programs unsaved: the exit menu asks"
fresh_shell
start_under_sh
wait_for "$MAIN_PATTERN"
text 1
keys Enter
wait_for 'Enter File -->'
keys Enter
wait_for 'File Successfully Loaded'
text x
wait_for "$MAIN_PATTERN"
text 2
keys Enter
wait_for 'MODEL ='
text 4
keys Enter
wait_for 'Programs Generated'
keys Enter
wait_for 'MODEL ='
text 5
keys Enter
wait_for "$MAIN_PATTERN"
keys C-c
wait_for "$EXIT_PATTERN"
text 1
keys Enter
wait_for_gone "$EXIT_PATTERN"
wait_for "$MAIN_PATTERN"
program_running || fail "item 1 of the exit menu ended the program"
keys C-c
wait_for "$EXIT_PATTERN"
keys C-c
expect_given_back 0
[ "$(ls "$RUN")" = tempfile.syx ] || fail "something was saved: $(ls "$RUN")"

echo "-- Ctrl+C at the Menu File Not Found wait"
fresh_shell
start_under_sh "$PROGRAM" "TIMBRALE_DATADIR=$WORK/nodata"
wait_for 'Menu File Not Found'
text ab
wait_for 'Foundab *$'
keys C-c
expect_given_back 0

echo "-- SIGINT from outside"
fresh_shell
start_under_sh
wait_for "$MAIN_PATTERN"
kill -s INT "$(program_pid)"
expect_given_back 130

echo "PASS"
