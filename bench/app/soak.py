#!/usr/bin/env python3
"""Memory under churn: reloads and city switches against the stand-in with random faults, the app's
resident memory sampled all along.

    bench/app/soak.py [--source model|picture] [--reloads 500] [--switches 200] [--rounds 3]
                      [--fault-rate 0.3] [--seed 1] [--interval 1] [--samples FILE]

Starts build/bin/meteogram --source S against the stand-in under a private Xvfb with a fresh
XDG_CONFIG_HOME holding eight favourite cities, waits for the first forecast, then sends the
keys a user would, one at a time: F5 (reload) and Left / Right (the previous or next favourite), in
a shuffled order (--seed), each one only after the load the previous key started has ended (its
forecast line, its "<!> " line, or for the picture source "-> Image size: 0x0", a picture that
did not decode). Before each key, with probability --fault-rate, one path of the
source gets a random fault through the stand-in's control interface (an error status, a delay, a
connection reset mid-body, an undecodable or oversized body, a missing Content-Type, a broken
model answer); otherwise every fault is cleared, so that good loads and failures alternate. The
shuffled keys are sent --rounds times over, so the soak lasts well past its first minute.

VmRSS of the app is read from /proc/<pid>/status every --interval seconds. Reported: RSS when the
first forecast is shown (the soak's start), one minute into the soak, at its end, the highest
sample, and the growth from the one-minute sample to the end (goal: <= 5 MB) with the slope of a
least-squares line through the samples after the first minute. Any variable in the environment
reaches the app (e.g. MALLOC_ARENA_MAX=2 to see what glibc's per-thread arenas cost)."""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time

import benchlib

FAVORITES = [1, 2, 3, 4, 5, 6, 7, 8]
GOAL_MB = 5.0

MODEL_PATHS = ["/meteorograms/available", "/meteorograms/um4_60"]
PICTURE_PATHS = ["/um/php/meteorogram_map_um.php", "/um/metco/mgram_pict.php"]
BROKEN = {
    "/meteorograms/available": ["html", "array", "empty-object", "no-um4_60", "empty-um4_60"],
    "/meteorograms/um4_60": ["html", "array", "empty-object", "data-5", "no-airtmp", "timestamp-text",
                             "interval-0", "all-markers", "ragged", "numbers-as-text", "million-steps"],
}


def random_fault(rng, path):
    """One control query that makes the next answers of `path` go wrong."""
    kinds = ["status=500", "status=404", "status=503", f"delay={rng.randrange(100, 1500)}", "reset=1",
             "undecodable=1", "huge=1"]
    # A picture without a Content-Type fails its load without a line of its own to wait for.
    if path not in PICTURE_PATHS:
        kinds.append("nocontenttype=1")
    if path in BROKEN:
        kinds += [f"answer={name}" for name in BROKEN[path]]
    return f"path={path}&{rng.choice(kinds)}"


def write_preferences(home):
    folder = os.path.join(home, "config", "meteogram")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "meteogram.conf"), "w", encoding="utf-8") as f:
        f.write("[General]\nadv=true\ncity=Калининград (РФ)\ncol=241\n"
                f"favorites=\"[{','.join(map(str, FAVORITES))}]\"\nid=1\nrow=339\n")


class RssSampler:
    """(seconds since start, VmRSS kB) of one process every `interval` seconds, on a thread."""

    def __init__(self, pid, interval):
        self.pid = pid
        self.interval = interval
        self.t0 = time.time()
        self.samples = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while True:
            st = benchlib.read_status(self.pid)
            if st is not None:
                self.samples.append((time.time() - self.t0, st[0]))
            if self._stop.wait(self.interval):
                return

    def stop(self):
        self._stop.set()
        self._thread.join()
        st = benchlib.read_status(self.pid)
        if st is not None:
            self.samples.append((time.time() - self.t0, st[0]))


def at(samples, seconds):
    """The first sample at or after `seconds` (the last one when the soak was shorter)."""
    for t, kb in samples:
        if t >= seconds:
            return t, kb
    return samples[-1]


class EndCounter:
    """Loads ended so far in the app's log: its forecast lines and its failure lines. Reads only the
    lines that came since the last count; call with the app's lock held."""

    # The picture source's load of a picture that does not decode ends with this line alone.
    FAILED = {"-> Image size: 0x0"}

    def __init__(self, app, shown):
        self.app = app
        self.shown = shown
        self.seen = 0
        self.ends = 0

    def __call__(self):
        for _, line in self.app.lines[self.seen:]:
            message = (benchlib.log_time(line) or (0, ""))[1]
            self.ends += message.startswith(self.shown) or message.startswith("<!> ") or message in self.FAILED

        self.seen = len(self.app.lines)
        return self.ends


def slope_mb_per_min(samples):
    if len(samples) < 2:
        return 0.0
    n = len(samples)
    mt = sum(t for t, _ in samples) / n
    mk = sum(kb for _, kb in samples) / n
    var = sum((t - mt) ** 2 for t, _ in samples)
    if var == 0:
        return 0.0
    return sum((t - mt) * (kb - mk) for t, kb in samples) / var * 60 / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", choices=["model", "picture"], default="model")
    parser.add_argument("--reloads", type=int, default=500)
    parser.add_argument("--switches", type=int, default=200)
    parser.add_argument("--fault-rate", type=float, default=0.3)
    parser.add_argument("--rounds", type=int, default=3,
                        help="send the shuffled keys this many times over (a plateau shows across rounds)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--interval", type=float, default=1.0)
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds to wait for one load to end")
    parser.add_argument("--samples", help="write the RSS samples as 'seconds kB' lines to this file")
    args = parser.parse_args()

    # Ctrl+C (SIGINT) ends the soak after the current key and still reports what was sampled.
    stop = threading.Event()
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    rng = random.Random(args.seed)
    keys = ["F5"] * args.reloads + [None] * args.switches
    rng.shuffle(keys)
    keys = [k or rng.choice(["Left", "Right"]) for k in keys] * args.rounds
    paths = MODEL_PATHS if args.source == "model" else PICTURE_PATHS
    shown = benchlib.SHOWN_LINE[args.source]

    load_before = os.getloadavg()[0]
    xvfb = benchlib.Xvfb()
    standin = benchlib.Standin()
    app = None
    home = benchlib.fresh_home()
    write_preferences(home)
    try:
        app = benchlib.RunningApp(xvfb.display, standin, args.source, env={"XDG_CONFIG_HOME": os.path.join(home, "config")})
        if not app.wait_for(shown):
            raise SystemExit("no forecast shown within 30 s")
        window = app.window_id()
        display_env = {**os.environ, "DISPLAY": xvfb.display}
        sampler = RssSampler(app.proc.pid, args.interval)
        faults = late = 0
        events = []
        round_ends = []
        ends = EndCounter(app, shown)
        t_start = time.time()
        interrupted = False
        for i, key in enumerate(keys):
            if interrupted:
                break
            if rng.random() < args.fault_rate:
                standin.control("clear=1")
                fault = random_fault(rng, rng.choice(paths))
                standin.control(fault)
                events.append((time.time() - sampler.t0, key + " " + fault))
                faults += 1
            else:
                standin.control("clear=1")
            with app.cond:
                ended = ends()
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", key], env=display_env, check=True)
            with app.cond:
                done = app.cond.wait_for(lambda: ends() > ended, args.timeout)
            if not done:
                late += 1
            interrupted = stop.is_set()
            if app.proc.poll() is not None:
                raise SystemExit(f"the app ended (exit {app.proc.returncode}) at key {i + 1}")
            if (i + 1) % (len(keys) // args.rounds) == 0:
                st = benchlib.read_status(app.proc.pid)
                round_ends.append((time.time() - sampler.t0, st[0] if st else 0))
        t_end = time.time()
        standin.control("clear=1")
        sampler.stop()
    finally:
        if app:
            app.stop()
        standin.stop()
        xvfb.stop()
        shutil.rmtree(home, ignore_errors=True)

    samples = sampler.samples
    if args.samples:
        with open(args.samples, "w") as f:
            for t, kb in samples:
                f.write(f"{t:.1f} {kb}\n")
            for t, what in events:
                f.write(f"# {t:.1f} {what}\n")
    start = samples[0]
    minute = at(samples, 60)
    end = samples[-1]
    peak = max(kb for _, kb in samples)
    after_minute = [s for s in samples if s[0] >= minute[0]]
    growth = (end[1] - minute[1]) / 1024
    print(f"soak: {args.source} source, {args.rounds} x ({args.reloads} reloads + {args.switches} city switches), "
          f"{faults} with a fault, {t_end - t_start:.0f} s, {len(samples)} samples (load avg {load_before:.1f})")
    if interrupted:
        print(f"  interrupted after {i + 1} of {len(keys)} keys")
    if late:
        print(f"  {late} keys whose load did not end within {args.timeout:.0f} s")
    print(f"  RSS at start         {start[1] / 1024:7.1f} MB")
    print(f"  RSS after {minute[0]:3.0f} s      {minute[1] / 1024:7.1f} MB")
    print(f"  RSS at the end       {end[1] / 1024:7.1f} MB  ({end[0]:.0f} s)")
    for n, (t, kb) in enumerate(round_ends, 1):
        print(f"  RSS after round {n:<3}  {kb / 1024:7.1f} MB  ({t:.0f} s)")
    print(f"  RSS highest          {peak / 1024:7.1f} MB")
    print(f"  growth after the first minute {growth:+.1f} MB, slope {slope_mb_per_min(after_minute):+.2f} MB/min")
    print(f"  goal growth <= {GOAL_MB:.0f} MB: {'met' if growth <= GOAL_MB else 'MISSED'}")


if __name__ == "__main__":
    sys.exit(main())
