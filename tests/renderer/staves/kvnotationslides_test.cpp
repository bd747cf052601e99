// Ties, slides, open legato arcs, grace slashes and bend marks of standard notation.

#include "renderer/staves/handplacedstaff.h"
#include "renderer/staves/kvpitchedstaffrenderer.h"
#include "renderer/staves/kvstandardnotationrenderer.h"
#include "renderer/staves/kvstringedstaffrenderer.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using testsupport::ScoreBuilder;
using Mark = KVStandardNotationRenderer::BendMark;
using Renderer = KVStandardNotationRenderer;

} // namespace

// A table drives the pure geometry function bendMarks, so no score or painter is involved. W
// leaves one staff space before the next beat: 200 - 100 - 12 = 88. Two-part bends meet at 100 +
// 44 = 144, while type 2 stands a quarter of W in, at 122. Y grows downwards, so a full bend ends
// at 50 - 24 = 26.
TEST(NotationBends, MarksOfEachBendType)
{
    // Arrow from x 100 to the next beat at 200 (ls 12): W = 88, W/2 = 44; head middle at 50,
    // bend height 24.
    const struct
    {
        // Types 0 and 8 sit just outside the drawn range 1 to 7 and must yield an empty list, not
        // a fallback mark.
        int type;
        // Added to y, so a negative value raises the mark: with -12 the rise spans 26 up to 14
        // instead of 50 up to 26.
        int lift;
        // Order matters, because the marks are compared index by index.
        std::vector<Mark> marks;
    } cases[] = {
        {1, 0, {{Renderer::BendRise, QRectF(100, 26, 88, 24), {}, {}, 150, true}}},
        {2, 0, {{Renderer::BendStraight, {}, QPointF(122, 50), QPointF(122, 26), 150, true}}},
        {3,
         0,
         {{Renderer::BendDotted, {}, QPointF(100, 50), QPointF(144, 50), 0, false},
          {Renderer::BendRise, QRectF(144, 26, 44, 24), {}, {}, 150, true}}},
        {4, 0, {{Renderer::BendFall, QRectF(100, 26, 88, 24), {}, {}, 0, false}}},
        {5,
         0,
         {{Renderer::BendRise, QRectF(100, 26, 44, 24), {}, {}, 150, true},
          {Renderer::BendFall, QRectF(144, 26, 44, 24), {}, {}, 0, false}}},
        {6,
         0,
         {{Renderer::BendStraight, {}, QPointF(100, 50), QPointF(100, 38), 50, true},
          {Renderer::BendRise, QRectF(100, 26, 44, 12), {}, {}, 150, true}}},
        {7,
         0,
         {{Renderer::BendStraight, {}, QPointF(100, 50), QPointF(100, 26), 50, true},
          {Renderer::BendFall, QRectF(100, 26, 44, 12), {}, {}, 0, false}}},
        // Tied on from a bent note: half a bend height higher.
        {1, -12, {{Renderer::BendRise, QRectF(100, 14, 88, 12), {}, {}, 150, true}}},
        {0, 0, {}},
        {8, 0, {}},
    };
    for (const auto& c : cases) {
        // The last two arguments are the two label amounts. The straight pieces at the start of
        // types 6 and 7 show the first, 50; the other labelled marks show the second, 150. In type
        // 6 the straight piece climbs 12 to y 38 and the curve covers the remaining 12 up to 26.
        const auto marks = Renderer::bendMarks(c.type, 100, 200, 50, 24, c.lift, 12, 50, 150);
        // Must be an ASSERT: the loop below indexes the expected marks with the actual count and
        // would run past their end on a mismatch.
        ASSERT_EQ(marks.size(), c.marks.size()) << "type " << c.type;
        for (size_t i = 0; i < marks.size(); ++i) {
            const Mark& m = marks[i];
            const Mark& e = c.marks[i];
            EXPECT_EQ(m.kind, e.kind) << "type " << c.type << " mark " << i;
            EXPECT_EQ(m.box, e.box) << "type " << c.type << " mark " << i;
            EXPECT_EQ(m.from, e.from) << "type " << c.type << " mark " << i;
            EXPECT_EQ(m.to, e.to) << "type " << c.type << " mark " << i;
            EXPECT_EQ(m.label, e.label) << "type " << c.type << " mark " << i;
            // An unlabelled mark's amount is left unchecked; the zeros in the table are only
            // placeholders.
            if (e.label) {
                EXPECT_EQ(m.amount, e.amount) << "type " << c.type << " mark " << i;
            }
        }
    }
}

// Covers the line between two heads first, then the strokes that have a head at one end only.
TEST(NotationSlides, GapsAndShorteningRules)
{
    const int ls = 12;
    const struct
    {
        double endX;
        // Offset from the destination's x to its left extent, zero or negative: 160 - 5 - 6 = 149.
        double c;
        QLineF line;
    } toNext[] = {
        {160, 0, QLineF(106, 50, 154, 60)},  // half-space gaps
        {160, -5, QLineF(106, 50, 149, 60)}, // the destination's left extent
        {116, 0, QLineF(104, 50, 116, 60)},  // closer than 1.5 spaces: gap d / 4, >= 1 space
        {112, 0, QLineF(103, 50, 115, 60)},
    };
    // With endX 116 the distance is 16, below 18, so the gap is 4 and the line would run from 104
    // to 112. That is shorter than one space, so its end moves to 104 + 12 = 116. With endX 112
    // the gap is 3 and the end lands on 115, beyond the destination's x.
    for (const auto& t : toNext)
        EXPECT_EQ(Renderer::slideLine(100, 50, t.endX, 60, t.c, ls), t.line) << t.endX;

    // Strokes out of and into a head: two spaces long, slope one half; a neighbour 1.5 spaces
    // away shortens them to stop 2 pixels before its edge, keeping the slope.
    const int next = 118;
    // Neighbours are passed by pointer, and nullptr means there is none on that side, which leaves
    // the stroke at its full 24 pixels.
    const int previous = 82;
    // The flag selects a stroke that rises from left to right. Either way, strokes out of the head
    // lie between y 50 and 62, and strokes into it between 38 and 50.
    EXPECT_EQ(Renderer::slideOutLine(100, 50, nullptr, false, ls), QLineF(100, 50, 124, 62));
    EXPECT_EQ(Renderer::slideOutLine(100, 50, nullptr, true, ls), QLineF(100, 62, 124, 50));
    // Room up to 118 - 2 = 116 leaves a width of 16, hence a height of 8: the start moves from y
    // 62 to 58 while the far end stays at 50.
    EXPECT_EQ(Renderer::slideOutLine(100, 50, &next, true, ls), QLineF(100, 58, 116, 50));
    EXPECT_EQ(Renderer::slideInLine(100, 50, nullptr, false, ls), QLineF(100, 50, 76, 38));
    EXPECT_EQ(Renderer::slideInLine(100, 50, nullptr, true, ls), QLineF(100, 38, 76, 50));
    // Mirrored on the left: 82 + 2 = 84, again 16 wide and 8 high. The line's first point is the
    // end at the head.
    EXPECT_EQ(Renderer::slideInLine(100, 50, &previous, false, ls), QLineF(100, 50, 84, 42));
}

TEST(NotationTies, TiedChordAcrossASystemBreakGetsTwoArcsPerNote)
{
    auto score =
        ScoreBuilder().bars(2).track("piano").at(0).beats("1@60,64").at(1).beats("1@60,64").build();
    // The tie is stored on the destination notes in bar 1; the chord in bar 0 carries no flag of
    // its own.
    for (kv::Note* n : score->track(0)->bar(1)->voice(0)->beat(0)->notes())
        n->setTieDestination(true);
    {
        // First system: each tie runs from the chord to the bar's end.
        NotationSystem s(std::move(score), 0, 0);
        HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
        staff.place(s.beat(0, 0), 100, -1);
        // The painter is null because the test reads the arcs back from the staff's records
        // instead of from paint calls.
        staff.drawBendsAndArcs(nullptr, s.track(), 0, 0);
        ASSERT_EQ(staff.arcs().size(), 2u);
        const int barEnd = s.system->barX(0) + s.system->barWidth(0);
        std::set<double> ys;
        for (const ArcRecord& arc : staff.arcs()) {
            EXPECT_EQ(arc.start.x(), 100 + 3); // right of the beat box, inset 3
            EXPECT_EQ(arc.end.x(), barEnd - 3);
            EXPECT_EQ(arc.start.y(), arc.end.y());
            EXPECT_GT(arc.control1.y(), arc.start.y()); // stem up: below
            EXPECT_EQ(arc.thickness, 2);
            // Collects the heights so that two arcs drawn for the same note, which would share one
            // y, fail the size check below.
            ys.insert(arc.start.y());
        }
        EXPECT_EQ(ys.size(), 2u);
        // Takes the score back before the system goes out of scope, so the second block lays out
        // the same score with its tie flags. Nothing may use s for drawing after this.
        score = std::move(s.shown.score);
    }
    {
        // Second system: each tie starts again at the first bar's notes.
        NotationSystem s(std::move(score), 1, 1);
        HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
        // Bar indices stay those of the whole score, so the only bar of this system is still bar
        // 1.
        staff.place(s.beat(1, 0), 150, -1);
        staff.drawBendsAndArcs(nullptr, s.track(), 0, 0);
        ASSERT_EQ(staff.arcs().size(), 2u);
        // The arc starts after the space reserved for signatures, not at the bar line itself.
        const int start = s.system->barX(1) + s.system->barLayout(1).signatureSpacing;
        for (const ArcRecord& arc : staff.arcs()) {
            EXPECT_EQ(arc.start.x(), start + 3);
            EXPECT_EQ(arc.end.x(), 138 - 3); // the head's left edge
        }
    }
}

// The arcs a staff draws for the two beats of a one-bar score, placed at x 100 and 200.
std::vector<ArcRecord> arcsOfTwoBeats(std::unique_ptr<kv::Score> score)
{
    NotationSystem s(std::move(score), 0, 0);
    HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
    staff.place(s.beat(0, 0), 100, -1);
    staff.place(s.beat(0, 1), 200, -1);
    staff.drawBendsAndArcs(nullptr, s.track(), 0, 0);
    // Copies the records out, since the staff that holds them is destroyed on return.
    return {staff.arcs().begin(), staff.arcs().end()};
}

// G#4 and Ab4 in one chord with only the Ab tied on: one arc, on the Ab's line.
TEST(NotationTies, ATieBetweenUnisonsDrawsOneArcFromItsOwnNote)
{
    auto score = ScoreBuilder().bars(1).track("piano").at(0).beats("2@68 2@68").build();
    kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    voice->beat(0)->note(0)->setSpelling({4, kv::Sharp});
    kv::Note* flat = voice->beat(0)->addUnisonNote(68);
    ASSERT_NE(flat, nullptr);
    flat->setSpelling({5, kv::Flat});
    voice->beat(1)->note(0)->setSpelling({5, kv::Flat});
    voice->beat(1)->note(0)->setTieDestination(true);
    // Read before the score is moved into the helper, which destroys it along with the note that
    // flat points to.
    const int flatLine = flat->displayedStaffLine();
    const std::vector<ArcRecord> arcs = arcsOfTwoBeats(std::move(score));
    ASSERT_EQ(arcs.size(), 1u);
    const ArcRecord& arc = arcs.front();
    EXPECT_EQ(arc.start.y(), arc.end.y());
    // The same height as a tie of the Ab alone.
    auto alone = ScoreBuilder().bars(1).track("piano").at(0).beats("2@68 2@68").build();
    for (int b = 0; b < 2; ++b)
        alone->track(0)->bar(0)->voice(0)->beat(b)->note(0)->setSpelling({5, kv::Flat});
    alone->track(0)->bar(0)->voice(0)->beat(1)->note(0)->setTieDestination(true);
    // Guards the comparison: arc heights can only be expected to match if both scores show the
    // flat on the same line.
    ASSERT_EQ(alone->track(0)->bar(0)->voice(0)->beat(0)->note(0)->displayedStaffLine(), flatLine);
    const std::vector<ArcRecord> single = arcsOfTwoBeats(std::move(alone));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(arc.start, single.front().start);
    EXPECT_EQ(arc.end, single.front().end);
}

TEST(NotationLegato, OpenArcsAtTheEndOfTheScoreAreThreeSpacesLong)
{
    {
        NotationSystem s(ScoreBuilder().bars(1).track("piano").at(0).beats("2@60 2@62").build(), 0,
                         0);
        // The last beat of the only bar has no following beat to reach, which is what leaves the
        // arc open.
        s.beat(0, 1)->setLegato(true);
        HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
        staff.place(s.beat(0, 0), 100, -1);
        staff.place(s.beat(0, 1), 200, -1);
        const kv::Bar* bar = s.track()->bar(0);
        staff.addOpenLegatoArcs(bar, true); // nothing in the greyed pass
        EXPECT_TRUE(staff.arcs().empty());
        staff.addOpenLegatoArcs(bar, false);
        ASSERT_EQ(staff.arcs().size(), 1u);
        const ArcRecord& arc = staff.arcs().front();
        // Three spaces of 12 pixels each.
        EXPECT_EQ(arc.end.x() - arc.start.x(), 36);
        EXPECT_EQ(arc.start.y(), arc.end.y());
        // The control point has the smaller y, so the arc bulges upwards, unlike the ties of the
        // stem-up chords above.
        EXPECT_LT(arc.control1.y(), arc.start.y());
        EXPECT_TRUE(arc.highlighted);
    }
    {
        NotationSystem s(ScoreBuilder().bars(1).track("e-gtr6").at(0).beats("2@5:5 2@5:7").build(),
                         0, 0);
        // On the stringed staff the flag sits on the note, whereas the pitched case sets it on the
        // beat.
        s.beat(0, 1)->note(0)->setHopoOrigin(true);
        HandPlacedStaff<KVStringedStaffRenderer> staff(s.system.get());
        staff.place(s.beat(0, 0), 100, -1);
        const NotationBeatLayout& r = staff.place(s.beat(0, 1), 200, -1);
        staff.addOpenLegatoArcs(s.track()->bar(0), false);
        ASSERT_EQ(staff.arcs().size(), 1u);
        const ArcRecord& arc = staff.arcs().front();
        // The beat has a single note, so the first entry is its head; the arc is anchored to that
        // head's top right corner.
        const QRectF head = r.frontHeadRects.begin().value();
        EXPECT_EQ(arc.start, QPointF(head.right(), head.top()));
        EXPECT_EQ(arc.end, QPointF(head.right() + 36, head.top()));
    }
}

TEST(NotationGraceSlashes, OneSlashOnTheFirstAcciaccaturaOfARun)
{
    NotationSystem s(ScoreBuilder()
                         .bars(1)
                         .track("piano")
                         .at(0)
                         .beats("g8@60 g8@62 g8@64 2@65 g8@60 4@62")
                         .build(),
                     0, 0);
    // Beat 4 is the lone grace note after the half note. Without this it would count as a run of
    // its own and add a second line.
    s.beat(0, 4)->setGraceType(kv::Beat::Appoggiatura); // no slash
    HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
    for (int i = 0; i < 6; ++i)
        staff.place(s.beat(0, i), 100.0f + 30.0f * i, -1, 60.0f, 30);
    PaintRecorder rec;
    // Unlike the arc tests, this one needs a real painter, because the slashes are checked as
    // recorded paint calls.
    staff.drawGraceSlashes(&rec.painter, s.track(), 0);
    std::vector<QString> lines;
    for (const RecordedCall& c : rec.device.calls()) {
        if (c.kind == RecordedCall::Lines)
            lines.push_back(c.toString());
    }
    // c = 36: x from 100 - 9, y from 60 - 30 + 27, a half-c diagonal up to the right.
    ASSERT_EQ(lines.size(), 1u);
    // Checks the geometry function separately from the drawing pass, so a failure shows whether
    // the line or the choice of beats is wrong.
    EXPECT_EQ(Renderer::graceSlash(staff.layoutOfBeat(s.beat(0, 0)), 0, 0, 12),
              QLineF(91, 57, 109, 39));
    EXPECT_EQ(lines[0], "line (91,57)-(109,39)");
}
