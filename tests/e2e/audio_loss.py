#!/usr/bin/env python3
"""The sound server going away, and a loop over a repeat, end to end in a real window.

    audio_loss.py PLAYER LIBRARY_SERVER OUT_DIR EXAMPLES_DIR

The same private set-up as open_play.py (Xvfb, a window manager, PulseAudio with a null sink
recorded by parec, the library server); the player opens the example "Ember Road", whose bar 2
is a first ending that goes back to bar 1. Then, as a user:

- plays it from the start (again, until every bar was seen) to learn where its bars are on the
  screen (the playing bar's highlight), then selects bars 2 to 4 (a click, a shift-click) and
  plays: the loop plays bars 2, 3 and 4 in this order, again and again, never bar 1;
- stops PulseAudio while the loop plays: the player lives on, playback stops and the view says
  that no audio output could be opened; PulseAudio back, Space plays (the sink carries sound);
- stops PulseAudio while nothing plays: Space says the same and the player lives on; PulseAudio
  back, Space plays again;
- freezes PulseAudio (SIGSTOP) while the loop plays: Space stops the play and the window goes
  on; once PulseAudio goes on (SIGCONT), Space plays again.

Screenshots (NN-step.png), the recordings, the logs and summary.txt stay in OUT_DIR.
Exit status: 0 passed, 1 failed, 77 skipped (a needed program is not installed).
"""

import array
import os
import shutil
import signal
import sys
import time
import wave

# The shared set-up is imported from beside this script; no bytecode is left in the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_play as base  # noqa: E402
import open_play  # noqa: E402

from library_play import check, log, passed, wait_for  # noqa: E402

SCORE = "ember-road.musicxml"
TITLE = "ember-road"  # the window is named after the file
BARS = 4
# A play sounds from the first to the last sample above this (full scale 1.0).
SOUNDING = 0.01
# The view's timed messages are painted on this colour (renderer overlays).
MESSAGE = (119, 183, 255)


def messages(image, box):
    """The message boxes (wide boxes of the message colour) inside box."""
    return [b for b in image.boxes(MESSAGE, min_run=200) if base.inside(b, box)]


def playing_bar(run, box, bars):
    """The index of the bar that the playing highlight overlaps most, or None."""
    lit = base.highlight(run.grab()[1], box)
    if not lit:
        return None
    overlaps = [min(bar[2], lit[2]) - max(bar[0], lit[0]) if bar[1] == lit[1] else 0
                for bar in bars]
    best = max(range(len(bars)), key=lambda i: overlaps[i])
    return best if overlaps[best] > 0 else None


def bar_places(lit_boxes):
    """The bars' places, in reading order, from the highlights seen: boxes of one row that
    overlap are one bar. The playing position's line splits a highlight, and a screenshot may
    catch a bar half drawn: a bar seen whole joins its pieces."""
    places = []
    for lit in sorted(lit_boxes, key=lambda b: b[2] - b[0], reverse=True):
        same = [i for i, p in enumerate(places) if p[1] == lit[1] and
                min(p[2], lit[2]) > max(p[0], lit[0])]
        if same:
            p = places[same[0]]
            places[same[0]] = (min(p[0], lit[0]), p[1], max(p[2], lit[2]), max(p[3], lit[3]))
        else:
            places.append(lit)
    return sorted(places, key=lambda p: (p[1], p[0]))


def heard_bars(run, box, bars, seconds):
    """The bars played during `seconds`, each stay on a bar counted once."""
    heard = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        bar = playing_bar(run, box, bars)
        if bar is not None and (not heard or heard[-1] != bar):
            heard.append(bar)
        time.sleep(0.2)
    return heard


def start_recording(run, name):
    run.recording = os.path.join(run.out, name)
    run.start("parec", ["parec", "--latency-msec=20", "-d", "test_sink.monitor", "--rate=48000",
                        "--channels=2", "--format=s16le", "--file-format=wav", run.recording])
    run.recording_started = time.monotonic()


def stop_pulse(run):
    run.stop("parec", signal.SIGINT)
    run.stop("pulseaudio")
    log("PulseAudio stopped")


def restart_pulse(run, name):
    run.start_pulse()
    start_recording(run, name)


def sounding_span(path):
    """(start, length) in seconds of the recording's left channel from its first to its last
    sample above SOUNDING, or None when it has none."""
    with wave.open(path, "rb") as file:
        channels, rate = file.getnchannels(), file.getframerate()
        left = array.array("h", file.readframes(file.getnframes()))[0::channels]
    loud = [i for i, value in enumerate(left) if abs(value) > SOUNDING * 32768]
    return (loud[0] / rate, (loud[-1] - loud[0] + 1) / rate) if loud else None


def plays_again(run, box, step):
    """Space plays once the server is back: the highlight comes and the sink carries sound."""
    wait_for("the recorder to run for 2.5 s",
             lambda: time.monotonic() - run.recording_started >= 2.5, 10)
    open_play.key(run, "space")
    wait_for(f"the playing highlight ({step})", lambda: base.highlight(run.grab()[1], box), 20)
    time.sleep(2.0)
    run.shot(f"{step}-playing")
    open_play.key(run, "space")
    wait_for(f"the highlight to go ({step})",
             lambda: base.highlight(run.grab()[1], box) is None, 20)
    run.stop("parec", signal.SIGINT)
    # The recording began when the server came back, so what sounds in it is this play. It is
    # found in the recording itself rather than placed by the clock: on a loaded machine the
    # recorder lags, and loses the end it has not read when it stops.
    span = sounding_span(run.recording)
    loud = run.rms(*span) if span else 0.0
    length = span[1] if span else 0.0
    run.summary.append(f"{step}: RMS {loud:.4f} while playing, for {length:.2f} s")
    check(loud > base.SOUND_RMS and length >= 1.0, f"Space plays again once PulseAudio is back "
          f"({step}, RMS {loud:.4f} for {length:.2f} s)", run)


def says_no_output(run, box, before, step):
    """A new message box appears within a few seconds and the player lives on."""

    def shown_alive():
        # A player that died is reported as such, not as a message that never came.
        run.alive("player")
        return len(messages(run.grab()[1], box)) > before

    shown = wait_for(f"the no-output message ({step})", shown_alive, 10, interval=0.3)
    run.shot(f"{step}-message")
    time.sleep(3)
    run.alive("player")
    check(base.highlight(run.grab()[1], box) is None,
          f"the player lives on, stopped, and says why ({step})", run)
    return shown


def main_job(run, examples):
    run.set_up_home()
    # Not a first start: the window has its place, and the loop is on (the default).
    base.write_settings(run, "[MainWindow]\nPosition=@Point(0 0)\nSize=@Size(1400 800)\n\n"
                        "[Dialogs]\nPreferences\\JingleActivated=false\n")
    score = os.path.join(run.tmp, SCORE)
    shutil.copyfile(os.path.join(examples, SCORE), score)
    run.start_x()
    open_play.start_window_manager(run)
    run.start_pulse()
    run.start_server()
    start_recording(run, "recording-1.wav")
    run.start("player", [run.player, score])
    wait_for("the player's window", run.window, 90, interval=0.5)
    open_play.wait_for_score(run, TITLE)
    box = run.geometry(run.window())
    run.shot("score-open")

    # Where the bars are: the highlight of each bar as the score plays from its start
    # (1, 2, 1, 3, 4), played again until every bar was seen, since on a busy machine a
    # screenshot may take longer than a bar lasts.
    open_play.key(run, "space")
    lit_boxes = []
    places = []
    over_since = None
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        lit = base.highlight(run.grab()[1], box)
        if lit:
            lit_boxes.append(lit)
            over_since = None
        elif lit_boxes:
            # A play is over once no bar has been lit for 2 s: enough, or play again.
            over_since = over_since or time.monotonic()
            if time.monotonic() - over_since > 2:
                places = bar_places(lit_boxes)
                if len(places) == BARS:
                    break
                log(f"{len(places)} bars seen so far: playing again")
                open_play.key(run, "space")
                over_since = None
        time.sleep(0.2)
    if base.highlight(run.grab()[1], box):
        open_play.key(run, "space")
    log(f"the bars' places: {places}")
    check(len(places) == BARS, f"the {BARS} bars were seen playing ({places})", run)
    wait_for("the highlight to go", lambda: base.highlight(run.grab()[1], box) is None, 20)

    # Bars 2 to 4 selected, the loop plays them only, in order.
    # Clicks near the bars' starts: on their first beats, so that whole bars are selected.
    def first_beat(place):
        return str(place[0] + (place[2] - place[0]) // 6), str((place[1] + place[3]) // 2)

    run.run(["xdotool", "mousemove", "--sync", *first_beat(places[1]), "click", "1"])
    time.sleep(0.3)
    run.run(["xdotool", "mousemove", "--sync", *first_beat(places[3]), "keydown", "shift",
             "click", "1", "keyup", "shift"])
    time.sleep(0.5)
    run.shot("selected")
    open_play.key(run, "space")
    heard = heard_bars(run, box, places, 16)
    run.shot("looping")
    named = [bar + 1 for bar in heard]
    run.summary.append(f"the loop over bars 2-4 played bars {named}")
    expected = [2, 3, 4, 2, 3, 4, 2, 3, 4][:len(named)]
    check(len(named) >= 5 and named == expected,
          f"the loop plays bars 2, 3, 4 in order and nothing else ({named})", run)

    # The server goes away while the loop plays.
    before = len(messages(run.grab()[1], box))
    stop_pulse(run)
    says_no_output(run, box, before, "lost-while-playing")
    restart_pulse(run, "recording-2.wav")
    plays_again(run, box, "back-after-playing")

    # The server goes away while nothing plays; the next Space finds it gone.
    time.sleep(9)  # the earlier message has gone by now
    before = len(messages(run.grab()[1], box))
    stop_pulse(run)
    time.sleep(1.0)
    run.alive("player")
    open_play.key(run, "space")
    says_no_output(run, box, before, "lost-while-idle")
    restart_pulse(run, "recording-3.wav")
    plays_again(run, box, "back-after-idle")

    # The server freezes (SIGSTOP) while the loop plays: Space stops the play within a second or
    # so and the window goes on; once the server goes on (SIGCONT), Space plays again.
    open_play.key(run, "space")
    wait_for("the playing highlight (to be frozen)",
             lambda: base.highlight(run.grab()[1], box), 20)
    pulse = next(process for name, process in run.processes if name == "pulseaudio")
    os.kill(pulse.pid, signal.SIGSTOP)
    log("PulseAudio frozen")
    time.sleep(0.5)
    open_play.key(run, "space")
    wait_for("the highlight to go while PulseAudio is frozen",
             lambda: base.highlight(run.grab()[1], box) is None, 10)
    run.shot("pulseaudio-frozen-stopped")
    run.alive("player")
    os.kill(pulse.pid, signal.SIGCONT)
    log("PulseAudio goes on")
    run.stop("parec", signal.SIGINT)
    start_recording(run, "recording-4.wav")
    plays_again(run, box, "back-after-freeze")
    passed("the player outlived its sound server twice and a frozen one once, and played again "
           "each time", run)


def main():
    return open_play.run_with_window_manager(__doc__, main_job)


if __name__ == "__main__":
    sys.exit(main())
