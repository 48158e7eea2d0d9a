#!/usr/bin/env python3
"""The app's cached start against the floor of any app on this toolkit, under a private Xvfb.

    bench/app/floor.py [--runs 10] [--warmup 1] [--source model|picture]

The floor is build/bin/startup_floor FILE (bench/floor/): a bare Qt Quick Controls window, the
Material style, the software scene graph (as the app, unless QT_QUICK_BACKEND says otherwise), the
app's first window size (960 x 720) and one line of text; it grabs its first frame, saves it as
PNG and quits. The app's start is a cached one: the city's forecast in the cache (made once by a
start of the app, as cache.py does), the stand-in running, and the app's screenshot option saving
the first forecast on screen (the cached one) and quitting. Both run with fresh XDG_CONFIG_HOME and
XDG_CACHE_HOME (the app's with a copy of the cache) and the same environment.

Per start, from just before the process is spawned:
  - on screen: the PNG file created (inotify; both create it after the grab, before encoding);
  - exit: the process gone (the PNG written);
  - CPU time (user + system): when the PNG is created (/proc/<pid>/stat, 10 ms ticks) and at the
    exit (wait4, which adds the PNG's encoding: a richer picture takes longer), and peak RSS.
Rounds alternate the two, the order flipping every round, so both meet the same machine load.
Goal: app / floor <= 1.2 in wall time and in CPU time (medians), each shown to on screen and to exit.
METEOGRAM_BUILD=<dir> picks another build tree (default: build/)."""

import argparse
import os
import shutil
import subprocess
import sys
import time

import benchlib
import cache

# The app's option that saves the first forecast on screen, cached or fresh, and quits.
SCREENSHOT_OPTION = "--screenshot-first"

GOAL = 1.2


def timed_start(display, command, home, env=None):
    """Spawns command (whose last argument is home/shot.png) and waits for its exit: the times of
    the file's creation and of the exit from just before the spawn, CPU time and peak RSS."""
    cpu_seen = []
    watch = benchlib.FileWatch(home, "shot.png")
    t0 = time.time()
    proc = subprocess.Popen(command, env=benchlib.app_env(display, home, env), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    # The process's CPU time when its frame is on screen, before the PNG is encoded (in clock ticks).
    watch.on_seen = lambda: cpu_seen.append(benchlib.cpu_ticks(proc.pid))
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    t_exit = time.time()
    watch.stop()
    code = os.waitstatus_to_exitcode(status)
    if code != 0 or watch.time is None:
        raise RuntimeError(f"{command[0]} failed (exit {code}):\n{out}")
    return {"grab": watch.time - t0, "exit": t_exit - t0, "cpu": usage.ru_utime + usage.ru_stime,
            "cpu_grab": cpu_seen[0] / benchlib.CLK_TCK if cpu_seen else float("nan"),
            "maxrss_kb": usage.ru_maxrss, "out": out, "t0": t0}


def floor_start(display):
    home = benchlib.fresh_home()
    try:
        return timed_start(display, [benchlib.binary("startup_floor"), os.path.join(home, "shot.png")], home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def app_start(display, standin, source, cache_folder):
    home = benchlib.fresh_home()
    try:
        shutil.rmtree(os.path.join(home, "cache"))
        shutil.copytree(cache_folder, os.path.join(home, "cache"))
        r = timed_start(display, benchlib.app_command(standin, source, "--timeout", "30", SCREENSHOT_OPTION,
                                                      os.path.join(home, "shot.png")), home)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    cached = fresh = None
    for line in r.pop("out").splitlines():
        lt = benchlib.log_time(line)
        if lt is None:
            continue
        if cached is None and lt[1].startswith(benchlib.CACHED_LINE):
            cached = lt[0] - r["t0"]
        if fresh is None and lt[1].startswith(benchlib.SHOWN_LINE[source]):
            fresh = lt[0] - r["t0"]
    if cached is None:
        raise SystemExit("a start with the cache showed no cached forecast")
    # The grab shows the cached forecast unless the fresh one was put in the window before it.
    r["fresh_before_grab"] = fresh is not None and fresh < r["grab"]
    return r


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10, help="starts of each")
    parser.add_argument("--warmup", type=int, default=1, help="unmeasured starts of each first (page cache)")
    parser.add_argument("--source", choices=["model", "picture"], default="model")
    args = parser.parse_args()

    load_before = os.getloadavg()[0]
    xvfb = benchlib.Xvfb()
    standin = benchlib.Standin()
    prep_home = None
    rows = {"app": [], "floor": []}
    try:
        prep_home, cache_folder, _ = cache.prepare_cache(xvfb.display, standin, args.source)
        starts = {"app": lambda: app_start(xvfb.display, standin, args.source, cache_folder),
                  "floor": lambda: floor_start(xvfb.display)}
        for _ in range(args.warmup):
            for start in starts.values():
                start()
        for i in range(args.runs):
            for kind in (["app", "floor"] if i % 2 == 0 else ["floor", "app"]):
                r = starts[kind]()
                rows[kind].append(r)
                print(f"round {i + 1:2} {kind:5}: on screen {r['grab'] * 1000:5.0f} ms, exit {r['exit'] * 1000:5.0f} ms, "
                      f"CPU {r['cpu_grab'] * 1000:4.0f} ms on screen, {r['cpu'] * 1000:4.0f} ms at exit, "
                      f"max RSS {r['maxrss_kb'] / 1024:5.1f} MB", file=sys.stderr)
    finally:
        standin.stop()
        xvfb.stop()
        if prep_home:
            shutil.rmtree(prep_home, ignore_errors=True)

    def med(kind, key):
        return benchlib.spread([r[key] for r in rows[kind]])[0]

    backend = os.environ.get("QT_QUICK_BACKEND", "the app's default (software)")
    print(f"Cached start of the app ({args.source} source, {SCREENSHOT_OPTION}) against the bare Qt Quick Controls "
          f"window, {args.runs} starts of each (median (min..max, MAD)); scene graph: {backend}; "
          f"load average {load_before:.1f} before, {os.getloadavg()[0]:.1f} after:")
    for kind, name in (("floor", "floor (bare window)"), ("app", "app, cached start")):
        print(f" {name}:")
        print(f"  start -> on screen (PNG created)  {benchlib.fmt_ms([r['grab'] for r in rows[kind]])}")
        print(f"  start -> exit (PNG written)       {benchlib.fmt_ms([r['exit'] for r in rows[kind]])}")
        print(f"  CPU time to on screen             {benchlib.fmt_ms([r['cpu_grab'] for r in rows[kind]])}")
        print(f"  CPU time to exit (user + system)  {benchlib.fmt_ms([r['cpu'] for r in rows[kind]])}")
        print(f"  peak memory (max RSS)             {benchlib.fmt_mb([r['maxrss_kb'] for r in rows[kind]])}")
    late = sum(1 for r in rows["app"] if r["fresh_before_grab"])
    print(f"  fresh forecast in before the grab {late} of {len(rows['app'])} starts")
    print(" app / floor (ratio of the medians):")
    ratios = {}
    for key, what in (("grab", "wall, on screen"), ("exit", "wall, exit"), ("cpu_grab", "CPU, on screen"),
                      ("cpu", "CPU, exit"), ("maxrss_kb", "peak memory")):
        ratios[key] = med("app", key) / med("floor", key)
        print(f"  {what:16} {ratios[key]:.2f}")
    for key, what in (("grab", "wall (on screen)"), ("exit", "wall (exit)"), ("cpu_grab", "CPU (on screen)"),
                      ("cpu", "CPU (exit)")):
        print(f"  goal <= {GOAL} in {what}: {'met' if ratios[key] <= GOAL else 'MISSED'} ({ratios[key]:.2f})")


if __name__ == "__main__":
    main()
