#!/usr/bin/env python3
"""Start-up time of the player as a new user sees it: process start to its main window mapped.

    tools/startup-time.py [options] PLAYER [LIBRARY_SERVER]

Each run starts PLAYER on a private X server (Xvfb) with an empty home folder (a first start),
waits until the X server maps the window titled "Plenora Player" and ends the player. With
LIBRARY_SERVER the player is pointed at that library on loopback, as scripts/run.sh does, and
the script also reports when the player first asked it for a page (the library page starting).

The window is seen through the X server's own notifications (no polling): "mapped" is the time
from just before the process is forked to the moment the server mapped the window; "painted" is
when the main window's menu bar first shows anything but black (the server shows a mapped window
black until the program draws into it), which is when the user sees the window. When the window
is created anew, its successor is watched.

Options:
  --runs N       runs to take the median of (default 5)
  --busy         keep every core busy with a spinning process while measuring
  --goal S       exit with status 1 when the median exceeds S seconds
  --keep-log DIR write each run's player output to DIR/run-N.log

Prints every run, the median, the start-up step timings the player wrote (medians) and the
machine's load (/proc/loadavg) before and after. Build the player Release-like first
(scripts/run.sh builds build/release).
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

WINDOW_TITLE = b"Plenora Player"
MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
UNMAP_NOTIFY = 18
DESTROY_NOTIFY = 17
ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
LAST_STEP = b'Time for "Initializing User Interface"'
STEP_LINE = re.compile(r'Korvalin: Time for "([^"]+)": (\d+)ms\.')


class XEvent(ctypes.Structure):
    # XMapEvent's leading fields inside the 24-long XEvent union.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int),
                ("pad", ctypes.c_long * 17)]


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XServer:
    """A private Xvfb and a connection to it that listens to the root window's maps."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.close()
            sys.exit("startup-time: Xvfb did not start")
        self.display = ":" + number.strip().decode()

        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(ctypes.c_char_p)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # Windows may go between their map and our question about their name: ignore errors.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.handler = handler_type(lambda display, error: 0)
        self.x.XSetErrorHandler(self.handler)
        self.dpy = self.x.XOpenDisplay(self.display.encode())
        if not self.dpy:
            self.close()
            sys.exit("startup-time: cannot connect to " + self.display)
        self.x.XSelectInput(self.dpy, self.x.XDefaultRootWindow(self.dpy),
                            SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]

        self.x.XFlush(self.dpy)

    def name(self, window):
        text = ctypes.c_char_p()
        if not self.x.XFetchName(self.dpy, window, ctypes.byref(text)) or not text.value:
            return b""
        value = text.value
        self.x.XFree(text)
        return value

    def drain(self):
        event = XEvent()
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, ctypes.byref(event))

    def drawn(self, window):
        """True when the window's top rows (its menu bar) hold anything but black: the X server
        shows a mapped window black until the program draws into it."""
        pointer = self.x.XGetImage(self.dpy, window, 0, 0, 200, 24, ALL_PLANES, Z_PIXMAP)
        if not pointer:
            return False
        image = XImage.from_address(pointer)
        try:
            if image.bits_per_pixel != 32:
                return True
            data = ctypes.string_at(image.data, image.bytes_per_line * image.height)
            # Blue, green and red of every pixel; the fourth byte is padding.
            return any(data[i] or data[i + 1] or data[i + 2] for i in range(0, len(data), 4))
        finally:
            self.x.XFree(image.data)
            self.x.XFree(pointer)

    def wait_for_window(self, deadline, alive):
        """Monotonic times (mapped, painted) of the first window titled WINDOW_TITLE that was
        mapped, and of the first drawing seen in the latest such window; None where not seen."""
        event = XEvent()
        fd = self.x.XConnectionNumber(self.dpy)
        mapped = None
        window = None
        while time.monotonic() < deadline and alive():
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, ctypes.byref(event))
                seen = time.monotonic()
                if event.type == MAP_NOTIFY and self.name(event.window).startswith(WINDOW_TITLE):
                    mapped = mapped or seen
                    window = event.window
                elif event.type in (UNMAP_NOTIFY, DESTROY_NOTIFY) and event.window == window:
                    window = None
            if window is not None and self.drawn(window):
                return mapped, time.monotonic()
            select.select([fd], [], [], 0.005 if window is not None else 0.05)
        return mapped, None

    def close(self):
        if getattr(self, "dpy", None):
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None
        stop(self.process)


def stop(process):
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=10)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


def load():
    with open("/proc/loadavg") as file:
        return " ".join(file.read().split()[:3])


def start_library(server, folder):
    port_file = os.path.join(folder, "port")
    log_file = os.path.join(folder, "requests.jsonl")
    process = subprocess.Popen([server, "--port", "0", "--port-file", port_file, "--log",
                                log_file], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if os.path.exists(port_file) and open(port_file).read().strip().isdigit():
            return process, "http://127.0.0.1:" + open(port_file).read().strip(), log_file
        if process.poll() is not None:
            break
        time.sleep(0.05)
    stop(process)
    sys.exit("startup-time: the library server did not start")


def one_run(args, xserver, env, library_log, index):
    home = tempfile.mkdtemp(prefix="plenora-startup-")
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    run_env = dict(env)
    run_env.update({
        "HOME": home, "XDG_RUNTIME_DIR": runtime,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
    })
    log_path = os.path.join(home, "player.log")
    requests_before = os.path.getsize(library_log) if library_log and os.path.exists(
        library_log) else 0
    xserver.drain()
    with open(log_path, "wb") as output:
        started = time.monotonic()
        process = subprocess.Popen([args.player], env=run_env, stdout=output,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                   start_new_session=True)
        mapped, painted = xserver.wait_for_window(started + 60, lambda: process.poll() is None)
        first_request = None
        # The start-up sequence and the library page may go on after the window is there: wait
        # for the last step's timing line and, with a library, its first request.
        deadline = time.monotonic() + 20
        while mapped is not None and time.monotonic() < deadline and process.poll() is None:
            if (library_log and first_request is None and os.path.exists(library_log) and
                    os.path.getsize(library_log) > requests_before):
                first_request = time.monotonic() - started
            with open(log_path, "rb") as current:
                done = LAST_STEP in current.read()
            if done and (first_request is not None or not library_log):
                break
            time.sleep(0.01)
        stop(process)
    with open(log_path, errors="replace") as file:
        text = file.read()
    if args.keep_log:
        shutil.copy(log_path, os.path.join(args.keep_log, f"run-{index}.log"))
    shutil.rmtree(home, ignore_errors=True)
    if mapped is None:
        sys.stderr.write(text[-3000:])
        sys.exit(f"startup-time: run {index}: no window titled "
                 f"\"{WINDOW_TITLE.decode()}\" was mapped")
    steps = {name: int(ms) for name, ms in STEP_LINE.findall(text)}
    return (mapped - started, painted - started if painted is not None else None, first_request,
            steps)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("player")
    parser.add_argument("library_server", nargs="?")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--busy", action="store_true")
    parser.add_argument("--goal", type=float)
    parser.add_argument("--keep-log")
    args = parser.parse_args()
    if args.keep_log:
        os.makedirs(args.keep_log, exist_ok=True)
    for tool in ("Xvfb",):
        if not shutil.which(tool):
            sys.exit(f"startup-time: {tool} is not installed")

    env = dict(os.environ)
    for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"):
        env.pop(name, None)
    env.update({"QT_QPA_PLATFORM": "xcb", "LC_ALL": "C.UTF-8"})
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"

    scratch = tempfile.mkdtemp(prefix="plenora-startup-time-")
    xserver = XServer()
    env["DISPLAY"] = xserver.display
    library = None
    library_log = None
    spinners = []
    try:
        if args.library_server:
            library, url, library_log = start_library(args.library_server, scratch)
            for name in ("PLENORA_LIBRARY_SITE", "PLENORA_REDIRECT_SERVER",
                         "PLENORA_UPDATE_SERVICE", "PLENORA_SUPPORT_FORM"):
                env[name] = url
        else:
            # Nothing answers here: the library page fails fast instead of reaching out.
            for name in ("PLENORA_LIBRARY_SITE", "PLENORA_REDIRECT_SERVER",
                         "PLENORA_UPDATE_SERVICE", "PLENORA_SUPPORT_FORM"):
                env[name] = "http://127.0.0.1:9"
        if args.busy:
            for _ in range(os.cpu_count() or 1):
                spinners.append(subprocess.Popen(["sh", "-c", "while :; do :; done"],
                                                 start_new_session=True))
            time.sleep(1)
        print(f"load before: {load()}" + ("  (every core busy)" if args.busy else ""))
        times, paints, requests, steps = [], [], [], {}
        for index in range(1, args.runs + 1):
            seconds, painted, first_request, run_steps = one_run(args, xserver, env,
                                                                 library_log, index)
            times.append(seconds)
            if painted is not None:
                paints.append(painted)
            if first_request is not None:
                requests.append(first_request)
            for name, ms in run_steps.items():
                steps.setdefault(name, []).append(ms)
            extra = f", painted at {painted:.3f} s" if painted is not None else ""
            extra += f", library asked at {first_request:.3f} s" if first_request else ""
            print(f"run {index}: window mapped at {seconds:.3f} s{extra}", flush=True)
        print(f"load after: {load()}")
    finally:
        for spinner in spinners:
            stop(spinner)
        if library:
            stop(library)
        xserver.close()
        shutil.rmtree(scratch, ignore_errors=True)

    median = statistics.median(times)
    print(f"mapped, median of {len(times)}: {median:.3f} s (min {min(times):.3f}, "
          f"max {max(times):.3f})")
    if paints:
        print(f"painted, median of {len(paints)}: {statistics.median(paints):.3f} s "
              f"(min {min(paints):.3f}, max {max(paints):.3f})")
    if requests:
        print(f"library asked for its page: median {statistics.median(requests):.3f} s")
    for name, values in steps.items():
        print(f"  step \"{name}\": median {statistics.median(values):.0f} ms")
    if args.goal is not None and median > args.goal:
        print(f"slower than the goal of {args.goal:.3f} s")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
