#pragma once

#include "events/rational.h"

namespace kv {

// Metre of a master bar. Numerators 1..64, denominators 1, 2, 4 ... 64. A default time
// signature is 4/4. The common and cut symbols are drawing choices for 4/4 and 2/2.
class TimeSignature
{
public:
    enum class Symbol
    {
        None,
        Common,
        Cut
    };

    TimeSignature() = default;
    // Invalid arguments give 4/4; check with isValid(n, d) first where it matters.
    TimeSignature(int numerator, int denominator, Symbol symbol = Symbol::None);

    static bool isValid(int numerator, int denominator);

    int numerator() const { return m_numerator; }
    int denominator() const { return m_denominator; }
    Symbol symbol() const { return m_symbol; }
    bool isCommon() const { return m_symbol == Symbol::Common; }
    bool isCut() const { return m_symbol == Symbol::Cut; }
    // Length of a full bar in quarter notes (6/8 is 3).
    utils::rational duration() const { return utils::rational(m_numerator * 4, m_denominator); }

    bool operator==(const TimeSignature&) const = default;

private:
    int m_numerator = 4;
    int m_denominator = 4;
    Symbol m_symbol = Symbol::None;
};

} // namespace kv
