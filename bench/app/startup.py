#!/usr/bin/env python3
"""Start-up of the app against the local stand-in, under a private Xvfb.

    bench/app/startup.py [--runs 10]

Each run starts build/bin/meteogram with a fresh XDG_CONFIG_HOME and --screenshot, and measures
from just before the process is started to
  - the "-> Mask: ..." log line (the picture has arrived and its mask is chosen; its time stamp),
  - the exit of --screenshot (the masked picture was drawn, grabbed and written as PNG),
and the peak memory (max RSS of the process, from wait4). Goal: <= 1.0 s and <= 150 MB.
METEOGRAM_BUILD=<dir> picks another build tree (default: build/)."""

import argparse
import os
import sys

import benchlib


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--warmup", type=int, default=1, help="unmeasured runs first (page cache)")
    args = parser.parse_args()

    xvfb = benchlib.Xvfb()
    standin = benchlib.Standin()
    try:
        for _ in range(args.warmup):
            benchlib.run_app_startup(xvfb.display, standin)
        runs = []
        for i in range(args.runs):
            r = benchlib.run_app_startup(xvfb.display, standin)
            runs.append(r)
            n, b, _ = benchlib.summarise_requests(r["served"])
            print(f"run {i + 1:2}: first log {r['first_log'] * 1000:5.0f} ms, mask {r['mask'] * 1000:5.0f} ms, "
                  f"exit {r['exit'] * 1000:5.0f} ms, max RSS {r['maxrss_kb'] / 1024:6.1f} MB, {n} requests, {b} bytes",
                  file=sys.stderr)
    finally:
        standin.stop()
        xvfb.stop()

    mask = [r["mask"] for r in runs]
    backend = os.environ.get("QT_QUICK_BACKEND", "default (OpenGL; llvmpipe under Xvfb)")
    print(f"App start-up against the stand-in, {len(runs)} runs (median (min..max, MAD)); "
          f"scene graph: {backend}; load average {os.getloadavg()[0]:.1f}:")
    print(f"  process start -> first log line      {benchlib.fmt_ms([r['first_log'] for r in runs])}")
    print(f"  process start -> \"-> Mask:\" logged   {benchlib.fmt_ms(mask)}")
    print(f"  process start -> screenshot exit     {benchlib.fmt_ms([r['exit'] for r in runs])}")
    print(f"  peak memory (max RSS)                {benchlib.fmt_mb([r['maxrss_kb'] for r in runs])}")
    n, b, paths = benchlib.summarise_requests(runs[0]["served"])
    print(f"  requests per start: {n}, {b} bytes: "
          + ", ".join(f"{p} x{c} ({s} B)" for p, (c, s) in sorted(paths.items())))
    med_time = benchlib.spread(mask)[0]
    med_mem = benchlib.spread([r["maxrss_kb"] for r in runs])[0] / 1024
    print(f"  goal <= 1.0 s: {'met' if med_time <= 1.0 else 'MISSED'} (mask line);"
          f"  goal <= 150 MB: {'met' if med_mem <= 150 else 'MISSED'}")


if __name__ == "__main__":
    main()
