#!/usr/bin/env python3
"""The count-in's first click, end to end in a real window.

    count_in.py PLAYER LIBRARY_SERVER OUT_DIR EXAMPLES_DIR RENDERWAV

The same private set-up as open_play.py (Xvfb, a window manager, PulseAudio with a null sink
recorded by parec, the library server), with the count-in switched on; the player opens the
example "Ember Road". Then, as a user, three times: Ctrl+Space plays from the start, Space stops.
Checked in the recording, for every play: its first sound, the count-in's first click, is whole.
Its peak matches the one renderwav renders offline for the same score, and the time from it to
the second click is the offline one (a start cut short begins later, nearer the second click).

Screenshots (NN-step.png), the recording, the offline rendering, the logs and summary.txt stay in
OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import array
import os
import shutil
import signal
import subprocess
import sys
import time
import wave

# The shared set-up is imported from beside this script; no bytecode is left in the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_loss as loss  # noqa: E402
import library_play as base  # noqa: E402
import open_play  # noqa: E402

from library_play import Failure, check, log, wait_for  # noqa: E402

PLAYS = 3
# A sound starts where the left channel first rises above this (full scale 1.0) after a pause.
ONSET = 0.02
# A click lasts 40 ms; clicks of the count-in are a beat (over 0.2 s) apart.
CLICK = 0.04
BETWEEN_CLICKS = 0.2
# A play starts after at least this much silence (the count-in's clicks leave about 0.5 s).
BETWEEN_PLAYS = 0.8


def left_channel(path):
    """The left channel of a 16-bit WAV file (full scale 1.0), and its rate."""
    try:
        with wave.open(path, "rb") as file:
            channels, rate = file.getnchannels(), file.getframerate()
            if file.getsampwidth() != 2:
                raise Failure(f"{path} is not a 16-bit WAV file")
            samples = array.array("h", file.readframes(file.getnframes()))
    except (OSError, wave.Error) as error:
        raise Failure(f"cannot read {path}: {error}")
    return [s / 32768.0 for s in samples[0::channels]], rate


def plays(samples, rate):
    """For each play in the recording, its first two sounds: (start, peak of the first sound,
    seconds from the first to the second)."""
    onsets = []  # (index, quiet seconds before it)
    last_loud = None
    for i, value in enumerate(samples):
        if abs(value) > ONSET:
            quiet = float("inf") if last_loud is None else (i - last_loud) / rate
            if quiet > BETWEEN_CLICKS:
                onsets.append((i, quiet))
            last_loud = i
    found = []
    for k, (i, quiet) in enumerate(onsets):
        if quiet > BETWEEN_PLAYS and k + 1 < len(onsets):
            peak = max(abs(v) for v in samples[i:i + int(CLICK * rate)])
            found.append((i / rate, peak, (onsets[k + 1][0] - i) / rate))
    return found


def main_job(run, examples, renderwav):
    run.set_up_home()
    base.write_settings(run, "[MainWindow]\nPosition=@Point(0 0)\nSize=@Size(1400 800)\n\n"
                        "[Dialogs]\nPreferences\\JingleActivated=false\n\n"
                        "[TransportBar]\nCountDownEnabled=true\nLoopActivated=false\n")
    score = os.path.join(run.tmp, loss.SCORE)
    shutil.copyfile(os.path.join(examples, loss.SCORE), score)

    # The count-in rendered offline, with the same metronome volume (the default).
    reference = os.path.join(run.out, "reference.wav")
    subprocess.run([renderwav, "--count-in", score, reference], check=True,
                   stdout=subprocess.DEVNULL, timeout=120)
    offline = plays(*left_channel(reference))
    if not offline:
        raise Failure("renderwav rendered no count-in")
    _, reference_peak, reference_beat = offline[0]
    run.summary.append(f"renderwav: first click peak {reference_peak:.3f}, second click "
                       f"{reference_beat * 1000:.1f} ms later")

    run.start_x()
    open_play.start_window_manager(run)
    run.start_pulse()
    run.start_server()
    run.start_recording()
    run.start("player", [run.player, score])
    wait_for("the player's window", run.window, 90, interval=0.5)
    open_play.wait_for_score(run, loss.TITLE)
    run.shot("score-open")
    wait_for("the recorder to run for 2.5 s",
             lambda: time.monotonic() - run.recording_started >= 2.5, 10)
    for play in range(PLAYS):
        time.sleep(1.0)
        open_play.key(run, "ctrl+space")
        log(f"pressed Ctrl+Space (play {play + 1})")
        time.sleep(3.0)
        if play == 0:
            run.shot("playing")
        open_play.key(run, "space")
        time.sleep(1.0)
    run.stop("parec", signal.SIGINT)

    heard = plays(*left_channel(run.recording))
    for at, peak, beat in heard:
        run.summary.append(f"play at {at:.2f} s: first click peak {peak:.3f}, second click "
                           f"{beat * 1000:.1f} ms later")
    check(len(heard) == PLAYS, f"the recording holds {PLAYS} plays ({len(heard)} found)", run)
    for number, (at, peak, beat) in enumerate(heard, 1):
        check(peak >= 0.95 * reference_peak and abs(beat - reference_beat) <= 0.0015,
              f"play {number}: the count-in's first click is whole (peak {peak:.3f} against "
              f"{reference_peak:.3f}, {beat * 1000:.1f} ms to the second click against "
              f"{reference_beat * 1000:.1f})", run)


def main():
    arguments = base.script_arguments(__doc__, 5, base.TOOLS + [open_play.WINDOW_MANAGER])
    if isinstance(arguments, int):
        return arguments
    player, server, out, examples, renderwav = arguments
    return base.run_job(player, server, out, lambda run: main_job(run, examples, renderwav),
                        ("player", "wm") + base.LOGS[1:])


if __name__ == "__main__":
    sys.exit(main())
