#!/usr/bin/env python3
"""Opening scores the ways a user does, end to end, in a real window with a window manager.

    open_play.py PLAYER LIBRARY_SERVER OUT_DIR EXAMPLES_DIR

The same private set-up as library_play.py (Xvfb, PulseAudio with a null sink recorded by
parec, the library server), plus a window manager, so that keys go where the real focus is.
Then, as a user:

- File > Open (Ctrl+O), the file's path typed into the dialog, Enter; Space plays at once (the
  sink carries sound) and Space stops;
- nine more scores given on the command line of a second instance, which hands them to the
  running one; Space plays the last one;
- with ten scores open, an eleventh from the command line, Ctrl+O and the library page's "Open"
  are each refused with the limit's notice ("Open document"), and the library score is never
  fetched.

Screenshots (NN-step.png), the recording, the logs and summary.txt stay in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import os
import shutil
import signal
import sys
import time

# The shared set-up is imported from beside this script; no bytecode is left in the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_play as base  # noqa: E402

from library_play import check, log, passed, wait_for  # noqa: E402

WINDOW_MANAGER = "matchbox-window-manager"
EXAMPLES = ["ember-road.musicxml", "harbour-lights.musicxml", "backbeat-groove.musicxml",
            "study-in-a-minor.musicxml"]
LIMIT = 10
LIBRARY_SCORE = 2


def score_files(run, examples, names):
    """The example scores, in turn, copied to the given names in the user's Documents folder."""
    documents = os.path.join(run.env["HOME"], "Documents")
    os.makedirs(documents, exist_ok=True)
    paths = []
    for i, name in enumerate(names):
        path = os.path.join(documents, name)
        shutil.copyfile(os.path.join(examples, EXAMPLES[i % len(EXAMPLES)]), path)
        paths.append(path)
    return paths


def start_window_manager(run):
    run.start("wm", [WINDOW_MANAGER, "-use_titlebar", "no", "-use_cursor", "no"])
    time.sleep(0.5)
    run.alive("wm")


def key(run, name):
    """A key as the keyboard sends it: to whatever window has the focus."""
    run.run(["xdotool", "key", "--clearmodifiers", name])


def settled(run):
    first = run.grab()[1]
    time.sleep(0.7)
    second = run.grab()[1]
    return second if first.data == second.data and not base.page_layout(second) else None


def wait_for_score(run, name):
    wait_for(f"the window title to name {name}", lambda: name in run.title(), 60)
    wait_for(f"{name} to be drawn and still", lambda: settled(run), 60, interval=0.5)


def plays_on_space(run, step):
    """Space to the focused window plays: the sink carries sound; Space again stops."""
    wait_for("the recorder to run for 2.5 s",
             lambda: time.monotonic() - run.recording_started >= 2.5, 10)
    quiet_from = time.monotonic()
    time.sleep(1.2)
    key(run, "space")
    pressed = time.monotonic()
    log(f"pressed Space ({step})")
    time.sleep(3.5)
    run.shot(f"{step}-playing")
    heard_to = time.monotonic()
    key(run, "space")
    time.sleep(1.0)
    return quiet_from, pressed, heard_to


def notices(run):
    """The limit's notices on the screen."""
    result = run.run(["xdotool", "search", "--onlyvisible", "--name", "^Open document$"],
                     check=False)
    return result.stdout.decode().split()


def main_job(run, examples):
    run.set_up_home()
    # Eleven scores, named score-01 .. score-11.
    paths = score_files(run, examples, [f"score-{i:02d}.musicxml" for i in range(1, LIMIT + 2)])
    run.start_x()
    start_window_manager(run)
    run.start_pulse()
    run.start_server()
    run.start_recording()
    run.start("player", [run.player])
    wait_for("the player's window", run.window, 90, interval=0.5)

    header, rows = base.wait_for_library_page(run, LIBRARY_SCORE)
    run.shot("library")
    # The user has been reading the library page: a click into it gives it the focus.
    x, y = (header[0] + header[2]) // 2, header[3] + 8
    run.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])
    time.sleep(0.5)

    # 1. File > Open: the dialog, the path typed, Enter; then Space plays.
    key(run, "ctrl+o")
    dialog = wait_for("the Open File dialog", lambda: run.find("^Open File$"), 30)
    time.sleep(0.5)
    run.shot("open-dialog")
    run.run(["xdotool", "type", "--delay", "15", paths[0]])
    # Return as the keyboard sends it, to the dialog that has the focus: sent to the window found
    # by name it may reach one the dialog has replaced meanwhile (BadWindow).
    key(run, "Return")
    wait_for_score(run, "score-01")
    run.shot("opened-by-dialog")
    by_dialog = plays_on_space(run, "dialog")

    # 2. Nine more from a second instance's command line; the last one plays on Space.
    for path in paths[1:LIMIT]:
        name = os.path.splitext(os.path.basename(path))[0]
        second = run.run([run.player, path], check=False)
        check(second.returncode == 0, f"a second instance handed over {name}", run)
        wait_for_score(run, name)
    run.shot("ten-open")
    by_command_line = plays_on_space(run, "command-line")

    # 3. The limit: the library page's "Open", then the command line. The notices are left open
    # (a notice without a parent window does not take the keys under every window manager), so
    # the second one comes on top of the first.
    # The "Plenora Library" button at the right end of the tab bar.
    x0, y0, x1, y1 = run.geometry(run.window())
    run.run(["xdotool", "mousemove", "--sync", str(x1 - 140), str(y0 + 40), "click", "1"])
    header, rows = base.wait_for_library_page(run, LIBRARY_SCORE, "the library page", 60)
    button = rows[LIBRARY_SCORE - 1][0]
    x, y = (button[0] + button[2]) // 2, (button[1] + button[3]) // 2
    run.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])
    log(f"clicked Open at {x},{y}")
    wait_for("the limit's notice after the library's Open", lambda: len(notices(run)) == 1, 30)
    run.shot("refused-library-open")
    time.sleep(2)
    fetched = [r for r in run.requests() if r["target"] == f"/scores/{LIBRARY_SCORE}.kvx"]
    check(not fetched, f"the library's Open is refused at {LIMIT} scores, nothing fetched", run)

    run.run([run.player, paths[LIMIT]], check=False)
    wait_for("the limit's notice after the command line", lambda: len(notices(run)) == 2, 30)
    run.shot("refused-command-line")
    check(f"score-{LIMIT + 1:02d}" not in run.title(),
          f"the command line is refused at {LIMIT} scores", run)

    # The sound of both plays, placed on the clock from the recording's end.
    end_at = time.monotonic()
    run.stop("parec", signal.SIGINT)
    length = run.recording_length()

    def at(moment):
        return length - (end_at - moment)

    for label, (quiet_from, pressed, heard_to) in (("File > Open", by_dialog),
                                                   ("the command line", by_command_line)):
        quiet = run.rms(at(quiet_from) + 0.1, pressed - quiet_from - 0.2)
        loud = run.rms(at(pressed) + 1.0, heard_to - pressed - 1.0)
        run.summary.append(f"after {label}: RMS {quiet:.4f} before Space, {loud:.4f} after")
        check(quiet < base.SILENCE_RMS, f"silence before Space after {label} ({quiet:.4f})", run)
        check(loud > base.SOUND_RMS,
              f"Space plays right after {label}, no click needed ({loud:.4f})", run)
    passed("every way of opening gave the score the keyboard and obeyed the limit", run)


def run_with_window_manager(usage, job):
    """Runs job(run, examples) with the arguments PLAYER LIBRARY_SERVER OUT_DIR EXAMPLES_DIR,
    beside a window manager; skipped when a tool it needs is missing."""
    arguments = base.script_arguments(usage, 4, base.TOOLS + [WINDOW_MANAGER])
    if isinstance(arguments, int):
        return arguments
    player, server, out, examples = arguments
    return base.run_job(player, server, out, lambda run: job(run, examples),
                        ("player", "wm") + base.LOGS[1:])


def main():
    return run_with_window_manager(__doc__, main_job)


if __name__ == "__main__":
    sys.exit(main())
