#!/usr/bin/env bash
# The program on terminals of several kinds and locales: a window too small
# for the PC's screen shows a notice until it is large enough again, keys
# pressed meanwhile are not passed on, and a signal that ends the program
# gives the terminal back first and ends it with that signal's status.
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/run" "$WORK/nodata"

# start_under_sh <assignments>: runs the program under sh, which, unlike an
# interactive shell, leaves the terminal as the program left it; sh records
# the terminal's modes before and after and the program's exit status.
start_under_sh() {
  rm -f "$WORK/status" "$WORK/modes-before" "$WORK/modes-after" "$WORK/stty-after" "$WORK/stderr"
  type_line "clear; sh -c 'ulimit -c 0; stty -g >$WORK/modes-before; $1 \"$PROGRAM\" 2>$WORK/stderr; echo \$? >$WORK/status; stty -g >$WORK/modes-after; stty -a >$WORK/stty-after'"
  wait_for_program
}

# expect_ended_with <status>: the program has ended with that status and the
# terminal is as it was: modes, the shell's screen, a visible cursor.
expect_ended_with() {
  wait_for_file "$WORK/status"
  wait_for_file "$WORK/stty-after"
  [ "$(cat "$WORK/status")" = "$1" ] || fail "exit status $(cat "$WORK/status"), expected $1"
  expect_terminal_restored
}

# expect_notice_while_small: a smaller window shows the notice instead of the
# PC's screen, and the keys typed meanwhile are not passed on.
expect_notice_while_small() {
  tmx resize-window -t t -x 60 -y 20
  wait_for 'TIMBRALE needs a terminal of at least 80 x 25;'
  wait_for 'this one is 60 x 20\.'
  wait_for 'Please enlarge it\.'
  if terminal_has civis; then expect_pane '#{cursor_flag}' 0; fi
  text "lost"
  # Still too small in one direction.
  tmx resize-window -t t -x 100 -y 24
  wait_for 'this one is 100 x 24\.'
  tmx resize-window -t t -x 80 -y 25
  wait_for_gone 'needs a terminal'
}

# ---- The message screen (no menu-definition file), on each kind of
# terminal: TERM, locale, the colours of the message (the PC's grey on black
# as the terminal's nearest colours), what the character é typed shows as
# ("-" for nothing), the signal that ends the run and its status.
cases=(
  "xterm-256color C.UTF-8 248/16            é TERM 143"
  "xterm          C.UTF-8 7/0               é HUP  129"
  "screen         C.UTF-8 7/0               é QUIT 131"
  "rxvt-unicode   C.UTF-8 7/0               é INT  130"
  "linux          C.UTF-8 7/0               é SEGV 139"
  "vt100          C.UTF-8 default/default   é ABRT 134"
  "xterm-256color C       248/16            - TERM 143"
)
for entry in "${cases[@]}"; do
  read -r term locale colours typed signal expected <<<"$entry"
  echo "-- TERM=$term LANG=$locale, ended by SIG$signal"
  LANG_FOR_TEST=$locale start_shell 80 25 "$WORK/run" "$term"
  start_under_sh "TIMBRALE_DATADIR=$WORK/nodata"
  wait_for 'Menu File Not Found'
  expect_row 4 '^   TIMBRALE  Menu File Not Found *$'
  shown=$(colours_at "TIMBRALE  Menu")
  [ "$shown" = "$colours" ] || fail "the message is shown in colours $shown, expected $colours"

  expect_notice_while_small
  expect_row 4 '^   TIMBRALE  Menu File Not Found *$'
  # Typing goes on where it was. A locale without é drops it.
  text "ok"
  text "é"
  text "!"
  if [ "$typed" = - ]; then typed=""; fi
  wait_for "Foundok$typed! *\$"
  program_running || fail "the program ended"

  kill -s "$signal" "$(program_pid)"
  expect_ended_with "$expected"
  if has_alternate_screen; then wait_for_gone 'Menu File Not Found'; fi
done

# ---- The real data, found through the build tree from an empty directory:
# TERM, locale, the colours the menus may be shown in, the signal that ends
# the run and its status. The menus' frames are box-drawing characters in a
# UTF-8 locale and the terminal's line-drawing set in another (tmux marks
# each run of those with a shift-out character in a capture). Colours are
# the nearest of the xterm palette to the PC's sixteen, or with eight
# colours the eight ANSI ones, bright foregrounds in bold.
xterm_pc_colours="16 19 34 37 124 127 130 248 240 63 83 87 203 207 227 231"
[ -f "$BUILD_DIR/data/TIMBRALE.h" ] || fail "no $BUILD_DIR/data/TIMBRALE.h"
cases=(
  "xterm-256color C.UTF-8 256   TERM 143"
  "xterm          C.UTF-8 8     HUP  129"
  "xterm-256color C       256   TERM 143"
)
for entry in "${cases[@]}"; do
  read -r term locale palette signal expected <<<"$entry"
  echo "-- the menu-definition file of the build tree, TERM=$term LANG=$locale"
  LANG_FOR_TEST=$locale start_shell 80 25 "$WORK/run" "$term"
  start_under_sh ""
  if [ "$locale" = C ]; then frame='qqqq'; else frame='[═─]{4}'; fi
  wait_for "$frame"
  if [ "$locale" = C ]; then
    screen_with_attributes | grep -q $'\x0e' || fail "no line-drawing characters"
    ! screen_text | LC_ALL=C grep -q '[^ -~]' || fail "characters beyond ASCII in the C locale"
  else
    ! screen_with_attributes | grep -q $'\x0e' || fail "line-drawing set used in a UTF-8 locale"
  fi
  screen_lacks 'Menu File Not Found' || fail "the build tree's TIMBRALE.h was not found"

  used=$(colours_used)
  [ "$(grep -c '^[0-9]' <<<"$used")" -ge 2 ] || fail "hardly any colours: $used"
  for colour in $(grep '^[0-9]' <<<"$used"); do
    if [ "$palette" = 256 ]; then
      [[ " $xterm_pc_colours " == *" $colour "* ]] || fail "colour $colour is none of the PC's"
    else
      [ "$colour" -lt 8 ] || fail "colour $colour on an eight-colour terminal"
    fi
  done
  if [ "$palette" = 8 ]; then
    grep -q '^bold$' <<<"$used" || fail "no bold for the bright colours"
  else
    ! grep -q '^bold$' <<<"$used" || fail "bold where the terminal has the bright colours"
  fi

  expect_notice_while_small
  wait_for "$frame"
  program_running || fail "the program is not running"
  kill -s "$signal" "$(program_pid)"
  expect_ended_with "$expected"
  # (sh may note there how the program ended.)
  ! grep -q '^timbrale:' "$WORK/stderr" || fail "standard error: '$(cat "$WORK/stderr")'"
done

echo "PASS"
