# The commands from an installed tree and from the build tree: started from
# an unrelated directory, with no terminal and no data files at hand, they
# list, generate and diff the installed demo bank.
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
  grep -qx 'generated programs 10 to 19 from model 3 with seed 4242 (--model 3 --start 10 --end 19 --seed 4242)' a.txt ||
    fail "$program: generate printed: $(cat a.txt)"
  cmp -s a.syx b.syx || fail "$program: one seed gave two files"

  local status=0
  run diff "$BANK" a.syx >diff.txt || status=$?
  [ "$status" -eq 1 ] || fail "$program: diff ended with $status"
  [ "$(cut -c1-2 diff.txt | tr -d ' ' | tr '\n' ' ')" = "10 11 12 13 14 15 16 17 18 19 " ] ||
    fail "$program: diff named: $(cat diff.txt)"

  run --version | grep -q '^timbrale [0-9]' || fail "$program: no version"
  cd "$WORK"
}

mkdir "$WORK/elsewhere"
cd "$WORK/elsewhere"
check "$WORK/moved/bin/timbrale"
check "$BUILD_PROGRAM"
echo "PASS"
