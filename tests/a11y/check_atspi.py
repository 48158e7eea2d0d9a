#!/usr/bin/python3
"""The app as a screen reader sees it: the real app on a private X display, against the stand-in
service, read through the AT-SPI tree by an AT-SPI client.

Run inside a private session bus (dbus-run-session), as the CTest does:
    dbus-run-session -- /usr/bin/python3 check_atspi.py APP STANDIN

It starts Xvfb, the stand-in, the accessibility bus (at-spi-bus-launcher, which brings the
registry daemon at-spi2-registryd with it) and the app with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1,
then checks: the window's name, the round buttons' names and roles, the length switch (three
choices, the shown one said to be chosen), the chart's description (a Russian summary naming the
city, temperatures in °C and wind in м/с), and a main-menu entry in the menu's dialog after a click
where the tree places the menu button. On a failure it prints the tree it saw.
"""

import os
import subprocess
import sys
import tempfile
import time

import gi
import warnings

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# The action name getter is the only one (the newer name clashes with the node's own get_name).
warnings.filterwarnings("ignore", category=DeprecationWarning)

CITY = "Калининград"
ROUND_BUTTONS = ["Меню", "Избранное"]
MENU_ENTRY = "Выбрать город"
LENGTHS = ["2 дня", "5 дней", "10 дней"]


def fail(message, tree=None):
    if tree:
        print("The tree as read:\n" + tree)
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, probe, timeout, tree_of=None):
    """Polls probe() until it returns something true; its value, or a failure after timeout."""
    end = time.monotonic() + timeout
    while True:
        # The client learns of new applications and changes through bus signals: let them in.
        while GLib.MainContext.default().iteration(False):
            pass
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what, tree_of and dump(walk(tree_of)))
        time.sleep(0.2)


def start_xvfb(processes):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(xvfb)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def start_standin(program, env, processes):
    standin = subprocess.Popen([program, "--port", "0"], env=dict(env, QT_QPA_PLATFORM="offscreen"),
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    processes.append(standin)
    base = standin.stdout.readline().strip()
    if not base.startswith("http://127.0.0.1:"):
        fail("the stand-in service did not start: %r" % base)
    return base


def a11y_bus_up():
    """True once the launcher owns its name on the session bus (asked without starting one: the
    bus's own activation would start a launcher outside this test's private directories)."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                          GLib.Variant("(s)", ("org.a11y.Bus",)), GLib.VariantType.new("(b)"),
                          Gio.DBusCallFlags.NONE, 2000, None)
    return reply.unpack()[0]


def registry_up():
    """Starts the registry daemon on the accessibility bus unless it runs; True once it does.
    (Started by the bus as the first client asks, it has been seen to go at once now and then,
    leaving the client without the list of applications.)"""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    try:
        def call(method, args, reply):
            return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                                 args, GLib.VariantType.new(reply), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        if not call("NameHasOwner", GLib.Variant("(s)", ("org.a11y.atspi.Registry",)), "(b)"):
            call("StartServiceByName", GLib.Variant("(su)", ("org.a11y.atspi.Registry", 0)), "(u)")
        time.sleep(0.5)  # long enough to see it go, when it goes
        return call("NameHasOwner", GLib.Variant("(s)", ("org.a11y.atspi.Registry",)), "(b)")
    except GLib.Error:
        return False
    finally:
        bus.close_sync(None)


def node_line(node, depth):
    try:
        role = node.get_role_name()
        name = node.get_name() or ""
        description = node.get_description() or ""
    except GLib.Error as error:
        return "  " * depth + "<gone: %s>" % error.message
    line = "  " * depth + "[%s] %r" % (role, name)
    if description:
        line += " — %r" % description
    return line


def walk(node, depth=0, out=None, limit=40):
    """Every node under node (depth first), as (node, depth) pairs."""
    if out is None:
        out = []
    out.append((node, depth))
    if depth >= limit:
        return out
    try:
        count = node.get_child_count()
    except GLib.Error:
        return out
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None:
            walk(child, depth + 1, out, limit)
    return out


def dump(nodes):
    return "\n".join(node_line(n, d) for n, d in nodes)


def find_app(pid):
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    app_program, standin_program = sys.argv[1:]
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("no session bus: run under dbus-run-session")

    processes = []
    home = tempfile.TemporaryDirectory(prefix="meteogram-a11y-")
    try:
        env = dict(os.environ)
        for key in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            path = os.path.join(home.name, key.lower())
            os.makedirs(path, mode=0o700)
            env[key] = path
        env["LC_ALL"] = "C.UTF-8"
        env.pop("QT_SCALE_FACTOR", None)
        env["DISPLAY"] = start_xvfb(processes)
        os.environ["DISPLAY"] = env["DISPLAY"]
        base = start_standin(standin_program, env, processes)

        # The accessibility bus, with its registry daemon started on it when first asked for.
        processes.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env))
        wait_for("the accessibility bus", a11y_bus_up, 20)
        wait_for("the accessibility registry", registry_up, 20)

        app_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        app = subprocess.Popen([app_program, "--source", "model", "--api-url", base, "--service-url", base,
                                "--config-url", base + "/config.json"], env=app_env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(app)

        Atspi.init()
        node = wait_for("the app on the accessibility bus", lambda: find_app(app.pid), 30)

        def frame():
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is not None and child.get_role() == Atspi.Role.FRAME:
                    return child
            return None

        window = wait_for("the app's window in its tree", frame, 30)

        # The forecast is loaded from the stand-in: the chart and its summary come with it.
        def chart():
            for n, _ in walk(window):
                if n.get_role() == Atspi.Role.CHART and "°C" in (n.get_description() or ""):
                    return n
            return None

        wait_for("the chart with its summary", chart, 40)
        nodes = walk(window)
        tree = dump(nodes)

        # The window names the city, as the catalogue writes it ("Калининград (РФ)").
        title = window.get_name()
        city = title.split(" — ")[0]
        if not title.endswith(" — Прогноз погоды") or not city.startswith(CITY):
            fail("the window is named %r" % title, tree)

        buttons = {}
        for n, _ in nodes:
            if n.get_role() == Atspi.Role.PUSH_BUTTON:
                buttons.setdefault(n.get_name(), n)
        for name in ROUND_BUTTONS:
            if name not in buttons:
                fail("no push button named %r" % name, tree)

        # The length switch: three choices, the one shown (the first start's two days) described
        # as chosen. Qt Quick Controls 6.4 make every button a plain push button once a screen
        # reader is found, whatever role and state the QML gave it: the description tells.
        choices = {n.get_name(): n for n, _ in nodes if n.get_name() in LENGTHS
                   and n.get_role() in (Atspi.Role.PUSH_BUTTON, Atspi.Role.RADIO_BUTTON)}
        if sorted(choices) != sorted(LENGTHS):
            fail("the length choices read as %r" % sorted(choices), tree)
        chosen = [name for name, n in choices.items() if n.get_description() == "выбрано"
                  or n.get_state_set().contains(Atspi.StateType.CHECKED)]
        if chosen != [LENGTHS[0]]:
            fail("the chosen length reads as %r" % chosen, tree)

        summary = chart().get_description()
        if not summary.startswith(city + ": сегодня") or "°C" not in summary or "м/с" not in summary:
            fail("the chart's description says %r" % summary, tree)
        print("chart: " + summary)

        # The menu button, found where the tree places it and clicked there. (Its "Press" action is
        # offered and answered, but Qt Quick Controls 6.4 do not pass it on to the button.)
        menu = buttons["Меню"]
        box = menu.get_extents(Atspi.CoordType.SCREEN)
        if box.width <= 0 or box.height <= 0:
            fail("the menu button has no place on the screen", tree)
        subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1"],
                       env=env, check=True)

        # The menu is a dialog named after the city; its entries are buttons (see above).
        def entry():
            for dialog, _ in walk(window):
                if dialog.get_role() == Atspi.Role.DIALOG and dialog.get_name() == city:
                    for n, _ in walk(dialog):
                        if n.get_name() == MENU_ENTRY and n.get_role() in (Atspi.Role.MENU_ITEM,
                                                                           Atspi.Role.PUSH_BUTTON):
                            return n
            return None

        wait_for("the main menu's entry %r" % MENU_ENTRY, entry, 20, window)
        print("ok: window %r, buttons %r, lengths %r, menu entry %r" % (title, ROUND_BUTTONS, LENGTHS, MENU_ENTRY))
    finally:
        for process in reversed(processes):
            process.terminate()
        for process in reversed(processes):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
        home.cleanup()


if __name__ == "__main__":
    main()
