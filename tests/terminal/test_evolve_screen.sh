#!/usr/bin/env bash
# timbrale evolve --screen in a real terminal, on a pseudo-terminal standing
# for the port: refused without a terminal or with one that cannot show it;
# a session of three generations (each sent whole, its progress on the
# screen), a play, a keep, a save and a quit that asks first, whose log
# replayed at the prompt (offline) gives the same OUT byte for byte; SIGTERM
# during a send and Ctrl+C during a held note give the terminal and the port
# back (the dump ended with 0xF7, the note ended), say what is not saved,
# and end as the signal does.
source "$(dirname "$0")/lib.sh"

demo_bank_in bank.syx
start_instrument
wire_bytes() { stat -c %s "$WORK/wire"; }

# grid NAME ARGS...: a script that starts the program in $RUN as
# `timbrale evolve ARGS...`, for start_under_sh.
grid() {
  local name=$1
  shift
  printf '#!/bin/sh\ncd %q && exec %q evolve' "$RUN" "$PROGRAM" >"$WORK/$name"
  printf ' %q' "$@" >>"$WORK/$name"
  printf '\n' >>"$WORK/$name"
  chmod +x "$WORK/$name"
}

start_shell 80 25 "$RUN"

# Without a terminal, or on one that cannot show the screen: a usage error,
# before any file is made.
run_program "" "evolve --model 3 --offline --screen --log a.log bank.syx a.syx </dev/null"
wait_for '^timbrale: --screen: standard input and output must be a terminal$'
[ "$(exit_status)" = 2 ] || fail "--screen without a terminal did not end with status 2"
type_line "clear"
run_program "TERM=dumb" "evolve --model 3 --offline --screen --log a.log bank.syx a.syx"
wait_for '^timbrale: --screen: terminal type "dumb" '
[ "$(exit_status)" = 2 ] || fail "--screen on a dumb terminal did not end with status 2"
[ ! -e "$RUN/a.log" ] && [ ! -e "$RUN/a.syx" ] || fail "a refused --screen left a file"

# Three generations, a play, a keep, a save and a quit.
type_line "clear"
grid session --model 3 --seed 11 --port "$PORT" --screen --log s.log bank.syx out.syx
start_under_sh "$WORK/session"
wait_for '^ Generation 1   spread [0-9]+   reach 1   model 3 Dark Pad   port '
wait_for '^ generation 1 from the model 3, spread ' 20
keys Right Right
text 1
text n
wait_for 'of 14179 bytes \[#*\.*\]'  # the send's progress, on the screen
wait_for "^ generation 2 from generation 1's 86, spread " 20
text 1
keys Down
text 2
text n
wait_for "^ generation 3 from generation 2's 86, 90, spread " 20
expect_row 21 '^ Generation 3 '
keys Left Left Up
before_play=$(wire_bytes)
keys Space
wait_for '^ playing 84: the best so far \(86 of generation 2\)'
wait_until 10 test "$(wire_bytes)" -gt "$before_play" || fail "the play sent nothing"
text k
wait_for '^ Keep 84 at program:'
text 20
keys Enter
wait_for '^ Its name \(none: the model.s\):'
text "Grid Pad"
keys Enter
wait_for "^ kept 84 as program 20 'Grid Pad'"
expect_row 22 "^ Kept: 20 'Grid Pad', not saved"
text s
wait_for '^ saved out.syx with program 20 kept'
expect_row 22 "^ Kept: 20 'Grid Pad', saved"
text q
wait_for "^ The instrument holds candidates in programs 84 to 99: 'restore' gives it"
wait_for '^ q ends now  any other key goes back to the grid'
program_running || fail "the first q ended the session"
text q
wait_for '^EXIT=[0-9]+ *$'
[ "$(screen_text | grep -Eo '^EXIT=[0-9]+' | tail -n 1)" = EXIT=0 ] || fail "the session did not end with status 0"
expect_terminal_restored
screen_matches "^The instrument holds candidates in programs 84 to 99" || fail "what is left behind was not said"

# The log: the prompt's command lines, its first line the command without
# --screen and --log.
log=$RUN/s.log
head -n 1 "$log" | grep -Eq '^# timbrale evolve --model 3 --seed 11 --port [^ ]+ bank.syx out.syx$' ||
  fail "the log's first line is '$(head -n 1 "$log")'"
[ "$(tail -n +2 "$log")" = "$(printf '%s\n' 'pick 86' 'pick 86 90' 'play 84' 'keep 84 20 Grid Pad' save quit)" ] ||
  fail "the log holds: $(cat "$log")"
# Replayed at the prompt, offline, as its first line says, into another OUT.
replay=$(head -n 1 "$log" | sed -e 's/^# //' -e 's/--port [^ ]*/--offline/' -e 's/out\.syx$/again.syx/')
(cd "$RUN" && eval "$PROGRAM ${replay#timbrale }" <"$log" >/dev/null 2>&1) || fail "the replay failed"
cmp -s "$RUN/out.syx" "$RUN/again.syx" || fail "the replayed OUT differs"

# On the wire: three whole dumps, then all notes off and a program change 84.
python3 - "$WORK/wire" <<'PY' || fail "the bytes on the wire are not as sent"
import sys
wire = open(sys.argv[1], "rb").read()
dumps = wire[:3 * 14179]
for n in range(3):
    dump = dumps[n * 14179:(n + 1) * 14179]
    assert dump[0] == 0xF0 and dump[-1] == 0xF7 and 0xF7 not in dump[:-1], n
assert wire[3 * 14179:] == bytes([0xB0, 123, 0, 0xC0, 84]), wire[3 * 14179:].hex()
PY

# SIGTERM during a send: the dump is ended with 0xF7, the terminal given
# back, what is kept and unsaved said; nothing is written.
type_line "clear"
: >"$WORK/wire"
grid term --model 3 --seed 11 --port "$PORT" --screen --log t.log bank.syx out2.syx
start_under_sh "$WORK/term"
wait_for '^ generation 1 from the model 3, spread ' 20
text k
text 20
keys Enter Enter
wait_for "^ kept 84 as program 20 'Dark Pad'"
text 1
text n
wait_for 'of 14179 bytes \[#*\.*\]'
kill -TERM "$(program_pid)"
wait_for '^EXIT=[0-9]+ *$'
[ "$(screen_text | grep -Eo '^EXIT=[0-9]+' | tail -n 1)" = EXIT=143 ] || fail "SIGTERM did not end with its status"
expect_terminal_restored
screen_matches "^Not saved: program 20 kept; 'save' writes bank.syx with it to out2.syx\.$" ||
  fail "what is kept and unsaved was not said"
screen_matches "^A send was cut short: the instrument may hold a cut message" || fail "the cut send was not said"
[ ! -e "$RUN/out2.syx" ] || fail "SIGTERM saved OUT"
[ "$(tail -n +2 "$RUN/t.log")" = "$(printf '%s\n' 'keep 84 20' 'pick 84')" ] || fail "t.log holds: $(cat "$RUN/t.log")"
python3 - "$WORK/wire" <<'PY' || fail "the cut dump was not ended"
import sys
wire = open(sys.argv[1], "rb").read()
assert wire[0] == 0xF0 and wire[14178] == 0xF7, "the first dump is not whole"
cut = wire[14179:]
assert cut[0] == 0xF0 and cut[-1] == 0xF7 and len(cut) < 14179, len(cut)
assert 0xF7 not in cut[:-1], "an 0xF7 inside the cut dump"
PY

# Ctrl+C while a note is held: the note is ended at once.
type_line "clear"
: >"$WORK/wire"
grid held --model 3 --seed 11 --port "$PORT" --note 60 --length 60000 --screen bank.syx out3.syx
# sh keeps a handler of its own for SIGINT (not ignored: the program would
# inherit that), so that it lives on to print the status.
start_under_sh "$WORK/held" "trap : INT;"
wait_for '^ generation 1 from the model 3, spread ' 20
keys Space
wait_for '^ playing 84: '
wait_until 10 test "$(wire_bytes)" -ge $((14179 + 8)) || fail "the note was not played"
keys C-c
wait_for '^EXIT=[0-9]+ *$' 10
[ "$(screen_text | grep -Eo '^EXIT=[0-9]+' | tail -n 1)" = EXIT=130 ] || fail "Ctrl+C did not end as SIGINT"
expect_terminal_restored
screen_matches "^The instrument holds candidates in programs 84 to 99" || fail "what is left behind was not said"
python3 - "$WORK/wire" <<'PY' || fail "the held note was not ended"
import sys
wire = open(sys.argv[1], "rb").read()
assert wire[14179:] == bytes([0xB0, 123, 0, 0x80, 60, 0x40, 0xC0, 84, 0x90, 60, 100, 0x80, 60, 0x40]), wire[14179:].hex()
PY
echo "PASS"
