#!/usr/bin/env python3
"""The settings root as users and their machines leave it, in a real window.

    settings_root.py PLAYER LIBRARY_SERVER OUT_DIR EXAMPLES_DIR

Xvfb with a window manager (jwm), the library server, and for each row a player started with a
home, runtime folder and temporary folder of its own and a score on its command line. Once the
score shows, View > Enable Browser is toggled by its shortcut Ctrl+B (it writes
"MiniBrowserEnabled"), and Ctrl+Q ends the player. Rows:

- no organisation folder ("~/.config/Velmora Music" missing, as for every new user);
- the organisation folder without a store;
- a store edited by hand: with a "#" line, with a line without "=", with an unclosed "[group";
- the private copy of the settings removed while the player runs, a second before the change;
- the copy's whole private folder removed, and the change at once;
- the store's folder on a full file system (a small tmpfs mounted there; skipped, with a message,
  where mounting is not allowed).

Each row expects the change in the store while the player runs, Ctrl+Q to end the player within
QUIT_WITHIN with status 0, then the change and the window's place in the store, the store's other
keys kept, and nothing on standard error about a lock. Where the disk is full: the store as it
was, the full disk named at most once while the player runs, and one sentence at the end naming
the full disk and the change.

The logs of each row and summary.txt stay in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import glob
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_play as base  # noqa: E402
import window_keys  # noqa: E402

from library_play import Failure, check, log, wait_for  # noqa: E402

TOOLS = ["Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtopng", "jwm"]
SCORE = "ember-road.kvx"
KEY = "MiniBrowserEnabled"
# How long Ctrl+Q may take to end the player (s): well below the 14 s the end waits for another
# writer's lock, which no row has.
QUIT_WITHIN = 10.0
# How soon a change reaches the store (s): the player looks every 0.1 s; a loaded machine delays it.
STORED_WITHIN = 15.0
FULL_DISK = "No space left on device"

PREFERENCES = "[Dialogs]\nPreferences\\JingleActivated=false\nPreferences\\SplashVisibility=false\n"
OTHERS = "[Other]\nkey=kept\n"
# The store's other keys, as the rows that have a store hold them.
KEPT = {"Dialogs/Preferences/JingleActivated": "false",
        "Dialogs/Preferences/SplashVisibility": "false", "Other/key": "kept"}

# (name, store: None none, "" folder only, else its text; how the row damages the settings)
ROWS = [
    ("no organisation folder", None, None),
    ("a folder without a store", "", None),
    ("a store with a # line", "# my settings\n" + PREFERENCES + OTHERS, None),
    ("a store with a line without =", PREFERENCES + "just words\n" + OTHERS, None),
    ("a store with an unclosed [group", PREFERENCES + OTHERS + "[open\n", None),
    ("the copy removed while running", PREFERENCES + OTHERS, "remove copy"),
    ("the copy's folder removed, then a change", PREFERENCES + OTHERS, "remove folder"),
    ("a full disk", PREFERENCES + OTHERS, "full disk"),
]


def organisation(run):
    return os.path.join(run.env["XDG_CONFIG_HOME"], "Velmora Music")


def settings_file(run):
    return os.path.join(organisation(run), "Plenora Player.conf")


def read_store(run):
    """The store's keys as Qt names them ("Group/key"), or None when there is no store."""
    try:
        with open(settings_file(run), "rb") as file:
            text = file.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return None
    keys, group = {}, ""
    for line in text.split("\n"):
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            group = "" if line == "[General]" else line[1:-1] + "/"
        elif "=" in line:
            key, value = line.split("=", 1)
            keys[group + key.strip().replace("\\", "/")] = value.strip()
    return keys


def copies(run):
    """The private copies of the store: in the runtime folder, or in the temporary folder."""
    tail = os.path.join("plenora-settings-*", "Velmora Music", "Plenora Player.conf")
    places = [os.path.join(run.env["XDG_RUNTIME_DIR"], "plenora-player"), run.env["TMPDIR"],
              os.path.join(run.env["TMPDIR"], f"plenora-player-{os.geteuid()}")]
    return sorted(path for place in places for path in glob.glob(os.path.join(place, tail)))


def mount_full_disk(run):
    """Mounts a small tmpfs on the organisation folder. Answers why it could not, or None."""
    folder = organisation(run)
    os.makedirs(folder, exist_ok=True)
    if not shutil.which("mount"):
        return "mount is not installed"
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", folder],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        return result.stdout.decode(errors="replace").strip() or "mount failed"
    run.mounted = folder
    return None


def fill(folder):
    """Writes a file in `folder` until its file system is full."""
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT, 0o600)
    try:
        while os.write(fd, b"x" * 4096) > 0:
            pass
    except OSError:
        pass
    finally:
        os.close(fd)


def unmount(run):
    if getattr(run, "mounted", None):
        subprocess.run(["umount", "-l", run.mounted], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        run.mounted = None


def use_home(run, index, store, examples):
    """A fresh home, runtime folder and temporary folder; the store as the row has it."""
    base.use_fresh_home(run, index)
    run.env["TMPDIR"] = os.path.join(run.tmp, f"tmp-{index}")
    os.makedirs(run.env["TMPDIR"], mode=0o700)
    if store is not None:
        os.makedirs(organisation(run), exist_ok=True)
        if store:
            with open(settings_file(run), "w") as file:
                file.write(store)
    score = os.path.join(run.env["HOME"], SCORE)
    shutil.copyfile(os.path.join(examples, SCORE), score)
    return score


def press(run, window, keys):
    run.run(["xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", keys],
            check=False)


def one_row(run, index, name, store, damage, examples):
    full_disk = damage == "full disk"
    score = use_home(run, index, None if full_disk else store, examples)
    if full_disk:
        why = mount_full_disk(run)
        if why:
            log(f"SKIP {name}: no file system can be mounted here ({why}); mounting a small "
                "tmpfs needs root in a system that allows it")
            run.summary.append(f"SKIP: {name}: no file system could be mounted ({why})")
            return
        with open(settings_file(run), "w") as file:
            file.write(store)
        fill(organisation(run))
    text_before = None
    if store:
        with open(settings_file(run), "rb") as file:
            text_before = file.read()

    run.start_player([run.player, score])
    wait_for("the player's window", run.window, 90, interval=0.5)
    wait_for("the window title to name the score", lambda: SCORE in run.title(), 60)
    wait_for("the score to be drawn and still", lambda: window_keys.still(run), 60, interval=0.5)
    window = wait_for("the player's window", run.window, 30)
    made = copies(run)
    check(len(made) == 1, f"{name}: the settings are on one private copy {made}", run)

    if damage == "remove copy":
        os.remove(made[0])
        time.sleep(1.0)
    elif damage == "remove folder":
        shutil.rmtree(os.path.dirname(os.path.dirname(made[0])))
    press(run, window, "ctrl+b")
    if not full_disk:
        value = None
        try:
            value = wait_for(f"{KEY} in the store", lambda: run.alive("player") and
                             (read_store(run) or {}).get(KEY), STORED_WITHIN, interval=0.1)
        except Failure:
            pass
        check(value == "false", f"{name}: the store holds {KEY}={value} while the player runs",
              run)
    else:
        time.sleep(1.0)

    press(run, window, "ctrl+q")
    asked = time.monotonic()
    process = next(p for n, p in run.processes if n == "player")
    try:
        status = process.wait(timeout=QUIT_WITHIN + 20)
    except subprocess.TimeoutExpired:
        status = None
    ended = time.monotonic() - asked
    run.stop("player")
    run.summary.append(f"{name}: Ctrl+Q ended the player in {ended:.1f} s")
    check(status == 0 and ended < QUIT_WITHIN,
          f"{name}: Ctrl+Q ended the player in {ended:.1f} s with status {status}", run)
    errors = run.player_stderr()
    shutil.copyfile(os.path.join(run.out, "player-stderr.log"),
                    os.path.join(run.out, f"player-stderr-{index}.log"))
    check(not [line for line in errors if "locked" in line],
          f"{name}: nothing named a lock on standard error", run)
    if full_disk:
        named = [line for line in errors if FULL_DISK in line]
        check(len(named) >= 1 and "not saved:" in named[-1] and KEY in named[-1],
              f"{name}: the end names the full disk and the change: {named}", run)
        check(len(named) <= 2, f"{name}: the full disk is named once while running and once "
              f"at the end ({len(named)} lines)", run)
        with open(settings_file(run), "rb") as file:
            check(file.read() == text_before, f"{name}: the store is left as it was", run)
        return
    after = read_store(run)
    check(after is not None and after.get(KEY) == "false",
          f"{name}: after the end the store holds {KEY}="
          f"{(after or {}).get(KEY)}", run)
    place = [key for key in ("MainWindow/Position", "MainWindow/Size") if key in (after or {})]
    check(len(place) == 2, f"{name}: the store holds the window's place {place}", run)
    if store:
        lost = [key for key, value in KEPT.items() if after.get(key) != value]
        check(not lost, f"{name}: the store's other keys are kept (lost: {lost})", run)
    unwritten = [line for line in errors if "could not be written" in line]
    check(not unwritten, f"{name}: nothing reported unwritten {unwritten}", run)


def main_job(run, examples):
    run.set_up_home()
    run.start_x()
    base.start_jwm(run)
    run.start_server()
    failed = []
    for index, (name, store, damage) in enumerate(ROWS, 1):
        log(f"row: {name}")
        try:
            one_row(run, index, name, store, damage, examples)
        except Failure as failure:
            # The other rows still run: each shows its own fault.
            failed.append(f"{name}: {failure}")
            try:
                run.shot(f"failure-{index}")
            except Exception:
                pass
        finally:
            run.stop("player")
            unmount(run)
    if failed:
        raise Failure(f"{len(failed)} of {len(ROWS)} rows failed: " + "; ".join(failed))
    base.passed("every settings root takes the change and the window's place, and keeps its "
                "keys", run)


def main():
    arguments = base.script_arguments(__doc__, 4, TOOLS)
    if isinstance(arguments, int):
        return arguments
    player, server, out, examples = arguments
    return base.run_job(player, server, out, lambda run: main_job(run, examples),
                        ("player", "player-stderr", "library-server", "wm", "xvfb"))


if __name__ == "__main__":
    sys.exit(main())
