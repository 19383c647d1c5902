"""How soon what happens reaches the user, at the default timings
(updateTimer=5000, vitaTimeout=5000): the program of this tree and the one
before it (another bin dir), each reaction in a sandbox of its own, all side
by side (they time delays, which other runs beside them do not move).

Every event is timed where it happens: the moment the bench changes the
handheld stand-in's title, stops its link or starts Discord; the handheld
stand-in's line for a record (written when the program closes the
connection, just after reading the record, with the milliseconds since the
record was sent) or a close; the Discord stand-in's log for READY and
SET_ACTIVITY; and the time each frame line was read from the program's
standard output.

A reaction is one function, listed in REACTIONS: it takes the bin dir and
returns its Samples (at least SAMPLES of each), and the report shows each
one's median, least and most, against its bound."""

import glob
import json
import os
import re
import shutil
import statistics
import tempfile
import threading
import time
from dataclasses import dataclass

import discovery_bench
import runs
from sandbox import Sandbox
from scenarios import Scenario, spread

UPDATE_TIMER = 5000
VITA_TIMEOUT = 5000
SAMPLES = 5             # of every reaction, per program
# Changes come this far apart, on a clock of their own: one pass and a fifth,
# so that five changes meet the polls at five points a fifth of a pass
# apart (and Discord's 5 updates per 20 s take each one at once).
CHANGE_SPACING_S = 1.2 * UPDATE_TIMER / 1000
IDLE_SECONDS = 60
CLOSE_DELAY_MS = 1500   # the silent host closes this far into the pass
EVENT_TIMEOUT_S = 3 * UPDATE_TIMER / 1000 + 5
REACTION_BOUND_MS = 100
START_OFFSET_BOUND_MS = 50

_SENT_AFTER = re.compile(r"client closed after (\d+) ms")
_CLOCK = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d\d\d) ")


@dataclass
class Samples:
    name: str
    values: list  # ms
    bound: float  # for every sample; None: for reading
    note: str = ""


def _stand_in_time(line):
    """When the handheld stand-in wrote `line`, by its own clock (local time
    of day, whole milliseconds, like the Discord stand-in's): the time the
    line was read, less how far that clock was behind."""
    read, text = line
    hours, minutes, seconds, ms = (int(part) for part in _CLOCK.match(text).groups())
    written = hours * 3600 + minutes * 60 + seconds + ms / 1000.0
    local = time.localtime(read)
    read_of_day = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + read % 1
    behind = (read_of_day - written + 43200) % 86400 - 43200
    return read - behind


def _record_sent(line):
    """When the record of the stand-in's session `line` was sent."""
    return _stand_in_time(line) - int(_SENT_AFTER.search(line[1]).group(1)) / 1000.0


def _events(log, name):
    if not os.path.exists(log):
        return []
    with open(log) as lines:
        events = [json.loads(line) for line in lines if line.strip()]
    return [e for e in events if e.get("event") == name]


def _wait(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value is not None:
            return value
        time.sleep(0.01)
    return None


def _title(event):
    return event["args"].get("activity", {}).get("state")


def _set_activity_after(log, after_s, title):
    """The first SET_ACTIVITY after after_s that shows `title` (None: a
    clear), as (time in s, the activity's start timestamp)."""
    def found():
        for e in _events(log, "set_activity"):
            if e["time_ms"] / 1000.0 >= after_s and ("activity" in e["args"]) == (title is not None) \
                    and _title(e) == title:
                return e["time_ms"] / 1000.0, e["args"].get("activity", {}).get("timestamps", {}).get("start")
        return None
    return _wait(found, EVENT_TIMEOUT_S)


def _write_title(path, title):
    # The stand-in reads the file at every connection: replace it whole.
    with open(path + ".new", "w") as new:
        new.write(title + "\n")
    os.replace(path + ".new", path)
    return time.time()


def _handheld_change(bin_dir):
    """The game changes on the handheld at some point of the pass (each
    change at another): from the change to the presence with the new title,
    which waits for the next poll, and from that poll's record to the
    presence; and the start time against the record's second."""
    changed_ms, record_ms, offsets_ms = [], [], []
    with Sandbox(bin_dir, UPDATE_TIMER, VITA_TIMEOUT) as box:
        title_file = box.path("title.txt")
        titles = [f"Bench Change {number:02d}" for number in range(SAMPLES + 1)]
        _write_title(title_file, titles[0])
        handheld = box.start_handheld("--title-file", title_file)
        box.start_discord()
        box.start_program()
        if _set_activity_after(box.discord_log, 0, titles[0]) is None:
            raise RuntimeError("the first game never reached Discord")
        first = time.monotonic()
        for number, title in enumerate(titles[1:], 1):
            time.sleep(max(0.0, first + number * CHANGE_SPACING_S - time.monotonic()))
            changed = _write_title(title_file, title)
            sent = _set_activity_after(box.discord_log, changed - 0.001, title)
            line = handheld.wait_line(lambda line: f'title "{title}"' in line[1] and _SENT_AFTER.search(line[1]),
                                      EVENT_TIMEOUT_S)
            if sent is None or line is None:
                raise RuntimeError(f"the change to {title!r} never reached Discord")
            recorded = _record_sent(line)
            changed_ms.append((sent[0] - changed) * 1000.0)
            record_ms.append((sent[0] - recorded) * 1000.0)
            # Whole seconds, as Discord gets it: 0 is the record's own second.
            offsets_ms.append((sent[1] - int(recorded)) * 1000.0)
    return [
        Samples("handheld change -> presence at Discord, title confirmed", changed_ms,
                UPDATE_TIMER + REACTION_BOUND_MS,
                f"changes {CHANGE_SPACING_S:g} s apart, each at another point of the pass; a change waits "
                "for the next poll: up to one pass"),
        Samples("record -> presence at Discord", record_ms, REACTION_BOUND_MS,
                "the record carrying a change; the stand-ins' clocks count whole milliseconds, so a figure "
                "under 1 ms may come out below 0"),
        Samples("start time's offset from the record", offsets_ms, START_OFFSET_BOUND_MS,
                "whole seconds as Discord gets them; 0: the record's own second"),
    ]


def _closed_mid_read(bin_dir):
    """Per sample: a handheld whose game is at Discord is swapped for a host
    that accepts the next poll and closes it mid-pass without a record."""
    cleared_ms = []
    with Sandbox(bin_dir, UPDATE_TIMER, VITA_TIMEOUT) as box:
        box.start_discord()
        program = None
        for cycle in range(SAMPLES):
            title = f"Bench Game {cycle}"
            handheld = box.start_handheld("--title", title)
            if program is None:
                program = box.start_program()
            line = handheld.wait_line(lambda line: _SENT_AFTER.search(line[1]), EVENT_TIMEOUT_S)
            if line is None or _set_activity_after(box.discord_log, _record_sent(line) - 0.05, title) is None:
                raise RuntimeError(f"{title!r} never reached Discord")
            # Swapped just after a poll, so the swap never meets the next one.
            if handheld.wait_line(lambda later: later[0] > line[0] + 1 and _SENT_AFTER.search(later[1]),
                                  EVENT_TIMEOUT_S) is None:
                raise RuntimeError("the handheld was not polled again")
            handheld.stop()

            closer = box.start_handheld("--close", "--delay", str(CLOSE_DELAY_MS))
            line = closer.wait_line(lambda line: "closed at once" in line[1], EVENT_TIMEOUT_S)
            if line is None:
                raise RuntimeError("the closing host saw no connection")
            closed = _stand_in_time(line)
            cleared = _set_activity_after(box.discord_log, closed - 0.05, None)
            if cleared is None:
                raise RuntimeError(f"the lost link at {line[0]:.3f} was never cleared")
            cleared_ms.append((cleared[0] - closed) * 1000.0)
            closer.stop()
    return [Samples("link lost mid-read -> presence cleared", cleared_ms, REACTION_BOUND_MS,
                    f"the host closes {CLOSE_DELAY_MS} ms into the pass, without a record")]


def _vanished(bin_dir):
    """Per sample: the handheld, its game at Discord, leaves the network at
    some point of the pass (its link goes down: nothing answers, not even
    ARP), then comes back. From the moment it left to the clear."""
    if not discovery_bench.available():
        return []
    cleared_ms = []
    with discovery_bench.World(bin_dir) as world:
        log = world.discord()
        lan = world.net.segment("lan0", "10.91.1.1/24")
        device = world.net.device(lan, "10.91.1.20/24", "02:00:00:91:00:01")
        world.handheld(device)
        world.program("10.91.1.20", UPDATE_TIMER, VITA_TIMEOUT)
        since = 0
        for cycle in range(SAMPLES):
            shown = _set_activity_after(log, since, "Some Game")
            if shown is None:
                raise RuntimeError("the game never reached Discord")
            time.sleep(0.7 + cycle * 1.1)
            world.net.link(device, False)
            left = time.time()
            cleared = _set_activity_after(log, left, None)
            if cleared is None:
                raise RuntimeError("the vanished handheld was never cleared")
            cleared_ms.append((cleared[0] - left) * 1000.0)
            world.net.link(device, True)
            since = time.time()
    return [Samples("handheld vanished -> presence cleared", cleared_ms, UPDATE_TIMER + VITA_TIMEOUT + REACTION_BOUND_MS,
                    "its link goes down at some point of the pass: the next poll, then its connect's vitaTimeout")]


def _ready_to_screen(bin_dir):
    """READY from a Discord started mid-pass, to the frame naming its user."""
    delays = []
    for index in range(SAMPLES):
        with Sandbox(bin_dir, UPDATE_TIMER, VITA_TIMEOUT) as box:
            box.start_handheld()
            program = box.start_program()
            time.sleep(1.0 + index * 0.9)  # different points of the pass
            box.start_discord()
            ready = _wait(lambda: next((e["time_ms"] / 1000.0 for e in _events(box.discord_log, "handshake")), None),
                          EVENT_TIMEOUT_S)
            line = program.wait_line(lambda line: line[1].startswith("Discord user: ")
                                     and "not connected" not in line[1], EVENT_TIMEOUT_S)
            if ready is None or line is None:
                raise RuntimeError("READY never reached the screen")
            delays.append((line[0] - ready) * 1000.0)
    return [Samples("READY -> screen", delays, REACTION_BOUND_MS, "Discords started mid-pass")]


# Each reaction: bin_dir -> [Samples]. A new one is a function added here.
REACTIONS = [_handheld_change, _closed_mid_read, _vanished, _ready_to_screen]


def _wakeups(pid):
    """Context switches of all the program's threads so far (each is a
    thread going to sleep or being put off the CPU)."""
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as lines:
                for line in lines:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that has just ended
    return total


def _idle_wakeups(bin_dir):
    """Wake-ups per minute with the handheld answering the same record and
    Discord up (nothing changes), in SAMPLES windows of the idle minute."""
    with Sandbox(bin_dir, UPDATE_TIMER, VITA_TIMEOUT) as box:
        box.start_handheld()
        box.start_discord()
        program = box.start_program()
        if not program.wait_line(lambda line: line[1].startswith("Playing:"), EVENT_TIMEOUT_S):
            raise RuntimeError("the idle run never showed the game")
        time.sleep(UPDATE_TIMER / 1000.0)
        window_s = IDLE_SECONDS / SAMPLES
        rates = []
        before = _wakeups(program.pid)
        for _ in range(SAMPLES):
            if program.wait_end(window_s):
                raise RuntimeError("the idle program ended")
            after = _wakeups(program.pid)
            rates.append((after - before) * 60.0 / window_s)
            before = after
    return rates


def _beside_stand_ins(bin_dir, old_bin_dir):
    """A directory with the stand-ins of bin_dir and the program of old_bin_dir."""
    mixed = tempfile.mkdtemp(prefix="orvantel-bench-old-")
    for name in os.listdir(bin_dir):
        if name.startswith("orvantel-"):
            os.symlink(os.path.join(bin_dir, name), os.path.join(mixed, name))
    os.symlink(os.path.join(old_bin_dir, "orvantel"), os.path.join(mixed, "orvantel"))
    return mixed


def scenario(bin_dir, old_bin_dir):
    """The reaction figures of this tree's program, and beside them those of
    the program in old_bin_dir (None: not measured)."""
    mixed = _beside_stand_ins(bin_dir, old_bin_dir) if old_bin_dir else None
    try:
        return _measure(bin_dir, mixed)
    finally:
        if mixed:
            shutil.rmtree(mixed)


def _side_by_side(jobs):
    """Runs each (key, function) on a thread of its own: {key: result}, a
    RuntimeError standing for a run that failed."""
    results = {}

    def run(key, function):
        try:
            results[key] = function()
        except RuntimeError as error:
            results[key] = error

    threads = [threading.Thread(target=run, args=job) for job in jobs]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def _measure(bin_dir, old_bin_dir):
    result = Scenario("reaction", f"updateTimer={UPDATE_TIMER}: what happens, shown and sent",
                      runs.Setup(update_timer=UPDATE_TIMER, vita_timeout=VITA_TIMEOUT, passes=0))
    programs = [("now", bin_dir)] + ([("before", old_bin_dir)] if old_bin_dir else [])
    jobs = [((label, reaction.__name__), lambda reaction=reaction, directory=directory: reaction(directory))
            for label, directory in programs for reaction in REACTIONS]
    jobs += [((label, "idle"), lambda directory=directory: _idle_wakeups(directory)) for label, directory in programs]
    results = _side_by_side(jobs)
    if not discovery_bench.available():
        result.notes.append("vanished handheld skipped: network namespaces need root, ip and nsenter")
    for label, _ in programs:
        for reaction in REACTIONS:
            samples = results[(label, reaction.__name__)]
            if isinstance(samples, RuntimeError):
                result.notes.append(f"{label}: {reaction.__name__.strip('_')}: {samples}")
                continue
            for sample in samples:
                result.figures.append(spread(f"{sample.name} ({label})", sample.values, "ms",
                                             sample.bound if label == "now" else None,
                                             f"{len(sample.values)} samples; " + sample.note if label == "now"
                                             else "", every=True))
    idle = {label: results[(label, "idle")] for label, _ in programs}
    for label, rates in idle.items():
        if isinstance(rates, RuntimeError):
            result.notes.append(f"{label}: {rates}")
            idle[label] = None
    now, before = idle.get("now"), idle.get("before")
    # Between two runs of one program the count varies by a few per minute.
    result.figures.append(spread("idle wake-ups per minute (now)", now or [], "/min",
                                 None if not before else 1.1 * statistics.median(before),
                                 "context switches of all threads, nothing changing; bound: the program "
                                 "before, within a tenth"))
    if before:
        result.figures.append(spread("idle wake-ups per minute (before)", before, "/min"))
    elif not old_bin_dir:
        result.notes.append("no --old-bin-dir: the program before this change was not measured")
    return result


if __name__ == "__main__":
    import argparse
    import sys

    from report import print_table

    parser = argparse.ArgumentParser(description="the reaction figures alone, as make bench prints them")
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--old-bin-dir", help="where the program before the change is; unset: not measured")
    args = parser.parse_args()
    print_table([], [scenario(os.path.abspath(args.bin_dir),
                              args.old_bin_dir and os.path.abspath(args.old_bin_dir))], sys.stdout)
