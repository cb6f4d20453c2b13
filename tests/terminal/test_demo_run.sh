# What `make run` gives a newcomer: the program started in a copy of the
# build's demo directory loads the demo bank, generates, saves under a new
# name and ends; the saved file is a dump file with the demo's header.
source "$(dirname "$0")/lib.sh"

DEMO=$BUILD_DIR/demo
[ -f "$DEMO/tempfile.syx" ] || fail "no demo bank at $DEMO/tempfile.syx"
cp -R "$DEMO" "$WORK/demo"
rm -f "$WORK/demo/newbank.syx"

# Texts of the menu-definition file the program uses, so that the test
# follows its wording: menu_text <menu> title, or menu_text <menu> <kind> for
# the first item line of that record kind; blanks around it are dropped.
menu_text() {
  tr -d '\r' <"$BUILD_DIR/data/TIMBRALE.h" | awk -v want="$1" -v what="$2" '
    left > 0 {
      left--
      if (substr($0, 1, 1) == what) { text = substr($0, 8, substr($0, 6, 2) + 0); found = 1; exit }
      next
    }
    substr($0, 1, 1) == "0" && substr($0, 15, substr($0, 14, 1) + 0) == want {
      n = substr($0, 14, 1) + 0
      if (what == "title") { text = substr($0, 17 + n, substr($0, 15 + n, 2) + 0); found = 1; exit }
      left = substr($0, 12, 2) + 0
    }
    END { if (found) { gsub(/^ +| +$/, "", text); print text } }'
}
as_regex() { printf '%s' "$1" | sed 's/[][\.*^$(){}+?|/]/\\&/g'; }

MAIN_TITLE=$(menu_text tmbrmain title)
[ -n "$MAIN_TITLE" ] || fail "the menu-definition file has no titled main menu"
main_menu_shown() { wait_for "$(as_regex "$MAIN_TITLE")" 10; }
# The box shown after a generation run: one of its text lines.
RUN_DONE=$(menu_text tmbrvbox 2)
[ -n "$RUN_DONE" ] || fail "the menu-definition file's box after a run has no text line"

start_shell 80 25 "$WORK/demo"
run_program
main_menu_shown

# Load: item 1, accept the offered tempfile.syx.
keys 1 Enter
wait_for 'Enter File --> *tempfile\.syx'
keys Enter
wait_for ' File Successfully Loaded  <Hit Any Key>'
keys Space
main_menu_shown

# Generate: item 2 opens the set-up screen, whose item 4 runs with the
# initial model 0 and range 0 to 99; then back to the main menu with item 5.
keys 2 Enter
wait_for 'File = tempfile\.syx'
keys 4 Enter
wait_for "$(as_regex "$RUN_DONE")"
keys Enter  # past the box that reports the run
wait_for 'File = tempfile\.syx'
keys 5 Enter
main_menu_shown

# Save: item 3; replace the offered savefile.syx by newbank.syx.
keys 3 Enter
wait_for 'Enter File --> *savefile\.syx'
for _ in $(seq 12); do keys DC; done
text newbank.syx
keys Enter
wait_for ' File Successfully Written  <Hit Any Key>'
keys Space
main_menu_shown

# End: nothing unsaved, so item 4 ends at once.
keys 4 Enter
wait_for 'EXIT=0'

saved=$WORK/demo/newbank.syx
[ -f "$saved" ] || fail "newbank.syx was not written"
size=$(stat -c %s "$saved")
[ "$size" -eq 14179 ] || fail "newbank.syx has $size bytes"
cmp -s -n 6 "$saved" "$WORK/demo/tempfile.syx" || fail "newbank.syx does not keep the demo's header"
[ "$(od -An -tx1 -j 14178 -N 1 "$saved" | tr -d ' ')" = f7 ] || fail "newbank.syx does not end with 0xF7"
cmp -s "$saved" "$WORK/demo/tempfile.syx" && fail "newbank.syx holds no generated programs"
cmp -s "$DEMO/tempfile.syx" "$WORK/demo/tempfile.syx" || fail "the demo bank was changed"
echo "PASS"
