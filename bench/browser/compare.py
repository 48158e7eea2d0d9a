#!/usr/bin/env python3
"""The app against headless Chromium, side by side in one run, on the same stand-in service.

    bench/browser/compare.py [--runs 10]

One stand-in serves both sides. Runs alternate (app, Chromium, app, ...) so that both meet the
same machine load. For each run:
  app:      build/bin/meteogram --source picture --screenshot-first under a private Xvfb, fresh
            XDG_CONFIG_HOME and XDG_CACHE_HOME (no cached forecast); the moment is the
            "-> Mask: ..." log line (picture arrived, mask chosen) and, later, the screenshot exit
            (drawn, grabbed, written);
  Chromium: /usr/bin/chromium --headless with the flags below and an empty --user-data-dir,
            opening page.html from a small server of this script on 127.0.0.1. The page fetches
            the map page (through this server, same origin: the stand-in sends no CORS header),
            reads the run stamp, loads the picture straight from the stand-in, awaits
            img.decode(), appends it and, in the next requestAnimationFrame, sends Date.now() to
            /mark. Chromium is stopped as soon as the mark arrives.
Time: from just before the process is started to that moment (both clocks are the wall clock).
Memory: the process tree under the started pid, polled every 5 ms: the sum over its processes of
each one's peak RSS (VmHWM), and the peak of the summed RSS. Requests and bytes: the stand-in's
request lines of the run (bodies), plus what this script's page server sent for Chromium.
Goal: app time <= 0.3 x Chromium's and app memory <= 0.25 x Chromium's."""

import argparse
import http.server
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import benchlib  # noqa: E402

CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--window-size=960,720"]
PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page.html")
MAP_PATH = "/um/php/meteorogram_map_um.php"


class PageServer:
    """page.html, the same-origin relay of the map page, and the /mark beacon."""

    def __init__(self, standin):
        self.standin = standin
        with open(PAGE, encoding="utf-8") as f:
            self.page = f.read().replace("@STANDIN@", standin.base).encode("utf-8")
        self.marks = []
        self.sent = []  # (path, bytes) answered
        self.cond = threading.Condition()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def reply(self, status, body, ctype):
                self.send_response(status)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)
                with owner.cond:
                    owner.sent.append((self.path.split("?")[0], len(body)))

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                if url.path == "/page.html":
                    return self.reply(200, owner.page, "text/html; charset=utf-8")
                if url.path == "/map":
                    with urllib.request.urlopen(owner.standin.base + MAP_PATH + "?" + url.query, timeout=10) as r:
                        return self.reply(200, r.read(), "text/html; charset=utf-8")
                if url.path == "/mark":
                    self.reply(204, b"", "text/plain")
                    with owner.cond:
                        owner.marks.append((time.time(), urllib.parse.parse_qs(url.query)))
                        owner.cond.notify_all()
                    return None
                return self.reply(404, b"not here", "text/plain")

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                pass  # Chromium is stopped with its keep-alive connections open

        self.httpd = Server(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/page.html"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def wait_mark(self, count, timeout):
        with self.cond:
            self.cond.wait_for(lambda: len(self.marks) >= count, timeout)
            return self.marks[count - 1] if len(self.marks) >= count else None

    def stop(self):
        self.httpd.shutdown()


def kill_tree(root, pids):
    """Stops the Chromium started by this run: its process group, then any of its pids left."""
    try:
        os.killpg(root, signal.SIGTERM)
    except ProcessLookupError:
        pass
    deadline = time.time() + 5
    while time.time() < deadline and any(os.path.exists(f"/proc/{p}") for p in pids):
        time.sleep(0.02)
    for p in pids:
        try:
            os.kill(p, signal.SIGKILL)
        except ProcessLookupError:
            pass


def run_chromium(server, standin, timeout=30):
    profile = tempfile.mkdtemp(prefix="chromium-bench-")
    mark = standin.mark()
    sent_before = len(server.sent)
    want = len(server.marks) + 1
    t0 = time.time()
    proc = subprocess.Popen([CHROMIUM, *CHROMIUM_FLAGS, f"--user-data-dir={profile}", server.url],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    sampler = benchlib.TreeSampler(proc.pid)
    got = server.wait_mark(want, timeout)
    sampler.sample()
    sampler.stop()
    kill_tree(proc.pid, sampler.pids_seen)
    proc.wait()
    time.sleep(0.05)
    shutil.rmtree(profile, ignore_errors=True)
    if got is None:
        raise RuntimeError("Chromium sent no mark in time")
    _, query = got
    if "error" in query:
        raise RuntimeError("the page failed: " + query["error"][0])
    t_mark = int(query["t"][0]) / 1000.0
    return {
        "mark": t_mark - t0,
        "sum_hwm_kb": sampler.sum_hwm_kb,
        "peak_sum_rss_kb": sampler.peak_sum_rss,
        "procs": len(sampler.pids_seen),
        "served": standin.served_since(mark),
        "page_sent": server.sent[sent_before:],
        "size": (query["w"][0], query["h"][0]),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--warmup", type=int, default=1, help="unmeasured runs per side first (page cache)")
    args = parser.parse_args()
    if not os.access(CHROMIUM, os.X_OK):
        raise SystemExit(f"{CHROMIUM} is missing: apt-get install chromium")

    xvfb = benchlib.Xvfb()
    standin = benchlib.Standin()
    server = PageServer(standin)
    app, chrome = [], []
    try:
        for _ in range(args.warmup):
            benchlib.run_app_startup(xvfb.display, standin, "picture")
            run_chromium(server, standin)
        for i in range(args.runs):
            a = benchlib.run_app_startup(xvfb.display, standin, "picture")
            c = run_chromium(server, standin)
            app.append(a)
            chrome.append(c)
            print(f"run {i + 1:2}: app mask {a['mask'] * 1000:5.0f} ms exit {a['exit'] * 1000:5.0f} ms "
                  f"{a['sum_hwm_kb'] / 1024:6.1f} MB | chromium mark {c['mark'] * 1000:5.0f} ms "
                  f"{c['sum_hwm_kb'] / 1024:6.1f} MB (peak of sum {c['peak_sum_rss_kb'] / 1024:6.1f} MB, "
                  f"{c['procs']} processes)", file=sys.stderr)
    finally:
        server.stop()
        standin.stop()
        xvfb.stop()

    def med(rows, key):
        return benchlib.spread([r[key] for r in rows])[0]

    an, ab, apaths = benchlib.summarise_requests(app[0]["served"])
    cn, cb, cpaths = benchlib.summarise_requests(chrome[0]["served"])
    page_n = len(chrome[0]["page_sent"])
    page_b = sum(b for _, b in chrome[0]["page_sent"])
    w = 40
    backend = os.environ.get("QT_QUICK_BACKEND", "the app's default (software)")
    print(f"App vs headless Chromium, same stand-in, {args.runs} runs each, alternating "
          f"(median (min..max, MAD)); app scene graph: {backend}; load average {os.getloadavg()[0]:.1f}")
    print(f"{'':{w}} {'app':34} {'chromium':34} ratio")
    print(f"{'start -> picture on screen':{w}} {benchlib.fmt_ms([r['mask'] for r in app]):34} "
          f"{benchlib.fmt_ms([r['mark'] for r in chrome]):34} {med(app, 'mask') / med(chrome, 'mark'):.2f}")
    print(f"{'  app: start -> screenshot written':{w}} {benchlib.fmt_ms([r['exit'] for r in app]):34} "
          f"{'':34} {med(app, 'exit') / med(chrome, 'mark'):.2f}")
    print(f"{'peak memory, sum of per-process peaks':{w}} {benchlib.fmt_mb([r['sum_hwm_kb'] for r in app]):34} "
          f"{benchlib.fmt_mb([r['sum_hwm_kb'] for r in chrome]):34} "
          f"{med(app, 'sum_hwm_kb') / med(chrome, 'sum_hwm_kb'):.2f}")
    print(f"{'peak of summed RSS (5 ms polls)':{w}} {benchlib.fmt_mb([r['peak_sum_rss_kb'] for r in app]):34} "
          f"{benchlib.fmt_mb([r['peak_sum_rss_kb'] for r in chrome]):34} "
          f"{med(app, 'peak_sum_rss_kb') / med(chrome, 'peak_sum_rss_kb'):.2f}")
    print(f"{'processes':{w}} {med(app, 'procs'):<34.0f} {med(chrome, 'procs'):<34.0f}")
    print(f"{'stand-in requests / bytes':{w}} {f'{an} / {ab}':34} {f'{cn} / {cb}':34}")
    print(f"{'  + page server (page, map relay, mark)':{w}} {'-':34} {f'{page_n} / {page_b}':34}")
    print("  app paths: " + ", ".join(f"{p} x{c} ({s} B)" for p, (c, s) in sorted(apaths.items())))
    print("  chromium paths: " + ", ".join(f"{p} x{c} ({s} B)" for p, (c, s) in sorted(cpaths.items())))
    t_ratio = med(app, "mask") / med(chrome, "mark")
    m_ratio = med(app, "sum_hwm_kb") / med(chrome, "sum_hwm_kb")
    print(f"  goal time <= 0.30 x: {'met' if t_ratio <= 0.3 else 'MISSED'} ({t_ratio:.2f});"
          f"  goal memory <= 0.25 x: {'met' if m_ratio <= 0.25 else 'MISSED'} ({m_ratio:.2f})")


if __name__ == "__main__":
    main()
