"""The three kinds of run, each in a fresh sandbox against the real binary:
a timing run (CPU, memory, stand-in connections, SIGINT to exit), a traced
run (system calls and connection attempts, under strace, never mixed with
timing) and a latency run (title changes at the handheld stand-in)."""

import json
import os
import shutil
import signal
import subprocess
import time
from dataclasses import dataclass, field

import proc_stats
import strace_trace
from sandbox import Sandbox

_EXIT_TIMEOUT = 10  # seconds granted for the exit after SIGINT
_READY_TIMEOUT = 20  # seconds for the program to reach its steady state
FLOOR_WINDOW_PASSES = 10  # passes per window read beside the floor probe


@dataclass
class Setup:
    """What a scenario runs against."""
    update_timer: int
    vita_timeout: int
    passes: int                   # passes measured, after the warm-up
    handheld: list = None         # stand-in options; None: nothing listens
    vita_host: str = None         # None: the stand-in's own loopback address
    discord: bool = True          # the Discord stand-in is up
    steady_text: str = None       # output line that marks the steady state
    private_network: bool = False  # run in a network namespace of its own
    warmup_passes: int = 5
    floor_windows: int = 0        # windows in which the floor probe runs beside the program
    stalled_output: bool = False  # the program's standard output is a full pipe nobody reads
    terminal: bool = False        # the program's standard output is a pseudo-terminal
    discord_options: tuple = ()   # the Discord stand-in's fault options
    windows: int = 5              # the measured passes are read in this many windows

    @property
    def window_s(self):
        return self.passes * self.update_timer / 1000.0

    @property
    def handheld_answers(self):
        """The handheld stand-in sends its record at once: every pass is one exchange with it."""
        return self.handheld is not None and not {"--delay", "--close"} & set(self.handheld)


@dataclass
class Window:
    """One window of a run, read at its two ends."""
    seconds: float
    passes: float
    cpu_ns: int = 0          # the program's CPU (timing run)
    calls: object = None     # strace_trace.TraceCounts (traced run)
    sessions: int = 0        # exchanges the handheld stand-in finished in it
    discord_connects: int = 0  # "connected" events of the Discord stand-in in it
    threads: int = 0         # the program's threads at its end


@dataclass
class Timing:
    windows: list      # Window each
    cpu_ticks_ns: int  # the whole measured span, in clock ticks
    total_cpu_us: int  # wait4 of the reaped program: whole run
    vm_hwm_kib: int
    exit_ms: float     # None: it did not exit in time
    exit_status: int
    failure: str = None  # why the run does not count (the program ended early, say)
    floor_ratios: list = field(default_factory=list)  # program CPU / floor probe CPU, per window
    last_request_clears: bool = None  # Discord was left with no presence at the exit

    @property
    def passes(self):
        return sum(window.passes for window in self.windows)

    @property
    def window_s(self):
        return sum(window.seconds for window in self.windows)

    @property
    def cpu_ns(self):
        return sum(window.cpu_ns for window in self.windows)


@dataclass
class Trace:
    windows: list   # Window each, with its counts
    failure: str = None


@dataclass
class Latency:
    update_timer: int
    spacing_s: float
    changes: list = field(default_factory=list)  # (title, frame_ms, activity_ms or None)
    activity_sends: int = 0
    run_s: float = 0.0


def private_network_prefix():
    """The command that runs a program without any network but its own
    loopback (down), or None when this system does not allow one."""
    prefix = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-r", "-n"]
    if shutil.which("unshare") is None:
        return None
    if subprocess.run([*prefix, "true"], stderr=subprocess.DEVNULL).returncode != 0:
        return None
    return prefix


def _wait_playing(box, timeout):
    """True once the Discord stand-in has accepted a presence with a game."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if any("activity" in e["args"] for e in _discord_events(box, "set_activity", 0, time.time())):
            return True
        time.sleep(0.05)
    return False


def _start_world(box, setup, prefix=()):
    """Starts the stand-ins and the program and waits out the warm-up; the
    program and the handheld stand-in (None when there is none)."""
    handheld = box.start_handheld(*setup.handheld) if setup.handheld is not None else None
    if setup.discord:
        box.start_discord(*setup.discord_options)
    if setup.stalled_output:
        # Its frames cannot be read: the steady state shows at the stand-in Discord.
        program = box.start_program(prefix, stalled_output=True)
        if not _wait_playing(box, _READY_TIMEOUT):
            raise RuntimeError("the program with a stalled output never published a game")
    else:
        program = box.start_program(prefix, terminal=setup.terminal)
    if setup.steady_text and not setup.stalled_output and not program.wait_line(
            lambda line: setup.steady_text in line[1], _READY_TIMEOUT):
        raise RuntimeError(f"the program never showed {setup.steady_text!r}")
    time.sleep(setup.warmup_passes * setup.update_timer / 1000.0)
    return program, handheld


def _sessions(handheld, start, end):
    """Exchanges the handheld stand-in finished between two time.time() values."""
    if handheld is None:
        return 0
    return sum(1 for stamp, text in handheld.lines() if start <= stamp <= end and " sent " in text)


def _wait_window(program, seconds, ended_why):
    """Waits out one window; why it does not count when the program (or
    whatever `program` is: a tracer) ended during it, else None."""
    if program.wait_end(seconds):
        return ended_why
    return None


def _missed_passes(setup, handheld, window, start, end, who="the program"):
    """Why a window does not count when the handheld stand-in did not see
    `who`'s passes in it, else None. Half the passes is the least: a window's
    edges fall between exchanges, and a loaded machine runs late."""
    if not setup.handheld_answers:
        return None
    seen = _sessions(handheld, start, end)
    if seen >= window.passes / 2:
        return None
    return (f"the handheld stand-in saw {seen} exchanges with {who} in a window of {window.passes:.0f} passes "
            f"({window.seconds:.1f} s)")


def _read_windows(setup, program, handheld, count, window_s, read, ended_why):
    """Reads `count` windows of `window_s` one after the other: read(window,
    start, end) fills each in at its end. Stops at the first window that
    does not count; the windows read and why (None: all counted)."""
    windows = []
    start_wall, start_mono = time.time(), time.monotonic()
    for _ in range(count):
        failure = _wait_window(program, window_s, ended_why)
        end_wall, end_mono = time.time(), time.monotonic()
        window = Window(seconds=end_mono - start_mono, passes=(end_mono - start_mono) * 1000.0 / setup.update_timer)
        if failure is None:
            failure = read(window, start_wall, end_wall)
        if failure is None:
            failure = _missed_passes(setup, handheld, window, start_wall, end_wall)
        if failure is not None:
            return windows, failure
        windows.append(window)
        start_wall, start_mono = end_wall, end_mono
    return windows, None


def _floor_ratios(box, setup, program, handheld):
    """Runs the floor probe beside the program, against a handheld stand-in
    of its own, and reads both CPU times at the same moments, window by
    window: the program's CPU per exchange over the probe's in each window,
    each divided by the exchanges its own stand-in finished in the window
    (a window's edges fall between passes, and ten passes give the one more
    or less a tenth of the figure), and why the windows stopped counting
    (None: they all count)."""
    probe, probe_handheld = box.start_floor_probe(setup.update_timer)
    time.sleep(setup.warmup_passes * setup.update_timer / 1000.0)
    ratios = []
    before = proc_stats.cpu_ns(program.pid), proc_stats.cpu_ns(probe.pid)

    def read(window, start, end):
        nonlocal before
        if not probe.running():
            return "the floor probe ended: " + " / ".join(text for _, text in probe.lines(True)[-2:])
        missed = _missed_passes(setup, probe_handheld, window, start, end, "the floor probe")
        if missed:
            return missed
        after = proc_stats.cpu_ns(program.pid), proc_stats.cpu_ns(probe.pid)
        exchanges = _sessions(handheld, start, end), _sessions(probe_handheld, start, end)
        if not exchanges[0]:
            return "the handheld stand-in saw no exchange with the program beside the floor probe"
        # The probe's count is at least half the window's passes: the check above.
        per_exchange = [(a - b) / n for a, b, n in zip(after, before, exchanges)]
        ratios.append(per_exchange[0] / max(per_exchange[1], 1))
        before = after
        return None

    _, failure = _read_windows(setup, program, handheld, setup.floor_windows,
                               FLOOR_WINDOW_PASSES * setup.update_timer / 1000.0, read,
                               "the program ended beside the floor probe")
    probe.stop()
    return ratios, failure


def _discord_events(box, event, start, end):
    if not os.path.exists(box.discord_log):
        return []
    with open(box.discord_log) as log:
        events = [json.loads(line) for line in log if line.strip()]
    return [e for e in events if e.get("event") == event and start <= e["time_ms"] / 1000.0 <= end]


def timing_run(bin_dir, setup, prefix=()):
    with Sandbox(bin_dir, setup.update_timer, setup.vita_timeout, setup.vita_host) as box:
        program, handheld = _start_world(box, setup, prefix)
        cpu = [proc_stats.cpu_ns(program.pid)]
        ticks0 = proc_stats.cpu_ticks_ns(program.pid)

        def read(window, start, end):
            cpu.append(proc_stats.cpu_ns(program.pid))
            window.cpu_ns = cpu[-1] - cpu[-2]
            window.threads = proc_stats.thread_count(program.pid)
            window.sessions = _sessions(handheld, start, end)
            window.discord_connects = len(_discord_events(box, "connected", start, end))
            return None

        windows, failure = _read_windows(setup, program, handheld, setup.windows, setup.window_s / setup.windows,
                                         read, "the program ended during the measured windows")
        alive = program.running()
        ticks1 = proc_stats.cpu_ticks_ns(program.pid) if alive else ticks0
        hwm = proc_stats.vm_hwm_kib(program.pid) if alive else None
        floor_ratios = []
        if setup.floor_windows and failure is None:
            floor_ratios, failure = _floor_ratios(box, setup, program, handheld)
        ended = not program.running()
        exit_ms = None if ended else program.interrupt(_EXIT_TIMEOUT)
        if not ended and exit_ms is None:
            os.kill(program.pid, signal.SIGKILL)
        status, usage = program.reap()
        if ended:
            failure = f"{failure or 'the program ended before the stop'} (exit status {status}; last words: " \
                + " / ".join(text for _, text in program.lines(True)[-3:]) + ")"
        last_request_clears = None
        if setup.discord:
            # None at all, or a clear last: Discord shows nothing once the program is gone.
            requests = _discord_events(box, "set_activity", 0, time.time())
            last_request_clears = not requests or "activity" not in requests[-1]["args"]
        return Timing(windows=windows, cpu_ticks_ns=ticks1 - ticks0,
                      total_cpu_us=int((usage.ru_utime + usage.ru_stime) * 1e6), vm_hwm_kib=hwm,
                      exit_ms=exit_ms, exit_status=status, failure=failure, floor_ratios=floor_ratios,
                      last_request_clears=last_request_clears)


def _tracee_pid(tracer_pid):
    """The program strace started (its only child)."""
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        with open(f"/proc/{tracer_pid}/task/{tracer_pid}/children") as children:
            pids = children.read().split()
        if pids:
            return int(pids[0])
        time.sleep(0.01)
    raise RuntimeError("strace started no program")


def trace_run(bin_dir, setup, prefix=()):
    with Sandbox(bin_dir, setup.update_timer, setup.vita_timeout, setup.vita_host) as box:
        trace_file = box.path("strace.txt")
        tracer, handheld = _start_world(box, setup, [*prefix, "strace", "-f", "-ttt", "-qq", "-o", trace_file])
        spans = []

        def read(window, start, end):
            spans.append((window, start, end))
            return None

        # strace ends with the last of its tracees.
        windows, failure = _read_windows(setup, tracer, handheld, setup.windows, setup.window_s / setup.windows,
                                         read, "the traced program ended during the measured windows")
        if failure is None:
            tracee = _tracee_pid(tracer.pid)
            os.kill(tracee, signal.SIGINT)
            if not tracer.wait_end(_EXIT_TIMEOUT):
                # The timing run reports the missed exit; the counts still stand.
                os.kill(tracee, signal.SIGKILL)
                if not tracer.wait_end(_EXIT_TIMEOUT):
                    raise RuntimeError("the traced program did not stop")
        tracer.reap()
        for window, start, end in spans:
            window.calls = strace_trace.count_trace(trace_file, start, end, box.discord_socket)
        return Trace(windows=windows, failure=failure)


def _write_title(path, title):
    # The stand-in reads the file at every connection: replace it whole.
    with open(path + ".new", "w") as new:
        new.write(title + "\n")
    os.replace(path + ".new", path)
    return time.time()


def latency_run(bin_dir, setup, changes, spacing_s, rate_window_s):
    """Changes the stand-in's title `changes` times, spacing_s apart, and
    times each change to the first frame and the first SET_ACTIVITY that
    carry it. A change the next one overtakes before the library could send
    it has no activity time."""
    with Sandbox(bin_dir, setup.update_timer, setup.vita_timeout, setup.vita_host) as box:
        title_file = box.path("title.txt")
        titles = [f"Bench Title {number:02d}" for number in range(changes + 1)]
        _write_title(title_file, titles[0])
        setup = Setup(**{**setup.__dict__, "handheld": ["--title-file", title_file],
                         "steady_text": f"Playing: {titles[0]} ("})
        program, _ = _start_world(box, setup)
        began = time.time()
        changed_at = []
        for title in titles[1:]:
            time.sleep(spacing_s)
            changed_at.append(_write_title(title_file, title))
        # Give the last change a full rate-limit window to go out.
        deadline = time.monotonic() + rate_window_s + 2
        while time.monotonic() < deadline and not any(
                e["args"].get("activity", {}).get("state") == titles[-1]
                for e in _discord_events(box, "set_activity", began, time.time())):
            time.sleep(0.1)
        ended = time.time()
        if not program.running():
            raise RuntimeError("the program ended during the title changes: "
                               + " / ".join(text for _, text in program.lines(True)[-3:]))
        frames = program.lines()
        sends = _discord_events(box, "set_activity", began, ended)
        result = Latency(update_timer=setup.update_timer, spacing_s=spacing_s, activity_sends=len(sends),
                         run_s=ended - began)
        for title, at in zip(titles[1:], changed_at):
            shown = next((stamp for stamp, text in frames
                          if stamp >= at and text.startswith(f"Playing: {title} (")), None)
            # The log's times are whole milliseconds.
            sent = next((e["time_ms"] / 1000.0 for e in sends
                         if e["time_ms"] / 1000.0 >= at - 0.001 and e["args"].get("activity", {}).get("state") == title),
                        None)
            result.changes.append((title, None if shown is None else (shown - at) * 1000.0,
                                   None if sent is None else (sent - at) * 1000.0))
        return result
