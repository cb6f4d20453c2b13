# Shared helpers of the real-terminal tests: the program in a tmux session of
# its own, keys sent as a user types them, the screen read back as text.
# Each test script is called as: test_x.sh <program> <source dir> <build dir>
set -euo pipefail

PROGRAM=$1
SOURCE_DIR=$2
BUILD_DIR=$3
SOCKET_BASE="timbrale-test-$$-$RANDOM"
SOCKET=$SOCKET_BASE-0
SHELLS=0
WORK=$(mktemp -d "${TMPDIR:-/tmp}/timbrale-term-XXXXXX")
# The test's log, kept in the build's Testing/ directory when the test
# fails (what it failed on and the screen), removed when it passes.
TEST_NAME=$(basename "$0" .sh)
LOG_DIR=$BUILD_DIR/Testing/terminal
LOG=$LOG_DIR/$TEST_NAME.log
mkdir -p "$LOG_DIR"
: >"$LOG"
# The program's process name, as the kernel keeps it (15 characters at most).
PROGRAM_NAME=$(basename "$PROGRAM" | cut -c1-15)
SHELL_TERM=xterm-256color

# Every tmux command goes to this test's own server; tmux is told its
# clients speak UTF-8 so that captures keep non-ASCII characters.
tmx() { LC_ALL=C.UTF-8 tmux -u -L "$SOCKET" -f /dev/null "$@"; }

# server_processes: the process ids of this test's tmux server, of the
# programs in its panes and of whatever else runs on the panes' terminals.
server_processes() {
  local tty
  tmx display-message -p '#{pid}' 2>/dev/null || true
  tmx list-panes -a -F '#{pane_pid}' 2>/dev/null || true
  for tty in $(tmx list-panes -a -F '#{pane_tty}' 2>/dev/null); do
    pgrep -t "${tty#/dev/}" 2>/dev/null || true
  done
}

# end_server: ends this test's tmux server and waits until its processes
# have gone, so that nothing they do as they end (a shell writing a file, a
# program removing its temporary file) happens after the caller goes on.
end_server() {
  local pids pid tries=0
  pids=$(server_processes | sort -u)
  tmx kill-server 2>/dev/null || true
  for pid in $pids; do
    while kill -0 "$pid" 2>/dev/null; do
      tries=$((tries + 1))
      if [ "$tries" -ge 100 ]; then kill -KILL "$pid" 2>/dev/null || true; fi
      [ "$tries" -lt 200 ] || break
      sleep 0.05
    done
  done
}

# cleanup <status>: the log kept on a failure (with the screen as it was
# left, when the test ended without saying why), the server ended, the
# scratch directory removed.
cleanup() {
  local status=$1
  if [ "$status" -ne 0 ]; then
    if ! grep -q '^FAIL' "$LOG"; then
      { echo "FAIL: $TEST_NAME ended with status $status"; echo "---- screen ----"; screen_text || true; } >>"$LOG" 2>&1
    fi
    echo "the log of this run is kept in $LOG" >&2
  else
    rm -f "$LOG"
  fi
  end_server
  chmod -R u+w "$WORK" 2>/dev/null || true
  rm -rf "$WORK"
}
trap 'cleanup $?' EXIT

fail() {
  {
    echo "FAIL: $*"
    echo "---- screen ----"
    screen_text || true
    echo "----------------"
  } 2>&1 | tee -a "$LOG" >&2
  exit 1
}

# wait_until <seconds> <command...>: waits until the command succeeds.
wait_until() {
  local timeout=$1 tries=0
  shift
  until "$@"; do
    sleep 0.1
    tries=$((tries + 1))
    [ "$tries" -lt $((timeout * 10)) ] || return 1
  done
}

# start_shell <columns> <rows> <directory> [TERM]: a plain shell in a new
# session of that size, with the prompt "$ ". LANG_FOR_TEST sets its locale
# (C.UTF-8 unless given).
start_shell() {
  local term=${4:-xterm-256color}
  # Each shell has a tmux server of its own, the one before ended first.
  end_server
  SHELLS=$((SHELLS + 1))
  SOCKET=$SOCKET_BASE-$SHELLS
  SHELL_TERM=$term
  # The sanitizers' settings of the test run (make test-asan) reach the
  # program too, with their suppressions.
  local sanitizers="" name
  for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    if [ -n "${!name:-}" ]; then sanitizers+=" $name=$(printf '%q' "${!name}")"; fi
  done
  tmx new-session -d -s t -x "$1" -y "$2" -c "$3" \
    "env -i HOME=$WORK HISTFILE=/dev/null PATH=$PATH TERM=$term LANG=${LANG_FOR_TEST:-C.UTF-8}$sanitizers PS1='$ ' bash --norc --noprofile -i"
  tmx set-option -t t status off >/dev/null
  wait_for '^\$( |$)' 20
}

# type_line <text>: types a line into the pane and presses Enter.
type_line() { tmx send-keys -t t -l "$1"; tmx send-keys -t t Enter; }
# keys <tmux key names...>: sends keys by their tmux names (Enter, Up, F1, ...).
keys() { tmx send-keys -t t "$@"; }
# text <string>: types a string literally.
text() { tmx send-keys -t t -l "$1"; }

screen_text() { tmx capture-pane -p -t t; }
# The screen with its colours and attributes as escape sequences.
screen_with_attributes() { tmx capture-pane -p -e -t t; }

# pane_value <format>: a tmux format of the pane, e.g. '#{alternate_on}'
# (1 while the program shows the alternate screen), '#{cursor_flag}' (1 when
# the cursor is shown), '#{cursor_x},#{cursor_y}' (0-based).
pane_value() { tmx display-message -p -t t "$1"; }

screen_matches() { screen_text | grep -Eq -- "$1"; }
screen_lacks() { ! screen_matches "$1"; }
alternate_screen_on() { [ "$(pane_value '#{alternate_on}')" = 1 ]; }

# wait_for <extended regex> [seconds]: waits until the screen shows a match.
wait_for() {
  wait_until "${2:-20}" screen_matches "$1" || fail "timed out waiting for /$1/"
}

# wait_for_gone <extended regex> [seconds]: waits until no line matches.
wait_for_gone() {
  wait_until "${2:-20}" screen_lacks "$1" || fail "/$1/ is still on the screen"
}

# expect_row <row (1-based)> <extended regex>: the row of the screen matches.
expect_row() {
  local line
  line=$(screen_text | sed -n "${1}p")
  echo "$line" | grep -Eq -- "$2" || fail "row $1 is '$line', expected /$2/"
}

# expect_pane <format> <value>: a tmux format of the pane has that value.
expect_pane() {
  local value
  value=$(pane_value "$1")
  [ "$value" = "$2" ] || fail "$1 is '$value', expected '$2'"
}

# run_program [before] [after]: starts the program from the shell as
# "<before> <program> <after>", with its exit status printed after it ends
# as "EXIT=<status>"; e.g. run_program "TIMBRALE_DATADIR=/x" "2>err".
run_program() { type_line "${1:-} $PROGRAM ${2:-}; echo EXIT=\$?"; }

# exit_status [seconds]: waits for the "EXIT=<status>" line and prints the status.
exit_status() {
  wait_for 'EXIT=[0-9]+' "${1:-20}"
  screen_text | grep -Eo 'EXIT=[0-9]+' | tail -n 1 | cut -d= -f2
}

# program_pid: the process id of the program running in the pane, if any.
program_pid() {
  local tty
  tty=$(pane_value '#{pane_tty}')
  pgrep -t "${tty#/dev/}" -x "$PROGRAM_NAME"
}
program_running() { program_pid >/dev/null; }
program_gone() { ! program_running; }

# terminal_has <capability>: whether the shell's kind of terminal has it
# (e.g. smcup for an alternate screen, civis for hiding the cursor).
terminal_has() { tput -T"$SHELL_TERM" "$1" >/dev/null 2>&1; }
has_alternate_screen() { terminal_has smcup; }

# wait_for_program [seconds]: waits until the program runs in the pane and
# has taken over the terminal (the alternate screen is on, where the
# terminal has one).
wait_for_program() {
  wait_until "${1:-20}" program_running || fail "the program did not start"
  if has_alternate_screen; then
    wait_until "${1:-20}" alternate_screen_on || fail "the program did not switch to the alternate screen"
  fi
}

# wait_for_file <file> [seconds]: waits until the file exists and is not empty.
wait_for_file() {
  wait_until "${2:-20}" test -s "$1" || fail "timed out waiting for $1"
}

# colours_at <text>: the colours in which the text is first shown on the
# screen, as "<foreground>/<background>": terminal colour numbers (0 to 255)
# or "default". Follows the SGR sequences of a capture up to the text.
colours_at() {
  local before params p fg=default bg=default
  before=$(screen_with_attributes | tr '\n' ' ')
  [[ $before == *"$1"* ]] || { echo "absent"; return; }
  before=${before%%"$1"*}
  while read -r params; do
    IFS=';' read -ra p <<<"${params:-0}"
    local i=0
    while [ "$i" -lt "${#p[@]}" ]; do
      local n=${p[$i]:-0}
      case $n in
        0) fg=default bg=default ;;
        3[0-7]) fg=$((n - 30)) ;;
        4[0-7]) bg=$((n - 40)) ;;
        9[0-7]) fg=$((n - 90 + 8)) ;;
        10[0-7]) bg=$((n - 100 + 8)) ;;
        39) fg=default ;;
        49) bg=default ;;
        38 | 48)
          if [ "${p[$((i + 1))]:-}" = 5 ]; then
            if [ "$n" = 38 ]; then fg=${p[$((i + 2))]}; else bg=${p[$((i + 2))]}; fi
            i=$((i + 2))
          fi ;;
      esac
      i=$((i + 1))
    done
  done < <(grep -Eo $'\e\\[[0-9;]*m' <<<"$before" | sed $'s/^\e\\[//; s/m$//')
  echo "$fg/$bg"
}

# renditions_at <text>: the attributes in which the text is first shown on
# the screen, of bold, underline, blink and reverse, as a comma-separated
# list ("" for none; "absent" when the text is not on the screen). Follows
# the SGR sequences of a capture up to the text.
renditions_at() {
  local before params p bold="" underline="" blink="" reverse=""
  before=$(screen_with_attributes | tr '\n' ' ')
  [[ $before == *"$1"* ]] || { echo "absent"; return; }
  before=${before%%"$1"*}
  while read -r params; do
    IFS=';' read -ra p <<<"${params:-0}"
    local i=0
    while [ "$i" -lt "${#p[@]}" ]; do
      case ${p[$i]:-0} in
        0) bold="" underline="" blink="" reverse="" ;;
        1) bold=bold ;;
        4) underline=underline ;;
        5) blink=blink ;;
        7) reverse=reverse ;;
        22) bold="" ;;
        24) underline="" ;;
        25) blink="" ;;
        27) reverse="" ;;
        38 | 48) [ "${p[$((i + 1))]:-}" = 5 ] && i=$((i + 2)) ;;
      esac
      i=$((i + 1))
    done
  done < <(grep -Eo $'\e\\[[0-9;]*m' <<<"$before" | sed $'s/^\e\\[//; s/m$//')
  local list
  list=$(printf '%s\n' $bold $underline $blink $reverse | paste -sd, -)
  echo "$list"
}

# colours_used: every colour the screen shows, as terminal colour numbers
# (0 to 255), one per line, sorted; "bold" too when bold text is shown.
colours_used() {
  local params p
  while read -r params; do
    IFS=';' read -ra p <<<"${params:-0}"
    local i=0
    while [ "$i" -lt "${#p[@]}" ]; do
      local n=${p[$i]:-0}
      case $n in
        1) echo bold ;;
        3[0-7] | 4[0-7]) echo $((n % 10)) ;;
        9[0-7] | 10[0-7]) echo $((n % 10 + 8)) ;;
        38 | 48)
          if [ "${p[$((i + 1))]:-}" = 5 ]; then
            echo "${p[$((i + 2))]}"
            i=$((i + 2))
          fi ;;
      esac
      i=$((i + 1))
    done
  done < <(screen_with_attributes | grep -Eo $'\e\\[[0-9;]*m' | sed $'s/^\e\\[//; s/m$//') | sort -u
}

# expect_terminal_restored: after a program started with "stty -g" saved to
# $WORK/modes-before before it and $WORK/modes-after and "stty -a" to
# $WORK/stty-after after it, the terminal is as it was: the same modes, line
# editing, echo and signals on, out of the alternate screen, the cursor shown.
expect_terminal_restored() {
  wait_for_file "$WORK/stty-after"
  cmp -s "$WORK/modes-before" "$WORK/modes-after" ||
    fail "terminal modes not restored: $(cat "$WORK/modes-before") -> $(cat "$WORK/modes-after")"
  for mode in icanon echo isig; do
    grep -Eq "(^| )$mode( |$)" "$WORK/stty-after" || fail "stty -a lacks $mode: $(cat "$WORK/stty-after")"
  done
  expect_pane '#{alternate_on}' 0
  expect_pane '#{cursor_flag}' 1
}

# start_under_sh [program] [assignments]: runs the program (the one under
# test unless given) under sh, which, unlike an interactive shell, leaves the
# terminal as the program left it; sh records the modes before and after and
# prints the exit status as EXIT=N.
start_under_sh() {
  rm -f "$WORK/modes-before" "$WORK/modes-after" "$WORK/stty-after"
  type_line "sh -c 'ulimit -c 0; stty -g >$WORK/modes-before; ${2:-} \"${1:-$PROGRAM}\"; echo \"EXIT=\$?\"; stty -g >$WORK/modes-after; stty -a >$WORK/stty-after'"
  wait_for_program
}

# expect_given_back <status>: a program started with start_under_sh, after
# the shell printed SHELLTEXT-BEFORE, has ended with that status, and the
# terminal is as it was before it started, the shell's text back and none of
# the program's screens ($MAIN_PATTERN is the main menu's title) left.
expect_given_back() {
  wait_for '^EXIT=[0-9]+ *$'
  local status
  status=$(screen_text | grep -Eo '^EXIT=[0-9]+' | tail -n 1 | cut -d= -f2)
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
  wait_until 20 program_gone || fail "the program is still running"
  expect_terminal_restored
  screen_matches '^SHELLTEXT-BEFORE$' || fail "the shell's text is not back"
  screen_lacks "$MAIN_PATTERN|Enter File -->|Menu File Not Found" || fail "the program's screen is still shown"
}

# demo_bank_in NAME: RUN=$WORK/run, made, with a copy of the demo bank
# (DEMO=$BUILD_DIR/demo) in it as NAME.
demo_bank_in() {
  DEMO=$BUILD_DIR/demo
  [ -f "$DEMO/tempfile.syx" ] || fail "no demo bank at $DEMO/tempfile.syx"
  RUN=$WORK/run
  mkdir -p "$RUN"
  cp "$DEMO/tempfile.syx" "$RUN/$1"
}

# start_instrument: a pseudo-terminal pair standing for the MIDI port,
# ended with the test; PORT is the end the program opens, and the bytes it
# gets go to $WORK/wire.
start_instrument() {
  python3 "$SOURCE_DIR/tests/terminal/midi_instrument.py" "$WORK/port" "$WORK/wire" &
  INSTRUMENT=$!
  trap 'status=$?; kill $INSTRUMENT 2>/dev/null || true; cleanup $status' EXIT
  wait_until 10 test -s "$WORK/port" || fail "no instrument"
  PORT=$(cat "$WORK/port")
}
