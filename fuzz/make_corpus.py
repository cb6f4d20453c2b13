#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/:
the shipped menu and help files as they stand, and small hand-made cases."""
import glob
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
HELP_SEP = b"\n==help==\n"
KEYS_SEP = b"\n==keys==\n"

# Keys as fuzz_menu reads them: a byte below 0x80 is that key, a byte from
# 0x80 on an extended key with code byte - 0x80.
ENTER, ESC = b"\r", b"\x1b"
F1, UP, LEFT, RIGHT, DOWN = bytes([0x80 + 59]), bytes([0x80 + 72]), bytes([0x80 + 75]), bytes([0x80 + 77]), bytes([0x80 + 80])


def write(target, name, data):
    os.makedirs(os.path.join(HERE, "corpus", target), exist_ok=True)
    with open(os.path.join(HERE, "corpus", target, name), "wb") as f:
        f.write(data)


def shipped():
    menus = open(os.path.join(DATA, "TIMBRALE.h"), "rb").read()
    helps = {os.path.basename(p): open(p, "rb").read() for p in sorted(glob.glob(os.path.join(DATA, "*.hlp")))}
    return menus, helps


# ---------------------------------------------------------------- menus

EXAMPLE = b"""03744313344054demo09Demo Menu
10830141) Load a file
11030072) Quit
2152515Use F1 for help
500001001loadhelp
500000931general
03741793341043ask
61025040530
2112712Really quit?
1132703Yes
1134002No
9
"""

HELP = b"0520 A Help Title\nThe first line of help.\nThe second line.\n"

MENU_CASES = {
    # lines before the first header, a blank-line header, a letter header
    "leading_lines": b"1083010not shown\n2000000\n\nxyz\n03744313344014only05Title\n1050503One\n",
    # a header whose count takes the next header as an item line
    "count_too_large": b"03744313344054big005\n1050503One\n03744313344014next04Next\n1070703Two\n9\n",
    # an 85-character line, stored as two
    "long_line": b"03744313344014long04Long\n1050570" + b"x" * 78 + b"\n",
    # no header at all, ending with an end marker
    "no_header": b"1050503One\n9\n",
    "empty": b"",
    # twelve selectable items, a prompt line and a message line
    "twelve": b"03744313344144many04Many\n"
    + b"".join(b"1%02d0503I%02d\n" % (row + 2, row + 1) for row in range(12))
    + b"3200510Choose one\n4220510No such!!\n",
    # item count, lengths and positions out of range; a name longer than 8
    "out_of_range": b"03744313399999toolongname99" + b"T" * 40 + b"\n1999999" + b"y" * 60 + b"\n6000099\n",
    # a pop-up menu whose box is off the screen, with no selectable items
    "popup_offscreen": b"03741993341023pop\n62479999999\n2251003edge\n",
    # CR LF line ends and a Ctrl-Z before the end
    "crlf_ctrlz": b"03744313344024crlf04CRLF\r\n1050503One\r\n1070703Two\r\n\x1a1090903Three\n",
}


def menu_seeds():
    menus, helps = shipped()
    write("fuzz_menu", "shipped", menus)
    for name, text in helps.items():
        write("fuzz_menu", "shipped_" + name, menus + HELP_SEP + text)
    write("fuzz_menu", "example", EXAMPLE + HELP_SEP + HELP)
    write("fuzz_menu", "example_keys", EXAMPLE + HELP_SEP + HELP + KEYS_SEP + DOWN + F1 + b"x" + F1 + b"x1" + ENTER)
    write("fuzz_menu", "example_digits", EXAMPLE + KEYS_SEP + b"0" + ENTER + b"x03")
    write("fuzz_menu", "example_invalid", EXAMPLE + HELP_SEP + b"9999bad\n" + KEYS_SEP + ESC + b"x" + b"7" + F1 + b"x" + UP + LEFT + RIGHT + b"2")
    for name, text in MENU_CASES.items():
        write("fuzz_menu", name, text + HELP_SEP + HELP + KEYS_SEP + DOWN + F1 + b"x1" + b"2" + ENTER)


# ---------------------------------------------------------------- help files

HELP_CASES = {
    "plain": HELP,
    "title_only": b"0305Only a title\n",
    "full_box": b"0125Whole screen\n" + b"".join(b"line %d\n" % i for i in range(21)),
    "too_many_lines": b"1006Small\n" + b"".join(b"overflowing line %d\n" % i for i in range(20)),
    "long_lines": b"0410" + b"T" * 75 + b"\n" + b"x" * 90 + b"\n" + b"y" * 79 + b"\n",
    "off_screen": b"9999Nowhere\ntext\n",
    "short_first_line": b"05\n",
    "zero": b"0000\n\n",
    "crlf_ctrlz": b"0508CRLF title\r\nline one\r\n\x1aafter the end\n",
    "escapes": b"0508Esc\n\x1b[2J\x07\t\x08tab\n",
    "empty": b"",
}


def help_seeds():
    _, helps = shipped()
    for name, text in helps.items():
        write("fuzz_help", "shipped_" + name, text)
    for name, text in HELP_CASES.items():
        write("fuzz_help", name, text)


# ---------------------------------------------------------------- dump files

def pack(bank):
    """The 14179-byte image of a bank of 12400 bytes, behind a header of six
    bytes and followed by the end byte."""
    out = bytearray(b"\xf0\x7d\x00\x01\x02\x03")
    for start in range(0, 12400, 7):
        chunk = bank[start:start + 7]
        high = 0
        for k, v in enumerate(chunk):
            if v & 0x80:
                high |= 1 << k
        out.append(high)
        out.extend(v & 0x7F for v in chunk)
    out.append(0xF7)
    assert len(out) == 14179
    return out


def dump_seeds():
    rng = random.Random(1)
    bank = bytes(rng.randrange(256) for _ in range(12400))
    good = pack(bank)
    write("fuzz_dump", "valid", good)
    write("fuzz_dump", "valid_zeros", pack(bytes(12400)))
    header8 = bytearray(good)
    header8[0:6] = b"\xf0\xff\x80\x81\xfe\x90"
    write("fuzz_dump", "header_bit7", header8)
    short_bits = bytearray(good)
    short_bits[14174] |= 0x78
    write("fuzz_dump", "short_group_bits", short_bits)
    eight = bytearray(good)
    eight[100] |= 0x80
    eight[14178] = 0xF0
    write("fuzz_dump", "eight_bit_at_100", eight)
    last = bytearray(good)
    last[14177] |= 0x80
    write("fuzz_dump", "eight_bit_last", last)
    sentinel = bytearray(good)
    sentinel[14178] = 0xF0
    write("fuzz_dump", "no_sentinel", sentinel)
    write("fuzz_dump", "short_by_one", good[:-1])
    write("fuzz_dump", "long_by_one", good + b"\xf7")
    write("fuzz_dump", "buffer_size", good + bytes(14336 - 14179))
    write("fuzz_dump", "past_buffer", good + bytes(14400 - 14179))
    write("fuzz_dump", "empty", b"")
    write("fuzz_dump", "tiny", b"\xf0\xf7")


def midi_seeds():
    rng = random.Random(2)
    good = pack(bytes(rng.randrange(256) for _ in range(12400)))
    write("fuzz_midi", "dump", good)
    # Other bytes before it, clock and active sensing between its bytes.
    busy = bytearray(b"\x90\x3c\x40\xfe\x80\x3c\x00\xf7")
    for i, byte in enumerate(good):
        busy.append(byte)
        if i % 97 == 0:
            busy.append(0xF8 if i % 2 else 0xFE)
    write("fuzz_midi", "busy_cable", busy)
    write("fuzz_midi", "cut_short", good[:5000])
    write("fuzz_midi", "no_end", b"\xf0" + bytes(14400))
    write("fuzz_midi", "note_inside", good[:700] + b"\x90" + good[701:])
    write("fuzz_midi", "tiny", b"\xfe\xf0\xf8\xf7")


# ---------------------------------------------------------------- key bytes

# The first byte: bit 0 a single-byte character set, bits 1 to 3 the number
# of added sequences (each a length byte, the bytes and a key byte).
KEY_CASES = {
    "cursor_keys": b"\x00\x1b[A\x1b[B\x1bOC\x1bOD\x1b[1;5D\x1b[5C",
    "function_keys": b"\x00\x1bOP\x1b[12~\x1b[21~\x1b[[A\x1b[[E",
    "editing_keys": b"\x00\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[H\x1b[F\x1b[Z\x1bOM",
    "typed_text": b"\x00tempfile.syx\r\x7f\x08\t\x01",
    "utf8": "\x00\u00e9\u00fc\u2591\u03b1\u20ac".encode() + b"\xc3\x28\xe2\x82",
    "latin1": b"\x01\xe9\xfc\xa0\x80",
    "lone_esc": b"\x00\x1b\x1bx\x1b\x01\x1b[",
    "long_sequence": b"\x00\x1b[" + b"1;" * 40 + b"A" + b"x",
    "added_sequences": b"\x04\x03\x1b[Q\xbb\x04\x1bO5P\xc8\x1b[Q\x1bO5P",
}


def key_seeds():
    for name, data in KEY_CASES.items():
        write("fuzz_keys", name, data)


# ---------------------------------------------------------------- console output

CONSOLE_CASES = {
    "save_screen": b"\x1b[13;44;0m\x1b[13;44;1m\x1b[17;12HEnter File -->            \x1b[17;27Hsavefile.syx",
    "reset_clear": b"\x1b[37;40;0m\x1b[2J",
    "blink_message": b"\x1b[33;41;5m\x1b[23;19H   Help Not Available For This Selection!!!  \x07\x07",
    "wrap_scroll": b"\x1b[25;75H" + b"0123456789" * 3 + b"\n\n\r\tx\x08y",
    "odd_sequences": b"\x1b[;H\x1b[99;999f\x1b[0;1;5;31;42m\x1b[K\x1b[?25l\x1bc\x1b[" + b"9" * 80 + b"m",
    "cut_sequence": b"text\x1b[1;3",
}


def console_seeds():
    for name, data in CONSOLE_CASES.items():
        write("fuzz_console", name, data)


# ---------------------------------------------------------------- a session

# Keys of the set-up screen (see fuzz/common.h: 0x80 and above are
# extended keys): items of "tmbrdoit" by number, numbers typed into them.
SESSION_CASES = {
    "range": b"1\r5\r2\r10\r3\r20\r4\r\r5\r",
    "whole_bank": b"2\r0\r3\r99\r4\r\r",
    "refused_numbers": b"1\r-5\r2\r100\r3\r9x\x08\r",
    "help_and_arrows": F1 + b"x" + DOWN + DOWN + F1 + b"x" + UP + LEFT + RIGHT + b"\r",
    "reversed_range": b"2\r50\r3\r10\r4\r\r",
    "nothing": b"",
}


def session_seeds():
    for name, data in SESSION_CASES.items():
        write("fuzz_session", name, data)


if __name__ == "__main__":
    menu_seeds()
    help_seeds()
    dump_seeds()
    key_seeds()
    console_seeds()
    session_seeds()
    midi_seeds()
