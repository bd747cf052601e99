#pragma once

#include "soundengine/performanceevent.h"
#include "soundengine/tempomap.h"

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _fluid_synth_t fluid_synth_t;

namespace wyn {

class Instrument;
class Musician;
struct Timeline;

// What the conductor's audio thread works on: the scheduled events, the metronome's clicks, the
// stems and the mixer state. Built once by flushSample(); afterwards only the audio thread
// touches it.
//
// Time: events and clicks are placed in score frames (frames at the score's own tempo). The
// playing position advances by `speed` score frames per output frame, so a relative tempo or a
// speed-trainer lap stretches the time between events without touching the notes themselves.
struct ConductorRenderer
{
    static constexpr int kMaxBlock = 1024; // larger requests are rendered in pieces
    // The release after the end of a play: what still sounds dies away as its instrument
    // releases it, for at most kMaxTailFrames, and the last kTailFadeFrames fade to silence.
    static constexpr int kMaxTailFrames = 2 * 44100;
    static constexpr int kTailFadeFrames = 882; // 20 ms
    // A release that stays under this level (-60 dB) for kTailQuietFrames has died away,
    // whatever voices still linger.
    static constexpr float kTailQuietLevel = 1e-3f;
    static constexpr int kTailQuietFrames = 4410; // 100 ms

    // What the GUI has set, taken up at the start of each block.
    struct Settings
    {
        double speed = 1.0;       // score frames per output frame
        int transposition = 0;    // semitones added to every key of pitched tracks
        bool metronome = false;   // click on the beats while the music plays
        float clickVolume = 0.5f; // the metronome instrument's volume
    };

    struct Stem
    {
        std::unique_ptr<float[]> left;
        std::unique_ptr<float[]> right;
        float gate = -1.0f; // mute/solo gain at the end of the last block; < 0: none yet
    };

    // Builds the schedule and buffers. Not on the audio thread.
    ConductorRenderer(const Timeline& timeline,
                      const std::vector<std::unique_ptr<Musician>>& musicians,
                      const Instrument& metronome);

    // Resets the synth and sends every musician's programs and channel settings.
    void setUpSynth(fluid_synth_t* synth, const Timeline& timeline);
    // Jumps to a score frame and finds the next event and click. `cut` silences what sounds at
    // once (a seek); otherwise sounding notes are released (a loop going round). The note
    // filters are told that the notes they saw start have ended.
    void seek(fluid_synth_t* synth, const Timeline& timeline, std::int64_t frame, bool cut);
    // Starts a bar of clicks in the metre and tempo of the bar at the position, during which
    // the position stands still.
    void startCountIn(const Timeline& timeline, double speed);
    bool countingIn() const { return m_countInLeft > 0; }
    // Renders up to `frames` (<= kMaxBlock) output frames into mixLeft/mixRight, stopping early
    // at score frame `end` (not during a count-in). Returns the frames rendered.
    int render(fluid_synth_t* synth, const Timeline& timeline, int frames, const Settings& settings,
               double end);

    // Renders up to `frames` (<= kMaxBlock) output frames of the release after the end into
    // mixLeft/mixRight: the first call releases every note (the events at the end frame first,
    // then the pedals and whatever still holds). Returns the frames rendered; 0 once the release
    // is over. seek() starts a new one.
    int renderTail(fluid_synth_t* synth, const Timeline& timeline, int frames,
                   const Settings& settings);
    bool inTail() const { return m_tailLeft >= 0; }
    // Fades the last renderTail() block once it has passed the master section (whose reverb
    // rings on past the synth's voices).
    void fadeTail(float* left, float* right, int frames) const;

    // Score frame of the playing position.
    std::int64_t frame() const { return static_cast<std::int64_t>(position + 1e-6); }

    struct Click
    {
        std::int64_t frame = 0; // score frame
        bool firstBeat = false;
    };

    int synthGeneration = -1; // of the synth set up last
    TempoMap tempo;
    std::vector<PerformanceEvent> events;     // sorted by frame, then kind
    std::vector<Click> clicks;                // every beat of every played bar, in order
    std::vector<int> playedBars;              // score bar index of each played bar
    std::vector<std::int64_t> playedBarStart; // tick of each played bar, plus the end
    std::int64_t lengthFrames = 0;
    double position = 0.0; // score frame, fractional while the speed is not 1
    std::size_t next = 0;
    std::size_t nextClick = 0;

    const std::vector<std::unique_ptr<Musician>>& musicians;
    const Instrument& metronome;
    std::vector<Stem> stems;    // one per output group in use
    std::vector<int> stemOwner; // the musician whose strip processes each stem
    std::unique_ptr<float[]> mixLeft;
    std::unique_ptr<float[]> mixRight;

private:
    void apply(fluid_synth_t* synth, const Timeline& timeline, const PerformanceEvent& e,
               int transposition);
    void noteStarts(const Timeline& timeline, const PerformanceEvent& e, int key);
    void noteEnds(const Timeline& timeline, int musician, int note);
    void endAllNotes(const Timeline& timeline);
    // Forgets every holder of every key, once the synth has let go of all notes.
    void releaseHolders();
    bool silenced(int musician, bool anySolo) const;
    void startClick(bool firstBeat);
    void playClick(int from, int to);
    // Mixes the stems' first `limit` frames (and the click) into mixLeft/mixRight through the
    // musicians' gates and effects chains.
    void mixStems(int limit, bool clicked, const Settings& settings);

    // The key each (channel, key) was struck with, so that its note-off reaches it even when
    // the transposition changed meanwhile.
    std::vector<std::uint8_t> m_struck;
    // A key sounds until the last note that holds it on its channel ends: how many notes hold
    // each (channel, key), and per musician whether each note holds its key now.
    std::vector<std::uint16_t> m_holders;
    std::vector<std::vector<std::uint8_t>> m_holding;
    // Per musician: the key reported to the filters for each note that started and has not
    // ended (-1 otherwise), and those notes.
    std::vector<std::vector<std::int16_t>> m_reportedKey;
    std::vector<std::vector<std::int32_t>> m_sounding;

    // The click being played: its sound and how far it got.
    const std::vector<float>* m_click = nullptr;
    std::size_t m_clickAt = 0;
    std::unique_ptr<float[]> m_clickBuffer;

    // The count-in, in output frames.
    std::int64_t m_countInLeft = 0;
    std::int64_t m_countInElapsed = 0;
    double m_countInBeat = 0.0;
    int m_countInBeats = 0;
    int m_countInNextBeat = 0;

    // The release after the end: frames left (-1 before it starts), and whether the fade to
    // silence has begun.
    std::int64_t m_tailLeft = -1;
    bool m_tailFading = false;
    std::int64_t m_tailQuiet = 0; // frames of the release under kTailQuietLevel, in a row
    // The frames the fade had left at the start of the last block; -1: that block was not faded.
    std::int64_t m_fadeLeft = -1;
};

} // namespace wyn
