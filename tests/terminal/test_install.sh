# An installed tree: the program, its menus and help files, the manual page
# and the demo bank, under a prefix of the user's choice. The program, moved
# elsewhere with its tree and started from an unrelated directory, still
# finds its menus.
source "$(dirname "$0")/lib.sh"

cmake --install "$BUILD_DIR" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 || {
  cat "$WORK/install.log" >&2
  fail "cmake --install failed"
}
for file in bin/timbrale share/timbrale/TIMBRALE.h share/man/man1/timbrale.1 \
            share/doc/timbrale/examples/tempfile.syx; do
  [ -f "$WORK/prefix/$file" ] || fail "not installed: $file"
done
[ -x "$WORK/prefix/bin/timbrale" ] || fail "bin/timbrale is not executable"
for file in "$SOURCE_DIR"/data/*.hlp; do
  [ -e "$file" ] || continue
  [ -f "$WORK/prefix/share/timbrale/$(basename "$file")" ] || fail "help file not installed: $(basename "$file")"
done
[ "$(stat -c %s "$WORK/prefix/share/doc/timbrale/examples/tempfile.syx")" -eq 14179 ] ||
  fail "the installed demo bank is not 14179 bytes"

warnings=$(groff -man -ww -z "$WORK/prefix/share/man/man1/timbrale.1" 2>&1)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"

# Nothing may point back at the place of installation.
mv "$WORK/prefix" "$WORK/moved"
mkdir "$WORK/elsewhere"

title=$(tr -d '\r' <"$WORK/moved/share/timbrale/TIMBRALE.h" | awk '
  substr($0, 1, 1) == "0" {
    n = substr($0, 14, 1) + 0
    if (substr($0, 15, n) == "tmbrmain") { t = substr($0, 15 + n, 2) + 0; print substr($0, 17 + n, t); exit }
  }')
[ -n "$title" ] || fail "the installed menu-definition file has no titled main menu"

PROGRAM=$WORK/moved/bin/timbrale
start_shell 80 25 "$WORK/elsewhere"
run_program
wait_for "$(printf '%s' "$title" | sed 's/[][\.*^$(){}+?|/]/\\&/g')" 10
screen_text | grep -q 'Menu File Not Found' && fail "the installed program did not find its menus"
keys 4 Enter
wait_for 'EXIT=0'
echo "PASS"
