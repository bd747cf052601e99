#!/usr/bin/env python3
"""The player's main job, end to end, in a real window.

    library_play.py PLAYER LIBRARY_SERVER OUT_DIR

Starts a private X server (Xvfb), a private PulseAudio with a null sink, the library server and
the player pointed at it, as scripts/run.sh does. Then it acts as a user: waits for the library
page, clicks the "Open" link of Harbour Lights, waits for the score's tab, shows the instrument
panel (Ctrl+F6), presses Space to play and Space again to stop, while parec records the sink.
Checked:

- the library page is shown (its header and its link buttons, found by their colours) after the
  player asked the server for it, and the player's start has written nothing on its standard
  error;
- the click fetches the score from the server, and the window's title names the opened score;
- the sink is silent before play, carries sound while playing and is silent after stop (sox);
- while playing, the playing bar is highlighted and the highlight moves on (the view follows);
  the instrument panel's picture changes from rest to playing and between two moments of
  playing; the mixer's meters light (bright green segments); after stop the highlight and the
  lit segments are gone, the cursor has moved from its place at rest to the bar last seen
  highlighted or a later one, and the window holds still.

Every step leaves a screenshot (NN-step.png) in OUT_DIR beside the recording, the player's
output, the server's request log and summary.txt with the measured figures.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
PR_SET_PDEATHSIG = 1
TOOLS = ["Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtopng", "pulseaudio", "pactl", "parec", "sox",
         "soxi"]

SCREEN_W, SCREEN_H = 1600, 1000
# The third score of the library (files sorted by name): eight bars of about 2.6 s without a
# repeat, so that playback only moves on, and a Stop pressed once the highlight has moved on
# comes long before the end, however slow the screenshots.
SCORE_ROW = 3
SCORE_TITLE = "Harbour Lights"

# Colours of the library page (tools/library-server/librarypages.cpp).
PAGE_HEADER = (0x26, 0x36, 0x40)
LINK_BUTTON = (0x30, 0x33, 0x37)
LINK_HOVER = (0x16, 0x6E, 0x99)
# The playing bar's highlight in the score view.
PLAYING_BAR = (0xF8, 0xF8, 0xB8)

# Sound levels (sox RMS amplitude, full scale 1.0). Playing measures 0.02-0.04, silence 0.
SOUND_RMS = 0.005
SILENCE_RMS = 0.001


class Failure(Exception):
    pass


def log(message):
    print(f"[{time.monotonic() - START:6.1f}s] {message}", flush=True)


START = time.monotonic()


def wait_for(what, condition, timeout, interval=0.25):
    """Polls condition() until it returns something true; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Image:
    """A screenshot as raw RGB rows (from xwd through netpbm)."""

    def __init__(self, ppm):
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        if not match:
            raise Failure("xwdtopnm gave no binary PPM")
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.data = ppm[match.end():]
        if int(match.group(3)) > 255:
            # Two bytes a sample, most significant first: xwdtopnm scales 8-bit values by 257.
            self.data = self.data[0::2]
        if len(self.data) < self.width * self.height * 3:
            raise Failure("truncated screenshot")

    def boxes(self, colour, min_run=6):
        """Bounding boxes (x0, y0, x1, y1; inclusive) of the areas painted in one colour, built
        from horizontal runs of at least min_run pixels that touch from row to row."""
        target = bytes(colour)
        stride = self.width * 3
        open_boxes = []  # [x0, y0, x1, y1]
        done = []
        for y in range(self.height):
            row = self.data[y * stride:(y + 1) * stride]
            runs = []
            start = row.find(target)
            while start >= 0:
                if start % 3:
                    start = row.find(target, start + 1)
                    continue
                end = start
                while row[end:end + 3] == target:
                    end += 3
                if (end - start) // 3 >= min_run:
                    runs.append((start // 3, end // 3 - 1))
                start = row.find(target, end)
            still_open = []
            for box in open_boxes:
                touched = [r for r in runs if r[0] <= box[2] and r[1] >= box[0]]
                if touched:
                    for r in touched:
                        runs.remove(r)
                        box[0], box[2], box[3] = min(box[0], r[0]), max(box[2], r[1]), y
                    still_open.append(box)
                else:
                    done.append(tuple(box))
            for r in runs:
                still_open.append([r[0], y, r[1], y])
            open_boxes = still_open
        return done + [tuple(b) for b in open_boxes]

    def differing(self, other, box):
        """Number of pixels that differ from other inside box (x0, y0, x1, y1; inclusive)."""
        x0, y0, x1, y1 = box
        stride = self.width * 3
        count = 0
        for y in range(y0, y1 + 1):
            a = self.data[y * stride + x0 * 3:y * stride + (x1 + 1) * 3]
            b = other.data[y * stride + x0 * 3:y * stride + (x1 + 1) * 3]
            if a != b:
                count += sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
        return count


class Run:
    def __init__(self, player, server, out):
        self.player, self.server, self.out = player, server, out
        self.tmp = tempfile.mkdtemp(prefix="plenora-e2e-")
        self.processes = []  # (name, Popen), stopped in reverse order
        self.shots = 0
        self.summary = []
        self.env = dict(os.environ)

    # --- processes -------------------------------------------------------------------------

    def start(self, name, args, **kwargs):
        output = open(os.path.join(self.out, f"{name}.log"), "wb")
        process = subprocess.Popen(args, env=kwargs.pop("env", self.env), stdout=output,
                                   stderr=kwargs.pop("stderr", subprocess.STDOUT),
                                   stdin=subprocess.DEVNULL,
                                   start_new_session=True, preexec_fn=end_with_parent,
                                   **kwargs)
        self.processes.append((name, process))
        return process

    def start_player(self, args):
        """Starts the player with its standard error apart from its output, in
        player-stderr.log, for player_stderr()."""
        errors = open(os.path.join(self.out, "player-stderr.log"), "wb")
        return self.start("player", args, stderr=errors)

    def player_stderr(self):
        """The lines the player has written on its standard error so far."""
        with open(os.path.join(self.out, "player-stderr.log"), errors="replace") as file:
            return file.read().splitlines()

    def stop(self, name, sig=signal.SIGTERM):
        for entry in list(self.processes):
            if entry[0] == name:
                self.processes.remove(entry)
                terminate(entry[1], sig)

    def cleanup(self):
        while self.processes:
            name, process = self.processes.pop()
            terminate(process, signal.SIGTERM)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def alive(self, name):
        for entry in self.processes:
            if entry[0] == name:
                if entry[1].poll() is not None:
                    raise Failure(f"{name} exited with status {entry[1].returncode} "
                                  f"(see {name}.log)")
                return True
        return False

    def run(self, args, check=True):
        result = subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, timeout=60)
        if check and result.returncode != 0:
            raise Failure(f"{args[0]} failed: {result.stderr.decode(errors='replace').strip()}")
        return result

    # --- the private environment -----------------------------------------------------------

    def set_up_home(self):
        make_home(self.env, os.path.join(self.tmp, "home"), os.path.join(self.tmp, "run"))
        self.env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "LC_ALL": "C.UTF-8",
        })
        for name in ("PULSE_SERVER", "PULSE_SINK", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)

    def start_x(self):
        read_end, write_end = os.pipe()
        self.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                            f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp", "-noreset"],
                   pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.alive("xvfb")
            raise Failure("Xvfb did not report its display")
        self.env["DISPLAY"] = ":" + number.strip().decode()
        log(f"X server on {self.env['DISPLAY']}")

    def start_pulse(self):
        self.start("pulseaudio", [
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--disallow-exit", "--log-target=stderr",
            "--load=module-native-protocol-unix",
            "--load=module-null-sink sink_name=test_sink rate=48000",
            "--load=module-always-sink"])

        def ready():
            self.alive("pulseaudio")
            return self.run(["pactl", "info"], check=False).returncode == 0

        wait_for("PulseAudio", ready, 30)
        self.run(["pactl", "set-default-sink", "test_sink"])
        log("PulseAudio with the null sink test_sink")

    def start_server(self, options=()):
        port_file = os.path.join(self.tmp, "port")
        self.server_log = os.path.join(self.out, "library-requests.jsonl")
        self.start("library-server", [self.server, "--port", "0", "--port-file", port_file,
                                      "--log", self.server_log, *options])

        def port():
            self.alive("library-server")
            if os.path.exists(port_file):
                text = open(port_file).read().strip()
                return text if text.isdigit() else None
            return None

        library = "http://127.0.0.1:" + wait_for("the library server's port", port, 30)
        for name in ("PLENORA_LIBRARY_SITE", "PLENORA_REDIRECT_SERVER", "PLENORA_UPDATE_SERVICE",
                     "PLENORA_SUPPORT_FORM"):
            self.env[name] = library
        log(f"library server on {library}")

    def requests(self):
        if not os.path.exists(self.server_log):
            return []
        lines = []
        with open(self.server_log) as file:
            for line in file:
                try:
                    lines.append(json.loads(line))
                except ValueError:
                    pass
        return lines

    def start_recording(self):
        self.recording = os.path.join(self.out, "recording.wav")
        self.start("parec", ["parec", "--latency-msec=20", "-d", "test_sink.monitor",
                             "--rate=48000", "--channels=2", "--format=s16le", "--file-format=wav",
                             self.recording])
        self.recording_started = time.monotonic()

    # --- the window ------------------------------------------------------------------------

    def window(self):
        self.alive("player")
        result = self.run(["xdotool", "search", "--onlyvisible", "--name", "^Plenora Player"],
                          check=False)
        ids = result.stdout.decode().split()
        return ids[0] if ids else None

    def find(self, name):
        self.alive("player")
        result = self.run(["xdotool", "search", "--onlyvisible", "--name", name], check=False)
        ids = result.stdout.decode().split()
        return ids[0] if ids else None

    def geometry(self, window):
        """The window's box on the screen (x0, y0, x1, y1; inclusive)."""
        text = self.run(["xdotool", "getwindowgeometry", "--shell", window]).stdout.decode()
        values = dict(line.split("=", 1) for line in text.split() if "=" in line)
        x, y = int(values["X"]), int(values["Y"])
        return x, y, x + int(values["WIDTH"]) - 1, y + int(values["HEIGHT"]) - 1

    def moved(self, window, top):
        box = self.geometry(window)
        return box if box[1] == top else None

    def title(self):
        # The window may be created anew (its first OpenGL child does that): look it up each time.
        window = self.window()
        if not window:
            return ""
        result = self.run(["xdotool", "getwindowname", window], check=False)
        return result.stdout.decode().strip()

    def key(self, name):
        window = wait_for("the player's window", self.window, 30)
        self.run(["xdotool", "key", "--window", window, name])

    def grab(self):
        # xwd walks the windows; one that goes away meanwhile (the player recreates its window
        # once) fails the capture: try again.
        for attempt in range(5):
            result = self.run(["xwd", "-root", "-silent"], check=attempt == 4)
            if result.returncode == 0:
                break
            time.sleep(0.2)
        xwd = result.stdout
        ppm = subprocess.run(["xwdtopnm"], input=xwd, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, check=True).stdout
        return ppm, Image(ppm)

    def shot(self, step, taken=None):
        """Keeps a screenshot (taken now, or the (ppm, image) given) as NN-step.png; returns
        its image."""
        ppm, image = taken or self.grab()
        self.shots += 1
        path = os.path.join(self.out, f"{self.shots:02d}-{step}.png")
        with open(path, "wb") as png:
            subprocess.run(["pnmtopng"], input=ppm, stdout=png, stderr=subprocess.DEVNULL,
                           check=True)
        log(f"screenshot {os.path.basename(path)}")
        return image

    # --- sound -----------------------------------------------------------------------------

    def rms(self, start, length):
        result = subprocess.run(["sox", self.recording, "-n", "trim", f"{start:.3f}",
                                 f"{length:.3f}", "stat"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        match = re.search(rb"RMS\s+amplitude:\s+([0-9.eE+-]+)", result.stderr)
        if not match:
            raise Failure("sox could not measure the recording: " +
                          result.stderr.decode(errors="replace").strip())
        return float(match.group(1))

    def recording_length(self):
        result = subprocess.run(["soxi", "-D", self.recording], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        try:
            return float(result.stdout.decode().strip())
        except ValueError:
            raise Failure("soxi could not read the recording")


def end_with_parent():
    """In the child before exec: it gets SIGTERM when this script dies, however it dies."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


def terminate(process, sig):
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, sig)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


def make_home(env, home, runtime):
    """Makes a home and a runtime folder and points env's home and settings folders at them."""
    for folder in (home, runtime):
        os.makedirs(folder, mode=0o700)
    env.update({
        "HOME": home,
        "XDG_RUNTIME_DIR": runtime,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
    })


def use_fresh_home(run, index):
    """Gives the run a fresh home, runtime folder and settings folders for one start."""
    make_home(run.env, os.path.join(run.tmp, f"home-{index}"),
              os.path.join(run.tmp, f"run-{index}"))


def write_settings(run, text):
    """Writes the player's settings file of the run's home before the player starts."""
    folder = os.path.join(run.env["XDG_CONFIG_HOME"], "Velmora Music")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Plenora Player.conf"), "w") as file:
        file.write(text)


def passed(message, run):
    check(True, message, run)


def check(condition, message, run):
    run.summary.append(("PASS" if condition else "FAIL") + ": " + message)
    log(("ok   " if condition else "FAIL ") + message)
    if not condition:
        raise Failure(message)


def page_layout(image):
    """Where the library page is: the header's box and its link buttons, in reading order."""
    headers = [b for b in image.boxes(PAGE_HEADER, min_run=200) if b[3] - b[1] >= 20]
    if not headers:
        return None
    header = max(headers, key=lambda b: (b[2] - b[0]) * (b[3] - b[1]))
    buttons = [b for b in image.boxes(LINK_BUTTON) + image.boxes(LINK_HOVER)
               if header[0] <= b[0] and b[2] <= header[2] and b[1] > header[3]
               and 25 <= b[2] - b[0] <= 160 and 12 <= b[3] - b[1] <= 60]
    rows = {}
    for box in sorted(buttons, key=lambda b: (b[1], b[0])):
        key = next((y for y in rows if abs(y - box[1]) <= 6), box[1])
        rows.setdefault(key, []).append(box)
    return header, [rows[y] for y in sorted(rows)]


def wait_for_library_page(run, score_rows, what="the library page with its scores", timeout=90):
    """Waits until the library page shows at least `score_rows` scores; answers page_layout()."""

    def shown():
        layout = page_layout(run.grab()[1])
        return layout if layout and len(layout[1]) >= score_rows else None

    return wait_for(what, shown, timeout, interval=1)


def main_job(run):
    run.set_up_home()
    run.start_x()
    run.start_pulse()
    run.start_server()
    run.start_recording()

    # Not the first start, which fills the screen: the window has its place from an earlier run,
    # with room below it for the instrument panel. The loop is off: playing without a selected
    # range, a loop would show its hint over the score while the window should hold still.
    settings = os.path.join(run.env["XDG_CONFIG_HOME"], "Velmora Music")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "Plenora Player.conf"), "w") as file:
        file.write("[MainWindow]\nPosition=@Point(0 0)\nSize=@Size(1280 640)\n\n"
                   "[TransportBar]\nLoopActivated=false\n")
    run.start_player([run.player])
    window = wait_for("the player's window", run.window, 90, interval=0.5)
    log(f"window {window}: {run.title()!r}")
    run.shot("window")

    # The library page: its header and one row of buttons per score.
    header, rows = wait_for_library_page(run, SCORE_ROW)
    run.shot("library")
    # The start is over, the web engine's included: with a sound server nothing went wrong.
    errors = run.player_stderr()
    check(not errors, f"a normal start writes nothing on the standard error ({errors[:3]})", run)
    home_asked = any(r["method"] == "GET" and r["target"].split("?")[0] == "/"
                     for r in run.requests())
    check(home_asked, "the player asked the library server for its home page", run)
    check(len(rows) >= SCORE_ROW,
          f"the library page lists {len(rows)} scores with their buttons (header at {header})", run)

    # Click "Open" (the first button of the row) of the chosen score.
    button = rows[SCORE_ROW - 1][0]
    x, y = (button[0] + button[2]) // 2, (button[1] + button[3]) // 2
    run.run(["xdotool", "mousemove", "--sync", str(x), str(y)])
    time.sleep(0.3)
    run.shot("library-hover")
    run.run(["xdotool", "click", "1"])
    log(f"clicked Open at {x},{y}")

    wanted = f"/scores/{SCORE_ROW}.kvx"
    wait_for(f"the request for {wanted}",
             lambda: any(r["target"] == wanted and r["status"] == 200 for r in run.requests()), 60)
    passed(f"the click fetched {wanted} from the library", run)
    wait_for("the window title to name the score", lambda: SCORE_TITLE in run.title(), 60)
    check(SCORE_TITLE in run.title(), f"the window title is {run.title()!r}", run)

    # Wait for the score to settle: its tab drawn, the library page gone, the picture still.
    def settled():
        first = run.grab()[1]
        time.sleep(0.7)
        second = run.grab()[1]
        if page_layout(second):
            return None
        return second if first.data == second.data else None

    wait_for("the score's tab to be drawn and still", settled, 60, interval=0.5)
    run.shot("score-open")

    # The instrument panel (Ctrl+F6), a window of its own, moved beside the main window.
    main_box = run.geometry(run.window())
    run.key("ctrl+F6")
    panel = wait_for("the instrument panel", lambda: run.find("^Instrument Panel$"), 30)
    run.run(["xdotool", "windowmove", "--sync", panel, str(main_box[0]),
             str(main_box[3] + 20)])
    panel_box = wait_for("the instrument panel below the main window",
                         lambda: run.moved(panel, main_box[3] + 20), 30)
    log(f"main window at {main_box}, instrument panel at {panel_box}")
    time.sleep(1.0)
    at_rest = run.shot("panel")

    # Play: Space to the window. The recorder must have run 2 s or more by now.
    wait_for("the recorder to run for 2.5 s",
             lambda: time.monotonic() - run.recording_started >= 2.5, 10)
    run.alive("parec")
    before_play = time.monotonic()
    time.sleep(1.5)
    play_at = time.monotonic()
    run.key("space")
    log("pressed Space (play)")

    # Two moments of playing: once the played bar is highlighted, and once the highlight has
    # moved to another bar (a bar of the example lasts about 2.6 s). The screenshots are the
    # pictures that showed it; Stop follows the second at once, so that its highlight is the
    # last place seen, and playback, which only moves on, was there or later at the Stop.
    def playing(after=None):
        ppm, image = run.grab()
        bar = highlight(image, main_box)
        # Another bar: the highlight's left or top edge moved.
        return (ppm, image) if bar and (not after or bar[:2] != after[:2]) else None

    playing_a = run.shot("playing-1", wait_for("the playing bar's highlight", playing, 30))
    sounding_from = time.monotonic()
    first_bar = highlight(playing_a, main_box)
    moved_on = wait_for("the highlight to move on", lambda: playing(first_bar), 30)
    stop_at = time.monotonic()
    run.key("space")
    log("pressed Space (stop)")
    playing_b = run.shot("playing-2", moved_on)
    wait_for("the highlight to go", lambda: highlight(run.grab()[1], main_box) is None, 30)
    stopped_at = time.monotonic()
    time.sleep(1.0)
    stopped_a = run.shot("stopped")
    time.sleep(1.5)
    stopped_b = run.grab()[1]
    end_at = time.monotonic()
    run.stop("parec", signal.SIGINT)

    # The sound. parec may drop its first samples while the stream starts, so the recording is
    # placed on the clock from its end.
    length = run.recording_length()

    def at(moment):
        return length - (end_at - moment)

    quiet_before = run.rms(at(before_play) + 0.2, play_at - before_play - 0.4)
    loud = run.rms(at(sounding_from), stop_at - sounding_from)
    quiet_after = run.rms(at(stopped_at) + 0.5, end_at - stopped_at - 0.7)
    run.summary.append(f"recording {length:.2f} s; RMS before play {quiet_before:.4f}, "
                       f"while playing {loud:.4f}, after stop {quiet_after:.4f}")
    log(run.summary[-1])
    check(quiet_before < SILENCE_RMS, f"silence before play (RMS {quiet_before:.4f})", run)
    check(loud > SOUND_RMS, f"sound while playing (RMS {loud:.4f})", run)
    check(quiet_after < SILENCE_RMS, f"silence after stop (RMS {quiet_after:.4f})", run)

    # The window while playing and after stop.
    window_checks(run, main_box, panel_box, at_rest, playing_a, playing_b, stopped_a, stopped_b)


def highlight(image, box):
    """The box around the playing bar's highlight inside box, or None."""
    found = [b for b in image.boxes(PLAYING_BAR, min_run=20) if inside(b, box)]
    if not found:
        return None
    return (min(b[0] for b in found), min(b[1] for b in found), max(b[2] for b in found),
            max(b[3] for b in found))


def cursor(image, box):
    """The box around the edit cursor (small boxes of the highlight's colour) inside box, when
    no bar is highlighted."""
    found = [b for b in image.boxes(PLAYING_BAR, min_run=6) if inside(b, box)
             and b[2] - b[0] <= 30 and b[3] - b[1] <= 30]
    if not found:
        return None
    return (min(b[0] for b in found), min(b[1] for b in found), max(b[2] for b in found),
            max(b[3] for b in found))


def bar_mark(image, box):
    """The box around the tracks panel's mark of the bar played (or, at rest, of the cursor's
    bar) inside box, or None: the orange of the track's bars darkened, from (69, 56, 43) at its
    top to (56, 42, 27) at its bottom."""
    x0, y0, x1, y1 = box
    stride = image.width * 3
    found = []
    for y in range(y0, y1 + 1):
        row = image.data[y * stride + x0 * 3:y * stride + (x1 + 1) * 3]
        for i in range(0, len(row), 3):
            r, g, b = row[i], row[i + 1], row[i + 2]
            if 50 <= r <= 80 and 38 <= g <= 62 and 24 <= b <= 46 and r - b >= 20:
                found.append((x0 + i // 3, y))
    if len(found) < 100:
        return None
    # The mark is most of them; a few pixels of other controls share its colours.
    middle_x = sorted(p[0] for p in found)[len(found) // 2]
    middle_y = sorted(p[1] for p in found)[len(found) // 2]
    mark = [p for p in found if abs(p[0] - middle_x) <= 20 and abs(p[1] - middle_y) <= 20]
    if len(mark) < 100:
        return None
    xs, ys = [p[0] for p in mark], [p[1] for p in mark]
    return min(xs), min(ys), max(xs), max(ys)


def at_or_after(box, bar, area):
    """Whether box lies inside area in the highlighted bar's system at or right of the bar's left
    edge, or in a later system (below it)."""
    if not inside(box, area):
        return False
    middle = (box[1] + box[3]) // 2
    same_system = bar[1] <= middle <= bar[3] and box[0] >= bar[0]
    return same_system or box[1] > bar[3]


def inside(inner, outer):
    return (outer[0] <= inner[0] and inner[2] <= outer[2] and outer[1] <= inner[1]
            and inner[3] <= outer[3])


def window_checks(run, main_box, panel_box, at_rest, playing_a, playing_b, stopped_a, stopped_b):
    # The view follows: the played bar is highlighted, and the highlight moves on.
    rest_bar, bar_a, bar_b, stopped_bar = (highlight(image, main_box) for image in
                                           (at_rest, playing_a, playing_b, stopped_a))
    check(rest_bar is None and bar_a is not None and bar_b is not None,
          f"the playing bar is highlighted only while playing ({bar_a}, {bar_b})", run)
    check(bar_a[:2] != bar_b[:2], "the highlight follows the playing position to another bar",
          run)
    check(stopped_bar is None, "stop takes the highlight away", run)

    # Stop leaves the cursor where playback was: in the bar last seen highlighted before the
    # Stop or a later one, as playback only moves on. The tracks panel marks that bar in a row
    # that does not scroll: its mark after the Stop is at or right of its mark while playing.
    # In the score, the cursor has left its place at rest for that bar or a later one; when
    # playback went on to the next system before the Stop took effect, the view followed it
    # (the start of the system first seen has moved), and the tracks panel alone tells.
    cursor_rest, cursor_stop = (cursor(image, main_box) for image in (at_rest, stopped_b))
    mark_rest, mark_seen, mark_stop = (bar_mark(image, main_box)
                                       for image in (at_rest, playing_b, stopped_b))
    # Left of the first bar seen playing: the system's start, still unless the view scrolled.
    system_start = (max(main_box[0], bar_a[0] - 200), bar_a[1], max(main_box[0], bar_a[0] - 10),
                    bar_a[3])
    scrolled = playing_b.differing(stopped_b, system_start) > 2000
    if scrolled:
        run.summary.append("the view followed playback to a later system before the Stop")
    check(None not in (cursor_rest, cursor_stop, mark_rest, mark_seen, mark_stop) and
          mark_seen[0] > mark_rest[0] and mark_stop[0] >= mark_seen[0] and
          (scrolled or cursor_stop != cursor_rest and at_or_after(cursor_stop, bar_b, main_box)),
          f"stop leaves the cursor where playback was (score: {cursor_rest} at rest, "
          f"{cursor_stop} after stop, last bar seen playing {bar_b}"
          f"{', the view followed to a later system' if scrolled else ''}; tracks panel mark "
          f"at rest {mark_rest}, playing {mark_seen}, after stop {mark_stop})", run)

    # The instrument panel lights the sounding notes: its picture changes while playing. At rest
    # it shows the cursor's beat, the first beat played, so only the later moment must differ.
    panel_rest = max(at_rest.differing(playing_a, panel_box),
                     at_rest.differing(playing_b, panel_box))
    panel_moving = playing_a.differing(playing_b, panel_box)
    run.summary.append(f"instrument panel: up to {panel_rest} pixels differ from rest to "
                       f"playing, {panel_moving} between two moments of playing")
    check(panel_rest > 50 and panel_moving > 50,
          f"the instrument panel changes while playing ({panel_rest}, {panel_moving} pixels)",
          run)

    # The mixer's meters: lit (green) segments while playing, moving, none after stop.
    lit = [meter_pixels(image, main_box) for image in (at_rest, playing_a, playing_b, stopped_b)]
    run.summary.append("lit meter pixels at rest, playing, playing, stopped: " +
                       ", ".join(str(len(m)) for m in lit))
    # The first picture is taken as the highlight appears, which may be before the first meter
    # update: one of the two is enough.
    check(max(len(lit[1]), len(lit[2])) >= len(lit[0]) + 100,
          f"the meters light while playing ({len(lit[0])} lit pixels at rest, "
          f"{len(lit[1])} and {len(lit[2])} playing)", run)
    # Only reported: the example is loud enough to hold the meters near the top throughout.
    run.summary.append("the lit meter segments " +
                       ("differ" if lit[1] != lit[2] else "are the same") +
                       " at two moments of playing")
    check(len(lit[3]) <= len(lit[0]) + 20, f"the meters fall back after stop ({len(lit[3])})", run)

    # After stop the window holds still.
    still = stopped_a.differing(stopped_b, main_box)
    run.summary.append(f"after stop {still} pixels of the main window changed within 2 s")
    check(still < 200, f"the window holds still after stop ({still} pixels changed)", run)


def meter_pixels(image, box):
    """Positions of bright green pixels (a lit meter segment) inside box."""
    x0, y0, x1, y1 = box
    stride = image.width * 3
    found = set()
    for y in range(y0, y1 + 1):
        row = image.data[y * stride + x0 * 3:y * stride + (x1 + 1) * 3]
        for i in range(0, len(row), 3):
            r, g, b = row[i], row[i + 1], row[i + 2]
            if g >= 0xC0 and g - r >= 0x30 and g - b >= 0x60:
                found.add((x0 + i // 3, y))
    return found


def script_arguments(usage, count, tools):
    """The script's count arguments, or the exit status to end with: 2 after the usage when the
    count is wrong, SKIP when one of the tools is not installed."""
    if len(sys.argv) != count + 1:
        print(usage, file=sys.stderr)
        return 2
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        print("SKIP: not installed: " + " ".join(missing) + " (scripts/install-deps.sh)")
        return SKIP
    return sys.argv[1:]


def main():
    arguments = script_arguments(__doc__, 3, TOOLS)
    if isinstance(arguments, int):
        return arguments
    player, server, out = arguments
    return run_job(player, server, out, main_job, LOGS)


# The programs whose logs a failed run prints the end of.
LOGS = ("player", "pulseaudio", "library-server", "parec", "xvfb", "player-stderr")


def start_jwm(run):
    """Starts jwm (focus on click) on the run's X server, with its settings in the run's home."""
    with open(os.path.join(run.env["HOME"], ".jwmrc"), "w") as file:
        file.write('<?xml version="1.0"?>\n<JWM><FocusModel>click</FocusModel></JWM>\n')
    run.start("wm", ["jwm"])
    time.sleep(1)
    run.alive("wm")


def run_job(player, server, out, job, logs):
    """Runs job(run) against a fresh Run in OUT (its earlier pictures and logs removed); keeps
    the summary, a picture of a failure and, for a failure seen only in a CI log, the last
    words of each program in `logs`. Answers the exit status."""
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        if re.match(r"\d\d-.*\.png$|.*\.log$|library-requests\.jsonl$|recording\.wav$", name):
            os.remove(os.path.join(out, name))
    run = Run(player, server, out)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    status = 0
    try:
        job(run)
    except Failure as failure:
        log(f"FAILED: {failure}")
        run.summary.append(f"FAILED: {failure}")
        try:
            run.shot("failure")
        except Exception:
            pass
        status = 1
    finally:
        run.cleanup()
        with open(os.path.join(out, "summary.txt"), "w") as file:
            file.write("\n".join(run.summary) + "\n")
    if status:
        for name in logs:
            path = os.path.join(out, f"{name}.log")
            if os.path.exists(path):
                with open(path, errors="replace") as file:
                    lines = file.read().splitlines()[-15:]
                print(f"--- last lines of {name}.log ---\n" + "\n".join(lines))
    return status


if __name__ == "__main__":
    sys.exit(main())
