#!/usr/bin/env python3
"""Peak memory of the app while the stand-in (a separate process, so it sends at loopback speed)
answers one of its requests with a body that never ends: the configuration document, the map page
and the picture (picture source), the run list and the series (model source). Each request has a
cap (1, 1, 16, 8, 8 MB); the app must stop reading soon after it, log its "<!> " line and stay small.

Per run: the app's peak RSS (VmHWM, polled from /proc until the line came and --settle seconds
more), the time to the line, and the body bytes the stand-in got out before the app hung up. A run
whose app passes --limit-mb is stopped there (an app without the caps grows without end).

  bench/app/endless.py [--runs 3] [--request all|config|page|picture|runs|series] [--app PATH]
"""

import argparse
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

# request -> (source, path on the stand-in, cap in MB)
REQUESTS = {
    "config": ("model", "/config.json", 1),
    "page": ("picture", "/um/php/meteorogram_map_um.php", 1),
    "picture": ("picture", "/um/metco/mgram_pict.php", 16),
    "runs": ("model", "/meteorograms/available", 8),
    "series": ("model", "/meteorograms/um4_60", 8),
}
ENDLESS_LINE = re.compile(r"^(GET|POST) (\S+) -> endless \((\d+) bytes sent")


def one_run(display, app, request, settle, limit_kb, timeout):
    source, path, _ = REQUESTS[request]
    standin = benchlib.Standin()
    try:
        standin.control(f"path={path}&endless=1")
        home = benchlib.fresh_home()
        command = benchlib.app_command(standin, source)
        command[0] = app
        t0 = time.time()
        proc = benchlib.subprocess.Popen(command, env=benchlib.app_env(display, home),
                                         stdout=benchlib.subprocess.PIPE, stderr=benchlib.subprocess.DEVNULL,
                                         text=True, bufsize=1)
        os.set_blocking(proc.stdout.fileno(), False)
        out, hwm, line_at, stopped, deadline = "", 0, None, False, t0 + timeout
        while time.time() < deadline:
            try:
                out += proc.stdout.read() or ""
            except (BlockingIOError, TypeError):
                pass
            status = benchlib.read_status(proc.pid)
            if status is None:
                break
            hwm = max(hwm, status[1])
            if line_at is None and "<!> " in out:
                line_at = time.time()
                deadline = line_at + settle
            if hwm > limit_kb:
                stopped = True
                break
            time.sleep(0.005)
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        time.sleep(0.1)  # the stand-in notices the hang-up
        sent = None
        with standin.lock:
            for _, served in standin.lines:
                m = ENDLESS_LINE.match(served)
                if m and m.group(2).split("?")[0] == path:
                    sent = int(m.group(3))
        lines = [benchlib.log_time(x)[1] for x in out.splitlines() if benchlib.log_time(x)]
        failures = [x for x in lines if x.startswith("<!> ")]
        benchlib.shutil.rmtree(home, ignore_errors=True)
        return {"hwm_kb": hwm, "line": failures[0] if failures else None,
                "to_line": None if line_at is None else line_at - t0, "sent": sent, "stopped": stopped}
    finally:
        standin.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--request", default="all", choices=["all", *REQUESTS])
    parser.add_argument("--app", default=None, help="the app binary (default: build/bin/meteogram)")
    parser.add_argument("--settle", type=float, default=1.0, help="seconds of polling after the line")
    parser.add_argument("--limit-mb", type=int, default=4096, help="stop an app that grows past this")
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds to wait for the line")
    args = parser.parse_args()
    app = args.app or benchlib.binary("meteogram")
    requests = list(REQUESTS) if args.request == "all" else [args.request]
    xvfb = benchlib.Xvfb()
    try:
        for request in requests:
            cap = REQUESTS[request][2]
            print(f"{request} (cap {cap} MB), endless answer:")
            rows = []
            for _ in range(args.runs):
                r = one_run(xvfb.display, app, request, args.settle, args.limit_mb * 1024, args.timeout)
                rows.append(r)
                sent = "?" if r["sent"] is None else f"{r['sent'] / 2**20:8.1f} MB"
                when = "no line" if r["to_line"] is None else f"line after {r['to_line'] * 1000:5.0f} ms"
                print(f"  peak RSS {r['hwm_kb'] / 1024:7.1f} MB{' (stopped at the limit)' if r['stopped'] else ''}, "
                      f"{when}, stand-in sent {sent}: {r['line'] or '-'}")
            print(f"  peak RSS {benchlib.fmt_mb([r['hwm_kb'] for r in rows])}")
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
