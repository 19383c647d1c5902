"""Discovery (vitaIP=auto) on a test network of namespaces, as the tests
build it (tests/support/test_network.h): how fast the handheld is found, what
a sweep costs, how often the sweeps come while it is away, and how quickly a
stop ends a sweep. Needs root, ip and nsenter; no packet leaves the
namespaces."""

import json
import os
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

import proc_stats
from processes import Child
from scenarios import Figure, Scenario
import runs

UPDATE_TIMER = 500
VITA_TIMEOUT = 300
FOUND_BOUND_MS = 1000
SWEEP_CPU_BOUND_MS = 5
SWEEP_RSS_BOUND_KIB = 512
SWEEPS_PER_HOUR_BOUND = 66  # one every 55 s once backed off (65.5), read to a 20 ms poll
EXIT_BOUND_MS = 50
COST_RUNS = 5      # the CPU figures move by milliseconds from run to run
AWAY_WINDOW_S = 100  # sweeps at 0, 30 and 85 s: the backoff's 30 s, then its 55 s
# The user's figures at the default timings.
USER_UPDATE_TIMER = 5000
USER_VITA_TIMEOUT = 5000
FOUND_SCREEN_BOUND_MS = 100
MOVE_BOUND_MS = USER_UPDATE_TIMER + 2000   # one pass and 2 s
SWITCHED_ON_AFTER_S = 12                   # past the first look's sweep, some way into a pass
OUTSIDE_WINDOW_S = 30
# The handheld's ten-minute sleep before it wakes at a new address; it runs
# beside the rest of the scenario. The backoff is at its 55 s from 85 s on,
# so ORVANTEL_BENCH_WAKE_SLEEP_S=150 gives the same wake in less time (the
# packets per hour then weigh the first two sweeps more).
WAKE_SLEEP_S = float(os.environ.get("ORVANTEL_BENCH_WAKE_SLEEP_S", "600"))
WAKE_BOUND_MS = 60000
# The packets of the first ten minutes of an absence under the old doubling
# backoff (sweeps at 0, 30, 90, 210 and 450 s) of a silent /24.
OLD_TEN_MINUTES_SWEEPS = 5
_START_TIMEOUT = 10


def available():
    return os.geteuid() == 0 and shutil.which("ip") and shutil.which("nsenter")


def _run(*argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)


class Network:
    """The computer's namespace with LAN segments (a bridge each) and devices
    (a namespace each, with their own hardware address)."""

    _count = 0

    def __init__(self):
        Network._count += 1
        self.prefix = f"ovb{os.getpid()}-{Network._count}"
        self.namespaces = []
        self.next = 0
        self.computer = self._namespace("pc")

    def _namespace(self, role):
        ns = f"{self.prefix}-{role}"
        _run("ip", "netns", "add", ns)
        self.namespaces.append(ns)
        _run("ip", "netns", "exec", ns, "sysctl", "-q", "-w", "net.ipv6.conf.all.disable_ipv6=1",
             "net.ipv6.conf.default.disable_ipv6=1")
        _run("ip", "-n", ns, "link", "set", "lo", "up")
        return ns

    def _wait_up(self, ns, link):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            shown = subprocess.run(["ip", "-n", ns, "-o", "link", "show", link], capture_output=True,
                                   text=True).stdout
            if ",LOWER_UP" in shown and "state UP" in shown:
                return
            time.sleep(0.01)
        raise RuntimeError(f"{link} in {ns} does not come up")

    def segment(self, link, cidr):
        self.next += 1
        ns = self._namespace(f"s{self.next}")
        _run("ip", "-n", ns, "link", "add", "br0", "type", "bridge")
        _run("ip", "-n", ns, "link", "set", "br0", "up")
        _run("ip", "-n", self.computer, "link", "add", link, "type", "veth", "peer", "name", "uplink", "netns", ns)
        _run("ip", "-n", ns, "link", "set", "uplink", "master", "br0", "up")
        _run("ip", "-n", self.computer, "addr", "add", cidr, "dev", link)
        _run("ip", "-n", self.computer, "link", "set", link, "up")
        self._wait_up(self.computer, link)
        return ns

    def device(self, segment, cidr, hardware):
        self.next += 1
        ns = self._namespace(f"d{self.next}")
        port = f"p{self.next}"
        _run("ip", "-n", ns, "link", "add", "eth0", "address", hardware, "type", "veth", "peer", "name", port,
             "netns", segment)
        _run("ip", "-n", segment, "link", "set", port, "master", "br0", "up")
        _run("ip", "-n", ns, "addr", "add", cidr, "dev", "eth0")
        _run("ip", "-n", ns, "link", "set", "eth0", "up")
        self._wait_up(ns, "eth0")
        return ns

    @staticmethod
    def move(device, old_cidr, new_cidr):
        _run("ip", "-n", device, "addr", "del", old_cidr, "dev", "eth0")
        _run("ip", "-n", device, "addr", "add", new_cidr, "dev", "eth0")

    @staticmethod
    def link(device, up):
        """Takes `device` off its segment (its link down: it answers nothing,
        not even ARP) or puts it back."""
        _run("ip", "-n", device, "link", "set", "eth0", "up" if up else "down")

    def renumber(self, link, old_cidr, new_cidr):
        _run("ip", "-n", self.computer, "addr", "del", old_cidr, "dev", link)
        _run("ip", "-n", self.computer, "addr", "add", new_cidr, "dev", link)

    def default_route(self, gateway):
        _run("ip", "-n", self.computer, "route", "replace", "default", "via", gateway)

    def computer_sysctl(self, *settings):
        _run("ip", "netns", "exec", self.computer, "sysctl", "-q", "-w", *settings)

    @staticmethod
    def misaddressed(device):
        """Packets `device` received for an address not its own (it forwards
        nothing): what the computer sent through it as its gateway."""
        table = subprocess.run(["ip", "netns", "exec", device, "cat", "/proc/net/snmp"], capture_output=True,
                               text=True, check=True).stdout.splitlines()
        ip_lines = [line.split()[1:] for line in table if line.startswith("Ip:")]
        return int(dict(zip(ip_lines[0], ip_lines[1]))["InAddrErrors"])

    @staticmethod
    def enter(ns):
        return ["nsenter", f"--net=/run/netns/{ns}", "--"]

    def close(self):
        for ns in reversed(self.namespaces):
            pids = subprocess.run(["ip", "netns", "pids", ns], capture_output=True, text=True).stdout.split()
            for pid in pids:
                try:
                    os.kill(int(pid), 9)
                except ProcessLookupError:
                    pass
            subprocess.run(["ip", "netns", "delete", ns], stderr=subprocess.DEVNULL)


class World:
    """One run: a network, a directory that is the program's cwd, home and
    XDG directories, and the children started in it."""

    def __init__(self, bin_dir):
        self.bin_dir = bin_dir
        self.net = Network()
        self.dir = tempfile.mkdtemp(prefix="orvantel-bench-disco-")
        self.children = []

    def env(self):
        env = dict(os.environ)
        env.update(HOME=self.dir, XDG_RUNTIME_DIR=self.dir, XDG_DATA_HOME=f"{self.dir}/data",
                   XDG_STATE_HOME=f"{self.dir}/state", TMPDIR=self.dir)
        return env

    def handheld(self, device):
        child = Child([*Network.enter(device), os.path.join(self.bin_dir, "orvantel-handheld-sim"),
                       "--listen", "0.0.0.0"], self.dir, self.env())
        self.children.append(child)
        if not child.wait_line(lambda line: "Listening on" in line[1], _START_TIMEOUT):
            raise RuntimeError("the handheld stand-in did not start")
        return child

    def discord(self):
        """The Discord stand-in on the program's socket; its log of events."""
        log = os.path.join(self.dir, "discord-events.jsonl")
        child = Child([os.path.join(self.bin_dir, "orvantel-discord-sim"), "--socket",
                       os.path.join(self.dir, "discord-ipc-0"), "--log", log], self.dir, self.env())
        self.children.append(child)
        if not child.wait_line(lambda line: "listening on" in line[1], _START_TIMEOUT):
            raise RuntimeError("the Discord stand-in did not start")
        return log

    def state_file(self, text):
        os.makedirs(f"{self.dir}/state/orvantel", exist_ok=True)
        with open(f"{self.dir}/state/orvantel/handheld", "w") as state:
            state.write(text)

    def program(self, vita_ip="auto", update_timer=UPDATE_TIMER, vita_timeout=VITA_TIMEOUT):
        with open(os.path.join(self.dir, "orvantel.ini"), "w") as ini:
            ini.write(f"[General]\nvitaIP={vita_ip}\nappID=123456789012345678\n"
                      f"updateTimer={update_timer}\nvitaTimeout={vita_timeout}\n")
        started = time.time()
        child = Child([*Network.enter(self.net.computer), os.path.join(self.bin_dir, "orvantel")], self.dir,
                      self.env())
        self.children.append(child)
        return child, started

    def close(self):
        for child in reversed(self.children):
            child.stop()
        self.net.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _session_ms(sim, count, since, timeout=20):
    """Milliseconds from `since` to the end of the stand-in's `count`th
    session: it writes a line when the client closes, which the poller does
    as soon as the record is in. The probe that finds the handheld is one
    session, the poller's first pass the next."""
    line = sim.wait_line(lambda line: " sent " in line[1] and sum(" sent " in text for _, text in sim.lines()) >= count,
                         timeout)
    if line is None:
        return None
    sessions = [stamp for stamp, text in sim.lines() if " sent " in text]
    return (sessions[count - 1] - since) * 1000.0


def _sockets(pid):
    try:
        return sum(1 for fd in os.listdir(f"/proc/{pid}/fd")
                   if os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:"))
    except (FileNotFoundError, ProcessLookupError):
        return 0


def _wait(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.002)
    return condition()


def found_on(bin_dir, cidr, handheld_cidr, state=False):
    """Milliseconds from start to the poller's first record with one handheld
    on a network of silent addresses; with `state`, of a second start that
    finds the state file of the first."""
    with World(bin_dir) as world:
        lan = world.net.segment("lan0", cidr)
        sim = world.handheld(world.net.device(lan, handheld_cidr, "02:00:00:80:00:01"))
        program, started = world.program()
        first = _session_ms(sim, 2, started)
        if not state:
            return first
        program.stop()
        _, started = world.program()
        return _session_ms(sim, 4, started)


def found_after_move(bin_dir):
    """Milliseconds from the move to the poller's first record at the new
    address."""
    with World(bin_dir) as world:
        lan = world.net.segment("lan0", "10.81.1.1/24")
        device = world.net.device(lan, "10.81.1.20/24", "02:00:00:81:00:01")
        sim = world.handheld(device)
        _, started = world.program()
        if _session_ms(sim, 2, started) is None:
            return None
        before = sum(" sent " in text for _, text in sim.lines())
        moved = time.time()
        Network.move(device, "10.81.1.20/24", "10.81.1.77/24")
        return _session_ms(sim, before + 2, moved, 30)


def _packets_into(segment):
    """Packets the segment's bridge has received from the computer."""
    shown = subprocess.run(["ip", "-n", segment, "-s", "link", "show", "uplink"], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    for index, line in enumerate(shown):
        if line.strip().startswith("RX:"):
            return int(shown[index + 1].split()[1])
    raise RuntimeError("no packet counts for the segment's uplink")


def sweep_packets(bin_dir):
    """Packets one sweep of a silent /24 sends into the LAN (ARP requests,
    as the computer's neighbour settings repeat them)."""
    with World(bin_dir) as world:
        lan = world.net.segment("lan0", "10.93.1.1/24")
        before = _packets_into(lan)
        program, _ = world.program(update_timer=5000)
        if not _wait(lambda: _sockets(program.pid) > 50, 10) or not _wait(lambda: _sockets(program.pid) <= 4, 10):
            return None
        # The neighbour table asks each address again after the probes ended.
        time.sleep(5)
        return _packets_into(lan) - before


def wake_to_presence(bin_dir, sleep_s=WAKE_SLEEP_S):
    """A handheld whose game is at Discord sleeps `sleep_s` (it answers
    nothing, not even ARP) and wakes at a new address: milliseconds from the
    sleep to the presence's clear at Discord, from the wake to its game at
    Discord again, and the packets sent into the LAN per hour of the
    sleep."""
    with World(bin_dir) as world:
        log = world.discord()
        lan = world.net.segment("lan0", "10.92.1.1/24")
        device = world.net.device(lan, "10.92.1.20/24", "02:00:00:92:00:01")
        world.handheld(device)
        world.program(update_timer=USER_UPDATE_TIMER, vita_timeout=USER_VITA_TIMEOUT)
        if not _wait(lambda: any(has for _, has in _activities(log)), 20):
            return None, None, None
        Network.move(device, "10.92.1.20/24", "10.92.99.20/24")
        asleep = time.time()
        before = _packets_into(lan)
        time.sleep(sleep_s)
        cleared = next((stamp for stamp, has in _activities(log) if not has and stamp >= asleep), None)
        cleared_ms = None if cleared is None else (cleared - asleep) * 1000.0
        per_hour = (_packets_into(lan) - before) * 3600.0 / (time.time() - asleep)
        Network.move(device, "10.92.99.20/24", "10.92.1.77/24")
        woke = time.time()

        def back():
            return next((stamp for stamp, has in _activities(log) if has and stamp >= woke), None)

        if not _wait(lambda: back() is not None, 120):
            return cleared_ms, None, per_hour
        return cleared_ms, (back() - woke) * 1000.0, per_hour


def _activities(log):
    """(time, has an activity) of each SET_ACTIVITY the Discord stand-in got."""
    if not os.path.exists(log):
        return []
    with open(log) as lines:
        events = [json.loads(line) for line in lines if line.strip()]
    return [(e["time_ms"] / 1000.0, "activity" in e["args"]) for e in events if e.get("event") == "set_activity"]


def _frame_time(program, text, since, timeout):
    line = program.wait_line(lambda line: line[0] >= since and text in line[1], timeout)
    return None if line is None else line[0]


def found_to_screen(bin_dir):
    """Milliseconds from the probe that finds the handheld (its first
    session at the stand-in) to the first frame that shows it connected."""
    with World(bin_dir) as world:
        lan = world.net.segment("lan0", "10.85.1.1/24")
        sim = world.handheld(world.net.device(lan, "10.85.1.20/24", "02:00:00:85:00:01"))
        program, started = world.program(update_timer=USER_UPDATE_TIMER, vita_timeout=USER_VITA_TIMEOUT)
        shown = _frame_time(program, "PS Vita: connected to 10.85.1.20:51966", started, 20)
        if shown is None or _session_ms(sim, 1, started) is None:
            return None
        return (shown - started) * 1000.0 - _session_ms(sim, 1, started)


def move_to_presence_back(bin_dir):
    """Milliseconds from the move of a handheld whose game is at Discord to
    the presence showing it again from the new address: the first activity
    after the clear the move caused, or, when nothing was cleared, the first
    record at the new address."""
    with World(bin_dir) as world:
        log = world.discord()
        lan = world.net.segment("lan0", "10.86.1.1/24")
        device = world.net.device(lan, "10.86.1.20/24", "02:00:00:86:00:01")
        sim = world.handheld(device)
        program, started = world.program(update_timer=USER_UPDATE_TIMER, vita_timeout=USER_VITA_TIMEOUT)
        if not _wait(lambda: any(has for _, has in _activities(log)), 20):
            return None
        # Some way into a pass, as a move comes when it likes.
        time.sleep(USER_UPDATE_TIMER / 1000.0 * 0.5)
        before = sum(" sent " in text for _, text in sim.lines())
        moved = time.time()
        Network.move(device, "10.86.1.20/24", "10.86.1.77/24")
        record_ms = _session_ms(sim, before + 2, moved, 40)
        if record_ms is None:
            return None
        time.sleep(1.0)  # the presence follows the record within the publisher's reaction
        after = [(stamp, has) for stamp, has in _activities(log) if stamp >= moved]
        cleared = next((stamp for stamp, has in after if not has), None)
        if cleared is None:
            return record_ms
        back = next((stamp for stamp, has in after if has and stamp > cleared), None)
        return None if back is None else (back - moved) * 1000.0


def switched_on_to_connected(bin_dir):
    """Milliseconds from a handheld coming up at the address found last,
    SWITCHED_ON_AFTER_S after the start, to the poller's first record from
    it (the stand-in's second session: the probe's is the first). Off, it
    answers nothing, not even ARP."""
    with World(bin_dir) as world:
        lan = world.net.segment("lan0", "10.87.1.1/24")
        world.net.computer_sysctl("net.ipv4.neigh.lan0.mcast_solicit=1", "net.ipv4.neigh.lan0.retrans_time_ms=100")
        device = world.net.device(lan, "10.87.99.20/24", "02:00:00:87:00:01")
        world.state_file("address=10.87.1.20\nhardware=02:00:00:87:00:01\n")
        program, started = world.program(update_timer=USER_UPDATE_TIMER, vita_timeout=USER_VITA_TIMEOUT)
        time.sleep(max(0.0, started + SWITCHED_ON_AFTER_S - time.time()))
        Network.move(device, "10.87.99.20/24", "10.87.1.20/24")
        on = time.time()
        sim = world.handheld(device)
        return _session_ms(sim, 2, on, 40)


def connects_outside(bin_dir):
    """Packets sent through the router to addresses outside the swept
    networks in OUTSIDE_WINDOW_S after the computer's LAN moved from
    10.88.1.0/24 to 10.89.1.0/24 with the handheld gone."""
    with World(bin_dir) as world:
        lan = world.net.segment("lan0", "10.88.1.1/24")
        device = world.net.device(lan, "10.88.1.20/24", "02:00:00:88:00:01")
        world.handheld(device)
        program, started = world.program(update_timer=USER_UPDATE_TIMER, vita_timeout=USER_VITA_TIMEOUT)
        if _frame_time(program, "PS Vita: connected to 10.88.1.20:51966", started, 20) is None:
            return None
        Network.move(device, "10.88.1.20/24", "10.90.1.20/24")
        router = world.net.device(lan, "10.89.1.254/24", "02:00:00:89:00:fe")
        world.net.renumber("lan0", "10.88.1.1/24", "10.89.1.1/24")
        world.net.default_route("10.89.1.254")
        time.sleep(OUTSIDE_WINDOW_S)
        return Network.misaddressed(router)


def sweep_cost(bin_dir):
    """CPU time and peak resident memory of one full sweep of a silent /24,
    read when its last probe has ended: the program with vitaIP=auto against
    the same program with nothing to sweep (no LAN interface: the sweep's own
    cost) and against it pinned to a silent address (the whole of discovery),
    each read the same time after its start. Three (cpu ms, KiB) pairs."""
    readings = {}
    for kind in ("sweep", "nothing to sweep", "pinned"):
        with World(bin_dir) as world:
            if kind != "nothing to sweep":
                world.net.segment("lan0", "10.82.1.1/24")
            program, started = world.program("10.82.1.99" if kind == "pinned" else "auto", update_timer=5000)
            if kind == "sweep":
                if not _wait(lambda: _sockets(program.pid) > 50, 10) or not _wait(
                        lambda: _sockets(program.pid) <= 4, 10):
                    return None
                elapsed = time.time() - started
            else:
                time.sleep(max(0.0, started + elapsed - time.time()))
            readings[kind] = (proc_stats.cpu_ns(program.pid) / 1e6, proc_stats.vm_hwm_kib(program.pid))
    return readings


def _median_cost(runs_):
    """Each reading's median over the runs; None when a run failed."""
    if any(run is None for run in runs_):
        return None
    return {kind: tuple(statistics.median(run[kind][index] for run in runs_) for index in range(2))
            for kind in runs_[0]}


def sweeps_while_away(bin_dir, window_s=AWAY_WINDOW_S):
    """The start times of the sweeps in `window_s` with no handheld on the LAN."""
    with World(bin_dir) as world:
        world.net.segment("lan0", "10.83.1.1/24")
        # A pass a second: discovery's watch then sees the backoff to the second.
        program, started = world.program(update_timer=1000)
        starts = []
        sweeping = False
        while time.time() - started < window_s:
            now = _sockets(program.pid) > 50
            if now and not sweeping:
                starts.append(time.time() - started)
            sweeping = now
            time.sleep(0.02)
        return starts


def exit_during_sweep(bin_dir):
    with World(bin_dir) as world:
        world.net.segment("lan0", "10.84.0.1/22")
        program, _ = world.program(update_timer=5000)
        if not _wait(lambda: _sockets(program.pid) > 100, 10):
            return None, None
        exit_ms = program.interrupt(10)
        status, _ = program.reap()
        return exit_ms, status


def scenario(bin_dir):
    """The discovery figures as one scenario of the report."""
    result = Scenario("discovery", "vitaIP=auto on a namespace network",
                      runs.Setup(update_timer=UPDATE_TIMER, vita_timeout=VITA_TIMEOUT, passes=0))
    if not available():
        result.notes.append("skipped: network namespaces need root, ip and nsenter")
        return result
    away = {}
    # The minute and a half with the handheld away, and the handheld's
    # sleep, run beside the rest.
    watcher = threading.Thread(target=lambda: away.setdefault("starts", sweeps_while_away(bin_dir)))
    watcher.start()
    sleeper = threading.Thread(target=lambda: away.setdefault("wake", wake_to_presence(bin_dir)))
    sleeper.start()
    figures = [
        Figure(f"handheld found -> screen (updateTimer={USER_UPDATE_TIMER})", found_to_screen(bin_dir), "ms",
               FOUND_SCREEN_BOUND_MS, "the probe's session at the stand-in to the frame that shows it connected"),
        Figure(f"move -> presence back (updateTimer={USER_UPDATE_TIMER}, vitaTimeout={USER_VITA_TIMEOUT})",
               move_to_presence_back(bin_dir), "ms", MOVE_BOUND_MS,
               "moved half a pass after a record; the pass after the move gives up the old address once discovery finds the new one"),
        Figure(f"handheld switched on {SWITCHED_ON_AFTER_S} s after start -> connected",
               switched_on_to_connected(bin_dir), "ms", USER_UPDATE_TIMER,
               "to the poller's first record; at the address found last (state file); the goal is one pass"),
        Figure(f"connects outside the swept networks, {OUTSIDE_WINDOW_S} s after the LAN moved",
               connects_outside(bin_dir), "", 0, "packets through the new default gateway to other networks"),
        Figure("start to first record, /24 (1 handheld, 252 silent)",
               found_on(bin_dir, "10.80.1.1/24", "10.80.1.200/24"), "ms", FOUND_BOUND_MS),
        Figure("start to first record, /22 (1 handheld, 1020 silent)",
               found_on(bin_dir, "10.80.4.1/22", "10.80.7.200/22"), "ms",
               note="handheld in the last /24 swept"),
        Figure("start to first record, state file present",
               found_on(bin_dir, "10.80.8.1/24", "10.80.8.200/24", state=True), "ms",
               FOUND_BOUND_MS),
        Figure("move to first record at the new address", found_after_move(bin_dir), "ms",
               UPDATE_TIMER + VITA_TIMEOUT + 1300,
               "one pass to the failed connect, then a sweep (300 ms connect, 1 s read limit)"),
    ]
    cost = _median_cost([sweep_cost(bin_dir) for _ in range(COST_RUNS)])
    if cost is None:
        result.notes.append("the sweep of a /24 did not start and end within 10 s each")
        cost = {kind: (None, None) for kind in ("sweep", "nothing to sweep", "pinned")}

    def more(kind, index):
        if cost["sweep"][index] is None or cost[kind][index] is None:
            return None
        return cost["sweep"][index] - cost[kind][index]

    figures += [
        Figure("CPU of one full sweep of a /24", more("nothing to sweep", 0), "ms", SWEEP_CPU_BOUND_MS,
               "against vitaIP=auto with nothing to sweep, same time from start"),
        Figure("CPU of discovery with that sweep", more("pinned", 0), "ms",
               note="against the same program pinned to a silent address"),
        Figure("peak resident memory, up for a sweep", more("nothing to sweep", 1), "KiB", SWEEP_RSS_BOUND_KIB,
               "VmHWM against vitaIP=auto with nothing to sweep"),
        Figure("peak resident memory, up for discovery", more("pinned", 1), "KiB",
               note="VmHWM against the same program pinned (the discovery thread included)"),
    ]
    exit_ms, status = exit_during_sweep(bin_dir)
    figures.append(Figure("SIGINT to exit during a sweep of a /22", exit_ms, "ms", EXIT_BOUND_MS))
    if status != 0:
        result.notes.append(f"exit status {status} after SIGINT during a sweep")
    watcher.join()
    starts = away["starts"]
    gaps = [later - earlier for earlier, later in zip(starts, starts[1:])]
    figures.append(Figure(f"sweeps in {AWAY_WINDOW_S} s with the handheld away", len(starts), "",
                          note="at " + ", ".join(f"{start:.1f} s" for start in starts)))
    # The backoff waits 30 s, then 55 s for good: the second gap is the rate
    # once backed off.
    backed_off = gaps[1] if len(gaps) >= 2 else None
    figures.append(Figure("sweeps per hour once backed off (55 s apart)",
                          None if backed_off is None else 3600 / backed_off, "/h", SWEEPS_PER_HOUR_BOUND,
                          "gaps seen: " + ", ".join(f"{gap:.1f} s" for gap in gaps)))
    one_sweep = sweep_packets(bin_dir)
    figures.append(Figure("packets of one sweep of a silent /24", one_sweep, "",
                          note="into the LAN: ARP requests, up to three per address"))
    sleeper.join()
    cleared_ms, wake_ms, per_hour = away["wake"]
    figures.append(Figure(f"handheld switched off -> presence cleared (updateTimer={USER_UPDATE_TIMER}, "
                          f"vitaTimeout={USER_VITA_TIMEOUT})", cleared_ms, "ms", USER_UPDATE_TIMER + USER_VITA_TIMEOUT,
                          "to the clear at the Discord stand-in; the bound is one pause and one connect limit"))
    figures.append(Figure(f"wake at a new address after {WAKE_SLEEP_S:.0f} s asleep -> presence "
                          f"(updateTimer={USER_UPDATE_TIMER}, vitaTimeout={USER_VITA_TIMEOUT})", wake_ms, "ms",
                          WAKE_BOUND_MS, "to the game at the Discord stand-in; asleep it answers nothing, not even ARP"))
    old_ten_minutes = None if one_sweep is None else OLD_TEN_MINUTES_SWEEPS * one_sweep
    figures.append(Figure("packets per hour into the LAN while the handheld sleeps", per_hour, "/h",
                          old_ten_minutes, "bound: the first ten minutes of an absence under the old doubling "
                          "backoff (5 sweeps); the passes' connects to the old address included"))
    result.figures = figures
    return result
