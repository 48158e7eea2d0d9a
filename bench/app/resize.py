#!/usr/bin/env python3
"""Forecast loads sent during and after a 2-second resize drag of the app's window (goal 1).

    bench/app/resize.py [--seconds 2] [--steps 120] [--after 3]

Starts build/bin/meteogram against the stand-in under a private Xvfb (no window manager), waits
for the first picture, then resizes the window through --steps sizes spread evenly over --seconds
(one chained xdotool command: windowsize, sleep, windowsize, ...), growing and shrinking like a
hand drag of the corner. The stand-in's map-page requests are counted during the drag and up to
--after seconds after its end, with the app's "-> getPage" log lines as a cross-check."""

import argparse
import math
import os
import subprocess
import time

import benchlib

MAP_PATH = "/um/php/meteorogram_map_um.php"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, default=2.0)
    parser.add_argument("--steps", type=int, default=120)
    parser.add_argument("--after", type=float, default=3.0)
    args = parser.parse_args()

    xvfb = benchlib.Xvfb()
    standin = benchlib.Standin()
    app = None
    try:
        app = benchlib.RunningApp(xvfb.display, standin)
        if not app.wait_for("-> Mask: "):
            raise SystemExit("no picture shown within 30 s")
        time.sleep(1)
        window = app.window_id()
        pause = args.seconds / args.steps
        chain = []
        for i in range(args.steps):
            phase = i / max(1, args.steps - 1)
            w = int(960 + 300 * math.sin(math.pi * phase))  # out and back, like a drag
            h = int(720 + 200 * math.sin(math.pi * phase * 1.5))
            chain += ["windowsize", window, str(w), str(h), "sleep", f"{pause:.4f}"]
        mark = standin.mark()
        pages_before = app.count("-> getPage(")
        masks_before = app.count("-> Mask: ")
        t_start = time.time()
        subprocess.run(["xdotool", *chain], env={**os.environ, "DISPLAY": xvfb.display}, check=True)
        t_end = time.time()
        during = [s for s in standin.served_since(mark, until=t_end) if s[1] == MAP_PATH]
        time.sleep(args.after)
        # A loaded machine may answer late: give the stand-in time to catch up with the app's log.
        deadline = time.time() + 10
        while time.time() < deadline and len([s for s in standin.served_since(mark) if s[1] == MAP_PATH]) \
                < app.count("-> getPage(") - pages_before:
            time.sleep(0.1)
        total = [s for s in standin.served_since(mark) if s[1] == MAP_PATH]
        pictures = [s for s in standin.served_since(mark) if s[1] != MAP_PATH]
        pages_log = app.count("-> getPage(") - pages_before
        masks = app.count("-> Mask: ") - masks_before
        sizes = [line for _, line in app.lines if "Screen size" in line]
        if os.environ.get("BENCH_VERBOSE"):
            for t, line in app.lines:
                print(f"{t - t_end:+7.3f} app      {line}")
            for t, line in standin.lines:
                print(f"{t - t_end:+7.3f} stand-in {line}")
    finally:
        if app:
            app.stop()
        standin.stop()
        xvfb.stop()

    print(f"Resize drag: {args.steps} sizes over {t_end - t_start:.2f} s (asked {args.seconds:.1f} s), "
          f"then {args.after:.0f} s of waiting:")
    print(f"  map-page requests during the drag   {len(during)}")
    print(f"  map-page requests in all            {len(total)}"
          + (f" (first {total[0][0] - t_end:+.2f} s after the drag's end)" if total else ""))
    print(f"  other requests (picture, config)    {len(pictures)}")
    print(f"  loads in the app's log              {pages_log} getPage, {masks} mask lines")
    print(f"  last screen size logged             {sizes[-1] if sizes else '-'}")
    print(f"  goal 1 load: {'met' if len(total) == 1 else 'MISSED'}")


if __name__ == "__main__":
    main()
