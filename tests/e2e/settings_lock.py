#!/usr/bin/env python3
"""A menu command that writes a setting while another writer locks the settings, in a real window.

    settings_lock.py PLAYER LIBRARY_SERVER WINDOW_TOOL OUT_DIR EXAMPLES_DIR

Xvfb with a window manager (jwm), the library server, and for each row a player started in a
home of its own with a score on its command line. Once the score shows, the window is pinged as a
window manager does (WINDOW_TOOL ping, _NET_WM_PING) one ping after the other; a lock naming
another host is made on the settings store ("<store>.lock", as a writer on another machine
sharing the home makes it), and at once, with no pause between, View > Enable Browser is toggled
by its shortcut Ctrl+B, which writes "MiniBrowserEnabled" to the settings. Rows:

- another host's lock, made once: it is removed by the player once it is stale (5 s old, not
  before), and the change is in the store soon after, while the player runs;
- another host's lock, rewritten every 0.5 s for LIVE_FOR seconds and then removed by its
  writer: it is never removed by the player, the store is not written while it stands, and the
  change is in the store soon after its writer removes it, while the player runs.

Each row expects every ping answered within PING_WITHIN, then Ctrl+Q to end the player within
END_WITHIN with status 0, the change still in the store and no lock left.

The logs, the pings of each row and summary.txt stay in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import ctypes
import os
import shutil
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_play as base  # noqa: E402
import window_keys  # noqa: E402

from library_play import Failure, check, log, wait_for  # noqa: E402

TOOLS = ["Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtopng", "jwm"]
SCORE = "ember-road.kvx"
# The longest a ping may wait for its answer (s).
PING_WITHIN = 1.0
# How long Ctrl+Q may take to end the player (s): the wait for a lock at the end is bounded at
# 15 s in all.
END_WITHIN = 16.0
# A lock naming another host is stale once this old (s): the player removes it then.
STALE_AFTER = 5.0
# How long the refreshed lock is kept (s), longer than a lock takes to go stale.
LIVE_FOR = 8.0
REFRESH_EVERY = 0.5
# How soon a change reaches the store once the lock is free or stale (s): the player looks every
# 0.1 s; a loaded machine delays it.
STORED_WITHIN = 10.0
KEY = b"MiniBrowserEnabled"
LOCK_CONTENT = b"4242\nother-writer\nfar-away-host\n"


def settings_file(run):
    return os.path.join(run.env["XDG_CONFIG_HOME"], "Velmora Music", "Plenora Player.conf")


def stored(run):
    """The value of KEY in the store as its file holds it, or None."""
    try:
        with open(settings_file(run), "rb") as file:
            lines = file.read().split(b"\n")
    except FileNotFoundError:
        return None
    values = [line.split(b"=", 1)[1] for line in lines if line.startswith(KEY + b"=")]
    return values[-1] if values else None


class ForeignLock:
    """Another writer's lock on the store: made at once, rewritten every REFRESH_EVERY seconds
    while `refreshed`, until released. Watches it every 20 ms: when it went, and whether it went
    (or was replaced) while its writer still held it."""

    def __init__(self, path, refreshed):
        self.path, self.refreshed = path, refreshed
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        os.write(fd, LOCK_CONTENT)
        self.inode = os.fstat(fd).st_ino
        os.close(fd)
        self.made = time.monotonic()
        self.written = self.made  # last rewritten
        self.gone = None  # when it was found gone
        self.taken = False  # removed or replaced while held
        self.held = True
        self.stopping = False
        self.thread = threading.Thread(target=self.keep, daemon=True)
        self.thread.start()

    def keep(self):
        while not self.stopping:
            self.look()
            time.sleep(0.02)

    def look(self):
        now = time.monotonic()
        try:
            inode = os.lstat(self.path).st_ino
        except FileNotFoundError:
            inode = None
        if self.held and inode != self.inode:
            self.taken = True
        if inode is None and self.gone is None:
            self.gone = now
        if self.held and self.refreshed and inode == self.inode and \
                now - self.written >= REFRESH_EVERY:
            self.written = now
            with open(self.path, "r+b") as file:
                file.truncate()
                file.write(LOCK_CONTENT)

    def release(self):
        """Its writer lets it go: removes it."""
        self.stopping = True
        self.thread.join()
        if self.held and not self.taken:
            os.unlink(self.path)
        self.held = False

    def stop(self):
        self.stopping = True
        self.thread.join()
        # What went since the last look.
        self.look()


class Keyboard:
    """Presses keys through the X server's XTEST extension, as xdotool does, from this process:
    no program has to start between the lock's making and the press."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure(f"could not open the display {display}")

    def press(self, *names):
        """Presses the keys (X key names) together and lets them go, in reverse order."""
        codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
                 for name in names]
        for code in codes:
            self.xtest.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            self.xtest.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def longest_silence(pings, stopped):
    """The longest time (s) the window left a ping unanswered: the pings follow each other, and
    one still waiting when the pinger is stopped is not listed, so the gaps between answers and
    from the last answer to the stop are counted."""
    answers = sorted(sent + wait / 1000 for sent, wait in pings)
    if not answers:
        return float("inf")
    gaps = [b - a for a, b in zip(answers, answers[1:])] + [stopped - answers[-1]]
    return max(gaps + [wait / 1000 for _, wait in pings])


def use_home(run, index, examples):
    base.use_fresh_home(run, index)
    base.write_settings(run, "[Dialogs]\nPreferences\\JingleActivated=false\n"
                        "Preferences\\SplashVisibility=false\n")
    score = os.path.join(run.env["HOME"], SCORE)
    shutil.copyfile(os.path.join(examples, SCORE), score)
    return score


def focus(run):
    window = wait_for("the player's window", run.window, 30)
    run.run(["xdotool", "windowactivate", "--sync", window], check=False)
    return window


def one_row(run, index, name, refreshed, examples):
    score = use_home(run, index, examples)
    run.start_player([run.player, score])
    wait_for("the player's window", run.window, 90, interval=0.5)
    wait_for("the window title to name the score", lambda: SCORE in run.title(), 60)
    wait_for("the score to be drawn and still", lambda: window_keys.still(run), 60, interval=0.5)
    check(stored(run) is None, f"{name}: the store holds no {KEY.decode()} before the command",
          run)
    window = focus(run)
    pinger = window_keys.Pinger(run, run.tool, window)
    time.sleep(1.0)

    keyboard = Keyboard(run.env["DISPLAY"])
    lock = ForeignLock(settings_file(run) + ".lock", refreshed)
    try:
        # The command comes at once, before the player can have looked at the lock.
        keyboard.press("Control_L", "b")
        pressed = time.monotonic()
        keyboard.close()
        log(f"{name}: Ctrl+B {1000 * (pressed - lock.made):.1f} ms after the lock was made")
        if refreshed:
            time.sleep(max(0.0, pressed + LIVE_FOR - time.monotonic()))
            run.alive("player")
            check(not lock.taken, f"{name}: the lock stayed while its writer kept it", run)
            check(stored(run) is None,
                  f"{name}: the store was not written while another writer held its lock", run)
            lock.release()
            released = time.monotonic()
        else:
            released = lock.made + STALE_AFTER
        # A window held up by the write holds up the store too: the pings are looked at first.
        try:
            value = wait_for(f"{KEY.decode()} in the store",
                             lambda: run.alive("player") and stored(run),
                             max(0.0, released - time.monotonic()) + STORED_WITHIN, interval=0.1)
        except Failure:
            value = None
        stored_after = time.monotonic() - released
    finally:
        lock.stop()
    stopped = time.monotonic()
    pings = pinger.stop()
    with open(os.path.join(run.out, f"pings-{index}.txt"), "w") as file:
        file.write(pinger.output)
    waited = longest_silence(pings, stopped)
    check(len(pings) > 0 and waited < PING_WITHIN,
          f"{name}: {len(pings)} pings, the window answered none for {waited:.2f} s at most", run)
    check(value == b"false", f"{name}: the store holds {KEY.decode()}={value!r} "
          f"{stored_after:.1f} s after the lock was free", run)
    if not refreshed:
        check(lock.gone is not None and lock.gone - lock.made >= STALE_AFTER - 0.5,
              f"{name}: the player removed the lock once stale "
              f"({lock.gone - lock.made if lock.gone else -1:.1f} s after it was made)", run)

    run.run(["xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "ctrl+q"],
            check=False)
    asked = time.monotonic()
    process = next(p for n, p in run.processes if n == "player")
    try:
        status = process.wait(timeout=END_WITHIN)
    except subprocess.TimeoutExpired:
        status = None
    ended = time.monotonic() - asked
    run.stop("player")
    check(status == 0, f"{name}: Ctrl+Q ended the player in {ended:.1f} s with status {status}",
          run)
    check(stored(run) == b"false" and not os.path.exists(settings_file(run) + ".lock"),
          f"{name}: after the end the store holds the change and no lock", run)
    unwritten = [line for line in run.player_stderr() if "could not be written" in line]
    check(not unwritten, f"{name}: nothing reported unwritten {unwritten}", run)


def main_job(run, tool, examples):
    run.tool = tool
    run.set_up_home()
    run.start_x()
    base.start_jwm(run)
    run.start_server()
    rows = [("another host's lock, stale after 5 s", False),
            ("another host's lock, rewritten every 0.5 s", True)]
    for index, (name, refreshed) in enumerate(rows, 1):
        log(f"row: {name}")
        one_row(run, index, name, refreshed, examples)
    base.passed("a setting written while the store is locked holds up no window and is kept", run)


def main():
    arguments = base.script_arguments(__doc__, 5, TOOLS)
    if isinstance(arguments, int):
        return arguments
    player, server, tool, out, examples = arguments
    return base.run_job(player, server, out, lambda run: main_job(run, tool, examples),
                        ("player", "player-stderr", "library-server", "wm", "xvfb"))


if __name__ == "__main__":
    sys.exit(main())
