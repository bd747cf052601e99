#pragma once

#include <cstdint>

namespace wyn {

// One thing that happens during playback. Kinds are ordered so that, at the same time, a
// program comes first, then note ends, controllers and pitch bends, then note starts.
enum class PerformanceKind : std::uint8_t
{
    Program = 0,
    NoteOff = 1,
    NoteEnd = 2, // tells the note filters; no synth message
    Control = 3,
    PitchBend = 4,
    NoteOn = 5,
    NoteStart = 6, // tells the note filters; no synth message
};

struct PerformanceEvent
{
    double tick = 0.0;      // filled by the performer
    std::int64_t frame = 0; // filled by the conductor from the tempo map
    PerformanceKind kind = PerformanceKind::NoteOn;
    std::uint8_t slot = 0;    // channel slot within the musician
    std::uint8_t key = 0;     // key, controller number or program
    std::uint8_t value = 0;   // velocity or controller value
    std::int16_t bend = 8192; // 14-bit pitch bend
    std::uint16_t musician = 0;
    std::int32_t note = -1; // index of the timeline note, for the filters
};

} // namespace wyn
