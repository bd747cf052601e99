#include "renderer/staves/kvstandardnotationrenderer.h"

#include "renderer/interfaces/glyphid.h"
#include "renderer/staves/notationstaff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using utils::rational;

// Where a record's stem ends after the stem computation.
double tip(const NotationBeatLayout& r)
{
    return double(r.stemY) + double(r.stemDirection * r.stemLength);
}

double left(const RecordedCall& polygon)
{
    double x = polygon.points.value(0).x();
    for (const QPointF& p : polygon.points)
        x = std::min(x, p.x());
    return x;
}

double right(const RecordedCall& polygon)
{
    double x = polygon.points.value(0).x();
    for (const QPointF& p : polygon.points)
        x = std::max(x, p.x());
    return x;
}

// Three eighths under one beam, stems up, with the tuplet flags, placed.
std::vector<NotationBeatLayout*> beamedTuplet(NotationStaff& staff, int n, int m, bool bracket)
{
    const int heads[] = {6, 3, 5};
    std::vector<NotationBeatLayout*> records;
    for (int i = 0; i < 3; ++i) {
        unsigned flags = BeamedFlag | TupletFlag;
        flags |= i == 0 ? BeamStartFlag | TupletStartFlag : 0u;
        flags |= i == 2 ? BeamEndFlag | TupletEndFlag : 0u;
        NotationBeatLayout& r = staff.chord(0, i, {heads[i]}, 5, false, flags);
        r.tuplet = {n, m};
        r.tupletBracket = bracket;
        records.push_back(&r);
    }
    staff.place(3, 100, 60);
    return records;
}

} // namespace

TEST(NotationHeads, DisplacedColumnsFlipEveryOtherNeighbour)
{
    NotationStaff staff;
    // A cluster with the stem down: heads start at the stem, the middle one ends there.
    NotationBeatLayout& cluster = staff.chord(0, 0, {3, 4, 5}, 4, true);
    // A second with the stem up: the lower note (line 5) left of the stem, the upper right.
    NotationBeatLayout& second = staff.chord(0, 1, {4, 5}, 4, false);
    staff.place(2);

    ASSERT_EQ(cluster.frontHeadRects.size(), 3);
    const QRectF c3 = cluster.frontHeadRects.value(3);
    const QRectF c4 = cluster.frontHeadRects.value(4);
    const QRectF c5 = cluster.frontHeadRects.value(5);
    EXPECT_GT(c3.width(), 4.0) << "the music font gives heads their size";
    EXPECT_EQ(c3.x(), c5.x());
    EXPECT_NEAR(c3.left(), cluster.stemX, 1.5);
    EXPECT_NEAR(c4.right(), cluster.stemX, 1.5) << "the middle head flips left of the stem";
    EXPECT_LT(c3.top(), c4.top());
    EXPECT_LT(cluster.left, 0);
    EXPECT_GT(cluster.right, 0);
    EXPECT_EQ(cluster.alignShift, 0.0f) << "no alignment shift on a displaced column";
    EXPECT_EQ(cluster.stemX, 100.5f);

    const QRectF lower = second.frontHeadRects.value(5);
    const QRectF upper = second.frontHeadRects.value(4);
    EXPECT_NEAR(lower.right(), second.stemX, 1.5);
    EXPECT_NEAR(upper.left(), second.stemX, 1.5);
    EXPECT_EQ(second.stemX, 140.0f);
    EXPECT_FLOAT_EQ(second.topLineY, 2.0f * staff.ls);
    EXPECT_FLOAT_EQ(second.bottomLineY, 2.5f * staff.ls);
}

TEST(NotationHeads, OddSpacesPutHeadsOnLinesOnePixelLower)
{
    // Head tops of a line and the space above it: (L - 1) x ls / 2, one pixel further from
    // the top line for heads on lines when the space is odd.
    struct Case
    {
        int space;
        int gap;
    } cases[] = {{8, 4}, {9, 5}, {10, 5}, {11, 6}};
    for (const Case& c : cases) {
        NotationStaff staff(c.space);
        NotationBeatLayout& r = staff.chord(0, 0, {3}, 4, false);
        NotationBeatLayout& s = staff.chord(0, 1, {4}, 4, false);
        staff.place(2);
        EXPECT_EQ(s.frontHeadRects.value(4).top() - r.frontHeadRects.value(3).top(), c.gap)
            << "space " << c.space;
    }
}

TEST(NotationHeads, AlignmentShiftAndVoicesMeetingADisplacedColumn)
{
    NotationStaff staff;
    NotationBeatLayout& up = staff.chord(0, 0, {3, 4}, 4, false); // displaced
    NotationBeatLayout& down = staff.chord(1, 0, {8}, 4, true);
    NotationBeatLayout& alone = staff.chord(0, 1, {2}, 4, false);
    staff.place(2);
    const float half = float(staff.notation->glyphInkRect(Glyph::quarter).width() / 2.0);
    EXPECT_FLOAT_EQ(alone.alignShift, half) << "stem up: heads move right by half a head";
    EXPECT_FLOAT_EQ(alone.stemX, 140.0f + half);
    // Both voices take the smallest shift of the offset, never above 0.
    EXPECT_FLOAT_EQ(down.alignShift, -half);
    EXPECT_FLOAT_EQ(up.alignShift, -half);
    EXPECT_FLOAT_EQ(up.stemX, 100.0f - half);
    EXPECT_FLOAT_EQ(down.stemX, 100.5f - half);

    NotationStaff plain(8, "piano", [](KVRendererStylesheet& s) {
        s.setBoolValue("StandardNotation/alignNotes", false);
    });
    NotationBeatLayout& a = plain.chord(0, 0, {2}, 4, false);
    NotationBeatLayout& b = plain.chord(0, 1, {2}, 4, true);
    plain.place(2);
    EXPECT_EQ(a.alignShift, 0.0f);
    EXPECT_EQ(a.stemX, 100.0f);
    EXPECT_EQ(b.stemX, 140.5f);
}

TEST(NotationStems, SingleStemsReachTheMiddleLineFromFarNotes)
{
    NotationStaff staff;
    const int ls = staff.ls;
    struct Case
    {
        int line;
        bool down;
        double end; // stem end y, in spaces below the top line
    } cases[] = {
        {14, false, 2.0},       // below the staff: up to the middle line
        {10, false, 5.0 - 3.5}, // normal length
        {-4, true, 2.0},        // above the staff: down to the middle line
        {2, true, 1.0 + 3.5},
    };
    int offset = 0;
    std::vector<NotationBeatLayout*> records;
    for (const Case& c : cases)
        records.push_back(&staff.chord(0, offset++, {c.line}, 4, c.down));
    NotationBeatLayout& whole = staff.chord(0, offset++, {4}, 2, false);
    staff.place(offset);
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(tip(*records[i]), int(cases[i].end * ls)) << "line " << cases[i].line;
    EXPECT_EQ(whole.stemLength, 0);
    EXPECT_FLOAT_EQ(whole.stemY, whole.bottomLineY);
}

TEST(NotationStems, FlaggedStemsTheirFlagsAndTheMiddleLine)
{
    NotationStaff staff;
    const int ls = staff.ls;
    NotationBeatLayout& sixteenth = staff.chord(0, 0, {12}, 6, false);
    NotationBeatLayout& grace = staff.chord(0, 1, {12}, 6, false);
    grace.graceType = 1;
    staff.chord(0, 2, {3}, 7, false); // a thirty-second
    NotationBeatLayout& half = staff.chord(0, 3, {3}, 3, false);
    staff.rest(0, 4, 5);
    staff.place(5);

    // A sixteenth far below the staff: its flagged end stays on the middle line.
    QLineF stem(0, 0, 0, 0);
    staff.notation->flaggedStemEnd(sixteenth, stem, QPointF(0, 50), float(ls));
    EXPECT_EQ(stem.y2(), 50 + 2 * ls);
    stem = QLineF(0, 0, 0, 0);
    staff.notation->flaggedStemEnd(grace, stem, QPointF(0, 50), float(ls));
    EXPECT_GT(stem.y2(), 50 + 2 * ls) << "a grace stem never reaches for the middle line";

    Recording rec(staff.impl);
    staff.notation->drawBarMarks(rec.painter.get(), staff.bar, 0, 50, false);
    const QStringList log = rec.device.log();
    // Stems of the sixteenth, the thirty-second and the half; none for the rest; the grace
    // note's stem in the grace pass.
    const QStringList flags = log.filter(QStringLiteral("glyph %1 ").arg(Glyph::flag));
    const QStringList graceFlags = log.filter(QStringLiteral("glyph %1 ").arg(Glyph::flagGrace));
    EXPECT_EQ(flags.size(), 2 + 3) << log.join('\n').toStdString();
    EXPECT_EQ(graceFlags.size(), 2);
    // The thirty-second's flags step 0.75 space towards the head.
    std::vector<double> ys;
    for (const RecordedCall* call : rec.of(RecordedCall::Pixmap)) {
        if (call->glyph == Glyph::flag && call->rect.x() > 100 + 2 * 40 - ls &&
            call->rect.x() < 100 + 3 * 40 - ls)
            ys.push_back(call->rect.y());
    }
    ASSERT_EQ(ys.size(), 3u);
    EXPECT_NEAR(ys[1] - ys[0], 0.75 * ls, 1.0);
    EXPECT_NEAR(ys[2] - ys[1], 0.75 * ls, 1.0);
    EXPECT_GT(half.stemLength, 0);
}

TEST(NotationStems, BeamSlopeIsLimitedAndFlatWhereTheStyleSaysSo)
{
    struct Case
    {
        const char* instrument;
        bool forceHorizontal;
        bool flat;
    } cases[] = {
        {"piano", false, false},
        {"drums", false, true}, // forceHorizontalBeamForDrums is on by default
        {"piano", true, true},
    };
    for (const Case& c : cases) {
        NotationStaff staff(8, c.instrument, [&](KVRendererStylesheet& s) {
            s.setBoolValue("StandardNotation/forceHorizontalBeam", c.forceHorizontal);
        });
        const int ls = staff.ls;
        // A steep run from the bottom line up to above the staff.
        NotationBeatLayout& a = staff.chord(0, 0, {8}, 5, false, BeamStartFlag | BeamedFlag);
        NotationBeatLayout& b = staff.chord(0, 1, {4}, 5, false, BeamedFlag);
        NotationBeatLayout& z = staff.chord(0, 2, {-2}, 5, false, BeamEndFlag | BeamedFlag);
        staff.place(3);
        const double rise = tip(a) - tip(z);
        if (c.flat)
            EXPECT_NEAR(rise, 0.0, 1.0) << c.instrument;
        else
            EXPECT_NEAR(rise, 1.0 * ls, 1.0) << "stemMaxYDeviation 1 space";
        // The middle stem ends on the beam line.
        const double line = tip(a) + (tip(z) - tip(a)) * (b.stemX - a.stemX) / (z.stemX - a.stemX);
        EXPECT_NEAR(tip(b), line, 1.0);
        // Every stem keeps at least its normal length beyond the chord.
        for (const NotationBeatLayout* r : {&a, &b, &z})
            EXPECT_GE(r->stemLength + 1, int(3.5 * ls)) << c.instrument;
    }

    // A group whose stems share one x divides by 1, not 0.
    NotationStaff staff;
    NotationBeatLayout& a = staff.chord(0, 0, {4}, 5, true, BeamStartFlag | BeamedFlag);
    NotationBeatLayout& b = staff.chord(0, 1, {6}, 5, true, BeamEndFlag | BeamedFlag);
    staff.place(2, 100, 0);
    EXPECT_GT(a.stemLength, 0);
    EXPECT_GT(b.stemLength, 0);
    EXPECT_LT(b.stemLength, 10 * staff.ls);
}

TEST(NotationStems, BeamsClearRestsInsideTheGroup)
{
    for (bool down : {true, false}) {
        NotationStaff staff;
        const int ls = staff.ls;
        const int line = down ? 0 : 8;
        NotationBeatLayout& a = staff.chord(0, 0, {line}, 5, down, BeamStartFlag | BeamedFlag);
        NotationBeatLayout& rest = staff.rest(0, 1, 5, BeamedFlag);
        rest.restOffsetY = down ? 3 * ls : -2 * ls;
        rest.set(StemDownFlag, down);
        NotationBeatLayout& z = staff.chord(0, 2, {line}, 5, down, BeamEndFlag | BeamedFlag);
        staff.place(3);
        const double beam = (tip(a) + tip(z)) / 2.0;
        if (down)
            EXPECT_GE(beam + 1.0, rest.restOffsetY + 5 * ls) << "the beam passes below the rest";
        else
            EXPECT_LE(beam - 1.0, rest.restOffsetY) << "the beam passes above the rest";
        EXPECT_GT(std::abs(tip(a) - a.stemY), 3.5 * ls) << "and the stems grew for it";
    }
}

TEST(NotationStems, SecondaryBeamsJoinNeighboursAndStubTheRest)
{
    // Sixteenth, eighth, sixteenth, sixteenth under one beam with the stems up: the primary
    // beam, a stub right of the first stem and a full segment between the last two.
    NotationStaff staff;
    const int ls = staff.ls;
    const int values[] = {6, 5, 6, 6};
    std::vector<NotationBeatLayout*> group;
    for (int i = 0; i < 4; ++i) {
        unsigned flags = BeamedFlag | (i == 0 ? BeamStartFlag : 0u) | (i == 3 ? BeamEndFlag : 0u);
        group.push_back(&staff.chord(0, i, {6}, values[i], false, flags));
    }
    staff.place(4);
    EXPECT_EQ(group[0]->secondaryBeams, 1);
    EXPECT_EQ(group[1]->secondaryBeams, 0);

    Recording rec(staff.impl);
    staff.notation->drawBarMarks(rec.painter.get(), staff.bar, 0, 50, false);
    const auto polygons = rec.of(RecordedCall::Polygon);
    ASSERT_EQ(polygons.size(), 3u) << rec.device.log().join('\n').toStdString();
    const RecordedCall& primary = *polygons[0];
    EXPECT_NEAR(left(primary), group[0]->stemX, 1.0);
    EXPECT_NEAR(right(primary), group[3]->stemX, 1.0);
    const RecordedCall& stub = *polygons[1];
    EXPECT_NEAR(left(stub), group[0]->stemX, 1.0);
    EXPECT_NEAR(right(stub) - left(stub), int(0.7 * 1.2 * ls), 1.0);
    const RecordedCall& full = *polygons[2];
    EXPECT_NEAR(left(full), group[2]->stemX, 1.0);
    EXPECT_NEAR(right(full), group[3]->stemX, 1.0);
    // The secondary beam lies one space below the primary one, towards the heads.
    EXPECT_NEAR(full.points.value(0).y() - primary.points.value(2).y(), 1.0 * ls, 1.0);
    // No flags under a beam; four stems.
    EXPECT_TRUE(rec.device.log().filter(QStringLiteral("glyph %1 ").arg(Glyph::flag)).isEmpty());
}

TEST(NotationStems, BeamSegmentModes)
{
    auto record = [](int beams, int direction = -1, bool rest = false, int breakLevels = 0) {
        NotationBeatLayout r;
        r.secondaryBeams = beams;
        r.stemDirection = direction;
        r.beamBreakLevels = breakLevels;
        r.set(RestFlag, rest);
        return r;
    };
    const NotationBeatLayout sixteenth = record(1);
    const NotationBeatLayout eighth = record(0);
    const NotationBeatLayout restSixteenth = record(1, -1, true);
    const NotationBeatLayout broken = record(2, -1, false, 1);
    const NotationBeatLayout thirtySecond = record(2);
    struct Case
    {
        const char* what;
        const NotationBeatLayout* previous;
        const NotationBeatLayout* current;
        const NotationBeatLayout* next;
        int level;
        bool a, b, c;
    } cases[] = {
        {"first before fewer levels: stub", nullptr, &sixteenth, &eighth, 1, false, false, true},
        {"first before as many: joins on", nullptr, &sixteenth, &sixteenth, 1, false, true, true},
        {"last after one that reaches", &sixteenth, &sixteenth, nullptr, 1, true, false, false},
        {"last after a break", &broken, &thirtySecond, nullptr, 2, false, false, false},
        {"below the break level joins", &broken, &thirtySecond, nullptr, 1, true, false, false},
        {"next is a rest: stub", &eighth, &sixteenth, &restSixteenth, 1, false, false, true},
        {"between eighths, stem up", &eighth, &sixteenth, &eighth, 1, false, false, true},
        {"middle, reached from before", &sixteenth, &sixteenth, &eighth, 1, true, false, false},
    };
    for (const Case& c : cases) {
        bool a = false;
        bool b = false;
        bool s = false;
        beamSegmentMode(&a, &b, &s, c.level, c.previous, *c.current, c.next);
        EXPECT_EQ(a, c.a) << c.what;
        EXPECT_EQ(b, c.b) << c.what;
        EXPECT_EQ(s, c.c) << c.what;
    }
    // Between eighths with the stem down no stub: the previous must have fewer levels.
    const NotationBeatLayout down = record(1, 1);
    bool a = false;
    bool b = false;
    bool s = false;
    beamSegmentMode(&a, &b, &s, 1, &eighth, down, &eighth);
    EXPECT_FALSE(s);
}

TEST(NotationStems, TupletBracketsClearTheFarthestStemTip)
{
    struct Case
    {
        int n;
        int m;
        const char* text;
    } cases[] = {{3, 2, "3"}, {5, 3, "5:3"}};
    for (const Case& c : cases) {
        NotationStaff staff;
        const int ls = staff.ls;
        const std::vector<NotationBeatLayout*> records = beamedTuplet(staff, c.n, c.m, true);
        Recording rec(staff.impl);
        staff.notation->drawBarMarks(rec.painter.get(), staff.bar, 0, 50, false);
        const QStringList log = rec.device.log();
        ASSERT_EQ(log.filter(QStringLiteral("text \"%1\"").arg(QLatin1String(c.text))).size(), 1)
            << log.join('\n').toStdString();
        // The bracket follows the beam, 2 spaces above the stem tips: two line pieces around
        // the number and two hooks pointing down to the notes.
        std::vector<const RecordedCall*> lines;
        for (const RecordedCall* call : rec.of(RecordedCall::Lines)) {
            if (call->points.value(0).y() < 50 + tip(*records[0]) - ls)
                lines.push_back(call);
        }
        ASSERT_EQ(lines.size(), 4u) << log.join('\n').toStdString();
        const QPointF start = lines[0]->points.value(0);
        EXPECT_NEAR(start.x(), records[0]->stemX - ls / 2, 1.0);
        EXPECT_NEAR(start.y(), 50 + tip(*records[0]) - 2 * ls + 0.5, 1.0);
        const QLineF hook(lines[2]->points.value(0), lines[2]->points.value(1));
        EXPECT_NEAR(hook.dy(), ls / 2, 0.5);
        EXPECT_EQ(hook.dx(), 0.0);
    }
}

TEST(NotationStems, ATupletWrittenWithoutBracketShowsItsNumberAloneNearerTheBeam)
{
    // The same three beamed triplet eighths, with and without their bracket: the number alone
    // stands three quarters of a space nearer the stem tips, and no line is drawn over them.
    const auto draw = [](bool bracket, int* lines) {
        NotationStaff staff;
        const std::vector<NotationBeatLayout*> records = beamedTuplet(staff, 3, 2, bracket);
        Recording rec(staff.impl);
        staff.notation->drawBarMarks(rec.painter.get(), staff.bar, 0, 50, false);
        *lines = 0;
        for (const RecordedCall* call : rec.of(RecordedCall::Lines))
            *lines += call->points.value(0).y() < 50 + tip(*records[0]) - staff.ls ? 1 : 0;
        const std::vector<const RecordedCall*> texts = rec.of(RecordedCall::Text);
        return std::pair{texts.size(), texts.empty() ? 0.0 : texts[0]->points.value(0).y()};
    };
    int bracketLines = 0;
    int bareLines = 0;
    const auto [bracketTexts, bracketY] = draw(true, &bracketLines);
    const auto [bareTexts, bareY] = draw(false, &bareLines);
    EXPECT_EQ(bracketLines, 4);
    EXPECT_EQ(bareLines, 0);
    ASSERT_EQ(bracketTexts, 1u);
    ASSERT_EQ(bareTexts, 1u);
    EXPECT_NEAR(bareY - bracketY, 3 * NotationStaff().ls / 4, 1.0);
}

TEST(NotationStems, TupletNumberWiderThanItsBracketRidesAboveOneLine)
{
    NotationStaff staff;
    const int ls = staff.ls;
    // Two triplet quarters 6 pixels apart: no room for the number inside the bracket.
    std::vector<NotationBeatLayout*> records;
    for (int i = 0; i < 2; ++i) {
        unsigned flags = TupletFlag | (i == 0 ? TupletStartFlag : TupletEndFlag);
        records.push_back(&staff.chord(0, i, {4}, 4, false, flags));
        records.back()->tuplet = {3, 2};
    }
    staff.place(2, 100, 6);
    Recording rec(staff.impl);
    staff.notation->drawBarMarks(rec.painter.get(), staff.bar, 0, 50, false);
    std::vector<const RecordedCall*> bracket;
    for (const RecordedCall* call : rec.of(RecordedCall::Lines)) {
        if (call->points.value(0).y() < 50)
            bracket.push_back(call);
    }
    ASSERT_EQ(bracket.size(), 3u) << rec.device.log().join('\n').toStdString();
    const QLineF line(bracket[0]->points.value(0), bracket[0]->points.value(1));
    EXPECT_NEAR(line.x1(), records[0]->stemX - ls / 2, 1.0);
    EXPECT_NEAR(line.x2(), records[1]->stemX, 1.0);
    EXPECT_EQ(line.dy(), 0.0) << "no beam to follow: horizontal";
    const auto texts = rec.of(RecordedCall::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_LT(texts.front()->points.value(0).y(), line.y1() - 2.0)
        << "the number moves a text height away from the notes";
}

TEST(NotationHeads, TheHorizontalExtentHoldsTheHeadsAsPlaced)
{
    // The spacing keeps each beat's heads apart by the extent a record reports; the heads as
    // placed stand inside it, whichever side of the stem they take and however alignment moves
    // them (within the pixel the extent truncates). Lines 4 and 5 make a second: a column of heads
    // on both sides of the stem.
    const struct
    {
        const char* name;
        std::initializer_list<int> lines;
        bool down;
        bool align;
    } cases[] = {
        {"stem up", {5}, false, true},
        {"stem down", {5}, true, true},
        {"a second, stem up", {4, 5}, false, true},
        {"a second, stem down", {4, 5}, true, true},
        {"a second, stem up, no alignment", {4, 5}, false, false},
        {"a second, stem down, no alignment", {4, 5}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool align = c.align;
        NotationStaff staff(8, "piano", [align](KVRendererStylesheet& s) {
            s.setBoolValue("StandardNotation/alignNotes", align);
        });
        NotationBeatLayout& r = staff.chord(0, 0, c.lines, 4, c.down);
        const int x = 100;
        staff.place(1, x);
        int left = 0, right = 0, lead = 0;
        rational length;
        staff.notation->beatHorizontalExtent(0, staff.bar, 0, &left, &right, &lead, &length);
        ASSERT_FALSE(r.frontHeadRects.isEmpty());
        for (const QRectF& head : r.frontHeadRects) {
            EXPECT_GE(head.left(), x + left - 1.5) << "reaches left of its extent";
            EXPECT_LE(head.right(), x + right + 1.5) << "reaches right of its extent";
        }
    }
}
