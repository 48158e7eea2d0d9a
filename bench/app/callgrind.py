#!/usr/bin/env python3
"""Instructions of one cached start of the app against the floor, counted by callgrind.

    bench/app/callgrind.py [--source model|picture] [--keep DIR] [--only app|floor]

The same two starts as floor.py (the floor: build/bin/startup_floor FILE; the app: a cached start
with the screenshot option, against the stand-in, under a private Xvfb, QT_QPA_PLATFORM=xcb), each
once under `valgrind --tool=callgrind` (the main process only). Reported per start: the
instructions up to the first frame on screen (everything before the grab's PNG is written, the
grab included: floor.py's "on screen"), the program's whole run, those spent inside
QImageWriter::write (the PNG of the grab: part of the bench's screenshot, not of a user's start)
and the rest. Instruction counts barely move with the machine's
load, so this is the steadier measure of the two. --keep DIR keeps the callgrind.out files for
callgrind_annotate --inclusive=yes. Slow (a minute or more per start): run it under nice."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

import benchlib
import cache
import floor

PNG_FUNCTION = "QImageWriter::write("


def callgrind_command(out_file):
    # A dump as the PNG writer is entered splits the run at the moment the first frame has been
    # grabbed: <out_file>.1 holds the start up to it, <out_file> the PNG and what follows.
    return ["valgrind", "--tool=callgrind", "--trace-children=no", f"--callgrind-out-file={out_file}",
            "--dump-before=QImageWriter::write*"]


def run_totals(out_file):
    """(to the first frame, whole run, inside the PNG writer) from the parts of one run."""
    first, _ = part_totals(out_file + ".1")
    rest, png = part_totals(out_file)
    return first, first + rest, png


def part_totals(out_file):
    """(instructions of one part of a run, instructions inside the PNG writer) from a callgrind file."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out_file],
                          capture_output=True, text=True, check=True).stdout
    total = png = None
    for line in text.splitlines():
        m = re.match(r"^\s*([\d,]+)\s+(?:\([^)]*\)\s+)?PROGRAM TOTALS", line)
        if m:
            total = int(m.group(1).replace(",", ""))
        elif PNG_FUNCTION in line and png is None and re.match(r"^\s*[\d,]+\s", line):
            png = int(line.split()[0].replace(",", ""))
    if total is None:
        raise SystemExit(f"no totals in {out_file}")
    return total, png or 0


def run(command, env, label):
    r = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if r.returncode != 0:
        raise SystemExit(f"{label} failed (exit {r.returncode}):\n{r.stdout}")
    return r.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", choices=["model", "picture"], default="model")
    parser.add_argument("--keep", help="a folder for the callgrind.out files")
    parser.add_argument("--only", choices=["app", "floor"])
    args = parser.parse_args()

    keep = args.keep or tempfile.mkdtemp(prefix="meteogram-callgrind-")
    os.makedirs(keep, exist_ok=True)
    xvfb = benchlib.Xvfb()
    standin = benchlib.Standin()
    prep_home = None
    results = {}
    try:
        if args.only != "app":
            home = benchlib.fresh_home()
            out_file = os.path.join(keep, "callgrind.out.floor")
            run(callgrind_command(out_file) + [benchlib.binary("startup_floor"), os.path.join(home, "shot.png")],
                benchlib.app_env(xvfb.display, home), "the floor")
            shutil.rmtree(home, ignore_errors=True)
            results["floor"] = run_totals(out_file)
        if args.only != "floor":
            prep_home, cache_folder, _ = cache.prepare_cache(xvfb.display, standin, args.source)
            home = benchlib.fresh_home()
            shutil.rmtree(os.path.join(home, "cache"))
            shutil.copytree(cache_folder, os.path.join(home, "cache"))
            out_file = os.path.join(keep, "callgrind.out.app")
            out = run(callgrind_command(out_file)
                      + benchlib.app_command(standin, args.source, "--timeout", "120", floor.SCREENSHOT_OPTION,
                                             os.path.join(home, "shot.png")),
                      benchlib.app_env(xvfb.display, home), "the app")
            shutil.rmtree(home, ignore_errors=True)
            if benchlib.CACHED_LINE not in out:
                print("warning: the app's start showed no cached forecast", file=sys.stderr)
            results["app"] = run_totals(out_file)
    finally:
        standin.stop()
        xvfb.stop()
        if prep_home:
            shutil.rmtree(prep_home, ignore_errors=True)

    for name, (first, total, png) in results.items():
        print(f"{name:5}: {first / 1e6:7.1f} M instructions to the first frame; whole run {total / 1e6:7.1f} M, "
              f"PNG {png / 1e6:6.1f} M, without the PNG {(total - png) / 1e6:6.1f} M")
    if len(results) == 2:
        (a1, a, ap), (f1, f, fp) = results["app"], results["floor"]
        print(f"app / floor: {a1 / f1:.2f} (to the first frame), {a / f:.2f} (whole run), "
              f"{(a - ap) / (f - fp):.2f} (whole run without the PNG)")
    print(f"callgrind files in {keep}", file=sys.stderr)


if __name__ == "__main__":
    main()
