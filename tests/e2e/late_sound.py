#!/usr/bin/env python3
"""A sound server that starts after the player, and a JACK server that shuts down, end to end.

    late_sound.py PLAYER LIBRARY_SERVER OUT_DIR EXAMPLES_DIR

The same private set-up as audio_loss.py (Xvfb, a window manager, the library server), but no
sound server when the player starts; the player opens the example "Ember Road" and says on its
standard error, in one line and nothing more, that it found no audio output device. Then, as a
user:

- Space: the view says that no audio output could be opened; PulseAudio (a null sink recorded by
  parec) starts, and Space plays (the sink carries sound);
- PulseAudio stops and a JACK server (the dummy driver) starts in its place: Space plays on JACK
  (the playing bar is lit) and Space stops; Ctrl+Space plays from the start; the JACK server
  shuts down while it plays: the player lives on, playback stops and the view says that no
  audio output could be opened, as for PulseAudio;
- PulseAudio back, Space plays again.

Screenshots (NN-step.png), the recordings, the logs and summary.txt stay in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The shared set-up is imported from beside this script; no bytecode is left in the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_loss as loss  # noqa: E402
import library_play as base  # noqa: E402
import open_play  # noqa: E402

from library_play import check, log, passed, wait_for  # noqa: E402


# JACK servers are known machine-wide by name, so a run of this test beside another (from another
# build tree) must not take the same name: its player would find the other run's server, play on
# it, and go on playing when its own server shuts down. Each run takes one of a few names, held by
# a lock that goes with the process however it ends. The names are few and always the same, as
# JACK frees the entry a dead server left in its machine-wide registry (eight servers at most)
# only for a server of the same name.
JACK_NAMES = [f"plenora-e2e-late-sound-{n}" for n in range(4)]


def take_jack_name(run):
    """One of JACK_NAMES that no other run holds, held until this process ends."""
    deadline = time.monotonic() + 120
    while True:
        for name in JACK_NAMES:
            lock = open(os.path.join(tempfile.gettempdir(), f"{name}.lock"), "w")
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                lock.close()
                continue
            run.jack_lock = lock
            log(f"JACK server name {name}")
            return name
        if time.monotonic() > deadline:
            raise base.Failure("every JACK server name of this test is held by another run")
        time.sleep(1)


def take_jack_turn(run):
    """The machine's turn for JACK tests, held until this process ends.

    libjack names a client's socket after the client and the user alone, whatever its server,
    and RtAudio gives its device probes one name: JACK clients of two tests at once take each
    other's sockets, even on servers of their own. Every JACK test of this user on the machine
    takes turns on this lock (the C++ tests in tests/audio/privatesoundservers.h too)."""
    path = f"/dev/shm/plenora-test-jack-{os.getuid()}.lock"
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        log("waiting for another test's JACK server to end")
        fcntl.flock(fd, fcntl.LOCK_EX)
    run.jack_turn = fd


def start_jack(run):
    # A loaded test machine can hold the player's process callback past JACK's default 500 ms,
    # and the server would then drop the player as a dead client.
    run.start("jackd", ["jackd", "-n", run.env["JACK_DEFAULT_SERVER"], "--no-realtime", "-t",
                        "10000", "-d", "dummy", "-r", "48000", "-p", "256"])

    def ready():
        run.alive("jackd")
        return run.run(["jack_lsp"], check=False).returncode == 0

    wait_for("the JACK server", ready, 30)
    log("JACK server with the dummy driver")


def main_job(run, examples):
    run.set_up_home()
    # A JACK server of this run's own, apart from the user's default one and other runs' ones.
    run.env["JACK_DEFAULT_SERVER"] = take_jack_name(run)
    take_jack_turn(run)
    # No JACK client starts a server of its own (jack_lsp would, while ours is not up yet).
    run.env["JACK_NO_START_SERVER"] = "1"
    base.write_settings(run, "[MainWindow]\nPosition=@Point(0 0)\nSize=@Size(1400 800)\n\n"
                        "[Dialogs]\nPreferences\\JingleActivated=false\n")
    score = os.path.join(run.tmp, loss.SCORE)
    shutil.copyfile(os.path.join(examples, loss.SCORE), score)
    run.start_x()
    open_play.start_window_manager(run)
    run.start_server()
    run.start_player([run.player, score])
    wait_for("the player's window", run.window, 90, interval=0.5)
    open_play.wait_for_score(run, loss.TITLE)
    box = run.geometry(run.window())
    run.shot("score-open")
    # Started without a sound server: the standard error says so, in one line, and nothing else.
    errors = run.player_stderr()
    check(len(errors) == 1 and errors[0].startswith("No audio output device was found"),
          f"a start without a sound server writes one line on the standard error ({errors[:3]})",
          run)

    # No sound server yet.
    before = len(loss.messages(run.grab()[1], box))
    open_play.key(run, "space")
    loss.says_no_output(run, box, before, "no-server")
    # The server starts: the next Space finds it.
    loss.restart_pulse(run, "recording-1.wav")
    loss.plays_again(run, box, "server-started")

    # JACK in place of PulseAudio: the idle player holds no stream to PulseAudio, and the first
    # Space, which PulseAudio's client cannot open, plays on JACK through a fresh client.
    time.sleep(9)  # the earlier message has gone by now
    loss.stop_pulse(run)
    start_jack(run)
    open_play.key(run, "space")
    wait_for("the playing highlight (JACK in place of PulseAudio)",
             lambda: base.highlight(run.grab()[1], box), 20)
    run.shot("pulseaudio-gone-jack-playing")
    open_play.key(run, "space")
    wait_for("the highlight to go (JACK in place of PulseAudio)",
             lambda: base.highlight(run.grab()[1], box) is None, 20)
    time.sleep(3)
    # From the start, and the server shut down as soon as the play is seen: the score lasts about
    # ten seconds, which a loaded machine may spend on a few screenshots.
    open_play.key(run, "ctrl+space")

    def playing():
        taken = run.grab()
        return taken if base.highlight(taken[1], box) else None

    taken = wait_for("the playing highlight (JACK)", playing, 20)
    before = len(loss.messages(taken[1], box))
    run.stop("jackd")
    log("JACK server stopped")
    run.shot("jack-playing", taken)
    loss.says_no_output(run, box, before, "jack-shut-down")

    loss.restart_pulse(run, "recording-2.wav")
    loss.plays_again(run, box, "back-after-jack")
    try:
        box = frozen_jack(run, box, score)
    finally:
        keep_core_logs(run)
    passed("the player found a sound server that started late, outlived a JACK server, and "
           "answered while JACK was frozen", run)


def keep_core_logs(run):
    """Copies the player's core logs (they go with the run's home) into OUT_DIR."""
    for folder, _, files in os.walk(os.path.join(run.tmp, "home")):
        for name in files:
            if name == "core.log":
                shutil.copyfile(os.path.join(folder, name),
                                os.path.join(run.out, f"core-{int(time.time() * 1000)}.log"))


def jackd_process(run):
    return next(process for name, process in run.processes if name == "jackd")


def frozen_jack(run, box, score):
    """JACK frozen (SIGSTOP) while the player plays on it: Space pressed before the loss is found
    stops the play and the window goes on; PulseAudio plays the next Space; Ctrl+Q quits, and a
    player started while JACK is still frozen shows its window within seconds and plays through
    PulseAudio."""
    # Onto JACK: PulseAudio goes while the player is idle, and a play finds JACK (the first API)
    # through a fresh client (the stream JACK shut down above was closed when its loss was
    # reported); the first Space may find the server still starting.
    time.sleep(9)
    loss.stop_pulse(run)
    start_jack(run)
    open_play.key(run, "space")
    time.sleep(9)
    open_play.key(run, "ctrl+space")

    def playing():
        taken = run.grab()
        return taken if base.highlight(taken[1], box) else None

    wait_for("the playing highlight (JACK, to be frozen)", playing, 20)
    # PulseAudio beside JACK, for the play after the freeze.
    loss.restart_pulse(run, "recording-3.wav")
    wait_for("the playing highlight (JACK, before the freeze)", playing, 10)
    jackd = jackd_process(run)
    os.kill(jackd.pid, signal.SIGSTOP)
    log("JACK server frozen")
    # The stop waits for JACK a second at most: the window stops the play and goes on (a stop
    # asked for needs no message), and the next play goes through PulseAudio.
    open_play.key(run, "space")
    log("pressed Space")
    wait_for("the highlight to go while JACK is frozen",
             lambda: base.highlight(run.grab()[1], box) is None, 10)
    run.shot("jack-frozen-stopped")
    run.alive("player")
    loss.plays_again(run, box, "pulseaudio-while-jack-frozen")

    # Quit while JACK is still frozen, then start again.
    open_play.key(run, "ctrl+q")
    player = next(process for name, process in run.processes if name == "player")
    try:
        player.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise base.Failure("Ctrl+Q did not end the player within 15 s while JACK was frozen")
    run.stop("player")
    check(player.returncode == 0,
          f"Ctrl+Q with JACK frozen ends the player with status 0 ({player.returncode})", run)
    log("the player quit while JACK was frozen")
    started = time.monotonic()
    run.start_player([run.player, score])
    wait_for("the player's window while JACK is frozen", run.window, 30, interval=0.2)
    shown = time.monotonic() - started
    run.summary.append(f"window shown {shown:.1f} s after a start with JACK frozen")
    open_play.wait_for_score(run, loss.TITLE)
    box = run.geometry(run.window())
    run.shot("started-jack-frozen")
    check(shown < 15, f"the window shows within 15 s of a start with JACK frozen ({shown:.1f} s)",
          run)
    loss.start_recording(run, "recording-4.wav")
    loss.plays_again(run, box, "started-while-jack-frozen")
    os.kill(jackd.pid, signal.SIGCONT)
    log("JACK server goes on")
    return box


def main():
    if not shutil.which("jackd") or not shutil.which("jack_lsp"):
        print("SKIP: not installed: jackd2 (scripts/install-deps.sh)")
        return base.SKIP
    return open_play.run_with_window_manager(__doc__, main_job)


if __name__ == "__main__":
    sys.exit(main())
