"""Shared pieces of the app benches: a private X server, the local stand-in service, process-tree
memory sampling, log time stamps and small statistics. Everything talks to 127.0.0.1 only."""

import ctypes
import datetime
import json
import os
import re
import select
import shutil
import struct
import statistics
import subprocess
import tempfile
import threading
import time
import urllib.request
import zlib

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

    def control(self, query):
        """A request to the control interface, e.g. control("path=/meteorograms/available&delay=2000")
        or control("clear=1"); raises unless it answers "ok"."""
        with urllib.request.urlopen(self.base + "/_control?" + query, timeout=5) as r:
            answer = r.read().decode()
        if answer.strip() != "ok":
            raise RuntimeError(f"the stand-in refused {query}: {answer}")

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


def fresh_home():
    """A private folder for one start: config/ and cache/ become XDG_CONFIG_HOME and XDG_CACHE_HOME
    (so neither the settings nor the forecast cache of another start can leak in)."""
    home = tempfile.mkdtemp(prefix="meteogram-bench-")
    os.mkdir(os.path.join(home, "config"))
    os.mkdir(os.path.join(home, "cache"))
    return home


def app_env(display, home, extra=None):
    env = dict(os.environ)
    env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb",
                "XDG_CONFIG_HOME": os.path.join(home, "config"),
                "XDG_CACHE_HOME": os.path.join(home, "cache")})
    env.pop("WAYLAND_DISPLAY", None)
    env.update(extra or {})
    return env


def app_command(standin, source, *extra):
    """The app against the stand-in; `source` is "model" (the JSON API) or "picture"."""
    return [binary("meteogram"), "--source", source, "--service-url", standin.base,
            "--api-url", standin.base, "--config-url", standin.base + "/config.json", *extra]


def cache_files(home):
    """The forecast cache's files under a start's folder (QStandardPaths::CacheLocation/forecasts)."""
    out = []
    for dirpath, _, files in os.walk(os.path.join(home, "cache")):
        if os.path.basename(dirpath) == "forecasts":
            out.extend(os.path.join(dirpath, f) for f in files if f.endswith(".fc"))
    return out


# The log line that puts the first forecast of each source on screen (the next frame shows it).
SHOWN_LINE = {"picture": "-> Mask: ", "model": "-> Forecast: "}
CACHED_LINE = "-> Cached forecast: "
RUN_IN_LINE = re.compile(r"\brun (\d{10})\b|fdate=(\d{10})")


class FileWatch:
    """The moment a file appears in a folder (inotify IN_CREATE / IN_MOVED_TO), seen by a thread.
    --screenshot-first creates its file right after grabbing the frame, before the PNG is encoded."""

    IN_CREATE = 0x100
    IN_MOVED_TO = 0x80
    _libc = None

    def __init__(self, directory, name, on_seen=None):
        # on_seen, when given, is called from the watching thread the moment the file is seen.
        self.on_seen = on_seen
        if FileWatch._libc is None:
            FileWatch._libc = ctypes.CDLL(None, use_errno=True)
        self.name = name.encode()
        self.time = None
        self.fd = FileWatch._libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if FileWatch._libc.inotify_add_watch(self.fd, directory.encode(), self.IN_CREATE | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch " + directory)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set() and self.time is None:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if not ready:
                continue
            now = time.time()
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            pos = 0
            while pos + 16 <= len(data):
                _, _, _, length = struct.unpack_from("iIII", data, pos)
                name = data[pos + 16:pos + 16 + length].rstrip(b"\0")
                pos += 16 + length
                if name == self.name:
                    self.time = now
                    if self.on_seen:
                        self.on_seen()
                    break

    def stop(self):
        self._stop.set()
        self._thread.join()
        os.close(self.fd)


def run_app_startup(display, standin, source="picture", timeout=30, cache_from=None, env=None):
    """One start of the app with --screenshot-first, from just before the process is spawned:
      - "shown": the log line that puts the first forecast on screen: "-> Cached forecast:" when
        the cache had one, else "-> Mask:" (picture) or "-> Forecast:" (model);
      - "grab": the screenshot file created (the first frame with the forecast drawn and grabbed);
      - "exit": the process gone (the grab written as PNG);
    plus its CPU time to the exit and peak RSS (wait4), the requests it made, the run shown and, with a cache, when the
    fresh forecast's line came. cache_from: a cache folder to copy in as XDG_CACHE_HOME."""
    home = fresh_home()
    if cache_from:
        shutil.rmtree(os.path.join(home, "cache"))
        shutil.copytree(cache_from, os.path.join(home, "cache"))
    shot = os.path.join(home, "shot.png")
    watch = FileWatch(home, "shot.png")
    mark = standin.mark()
    t0 = time.time()
    proc = subprocess.Popen(app_command(standin, source, "--screenshot-first", shot, "--timeout", str(timeout)),
                            env=app_env(display, home, env), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    sampler = TreeSampler(proc.pid)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    t_exit = time.time()
    proc.returncode = os.waitstatus_to_exitcode(status)
    sampler.stop()
    watch.stop()
    time.sleep(0.05)  # let the stand-in's last request lines arrive
    firsts = {}
    runs = []
    t_first_log = None
    for line in out.splitlines():
        lt = log_time(line)
        if lt is None:
            continue
        if t_first_log is None:
            t_first_log = lt[0]
        for prefix in (SHOWN_LINE[source], CACHED_LINE):
            if lt[1].startswith(prefix):
                firsts.setdefault(prefix, lt[0])
        m = RUN_IN_LINE.search(lt[1])
        if m and (lt[1].startswith(CACHED_LINE) or lt[1].startswith("-> Forecast: ")
                  or lt[1].startswith("-> getImage(")):
            runs.append(m.group(1) or m.group(2))
    shutil.rmtree(home, ignore_errors=True)
    t_shown = firsts.get(CACHED_LINE, firsts.get(SHOWN_LINE[source]))
    if proc.returncode != 0 or t_shown is None or watch.time is None:
        raise RuntimeError(f"app run failed (exit {proc.returncode}):\n{out}")
    fresh = firsts.get(SHOWN_LINE[source])
    return {
        "first_log": t_first_log - t0,
        "shown": t_shown - t0,
        "mask": t_shown - t0,  # the name compare.py reads
        "grab": watch.time - t0,
        "exit": t_exit - t0,
        "cached": CACHED_LINE in firsts,
        "fresh_line": None if fresh is None else fresh - t0,
        "runs": runs,
        "cpu": usage.ru_utime + usage.ru_stime,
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

    def __init__(self, display, standin, source="picture", cache_from=None, env=None, keep_home=False):
        self.display = display
        self.home = fresh_home()
        self.keep_home = keep_home
        if cache_from:
            shutil.rmtree(os.path.join(self.home, "cache"))
            shutil.copytree(cache_from, os.path.join(self.home, "cache"))
        self.t0 = time.time()
        self.proc = subprocess.Popen(app_command(standin, source), env=app_env(display, self.home, env),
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
        if not self.keep_home:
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


class Grab:
    """A window's pixels as X holds them, taken with xwd: width, height and packed RGB rows."""

    def __init__(self, display, window):
        data = subprocess.run(["xwd", "-silent", "-id", str(window)], env={**os.environ, "DISPLAY": display},
                              capture_output=True, check=True, timeout=20).stdout
        fields = struct.unpack_from(">25I", data, 0)
        header_size, depth, width, height = fields[0], fields[3], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
        masks = fields[14:17]
        if bits_per_pixel != 32 or depth != 24:
            raise RuntimeError(f"xwd gave {depth}-bit pixels in {bits_per_pixel} bits; only 24 in 32 is read")
        start = header_size + 12 * ncolors
        order = "<" if byte_order == 0 else ">"
        self.width, self.height = width, height
        if masks != (0xFF0000, 0xFF00, 0xFF):
            raise RuntimeError(f"xwd gave the colour masks {masks}; only 8-bit RGB is read")
        # Each pixel is one 32-bit word 0x00RRGGBB in the file's byte order.
        r_at, g_at, b_at = (2, 1, 0) if order == "<" else (1, 2, 3)
        rgb = bytearray(width * height * 3)
        for y in range(height):
            row = data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
            o = y * width * 3
            rgb[o:o + 3 * width:3] = row[r_at::4]
            rgb[o + 1:o + 3 * width:3] = row[g_at::4]
            rgb[o + 2:o + 3 * width:3] = row[b_at::4]
        self.rgb = bytes(rgb)

    def pixel(self, x, y):
        o = (y * self.width + x) * 3
        return self.rgb[o], self.rgb[o + 1], self.rgb[o + 2]

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3] for y in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
