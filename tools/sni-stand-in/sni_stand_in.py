"""A stand-in tray host on the session bus, for the tray program's tests and
benchmark: an org.kde.StatusNotifierWatcher that records each item
registered with it and the moment each registered item leaves the bus, and
a reader of an item's properties and menu as a host reads them. Runs on the
GLib main loop of the caller's process; every wait has a deadline.

Run as a program (Debian's python3, with python3-dbus and python3-gi), it is
the watcher alone on the session bus of DBUS_SESSION_BUS_ADDRESS: it prints
"watching" once it owns the name, one line per registration, and ends on
SIGTERM or SIGINT."""

import signal
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"


def wait_until(condition, timeout=20.0):
    """Runs the main loop until `condition()` holds or `timeout` seconds pass;
    its last value."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    # A tick so that iteration(True) returns to check the deadline.
    tick = GLib.timeout_add(50, lambda: True)
    try:
        while not condition():
            if time.monotonic() > deadline:
                return condition()
            context.iteration(True)
        return True
    finally:
        GLib.source_remove(tick)


class Watcher(dbus.service.Object):
    """The watcher, while started: owns its name and takes registrations."""

    def __init__(self, bus):
        super().__init__()
        self.bus = bus
        self.registered = []   # (service, sender), in order
        self.vanished = {}     # sender -> time.time() of its leaving
        self.started = False
        self.on_register = None  # called with each registered service
        bus.add_signal_receiver(self._owner_changed, "NameOwnerChanged", "org.freedesktop.DBus",
                                "org.freedesktop.DBus", "/org/freedesktop/DBus")

    def start(self):
        self.add_to_connection(self.bus, "/StatusNotifierWatcher")
        self.name = dbus.service.BusName(WATCHER, self.bus, do_not_queue=True)
        self.started = True

    def stop(self):
        self.remove_from_connection()
        self.bus.release_name(WATCHER)
        del self.name
        self.started = False

    def _owner_changed(self, name, old, new):
        if name.startswith(":") and old and not new:
            self.vanished[name] = time.time()

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        self.registered.append((str(service), str(sender)))
        if self.on_register:
            self.on_register(str(service))

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass


class ItemReader:
    """Reads a registered item as a host does, and counts its signals."""

    def __init__(self, bus, service):
        self.bus = bus
        self.service = service
        self.item = bus.get_object(service, "/StatusNotifierItem")
        self.signals = []  # signal names in order
        for name in ("NewToolTip", "NewIcon", "NewTitle", "NewStatus"):
            bus.add_signal_receiver(self._note(name), name, ITEM, service, "/StatusNotifierItem")
        bus.add_signal_receiver(self._note("LayoutUpdated"), "LayoutUpdated", MENU, service, "/MenuBar")

    def _note(self, name):
        return lambda *args: self.signals.append(name)

    def prop(self, name):
        return self.item.Get(ITEM, name, dbus_interface=PROPERTIES)

    def tooltip_title(self):
        return str(self.prop("ToolTip")[2])

    def menu(self):
        return self.bus.get_object(self.service, str(self.prop("Menu")))

    def menu_items(self):
        """The menu's items under the root: (id, {property: value})."""
        revision, (root, root_props, children) = self.menu().GetLayout(0, -1, [], dbus_interface=MENU)
        return [(int(child[0]), {str(k): v for k, v in child[1].items()}) for child in children]

    def item_id(self, label):
        for ident, props in self.menu_items():
            if str(props.get("label", "")) == label:
                return ident
        raise KeyError(label)

    def click(self, label):
        self.menu().Event(self.item_id(label), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                          dbus_interface=MENU)


def main():
    loop = GLib.MainLoop()
    watcher = Watcher(dbus.SessionBus())
    watcher.on_register = lambda service: print("registered", service, flush=True)
    watcher.start()
    for sig in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, sig, loop.quit)
    print("watching", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
