/*
 * Checks the rules a Timeline must satisfy and the conversion between ticks and audio frames that
 * TempoMap does. The validation test damages one thing at a time in a valid fixture and looks for
 * a telling word in the message. The tempo tests compare the map with frame counts worked out by
 * hand, in both directions, for stepped tempos and for linear ramps.
 */
#include "enginefixtures.h"
#include "soundengine/tempomap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace wyn;

namespace {

TEST(Timeline, ValidationNamesTheProblem)
{
    struct Case
    {
        const char* expected; // a word of the message
        std::function<void(Timeline&)> spoil;
    };
    const std::vector<Case> cases = {
        {"no bars", [](Timeline& t) { t.barTicks.clear(); }},
        {"length", [](Timeline& t) { t.barTicks[1] = 0; }},
        {"play order",
         [](Timeline& t) {
             t.playOrder = {0, 9};
         }},
        {"tempo",
         [](Timeline& t) {
             t.tempos = {{0, -5.0}};
         }},
        {"tempo",
         [](Timeline& t) {
             t.tempos = {{0, 120.0}, {999999, 90.0}};
         }},
        {"instrument", [](Timeline& t) { t.tracks[0].program = 128; }},
        {"outside", [](Timeline& t) { t.tracks[1].notes[0].start = 4 * enginetest::kBar; }},
        {"velocity", [](Timeline& t) { t.tracks[0].notes[0].velocity = 0; }},
        {"no length", [](Timeline& t) { t.tracks[0].notes[2].length = 0; }},
        {"bend",
         [](Timeline& t) {
             t.tracks[0].notes[0].bend = {{0.5f, 30.0f}};
         }},
        {"volume", [](Timeline& t) { t.tracks[0].volume = 2.0f; }},
    };
    // An undamaged fixture gives an empty message, so each message below comes from the damage
    // done to it.
    EXPECT_EQ(enginetest::twoTrackFixture().validate(), "");
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps one case's damage out of the next.
        Timeline t = enginetest::twoTrackFixture();
        c.spoil(t);
        const std::string problem = t.validate();
        EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
    }
}

TEST(TempoMap, FollowsTempoChanges)
{
    // The change to 60 falls at tick 3840. Tick 4800 is one quarter later, so its frame is 4 *
    // 22050 + 44100 = 132300.
    const TempoMap map({{0, 120.0}, {4 * kTicksPerQuarter, 60.0}});
    struct Case
    {
        double tick;
        double frame;
    };
    // 120: a quarter lasts 22050 frames; 60: 44100.
    for (const Case& c :
         {Case{0, 0}, Case{960, 22050}, Case{3840, 88200}, Case{4800, 132300}, Case{480, 11025}}) {
        EXPECT_DOUBLE_EQ(map.frameAt(c.tick), c.frame) << c.tick;
        // Mapping the frame back must give the tick, also exactly on the change of tempo.
        EXPECT_NEAR(map.tickAt(c.frame), c.tick, 1e-9) << c.frame;
    }
    EXPECT_DOUBLE_EQ(map.quarterBpmAt(5000), 60.0);
    EXPECT_DOUBLE_EQ(TempoMap().frameAt(960), 22050); // no tempo: 120
}

TEST(TempoMap, RampsChangeTheTempoSmoothly)
{
    // 60 rising linearly to 120 over four quarters, then 120.
    TempoChange ramp{0, 60.0};
    // The ramp ends where the next change stands, here tick 3840.
    ramp.rampToBpm = 120.0;
    const TempoMap map({ramp, {4 * kTicksPerQuarter, 120.0}});
    // frames(t) = 44100 * 60 / 960 * ln(bpm(t) / 60) / slope, slope = 60 / 3840 bpm per tick.
    const double scale = 44100.0 * 60.0 / 960.0 / (60.0 / 3840.0);
    // The tempo doubles over the ramp, hence ln(120 / 60). The scale is 176400, which gives about
    // 122271 frames.
    const double rampFrames = scale * std::log(2.0);
    struct Case
    {
        double tick;
        double frame;
        double bpm;
    };
    // At tick 1920 the tempo is 60 + 1920 / 64 = 90, so the logarithm is that of 90 / 60 = 1.5.
    // Tick 4800 adds one quarter at the steady 120.
    for (const Case& c : {Case{0, 0, 60}, Case{1920, scale * std::log(1.5), 90},
                          Case{3840, rampFrames, 120}, Case{4800, rampFrames + 22050, 120}}) {
        EXPECT_NEAR(map.frameAt(c.tick), c.frame, 1e-6) << c.tick;
        EXPECT_NEAR(map.tickAt(c.frame), c.tick, 1e-6) << c.tick;
        EXPECT_NEAR(map.quarterBpmAt(c.tick), c.bpm, 1e-9) << c.tick;
    }
    // Slower than 120 throughout, faster than 60: between the two step timings.
    EXPECT_GT(rampFrames, 4 * 22050.0);
    EXPECT_LT(rampFrames, 4 * 44100.0);
    // A ramp on the last change has nothing to reach and holds its tempo.
    TempoChange last{0, 90.0};
    last.rampToBpm = 200.0;
    EXPECT_DOUBLE_EQ(TempoMap({last}).quarterBpmAt(1e6), 90.0);
}

} // namespace
