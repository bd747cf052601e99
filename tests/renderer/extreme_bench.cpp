// Extreme but valid scores at several sizes, the way render-score shows them: import, layout of
// every page in page mode, the first page painted (run by hand, not by CTest; figures in a
// Release build). Counters: the notes of the file, the notes kept, and the peak memory of the
// whole case in MB.
//
//   chord/N        one chord of N notes on a piano
//   thin/N         N 256ths in one 4/4 bar
//   spread/N       N 256ths over 20 bars
//   tuplets/L      one bar divided by L nested tuplets (3, 5, 7, 9, 11, 13 notes a level)
//   bars/N         N bars of quarter notes
//   rests/N        N bars of whole rests (each rest asks which notes surround it)
//   voices/N       one bar of N 256ths over 4 voices
//   guitar/N       N bars of 16 sixteenths on a guitar (notation and tablature)
//   staves/N       16 parts of N bars of whole rests
// The largest case of the last three weighs just under the readers' layout budget.

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/musicxmlimporter.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "scorepages.h"
#include "support/peakmemory.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using testsupport::peakMegabytes;
using testsupport::resetPeakMemory;

// A one-part score; `measures` holds the <measure> elements after the first one's attributes.
QByteArray score(int divisions, const std::string& firstMeasure, const std::string& measures)
{
    return QByteArray::fromStdString(
        "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part "
        "id=\"P1\"><part-name>Piano</part-name></score-part></part-list><part id=\"P1\">"
        "<measure number=\"1\"><attributes><divisions>" +
        std::to_string(divisions) +
        "</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>" +
        firstMeasure + "</measure>" + measures + "</part></score-partwise>");
}

std::string note(int midi, int duration, const char* type, bool chord = false)
{
    static const char* const steps[] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    const int s = midi % 12;
    const bool sharp = s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
    return std::string("<note>") + (chord ? "<chord/>" : "") + "<pitch><step>" + steps[s] +
           "</step>" + (sharp ? "<alter>1</alter>" : "") + "<octave>" +
           std::to_string(midi / 12 - 1) + "</octave></pitch><duration>" +
           std::to_string(duration) + "</duration><type>" + type + "</type></note>";
}

struct Case
{
    QByteArray bytes;
    int notes = 0;
};

Case chordCase(int n)
{
    std::string chord;
    for (int i = 0; i < n; ++i)
        chord += note(21 + i % 88, 4, "whole", i > 0);
    return {score(1, chord, {}), n};
}

Case thinCase(int n, int bars)
{
    std::string measures;
    std::string first;
    for (int b = 0; b < bars; ++b) {
        std::string bar;
        for (int i = b * n / bars; i < (b + 1) * n / bars; ++i)
            bar += note(60 + i % 12, 1, "256th");
        if (b == 0)
            first = bar;
        else
            measures += "<measure number=\"" + std::to_string(b + 1) + "\">" + bar + "</measure>";
    }
    return {score(64, first, measures), n};
}

Case tupletCase(int levels)
{
    int count = 1;
    for (int level = 0; level < levels; ++level)
        count *= 3 + 2 * level;
    // The bar of four quarters in `count` equal notes: `count` divisions a quarter, 4 a note.
    std::string bar;
    for (int i = 0; i < count; ++i)
        bar += note(60 + i % 12, 4, "256th");
    return {score(count, bar, {}), count};
}

Case barsCase(int n)
{
    std::string quarter;
    for (int i = 0; i < 4; ++i)
        quarter += note(60 + 2 * i, 1, "quarter");
    std::string measures;
    for (int b = 1; b < n; ++b)
        measures += "<measure number=\"" + std::to_string(b + 1) + "\">" + quarter + "</measure>";
    return {score(1, quarter, measures), 4 * n};
}

Case restsCase(int n)
{
    const std::string rest = "<note><rest/><duration>4</duration></note>";
    std::string measures;
    for (int b = 1; b < n; ++b)
        measures += "<measure number=\"" + std::to_string(b + 1) + "\">" + rest + "</measure>";
    return {score(1, rest, measures), 0};
}

Case voicesCase(int n)
{
    const int perVoice = n / 4;
    std::string bar = "<attributes><divisions>64</divisions><time><beats>" +
                      std::to_string(perVoice / 256) +
                      "</beats><beat-type>4</beat-type></time></attributes>";
    for (int v = 1; v <= 4; ++v) {
        if (v > 1)
            bar += "<backup><duration>" + std::to_string(perVoice) + "</duration></backup>";
        for (int i = 0; i < perVoice; ++i)
            bar += note(48 + 6 * v + i % 7, 1, "256th")
                       .insert(6, "<voice>" + std::to_string(v) + "</voice>");
    }
    return {score(64, {}, "<measure number=\"2\">" + bar + "</measure>"), 4 * perVoice};
}

Case guitarCase(int n)
{
    std::string tuning = "<staff-details><staff-lines>6</staff-lines>";
    const char* const steps[] = {"E", "A", "D", "G", "B", "E"};
    const int octaves[] = {2, 2, 3, 3, 3, 4};
    for (int i = 0; i < 6; ++i)
        tuning += "<staff-tuning line=\"" + std::to_string(i + 1) + "\"><tuning-step>" + steps[i] +
                  "</tuning-step><tuning-octave>" + std::to_string(octaves[i]) +
                  "</tuning-octave></staff-tuning>";
    tuning += "</staff-details>";
    std::string bar;
    for (int i = 0; i < 16; ++i)
        bar += note(52 + i % 12, 1, "16th");
    std::string out = "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>"
                      "<score-part id=\"P1\"><part-name>Guitar</part-name></score-part>"
                      "</part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>4"
                      "</divisions><time><beats>4</beats><beat-type>4</beat-type></time>" +
                      tuning + "</attributes>" + bar + "</measure>";
    for (int b = 1; b < n; ++b)
        out += "<measure number=\"" + std::to_string(b + 1) + "\">" + bar + "</measure>";
    return {QByteArray::fromStdString(out + "</part></score-partwise>"), 16 * n};
}

Case stavesCase(int n)
{
    constexpr int Parts = 16;
    std::string out = "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>";
    for (int p = 0; p < Parts; ++p)
        out += "<score-part id=\"P" + std::to_string(p) + "\"><part-name>Part " +
               std::to_string(p + 1) + "</part-name></score-part>";
    out += "</part-list>";
    const std::string rest = "<note><rest/><duration>4</duration></note>";
    for (int p = 0; p < Parts; ++p) {
        out += "<part id=\"P" + std::to_string(p) +
               "\"><measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4"
               "</beats><beat-type>4</beat-type></time></attributes>" +
               rest + "</measure>";
        for (int b = 1; b < n; ++b)
            out += "<measure number=\"" + std::to_string(b + 1) + "\">" + rest + "</measure>";
        out += "</part>";
    }
    return {QByteArray::fromStdString(out + "</score-partwise>"), 0};
}

int keptNotes(const kv::Score& score)
{
    int kept = 0;
    const kv::Track* track = score.track(0);
    for (int b = 0; b < track->barCount(); ++b) {
        const kv::Bar* bar = track->bar(b);
        for (int v = 0; v < bar->voiceCount(); ++v) {
            for (const kv::Beat* beat : bar->voice(v)->beats())
                kept += beat->noteCount();
        }
    }
    return kept;
}

// Import, page layout and the first page, as render-score runs them.
void showScore(benchmark::State& state, const Case& c)
{
    KVRendererStylesheet stylesheet;
    int kept = 0;
    int pages = 0;
    resetPeakMemory();
    for (auto _ : state) {
        kv::Score score;
        kv::MusicXmlImporter::loadBytes(c.bytes, score);
        ScorePages shown(score, &stylesheet, PageDisplay, 1.0f);
        benchmark::DoNotOptimize(shown.paintPage(0));
        kept = keptNotes(score);
        pages = shown.pageCount();
    }
    state.counters["notes"] = c.notes;
    state.counters["kept"] = kept;
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_Chord(benchmark::State& state)
{
    showScore(state, chordCase(int(state.range(0))));
}
BENCHMARK(BM_Chord)->Arg(88)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ThinBar(benchmark::State& state)
{
    showScore(state, thinCase(int(state.range(0)), 1));
}
BENCHMARK(BM_ThinBar)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SpreadOver20Bars(benchmark::State& state)
{
    showScore(state, thinCase(int(state.range(0)), 20));
}
BENCHMARK(BM_SpreadOver20Bars)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_NestedTuplets(benchmark::State& state)
{
    showScore(state, tupletCase(int(state.range(0))));
}
BENCHMARK(BM_NestedTuplets)->DenseRange(3, 6)->Unit(benchmark::kMillisecond);

void BM_ManyBars(benchmark::State& state)
{
    showScore(state, barsCase(int(state.range(0))));
}
BENCHMARK(BM_ManyBars)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BarsOfRests(benchmark::State& state)
{
    showScore(state, restsCase(int(state.range(0))));
}
BENCHMARK(BM_BarsOfRests)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

void BM_FourDenseVoices(benchmark::State& state)
{
    showScore(state, voicesCase(int(state.range(0))));
}
BENCHMARK(BM_FourDenseVoices)->Arg(35000)->Arg(70000)->Arg(139264)->Unit(benchmark::kMillisecond);

void BM_GuitarBars(benchmark::State& state)
{
    showScore(state, guitarCase(int(state.range(0))));
}
BENCHMARK(BM_GuitarBars)->Arg(920)->Arg(1840)->Arg(3680)->Unit(benchmark::kMillisecond);

void BM_SixteenStavesOfRests(benchmark::State& state)
{
    showScore(state, stavesCase(int(state.range(0))));
}
BENCHMARK(BM_SixteenStavesOfRests)->Arg(546)->Arg(1093)->Arg(2187)->Unit(benchmark::kMillisecond);

} // namespace
