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

    bool operator==(const KeySignature&) const = default;

private:
    int m_accidentals = 0;
    bool m_minor = false;
};

} // namespace kv
