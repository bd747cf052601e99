#include "soundengine/tempomap.h"

#include <algorithm>

namespace wyn {

namespace {
constexpr double kRate = 44100.0;
double framesPerTick(double bpm)
{
    return kRate * 60.0 / (bpm * kTicksPerQuarter);
}
} // namespace

TempoMap::TempoMap(const std::vector<TempoChange>& changes)
{
    double bpm = 120.0;
    if (!changes.empty() && changes.front().tick <= 0)
        bpm = changes.front().quarterBpm;
    m_segments.push_back({0.0, 0.0, framesPerTick(bpm), bpm});
    for (const TempoChange& c : changes) {
        if (c.tick <= 0)
            continue;
        const Segment& last = m_segments.back();
        const double tick = static_cast<double>(c.tick);
        const double frame = last.frame + (tick - last.tick) * last.framesPerTick;
        if (tick == last.tick)
            m_segments.back() = {tick, last.frame, framesPerTick(c.quarterBpm), c.quarterBpm};
        else
            m_segments.push_back({tick, frame, framesPerTick(c.quarterBpm), c.quarterBpm});
    }
}

double TempoMap::frameAt(double tick) const
{
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                               [](double t, const Segment& s) { return t < s.tick; });
    const Segment& s = it == m_segments.begin() ? m_segments.front() : *(it - 1);
    return s.frame + (tick - s.tick) * s.framesPerTick;
}

double TempoMap::tickAt(double frame) const
{
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), frame,
                               [](double f, const Segment& s) { return f < s.frame; });
    const Segment& s = it == m_segments.begin() ? m_segments.front() : *(it - 1);
    return s.tick + (frame - s.frame) / s.framesPerTick;
}

double TempoMap::quarterBpmAt(double tick) const
{
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                               [](double t, const Segment& s) { return t < s.tick; });
    return (it == m_segments.begin() ? m_segments.front() : *(it - 1)).bpm;
}

} // namespace wyn
