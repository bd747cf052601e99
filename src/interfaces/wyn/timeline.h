#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {
class Note;
}

namespace wyn {

// The compiled form of a score that the conductor plays: plain data, built in exactly one place
// from the score model (or in code by tests and tools). Musical time is in ticks of
// kTicksPerQuarter; note times are absolute ticks along the played order of the bars (repeats
// and jumps already unrolled).
constexpr int kTicksPerQuarter = 960;

// One point of a bend curve: position 0..1 across the note's length, offset in semitones.
struct BendPoint
{
    float position = 0.0f;
    float semitones = 0.0f;
};

enum class SlideIn : std::uint8_t
{
    None,
    FromBelow,
    FromAbove
};
enum class SlideOut : std::uint8_t
{
    None,
    Shift,  // glide into the next note on the string, which is struck again
    Legato, // glide into the next note on the string, which is not struck again
    Down,
    Up
};
enum class Harmonic : std::uint8_t
{
    None,
    Natural,
    Artificial,
    Pinch,
    Tapped,
    Semi
};

// Technique flags of a note.
enum NoteFlag : std::uint32_t
{
    Tie = 1u << 0,      // continues the previous note on the same string (or same key)
    HammerOn = 1u << 1, // hammer-on or pull-off from the previous note on the string
    PalmMute = 1u << 2,
    DeadNote = 1u << 3,
    LetRing = 1u << 4,
    Vibrato = 1u << 5,
    WideVibrato = 1u << 6,
    Grace = 1u << 7,
    Staccato = 1u << 8,
};

struct TimelineNote
{
    std::int64_t start = 0; // absolute tick
    std::int32_t length = kTicksPerQuarter;
    int pitch = 60;    // sounding MIDI key; for a drum kit the General MIDI drum key
    int velocity = 96; // 1..127
    int string = -1;   // 0-based string, -1 when not played on a string
    int fret = -1;     // fret on that string, -1 when unknown
    std::uint32_t flags = 0;
    SlideIn slideIn = SlideIn::None;
    SlideOut slideOut = SlideOut::None;
    Harmonic harmonic = Harmonic::None;
    int tremoloTicks = 0; // tremolo picking: one stroke every so many ticks (0: none)
    std::vector<BendPoint> bend;
    const kv::Note* source = nullptr; // the score's note, handed to the automation filters
};

enum class PlaybackState : std::uint8_t
{
    Default = 0,
    Solo = 1,
    Mute = 2
};

struct TimelineTrack
{
    std::string name;
    int program = 25; // General MIDI program 0..127
    int bank = 0;
    bool drums = false;  // a drum kit: notes are General MIDI drum keys
    int stringCount = 0; // strings of a stringed instrument, 0 otherwise
    float volume = 0.5f; // channel strip volume, normalised (0.5 = unity)
    float pan = 0.5f;    // channel strip pan, normalised (0.5 = centre)
    PlaybackState playback = PlaybackState::Default;
    std::vector<TimelineNote> notes; // sorted by start
};

struct TempoChange
{
    std::int64_t tick = 0;     // absolute tick along the played order
    double quarterBpm = 120.0; // quarter notes per minute
    // When > 0 the tempo moves linearly (in ticks) from quarterBpm to this value, reached at the
    // next change; 0 keeps quarterBpm until then.
    double rampToBpm = 0.0;
    // The tempo as the score writes it where this change takes effect (the start of a ramp),
    // in quarter notes per minute (0: quarterBpm), and the unit it is written in (1 eighth,
    // 2 quarter, 3 dotted quarter, 4 half, 5 dotted half).
    double writtenBpm = 0.0;
    int unit = 2;
};

struct Timeline
{
    std::vector<int> barTicks; // tick count of every score bar, by score bar index
    // Length of one metronome beat of every score bar in ticks; a missing or 0 entry is a
    // quarter note.
    std::vector<int> beatTicks;
    std::vector<int> playOrder;      // score bar indices in the order they sound; empty = in order
    std::vector<TempoChange> tempos; // sorted by tick; a missing change at tick 0 means 120
    std::vector<TimelineTrack> tracks;
    float masterVolume = 0.5f; // master volume-and-pan, normalised
    float masterPan = 0.5f;

    // The metronome beat of a score bar.
    int beatTicksOf(int bar) const;
    // Total ticks along the played order.
    std::int64_t totalTicks() const;
    // The played order, made explicit.
    std::vector<int> effectiveOrder() const;
    // Empty when the timeline can be played; otherwise what is wrong with it, in plain words.
    std::string validate() const;
    // Sorts every track's notes by start (stable) and the tempo changes by tick.
    void normalize();
};

} // namespace wyn
