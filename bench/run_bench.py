#!/usr/bin/env python3
"""Measures what the program costs per pass in nine states, against the real
binary and the stand-ins, discovery (vitaIP=auto) on a network of
namespaces, and how soon cover art found reaches Discord (art_bench.py);
prints one table (figure, value, bound); the same results go to a JSON
file.

Usage: run_bench.py --bin-dir DIR [--old-bin-dir OLD] --out FILE
DIR holds orvantel, orvantel-tray, orvantel-handheld-sim, orvantel-discord-sim
and orvantel-bench-floor; OLD holds an orvantel built from older code, whose
reaction figures are shown beside this one's. Needs Linux (/proc, pidfd),
strace, unshare and openssl."""

import argparse
import datetime
import os
import shutil
import subprocess
import sys
import threading

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__

import art_bench  # noqa: E402 (after the bytecode setting)
import discord_start_bench  # noqa: E402
import discovery_bench  # noqa: E402
import proc_stats  # noqa: E402
import reaction_bench
import runs
import scenarios
import tray_bench
from report import print_table, write_json
from sandbox import Sandbox
from scenarios import Figure


def machine_floor(bin_dir):
    """The bare cost, on this machine, of one 100 ms sleep and one TCP
    exchange with the stand-in: the least any pass of the program can cost."""
    with Sandbox(bin_dir, 100, 1000) as box:
        box.start_handheld()
        floor = subprocess.run([os.path.join(bin_dir, "orvantel-bench-floor"), box.vita_host, "100", "50"],
                               capture_output=True, text=True, timeout=60, check=True)
    values = dict(line.split() for line in floor.stdout.splitlines())
    return [Figure("one 100 ms sleep, CPU", float(values["sleep_us"]) / 1000.0, "ms"),
            Figure("one TCP exchange with the stand-in, CPU", float(values["exchange_us"]) / 1000.0, "ms")]


def measure(bin_dir, scenario, healthy_cpu_ms, network_prefix):
    """Runs the timing and the traced run of one scenario (side by side for
    the minute-long idle one: the tracer's slowdown stays in its own run)."""
    prefix = ()
    if scenario.setup.private_network:
        if network_prefix is None:
            scenario.notes.append("skipped: no private network namespace (unshare -n) on this system, and "
                                  'resolving "NULL" would query the real name servers')
            return
        prefix = network_prefix
    results = {}

    def run(kind, function):
        results[kind] = function(bin_dir, scenario.setup, prefix)

    workers = [threading.Thread(target=run, args=("timing", runs.timing_run)),
               threading.Thread(target=run, args=("trace", runs.trace_run))]
    side_by_side = scenario.key == "idle"
    for worker in workers:
        worker.start()
        if not side_by_side:
            worker.join()
    for worker in workers:
        worker.join()
    if set(results) != {"timing", "trace"}:
        raise RuntimeError(f"scenario {scenario.key}: a run failed")
    timing, trace = results["timing"], results["trace"]
    scenario.figures = (scenarios.timing_figures(scenario, timing, healthy_cpu_ms)
                        + scenarios.trace_figures(scenario, trace))
    if timing.failure or trace.failure:
        scenarios.fail_bounds(scenario.figures, timing.failure or trace.failure)
    return next(figure.value for figure in scenario.figures if figure.name == "CPU per pass")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--old-bin-dir", help="an orvantel from older code, measured beside this one's")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    for tool in ("strace", "unshare"):
        if shutil.which(tool) is None:
            sys.exit(f"run_bench: {tool} is not installed (scripts/install-deps installs it)")

    print("measuring the machine's floor ...", file=sys.stderr)
    machine = machine_floor(bin_dir)
    network_prefix = runs.private_network_prefix()
    all_scenarios = scenarios.all_scenarios()
    healthy_cpu_ms = None
    for scenario in all_scenarios:
        print(f"scenario {scenario.key}: {scenario.title} ...", file=sys.stderr)
        cpu_ms = measure(bin_dir, scenario, healthy_cpu_ms, network_prefix)
        if scenario.key == "healthy":
            healthy_cpu_ms = cpu_ms
            print(f"scenario healthy: {scenarios.LATENCY_CHANGES} title changes ...", file=sys.stderr)
            latency = runs.latency_run(bin_dir, scenario.setup, scenarios.LATENCY_CHANGES,
                                       scenarios.LATENCY_SPACING_S, scenarios.RATE_WINDOW_S)
            scenario.figures += scenarios.latency_figures(latency)

    print("scenario tray_idle: the tray program beside the console program, idle (about a minute) ...",
          file=sys.stderr)
    all_scenarios.append(tray_bench.scenario(bin_dir))
    print("scenario reaction: changes, lost links, a vanished handheld and READYs, now and before, side by side "
          "(about a minute and a half) ...", file=sys.stderr)
    all_scenarios.append(reaction_bench.scenario(bin_dir, args.old_bin_dir and os.path.abspath(args.old_bin_dir)))

    print(f"scenario discord_start: Discord started {discord_start_bench.HEAD_START_S} s after the program, "
          "then brief outages (about a minute and a half) ...", file=sys.stderr)
    all_scenarios.append(discord_start_bench.scenario(bin_dir))

    print(f"scenario art: record -> presence with cover art, the first time and cached, {art_bench.RUNS} starts "
          "each, and a stop while a request stalls (a few seconds) ...", file=sys.stderr)
    all_scenarios.append(art_bench.scenario(bin_dir))

    print("scenario discovery: vitaIP=auto on a namespace network (about eleven minutes: the handheld sleeps ten) ...", file=sys.stderr)
    all_scenarios.append(discovery_bench.scenario(bin_dir))

    print_table(machine, all_scenarios, sys.stdout)
    write_json(args.out, {
        "generated": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "command": " ".join(sys.argv),
        "cpu_method": proc_stats.CPU_METHOD,
        "kernel": os.uname().release,
        "cpus": os.cpu_count(),
    }, machine, all_scenarios)
    print(f"results written to {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
