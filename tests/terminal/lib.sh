# Shared helpers of the real-terminal tests: the program in a tmux session of
# its own, keys sent as a user types them, the screen read back as text.
# Each test script is called as: test_x.sh <program> <source dir> <build dir>
set -euo pipefail

PROGRAM=$1
SOURCE_DIR=$2
BUILD_DIR=$3
SOCKET="timbrale-test-$$-$RANDOM"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/timbrale-term-XXXXXX")

tmx() { tmux -L "$SOCKET" -f /dev/null "$@"; }

cleanup() {
  tmx kill-server 2>/dev/null || true
  chmod -R u+w "$WORK" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  screen_text >&2 || true
  echo "----------------" >&2
  exit 1
}

# start_shell <columns> <rows> <directory> [TERM]: a plain shell in a new
# session of that size, with the prompt "$ ".
start_shell() {
  local term=${4:-xterm-256color}
  tmx new-session -d -s t -x "$1" -y "$2" -c "$3" \
    "env -i HOME=$WORK PATH=$PATH TERM=$term LANG=${LANG_FOR_TEST:-C.UTF-8} PS1='$ ' bash --norc --noprofile -i"
  tmx set-option -t t status off >/dev/null
  wait_for '^\$ ' 10
}

# type_line <text>: types a line into the pane and presses Enter.
type_line() { tmx send-keys -t t -l "$1"; tmx send-keys -t t Enter; }
# keys <tmux key names...>: sends keys by their tmux names (Enter, Up, F1, ...).
keys() { tmx send-keys -t t "$@"; }
# text <string>: types a string literally.
text() { tmx send-keys -t t -l "$1"; }

screen_text() { tmx capture-pane -p -t t; }

# wait_for <extended regex> [seconds]: waits until the screen shows a match.
wait_for() {
  local pattern=$1 timeout=${2:-10} waited=0
  while ! screen_text | grep -Eq -- "$pattern"; do
    sleep 0.1
    waited=$((waited + 1))
    if [ "$waited" -ge $((timeout * 10)) ]; then
      fail "timed out waiting for /$pattern/"
    fi
  done
}

# expect_row <row (1-based)> <extended regex>: the row of the screen matches.
expect_row() {
  local line
  line=$(screen_text | sed -n "${1}p")
  echo "$line" | grep -Eq -- "$2" || fail "row $1 is '$line', expected /$2/"
}

# run_program [directory]: starts the program from the shell, with its exit
# status printed after it ends as "EXIT=<status>".
run_program() { type_line "$PROGRAM; echo EXIT=\$?"; }

# program_pid: the process id of the running program.
program_pid() { pgrep -n -f "^$PROGRAM\$" || pgrep -n -x timbrale; }
