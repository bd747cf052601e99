#include "kv/bar.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/track.h"
#include "support/scorebuilder.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Bars = 1000;

std::unique_ptr<kv::Score> largeScore()
{
    testsupport::ScoreBuilder builder;
    builder.bars(Bars);
    for (int t = 0; t < 4; ++t)
        builder.track("e-gtr6").fill(0, Bars - 1, "8@0:1 8@0:3 g16@1:2 8 8@0:5 4@1:3 8t3 8t3 8t3");
    return builder.build();
}

// Walking the cursor beat by beat through a 1,000-bar track, reading what the renderer reads
// at each step: the cost per step must not grow with the position in the score.
void BM_CursorWalk(benchmark::State& state)
{
    auto score = largeScore();
    kv::ScoreCursor* cursor = score->cursor();
    for (auto _ : state) {
        cursor->moveToTrackAndBarIndex(2, 0);
        int steps = 0;
        while (cursor->moveRight()) {
            benchmark::DoNotOptimize(cursor->beatDrawingOffset());
            benchmark::DoNotOptimize(cursor->selectionRange());
            ++steps;
        }
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(BM_CursorWalk)->Unit(benchmark::kMillisecond);

// Following chains and looking up beats late in the score.
void BM_LateQueries(benchmark::State& state)
{
    auto score = largeScore();
    const kv::Bar* bar = score->track(3)->bar(Bars - 2);
    for (auto _ : state) {
        const kv::Beat* beat = bar->findNearestBeatAtSoundingOffset(utils::rational(3, 2), 1, true);
        benchmark::DoNotOptimize(beat->note(0)->nextNote());
        benchmark::DoNotOptimize(beat->note(0)->firstNoteOfTieChain());
        benchmark::DoNotOptimize(bar->limitLine(40));
    }
}
BENCHMARK(BM_LateQueries);

} // namespace

BENCHMARK_MAIN();
