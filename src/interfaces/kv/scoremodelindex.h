#pragma once

namespace kv {

class Score;

// A position in a score: track, bar, beat, voice and staff (-1 = none).
struct ScoreModelIndex
{
    ScoreModelIndex() = default;
    ScoreModelIndex(Score* score, int track, int bar, int beat, int voice, int staff)
        : score(score), track(track), bar(bar), beat(beat), voice(voice), staff(staff)
    {
    }

    bool isValid() const { return score && track >= 0 && bar >= 0; }

    Score* score = nullptr;
    int track = -1;
    int bar = -1;
    int beat = -1;
    int voice = 0;
    int staff = 0;
};

} // namespace kv
