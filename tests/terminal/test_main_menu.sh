#!/usr/bin/env bash
# The main menu on a real terminal, with the shipped menu and help files:
# before a load, items 2 and 3 show the guard message until a key is pressed;
# a character the PC cannot type is an invalid entry;
# F1 shows the help of the selected item; item 4 ends the program with status
# 0 and gives the shell its screen back.
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/run"
start_shell 80 25 "$WORK/run"
type_line "clear; echo shell-before"
wait_for '^shell-before$'
run_program "TIMBRALE_DATADIR=$SOURCE_DIR/data"
wait_for_program
wait_for 'TIMBRALE  Main Menu'

# The whole menu, framed, on the 80x25 screen.
expect_row 1 '^╔═+╗$'
expect_row 25 '^╚═+╝$'
expect_row 9 '^║ +1   Load a Dump File +║$'
expect_row 11 '^║ +2   Generate New Programs +║$'
expect_row 13 '^║ +3   Save a Dump File +║$'
expect_row 15 '^║ +4   End the Program +║$'
expect_row 21 '^║ {18}Enter Number  or Indicate with Arrows \+ Enter +║$'

for item in 2 3; do
  text "$item"
  keys Enter
  wait_for 'No SYSEX File Loaded Yet, Do that first!!!'
  # Column 12: the frame, then ten blanks.
  expect_row 19 '^║ {10}No SYSEX File Loaded Yet, Do that first!!!'
  program_running || fail "the program ended at item $item"
  text "x"
  wait_for_gone 'No SYSEX File Loaded Yet'
  wait_for 'TIMBRALE  Main Menu'
done

# A character the PC cannot type is an invalid entry, not nothing.
for typed in "€" "日"; do
  text "$typed"
  wait_for 'Invalid Selection - Hit Any Key to Continue'
  text "x"
  wait_for_gone 'Invalid Selection'
done

# F1 on the first item: its help screen, then the menu again.
keys F1
wait_for 'A dump file is the synthesizer'
text "x"
wait_for_gone 'A dump file is the synthesizer'
wait_for 'Enter Number  or Indicate with Arrows'

text "4"
keys Enter
status=$(exit_status)
[ "$status" = 0 ] || fail "the exit status is $status, expected 0"
expect_pane '#{alternate_on}' 0
wait_for '^shell-before$'
screen_lacks 'Main Menu' || fail "the program's screen is still shown"
echo "PASS"
