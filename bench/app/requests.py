#!/usr/bin/env python3
"""How many requests one start of the app makes, per forecast length, against the local stand-in.

    bench/app/requests.py [--runs 3] [--models um4_60,um4_120,gfs]

For each model (METEOGRAM_MODEL=um4_60 | um4_120 | gfs, the 2-, 5- and 10-day forecasts), three
kinds of start, each with its own fresh XDG_CONFIG_HOME and XDG_CACHE_HOME, each run with
--screenshot FILE (so the start's forecast load has ended before the app quits):
  - cold:           no cache: the run list and the series;
  - cached, newest: the cache holds the forecast of the run the service lists as newest: the run
                    list only ("-> Forecast unchanged: run ...");
  - cached, older:  the cache holds the forecast of the run before (made while the stand-in played
                    its previous run of the model, /_control?previousrun=1, or 2 for um4_120 whose
                    runs are 12 hours apart): the run list and the new series.
The counts come from the stand-in's own request lines (control requests left out), per path; the
configuration document (/config.json) is counted apart from the model API. Each kind runs --runs
times: a count that varies between runs is shown as min..max.
METEOGRAM_BUILD=<dir> picks another build tree (default: build/)."""

import argparse
import os
import shutil
import subprocess
import sys
import time

import benchlib

API = "/meteorograms/"


def prepare_cache(display, standin, model, previous):
    """A cache folder holding the model's forecast, of the run before the newest when `previous`."""
    if previous:
        standin.control("previousrun=%d" % (2 if model == "um4_120" else 1))
    try:
        app = benchlib.RunningApp(display, standin, "model", env={"METEOGRAM_MODEL": model}, keep_home=True)
        try:
            if not app.wait_for(benchlib.SHOWN_LINE["model"]):
                raise SystemExit(f"the preparing start of {model} showed no forecast within 30 s")
            time.sleep(1)  # the store follows the show
        finally:
            app.stop()
    finally:
        if previous:
            standin.control("previousrun=0")
    if not benchlib.cache_files(app.home):
        raise SystemExit(f"the preparing start of {model} left no forecast in its cache")
    return app.home


def counted_start(display, standin, model, cache_home):
    """One start with --screenshot; returns ({path: count}, exit status, the decisive log line)."""
    home = benchlib.fresh_home()
    if cache_home:
        shutil.rmtree(os.path.join(home, "cache"))
        shutil.copytree(os.path.join(cache_home, "cache"), os.path.join(home, "cache"))
    shot = os.path.join(home, "shot.png")
    mark = standin.mark()
    proc = subprocess.run(benchlib.app_command(standin, "model", "--screenshot", shot, "--timeout", "30"),
                          env=benchlib.app_env(display, home, {"METEOGRAM_MODEL": model}),
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=60)
    time.sleep(0.1)  # the stand-in's last request lines
    shutil.rmtree(home, ignore_errors=True)
    counts = {}
    for _, path, _ in standin.served_since(mark):
        counts[path] = counts.get(path, 0) + 1
    decisive = ""
    for line in proc.stdout.splitlines():
        lt = benchlib.log_time(line)
        if lt and (lt[1].startswith("-> Forecast unchanged: ") or lt[1].startswith(benchlib.SHOWN_LINE["model"])):
            decisive = lt[1].split(",")[0]
    return counts, proc.returncode, decisive


def span(values):
    lo, hi = min(values), max(values)
    return str(lo) if lo == hi else f"{lo}..{hi}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3, help="starts of each kind and model")
    parser.add_argument("--models", default="um4_60,um4_120,gfs")
    args = parser.parse_args()
    models = args.models.split(",")

    xvfb = benchlib.Xvfb()
    standin = benchlib.Standin()
    results = {}
    homes = []
    try:
        for model in models:
            newest = prepare_cache(xvfb.display, standin, model, previous=False)
            older = prepare_cache(xvfb.display, standin, model, previous=True)
            homes += [newest, older]
            for kind, cache in (("cold", None), ("cached, newest", newest), ("cached, older", older)):
                rows = []
                for _ in range(args.runs):
                    counts, status, decisive = counted_start(xvfb.display, standin, model, cache)
                    rows.append((counts, status, decisive))
                    print(f"{model:8} {kind:15}: exit {status}, {counts}, {decisive}", file=sys.stderr)
                results[(model, kind)] = rows
    finally:
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)
        standin.stop()
        xvfb.stop()

    print(f"Requests per start against the stand-in, {args.runs} starts of each kind "
          f"(model API requests, then the configuration document):")
    print(f"  {'model':8} {'start':15} {'API':>4}  {'run list':>8}  {'series':>6}  {'config':>6}  exit  log line")
    for model in models:
        for kind in ("cold", "cached, newest", "cached, older"):
            rows = results[(model, kind)]
            api = [sum(n for p, n in c.items() if p.startswith(API)) for c, _, _ in rows]
            runs = [c.get(API + "available", 0) for c, _, _ in rows]
            series = [c.get(API + model, 0) for c, _, _ in rows]
            config = [c.get("/config.json", 0) for c, _, _ in rows]
            others = sorted({p for c, _, _ in rows for p in c
                             if p != "/config.json" and p not in (API + "available", API + model)})
            statuses = span([s for _, s, _ in rows])
            line = rows[-1][2]
            print(f"  {model:8} {kind:15} {span(api):>4}  {span(runs):>8}  {span(series):>6}  {span(config):>6}"
                  f"  {statuses:>4}  {line}" + (f"  (also {', '.join(others)})" if others else ""))


if __name__ == "__main__":
    main()
