#include "renderer/staves/kvtablaturerhythm.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/core.h"
#include "kv/note.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/shownsystem.h"
#include "renderer/staves/kvstringedtablaturerenderer.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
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

namespace {

// A one-bar guitar score shown as tablature (view types 2), or with notation (3) or as slash
// (4), a live system over it with the tablature renderer current, and a recording painter.
struct TabBar : ShownSystem
{
    TabBar(const std::vector<std::string>& voices, int viewTypes,
           const std::function<void(KVRendererStylesheet&)>& style = {})
        : ShownSystem(guitarBar(voices), {viewTypes}, [&](KVRendererStylesheet& sheet) {
              sheet.setIntValue("Global/spaceSizePixel", 6);
              for (int v = 1; v <= 4; ++v)
                  sheet.setIntValue(
                      QStringLiteral("TablatureNotation/tabRhythmPlacementVoice%1").arg(v), 1);
              if (style)
                  style(sheet);
          })
    {
        system = ShownSystem::system(0, 0, true);
        system->setCurrentStaff(0);
        for (KVStaffRenderer* r : system->staffRenderers()) {
            if (auto* t = dynamic_cast<KVStringedTablatureRenderer*>(r))
                tab = t;
        }
        device.nameGlyphPixmaps(impl, 1.0f);
        qpainter = std::make_unique<QPainter>(&device);
        painter = std::make_unique<KVPainter>(qpainter.get(), 1.0f, 96, false, false);
    }
    ~TabBar()
    {
        painter.reset();
        qpainter.reset();
        system.reset();
    }

    kv::Bar& bar() const { return *score->track(0)->bar(0); }
    kv::Beat& beat(int i, int voice = 0) const { return *bar().voice(voice)->beat(i); }
    int x(const rational& offset) const { return system->offsetX(0, offset); }
    KVTablatureRhythm::BarRhythm rhythm(bool greyedPass = false)
    {
        return tab->barRhythm(&bar(), 100, greyedPass);
    }
    // The calls of a draw, as text.
    QStringList drawMarks(bool greyedPass = false)
    {
        device.clear();
        tab->drawBarMarks(painter.get(), &bar(), 0, 100, greyedPass);
        return device.log();
    }
    std::vector<RecordedCall> callsOf(RecordedCall::Kind kind) const
    {
        std::vector<RecordedCall> calls;
        for (const RecordedCall& c : device.calls()) {
            if (c.kind == kind)
                calls.push_back(c);
        }
        return calls;
    }
    std::vector<RecordedCall> glyphs(int id) const
    {
        std::vector<RecordedCall> calls;
        for (const RecordedCall& c : device.calls()) {
            if (c.kind == RecordedCall::Pixmap && c.glyph == id)
                calls.push_back(c);
        }
        return calls;
    }

    std::unique_ptr<KVScoreSystem> system;
    KVStringedTablatureRenderer* tab = nullptr;
    RecordingPaintDevice device{QSize(1200, 600)};
    std::unique_ptr<QPainter> qpainter;
    std::unique_ptr<KVPainter> painter;
};

// Turns multi-voice editing on for a scope.
struct MultiVoice
{
    MultiVoice() { kv::Core::setMultiVoiceEdition(true); }
    ~MultiVoice() { kv::Core::setMultiVoiceEdition(false); }
};

void placements(KVRendererStylesheet& sheet, std::array<int, 4> p)
{
    for (int v = 0; v < 4; ++v)
        sheet.setIntValue(QStringLiteral("TablatureNotation/tabRhythmPlacementVoice%1").arg(v + 1),
                          p[size_t(v)]);
}

} // namespace

TEST(TablatureLanes, LanesFollowThePlacementsAndTheNotationStaff)
{
    struct Case
    {
        const char* name;
        int viewTypes;
        std::array<int, 4> placement;
        bool force;
        int groupsAbove;
        int groupsBelow;
    };
    // Voice 0 has four quarters, voice 1 two halves. Sharing a lane, the halves start with
    // shorter quarters and draw no stems of their own.
    const Case cases[] = {
        {"below", 2, {1, 1, 1, 1}, false, 0, 4},
        {"voice 1 above only", 2, {2, 0, 2, 2}, false, 2, 0},
        {"split", 2, {0, 1, 2, 2}, false, 4, 2},
        {"never", 2, {2, 2, 2, 2}, false, 0, 0},
        {"notation shown", 3, {1, 1, 1, 1}, false, 0, 0},
        {"notation shown, forced", 3, {1, 1, 1, 1}, true, 0, 4},
    };
    for (const Case& c : cases) {
        TabBar t({"4@1:3 4@1:5 4@2:3 4@2:5", "2@4:2 2@4:4"}, c.viewTypes,
                 [&](KVRendererStylesheet& sheet) {
                     placements(sheet, c.placement);
                     sheet.setBoolValue("TablatureNotation/forceRhythmicBand", c.force);
                 });
        int above = 0;
        int below = 0;
        for (const auto& g : t.rhythm().groups) {
            (g.style.down ? below : above)++;
            const int s = t.tab->lineSpacing();
            EXPECT_EQ(g.style.laneStart, g.style.down ? 100 + 6 * s : 100 - s) << c.name;
            EXPECT_EQ(g.style.baseLength, int(1.5 * s)) << c.name;
        }
        EXPECT_EQ(above, c.groupsAbove) << c.name;
        EXPECT_EQ(below, c.groupsBelow) << c.name;
    }
}

TEST(TablatureLanes, StemsFlagsAndBeamsReachThePainter)
{
    // Below the staff (stems down): two beamed eighths, then an eighth beamed with two
    // sixteenths, then a half note.
    TabBar t({"8@1:3 8@1:3 8@1:3 16@1:3 16@1:3 2@1:3"}, 2);
    const int s = t.tab->lineSpacing();
    const int start = 100 + 6 * s;
    const int end = start + int(1.5 * s);
    const auto rhythm = t.rhythm();
    ASSERT_EQ(rhythm.groups.size(), 3u);
    EXPECT_EQ(rhythm.groups[0].stems.size(), 2u);
    EXPECT_EQ(rhythm.groups[1].stems.size(), 3u);
    EXPECT_EQ(rhythm.groups[2].stems.front().noteValue, 3);

    t.drawMarks();
    // Beams: the first group's primary beam, the second's primary beam and its sixteenth beam,
    // all on the heads' side of the stem end.
    const auto beams = t.callsOf(RecordedCall::Polygon);
    ASSERT_EQ(beams.size(), 3u);
    auto near = [](double a, double b) { return std::abs(a - b) <= 1.0; };
    const QRectF first = beams[0].points.boundingRect();
    EXPECT_TRUE(near(first.left(), t.x(0)) && near(first.right(), t.x(rational(1, 2))))
        << first.left() << " " << first.right();
    EXPECT_TRUE(near(first.bottom(), end)) << first.bottom();
    const QRectF second = beams[2].points.boundingRect();
    EXPECT_TRUE(near(second.left(), t.x(rational(3, 2))) &&
                near(second.right(), t.x(rational(7, 4))));
    EXPECT_TRUE(near(second.bottom(), end - s / 2.0)) << second.bottom();
    // No flags in beamed groups; the half note draws only the outer half of its stem.
    EXPECT_TRUE(t.glyphs(Glyph::flag).empty());
    EXPECT_TRUE(t.glyphs(Glyph::flagMirrored).empty());
    bool halfStem = false;
    for (const RecordedCall& c : t.device.calls()) {
        const QRectF box = c.kind == RecordedCall::Lines ? c.points.boundingRect() : c.rect;
        if ((c.kind == RecordedCall::Lines || c.kind == RecordedCall::Rects) &&
            near(box.center().x(), t.x(2)))
            halfStem = near(box.top(), start + int(1.5 * s) / 2.0) && near(box.bottom(), end);
    }
    EXPECT_TRUE(halfStem);
    // The greyed pass of a voice at full emphasis draws nothing.
    EXPECT_TRUE(t.drawMarks(true).isEmpty());
}

TEST(TablatureLanes, LoneSixteenthGetsTwoFlagsAStepApart)
{
    for (bool down : {true, false}) {
        TabBar t({"4@1:3 16@1:3 8. 2"}, 2, [&](KVRendererStylesheet& sheet) {
            placements(sheet, {down ? 1 : 0, 2, 2, 2});
        });
        t.drawMarks();
        const auto flags = t.glyphs(down ? Glyph::flagMirrored : Glyph::flag);
        ASSERT_EQ(flags.size(), 2u) << t.device.log().join("\n").toStdString();
        EXPECT_TRUE(t.glyphs(down ? Glyph::flag : Glyph::flagMirrored).empty());
        // Flags step towards the staff by half a spacing.
        const double step = flags[1].rect.top() - flags[0].rect.top();
        EXPECT_NEAR(step, down ? -4.5 : 4.5, 1.0);
        EXPECT_NEAR(flags[0].rect.left(), flags[1].rect.left(), 0.01);
    }
}

TEST(TablatureLanes, MergedLaneDrawsOnceWithTheDisplayedRhythm)
{
    MultiVoice multi;
    TabBar t({"4@1:3 4@1:5 2@1:7", "8 8@2:3 4 2"}, 2);
    const auto rhythm = t.rhythm();
    ASSERT_EQ(rhythm.groups.size(), 3u);
    ASSERT_EQ(rhythm.groups[0].stems.size(), 2u);
    EXPECT_EQ(rhythm.groups[0].stems[0].noteValue, 5);
    EXPECT_EQ(rhythm.groups[0].stems[1].noteValue, 5);
    EXPECT_EQ(rhythm.groups[1].stems[0].noteValue, 4);
    EXPECT_EQ(rhythm.groups[2].stems[0].noteValue, 3);
    EXPECT_EQ(rhythm.groups[0].stems[1].beat, &t.beat(1, 1));
}

TEST(TablatureLanes, NestedTupletBracketsStandInsideTheEnclosingOne)
{
    // A quintuplet of sixteenths stored as 15:8 inside a triplet of eighths, in 2/4.
    TabBar t({"8t3@1:3 8t3@1:3 16t15@1:3 16t15@1:3 16t15@1:3 16t15@1:3 16t15@1:3 8t3@1:3 "
              "8t3@1:3"},
             2);
    const int s = t.tab->lineSpacing();
    const auto rhythm = t.rhythm();
    ASSERT_EQ(rhythm.brackets.size(), 2u);
    const int y = 100 + 6 * s + int(1.5 * s);
    const KVTablatureRhythm::Bracket inner{
        t.x(rational(2, 3)), t.x(rational(2, 3) + rational(8, 15)), y, 1, 5, 4, false};
    const KVTablatureRhythm::Bracket outer{t.x(0), t.x(rational(5, 3)), y + int(1.5 * s), 1, 3, 2,
                                           false};
    EXPECT_EQ(rhythm.brackets[0], inner);
    EXPECT_EQ(rhythm.brackets[1], outer);
}

TEST(TablatureLanes, TupletBracketSpansTheTupletAtTheStemEnds)
{
    TabBar t({"8t3@1:3 8t3@1:3 8t3@1:3 4@1:3 2@1:3"}, 2);
    const int s = t.tab->lineSpacing();
    const auto rhythm = t.rhythm();
    ASSERT_EQ(rhythm.brackets.size(), 1u);
    const KVTablatureRhythm::Bracket expected{
        t.x(0), t.x(rational(2, 3)), 100 + 6 * s + int(1.5 * s), 1, 3, 2, false};
    EXPECT_EQ(rhythm.brackets[0], expected);

    t.drawMarks();
    int labels = 0;
    int bracketLines = 0;
    const double level = expected.y + s + 0.5;
    for (const RecordedCall& c : t.device.calls()) {
        if (c.kind == RecordedCall::Text && c.text == QStringLiteral("3"))
            ++labels;
        if (c.kind == RecordedCall::Lines) {
            for (int i = 0; i + 1 < c.points.size(); i += 2) {
                if (std::abs(c.points[i].y() - level) < 1.0 ||
                    std::abs(c.points[i + 1].y() - level) < 1.0)
                    ++bracketLines;
            }
        }
    }
    EXPECT_EQ(labels, 1);
    // Two lines either side of the label and two hooks.
    EXPECT_EQ(bracketLines, 4) << t.device.log().join("\n").toStdString();
}

TEST(TablatureLanes, StemsThroughTheStaffBreakAroundTheFretNumbers)
{
    TabBar t({"4@1:3,5:2 4@1:3 2"}, 2, [](KVRendererStylesheet& sheet) {
        sheet.setBoolValue("TablatureNotation/extendRhythmicInTablature", true);
    });
    const int s = t.tab->lineSpacing();
    const auto rhythm = t.rhythm();
    ASSERT_GE(rhythm.groups.size(), 1u);
    const auto& stem = rhythm.groups[0].stems[0];
    // Strings 1 and 5 of six lie on lines 4 and 0.
    EXPECT_EQ(stem.noteLines, (std::vector<double>{100.0 + 4 * s, 100.0}));
    EXPECT_EQ(KVTablatureRhythm::stemPieces(rhythm.groups[0].style, stem).size(), 2u);
}

TEST(SlashRhythm, SlashStavesDrawVoiceZeroWithStemsBySetting)
{
    for (bool down : {false, true}) {
        TabBar t({"8@1:3 8@1:3 4@1:3 2@1:3", "1@2:2"}, 4, [&](KVRendererStylesheet& sheet) {
            sheet.setBoolValue("TablatureNotation/slashStemDown", down);
        });
        const int s = t.tab->lineSpacing();
        const int mid = 100 + 5 * s / 2;
        const auto rhythm = t.rhythm();
        // Voice 1 draws nothing on a slash staff; the greyed pass draws nothing either.
        ASSERT_EQ(rhythm.groups.size(), 3u);
        EXPECT_TRUE(t.rhythm(true).groups.empty());
        for (const auto& g : rhythm.groups) {
            EXPECT_EQ(g.style.down, down);
            EXPECT_TRUE(g.style.slashStaff);
            for (const auto& stem : g.stems) {
                EXPECT_TRUE(stem.slashed);
                EXPECT_EQ(stem.refY, mid);
                EXPECT_EQ(stem.length, 3 * s);
                // The stem leaves the head near the middle line, away from the stem end.
                EXPECT_LE(std::abs(stem.y0 - mid), s);
                const double end = KVTablatureRhythm::stemEnd(g.style, stem);
                EXPECT_EQ(end, stem.y0 + (down ? 3 * s : -3 * s));
            }
        }
        EXPECT_EQ(rhythm.groups[2].stems[0].noteValue, 3);
        t.drawMarks();
        EXPECT_EQ(t.callsOf(RecordedCall::Polygon).size(), 1u);
    }
}

TEST(SlashRhythm, HeadsRestsAndDots)
{
    struct Case
    {
        const char* name;
        const char* rhythm;
        bool noLine;
        int head;      // glyph of the first beat
        int dots;      // augmentation dots drawn
        int greyLines; // lines in (180, 180, 180)
    };
    const Case cases[] = {
        {"quarter", "4@1:3 2.", false, Glyph::slashHead, 0, 0},
        {"dotted half", "2.@1:3 4", false, Glyph::slashWholeHead, 1, 0},
        {"double-dotted quarter", "4..@1:3 8 2", false, Glyph::slashHead, 2, 0},
        {"whole rest, no line", "1", false, Glyph::wholeRest, 0, 0},
        {"whole rest with its line", "1", true, Glyph::wholeRest, 0, 1},
        {"dotted quarter rest", "4. 8@1:3 2", true, Glyph::quarterRest, 1, 0},
    };
    for (const Case& c : cases) {
        TabBar t({c.rhythm}, 4, [&](KVRendererStylesheet& sheet) {
            sheet.setBoolValue("TablatureNotation/noBarLineForSlashs", c.noLine);
        });
        t.device.clear();
        t.tab->drawSlashBeat(t.painter.get(), nullptr, 0, 0, &t.bar(), 300, 100, false);
        EXPECT_EQ(t.glyphs(c.head).size(), 1u) << c.name << "\n"
                                               << t.device.log().join("\n").toStdString();
        int dots = 0;
        int grey = 0;
        for (const RecordedCall& call : t.device.calls()) {
            // Dots are drawn from vectors or pixmaps depending on the cache: count both.
            if ((call.kind == RecordedCall::Pixmap && call.glyph == Glyph::augmentationDot))
                ++dots;
            if (call.kind == RecordedCall::Lines && call.pen.color() == QColor(180, 180, 180))
                ++grey;
        }
        EXPECT_EQ(dots, c.dots) << c.name;
        EXPECT_EQ(grey, c.greyLines) << c.name;
        // The greyed pass never draws slash beats.
        t.device.clear();
        t.tab->drawSlashBeat(t.painter.get(), nullptr, 0, 0, &t.bar(), 300, 100, true);
        EXPECT_TRUE(t.device.calls().empty()) << c.name;
    }

    // Every note dead: the dead-note slash.
    TabBar dead({"4@1:3,2:3 2."}, 4);
    for (kv::Note* n : dead.beat(0).notes())
        n->setDead(true);
    EXPECT_EQ(KVStringedTablatureRenderer::slashHeadFor(dead.beat(0)), Glyph::SlashDeadNote);
    dead.beat(0).note(0)->setDead(false);
    EXPECT_EQ(KVStringedTablatureRenderer::slashHeadFor(dead.beat(0)), Glyph::slashHead);
}

TEST(TablatureExtents, VerticalExtentWithLanesAndBends)
{
    // Lane below in use, and a bend of a full tone on the first beat's note.
    TabBar t({"4@1:3 4@1:3 2@1:3"}, 2, [](KVRendererStylesheet& sheet) {
        placements(sheet, {1, 2, 2, 2});
    });
    const int s = t.tab->lineSpacing();
    kv::Note::Bend bend;
    bend.type = 1;
    bend.destination = 100;
    ASSERT_TRUE(t.beat(0).note(0)->setBend(bend));
    // The second beat's note is tied to the bent one.
    t.beat(1).note(0)->setTieDestination(true);

    auto extent = [&](const rational& offset) {
        std::array<int, 4> e{0, 0, 0, 0};
        t.tab->beatVerticalExtent(offset, &t.bar(), 0, &e[0], &e[1], &e[2], &e[3]);
        return e;
    };
    const int lanesBottom = int(6 * s + 2.5 * s);
    // h = 2.5 spacings for a full tone, plus 2 spacings: at most -4.5 spacings.
    const int bent = -(int(2.5 * s) + 2 * s);
    EXPECT_LE(bent, -4.5 * s + 1);
    EXPECT_EQ(extent(0), (std::array<int, 4>{0, lanesBottom, bent, lanesBottom}));
    EXPECT_EQ(extent(1), (std::array<int, 4>{0, lanesBottom, bent, lanesBottom}));
    EXPECT_EQ(extent(2), (std::array<int, 4>{0, lanesBottom, -s / 2, lanesBottom}));

    // No lane shown (placement 2): the strings alone.
    TabBar plain({"4@1:3 4@1:3 2@1:3"}, 2, [](KVRendererStylesheet& sheet) {
        placements(sheet, {2, 2, 2, 2});
    });
    std::array<int, 4> e{0, 0, 0, 0};
    plain.tab->beatVerticalExtent(0, &plain.bar(), 0, &e[0], &e[1], &e[2], &e[3]);
    EXPECT_EQ(e, (std::array<int, 4>{0, 6 * s, -s / 2, 6 * s}));

    // A slash staff: fixed, raised for a tuplet.
    TabBar slash({"8t3@1:3 8t3@1:3 8t3@1:3 4@1:3 2"}, 4);
    e = {0, 0, 0, 0};
    slash.tab->beatVerticalExtent(0, &slash.bar(), 0, &e[0], &e[1], &e[2], &e[3]);
    EXPECT_EQ(e, (std::array<int, 4>{-s / 2 - s * 3 / 2, 5 * s, -s / 2 - s * 3 / 2, 5 * s}));
    e = {0, 0, 0, 0};
    slash.tab->beatVerticalExtent(1, &slash.bar(), 0, &e[0], &e[1], &e[2], &e[3]);
    EXPECT_EQ(e, (std::array<int, 4>{-s / 2, 5 * s, -s / 2, 5 * s}));
}

TEST(TablatureExtents, HorizontalExtentByWhatTheBeatShows)
{
    TabBar t({"4@1:3 4@1:12 4 4@1:3"}, 2, [](KVRendererStylesheet& sheet) {
        sheet.setBoolValue("TablatureNotation/drawSecondNoteTrill", true);
    });
    const int s = t.tab->lineSpacing();
    struct Extent
    {
        int left = 0, right = 0, lead = 0;
        rational length;
    };
    auto extent = [&](const rational& offset) {
        Extent e;
        t.tab->beatHorizontalExtent(offset, &t.bar(), 0, &e.left, &e.right, &e.lead, &e.length);
        return e;
    };
    const Extent plain = extent(0);
    EXPECT_LT(plain.left, 0);
    EXPECT_GT(plain.right, 0);
    EXPECT_EQ(plain.lead, 0);
    EXPECT_EQ(plain.length, rational(1));
    // A two-digit fret is wider.
    EXPECT_GT(extent(1).right, plain.right);

    // Marks around the number (plain's edges are already truncated: within a pixel).
    kv::Note& note = *t.beat(0).note(0);
    note.setLeftHandTapped(true);
    EXPECT_NEAR(extent(0).left, plain.left - 1.5 * s, 1.0);
    note.setLeftHandTapped(false);
    ASSERT_TRUE(note.setSlideFlags(kv::Note::SlideOutDown | kv::Note::SlideInFromBelow));
    EXPECT_NEAR(extent(0).left, plain.left - s / 2, 1.0);
    EXPECT_NEAR(extent(0).right, plain.right + s / 2, 1.0);
    ASSERT_TRUE(note.setSlideFlags(0));
    ASSERT_TRUE(note.setTrillFret(5));
    EXPECT_NEAR(extent(0).right, plain.right + 2 * s, 1.0);
    ASSERT_TRUE(note.setTrillFret(-1));
    // A brushed beat needs room before it.
    ASSERT_TRUE(t.beat(0).setBrushDirection(kv::Beat::Up));
    EXPECT_EQ(extent(0).lead, int(0.8 * s));

    // A rest: its glyph centred; a slashed beat: its slash head at scale 1.
    const Extent rest = extent(2);
    EXPECT_EQ(rest.left, int(-t.tab->glyphInkRect(Glyph::quarterRest).width() / 2));
    t.beat(3).setSlashed(true);
    const Extent slashed = extent(3);
    EXPECT_EQ(slashed.left, int(-t.impl->glyphInkRect(1.0f, Glyph::slashHead).width() / 2));

    // Outputs only widen, and the length keeps the longest.
    Extent wide;
    wide.left = -100;
    wide.right = 100;
    wide.length = 4;
    t.tab->beatHorizontalExtent(0, &t.bar(), 0, &wide.left, &wide.right, &wide.lead, &wide.length);
    EXPECT_EQ(wide.left, -100);
    EXPECT_EQ(wide.right, 100);
    EXPECT_EQ(wide.length, rational(4));
}
