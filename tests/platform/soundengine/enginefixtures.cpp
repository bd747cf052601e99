/*
 * Supplies the engine tests with a small known score, a way to render it and simple measurements
 * of the result. A test prepares a conductor from a timeline, pulls blocks until the conductor
 * stops or a limit is reached, and then compares the onsets found in the sound with those computed
 * from the notes. Successive pulls on one conductor carry on from where the last one stopped.
 */
#include "enginefixtures.h"

#include "wyn/conductor.h"

#include <algorithm>
#include <cmath>

namespace enginetest {

using namespace wyn;

Timeline twoTrackFixture()
{
    Timeline t;
    t.barTicks = {kBar, kBar, kBar, kBar};
    t.tempos = {{0, 120.0}};

    TimelineTrack guitar;
    guitar.name = "Guitar";
    guitar.program = 25;
    guitar.stringCount = 6;
    const int pitches[4] = {64, 67, 69, 71};
    // Notes are added in rising start order, which lets a test take the last entry of
    // onsetFrames() as the last onset.
    for (int bar = 0; bar < 4; ++bar) {
        for (int beat = 0; beat < 4; ++beat) {
            TimelineNote n;
            n.start = bar * kBar + beat * kTicksPerQuarter;
            n.length = kTicksPerQuarter / 2;
            n.pitch = pitches[beat];
            n.string = beat % 3;
            n.velocity = 100;
            guitar.notes.push_back(n);
        }
    }
    TimelineTrack bass;
    bass.name = "Bass";
    bass.program = 33;
    bass.stringCount = 4;
    for (int bar : {0, 1, 3}) {
        for (int beat : {0, 2}) {
            TimelineNote n;
            n.start = bar * kBar + beat * kTicksPerQuarter;
            n.length = kTicksPerQuarter * 3 / 2;
            n.pitch = 40;
            n.string = 0;
            n.velocity = 110;
            bass.notes.push_back(n);
        }
    }
    t.tracks = {guitar, bass};
    return t;
}

std::vector<std::int64_t> onsetFrames(const Timeline& timeline, int track)
{
    std::vector<std::int64_t> frames;
    // The second beat of bar 1 lies a quarter of kBar in, so it gives 22050. The scale is fixed,
    // so the result holds only for a steady tempo of 120.
    for (const TimelineNote& n : timeline.tracks[track].notes)
        frames.push_back(n.start * kFramesPerBar / kBar);
    return frames;
}

void prepare(Conductor& conductor, const Timeline& timeline)
{
    conductor.setTimeline(timeline);
    conductor.build();
    conductor.flushSample();
    conductor.play();
}

// blockSizes needs at least one entry and none above 16384, the length of the buffers. The limit
// is tested before each block, so a render can run over it: a limit of 22050 with blocks of 1024
// can give 22528 frames.
Render pull(Conductor& conductor, std::vector<int> blockSizes, std::int64_t maxFrames)
{
    Render r;
    std::vector<float> left(16384), right(16384);
    float* channels[2] = {left.data(), right.data()};
    std::int64_t position = conductor.currentPosInSample();
    for (std::size_t i = 0; static_cast<std::int64_t>(r.left.size()) < maxFrames; ++i) {
        const int block = blockSizes[i % blockSizes.size()];
        const int n = conductor(channels, 2, block);
        ++r.calls;
        if (n <= 0)
            break;
        r.left.insert(r.left.end(), left.begin(), left.begin() + n);
        r.right.insert(r.right.end(), right.begin(), right.begin() + n);
        // A move in either direction counts, because a loop takes the position back. The whole
        // length so far is stored, so a count-in that holds the position still is included once
        // the music moves.
        if (conductor.currentPosInSample() != position)
            r.musicFrames = static_cast<std::int64_t>(r.left.size());
        position = conductor.currentPosInSample();
    }
    return r;
}

double energy(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        e += double(samples[i]) * samples[i];
    return e;
}

std::vector<std::int64_t> detectOnsets(const std::vector<float>& left,
                                       const std::vector<float>& right)
{
    // Energy over 1024 frames every 256 frames; an onset is a window three times louder than the
    // window just before it. Rises closer than 2048 frames count once.
    constexpr std::size_t kHop = 256;
    constexpr std::size_t kWindow = 1024;
    std::vector<double> windows;
    for (std::size_t i = 0; i + kWindow <= left.size(); i += kHop)
        windows.push_back(energy(left, i, i + kWindow) + energy(right, i, i + kWindow));
    double peak = 0.0;
    for (double w : windows)
        peak = std::max(peak, w);
    std::vector<std::int64_t> onsets;
    // Four hops back lies the window that ends where this one starts, so the two share no samples.
    // The first four windows have no such neighbour and are compared with silence, which lets a
    // note at frame 0 count.
    const std::size_t back = kWindow / kHop;
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const double before = w < back ? 0.0 : windows[w - back];
        // Both limits scale with the loudest window, so the result does not depend on the overall
        // level.
        if (windows[w] < peak * 0.02 || windows[w] < 3.0 * before + peak * 0.001)
            continue;
        // The middle of the window stands for the onset: window 10 gives 2560 + 512 = 3072.
        const auto at = static_cast<std::int64_t>(w * kHop + kWindow / 2);
        if (onsets.empty() || at - onsets.back() > 2048)
            onsets.push_back(at);
    }
    return onsets;
}

} // namespace enginetest
