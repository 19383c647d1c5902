#!/usr/bin/env python3
"""Record -> presence with art: how soon a game's picture found on the
SteamGridDB stand-in (tools/art-stand-in) reaches Discord, the first time
(the lookup asks the stand-in) and cached (a second start, which asks
nothing), and how long a stop takes while a request is stalled.

Part of run_bench.py's table (make bench); alone:
Usage: art_bench.py --bin-dir DIR [--out FILE]
DIR holds orvantel, orvantel-handheld-sim and orvantel-discord-sim. Needs
openssl (the stand-in's certificate) and python3; run it in a network
namespace of its own (unshare -rn) or beside nothing else on 127.0.0.1."""

import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__

import runs  # noqa: E402 (after the bytecode setting)
from reaction_bench import _SENT_AFTER, _events, _record_sent  # noqa: E402
from report import print_table, write_json  # noqa: E402
from sandbox import Sandbox  # noqa: E402
from scenarios import Figure, Scenario  # noqa: E402

UPDATE_TIMER = 5000
VITA_TIMEOUT = 5000
RUNS = 5
EVENT_TIMEOUT_S = 30
STOP_BOUND_MS = 300
KEY = "bench-key-0123456789abcdef"
ART = "https://cdn.stand-in.test/grid/p4g-square.png"
STAND_IN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "art-stand-in",
                        "art_stand_in.py")


class ArtSandbox(Sandbox):
    """A sandbox whose program has an artKey and asks the stand-in."""

    def __init__(self, bin_dir):
        super().__init__(bin_dir, UPDATE_TIMER, VITA_TIMEOUT)
        with open(self.path("orvantel.ini"), "a") as ini:
            ini.write(f"artKey={KEY}\n")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", self.path("key.pem"), "-out", self.path("cert.pem")],
                       check=True, capture_output=True)
        self.art_port = None

    def start_art(self, mode="ok"):
        child = self._start([STAND_IN, "--port", "0", "--cert", self.path("cert.pem"), "--cert-key",
                             self.path("key.pem"), "--key", KEY, "--mode", mode, "--log",
                             self.path("art-requests")], "listening on")
        self.art_port = child.lines()[0][1].rsplit(":", 1)[1]
        return child

    def _environment(self):
        env = super()._environment()
        env.update(XDG_STATE_HOME=self.path("state"),
                   ORVANTEL_ART_URL=f"https://127.0.0.1:{self.art_port}/api/v2",
                   ORVANTEL_ART_CA=self.path("cert.pem"))
        return env


def _record_to_presence(box, handheld):
    """Milliseconds from the handheld's record to the first SET_ACTIVITY that
    shows the game, and to the first that shows it with the art. The record's
    time comes from the stand-in's clock, which may run some milliseconds
    apart from the Discord stand-in's: compare the two figures."""
    line = handheld.wait_line(lambda line: _SENT_AFTER.search(line[1]), EVENT_TIMEOUT_S)
    if line is None:
        raise RuntimeError("art bench: no record was read")
    recorded_ms = _record_sent(line) * 1000.0
    deadline = time.monotonic() + EVENT_TIMEOUT_S
    while time.monotonic() < deadline:
        shown = [(event["time_ms"], event["args"]["activity"].get("assets", {}).get("large_image"))
                 for event in _events(box.discord_log, "set_activity")
                 if "activity" in event["args"] and event["time_ms"] >= recorded_ms - 50]
        with_art = [at for at, image in shown if image == ART]
        if with_art:
            return shown[0][0] - recorded_ms, with_art[0] - recorded_ms
        time.sleep(0.01)
    raise RuntimeError("art bench: the art was never published")


def _first_and_cached(bin_dir):
    """Per run: (presence, presence with art) in ms, a first start and a second."""
    first, cached = [], []
    for _ in range(RUNS):
        with ArtSandbox(bin_dir) as box:
            box.start_art()
            box.start_discord()
            for times in (first, cached):
                handheld = box.start_handheld("--title", "Persona 4 Golden", "--title-id", "PCSE00120")
                program = box.start_program()
                times.append(_record_to_presence(box, handheld))
                program.interrupt(10)
                program.reap()
                handheld.stop()
    return first, cached


def _stop_while_stalled(bin_dir):
    stops = []
    for _ in range(RUNS):
        with ArtSandbox(bin_dir) as box:
            box.start_art("slow")
            box.start_discord()
            box.start_handheld("--title", "Persona 4 Golden", "--title-id", "PCSE00120")
            program = box.start_program()
            # The program's request has reached the stand-in, which never answers.
            deadline = time.monotonic() + EVENT_TIMEOUT_S
            while not os.path.exists(box.path("art-requests")) and time.monotonic() < deadline:
                time.sleep(0.01)
            stops.append(program.interrupt(10))
            program.reap()
    return stops


def scenario(bin_dir):
    """The art scenario, measured: its figures as the bench's table shows them."""
    result = Scenario("art", "record -> presence with art (first time / cached), stop while a request stalls",
                      runs.Setup(update_timer=UPDATE_TIMER, vita_timeout=VITA_TIMEOUT, passes=0,
                                 handheld=[], steady_text="Playing:"))
    if shutil.which("openssl") is None:
        result.notes.append("skipped: openssl is not installed (scripts/install-deps installs it)")
        return result
    first, cached = _first_and_cached(bin_dir)
    stops = _stop_while_stalled(bin_dir)
    median = statistics.median
    result.figures = [
        Figure("record -> presence, as without art (median)", median([p for p, _ in first + cached]), "ms"),
        Figure("record -> presence with art, first time (median)", median([a for _, a in first]), "ms"),
        Figure("record -> presence with art, first time (max)", max(a for _, a in first), "ms"),
        Figure("record -> presence with art, cached (median)", median([a for _, a in cached]), "ms"),
        Figure("record -> presence with art, cached (max)", max(a for _, a in cached), "ms"),
        Figure("stop during a stalled request (max)", max(s for s in stops if s is not None), "ms", STOP_BOUND_MS,
               "" if None not in stops else "a stop did not end the program within 10 s"),
    ]
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--out")
    options = parser.parse_args()
    scenario_run = scenario(os.path.abspath(options.bin_dir))
    print_table([], [scenario_run], sys.stdout)
    if options.out:
        write_json(options.out, {"date": datetime.datetime.now().isoformat(timespec="seconds")}, [], [scenario_run])
    return 0 if scenario_run.figures and all(figure.meets is not False for figure in scenario_run.figures) else 1


if __name__ == "__main__":
    sys.exit(main())
