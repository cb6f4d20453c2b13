#!/usr/bin/env bash
# A save cut short by a signal leaves the directory exactly as it was, or
# with the complete file under its name; never a temporary or partial file.
# The test build timbrale_savetest holds the save still at a chosen step
# (see tests/terminal/save_pause.cpp): before the image is synced (the
# slowest step) or once the file has its name, while the directory is
# looked at; then the program is ended by the signal. Each case runs with
# the unnamed temporary file the file system offers here, and with the
# named one that is the fallback elsewhere; kill -9 only with the unnamed
# one, since nothing can remove a named file after it.
source "$(dirname "$0")/lib.sh"

PROGRAM=$BUILD_DIR/timbrale_savetest
[ -x "$PROGRAM" ] || fail "no save test build at $PROGRAM (build the target timbrale_savetest)"
PROGRAM_NAME=$(basename "$PROGRAM" | cut -c1-15)
DEMO=$BUILD_DIR/demo/tempfile.syx
[ -f "$DEMO" ] || fail "no demo bank at $DEMO"
DATA=$SOURCE_DIR/data
PAUSED=$WORK/paused
RUN=$WORK/run

# The directory's entries with their contents' checksums, hidden ones included.
listing() { (cd "$RUN" && find . -mindepth 1 -printf '%P\n' | sort | while read -r f; do echo "$f $(md5sum <"$f")"; done); }

# The file a save right after loading the demo bank writes: the demo bank,
# but for bits 3 to 6 of the short group's high-bit byte, which carry nothing.
EXPECTED=$WORK/expected.syx
python3 - "$DEMO" "$EXPECTED" <<'EOF'
import sys
image = bytearray(open(sys.argv[1], "rb").read())
image[14174] &= 0x07
open(sys.argv[2], "wb").write(image)
EOF

# temporary mode, pause step, signal, exit status
cases=(
  "unnamed sync  TERM 143"
  "unnamed sync  HUP  129"
  "unnamed sync  INT  130"
  "unnamed sync  KILL 137"
  "unnamed named TERM 143"
  "unnamed named HUP  129"
  "named   sync  TERM 143"
  "named   sync  HUP  129"
  "named   sync  INT  130"
  "named   named TERM 143"
  "named   named INT  130"
)
for entry in "${cases[@]}"; do
  read -r mode step signal expected <<<"$entry"
  echo "-- $mode temporary file, held at $step, ended by SIG$signal"
  rm -rf "$RUN" "$PAUSED"
  mkdir -p "$RUN"
  cp "$DEMO" "$RUN/tempfile.syx"
  printf 'not a dump\n' >"$RUN/notes.txt"
  before=$(listing)

  named_only=0
  [ "$mode" = named ] && named_only=1
  start_shell 80 25 "$RUN"
  # Under sh, which, unlike an interactive shell, goes on to print the exit
  # status after a program ended by SIGINT.
  type_line "sh -c 'TIMBRALE_DATADIR=$DATA TIMBRALE_TEST_NAMED_TEMPORARY=$named_only TIMBRALE_TEST_PAUSE=$PAUSED TIMBRALE_TEST_PAUSE_AT=$step $PROGRAM; echo EXIT=\$?'"
  wait_for_program
  text 1
  keys Enter
  wait_for 'Enter File --> *tempfile\.syx'
  keys Enter
  wait_for ' File Successfully Loaded  <Hit Any Key>'
  keys Space
  wait_for_gone 'File Successfully Loaded'
  text 3
  keys Enter
  wait_for 'Enter File --> *savefile\.syx'
  keys Enter
  wait_for_file "$PAUSED"

  # What the directory holds while the save is held.
  written=$(cat "$PAUSED")
  during=$(listing | cut -d' ' -f1)
  case $mode/$step in
    unnamed/sync) want=$(printf '%s\n' notes.txt tempfile.syx) ;;
    named/sync) want=$(printf '%s\n' notes.txt "$(basename "$written")" tempfile.syx | sort) ;;
    */named) want=$(printf '%s\n' notes.txt savefile.syx tempfile.syx) ;;
  esac
  [ "$during" = "$want" ] || fail "while held the directory holds: $(echo $during), expected: $(echo $want)"
  if [ "$mode" = unnamed ]; then
    [ "$written" = "(unnamed)" ] || fail "the save wrote the named file $written, not an unnamed one"
  else
    [[ $(basename "$written") == .savefile.syx.?????? ]] || fail "the save wrote $written, not a hidden named file"
  fi

  kill -s "$signal" "$(program_pid)"
  status=$(exit_status)
  [ "$status" = "$expected" ] || fail "exit status $status, expected $expected"

  after=$(listing)
  if [ "$step" = sync ]; then
    [ "$after" = "$before" ] || fail "the directory changed: $(echo $after)"
  else
    [ "$after" = "$(printf '%s\n' "$before" "savefile.syx $(md5sum <"$EXPECTED")" | sort)" ] ||
      fail "the directory does not hold the complete file and nothing else: $(echo $after)"
  fi
done

echo "PASS"
