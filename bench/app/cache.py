#!/usr/bin/env python3
"""Start with the city's forecast in the cache against a start without one, and what the cache
costs in memory (model source by default).

    bench/app/cache.py [--runs 8] [--delay-ms 2000] [--memory-runs 5] [--settle 3] [--source model|picture]

One stand-in, one Xvfb. First the cache is made the way a user makes it: the app runs once
against the stand-in with fresh XDG_CONFIG_HOME / XDG_CACHE_HOME, shows the fresh forecast, stores
it (right after it is shown), and is stopped one second later. Every measured start then gets its
own fresh XDG_CONFIG_HOME and XDG_CACHE_HOME; the cached starts get a copy of that cache folder.

Time (--runs rounds, each of the four kinds once, the order rotating every round), from just
before the process is started to the first forecast on screen, i.e. the screenshot file of
--screenshot-first created (the first frame with a forecast was drawn and grabbed), as startup.py does:
  - fresh:          no cache; the forecast comes from the stand-in;
  - cached:         the cache holds the city's forecast, the stand-in answers as usual (the fresh
                    forecast is on its way meanwhile and replaces the cached one when it comes);
  - cached, slowed: the same with the stand-in's first request of the load delayed by --delay-ms
                    (a fault of the stand-in), so the fresh one surely comes later;
  - fresh, slowed:  no cache, the stand-in slowed alike: what a slow service costs without one.
Also the log line that puts it in the window ("-> Cached forecast: ..." or the fresh line) and the
exit of --screenshot-first. Goal: cached / fresh <= 0.6 on screen, judged like for like (the same
stand-in speed on both sides: cached / fresh, and cached slowed / fresh slowed).

Memory (--memory-runs rounds of fresh and cached, alternating): the app left running until the
fresh forecast is shown (in both kinds) and --settle seconds more; then VmHWM (peak) and VmRSS
(steady) from /proc. Goal: cached no more than 10 MB above fresh, in both."""

import argparse
import os
import shutil
import sys
import time

import benchlib

FIRST_PATH = {"model": "/meteorograms/available", "picture": "/um/php/meteorogram_map_um.php"}


def prepare_cache(display, standin, source):
    """Runs the app once and returns (its folder, the cache folder, the cache's files)."""
    app = benchlib.RunningApp(display, standin, source, keep_home=True)
    try:
        if not app.wait_for(benchlib.SHOWN_LINE[source]):
            raise SystemExit("the preparing start showed no forecast within 30 s")
        time.sleep(1)  # the store follows the show; give it time
    finally:
        app.stop()
    files = benchlib.cache_files(app.home)
    if not files:
        raise SystemExit("the preparing start left no forecast in its cache")
    return app.home, os.path.join(app.home, "cache"), files


def timed_start(display, standin, source, kind, cache, delay_ms):
    slowed = kind.endswith("-slowed")
    cached = kind.startswith("cached")
    if slowed:
        standin.control(f"path={FIRST_PATH[source]}&delay={delay_ms}")
    try:
        r = benchlib.run_app_startup(display, standin, source, cache_from=cache if cached else None)
    finally:
        if slowed:
            standin.control(f"path={FIRST_PATH[source]}&clear=1")
    if r["cached"] != cached:
        raise SystemExit(f"a {kind} start {'showed' if r['cached'] else 'did not show'} a cached forecast")
    return r


def memory_start(display, standin, source, kind, cache, settle):
    app = benchlib.RunningApp(display, standin, source, cache_from=None if kind == "fresh" else cache)
    try:
        if not app.wait_for(benchlib.SHOWN_LINE[source]):
            raise SystemExit(f"a {kind} start showed no fresh forecast within 30 s")
        time.sleep(settle)
        status = benchlib.read_status(app.proc.pid)
        cached_lines = app.count(benchlib.CACHED_LINE)
    finally:
        app.stop()
    if status is None:
        raise SystemExit(f"the app of a {kind} start has gone")
    if (cached_lines > 0) != (kind == "cached"):
        raise SystemExit(f"a {kind} start logged {cached_lines} cached forecasts")
    rss, hwm = status
    return {"rss_kb": rss, "hwm_kb": hwm}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=8, help="rounds of the three timed kinds")
    parser.add_argument("--delay-ms", type=int, default=2000, help="the stand-in's delay in the slowed kind")
    parser.add_argument("--memory-runs", type=int, default=5, help="rounds of the two memory kinds")
    parser.add_argument("--settle", type=float, default=3, help="seconds after the fresh forecast before reading memory")
    parser.add_argument("--source", choices=["model", "picture"], default="model")
    args = parser.parse_args()
    source = args.source

    load_before = os.getloadavg()[0]
    xvfb = benchlib.Xvfb()
    standin = benchlib.Standin()
    prep_home = None
    kinds = ["fresh", "cached", "fresh-slowed", "cached-slowed"]
    times = {k: [] for k in kinds}
    memory = {"fresh": [], "cached": []}
    try:
        prep_home, cache, files = prepare_cache(xvfb.display, standin, source)
        print("cache: " + ", ".join(f"{os.path.relpath(f, prep_home)} ({os.path.getsize(f)} B)" for f in files),
              file=sys.stderr)
        for kind in kinds:  # warm-up, unmeasured
            timed_start(xvfb.display, standin, source, kind, cache, args.delay_ms)
        for i in range(args.runs):
            for kind in kinds[i % len(kinds):] + kinds[:i % len(kinds)]:
                r = timed_start(xvfb.display, standin, source, kind, cache, args.delay_ms)
                times[kind].append(r)
                fresh = "-" if r["fresh_line"] is None else f"{r['fresh_line'] * 1000:5.0f} ms"
                print(f"round {i + 1:2} {kind:13}: first log {r['first_log'] * 1000:5.0f} ms, line {r['shown'] * 1000:5.0f} ms, on screen "
                      f"{r['grab'] * 1000:5.0f} ms, exit {r['exit'] * 1000:5.0f} ms, fresh line {fresh}, "
                      f"max RSS {r['maxrss_kb'] / 1024:6.1f} MB, run {','.join(sorted(set(r['runs'])))}",
                      file=sys.stderr)
        for i in range(args.memory_runs):
            for kind in (["fresh", "cached"] if i % 2 == 0 else ["cached", "fresh"]):
                m = memory_start(xvfb.display, standin, source, kind, cache, args.settle)
                memory[kind].append(m)
                print(f"memory {i + 1:2} {kind:6}: peak {m['hwm_kb'] / 1024:6.1f} MB, steady {m['rss_kb'] / 1024:6.1f} MB",
                      file=sys.stderr)
    finally:
        standin.stop()
        xvfb.stop()
        if prep_home:
            shutil.rmtree(prep_home, ignore_errors=True)

    def med(rows, key):
        return benchlib.spread([r[key] for r in rows])[0]

    runs_seen = sorted({run for k in kinds for r in times[k] for run in r["runs"]})
    print(f"Start with and without a cached forecast, {source} source, {args.runs} starts of each kind "
          f"(median (min..max, MAD)); run(s) {', '.join(runs_seen)}; load average {load_before:.1f} before, "
          f"{os.getloadavg()[0]:.1f} after:")
    names = {"fresh": "fresh (no cache), stand-in as usual", "cached": "cached, stand-in as usual",
             "fresh-slowed": f"fresh (no cache), stand-in +{args.delay_ms} ms",
             "cached-slowed": f"cached, stand-in +{args.delay_ms} ms"}
    for kind in kinds:
        rows = times[kind]
        print(f" {names[kind]}:")
        print(f"  start -> first log line            {benchlib.fmt_ms([r['first_log'] for r in rows])}")
        print(f"  start -> first forecast's line     {benchlib.fmt_ms([r['shown'] for r in rows])}")
        print(f"  start -> first forecast on screen  {benchlib.fmt_ms([r['grab'] for r in rows])}")
        print(f"  start -> screenshot exit           {benchlib.fmt_ms([r['exit'] for r in rows])}")
        print(f"  first log line -> on screen        {benchlib.fmt_ms([r['grab'] - r['first_log'] for r in rows])}")
        print(f"  CPU time of the app, start to exit {benchlib.fmt_ms([r['cpu'] for r in rows])}")
        print(f"  peak memory (max RSS)              {benchlib.fmt_mb([r['maxrss_kb'] for r in rows])}")
        if kind.startswith("cached"):
            before = sum(1 for r in rows if r["fresh_line"] is not None and r["fresh_line"] < r["grab"])
            print(f"  fresh forecast in before the grab  {before} of {len(rows)} starts")
    for kind in kinds:
        for r in times[kind]:
            r["after_first_log"] = r["grab"] - r["first_log"]
    print(" cached / fresh (ratio of the medians):")
    ratios = {}
    for cached, fresh in (("cached", "fresh"), ("cached-slowed", "fresh-slowed"), ("cached-slowed", "fresh")):
        a, b = times[cached], times[fresh]
        ratios[(cached, fresh)] = med(a, "grab") / med(b, "grab")
        print(f"  {cached + ' / ' + fresh:28} on screen {ratios[(cached, fresh)]:.2f}, "
              f"exit {med(a, 'exit') / med(b, 'exit'):.2f}, log line {med(a, 'shown') / med(b, 'shown'):.2f}, "
              f"first log -> on screen {med(a, 'after_first_log') / med(b, 'after_first_log'):.2f}")
    for cached, fresh in (("cached", "fresh"), ("cached-slowed", "fresh-slowed")):
        ratio = ratios[(cached, fresh)]
        print(f"  goal {cached} / {fresh} <= 0.6 on screen: {'met' if ratio <= 0.6 else 'MISSED'} ({ratio:.2f})")
    print(f" memory, {args.memory_runs} starts of each, the fresh forecast shown + {args.settle:.0f} s:")
    for kind in ("fresh", "cached"):
        print(f"  {kind:6} peak (VmHWM)   {benchlib.fmt_mb([m['hwm_kb'] for m in memory[kind]])}")
        print(f"  {kind:6} steady (VmRSS) {benchlib.fmt_mb([m['rss_kb'] for m in memory[kind]])}")
    d_peak = (med(memory["cached"], "hwm_kb") - med(memory["fresh"], "hwm_kb")) / 1024
    d_rss = (med(memory["cached"], "rss_kb") - med(memory["fresh"], "rss_kb")) / 1024
    print(f"  cached - fresh: peak {d_peak:+.1f} MB, steady {d_rss:+.1f} MB")
    print(f"  goal <= +10 MB: {'met' if max(d_peak, d_rss) <= 10 else 'MISSED'}")


if __name__ == "__main__":
    main()
