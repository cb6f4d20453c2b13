#!/usr/bin/env bash
# The README's first session, as `make run` starts it (tools/demo-session.sh):
# load the offered tempfile.syx, generate from model 3 into programs 90 to
# 99 (and no others), save under the offered savefile.syx, end. Twice in a row it goes the same way, because each
# session starts in a fresh copy of the demo directory; each keeps its
# savefile.syx where the line after the end says. A session that saves
# nothing leaves nothing behind.
source "$(dirname "$0")/lib.sh"

DEMO=$BUILD_DIR/demo
[ -f "$DEMO/tempfile.syx" ] || fail "no demo bank at $DEMO/tempfile.syx"
SESSIONS=$WORK/sessions
SESSION_SCRIPT=$SOURCE_DIR/tools/demo-session.sh
MAIN_PATTERN='TIMBRALE  Main Menu'

start_session() {
  type_line "$SESSION_SCRIPT $PROGRAM $DEMO $SESSIONS; echo EXIT=\$?"
  wait_for_program
  wait_for "$MAIN_PATTERN"
}

first_session() {
  start_session
  keys 1 Enter
  wait_for 'Enter File --> tempfile\.syx'
  keys Enter
  wait_for ' File Successfully Loaded  <Hit Any Key>'
  keys Space
  wait_for "$MAIN_PATTERN"
  keys 2 Enter
  wait_for 'File = tempfile\.syx'
  keys 1 Enter
  wait_for 'Type the Number of the Model Program'
  keys 3 Enter
  wait_for 'MODEL =  3\) Dark Pad'
  keys 2 Enter
  wait_for 'Type the Number of the First Program'
  keys 9 0 Enter
  wait_for 'START = 90 +END = 99'
  keys 4 Enter
  wait_for 'Programs Generated'
  keys Enter
  wait_for 'File = tempfile\.syx'
  keys 5 Enter
  wait_for "$MAIN_PATTERN"
  keys 3 Enter
  wait_for 'Enter File --> savefile\.syx'
  keys Enter
  wait_for ' File Successfully Written  <Hit Any Key>'
  keys Space
  wait_for "$MAIN_PATTERN"
  keys 4 Enter
  wait_for 'EXIT=0'
}

start_shell 80 25 "$WORK"
told=()
for run in 1 2; do
  echo "-- session $run"
  tmx send-keys -t t "clear" Enter
  wait_for_gone 'EXIT='
  first_session
  # The line may be wider than the pane: read it joined.
  line=$(tmx capture-pane -p -J -t t | grep -Eo 'what you saved is in .*' | head -n 1)
  [ -n "$line" ] || fail "session $run did not say where its files are"
  dir=$(sed -E 's/^what you saved is in (.*): savefile\.syx *$/\1/' <<<"$line")
  [ -f "$dir/savefile.syx" ] || fail "session $run: no savefile.syx in '$dir' ($line)"
  [ "$(stat -c %s "$dir/savefile.syx")" -eq 14179 ] || fail "session $run: savefile.syx is not a dump file"
  # diff exits 1 for files that differ; a line it carries on begins with blanks.
  differences=$("$PROGRAM" diff "$DEMO/tempfile.syx" "$dir/savefile.syx" || true)
  changed=$(grep -v '^   ' <<<"$differences" | cut -c1-2 | paste -sd' ' -)
  [ "$changed" = "90 91 92 93 94 95 96 97 98 99" ] || fail "session $run: programs changed: $changed"
  told+=("$dir")
done
[ "${told[0]}" != "${told[1]}" ] || fail "both sessions ran in ${told[0]}"
[ "$(ls "$SESSIONS" | wc -l)" -eq 2 ] || fail "sessions kept: $(ls "$SESSIONS")"

echo "-- a session that saves nothing"
tmx send-keys -t t "clear" Enter
wait_for_gone 'EXIT='
start_session
keys 4 Enter
wait_for 'EXIT=0'
screen_lacks 'what you saved' || fail "a session without a save told of saved files"
[ "$(ls "$SESSIONS" | wc -l)" -eq 2 ] || fail "the session without a save left a directory: $(ls "$SESSIONS")"

echo "PASS"
