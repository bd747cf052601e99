#!/usr/bin/env python3
"""The end of a play, end to end: the last frames of a sound reach the sink.

    play_end.py PLAYER LIBRARY_SERVER OUT_DIR EXAMPLES_DIR RENDERWAV JINGLE

The same private set-up as open_play.py (Xvfb, a window manager, PulseAudio with a null sink
recorded by parec, the library server), with the start-up jingle on and the loop off; the
recorder runs before the player starts. The player starts without a score and plays its jingle;
then the example "Ember Road" is handed to it by a second instance, and, as a user, Ctrl+Space
plays the score from the start and it plays to its end.
Checked in the recording: the jingle sounds as long as in its file, and the play as long as
renderwav's offline rendering of the same score (a play whose end is cut short is shorter); the
end of the play, recorded and rendered alike, fades over its last 20 ms instead of stopping on a
loud sample, and so does the end of the last lap of renderwav's loop over two bars. Then the score
is played again and Space stops it in the middle: that sound falls to silence over a few
milliseconds instead of stopping on a loud sample.

Screenshots (NN-step.png), the recording, the offline rendering, the logs and summary.txt stay in
OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import os
import shutil
import signal
import subprocess
import sys
import time

# The shared set-up is imported from beside this script; no bytecode is left in the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_loss as loss  # noqa: E402
import count_in  # noqa: E402
import library_play as base  # noqa: E402
import open_play  # noqa: E402

from library_play import Failure, check, log, wait_for  # noqa: E402

# A sound lasts from its first to its last sample above this (full scale 1.0): the jingle's fade
# ends under a thousandth, and the null sink's silence is exact.
AUDIBLE = 0.001
# Sounds in the recording are apart by at least this much silence.
BETWEEN_SOUNDS = 0.5
# How much shorter or longer than its reference a recorded sound may be: the resampling from
# 44100 Hz to the sink's 48000 Hz blurs each end by a few frames.
TOLERANCE = 0.003


def sounds(samples, rate):
    """The sounds of a recording: (start, length) in seconds, apart by BETWEEN_SOUNDS."""
    found = []
    first = last = None
    gap = int(BETWEEN_SOUNDS * rate)
    for i, value in enumerate(samples):
        if abs(value) > AUDIBLE:
            if last is not None and i - last > gap:
                found.append((first, last))
                first = None
            if first is None:
                first = i
            last = i
    if first is not None:
        found.append((first, last))
    return [(a / rate, (b - a + 1) / rate) for a, b in found]


def end_fade(samples, rate, last):
    """How the 20 ms before a sound's last audible sample fall: the peaks of its four 5 ms
    windows, and of its last 2 ms."""
    window = int(0.005 * rate)
    start = last + 1 - 4 * window
    peaks = [max(abs(v) for v in samples[start + k * window:start + (k + 1) * window])
             for k in range(4)]
    return peaks, max(abs(v) for v in samples[last + 1 - int(0.002 * rate):last + 1])


def check_end_fade(samples, rate, last, what, run):
    """The end of a play is released or faded, not cut: over its last 20 ms the level falls
    (each 5 ms no louder than the one before) to a quarter or less of where it stood, unless it
    was already near silence. A cut from a held chord stays level up to its last sample."""
    peaks, final = end_fade(samples, rate, last)
    run.summary.append(f"{what}: last 20 ms peaks " + " ".join(f"{p:.4f}" for p in peaks) +
                       f", last 2 ms {final:.4f}")
    falling = all(b <= a * 1.1 + 0.0005 for a, b in zip(peaks, peaks[1:]))
    check(falling and (final <= 0.25 * peaks[0] or peaks[0] < 0.005),
          f"{what} ends with a fade over its last 20 ms, not a cut", run)


def check_stop_fade(samples, rate, last, what, run):
    """A stop in the middle of the music falls to silence without a step: the last millisecond
    before silence is at most a third as loud as the 20 ms before the fall (a full period of a
    bass note: over a shorter span the peak depends on where the note's wave stands). A cut stays
    loud up to its last sample."""
    ms = int(0.001 * rate)
    before = max(abs(v) for v in samples[last + 1 - 27 * ms:last + 1 - 7 * ms])
    final = max(abs(v) for v in samples[last + 1 - ms:last + 1])
    run.summary.append(f"{what}: peak {before:.4f} before the fall, last 1 ms {final:.4f}")
    check(before >= 0.01, f"{what} was stopped while it sounded", run)
    check(final <= before / 3, f"{what} falls to silence, not cut", run)


def last_audible(samples):
    return max(i for i, v in enumerate(samples) if abs(v) > AUDIBLE)


def one_sound(path, what):
    heard = sounds(*count_in.left_channel(path))
    if len(heard) != 1:
        raise Failure(f"{what} holds {len(heard)} sounds, not one")
    return heard[0][1]


def main_job(run, examples, renderwav, jingle):
    run.set_up_home()
    base.write_settings(run, "[MainWindow]\nPosition=@Point(0 0)\nSize=@Size(1400 800)\n\n"
                        "[TransportBar]\nLoopActivated=false\n")
    score = os.path.join(run.tmp, loss.SCORE)
    shutil.copyfile(os.path.join(examples, loss.SCORE), score)

    reference = os.path.join(run.out, "reference.wav")
    subprocess.run([renderwav, score, reference], check=True, stdout=subprocess.DEVNULL,
                   timeout=120)
    jingle_length = one_sound(jingle, "the jingle's file")
    score_length = one_sound(reference, "renderwav's rendering")
    run.summary.append(f"jingle file: {jingle_length:.4f} s; renderwav: {score_length:.4f} s")
    # A loop's last lap ends in the middle of the score, on notes still sounding.
    looped = os.path.join(run.out, "reference-loop.wav")
    subprocess.run([renderwav, "--bars", "3-4", "--loop", "2", score, looped], check=True,
                   stdout=subprocess.DEVNULL, timeout=120)
    loop_samples, loop_rate = count_in.left_channel(looped)
    check_end_fade(loop_samples, loop_rate, last_audible(loop_samples),
                   "renderwav's loop of bars 3-4", run)

    run.start_x()
    open_play.start_window_manager(run)
    run.start_pulse()
    run.start_server()
    run.start_recording()
    wait_for("the recorder to run for 2.5 s",
             lambda: time.monotonic() - run.recording_started >= 2.5, 10)
    # Started without a score: opening one stops what plays, the jingle too.
    run.start("player", [run.player])
    wait_for("the player's window", run.window, 90, interval=0.5)
    time.sleep(max(0.0, run.recording_started + 2.5 + jingle_length + 2.0 - time.monotonic()))
    opened = run.run([run.player, score], check=False)
    check(opened.returncode == 0, "a second instance handed the score over", run)
    open_play.wait_for_score(run, loss.TITLE)
    run.shot("score-open")
    box = run.geometry(run.window())
    open_play.key(run, "ctrl+space")
    log("pressed Ctrl+Space")
    wait_for("the playing highlight", lambda: base.highlight(run.grab()[1], box), 20)
    run.shot("playing")
    wait_for("the end of the play", lambda: base.highlight(run.grab()[1], box) is None,
             score_length + 30)
    time.sleep(1.5)
    # Played again and stopped by the user while it sounds.
    open_play.key(run, "ctrl+space")
    wait_for("the playing highlight again", lambda: base.highlight(run.grab()[1], box), 20)
    time.sleep(2.0)
    open_play.key(run, "space")
    log("pressed Space")
    wait_for("the stop", lambda: base.highlight(run.grab()[1], box) is None, 10)
    time.sleep(1.5)
    run.stop("parec", signal.SIGINT)

    heard = sounds(*count_in.left_channel(run.recording))
    for at, length in heard:
        run.summary.append(f"sound at {at:.3f} s: {length:.4f} s")
    check(len(heard) == 3,
          f"the recording holds the jingle, the play and the stopped play ({len(heard)} sounds)",
          run)
    for (_, length), expected, what in zip(heard, (jingle_length, score_length),
                                           ("the jingle", "the play")):
        check(abs(length - expected) <= TOLERANCE,
              f"{what} sounds to its end ({length:.4f} s recorded against {expected:.4f} s)", run)
    reference_samples, reference_rate = count_in.left_channel(reference)
    check_end_fade(reference_samples, reference_rate, last_audible(reference_samples),
                   "renderwav's rendering", run)
    recorded, rate = count_in.left_channel(run.recording)
    played_end = round((heard[1][0] + heard[1][1]) * rate) - 1
    check_end_fade(recorded, rate, played_end, "the recorded play", run)
    check_stop_fade(recorded, rate, last_audible(recorded), "the recorded stop", run)


def main():
    arguments = base.script_arguments(__doc__, 6, base.TOOLS + [open_play.WINDOW_MANAGER])
    if isinstance(arguments, int):
        return arguments
    player, server, out, examples, renderwav, jingle = arguments
    return base.run_job(player, server, out,
                        lambda run: main_job(run, examples, renderwav, jingle),
                        ("player", "wm") + base.LOGS[1:])


if __name__ == "__main__":
    sys.exit(main())
