#!/usr/bin/env python3
"""What is asked while a long score loads, end to end, in a real window.

    open_queue.py PLAYER LIBRARY_SERVER WINDOW_TOOL OUT_DIR EXAMPLES_DIR

A long score (7,000 bars of sixteenths for one piano, within the readers' layout budget) is
handed to the running player by a later instance; loading it takes seconds, during which the
window serves events. Three runs, each with a fresh player:

1. order: two long scores are handed over, one after the other; while they load, the library
   page's "Open" of a score is clicked (the library server answers score files late), a file is
   dropped on the window (WINDOW_TOOL drops it there as a file manager's drag does), another one
   handed over, and then the library's answer comes. Checked, failing otherwise: the click
   reached the library server, and the drop was asked, while a long score still loaded; every
   score gets a tab, in the order asked (the library's once its answer came): the long scores,
   the dropped file, the handed-over file, the library score.
2. close: one second after the long score was handed over, the window is asked to close as a
   window manager does for Alt+F4. Checked: the player ends with status 0 and opened nothing.
3. quit: the same with Ctrl+Q.

Screenshots (NN-step.png), the logs and summary.txt stay in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_play as base  # noqa: E402
import open_play  # noqa: E402
from handoff import opened_count  # noqa: E402

from library_play import Failure, check, log, passed, wait_for  # noqa: E402

TOOLS = ["Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtopng"]
LONG_BARS = 7000
# The library server answers score files this late (ms): the library's score comes after what
# is handed over and dropped meanwhile.
SCORE_DELAY = 10000
LIBRARY_ROW = 2  # Ember Road, the second score of the library
LIBRARY_TITLE = "Ember Road"
# How long the player may take to end once its window is closed while the long score loads.
END_TIMEOUT = 180


def long_score(path, bars):
    """One piano part of `bars` 4/4 bars of sixteenths."""
    steps = "CDEFGAB"
    notes = "".join(f"<note><pitch><step>{steps[i % 7]}</step><octave>{4 + i // 7 % 2}</octave>"
                    "</pitch><duration>1</duration><type>16th</type></note>" for i in range(16))
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="4.0">'
                  "<work><work-title>Long Study</work-title></work><part-list>"
                  '<score-part id="P1"><part-name>Piano</part-name></score-part></part-list>'
                  '<part id="P1"><measure number="1"><attributes><divisions>4</divisions>'
                  "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign>"
                  f"<line>2</line></clef></attributes>{notes}</measure>\n")
        for bar in range(2, bars + 1):
            out.write(f'<measure number="{bar}">{notes}</measure>\n')
        out.write("</part></score-partwise>\n")


def start_player(run, tag):
    """A fresh home and player; its window and library page shown. Answers the page's rows."""
    for folder in ("home", "run"):
        shutil.rmtree(os.path.join(run.tmp, folder), ignore_errors=True)
    run.set_up_home()
    base.write_settings(run, "[Dialogs]\nPreferences\\JingleActivated=false\n"
                        "Preferences\\SplashVisibility=false\n[MainWindow]\nPosition=@Point(0 0)\n"
                        "Size=@Size(1280 760)\n")
    run.start("player", [run.player])
    wait_for("the player's window", run.window, 90, interval=0.5)
    header, rows = base.wait_for_library_page(run, LIBRARY_ROW)
    run.shot(f"{tag}-library")
    return rows


def hand_over(run, path, name):
    sender = run.run([run.player, path], check=False)
    check(sender.returncode == 0, f"a later instance handed over {name} and ended with 0", run)


def player_process(run):
    return next(p for name, p in run.processes if name == "player")


def drop_onto_window(run, tool, path):
    """Drops `path` on the player's tab strip, as a file manager's drag does."""
    window = run.window()
    x0, y0, x1, _ = run.geometry(window)
    dropped = run.run([tool, "drop", window, str((x0 + x1) // 2), str(y0 + 40), path],
                      check=False)
    check(dropped.returncode == 0, f"{os.path.basename(path)} was dropped on the window "
          f"{dropped.stderr.decode(errors='replace').strip()}", run)


def window_names(run):
    """The names of the windows on the screen, message boxes too."""
    ids = run.run(["xdotool", "search", "--onlyvisible", "--name", "."], check=False)
    names = []
    for window in ids.stdout.decode().split():
        name = run.run(["xdotool", "getwindowname", window], check=False)
        names.append(name.stdout.decode(errors="replace").strip())
    return names


def tab_titles(run, count):
    """The documents' names in tab order: the last tab is the current one; Ctrl+Tab goes from
    there to the first and on. The names differ, so each press changes the title; showing the
    long score's tab takes a while."""

    def name():
        title = run.title()
        return title.split(" - ", 1)[1].rstrip("*") if " - " in title else title

    names = []
    for _ in range(count):
        before = name()
        run.key("ctrl+Tab")
        names.append(wait_for("the next tab's name in the title",
                              lambda: (lambda now: now if now != before else None)(name()), 60,
                              interval=0.3))
    return names


def library_fetches(run):
    return [r for r in run.requests() if r["target"] == f"/scores/{LIBRARY_ROW}.kvx"]


def order_job(run, tool, examples, long_paths):
    rows = start_player(run, "order")
    handed, dropped = open_play.score_files(run, examples, ["handed.musicxml", "dropped.musicxml"])
    for path in long_paths:
        hand_over(run, path, os.path.basename(path))
    asked = time.monotonic()
    check(opened_count(run) == 0, "the long scores were still loading when the library's Open "
          "was to be clicked (precondition)", run)
    button = rows[LIBRARY_ROW - 1][0]
    x, y = (button[0] + button[2]) // 2, (button[1] + button[3]) // 2
    run.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])
    log(f"clicked the library's Open at {x},{y} while the long scores load")
    # The page takes the click during the load: its fetch reaches the library server at once,
    # while the long scores are still loading (otherwise nothing here was asked during a load).
    wait_for("the library's score to be asked for", lambda: library_fetches(run), 30,
             interval=0.05)
    opened_at_fetch = opened_count(run)
    check(opened_at_fetch < len(long_paths), "the library's Open was taken while a long score "
          f"was still loading (precondition; {opened_at_fetch} opened by then)", run)
    # The drop is quick: the dropped score waits in the line behind the long scores.
    drop_onto_window(run, tool, dropped)
    opened_at_drop = opened_count(run)
    check(opened_at_drop < len(long_paths), "the file dropped was asked while a long score was "
          f"still loading (precondition; {opened_at_drop} opened by then)", run)
    run.shot("order-dropped")
    # A later instance ends once the running one has queued what it handed over; starting one
    # takes seconds, so the long scores may be open by then.
    hand_over(run, handed, "handed.musicxml")
    meanwhile = time.monotonic() - asked
    opened_by_then = opened_count(run)
    run.summary.append(f"library's Open taken with {opened_at_fetch} and the drop asked with "
                       f"{opened_at_drop} of the long scores open; handed over within "
                       f"{meanwhile:.1f} s of them, {opened_by_then} open by then")
    expected = [os.path.basename(p) for p in long_paths] + ["dropped.musicxml",
                                                             "handed.musicxml", LIBRARY_TITLE]
    try:
        wait_for(f"{len(expected)} documents opened",
                 lambda: opened_count(run) >= len(expected), 600, interval=1)
    except Failure:
        run.summary.append("windows shown: " + ", ".join(window_names(run)))
        raise
    time.sleep(2)
    run.shot("order-opened")
    check(len(library_fetches(run)) == 1, "the library's score was fetched once", run)
    titles = tab_titles(run, len(expected))
    run.summary.append("tabs: " + ", ".join(titles))
    check(titles == expected, f"the scores opened in the order asked ({', '.join(titles)})", run)


def close_job(run, long_path, how):
    start_player(run, how)
    hand_over(run, long_path, "the long score")
    time.sleep(1)
    window = run.window()
    command = [run.tool, "close", window] if how == "close" else [
        "xdotool", "key", "--window", window, "ctrl+q"]
    # A window that closes at once is gone before xdotool sends the key's release: that error
    # is no failure. Whether the request was taken shows in the player's end below.
    asked = run.run(command, check=False)
    if asked.returncode != 0:
        log(f"{command[0]} answered: {asked.stderr.decode(errors='replace').strip()}")
    log(f"asked the window to {how} while the long score loads")
    player = player_process(run)
    try:
        status = player.wait(timeout=END_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure(f"the player still runs {END_TIMEOUT} s after its window was asked to {how}")
    run.processes = [(n, p) for n, p in run.processes if p is not player]
    check(status == 0, f"{how} during the load: the player ended with status {status}", run)
    check(opened_count(run) == 0, f"{how} during the load: no document was opened", run)


def main_job(run, tool, examples):
    run.tool = tool
    long_paths = [os.path.join(run.tmp, name) for name in ("big.musicxml", "big2.musicxml")]
    for path in long_paths:
        long_score(path, LONG_BARS)
    long_path = long_paths[0]
    run.set_up_home()
    run.start_x()
    run.start_server(["--score-delay", str(SCORE_DELAY)])
    order_job(run, tool, examples, long_paths)
    for how in ("close", "quit"):
        run.stop("player")
        close_job(run, long_path, how)
    passed("what was asked during a load opened in order; closing and quitting during a load "
           "ended cleanly", run)


def main():
    arguments = base.script_arguments(__doc__, 5, TOOLS)
    if isinstance(arguments, int):
        return arguments
    player, server, tool, out, examples = arguments
    return base.run_job(player, server, out, lambda run: main_job(run, tool, examples),
                        ("player", "library-server", "xvfb"))


if __name__ == "__main__":
    sys.exit(main())
