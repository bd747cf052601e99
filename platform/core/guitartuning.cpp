/*
 * Holds the open strings as MIDI pitches and converts between a pitch and a string with a fret.
 * Failed conversions give -1. The pitch offset is stored apart and does not enter into these
 * conversions.
 */
#include "kv/guitartuning.h"

namespace kv {

GuitarTuning::GuitarTuning(std::vector<int> pitches, std::string name, bool flat)
    : m_name(std::move(name)), m_flat(flat)
{
    // An invalid list is dropped without an error, while the name and the flat flag are kept.
    if (isValid(pitches))
        m_pitches = std::move(pitches);
}

bool GuitarTuning::isValid(const std::vector<int>& pitches)
{
    if (pitches.empty() || int(pitches.size()) > MaxStrings)
        return false;
    for (int p : pitches) {
        if (p < 0 || p > 127)
            return false;
    }
    return true;
}

bool GuitarTuning::setPitchOffset(int semitones)
{
    if (semitones < -12 || semitones > 12)
        return false;
    m_pitchOffset = semitones;
    return true;
}

int GuitarTuning::tuning(int string) const
{
    return string >= 0 && string < stringCount() ? m_pitches[string] : -1;
}

int GuitarTuning::pitch(int string, int fret) const
{
    const int open = tuning(string);
    return open < 0 || fret < 0 ? -1 : open + fret;
}

// On an open string of 40, pitch 45 gives fret 5; pitch 39 would need a negative fret and gives
// -1.
int GuitarTuning::fret(int string, int pitch, int maxFret) const
{
    const int open = tuning(string);
    if (open < 0)
        return -1;
    const int f = pitch - open;
    return f >= 0 && f <= maxFret ? f : -1;
}

// Tries strings in index order, not for the lowest fret. In standard six-string tuning, pitch 64
// with maxFret 20 skips string 0 (fret 24) and gives string 1, fret 19. On failure the outputs
// stay untouched; either may be null.
bool GuitarTuning::firstStringAndFret(int pitch, int startString, int maxFret, int* string,
                                      int* fretOut) const
{
    for (int s = startString < 0 ? 0 : startString; s < stringCount(); ++s) {
        const int f = fret(s, pitch, maxFret);
        if (f >= 0) {
            if (string)
                *string = s;
            if (fretOut)
                *fretOut = f;
            return true;
        }
    }
    return false;
}

} // namespace kv

namespace kv {

// Four and five strings give bass tunings, six to eight guitar ones, from the lowest string up.
GuitarTuning GuitarTuning::standard(int stringCount)
{
    switch (stringCount) {
    case 4:
        return GuitarTuning({28, 33, 38, 43}, "Standard");
    case 5:
        return GuitarTuning({23, 28, 33, 38, 43}, "Standard");
    case 6:
        return GuitarTuning({40, 45, 50, 55, 59, 64}, "Standard");
    case 7:
        return GuitarTuning({35, 40, 45, 50, 55, 59, 64}, "Standard");
    case 8:
        return GuitarTuning({30, 35, 40, 45, 50, 55, 59, 64}, "Standard");
    default:
        return GuitarTuning();
    }
}

} // namespace kv
