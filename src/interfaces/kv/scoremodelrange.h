#pragma once

#include "kv/scoremodelindex.h"

namespace kv {

// Bars firstBar..lastBar of one staff of one track, the target of the attribute commands and
// of serialisation. The beat bounds and the voice narrow a serialised range: beats firstBeat of
// the first bar to lastBeat of the last bar (-1: to the end of the bar).
struct ScoreModelRange
{
    ScoreModelRange() = default;
    ScoreModelRange(int track, int staff, int firstBar, int lastBar, int kind = 0,
                    bool multiVoice = false)
        : track(track), staff(staff), firstBar(firstBar), lastBar(lastBar), kind(kind),
          multiVoice(multiVoice)
    {
    }
    // From one position to another of the same track and staff.
    ScoreModelRange(const ScoreModelIndex& from, const ScoreModelIndex& to, int kind,
                    bool multiVoice)
        : track(from.track), staff(from.staff), firstBar(from.bar), lastBar(to.bar), kind(kind),
          multiVoice(multiVoice), firstBeat(from.beat < 0 ? 0 : from.beat), lastBeat(to.beat),
          voice(from.voice), score(from.score)
    {
    }

    int track = 0;
    int staff = 0;
    int firstBar = 0;
    int lastBar = 0;
    // Selection kind (0 = whole bars) and whether every voice is concerned.
    int kind = 0;
    bool multiVoice = false;
    int firstBeat = 0;
    int lastBeat = -1;
    int voice = 0;
    // The score of the positions it was built from, or null.
    Score* score = nullptr;

    int barCount() const { return lastBar - firstBar + 1; }
};

} // namespace kv
