#pragma once

#include "widgets/unpitchedentry.h"

#include <vector>

namespace kv {
class Instrument;
}

// The columns the instrument view lists for a percussion track, read from its instrument.
struct UnpitchedList
{
    int staffLineCount = 1;
    std::vector<UnpitchedEntry> entries;

    // A drum kit gives one entry per element: the element's General-MIDI key as its id (the key
    // a playing note reports), its name and staff line, and its quarter-note head. A single
    // unpitched instrument gives one entry, element 0 on the top line, named after the
    // instrument. The score's instruments have one sound per element: variation 0, numbered 1.
    // Pitched and stringed instruments give no entry. The staff keeps at least one line.
    static UnpitchedList of(const kv::Instrument& instrument);
};
