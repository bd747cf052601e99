// The conductor's playing settings: relative tempo, loop and speed trainer, metronome and
// count-in, transposition, and what the note filters see while they act.

#include "enginefixtures.h"

#include "wyn/conductor.h"
#include "wyn/instrument.h"
#include "wyn/musician.h"
#include "wyn/noteautomation_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace wyn;
using namespace enginetest;

namespace {

Timeline silentBars(int bars)
{
    Timeline t;
    t.barTicks.assign(static_cast<std::size_t>(bars), kBar);
    t.tempos = {{0, 120.0}};
    TimelineTrack quiet;
    quiet.name = "Quiet";
    t.tracks = {quiet};
    return t;
}

// One long note on a track without strings; drums plays a kick instead.
Timeline sustainedNote(int program, bool drums)
{
    Timeline t = silentBars(1);
    TimelineNote n;
    n.start = 0;
    n.length = kBar;
    n.pitch = drums ? 36 : 57;
    n.velocity = 100;
    t.tracks[0].program = program;
    t.tracks[0].drums = drums;
    t.tracks[0].notes = {n};
    return t;
}

void setUp(Conductor& c, const Timeline& t)
{
    ASSERT_TRUE(c.setTimeline(t));
    c.build();
    c.flushSample();
}

// Fundamental frequency of a stretch of sound: the shortest lag whose autocorrelation comes
// close to the best one (so that two periods are not taken for one).
double pitchOf(const std::vector<float>& s, std::size_t from, std::size_t length)
{
    std::vector<double> score(1200, 0.0);
    double best = 0.0;
    for (std::size_t lag = 20; lag < score.size(); ++lag) {
        double sum = 0.0;
        for (std::size_t i = from; i < from + length; ++i)
            sum += double(s[i]) * s[i + lag];
        score[lag] = sum;
        best = std::max(best, sum);
    }
    for (std::size_t lag = 21; lag + 1 < score.size(); ++lag) {
        if (score[lag] >= 0.9 * best && score[lag] >= score[lag - 1] &&
            score[lag] >= score[lag + 1])
            return 44100.0 / static_cast<double>(lag);
    }
    return 0.0;
}

bool clicksAt(const std::vector<std::int64_t>& onsets, std::int64_t from, std::int64_t to,
              int expected)
{
    int found = 0;
    for (std::int64_t o : onsets)
        found += o >= from && o < to;
    return found == expected;
}

TEST(PlayingSettings, RelativeTempoStretchesTheTimeBetweenNotes)
{
    struct Case
    {
        bool relative;
        float coefficient;
        double stretch; // of the time to the last onset and of the whole render
    };
    const Timeline guitar = [] {
        Timeline t = twoTrackFixture();
        t.tracks[1].notes.clear();
        return t;
    }();
    const std::int64_t lastOnset = onsetFrames(guitar, 0).back();
    for (const Case& k : {Case{false, 0.5f, 1.0}, Case{true, 0.5f, 2.0}, Case{true, 2.0f, 0.5},
                          Case{true, 1.0f, 1.0}}) {
        Conductor c("Document");
        setUp(c, guitar);
        c.setTempoCoeff(k.coefficient);
        c.enableRelativeTempo(k.relative);
        EXPECT_FLOAT_EQ(c.getTempoCoeff(), k.relative ? k.coefficient : 1.0f);
        EXPECT_FLOAT_EQ(c.relativeTempo(), c.getTempoCoeff());
        c.play();
        const Render r = pull(c, {1024}, 80 * 44100);
        const std::vector<std::int64_t> onsets = detectOnsets(r.left, r.right);
        ASSERT_FALSE(onsets.empty());
        EXPECT_NEAR(double(onsets.back()), lastOnset * k.stretch, 1024.0) << k.coefficient;
        EXPECT_NEAR(double(r.musicFrames), 4.0 * kFramesPerBar * k.stretch, 2.0) << k.coefficient;
        // The position keeps counting in score time.
        EXPECT_EQ(c.currentPosInSample(), 4 * kFramesPerBar);
    }
}

TEST(PlayingSettings, SpeedTrainerPlaysEachLapFasterUpToItsTarget)
{
    Conductor c("Document");
    setUp(c, twoTrackFixture());
    c.enableLoop(true);
    c.enableSpeedTrainer(true);
    c.setSpeedTrainer(0.5f, 1.0f, 0.25f, 1);
    ASSERT_TRUE(c.setBarRange(1, 1, 0, 0));
    EXPECT_FLOAT_EQ(c.speedTrainerCurrentFactor(), 0.5f);
    c.play();

    // Pull small blocks and note where the position jumps back to the range's start.
    std::vector<float> l(64), r(64);
    float* ch[2] = {l.data(), r.data()};
    std::vector<std::int64_t> lapStarts = {0};
    std::vector<float> factors = {c.speedTrainerCurrentFactor()};
    std::int64_t rendered = 0, last = c.currentPosInSample();
    while (lapStarts.size() < 5 && rendered < 40 * 44100) {
        ASSERT_EQ(c(ch, 2, 64), 64);
        rendered += 64;
        const std::int64_t now = c.currentPosInSample();
        if (now < last) {
            lapStarts.push_back(rendered);
            factors.push_back(c.speedTrainerCurrentFactor());
        }
        last = now;
    }
    ASSERT_EQ(lapStarts.size(), 5u);
    const double third = double(lapStarts[3] - lapStarts[2]);
    const double expected[] = {2.0, 4.0 / 3.0, 1.0, 1.0}; // 0.5, 0.75, 1.0, then 1.0 holds
    for (int lap = 0; lap < 4; ++lap) {
        const double length = double(lapStarts[lap + 1] - lapStarts[lap]);
        EXPECT_NEAR(length / third, expected[lap], 0.01 * expected[lap]) << "lap " << lap;
    }
    EXPECT_NEAR(third, double(kFramesPerBar), 128.0);
    EXPECT_EQ(factors, (std::vector<float>{0.5f, 0.75f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(c.isPlaying());

    // Changing the trainer starts it again from its first tempo; a slowing trainer is allowed.
    c.setSpeedTrainer(1.5f, 0.75f, 0.5f, 2);
    EXPECT_FLOAT_EQ(c.speedTrainerCurrentFactor(), 1.5f);
    c.enableSpeedTrainer(false);
    EXPECT_FLOAT_EQ(c.speedTrainerCurrentFactor(), 1.0f);
}

TEST(PlayingSettings, LoopWithoutRangePlaysTheScoreOnce)
{
    Conductor c("Document");
    setUp(c, twoTrackFixture());
    c.enableLoop(true);
    EXPECT_TRUE(c.isLoopEnabled());
    c.play();
    const Render r = pull(c, {1024}, 20 * kFramesPerBar);
    EXPECT_EQ(r.musicFrames, 4 * kFramesPerBar);
    EXPECT_TRUE(c.songEnded());
}

TEST(PlayingSettings, MetronomeAndCountInClickOnTheBeats)
{
    // A silent one-bar loop, four bars of output: which of them carry four clicks.
    struct Case
    {
        bool countIn, repeated, metronome;
        float volume;
        bool clicks[4];
    };
    const Case cases[] = {
        {false, false, true, 0.5f, {true, true, true, true}},
        {false, false, true, 0.0f, {false, false, false, false}},
        {false, false, false, 0.5f, {false, false, false, false}},
        {true, false, false, 0.5f, {true, false, false, false}},
        {true, true, false, 0.5f, {true, false, true, false}},
        {true, true, true, 1.0f, {true, true, true, true}},
    };
    for (const Case& k : cases) {
        const std::string what = std::to_string(k.countIn) + std::to_string(k.repeated) +
                                 std::to_string(k.metronome) + " " + std::to_string(k.volume);
        Conductor c("Document");
        setUp(c, silentBars(2));
        c.enableLoop(true);
        ASSERT_TRUE(c.setBarRange(1, 1, 0, 0));
        c.setCountDownEnabled(k.countIn);
        c.setRepeatedCountDownEnabled(k.repeated);
        c.enableMetronome(k.metronome);
        c.metronome()->setVolume(k.volume);
        EXPECT_EQ(c.countDown(), k.countIn);
        EXPECT_EQ(c.isMetronomeEnabled(), k.metronome);
        c.play();
        const Render r = pull(c, {882}, 4 * kFramesPerBar); // 400 blocks, exactly
        ASSERT_EQ(static_cast<std::int64_t>(r.left.size()), 4 * kFramesPerBar) << what;
        const bool any =
            std::find(std::begin(k.clicks), std::end(k.clicks), true) != std::end(k.clicks);
        EXPECT_EQ(energy(r.left) > 0.0, any) << what;
        if (!any)
            continue; // silence: no onsets to look for
        const std::vector<std::int64_t> onsets = detectOnsets(r.left, r.right);
        for (int bar = 0; bar < 4; ++bar) {
            EXPECT_TRUE(clicksAt(onsets, bar * kFramesPerBar - 1024,
                                 (bar + 1) * kFramesPerBar - 1024, k.clicks[bar] ? 4 : 0))
                << what << " bar " << bar;
            if (!k.clicks[bar])
                continue;
            for (int beat = 0; beat < 4; ++beat) {
                const std::int64_t at = bar * kFramesPerBar + beat * kFramesPerBar / 4;
                EXPECT_TRUE(clicksAt(onsets, at - 1024, at + 1024, 1))
                    << what << " bar " << bar << " beat " << beat;
            }
        }
    }
}

TEST(PlayingSettings, CountInDelaysTheMusicByOneBarOfItsMetre)
{
    Timeline t = twoTrackFixture();
    t.tracks[1].notes.clear();
    t.beatTicks = {kBar / 4, kBar / 4, kBar / 4, kBar / 4};
    t.barTicks = {kBar * 3 / 4, kBar, kBar, kBar}; // a 3/4 bar first: a count-in of three beats
    t.tracks[0].notes.erase(t.tracks[0].notes.begin() + 3);
    for (std::size_t i = 3; i < t.tracks[0].notes.size(); ++i)
        t.tracks[0].notes[i].start -= kBar / 4;
    Conductor c("Document");
    setUp(c, t);
    c.setCountDownEnabled(true);
    c.play();
    const Render r = pull(c);
    const std::int64_t countIn = kFramesPerBar * 3 / 4;
    EXPECT_EQ(r.musicFrames, countIn + c.scoreLengthInSamples());
    int bar = -1, tick = -1;
    const std::vector<std::int64_t> onsets = detectOnsets(r.left, r.right);
    EXPECT_TRUE(clicksAt(onsets, -1024, countIn - 1024, 3));
    for (std::int64_t music : onsetFrames(t, 0))
        EXPECT_TRUE(clicksAt(onsets, countIn + music - 1024, countIn + music + 1024, 1)) << music;
    c.getCurrentPos(bar, tick);
    EXPECT_EQ(bar, 3);
}

TEST(PlayingSettings, TranspositionMovesPitchedTracksOnly)
{
    const Timeline flute = sustainedNote(73, false);
    auto render = [](const Timeline& t, float semitones) {
        Conductor c("Document");
        setUp(c, t);
        c.setPitchTransposition(semitones);
        c.play();
        return pull(c);
    };
    const Render plain = render(flute, 0.0f);
    const double base = pitchOf(plain.left, 22050, 4096);
    EXPECT_NEAR(base, 220.0, 220.0 * 0.02);
    struct Case
    {
        float semitones;
        double ratio;
    };
    for (const Case& k : {Case{12.0f, 2.0}, Case{-12.0f, 0.5}, Case{7.0f, 1.4983}}) {
        const Render moved = render(flute, k.semitones);
        EXPECT_NEAR(pitchOf(moved.left, 22050, 4096) / base, k.ratio, 0.02 * k.ratio)
            << k.semitones;
    }
    const Timeline kick = sustainedNote(0, true);
    const Render drums = render(kick, 0.0f);
    const Render drumsMoved = render(kick, 5.0f);
    EXPECT_GT(energy(drums.left), 0.0);
    // Alike to within a hundredth of their peak (what sounded before leaves the synth a few
    // ten-thousandths apart); a drum moved by five semitones would differ by its whole level.
    ASSERT_EQ(drums.left.size(), drumsMoved.left.size());
    float apart = 0.0f, peak = 0.0f;
    for (std::size_t i = 0; i < drums.left.size(); ++i) {
        apart = std::max(apart, std::abs(drums.left[i] - drumsMoved.left[i]));
        peak = std::max(peak, std::abs(drums.left[i]));
    }
    EXPECT_LT(apart, 0.01f * peak);

    Conductor c("Document");
    for (const auto& [given, kept] : {std::pair{2.4f, 2.0f}, std::pair{40.0f, 12.0f},
                                      std::pair{-40.0f, -12.0f}, std::pair{NAN, -12.0f}}) {
        c.setPitchTransposition(given);
        EXPECT_FLOAT_EQ(c.pitchTransposition(), kept) << given;
    }
}

// An organ holds a key over two bars while the same key is struck again, a transposition apart:
// nothing may keep sounding once both have ended.
TEST(PlayingSettings, ATranspositionChangeLeavesNoKeyHanging)
{
    Timeline t = sustainedNote(19, false);
    t.barTicks.assign(3, kBar);
    t.tracks[0].notes[0].length = 2 * kBar;
    TimelineNote again = t.tracks[0].notes[0];
    again.start = 2 * kTicksPerQuarter;
    again.length = kTicksPerQuarter;
    t.tracks[0].notes.push_back(again);
    Conductor c("Document");
    setUp(c, t);
    c.play();
    const Render first = pull(c, {1024}, kFramesPerBar / 4);
    c.setPitchTransposition(3.0f);
    const Render rest = pull(c);
    ASSERT_EQ(static_cast<std::int64_t>(first.left.size()) + rest.musicFrames, 3 * kFramesPerBar);
    EXPECT_GT(energy(first.left), 0.0);
    // The last half bar and the release after it.
    const auto lastHalf = static_cast<std::size_t>(rest.musicFrames - kFramesPerBar / 2);
    EXPECT_LT(energy(rest.left, lastHalf), 1e-6 * energy(first.left));
}

TEST(PlayingSettings, NoteFiltersSeeEachNoteStartThenEndOnTheEngineThread)
{
    struct Seen
    {
        int state;
        int key;
    };
    Conductor c("Document");
    setUp(c, twoTrackFixture());
    c.setPitchTransposition(2.0f);
    c.enableLoop(true);
    ASSERT_TRUE(c.setBarRange(0, 0, 0, 0));
    std::vector<Seen> seen;
    std::thread::id caller;
    Musician* guitar = c.getMusician(0);
    const int id =
        guitar->installEventFilter(4, [&](Automation_impl* a, AutomationCallBackState state) {
            caller = std::this_thread::get_id();
            seen.push_back({state, static_cast<NoteAutomation_impl*>(a)->getMidi()});
        });
    c.play();
    // Two laps of bar 1, then into the third until its second note sounds.
    std::thread engine([&] { pull(c, {700}, 2 * kFramesPerBar + 30000); });
    engine.join();
    EXPECT_NE(caller, std::this_thread::get_id());
    EXPECT_TRUE(guitar->removeEventFilter(4, id));
    const std::vector<Seen> before = seen;
    pull(c, {700}, kFramesPerBar);
    EXPECT_EQ(seen.size(), before.size()) << "a removed filter was called";

    // Four notes a lap, each a start and then its end, in the order they sound, two semitones
    // up; the third lap has started its first two.
    const int keys[4] = {66, 69, 71, 73};
    ASSERT_EQ(before.size(), 2u * 8u + 3u);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].state, i % 2 == 0 ? NoteStarts : NoteEnds) << i;
        EXPECT_EQ(before[i].key, keys[(i / 2) % 4]) << i;
    }
}

TEST(PlayingSettings, SeekingIntoANoteGivesNoEndWithoutItsStart)
{
    Conductor c("Document");
    setUp(c, twoTrackFixture());
    std::vector<int> states;
    c.getMusician(1)->installEventFilter(
        4, [&](Automation_impl*, AutomationCallBackState s) { states.push_back(s); });
    auto balance = [&] {
        int open = 0;
        for (int s : states) {
            open += s == NoteStarts ? 1 : -1;
            EXPECT_GE(open, 0);
            EXPECT_LE(open, 1);
        }
        return open;
    };
    // The bass rings from the bar's start for a beat and a half: start in the middle of it.
    ASSERT_TRUE(c.seekTo(0, utils::rational(1, 2)));
    c.play();
    pull(c, {512}, kFramesPerBar);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), NoteStarts);
    EXPECT_EQ(balance(), 1); // bar 2's first note sounds now
    // Jumping away while it sounds ends it for the filters.
    ASSERT_TRUE(c.seekTo(2, 0));
    pull(c, {512}, 512);
    EXPECT_EQ(balance(), 0);
}

} // namespace
