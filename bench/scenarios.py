"""The nine scenarios, what each measures, and the bound each figure keeps."""

import statistics
from dataclasses import dataclass, field

import runs

FAST = dict(update_timer=100, vita_timeout=1000)
PASSES = 50               # measured passes per fast scenario: 5 s
IDLE_SECONDS = 60
LATENCY_CHANGES = 20
LATENCY_SPACING_S = 5.0   # 4 changes per 20 s: each finds one of the 5 send slots free
RATE_WINDOW_S = 20        # the Discord library's send window

MEMORY_BOUND_KIB = 4096
HEALTHY_CPU_BOUND_MS = 0.1
IDLE_CORE_BOUND_PERCENT = 0.01
EXIT_BOUND_MS = 50
STALLED_EXIT_BOUND_MS = 1500  # the stop gives a stalled output about a second
SILENT_DISCORD_EXIT_BOUND_MS = 300  # the stop waits up to 250 ms for the clear's answer
FLOOR_WINDOWS = 15        # windows of ten passes of the healthy run read beside the floor probe
FLOOR_RATIO_BOUND = 1.25


@dataclass
class Figure:
    name: str
    value: float   # the median when read over windows; None: not measured, see note
    unit: str
    bound: float = None  # None: no bound, reported for reading
    note: str = ""
    low: float = None    # the spread over the windows (None: one reading)
    high: float = None
    every: bool = False  # the bound holds for every window, not only the median
    failure: str = None  # why the reading does not count: it misses its bound

    @property
    def meets(self):
        if self.bound is None:
            return None
        if self.failure is not None or self.value is None:
            return False
        return (self.high if self.every and self.high is not None else self.value) <= self.bound


def spread(name, values, unit, bound=None, note="", every=False):
    """A figure read over windows: their median, and their least and most."""
    if not values:
        return Figure(name, None, unit, bound, note or "no window was read")
    return Figure(name, statistics.median(values), unit, bound, note, low=min(values), high=max(values),
                  every=every)


def fail_bounds(figures, why):
    """Marks every figure with a bound as missing it: a run that did not
    hold to the end proves nothing."""
    for figure in figures:
        if figure.bound is not None:
            figure.failure = why
    return figures


@dataclass
class Scenario:
    key: str
    title: str
    setup: runs.Setup
    figures: list = field(default_factory=list)
    notes: list = field(default_factory=list)


def _healthy_setup(**timings):
    return runs.Setup(handheld=[], steady_text="Playing:", **timings)


def all_scenarios():
    return [
        Scenario("healthy", "handheld answering, Discord stand-in up",
                 _healthy_setup(passes=PASSES, floor_windows=FLOOR_WINDOWS, **FAST)),
        Scenario("healthy_terminal", "healthy, the screen on a pseudo-terminal (a frame drawn every pass)",
                 _healthy_setup(passes=PASSES, floor_windows=FLOOR_WINDOWS, terminal=True, **FAST)),
        Scenario("refused", "handheld refusing (nothing listening)",
                 runs.Setup(passes=PASSES, **FAST)),
        Scenario("null_host", 'handheld host "NULL", no network reachable',
                 runs.Setup(passes=PASSES, vita_host="NULL", private_network=True, **FAST)),
        Scenario("silent", "handheld accepting but never sending",
                 runs.Setup(passes=PASSES, handheld=["--delay", "3600000"], **FAST)),
        Scenario("no_discord", "Discord absent (no socket), handheld healthy",
                 runs.Setup(passes=PASSES, handheld=[], discord=False, steady_text="Playing:", **FAST)),
        Scenario("stalled_output", "healthy, standard output a full pipe nobody reads",
                 runs.Setup(passes=PASSES, handheld=[], stalled_output=True, **FAST)),
        Scenario("silent_discord", "healthy, Discord stand-in answering no SET_ACTIVITY",
                 runs.Setup(passes=PASSES, handheld=[], discord_options=("--no-reply",), steady_text="Playing:",
                            **FAST)),
        Scenario("idle", "idle at default timings (5000/5000), healthy",
                 _healthy_setup(passes=IDLE_SECONDS * 1000 // 5000, update_timer=5000, vita_timeout=5000,
                                warmup_passes=1)),
    ]


def attempts_bound(update_timer):
    return 1000.0 / update_timer + 1


def _per_second(windows, count):
    return [count(window) / window.seconds for window in windows]


def timing_figures(scenario, timing, healthy_cpu_ms):
    setup = scenario.setup
    windows = timing.windows
    cpu_bound = (HEALTHY_CPU_BOUND_MS if scenario.key == "healthy"
                 else None if healthy_cpu_ms is None else 2 * healthy_cpu_ms)
    figures = [
        spread("CPU per pass", [window.cpu_ns / window.passes / 1e6 for window in windows], "ms", cpu_bound,
               "target" if scenario.key == "healthy" else "twice the healthy figure"),
        Figure("CPU per pass, from clock ticks",
               timing.cpu_ticks_ns / timing.passes / 1e6 if timing.passes else None, "ms",
               note="cross-check over all the windows, 10 ms resolution"),
        Figure("CPU of the whole run (getrusage)", timing.total_cpu_us / 1000.0, "ms",
               note="start-up and shutdown included"),
        Figure("peak resident memory (VmHWM)", timing.vm_hwm_kib, "KiB", MEMORY_BOUND_KIB),
        spread("threads", [window.threads for window in windows], "",
               note="at the end of each window; the README lists them"),
        Figure("SIGINT to exit", timing.exit_ms, "ms",
               STALLED_EXIT_BOUND_MS if setup.stalled_output
               else SILENT_DISCORD_EXIT_BOUND_MS if "--no-reply" in setup.discord_options else EXIT_BOUND_MS,
               "" if timing.exit_ms is not None else "did not exit within 10 s"),
    ]
    if timing.last_request_clears is not None:
        figures.append(Figure("presence left shown after the exit", 0 if timing.last_request_clears else 1,
                              "", 0, "the last SET_ACTIVITY, if any, must be a clear"))
    if setup.floor_windows:
        # A terminal gets a frame every pass: its ratio is for reading.
        figures.insert(1, spread("CPU per pass over the floor probe's", timing.floor_ratios, "x",
                                 None if setup.terminal else FLOOR_RATIO_BOUND,
                                 f"{len(timing.floor_ratios)} windows side by side with the floor probe (one "
                                 "thread, one TCP exchange and one sleep per pass), each one's CPU per exchange "
                                 "its handheld stand-in saw"))
    if scenario.key == "idle":
        figures.insert(1, spread("CPU, share of one core",
                                 [window.cpu_ns / 1e9 / window.seconds * 100.0 for window in windows], "%",
                                 IDLE_CORE_BOUND_PERCENT))
    if setup.handheld is not None:
        figures.append(spread("handheld stand-in sessions per second",
                              _per_second(windows, lambda window: window.sessions), "/s",
                              attempts_bound(setup.update_timer), "its connection lines"))
    if setup.discord:
        figures.append(spread("Discord stand-in connections per second",
                              _per_second(windows, lambda window: window.discord_connects), "/s",
                              attempts_bound(setup.update_timer), 'its "connected" events'))
    if timing.failure:
        scenario.notes.append(f"timing run: {timing.failure}: every bound of the scenario misses")
    elif timing.exit_status != 0:
        scenario.notes.append(f"exit status {timing.exit_status}")
    return figures


def trace_figures(scenario, trace):
    setup = scenario.setup
    windows = trace.windows
    bound = attempts_bound(setup.update_timer)
    if setup.vita_host == "NULL":
        handheld = spread("handheld attempts per second",
                          _per_second(windows, lambda window: window.calls.name_lookups), "/s", bound,
                          "name lookups (reads of /etc/hosts); nothing gets as far as a connect")
    else:
        handheld = spread("handheld attempts per second",
                          _per_second(windows, lambda window: window.calls.handheld_connects), "/s", bound,
                          "connect() calls to port 51966")
    by_name = {}
    for window in windows:
        for name, n in window.calls.by_name.items():
            by_name[name] = by_name.get(name, 0) + n
    passes = sum(window.passes for window in windows) or 1
    top = sorted(by_name.items(), key=lambda item: -item[1])[:4]
    connects = sum(window.calls.discord_connects for window in windows)
    seconds = sum(window.seconds for window in windows)
    figures = [
        spread("system calls per pass", [window.calls.calls / window.passes for window in windows], "calls",
               note="most: " + ", ".join(f"{name} {n / passes:.1f}" for name, n in top)),
        handheld,
        spread("Discord attempts per second", _per_second(windows, lambda window: window.calls.discord_rounds),
               "/s", bound, f"rounds of connect() over the socket paths ({connects} connect() calls in "
               f"{seconds:.1f} s)"),
    ]
    if trace.failure:
        scenario.notes.append(f"traced run: {trace.failure}: every bound of the scenario misses")
    return figures


def latency_figures(latency):
    bound = 2.0 * latency.update_timer
    frames = [frame for _, frame, _ in latency.changes if frame is not None]
    sent = [activity for _, _, activity in latency.changes if activity is not None]
    overtaken = len(latency.changes) - len(sent)
    note = (f"{len(latency.changes)} changes {latency.spacing_s:g} s apart; bound: up to one pass until the "
            "poll sees the change, one until the next pass uses it")
    figures = [spread(label, values, "ms", bound, note if values else "none arrived", every=True)
               for label, values in (("title change to frame", frames), ("title change to SET_ACTIVITY", sent))]
    figures.append(Figure("changes overtaken before any SET_ACTIVITY carried them", overtaken, "of "
                          + str(len(latency.changes)), 0,
                          f"{latency.activity_sends} SET_ACTIVITY in {latency.run_s:.0f} s: the library sends "
                          "at most 5 per 20 s"))
    return figures
