#pragma once

#include "wyn/timeline.h"

#include <cstdint>
#include <vector>

namespace wyn {

// Converts ticks along the played order to frames at 44.1 kHz and back, following the
// timeline's tempo changes (piecewise constant tempo).
class TempoMap
{
public:
    explicit TempoMap(const std::vector<TempoChange>& changes = {});

    double frameAt(double tick) const;
    double tickAt(double frame) const;
    double quarterBpmAt(double tick) const;

private:
    struct Segment
    {
        double tick;
        double frame;
        double framesPerTick;
        double bpm;
    };
    std::vector<Segment> m_segments; // never empty, first at tick 0
};

} // namespace wyn
