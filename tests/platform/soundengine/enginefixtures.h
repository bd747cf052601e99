#pragma once

#include "wyn/timeline.h"

#include <cstdint>
#include <vector>

namespace wyn {
class Conductor;
}

namespace enginetest {

constexpr int kBar = 4 * wyn::kTicksPerQuarter; // 4/4
constexpr std::int64_t kFramesPerBar = 88200;   // at 120 quarters per minute

// Two tracks, four 4/4 bars at 120: a guitar playing an eighth note on every beat (a rest
// between) and a bass playing a dotted quarter on beats 1 and 3 of bars 1, 2 and 4.
wyn::Timeline twoTrackFixture();
// Expected onset frames of one fixture track.
std::vector<std::int64_t> onsetFrames(const wyn::Timeline& timeline, int track);

struct Render
{
    std::vector<float> left;
    std::vector<float> right;
    int calls = 0;
    // The frames up to the last block that moved the playing position: the music, without the
    // release that follows its end.
    std::int64_t musicFrames = 0;
};

// Builds, fills and plays conductor from timeline, then pulls blocks (cycling through
// blockSizes) until it answers <= 0 or maxFrames are rendered.
void prepare(wyn::Conductor& conductor, const wyn::Timeline& timeline);
Render pull(wyn::Conductor& conductor, std::vector<int> blockSizes = {1024},
            std::int64_t maxFrames = 60 * 44100);

double energy(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX);
// Frames where the short-time energy jumps up (window of 256 frames).
std::vector<std::int64_t> detectOnsets(const std::vector<float>& left,
                                       const std::vector<float>& right);

} // namespace enginetest
