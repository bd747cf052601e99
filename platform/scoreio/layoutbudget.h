#pragma once

#include <string>

namespace kv {

class Track;

// Laying a score out and drawing it costs time and memory in proportion to its beats and bars.
// Both readers charge what they build to one budget and refuse a score that passes it, so that
// any score that opens is shown within a few seconds: every beat of a voice (rests and grace
// beats too) weighs one, every bar of a staff three, and a stringed track twice, for its
// tablature is laid out beside its notation.
class LayoutBudget
{
public:
    static constexpr long long MaxWeight = 140000;

    // source names the file in the message, e.g. "The MusicXML file".
    explicit LayoutBudget(std::string source) : m_source(std::move(source)) {}

    // The bars of every staff of a track just made. Throws CoreException past the budget.
    void chargeBars(const Track& track);
    // Beats about to be added to a voice of the track. Throws CoreException past the budget.
    void chargeBeats(const Track& track, long long beats);
    long long weight() const { return m_weight; }

private:
    void charge(const Track& track, long long weight);

    std::string m_source;
    long long m_weight = 0;
};

} // namespace kv
