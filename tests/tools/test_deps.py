#!/usr/bin/env python3
"""tools/deps run as a process, on a PATH of stand-ins.

Every case gets a directory of its own with a bin/ that holds stand-ins for
dpkg-query, apt-get, sudo and id (one Python program under four names, which
records each call with its arguments) and links to the only real tools the
script uses (bash): no real package tool can be reached, so nothing is
ever installed. The stand-ins keep the machine's packages in a JSON file,
which apt-get's stand-in changes as a real install would.

    test_deps.py <path of tools/deps>
"""
import json
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None  # set from the command line

STANDIN = r'''#!{python}
import json, os, sys

state_dir = os.environ["STANDIN_STATE"]
state_file = os.path.join(state_dir, "state.json")
with open(state_file) as f:
    state = json.load(f)
tool = os.path.basename(sys.argv[0])
args = sys.argv[1:]
uid = int(os.environ.get("STANDIN_UID", state["uid"]))
with open(os.path.join(state_dir, "calls.jsonl"), "a") as f:
    f.write(json.dumps({{"tool": tool, "args": args, "uid": uid,
                        "frontend": os.environ.get("DEBIAN_FRONTEND"),
                        "terminal": os.isatty(0)}}) + "\n")

def save():
    with open(state_file, "w") as f:
        json.dump(state, f)

if tool == "id":
    assert args == ["-u"], args
    print(uid)
elif tool == "sudo":
    options = []
    while args and args[0].startswith("-"):
        options.append(args.pop(0))
    if "-n" in options and state["sudo_needs_password"]:
        print("sudo: a password is required", file=sys.stderr)
        sys.exit(1)
    os.environ["STANDIN_UID"] = "0"
    os.execvp(args[0], args)
elif tool == "dpkg-query":
    fmt = None
    names = []
    while args:
        a = args.pop(0)
        if a.startswith("-f="):
            fmt = a[3:]
        elif a.startswith("--showformat="):
            fmt = a[len("--showformat="):]
        elif a == "-f":
            fmt = args.pop(0)
        elif a != "-W":
            names.append(a)
    assert fmt is not None
    status = 0
    for name in names:
        if name in state["installed"]:
            word = "installed"
        elif name in state["removed"]:
            word = "not-installed"
        else:
            print("dpkg-query: no packages found matching " + name, file=sys.stderr)
            status = 1
            continue
        line = fmt.replace("${{db:Status-Status}}", word).replace("${{Package}}", name)
        sys.stdout.write(line.replace("\\n", "\n"))
    sys.exit(status)
elif tool == "apt-get":
    if uid != 0:
        print("E: Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)",
              file=sys.stderr)
        sys.exit(100)
    if args == ["update"]:
        state["updated"] = True
        save()
        if not state["network"]:
            print("W: Failed to fetch http://mirror.invalid/dists/stable/InRelease  "
                  "Temporary failure resolving 'mirror.invalid'", file=sys.stderr)
        sys.exit(0)
    assert args[0] == "install", args
    names = [a for a in args[1:] if not a.startswith("-")]
    for name in names:
        if name in state["unavailable"] or (name in state["after_update"] and not state["updated"]):
            print("E: Unable to locate package " + name, file=sys.stderr)
            sys.exit(100)
    if not state["network"]:
        for name in names:
            print(f"E: Failed to fetch http://mirror.invalid/pool/main/{{name}}_1.0-1_amd64.deb  "
                  "Temporary failure resolving 'mirror.invalid'", file=sys.stderr)
        print("E: Unable to fetch some archives, maybe run apt-get update or try with --fix-missing?",
              file=sys.stderr)
        sys.exit(100)
    if "-y" not in args:
        sys.stdout.write("Do you want to continue? [Y/n] ")
        sys.stdout.flush()
        if sys.stdin.readline().strip().lower() not in ("", "y"):
            print("Abort.")
            sys.exit(1)
    for name in names:
        print("Setting up " + name + " ...")
        state["installed"].append(name)
    save()
'''


def read_list(path):
    """The entries of tools/packages: (group, package, optional, reason)."""
    entries = []
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            group, package, reason = line.split(None, 2)
            entries.append((group, package.rstrip("?"), package.endswith("?"), reason.strip()))
    return entries


class Machine:
    """A directory with the stand-ins' bin/, their state and their record of calls."""

    def __init__(self, root, installed, uid=0, sudo=False, debian=True, removed=(), unavailable=(),
                 after_update=(), network=True, sudo_needs_password=False):
        self.root = root
        self.bin = os.path.join(root, "bin")
        os.mkdir(self.bin)
        os.symlink(shutil.which("bash"), os.path.join(self.bin, "bash"))
        standin = os.path.join(root, "standin")
        with open(standin, "w") as f:
            f.write(STANDIN.format(python=sys.executable))
        os.chmod(standin, 0o755)
        tools = ["id"] + (["sudo"] if sudo else []) + (["dpkg-query", "apt-get"] if debian else [])
        for tool in tools:
            os.symlink(standin, os.path.join(self.bin, tool))
        self.state = {"installed": sorted(installed), "removed": list(removed), "uid": uid,
                      "unavailable": list(unavailable), "after_update": list(after_update),
                      "updated": False, "network": network, "sudo_needs_password": sudo_needs_password}
        with open(os.path.join(root, "state.json"), "w") as f:
            json.dump(self.state, f)

    def run(self, args, env=None, terminal=False, answer=b"y\n", to_file=False):
        environment = {"PATH": self.bin, "STANDIN_STATE": self.root, "LC_ALL": "C"}
        environment.update(env or {})
        command = [shutil.which("bash"), SCRIPT] + list(args)
        if to_file:  # both outputs into one log file, as in `tools/deps >log 2>&1`
            with open(os.path.join(self.root, "log"), "w+") as log:
                done = subprocess.run(command, env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                      timeout=60)
                log.seek(0)
                return done.returncode, "", log.read()
        elif not terminal:
            done = subprocess.run(command, env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=60)
        else:
            master, slave = pty.openpty()
            os.write(master, answer)  # typed ahead: what the user answers to apt-get's question
            try:
                done = subprocess.run(command, env=environment, stdin=slave, capture_output=True, timeout=60)
            finally:
                os.close(slave)
                os.close(master)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def calls(self):
        path = os.path.join(self.root, "calls.jsonl")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [json.loads(line) for line in f]

    def installed(self):
        with open(os.path.join(self.root, "state.json")) as f:
            return set(json.load(f)["installed"])


class Deps(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.entries = read_list(os.path.join(os.path.dirname(SCRIPT), "packages"))
        cls.everything = {package for _, package, _, _ in cls.entries}

    def reason(self, package):
        return next(reason for _, name, _, reason in self.entries if name == package)

    def group(self, *groups):
        return {package for group, package, _, _ in self.entries if group in groups}

    def machine(self, **kwargs):
        root = tempfile.mkdtemp(prefix="timbrale-deps-")
        self.addCleanup(shutil.rmtree, root)
        return Machine(root, **kwargs)

    def test_cases(self):
        alsa = "libasound2-dev"
        installing_alsa = f"tools/deps: installing {alsa} ({self.reason(alsa)})"

        def without(*names):
            return self.everything - set(names)

        # Each case: the machine, the arguments, the environment, whether standard input is a terminal;
        # then the exit status, the lines tools/deps prints, the package tools run (tool, arguments, as
        # uid), the packages installed afterwards, and text apt-get's stand-in printed that must show.
        cases = [
            dict(name="all present, not root and no sudo: nothing run, nothing printed",
                 machine=dict(installed=self.everything, uid=1000), args=[],
                 status=0, said=[], ran=[], installed=self.everything),
            dict(name="one missing as root: installs it alone, one line why",
                 machine=dict(installed=without(alsa), removed=[alsa]), args=["build"],
                 status=0, said=[installing_alsa],
                 ran=[("apt-get", ["install", "-y", alsa], 0)], installed=self.everything,
                 frontend="noninteractive"),
            dict(name="as in CI, both outputs into one log file: it keeps every line",
                 machine=dict(installed=without(alsa), after_update=[alsa]), args=["build"], to_file=True,
                 status=0,
                 said=[installing_alsa,
                       "tools/deps: apt-get update first (apt-get's package lists lack what is needed)"],
                 ran=[("apt-get", ["install", "-y", alsa], 0), ("apt-get", ["update"], 0),
                      ("apt-get", ["install", "-y", alsa], 0)],
                 installed=self.everything,
                 shown=f"{installing_alsa}\nE: Unable to locate package {alsa}\n"
                       "tools/deps: apt-get update first (apt-get's package lists lack what is needed)\n"
                       f"Setting up {alsa} ...\n"),
            dict(name="only the optional package missing: nothing installed",
                 machine=dict(installed=without("ninja-build")), args=["build"],
                 status=0, said=[], ran=[], installed=without("ninja-build")),
            dict(name="the optional package comes along when something is installed anyway",
                 machine=dict(installed=without(alsa, "ninja-build")), args=["build"],
                 status=0,
                 said=[installing_alsa, f"tools/deps: installing ninja-build ({self.reason('ninja-build')})"],
                 ran=[("apt-get", ["install", "-y", alsa, "ninja-build"], 0)], installed=self.everything),
            dict(name="a package apt-get knows only after apt-get update",
                 machine=dict(installed=without(alsa), after_update=[alsa]), args=["build"],
                 status=0,
                 said=[installing_alsa,
                       "tools/deps: apt-get update first (apt-get's package lists lack what is needed)"],
                 ran=[("apt-get", ["install", "-y", alsa], 0), ("apt-get", ["update"], 0),
                      ("apt-get", ["install", "-y", alsa], 0)],
                 installed=self.everything, shown=f"E: Unable to locate package {alsa}"),
            dict(name="not root, sudo, no terminal: sudo -n and apt-get -y",
                 machine=dict(installed=without(alsa), uid=1000, sudo=True), args=["build"],
                 status=0, said=[installing_alsa],
                 ran=[("sudo", ["-n", "apt-get", "install", "-y", alsa], 1000),
                      ("apt-get", ["install", "-y", alsa], 0)], installed=self.everything),
            dict(name="not root, sudo, at a terminal: apt-get's question left to the user",
                 machine=dict(installed=without(alsa), uid=1000, sudo=True), args=["build"], terminal=True,
                 status=0, said=[installing_alsa],
                 ran=[("sudo", ["apt-get", "install", alsa], 1000), ("apt-get", ["install", alsa], 0)],
                 installed=self.everything, out="Do you want to continue? [Y/n] "),
            dict(name="at a terminal, the user says no to apt-get",
                 machine=dict(installed=without(alsa), uid=1000, sudo=True), args=["build"], terminal=True,
                 answer=b"n\n", status=2,
                 said=[installing_alsa,
                       f"tools/deps: could not install {alsa} ({self.reason(alsa)}): apt-get ended with status 1",
                       f"tools/deps: the command was: sudo apt-get install {alsa}"],
                 ran=[("sudo", ["apt-get", "install", alsa], 1000), ("apt-get", ["install", alsa], 0)],
                 installed=without(alsa)),
            dict(name="sudo -n that needs a password: stops, says sudo's words",
                 machine=dict(installed=without(alsa), uid=1000, sudo=True, sudo_needs_password=True),
                 args=["build"], status=2,
                 said=[installing_alsa,
                       f"tools/deps: could not install {alsa} ({self.reason(alsa)}): sudo: a password is required",
                       f"tools/deps: the command was: sudo -n apt-get install -y {alsa}"],
                 ran=[("sudo", ["-n", "apt-get", "install", "-y", alsa], 1000)], installed=without(alsa)),
            dict(name="missing, not root, no sudo: the exact command, status 2",
                 machine=dict(installed=without(alsa, "libgtest-dev"), uid=1000), args=["build", "test"],
                 status=2,
                 said=[f"tools/deps: missing {alsa} ({self.reason(alsa)})",
                       f"tools/deps: missing libgtest-dev ({self.reason('libgtest-dev')})",
                       f"tools/deps: as root, run: apt-get install {alsa} libgtest-dev"],
                 ran=[], installed=without(alsa, "libgtest-dev")),
            dict(name="a package that cannot be had: which one, apt-get's words, status 2",
                 machine=dict(installed=without(alsa, "libgtest-dev"), unavailable=[alsa]), args=["build", "test"],
                 status=2,
                 said=[installing_alsa,
                       f"tools/deps: installing libgtest-dev ({self.reason('libgtest-dev')})",
                       "tools/deps: apt-get update first (apt-get's package lists lack what is needed)",
                       f"tools/deps: could not install {alsa} ({self.reason(alsa)}): "
                       f"E: Unable to locate package {alsa}",
                       f"tools/deps: the command was: apt-get install -y {alsa} libgtest-dev"],
                 ran=[("apt-get", ["install", "-y", alsa, "libgtest-dev"], 0), ("apt-get", ["update"], 0),
                      ("apt-get", ["install", "-y", alsa, "libgtest-dev"], 0)],
                 installed=without(alsa, "libgtest-dev"), shown=f"E: Unable to locate package {alsa}"),
            dict(name="no network: update tried once, then apt-get's fetch errors, status 2",
                 machine=dict(installed=without(alsa), network=False), args=["build"], status=2,
                 said=[installing_alsa,
                       "tools/deps: apt-get update first (apt-get's package lists lack what is needed)",
                       f"tools/deps: could not install {alsa} ({self.reason(alsa)}): E: Failed to fetch "
                       f"http://mirror.invalid/pool/main/{alsa}_1.0-1_amd64.deb  Temporary failure resolving "
                       "'mirror.invalid' E: Unable to fetch some archives, maybe run apt-get update or try with "
                       "--fix-missing?",
                       f"tools/deps: the command was: apt-get install -y {alsa}"],
                 ran=[("apt-get", ["install", "-y", alsa], 0), ("apt-get", ["update"], 0),
                      ("apt-get", ["install", "-y", alsa], 0)],
                 installed=without(alsa), shown="W: Failed to fetch"),
            dict(name="the groups asked for only: test's missing package, not build's",
                 machine=dict(installed=without(alsa, "libgtest-dev", "clang")), args=["test"],
                 status=0, said=[f"tools/deps: installing libgtest-dev ({self.reason('libgtest-dev')})"],
                 ran=[("apt-get", ["install", "-y", "libgtest-dev"], 0)],
                 installed=without(alsa, "clang"), queried=self.group("test")),
            dict(name="every group without arguments, in the list's order",
                 machine=dict(installed=without("clang", alsa, "tmux")), args=[], status=0,
                 said=[installing_alsa, f"tools/deps: installing tmux ({self.reason('tmux')})",
                       f"tools/deps: installing clang ({self.reason('clang')})"],
                 ran=[("apt-get", ["install", "-y", alsa, "tmux", "clang"], 0)], installed=self.everything,
                 queried=self.everything),
            dict(name="TIMBRALE_NO_DEPS=1: nothing looked at, nothing run",
                 machine=dict(installed=set(), uid=1000, sudo=True), args=["build", "test", "fuzz"],
                 env={"TIMBRALE_NO_DEPS": "1"}, status=0, said=[], ran=[], installed=set(), queried=None),
            dict(name="an unknown group: status 2, the groups there are",
                 machine=dict(installed=self.everything), args=["build", "docs"], status=2,
                 said=["tools/deps: no group 'docs' in tools/packages (its groups: build test fuzz)"],
                 ran=[], installed=self.everything, queried=None),
        ]
        for case in cases:
            with self.subTest(case["name"]):
                machine = self.machine(**case["machine"])
                status, out, err = machine.run(case["args"], env=case.get("env"), terminal=case.get("terminal", False),
                                               answer=case.get("answer", b"y\n"), to_file=case.get("to_file", False))
                detail = f"\nstdout: {out}\nstderr: {err}"
                self.assertEqual(status, case["status"], detail)
                said = [line for line in err.splitlines() if line.startswith("tools/deps:")]
                self.assertEqual(said, case["said"], detail)
                if not case["said"] and case["status"] == 0:
                    self.assertEqual((out, err), ("", ""))
                calls = machine.calls()
                ran = [(c["tool"], c["args"], c["uid"]) for c in calls if c["tool"] in ("apt-get", "sudo")]
                self.assertEqual(ran, case["ran"], detail)
                queries = [c["args"] for c in calls if c["tool"] == "dpkg-query"]
                queried = case.get("queried", self.group(*case["args"]) if case["args"] else self.everything)
                if queried is None:
                    self.assertEqual(calls, [])
                else:
                    self.assertEqual(len(queries), 1, queries)
                    self.assertEqual({a for a in queries[0] if not a.startswith("-")}, queried)
                self.assertEqual(machine.installed(), set(case["installed"]))
                if "frontend" in case:
                    self.assertEqual([c["frontend"] for c in calls if c["tool"] == "apt-get"], [case["frontend"]])
                if "shown" in case:
                    self.assertIn(case["shown"], err)
                if "out" in case:
                    self.assertIn(case["out"], out)
                    self.assertTrue(all(c["terminal"] for c in calls if c["tool"] in ("sudo", "apt-get")))

    def test_not_debian(self):
        # No dpkg-query, no apt-get: what is needed in plain words, and on to CMake (status 0).
        for args, groups in (([], ("build", "test", "fuzz")), (["build", "fuzz"], ("build", "fuzz"))):
            with self.subTest(args=args):
                machine = self.machine(installed=set(), uid=1000, sudo=True, debian=False)
                status, out, err = machine.run(args)
                self.assertEqual(status, 0, err)
                self.assertEqual(out, "")
                reasons = [reason for group, _, _, reason in self.entries if group in groups]
                self.assertEqual(err.splitlines(),
                                 ["tools/deps: no dpkg-query and apt-get here, so nothing is installed; "
                                  "make sure this system has:"] + [f"tools/deps:   {r}" for r in reasons] +
                                 ["tools/deps: (TIMBRALE_NO_DEPS=1 leaves out this list)"])
                self.assertNotIn("libasound2-dev", err)  # words for any system, not Debian's names
                self.assertEqual(machine.calls(), [])

    def test_list(self):
        # Every line of the list is a group, a package and a reason; no package twice.
        packages = [package for _, package, _, _ in self.entries]
        self.assertEqual(len(packages), len(set(packages)), packages)
        self.assertEqual({group for group, _, _, _ in self.entries}, {"build", "test", "fuzz"})
        for group, package, _, reason in self.entries:
            self.assertRegex(package, r"^[a-z0-9][a-z0-9.+-]+$")
            self.assertTrue(reason, package)


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
