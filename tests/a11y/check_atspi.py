#!/usr/bin/python3
"""The app as a screen reader sees it: the real app on a private X display, against the stand-in
service, read through the AT-SPI tree by an AT-SPI client.

Run inside a private session bus (dbus-run-session), as the CTest does:
    dbus-run-session -- /usr/bin/python3 check_atspi.py APP STANDIN

It starts Xvfb, the stand-in, the accessibility bus (at-spi-bus-launcher, which brings the
registry daemon at-spi2-registryd with it) and the app with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1,
then checks: the window's name, the round buttons' names and roles, a main-menu entry after the
menu button was pressed through its accessible action, and the chart's description (a Russian
summary naming the city and temperatures in °C). On a failure it prints the tree it saw.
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


def fail(message, tree=None):
    if tree:
        print("The tree as read:\n" + tree)
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, probe, timeout, tree_of=None):
    """Polls probe() until it returns something true; its value, or a failure after timeout."""
    end = time.monotonic() + timeout
    while True:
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

        summary = chart().get_description()
        if not summary.startswith(city + ": сегодня") or "°C" not in summary or "м/с" not in summary:
            fail("the chart's description says %r" % summary, tree)
        print("chart: " + summary)

        # The menu button pressed through its accessible action, as a screen reader user would.
        menu = buttons["Меню"]
        actions = [Atspi.Action.get_action_name(menu, i) for i in range(menu.get_n_actions())]
        if "Press" not in actions and "press" not in actions:
            fail("the menu button offers the actions %r" % actions, tree)
        menu.do_action(actions.index("Press") if "Press" in actions else actions.index("press"))

        def entry():
            for n, _ in walk(window):
                if n.get_role() == Atspi.Role.MENU_ITEM and n.get_name() == MENU_ENTRY:
                    return n
            return None

        wait_for("the main menu's entry %r" % MENU_ENTRY, entry, 20, window)
        print("ok: window %r, buttons %r, menu entry %r" % (window.get_name(), ROUND_BUTTONS, MENU_ENTRY))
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
