#pragma once

#include "soundengine/performanceevent.h"
#include "wyn/timeline.h"

#include <vector>

namespace wyn {

// Plays one track's notes like a player would: turns the timeline notes with their techniques
// into timed synth events (in ticks) on the track's channel slots.
//
// A stringed track gives every string a slot of its own (strings beyond the slots share them),
// so bends and slides move one string only; a string sounds one note at a time. A note struck
// on a key that still rings for another voice or staff (on a string: the same key, unbent)
// strikes it again, and the key rings until the later of the two ends. Techniques:
// bends and slides through pitch bend (range kBendRange), vibrato through the modulation wheel,
// hammer-ons, pull-offs and legato slides bend the ringing note instead of striking again,
// palm mutes and dead notes sound short and soft, let ring holds until the string is played
// again, tremolo picking repeats the note, ties extend the ringing note, harmonics sound their
// harmonic pitch. Non-stringed tracks play every note on slot 0; drums play on slot 0 too.
class Performer
{
public:
    static constexpr int kBendRange = 12; // semitones at full pitch-bend deflection

    // endTick: the score's end; nothing sounds past it.
    static std::vector<PerformanceEvent> perform(const TimelineTrack& track, int slots,
                                                 std::int64_t endTick);

    // The sounding key of a note (its pitch with a harmonic's interval added), 0..127.
    static int soundingKey(const TimelineNote& note);
    // 14-bit pitch-bend value for an offset in semitones, clamped to the bend range.
    static std::int16_t bendValue(double semitones);
};

} // namespace wyn
