#!/usr/bin/env python3
"""What a frame costs, end to end: the real hopmeter binary on a private
Xvfb, driven with xdotool, beside peers on the same display in the same
minute. It reports figures; it does not pass or fail anything.

Figures (client CPU is the on-CPU time of all the process's threads, read
from /proc/PID/task/*/schedstat):
  - one pointer motion over the graph (watching stopped, so that only the
    motions cost), plain and github-dark, against one memcpy of the window
    buffer (960 x 680 x 4) timed in the same run;
  - the share of the window's pixels uploaded per motion, from a separate
    run whose X traffic goes through xtrace: the areas of its PutImage and
    MIT-SHM PutImage requests while the pointer moves (the proxy's delay
    stays out of the CPU figures);
  - one sample at 1 s, against `xload -update 1` per update over the same
    seconds, plain and dark, at 960 x 680 and 3840 x 2160;
  - start-up: CPU when the window has been shown (0.8 s, before the first
    sample), against xload's, the median of several start-ups;
  - RSS at 960 x 680, plain and dark (medians of the same start-ups);
  - --screenshot: the process's CPU less that of the same run without the
    capture, against `cat` of the same bytes into another file.

Usage: scripts/measure-frames.py [--seconds N] (HOPMETER=path overrides
build/app/hopmeter). Needs Xvfb, xdotool, xload (x11-apps), xwininfo and xtrace.
"""

import argparse
import os
import random
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BINARY = os.environ.get("HOPMETER", os.path.join(ROOT, "build", "app", "hopmeter"))
TITLE = "hopmeter - pack_tessel"
WINDOW_BYTES = 960 * 680 * 4


class Xvfb:
    def __init__(self, width, height):
        # A number another server holds makes Xvfb exit at once: try another.
        for _ in range(20):
            self.number = random.randint(200, 900)
            if self._start(width, height):
                self.env = dict(os.environ, DISPLAY=f":{self.number}")
                return
        raise RuntimeError("Xvfb did not start on any of 20 display numbers")

    def _start(self, width, height):
        # -displayfd says when the server accepts connections; a socket file
        # alone may be a stale one left by a server that died.
        reader, writer = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", f":{self.number}", "-displayfd", str(writer), "-screen", "0",
             f"{width}x{height}x24", "-noreset", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(writer,))
        os.close(writer)
        with os.fdopen(reader) as ready:
            if ready.readline().strip():
                return True
        self.proc.wait()
        return False

    def close(self):
        # Xvfb can take a SIGTERM just before it sleeps and then sleep through
        # it until a client comes: send it again until the server is gone.
        for _ in range(10):
            self.proc.terminate()
            try:
                self.proc.wait(timeout=1)
                return
            except subprocess.TimeoutExpired:
                pass
        self.proc.kill()
        self.proc.wait()


def cpu_seconds(pid):
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def memcpy_seconds(size):
    src = bytearray(os.urandom(size))
    dst = bytearray(size)
    view = memoryview(dst)
    best = 1e9
    for _ in range(50):
        t0 = time.perf_counter()
        view[:] = src
        best = min(best, time.perf_counter() - t0)
    return best


def start_hopmeter(x, theme, *extra):
    args = [BINARY]
    if theme:
        args += ["--theme", theme]
    args += list(extra)
    return subprocess.Popen(args, env=x.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def window_id(x):
    out = subprocess.run(["xdotool", "search", "--sync", "--name", TITLE], env=x.env,
                         capture_output=True, text=True, timeout=20).stdout.split()
    return out[0]


def xdotool(x, *args):
    subprocess.run(["xdotool", *args], env=x.env, check=True)


def stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def motion(theme, count):
    x = Xvfb(1280, 1024)
    try:
        p = start_hopmeter(x, theme)
        wid = window_id(x)
        time.sleep(1.5)
        # "Stop": from now on only the motions cost.
        xdotool(x, "mousemove", "--window", wid, "335", "562", "click", "1")
        time.sleep(0.5)
        steps = []
        for i in range(count):
            steps += ["mousemove", "--window", wid, str(200 + (i * 37) % 700),
                      str(180 + (i * 23) % 250), "sleep", "0.01"]
        c0 = cpu_seconds(p.pid)
        xdotool(x, *steps)
        time.sleep(0.3)
        c1 = cpu_seconds(p.pid)
        stop(p)
        return (c1 - c0) / count
    finally:
        x.close()


# xtrace's lines for the two upload requests; the first one's size is the
# request's width and height, the shared-memory one's its source rectangle.
PUT_IMAGE = re.compile(r"\bPutImage\b.*?\bwidth=(\d+) height=(\d+)")
SHM_PUT_IMAGE = re.compile(r"MIT-SHM-Request\(\d+,3\): PutImage .*?src-width=(\d+) src-height=(\d+)")


def uploaded_pixels(lines):
    total = requests = 0
    for line in lines:
        m = SHM_PUT_IMAGE.search(line) or PUT_IMAGE.search(line)
        if m:
            total += int(m.group(1)) * int(m.group(2))
            requests += 1
    return total, requests


def motion_upload_share(theme, count):
    """Pixels uploaded per motion as a share of the window's, and the
    upload requests per motion, with hopmeter's connection through xtrace."""
    x = Xvfb(1280, 1024)
    fake = x.number + 1
    trace = tempfile.NamedTemporaryFile(prefix="hopmeter-xtrace-", suffix=".txt", delete=False)
    trace.close()
    args = ["xtrace", "-n", "-d", f":{x.number}", "-D", f":{fake}", "-o", trace.name, "--",
            BINARY] + (["--theme", theme] if theme else [])
    tracer = subprocess.Popen(args, env=x.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        wid = window_id(x)
        time.sleep(1.5)
        xdotool(x, "mousemove", "--window", wid, "335", "562", "click", "1")
        time.sleep(0.5)
        with open(trace.name) as f:
            before = len(f.readlines())
        steps = []
        for i in range(count):
            steps += ["mousemove", "--window", wid, str(200 + (i * 37) % 700),
                      str(180 + (i * 23) % 250), "sleep", "0.01"]
        xdotool(x, *steps)
        time.sleep(0.5)
        with open(trace.name) as f:
            lines = f.readlines()[before:]
        pixels, requests = uploaded_pixels(lines)
        return pixels / (count * 960 * 680), requests / count
    finally:
        stop(tracer)
        x.close()
        os.unlink(trace.name)


def samples(theme, width, height, seconds):
    x = Xvfb(max(width + 100, 1280), max(height + 100, 1024))
    try:
        geometry = [] if (width, height) == (960, 680) else ["--geometry", f"{width}x{height}"]
        p = start_hopmeter(x, theme, *geometry)
        xl = subprocess.Popen(["xload", "-update", "1"], env=x.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        window_id(x)
        time.sleep(3)
        h0, x0 = cpu_seconds(p.pid), cpu_seconds(xl.pid)
        time.sleep(seconds)
        h1, x1 = cpu_seconds(p.pid), cpu_seconds(xl.pid)
        stop(p)
        stop(xl)
        return (h1 - h0) / seconds, (x1 - x0) / seconds
    finally:
        x.close()


def startup_and_rss(theme, runs):
    """Medians over `runs` start-ups (one start-up varies by a third from
    run to run), with the spread of hopmeter's start-up CPU."""
    x = Xvfb(1280, 1024)
    try:
        hs, xcs, rsss, xrsss = [], [], [], []
        for _ in range(runs):
            p = start_hopmeter(x, theme)
            xl = subprocess.Popen(["xload", "-update", "1"], env=x.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.8)
            hs.append(cpu_seconds(p.pid))
            xcs.append(cpu_seconds(xl.pid))
            time.sleep(2.2)
            rsss.append(rss_mb(p.pid))
            xrsss.append(rss_mb(xl.pid))
            stop(p)
            stop(xl)
        m = statistics.median
        return m(hs), min(hs), max(hs), m(xcs), m(rsss), m(xrsss)
    finally:
        x.close()


def child_cpu(args, env, kill_after=None, stdout=subprocess.DEVNULL):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.Popen(args, env=env, stdout=stdout, stderr=subprocess.DEVNULL)
    if kill_after is None:
        p.wait()
    else:
        time.sleep(kill_after)
        stop(p)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def screenshot(theme, runs):
    x = Xvfb(1280, 1024)
    tmp = tempfile.mkdtemp(prefix="hopmeter-measure-")
    try:
        shot = os.path.join(tmp, "shot.png")
        theme_args = ["--theme", theme] if theme else []
        with_capture, without, cat = [], [], []
        for _ in range(runs):
            t0 = time.monotonic()
            with_capture.append(child_cpu([BINARY, *theme_args, "--screenshot", shot], x.env))
            took = time.monotonic() - t0
            without.append(child_cpu([BINARY, *theme_args], x.env, kill_after=took))
        for _ in range(runs):
            with open(os.path.join(tmp, "copy.png"), "wb") as out:
                cat.append(child_cpu(["cat", shot], x.env, stdout=out))
        return (statistics.median(with_capture) - statistics.median(without),
                statistics.median(cat), os.path.getsize(shot))
    finally:
        x.close()
        for name in os.listdir(tmp):
            os.unlink(os.path.join(tmp, name))
        os.rmdir(tmp)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seconds", type=float, default=60,
                    help="seconds of samples per run (a sample costs more as the history fills)")
    ap.add_argument("--motions", type=int, default=300)
    ap.add_argument("--startups", type=int, default=7, help="start-ups per theme")
    opts = ap.parse_args()
    if not os.access(BINARY, os.X_OK):
        sys.exit(f"no binary at {BINARY} (build first, or set HOPMETER)")
    copy = memcpy_seconds(WINDOW_BYTES)
    print(f"memcpy of the 960x680 window buffer: {copy * 1e3:.3f} ms")
    for theme in ("", "github-dark"):
        name = theme or "plain"
        per = motion(theme, opts.motions)
        print(f"pointer motion, {name}: {per * 1e3:.3f} ms client CPU = {per / copy:.2f}x memcpy")
        share, requests = motion_upload_share(theme, opts.motions)
        print(f"pixels uploaded per motion, {name}: {share * 100:.2f}% of the window "
              f"({requests:.2f} upload requests per motion)")
    for theme in ("", "github-dark"):
        name = theme or "plain"
        for w, h in ((960, 680), (3840, 2160)):
            hop, xl = samples(theme, w, h, opts.seconds)
            print(f"sample at 1 s, {name}, {w}x{h}: {hop * 1e3:.3f} ms per second, "
                  f"xload -update 1 {xl * 1e3:.3f} ms = {hop / xl:.2f}x xload")
    for theme in ("", "github-dark"):
        name = theme or "plain"
        h, low, high, xl, rss, xrss = startup_and_rss(theme, opts.startups)
        print(f"start-up CPU at 0.8 s, {name}: {h * 1e3:.1f} ms (median of {opts.startups}, "
              f"{low * 1e3:.1f}-{high * 1e3:.1f}), xload {xl * 1e3:.1f} ms = {h / xl:.2f}x")
        print(f"RSS at 960x680, {name}: {rss:.1f} MB (xload {xrss:.1f} MB)")
    for theme in ("", "github-dark"):
        name = theme or "plain"
        shot, cat, size = screenshot(theme, 5)
        print(f"--screenshot, {name}: {shot * 1e3:.1f} ms CPU for the capture, cat of the "
              f"same {size} bytes {cat * 1e3:.1f} ms = {shot / cat:.2f}x")


if __name__ == "__main__":
    main()
