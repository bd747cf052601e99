#pragma once

namespace kv {

// Key of a master bar: -7 (seven flats) .. +7 (seven sharps), major or minor.
class KeySignature
{
public:
    KeySignature() = default;
    // Out-of-range counts are clamped to -7..7.
    explicit KeySignature(int accidentals, bool minor = false);

    int getNbAccidentals() const { return m_accidentals; }
    bool isMinor() const { return m_minor; }
    bool isFlat() const { return m_accidentals < 0; }

    // Staff line (half spaces down from the top line, see Music) of accidental i (0-based, in
    // the order sharps or flats are written) for a clef; 0 for an index outside the key.
    int getStaffLineForAccidental(int index, int clef) const;
    // The accidental the key gives a letter step (0 C .. 6 B): Sharp, Flat or Natural.
    int getAccidentalForNote(int step) const;

    bool operator==(const KeySignature&) const = default;

private:
    int m_accidentals = 0;
    bool m_minor = false;
};

} // namespace kv
