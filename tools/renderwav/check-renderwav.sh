#!/bin/bash
# Renders the example scores with the playing options and checks the lengths renderwav reports,
# and that bad arguments fail with a message and write nothing.
#   check-renderwav.sh RENDERWAV EXAMPLES_DIR
set -u
renderwav=$1
examples=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

bar=94500 # one 4/4 bar of "Ember Road" at 112 quarter notes a minute
frames() { "$renderwav" "$@" | sed -n 's/^\([0-9]*\) frames.*/\1/p'; }
check() {
    local low=$1 high=$2
    shift 2
    local got
    got=$(frames "$@" "$examples/ember-road.kvx" "$out/ember.wav")
    [ -n "$got" ] && [ "$got" -ge "$low" ] && [ "$got" -le "$high" ] ||
        fail "$* gave '${got}' frames, expected $low..$high"
    [ "$(head -c 4 "$out/ember.wav")" = RIFF ] || fail "$* wrote no WAV file"
}
# A play that ends by itself ends with the release of what still sounds: two seconds at most.
tail=88200
check $((5 * bar + 1)) $((5 * bar + tail))
check $((6 * bar + 1)) $((6 * bar + tail)) --count-in --metronome
check $((10 * bar + 1)) $((10 * bar + tail)) --tempo 0.5
check $((2 * bar + 1)) $((2 * bar + tail)) --bars 3-4 --transpose -5
# Bar 2 repeats (played 1 2 1 3 4). Two laps of bars 3-4 with the count-in before each; the
# last lap ends with the release, as a play does.
check $((6 * bar + 1)) $((6 * bar + tail)) --bars 3-4 --loop 2 --count-in --repeat-count-in
# Three laps of one bar, at half speed, then full speed twice: 2 + 1 + 1 bars.
check $((4 * bar + 1)) $((4 * bar + tail)) --bars 4-4 --loop 3 --trainer 0.5,1,0.5,1

# Another format, read by the MusicXML importer.
study=$(frames --transpose 12 "$examples/study-in-a-minor.musicxml" "$out/study.wav")
[ "$study" -gt 0 ] 2>/dev/null || fail "the MusicXML example did not render"

for bad in "--bars 9-9" "--transpose 20" "--tempo 0" "--loop 2" "--trainer 1,2"; do
    # shellcheck disable=SC2086
    if "$renderwav" $bad "$examples/ember-road.kvx" "$out/bad.wav" 2>"$out/err"; then
        fail "$bad was accepted"
    fi
    [ -s "$out/err" ] || fail "$bad failed without a message"
    [ ! -e "$out/bad.wav" ] || fail "$bad wrote a file"
done
if "$renderwav" "$out/missing.kvx" "$out/bad.wav" 2>"$out/err"; then
    fail "a missing score was accepted"
fi
grep -q "missing.kvx" "$out/err" || fail "the message does not name the missing score"
echo "renderwav: all checks passed"
