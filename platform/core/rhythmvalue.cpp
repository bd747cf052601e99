/*
 * Works out the exact length, in quarters, of a note value with dots and up to two nested tuplets.
 * The setters refuse bad input and keep the former value, and the length is computed afresh from
 * the fields on each call.
 */
#include "kv/rhythmvalue.h"

namespace kv {

namespace {

// The low byte holds n and the high byte m: 0x0203 gives n = 3, m = 2, so a length of 1/2 becomes
// 1/3. A ratio of 0 means no tuplet.
utils::rational applyTuplet(const utils::rational& length, std::uint16_t ratio)
{
    if (ratio == 0)
        return length;
    const int n = ratio & 0xff;
    const int m = (ratio >> 8) & 0xff;
    return length * utils::rational(m, n);
}

} // namespace

RhythmValue::RhythmValue(int noteValue, int dots)
{
    setNoteValue(noteValue);
    setAugmentationDot(dots);
}

bool RhythmValue::setNoteValue(int noteValue)
{
    if (!isValidNoteValue(noteValue))
        return false;
    m_noteValue = std::uint8_t(noteValue);
    return true;
}

bool RhythmValue::setAugmentationDot(int dots)
{
    if (dots < 0 || dots > MaxDots)
        return false;
    m_dots = std::uint8_t(dots);
    return true;
}

bool RhythmValue::setPrimaryTuplet(int n, int m)
{
    if (!isValidTuplet(n, m))
        return false;
    m_primary = packTuplet(n, m);
    return true;
}

// Refused unless a primary tuplet is already set, so the order of the two calls matters.
bool RhythmValue::setSecondaryTuplet(int n, int m)
{
    if (!isValidTuplet(n, m) || m_primary == 0)
        return false;
    m_secondary = packTuplet(n, m);
    return true;
}

void RhythmValue::clearTuplets()
{
    m_primary = 0;
    m_secondary = 0;
}

utils::rational RhythmValue::getNominalLength() const
{
    // Whole = 4 quarters, each further value halves it.
    const utils::rational base(4, 1 << (m_noteValue - Whole));
    // Dots add half, a quarter, an eighth ... of the base: base * (2 - 1/2^dots).
    return base * utils::rational((2 << m_dots) - 1, 1 << m_dots);
}

utils::rational RhythmValue::getLength() const
{
    return applyTuplet(applyTuplet(getNominalLength(), m_primary), m_secondary);
}

} // namespace kv
