#pragma once

namespace kv {

// Bars firstBar..lastBar of one staff of one track, the target of the attribute commands.
struct ScoreModelRange
{
    int track = 0;
    int staff = 0;
    int firstBar = 0;
    int lastBar = 0;
    // Selection kind (0 = whole bars) and whether every voice is concerned.
    int kind = 0;
    bool multiVoice = false;

    int barCount() const { return lastBar - firstBar + 1; }
};

} // namespace kv
