// Rendering speed of the engine against bare FluidSynth playing the same MIDI events.
// Not a CTest test: run build/bin/bench_soundengine and read the counters (BM_Engine/1 plays with
// the loop, speed trainer, metronome and count-in on):
//   realtime_x   seconds of audio rendered per second of wall time
//   worst_ms     slowest 1024-frame block (its deadline is 23.2 ms)

#include "soundengine/performer.h"
#include "soundengine/synthhost.h"
#include "soundengine/tempomap.h"
#include "wyn/conductor.h"
#include "wyn/instrument.h"
#include "wyn/soundengine.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

using namespace wyn;

namespace {

constexpr int Q = kTicksPerQuarter;
constexpr int kBars = 32;
constexpr int kBlock = 1024;

TimelineNote hit(std::int64_t start, int length, int pitch, int string, int velocity)
{
    TimelineNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.string = string;
    n.velocity = velocity;
    return n;
}

// Two strummed guitars, a bass and drums, eighth notes throughout, 32 bars at 140.
Timeline denseScore()
{
    Timeline t;
    // 32 bars of four quarters at 140 last 128 x 60 / 140, about 54.9 seconds of audio. Each bar
    // holds 96 guitar, 8 bass and 12 drum notes, so the whole score has 3712.
    t.barTicks.assign(kBars, 4 * Q);
    t.tempos = {{0, 140.0}};
    const int chords[4][6] = {{40, 47, 52, 56, 59, 64},
                              {45, 52, 57, 61, 64, 69},
                              {43, 50, 55, 59, 62, 67},
                              {38, 45, 50, 54, 57, 62}};
    for (int g = 0; g < 2; ++g) {
        TimelineTrack guitar;
        guitar.name = g == 0 ? "Rhythm" : "Crunch";
        guitar.program = g == 0 ? 25 : 29;
        guitar.stringCount = 6;
        for (int bar = 0; bar < kBars; ++bar) {
            for (int e = 0; e < 8; ++e) {
                const bool down = e % 2 == 0;
                for (int s = 0; s < 6; ++s) {
                    // A down stroke starts with the lowest pitch and an up stroke with the
                    // highest. Each following string starts 12 ticks later and is 12 ticks
                    // shorter, so all six end together on the next eighth: the last one starts 60
                    // ticks late and lasts Q / 2 - 60.
                    const int order = down ? s : 5 - s; // strum across the strings
                    guitar.notes.push_back(hit(bar * 4 * Q + e * Q / 2 + order * 12,
                                               Q / 2 - order * 12, chords[bar % 4][s] + g * 12,
                                               5 - s, down ? 100 : 80));
                }
            }
        }
        t.tracks.push_back(guitar);
    }
    TimelineTrack bass;
    bass.name = "Bass";
    bass.program = 33;
    bass.stringCount = 4;
    TimelineTrack drums;
    drums.name = "Drums";
    drums.drums = true;
    for (int bar = 0; bar < kBars; ++bar) {
        for (int e = 0; e < 8; ++e) {
            const std::int64_t at = bar * 4 * Q + e * Q / 2;
            bass.notes.push_back(hit(at, Q / 2, chords[bar % 4][0] - 12 + 12, 3, 105));
            drums.notes.push_back(hit(at, Q / 4, 42, -1, 80));
            // Pitch 36 falls on eighths 0 and 4 and pitch 38 on eighths 2 and 6, over the 42 that
            // sounds on every eighth. Drum hits carry string -1 because they belong to no string.
            if (e % 4 == 0)
                drums.notes.push_back(hit(at, Q / 4, 36, -1, 115));
            if (e % 4 == 2)
                drums.notes.push_back(hit(at, Q / 4, 38, -1, 110));
        }
    }
    t.tracks.push_back(bass);
    t.tracks.push_back(drums);
    return t;
}

// CPU time of this thread: a block's own cost, without the time the scheduler took it away.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Takes seconds throughout. The audio and wall sums run over all iterations, so their ratio does
// not depend on how many there were, while worst is the single slowest block. A worst of 0.00232 s
// against the 1024 / 44100 = 0.0232 s deadline reports about 10 percent.
void report(benchmark::State& state, double audioSeconds, double wallSeconds, double worst)
{
    state.counters["realtime_x"] = audioSeconds / wallSeconds;
    state.counters["worst_ms"] = worst * 1000.0;
    state.counters["worst_pct_of_deadline"] = 100.0 * worst / (double(kBlock) / 44100.0);
}

// state.range(0) = 1: the whole score looped three times with the metronome on and the speed
// trainer going 0.75, 1.0, 1.25 (on average the score's own tempo), the count-in before each
// lap. 0: the score played once, nothing else on.
void BM_Engine(benchmark::State& state)
{
    const bool extras = state.range(0) != 0;
    Conductor c("Document");
    c.setTimeline(denseScore());
    c.build();
    c.flushSample();
    if (extras) {
        c.enableLoop(true);
        c.enableSpeedTrainer(true);
        c.setSpeedTrainer(0.75f, 1.25f, 0.25f, 1);
        c.enableMetronome(true);
        c.metronome()->setVolume(0.5f);
        c.setCountDownEnabled(true);
        c.setRepeatedCountDownEnabled(true);
    }
    std::vector<float> l(kBlock), r(kBlock);
    float* ch[2] = {l.data(), r.data()};
    double worst = 0.0, wall = 0.0, audio = 0.0, first = 0.0, worstCpu = 0.0;
    for (auto _ : state) {
        if (extras)
            c.setBarRange(0, kBars - 1, 0, 0);
        else
            c.setBarRange(-1, -1, 0, 0);
        c.play();
        int laps = 0;
        std::int64_t last = c.currentPosInSample();
        // With the loop on, the conductor would keep delivering audio, so the third wrap ends the
        // run. Without it the position does not jump back, and the run ends when the conductor
        // returns no frames. The starting flag is true for the first block only.
        for (bool starting = true; laps < 3; starting = false) {
            const auto t0 = std::chrono::steady_clock::now();
            const double cpu0 = threadCpuSeconds();
            const int n = c(ch, 2, kBlock);
            const double cpu = threadCpuSeconds() - cpu0;
            // The CPU reading is taken inside the wall clock interval, so a wall time well above
            // the CPU time means the thread was waiting or was interrupted. Only this call is
            // summed; the setBarRange and play calls before it are left out of the counters,
            // though not out of the benchmark's own time.
            const double spent =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // The empty call that marks the end is dropped before the sums, so it adds no time
            // without audio.
            if (n <= 0)
                break;
            worstCpu = std::max(worstCpu, cpu);
            if (starting)
                first = std::max(first, spent);
            worst = std::max(worst, spent);
            wall += spent;
            audio += n / 44100.0;
            const std::int64_t now = c.currentPosInSample();
            // A position lower than the one after the previous block means the loop went back to
            // its start, which counts as one lap.
            laps += now < last;
            last = now;
        }
        // Keeps the optimizer from treating the rendered samples as unused.
        benchmark::DoNotOptimize(l.data());
    }
    report(state, audio, wall, worst);
    state.counters["first_block_ms"] = first * 1000.0; // includes the synth reset at play()
    state.counters["worst_cpu_ms"] = worstCpu * 1000.0;
}

// The same events on a synth of its own, one stereo output, no mixer or effects.
void BM_BareFluidSynth(benchmark::State& state)
{
    const Timeline t = denseScore();
    const TempoMap tempo(t.tempos);
    // One performer event placed at an absolute frame of the score, with the synth channel it goes
    // to already worked out.
    struct Event
    {
        std::int64_t frame;
        PerformanceEvent e;
        int channel;
    };
    std::vector<Event> events;
    for (std::size_t m = 0; m < t.tracks.size(); ++m) {
        const int slotCount = t.tracks[m].drums ? 1 : 6;
        for (const PerformanceEvent& e :
             Performer::perform(t.tracks[m], slotCount, t.totalTicks())) {
            // Six channels per pitched track, one per slot, with everything from 9 up moved by one
            // so that channel 9 stays free for the drums. Track 1 slot 2 gives 8 and stays 8, slot
            // 3 gives 9 and becomes 10. The bass, track 2, ends at 18, below the 32 channels set
            // up further down.
            const int channel = t.tracks[m].drums ? 9 : int(m) * 6 + e.slot + (m * 6 + e.slot >= 9);
            events.push_back({std::llround(tempo.frameAt(e.tick)), e, channel});
        }
    }
    // Events on the same frame go out in the order of the PerformanceKind values. The stable sort
    // keeps events that tie on both in the order they were collected.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.e.kind < b.e.kind;
    });
    // At 140 a quarter lasts 18900 frames, so 128 quarters make 2419200 frames: 2362 full blocks
    // and a last one of 512.
    const std::int64_t length = std::llround(tempo.frameAt(double(t.totalTicks())));

    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
    fluid_settings_setint(settings, "synth.midi-channels", 32);
    fluid_settings_setint(settings, "synth.polyphony", 512);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    // The encoded path is a temporary that lives until the end of this statement, so its pointer
    // may be used in this call only.
    const int font = fluid_synth_sfload(
        synth, QFile::encodeName(SoundEngine::defaultSoundFontPath()).constData(), 1);
    for (std::size_t m = 0; m < t.tracks.size(); ++m) {
        if (t.tracks[m].drums)
            continue;
        for (int s = 0; s < 6; ++s) {
            // Has to give the same channel as the formula used for the events, or notes would land
            // on channels that were given neither the program nor the bend range.
            const int channel = int(m) * 6 + s + (m * 6 + s >= 9);
            fluid_synth_program_select(synth, channel, font, 0, t.tracks[m].program);
            fluid_synth_pitch_wheel_sens(synth, channel, Performer::kBendRange);
        }
    }
    std::vector<float> l(kBlock), r(kBlock);
    double worst = 0.0, wall = 0.0, audio = 0.0, worstCpu = 0.0;
    for (auto _ : state) {
        std::size_t next = 0;
        for (std::int64_t frame = 0; frame < length;) {
            // The measured span covers clearing the buffers, sending the events and rendering, all
            // of which count towards the block's cost.
            const auto t0 = std::chrono::steady_clock::now();
            const double cpu0 = threadCpuSeconds();
            const int n = int(std::min<std::int64_t>(kBlock, length - frame));
            // fluid_synth_process adds to the buffers it is given, so samples of the previous
            // block would be mixed in again without this.
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            int pos = 0;
            // Splits the block at each event so that events take effect on their exact frame. If
            // the first pending event lies 300 frames into the block, 300 frames are rendered, the
            // event is sent, and rendering goes on from there.
            while (pos < n) {
                while (next < events.size() && events[next].frame <= frame + pos) {
                    const Event& ev = events[next++];
                    switch (ev.e.kind) {
                    case PerformanceKind::NoteOn:
                        fluid_synth_noteon(synth, ev.channel, ev.e.key, ev.e.value);
                        break;
                    case PerformanceKind::NoteOff:
                        fluid_synth_noteoff(synth, ev.channel, ev.e.key);
                        break;
                    case PerformanceKind::PitchBend:
                        fluid_synth_pitch_bend(synth, ev.channel, ev.e.bend);
                        break;
                    case PerformanceKind::Control:
                        fluid_synth_cc(synth, ev.channel, ev.e.key, ev.e.value);
                        break;
                    default:
                        break;
                    }
                }
                int until = n;
                // Events up to frame + pos have been sent by now, so the next one lies beyond it.
                // That makes until greater than pos, and the loop moves forward on each pass.
                if (next < events.size())
                    until = int(std::min<std::int64_t>(n, events[next].frame - frame));
                float* outs[2] = {l.data() + pos, r.data() + pos};
                fluid_synth_process(synth, until - pos, 0, nullptr, 2, outs);
                pos = until;
            }
            frame += n;
            worstCpu = std::max(worstCpu, threadCpuSeconds() - cpu0);
            const double spent =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, spent);
            wall += spent;
            audio += n / 44100.0;
        }
        fluid_synth_system_reset(synth);
        benchmark::DoNotOptimize(l.data());
    }
    report(state, audio, wall, worst);
    state.counters["worst_cpu_ms"] = worstCpu * 1000.0;
    // The synth goes first because it was created from these settings and they must outlive it.
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}

// The iteration count is fixed at 3, since one iteration already renders a whole score or three
// laps of it.
BENCHMARK(BM_BareFluidSynth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Engine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
