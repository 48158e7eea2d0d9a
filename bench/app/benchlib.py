"""Shared pieces of the app benches: a private X server, the local stand-in service, process-tree
memory sampling, log time stamps and small statistics. Everything talks to 127.0.0.1 only."""

import datetime
import json
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import threading
import time
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")


def build_dir():
    return os.path.abspath(os.environ.get("METEOGRAM_BUILD", os.path.join(ROOT, "build")))


def binary(name):
    path = os.path.join(build_dir(), "bin", name)
    if not os.access(path, os.X_OK):
        raise SystemExit(f"{path} is missing: build the project first (cmake --build build)")
    return path


class Xvfb:
    """A private X server; -displayfd picks a free display number."""

    def __init__(self, size="1280x1024x24"):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise SystemExit("Xvfb did not start")
        self.display = ":" + number

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class Standin:
    """meteogram-standin on a free port; keeps its request lines (with body sizes) for counting."""

    LINE = re.compile(r"^(GET|POST) (\S+) -> (\d+) \((\d+) bytes\)")

    def __init__(self):
        self.proc = subprocess.Popen([binary("meteogram-standin"), "--port", "0"],
                                     stdout=subprocess.PIPE, text=True, bufsize=1)
        self.base = self.proc.stdout.readline().strip()
        if not self.base.startswith("http://127.0.0.1:"):
            raise SystemExit("the stand-in service did not start")
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append((time.time(), line.rstrip("\n")))

    def mark(self):
        with self.lock:
            return len(self.lines)

    def served_since(self, mark, until=None):
        """[(time, path, bytes)] of the service's requests (control requests left out)."""
        with self.lock:
            lines = self.lines[mark:]
        out = []
        for t, line in lines:
            m = self.LINE.match(line)
            if not m or m.group(2).startswith("/_control"):
                continue
            if until is not None and t > until:
                continue
            out.append((t, m.group(2).split("?")[0], int(m.group(4))))
        return out

    def counts(self):
        with urllib.request.urlopen(self.base + "/_control/counts", timeout=5) as r:
            return json.loads(r.read())

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def summarise_requests(served):
    """'N req, B bytes' with the per-path counts."""
    paths = {}
    for _, path, size in served:
        n, b = paths.get(path, (0, 0))
        paths[path] = (n + 1, b + size)
    return len(served), sum(s for _, _, s in served), paths


def read_status(pid):
    """VmRSS and VmHWM of a process in kB (None when it has gone)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            text = f.read()
    except OSError:
        return None
    rss = re.search(r"^VmRSS:\s+(\d+)", text, re.M)
    hwm = re.search(r"^VmHWM:\s+(\d+)", text, re.M)
    if not rss or not hwm:
        return None
    return int(rss.group(1)), int(hwm.group(1))


def children(pid):
    kids = []
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{tid}/children") as f:
                    kids.extend(int(x) for x in f.read().split())
            except OSError:
                pass
    except OSError:
        pass
    return kids


def tree(pid):
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children(p))
    return out


class TreeSampler:
    """Polls the process tree under a root pid: the peak of the summed RSS, and each process's own
    peak (VmHWM, last value read) for the sum of peaks."""

    def __init__(self, root, interval=0.005):
        self.root = root
        self.interval = interval
        self.hwm = {}
        self.peak_sum_rss = 0
        self.pids_seen = set()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def sample(self):
        total = 0
        for p in tree(self.root):
            st = read_status(p)
            if st is None:
                continue
            self.pids_seen.add(p)
            total += st[0]
            self.hwm[p] = max(self.hwm.get(p, 0), st[1])
        self.peak_sum_rss = max(self.peak_sum_rss, total)

    def _run(self):
        while not self._stop.is_set():
            self.sample()
            self._stop.wait(self.interval)

    def stop(self):
        self._stop.set()
        self._thread.join()

    @property
    def sum_hwm_kb(self):
        return sum(self.hwm.values())


def cpu_ticks(pid):
    """utime + stime of a process in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


LOG_STAMP = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})(\d{3})?\] (.*)$")


def log_time(line):
    """(epoch seconds, message) of a "[YYYY-MM-DD HH:MM:SS.mmm(uuu)] message" line, else None."""
    m = LOG_STAMP.match(line)
    if not m:
        return None
    local = datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S.%f")
    t = local.timestamp() + (int(m.group(2)) / 1e6 if m.group(2) else 0.0)
    return t, m.group(3)


def fresh_config_home():
    return tempfile.mkdtemp(prefix="meteogram-bench-")


def app_env(display, config_home):
    env = dict(os.environ)
    env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "XDG_CONFIG_HOME": config_home})
    env.pop("WAYLAND_DISPLAY", None)
    return env


def app_command(standin, *extra):
    return [binary("meteogram"), "--service-url", standin.base,
            "--config-url", standin.base + "/config.json", *extra]


def run_app_startup(display, standin, timeout=30):
    """One start of the app with --screenshot: process start to the "-> Mask:" log line and to the
    screenshot exit, its peak RSS (wait4) and the requests it made."""
    home = fresh_config_home()
    shot = os.path.join(home, "shot.png")
    mark = standin.mark()
    t0 = time.time()
    proc = subprocess.Popen(app_command(standin, "--screenshot", shot, "--timeout", str(timeout)),
                            env=app_env(display, home), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    sampler = TreeSampler(proc.pid)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    t_exit = time.time()
    proc.returncode = os.waitstatus_to_exitcode(status)
    sampler.stop()
    time.sleep(0.05)  # let the stand-in's last request lines arrive
    t_mask = None
    t_first_log = None
    for line in out.splitlines():
        lt = log_time(line)
        if lt is None:
            continue
        if t_first_log is None:
            t_first_log = lt[0]
        if lt[1].startswith("-> Mask: ") and t_mask is None:
            t_mask = lt[0]
    shutil.rmtree(home, ignore_errors=True)
    if proc.returncode != 0 or t_mask is None:
        raise RuntimeError(f"app run failed (exit {proc.returncode}):\n{out}")
    return {
        "first_log": t_first_log - t0,
        "mask": t_mask - t0,
        "exit": t_exit - t0,
        "maxrss_kb": usage.ru_maxrss,
        "sum_hwm_kb": max(sampler.sum_hwm_kb, usage.ru_maxrss),
        "peak_sum_rss_kb": sampler.peak_sum_rss,
        "procs": len(sampler.pids_seen),
        "served": standin.served_since(mark),
    }


def spread(values):
    """median, min, max, and the median absolute deviation."""
    med = statistics.median(values)
    mad = statistics.median(abs(v - med) for v in values)
    return med, min(values), max(values), mad


def fmt_ms(values):
    med, lo, hi, mad = spread([v * 1000 for v in values])
    return f"{med:7.0f} ms  ({lo:.0f}..{hi:.0f}, MAD {mad:.0f})"


def fmt_mb(values_kb):
    med, lo, hi, mad = spread([v / 1024 for v in values_kb])
    return f"{med:7.1f} MB  ({lo:.1f}..{hi:.1f}, MAD {mad:.1f})"


class RunningApp:
    """The app left running (no --screenshot) under an X server; its log lines are kept with the
    time they arrived."""

    def __init__(self, display, standin):
        self.display = display
        self.home = fresh_config_home()
        self.t0 = time.time()
        self.proc = subprocess.Popen(app_command(standin), env=app_env(display, self.home),
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.lines.append((time.time(), line.rstrip("\n")))
                self.cond.notify_all()

    def count(self, prefix):
        with self.cond:
            return sum(1 for _, line in self.lines if (log_time(line) or (0, ""))[1].startswith(prefix))

    def wait_for(self, prefix, count=1, timeout=30):
        """Waits until `count` log lines with the message prefix have come; False on time-out."""
        with self.cond:
            return self.cond.wait_for(
                lambda: sum(1 for _, l in self.lines if (log_time(l) or (0, ""))[1].startswith(prefix)) >= count,
                timeout)

    def window_id(self):
        """The X window of the app (by its process id)."""
        out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.proc.pid)],
                             env={**os.environ, "DISPLAY": self.display}, capture_output=True, text=True,
                             timeout=20).stdout.split()
        if not out:
            raise RuntimeError("no window of the app found")
        return out[-1]

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def thread_counters(pid, name):
    """{tid: counter} of a /proc/<pid>/task/<tid>/status field, for each live thread."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                m = re.search(rf"^{name}:\s+(\d+)", f.read(), re.M)
        except OSError:
            continue
        if m:
            out[tid] = int(m.group(1))
    return out


def counter_delta(before, after):
    """Growth of per-thread counters between two reads; threads born meanwhile count in full
    (threads that ended meanwhile are lost)."""
    return sum(v - before.get(tid, 0) for tid, v in after.items())
