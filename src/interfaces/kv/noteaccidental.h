#pragma once

#include <string>

namespace kv {

// Accidental of a written note.
enum NoteAccidental : int
{
    DoubleFlat = 0,
    Flat = 1,
    Natural = 2,
    Sharp = 3,
    DoubleSharp = 4
};

// The accidental as music symbols ("♭", "♯", "𝄫", "𝄪"); empty for a natural and for values
// out of range.
std::string accidentadalToSymbolicString(int accidental);

} // namespace kv
