#pragma once

#include "kv/tone.h"

#include <string>
#include <vector>

namespace kv {

// Open-string MIDI pitches of a stringed instrument, index 0 = lowest string.
class GuitarTuning
{
public:
    static constexpr int MaxStrings = 12;

    GuitarTuning() = default;
    // Throws nothing: an invalid list (empty, too long, pitch outside 0..127) gives an empty
    // tuning; check isValid(pitches) first where it matters.
    explicit GuitarTuning(std::vector<int> pitches, std::string name = {}, bool flat = false);

    static bool isValid(const std::vector<int>& pitches);

    int stringCount() const { return int(m_pitches.size()); }
    bool isEmpty() const { return m_pitches.empty(); }
    // Open-string pitch, or -1 for an unknown string.
    int tuning(int string) const;
    const std::vector<int>& pitches() const { return m_pitches; }
    const std::string& name() const { return m_name; }
    // Whether note names of this tuning prefer flats.
    bool isFlat() const { return m_flat; }
    // Semitones from this tuning to the one it is a translation of: a standard tuning tuned a
    // semitone down has offset 1. A score that uses the tuning offset writes its notes that
    // much higher, as if played in the untranslated tuning. Refuses values outside -12..12.
    int pitchOffset() const { return m_pitchOffset; }
    bool setPitchOffset(int semitones);

    // Pitch of a fret on a string, or -1 for an unknown string or a negative fret.
    int pitch(int string, int fret) const;
    // Fret that gives pitch on string (0..maxFret), or -1 when impossible.
    int fret(int string, int pitch, int maxFret = 24) const;
    // First string from startString upwards on which pitch can be played.
    bool firstStringAndFret(int pitch, int startString, int maxFret, int* string, int* fret) const;

    // The sounding tone of a fret on a string (pitch -1 for an unknown string).
    Tone tone(int string, int fret) const { return Tone(pitch(string, fret)); }

    // Standard tuning for a string count: 4 and 5 strings as a bass (E1 A1 D2 G2, low B), 6 to
    // 8 as a guitar (E2 A2 D3 G3 B3 E4, low B1, low F#1). Empty for other counts.
    static GuitarTuning standard(int stringCount);

    bool operator==(const GuitarTuning&) const = default;

private:
    std::vector<int> m_pitches;
    std::string m_name;
    bool m_flat = false;
    int m_pitchOffset = 0;
};

} // namespace kv
