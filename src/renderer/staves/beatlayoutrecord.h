#pragma once

#include "events/rational.h"

#include <array>
#include <vector>

namespace kv {
class Beat;
}

// One beat of one voice of a bar as the staff renderers lay it out: its displayed note value,
// offset and length, and the flags that decide beams, tuplet brackets and grace groups.
//
// A beam group runs from a record with beamStart to the next with beamEnd, all beamed, and has
// at least two records; a record that is not beamed is drawn with its own flags.
struct BeatLayoutRecord
{
    kv::Beat* beat = nullptr; // not owned
    // The beat's written note value: 0 long, 1 breve, 2 whole, 3 half ... 10 256th, 11 512th,
    // 12 1024th (KVBeatGrouping::shownRhythm); the grace size for grace groups.
    int noteValue = 0;
    utils::rational offset;  // drawing offset in the bar, in quarter notes
    utils::rational length;  // sounding length, tuplet included
    bool forceBreak = false; // the beam ends after this beat
    bool forceBeam = false;  // the beam goes on to the next beat across a beat-group boundary
    bool isRest = false;
    bool beamed = false;
    bool beamStart = false;
    bool beamEnd = false;
    bool inGraceGroup = false; // one of two or more grace beats in a row
    bool graceStart = false;
    bool graceEnd = false;
    bool hasTuplet = false;
    int tupletEnters = 0; // n of the ratio n:m, when hasTuplet
    int tupletTimes = 0;  // m of the ratio, when hasTuplet
    bool tupletStart = false;
    bool tupletEnd = false;
    // A tuplet nested in the one above (ratio innerEnters:innerTimes), bracketed on its own
    // from innerStart to innerEnd; tupletEnters:tupletTimes is then the enclosing tuplet's.
    bool hasInnerTuplet = false;
    int innerEnters = 0;
    int innerTimes = 0;
    bool innerStart = false;
    bool innerEnd = false;
};

using BeatLayoutRecords = std::vector<BeatLayoutRecord>;
// One record vector per voice of a bar.
using BeatLayoutVoices = std::array<BeatLayoutRecords, 4>;
