#!/usr/bin/env bash
# The lines of the commands that talk to the terminal keep within its width,
# broken between words, at 80 and at 60 columns: the refusal of a terminal
# as a dump, a send stopped within its message (on a pseudo-terminal
# standing for the port), and an evolving session's lines at its prompt,
# its help in two columns.
source "$(dirname "$0")/lib.sh"

demo_bank_in bank.syx

start_instrument

# The screen's lines joined by one blank: the words as said, wherever the
# lines were broken.
said() { screen_text | tr '\n' ' ' | tr -s ' '; }
says() { said | grep -Eq -- "$1"; }

# expect_within <columns>: no line of the screen reaches the last column
# (one that does was broken by the terminal, perhaps within a word).
expect_within() {
  local long
  long=$(screen_text | awk -v width="$1" 'length($0) >= width' | head -n 1)
  [ -z "$long" ] || fail "a line reaches column $1: '$long'"
}

# expect_said <extended regex>: the words are on the screen, whole.
expect_said() {
  wait_until 20 says "$1" || fail "not said with its words whole: /$1/"
}

# at_prompt <prompt>: the screen ends in the prompt, with nothing typed
# after it: what was asked has been said whole, and the shell or the
# session reads its next line (keys typed earlier would be echoed by the
# terminal, out of turn, among the lines checked).
at_prompt() { [ "$(screen_text | awk 'NF { last = $0 } END { print last }')" = "$1" ]; }
# screen_only <text>: the screen's lines that are not blank are the text.
screen_only() { [ "$(screen_text | awk 'NF')" = "$1" ]; }
expect_prompt() {
  wait_until 20 at_prompt "$1" || fail "the screen does not end in the prompt '$1'"
}

# A fresh screen, holding only the shell's prompt, with the command's line
# typed.
command_line() {
  type_line "clear"
  wait_until 10 screen_only '$' || fail "the screen was not cleared"
  type_line "$1"
}

for width in 80 60; do
  start_shell "$width" 50 "$RUN"
  type_line "T=$PROGRAM P=$PORT"

  # Standard input a terminal where a dump is read.
  command_line '$T list -; echo EXIT=$?'
  [ "$(exit_status)" = 2 ] || fail "list - on a terminal did not end with status 2"
  expect_said "timbrale: standard input: is a terminal: give the dump as a file, or from a file or a pipe Try 'timbrale list --help'\."
  expect_prompt '$'
  expect_within "$width"

  # A send stopped within its message (it ends as the signal ends it, and
  # the shell prints no status after it). SIGINT as Ctrl+C sends it, but
  # without the "^C" the terminal would add to the progress line.
  command_line '$T send --port $P --pace 500 bank.syx'
  wait_for ' of 14179 bytes'
  kill -INT "$(program_pid)"
  wait_for 'stopped after'
  wait_until 20 program_gone || fail "the stopped send did not end"
  expect_said "Sending bank\.syx to /dev/[^ ]+, 14179 bytes in about 29 seconds: the instrument must be ready to take a MIDI data dump of all programs\. Ctrl\+C stops\."
  expect_said "timbrale: /dev/[^ ]+: stopped after [0-9]+ of 14179 bytes; the message was ended there with 0xF7"
  expect_prompt '$'
  expect_within "$width"

  # An evolving session: its lines at the prompt, and its help.
  command_line '$T evolve --model 3 --seed 11 --offline bank.syx out.syx'
  expect_prompt 'evolve>'
  expect_said "generation 1 from the model 3, spread [0-9]+: 84-87 near model 3, all genes drawn; 88-91 near model 3, 1 gene in 2 drawn; 92-95 near model 3, 1 gene in 4 drawn; 96-99 near model 3, 1 gene in 8 drawn"
  type_line "keep 90 20 Warm Pad"
  expect_said "kept 90 as program 20 'Warm Pad', in place of 20 .+ of bank\.syx \(on the instrument with the next send\)"
  expect_prompt 'evolve>'
  expect_within "$width"
  type_line "help"
  expect_prompt 'evolve>'
  wait_for '^quit '
  expect_within "$width"
  expect_said "save \[FILE\] IN with the programs kept, to the new OUT \(or FILE\)"
  expect_said "quit the end; asks once when something is left behind"
  # Two columns: each description begins in one column, and a line it is
  # carried on to begins there too.
  # (One capture for both, of the help said whole.)
  help_screen=$(screen_text)
  column=$(grep -E '^quit ' <<<"$help_screen" | sed -E 's/^(quit +).*/\1/' | awk '{ print length($0) }')
  [ "$column" -gt 10 ] || fail "no column of descriptions"
  help_lines=$(sed -n '/^evolve> help/,/^quit /p' <<<"$help_screen" | tail -n +2)
  while IFS= read -r line; do
    case "$line" in
      " "*) [ "$(echo "$line" | sed -E 's/^( *).*/\1/' | awk '{ print length($0) }')" = "$column" ] ||
        fail "a carried-on line not under the descriptions' column $column: '$line'" ;;
      *) [ "${line:$((column - 1)):1}" = " " ] && [ "${line:$column:1}" != " " ] ||
        fail "a description not in column $column: '$line'" ;;
    esac
  done <<<"$help_lines"
  if [ "$width" = 60 ]; then
    echo "$help_lines" | grep -q '^ ' || fail "no description was carried on at 60 columns"
  fi
  type_line "quit"
  wait_for "Type quit again to end without saving\."
  expect_prompt 'evolve>'
  type_line "quit"
  wait_until 20 program_gone || fail "the session did not end"
done
echo "PASS"
