#!/usr/bin/env python3
"""A pseudo-terminal pair standing for an instrument's MIDI interface: the
far end, in raw mode, is the port the program opens (its name is written to
NAME_FILE); every byte that reaches the near end is appended to BYTES_FILE.
Runs until it is ended by a signal.

Usage: midi_instrument.py NAME_FILE BYTES_FILE
"""
import os
import pty
import select
import signal
import sys
import tty

near, far = pty.openpty()
tty.setraw(far)
with open(sys.argv[2], "wb"):
    pass
with open(sys.argv[1] + ".new", "w") as f:
    f.write(os.ttyname(far))
os.rename(sys.argv[1] + ".new", sys.argv[1])
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
while True:
    ready, _, _ = select.select([near], [], [], 1.0)
    if ready:
        data = os.read(near, 65536)
        with open(sys.argv[2], "ab") as f:
            f.write(data)
