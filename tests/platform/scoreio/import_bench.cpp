/*
 * Times the import of one generated MusicXML score, built once outside the timed loop, into a
 * fresh score each round.
 */
#include "kv/musicxmlimporter.h"
#include "kv/score.h"
#include "support/generatedscore.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ImportMusicXml(benchmark::State& state)
{
    int notes = 0;
    const QByteArray bytes = testsupport::generatedScore(1000, 6, &notes);
    for (auto _ : state) {
        kv::Score score;
        score.setNotificationsBlocked(true);
        kv::MusicXmlImporter::loadBytes(bytes, score);
        benchmark::DoNotOptimize(score.barCount());
    }
    // The count is for one import; the flag multiplies it by the rounds and divides by the time:
    // 500 notes, 10 rounds, 2 s give 2,500.
    state.counters["notes_per_second"] =
        benchmark::Counter(double(notes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ImportMusicXml)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
