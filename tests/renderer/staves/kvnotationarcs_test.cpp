// Bend arrows, the drawing of the arc list, and the fitting of slurs and hammer-on arcs.

#include "kv/beat.h"
#include "renderer/staves/handplacedstaff.h"
#include "renderer/staves/kvpitchedstaffrenderer.h"
#include "renderer/staves/kvstaffrenderer.h"
#include "renderer/staves/kvstandardnotationrenderer.h"
#include "renderer/staves/kvstringedstaffrenderer.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::ScoreBuilder;

// The pitched staff renderer of a one-bar piano score, with a staff space of 12 pixels.
struct PianoStaff
{
    explicit PianoStaff(int space = 12)
        : shown(ScoreBuilder().bars(1).track("piano").build(), {1},
                [space](KVRendererStylesheet& s) { s.setIntValue("Global/spaceSizePixel", space); })
    {
        system = shown.system(0, 0);
        for (KVStaffRenderer* r : system->staffRenderers()) {
            if (r->staffKind() == 2)
                staff = r;
        }
    }

    ShownSystem shown;
    std::unique_ptr<KVScoreSystem> system;
    KVStaffRenderer* staff = nullptr;
};

const RecordedCall* firstOf(const std::vector<RecordedCall>& calls, RecordedCall::Kind kind,
                            size_t from = 0)
{
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i].kind == kind)
            return &calls[i];
    }
    return nullptr;
}

} // namespace

TEST(BendMarks, AmountTextRoundsDownToQuarterTones)
{
    const struct
    {
        int amount;
        QString text;
    } cases[] = {
        {0, ""},
        {10, ""},
        {25, QStringLiteral("\u00bc")},
        {60, QStringLiteral("\u00bd")},
        {75, QStringLiteral("\u00be")},
        {100, "full"},
        {125, QStringLiteral("1\u00bc")},
        {200, "2"},
        {250, QStringLiteral("2\u00bd")},
        {399, QStringLiteral("3\u00be")},
        {-50, QStringLiteral("-\u00bd")},
        {-100, "-full"},
        // The extremes an int holds: 21,474,836 whole tones and a quarter either way.
        {INT_MAX, QStringLiteral("21474836\u00bc")},
        {INT_MIN, QStringLiteral("-21474836\u00bc")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KVStaffRenderer::bendAmountText(c.amount), c.text) << c.amount;
}

TEST(BendMarks, StraightArrowDottedShaftSolidHeadAndLabel)
{
    PianoStaff piano;
    ASSERT_NE(piano.staff, nullptr);
    PaintRecorder rec;
    rec.painter.setPen(QPen(Qt::red, 3));
    piano.staff->drawBendStraightArrow(&rec.painter, QPointF(100, 200), QPointF(100, 150), 50, true,
                                       true);
    const auto& calls = rec.device.calls();
    const RecordedCall* shaft = firstOf(calls, RecordedCall::Lines);
    ASSERT_NE(shaft, nullptr);
    EXPECT_EQ(shaft->pen.style(), Qt::DotLine);
    EXPECT_FALSE(shaft->hints.testFlag(QPainter::Antialiasing));
    EXPECT_EQ(shaft->points.value(0), QPointF(100, 200));
    EXPECT_EQ(shaft->points.value(1), QPointF(100, 150));

    // Head: the tip at "to", the base three quarters of a space lower, a third of a space to
    // either side (12 / 3 = 4, 3 x 12 / 4 = 9).
    const RecordedCall* head = firstOf(calls, RecordedCall::Path);
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->hints.testFlag(QPainter::Antialiasing));
    EXPECT_EQ(head->brush.color(), QColor(Qt::red));
    const QRectF box = head->path.boundingRect();
    EXPECT_EQ(box, QRectF(96, 150, 8, 9));

    const RecordedCall* label = firstOf(calls, RecordedCall::Text);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, QStringLiteral("\u00bd"));
    // Centred in (to.x - 4s, to.y - 3s, 8s, 4s): above the head.
    EXPECT_LT(label->points.value(0).y(), 150);
    EXPECT_NEAR(label->points.value(0).x(), 100, 12);

    // The painter's pen and antialiasing are as they were, and without a label nothing is
    // written.
    EXPECT_EQ(rec.painter.pen().color(), QColor(Qt::red));
    EXPECT_EQ(rec.painter.pen().widthF(), 3.0);
    EXPECT_FALSE(rec.painter.renderHints().testFlag(QPainter::Antialiasing));
    rec.device.clear();
    piano.staff->drawBendStraightArrow(&rec.painter, QPointF(100, 200), QPointF(100, 150), 50,
                                       false, false);
    EXPECT_EQ(firstOf(rec.device.calls(), RecordedCall::Text), nullptr);
    EXPECT_EQ(firstOf(rec.device.calls(), RecordedCall::Lines)->pen.style(), Qt::SolidLine);
}

TEST(BendMarks, CurvedArrowsRiseAndFallBetweenTheBoxCorners)
{
    PianoStaff piano(30);
    ASSERT_NE(piano.staff, nullptr);
    PaintRecorder rec;
    rec.painter.setPen(QPen(Qt::black));

    // Rising: from the lower left (10, 100) to an upward head at the upper right (50, 60).
    piano.staff->drawBendUpArrow(&rec.painter, 10, 60, 40, 40, 100, true);
    const auto& calls = rec.device.calls();
    const RecordedCall* curve = firstOf(calls, RecordedCall::Path);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->path.elementAt(0), QPointF(10, 100));
    // Black stays black; the width is s / 15.
    EXPECT_EQ(curve->pen.color(), QColor(Qt::black));
    EXPECT_NEAR(curve->pen.widthF(), 30.0 / 15.0, 1e-6);
    const RecordedCall* head = firstOf(calls, RecordedCall::Path, size_t(curve - &calls[0]) + 1);
    ASSERT_NE(head, nullptr);
    // Its head: a third of a space to either side, three quarters of a space high.
    EXPECT_EQ(head->path.boundingRect(), QRectF(40, 60, 20, 22));
    const RecordedCall* label = firstOf(calls, RecordedCall::Text);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "full");

    // Falling, in a coloured pen that the arrow lightens: from (10, 60) to a downward head at
    // (50, 100), no label.
    rec.device.clear();
    rec.painter.setPen(QPen(QColor(100, 0, 0)));
    piano.staff->drawBendReleaseArrow(&rec.painter, 10, 60, 40, 40);
    const auto& fall = rec.device.calls();
    curve = firstOf(fall, RecordedCall::Path);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->path.elementAt(0), QPointF(10, 60));
    EXPECT_EQ(curve->pen.color(), QColor(100, 0, 0).lighter(200));
    head = firstOf(fall, RecordedCall::Path, size_t(curve - &fall[0]) + 1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->path.boundingRect(), QRectF(40, 78, 20, 22));
    EXPECT_EQ(head->brush.color(), QColor(100, 0, 0).lighter(200));
    EXPECT_EQ(firstOf(fall, RecordedCall::Text), nullptr);
    EXPECT_EQ(rec.painter.pen().color(), QColor(100, 0, 0));
}

TEST(ArcDrawing, ArcsAreFilledInListOrderGreyedAndCounted)
{
    PianoStaff piano;
    ASSERT_NE(piano.staff, nullptr);
    ArcRecord plain;
    plain.start = QPointF(10, 100);
    plain.end = QPointF(110, 100);
    plain.control1 = QPointF(60, 80);
    plain.control2 = plain.end;
    plain.thickness = 3;
    ArcRecord counted = plain;
    counted.start = QPointF(200, 100);
    counted.end = QPointF(300, 100);
    counted.control1 = QPointF(250, 70);
    counted.control2 = counted.end;
    counted.grayed = true;
    counted.count = 3;
    piano.staff->arcs().push_back(plain);
    piano.staff->arcs().push_back(counted);

    PaintRecorder rec;
    piano.staff->drawArcs(&rec.painter);
    const auto& calls = rec.device.calls();
    std::vector<const RecordedCall*> fills;
    std::vector<const RecordedCall*> texts;
    for (const RecordedCall& c : calls) {
        if (c.kind == RecordedCall::Path)
            fills.push_back(&c);
        if (c.kind == RecordedCall::Text)
            texts.push_back(&c);
    }
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->path.elementAt(0), QPointF(10, 100));
    EXPECT_EQ(fills[0]->brush.color(), QColor(Qt::black));
    EXPECT_TRUE(fills[0]->hints.testFlag(QPainter::Antialiasing));
    EXPECT_EQ(fills[1]->path.elementAt(0), QPointF(200, 100));
    EXPECT_EQ(fills[1]->brush.color(), piano.staff->grayedPen().color());
    EXPECT_NE(fills[1]->brush.color(), QColor(Qt::black));

    // Only the counted arc prints its number, centred on its middle moved by the control's
    // rise: y = 100 + (70 - 100) = 70.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "3");
    EXPECT_NEAR(texts[0]->points.value(0).y(), 70, 1e-6);
    EXPECT_LT(texts[0]->points.value(0).x(), 250);
    EXPECT_GT(texts[0]->points.value(0).x(), 240);

    // The list stays; the painter ends black without antialiasing.
    EXPECT_EQ(piano.staff->arcs().size(), 2u);
    EXPECT_EQ(rec.painter.pen().color(), QColor(Qt::black));
    EXPECT_FALSE(rec.painter.renderHints().testFlag(QPainter::Antialiasing));
}

// ---- Fitting arcs ----

namespace {

double curveY(const QPointF& s, const QPointF& c, const QPointF& e, double t)
{
    return (1 - t) * (1 - t) * s.y() + 2 * t * (1 - t) * c.y() + t * t * e.y();
}

// The curve's y where it crosses x (the quadratic's root inside 0..1), or nothing.
bool curveYAt(const QPointF& s, const QPointF& c, const QPointF& e, double x, double* y)
{
    // x(t) is monotonic for these arcs: bisect.
    double lo = 0.0;
    double hi = 1.0;
    auto xt = [&](double t) {
        return (1 - t) * (1 - t) * s.x() + 2 * t * (1 - t) * c.x() + t * t * e.x();
    };
    if (x < xt(lo) || x > xt(hi))
        return false;
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2;
        (xt(mid) < x ? lo : hi) = mid;
    }
    *y = curveY(s, c, e, lo);
    return true;
}

} // namespace

TEST(ArcFitting, AngleFlattensWithLength)
{
    const int ls = 10;
    const struct
    {
        double span;
        double angle;
    } cases[] = {
        {0, 0.62831854},
        {40, 0.62831854},                        // four spaces or less: steepest
        {40 + 160, 0.62831854 - 0.502654832},    // 16 spaces further
        {40 + 80, 0.62831854 - 0.502654832 / 2}, // halfway
        {5000, 0.125663708},                     // very long: flattest
    };
    for (const auto& c : cases)
        EXPECT_NEAR(KVStandardNotationRenderer::arcAngle(c.span, ls), c.angle, 1e-9) << c.span;
}

TEST(ArcFitting, FreeArcRisesByHalfItsLengthTimesTheAngle)
{
    const int ls = 10;
    for (const bool below : {false, true}) {
        QPointF s(0, 100);
        QPointF e(100, 100);
        const auto fit = KVStandardNotationRenderer::fitArc({}, s, e, 0.3, below, ls);
        EXPECT_EQ(fit.raises, 0);
        EXPECT_EQ(fit.end, QPointF(100, 100));
        EXPECT_NEAR(fit.control.x(), 50, 1e-9);
        EXPECT_NEAR(fit.control.y(), 100 + (below ? 1 : -1) * 50 * std::tan(0.3), 1e-9);
    }
    // A long arc rises three spaces at most: its control point lies twice as far.
    QPointF s(0, 100);
    QPointF e(1000, 100);
    const auto fit = KVStandardNotationRenderer::fitArc({}, s, e, 0.6, false, 10);
    EXPECT_EQ(fit.raises, 0);
    EXPECT_NEAR(fit.control.y(), 100 - 60, 1e-9);
}

// Random obstacles above and below random chords: the fitted curve clears every obstacle edge
// inside the span by ls / 8, and the ends are raised at most 30 times.
TEST(ArcFitting, EveryFitClearsItsObstaclesOrStopsAfterThirtyRaises)
{
    std::mt19937 random(41);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    int raisedFits = 0;
    for (int i = 0; i < 400; ++i) {
        const int ls = 6 + int(random() % 10);
        const bool below = i % 2 == 1;
        QPointF s(uniform(0, 100), uniform(100, 200));
        QPointF e(s.x() + uniform(2 * ls, 60 * ls), s.y() + uniform(-ls, ls));
        QVector<QRectF> obstacles;
        const int count = int(random() % 6);
        for (int k = 0; k < count; ++k) {
            const double x = uniform(s.x(), e.x());
            const double h = uniform(-4 * ls, 4 * ls); // negative heights reach upwards
            const double y = s.y() + (below ? 1 : -1) * uniform(-ls, 25 * ls);
            obstacles.append(QRectF(x, y, uniform(2, 2 * ls), h));
        }
        const QPointF s0 = s;
        const QPointF e0 = e;
        const auto fit = KVStandardNotationRenderer::fitArc(
            obstacles, s, e, KVStandardNotationRenderer::arcAngle(e.x() - s.x(), ls), below, ls);
        ASSERT_LE(fit.raises, 30);
        // The ends moved together, one space per raise, away from the obstacles.
        EXPECT_NEAR(s.y() - s0.y(), (below ? 1 : -1) * fit.raises * ls, 1e-9);
        EXPECT_NEAR(e.y() - e0.y(), (below ? 1 : -1) * fit.raises * ls, 1e-9);
        EXPECT_EQ(fit.end, e);
        if (fit.raises > 0)
            ++raisedFits;
        const double b = ls / 8;
        for (const QRectF& raw : obstacles) {
            const QRectF r = raw.normalized();
            for (const double x : {r.left(), r.right()}) {
                if (x < s.x() + ls || x > e.x() - ls)
                    continue;
                double y = 0;
                ASSERT_TRUE(curveYAt(s, fit.control, e, x, &y));
                if (below)
                    EXPECT_GE(y, r.bottom() + b - 1e-6) << "case " << i;
                else
                    EXPECT_LE(y, r.top() - b + 1e-6) << "case " << i;
            }
        }
    }
    EXPECT_GT(raisedFits, 0); // the cases do reach the raising rule
}

TEST(ArcFitting, HighObstaclesRaiseTheEndsAtMostThirtyTimes)
{
    const int ls = 10;
    // An obstacle 12 spaces above a 20-space chord: the ends climb until the control point
    // comes within 16 spaces of the chord's middle.
    QPointF s(0, 500);
    QPointF e(200, 500);
    const QVector<QRectF> high{QRectF(95, 380, 10, 10)};
    auto fit = KVStandardNotationRenderer::fitArc(high, s, e, 0.3, false, ls);
    EXPECT_GT(fit.raises, 0);
    EXPECT_LT(fit.raises, 30);
    EXPECT_LE(QLineF((s + e) / 2, fit.control).length(),
              2.0 * KVStandardNotationRenderer::maxArcHeight(200, ls) + 0.5);

    // Out of reach: exactly 30 raises, and the control point still clears the obstacle.
    s = QPointF(0, 500);
    e = QPointF(200, 500);
    const QVector<QRectF> unreachable{QRectF(95, -5000, 10, 10)};
    fit = KVStandardNotationRenderer::fitArc(unreachable, s, e, 0.3, false, ls);
    EXPECT_EQ(fit.raises, 30);
    EXPECT_EQ(s.y(), 200);
    double y = 0;
    ASSERT_TRUE(curveYAt(s, fit.control, e, 95, &y));
    EXPECT_LE(y, -5000 - ls / 8 + 1e-6);
}

// A stem standing two spaces over the chord a space and a quarter inside either end (the next
// note's stem in a string part): the arc clears it by lifting its ends, not by climbing over it
// steeply. How high it rises above the chord's ends, over spans short and long.
TEST(ArcFitting, StemsNearTheEndsKeepArcsLow)
{
    const int ls = 10;
    for (const double spaces : {3.0, 5.0, 10.0, 30.0}) {
        for (const bool nearStart : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << spaces << " spaces, stem near the " << (nearStart ? "start" : "end"));
            const double span = spaces * ls;
            QPointF s(0, 500);
            QPointF e(span, 500);
            const double x = nearStart ? 1.25 * ls : span - 1.25 * ls - 4;
            const QVector<QRectF> stem{QRectF(x, 500 - 2 * ls, 4, 3 * ls)};
            const auto fit = KVStandardNotationRenderer::fitArc(
                stem, s, e, KVStandardNotationRenderer::arcAngle(span, ls), false, ls);
            double top = 1e9;
            for (int i = 0; i <= 200; ++i)
                top = std::min(top, curveY(s, fit.control, e, i / 200.0));
            const double rise = 500 - top;
            // Above the chord it may rise as the span allows; above the notes by what the stem
            // asks besides.
            EXPECT_LE(top - s.y(), 0.0);
            EXPECT_LE(s.y() - top, KVStandardNotationRenderer::maxArcHeight(span, ls) + 0.5);
            EXPECT_LE(rise, 2 * ls + KVStandardNotationRenderer::maxArcHeight(span, ls) + ls);
            EXPECT_LE(KVStandardNotationRenderer::maxArcHeight(span, ls), 3.0 * ls);
        }
    }
}

// ---- Arcs over a system ----

// Slurs the score writes each get their own arc: a chain keeps an arc per link, a nest an arc
// per slur with the outer one over the inner one.
TEST(LegatoArcs, WrittenSlursKeepTheirOwnArcs)
{
    const struct
    {
        const char* name;
        std::array<std::pair<int, int>, 4> slurs; // starts and ends of beats 0 to 3
        std::vector<std::pair<int, int>> arcs;    // first and last beat of each arc drawn
    } cases[] = {
        {"chain", {{{1, 0}, {1, 1}, {1, 1}, {0, 1}}}, {{0, 1}, {1, 2}, {2, 3}}},
        {"nest", {{{1, 0}, {1, 0}, {0, 1}, {0, 1}}}, {{1, 2}, {0, 3}}},
        {"two from one beat", {{{2, 0}, {0, 1}, {0, 0}, {0, 1}}}, {{0, 1}, {0, 3}}},
        {"an end without a start", {{{0, 0}, {0, 1}, {1, 0}, {0, 1}}}, {{2, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotationSystem s(
            ScoreBuilder().bars(1).track("piano").at(0).beats("4@72 4@74 4@76 4@77").build(), 0, 0);
        HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
        for (int i = 0; i < 4; ++i) {
            kv::Beat* beat = s.beat(0, i);
            beat->setSlurStarts(c.slurs[size_t(i)].first);
            beat->setSlurEnds(c.slurs[size_t(i)].second);
            staff.place(beat, 100 + 60 * i, 1);
        }
        staff.addLegatoSlurs(nullptr, s.track(), 0);
        const std::vector<ArcRecord> arcs(staff.arcs().begin(), staff.arcs().end());
        ASSERT_EQ(arcs.size(), c.arcs.size());
        for (size_t k = 0; k < c.arcs.size(); ++k) {
            const ArcRecord& arc = arcs[k];
            // Stems down: the arcs start and end a space right of the stems, over the heads.
            EXPECT_EQ(arc.start.x(), 100 + 60 * c.arcs[k].first + 12) << "arc " << k;
            EXPECT_EQ(arc.end.x(), 100 + 60 * c.arcs[k].second + 12) << "arc " << k;
            EXPECT_LT(arc.control1.y(), arc.start.y()) << "arc " << k;
        }
        if (std::string(c.name) == "nest") {
            const auto peak = [](const ArcRecord& a) {
                return 0.25 * (a.start.y() + a.end.y()) + 0.5 * a.control1.y();
            };
            EXPECT_LT(peak(arcs[1]), peak(arcs[0]) - 1);
        }
    }
}

// A slur the score puts above or below its notes is drawn there whichever way the stems point,
// clear of the stems' ends on their side; one left to the notes takes the heads' side.
TEST(LegatoArcs, WrittenSlursTakeTheSideTheScoreGives)
{
    const struct
    {
        const char* name;
        int direction; // of both stems
        int placement;
        bool above;
    } cases[] = {
        {"stems down, the notes' side", 1, kv::Beat::SlurAuto, true},
        {"stems up, the notes' side", -1, kv::Beat::SlurAuto, false},
        {"stems down, written below", 1, kv::Beat::SlurBelow, false},
        {"stems up, written above", -1, kv::Beat::SlurAbove, true},
        {"stems down, written above", 1, kv::Beat::SlurAbove, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotationSystem s(ScoreBuilder().bars(1).track("piano").at(0).beats("2@72 2@74").build(), 0,
                         0);
        HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
        kv::Beat* first = s.beat(0, 0);
        kv::Beat* last = s.beat(0, 1);
        ASSERT_TRUE(first->addOuterSlurStart(c.placement));
        last->setSlurEnds(1);
        const float stemY = 40.0f;
        const int stemLength = 30;
        staff.place(first, 100, c.direction, stemY, stemLength);
        staff.place(last, 200, c.direction, stemY, stemLength);
        staff.addLegatoSlurs(nullptr, s.track(), 0);
        ASSERT_EQ(staff.arcs().size(), 1u);
        const ArcRecord& arc = staff.arcs().front();
        EXPECT_EQ(arc.control1.y() < arc.start.y(), c.above);
        // Stems reach from their heads at stemY up (direction -1) or down (1).
        const double top = c.direction < 0 ? stemY - stemLength : stemY;
        const double bottom = c.direction < 0 ? stemY : stemY + stemLength;
        for (const QPointF& end : {arc.start, arc.end}) {
            if (c.above)
                EXPECT_LT(end.y(), top);
            else
                EXPECT_GT(end.y(), bottom);
        }
    }
}

// A slur that runs on into the next system leaves this one at the height of its last notes
// here, on the side it takes, and not at the top of the staff.
TEST(LegatoArcs, ASlurIntoTheNextSystemLeavesBesideItsLastNotes)
{
    const struct
    {
        const char* name;
        int direction; // of every stem
        bool above;
    } cases[] = {
        {"stems down, over the heads", 1, true},
        {"stems up, under the heads", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotationSystem s(ScoreBuilder()
                             .bars(2)
                             .track("piano")
                             .at(0)
                             .beats("4@72 4@74 4@76 4@77")
                             .at(1)
                             .beats("1@79")
                             .build(),
                         0, 0);
        HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
        const int ls = staff.lineSpacing();
        const float stemY = 100.0f;
        const int stemLength = 30;
        for (int i = 0; i < 4; ++i)
            staff.place(s.beat(0, i), 100 + 60 * i, c.direction, stemY, stemLength);
        ASSERT_TRUE(s.beat(0, 2)->addOuterSlurStart());
        s.track()->bar(1)->voice(0)->beat(0)->setSlurEnds(1);
        staff.addLegatoSlurs(nullptr, s.track(), 0);
        ASSERT_EQ(staff.arcs().size(), 1u);
        const ArcRecord& arc = staff.arcs().front();
        EXPECT_EQ(arc.control1.y() < arc.start.y(), c.above);
        EXPECT_NEAR(arc.end.y(), arc.start.y(), ls);
        EXPECT_GT(arc.end.x(), 100 + 60 * 3);
    }
}

// The accidentals a slur must clear stand beside their notes wherever the system stands on the
// page, as the heads do.
TEST(LegatoArcs, AccidentalsAreObstaclesBesideTheirHeads)
{
    std::vector<double> heads;
    std::vector<double> gaps;
    for (const int systemY : {0, 300}) {
        NotationSystem s(ScoreBuilder().bars(1).track("piano").at(0).beats("2@72 2@78").build(), 0,
                         0);
        s.system->setPosition(QPoint(0, systemY));
        HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
        staff.place(s.beat(0, 0), 100, 1);
        staff.place(s.beat(0, 1), 200, 1).sharpPositions = {QPointF(0, 20)};
        const QVector<QRectF> obstacles =
            staff.arcObstacles(s.beat(0, 1), s.track()->bar(0), 0, s.beat(0, 1)->drawingOffset());
        ASSERT_GE(obstacles.size(), 2);
        // The head first, the accidental last.
        heads.push_back(obstacles.front().top());
        gaps.push_back(obstacles.back().top() - obstacles.front().top());
    }
    EXPECT_DOUBLE_EQ(heads[1] - heads[0], 300);
    EXPECT_DOUBLE_EQ(gaps[1], gaps[0]);
}

// A slur from a note of one voice to a note of another joins the two, and the voice's own slurs
// keep theirs.
TEST(LegatoArcs, SlursIntoAnotherVoiceJoinTheirTwoNotes)
{
    NotationSystem s(ScoreBuilder()
                         .bars(1)
                         .track("piano")
                         .at(0)
                         .beats("4@79 4@77 2@76")
                         .at(0, 1)
                         .beats("2@67 2@64")
                         .build(),
                     0, 0);
    HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
    kv::Beat* upper0 = s.beat(0, 0);
    kv::Beat* upper1 = s.beat(0, 1);
    kv::Beat* lower1 = s.track()->bar(0)->voice(1)->beat(1);
    staff.place(upper0, 100, -1);
    staff.place(upper1, 160, -1);
    staff.place(s.beat(0, 2), 220, -1);
    staff.place(s.track()->bar(0)->voice(1)->beat(0), 100, 1);
    staff.place(lower1, 220, 1);
    ASSERT_TRUE(upper0->addVoiceSlur({1, 0, lower1->drawingOffset(), kv::Beat::SlurAuto}));
    upper0->addOuterSlurStart();
    upper1->setSlurEnds(1);
    staff.addLegatoSlurs(nullptr, s.track(), 0);
    ASSERT_EQ(staff.arcs().size(), 2u);
    std::vector<std::pair<double, double>> spans;
    for (const ArcRecord& arc : staff.arcs())
        spans.emplace_back(arc.start.x(), arc.end.x());
    std::sort(spans.begin(), spans.end());
    // Up stems: from the start's stem; to the up stem, or a space past the down stem's heads.
    EXPECT_EQ(spans[0], std::make_pair(100.0, 160.0));
    EXPECT_EQ(spans[1], std::make_pair(100.0, 220.0 + 12));
}

TEST(LegatoArcs, HammerOnThenPullOffMakesOneArcOverTheMiddleNote)
{
    // 5 h 7 p 5 on the top string, then a plain note.
    NotationSystem s(
        ScoreBuilder().bars(1).track("e-gtr6").at(0).beats("4@5:5 4@5:7 4@5:5 4@5:8").build(), 0,
        0);
    HandPlacedStaff<KVStringedStaffRenderer> staff(s.system.get());
    const int ls = staff.lineSpacing();
    ASSERT_EQ(ls, 12);
    kv::Note* a = s.beat(0, 0)->note(0);
    kv::Note* b = s.beat(0, 1)->note(0);
    kv::Note* c = s.beat(0, 2)->note(0);
    a->setHopoOrigin(true);
    b->setHopoOrigin(true);
    for (int i = 0; i < 4; ++i)
        staff.place(s.beat(0, i), 100.0f + 60.0f * i, -1);

    const auto segments = staff.collectLegatoSegments(s.track());
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].start, a);
    EXPECT_EQ(segments[0].end, c);
    EXPECT_FALSE(segments[0].mixed);
    EXPECT_TRUE(segments[0].inSystem);
    // The middle beat's head and stem are what the arc must clear.
    EXPECT_EQ(segments[0].obstacles.size(), 2);

    staff.addHammerOnArcs(nullptr, s.track(), 0);
    ASSERT_EQ(staff.arcs().size(), 1u);
    const ArcRecord& arc = staff.arcs().front();
    EXPECT_EQ(arc.thickness, 3);
    EXPECT_EQ(arc.auxiliary, 18);
    EXPECT_EQ(arc.control2, arc.end);
    EXPECT_FALSE(arc.highlighted);
    // Stems up: the arc lies below, from under a's head to under c's head.
    EXPECT_GT(arc.control1.y(), arc.start.y());
    EXPECT_LT(arc.start.x(), 120);
    EXPECT_GT(arc.end.x(), 200);
    EXPECT_LT(arc.end.x(), 260);
    // Every value is a whole pixel.
    for (const QPointF& p : {arc.start, arc.end, arc.control1})
        EXPECT_EQ(p, QPointF(int(p.x()), int(p.y())));
}

TEST(LegatoArcs, ChainsOpenAtTheSystemEdges)
{
    // Bar 0: a hammer-on from the last beat into bar 1; bar 1 starts with that destination.
    auto score = ScoreBuilder()
                     .bars(2)
                     .track("e-gtr6")
                     .at(0)
                     .beats("2@5:5 2@5:5")
                     .at(1)
                     .beats("2@5:7 2@5:9")
                     .build();
    score->track(0)->bar(0)->voice(0)->beat(1)->note(0)->setHopoOrigin(true);

    {
        // First system: the origin's arc runs 4 spaces to the right, open.
        NotationSystem s(std::move(score), 0, 0);
        HandPlacedStaff<KVStringedStaffRenderer> staff(s.system.get());
        staff.place(s.beat(0, 0), 100, -1);
        staff.place(s.beat(0, 1), 200, -1);
        const auto segments = staff.collectLegatoSegments(s.track());
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].end, nullptr);
        EXPECT_FALSE(segments[0].inSystem);
        staff.addHammerOnArcs(nullptr, s.track(), 0);
        ASSERT_EQ(staff.arcs().size(), 1u);
        const ArcRecord& arc = staff.arcs().front();
        EXPECT_EQ(arc.end.x() - arc.start.x(), 4 * 12);
        EXPECT_FALSE(arc.highlighted); // its destination exists, in the next system
        score = std::move(s.shown.score);
    }
    {
        // Second system: an open segment ends on the destination and starts 4 spaces before it.
        NotationSystem s(std::move(score), 1, 1);
        HandPlacedStaff<KVStringedStaffRenderer> staff(s.system.get());
        staff.place(s.beat(1, 0), 100, -1);
        staff.place(s.beat(1, 1), 200, -1);
        const auto segments = staff.collectLegatoSegments(s.track());
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].start, nullptr);
        EXPECT_FALSE(segments[0].normal);
        EXPECT_EQ(segments[0].end, s.beat(1, 0)->note(0));
        staff.addHammerOnArcs(nullptr, s.track(), 0);
        ASSERT_EQ(staff.arcs().size(), 1u);
        const ArcRecord& arc = staff.arcs().front();
        EXPECT_EQ(arc.end.x() - arc.start.x(), 4 * 12);
    }
}

TEST(LegatoArcs, SlurAcrossASystemBreakIsDrawnInBothSystems)
{
    // A slur over the two halves of bar 0 and the whole note of bar 1.
    auto score =
        ScoreBuilder().bars(2).track("piano").at(0).beats("2@60 2@62").at(1).beats("1@64").build();
    score->track(0)->bar(0)->voice(0)->beat(0)->setLegato(true);
    score->track(0)->bar(0)->voice(0)->beat(1)->setLegato(true);
    int firstEnd = 0;
    {
        NotationSystem s(std::move(score), 0, 0);
        HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
        staff.place(s.beat(0, 0), 100, -1);
        staff.place(s.beat(0, 1), 200, -1);
        staff.addLegatoSlurs(nullptr, s.track(), 0);
        ASSERT_EQ(staff.arcs().size(), 1u);
        const ArcRecord& arc = staff.arcs().front();
        // It starts at the first stem and runs to the right edge of the system's last bar.
        EXPECT_EQ(arc.start.x(), 100);
        firstEnd = s.system->barX(0) + s.system->barWidth(0);
        EXPECT_EQ(arc.end.x(), firstEnd);
        EXPECT_GT(arc.control1.y(), arc.start.y()); // below the heads: stems up
        score = std::move(s.shown.score);
    }
    {
        NotationSystem s(std::move(score), 1, 1);
        HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
        staff.place(s.beat(1, 0), 150, -1);
        staff.addLegatoSlurs(nullptr, s.track(), 0);
        ASSERT_EQ(staff.arcs().size(), 1u);
        const ArcRecord& arc = staff.arcs().front();
        // From the start of the bar's notes to the end beat's stem.
        EXPECT_EQ(arc.start.x(), s.system->barX(1) + s.system->signatureSpacing(1));
        EXPECT_EQ(arc.end.x(), 150);
    }
}

TEST(LegatoArcs, SlideArcInsetsAQuarterSpaceAndBowsOneSpace)
{
    NotationSystem s(ScoreBuilder().bars(1).track("piano").at(0).beats("1@60").build(), 0, 0);
    HandPlacedStaff<KVPitchedStaffRenderer> staff(s.system.get());
    staff.addSlideArc(100.7, 50.9, 250.2, 60.1, false, true);
    staff.addSlideArc(100, 50, 250, 50, true, false);
    ASSERT_EQ(staff.arcs().size(), 2u);
    const ArcRecord above = staff.arcs().front();
    const ArcRecord below = staff.arcs().back();
    // Inset 12 / 4 = 3; t = (247 - 103) / 15 = 9.
    EXPECT_EQ(above.start, QPointF(103, 50));
    EXPECT_EQ(above.end, QPointF(247, 60));
    EXPECT_EQ(above.control1, QPointF(112, 38));
    EXPECT_EQ(above.control2, QPointF(238, 48));
    EXPECT_EQ(above.thickness, 2);
    EXPECT_EQ(above.auxiliary, 6);
    EXPECT_TRUE(above.grayed);
    EXPECT_EQ(below.control1, QPointF(112, 62));
    EXPECT_FALSE(below.grayed);
}

TEST(LegatoArcs, SidesFollowStemsSharedOffsetsAndTuplets)
{
    NotationSystem s(ScoreBuilder().bars(1).track("e-gtr6").at(0).beats("2@5:5 2@5:7").build(), 0,
                     0);
    HandPlacedStaff<KVStringedStaffRenderer> staff(s.system.get());
    kv::Note* a = s.beat(0, 0)->note(0);
    kv::Note* b = s.beat(0, 1)->note(0);
    const struct
    {
        const char* what;
        int direction;
        bool mixed;
        int shared;
        bool tuplet;
        bool above;
        int startType;
        int endType;
    } cases[] = {
        {"stems up: under the heads", -1, false, 0, false, false, 2, 2},
        {"stems down: over the heads", 1, false, 0, false, true, 2, 2},
        {"another voice at the offset: the stem side", -1, false, 1, false, true, 0, 0},
        {"mixed stems: above, from the up stem's end", -1, true, 0, false, true, 0, 0},
        {"tuplet: the head side", -1, true, 1, true, false, 2, 2},
    };
    for (const auto& c : cases) {
        NotationBeatLayout& ra = staff.place(a->parentBeat(), 100, c.direction);
        staff.place(b->parentBeat(), 200, c.direction);
        ra.sharedOffsetCount = c.shared;
        ra.set(TupletFlag, c.tuplet);
        bool above = false;
        int st = -1;
        int et = -1;
        staff.chooseArcSides(a, b, c.mixed, &above, &st, &et);
        EXPECT_EQ(above, c.above) << c.what;
        EXPECT_EQ(st, c.startType) << c.what;
        EXPECT_EQ(et, c.endType) << c.what;
    }
    // The stem-end anchor of an up stem: half a space above the stem's end.
    NotationBeatLayout& ra = staff.place(a->parentBeat(), 100, -1, 40.0f, 30);
    ra.set(TupletFlag, false);
    EXPECT_EQ(staff.arcAnchor(a, 0), QPointF(100, 40 - (6 + 30)));
    EXPECT_EQ(staff.arcAnchor(a, 2), QPointF(100 - 6, 40 + 12));
    EXPECT_EQ(staff.arcAnchor(nullptr, 2), QPointF());
}
