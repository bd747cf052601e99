#pragma once

#include "soundengine/performanceevent.h"
#include "soundengine/tempomap.h"

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _fluid_synth_t fluid_synth_t;

namespace wyn {

class Master;
class Musician;
struct Timeline;

// What the conductor's audio thread works on: the scheduled events, the stems and the mixer
// state. Built once by flushSample(); afterwards only the audio thread touches it.
struct ConductorRenderer
{
    static constexpr int kMaxBlock = 1024; // larger requests are rendered in pieces

    struct Stem
    {
        std::unique_ptr<float[]> left;
        std::unique_ptr<float[]> right;
        float gate = -1.0f; // mute/solo gain at the end of the last block; < 0: none yet
    };

    // Builds the schedule and buffers. Not on the audio thread.
    ConductorRenderer(const Timeline& timeline,
                      const std::vector<std::unique_ptr<Musician>>& musicians);

    // Resets the synth and sends every musician's programs and channel settings.
    void setUpSynth(fluid_synth_t* synth, const Timeline& timeline);
    // Jumps to frame: silences the channels and finds the next event.
    void seek(fluid_synth_t* synth, std::int64_t frame);
    // Renders frames (<= kMaxBlock) from the current frame into mixLeft/mixRight.
    void render(fluid_synth_t* synth, const Timeline& timeline, int frames);

    TempoMap tempo;
    std::vector<PerformanceEvent> events;     // sorted by frame, then kind
    std::vector<int> playedBars;              // score bar index of each played bar
    std::vector<std::int64_t> playedBarStart; // tick of each played bar, plus the end
    std::int64_t lengthFrames = 0;
    std::int64_t frame = 0;
    std::size_t next = 0;

    const std::vector<std::unique_ptr<Musician>>& musicians;
    std::vector<Stem> stems;    // one per output group in use
    std::vector<int> stemOwner; // the musician whose strip processes each stem
    std::unique_ptr<float[]> mixLeft;
    std::unique_ptr<float[]> mixRight;

private:
    void apply(fluid_synth_t* synth, const Timeline& timeline, const PerformanceEvent& e);
    bool silenced(int musician, bool anySolo) const;
};

} // namespace wyn
