# The commands from an installed tree and from the build tree: started from
# an unrelated directory, with no terminal and no data files at hand, they
# list, generate, cross, show and diff the installed demo bank, through a pipe
# too, and evolve it from a script.
# Called as: test_installed.sh <build-tree program> <build dir>
set -euo pipefail

BUILD_PROGRAM=$1
BUILD_DIR=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/timbrale-cli-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$BUILD_DIR" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 || {
  cat "$WORK/install.log" >&2
  fail "cmake --install failed"
}
mv "$WORK/prefix" "$WORK/moved"  # nothing may point back at the place of installation
BANK=$WORK/moved/share/doc/timbrale/examples/tempfile.syx

# check <program>: the three commands in a directory of their own.
check() {
  local program=$1 dir
  dir=$(mktemp -d "$WORK/run-XXXXXX")
  cd "$dir"
  run() { env -u TERM -u TIMBRALE_DATADIR LC_ALL=C.UTF-8 "$program" "$@" </dev/null; }

  run list "$BANK" >list.txt || fail "$program: list failed"
  [ "$(wc -l <list.txt)" -eq 100 ] || fail "$program: list printed $(wc -l <list.txt) lines"
  grep -q '^99  ' list.txt || fail "$program: no program 99 in the list"

  run generate --model 3 --start 10 --end 19 --seed 4242 "$BANK" a.syx >a.txt || fail "$program: generate failed"
  run generate --model 3 --start 10 --end 19 --seed 4242 "$BANK" b.syx >/dev/null || fail "$program: generate failed"
  [ "$(cat a.txt)" = 'generated programs 10 to 19 from model 3 with seed 4242
  (--model 3 --start 10 --end 19 --seed 4242)' ] || fail "$program: generate printed: $(cat a.txt)"
  cmp -s a.syx b.syx || fail "$program: one seed gave two files"

  local status=0
  run diff "$BANK" a.syx >diff.txt || status=$?
  [ "$status" -eq 1 ] || fail "$program: diff ended with $status"
  [ "$(grep -v '^   ' diff.txt | cut -c1-2 | tr -d ' ' | tr '\n' ' ')" = "10 11 12 13 14 15 16 17 18 19 " ] ||
    fail "$program: diff named: $(cat diff.txt)"

  # The steered variations and a pipe.
  run generate --model 3 --start 90 --end 99 --strength 8 --keep effects --names numbered --seed 7 "$BANK" \
    pad.syx >/dev/null || fail "$program: steered generate failed"
  run cross --model 3 --mate 5 --start 80 --end 84 --seed 7 pad.syx cross.syx >/dev/null ||
    fail "$program: cross failed"
  run show cross.syx 80 | grep -q '^80 tone16   114=' || fail "$program: show did not show tone16"
  # The effects' lines, with those they are carried on to.
  effects() { run show pad.syx "$1" | grep -Ev '^.. (name|tone|bytes)' | cut -c4-; }
  [ "$(effects 3)" = "$(effects 95)" ] ||
    fail "$program: the kept effects differ from the model's"
  status=0
  run diff --values pad.syx cross.syx >values.txt || status=$?
  [ "$status" -eq 1 ] || fail "$program: diff --values ended with $status"
  grep -q '^80 name .* -> Dark Pad$' values.txt || fail "$program: diff --values printed $(cat values.txt)"
  env -u TERM LC_ALL=C.UTF-8 "$program" generate --model 3 --start 90 --end 99 --seed 7 - - <"$BANK" 2>/dev/null |
    env -u TERM LC_ALL=C.UTF-8 "$program" list - | grep -q '^99  ' || fail "$program: the pipe failed"

  # An evolving session from a script, offline, and its replay from the log.
  printf 'pick 86\npick 84 90\nkeep 90 20 Found\nsave\n' |
    env -u TERM LC_ALL=C.UTF-8 "$program" evolve --model 3 --offline --log ev.log "$BANK" ev.syx >ev.txt ||
    fail "$program: evolve failed"
  grep -q '^saved ev.syx with program 20 kept$' ev.txt || fail "$program: evolve printed $(cat ev.txt)"
  read -ra again <<<"$(head -n 1 ev.log | sed 's/^# timbrale //; s/ ev\.syx$/ ev2.syx/')"
  env -u TERM LC_ALL=C.UTF-8 "$program" "${again[@]}" <ev.log >/dev/null || fail "$program: the replay failed"
  cmp -s ev.syx ev2.syx || fail "$program: the replay made another bank"

  run --version | grep -q '^timbrale [0-9]' || fail "$program: no version"
  cd "$WORK"
}

mkdir "$WORK/elsewhere"
cd "$WORK/elsewhere"
check "$WORK/moved/bin/timbrale"
check "$BUILD_PROGRAM"
echo "PASS"
