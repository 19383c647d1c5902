"""How soon the program shows and sends what it has learnt, at the default
updateTimer=5000: the program of this tree and the one before it (another
bin dir), each in its own sandbox, in one run.

Every event is timed where it happens: the handheld stand-in's line for a
record (it is written when the program closes the connection, just after
reading the record, with the milliseconds since the record was sent) or a
close, the Discord stand-in's log for READY and SET_ACTIVITY, and the time
each frame line was read from the program's standard output."""

import glob
import json
import os
import re
import shutil
import statistics
import tempfile
import threading
import time

from sandbox import Sandbox
from scenarios import Figure, Scenario
import runs

UPDATE_TIMER = 5000
VITA_TIMEOUT = 5000
CYCLES = 3              # records and lost links per program
READY_RUNS = 3          # READYs per program, each with a fresh program
IDLE_SECONDS = 60
RECORD_DELAY_MS = 1500  # the record comes this far into the pass
CLOSE_DELAY_MS = 1500   # the silent host closes this far into the pass
EVENT_TIMEOUT_S = 3 * UPDATE_TIMER / 1000 + 5
REACTION_BOUND_MS = 100
START_OFFSET_BOUND_MS = 50

_SENT_AFTER = re.compile(r"client closed after (\d+) ms")
_CLOCK = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d\d\d) ")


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


def _events(box, name):
    if not os.path.exists(box.discord_log):
        return []
    with open(box.discord_log) as log:
        events = [json.loads(line) for line in log if line.strip()]
    return [e for e in events if e.get("event") == name]


def _wait(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value is not None:
            return value
        time.sleep(0.01)
    return None


def _set_activity_after(box, after_s, shows):
    """The time (s) of the first SET_ACTIVITY after after_s that shows a game
    (`shows`) or clears, and its start timestamp."""
    def found():
        for e in _events(box, "set_activity"):
            has = "activity" in e["args"]
            if e["time_ms"] / 1000.0 >= after_s and has == shows:
                start = e["args"]["activity"].get("timestamps", {}).get("start") if has else None
                return e["time_ms"] / 1000.0, start
        return None
    return _wait(found, EVENT_TIMEOUT_S)


def _record_and_lost_link(bin_dir):
    """Per cycle: a handheld whose record comes mid-pass (record -> presence,
    the start's offset), then a host that accepts and closes mid-pass
    without a record (link lost -> cleared)."""
    record_ms, offsets_ms, cleared_ms = [], [], []
    with Sandbox(bin_dir, UPDATE_TIMER, VITA_TIMEOUT) as box:
        box.start_discord()
        program = None
        for cycle in range(CYCLES):
            # A title of its own each time: the same title would keep its first start.
            handheld = box.start_handheld("--delay", str(RECORD_DELAY_MS), "--title", f"Bench Game {cycle}")
            if program is None:
                program = box.start_program()
            line = handheld.wait_line(lambda line: _SENT_AFTER.search(line[1]), EVENT_TIMEOUT_S)
            if line is None:
                raise RuntimeError("reaction bench: no record was read")
            recorded = _stand_in_time(line) - int(_SENT_AFTER.search(line[1]).group(1)) / 1000.0
            sent = _set_activity_after(box, recorded - 0.05, True)
            if sent is None:
                raise RuntimeError("reaction bench: the record was never published")
            record_ms.append((sent[0] - recorded) * 1000.0)
            # Whole seconds, as Discord gets it: 0 is the record's own second.
            offsets_ms.append((sent[1] - int(recorded)) * 1000.0)
            # Swapped just after a poll, so the swap never meets the next one.
            if handheld.wait_line(lambda line: line[0] > recorded + 1 and _SENT_AFTER.search(line[1]),
                                  EVENT_TIMEOUT_S) is None:
                raise RuntimeError("reaction bench: the handheld was not polled again")
            handheld.stop()

            closer = box.start_handheld("--close", "--delay", str(CLOSE_DELAY_MS))
            line = closer.wait_line(lambda line: "closed at once" in line[1], EVENT_TIMEOUT_S)
            if line is None:
                raise RuntimeError("reaction bench: the silent host saw no connection")
            closed = _stand_in_time(line)
            cleared = _set_activity_after(box, closed - 0.05, False)
            if cleared is None:
                raise RuntimeError(f"reaction bench: the lost link at {line[0]:.3f} was never cleared; requests at "
                                   + ", ".join(f"{e['time_ms'] / 1000.0:.3f}" for e in _events(box, "set_activity")))
            cleared_ms.append((cleared[0] - closed) * 1000.0)
            closer.stop()
    return record_ms, offsets_ms, cleared_ms


def _ready_to_screen(bin_dir):
    """READY from a Discord started mid-pass, to the frame naming its user."""
    delays = []
    for index in range(READY_RUNS):
        with Sandbox(bin_dir, UPDATE_TIMER, VITA_TIMEOUT) as box:
            box.start_handheld()
            program = box.start_program()
            time.sleep(1.0 + index * 1.3)  # different points of the pass
            box.start_discord()
            ready = _wait(lambda: next((e["time_ms"] / 1000.0 for e in _events(box, "handshake")), None),
                          EVENT_TIMEOUT_S)
            line = program.wait_line(lambda line: line[1].startswith("Discord user: ")
                                     and "not connected" not in line[1], EVENT_TIMEOUT_S)
            if ready is None or line is None:
                raise RuntimeError("reaction bench: READY never reached the screen")
            delays.append((line[0] - ready) * 1000.0)
    return delays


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


def _idle_wakeups(bin_dir, results, key):
    """Wake-ups per minute with the handheld answering the same record and
    Discord up: nothing changes."""
    with Sandbox(bin_dir, UPDATE_TIMER, VITA_TIMEOUT) as box:
        box.start_handheld()
        box.start_discord()
        program = box.start_program()
        if not program.wait_line(lambda line: line[1].startswith("Playing:"), EVENT_TIMEOUT_S):
            raise RuntimeError("reaction bench: the idle run never showed the game")
        time.sleep(UPDATE_TIMER / 1000.0)
        before = _wakeups(program.pid)
        time.sleep(IDLE_SECONDS)
        results[key] = (_wakeups(program.pid) - before) * 60.0 / IDLE_SECONDS


def _figures(label, record_ms, offsets_ms, cleared_ms, ready_ms, bound):
    def pair(name, values, limit, note=""):
        limit = limit if bound else None
        return [Figure(f"{name}, median ({label})", statistics.median(values), "ms", limit, note),
                Figure(f"{name}, worst ({label})", max(values), "ms", limit)]
    return (pair("record -> presence at Discord", record_ms, REACTION_BOUND_MS,
                 f"{CYCLES} records {RECORD_DELAY_MS} ms into a pass; the stand-ins' clocks count whole "
                 "milliseconds, so a figure under 1 ms may come out below 0")
            + pair("READY -> screen", ready_ms, REACTION_BOUND_MS,
                   f"{READY_RUNS} Discords started mid-pass")
            + pair("link lost -> presence cleared", cleared_ms, REACTION_BOUND_MS,
                   f"{CYCLES} closes {CLOSE_DELAY_MS} ms into a pass")
            + pair("start time's offset from the record", offsets_ms, START_OFFSET_BOUND_MS,
                   "whole seconds as Discord gets them; 0: the record's own second"))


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


def _measure(bin_dir, old_bin_dir):
    result = Scenario("reaction", f"updateTimer={UPDATE_TIMER}: what the program learns, shown and sent",
                      runs.Setup(update_timer=UPDATE_TIMER, vita_timeout=VITA_TIMEOUT, passes=0))
    programs = [("now", bin_dir)] + ([("before", old_bin_dir)] if old_bin_dir else [])
    idle = {}
    # The minute of idling runs beside the rest, each program in its own sandbox.
    idlers = [threading.Thread(target=_idle_wakeups, args=(directory, idle, label)) for label, directory in programs]
    for idler in idlers:
        idler.start()
    for label, directory in programs:
        try:
            record_ms, offsets_ms, cleared_ms = _record_and_lost_link(directory)
            ready_ms = _ready_to_screen(directory)
        except RuntimeError as error:
            result.notes.append(f"{label}: {error}")
            continue
        result.figures += _figures(label, record_ms, offsets_ms, cleared_ms, ready_ms, label == "now")
    for idler in idlers:
        idler.join()
    now = idle.get("now")
    before = idle.get("before")
    # Between two runs of one program the count varies by a few per minute.
    result.figures.append(Figure("idle wake-ups per minute (now)", now, "/min",
                                 None if before is None else 1.1 * before,
                                 "context switches of all threads, nothing changing; bound: the program "
                                 "before, within a tenth"))
    if before is not None:
        result.figures.append(Figure("idle wake-ups per minute (before)", before, "/min"))
    else:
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
