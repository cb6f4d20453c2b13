#!/usr/bin/env python3
"""The program and a bare ncursesw reference program on an 80x25
pseudo-terminal (xterm-256color, UTF-8), side by side.

Usage: tty_bench.py PROGRAM REFERENCE DEMO_DIR [RUNS]

Each run starts both programs in turn (interleaved, the order alternating)
and takes, for each: the first frame (time from the start to the last byte
of the screen, and its bytes), one highlight move (Down: time from the key
to the last byte of the answer, and its bytes), the set-up screen after
loading the demo bank (the reference: its list screen), the peak RSS of
that session (VmHWM, read before the last key); then, in a short session of
its own (start, one highlight move, end), the CPU time, user and system. A program has answered when it
sleeps waiting for a key and the terminal holds nothing more from it.
Prints the medians and the ratios to the reference.
"""
import fcntl
import os
import platform
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

DOWN = b"\x1bOB"
UP = b"\x1bOA"
# System calls a program waits for a key in: read, poll, select, pselect6, ppoll.
WAITING_CALLS = {"x86_64": {0, 7, 23, 270, 271}, "aarch64": {63, 72, 73}}[platform.machine()]


def waiting_for_key(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        if state != "S":
            return False
        with open(f"/proc/{pid}/syscall") as f:
            call = f.read().split()[0]
        return call.isdigit() and int(call) in WAITING_CALLS
    except OSError:
        return False


class Session:
    def __init__(self, argv, cwd):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "HOME": cwd, "PATH": os.environ.get("PATH", "")}
        self.start = time.perf_counter()
        self.process = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=slave,
                                        start_new_session=True)
        os.close(slave)

    def answer(self, since):
        """Reads until the program waits for a key; returns (ms, bytes)."""
        count, last = 0, since
        deadline = time.perf_counter() + 10
        while time.perf_counter() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.0005)
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    break
                count += len(data)
                last = time.perf_counter()
            elif count > 0 and waiting_for_key(self.process.pid):
                ready, _, _ = select.select([self.master], [], [], 0)
                if not ready:
                    return (last - since) * 1000.0, count
        raise RuntimeError(f"{self.process.args[0]}: no answer")

    def key(self, keys):
        since = time.perf_counter()
        os.write(self.master, keys)
        return self.answer(since)

    def peak_rss(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def end(self, keys):
        """Ends the session; returns (peak RSS kB, CPU ms)."""
        rss = self.peak_rss()
        os.write(self.master, keys)
        deadline = time.perf_counter() + 10
        while time.perf_counter() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.01)
            if ready:
                try:
                    os.read(self.master, 65536)
                except OSError:
                    pass
            _, status, usage = os.wait4(self.process.pid, os.WNOHANG)
            if _ == self.process.pid:
                self.process.returncode = status
                os.close(self.master)
                return rss, (usage.ru_utime + usage.ru_stime) * 1000.0
        self.process.kill()
        raise RuntimeError(f"{self.process.args[0]}: did not end")


def short_session(path, cwd, end_keys):
    """Start, first frame, one highlight move, end: the CPU time it takes."""
    s = Session([path], cwd)
    s.answer(s.start)
    s.key(DOWN)
    return s.end(end_keys)[1]


def run_program(path, cwd):
    s = Session([path], cwd)
    first = s.answer(s.start)
    move = s.key(DOWN)
    s.key(UP)
    s.key(b"1\r")  # the load screen
    s.key(b"\r")  # tempfile.syx loaded
    s.key(b" ")   # back to the main menu
    setup = s.key(b"2\r")
    s.key(b"5\r")
    rss = s.end(b"4\r")[0]
    return first, move, setup, rss, short_session(path, cwd, b"4\r")


def run_reference(path, cwd):
    s = Session([path], cwd)
    first = s.answer(s.start)
    move = s.key(DOWN)
    s.key(UP)
    setup = s.key(b"2")
    s.key(b"1")
    rss = s.end(b"q")[0]
    return first, move, setup, rss, short_session(path, cwd, b"q")


FIGURES = [
    ("first frame, ms", lambda r: r[0][0]),
    ("first frame, bytes", lambda r: r[0][1]),
    ("highlight move (Down), ms", lambda r: r[1][0]),
    ("highlight move, bytes", lambda r: r[1][1]),
    ("set-up screen after loading, ms", lambda r: r[2][0]),
    ("set-up screen, bytes", lambda r: r[2][1]),
    ("peak RSS, kB", lambda r: r[3]),
    ("CPU of a short session, ms", lambda r: r[4]),
]


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    program, reference, demo = (os.path.abspath(a) for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) == 5 else 50
    results = {"program": [], "reference": []}
    with tempfile.TemporaryDirectory(prefix="timbrale-bench-") as cwd:
        shutil.copy(os.path.join(demo, "tempfile.syx"), cwd)
        for i in range(runs):
            order = [("program", run_program, program), ("reference", run_reference, reference)]
            if i % 2:
                order.reverse()
            for name, run, path in order:
                results[name].append(run(path, cwd))
    print(f"{runs} interleaved runs each, medians; 80x25 pty, TERM=xterm-256color, LANG=C.UTF-8")
    print(f"{'figure':34} {'timbrale':>10} {'reference':>10} {'ratio':>7}")
    for label, take in FIGURES:
        a = statistics.median(take(r) for r in results["program"])
        b = statistics.median(take(r) for r in results["reference"])
        ratio = a / b if b else float("nan")
        fmt = "{:10.2f}" if "ms" in label else "{:10.0f}"
        print(f"{label:34} {fmt.format(a)} {fmt.format(b)} {ratio:7.2f}")


if __name__ == "__main__":
    main()
