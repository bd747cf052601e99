#pragma once

#include "kv/noteaccidental.h"

namespace kv {

// A spelled pitch: letter step (0 C .. 6 B), accidental and octave (MIDI 60 is C4).
struct NoteName
{
    int step = 0;
    int accidental = Natural;
    int octave = 4;
    bool operator==(const NoteName&) const = default;
};

} // namespace kv
