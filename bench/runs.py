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
    discord_options: tuple = ()   # the Discord stand-in's fault options

    @property
    def window_s(self):
        return self.passes * self.update_timer / 1000.0


@dataclass
class Timing:
    passes: float
    cpu_ns: int
    cpu_ticks_ns: int
    total_cpu_us: int  # wait4 of the reaped program: whole run
    vm_hwm_kib: int
    threads: int
    exit_ms: float     # None: it did not exit in time
    exit_status: int
    handheld_sessions: int  # connection lines of the handheld stand-in in the window
    discord_connects: int   # "connected" events of the Discord stand-in in the window
    window_s: float
    floor_ratios: list = field(default_factory=list)  # program CPU / floor probe CPU, per window
    last_request_clears: bool = None  # Discord was left with no presence at the exit


@dataclass
class Trace:
    passes: float
    window_s: float
    counts: strace_trace.TraceCounts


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
        program = box.start_program(prefix)
    if setup.steady_text and not setup.stalled_output and not program.wait_line(
            lambda line: setup.steady_text in line[1], _READY_TIMEOUT):
        raise RuntimeError(f"the program never showed {setup.steady_text!r}")
    time.sleep(setup.warmup_passes * setup.update_timer / 1000.0)
    return program, handheld


def _floor_ratios(box, setup, program):
    """Runs the floor probe beside the program against the same stand-in and
    reads both CPU times at the same moments, window by window: the
    program's CPU over the probe's in each window."""
    probe = box.start_floor_probe(setup.update_timer)
    time.sleep(setup.warmup_passes * setup.update_timer / 1000.0)
    window_s = FLOOR_WINDOW_PASSES * setup.update_timer / 1000.0
    ratios = []
    before = proc_stats.cpu_ns(program.pid), proc_stats.cpu_ns(probe.pid)
    for _ in range(setup.floor_windows):
        time.sleep(window_s)
        after = proc_stats.cpu_ns(program.pid), proc_stats.cpu_ns(probe.pid)
        ratios.append((after[0] - before[0]) / max(after[1] - before[1], 1))
        before = after
    probe.stop()
    return ratios


def _discord_events(box, event, start, end):
    if not os.path.exists(box.discord_log):
        return []
    with open(box.discord_log) as log:
        events = [json.loads(line) for line in log if line.strip()]
    return [e for e in events if e.get("event") == event and start <= e["time_ms"] / 1000.0 <= end]


def timing_run(bin_dir, setup, prefix=()):
    with Sandbox(bin_dir, setup.update_timer, setup.vita_timeout, setup.vita_host) as box:
        program, handheld = _start_world(box, setup, prefix)
        start_wall, start_mono = time.time(), time.monotonic()
        cpu0, ticks0 = proc_stats.cpu_ns(program.pid), proc_stats.cpu_ticks_ns(program.pid)
        time.sleep(setup.window_s)
        cpu1, ticks1 = proc_stats.cpu_ns(program.pid), proc_stats.cpu_ticks_ns(program.pid)
        end_wall, end_mono = time.time(), time.monotonic()
        hwm = proc_stats.vm_hwm_kib(program.pid)
        threads = proc_stats.thread_count(program.pid)
        floor_ratios = _floor_ratios(box, setup, program) if setup.floor_windows else []
        exit_ms = program.interrupt(_EXIT_TIMEOUT)
        if exit_ms is None:
            os.kill(program.pid, signal.SIGKILL)
        status, usage = program.reap()
        last_request_clears = None
        if setup.discord:
            # None at all, or a clear last: Discord shows nothing once the program is gone.
            requests = _discord_events(box, "set_activity", 0, time.time())
            last_request_clears = not requests or "activity" not in requests[-1]["args"]
        sessions = 0
        if handheld is not None:
            sessions = sum(1 for stamp, text in handheld.lines()
                           if start_wall <= stamp <= end_wall and " sent " in text)
        window = end_mono - start_mono
        return Timing(passes=window * 1000.0 / setup.update_timer, cpu_ns=cpu1 - cpu0,
                      cpu_ticks_ns=ticks1 - ticks0,
                      total_cpu_us=int((usage.ru_utime + usage.ru_stime) * 1e6), vm_hwm_kib=hwm,
                      threads=threads, exit_ms=exit_ms, exit_status=status, handheld_sessions=sessions,
                      discord_connects=len(_discord_events(box, "connected", start_wall, end_wall)),
                      window_s=window, floor_ratios=floor_ratios, last_request_clears=last_request_clears)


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
        tracer, _ = _start_world(box, setup, [*prefix, "strace", "-f", "-ttt", "-qq", "-o", trace_file])
        start = time.time()
        time.sleep(setup.window_s)
        end = time.time()
        tracee = _tracee_pid(tracer.pid)
        os.kill(tracee, signal.SIGINT)
        if not tracer.wait_end(_EXIT_TIMEOUT):
            # The timing run reports the missed exit; the counts still stand.
            os.kill(tracee, signal.SIGKILL)
            if not tracer.wait_end(_EXIT_TIMEOUT):
                raise RuntimeError("the traced program did not stop")
        tracer.reap()
        counts = strace_trace.count_trace(trace_file, start, end, box.discord_socket)
        return Trace(passes=(end - start) * 1000.0 / setup.update_timer, window_s=end - start, counts=counts)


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
