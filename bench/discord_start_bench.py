"""How soon the presence follows Discord's start when the program was there
first (as at login, when the library's reconnect delay has grown to its
longest), and when Discord comes back after a short outage.

Each time runs from the moment the Discord stand-in's socket was made (the
socket file's time, which the kernel takes from a clock that may be up to a
tick behind) to the stand-in's log of the first SET_ACTIVITY that shows the
game: both by the wall clock."""

import json
import os
import time

from sandbox import Sandbox
from scenarios import Figure, Scenario
import runs

UPDATE_TIMER = 1000
HEAD_START_S = 70    # the program runs this long before Discord first starts
OUTAGE_S = 3
OUTAGES = 3
EVENT_TIMEOUT_S = 90  # longer than the library's longest reconnect delay
BOUND_MS = 1000


def _shown_after(box, after_s):
    """The time (s) of the first SET_ACTIVITY at or after after_s that shows
    a game, or None."""
    if not os.path.exists(box.discord_log):
        return None
    with open(box.discord_log) as log:
        for line in log:
            event = json.loads(line) if line.strip() else {}
            if (event.get("event") == "set_activity" and "activity" in event["args"]
                    and event["time_ms"] / 1000.0 >= after_s):
                return event["time_ms"] / 1000.0
    return None


def _start_to_presence_ms(box):
    """Starts the Discord stand-in and waits for the presence: the time from
    its socket's making to the presence, in ms, or None if none came."""
    discord = box.start_discord()
    made = os.stat(box.discord_socket).st_mtime
    deadline = time.monotonic() + EVENT_TIMEOUT_S
    while time.monotonic() < deadline:
        shown = _shown_after(box, made)
        if shown is not None:
            return discord, (shown - made) * 1000.0
        time.sleep(0.01)
    return discord, None


def scenario(bin_dir):
    result = Scenario("discord_start", f"Discord started {HEAD_START_S} s after the program, then "
                      f"{OUTAGES} outages of {OUTAGE_S} s, at updateTimer={UPDATE_TIMER}",
                      runs.Setup(update_timer=UPDATE_TIMER, vita_timeout=UPDATE_TIMER, passes=0))
    with Sandbox(bin_dir, UPDATE_TIMER, UPDATE_TIMER) as box:
        box.start_handheld()
        box.start_program()
        time.sleep(HEAD_START_S)
        discord, first = _start_to_presence_ms(box)
        outages = []
        for _ in range(OUTAGES):
            discord.stop()
            time.sleep(OUTAGE_S)
            discord, delay = _start_to_presence_ms(box)
            outages.append(delay)
    result.figures.append(Figure(f"Discord starts {HEAD_START_S} s after the program → presence", first, "ms",
                                 BOUND_MS, "" if first is not None else "no presence came"))
    measured = [delay for delay in outages if delay is not None]
    result.figures.append(Figure(f"Discord back after {OUTAGE_S} s away → presence, worst of {OUTAGES}",
                                 max(measured) if len(measured) == OUTAGES else None, "ms", BOUND_MS,
                                 "each: " + ", ".join(f"{delay:.1f}" for delay in measured)
                                 if len(measured) == OUTAGES else "a presence did not come"))
    return result


if __name__ == "__main__":
    import argparse
    import sys
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True)
    args = parser.parse_args()
    for figure in scenario(os.path.abspath(args.bin_dir)).figures:
        print(f"{figure.name}: {figure.value if figure.value is None else round(figure.value, 1)} {figure.unit}"
              f" (bound {figure.bound}) {figure.note}", file=sys.stdout)
