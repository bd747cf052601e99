#include "kv/keysignature.h"

#include "kv/bar.h"
#include "kv/music.h"
#include "kv/noteaccidental.h"

#include <algorithm>

namespace kv {

KeySignature::KeySignature(int accidentals, bool minor)
    : m_accidentals(std::clamp(accidentals, -7, 7)), m_minor(minor)
{
}

namespace {

// Steps in the order the accidentals are written.
constexpr int SharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
constexpr int FlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
// Lines in treble clef; bass sits two lines lower, alto one; tenor writes its sharps apart.
constexpr int TrebleSharpLines[7] = {0, 3, -1, 2, 5, 1, 4};
constexpr int TrebleFlatLines[7] = {4, 1, 5, 2, 6, 3, 7};
constexpr int TenorSharpLines[7] = {6, 2, 5, 1, 4, 0, 3};

} // namespace

int KeySignature::getStaffLineForAccidental(int index, int clef) const
{
    if (index < 0 || index >= std::abs(m_accidentals))
        return 0;
    const bool sharps = m_accidentals > 0;
    const int treble = sharps ? TrebleSharpLines[index] : TrebleFlatLines[index];
    switch (clef) {
    case Bar::Bass:
    case Bar::BassOctaveDown:
    case Bar::BassOctaveUp:
        return treble + 2;
    case Bar::Alto:
        return treble + 1;
    case Bar::Tenor:
        return sharps ? TenorSharpLines[index] : treble - 1;
    case Bar::BaritoneF:
    case Bar::BaritoneC:
    case Bar::French:
    case Bar::MezzoSoprano:
    case Bar::Soprano: {
        // The treble line moved by the clef's offset, folded by octaves onto the staff.
        int line = treble + Music::staffLineFromNoteName({3, Natural, 5}, clef);
        while (line < -1)
            line += 7;
        while (line > 8)
            line -= 7;
        return line;
    }
    default:
        return treble;
    }
}

int KeySignature::getAccidentalForNote(int step) const
{
    const int count = std::abs(m_accidentals);
    const int* order = m_accidentals > 0 ? SharpOrder : FlatOrder;
    for (int i = 0; i < count; ++i) {
        if (order[i] == step)
            return m_accidentals > 0 ? Sharp : Flat;
    }
    return Natural;
}

} // namespace kv
