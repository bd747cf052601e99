/*
 * Stores a time signature and refuses invalid values.
 */
#include "kv/timesignature.h"

namespace kv {

// Invalid numbers leave the member defaults in place. A symbol is kept only where it fits: Common
// with 4/4, Cut with 2/2.
TimeSignature::TimeSignature(int numerator, int denominator, Symbol symbol)
{
    if (!isValid(numerator, denominator))
        return;
    m_numerator = numerator;
    m_denominator = denominator;
    if ((symbol == Symbol::Common && numerator == 4 && denominator == 4) ||
        (symbol == Symbol::Cut && numerator == 2 && denominator == 2))
        m_symbol = symbol;
}

bool TimeSignature::isValid(int numerator, int denominator)
{
    if (numerator < 1 || numerator > 64 || denominator < 1 || denominator > 64)
        return false;
    // True for powers of two only: 8 & 7 is 0, but 6 & 5 is 4.
    return (denominator & (denominator - 1)) == 0;
}

} // namespace kv
