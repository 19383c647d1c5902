"""The eight scenarios, what each measures, and the bound each figure keeps."""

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
    value: float   # None: not measured, see note
    unit: str
    bound: float = None  # None: no bound, reported for reading
    note: str = ""

    @property
    def meets(self):
        if self.bound is None or self.value is None:
            return None
        return self.value <= self.bound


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


def timing_figures(scenario, timing, healthy_cpu_ms):
    setup = scenario.setup
    cpu_ms = timing.cpu_ns / timing.passes / 1e6
    cpu_bound = HEALTHY_CPU_BOUND_MS if scenario.key == "healthy" else 2 * healthy_cpu_ms
    figures = [
        Figure("CPU per pass", cpu_ms, "ms", cpu_bound,
               "target" if scenario.key == "healthy" else "twice the healthy figure"),
        Figure("CPU per pass, from clock ticks", timing.cpu_ticks_ns / timing.passes / 1e6, "ms",
               note="cross-check, 10 ms resolution"),
        Figure("CPU of the whole run (getrusage)", timing.total_cpu_us / 1000.0, "ms",
               note="start-up and shutdown included"),
        Figure("peak resident memory (VmHWM)", timing.vm_hwm_kib, "KiB", MEMORY_BOUND_KIB),
        Figure("threads", timing.threads, "", note="at the end of the window; the README lists them"),
        Figure("SIGINT to exit", timing.exit_ms, "ms",
               STALLED_EXIT_BOUND_MS if setup.stalled_output
               else SILENT_DISCORD_EXIT_BOUND_MS if "--no-reply" in setup.discord_options else EXIT_BOUND_MS,
               "" if timing.exit_ms is not None else "did not exit within 10 s"),
    ]
    if timing.last_request_clears is not None:
        figures.append(Figure("presence left shown after the exit", 0 if timing.last_request_clears else 1,
                              "", 0, "the last SET_ACTIVITY, if any, must be a clear"))
    if timing.floor_ratios:
        ratios = timing.floor_ratios
        figures.insert(1, Figure("CPU per pass over the floor probe's, median", statistics.median(ratios), "x",
                                 FLOOR_RATIO_BOUND,
                                 f"{len(ratios)} windows side by side with one TCP exchange and three timed waits "
                                 f"per pass; range {min(ratios):.2f}-{max(ratios):.2f}"))
    if scenario.key == "idle":
        core = timing.cpu_ns / 1e9 / timing.window_s * 100.0
        figures.insert(1, Figure("CPU, share of one core", core, "%", IDLE_CORE_BOUND_PERCENT))
    if setup.handheld is not None:
        figures.append(Figure("handheld stand-in sessions per second", timing.handheld_sessions / timing.window_s,
                              "/s", attempts_bound(setup.update_timer), "its connection lines"))
    if setup.discord:
        figures.append(Figure("Discord stand-in connections per second", timing.discord_connects / timing.window_s,
                              "/s", attempts_bound(setup.update_timer), 'its "connected" events'))
    if timing.exit_status != 0:
        scenario.notes.append(f"exit status {timing.exit_status}")
    return figures


def trace_figures(scenario, trace):
    setup = scenario.setup
    counts = trace.counts
    bound = attempts_bound(setup.update_timer)
    if setup.vita_host == "NULL":
        handheld = Figure("handheld attempts per second", counts.name_lookups / trace.window_s, "/s", bound,
                          "name lookups (reads of /etc/hosts); nothing gets as far as a connect")
    else:
        handheld = Figure("handheld attempts per second", counts.handheld_connects / trace.window_s, "/s", bound,
                          "connect() calls to port 51966")
    top = sorted(counts.by_name.items(), key=lambda item: -item[1])[:4]
    return [
        Figure("system calls per pass", counts.calls / trace.passes, "calls",
               note="most: " + ", ".join(f"{name} {n / trace.passes:.1f}" for name, n in top)),
        handheld,
        Figure("Discord attempts per second", counts.discord_rounds / trace.window_s, "/s", bound,
               f"rounds of connect() over the socket paths ({counts.discord_connects} connect() calls in "
               f"{trace.window_s:.1f} s)"),
    ]


def latency_figures(latency):
    bound = 2.0 * latency.update_timer
    frames = [frame for _, frame, _ in latency.changes if frame is not None]
    sent = [activity for _, _, activity in latency.changes if activity is not None]
    overtaken = len(latency.changes) - len(sent)
    note = (f"{len(latency.changes)} changes {latency.spacing_s:g} s apart; bound: up to one pass until the "
            "poll sees the change, one until the next pass uses it")
    figures = []
    for label, values in (("title change to frame", frames), ("title change to SET_ACTIVITY", sent)):
        if values:
            figures.append(Figure(f"{label}, median", statistics.median(values), "ms", bound, note))
            figures.append(Figure(f"{label}, worst", max(values), "ms", bound))
        else:
            figures.append(Figure(f"{label}, median", None, "ms", bound, "none arrived"))
    figures.append(Figure("changes overtaken before any SET_ACTIVITY carried them", overtaken, "of "
                          + str(len(latency.changes)), 0,
                          f"{latency.activity_sends} SET_ACTIVITY in {latency.run_s:.0f} s: the library sends "
                          "at most 5 per 20 s"))
    return figures
