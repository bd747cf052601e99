#!/usr/bin/env python3
"""Files handed to the player by later instances, end to end, in a real window.

    handoff.py PLAYER LIBRARY_SERVER OUT_DIR EXAMPLES_DIR

As a file manager does when the user opens several score files at once, five players are started
together, each with one file: one of them shows the window, the four others hand their file to
it while it starts and end with status 0. Then four more players are started together against
the running window: the first file loads while the others arrive. Checked: one window, every
sender ended with 0, and every one of the nine files has a tab (the tabs are walked with
Ctrl+Tab and Ctrl+Shift+Tab, the window title naming the current one).

Screenshots (NN-step.png), the logs and summary.txt stay in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_play as base  # noqa: E402
import open_play  # noqa: E402

from library_play import check, log, passed, wait_for  # noqa: E402

TOOLS = ["Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtopng"]


def score_files(run, examples, prefix, count):
    return open_play.score_files(run, examples,
                                 [f"{prefix}-{i}.musicxml" for i in range(1, count + 1)])


def start_together(run, paths, tag):
    """One player per file, started at once; each one's output in OUT_DIR/<tag>-N.log."""
    players = []
    for i, path in enumerate(paths, 1):
        players.append(run.start(f"{tag}-{i}", [run.player, path]))
    return players


def opened_count(run):
    """Documents opened so far, by the player's command-stack log."""
    count = 0
    for folder, _, files in os.walk(run.env["HOME"]):
        if "commandstack.log" in files:
            with open(os.path.join(folder, "commandstack.log"), errors="replace") as file:
                count += sum(1 for line in file if line.startswith("OPENED DOCUMENT"))
    return count


def tab_names(run):
    """The names of the open tabs: the title names the current one; Ctrl+Tab and Ctrl+Shift+Tab
    walk every tab from there, whether or not the walk wraps around."""
    names = set()
    for keys in ("ctrl+Tab", "ctrl+shift+Tab"):
        for _ in range(12):
            title = run.title()
            if " - " in title:
                names.add(title.split(" - ", 1)[1].rstrip("*"))
            run.key(keys)
            time.sleep(0.4)
    return names


def main_job(run, examples):
    run.set_up_home()
    base.write_settings(run, "[Dialogs]\nPreferences\\JingleActivated=false\n"
                        "Preferences\\SplashVisibility=false\n")
    together = score_files(run, examples, "together", 5)
    later = score_files(run, examples, "later", 4)
    run.start_x()
    run.start_server()

    # 1. Five players at once, one file each.
    players = start_together(run, together, "start")

    def one_left():
        ended = [p for p in players if p.poll() is not None]
        return len(ended) == len(players) - 1

    wait_for("four of the five players to hand their file over and end", one_left, 90)
    ended = [p.returncode for p in players if p.poll() is not None]
    check(ended == [0] * 4, f"the four later players ended with status 0 ({ended})", run)
    owner = next(i for i, p in enumerate(players, 1) if p.poll() is None)
    # The window's process is the one left; it is watched as the "player".
    run.processes = [(("player" if name == f"start-{owner}" else name), p)
                     for name, p in run.processes]
    wait_for("the player's window", run.window, 90, interval=0.5)
    names = {os.path.basename(p) for p in together}
    wait_for("five documents opened", lambda: opened_count(run) >= 5, 60)
    time.sleep(1)
    run.shot("started-together")

    # 2. Four more at once to the running window: they come while the first of them loads.
    senders = start_together(run, later, "later")
    for sender in senders:
        sender.wait(timeout=60)
    codes = [s.returncode for s in senders]
    check(codes == [0] * 4, f"the four senders to the running window ended with 0 ({codes})",
          run)
    names |= {os.path.basename(p) for p in later}
    wait_for("nine documents opened", lambda: opened_count(run) >= 9, 60)
    time.sleep(1)
    run.shot("handed-to-running")

    found = tab_names(run)
    run.summary.append("tabs: " + ", ".join(sorted(found)))
    missing = sorted(names - found)
    check(not missing, f"every file handed over has a tab ({len(found)} tabs; missing: "
          f"{', '.join(missing) or 'none'})", run)
    windows = run.run(["xdotool", "search", "--onlyvisible", "--name", "^Plenora Player"],
                      check=False).stdout.decode().split()
    check(len(windows) == 1, f"one window ({len(windows)})", run)
    passed("files handed over during start-up and during loads were all opened", run)


def main():
    arguments = base.script_arguments(__doc__, 4, TOOLS)
    if isinstance(arguments, int):
        return arguments
    player, server, out, examples = arguments
    logs = tuple(f"start-{i}" for i in range(1, 6)) + ("library-server", "xvfb")
    return base.run_job(player, server, out, lambda run: main_job(run, examples), logs)


if __name__ == "__main__":
    sys.exit(main())
