#pragma once

namespace kv {
class Score;
}

namespace wyn {
class Conductor;
}

// Writes the sound engine's effect settings back into the score, so that saving keeps what the
// user changed while playing: the master section into the mastering stages, each musician's
// channel strip and effects chain into the track of the same index.
//
// GUI thread only, and never while the conductor renders (stop the output first). A conductor
// that was never built has no musicians: only its master section is copied. Musicians without a
// track of their index in the score are left out.
class EngineSettingsCopy
{
public:
    static void copy(const wyn::Conductor& conductor, kv::Score& score);
};
