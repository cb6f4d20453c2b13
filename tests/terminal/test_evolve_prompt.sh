#!/usr/bin/env bash
# timbrale evolve at its prompt in a real terminal: line editing and history
# (libedit), a bad command that is told and leaves the session at its
# prompt, quit with a kept program unsaved that asks once, Ctrl+C at the
# prompt as quit; on a pseudo-terminal standing for the port, Ctrl+C during a
# send stops only that send (the dump ended with 0xF7), quit then says the
# instrument may hold a cut message, and `send` sends it again; a log
# that can no longer be written is said and the session goes on; a line
# typed during a send is not echoed into its lines but comes as the next
# prompt's input.
source "$(dirname "$0")/lib.sh"

demo_bank_in bank.syx
PROMPT='^evolve>'

start_shell 120 30 "$RUN"
run_program "" "evolve --model 3 --seed 11 --offline bank.syx out.syx"
wait_for 'generation 1 from the model 3, spread [0-9]+: 84-87 near model 3, all genes drawn; 88-91 near model 3,'
wait_for "$PROMPT"

# A bad command is told, the session goes on.
type_line "fly 3"
wait_for "timbrale: unknown command 'fly' \('help' lists the commands\)"
wait_for "$PROMPT\$"
program_running || fail "a bad command ended the session"

# Line editing: a typo fixed with Backspace; history: Up brings the line back.
text "pick 8x"
keys BSpace
text "6"
keys Enter
wait_for "generation 2 from generation 1's 86, spread [0-9]+: 84 the best so far \\(86 of generation 1\\)"
# History needs libedit (package libedit2); without it the prompt is plain.
if ! screen_matches 'no line editing'; then
  keys Up
  wait_for "${PROMPT} pick 86\$"
  keys C-u
fi
type_line "list"
wait_for '^88 Dark Pa 88  a likely sound$'
type_line "keep 90 20 Warm Pad"
wait_for "^kept 90 as program 20 'Warm Pad'"

# quit with a kept program unsaved asks once; a second quit ends.
type_line "quit"
wait_for "Not saved: program 20 kept; 'save' writes bank.syx with it to out.syx\."
wait_for "Type quit again to end without saving\."
program_running || fail "the first quit ended the session"
type_line "quit"
[ "$(exit_status)" = 0 ] || fail "quit did not end with status 0"
[ ! -e "$RUN/out.syx" ] || fail "quit wrote out.syx"

# Ctrl+C at the prompt is quit: asked once, then it ends; after a save
# there is nothing to ask. Without --seed the seed drawn is said.
type_line "clear"
run_program "" "evolve --model 3 --offline bank.syx out.syx"
wait_for "^--seed [0-9]+ and the same command lines repeat this session\."
wait_for "$PROMPT"
type_line "keep 90 20"
keys C-c
wait_for "Type quit again to end without saving\."
type_line "save"
wait_for 'saved out.syx with program 20 kept'
type_line "save"
wait_for "timbrale: out.syx: written by an earlier save; 'save FILE' writes another file"
keys C-c
[ "$(exit_status)" = 0 ] || fail "Ctrl+C after the save did not end with status 0"

# Ctrl+D at the prompt is quit too: asked once, then it ends.
type_line "clear"
run_program "" "evolve --model 3 --seed 11 --offline bank.syx out3.syx"
wait_for "$PROMPT"
type_line "keep 90 20"
keys C-d
wait_for "Type quit again to end without saving\."
program_running || fail "the first Ctrl+D ended the session"
keys C-d
[ "$(exit_status)" = 0 ] || fail "the second Ctrl+D did not end with status 0"
cmp -s <(head -c 6 "$RUN/bank.syx") <(head -c 6 "$RUN/out.syx") || fail "out.syx lacks the bank's header"

# A log that can no longer be written (past a file-size limit of 16 KB, as
# on a full disk) is said at once; the session goes on at its prompt and
# saves. Each line is a strength with 3000 leading zeros, recorded as typed.
type_line "clear"
type_line "(ulimit -f 16; $PROGRAM evolve --model 3 --seed 11 --offline --log s.log bank.syx out4.syx); echo EXIT=\$?"
wait_for "$PROMPT"
zeros=$(printf '0%.0s' $(seq 3000))
for w in 21 22 23 24 25 26; do
  type_line "strength $zeros$w"
  wait_for "^strength $w: the draws reach [0-9.]+ as far as at first, from the next generation on"
done
wait_for "timbrale: the log s.log can no longer be written: File too large"
program_running || fail "the lost log ended the session at its prompt"
type_line "pick 86"
wait_for "generation 2 from generation 1's 86"
type_line "save"
wait_for "saved out4.syx: no program kept, every one as in bank.syx"
type_line "quit"
status=$(exit_status)
[ "$status" = 1 ] || fail "the session that lost its log ended with status $status"
[ -s "$RUN/out4.syx" ] || fail "out4.syx was not written"

# Ctrl+C during a send: that send stops, the session stays at its prompt,
# play says that the instrument may not hold the generation, send sends it whole.
start_instrument
type_line "clear"
run_program "" "evolve --model 3 --seed 11 --port $PORT bank.syx out2.syx"
wait_for 'of 14179 bytes \['
keys C-c
wait_for "timbrale: $PORT: stopped after [0-9]+ of 14179 bytes"
wait_for "generation 1 from the model 3"
wait_for "$PROMPT"
program_running || fail "Ctrl+C during the send ended the session"
type_line "quit"
wait_for "A send was cut short: the instrument may hold a cut message"
program_running || fail "the first quit after a cut send ended the session"
type_line "play 86"
wait_for "The instrument may not hold generation 1: 'send' sends it\."
type_line "send"
wait_for "sent generation 1: 14179 bytes to $PORT in [0-9.]+ seconds" 15
type_line "quit"
wait_for "The instrument holds candidates in programs 84 to 99: 'restore'"
type_line "quit"
[ "$(exit_status)" = 0 ] || fail "the session did not end with status 0"
# On the wire: the stopped dump ended by 0xF7, all notes off and a program
# change 86 on channel 1, then one whole dump.
python3 - "$WORK/wire" <<'PY' || fail "the bytes on the wire are not as sent"
import sys
wire = open(sys.argv[1], "rb").read()
whole = wire[-14179:]
assert whole[0] == 0xF0 and whole[-1] == 0xF7, "the last dump is not whole"
rest = wire[:-14179]
assert rest[-5:] == bytes([0xB0, 123, 0, 0xC0, 86]), rest[-6:].hex()
stopped = rest[:-5]
assert stopped[0] == 0xF0 and stopped[-1] == 0xF7 and len(stopped) < 14179, len(stopped)
assert 0xF7 not in stopped[:-1], "an 0xF7 inside the stopped dump"
PY
# A line typed while a send is under way is not echoed into its lines: the
# terminal's echo is held, and the line comes as the next prompt's input.
# Then the terminal echoes again: what is typed at the prompt is seen.
type_line "clear"
run_program "" "evolve --model 3 --seed 11 --port $PORT bank.syx out5.syx"
wait_for 'of 14179 bytes \['
type_line "pick 86"
wait_for "^evolve> pick 86\$" 15
wait_for "generation 2 from generation 1's 86" 15
[ "$(screen_text | grep -c 'pick 86')" = 1 ] ||
  fail "the line typed during the send was echoed into its lines: $(screen_text)"
wait_for "$PROMPT"
text "quit"
wait_for "^evolve> quit\$"
keys Enter
wait_for "The instrument holds candidates in programs 84 to 99: 'restore'"
type_line "quit"
[ "$(exit_status)" = 0 ] || fail "the session did not end with status 0"
type_line "clear"
type_line "stty -a | grep -q ' echo ' && echo ECHOES"
wait_for '^ECHOES$'

echo "PASS"
