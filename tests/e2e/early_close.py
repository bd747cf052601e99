#!/usr/bin/env python3
"""Closing the window or quitting at any moment of the start, in a real window.

    early_close.py PLAYER LIBRARY_SERVER WINDOW_TOOL OUT_DIR

Xvfb with a window manager (jwm), the library server, and for each row of the table a player
started for the first time in a home of its own (splash shown, as for a new user). Rows: the
moments {as soon as the window is mapped (before its first paint), 0.2 s, 0.5 s and 1 s after it
is mapped, once the library page shows} x the ways {a window manager's close (WM_DELETE_WINDOW,
as Alt+F4 sends it, by WINDOW_TOOL), Ctrl+Q}. Each row expects:

- the player to end within END_WITHIN seconds of the request, with status 0;
- a second start in the same home then to show its window (the first one let go of the single
  instance), which ends with status 0 when closed once its library page shows.

Every row runs, then the failed ones are listed. The logs and summary.txt stay in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_play as base  # noqa: E402

from library_play import Failure, check, log, wait_for  # noqa: E402

TOOLS = ["Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtopng", "jwm"]
END_WITHIN = 5.0
# The moments after the window is mapped (s); None: once the library page shows its scores.
MOMENTS = [("at map", 0.0), ("0.2 s", 0.2), ("0.5 s", 0.5), ("1 s", 1.0), ("page shown", None)]
WAYS = ["close", "ctrl+q"]
# How long a start may take to map its window, and a window closed after a full start to end
# (the web engine and the score core start in a debug build on a loaded machine).
START_TIMEOUT = 90
LATE_END_TIMEOUT = 30


def use_home(run, index):
    """A fresh home, runtime folder and settings for one row."""
    base.use_fresh_home(run, index)
    base.write_settings(run, "[Dialogs]\nPreferences\\JingleActivated=false\n")


def mapped_window(run):
    """The player's window once it is mapped, asked for as often as xdotool can."""
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline:
        window = run.window()
        if window:
            return window
        time.sleep(0.01)
    raise Failure(f"the player showed no window within {START_TIMEOUT} s")


def ask_to_end(run, window, way):
    # Ctrl+Q is typed as on a keyboard, into the window once it has the focus: a key sent to a
    # window that is not active yet is no shortcut to Qt, and a user's key goes to the focused
    # window only.
    command = [run.tool, "close", window] if way == "close" else [
        "xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "ctrl+q"]
    # A window that goes at once may be gone before xdotool sends the key's release: that is no
    # failure; the player's end below tells whether the request was taken.
    asked = run.run(command, check=False)
    if asked.returncode != 0:
        log(f"{command[0]} answered: {asked.stderr.decode(errors='replace').strip()}")


def wait_for_end(run, name, timeout):
    """The player's exit status, or None when it still runs after timeout seconds (then it is
    stopped). The player is no longer watched afterwards."""
    process = next(p for n, p in run.processes if n == name)
    try:
        status = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        status = None
    run.stop(name)
    return status


def one_row(run, index, moment, delay, way):
    """Answers what went wrong in the row, or None."""
    use_home(run, index)
    run.start_player([run.player])
    window = mapped_window(run)
    mapped = time.monotonic()
    if delay is None:
        base.wait_for_library_page(run, 1)
        window = run.window() or window
    else:
        time.sleep(max(0.0, mapped + delay - time.monotonic()))
    asked = time.monotonic()
    ask_to_end(run, window, way)
    log(f"{moment}, {way}: asked {asked - mapped:.2f} s after the window was mapped")
    status = wait_for_end(run, "player", END_WITHIN)
    if status is None:
        return f"still running {END_WITHIN:.0f} s after the request"
    if status != 0:
        return f"ended with status {status}"
    ended = time.monotonic() - asked

    run.start_player([run.player])
    try:
        second = wait_for("the second start's window", run.window, START_TIMEOUT, interval=0.2)
    except Failure:
        run.stop("player")
        return f"ended in {ended:.1f} s, but a second start showed no window"
    # Closed once it has started in full, as any window is.
    base.wait_for_library_page(run, 1)
    run.run([run.tool, "close", run.window() or second], check=False)
    late = wait_for_end(run, "player", LATE_END_TIMEOUT)
    if late != 0:
        return f"the second start, closed, ended with status {late}"
    log(f"{moment}, {way}: ended in {ended:.1f} s; a second start showed its window")
    return None


def main_job(run, tool):
    run.tool = tool
    run.set_up_home()
    run.start_x()
    base.start_jwm(run)
    run.start_server()
    failed = []
    index = 0
    for way in WAYS:
        for moment, delay in MOMENTS:
            index += 1
            problem = one_row(run, index, moment, delay, way)
            line = f"{moment}, {way}: " + (problem or "ended with 0; a second start showed a window")
            run.summary.append(("FAIL: " if problem else "PASS: ") + line)
            if problem:
                log("FAIL " + line)
                failed.append(line)
    check(not failed, f"{index - len(failed)} of {index} rows ended within {END_WITHIN:.0f} s "
          "with status 0 and let a second start show its window" +
          "".join(f"\n  {line}" for line in failed), run)


def main():
    arguments = base.script_arguments(__doc__, 4, TOOLS)
    if isinstance(arguments, int):
        return arguments
    player, server, tool, out = arguments
    return base.run_job(player, server, out, lambda run: main_job(run, tool),
                        ("player", "library-server", "wm", "xvfb"))


if __name__ == "__main__":
    sys.exit(main())
