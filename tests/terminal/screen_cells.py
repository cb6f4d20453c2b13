#!/usr/bin/env python3
"""Reads a tmux capture with attributes (capture-pane -p -e) from standard
input and prints the screen cell by cell, one row a line, cells apart by tabs, each cell as
character/foreground/background/other attributes. A blank has no
foreground ("-"): it does not show. A capture sends a colour only where it
changes, across rows too, so the state runs on from row to row. Blanks at
the end of a row are left out: a capture has no colours for cells cleared
to the end of the line.
"""
import re
import sys

SGR = re.compile("(\x1b\\[[0-9;]*m)")


class Rendition:
    def __init__(self):
        self.fg, self.bg, self.other = "39", "49", set()

    def apply(self, sequence):
        codes = sequence[2:-1].split(";") if sequence[2:-1] else ["0"]
        i = 0
        while i < len(codes):
            code = codes[i]
            if code in ("38", "48") and i + 2 < len(codes) and codes[i + 1] == "5":
                if code == "38":
                    self.fg = "38;5;" + codes[i + 2]
                else:
                    self.bg = "48;5;" + codes[i + 2]
                i += 2
            elif code == "0":
                self.__init__()
            elif re.fullmatch("3[0-9]|9[0-7]", code):
                self.fg = code
            elif re.fullmatch("4[0-9]|10[0-7]", code):
                self.bg = code
            else:
                self.other.add(code)
            i += 1

    def cell(self, ch):
        return f"{ch}/{'-' if ch == ' ' else self.fg}/{self.bg}/{','.join(sorted(self.other))}"


def main():
    rendition = Rendition()
    for line in sys.stdin.read().split("\n")[:25]:
        cells = []
        for part in SGR.split(line):
            if SGR.fullmatch(part):
                rendition.apply(part)
            else:
                cells += [rendition.cell(ch) for ch in part]
        while cells and cells[-1].startswith(" /"):
            cells.pop()
        print("\t".join(cells))


if __name__ == "__main__":
    main()
