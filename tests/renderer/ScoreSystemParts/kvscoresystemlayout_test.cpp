#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/direction.h"
#include "kv/note.h"
#include "kv/rhythmvalue.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/drawnsystem.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/shownsystem.h"
#include "renderer/staves/kvstaffrenderer.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

using testsupport::ScoreBuilder;
using utils::rational;

// The anchors of a bar's drawing offsets, ascending.
std::vector<int> anchors(const KVScoreSystem& system, int bar)
{
    std::vector<int> xs;
    for (const rational& offset : system.offsetSets()[size_t(bar - system.firstBar())])
        xs.push_back(system.offsetSpacing(bar, offset).x);
    return xs;
}

// Distances between neighbouring anchors.
std::vector<int> steps(const std::vector<int>& xs)
{
    std::vector<int> d;
    for (size_t i = 1; i < xs.size(); ++i)
        d.push_back(xs[i] - xs[i - 1]);
    return d;
}

// One piano shown as notation; its bar 1 holds the rhythm (bar 0 keeps the cursor away).
ShownSystem piano(const std::string& rhythm,
                  const std::function<void(KVRendererStylesheet&)>& style = {})
{
    ScoreBuilder builder;
    builder.bars(2).track("piano").at(0).beats("1@60").at(1).beats(rhythm);
    return ShownSystem(builder.build(), {1}, style);
}

} // namespace

TEST(ScoreSystemSpacing, ReferenceVoiceAdvancesByThePoweredWidthOfEachDuration)
{
    // A quarter is 36 x 0.87 / 7.8 = 4.0154 spaces, times the stretch factor 0.8, at 6 pixels a
    // space: trunc(19.27) = 19. Longer notes take (d / shortest)^rhythmPower of the shortest.
    struct Case
    {
        const char* rhythm;
        float power;
        std::vector<int> steps;
    } cases[] = {
        {"4@60 4@62 4@64 4@65", 0.5f, {19, 19, 19}},
        {"2@60 4@62 4@64", 0.5f, {27, 19}}, // trunc(19.27 x sqrt 2)
        {"2@60 4@62 4@64", 1.0f, {38, 19}},
        {"8@60 8@62 4@64 2@65", 0.5f, {13, 13, 19}}, // the eighth is the shortest: 26 x ...
    };
    for (const Case& c : cases) {
        auto shown = piano(c.rhythm, [&](KVRendererStylesheet& s) {
            s.setFloatValue("Global/rhythmPower", c.power);
        });
        auto system = shown.system(0, 1);
        ASSERT_TRUE(system->isSingleStaffSourceBar(1));
        EXPECT_EQ(steps(anchors(*system, 1)), c.steps) << c.rhythm << " at power " << c.power;
    }
}

TEST(ScoreSystemSpacing, SeveralVoicesAreSpacedByTheDurationLawOfOneVoice)
{
    // Two voices or two tracks: every step between neighbouring beats is as wide as a note of
    // that duration in one voice, the shortest note of the bar taking its spacing width; notes
    // shorter than an eighth leave the longer ones as wide as in a bar of eighths. A sixteenth
    // is 21 x 0.87 / 7.8 x 0.8 x 6 = 11.24 pixels, an eighth 13.92, a quarter 19.27.
    struct Case
    {
        const char* name;
        const char* upper;
        const char* lower;
        bool sameTrack; // lower is voice 2 of the same staff, else a second track
        float power;
        std::vector<int> steps;
        int lastWidth; // from the last beat to the end of the content
    } cases[] = {
        // As one voice alone: the eighth is the shortest, the half note 2 x 13.92.
        {"eighths over a whole note", "8@60 8@62 4@64 2@65", "1@48", false, 0.5f, {13, 13, 19}, 27},
        // One sixteenth does not give each quarter four sixteenths' room (sqrt(4) x 11.24 = 22),
        // only two eighths': trunc(sqrt(2) x 13.92).
        {"quarters over one sixteenth",
         "4@72 4@74 4@76 4@77",
         "16@60",
         true,
         0.5f,
         {19, 19, 19},
         19},
        {"quarters over one sixteenth, power 1",
         "4@72 4@74 4@76 4@77",
         "16@60",
         true,
         1.0f,
         {27, 27, 27},
         27},
        // The sixteenth's own beat takes its width and the rest of the quarter its duration's:
        // 11 + trunc(sqrt(1.5) x 13.92) = 11 + 17.
        {"a sixteenth and its rest",
         "4@72 4@74 4@76 4@77",
         "16@60 8.",
         true,
         0.5f,
         {11, 17, 19, 19},
         19},
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        builder.bars(2).track("piano").at(1).beats(c.upper);
        if (c.sameTrack)
            builder.at(1, 1).beats(c.lower);
        else
            builder.track("piano").at(1).beats(c.lower);
        ShownSystem shown(
            builder.build(), c.sameTrack ? std::vector<int>{1} : std::vector<int>{1, 1},
            [&](KVRendererStylesheet& s) { s.setFloatValue("Global/rhythmPower", c.power); });
        auto system = shown.system(0, 1);
        ASSERT_FALSE(system->isSingleStaffSourceBar(1)) << c.name;
        const std::vector<int> xs = anchors(*system, 1);
        EXPECT_EQ(steps(xs), c.steps) << c.name;
        // Then one space of margin.
        EXPECT_EQ(system->barLayout(1).naturalWidth,
                  xs.back() + c.lastWidth + shown.impl->spaceSize())
            << c.name;
    }
}

TEST(ScoreSystemSpacing, BothMethodsGiveOneRhythmTheSameSteps)
{
    // The rhythm of one voice keeps its spacing when a second voice of longer notes joins it.
    const char* rhythms[] = {"8@60 8@62 4@64 2@65", "16@60 16@62 8@64 4@65 2@67", "4.@60 8@62 2@64",
                             "8t3@60 8t3@62 8t3@64 4@65 2@67"};
    for (const char* rhythm : rhythms) {
        std::vector<int> alone;
        std::vector<int> accompanied;
        for (bool second : {false, true}) {
            ScoreBuilder builder;
            builder.bars(2).track("piano").at(1).beats(rhythm);
            if (second)
                builder.at(1, 1).beats("1@48");
            ShownSystem shown(builder.build(), {1});
            auto system = shown.system(0, 1);
            ASSERT_EQ(system->isSingleStaffSourceBar(1), !second);
            (second ? accompanied : alone) = steps(anchors(*system, 1));
        }
        EXPECT_EQ(accompanied, alone) << rhythm;
    }
}

TEST(ScoreSystemSpacing, AnAccidentalThatDoesNotFitWidensItsOwnStepOnly)
{
    // Sixteenths with a chord of accidentals over a second voice: the chord's accidentals need
    // more than a sixteenth's room. That step grows, the other sixteenth steps keep their
    // width, and no beat overlaps its neighbour.
    ScoreBuilder builder;
    builder.bars(2).track("piano").at(1).beats("16@72 16@61,63,66,68 16@72 16@74 4@76 2@77");
    builder.at(1, 1).beats("1@48");
    ShownSystem shown(builder.build(), {1});
    auto system = shown.system(0, 1);
    ASSERT_FALSE(system->isSingleStaffSourceBar(1));
    const std::vector<int> d = steps(anchors(*system, 1));
    ASSERT_EQ(d.size(), 5u);
    // The chord's accidentals widen the step before it, its seconds the step after it; the
    // sixteenth step past them keeps its width.
    EXPECT_GT(d[0], 11);
    EXPECT_GE(d[1], 11);
    EXPECT_EQ(d[2], 11);
    const std::vector<rational> offsets(system->offsetSets()[1].begin(),
                                        system->offsetSets()[1].end());
    for (size_t i = 1; i < offsets.size(); ++i) {
        const OffsetSpacing& a = system->offsetSpacing(1, offsets[i - 1]);
        const OffsetSpacing& b = system->offsetSpacing(1, offsets[i]);
        EXPECT_LE(a.x + a.left + a.width, b.x + b.left - b.lead) << "beat " << i;
    }
}

TEST(ScoreSystemSpacing, ALongChordNameWidensItsOwnColumnAndAWiderBarEvensTheSlashes)
{
    // Rhythm slashes of one duration under chord names. A name keeps clear of the names of
    // other beats and of the bar's start, not of the slashes under it: the room it lacks widens
    // the steps between it and what it would touch, shared evenly, and no other step. A bar
    // stretched to fill a system gives the extra width to the rhythm, not to that room, so that
    // the steps the names leave alone stay even and, once the bar is wide enough for the names,
    // all of them are.
    struct Case
    {
        const char* name;
        const char* rhythm;
        std::vector<const char*> names; // per slash, "" for none
        std::vector<size_t> widened;    // the natural steps the names widen
        bool secondVoice = false;       // a whole note under them: spaced in proportion
        int key = 0;                    // sharps of the key signature
    } cases[] = {
        // Its name reaches back over the bar's start.
        {"a long name on the second beat",
         "4@71 4@71 4@71 4@71",
         {"", "Cmaj7(#11)/G", "", ""},
         {0}},
        {"two names in a bar of four",
         "4@71 4@71 4@71 4@71",
         {"Cmaj7(#11)/G", "", "Bbsus4add9", ""},
         {0, 1}},
        {"a long name at the start, after the key",
         "4@71 4@71 4@71 4@71",
         {"Cmaj7(#11)/G", "", "", ""},
         {},
         false,
         4},
        {"a long name on the last beat", "4@71 4@71 4@71 4@71", {"", "", "", "F#m7b5"}, {}},
        {"a name on every beat",
         "4@71 4@71 4@71 4@71",
         {"Cmaj7(#11)/G", "F#m7b5", "Bbsus4add9", "Ebm9"},
         {0, 1, 2}},
        {"eighths, a name in the middle",
         "8@71 8@71 8@71 8@71 8@71 8@71 8@71 8@71",
         {"", "", "", "Bbsus4add9", "", "", "", ""},
         {}},
        {"over a second voice", "4@71 4@71 4@71 4@71", {"", "", "Cmaj7(#11)/G", ""}, {}, true},
        {"eighths over a second voice",
         "8@71 8@71 8@71 8@71 8@71 8@71 8@71 8@71",
         {"", "Cmaj7(#11)/G", "", "", "", "F#m7b5", "", ""},
         {0, 1, 2, 3, 4},
         true},
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        builder.bars(2).track("piano").at(0).beats("1@60").at(1).beats(c.rhythm);
        if (c.key)
            builder.keySignature(1, c.key);
        if (c.secondVoice)
            builder.at(1, 1).beats("1@48");
        kv::Track& track = builder.currentTrack();
        std::unique_ptr<kv::Score> score = builder.build();
        const std::vector<kv::Beat*>& beats = track.bar(1, 0)->voice(0)->beats();
        ASSERT_EQ(beats.size(), c.names.size()) << c.name;
        for (size_t i = 0; i < beats.size(); ++i) {
            beats[i]->setSlashed(true);
            if (*c.names[i]) {
                track.addChord(c.names[i]);
                beats[i]->setChord(c.names[i]);
            }
        }
        ShownSystem shown(std::move(score), {1});
        const int natural = shown.system(1, 1)->naturalSize().width();
        // Just wider than natural, as most systems of a page are, and wide enough for the names.
        for (const double stretch : {1.0, 1.15, 4.0}) {
            SCOPED_TRACE(std::string(c.name) + ", stretched " + std::to_string(stretch));
            auto system = shown.system(1, 1, true);
            ASSERT_EQ(system->isSingleStaffSourceBar(1), !c.secondVoice);
            const std::vector<int> naturalSteps = steps(anchors(*system, 1));
            for (size_t i = 0; i < naturalSteps.size(); ++i) {
                // What the duration alone gives the step.
                const int plain = system->offsetSpacing(1, beats[i + 1]->drawingOffset()).rhythm;
                const bool widened =
                    std::find(c.widened.begin(), c.widened.end(), i) != c.widened.end();
                if (widened)
                    EXPECT_GT(naturalSteps[i], plain + 1) << "natural step " << i;
                else
                    EXPECT_LE(naturalSteps[i], plain + 1) << "natural step " << i;
            }
            system->setSoftHorizontalResize(false);
            system->setRequestedSize(int(natural * stretch), 0);
            std::vector<int> xs;
            for (const kv::Beat* beat : beats)
                xs.push_back(system->offsetX(1, beat->drawingOffset()));
            const std::vector<int> d = steps(xs);
            // Nothing closer than in the natural layout; the names stay apart.
            for (size_t i = 0; i < d.size(); ++i)
                EXPECT_GE(d[i], naturalSteps[i]) << "step " << i;
            std::optional<double> previousEnd;
            for (size_t i = 0; i < beats.size(); ++i) {
                if (!*c.names[i])
                    continue;
                const double half =
                    shown.impl->chordNameLayoutRect(QString::fromLatin1(c.names[i])).width() / 2;
                if (previousEnd) {
                    EXPECT_LT(*previousEnd, xs[i] - half) << "name " << c.names[i];
                }
                previousEnd = xs[i] + half;
            }
            // The steps the names leave alone (all of them once the names fit) are as wide as
            // each other.
            std::vector<int> free;
            for (size_t i = 0; i < d.size(); ++i) {
                if (stretch > 2.0 ||
                    std::find(c.widened.begin(), c.widened.end(), i) == c.widened.end())
                    free.push_back(d[i]);
            }
            if (!free.empty()) {
                EXPECT_LE(*std::max_element(free.begin(), free.end()) -
                              *std::min_element(free.begin(), free.end()),
                          1)
                    << ::testing::PrintToString(d);
            }
        }
    }
}

TEST(ScoreSystemSpacing, ANameNearTheBarsEndStaysInItsBar)
{
    // A long name late in a bar ends before the bar line, so that it never meets the name that
    // opens the next bar, in either spacing and however the system is stretched.
    struct Case
    {
        const char* name;
        const char* rhythm;
        size_t named; // the slash whose name runs towards the bar's end
        bool secondVoice;
    } cases[] = {
        {"on the last beat", "4@71 4@71 4@71 4@71", 3, false},
        {"on the third of four slashes", "4@71 4@71 4@71 4@71", 2, false},
        {"on the last eighth", "2@71 4@71 8@71 8@71", 3, false},
        {"on the last beat, over a second voice", "4@71 4@71 4@71 4@71", 3, true},
        {"on the last eighth, over a second voice", "2@71 4@71 8@71 8@71", 3, true},
    };
    const char* const longName = "Cmaj7(#11)/G";
    const char* const opening = "Bbsus4add9";
    for (const Case& c : cases) {
        ScoreBuilder builder;
        builder.bars(3).track("piano").at(0).beats("1@60").at(1).beats(c.rhythm).at(2).beats(
            "4@71 4@71 4@71 4@71");
        if (c.secondVoice)
            builder.at(1, 1).beats("1@48").at(2, 1).beats("1@48");
        kv::Track& track = builder.currentTrack();
        std::unique_ptr<kv::Score> score = builder.build();
        kv::Beat* late = track.bar(1, 0)->voice(0)->beat(int(c.named));
        kv::Beat* next = track.bar(2, 0)->voice(0)->beat(0);
        for (auto [beat, name] : {std::pair{late, longName}, std::pair{next, opening}}) {
            track.addChord(name);
            beat->setChord(name);
        }
        ShownSystem shown(std::move(score), {1});
        const double lateHalf = shown.impl->chordNameLayoutRect(longName).width() / 2;
        const double nextHalf = shown.impl->chordNameLayoutRect(opening).width() / 2;
        const int natural = shown.system(1, 2)->naturalSize().width();
        for (const double stretch : {1.0, 1.3}) {
            SCOPED_TRACE(std::string(c.name) + ", stretched " + std::to_string(stretch));
            auto system = shown.system(1, 2, true);
            system->setSoftHorizontalResize(false);
            system->setRequestedSize(int(natural * stretch), 0);
            const double lateEnd = system->offsetX(1, late->drawingOffset()) + lateHalf;
            EXPECT_LT(lateEnd, system->barX(2));
            EXPECT_LT(lateEnd, system->offsetX(2, next->drawingOffset()) - nextHalf);
        }
    }
}

TEST(ScoreSystemSpacing, TheFirstBeatKeepsItsWidthHoweverManyStavesShareIt)
{
    // Every staff reports the bar's first beat; the beat starts at the bar's left limit and its
    // right edge is the widest report, not one head's width further per staff.
    std::vector<int> widths, firstSteps;
    for (int tracks : {2, 6}) {
        ScoreBuilder builder;
        builder.bars(2);
        for (int t = 0; t < tracks; ++t)
            builder.track("piano").at(1).beats("8@60 8@62 4@64 2@65");
        ShownSystem shown(builder.build(), std::vector<int>(size_t(tracks), 1));
        auto system = shown.system(0, 1);
        const OffsetSpacing& first = system->offsetSpacing(1, rational(0));
        EXPECT_EQ(first.left, 0) << tracks << " tracks";
        widths.push_back(first.width);
        firstSteps.push_back(steps(anchors(*system, 1)).front());
    }
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(firstSteps, (std::vector<int>{13, 13}));
}

TEST(ScoreSystemSpacing, GraceNotesHangRightToLeftBeforeTheirBeat)
{
    ScoreBuilder builder;
    builder.bars(2).track("piano").at(1).beats("4@60 g16@62 g16@64 4@65 2@67");
    builder.track("piano").at(1).beats("1@48");
    ShownSystem shown(builder.build(), {1, 1});
    auto system = shown.system(0, 1);
    const std::set<rational>& offsets = system->offsetSets()[1];
    ASSERT_EQ(offsets.size(), 5u);
    std::vector<rational> o(offsets.begin(), offsets.end());
    const int half = shown.impl->spaceSize() / 2;
    // Offsets 1 and 2 are the grace notes before the beat at 3.
    const OffsetSpacing& beat = system->offsetSpacing(1, o[3]);
    const OffsetSpacing& second = system->offsetSpacing(1, o[2]);
    const OffsetSpacing& first = system->offsetSpacing(1, o[1]);
    EXPECT_EQ(second.x, beat.x - half - (second.left + second.width) - (beat.lead - beat.left));
    EXPECT_EQ(first.x, second.x - half - (first.left + first.width) - (second.lead - second.left));
    EXPECT_LT(system->offsetSpacing(1, o[0]).x, first.x);
}

// Grace notes that open a bar hang before all that their beat reaches left of its anchor (its
// accidental, the left of its head), even where another staff's first beat opens the bar at
// the same offset.
TEST(ScoreSystemSpacing, GraceNotesOpeningABarKeepClearOfTheirBeat)
{
    for (const char* rhythm :
         {"g16@62 4@61 4@62 2@64", "g16@62 g16@64 4@61 4@62 2@64", "g16@62 4@60 4@62 2@64"}) {
        SCOPED_TRACE(rhythm);
        ScoreBuilder builder;
        builder.bars(2).track("piano").at(1).beats(rhythm);
        builder.track("piano").at(1).beats("1@48");
        ShownSystem shown(builder.build(), {1, 1});
        auto system = shown.system(0, 1);
        const std::set<rational>& offsets = system->offsetSets()[1];
        const auto beatAt = offsets.find(rational(0));
        ASSERT_NE(beatAt, offsets.end());
        ASSERT_NE(beatAt, offsets.begin());
        const OffsetSpacing& beat = system->offsetSpacing(1, rational(0));
        const OffsetSpacing& grace = system->offsetSpacing(1, *std::prev(beatAt));
        KVStaffRenderer* notation = system->staffRendererOfEntry(0);
        ASSERT_NE(notation, nullptr);
        int left = 0, right = 0, lead = 0;
        rational length;
        notation->beatHorizontalExtent(rational(0), shown.score->track(0)->bar(1), 0, &left, &right,
                                       &lead, &length);
        EXPECT_LE(grace.x + grace.left + grace.width, beat.x + left - lead);
    }
}

TEST(ScoreSystemSpacing, GraceNotesStandBeforeTheAccidentalOfTheirBeat)
{
    // Grace notes open a bar before a note with a sharp. Whatever else starts the bar (nothing,
    // or another staff's first beat), the sharp is drawn between the grace notes and the note,
    // clear of the grace heads.
    const struct
    {
        const char* name;
        bool otherStaff;
    } cases[] = {{"alone", false}, {"beside another staff's first beat", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreBuilder builder;
        builder.bars(2).track("piano").at(1).beats("g8@81 g8@83 4@78 4@76 2@74");
        if (c.otherStaff)
            builder.track("piano").at(1).beats("1@48");
        DrawnSystem d(builder.build(), std::vector<int>(c.otherStaff ? 2 : 1, 1));
        d.draw();
        std::vector<QRectF> graceHeads;
        std::vector<QRectF> sharps;
        for (const RecordedCall& call : d.calls(RecordedCall::Pixmap)) {
            if (call.glyph >= Glyph::quarterGrace && call.glyph <= Glyph::wholeGrace)
                graceHeads.push_back(d.glyphInk(call));
            else if (call.glyph == Glyph::sharp)
                sharps.push_back(d.glyphInk(call));
        }
        ASSERT_EQ(graceHeads.size(), 2u);
        ASSERT_EQ(sharps.size(), 1u);
        for (const QRectF& head : graceHeads)
            EXPECT_LE(head.right(), sharps[0].left());
    }
}

TEST(ScoreSystemSpacing, BarsOfGraceNotesAloneHaveADefinedWidth)
{
    // No beat offers a duration: the insert rhythm's stands in instead of a division by zero,
    // in the reference-voice spacing (one staff) and the proportional one (two tracks).
    for (int tracks : {1, 2}) {
        ScoreBuilder builder;
        builder.bars(2).track("piano").at(0).beats("1@60").at(1).beats("g8@60 g8@62");
        if (tracks == 2)
            builder.track("piano").at(0).beats("1@48").at(1).beats("g8@48");
        ShownSystem shown(builder.build(), std::vector<int>(size_t(tracks), 1));
        auto system = shown.system(0, 1);
        EXPECT_EQ(system->isSingleStaffSourceBar(1), tracks == 1);
        const std::vector<int> xs = anchors(*system, 1);
        ASSERT_EQ(xs.size(), 2u);
        EXPECT_LT(xs[0], xs[1]) << tracks << " tracks";
        EXPECT_GT(system->barLayout(1).naturalWidth, xs[1]) << tracks << " tracks";
        EXPECT_LT(system->barLayout(1).naturalWidth, 1000) << tracks << " tracks";
    }
}

TEST(ScoreSystemSpacing, TheWaitingCursorMakesRoomForTheInsertRhythm)
{
    ScoreBuilder builder;
    builder.bars(3).track("piano").at(0).beats("1@60").at(2).beats("1@60");
    ShownSystem shown(builder.build(), {1});
    kv::ScoreCursor* cursor = shown.view->cursor();
    ASSERT_TRUE(shown.view->moveCursorTo(0, 1, 1, 0));
    cursor->invalidateBeat();
    cursor->setNextInsertRhythm(kv::RhythmValue(kv::RhythmValue::Half));
    ASSERT_FALSE(cursor->isBeatValid());
    auto system = shown.system(0, 2);
    EXPECT_EQ(system->offsetSets()[1], std::set<rational>{rational(0)});
    // The half note's width, trunc(52 x 0.87 / 7.8 x 0.8 x 6) = 27, then one space of margin.
    const int space = shown.impl->spaceSize();
    const int x = system->offsetSpacing(1, rational(0)).x;
    EXPECT_EQ(system->barLayout(1).naturalWidth, x + 27 + space);
    // The same width sizes the insert cursor, plus the widest head of the staves.
    const auto [width, left] = system->cursorInsertWidth(cursor);
    const auto [headLeft, headRight] =
        system->staffRendererOfEntry(0)->headExtent(kv::RhythmValue::Half);
    EXPECT_EQ(width, 27 + std::max(headRight, 0));
    EXPECT_EQ(left, std::min(headLeft, 0));
}

TEST(ScoreSystemSpacing, BentNotesPushTheNextBeatPastTheirBendRoom)
{
    // Sixteenths are 11 pixels apart; a bend needs "System/bendMinimalWidth" spaces, twice for
    // types 3 and 5, three times for 6 and 7, and the next beat moves on by what it lacks.
    struct Case
    {
        int type;
        int room;
    } cases[] = {{0, 0}, {1, 19}, {4, 19}, {3, 38}, {5, 38}, {6, 57}, {7, 57}};
    for (const Case& c : cases) {
        ScoreBuilder builder;
        builder.bars(2).track("e-gtr6").at(1).beats("16@1:5");
        kv::Note* note = builder.lastBeat()->notes().front();
        if (c.type != 0) {
            ASSERT_TRUE(note->setBend(kv::Note::Bend{c.type, 0, 100, 100, false}));
        }
        builder.beats("16@1:7 4@1:5 4@1:5");
        ShownSystem shown(builder.build(), {2}, [](KVRendererStylesheet& s) {
            s.setFloatValue("System/bendMinimalWidth", 3.2f);
        });
        auto system = shown.system(0, 1);
        const std::vector<int> d = steps(anchors(*system, 1));
        ASSERT_EQ(d.size(), 3u);
        if (c.type == 0) {
            EXPECT_EQ(d[0], 11);
            continue;
        }
        const OffsetSpacing& bent = system->offsetSpacing(1, rational(0));
        const OffsetSpacing& next = system->offsetSpacing(1, rational(1, 4));
        const int needed = c.room + bent.left + bent.width - next.left + next.lead;
        EXPECT_GE(d[0], needed) << "bend type " << c.type;
        EXPECT_LT(d[0], needed + shown.impl->spaceSize()) << "bend type " << c.type;
    }
}

TEST(ScoreSystemLayout, SignatureSpaceFollowsTheHeaderFlags)
{
    const auto score = [] {
        ScoreBuilder builder;
        builder.bars(5).track("piano");
        for (int bar = 0; bar < 5; ++bar)
            builder.keySignature(bar, bar >= 3 ? -3 : 2).at(bar).beats("1@60");
        return builder.timeSignature(4, 3, 4).build();
    };
    for (bool clefAtStart : {true, false}) {
        ShownSystem shown(score(), {1}, [&](KVRendererStylesheet& s) {
            s.setBoolValue("Global/showClefAtEachSystemStart", clefAtStart);
        });
        auto first = shown.system(0, 1);
        auto later = shown.system(2, 4);
        KVStaffRenderer* r = first->staffRendererOfEntry(0);
        first->setCurrentStaff(0);
        const auto width = [&](int bar, HorizontalExtent (KVStaffRenderer::*op)(const kv::Bar*)) {
            const auto [left, right] = (r->*op)(shown.score->track(0)->bar(bar, 0));
            return right - left;
        };
        const int clef = width(0, &KVStaffRenderer::clefWidth);
        const int key = width(0, &KVStaffRenderer::keySignatureWidth);
        ASSERT_GT(clef, 0);
        ASSERT_GT(key, 0);
        EXPECT_EQ(first->signatureSpacing(0),
                  clef + key + width(0, &KVStaffRenderer::timeSignatureWidth));
        EXPECT_EQ(first->signatureSpacing(1), 0) << "nothing changes";
        EXPECT_EQ(later->signatureSpacing(2), clefAtStart ? clef + key : 0) << clefAtStart;
        EXPECT_EQ(later->signatureSpacing(3), width(3, &KVStaffRenderer::keySignatureWidth))
            << "a key change shows the key alone";
        EXPECT_EQ(later->signatureSpacing(4), width(4, &KVStaffRenderer::timeSignatureWidth))
            << "a time change shows the time alone";
    }
}

TEST(ScoreSystemLayout, AClefChangeOnAnyStaffMakesRoomForThatStaffsClef)
{
    // The last staff is a tablature shown alone: it used to decide for every staff that no
    // clef change showed, and the piano's new clef overlapped its first beat.
    ScoreBuilder builder;
    builder.bars(2).track("piano").fill(0, 1, "1@60").track("e-gtr6").fill(0, 1, "1@1:0");
    ASSERT_TRUE(builder.score().track(0)->bar(1, 0)->setClef(kv::Bar::Bass));
    ShownSystem shown(builder.build(), {1, 2});
    auto system = shown.system(0, 1);
    KVStaffRenderer* r = system->staffRendererOfEntry(0);
    system->setCurrentStaff(0);
    const auto [left, right] = r->clefWidth(shown.score->track(0)->bar(1, 0));
    const auto [keyLeft, keyRight] = r->keySignatureWidth(shown.score->track(0)->bar(1, 0));
    ASSERT_GT(right - left, 0);
    EXPECT_EQ(system->signatureSpacing(1), right - left + keyRight - keyLeft);
}

TEST(ScoreSystemLayout, ACodaOpensAGapOfWholeMillimetres)
{
    const auto score = [] {
        ScoreBuilder builder;
        builder.bars(3).track("piano").fill(0, 2, "4@60 4@62 4@64 4@65");
        return builder.direction(1, kv::Direction::Coda).direction(0, kv::Direction::Coda).build();
    };
    auto widthOf = [&](bool split, float mm, int bar) {
        ShownSystem shown(score(), {1}, [&](KVRendererStylesheet& s) {
            s.setBoolValue("System/codaSplit", split);
            s.setFloatValue("System/codaSplitWidth", mm);
        });
        return shown.system(0, 2)->barLayout(bar).naturalWidth;
    };
    ShownSystem plain(score(), {1});
    const int sevenMm = plain.impl->millimetersToPixels(7.0, 0.0).width();
    ASSERT_GT(sevenMm, 0);
    const int without = widthOf(false, 7.9f, 1);
    EXPECT_EQ(widthOf(true, 7.9f, 1), without + sevenMm);
    EXPECT_EQ(widthOf(true, 7.0f, 1), without + sevenMm);
    EXPECT_EQ(widthOf(true, 7.9f, 0), widthOf(false, 7.9f, 0)) << "not at the system's start";
}

TEST(ScoreSystemLayout, TheLastBarOfAnInnerSystemTakesTheRemainder)
{
    ScoreBuilder builder;
    builder.bars(4).track("piano").fill(0, 3, "4@60 4@62 4@64 4@65");
    builder.at(1).beats("8@60 8@62 8@64 8@65 2@67");
    ShownSystem shown(builder.build(), {1});
    const int requested = 1001;
    for (bool zeroRatios : {false, true}) {
        for (int bar = 0; bar < 4 && zeroRatios; ++bar)
            shown.score->track(0)->bar(bar, 0)->setAttribute(kv::attr::BarWidthRatio,
                                                             utils::Variant(0.0));
        auto inner = shown.system(0, 1, true);
        auto last = shown.system(2, 3, true);
        for (KVScoreSystem* system : {inner.get(), last.get()}) {
            system->setSoftHorizontalResize(false);
            system->setRequestedSize(system->headerStartX() + requested, 0);
        }
        const double sum = zeroRatios ? 1.0 : inner->barWidthRatio(0) + inner->barWidthRatio(1);
        EXPECT_EQ(inner->barWidth(0), int(requested * inner->barWidthRatio(0) / sum));
        EXPECT_EQ(inner->barWidth(0) + inner->barWidth(1), requested) << zeroRatios;
        // The score's last system is shared by ratio alone; ratios of 0 count as a sum of 1.
        const double lastSum = zeroRatios ? 1.0 : last->barWidthRatio(2) + last->barWidthRatio(3);
        for (int bar : {2, 3})
            EXPECT_EQ(last->barWidth(bar), int(requested * last->barWidthRatio(bar) / lastSum))
                << "bar " << bar << " zero ratios " << zeroRatios;
        if (zeroRatios) {
            EXPECT_EQ(last->barWidth(3), 0);
            EXPECT_EQ(inner->barWidth(1), requested);
        }
    }
}

TEST(ScoreSystemLayout, ACachedBarKeepsItsDistancesAtAnotherStart)
{
    ScoreBuilder builder;
    builder.bars(2).track("piano").fill(0, 1, "8@60 8@62 4@64 2@65");
    ShownSystem shown(builder.build(), {1});
    auto whole = shown.system(0, 1);
    QVector<int> cache;
    ASSERT_TRUE(whole->saveBarLayout(1, cache));
    ASSERT_EQ(whole->signatureSpacing(1), 0);

    // Bar 1 opening a system shows a clef: its beats start further right.
    auto alone = shown.system(1, 1);
    BarLayout record;
    const size_t before = alone->offsetSpacings().size();
    alone->layoutBar(1, record, &cache);
    ASSERT_EQ(alone->offsetSpacings().size(), before + 4);
    EXPECT_EQ(alone->offsetSets().back(), whole->offsetSets()[1]);
    const OffsetSpacing& cachedFirst = alone->offsetSpacings()[before];
    const OffsetSpacing& wholeFirst = whole->offsetSpacing(1, rational(0));
    EXPECT_GT(cachedFirst.x, wholeFirst.x);
    size_t i = before;
    for (const rational& offset : whole->offsetSets()[1]) {
        const OffsetSpacing& original = whole->offsetSpacing(1, offset);
        const OffsetSpacing& cached = alone->offsetSpacings()[i++];
        EXPECT_EQ(cached.x - cachedFirst.x, original.x - wholeFirst.x) << offset;
        EXPECT_EQ(cached.left, original.left);
        EXPECT_EQ(cached.width, original.width);
        EXPECT_EQ(cached.lead, original.lead);
    }
    EXPECT_EQ(record.naturalWidth - cachedFirst.x, whole->barLayout(1).naturalWidth - wholeFirst.x);

    // A malformed cache is ignored: the bar is measured as without one.
    BarLayout measured;
    alone->layoutBar(1, measured);
    const QVector<int> broken[] = {{}, {5}, {1, 1, 0, 0, 0, 0, 0, 9}, {-1, 3}, {0}};
    for (const QVector<int>& bad : broken) {
        BarLayout fallback;
        alone->layoutBar(1, fallback, &bad);
        EXPECT_EQ(fallback, measured) << bad.size() << " ints";
        EXPECT_EQ(alone->offsetSets().back(), whole->offsetSets()[1]);
    }
}

TEST(ScoreSystemLayout, BarsReadBackFromTheirMeasuresKeepTheRecordsOfALayout)
{
    // The sharp of bar 1's first note moves it off the start of the bar's content; bar 2 holds
    // no beats; bar 3 opens with grace notes over two voices, starts a repeat and carries a
    // coda, which the split widens inside a system (so it is laid out there, not read back).
    ScoreBuilder builder;
    builder.bars(5).track("piano").fill(0, 0, "4@60 4@62 4@64 4@65").at(4).beats("1@60");
    builder.at(1).beats("4@61 8@62 8@64 2@65");
    builder.at(3).beats("g16@57 g16@59 8.@60 16@61 4@62 2@64").at(3, 1).beats("2@48 2@50");
    builder.repeat(3, 4).direction(3, kv::Direction::Coda);
    ShownSystem shown(builder.build(), {1},
                      [](KVRendererStylesheet& s) { s.setBoolValue("System/codaSplit", true); });
    ASSERT_FALSE(shown.system(2, 2)->hasDrawingOffsets(2));

    std::vector<BarMeasure> measures;
    for (int bar = 0; bar < 5; ++bar)
        measures.push_back(shown.impl->measureBar(bar));
    EXPECT_GT(measures[1].layoutCacheOrigin, 0);
    EXPECT_LT(measures[2].layoutCacheOrigin, 0);
    std::vector<const BarMeasure*> measured;
    for (const BarMeasure& m : measures)
        measured.push_back(&m);

    for (int first : {0, 1}) {
        auto laidOut = shown.system(first, 4);
        KVScoreSystem readBack(shown.impl, shown.view.get(), shown.impl->staffEntries(), false,
                               first, 4, -1, -1);
        const long long before = shown.impl->barLayoutsReadBack();
        readBack.compute(std::span(measured).subspan(size_t(first)));
        EXPECT_EQ(shown.impl->barLayoutsReadBack() - before, 4 - first) << "from bar " << first;
        EXPECT_EQ(readBack.bars(), laidOut->bars()) << "from bar " << first;
        EXPECT_EQ(readBack.offsetSets(), laidOut->offsetSets()) << "from bar " << first;
        EXPECT_EQ(readBack.offsetSpacings(), laidOut->offsetSpacings()) << "from bar " << first;
        EXPECT_EQ(readBack.staffLayouts(), laidOut->staffLayouts()) << "from bar " << first;
        EXPECT_EQ(readBack.naturalSize(), laidOut->naturalSize()) << "from bar " << first;
    }
}

TEST(ScoreSystemLayout, ATablatureStaffLeavesNoRoomForAClefItDoesNotDraw)
{
    // The guitar's clef and ottava change at bar 2: its notation staff shows the new clef, its
    // tablature alone draws none there and keeps no gap before the first fret number.
    for (bool ottava : {false, true}) {
        for (int type : {1, 2}) {
            ScoreBuilder builder;
            builder.bars(4).track("e-gtr6").fill(0, 3, "4@1:0 4@1:1 4@1:2 4@1:3");
            kv::Bar* changed = builder.currentTrack().bar(2, 0);
            ASSERT_TRUE(ottava ? changed->setOttavia(1) : changed->setClef(kv::Bar::Bass));
            ShownSystem shown(builder.build(), {type});
            auto system = shown.system(1, 3);
            if (type == 2)
                EXPECT_EQ(system->signatureSpacing(2), 0) << "ottava " << ottava;
            else
                EXPECT_GT(system->signatureSpacing(2), 0) << "ottava " << ottava;
        }
    }
}

TEST(ScoreSystemSpacing, TheFirstBeatKeepsTheMinimalMarginAfterTheSignatures)
{
    // Whatever the first beat holds left of its anchor (a head on the stem's left, an
    // accidental, a wide fret number) stands at least the minimal margin after the signatures,
    // in the reference-voice spacing and in the proportional one.
    struct Case
    {
        const char* name;
        const char* instrument;
        int viewType;
        const char* rhythm;
        bool secondVoice;
        bool harmonicAfterRepeat = false; // bar 1 opens with a natural harmonic after a repeat
    } cases[] = {
        {"fret numbers", "e-gtr6", 2, "4@2:17 4@3:5 4@4:2 4@1:0", false},
        {"a harmonic after a repeat", "e-gtr6", 3, "4@0:12,1:12,2:12 4@3:5 4@4:2 4@1:0", false,
         true},
        {"fret numbers in two voices", "e-gtr6", 2, "4@2:17 4@3:5 4@4:2 4@1:0", true},
        {"a head left of its stem", "piano", 1, "4@60 4@62 4@64 4@65", false},
        {"an accidental", "piano", 1, "4@61 4@62 4@64 4@65", false},
        {"a chord of accidentals in two voices", "piano", 1, "4@73,75,78 4@74 4@76 4@77", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreBuilder builder;
        builder.bars(2).track(c.instrument).fill(0, 1, c.rhythm);
        if (c.harmonicAfterRepeat) {
            builder.repeat(0, 0);
            for (kv::Note* note : builder.score().track(0)->bar(1, 0)->voice(0)->beat(0)->notes())
                ASSERT_TRUE(note->setHarmonic({0, 12.0f}));
        }
        if (c.secondVoice)
            builder.at(0, 1)
                .beats(c.viewType == 2 ? "1@5:0" : "1@48")
                .at(1, 1)
                .beats(c.viewType == 2 ? "1@5:0" : "1@48");
        ShownSystem shown(builder.build(), {c.viewType});
        auto system = shown.system(0, 1);
        ASSERT_EQ(system->isSingleStaffSourceBar(0), !c.secondVoice);
        const int minimal = int(float(shown.impl->spaceSize()) *
                                shown.stylesheet.floatValue("System/marginMinimalBeforeFirstNote"));
        for (int bar : {0, 1}) {
            const int anchor = system->offsetSpacing(bar, rational(0)).x;
            int reach = 0;
            for (int s = 0; s < system->staves().size(); ++s) {
                KVStaffRenderer* r = system->staffRendererOfEntry(s);
                system->setCurrentStaff(s);
                const kv::Bar* b = shown.score->track(0)->bar(bar, 0);
                r->prepareNotes(b);
                for (int v = 0; v < 2; ++v) {
                    int left = 0, right = 0, lead = 0;
                    rational length;
                    r->beatHorizontalExtent(rational(0), b, v, &left, &right, &lead, &length);
                    reach = std::max(reach, lead - left);
                }
            }
            EXPECT_GE(anchor - reach, system->signatureSpacing(bar) + minimal) << "bar " << bar;
        }
    }
}
