/*
 * Times building, reading and editing one large score. The read and edit benchmarks build their
 * score before the timed loop, so only the access itself is measured, and results go through
 * DoNotOptimize so the compiler cannot drop the work.
 */
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Bars = 1000;
constexpr int Tracks = 10;

// A bar has nine beats, one of them a grace that takes no time: four eighths (2 quarters), a
// quarter (1) and an eighth triplet (1) fill 4/4. That makes 1000 * 10 * 9 = 90,000 beats.
std::unique_ptr<kv::Score> largeScore()
{
    testsupport::ScoreBuilder builder;
    builder.bars(Bars);
    for (int t = 0; t < Tracks; ++t)
        builder.track("e-gtr6").fill(0, Bars - 1, "8@0:1 8 g16@1:2 8 8 4@1:3 8t3 8t3 8t3");
    return builder.build();
}

void BM_BuildLargeScore(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(largeScore());
}
BENCHMARK(BM_BuildLargeScore)->Unit(benchmark::kMillisecond);

// Every beat's offsets and every bar's start, as a renderer and a player read them.
void BM_ReadLargeScore(benchmark::State& state)
{
    auto score = largeScore();
    for (auto _ : state) {
        utils::rational sum;
        for (int t = 0; t < Tracks; ++t) {
            for (int b = 0; b < Bars; ++b) {
                const kv::Bar* bar = score->track(t)->bar(b);
                sum += score->masterTrack()->barStartOffset(b);
                for (const kv::Beat* beat : bar->voice(0)->beats())
                    sum += beat->drawingOffset() + beat->soundingOffset();
                benchmark::DoNotOptimize(bar->beatDrawingOffsets());
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadLargeScore)->Unit(benchmark::kMillisecond);

// Editing one bar then asking for a late bar's start rebuilds the offsets once.
void BM_EditThenSeek(benchmark::State& state)
{
    auto score = largeScore();
    kv::MasterTrack* mt = score->masterTrack();
    int n = 3;
    for (auto _ : state) {
        // The metre of bar 10 alternates between 3/4 and 4/4, so each pass makes a real change and
        // bar 999 starts at 3995, then 3996.
        mt->setTimeSignature(10, 10, kv::TimeSignature(n++ % 2 ? 3 : 4, 4));
        benchmark::DoNotOptimize(mt->barStartOffset(Bars - 1));
    }
}
BENCHMARK(BM_EditThenSeek)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
