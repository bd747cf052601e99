#!/usr/bin/env python3
"""A language in the settings file that is no plain language tag, end to end, in a real window.

    settings_language.py PLAYER LIBRARY_SERVER OUT_DIR

For each stored "lang" value the player starts with a fresh home whose settings file holds it,
shows its window and its library page: the library view's requests reach the library server
with a plain language in "Accept-Language" (the stored tag, or "en"), the player lives on and
ends with status 0 on Ctrl+Q; a value that is no tag is reported once on standard error and is
not in the settings file afterwards. A header the web engine cannot send ends the player in the
engine's network service, so a value that reached it unchecked shows here as a crash.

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

from library_play import Failure, check, log, passed, wait_for  # noqa: E402

TOOLS = ["Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtopng"]

# (name, the value as it stands in the file, the language the requests carry, kept in the file)
CASES = [
    ("a tag", b"fr", "fr", True),
    ("a line break", b'"fr\\nX: 1"', "en", False),
    ("a NUL", b"@String(fr\\0zz)", "en", False),
    ("bytes and a NUL", b"\xff\xfe\x00zz", "en", False),
    ("300 letters", b"a" * 300, "en", False),
    ("a list", b'"en-US,fr;q=0.5"', "en", False),
]

REPORT = "in the settings is not a language tag"


def use_home(run, index):
    """A fresh home for one start, as set_up_home makes it."""
    base.use_fresh_home(run, index)
    folder = os.path.join(run.env["XDG_CONFIG_HOME"], "Velmora Music")
    os.makedirs(folder)
    return os.path.join(folder, "Plenora Player.conf")


def player_process(run):
    return next(process for name, process in run.processes if name == "player")


def one_start(run, index, name, stored, sent, kept):
    settings = use_home(run, index)
    with open(settings, "wb") as file:
        file.write(b"[General]\nlang=" + stored + b"\n[Dialogs]\n"
                   b"Preferences\\JingleActivated=false\nPreferences\\SplashVisibility=false\n")
    before = len(run.requests())
    run.start_player([run.player])
    wait_for(f"the window ({name})", run.window, 90, interval=0.25)

    def library_requests():
        run.alive("player")  # raises when the player has ended
        # The web engine's requests (the update check and the probe of the library's address
        # send the system's languages).
        return [r for r in run.requests()[before:]
                if r["headers"].get("User-Agent", "").startswith("Mozilla/")]

    requests = wait_for(f"the library view's first request ({name})", library_requests, 90)
    languages = sorted({r["headers"].get("Accept-Language", "") for r in requests})
    check(languages == [sent], f"{name}: the requests carry Accept-Language {sent} "
          f"({', '.join(languages)})", run)
    # The page has come; the player stays.
    wait_for(f"the library page's requests to settle ({name})",
             lambda: run.alive("player") and len(library_requests()) > 1, 30)
    time.sleep(1)
    run.alive("player")
    run.shot(f"library-{index}")

    process = player_process(run)
    # No window manager gives the window the focus: the key goes to the focused window. The
    # window may be made anew once; a key that went to the old one is sent again.
    status = None
    deadline = time.monotonic() + 60
    while status is None and time.monotonic() < deadline:
        found = run.run(["xdotool", "search", "--onlyvisible", "--name", "^Plenora Player"],
                        check=False).stdout.decode().split()
        window = found[0] if found and process.poll() is None else None
        if window:
            run.run(["xdotool", "windowfocus", "--sync", window], check=False)
            run.run(["xdotool", "key", "--window", window, "ctrl+q"], check=False)
        try:
            status = process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            log(f"{name}: the player still runs 10 s after Ctrl+Q; sent again")
    if status is None:
        raise Failure(f"{name}: the player did not end on Ctrl+Q")
    run.processes = [(n, p) for n, p in run.processes if p is not process]
    check(status == 0, f"{name}: the player ended with status {status}", run)
    reports = sum(1 for line in run.player_stderr() if REPORT in line)
    check(reports == (0 if kept else 1), f"{name}: reported {reports} time(s)", run)
    with open(settings, "rb") as file:
        text = file.read()
    lines = [line for line in text.split(b"\n") if line.startswith(b"lang=")]
    check(lines == ([b"lang=" + stored] if kept else []),
          f"{name}: the settings file holds {lines!r}", run)


def main_job(run):
    run.start_x()
    run.start_server()
    run.env.update({"QT_QPA_PLATFORM": "xcb", "QTWEBENGINE_DISABLE_SANDBOX": "1",
                    "LC_ALL": "C.UTF-8"})
    for name in ("PULSE_SERVER", "PULSE_SINK", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
        run.env.pop(name, None)
    for index, (name, stored, sent, kept) in enumerate(CASES, 1):
        log(f"lang: {name}")
        one_start(run, index, name, stored, sent, kept)
    passed("no stored language ended the player or reached a header unchecked", run)


def main():
    arguments = base.script_arguments(__doc__, 3, TOOLS)
    if isinstance(arguments, int):
        return arguments
    player, server, out = arguments
    return base.run_job(player, server, out, main_job,
                        ("player", "library-server", "xvfb", "player-stderr"))


if __name__ == "__main__":
    sys.exit(main())
