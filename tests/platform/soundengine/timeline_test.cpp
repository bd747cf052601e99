#include "enginefixtures.h"
#include "soundengine/tempomap.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(enginetest::twoTrackFixture().validate(), "");
    for (const Case& c : cases) {
        Timeline t = enginetest::twoTrackFixture();
        c.spoil(t);
        const std::string problem = t.validate();
        EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
    }
}

TEST(TempoMap, FollowsTempoChanges)
{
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
        EXPECT_NEAR(map.tickAt(c.frame), c.tick, 1e-9) << c.frame;
    }
    EXPECT_DOUBLE_EQ(map.quarterBpmAt(5000), 60.0);
    EXPECT_DOUBLE_EQ(TempoMap().frameAt(960), 22050); // no tempo: 120
}

} // namespace
