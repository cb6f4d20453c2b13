#!/usr/bin/env bash
# The terminal shows exactly the PC's screen after every kind of update: a
# highlight move changes the two items and nothing else, a change of screen
# leaves nothing of the one before, and each looks exactly as it does when
# drawn anew from nothing (after the too-small notice). After a stop and a
# continue (Ctrl+Z in the shell, then fg) the screen is back as it was, and
# the moves after it are shown as before. A cell whose colours are one and
# the same goes out as a blank. Cells are compared with their
# colours and attributes, the cursor with its place and visibility.
source "$(dirname "$0")/lib.sh"

RUN=$WORK/run
mkdir -p "$RUN"
cp "$BUILD_DIR/demo/tempfile.syx" "$RUN/"

# The screen as tmux holds it: every cell with its colours and attributes
# (a blank without its foreground colour, which does not show; a capture
# changes colours only where they change, across rows too), then whether
# the cursor shows, and where if it does.
snapshot() {
  screen_with_attributes | python3 "$(dirname "$0")/screen_cells.py"
  if [ "$(pane_value '#{cursor_flag}')" = 1 ]; then pane_value 'cursor at #{cursor_x},#{cursor_y}'; else echo "no cursor"; fi
}

# settled_snapshot: the snapshot once the screen has stopped changing (an
# update may reach tmux in several pieces).
settled_snapshot() {
  local last now tries=0
  last=$(snapshot)
  while :; do
    sleep 0.1
    now=$(snapshot)
    [ "$now" != "$last" ] || break
    last=$now
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || fail "the screen does not settle"
  done
  echo "$now"
}

# cells_differ <snapshot> <snapshot>: the cells that differ, as
# "row,column: before -> after".
cells_differ() {
  python3 - "$1" "$2" <<'EOF'
import sys
rows = [[line.split("\t") for line in text.split("\n")] for text in sys.argv[1:3]]
for r, (a, b) in enumerate(zip(*rows)):
    for c in range(max(len(a), len(b))):
        x, y = (a[c] if c < len(a) else ""), (b[c] if c < len(b) else "")
        if x != y:
            print(f"{r + 1},{c + 1}: {x} -> {y}")
EOF
}

# expect_snapshot <snapshot> <what>: the screen comes to be exactly that.
expect_snapshot() {
  local expected=$1
  snapshot_is() { [ "$(snapshot)" = "$expected" ]; }
  if ! wait_until 10 snapshot_is; then
    cells_differ "$expected" "$(snapshot)" | head -n 20 >&2
    fail "$2: the screen is not as expected (cells above: expected -> shown)"
  fi
}

# expect_as_drawn_anew <what>: the screen as it is now equals the screen the
# program draws from nothing, after the too-small notice.
expect_as_drawn_anew() {
  local before
  before=$(settled_snapshot)
  tmx resize-window -t t -x 79 -y 25
  wait_for 'Please enlarge it\.'
  tmx resize-window -t t -x 80 -y 25
  wait_for_gone 'needs a terminal'
  expect_snapshot "$before" "$1, drawn anew"
}

# rows_differ <snapshot> <snapshot>: the numbers of the rows that differ.
rows_differ() { diff <(echo "$1" | head -n 25) <(echo "$2" | head -n 25) | sed -n 's/^\([0-9]*\)c.*/\1/p' | tr '\n' ' '; }

start_shell 80 25 "$RUN"
# Run as a job of the shell, which takes it back when it stops; the exit
# status is asked for once it has ended.
type_line "TIMBRALE_DATADIR=$SOURCE_DIR/data $PROGRAM"
wait_for_program
wait_for 'TIMBRALE  Main Menu'
highlight=$(colours_at '1   Load a Dump File')
plain=$(colours_at '2   Generate New Programs')
[ "$highlight" != "$plain" ] || fail "the highlight looks like the other items ($plain)"
expect_as_drawn_anew "the main menu"
main_menu=$(settled_snapshot)

echo "-- a highlight move"
keys Down
highlight_on_item_2() { [ "$(colours_at '2   Generate New Programs')" = "$highlight" ]; }
wait_until 10 highlight_on_item_2 || fail "the highlight did not move to item 2"
[ "$(colours_at '1   Load a Dump File')" = "$plain" ] || fail "item 1 is still highlighted"
moved=$(settled_snapshot)
[ "$(rows_differ "$main_menu" "$moved")" = "9 11 " ] ||
  fail "the move changed rows $(rows_differ "$main_menu" "$moved"), expected rows 9 and 11 only"
expect_as_drawn_anew "after Down"
keys Up
expect_snapshot "$main_menu" "back on item 1"

echo "-- changes of screen"
text 1
keys Enter
wait_for 'Enter File -->'
expect_as_drawn_anew "the load screen"
keys Enter
wait_for 'File Successfully Loaded'
expect_as_drawn_anew "the load's outcome"
text x
expect_snapshot "$main_menu" "the main menu after the load screens"
text 2
keys Enter
wait_for '0\)Warm Pad 1'
wait_for 'MODEL'
# The frame around the names is blue on blue: it goes out as blanks.
expect_row 1 '^ +0\)Warm Pad 1 +1\)Warm Pad 2 '
expect_row 2 '^ +5\)Slow Sweep '
expect_row 25 '^ +1 - 5 or Arrows \+ Enter   F1 = Help *$'
expect_as_drawn_anew "the set-up screen"
setup=$(settled_snapshot)
keys Down
setup_changed() { [ "$(snapshot)" != "$setup" ]; }
wait_until 10 setup_changed || fail "Down changed nothing on the set-up screen"
setup_moved=$(settled_snapshot)
expect_as_drawn_anew "the set-up screen after Down"

echo "-- a stop and a continue"
kill -s TSTP "$(program_pid)"
wait_until 20 screen_matches 'Stopped' || fail "the program was not stopped"
expect_pane '#{alternate_on}' 0
type_line "fg"
wait_for_program
expect_snapshot "$setup_moved" "the set-up screen after the continue"
keys Up
expect_snapshot "$setup" "Up after the continue"
keys Down
expect_snapshot "$setup_moved" "Down after the continue"

text 5
keys Enter
expect_snapshot "$main_menu" "the main menu after the set-up screen"
text 4
keys Enter
wait_until 20 program_gone || fail "the program did not end"
type_line 'echo EXIT=$?'
status=$(exit_status)
[ "$status" = 0 ] || fail "the exit status is $status, expected 0"
echo "PASS"
