"""The tray program orvantel-tray on a session bus of its own (run under
dbus-run-session), with the stand-in tray host (tools/sni-stand-in), the
stand-in handheld on a loopback address of its own and the stand-in
Discord on a socket in the run's own runtime directory.

Usage: tray_program_test.py BIN_DIR [unittest arguments, e.g. a test name]"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__

import dbus  # noqa: E402
import dbus.service  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "sni-stand-in"))
from sni_stand_in import ItemReader, Watcher, wait_until  # noqa: E402

BIN_DIR = ""
DEADLINE = 20.0


class Child:
    """A child process whose standard output is collected."""

    def __init__(self, argv, **options):
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **options)
        self.output = ""
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in iter(self.process.stdout.readline, b""):
            self.output += line.decode(errors="replace")
        self.process.stdout.close()

    def wait_output(self, needle):
        return wait_until(lambda: needle in self.output, DEADLINE)

    def wait_exit(self):
        """The exit status, or None when it still runs after the deadline."""
        if not wait_until(lambda: self.process.poll() is not None, DEADLINE):
            return None
        self._reader.join(DEADLINE)
        return self.process.returncode

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(DEADLINE)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class TrayRun:
    """One run in a sealed directory: its home, working directory and every
    XDG directory, so nothing of the user's is read or written."""

    def __init__(self, address, update_timer=300, more_ini=""):
        self.dir = tempfile.mkdtemp(prefix="orvantel-tray-test-")
        self.address = address
        self.env = dict(os.environ)
        for name, sub in (("HOME", ""), ("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"),
                          ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "run")):
            path = os.path.join(self.dir, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[name] = path
        self.program = os.path.join(BIN_DIR, "orvantel-tray")
        self.children = []
        self.write_file("orvantel.ini", "[General]\nvitaIP=%s\nappID=4242424225\nupdateTimer=%d\nvitaTimeout=1000\n%s"
                        % (address, update_timer, more_ini))

    def write_file(self, name, text, mode=0o644):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as file:
            file.write(text)
        os.chmod(path, mode)
        return path

    def start_handheld(self, *args):
        handheld = Child([os.path.join(BIN_DIR, "orvantel-handheld-sim"), "--listen", self.address, *args])
        self.children.append(handheld)
        assert handheld.wait_output("Listening on "), handheld.output
        return handheld

    def start_discord(self):
        self.discord_log = os.path.join(self.dir, "discord.log")
        discord = Child([os.path.join(BIN_DIR, "orvantel-discord-sim"), "--socket",
                         os.path.join(self.env["XDG_RUNTIME_DIR"], "discord-ipc-0"), "--log", self.discord_log,
                         "--user", "alex", "--user-id", "987", "--discriminator", "42"])
        self.children.append(discord)
        assert discord.wait_output("listening on "), discord.output
        return discord

    def activities(self):
        """The stand-in Discord's accepted SET_ACTIVITY requests, oldest first."""
        if not os.path.exists(self.discord_log):
            return []
        with open(self.discord_log) as file:
            events = [json.loads(line) for line in file if line.strip()]
        return [event for event in events if event["event"] == "set_activity"]

    def start(self, env=None):
        tray = Child([self.program], cwd=self.dir, env=dict(self.env, **(env or {})))
        self.children.append(tray)
        return tray

    def log(self):
        # A log past its cap goes on in a new file and keeps the one before
        # as .1: a flood of clicks writes that much.
        path = os.path.join(self.env["XDG_STATE_HOME"], "orvantel", "orvantel-tray.log")
        return read_text(path + ".1") + read_text(path)

    def wait_log(self, needle, count=1):
        return wait_until(lambda: self.log().count(needle) >= count, DEADLINE)

    def close(self):
        for child in reversed(self.children):
            child.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


def read_text(path):
    try:
        with open(path) as file:
            return file.read()
    except FileNotFoundError:
        return ""


def in_order(text, needles):
    at = 0
    for needle in needles:
        at = text.find(needle, at)
        if at < 0:
            return False
        at += len(needle)
    return True


class NotificationServer(dbus.service.Object):
    """The desktop's org.freedesktop.Notifications: notes each Notify."""

    def __init__(self, bus):
        self.bus = bus
        self.notices = []  # (summary, body)
        self._name = dbus.service.BusName("org.freedesktop.Notifications", bus)
        super().__init__(self._name, "/org/freedesktop/Notifications")

    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.notices.append((str(summary), str(body)))
        return dbus.UInt32(len(self.notices))

    def wait(self, count=1):
        return wait_until(lambda: len(self.notices) >= count, DEADLINE)


class TrayTest(unittest.TestCase):
    def setUp(self):
        self.bus = dbus.SessionBus()
        self.watcher = Watcher(self.bus)
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.close()
        if self.watcher.started:
            self.watcher.stop()

    def tray_run(self, address, **options):
        run = TrayRun(address, **options)
        self.runs.append(run)
        return run

    def registered_item(self, count=1):
        """Waits for the `count`th registration and reads that item."""
        self.assertTrue(wait_until(lambda: len(self.watcher.registered) >= count, DEADLINE), self.watcher.registered)
        service, sender = self.watcher.registered[count - 1]
        return ItemReader(self.bus, service), sender


class Registration(TrayTest):
    def test_item_has_its_properties_and_follows_a_record_that_arrives_mid_pass(self):
        # The pause is ten minutes: only the change signal can bring the
        # record that the stand-in sends two seconds after the connect.
        run = self.tray_run("127.0.25.1", update_timer=600000)
        run.start_handheld("--delay", "2000")
        self.watcher.start()
        tray = run.start()
        item, sender = self.registered_item()
        self.assertTrue(item.service.startswith("org.kde.StatusNotifierItem-%d-" % tray.process.pid), item.service)
        self.assertEqual(self.bus.get_name_owner(item.service), sender)
        for name, value in (("Category", "ApplicationStatus"), ("Id", "orvantel"), ("Title", "Orvantel"),
                            ("Status", "Active"), ("ItemIsMenu", True), ("Menu", "/MenuBar")):
            self.assertEqual(item.prop(name), value, name)
        pixmaps = item.prop("IconPixmap")
        self.assertIn(16, [int(width) for width, _, _ in pixmaps])
        for width, height, data in pixmaps:
            self.assertEqual(width, height)
            self.assertEqual(len(data), width * height * 4)
            alphas = bytes(data)[0::4]
            self.assertEqual(alphas[0], 0, "the corner is transparent")
            self.assertEqual(alphas[len(alphas) // 2 + width // 2], 255, "the middle is drawn")

        # No Discord runs: the tooltip says so, as render_tray_text does.
        self.assertTrue(wait_until(lambda: item.tooltip_title() == "Not shown: waiting for Discord", DEADLINE),
                        item.tooltip_title())
        self.assertTrue(wait_until(lambda: any(str(props.get("label")) == "Playing: Some Game (ABCD12345)"
                                               for _, props in item.menu_items()), DEADLINE), item.menu_items())
        self.assertTrue(wait_until(lambda: "LayoutUpdated" in item.signals, DEADLINE))
        self.assertIn("Tooltip: Not shown: waiting for Discord | Start Discord's desktop app on this computer\n", run.log())
        items = item.menu_items()
        status = [props for ident, props in items if "toggle-type" not in props and props.get("type") != "separator"
                  and not bool(props.get("enabled", True))]
        self.assertEqual([str(props["label"]) for props in status][:2], ["Discord ID: 4242424225",
                                                                         "Discord user: not connected"])
        labels = [str(props.get("label", "-")) for _, props in items if props.get("type") != "separator"]
        self.assertEqual(labels[-6:], ["_Check setup", "_Open log", "_Start at login", "_Pause sharing",
                                       "Play _history", "_Quit"])

    def test_the_tooltip_and_the_icon_follow_the_game_and_the_handheld(self):
        run = self.tray_run("127.0.25.2")
        title = run.write_file("title", "Some Game\n")
        handheld = run.start_handheld("--title-file", title)
        run.start_discord()
        self.watcher.start()
        run.start()
        item, _ = self.registered_item()
        pixmaps = lambda: [(int(w), int(h), bytes(data)) for w, h, data in item.prop("IconPixmap")]  # noqa: E731
        self.assertTrue(wait_until(lambda: item.tooltip_title() == "Shown in Discord: Some Game", DEADLINE),
                        item.tooltip_title())
        self.assertEqual(str(item.prop("ToolTip")[3]), "Playing: Some Game (ABCD12345)")
        shown = pixmaps()
        run.write_file("title", "Other Game\n")
        self.assertTrue(wait_until(lambda: item.tooltip_title() == "Shown in Discord: Other Game", DEADLINE),
                        item.tooltip_title())
        # Hosts read the tooltip again on this signal.
        self.assertTrue(wait_until(lambda: "NewToolTip" in item.signals, DEADLINE))
        self.assertEqual(pixmaps(), shown)
        handheld.stop()
        self.assertTrue(wait_until(lambda: item.tooltip_title() == "Not shown: no PS Vita connected", DEADLINE),
                        item.tooltip_title())
        self.assertEqual(str(item.prop("ToolTip")[3]), "PS Vita: connecting to 127.0.25.2:51966")
        self.assertTrue(in_order(run.log(), ["Icon drawn as shown\n", "Icon drawn as not shown\n"]), run.log())
        # Another drawing at every size, and the signal hosts redraw on.
        self.assertTrue(wait_until(lambda: "NewIcon" in item.signals, DEADLINE))
        not_shown = pixmaps()
        self.assertEqual([size[:2] for size in not_shown], [size[:2] for size in shown])
        for before, after in zip(shown, not_shown):
            self.assertNotEqual(before[2], after[2], "size %d" % before[0])
        self.assertEqual([bytes(size[2]) for size in item.prop("ToolTip")[1]], [size[2] for size in not_shown])

    def test_registers_again_when_the_tray_host_restarts(self):
        run = self.tray_run("127.0.25.3")
        self.watcher.start()
        run.start()
        self.registered_item()
        self.assertTrue(run.wait_log("Tray icon registered with the tray host\n"), run.log())
        self.watcher.stop()
        self.assertTrue(run.wait_log("The tray host has gone"), run.log())
        self.watcher.start()
        item, _ = self.registered_item(2)
        self.assertEqual(item.prop("Id"), "orvantel")
        self.assertTrue(run.wait_log("Tray icon registered with the tray host\n", 2), run.log())


class WithoutTrayHost(TrayTest):
    def test_says_so_once_runs_on_and_registers_when_a_host_comes(self):
        run = self.tray_run("127.0.25.4")
        run.start_handheld()
        run.start()
        self.assertTrue(run.wait_log("Tooltip: Not shown: waiting for Discord | Start Discord's desktop app on this computer\n"), run.log())
        self.assertEqual(run.log().count("No tray host on the session bus"), 1, run.log())
        self.assertIn("GNOME shows tray icons only with the AppIndicator extension", run.log())
        self.watcher.start()
        item, _ = self.registered_item()
        self.assertEqual(item.tooltip_title(), "Not shown: waiting for Discord")
        self.assertEqual(run.log().count("No tray host on the session bus"), 1, run.log())

    def test_without_a_session_bus_the_bridge_runs_on_and_stops_in_order(self):
        run = self.tray_run("127.0.25.5")
        run.start_handheld()
        run.start_discord()
        tray = run.start({"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(run.dir, "no-bus")})
        self.assertTrue(run.wait_log("Tooltip: Shown in Discord: Some Game | Playing: Some Game (ABCD12345)\n"), run.log())
        self.assertTrue(wait_until(lambda: any("activity" in event["args"] for event in run.activities()), DEADLINE))
        self.assertEqual(run.log().count("No session bus"), 1, run.log())
        self.assertIn("GNOME only with the AppIndicator extension", run.log())
        tray.process.send_signal(signal.SIGTERM)
        self.assertEqual(tray.wait_exit(), 0)
        self.assertTrue(in_order(run.log(), ["Caught signal 15, exiting gracefully...\n", "Cleaning up...\n",
                                             "Stopped\n"]), run.log())
        self.assertNotIn("activity", run.activities()[-1]["args"])


class OneInstance(TrayTest):
    def test_a_second_start_says_so_and_leaves_the_first(self):
        run = self.tray_run("127.0.25.6")
        self.watcher.start()
        first = run.start()
        self.registered_item()
        second = run.start()
        self.assertEqual(second.wait_exit(), 1)
        self.assertEqual(second.output, "Orvantel is already running: the tray program, process %d\n"
                         % first.process.pid)
        self.assertIsNone(first.process.poll())
        self.assertEqual(len(self.watcher.registered), 1)
        self.assertEqual(run.log().count("Started, with"), 1, run.log())

    def test_the_console_program_and_the_tray_program_refuse_each_other(self):
        run = self.tray_run("127.0.25.8")
        console = [os.path.join(BIN_DIR, "orvantel")]
        self.watcher.start()
        tray = run.start()
        self.registered_item()
        second = Child(console, cwd=run.dir, env=run.env)
        self.assertEqual(second.wait_exit(), 1)
        self.assertIn("Orvantel is already running: the tray program, process %d\n" % tray.process.pid,
                      second.output)
        self.assertNotIn("Discord ID:", second.output)
        # What publishes nothing runs beside it.
        for option, says in (("--version", "orvantel "), ("--help", "--check"), ("--check", "Discord")):
            beside = Child(console + [option], cwd=run.dir, env=run.env)
            self.assertIsNotNone(beside.wait_exit(), option)
            self.assertIn(says, beside.output, option)
            self.assertNotIn("already running", beside.output, option)
        tray.stop()

        first = Child(console, cwd=run.dir, env=dict(run.env, TERM="dumb"))
        run.children.append(first)
        self.assertTrue(first.wait_output("Discord ID: 4242424225"), first.output)
        refused = run.start()
        self.assertEqual(refused.wait_exit(), 1)
        self.assertEqual(refused.output, "Orvantel is already running: the console program, process %d\n"
                         % first.process.pid)
        self.assertEqual(len(self.watcher.registered), 1)


class MenuItems(TrayTest):
    def setUp(self):
        super().setUp()
        # A copy of the program beside a stand-in console program, whose
        # --check report is known, and an xdg-open that notes its arguments.
        self.run_ = self.tray_run("127.0.25.7")
        bin_dir = os.path.join(self.run_.dir, "bin")
        os.makedirs(bin_dir)
        shutil.copy(os.path.join(BIN_DIR, "orvantel-tray"), bin_dir)
        self.run_.program = os.path.join(bin_dir, "orvantel-tray")
        self.run_.write_file("bin/orvantel", "#!/bin/sh\necho \"args: $*\"\necho \"cwd: $(pwd)\"\n"
                             "echo 'ok       orvantel.ini read'\necho 'problem  no Discord & no <client>' >&2\n"
                             "echo '         start Discord first'\nexit 1\n", 0o755)
        self.opened = os.path.join(self.run_.dir, "opened")
        self.run_.write_file("path/xdg-open", "#!/bin/sh\nprintf '%%s\\n' \"$@\" >'%s'\n" % self.opened, 0o755)
        self.run_.env["PATH"] = os.path.join(self.run_.dir, "path") + ":" + self.run_.env["PATH"]

    def test_open_log_start_at_login_and_check_setup(self):
        run = self.run_
        self.watcher.start()
        run.start()
        item, _ = self.registered_item()

        item.click("_Open log")
        log_path = os.path.join(run.env["XDG_STATE_HOME"], "orvantel", "orvantel-tray.log")
        self.assertTrue(wait_until(lambda: read_text(self.opened) == log_path + "\n", DEADLINE), read_text(self.opened))

        entry = os.path.join(run.env["XDG_CONFIG_HOME"], "autostart", "orvantel.desktop")
        start_at_login = item.item_id("_Start at login")
        state = lambda: int(dict(item.menu_items())[start_at_login]["toggle-state"])  # noqa: E731
        self.assertEqual(state(), 0)
        item.click("_Start at login")
        self.assertTrue(run.wait_log("Start at login: on"), run.log())
        self.assertIn("\nExec=%s\n" % run.program, read_text(entry))
        self.assertEqual(state(), 1)
        self.assertTrue(wait_until(lambda: "LayoutUpdated" in item.signals, DEADLINE))
        item.click("_Start at login")
        self.assertTrue(run.wait_log("Start at login: off"), run.log())
        self.assertFalse(os.path.exists(entry))
        self.assertEqual(state(), 0)
        # An entry that starts another copy is not this one's.
        run.write_file("config/autostart/orvantel.desktop", "[Desktop Entry]\nType=Application\nExec=/elsewhere/orvantel-tray\n")
        self.assertEqual(state(), 0)

        # The check's report goes to the log, and its verdict where the
        # user looks: a desktop notification.
        notifications = NotificationServer(self.bus)
        item.click("_Check setup")
        self.assertTrue(run.wait_log("Check setup ended with status 1\n"), run.log())
        self.assertIn("Check setup: args: --check\n", run.log())
        self.assertIn("Check setup: cwd: %s\n" % run.dir, run.log())
        self.assertIn("Check setup: problem  no Discord & no <client>\n", run.log())
        self.assertTrue(notifications.wait(), run.log())
        self.assertEqual(notifications.notices, [("Check setup: 1 problem found",
                                                  "no Discord &amp; no &lt;client&gt;\n  start Discord first")])
        self.assertTrue(run.wait_log("Notice: Check setup: 1 problem found\n"), run.log())

    def test_what_the_user_must_see_comes_as_a_desktop_notification(self):
        run = self.run_
        notifications = NotificationServer(self.bus)
        # Without xdg-open, "Open log" says so where the user looks.
        run.env["PATH"] = os.path.join(run.dir, "bin")
        self.watcher.start()
        tray = run.start()
        item, _ = self.registered_item()
        item.click("_Open log")
        self.assertTrue(notifications.wait(), run.log())
        summary, body = notifications.notices[0]
        self.assertEqual(summary, "Cannot open the log")
        self.assertIn("xdg-open cannot be started (xdg-open: No such file or directory); it comes with xdg-utils",
                      body)
        self.assertIn(os.path.join(run.env["XDG_STATE_HOME"], "orvantel", "orvantel-tray.log"), body)
        tray.stop()

        # Started without orvantel.ini: the hint, a line each in the log, and
        # the notification naming the configuration folder first.
        os.remove(os.path.join(run.dir, "orvantel.ini"))
        missing = run.start()
        self.assertEqual(missing.wait_exit(), 1)
        self.assertTrue(notifications.wait(2), run.log())
        summary, body = notifications.notices[1]
        config = os.path.join(run.env["XDG_CONFIG_HOME"], "orvantel")
        self.assertEqual(summary, "Orvantel cannot start: no orvantel.ini")
        self.assertTrue(body.startswith("Looked for orvantel.ini in %s and in %s.\nCopy " % (config, run.dir)), body)
        self.assertIn(" to %s/orvantel.ini and fill in appID" % config, body)
        log = run.log()
        self.assertIn(" Failed to find ini file\n", log)
        self.assertIn(" Looked for orvantel.ini in %s and in %s.\n" % (config, run.dir), log)
        self.assertNotIn("?Copy", log)

    def test_a_flood_of_clicks_runs_one_child_of_each_kind_and_keeps_no_thread(self):
        run = self.run_
        # An xdg-open that notes each run and any run beside another, and a
        # check that ends when the test lets it (a line into its FIFO).
        opens, overlaps = os.path.join(run.dir, "opens"), os.path.join(run.dir, "overlaps")
        run.write_file("path/xdg-open", "#!/bin/sh\nmkdir '%s/open-running' 2>/dev/null || echo >>'%s'\n"
                       "echo >>'%s'\nrmdir '%s/open-running'\n" % (run.dir, overlaps, opens, run.dir), 0o755)
        release = os.path.join(run.dir, "release")
        os.mkfifo(release)
        checks = os.path.join(run.dir, "checks")
        run.write_file("bin/orvantel", "#!/bin/sh\necho >>'%s'\nread line <'%s'\necho \"checked $line\"\n"
                       % (checks, release), 0o755)
        self.watcher.start()
        tray = run.start()
        item, _ = self.registered_item()
        lines = lambda path: read_text(path).count("\n")  # noqa: E731

        def memory():
            """Thread stacks still mapped (each behind a guard page of its
            own: one page, no access), and threads running."""
            stacks = 0
            with open("/proc/%d/maps" % tray.process.pid) as maps:
                for line in maps:
                    span, perms = line.split()[:2]
                    start, end = (int(part, 16) for part in span.split("-"))
                    stacks += perms == "---p" and end - start == os.sysconf("SC_PAGE_SIZE")
            with open("/proc/%d/status" % tray.process.pid) as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
            return stacks, int(fields["Threads"])

        open_log = item.item_id("_Open log")
        menu = item.menu()
        click = lambda ident: menu.Event(ident, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),  # noqa: E731
                                         dbus_interface="com.canonical.dbusmenu")
        before, threads = memory()
        for _ in range(300):
            click(open_log)
        # Each of 100 runs in turn: a click while the last still runs is
        # refused, so the test clicks until the next run has come.
        for count in range(1, 101):
            self.assertTrue(wait_until(lambda: lines(opens) >= count or click(open_log), DEADLINE), count)
        # The last waiter may not have been joined yet, and a thread of the
        # program's own that starts or ends beside the flood (the launch
        # handler's registration on a loaded machine) moves the count by one
        # more or two; a waiter kept per click would add hundreds.
        self.assertLessEqual(memory()[0], before + 4, "the waiters' stacks are given back")
        self.assertEqual(read_text(overlaps), "")
        self.assertTrue(run.wait_log("xdg-open: still running\n"), run.log())

        check = item.item_id("_Check setup")
        for _ in range(50):
            click(check)
        self.assertTrue(run.wait_log("Check setup: still running\n"), run.log())
        self.assertTrue(wait_until(lambda: lines(checks) == 1, DEADLINE))
        with open(release, "w") as fifo:
            fifo.write("first\n")
        self.assertTrue(run.wait_log("Check setup ended with status 0\n"), run.log())
        self.assertEqual(lines(checks), 1, "one check of fifty clicks")
        self.assertTrue(wait_until(lambda: lines(checks) == 2 or click(check), DEADLINE))
        with open(release, "w") as fifo:
            fifo.write("second\n")
        self.assertTrue(run.wait_log("Check setup ended with status 0\n", 2), run.log())
        self.assertTrue(in_order(run.log(), ["Check setup: checked first\n", "Check setup: checked second\n"]))
        self.assertLessEqual(memory()[1], threads + 2)
        self.assertIsNone(tray.process.poll())

    def test_play_history_opens_the_table_as_a_text_file(self):
        run = self.run_
        state = os.path.join(run.env["XDG_STATE_HOME"], "orvantel")
        run.write_file("state/orvantel/play-history",
                       "end\tPCSE00120\t1767420000\t1767423600\tPersona 4 Golden\n")
        self.watcher.start()
        run.start(env={"TZ": "UTC"})
        item, _ = self.registered_item()
        item.click("Play _history")
        table = os.path.join(state, "play-history.txt")
        self.assertTrue(wait_until(lambda: read_text(self.opened) == table + "\n", DEADLINE), read_text(self.opened))
        self.assertIn("Persona 4 Golden                   PCSE00120        1     1:00 2026-01-03 07:00\n",
                      read_text(table))

    def test_quit_clears_the_presence_then_takes_the_icon_away(self):
        run = self.run_
        run.start_handheld()
        run.start_discord()
        self.watcher.start()
        tray = run.start()
        item, sender = self.registered_item()
        self.assertTrue(wait_until(lambda: any("activity" in event["args"] for event in run.activities()), DEADLINE))

        # The program is held still the moment its icon is seen to go: what
        # Discord hears after that, the program sent before.
        def hold(name, old, new):
            if name == sender and not new:
                tray.process.send_signal(signal.SIGSTOP)

        holding = self.bus.add_signal_receiver(hold, "NameOwnerChanged", "org.freedesktop.DBus",
                                               "org.freedesktop.DBus", "/org/freedesktop/DBus")
        try:
            item.click("_Quit")
            self.assertTrue(wait_until(lambda: sender in self.watcher.vanished, DEADLINE))
            self.assertTrue(wait_until(lambda: "activity" not in run.activities()[-1]["args"], DEADLINE),
                            run.activities()[-1])
        finally:
            holding.remove()
            tray.process.send_signal(signal.SIGCONT)
        self.assertEqual(tray.wait_exit(), 0)
        self.assertTrue(in_order(run.log(), ["Quit chosen, exiting gracefully...\n", "Cleaning up...\n",
                                             "Tray icon removed\n", "Stopped\n"]), run.log())


class PauseSharing(TrayTest):
    def test_the_tick_clears_the_presence_keeps_the_choice_and_unticking_shows_the_game(self):
        run = self.tray_run("127.0.47.2")
        run.start_handheld()
        run.start_discord()
        self.watcher.start()
        run.start()
        item, _ = self.registered_item()
        shows = lambda event: "activity" in event["args"]  # noqa: E731
        self.assertTrue(wait_until(lambda: any(shows(event) for event in run.activities()), DEADLINE))
        pause = item.item_id("_Pause sharing")
        ticked = lambda: int(dict(item.menu_items())[pause]["toggle-state"])  # noqa: E731
        self.assertEqual(ticked(), 0)

        seen = len(run.activities())
        item.click("_Pause sharing")
        self.assertTrue(wait_until(lambda: any(not shows(event) and event["accepted"]
                                               for event in run.activities()[seen:]), DEADLINE), run.activities())
        self.assertTrue(wait_until(lambda: ticked() == 1, DEADLINE))
        self.assertTrue(wait_until(lambda: item.tooltip_title() == "Paused", DEADLINE), item.tooltip_title())
        self.assertIn("paused=yes\n", read_text(os.path.join(run.env["XDG_STATE_HOME"], "orvantel", "paused")))
        self.assertTrue(run.wait_log("Pause sharing: on"), run.log())

        seen = len(run.activities())
        item.click("_Pause sharing")
        self.assertTrue(wait_until(lambda: any(shows(event) for event in run.activities()[seen:]), DEADLINE))
        self.assertTrue(wait_until(lambda: ticked() == 0, DEADLINE))
        self.assertIn("paused=no\n", read_text(os.path.join(run.env["XDG_STATE_HOME"], "orvantel", "paused")))


if __name__ == "__main__":
    BIN_DIR = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
