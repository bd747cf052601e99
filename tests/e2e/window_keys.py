#!/usr/bin/env python3
"""The main window's place on the screen and the keys of the score view, in a real window.

    window_keys.py PLAYER LIBRARY_SERVER OUT_DIR EXAMPLES_DIR WINDOW_TOOL

Xvfb with a window manager that draws a title bar and keeps a panel at the bottom of the screen
(so the free area is smaller than the screen), the library server, and the player started for
the first time (nothing stored) with a score on its command line. Then, as a user:

- the window, title bar and borders included, lies inside the screen's free area on the first
  start, and again after full screen (F11) and back (Escape), in the place it had before;
- Down and Up move the edit cursor from string to string, Ctrl+Right to the next bar, and the
  view shows each move at once;
- a click on a bar and a Shift+click on a later bar select the bars between them, as the loop
  dialog tells;
- Ctrl+End pressed while a long score (7,000 bars) is still being laid out in slices: the window
  keeps answering the pings of WINDOW_TOOL (_NET_WM_PING, as a window manager sends them) and,
  once the layout is done, shows the same place as Ctrl+End pressed on the finished layout.

Screenshots (NN-step.png), the logs and summary.txt stay in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import os
import re
import shutil
import subprocess
import sys
import time

# The shared set-up is imported from beside this script; no bytecode is left in the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_play as base  # noqa: E402
import open_queue  # noqa: E402

from library_play import check, log, wait_for  # noqa: E402

WINDOW_MANAGER = "jwm"
PANEL_HEIGHT = 25
SCORE = "ember-road.kvx"
# How soon after a key its effect must be on the screen. The view paints every 20 ms.
SHOWN_WITHIN = 0.4
# The selected bars' tint in the score view.
SELECTION = (0xCF, 0xD6, 0xF7)
# The long score of the move during a layout, and the longest the window may leave a ping
# unanswered while the move waits for the slices (s): they leave it a few tenths of a second on a
# loaded machine in a debug build, where doing the rest of the layout at once takes 2.8 s on a quiet
# machine in a release build and tens of seconds here. The end of the layout, which places every
# page anew, holds the window once more: the ping waiting then is measured on its own, against
# the layout's whole work as the player traces it, since both grow alike with the build (2.5 s
# in a sanitizer build) and the machine's load. The end takes a small share of it; doing the
# rest of the layout at once would hold that ping for most of it. A share below LONGEST_WAIT is
# not asked for.
LONG_BARS = 7000
LONGEST_WAIT = 1.0
LONGEST_END_SHARE = 0.2
# What the player traces at the end of a full layout (with plenora.trace.debug on), with the
# layout's work in ms; each line of its log begins with the time on the monotonic clock, that of
# the pings.
LAYOUT_END = "[RENDERER] UpdateAll"
TRACE_RULES = "plenora.trace.debug=true"
TRACE_PATTERN = "%{time boot} %{message}"

JWM_CONFIG = f"""<?xml version="1.0"?>
<JWM>
    <Tray x="0" y="-1" height="{PANEL_HEIGHT}" autohide="off"><TaskList/></Tray>
    <WindowStyle><Width>4</Width><Height>22</Height></WindowStyle>
    <FocusModel>click</FocusModel>
</JWM>
"""


def start_window_manager(run):
    with open(os.path.join(run.env["HOME"], ".jwmrc"), "w") as file:
        file.write(JWM_CONFIG)
    run.start("wm", [WINDOW_MANAGER])

    def panel_reserved():
        run.alive("wm")
        return free_area(run)[3] == base.SCREEN_H - PANEL_HEIGHT - 1

    wait_for("the window manager and its panel", panel_reserved, 30)


def numbers(text):
    return [int(n) for n in re.findall(r"-?\d+", text.split("=", 1)[-1])]


def free_area(run):
    """The screen's free area (x0, y0, x1, y1; inclusive) as the window manager publishes it."""
    text = run.run(["xprop", "-root", "_NET_WORKAREA"], check=False).stdout.decode()
    values = numbers(text) if "=" in text else []
    if len(values) < 4:
        return (0, 0, base.SCREEN_W - 1, base.SCREEN_H - 1)
    x, y, w, h = values[:4]
    return (x, y, x + w - 1, y + h - 1)


def state(run, window):
    return run.run(["xprop", "-id", window, "_NET_WM_STATE"], check=False).stdout.decode()


def frame(run):
    """The main window's box with its title bar and borders, or None while it is not framed."""
    window = run.window()
    if not window:
        return None
    text = run.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], check=False).stdout.decode()
    extents = numbers(text) if "=" in text else []
    if len(extents) != 4:
        return None
    left, right, top, bottom = extents
    x0, y0, x1, y1 = client(run, window)
    return (x0 - left, y0 - top, x1 + right, y1 + bottom)


def client(run, window):
    """The window's client area on the screen. (xdotool counts the frame's offset twice.)"""
    text = run.run(["xwininfo", "-id", window], check=False).stdout.decode()
    values = {}
    for name, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                        ("w", "Width"), ("h", "Height")):
        match = re.search(label + r":\s+(-?\d+)", text)
        if not match:
            raise base.Failure(f"xwininfo gave no {label} for {window}")
        values[name] = int(match.group(1))
    return (values["x"], values["y"], values["x"] + values["w"] - 1,
            values["y"] + values["h"] - 1)


def settled_frame(run):
    """The frame once it has stayed the same for a second."""
    first = frame(run)
    time.sleep(1.0)
    return first if first and first == frame(run) else None


def focus(run):
    window = wait_for("the player's window", run.window, 30)
    run.run(["xdotool", "windowactivate", "--sync", window], check=False)
    run.run(["xdotool", "windowfocus", "--sync", window], check=False)


def key(run, name):
    run.run(["xdotool", "key", "--clearmodifiers", name])


def still(run):
    first = run.grab()[1]
    time.sleep(0.7)
    second = run.grab()[1]
    return second if first.data == second.data else None


def placement(run):
    area = free_area(run)
    box = wait_for("the window's frame to hold still", lambda: settled_frame(run), 30)
    run.shot("first-start")
    run.summary.append(f"free area {area}; frame on the first start {box}")
    check(base.inside(box, area),
          f"on the first start the frame {box} lies inside the free area {area}", run)
    check(box[1] == area[1] and box[3] >= area[3] - 30,
          f"on the first start the window takes the free area's height ({box})", run)

    focus(run)
    key(run, "F11")
    wait_for("full screen", lambda: "FULLSCREEN" in state(run, run.window()), 30)
    wait_for("the full-screen window to hold still", lambda: still(run), 30)
    run.shot("full-screen")
    key(run, "Escape")
    wait_for("the end of full screen", lambda: "FULLSCREEN" not in state(run, run.window()), 30)
    back = wait_for("the frame after full screen", lambda: settled_frame(run), 30)
    shot = run.shot("after-full-screen")
    run.summary.append(f"frame after full screen and back {back}")
    check(back == box, f"after full screen the window is back where it was ({back})", run)
    # Nothing of the screen is left black between the window and the panel.
    below = (area[0], back[3] + 1, area[2], area[3])
    black = sum(1 for y in range(below[1], below[3] + 1) for x in range(below[0], below[2] + 1, 8)
                if pixel(shot, x, y) == (0, 0, 0)) if below[1] <= below[3] else 0
    check(black == 0, f"no black strip below the window after full screen ({black})", run)


def pixel(image, x, y):
    i = (y * image.width + x) * 3
    return tuple(image.data[i:i + 3])


def cursor_moves(run, box):
    """Down and Up move the cursor from string to string; each move is drawn at once."""
    focus(run)
    start = wait_for("the edit cursor", lambda: base.cursor(run.grab()[1], box), 30)
    positions = [start]
    for name in ("Down", "Down", "Up", "ctrl+Right"):
        key(run, name)
        time.sleep(SHOWN_WITHIN)
        now = base.cursor(run.grab()[1], box)
        log(f"{name}: cursor at {now}")
        positions.append(now)
    run.shot("cursor-moved")
    run.summary.append("cursor at the start and after Down, Down, Up, Ctrl+Right: " +
                       ", ".join(map(str, positions)))
    down_1, down_2, up, next_bar = positions[1:]
    check(None not in positions and start[1] < down_1[1] < down_2[1] and up == down_1,
          f"each Down and Up is drawn within {SHOWN_WITHIN} s ({positions})", run)
    check(next_bar[0] > up[0] + 50,
          f"Ctrl+Right to the next bar is drawn within {SHOWN_WITHIN} s ({next_bar})", run)


def selection(run, box):
    """A click on the first bar and a Shift+click on the third select the bars between."""
    # The first bar of the guitar's tablature, where the cursor is, and two bars to its right.
    cursor = wait_for("the edit cursor", lambda: base.cursor(run.grab()[1], box), 30)
    x, y = cursor[2] + 10, (cursor[1] + cursor[3]) // 2
    run.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])
    time.sleep(0.5)
    before = run.grab()[1]
    run.run(["xdotool", "mousemove", "--sync", str(x + 250), str(y)])
    run.run(["xdotool", "keydown", "shift", "click", "1", "keyup", "shift"])
    time.sleep(SHOWN_WITHIN)
    after = run.shot("selected")
    tinted = [b for b in after.boxes(SELECTION, min_run=20) if base.inside(b, box)]
    span = (min(b[0] for b in tinted), max(b[2] for b in tinted)) if tinted else None
    run.summary.append(f"selection after Shift+click from x {x} to {x + 250}: {span}")
    check(not [b for b in before.boxes(SELECTION, min_run=20) if base.inside(b, box)],
          "nothing is selected after a plain click", run)
    check(span and span[0] <= x and span[1] >= x + 200,
          f"Shift+click selects the bars from the first click to the second ({span})", run)


def layout_end_lines(run, log_name):
    path = os.path.join(run.out, log_name)
    if not os.path.exists(path):
        return []
    with open(path, errors="replace") as file:
        return [line for line in file if LAYOUT_END in line]


def layout_ends(run, log_name="player.log"):
    """How many full layouts the player has traced as ended in its log so far."""
    return len(layout_end_lines(run, log_name))


def layout_end_times(run, log_name="player.log"):
    """When the full layouts traced so far ended, in monotonic seconds (as time.monotonic()), for
    a player whose messages begin with TRACE_PATTERN's time."""
    return [float(line.split()[0]) for line in layout_end_lines(run, log_name)]


def layout_works(run, log_name="player.log"):
    """The work (ms) of each full layout traced so far."""
    works = []
    for line in layout_end_lines(run, log_name):
        found = re.search(r"UpdateAll : (\d+)ms", line)
        works.append(float(found.group(1)) if found else 0.0)
    return works


class Pinger:
    """Pings the window one ping after the other (WINDOW_TOOL ping) until stopped."""

    def __init__(self, run, tool, window, seconds=240):
        self.process = subprocess.Popen([tool, "ping", window, str(seconds)], env=run.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def stop(self):
        """The pings as (sent, wait in ms), sent on the monotonic clock, as time.monotonic()."""
        self.process.terminate()
        output, errors = self.process.communicate(timeout=30)
        if self.process.returncode not in (0, -15):
            raise base.Failure("the window could not be pinged: " +
                               errors.decode(errors="replace").strip())
        pings = []
        for line in output.decode().splitlines():
            fields = line.split()
            if fields and fields[0] == "unanswered":
                fields = fields[1:]
            if len(fields) == 2 and fields[0] != "longest":
                pings.append((float(fields[0]), float(fields[1])))
        self.output = output.decode()
        return pings


def longest_wait(pings, start, end=float("inf")):
    """The longest wait (ms) of the pings sent from start to end (monotonic seconds)."""
    return max((wait for sent, wait in pings if start <= sent < end), default=0.0)


def answered(pings, start, end):
    """The pings answered from start to end (monotonic seconds)."""
    return [(sent, wait) for sent, wait in pings if start <= sent + wait / 1000 < end]


def in_flight(pings, moment):
    """The pings sent before a moment and answered after it."""
    return [(sent, wait) for sent, wait in pings if sent <= moment < sent + wait / 1000]


def longest(pings):
    return max((wait for _, wait in pings), default=0.0)


def last_bar_during_layout(run, tool, box):
    """Ctrl+End while a long score is laid out in slices: the window answers throughout, and the
    view ends where Ctrl+End on the finished layout puts it."""
    name = "long-study.musicxml"
    path = os.path.join(run.tmp, name)
    open_queue.long_score(path, LONG_BARS)
    ended = layout_ends(run)
    sender = run.run([run.player, path], check=False)
    check(sender.returncode == 0, "a later instance handed over the long score", run)
    wait_for("the long score's tab", lambda: name in run.title(), 120, interval=0.05)
    focus(run)
    pinger = Pinger(run, tool, run.window())
    before = run.grab()[1]
    under_way = layout_ends(run) == ended
    pressed = time.monotonic()
    key(run, "ctrl+End")
    check(under_way, "Ctrl+End was pressed while the long score was still being laid out", run)
    wait_for("the end of the long score's layout", lambda: layout_ends(run) > ended, 240)
    end = layout_end_times(run)[ended]
    work = layout_works(run)[ended]
    wait_for("the view to hold still after Ctrl+End", lambda: still(run), 60)
    pings = pinger.stop()
    moved = run.shot("last-bar-during-layout")
    with open(os.path.join(run.out, "pings-ctrl-end.txt"), "w") as file:
        file.write(pinger.output)
    # The move leaves the rest to the slices: the window answers from the press to the layout's
    # end (doing the rest at once would answer none of them), and again once the end is done.
    during = answered(pings, pressed, end)
    at_end = in_flight(pings, end)
    wait = longest(p for p in answered(pings, pressed, float("inf")) if p not in at_end)
    end_wait = longest(at_end)
    end_bound = max(LONGEST_END_SHARE * work, LONGEST_WAIT * 1000)
    run.summary.append(f"Ctrl+End during the layout of {LONG_BARS} bars: {len(during)} pings "
                       f"answered in the {end - pressed:.1f} s to the layout's end; the longest "
                       f"wait {wait:.0f} ms but for the ping at the layout's end, which waited "
                       f"{end_wait:.0f} ms of the layout's {work:.0f} ms of work")
    check(len(during) >= 10 and wait < LONGEST_WAIT * 1000,
          f"the window answers while the move waits for the layout ({len(during)} pings to its "
          f"end, longest wait {wait:.0f} ms)", run)
    check(end_wait < end_bound,
          f"the end of the layout holds the window briefly ({end_wait:.0f} ms, bound "
          f"{end_bound:.0f} ms)", run)

    # The same move on the finished layout: the first bar, then the last one again.
    key(run, "ctrl+Home")
    wait_for("the view to hold still after Ctrl+Home", lambda: still(run), 60)
    key(run, "ctrl+End")
    wait_for("the view to hold still after Ctrl+End", lambda: still(run), 60)
    again = run.shot("last-bar-after-layout")
    differing = moved.differing(again, box)
    away = before.differing(moved, box)
    run.summary.append(f"after Ctrl+End during and after the layout {differing} pixels differ; "
                       f"{away} differ from the view before the move")
    check(away > 5000, f"Ctrl+End during the layout moves the view ({away} pixels changed)", run)
    check(differing < 50, f"Ctrl+End during the layout ends where it ends on the finished "
          f"layout, on the last bar ({differing} pixels differ)", run)


def main_job(run, examples, tool):
    run.set_up_home()
    run.env["QT_LOGGING_RULES"] = TRACE_RULES
    run.env["QT_MESSAGE_PATTERN"] = TRACE_PATTERN
    run.start_x()
    start_window_manager(run)
    run.start_server()
    score = os.path.join(run.env["HOME"], SCORE)
    shutil.copyfile(os.path.join(examples, SCORE), score)
    run.start("player", [run.player, score])
    wait_for("the player's window", run.window, 90, interval=0.5)
    wait_for("the window title to name the score", lambda: SCORE in run.title(), 60)
    wait_for("the score to be drawn and still", lambda: still(run), 60, interval=0.5)

    placement(run)
    box = frame(run)
    cursor_moves(run, box)
    selection(run, box)
    last_bar_during_layout(run, tool, box)
    base.passed("the window stays on the screen and the score view answers its keys", run)


def main():
    tools = ["Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtopng", "xprop", "xwininfo", WINDOW_MANAGER]
    arguments = base.script_arguments(__doc__, 5, tools)
    if isinstance(arguments, int):
        return arguments
    player, server, out, examples, tool = arguments
    return base.run_job(player, server, out, lambda run: main_job(run, examples, tool),
                        ("player", "wm", "library-server", "xvfb"))


if __name__ == "__main__":
    sys.exit(main())
