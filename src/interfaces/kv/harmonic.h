#pragma once

namespace kv {

// Harmonics of a string: the fret over which a harmonic is touched gives the overtone (2 =
// octave at the 12th fret, 3 at the 7th and 19th, 4 at the 5th and 24th ...), the overtone gives
// the pitch above the fretted note.
class Harmonic
{
public:
    // The lowest overtone with a node within a fifth of a fret of fret, 0 when none has.
    static int overTone(float fret);
    // Semitones between an overtone and the fundamental (2 → 12, 3 → 19, 4 → 24, 5 → 28 ...);
    // 0 for overtones below 2.
    static int pitchOffset(int overTone);
    // A stored harmonic fret as shown: rounded to a tenth.
    static double fretToFloat(float fret);
};

} // namespace kv
