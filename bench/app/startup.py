#!/usr/bin/env python3
"""Start-up of the app against the local stand-in, under a private Xvfb: the model source (the
chart drawn from the JSON API's numbers) against the picture source (the service's picture under
its mask), alternating, one stand-in, one run.

    bench/app/startup.py [--runs 10] [--source both|model|picture]

Each start runs build/bin/meteogram --source S --screenshot-first FILE with fresh XDG_CONFIG_HOME and
XDG_CACHE_HOME (so no cached forecast), and measures from just before the process is started to
  - the log line that puts the forecast in the window: "-> Forecast: ..." (model: the answer is
    read) or "-> Mask: ..." (picture: the picture is decoded and its mask chosen); its time stamp;
  - on screen: the screenshot file created, i.e. the first frame with the forecast was drawn and
    grabbed (--screenshot-first takes the frame swapped after the forecast is in the scene, and creates
    its file before encoding the PNG; seen through inotify);
  - the exit of --screenshot-first (the grab written as PNG);
and the CPU time the process used (user + system) and its peak memory (max RSS), from wait4. Rounds alternate the sources, the order
flipping every round, so both meet the same machine load.
Goals: each source <= 1.0 s to the log line and <= 150 MB; model / picture <= 1.0 on screen.
METEOGRAM_BUILD=<dir> picks another build tree (default: build/)."""

import argparse
import os
import sys

import benchlib


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10, help="starts of each source")
    parser.add_argument("--warmup", type=int, default=1, help="unmeasured starts of each source first (page cache)")
    parser.add_argument("--source", choices=["both", "model", "picture"], default="both")
    args = parser.parse_args()
    sources = ["model", "picture"] if args.source == "both" else [args.source]

    load_before = os.getloadavg()[0]
    xvfb = benchlib.Xvfb()
    standin = benchlib.Standin()
    runs = {s: [] for s in sources}
    try:
        for _ in range(args.warmup):
            for source in sources:
                benchlib.run_app_startup(xvfb.display, standin, source)
        for i in range(args.runs):
            for source in (sources if i % 2 == 0 else sources[::-1]):
                r = benchlib.run_app_startup(xvfb.display, standin, source)
                if r["cached"]:
                    raise SystemExit("a cached forecast was shown: the cache folder is not fresh")
                runs[source].append(r)
                n, b, _ = benchlib.summarise_requests(r["served"])
                print(f"round {i + 1:2} {source:7}: first log {r['first_log'] * 1000:5.0f} ms, "
                      f"line {r['shown'] * 1000:5.0f} ms, on screen {r['grab'] * 1000:5.0f} ms, "
                      f"exit {r['exit'] * 1000:5.0f} ms, max RSS {r['maxrss_kb'] / 1024:6.1f} MB, "
                      f"{n} requests, {b} bytes, run {','.join(sorted(set(r['runs'])))}", file=sys.stderr)
    finally:
        standin.stop()
        xvfb.stop()

    backend = os.environ.get("QT_QUICK_BACKEND", "the app's default (software)")
    print(f"App start-up against the stand-in, {args.runs} starts of each source (median (min..max, MAD)); "
          f"scene graph: {backend}; load average {load_before:.1f} before, {os.getloadavg()[0]:.1f} after:")
    line_name = {"model": '"-> Forecast:"', "picture": '"-> Mask:"'}
    for source in sources:
        rows = runs[source]
        seen = sorted({run for r in rows for run in r["runs"]})
        print(f" {source} source (run {', '.join(seen)}):")
        label = f"process start -> {line_name[source]} logged"
        print(f"  process start -> first log line        {benchlib.fmt_ms([r['first_log'] for r in rows])}")
        print(f"  {label:38} {benchlib.fmt_ms([r['shown'] for r in rows])}")
        print(f"  process start -> on screen (grab)      {benchlib.fmt_ms([r['grab'] for r in rows])}")
        print(f"  process start -> screenshot exit       {benchlib.fmt_ms([r['exit'] for r in rows])}")
        print(f"  first log line -> on screen (grab)     {benchlib.fmt_ms([r['grab'] - r['first_log'] for r in rows])}")
        print(f"  CPU time of the app, start to exit     {benchlib.fmt_ms([r['cpu'] for r in rows])}")
        print(f"  peak memory (max RSS)                  {benchlib.fmt_mb([r['maxrss_kb'] for r in rows])}")
        n, b, paths = benchlib.summarise_requests(rows[0]["served"])
        print(f"  requests per start: {n}, {b} bytes: "
              + ", ".join(f"{p} x{c} ({s} B)" for p, (c, s) in sorted(paths.items())))
        med_time = benchlib.spread([r["shown"] for r in rows])[0]
        med_mem = benchlib.spread([r["maxrss_kb"] for r in rows])[0] / 1024
        print(f"  goal <= 1.0 s: {'met' if med_time <= 1.0 else 'MISSED'} (log line);"
              f"  goal <= 150 MB: {'met' if med_mem <= 150 else 'MISSED'}")
    if len(sources) == 2:
        for source in sources:
            for r in runs[source]:
                r["after_first_log"] = r["grab"] - r["first_log"]

        def med(source, key):
            return benchlib.spread([r[key] for r in runs[source]])[0]
        print(" model / picture (ratio of the medians):")
        for key, what in (("grab", "on screen (grab)"), ("exit", "screenshot exit"), ("shown", "log line"),
                          ("after_first_log", "first log -> grab"), ("cpu", "CPU time"),
                          ("maxrss_kb", "peak memory")):
            print(f"  {what:20} {med('model', key) / med('picture', key):.2f}")
        ratio = med("model", "grab") / med("picture", "grab")
        print(f"  goal model / picture <= 1.0 on screen: {'met' if ratio <= 1.0 else 'MISSED'} ({ratio:.2f})")


if __name__ == "__main__":
    main()
