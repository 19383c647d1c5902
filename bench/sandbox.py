"""One benchmark run's world: a temporary directory that is the program's
cwd, HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR, a handheld stand-in on a
loopback address of its own, and a Discord stand-in on a socket inside it."""

import fcntl
import itertools
import os
import random
import shutil
import tempfile

from processes import Child

VITA_PORT = 51966
_START_TIMEOUT = 10  # seconds for a stand-in or the program to show it is up

# 127.B.C.N: B and C drawn once per runner, so concurrent runners (and test
# suites, which use 127.0.0.x) do not meet on an address.
_LOOPBACK_PREFIX = f"127.{random.randint(100, 199)}.{random.randint(1, 254)}."
_next_host = itertools.count(1)


def full_pipe():
    """The write end of a pipe that is full and whose read end stays open
    unread (kept here for the life of the process): a writer waits for good."""
    read_end, write_end = os.pipe()
    _unread.append(read_end)
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, b"x" * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return write_end


_unread = []


def fresh_loopback_address():
    return _LOOPBACK_PREFIX + str(next(_next_host))


class Sandbox:
    def __init__(self, bin_dir, update_timer, vita_timeout, vita_host=None):
        self.bin_dir = bin_dir
        self.update_timer = update_timer
        self.dir = tempfile.mkdtemp(prefix="orvantel-bench-")
        self.runtime_dir = os.path.join(self.dir, "run")
        os.mkdir(self.runtime_dir, 0o700)
        self.discord_socket = os.path.join(self.runtime_dir, "discord-ipc-0")
        self.discord_log = os.path.join(self.dir, "discord-events.jsonl")
        self.vita_host = vita_host or fresh_loopback_address()
        with open(os.path.join(self.dir, "orvantel.ini"), "w") as ini:
            ini.write(f"[General]\nvitaIP={self.vita_host}\nappID=123456789012345678\n"
                      f"updateTimer={update_timer}\nvitaTimeout={vita_timeout}\n")
        self._children = []

    def path(self, name):
        return os.path.join(self.dir, name)

    def _start(self, argv, ready_text, errors=False, terminal=False):
        child = Child(argv, self.dir, self._environment(), terminal=terminal)
        self._children.append(child)
        if ready_text is not None and not child.wait_line(lambda line: ready_text in line[1],
                                                          _START_TIMEOUT, errors):
            raise RuntimeError(f"{os.path.basename(argv[0])} did not start: "
                               + " / ".join(text for _, text in child.lines(True)[-3:]))
        return child

    def _environment(self):
        env = dict(os.environ)
        env.update(HOME=self.dir, XDG_DATA_HOME=self.path("data"), XDG_RUNTIME_DIR=self.runtime_dir,
                   TMPDIR=self.dir)
        return env

    def start_handheld(self, *options):
        """The handheld stand-in on vita_host; options as its --help gives."""
        return self._start([os.path.join(self.bin_dir, "orvantel-handheld-sim"),
                            "--listen", self.vita_host, *options], "Listening on")

    def start_discord(self, *options):
        """The Discord stand-in; options as its --help gives."""
        return self._start([os.path.join(self.bin_dir, "orvantel-discord-sim"),
                            "--socket", self.discord_socket, "--log", self.discord_log, *options],
                           "listening on")

    def start_program(self, prefix=(), stalled_output=False, terminal=False):
        """The program, optionally under `prefix` (a tracer, unshare); ready
        once its first frame is out. With `stalled_output` its standard
        output is a pipe that is full and never read, and it is not waited
        for; with `terminal` it is a pseudo-terminal, whose lines are
        collected as a pipe's are."""
        argv = [*prefix, os.path.join(self.bin_dir, "orvantel")]
        if stalled_output:
            child = Child(argv, self.dir, self._environment(), stdout=full_pipe())
            self._children.append(child)
            return child
        return self._start(argv, "Discord ID:", terminal=terminal)

    def start_floor_probe(self, pause_ms):
        """The floor probe's passes against a handheld stand-in of its own,
        so that each stand-in's count of exchanges is one client's: the
        probe and that stand-in."""
        host = fresh_loopback_address()
        handheld = self._start([os.path.join(self.bin_dir, "orvantel-handheld-sim"), "--listen", host],
                               "Listening on")
        probe = self._start([os.path.join(self.bin_dir, "orvantel-bench-floor"), "--passes", host, str(pause_ms)],
                            "running")
        return probe, handheld

    def close(self):
        for child in reversed(self._children):
            child.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
