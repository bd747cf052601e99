// Bend arrows, the drawing of a staff's arc list, and the legato and hammer-on arcs of
// standard notation.

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/kvcurvedrawing.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"
#include "renderer/staves/kvstaffrenderer.h"
#include "renderer/staves/kvstandardnotationrenderer.h"

#include "renderer/staves/kvbeatgrouping.h"

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// The pen of the curved bend arrows: the current colour, lightened unless it is black.
QPen arrowPen(const QColor& current, int ls)
{
    const QColor c = current == QColor(Qt::black) ? current : current.lighter(200);
    // The width is a fifteenth of the line spacing, so the arrow thickens with the staff: a
    // spacing of 30 gives a pen 2 wide.
    QPen pen(c, double(ls) / 15.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

// Fills the closed path with a brush instead of stroking it, so the painter's current pen neither
// outlines the head nor changes.
void fillTriangle(KVPainter* painter, const QPointF& a, const QPointF& b, const QPointF& c,
                  const QColor& color)
{
    QPainterPath head(a);
    head.lineTo(b);
    head.lineTo(c);
    head.closeSubpath();
    painter->fillPath(head, QBrush(color, Qt::SolidPattern));
}

} // namespace

// Draws what the add functions (addSlideArc, addHammerOnArcs, addSlurArc) have put into m_arcs;
// the list itself is left as it was. On return the pen is black and antialiasing is off, whatever
// the caller had set, so a caller that needs its own pen must set it again.
void KVStaffRenderer::drawArcs(KVPainter* painter)
{
    if (!painter)
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    RenderContext* impl = context();
    const bool printing = impl && impl->isPrinting();
    // The loop runs over a copy, so a change to m_arcs by a call made while drawing cannot
    // invalidate the iteration.
    const std::list<ArcRecord> copy = m_arcs;
    for (const ArcRecord& arc : copy) {
        // Print output ignores greying: a greyed voice's arcs are drawn black on paper and with
        // the grey pen elsewhere.
        if (printing || !arc.grayed)
            painter->setPen(Qt::black);
        else
            painter->setPen(m_grayedPen);
        if (impl)
            impl->drawCurve(painter, arc.start, arc.end, arc.control1, arc.control2, arc.thickness);
        else
            KVCurveDrawing::drawCurve(painter, arc.start, arc.end, arc.control1, arc.control2,
                                      arc.thickness, 96);
        // The number is centred on the middle of the chord and shifted by the height of the first
        // control point over the start. With ends at y 100, x 0 and 60, and control1 at y 90, the
        // text goes to y 90 with its middle at x 30. A count of 0 draws none.
        if (arc.count != 0) {
            const QString text = QStringLiteral("%1").arg(int(arc.count), 0, 10, QLatin1Char(' '));
            selectFont(Normal, painter);
            const QRectF r = textRect(Normal, text);
            painter->setRenderHint(QPainter::TextAntialiasing, true);
            drawText(painter, (arc.start.x() + arc.end.x()) * 0.5 - r.width() * 0.5,
                     (arc.start.y() + arc.end.y()) * 0.5 + (arc.control1.y() - arc.start.y()),
                     text);
        }
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::black);
}

// Draws a curve that leaves (x, y) level and turns down into an arrow head whose tip is (x + dx, y
// + dy). The caller's pen is restored; antialiasing ends switched off.
void KVStaffRenderer::drawBendReleaseArrow(KVPainter* painter, double x, double y, double dx,
                                           double dy)
{
    if (!painter)
        return;
    const int s = lineSpacing();
    const QPen previous = painter->pen();
    const QPen pen = arrowPen(previous.color(), s);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing, true);

    // The curve stops at the base of the head, three quarters of a line spacing above the tip, so
    // the line does not show through the point. At a spacing of 8 that is 6 above the tip, and the
    // head reaches 2 to each side, since 8 / -3 and 8 / 3 both truncate towards zero. The control
    // point at seven eighths of dx keeps the line level for long and bends it late.
    QPainterPath path(QPointF(x, y));
    path.quadTo(QPointF(x + dx * 7 * 0.125, y), QPointF(x + dx, y + dy + (-3 * s) / 4));
    painter->drawPath(path);
    fillTriangle(painter, QPointF(x + dx, y + dy), QPointF(x + dx + s / -3, y + dy + (-3 * s) / 4),
                 QPointF(x + dx + s / 3, y + dy + (-3 * s) / 4), pen.color());

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(previous);
}

// The mirror of drawBendReleaseArrow: here y is the tip's height and y + dy the height where the
// curve starts, so a positive dy makes the arrow rise. The pen is restored, but the font stays at
// Big even when no label is drawn.
void KVStaffRenderer::drawBendUpArrow(KVPainter* painter, double x, double y, double dx, double dy,
                                      int amount, bool drawLabel)
{
    if (!painter)
        return;
    const int s = lineSpacing();
    const QPen previous = painter->pen();
    const QPen pen = arrowPen(previous.color(), s);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing, true);

    QPainterPath path(QPointF(x, y + dy));
    // The curve ends slightly below the head's base and a short vertical line closes the gap, so
    // the shaft enters the head upright. At a spacing of 20 the curve ends 16 below the tip and
    // the base lies 15 below it.
    path.quadTo(QPointF(x + dx * 7 * 0.125, y + dy), QPointF(x + dx, y + 4 * s / 5));
    path.lineTo(QPointF(x + dx, y + 3 * s / 4));
    painter->drawPath(path);
    fillTriangle(painter, QPointF(x + dx, y), QPointF(x + dx + s / -3, y + 3 * s / 4),
                 QPointF(x + dx + s / 3, y + 3 * s / 4), pen.color());

    // The box is centred on the tip's x, with its middle one line spacing above the tip. For a tip
    // at y 100 and a spacing of 10 it runs from 70 to 110, and AlignCenter puts the text around
    // 90.
    const QRectF label(x + dx - 4 * s, y - s - 2 * s, 8 * s, 4 * s);
    selectFont(Big, painter);
    if (drawLabel)
        painter->drawText(label, Qt::AlignCenter, bendAmountText(amount));

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(previous);
}

// Draws the line and then a head at its end. The head points up whatever the direction of the
// line, because its base is placed below the end point; the line should therefore arrive from
// below or from the side. The font is left at Normal.
void KVStaffRenderer::drawBendStraightArrow(KVPainter* painter, const QPointF& from,
                                            const QPointF& to, int amount, bool drawLabel,
                                            bool dotted)
{
    if (!painter)
        return;
    const int s = lineSpacing();
    const QPen previous = painter->pen();
    const QColor color = previous.color();
    const QPen solid(color, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen dots(color, 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);

    // Only the solid line is smoothed. The dots, one pixel wide, are drawn without antialiasing,
    // which would blur them; it is switched on again for the head.
    painter->setRenderHint(QPainter::Antialiasing, !dotted);
    painter->setPen(dotted ? dots : solid);
    painter->drawLine(from, to);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(solid);
    fillTriangle(painter, to, QPointF(to.x() + s / -3, to.y() + 3 * s / 4),
                 QPointF(to.x() + s / 3, to.y() + 3 * s / 4), color);

    const QRectF label(to.x() - 4 * s, to.y() - 3 * s, 8 * s, 4 * s);
    selectFont(Normal, painter);
    if (drawLabel)
        painter->drawText(label, Qt::AlignCenter, bendAmountText(amount));

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(previous);
}

// Unlike the arrows, this touches no render hint: the line is drawn with the antialiasing the
// caller has set, and only the pen is changed and restored.
void KVStaffRenderer::drawDottedLine(KVPainter* painter, const QPointF& from, const QPointF& to)
{
    if (!painter)
        return;
    const QPen previous = painter->pen();
    painter->setPen(QPen(previous.color(), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(from, to);
    painter->setPen(previous);
}

QString KVStaffRenderer::bendAmountText(int amount)
{
    // Whole tones in digits and the quarter tones left as a fraction; the sign is put in front
    // once (the magnitude is taken wide, so that the most negative int has one too).
    const long long quarters = std::llabs(static_cast<long long>(amount)) / 25;
    // An amount of 100 is a whole tone, and what lies between quarter tones is dropped. 150 gives
    // 6 quarters, so whole 1 and remainder 2, written as 1½; 60 gives 2 quarters, written as ½.
    const long long whole = quarters / 4;
    static const QString fractions[] = {QString(), QString(QChar(0x00BC)), QString(QChar(0x00BD)),
                                        QString(QChar(0x00BE))};
    const QString& fraction = fractions[quarters % 4];
    // The word stands for exactly one whole tone, so 100 gives "full" and 125 gives 1¼. Below a
    // whole tone the fraction stands alone, without a leading zero.
    const QString text = whole == 1 && fraction.isEmpty() ? QStringLiteral("full")
                         : whole > 0                      ? QString::number(whole) + fraction
                                                          : fraction;
    return amount < 0 ? QLatin1Char('-') + text : text;
}

// ---- Legato slurs and hammer-on, pull-off and legato-slide chains ----

namespace {

// Angles in radians between an arc's chord and its direction at the ends, as fitArc passes them to
// std::tan: 36 degrees for short arcs down to 7.2 degrees for long ones.
constexpr double SteepestArc = 0.62831854;
constexpr double FlattestArc = 0.125663708;
// Bounds the loop in fitArc, which might otherwise go on lifting an arc that no lift makes flat
// enough.
constexpr int MaxArcRaises = 30;

// y grows downwards, so a positive stemDirection is a stem that hangs down. A direction of 0
// counts as up.
bool stemDown(const NotationBeatLayout& r)
{
    return r.stemDirection > 0;
}

// Opposite in sign to stemDirection. collectLegatoSegments adds these values along a chain to find
// out whether all its stems point the same way.
int stemSign(const NotationBeatLayout& r)
{
    return stemDown(r) ? -1 : 1;
}

// The roots of a t^2 + b t + c = 0 (one when a or the discriminant is 0).
std::vector<double> quadraticRoots(double a, double b, double c)
{
    // The quadratic term vanishes when the control point's x is exactly midway between the ends,
    // as it is for a level arc, so this linear case is a regular one and not just a guard against
    // dividing by zero.
    if (a == 0.0) {
        if (b == 0.0)
            return {};
        return {-c / b};
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0)
        return {};
    if (disc == 0.0)
        return {-b / (2.0 * a)};
    const double r = std::sqrt(disc);
    return {(-b - r) / (2.0 * a), (-b + r) / (2.0 * a)};
}

// Cuts the fraction towards zero and does not round: 7.9 becomes 7 and -3.7 becomes -3.
QPointF truncated(const QPointF& p)
{
    return QPointF(double(int(p.x())), double(int(p.y())));
}

// Covers both ends of hammer-ons and of legato slides, so that outermostLegatoNote passes over the
// notes of a chord that no such arc touches.
bool takesPartInLegato(const kv::Note* n)
{
    return n->isHopoOrigin() || n->isHopoDestination() || n->hasLegatoSlide() ||
           n->isLegatoSlideDestination();
}

} // namespace

// Falls linearly from the steepest angle at a span of 4 line spacings to the flattest at 20, and
// stays constant outside that range. A span of 12 spacings lies halfway and gives about 0.377, or
// 21.6 degrees. A spacing of 0 returns early because it would divide by zero.
double KVStandardNotationRenderer::arcAngle(double span, int ls)
{
    if (ls <= 0)
        return SteepestArc;
    const double angle = SteepestArc - (span - 4.0 * ls) * 0.502654832 / (16.0 * ls);
    return std::clamp(angle, FlattestArc, SteepestArc);
}

// The height an arc may have over its chord: one spacing plus a tenth of the length, held between
// 1.5 and 3 spacings. With a spacing of 10, a length of 100 allows 20, 30 allows 15 and 400 allows
// 30.
double KVStandardNotationRenderer::maxArcHeight(double length, int ls)
{
    return std::clamp(0.1 * length + ls, 1.5 * ls, 3.0 * ls);
}

// Finds the control point of a quadratic arc that clears the obstacles. It starts from the wanted
// angle, pushes the control point out past each obstacle, and if the arc becomes too high for its
// length moves both ends one line spacing away from the notes and starts again. start and end are
// changed in the caller's variables, so the caller must build its arc from them after this call.
// start is expected to lie left of end.
KVStandardNotationRenderer::FittedArc
KVStandardNotationRenderer::fitArc(const QVector<QRectF>& obstacles, QPointF& start, QPointF& end,
                                   double angle, bool below, int ls)
{
    FittedArc fit;
    // Turns the perpendicular of the chord to the wanted side: 1 puts the control point above a
    // chord running to the right, -1 below it.
    const double o = below ? -1.0 : 1.0;
    // Clearance kept to every obstacle. The division is in integers, so a spacing of 10 gives 1
    // and one below 8 gives none.
    const double b = double(ls / 8);
    for (;;) {
        const QPointF m = (start + end) * 0.5;
        const QPointF d = end - start;
        const double length = std::hypot(d.x(), d.y());
        QPointF c = m;
        if (length > 0.0) {
            // Half the length times the tangent is the control distance at which the arc leaves
            // its ends at the given angle; the other two values cap it. For a level chord of 120
            // with a spacing of 10, the angle 0.377 gives about 23.8, below the caps of 79 and 44,
            // so the arc peaks about 11.9 from its chord.
            const double u = std::min(
                {length * 0.5 * std::tan(angle), 8.0 * ls - 1.0, 2.0 * maxArcHeight(length, ls)});
            c = QPointF(m.x() + u * o * d.y() / length, m.y() - u * o * d.x() / length);
        }
        for (const QRectF& raw : obstacles) {
            const QRectF r = raw.normalized();
            const double limit = below ? r.bottom() + b : r.top() - b;
            for (const double x : {r.left(), r.right()}) {
                // Corners within one line spacing of either end, or beyond it, are ignored. The
                // arc has to come close to its own end notes, and near an end even a huge control
                // point hardly moves the curve.
                if (x < start.x() + ls || x > end.x() - ls)
                    continue;
                // Coefficients of the arc's x as a polynomial in t, to find where it passes the
                // corner's x. Only the control point's y is changed below, so they stay the same
                // for all the corners of a round.
                const double qa = start.x() - 2.0 * c.x() + end.x();
                const double qb = 2.0 * (c.x() - start.x());
                for (const double t : quadraticRoots(qa, qb, start.x() - x)) {
                    if (t <= 0.0 || t >= 1.0)
                        continue;
                    const double y =
                        (1 - t) * (1 - t) * start.y() + 2 * t * (1 - t) * c.y() + t * t * end.y();
                    // The arc's equation solved for the control point's y, so that the curve goes
                    // exactly through the limit at this t. With both ends at 100, t 0.5 and limit
                    // 80 it gives (80 - 50) / 0.5 = 60. The control point only ever moves outwards
                    // here, which moves the whole curve outwards, so corners already cleared stay
                    // clear and one pass is enough.
                    if (below ? y < limit : y > limit)
                        c.setY((limit - (1 - 2 * t) * start.y() - t * t * (start.y() + end.y())) /
                               (2 * t * (1 - t)));
                }
            }
        }
        fit.control = c;
        fit.end = end;
        // A quadratic arc peaks halfway between its chord and its control point.
        if (QLineF(m, c).length() <= 2.0 * maxArcHeight(length, ls) + 0.5 ||
            fit.raises >= MaxArcRaises)
            return fit;
        // Shifting both ends by the same step keeps the chord's slope and length while bringing it
        // nearer to the obstacles' limit, so the next round needs less bulge. Once the raises are
        // used up, the arc is returned even if it is too high.
        const double step = below ? ls : -ls;
        start.ry() += step;
        end.ry() += step;
        ++fit.raises;
    }
}

// Looks the note up by its address, first among the front heads and then among the back heads, and
// returns an empty rectangle if the record holds it in neither. The rectangle is as the layout
// stores it, without the system's position that arcObstacles adds.
QRectF KVStandardNotationRenderer::noteHeadRect(const kv::Note* note) const
{
    const NotationBeatLayout& r = layoutOfNote(note);
    for (auto it = r.frontNotes.cbegin(); it != r.frontNotes.cend(); ++it) {
        if (it.value() == note)
            return r.frontHeadRects.value(it.key());
    }
    for (auto it = r.backNotes.cbegin(); it != r.backNotes.cend(); ++it) {
        if (it.value() == note)
            return r.backHeadRects.value(it.key());
    }
    return {};
}

// Gathers the rectangles an arc over this chord must clear: the heads, the stem and the sharps. A
// rectangle may have a negative height, so users have to normalise it before they read its top or
// bottom, as fitArc and addSlurArc do.
QVector<QRectF> KVStandardNotationRenderer::arcObstacles(const kv::Beat*, const kv::Bar* bar,
                                                         int voice, const utils::rational& offset)
{
    QVector<QRectF> obstacles;
    const NotationBeatLayout& r = layoutAt(bar, voice, offset);
    const QPointF position = m_system ? QPointF(m_system->position()) : QPointF();
    const int ls = lineSpacing();
    QRectF highest;
    QRectF lowest;
    bool any = false;
    for (const int line : r.lines) {
        const QRectF head = r.frontHeadRects.value(line).translated(position);
        obstacles.append(head);
        // Finds the top and bottom heads of the front column, from which the stem's rectangle is
        // built below. The flag is needed because the first head has nothing to be compared with.
        if (!any || head.top() < highest.top())
            highest = head;
        if (!any || head.top() > lowest.top())
            lowest = head;
        any = true;
    }
    if (any && r.noteValue >= 3) {
        // The height carries the sign of stemDirection. With a stem length of 35 and a spacing of
        // 10 it is 29 downwards from the highest head, at its left edge, or -29, that is upwards,
        // from the lowest head at its right edge.
        const double height = double((r.stemLength - ls + 4) * r.stemDirection);
        if (stemDown(r))
            obstacles.append(QRectF(highest.left() - 2, highest.bottom(), 4, height));
        else
            obstacles.append(QRectF(lowest.right() - 2, lowest.top(), 4, height));
    }
    for (const int line : r.backLines)
        obstacles.append(r.backHeadRects.value(line).translated(position));
    if (!r.sharpPositions.isEmpty() && m_system && bar && m_system->currentStaffEntry() >= 0) {
        const int staff = m_system->firstStaff() + m_system->currentStaffEntry();
        // A beat without an x of its own in the system falls back to the left of its bar.
        const int x = m_system->hasDrawingOffset(bar->index(), offset)
                          ? m_system->offsetX(bar->index(), offset)
                          : m_system->barX(bar->index());
        int left = 0;
        int right = 0;
        int lead = 0;
        utils::rational length;
        beatHorizontalExtent(offset, bar, voice, &left, &right, &lead, &length);
        // The staff's top line where the system stands, as the heads are placed.
        const int top = m_system->barRect(bar->index(), staff).top() -
                        m_system->staffLayout(staff).top + int(position.y());
        // Accidental positions are relative to their chord, so the chord's x and the staff's top
        // are added. Each sharp is taken as a square with sides of lead, not as the glyph's exact
        // shape.
        for (const QPointF& p : r.sharpPositions)
            obstacles.append(QRectF(ls / 2 + x + left - lead + p.x(), top + p.y(), lead, lead));
    }
    return obstacles;
}

// Decides whether an arc runs above or below and which anchor type each end gets; the types are
// the cases of arcAnchor. 0 is the stem's far end, 2 the outer side of the heads, 3 and 4 the
// space beside an inner head at the arc's end and start. Either note may be null for an open arc,
// and the side then follows the other one.
void KVStandardNotationRenderer::chooseArcSides(const kv::Note* start, const kv::Note* end,
                                                bool mixed, bool* above, int* startType,
                                                int* endType) const
{
    const NotationBeatLayout& rs = layoutOfNote(start);
    const NotationBeatLayout& re = layoutOfNote(end);
    const bool startDown = start ? stemDown(rs) : stemDown(re);
    int st = 2;
    int et = 2;
    // Arcs normally stand on the side of the heads, above for hanging stems. A chain with stems
    // both ways has no common head side and goes above.
    bool up = mixed ? true : startDown;
    bool forced = false;
    if (start && rs.sharedOffsetCount > 0) {
        // Where the start shares its offset, the arc moves to the stem side, and forced makes it
        // begin at the stem's far end. The end is looked at only if the start shares nothing.
        up = !stemDown(rs);
        forced = true;
    } else if (end && re.sharedOffsetCount > 0) {
        up = !startDown;
    }

    // Whether a note is the outermost of its beat on the head side of its stem.
    auto outermost = [](const kv::Note* n, const NotationBeatLayout& r) {
        // Staff lines count downwards, so with a hanging stem a smaller line is further out, and
        // with a rising one a larger line. Notes on the same line do not disqualify each other.
        const int line = n->displayedStaffLine();
        for (const kv::Note* other : n->parentBeat()->notes()) {
            const int l = other->displayedStaffLine();
            if (stemDown(r) ? l < line : l > line)
                return false;
        }
        return true;
    };

    if (start) {
        const bool single = start->parentBeat()->noteCount() == 1;
        // A start on the head side takes the outer anchor if no other note of its chord is in the
        // way, else the one beside its head. What is left is a mixed chain, which runs above,
        // starting on a rising stem; it begins at the stem's end.
        if (forced)
            st = 0;
        else if (!mixed || stemDown(rs))
            st = single || outermost(start, rs) ? 2 : 4;
        else
            st = 0;
    }
    if (end) {
        // The end sits on the stem side when the arc is above a rising stem or below a hanging
        // one.
        if ((up && !stemDown(re)) || (!up && stemDown(re)))
            et = 0;
        else if (end->parentBeat()->noteCount() == 1 || outermost(end, re))
            et = 2;
        else
            et = 3;
    }
    // Comes last because it overrides all the choices above: an arc that starts in a tuplet stays
    // on the head side at both ends.
    if (start && rs.has(TupletFlag)) {
        up = stemDown(rs);
        st = 2;
        et = 2;
    }
    *above = up;
    *startType = st;
    *endType = et;
}

// Turns an anchor type into a point whose x includes the system's position and whose y is relative
// to the staff; the caller adds y0. A null note gives (0, 0), which addHammerOnArcs replaces with
// a point derived from the other end.
QPointF KVStandardNotationRenderer::arcAnchor(const kv::Note* note, int type) const
{
    if (!note)
        return {};
    const NotationBeatLayout& r = layoutOfNote(note);
    const int ls = lineSpacing();
    const double b = (m_system ? m_system->position().x() : 0) + double(r.stemX);
    const int line = note->displayedStaffLine();
    const int y = line * ls / 2;
    const bool down = stemDown(r);
    QPointF p;
    switch (type) {
    case 0:
        // The point lies past the stem's far end. With stemY 20, a stem length of 35 and a spacing
        // of 10, a hanging stem gives y 65 and a rising one -20.
        p = down ? QPointF(b, r.stemY + (r.stemLength + ls))
                 : QPointF(b, r.stemY - (ls / 2 + r.stemLength));
        break;
    case 3:
        // An inner head is approached from its left where an arc ends, and left on its right where
        // one starts (case 4). Both use the note's own line, not stemY, which belongs to the
        // chord.
        p = down ? QPointF(b - 2 * ls / 3, y - 2 * ls / 3) : QPointF(b - ls, y + 2 * ls / 3);
        break;
    case 4:
        p = down ? QPointF(b + ls, y - ls) : QPointF(b + ls / 2, y + ls / 3);
        break;
    case 1:
    case 2:
        p = down ? QPointF(b + ls, r.stemY - ls) : QPointF(b - ls / 2, r.stemY + ls);
        break;
    default:
        p = QPointF(b, 0);
        break;
    }
    // In a beat with grace notes the sideways shifts of the cases above are dropped and the anchor
    // stands at the stem's x.
    if (note->parentBeat()->isGraced())
        p.setX(b);
    return p;
}

// When several notes of a chord have legato arcs, one merged arc stands for them all. This picks
// the note it attaches to: the highest of them with a hanging stem, the lowest with a rising one.
// The given note wins ties.
kv::Note* KVStandardNotationRenderer::outermostLegatoNote(kv::Note* note) const
{
    if (!note)
        return nullptr;
    const bool down = stemDown(layoutOfNote(note));
    kv::Note* result = note;
    int best = note->displayedStaffLine();
    for (kv::Note* other : note->parentBeat()->notes()) {
        if (other == note || !takesPartInLegato(other))
            continue;
        const int line = other->displayedStaffLine();
        if (down ? line < best : line > best) {
            result = other;
            best = line;
        }
    }
    return result;
}

// Joins two segments that overlap or touch in time, as when several strings of a chord are
// hammered on together, and returns one segment; otherwise it returns both unchanged. A segment
// open at the joining side is not merged. Both comparisons read a positive compareBeats as the
// second beat being the later one.
std::vector<KVStandardNotationRenderer::LegatoSegment>
KVStandardNotationRenderer::mergeLegatoSegments(const LegatoSegment& a,
                                                const LegatoSegment& b) const
{
    if (!a.end || !b.start || !b.end ||
        compareBeats(a.end->parentBeat(), b.start->parentBeat()) > 0)
        return {a, b};
    LegatoSegment merged;
    merged.normal = a.normal;
    merged.start = outermostLegatoNote(a.start);
    // The merged arc reaches to the later of the two ends and takes inSystem from the same
    // segment, so that the flag always describes the end that was chosen.
    if (compareBeats(a.end->parentBeat(), b.end->parentBeat()) > 0) {
        merged.end = outermostLegatoNote(b.end);
        merged.inSystem = b.inSystem;
    } else {
        merged.end = outermostLegatoNote(a.end);
        merged.inSystem = a.inSystem;
    }
    merged.obstacles = a.obstacles;
    int from = 0;
    if (!a.obstacles.isEmpty()) {
        // Both segments may have collected the same beats, so only the obstacles of b right of a's
        // last one are added. With a at x 40 and 60 and b at 60 and 80, only 80 is appended; if
        // none lies further right, from stays at the size and mid returns nothing.
        const double last = a.obstacles.back().x();
        from = int(b.obstacles.size());
        for (int i = 0; i < b.obstacles.size(); ++i) {
            if (b.obstacles[i].x() > last) {
                from = i;
                break;
            }
        }
    }
    merged.obstacles += b.obstacles.mid(from);
    // Two chains can each be uniform and still point different ways, so the stems at their ends
    // are compared as well.
    merged.mixed =
        a.mixed || b.mixed || stemDown(layoutOfNote(a.end)) != stemDown(layoutOfNote(b.end));
    return {merged};
}

// Merges from left to right, comparing each segment only with the last one kept. It therefore
// relies on the order of collectLegatoSegments, where neighbouring segments start at the same or
// successive beats of a voice.
std::vector<KVStandardNotationRenderer::LegatoSegment>
KVStandardNotationRenderer::mergeLegatoChains(const std::vector<LegatoSegment>& segments) const
{
    std::vector<LegatoSegment> kept;
    for (const LegatoSegment& segment : segments) {
        if (kept.empty()) {
            kept.push_back(segment);
            continue;
        }
        // Has to be a copy: pop_back destroys the element that a reference would point to.
        const LegatoSegment last = kept.back();
        kept.pop_back();
        for (LegatoSegment& s : mergeLegatoSegments(last, segment))
            kept.push_back(std::move(s));
    }
    return kept;
}

// Adds a flat arc between two points, without fitting it to obstacles. With a spacing of 10, x1
// 100 and x2 254, the gap g is 2, so it runs from 102 to 252; t is 10, which puts the control
// points at 112 and 242, one spacing above or below the ends.
void KVStandardNotationRenderer::addSlideArc(double x1, double y1, double x2, double y2, bool below,
                                             bool greyed)
{
    const int ls = lineSpacing();
    const int g = int(ls * 0.25);
    const QPointF start(int(x1) + g, int(y1));
    const QPointF end(int(x2) - g, int(y2));
    const int t = int(end.x() - start.x()) / 15;
    const double rise = below ? ls : -ls;
    ArcRecord arc;
    arc.start = start;
    arc.end = end;
    arc.control1 = QPointF(start.x() + t, start.y() + rise);
    arc.control2 = QPointF(end.x() - t, end.y() + rise);
    arc.thickness = 2;
    arc.auxiliary = 6;
    arc.grayed = greyed;
    m_arcs.push_back(arc);
}

namespace {

// Packs a fitted arc into the record drawArcs reads. control2 repeats the end, so the fitted
// control point alone shapes the curve. start must be the point as fitArc left it, or it would not
// match the raised end.
ArcRecord quadraticArc(const QPointF& start, const KVStandardNotationRenderer::FittedArc& fit,
                       bool greyed, bool highlighted)
{
    ArcRecord arc;
    arc.start = truncated(start);
    arc.end = truncated(fit.end);
    arc.control1 = truncated(fit.control);
    arc.control2 = arc.end;
    arc.thickness = 3;
    arc.auxiliary = 18;
    arc.grayed = greyed;
    arc.highlighted = highlighted;
    return arc;
}

} // namespace

// Follows hammer-ons, pull-offs and legato slides from note to note and returns one segment for
// each chain, voice by voice in time order. A segment without start comes in from an earlier
// system, one without end has no destination or runs out of this system. Only the beats between
// the ends become obstacles. Without a system or a track the result is empty.
std::vector<KVStandardNotationRenderer::LegatoSegment>
KVStandardNotationRenderer::collectLegatoSegments(const kv::Track* track)
{
    std::vector<LegatoSegment> segments;
    if (!m_system || !track)
        return segments;
    const int lastBar = m_system->lastBar();
    auto beyond = [lastBar](const kv::Note* n) { return n->bar() && n->bar()->index() > lastBar; };
    auto direction = [this](const kv::Note* n) { return stemSign(layoutOfNote(n)); };

    for (int voice = 0; voice < 4; ++voice) {
        // Counts per voice and not per bar: only the first beat of the voice in the whole system
        // may continue a chain begun earlier.
        bool firstBeat = true;
        for (int index = m_system->firstBar(); index <= lastBar; ++index) {
            const kv::Bar* bar = currentStaffBar(track, index);
            const kv::Voice* v = bar ? bar->voice(voice) : nullptr;
            if (!v)
                continue;
            for (const kv::Beat* beat : v->beats()) {
                const bool first = firstBeat;
                firstBeat = false;
                for (kv::Note* n : beat->notes()) {
                    // A note the score does not print starts or ends no arc.
                    if (n->isHidden())
                        continue;
                    const bool origin = n->isHopoOrigin() || n->hasLegatoSlide();
                    const bool destination =
                        n->isHopoDestination() || n->isLegatoSlideDestination();
                    // A note in the middle of a chain is skipped, since the walk from the chain's
                    // first note already covers it. On the system's first beat that first note
                    // lies in an earlier system, so the walk starts here, or, if the chain only
                    // ends here by a hammer-on, a segment without start is stored.
                    if (!origin || (destination && !first)) {
                        if (first && !origin && n->isHopoDestination()) {
                            LegatoSegment open;
                            open.end = n;
                            open.normal = false;
                            segments.push_back(open);
                        }
                        continue;
                    }
                    // Walk the chain from n; stems up count +1, down -1.
                    LegatoSegment segment;
                    segment.start = n;
                    // Sum of the stem signs, compared with the number of beats to detect mixed
                    // stems. Three rising stems give 3 for 3 beats, so not mixed; up, down, up
                    // gives 1 for 3 beats, so mixed.
                    int d = direction(n);
                    int beats = 1;
                    kv::Note* current = n;
                    bool hiddenEnd = false;
                    for (;;) {
                        kv::Note* q = nullptr;
                        chainSuccessor(current, true, &q);
                        if (q && q->isHidden()) {
                            hiddenEnd = true;
                            break;
                        }
                        if (!q)
                            break; // an origin without destination: open to the right
                        // The very next note is already in a later system, so the segment gets no
                        // end here, and addHammerOnArcs lengthens it to the right.
                        if (beyond(q)) {
                            segment.inSystem = false;
                            break;
                        }
                        d += direction(q);
                        ++beats;
                        if (q->isHopoOrigin() || q->hasLegatoSlide()) {
                            kv::Note* next = nullptr;
                            chainSuccessor(q, true, &next);
                            if (!next) {
                                segment.end = q;
                                // Has to be set before beats is changed below, because the segment
                                // is stored here and not at the end of the walk.
                                segment.mixed = beats != std::abs(d);
                                segments.push_back(segment);
                                // The hammer-on from q has no destination: an open arc.
                                segment = LegatoSegment();
                                segment.start = q;
                                // With 0 beats the open arc is never marked as mixed after the
                                // loop, where d still holds the sum of the segment just stored.
                                beats = 0;
                                break;
                            }
                            if (beyond(next)) {
                                // The chain goes on past the system, so its arc is tied to the
                                // last note here and inSystem tells that it continues.
                                segment.end = q;
                                segment.inSystem = false;
                                break;
                            }
                            const kv::Beat* qb = q->parentBeat();
                            // Only a note with both a predecessor and a successor in the system
                            // gets here, so the arc's own end notes never count as obstacles.
                            segment.obstacles += arcObstacles(
                                qb, qb->bar(), qb->parentVoice()->index(), qb->drawingOffset());
                            current = q;
                            continue;
                        }
                        segment.end = q;
                        break;
                    }
                    // A note the score does not print ends no arc: the chain is left out.
                    if (hiddenEnd)
                        continue;
                    segment.mixed = beats != std::abs(d) && beats > 0;
                    segments.push_back(segment);
                }
            }
        }
    }
    return segments;
}

// Turns each merged segment into an arc: sides and anchor types first, then the points, then the
// corrections for open ends, and last the fit. The fit must follow the corrections, because the
// angle depends on the final span.
void KVStandardNotationRenderer::addHammerOnArcs(KVPainter*, const kv::Track* track, int y0)
{
    const int ls = lineSpacing();
    for (const LegatoSegment& segment : mergeLegatoChains(collectLegatoSegments(track))) {
        bool above = true;
        int st = 2;
        int et = 2;
        chooseArcSides(segment.start, segment.end, segment.mixed, &above, &st, &et);
        // When the arc starts beside an inner head and has nothing to clear, its end is put beside
        // the head too, so that a short arc does not climb from a head to a stem end or an outer
        // note.
        if (segment.start && !segment.start->isHopoDestination() && st != 0 && st != 2 &&
            (et == 0 || et == 2) && segment.obstacles.isEmpty())
            et = 3;
        // Either point may be a placeholder for a null note; the next two steps put it one spacing
        // right of the start, or four spacings left of the end.
        QPointF p1 = arcAnchor(segment.start, st);
        QPointF p2 = arcAnchor(segment.end, et);
        if (!segment.end)
            p2 = p1 + QPointF(ls, 0);
        if (!segment.start)
            p1 = p2 - QPointF(4 * ls, 0);
        // A start that is itself a destination has its arc begin three spacings further left, so
        // that it is seen to come from before the note.
        if (segment.start && segment.start->isHopoDestination())
            p1.rx() -= 3 * ls;
        // Adds to the default above: a segment without end that leaves the system is four spacings
        // long, one that just lacks a destination is one.
        if (!segment.inSystem)
            p2.rx() += 3 * ls;
        p1.ry() += y0;
        p2.ry() += y0;
        const kv::Note* owner = segment.start ? segment.start : segment.end;
        const bool greyed = owner && isVoiceGreyed(owner->parentBeat()->parentVoice()->index());
        const FittedArc fit =
            fitArc(segment.obstacles, p1, p2, arcAngle(p2.x() - p1.x(), ls), !above, ls);
        // Highlights an arc whose origin has no destination, but not one that is merely cut by the
        // end of the system.
        m_arcs.push_back(quadraticArc(p1, fit, greyed, !segment.end && segment.inSystem));
    }
}

// Pairs slur starts and ends of one voice with a stack and stores those that touch the system,
// inner ones before the outer ones that close after them. The result tells whether the voice has
// written slurs at all, even if none is stored; addLegatoSlurs then leaves out the beat-to-beat
// legato. The caller must have checked m_system.
bool KVStandardNotationRenderer::writtenSlurs(const kv::Track* track, int voice,
                                              std::vector<WrittenSlur>* slurs) const
{
    // Slurs are phrases: those reaching into the system start and end within a few bars of it.
    constexpr int Reach = 16;
    const int firstBar = m_system->firstBar();
    const int lastBar = m_system->lastBar();
    const int from = std::max(0, firstBar - Reach);
    bool written = false;
    std::vector<WrittenSlur> open;
    auto keep = [&](WrittenSlur slur, const kv::Beat* end) {
        // A slur from or to a beat the score does not print is not drawn.
        if (KVBeatGrouping::isHiddenBeat(slur.start) || KVBeatGrouping::isHiddenBeat(end))
            return;
        // Drops slurs that lie wholly after or before the system. One that ends past the last bar
        // is kept with a null end, which addSlurArc reads as running on.
        const int startBar = slur.start->bar()->index();
        if (startBar > lastBar || (end && end->bar()->index() < firstBar))
            return;
        slur.end = end && end->bar()->index() <= lastBar ? end : nullptr;
        slurs->push_back(slur);
    };
    // Scans the bars around the system as well, so that starts and ends outside it are still
    // paired. For a system of bars 20 to 24 that is 4 to 40, or up to the first bar the track
    // lacks.
    for (int index = from; index <= lastBar + Reach; ++index) {
        const kv::Bar* bar = currentStaffBar(track, index);
        if (!bar)
            break;
        const kv::Voice* v = bar->voice(voice);
        for (const kv::Beat* beat : v ? v->beats() : std::vector<kv::Beat*>()) {
            written = written || beat->slurStarts() > 0 || beat->slurEnds() > 0 ||
                      !beat->voiceSlurs().empty();
            // Slurs into another voice stand beside the voice's own nest.
            for (const kv::Beat::VoiceSlur& slur : beat->voiceSlurs()) {
                // These slurs name their end by bars ahead, offset and voice instead of by
                // nesting. If no beat stands there, the slur is dropped.
                const kv::Bar* endBar = currentStaffBar(track, index + slur.bars);
                const kv::Beat* end =
                    endBar ? endBar->findBeatAtDrawingOffset(slur.offset, slur.voice) : nullptr;
                if (end)
                    keep({beat, nullptr, slur.placement}, end);
            }
            // Ends first: a slur that ends where the next begins closes before that one opens.
            for (int k = 0; k < beat->slurEnds() && !open.empty(); ++k) {
                // An end whose start lies before the scanned bars finds the stack empty; the loop
                // condition then ignores it.
                keep(open.back(), beat);
                open.pop_back();
            }
            // Outermost first, so that inner slurs close before it.
            for (int k = 0; k < beat->slurStarts(); ++k)
                open.push_back({beat, nullptr, beat->slurPlacement(k)});
        }
    }
    // What is still open after the last scanned bar has no known end and is treated as running out
    // of the system.
    for (const WrittenSlur& slur : open)
        keep(slur, nullptr);
    return written;
}

// Adds the slurs of each voice from one of two sources: the written slurs if the voice has any,
// else chains of beats marked as legato. Both end in addSlurArc, which gets a null origin for a
// slur that enters from an earlier system.
void KVStandardNotationRenderer::addLegatoSlurs(KVPainter*, const kv::Track* track, int y0)
{
    if (!m_system || !track)
        return;
    const int firstBar = m_system->firstBar();
    const int lastBar = m_system->lastBar();
    for (int voice = 0; voice < 4; ++voice) {
        std::vector<WrittenSlur> slurs;
        if (writtenSlurs(track, voice, &slurs)) {
            // Inner slurs close first, so an outer slur finds the arcs it must clear drawn.
            std::vector<QRectF> boxes(slurs.size());
            // A null end sorts after every beat, so a slur running out of the system counts as
            // enclosing those that end in it.
            const auto at = [](const kv::Beat* b) {
                return std::make_pair(b ? b->bar()->index() : INT_MAX,
                                      b ? b->drawingOffset() : utils::rational());
            };
            for (size_t i = 0; i < slurs.size(); ++i) {
                const auto& [start, end, placement] = slurs[i];
                QVector<QRectF> inner;
                for (size_t j = 0; j < i; ++j) {
                    const WrittenSlur& in = slurs[j];
                    // Takes the arcs lying within this slur's time. A null box belongs to a slur
                    // that was not drawn, and a slur with the same start and end is no inner one.
                    if (!boxes[j].isNull() && at(in.start) >= at(start) && at(in.end) <= at(end) &&
                        (in.start != start || in.end != end))
                        inner.append(boxes[j]);
                }
                const kv::Bar* startBar = start->bar();
                // In a simile or collapsed bar the notes are not shown, so a slur starting there
                // is left out and its box stays null.
                if (startBar->index() >= firstBar) {
                    if (!startBar->isSimileBar() && !m_system->isBarCollapsed(startBar->index()))
                        boxes[i] = addSlurArc(start, start, end, voice, y0, inner, placement);
                    continue;
                }
                // From before the system: it enters at the first beat of the system.
                const kv::Bar* bar = currentStaffBar(track, firstBar);
                const kv::Voice* v = bar ? bar->voice(voice) : nullptr;
                if (v && v->beatCount() > 0 && !bar->isSimileBar() &&
                    !m_system->isBarCollapsed(firstBar))
                    boxes[i] =
                        addSlurArc(nullptr, v->beats().front(), end, voice, y0, inner, placement);
            }
            continue;
        }
        // Scores that write slurs as legato from beat to beat.
        for (int index = firstBar; index <= lastBar; ++index) {
            const kv::Bar* bar = currentStaffBar(track, index);
            const kv::Voice* v = bar ? bar->voice(voice) : nullptr;
            if (!v || bar->isSimileBar() || m_system->isBarCollapsed(index))
                continue;
            for (const kv::Beat* beat : v->beats()) {
                const bool complete = beat->hasCompleteLegato();
                const bool destination = beat->isLegatoDestination();
                if (!complete && !destination)
                    continue;
                const bool origin = complete && !destination;
                // Middle and last beats belong to a slur already added from its origin. The
                // exception is the system's very first beat, whose origin lies in an earlier
                // system.
                if (!origin && !(index == firstBar && beat->index() == 0))
                    continue;
                const kv::Beat* end = nullptr;
                for (const kv::Beat* b = beat; b;) {
                    // The slur ends at the first beat that is reached by legato but does not pass
                    // it on. An origin cannot be its own end, while the first beat of an entering
                    // slur can.
                    if ((b != beat || !origin) && b->isLegatoDestination() &&
                        !b->hasCompleteLegato()) {
                        end = b;
                        break;
                    }
                    const kv::Beat* next = b->nextBeat(kv::Beat::CrossBars);
                    // Leaves end null, so the slur runs to the edge of the last bar.
                    if (!next || !next->bar() || next->bar()->index() > lastBar)
                        break;
                    b = next;
                }
                addSlurArc(origin ? beat : nullptr, beat, end, voice, y0);
            }
        }
    }
}

bool KVStandardNotationRenderer::slurStandsBelow(const kv::Beat* first, const kv::Beat* last,
                                                 bool ends, int placement, bool tuplet) const
{
    // The side the score writes; else the heads' side: below notes whose stems rise, when the
    // voice has the staff alone (the stems of several voices point away from each other, and so
    // do their slurs).
    if (placement != kv::Beat::SlurAuto)
        return placement == kv::Beat::SlurBelow;
    const NotationBeatLayout& rs = layoutOfBeat(first);
    const NotationBeatLayout& re = layoutOfBeat(last);
    const NotationBarEntry* entry = barEntry(first->bar());
    const bool alone = entry && entry->voices.size() == 1;
    // A hanging stem at the start always puts the slur above. With a rising one it goes below for
    // a tuplet, or if the voice is alone, starts on a note and does not end on a hanging stem; the
    // end's stem counts only if the slur ends in this system.
    return !stemDown(rs) && (tuplet || (alone && (!ends || !stemDown(re)) && !rs.isRest()));
}

// Adds one slur, or the part of it in this system, and returns its box so that outer slurs can
// clear it. origin is null for a slur entering from before the system, first is where the walk
// over the voice begins, and a null end means it runs on. Obstacles, side, end points and fit
// follow in that order, each needing the one before.
QRectF KVStandardNotationRenderer::addSlurArc(const kv::Beat* origin, const kv::Beat* first,
                                              const kv::Beat* end, int voice, int y0,
                                              const QVector<QRectF>& inner, int placement)
{
    const int ls = lineSpacing();
    const int firstBar = m_system->firstBar();
    const int lastBar = m_system->lastBar();
    const double systemX = m_system->position().x();
    const bool greyed = isVoiceGreyed(voice);
    const NotationBeatLayout& rs = layoutOfBeat(first);
    // An entering slur starts after the clef and signatures of the first bar instead of at a stem.
    const double x1 = origin
                          ? double(int(systemX + rs.stemX))
                          : double(m_system->barX(firstBar) + m_system->signatureSpacing(firstBar));

    // Walk to the end of the slur, gathering what it must clear; a slur into another voice
    // walks its own voice up to the end's time and clears the end besides.
    const auto at = [](const kv::Beat* b) {
        return std::make_pair(b->bar()->index(), b->drawingOffset());
    };
    // Following nextBeat stays in one voice and would never meet an end in another, so the walk
    // below stops by time instead and the end's obstacles are added separately.
    const bool intoVoice = end && end->parentVoice()->index() != first->parentVoice()->index();
    QVector<QRectF> obstacles;
    if (intoVoice)
        obstacles +=
            arcObstacles(end, end->bar(), end->parentVoice()->index(), end->drawingOffset());
    bool tuplet = false;
    // The last notes of the voice the slur passes over in this system.
    const kv::Beat* last = first;
    for (const kv::Beat* b = first; b;) {
        if (intoVoice && at(b) > at(end))
            break;
        const NotationBeatLayout& r = layoutOfBeat(b);
        // Rests are passed over, as they give no height to end at. If the voice has nothing but
        // rests, last stays at the first beat.
        if (!r.isRest())
            last = b;
        tuplet = tuplet || r.has(TupletFlag);
        // The starting chord is no obstacle to its own slur. An entering slur has no origin, so
        // there the first chord does count.
        if (b != origin)
            obstacles += arcObstacles(b, b->bar(), voice, b->drawingOffset());
        if (b == end)
            break;
        const kv::Beat* next = b->nextBeat(kv::Beat::CrossBars);
        if (!next || !next->bar() || next->bar()->index() > lastBar)
            break;
        b = next;
    }

    obstacles += inner;

    // A slur running on into the next system leaves at the height of its last notes here.
    const NotationBeatLayout& re = layoutOfBeat(end ? end : last);
    const double x2 = end ? double(int(systemX + re.stemX))
                          : double(m_system->barX(lastBar) + m_system->barWidth(lastBar));
    const bool below = slurStandsBelow(first, end ? end : last, end != nullptr, placement, tuplet);
    double y1 = 0.0;
    double y2 = 0.0;
    bool startOnHeads = false;
    bool endOnHeads = true;
    if (!below) {
        // Above the staff a hanging stem leaves the heads on top, so the slur starts at stemY; a
        // rising stem has to be cleared at its far end. The branch below is its mirror image.
        startOnHeads = stemDown(rs);
        y1 = startOnHeads ? rs.stemY : rs.stemY - rs.stemLength;
        endOnHeads = stemDown(re);
        y2 = endOnHeads ? re.stemY : re.stemY - re.stemLength;
    } else {
        y1 = stemDown(rs) ? rs.stemY + rs.stemLength : rs.stemY;
        y2 = stemDown(re) ? re.stemY + re.stemLength : re.stemY;
    }
    // Gap between the slur and the note or stem: at a spacing of 12 it is 8, so above a rising
    // stem with stemY 20 and length 35 the slur starts at -23 before y0.
    const int lift = (2 * ls) / 3;
    y1 += (below ? lift : -lift) + y0;
    y2 += (below ? lift : -lift) + y0;
    QPointF p1(x1, y1);
    QPointF p2(x2, y2);
    // For a hanging stem the x is that of the stem, at the heads' left, so the point moves one
    // spacing right over the head and half a spacing further up.
    if (!below && startOnHeads)
        p1 = QPointF(x1 + ls, int(y1 - ls / 2));
    // A slur running on into the next system keeps its end at the bar's edge.
    if (!below && endOnHeads)
        p2 = QPointF(end ? x2 + ls : x2, int(y2 - ls / 2));
    // The end in another voice stands clear of the notes of the slur's own voice beside it.
    if (intoVoice) {
        for (const QRectF& obstacle : obstacles) {
            const QRectF o = obstacle.normalized();
            // Only what lies within one spacing of the end's x matters here. fitArc ignores
            // exactly that zone, so the end itself has to be moved clear.
            if (o.right() < p2.x() - ls || o.left() > p2.x() + ls)
                continue;
            if (below)
                p2.setY(std::max(p2.y(), std::floor(o.bottom() + lift)));
            else
                p2.setY(std::min(p2.y(), std::ceil(o.top() - lift)));
        }
    }
    // May move p1 and p2 away from the notes; the arc and its box below are built from the moved
    // points.
    const FittedArc fit = fitArc(obstacles, p1, p2, arcAngle(p2.x() - p1.x(), ls), below, ls);
    m_arcs.push_back(quadraticArc(p1, fit, greyed, false));
    // The arc's box: its ends and its peak, halfway to the control point.
    const QPointF peak = (p1 + fit.end) * 0.25 + fit.control * 0.5;
    QPolygonF corners;
    corners << p1 << fit.end << peak;
    // The extra unit above and below gives even a level arc some height, so its box works as an
    // obstacle for the slurs around it. In the example above it runs from 79 to 101.
    return corners.boundingRect().adjusted(0, -1, 0, 1);
}
