#!/usr/bin/env bash
# The terminal is given back whatever ends the program while it waits for a
# key: a termination or hangup signal, or a crash (a test build that faults
# on F10). Each end is tried while the main menu waits and while the load
# screen's file-name field waits. Afterwards, in the same pane: the exit
# status tells the signal, the modes are those from before the program
# (line editing, echo and keyboard signals on), and the shell's screen is
# back.
source "$(dirname "$0")/lib.sh"

CRASH_BUILD=$BUILD_DIR/timbrale_crashtest
[ -x "$CRASH_BUILD" ] || fail "no crash build at $CRASH_BUILD (build the target timbrale_crashtest)"
DATA=$BUILD_DIR/data
[ -f "$DATA/TIMBRALE.h" ] || fail "no $DATA/TIMBRALE.h"
RUN=$WORK/run
mkdir -p "$RUN"

# The main menu's title, read from the definitions the program finds.
MAIN_TITLE=$(tr -d '\r' <"$DATA/TIMBRALE.h" | awk '
  substr($0, 1, 1) == "0" {
    n = substr($0, 14, 1) + 0
    if (substr($0, 15, n) == "tmbrmain") { t = substr($0, 15 + n, 2) + 0; print substr($0, 17 + n, t); exit }
  }')
[ -n "$MAIN_TITLE" ] || fail "the definitions have no titled main menu"
MAIN_PATTERN=$(printf '%s' "$MAIN_TITLE" | sed 's/[][\.*^$(){}+?|/]/\\&/g')

cursor_at() { [ "$(pane_value '#{cursor_x},#{cursor_y}')" = "$1" ]; }

# The states the program is brought to before it is ended.
reach_main_menu() { wait_for "$MAIN_PATTERN"; }
reach_load_prompt() {
  reach_main_menu
  text 1
  keys Enter
  wait_for 'Enter File -->'
  # The cursor in the name field (column 27 of row 17): the field waits.
  wait_until 20 cursor_at 26,16 || fail "the cursor is at $(pane_value '#{cursor_x},#{cursor_y}'), not in the name field"
}

# The program, the state it waits in, what ends it (a signal, or F10 for
# the crash build) and the exit status that shows how it ended.
cases=(
  "$PROGRAM     main-menu   TERM 143"
  "$PROGRAM     load-prompt TERM 143"
  "$PROGRAM     main-menu   HUP  129"
  "$PROGRAM     load-prompt HUP  129"
  "$CRASH_BUILD main-menu   F10  139"
  "$CRASH_BUILD load-prompt F10  139"
)
for entry in "${cases[@]}"; do
  read -r program state ending expected <<<"$entry"
  echo "-- $(basename "$program") in the $state, ended by $ending"
  PROGRAM_NAME=$(basename "$program" | cut -c1-15)
  start_shell 80 25 "$RUN"
  # Text of the shell's own that must be back afterwards.
  type_line "clear; printf 'SHELL%s\\n' TEXT-BEFORE"
  wait_for '^SHELLTEXT-BEFORE$'
  start_under_sh "$program"
  "reach_${state//-/_}"
  program_running || fail "the program ended early"
  if [ "$ending" = F10 ]; then
    keys F10
  else
    kill -s "$ending" "$(program_pid)"
  fi
  expect_given_back "$expected"
done

echo "PASS"
