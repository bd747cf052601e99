#pragma once

#include <compare>
#include <string>

namespace kv {

// Accidental values of a written note.
enum AccidentalValue : int
{
    DoubleFlat = 0,
    Flat = 1,
    Natural = 2,
    Sharp = 3,
    DoubleSharp = 4
};

// The accidental of a written note as a value type: built from an accidental value (0 double
// flat .. 4 double sharp; a value out of range gives a natural), compared by value and ordered
// from double flat to double sharp.
class NoteAccidental
{
public:
    constexpr NoteAccidental() = default;
    constexpr NoteAccidental(int value) // NOLINT(google-explicit-constructor): a plain value
        : m_value(value >= DoubleFlat && value <= DoubleSharp ? value : Natural)
    {
    }

    constexpr int value() const { return m_value; }
    // Semitones the accidental moves a natural note (-2 .. 2).
    constexpr int semitones() const { return m_value - Natural; }

    constexpr bool operator==(const NoteAccidental&) const = default;
    constexpr auto operator<=>(const NoteAccidental&) const = default;

private:
    int m_value = Natural;
};

// The accidental as music symbols ("♭", "♯", "𝄫", "𝄪"); empty for a natural and for values
// out of range.
std::string accidentadalToSymbolicString(int accidental);

} // namespace kv
