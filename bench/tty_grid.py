#!/usr/bin/env python3
"""A key's answer at evolve --screen beside the main menu's, on an 80x25
pseudo-terminal (xterm-256color, UTF-8), as tty_bench.py measures it: the
time from the key to the last byte of the answer, and its bytes.

Usage: tty_grid.py PROGRAM DEMO_DIR [RUNS]

Each run starts the full-screen program and moves its highlight (Down),
then starts `evolve --screen --offline` on the demo bank and moves the
cursor (Right) and marks a rank (1), in turn, the order alternating.
Prints the medians.
"""
import os
import shutil
import statistics
import sys
import tempfile

from tty_bench import DOWN, Session

RIGHT = b"\x1bOC"


def menu(program, cwd):
    s = Session([program], cwd)
    s.answer(s.start)
    move = s.key(DOWN)
    s.end(b"4\r")
    return {"menu: highlight move (Down)": move}


def grid(program, cwd):
    out = os.path.join(cwd, "out.syx")
    s = Session([program, "evolve", "--model", "3", "--seed", "11", "--offline", "--screen",
                 "tempfile.syx", out], cwd)
    s.answer(s.start)
    move = s.key(RIGHT)
    mark = s.key(b"1")
    s.end(b"q")
    return {"grid: cursor move (Right)": move, "grid: rank mark (1)": mark}


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    program, demo = (os.path.abspath(a) for a in sys.argv[1:3])
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 30
    results = {}
    with tempfile.TemporaryDirectory(prefix="timbrale-bench-") as cwd:
        shutil.copy(os.path.join(demo, "tempfile.syx"), cwd)
        for i in range(runs):
            order = [menu, grid] if i % 2 == 0 else [grid, menu]
            for run in order:
                for label, figure in run(program, cwd).items():
                    results.setdefault(label, []).append(figure)
    print(f"{runs} interleaved runs, medians; 80x25 pty, TERM=xterm-256color, LANG=C.UTF-8")
    print(f"{'key':30} {'ms':>8} {'bytes':>8}")
    for label, figures in results.items():
        ms = statistics.median(f[0] for f in figures)
        count = statistics.median(f[1] for f in figures)
        print(f"{label:30} {ms:8.2f} {count:8.0f}")


if __name__ == "__main__":
    main()
