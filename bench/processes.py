"""A child process whose output lines are timestamped as they arrive, with
bounded waits for lines, for the process's end and for its exit after SIGINT."""

import os
import re
import select
import signal
import subprocess
import threading
import time


# What a terminal gets beside the text: cursor and clear sequences, and the
# carriage return before each newline.
_TERMINAL_CONTROL = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\r")


class Child:
    """Runs argv with its own cwd and environment. Every line it writes to
    standard output or standard error is kept with the wall-clock time
    (time.time()) at which it was read; a pipe delivers a line the moment the
    program writes it, so these times are the times of the writes."""

    def __init__(self, argv, cwd, env, stdout=subprocess.PIPE, terminal=False):
        """`stdout`: a descriptor to hand the child instead of a collected
        pipe (it is closed here once the child has it). `terminal`: standard
        output is a pseudo-terminal, collected as a pipe is, its lines
        without the clear sequences and carriage returns a terminal gets."""
        self.argv = argv
        screen = None
        if terminal:
            screen, stdout = os.openpty()
        self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=stdout, stderr=subprocess.PIPE)
        if stdout != subprocess.PIPE:
            os.close(stdout)
        self.pid = self.proc.pid
        self._pidfd = os.pidfd_open(self.pid)
        self._changed = threading.Condition()
        self.out_lines = []  # (time, text)
        self.err_lines = []
        output = self.proc.stdout if screen is None else os.fdopen(screen, "rb", buffering=0)
        streams = [(output, self.out_lines), (self.proc.stderr, self.err_lines)]
        streams = [(stream, lines) for stream, lines in streams if stream is not None]
        self._open_streams = len(streams)
        self._readers = [threading.Thread(target=self._collect, args=stream, daemon=True) for stream in streams]
        for reader in self._readers:
            reader.start()

    def _collect(self, stream, lines):
        try:
            for raw in iter(stream.readline, b""):
                stamp = time.time()
                text = _TERMINAL_CONTROL.sub("", raw.decode("utf-8", "replace").rstrip("\n"))
                with self._changed:
                    lines.append((stamp, text))
                    self._changed.notify_all()
        except OSError:
            pass  # a pseudo-terminal's reading end fails once its last writer has gone
        stream.close()
        with self._changed:
            self._open_streams -= 1
            self._changed.notify_all()

    def wait_line(self, pred, timeout, errors=False):
        """The first (time, text) satisfying pred, waiting up to timeout
        seconds; None when it does not come or the streams close first."""
        lines = self.err_lines if errors else self.out_lines
        deadline = time.monotonic() + timeout
        seen = 0
        with self._changed:
            while True:
                for line in lines[seen:]:
                    if pred(line):
                        return line
                seen = len(lines)
                left = deadline - time.monotonic()
                if left <= 0 or self._open_streams == 0:
                    return None
                self._changed.wait(left)

    def lines(self, errors=False):
        with self._changed:
            return list(self.err_lines if errors else self.out_lines)

    def running(self):
        # Not Popen.poll(): that would reap the child before wait4 can.
        return not self.wait_end(0)

    def wait_end(self, timeout):
        """True when the process has ended within timeout seconds (it is left
        unreaped, so its resource usage can still be collected)."""
        return bool(select.select([self._pidfd], [], [], max(timeout, 0))[0])

    def interrupt(self, timeout):
        """Sends SIGINT and waits for the end; the milliseconds from the signal
        to the end, or None if it did not end within timeout seconds."""
        sent = time.monotonic()
        os.kill(self.pid, signal.SIGINT)
        if not self.wait_end(timeout):
            return None
        return (time.monotonic() - sent) * 1000.0

    def reap(self):
        """Exit status (128 + signal for a signal) and the child's resource
        usage, which covers all its threads and the children it reaped."""
        _, status, usage = os.wait4(self.pid, 0)
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        for reader in self._readers:
            reader.join(5)
        code = self.proc.returncode
        return (128 - code if code < 0 else code), usage

    def stop(self):
        """Ends the process however it is doing (SIGINT, then SIGKILL after 5 s)
        and reaps it; safe to call on one already reaped."""
        if self.proc.returncode is None:
            if self.running():
                os.kill(self.pid, signal.SIGINT)
                if not self.wait_end(5):
                    os.kill(self.pid, signal.SIGKILL)
            self.reap()
        if self._pidfd >= 0:
            os.close(self._pidfd)
            self._pidfd = -1
