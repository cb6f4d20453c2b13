#!/usr/bin/env bash
# The main menu on terminals without colours: the highlight, bright yellow on
# the PC, must still stand out, so the colours become attributes (a colour
# underlined, bright in bold, a background in reverse video). Down moves it
# visibly, and Enter chooses what it shows. On a colour terminal the same
# items keep their colours and get no underline.
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/run"
item1="1   Load a Dump File"
item2="2   Generate New Programs"

# expect_look <text> <renditions>: the text is shown with exactly these.
expect_look() {
  local shown
  shown=$(renditions_at "$1")
  [ "$shown" = "$2" ] || fail "TERM=$term: '$1' is shown as '$shown', expected '$2'"
}

for term in vt100 xterm-mono; do
  echo "-- TERM=$term"
  start_shell 80 25 "$WORK/run" "$term"
  run_program "TIMBRALE_DATADIR=$SOURCE_DIR/data"
  wait_for_program
  wait_for 'TIMBRALE  Main Menu'
  wait_for 'Enter Number  or Indicate'
  colours=$(colours_used | grep -v '^bold$' || true)
  [ -z "$colours" ] || fail "TERM=$term: colours used: $colours"

  # The highlight on item 1; item 2 as the other items.
  expect_look "$item1" "bold,underline"
  expect_look "$item2" "bold"
  # The title and the prompt are yellow too; the frame is white on blue.
  expect_look "TIMBRALE  Main Menu" "bold,underline"
  expect_look "Enter Number  or Indicate" "bold,underline"
  before=$(screen_with_attributes)

  keys Down
  wait_until 10 eval '[ "$(renditions_at "$item2")" = "bold,underline" ]' ||
    fail "TERM=$term: the highlight did not move to item 2: $(renditions_at "$item2")"
  expect_look "$item1" "bold"
  [ "$(screen_with_attributes)" != "$before" ] || fail "TERM=$term: the screen looks the same after Down"

  # Enter chooses the item the highlight shows: before a load, item 2 shows
  # the guard message. An invalid entry's blinking message, yellow on red,
  # is in reverse video (and blinks where the terminal can).
  keys Enter
  wait_for 'No SYSEX File Loaded Yet, Do that first!!!'
  text "x"
  wait_for_gone 'No SYSEX File Loaded Yet'
  # The menu starts again on item 1.
  wait_until 10 eval '[ "$(renditions_at "$item1")" = "bold,underline" ]' ||
    fail "TERM=$term: the menu again: $(renditions_at "$item1")"
  text "z"
  wait_for 'Invalid Selection - Hit Any Key to Continue'
  if terminal_has blink; then
    expect_look "Invalid Selection" "bold,underline,blink,reverse"
  else
    expect_look "Invalid Selection" "bold,underline,reverse"
  fi
  text "x"
  wait_for_gone 'Invalid Selection'

  text "4"
  keys Enter
  status=$(exit_status)
  [ "$status" = 0 ] || fail "TERM=$term: exit status $status"
done

# A colour terminal: the highlight by its colour alone, as ever.
echo "-- TERM=xterm"
term=xterm
start_shell 80 25 "$WORK/run" xterm
run_program "TIMBRALE_DATADIR=$SOURCE_DIR/data"
wait_for_program
wait_for 'Enter Number  or Indicate'
expect_look "$item1" "bold"
expect_look "$item2" "bold"
[ "$(colours_at "$item1")" = 3/0 ] || fail "the highlight is in colours $(colours_at "$item1"), expected 3/0"
[ "$(colours_at "$item2")" = 7/0 ] || fail "item 2 is in colours $(colours_at "$item2"), expected 7/0"
text "4"
keys Enter
status=$(exit_status)
[ "$status" = 0 ] || fail "TERM=xterm: exit status $status"
echo "PASS"
