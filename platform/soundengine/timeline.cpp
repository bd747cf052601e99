/*
 * Supplies the derived values and checks of a Timeline: the order in which bars sound, its length
 * in ticks, sorting, and a search for the first invalid value. Lengths follow the played order, so
 * a repeated bar counts each time it sounds. validate() measures tempo changes and notes against
 * that total.
 */
#include "wyn/timeline.h"

#include <algorithm>
#include <cmath>

namespace wyn {

namespace {
constexpr int kMaxBarTicks = kTicksPerQuarter * 64;
constexpr double kMaxBpm = 1000.0;
constexpr float kMaxBendSemitones = 12.0f;

// Indices count from zero but the message counts from one: track 0, note 4 reads "(track 1, note
// 5)".
std::string at(const char* what, std::size_t track, std::size_t note)
{
    return std::string(what) + " (track " + std::to_string(track + 1) + ", note " +
           std::to_string(note + 1) + ")";
}
} // namespace

std::vector<int> Timeline::effectiveOrder() const
{
    // An empty play order means that each bar sounds once as written; three bars give 0, 1, 2.
    if (!playOrder.empty())
        return playOrder;
    std::vector<int> order(barTicks.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    return order;
}

int Timeline::beatTicksOf(int bar) const
{
    // beatTicks may be shorter than barTicks or hold 0 for a bar; both cases fall back to one
    // quarter.
    if (bar >= 0 && bar < static_cast<int>(beatTicks.size()) && beatTicks[bar] > 0)
        return beatTicks[bar];
    return kTicksPerQuarter;
}

std::int64_t Timeline::totalTicks() const
{
    std::int64_t total = 0;
    for (int bar : effectiveOrder()) {
        // Indices without a bar add nothing. With bars of 1920 and 1440 ticks, the order 0, 1, 0
        // totals 5280.
        if (bar >= 0 && bar < static_cast<int>(barTicks.size()))
            total += barTicks[bar];
    }
    return total;
}

void Timeline::normalize()
{
    // Stability matters here: of two changes at one tick TempoMap keeps the later in the list, so
    // their order must survive sorting.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    for (TimelineTrack& t : tracks) {
        std::stable_sort(
            t.notes.begin(), t.notes.end(),
            [](const TimelineNote& a, const TimelineNote& b) { return a.start < b.start; });
    }
}

std::string Timeline::validate() const
{
    if (barTicks.empty())
        return "the score has no bars";
    for (std::size_t i = 0; i < barTicks.size(); ++i) {
        if (barTicks[i] <= 0 || barTicks[i] > kMaxBarTicks)
            return "bar " + std::to_string(i + 1) + " has an impossible length";
    }
    for (int beat : beatTicks) {
        if (beat < 0 || beat > kMaxBarTicks)
            return "a metronome beat has an impossible length";
    }
    // The order is checked before the total is taken, because totalTicks() would silently skip a
    // bad index.
    for (int bar : playOrder) {
        if (bar < 0 || bar >= static_cast<int>(barTicks.size()))
            return "the play order names bar " + std::to_string(bar + 1) + ", which does not exist";
    }
    const std::int64_t total = totalTicks();
    for (const TempoChange& t : tempos) {
        // A change may sit exactly at the end, while a note must start before it.
        if (t.tick < 0 || t.tick > total)
            return "a tempo change lies outside the score";
        // A ramp target or written tempo of 0 means "none".
        const bool inRange = t.quarterBpm > 0.0 && t.quarterBpm <= kMaxBpm && t.rampToBpm >= 0.0 &&
                             t.rampToBpm <= kMaxBpm && t.writtenBpm >= 0.0 &&
                             t.writtenBpm <= kMaxBpm;
        if (!inRange)
            return "a tempo is out of range";
    }
    for (std::size_t ti = 0; ti < tracks.size(); ++ti) {
        const TimelineTrack& track = tracks[ti];
        if (track.program < 0 || track.program > 127 || track.bank < 0 || track.bank > 16383)
            return "track " + std::to_string(ti + 1) + " has an invalid instrument";
        if (track.stringCount < 0 || track.stringCount > 16)
            return "track " + std::to_string(ti + 1) + " has an invalid string count";
        // Written as a negated range test so that NaN, which fails every comparison, is rejected
        // too.
        if (!(track.volume >= 0.0f && track.volume <= 1.0f) ||
            !(track.pan >= 0.0f && track.pan <= 1.0f))
            return "track " + std::to_string(ti + 1) + " has an invalid volume or pan";
        for (std::size_t ni = 0; ni < track.notes.size(); ++ni) {
            const TimelineNote& n = track.notes[ni];
            // Only the start is held to the score; a note may ring on past the last bar.
            if (n.start < 0 || n.start >= total)
                return at("a note lies outside the score", ti, ni);
            if (n.length <= 0)
                return at("a note has no length", ti, ni);
            if (n.pitch < 0 || n.pitch > 127)
                return at("a note's pitch is out of range", ti, ni);
            if (n.velocity < 1 || n.velocity > 127)
                return at("a note's velocity is out of range", ti, ni);
            // -1 is accepted as a string value, and the upper limit is a fixed 16 rather than this
            // track's stringCount.
            if (n.string < -1 || n.string >= 16 || n.tremoloTicks < 0)
                return at("a note has an invalid string or tremolo", ti, ni);
            for (const BendPoint& p : n.bend) {
                if (!(p.position >= 0.0f && p.position <= 1.0f) ||
                    !(std::fabs(p.semitones) <= kMaxBendSemitones))
                    return at("a bend point is out of range", ti, ni);
            }
        }
    }
    // An empty string means that no problem was found.
    return {};
}

} // namespace wyn
