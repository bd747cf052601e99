#include "renderer/bands/kvtablaturerhythm.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::ScoreBuilder;
using Rhythm = KVTablatureRhythm::Rhythm;
using utils::rational;

// One 4/4 bar of a guitar track, one rhythm per voice ("" leaves a voice empty).
std::unique_ptr<kv::Score> guitarBar(const std::vector<std::string>& voices)
{
    ScoreBuilder builder;
    builder.bars(1).track("e-gtr6");
    for (size_t v = 0; v < voices.size(); ++v) {
        if (!voices[v].empty())
            builder.at(0, int(v)).beats(voices[v]);
    }
    return builder.build();
}

// Displayed note values and dots of records as text: "5" an eighth, "4." a dotted quarter,
// "r4" a quarter rest.
std::string shown(const BeatLayoutRecords& records)
{
    std::string s;
    for (const BeatLayoutRecord& r : records) {
        if (!s.empty())
            s += ' ';
        s += (r.isRest ? "r" : "") + std::to_string(r.noteValue);
    }
    return s;
}

std::string beams(const BeatLayoutRecords& records)
{
    std::string s;
    for (const BeatLayoutRecord& r : records)
        s += !r.beamed ? '-' : r.beamStart ? '[' : r.beamEnd ? ']' : '=';
    return s;
}

TEST(TablatureRhythm, GapsMapToTheValueThatFillsThem)
{
    struct Case
    {
        rational gap;
        int enters, times;
        Rhythm expected;
    };
    const Case cases[] = {
        {4, 0, 0, {2, 0}},
        {2, 0, 0, {3, 0}},
        {rational(7, 4), 0, 0, {4, 2}},
        {rational(3, 2), 0, 0, {4, 1}},
        {1, 0, 0, {4, 0}},
        {rational(1, 2), 0, 0, {5, 0}},
        {rational(3, 4), 0, 0, {5, 1}},
        {rational(7, 8), 0, 0, {5, 2}},
        {rational(1, 4), 0, 0, {6, 0}},
        {rational(3, 16), 0, 0, {7, 1}},
        {rational(1, 16), 0, 0, {8, 0}},
        {rational(7, 256), 0, 0, {10, 2}},
        // A triplet eighth's gap reads as an eighth; a quintuplet sixteenth as a sixteenth.
        {rational(1, 3), 3, 2, {5, 0}},
        {rational(1, 5), 5, 4, {6, 0}},
        // Gaps no value with up to two dots fills: a dotted half, a dotted whole, odd ones.
        {3, 0, 0, {4, 0}},
        {6, 0, 0, {4, 0}},
        {rational(5, 8), 0, 0, {4, 0}},
        {rational(1, 128), 0, 0, {4, 0}},
        {0, 0, 0, {4, 0}},
        // A ratio with a zero side scales nothing and never divides by zero.
        {rational(1, 2), 3, 0, {5, 0}},
        {rational(1, 2), 0, 2, {5, 0}},
    };
    for (const Case& c : cases) {
        Rhythm r;
        ASSERT_NO_THROW(r = KVTablatureRhythm::rhythmOfGap(c.gap, c.enters, c.times));
        EXPECT_EQ(r, c.expected) << c.gap << " at " << c.enters << ":" << c.times;
    }
}

TEST(TablatureRhythm, MergedLaneShowsTheTimeToTheNextAttackOfAnyVoice)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> voices;
        std::string shown;
        std::string beams;
    };
    const Case cases[] = {
        // Attacks at 0, 1/2 and 1: the first quarter shows an eighth, beamed with the second.
        {"two voices", {"4@1:3 4@1:5 2@1:7", "8 8@2:3 4 2"}, "5 5 4 3", "[]--"},
        // The lane starts at voice 1's attack, before voice 0's first one.
        {"later first voice", {"4 4@1:3 2@1:3", "8 8@2:2 4 2"}, "5 4 3", "---"},
        // A dotted half up to the next attack has no single value: a plain quarter.
        {"dotted half gap", {"2.@1:3 4@1:5", ""}, "4 4", "--"},
        // Rests are passed over: the attack lasts up to the next note of any voice.
        {"rests inside", {"4@1:3 4 2@1:5", "1"}, "3 3", "--"},
        // A triplet's gaps of 1/3 read as eighths under the triplet's ratio.
        {"triplet", {"8t3@1:1 8t3@1:2 8t3@1:3 4@1:3 2@1:3", ""}, "5 5 5 4 3", "[=]--"},
        {"empty lane", {"1", "1"}, "", ""},
    };
    for (const Case& c : cases) {
        auto score = guitarBar(c.voices);
        const kv::Bar& bar = *score->track(0)->bar(0);
        const BeatLayoutRecords records =
            KVTablatureRhythm::mergedLaneRecords(bar, {0, 1}, 0x3, {});
        EXPECT_EQ(shown(records), c.shown) << c.name;
        EXPECT_EQ(beams(records), c.beams) << c.name;
    }
}

TEST(TablatureRhythm, MergedRecordTakesTheShortestBeatAndItsFlags)
{
    auto score = guitarBar({"4@1:3 4@1:3 2@1:3", "8@2:3 8@2:3 8@2:3 16.@2:3 32@2:3 2@2:3"});
    const kv::Bar& bar = *score->track(0)->bar(0);
    const BeatLayoutRecords records = KVTablatureRhythm::mergedLaneRecords(bar, {0, 1}, 0x3, {});
    ASSERT_EQ(records.size(), 6u);
    // At 0 the eighth of voice 1 is shorter than the quarter of voice 0.
    EXPECT_EQ(records[0].beat, bar.voice(1)->beat(0));
    EXPECT_EQ(records[0].length, rational(1, 2));
    EXPECT_EQ(records[2].offset, rational(1));
    // At 1 the quarter of voice 0 and the eighth of voice 1 start together.
    EXPECT_EQ(records[2].beat, bar.voice(1)->beat(2));
    EXPECT_EQ(shown(records), "5 5 5 6 7 3");
    EXPECT_EQ(beams(records), "[][=]-");

    // Only shorter beats replace the first one found; the shortest-beat helpers agree.
    EXPECT_EQ(KVTablatureRhythm::shortestNonRestBeat(bar, 0, 0x3), bar.voice(1)->beat(0));
    EXPECT_FALSE(KVTablatureRhythm::isShortestNonRestBeat(*bar.voice(0)->beat(0), 0x3));
    EXPECT_TRUE(KVTablatureRhythm::isShortestNonRestBeat(*bar.voice(0)->beat(0), 0x1));
    EXPECT_EQ(KVTablatureRhythm::nextNonRestBeat(bar, 0, 1), bar.voice(0)->beat(2));
    EXPECT_EQ(KVTablatureRhythm::nextNonRestBeat(bar, 0, 2), nullptr);
}

// Stem groups with a spacing of 9 (a space size of 6 in tablature).
KVTablatureRhythm::StemGroup lane(bool down)
{
    KVTablatureRhythm::StemGroup g;
    g.spacing = 9.0f;
    g.down = down;
    g.laneStart = down ? 54 : -9;
    g.baseLength = 13;
    return g;
}

KVTablatureRhythm::StemRecord stem(int x, int noteValue, bool rest = false, int dots = 0)
{
    KVTablatureRhythm::StemRecord r;
    r.x = x;
    r.y0 = 54;
    r.length = 13;
    r.noteValue = noteValue;
    r.isRest = rest;
    r.dots = dots;
    return r;
}

std::string bars(const std::vector<KVTablatureRhythm::BeamBar>& bars)
{
    std::string s;
    for (const auto& b : bars)
        s += std::to_string(b.level) + ":" + std::to_string(int(b.x1)) + "-" +
             std::to_string(int(b.x2)) + (b.x2 - b.x1 == 4.5 ? "s" : "") + " ";
    return s;
}

TEST(TablatureRhythm, BeamLevelsJoinNeighboursAndStubTheLoneOnes)
{
    using StemRecord = KVTablatureRhythm::StemRecord;
    struct Case
    {
        const char* name;
        std::vector<StemRecord> records;
        std::string bars;
    };
    const Case cases[] = {
        {"eighths", {stem(0, 5), stem(20, 5)}, "0:0-20 "},
        {"sixteenths joined", {stem(0, 6), stem(20, 6), stem(40, 5)}, "0:0-40 1:0-20 "},
        // First record alone at a level: stub to the right; last record: to the left.
        {"first alone", {stem(0, 6), stem(20, 5)}, "0:0-20 1:0-4s "},
        {"last alone", {stem(0, 5), stem(20, 6)}, "0:0-20 1:15-20s "},
        // In between: towards the neighbour that needs more levels, to the left on a tie.
        {"middle towards more", {stem(0, 5), stem(20, 7), stem(40, 6)}, "0:0-40 1:20-40 2:20-24s "},
        {"middle tie", {stem(0, 5), stem(20, 6), stem(40, 5)}, "0:0-40 1:15-20s "},
        {"middle after more",
         {stem(0, 5), stem(20, 6), stem(40, 5), stem(60, 6)},
         "0:0-60 1:15-20s 1:55-60s "},
        // A rest needs no level.
        {"rest between", {stem(0, 6), stem(20, 6, true), stem(40, 6)}, "0:0-40 1:0-4s 1:35-40s "},
        {"lone record", {stem(0, 6)}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bars(KVTablatureRhythm::beamBars(lane(true), c.records)), c.bars) << c.name;
}

TEST(TablatureRhythm, StemPiecesByValueAndStaff)
{
    const auto down = lane(true);
    // Lane below a six-string staff of spacing 9: starts at 54, stem end at 67.
    EXPECT_EQ(KVTablatureRhythm::stemEnd(down, stem(0, 5)), 67.0);
    EXPECT_EQ(KVTablatureRhythm::stemEnd(lane(false), stem(0, 5)), -22.0);

    auto pieces = [](const KVTablatureRhythm::StemGroup& g, KVTablatureRhythm::StemRecord r,
                     bool slashed = false, std::vector<double> lines = {}) {
        r.slashed = slashed;
        r.noteLines = lines;
        std::string s;
        for (const QLineF& l : KVTablatureRhythm::stemPieces(g, r))
            s += std::to_string(int(std::lround(l.y1()))) + ">" +
                 std::to_string(int(std::lround(l.y2()))) + " ";
        return s;
    };
    EXPECT_EQ(pieces(down, stem(0, 4)), "54>67 ");
    // Half notes draw only the outer half of the stem; whole notes and rests none.
    EXPECT_EQ(pieces(down, stem(0, 3)), "61>67 ");
    EXPECT_EQ(pieces(down, stem(0, 2)), "");
    EXPECT_EQ(pieces(down, stem(0, 5, true)), "");
    // A slashed half note keeps its whole stem.
    auto slashedHalf = stem(0, 3);
    slashedHalf.y0 = 25;
    EXPECT_EQ(pieces(down, slashedHalf, true), "25>67 ");

    // Through the staff: broken 2/3 of a spacing around each shown fret number, from the stem
    // end inwards; without numbers a stem of 3/2 spacings.
    auto through = down;
    through.extendThroughStaff = true;
    EXPECT_EQ(pieces(through, stem(0, 4), false, {18, 45}), "67>51 39>24 ");
    EXPECT_EQ(pieces(through, stem(0, 4), false, {36, 45}), "67>51 ");
    EXPECT_EQ(pieces(through, stem(0, 4)), "67>54 ");
    EXPECT_EQ(pieces(through, stem(0, 3), false, {18}), "61>67 ");
    auto up = lane(false);
    up.extendThroughStaff = true;
    EXPECT_EQ(pieces(up, stem(0, 5), false, {45, 0}), "-22>-6 6>39 ");
}

TEST(TablatureRhythm, BeamsAndDotsSitOnTheHeadsSideOfTheStemEnd)
{
    const auto down = lane(true);
    EXPECT_EQ(KVTablatureRhythm::beamStep(down), 4.5);
    EXPECT_EQ(KVTablatureRhythm::beamStep(lane(false)), -4.5);
    EXPECT_EQ(KVTablatureRhythm::beamThickness(down), 2.0);
    auto wide = down;
    wide.spacing = 30.0f;
    EXPECT_EQ(KVTablatureRhythm::beamThickness(wide), 9.0);
    auto narrow = down;
    narrow.spacing = 4.0f;
    EXPECT_EQ(KVTablatureRhythm::beamStep(narrow), 3.0);
    EXPECT_EQ(KVTablatureRhythm::beamThickness(narrow), 2.0);

    EXPECT_EQ(KVTablatureRhythm::beamRect(down, 67, {1, 0, 20}), QRectF(0, 60.5, 20, 2));
    EXPECT_EQ(KVTablatureRhythm::beamRect(lane(false), -22, {0, 0, 20}), QRectF(0, -22, 20, 2));

    // A dotted sixteenth: dots 3.8 apart, above the second beam level.
    const auto dots = KVTablatureRhythm::dotCentres(down, stem(10, 6, false, 2));
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_DOUBLE_EQ(dots[0].x(), 15.8);
    EXPECT_DOUBLE_EQ(dots[1].x(), 19.6);
    EXPECT_DOUBLE_EQ(dots[0].y(), 67 - 2 * 4.5 + 0.2);
}

} // namespace
