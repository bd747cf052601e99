#!/usr/bin/env python3
"""How long the window stops answering while a long score opens, in a real window (run by hand).

    open_freeze_bench.py PLAYER LIBRARY_SERVER WINDOW_TOOL OUT_DIR [BARS...]

Xvfb with a window manager (jwm), the library server and the player started on its library page.
For each size (by default 1,750, 3,500 and 7,000 bars of sixteenths for one piano; 7,000 weigh
nearly the readers' whole layout budget) a fresh player is started, WINDOW_TOOL pings its window
continuously as a window manager does (_NET_WM_PING), and the score is handed over by a later
instance. Printed per size, in milliseconds: the longest wait for an answer while the score
opens (from the hand-over until its tab is shown and one second more), the longest wait over
the rest of its layout (until the layout's end is traced), and the time to the tab and to the
end of the layout. A ping that is never answered counts as long as it was waited for.

The figures and the logs stay in OUT_DIR (summary.txt). Exit status: 0 measured, 1 failed,
77 skipped (a needed program is not installed).
"""

import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_play as base  # noqa: E402
import open_queue  # noqa: E402
import window_keys  # noqa: E402

from library_play import Failure, log, wait_for  # noqa: E402

TOOLS = ["Xvfb", "xdotool", "xwd", "xwdtopnm", window_keys.WINDOW_MANAGER]
SIZES = [1750, 3500, 7000]
# The pings go on for at most this long per size (s).
PING_SECONDS = 240


def measure(run, tool, path, name):
    for folder in ("home", "run"):
        base.shutil.rmtree(os.path.join(run.tmp, folder), ignore_errors=True)
    run.set_up_home()
    base.write_settings(run, "[Dialogs]\nPreferences\\JingleActivated=false\n"
                        "Preferences\\SplashVisibility=false\n")
    run.env["QT_LOGGING_RULES"] = window_keys.TRACE_RULES
    run.start_player([run.player])
    wait_for("the player's window", run.window, 90, interval=0.5)
    base.wait_for_library_page(run, open_queue.LIBRARY_ROW)
    time.sleep(2)
    ended = window_keys.layout_ends(run, "player-stderr.log")
    pinger = window_keys.Pinger(run, tool, run.window(), PING_SECONDS)
    time.sleep(1)
    asked = time.monotonic()
    sender = run.run([run.player, path], check=False)
    if sender.returncode != 0:
        raise Failure(f"the later instance ended with {sender.returncode}")
    wait_for("the score's tab", lambda: name in run.title(), 180, interval=0.05)
    shown = time.monotonic()
    wait_for("the end of the score's layout",
             lambda: window_keys.layout_ends(run, "player-stderr.log") > ended, PING_SECONDS - 20,
             interval=0.1)
    laid_out = time.monotonic()
    time.sleep(0.5)
    pings = pinger.stop()
    with open(os.path.join(run.out, f"pings-{name}.txt"), "w") as file:
        file.write(pinger.output)
    if not pings:
        raise Failure("the window answered no ping")
    run.stop("player")
    return {
        "open_ms": window_keys.longest_wait(pings, asked - 0.5, shown + 1.0),
        "layout_ms": window_keys.longest_wait(pings, shown + 1.0, laid_out + 0.5),
        "tab_s": shown - asked,
        "laid_out_s": laid_out - asked,
        "pings": len(pings),
    }


def main_job(run, tool, sizes):
    run.set_up_home()
    run.start_x()
    window_keys.start_window_manager(run)
    run.start_server()
    lines = []
    for bars in sizes:
        name = f"long-{bars}.musicxml"
        path = os.path.join(run.tmp, name)
        open_queue.long_score(path, bars)
        figures = measure(run, tool, path, name)
        line = (f"{bars} bars: longest wait while opening {figures['open_ms']:.0f} ms, over the "
                f"rest of the layout {figures['layout_ms']:.0f} ms; tab after "
                f"{figures['tab_s']:.1f} s, laid out after {figures['laid_out_s']:.1f} s "
                f"({figures['pings']} pings)")
        log(line)
        lines.append(line)
    run.summary.extend(lines)
    print("\n".join(lines))


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    missing = [t for t in TOOLS if not base.shutil.which(t)]
    if missing:
        print("SKIP: not installed: " + " ".join(missing))
        return base.SKIP
    player, server, tool, out = sys.argv[1:5]
    sizes = [int(n) for n in sys.argv[5:]] or SIZES
    return base.run_job(player, server, out, lambda run: main_job(run, tool, sizes),
                        ("player", "wm", "library-server", "xvfb", "player-stderr"))


if __name__ == "__main__":
    sys.exit(main())
