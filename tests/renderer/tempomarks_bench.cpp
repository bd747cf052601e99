// How the cost of tempo marks grows with their number, from the file to the first page (run by
// hand, not by CTest; figures in a Release build).
//
//   BM_AddMarks/order/marks        the master track's automations filled one mark at a time, in
//                                  score order (0) or reversed (1)
//   BM_ReadScoreFile/order/marks   a native score file of 1,000 bars whose marks are written in
//                                  score order (0) or reversed (1); past the layout budget the
//                                  file is refused, and the figure is the time to the refusal
//   BM_Compile/marks               the sound engine's timeline of 1,000 bars of notes with that
//                                  many marks (what opening a score and pressing play compile)
//   BM_FirstPage/bars/per_bar/visible
//                                  bars of quarter notes with that many marks a bar (hidden, or
//                                  visible with their band): layout and the first page painted

#include "kv/automation.h"
#include "kv/automationcontainer.h"
#include "kv/coreexception.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoreserializer.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "scorepages.h"
#include "soundengine/scorecompiler.h"
#include "support/scorebuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int FileBars = 1000;

// The place of mark i of n spread evenly over `bars` bars, in score order.
struct Place
{
    int bar;
    double position;
};
Place placeOf(int i, int n, int bars)
{
    const int perBar = (n + bars - 1) / bars;
    return {i / perBar, double(i % perBar) / perBar};
}

void marksCounter(benchmark::State& state, int marks)
{
    state.counters["marks"] = marks;
    state.counters["us_per_mark"] =
        benchmark::Counter(double(marks) / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

void BM_AddMarks(benchmark::State& state)
{
    const bool reverse = state.range(0) != 0;
    const int n = int(state.range(1));
    for (auto _ : state) {
        kv::AutomationContainer automations;
        for (int k = 0; k < n; ++k) {
            const Place p = placeOf(reverse ? n - 1 - k : k, n, FileBars);
            automations.setAutomation(kv::Automation::Tempo, p.bar, p.position, 60.0 + k % 60);
        }
        benchmark::DoNotOptimize(automations.count());
    }
    marksCounter(state, n);
}

QByteArray scoreFile(int marks, bool reverse)
{
    std::string xml = "<kvif version=\"1\"><master>";
    for (int b = 0; b < FileBars; ++b)
        xml += "<bar/>";
    for (int k = 0; k < marks; ++k) {
        const int i = reverse ? marks - 1 - k : k;
        const Place p = placeOf(i, marks, FileBars);
        xml += "<automation type=\"512\" bar=\"" + std::to_string(p.bar) + "\" position=\"" +
               std::to_string(p.position) + "\" value=\"" + std::to_string(60 + i % 60) +
               "\" visible=\"0\"/>";
    }
    xml += "</master><track instrument=\"piano\"/></kvif>";
    return QByteArray::fromStdString(xml);
}

void BM_ReadScoreFile(benchmark::State& state)
{
    const int n = int(state.range(1));
    const QByteArray file = scoreFile(n, state.range(0) != 0);
    bool refused = false;
    for (auto _ : state) {
        kv::Score score;
        score.setNotificationsBlocked(true);
        try {
            kv::ScoreSerializer::read(file, score);
            refused = false;
        } catch (const kv::CoreException&) {
            refused = true;
        }
        benchmark::DoNotOptimize(score.barCount());
    }
    marksCounter(state, n);
    state.counters["refused"] = refused;
}

void BM_Compile(benchmark::State& state)
{
    const int n = int(state.range(0));
    testsupport::ScoreBuilder builder;
    builder.bars(FileBars).track("piano").fill(0, FileBars - 1, "4@60 4@62 4@64 4@65");
    std::unique_ptr<kv::Score> score = builder.build();
    for (int i = 0; i < n; ++i) {
        const Place p = placeOf(i, n, FileBars);
        score->masterTrack()->automations().setAutomation(kv::Automation::Tempo, p.bar, p.position,
                                                          60.0 + i % 60);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(wyn::ScoreCompiler::compile(*score).tempos.size());
    marksCounter(state, n);
}

void BM_FirstPage(benchmark::State& state)
{
    const int bars = int(state.range(0));
    const int perBar = int(state.range(1));
    const bool visible = state.range(2) != 0;
    testsupport::ScoreBuilder builder;
    builder.bars(bars).track("piano").fill(0, bars - 1, "4@60 4@62 4@64 4@65");
    std::unique_ptr<kv::Score> score = builder.build();
    kv::AutomationContainer& automations = score->masterTrack()->automations();
    for (int b = 0; b < bars; ++b) {
        for (int k = 0; k < perBar; ++k) {
            kv::Automation* a = automations.setAutomation(kv::Automation::Tempo, b,
                                                          double(k) / perBar, 80.0 + 10 * (k % 5));
            a->setVisible(visible);
        }
    }
    KVRendererStylesheet stylesheet;
    for (auto _ : state) {
        ScorePages pages(*score, &stylesheet, PageDisplay, 1.0f);
        benchmark::DoNotOptimize(pages.paintPage(0));
    }
    marksCounter(state, bars * perBar);
}

void orders(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"reverse", "marks"});
    for (int reverse : {0, 1}) {
        for (int marks : {25000, 50000, 100000, 200000})
            b->Args({reverse, marks});
    }
}

BENCHMARK(BM_AddMarks)->Apply(orders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadScoreFile)->Apply(orders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile)
    ->ArgName("marks")
    ->Arg(0)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPage)
    ->ArgNames({"bars", "per_bar", "visible"})
    ->Args({2500, 0, 0})
    ->Args({2500, 10, 0})
    ->Args({5000, 0, 0})
    ->Args({5000, 10, 0})
    ->Args({10000, 0, 0})
    ->Args({10000, 1, 0})
    ->Args({10000, 10, 0})
    ->Args({10000, 10, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
