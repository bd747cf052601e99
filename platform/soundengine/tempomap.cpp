#include "soundengine/tempomap.h"

#include <algorithm>
#include <cmath>

namespace wyn {

namespace {

constexpr double kRate = 44100.0;
// Frames per tick at 1 quarter per minute: frames per tick at b bpm is kFrameScale / b.
constexpr double kFrameScale = kRate * 60.0 / kTicksPerQuarter;
// Below this change of bpm per tick a ramp is treated as constant (well under 0.001 bpm a bar).
constexpr double kFlat = 1e-9;

// Frames taken by `ticks` ticks from a point at `bpm` with the given slope.
double framesOver(double bpm, double slope, double ticks)
{
    if (std::fabs(slope) < kFlat)
        return ticks * kFrameScale / bpm;
    return kFrameScale / slope * std::log((bpm + slope * ticks) / bpm);
}

// Ticks covered in `frames` frames from a point at `bpm` with the given slope.
double ticksOver(double bpm, double slope, double frames)
{
    if (std::fabs(slope) < kFlat)
        return frames * bpm / kFrameScale;
    return bpm * (std::exp(slope * frames / kFrameScale) - 1.0) / slope;
}

} // namespace

TempoMap::TempoMap(const std::vector<TempoChange>& changes)
{
    // Sorted by tick; of two changes at one tick the later one holds.
    for (TempoChange c : changes) {
        c.tick = std::max<std::int64_t>(c.tick, 0);
        if (!m_changes.empty() && c.tick <= m_changes.back().tick)
            m_changes.back() = c;
        else
            m_changes.push_back(c);
    }
    if (m_changes.empty() || m_changes.front().tick > 0)
        m_changes.insert(m_changes.begin(), TempoChange{}); // 120 until the first change

    double frame = 0.0;
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const TempoChange& c = m_changes[i];
        const double tick = static_cast<double>(c.tick);
        if (i > 0) {
            const Segment& last = m_segments.back();
            frame = last.frame + framesOver(last.bpm, last.slope, tick - last.tick);
        }
        double slope = 0.0;
        if (c.rampToBpm > 0.0 && i + 1 < m_changes.size())
            slope =
                (c.rampToBpm - c.quarterBpm) / static_cast<double>(m_changes[i + 1].tick - c.tick);
        m_segments.push_back({tick, frame, c.quarterBpm, slope, i});
    }
}

const TempoMap::Segment& TempoMap::segmentAtTick(double tick) const
{
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                               [](double t, const Segment& s) { return t < s.tick; });
    return it == m_segments.begin() ? m_segments.front() : *(it - 1);
}

double TempoMap::frameAt(double tick) const
{
    const Segment& s = segmentAtTick(tick);
    return s.frame + framesOver(s.bpm, s.slope, tick - s.tick);
}

double TempoMap::tickAt(double frame) const
{
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), frame,
                               [](double f, const Segment& s) { return f < s.frame; });
    const Segment& s = it == m_segments.begin() ? m_segments.front() : *(it - 1);
    return s.tick + ticksOver(s.bpm, s.slope, frame - s.frame);
}

double TempoMap::quarterBpmAt(double tick) const
{
    const Segment& s = segmentAtTick(tick);
    return s.bpm + s.slope * std::max(0.0, tick - s.tick);
}

const TempoChange& TempoMap::changeAt(double tick) const
{
    return m_changes[segmentAtTick(tick).change];
}

} // namespace wyn
