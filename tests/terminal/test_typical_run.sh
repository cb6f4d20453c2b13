#!/usr/bin/env bash
# A typical run on a real 80x25 terminal with the shipped menus: load a dump
# file made here, choose model 3 and the range 10 to 12 on the set-up screen,
# generate, save under a new name and end. The saved file is checked byte by
# byte: header and end byte kept, programs outside the range unchanged, the
# new programs made from the model by the byte rules, every data byte 7-bit.
source "$(dirname "$0")/lib.sh"

DATA=$SOURCE_DIR/data
RUN=$WORK/run
mkdir -p "$RUN"

# The known bank (bank.bin, 100 x 124 bytes) and its dump file tempfile.syx.
python3 - "$RUN" <<'EOF'
import sys
run = sys.argv[1]
bank = bytearray()
for p in range(100):
    prog = bytearray(((p * 53 + b * 29 + 11) & 0xFF) for b in range(124))
    prog[0:10] = b"Prog %02d   " % p
    prog[11] = (p * 7) % 33
    prog[12] = (p * 5 + 1) % 33
    if p == 3:
        prog[11], prog[12] = 6, 27  # types a new program only gets from its model
    bank += prog
image = bytearray([0xF0, 0x7D, 0x30, 0x01, 0x4C, 0x00])
pos = 0
while pos < len(bank):
    data = bank[pos:pos + 7]
    high = 0
    for k, v in enumerate(data):
        if v & 0x80:
            high |= 1 << k
    image.append(high)
    image += bytes(v & 0x7F for v in data)
    pos += 7
image.append(0xF7)
assert len(image) == 14179
open(run + "/bank.bin", "wb").write(bank)
open(run + "/tempfile.syx", "wb").write(image)
EOF

# The title of a menu, and what gets past the box shown after a run, read
# from the shipped definitions.
menu_title() {
  tr -d '\r' <"$DATA/TIMBRALE.h" | awk -v want="$1" '
    substr($0, 1, 1) == "0" {
      n = substr($0, 14, 1) + 0
      if (substr($0, 15, n) == want) { t = substr($0, 15 + n, 2) + 0; print substr($0, 17 + n, t); exit }
    }'
}
run_box_key() {
  python3 - "$DATA/TIMBRALE.h" <<'EOF'
import sys
lines = open(sys.argv[1], encoding="latin-1").read().replace("\r", "").split("\n")
for i, h in enumerate(lines):
    if h[:1] == "0" and h[13:22] == "8tmbrvbox":
        items = lines[i + 1:i + 1 + int(h[11:13] or 0)]
        if any(l[:1] == "1" for l in items):
            print("Enter")
        elif items and items[0][:1] == "6":
            print("none")
        else:
            print("Space")
        break
EOF
}
MAIN_TITLE=$(menu_title tmbrmain)
[ -n "$MAIN_TITLE" ] || fail "the shipped definitions have no titled main menu"
MAIN_PATTERN=$(printf '%s' "$MAIN_TITLE" | sed 's/[][\.*^$(){}+?|/]/\\&/g')
BOX_KEY=$(run_box_key)
[ -n "$BOX_KEY" ] || fail "the shipped definitions have no tmbrvbox"

# cells <row> <column> <width>: characters of the screen, both counted from 1.
cells() {
  screen_text | python3 -c '
import sys
rows = sys.stdin.read().split("\n")
row, col, width = (int(a) for a in sys.argv[1:4])
line = rows[row - 1] if row <= len(rows) else ""
print(line.ljust(80)[col - 1:col - 1 + width])' "$1" "$2" "$3"
}
expect_cells() {
  local shown
  shown=$(cells "$1" "$2" "${#3}")
  [ "$shown" = "$3" ] || fail "row $1 from column $2 is '$shown', expected '$3'"
}
# number_entry <item> <digits>: one entry through "tmbrdoit".
number_entry() {
  text "$1"
  keys Enter
  wait_for 'ENTER # \(00 - 99\) -->'
  text "$2"
  keys Enter
  wait_for_gone 'ENTER # \(00 - 99\) -->'
}

start_shell 80 25 "$RUN"
run_program "TIMBRALE_DATADIR=$DATA"
wait_for_program
wait_for "$MAIN_PATTERN"

# Load the offered tempfile.syx.
text 1
keys Enter
wait_for 'Enter File --> *tempfile\.syx'
keys Enter
wait_for ' File Successfully Loaded  <Hit Any Key>'
expect_cells 19 12 ' File Successfully Loaded  <Hit Any Key>'
keys Space
wait_for "$MAIN_PATTERN"

# The set-up screen: model 3, start 10, end 12.
text 2
keys Enter
wait_for 'File = tempfile\.syx'
number_entry 1 3
wait_for 'MODEL =  3\) Prog 03'
number_entry 2 10
wait_for 'START = 10'
number_entry 3 12
wait_for 'END = 12'
expect_cells 24 2 'File = tempfile.syx'
expect_cells 24 24 ' MODEL =  3) Prog 03   '
expect_cells 24 50 ' START = 10'
expect_cells 24 69 ' END = 12'
expect_cells 1 4 ' 0)Prog 00   '
expect_cells 1 49 ' 3)Prog 03   '
expect_cells 3 4 '10)Prog 10   '
expect_cells 20 64 '99)Prog 99   '

# Generate, get past the box, and check that the list still shows the
# loaded names; then back to the main menu.
text 4
keys Enter
case $BOX_KEY in
  Enter) keys Enter ;;
  Space) keys Space ;;
esac
wait_for 'File = tempfile\.syx'
expect_cells 3 19 '11)Prog 11   '
text 5
keys Enter
wait_for "$MAIN_PATTERN"

# Save under newbank.syx instead of the offered savefile.syx.
text 3
keys Enter
wait_for 'Enter File --> *savefile\.syx'
for _ in $(seq 12); do keys DC; done
text newbank.syx
keys Enter
wait_for ' File Successfully Written  <Hit Any Key>'
keys Space
wait_for "$MAIN_PATTERN"

# Nothing unsaved: item 4 ends at once.
text 4
keys Enter
status=$(exit_status)
[ "$status" = 0 ] || fail "the exit status is $status"

[ -f "$RUN/newbank.syx" ] || fail "newbank.syx was not written"
ls -A "$RUN" | grep -v -x -e bank.bin -e tempfile.syx -e newbank.syx && fail "other files were left behind"

python3 - "$RUN" <<'EOF' || fail "the saved file is not what the run should give"
import sys
run = sys.argv[1]
loaded = open(run + "/tempfile.syx", "rb").read()
saved = open(run + "/newbank.syx", "rb").read()
bank = open(run + "/bank.bin", "rb").read()
errors = []
def check(ok, what):
    if not ok:
        errors.append(what)
check(len(saved) == 14179, "length %d" % len(saved))
check(saved[:6] == loaded[:6], "header")
check(saved[14178] == 0xF7, "end byte")
check(all(b < 0x80 for b in saved[6:14178]), "8-bit data")
data = bytearray()
pos = 6
while pos < 14178:
    n = 4 if pos == 14174 else 8
    group = saved[pos:pos + n]
    for k in range(1, n):
        data.append(group[k] | (0x80 if group[0] & (1 << (k - 1)) else 0))
    pos += n
check(len(data) == 12400, "data length")
model = bank[3 * 124:4 * 124]
for p in range(100):
    old = bank[p * 124:(p + 1) * 124]
    new = data[p * 124:(p + 1) * 124]
    if p < 10 or p > 12:
        check(new == old, "program %d changed" % p)
        continue
    for b in range(124):
        copied = b <= 10 or 13 <= b <= 19 or (b >= 36 and (b - 36) % 11 >= 2)
        below_100 = b >= 36 and (b - 36) % 11 < 2
        if copied:
            check(new[b] == model[b], "program %d byte %d is not the model's" % (p, b))
        elif below_100:
            check(new[b] < 100, "program %d byte %d is %d" % (p, b, new[b]))
        elif b in (11, 12):
            check(new[b] <= 32, "program %d effect type %d" % (p, new[b]))
            if new[b] in (6, 7, 8, 27):
                check(new[b] == model[b], "program %d byte %d: type %d not from the model" % (p, b, new[b]))
    check(new[0:10] == b"Prog 03   ", "program %d name" % p)
check(any(data[p * 124:(p + 1) * 124] != model for p in (10, 11, 12)), "nothing generated")
for e in errors[:20]:
    print("  " + e, file=sys.stderr)
sys.exit(1 if errors else 0)
EOF
echo "PASS"
