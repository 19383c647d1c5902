"""The tray program orvantel-tray idle for a minute beside the console
program, both healthy at the default timings (5000/5000), each with stand-ins
of its own; the tray program on a session bus of its own (dbus-daemon) with
the stand-in tray host (tools/sni-stand-in) holding its icon. Read over the
same minute: CPU, wake-ups (context switches), threads, peak memory."""

import os
import shutil
import subprocess
import time

import proc_stats
import runs
from processes import Child
from sandbox import Sandbox
from scenarios import IDLE_CORE_BOUND_PERCENT, IDLE_SECONDS, Figure, Scenario

UPDATE_TIMER = 5000
WARMUP_S = 6
# Debian's python3 has the dbus and gi modules the stand-in tray host needs,
# whichever python3 comes first on PATH.
SYSTEM_PYTHON = "/usr/bin/python3"
STAND_IN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "sni-stand-in",
                        "sni_stand_in.py")
_READY_TIMEOUT = 20


def available():
    if shutil.which("dbus-daemon") is None or not os.path.exists(SYSTEM_PYTHON):
        return False
    return subprocess.run([SYSTEM_PYTHON, "-c", "import dbus, dbus.mainloop.glib; from gi.repository import GLib"],
                          stderr=subprocess.DEVNULL).returncode == 0


def _wait_log(path, needle, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path) as log:
                if needle in log.read():
                    return True
        time.sleep(0.05)
    return False


def _readings(pid):
    return proc_stats.cpu_ns(pid), proc_stats.context_switches(pid)


def scenario(bin_dir):
    result = Scenario("tray_idle", "tray program beside the console program, idle at 5000/5000, healthy",
                      runs.Setup(update_timer=UPDATE_TIMER, vita_timeout=UPDATE_TIMER, passes=0))
    if not available():
        result.notes.append("skipped: dbus-daemon or Debian's python3 with python3-dbus and python3-gi is missing")
        return result
    with Sandbox(bin_dir, UPDATE_TIMER, UPDATE_TIMER) as console_box, \
            Sandbox(bin_dir, UPDATE_TIMER, UPDATE_TIMER) as tray_box:
        bus = Child(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                     "--address=unix:path=" + tray_box.path("bus")], tray_box.dir, dict(os.environ))
        tray_box._children.append(bus)
        address = bus.wait_line(lambda line: line[1].startswith("unix:"), _READY_TIMEOUT)
        if address is None:
            result.notes.append("dbus-daemon did not start")
            return result
        env = dict(tray_box._environment(), DBUS_SESSION_BUS_ADDRESS=address[1])
        host = Child([SYSTEM_PYTHON, STAND_IN], tray_box.dir, env)
        tray_box._children.append(host)
        if host.wait_line(lambda line: line[1] == "watching", _READY_TIMEOUT) is None:
            result.notes.append("the stand-in tray host did not start")
            return result

        programs = {}
        for box in (console_box, tray_box):
            box.start_handheld()
            box.start_discord()
        programs["console"] = console_box.start_program()
        tray = Child([os.path.join(bin_dir, "orvantel-tray")], tray_box.dir, env)
        tray_box._children.append(tray)
        programs["tray"] = tray
        log = tray_box.path(".local/state/orvantel/orvantel-tray.log")
        if not (_wait_log(log, "Tooltip: Shown in Discord:", _READY_TIMEOUT)
                and host.wait_line(lambda line: line[1].startswith("registered"), _READY_TIMEOUT)):
            result.notes.append("the tray program never showed the game with its icon registered")
            return result
        time.sleep(WARMUP_S)
        before = {name: _readings(child.pid) for name, child in programs.items()}
        time.sleep(IDLE_SECONDS)
        after = {name: _readings(child.pid) for name, child in programs.items()}

        for name, title in (("console", "console program"), ("tray", "tray program")):
            pid = programs[name].pid
            cpu_ns = after[name][0] - before[name][0]
            result.figures += [
                Figure(f"{title}: CPU, share of one core", cpu_ns / 1e9 / IDLE_SECONDS * 100.0, "%",
                       IDLE_CORE_BOUND_PERCENT),
                Figure(f"{title}: CPU over {IDLE_SECONDS} s", cpu_ns / 1e6, "ms"),
                Figure(f"{title}: wake-ups per minute", (after[name][1] - before[name][1]) * 60.0 / IDLE_SECONDS,
                       "", note="context switches of all its threads"),
                Figure(f"{title}: threads", proc_stats.thread_count(pid), ""),
                Figure(f"{title}: peak resident memory (VmHWM)", proc_stats.vm_hwm_kib(pid), "KiB"),
            ]
        exit_ms = tray.interrupt(10)
        result.figures.append(Figure("tray program: SIGINT to exit", exit_ms, "ms",
                                     note="presence cleared, then the icon taken away"))
    return result
