/*
 * Turns an accidental into a UTF-8 symbol; a natural or an unknown value gives an empty string.
 */
#include "kv/noteaccidental.h"

namespace kv {

std::string accidentadalToSymbolicString(int accidental)
{
    switch (accidental) {
    case DoubleFlat:
        return "\xF0\x9D\x84\xAB";
    case Flat:
        return "\xE2\x99\xAD";
    case Sharp:
        return "\xE2\x99\xAF";
    case DoubleSharp:
        return "\xF0\x9D\x84\xAA";
    default:
        return {};
    }
}

} // namespace kv
