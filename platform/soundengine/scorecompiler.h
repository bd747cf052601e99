#pragma once

#include "wyn/timeline.h"

namespace kv {
class Score;
class Track;
} // namespace kv

namespace wyn {

// The one place where the engine reads the score model: turns a score into the Timeline the
// conductor plays. Bars are unrolled in the order they sound (repeats, alternate endings,
// D.C./D.S./coda/fine), the tempo follows the master track's tempo automations, and each
// track's notes carry their techniques. GUI thread (or a worker while nothing changes the score).
class ScoreCompiler
{
public:
    static Timeline compile(const kv::Score& score);
    // The playback state of a model track (its solo/mute value).
    static PlaybackState playbackStateOf(int modelState);
};

} // namespace wyn
