#pragma once

#include "wyn/timeline.h"

#include <cstdint>
#include <vector>

namespace wyn {

// Converts ticks along the played order to frames at 44.1 kHz and back, following the
// timeline's tempo changes: constant between changes, or a linear ramp (in ticks) where a change
// asks for one.
class TempoMap
{
public:
    explicit TempoMap(const std::vector<TempoChange>& changes = {});

    double frameAt(double tick) const;
    double tickAt(double frame) const;
    // The sounding tempo at a tick, in quarter notes per minute.
    double quarterBpmAt(double tick) const;
    // The change in effect at a tick (a default one at 120 when the timeline has none).
    const TempoChange& changeAt(double tick) const;

private:
    struct Segment
    {
        double tick;
        double frame;
        double bpm;   // at the segment's start
        double slope; // bpm per tick; 0 for a constant tempo
        std::size_t change;
    };
    const Segment& segmentAtTick(double tick) const;

    std::vector<TempoChange> m_changes; // never empty
    std::vector<Segment> m_segments;    // never empty, first at tick 0
};

} // namespace wyn
