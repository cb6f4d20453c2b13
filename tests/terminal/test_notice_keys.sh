#!/usr/bin/env bash
# Keys typed while the too-small notice shows are not passed on, except
# Ctrl+C, which ends the program and goes through as the key of character
# code 3; the notice says so. Checked with the terminal backend alone (a test
# program that shows the code of every key it gets), then with the program.
source "$(dirname "$0")/lib.sh"

KEY_ECHO=$BUILD_DIR/tests/terminal_key_echo
[ -x "$KEY_ECHO" ] || fail "no $KEY_ECHO (build the target terminal_key_echo)"
PROGRAM_NAME=$(basename "$KEY_ECHO" | cut -c1-15)
mkdir -p "$WORK/run"

start_shell 80 25 "$WORK/run"
type_line "$KEY_ECHO; echo EXIT=\$?"
wait_for_program
wait_for '^keys:'
text "a"
wait_for '^keys:\[97\] *$'

tmx resize-window -t t -x 60 -y 20
wait_for 'Please enlarge it\.'
wait_for 'Ctrl\+C ends the program\.'
text "b"
keys C-c
text "c"
keys Up
keys C-c
tmx resize-window -t t -x 80 -y 25
wait_for_gone 'needs a terminal'
text "d"
wait_for '^keys:\[97\]\[3\]\[3\]\[100\] *$'
program_running || fail "the program ended"

text "q"
status=$(exit_status)
[ "$status" = 0 ] || fail "the exit status is $status, expected 0"

echo "-- the program at its main menu: Ctrl+C at the notice ends it"
PROGRAM_NAME=$(basename "$PROGRAM" | cut -c1-15)
type_line "clear"
run_program "TIMBRALE_DATADIR=$BUILD_DIR/data"
wait_for_program
wait_for 'TIMBRALE  Main Menu'
tmx resize-window -t t -x 60 -y 20
wait_for 'Ctrl\+C ends the program\.'
text "2"
keys C-c
status=$(exit_status)
[ "$status" = 0 ] || fail "the exit status is $status, expected 0"
echo "PASS"
