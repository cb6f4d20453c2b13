#!/usr/bin/env bash
# Starting the program on a real terminal: without its menu-definition file
# it shows the message, echoes the line typed, ends with status 0 when Enter
# is pressed, gives the shell its screen and its terminal modes back and says
# on standard error where it looked. Without a terminal it refuses to start.
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/run" "$WORK/nodata"

# ---- Standard input not a terminal: status 2 and a message, nothing else.
status=0
"$PROGRAM" </dev/null >"$WORK/out" 2>"$WORK/err" || status=$?
[ "$status" = 2 ] || fail "with standard input from /dev/null the status is $status, expected 2"
grep -q 'standard input and output must be a terminal' "$WORK/err" ||
  fail "no message on standard error: '$(cat "$WORK/err")'"
[ ! -s "$WORK/out" ] || fail "wrote to standard output: '$(cat "$WORK/out")'"

start_shell 80 25 "$WORK/run"

# ---- Standard output not a terminal, and a terminal type nobody knows: the
# same refusal, and the shell's screen is never left.
type_line "$PROGRAM >$WORK/out2 2>$WORK/err2; echo STATUS-A=\$?"
wait_for '^STATUS-A=2$'
grep -q 'standard input and output must be a terminal' "$WORK/err2" || fail "stdout to a file: '$(cat "$WORK/err2")'"
[ ! -s "$WORK/out2" ] || fail "wrote to the file on standard output"
type_line "TERM=no-such-terminal $PROGRAM 2>$WORK/err3; echo STATUS-B=\$?"
wait_for '^STATUS-B=2$'
grep -q 'unknown terminal type "no-such-terminal"' "$WORK/err3" || fail "unknown TERM: '$(cat "$WORK/err3")'"
expect_pane '#{alternate_on}' 0

# ---- The menu-definition file missing.
type_line "clear; echo shell-before"
wait_for '^shell-before$'
type_line "stty -g >$WORK/modes-before; TIMBRALE_DATADIR=$WORK/nodata $PROGRAM 2>$WORK/stderr; echo EXIT=\$?; stty -g >$WORK/modes-after"
wait_for_program
wait_for 'Menu File Not Found'
for row in 1 2 3; do expect_row "$row" '^ *$'; done
expect_row 4 '^   TIMBRALE  Menu File Not Found *$'
[ "$(screen_text | grep -c '[^ ]')" = 1 ] || fail "more than the message on the screen"
expect_pane '#{cursor_x},#{cursor_y}' '32,3'
expect_pane '#{cursor_flag}' 1

# What is typed is echoed after the message, as the console does; Backspace
# takes a character back; a UTF-8 character is taken as its code-page-437
# code and shown again as itself.
text "abc"
wait_for 'Foundabc *$'
keys BSpace
wait_for 'Foundab *$'
text "é"
wait_for 'Foundabé *$'
# Keys that have no place in a line leave nothing behind: cursor and function
# keys, a sequence no PC key has (Shift+F1), Tab, and the control keys that a
# terminal in its usual modes would turn into signals or flow control, but
# Ctrl+C, which ends the program (test_ctrl_c.sh).
keys Up F1 S-F1 Home C-Left Tab C-z 'C-\' C-s
text "d"
wait_for 'Foundabéd *$'
expect_row 4 '^   TIMBRALE  Menu File Not Foundabéd *$'
expect_pane '#{cursor_x},#{cursor_y}' '36,3'
program_running || fail "the program ended before Enter"

keys Enter
wait_for '^EXIT=[0-9]+$'
screen_matches '^EXIT=0$' || fail "the exit status is not 0"
expect_pane '#{alternate_on}' 0
expect_pane '#{cursor_flag}' 1
wait_for '^shell-before$'
screen_lacks 'Menu File Not Found' || fail "the program's screen is still shown"
wait_for_file "$WORK/modes-after"
cmp -s "$WORK/modes-before" "$WORK/modes-after" ||
  fail "terminal modes changed: $(cat "$WORK/modes-before") -> $(cat "$WORK/modes-after")"

# One line on standard error: the file and every place it was looked for.
[ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "standard error: '$(cat "$WORK/stderr")'"
grep -q 'TIMBRALE\.h' "$WORK/stderr" || fail "standard error does not name TIMBRALE.h: '$(cat "$WORK/stderr")'"
grep -qF "$WORK/nodata" "$WORK/stderr" || fail "standard error does not name $WORK/nodata: '$(cat "$WORK/stderr")'"
grep -qF "$WORK/run" "$WORK/stderr" || fail "standard error does not name the current directory: '$(cat "$WORK/stderr")'"

echo "PASS"
