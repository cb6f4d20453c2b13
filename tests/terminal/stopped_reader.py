#!/usr/bin/env python3
"""The program on a pseudo-terminal whose reader stops: keys that redraw
the screen are typed until the program blocks writing to the full terminal.
Then an ending signal must end it within a short time, with that signal's
status and the terminal's modes given back; and a second ending signal
while it is still trying to give the terminal back ends it at once, with
the second signal's status and the modes given back all the same.

Usage: stopped_reader.py PROGRAM
"""
import fcntl
import os
import platform
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

F1 = b"\x1bOP"
# System call numbers: write, and the waits of the key wait and the restore
# (poll, ppoll).
WRITE, WAITING_CALLS = {"x86_64": (1, {7, 271}), "aarch64": (64, {73})}[platform.machine()]


def fail(message):
    sys.exit(f"FAIL: {message}")


def wait_until(what, seconds, check):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.005)
    fail(f"timed out waiting for {what}")


def blocked_in(pid):
    """The system call the process sleeps in, or None."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open(f"/proc/{pid}/syscall") as f:
            call = f.read().split()[0]
    except OSError:
        return None
    return int(call) if state == "S" and call.isdigit() else None


class Run:
    def __init__(self, program, cwd):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.modes_before = termios.tcgetattr(self.slave)
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "HOME": cwd, "PATH": os.environ.get("PATH", "")}
        self.process = subprocess.Popen([program], cwd=cwd, env=env, stdin=self.slave, stdout=self.slave,
                                        stderr=self.slave, start_new_session=True)
        self.shown = b""

    def read_until_waiting(self):
        """Reads until the program waits for a key with its screen drawn."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if select.select([self.master], [], [], 0.01)[0]:
                self.shown += os.read(self.master, 65536)
            elif b"Main Menu" in self.shown and blocked_in(self.process.pid) in WAITING_CALLS:
                return
        fail("the main menu was not shown")

    def stop_reading_and_fill(self):
        """Types keys that redraw much, reading nothing, until the program
        blocks in a write."""
        os.set_blocking(self.master, False)
        deadline = time.monotonic() + 20
        while blocked_in(self.process.pid) != WRITE:
            if time.monotonic() > deadline:
                fail("the program never blocked writing to the terminal")
            try:
                os.write(self.master, F1 + b" ")
            except BlockingIOError:
                pass
            time.sleep(0.002)

    def ended_by(self, seconds):
        wait_until("the program to end", seconds, lambda: self.process.poll() is not None)
        return -self.process.returncode

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="timbrale-stopped-") as cwd:
        for first, second in ((signal.SIGTERM, None), (signal.SIGHUP, None), (signal.SIGTERM, signal.SIGHUP),
                              (signal.SIGINT, signal.SIGTERM)):
            label = first.name + (f", then {second.name} while restoring" if second else "")
            print(f"-- the reader stops; {label}")
            run = Run(program, cwd)
            try:
                run.read_until_waiting()
                run.stop_reading_and_fill()
                run.process.send_signal(first)
                if second is None:
                    status = run.ended_by(10)
                    if status != first:
                        fail(f"ended by {status}, expected {first.name}")
                    if termios.tcgetattr(run.slave) != run.modes_before:
                        fail("the terminal's modes were not given back")
                else:
                    # Still giving the terminal back: waiting for it to take the bytes.
                    wait_until("the restore to wait for the terminal", 10,
                               lambda: run.process.poll() is not None or blocked_in(run.process.pid) in WAITING_CALLS)
                    run.process.send_signal(second)
                    status = run.ended_by(10)
                    if status != second:
                        fail(f"ended by {status}, expected {second.name}")
                    if termios.tcgetattr(run.slave) != run.modes_before:
                        fail("the second signal ended the program before the terminal's modes were given back")
            finally:
                run.close()
    print("PASS")


if __name__ == "__main__":
    main()
