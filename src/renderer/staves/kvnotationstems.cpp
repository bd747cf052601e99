// Stems, flags, beams, tremolo marks and tuplet brackets of KVStandardNotationRenderer: the
// stem and beam geometry computed once every beat is placed, its drawing per bar, and the
// helpers both share.

#include "renderer/staves/kvstandardnotationrenderer.h"

#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"
#include "renderer/staves/kvbeatgrouping.h"

#include "kv/bar.h"
#include "kv/track.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"

#include <QPointF>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

using Records = std::vector<std::unique_ptr<NotationBeatLayout>>;

// The flag, not stemDirection, is the source for the side. computeStems() derives stemDirection
// from it, and for a beam group it writes both, so changing one without the other makes stems and
// beams disagree.
bool stemDown(const NotationBeatLayout& r)
{
    return r.has(StemDownFlag);
}

// The lines at the two ends of a head set: (smallest, largest).
std::pair<int, int> ends(const std::set<int>& lines)
{
    // A std::set is sorted, so its first and last elements are the extremes. Both iterators are
    // dereferenced unchecked, so the set must not be empty; outerHeadY() tests for that before it
    // calls.
    return {*lines.begin(), *lines.rbegin()};
}

} // namespace

int KVStandardNotationRenderer::secondaryBeamCount(int noteValue)
{
    // Counts the beams beyond the primary one, which drawBeamGroup() draws separately. A noteValue
    // of 5 gives 0, 6 gives 1 and 12 gives 7; values outside 6 to 12 give 0.
    return noteValue >= 6 && noteValue <= 12 ? noteValue - 5 : 0;
}

bool KVStandardNotationRenderer::isVoiceGreyed(int voice) const
{
    RenderContext* impl = context();
    // Printed output shows all voices in black, whichever one is being edited. Without a context
    // nothing is greyed either.
    if (!impl || impl->isPrinting())
        return false;
    const int active = impl->activeVoiceIndex();
    // An active index of -1 means that no voice is singled out, so none is greyed; otherwise all
    // voices but the active one are.
    return active != -1 && active != voice;
}

QPen KVStandardNotationRenderer::voicePen(bool greyed, int width) const
{
    // Works on a copy, so the style and width set here do not leak into m_greyPen.
    QPen pen = greyed ? m_greyPen : QPen(Qt::black);
    pen.setStyle(Qt::SolidLine);
    pen.setWidth(width);
    return pen;
}

// ---- Helpers -------------------------------------------------------------------------------

float KVStandardNotationRenderer::headAttachY(const NotationBeatLayout& record, int line,
                                              bool second) const
{
    RenderContext* impl = context();
    if (!impl)
        return 0.0f;
    const LineMap<int>& glyphs = second ? record.backGlyphs : record.frontGlyphs;
    // Heads without an entry of their own in the column's map fall back to the glyph of the whole
    // record.
    const int g = glyphs.value(line, layoutGlyph(record));
    // A stem that points down touches the left side of the head and one that points up touches the
    // right side, so the anchor follows the stem flag.
    const QPointF a = stemDown(record) ? impl->glyphLeftAnchor(1.0f, unsigned(g))
                                       : impl->glyphTopRightAnchor(1.0f, unsigned(g));
    const QRectF box = impl->glyphBox(1.0f, unsigned(g));
    const int ls = lineSpacing();
    const int offset0 = const_cast<KVStandardNotationRenderer*>(this)->lineZeroOffset();
    return float(offset0 + ls * line * 0.5) + float(a.y() - box.height() * 0.5);
}

// The y where the outermost heads of the front and back columns meet the stem: at the low
// lines and the smaller y when lowEnd, else at the high lines and the larger y.
static float outerHeadY(const KVStandardNotationRenderer& renderer,
                        const NotationBeatLayout& record, bool lowEnd)
{
    // Either column may be empty, and ends() must not see an empty set. A record without heads in
    // both columns yields 0, which callers cannot tell from a real position.
    const bool front = !record.lines.empty();
    const bool back = !record.backLines.empty();
    float r1 = 0.0f;
    float r2 = 0.0f;
    if (front) {
        const auto [low, high] = ends(record.lines);
        r1 = renderer.headAttachY(record, lowEnd ? low : high, false);
    }
    if (back) {
        const auto [low, high] = ends(record.backLines);
        r2 = renderer.headAttachY(record, lowEnd ? low : high, true);
    }
    // Both columns share one stem, so the more extreme of the two wins. At the low end, for
    // example, columns meeting the stem at 12 and 16 give 12.
    if (front && back)
        return lowEnd ? std::min(r1, r2) : std::max(r1, r2);
    return front ? r1 : back ? r2 : 0.0f;
}

float KVStandardNotationRenderer::stemAttachY(const NotationBeatLayout& record) const
{
    // The stem starts at the head farthest from its tip and runs through the whole chord: a stem
    // down starts at the lowest line number, which is the topmost head, and a stem up at the
    // bottom one.
    return outerHeadY(*this, record, stemDown(record));
}

float KVStandardNotationRenderer::stemEndSideY(const NotationBeatLayout& record) const
{
    // The opposite end to stemAttachY(): the head nearest the stem tip, from which
    // flaggedStemEnd() measures the free part of the stem.
    return outerHeadY(*this, record, !stemDown(record));
}

// Replaces the end of an unbeamed stem that carries flags, leaving its x and its start alone. The
// new end lies stemLineSize spaces past the head nearest the tip, plus one space per extra flag
// beyond the first, all shrunk for grace notes. The stemLength from computeStems() therefore does
// not decide where such a stem ends.
void KVStandardNotationRenderer::flaggedStemEnd(const NotationBeatLayout& record, QLineF& stem,
                                                const QPointF& origin, float size) const
{
    if (record.noteValue < 5)
        return;
    RenderContext* impl = context();
    const float e = stemEndSideY(record) + float(origin.y());
    const int k = std::max(extraFlagCount(record.noteValue) - 1, 0);
    const float gs = record.graceType != 0 && impl ? impl->graceNoteScaleFactor() : 1.0f;
    const float h = (m_style.stemLineSize + float(k)) * gs * size * float(record.stemDirection) + e;
    if (record.graceType == 0) {
        const int ls = lineSpacing();
        const int offset0 = const_cast<KVStandardNotationRenderer*>(this)->lineZeroOffset();
        const float u = float(double(offset0 + 2 * ls) + origin.y());
        const bool down = record.stemDirection > 0;
        if ((down && u - h > 0.0f) || (!down && u - h < 0.0f)) {
            stem.setP2(QPointF(stem.x1(), double(u)));
            return;
        }
    }
    stem.setP2(QPointF(stem.x1(), double(h)));
}

void KVStandardNotationRenderer::drawFlags(KVPainter* painter, const NotationBeatLayout& record,
                                           const QLineF& stem, float size, bool gracePass,
                                           bool greyed) const
{
    RenderContext* impl = context();
    if (!painter || !impl || record.noteValue < 5)
        return;
    const bool grace = record.graceType != 0;
    // Ordinary and grace notes are drawn in separate passes, so a record met in the wrong pass is
    // skipped here.
    if (grace != gracePass)
        return;
    const bool down = record.stemDirection > 0;
    int glyph = down ? Glyph::flagMirrored : Glyph::flag;
    if (grace)
        glyph = down ? Glyph::flagGraceMirrored : Glyph::flagGrace;
    // Further flags stack from the tip back towards the heads, three quarters of a space apart.
    // With a size of 8 and a stem down the step is -6, which is upwards.
    const float step = -float(float(float(record.stemDirection * 3) * size) * 0.25);
    // The bound is inclusive because the first flag, at the tip itself, is not counted among the
    // extra ones.
    for (int i = 0; i <= extraFlagCount(record.noteValue); ++i)
        painter->drawGlyph(impl, glyph, LeftAnchor, stem.x2(), stem.y2() + double(step * float(i)),
                           greyed);
}

// Decides how level k of r connects to its neighbours. Several branches leave some outputs
// untouched, so the caller must set all three to false first. The caller draws a join only from
// the left record to the right one; joinFromPrevious merely tells it that the previous record has
// drawn this piece. With neither join, stub picks the side of the partial beam: true for right,
// false for left.
void beamSegmentMode(bool* joinFromPrevious, bool* joinToNext, bool* stub, int k,
                     const NotationBeatLayout* p, const NotationBeatLayout& r,
                     const NotationBeatLayout* n)
{
    // After a break of the previous record's upper levels this level starts afresh.
    auto brokenAfter = [k](const NotationBeatLayout& q) {
        // A break cuts the topmost b levels. With 3 secondary beams and b = 2, levels 2 and 3 are
        // cut, since 3 - 2 + 1 = 2, and level 1 runs on.
        const int b = q.beamBreakLevels;
        return b != 0 && k >= q.secondaryBeams - b + 1;
    };
    // The first record has nobody on its left, so a partial beam can only point right, into the
    // group.
    if (!p) {
        *stub = true;
        *joinToNext = n && n->secondaryBeams >= k;
        return;
    }
    // The last record is the mirror case: a partial beam points left, and the level counts as
    // joined if the previous record reaches it without a break.
    if (!n) {
        *stub = false;
        if (p->secondaryBeams >= k) {
            if (!p->isRest() && brokenAfter(*p)) {
                *joinFromPrevious = false;
                *stub = false;
            } else {
                *joinFromPrevious = true;
            }
        }
        return;
    }
    // When the next record reaches the level, joinToNext alone is reported, even if the previous
    // one reaches it too. The piece on the left was then already drawn from the previous record.
    if (n->secondaryBeams >= k) {
        if (n->isRest())
            *stub = true;
        else
            *joinToNext = true;
    } else if (p->secondaryBeams < k) {
        // Neither neighbour reaches the level, so the partial beam points to the one with more
        // beams. The stem direction settles a tie: with one beam on both sides, a stem down gives
        // 1 < 1, false, hence left, while a stem up gives 1 <= 1, true, hence right.
        if (r.stemDirection == 1)
            *stub = p->secondaryBeams < n->secondaryBeams;
        else
            *stub = p->secondaryBeams <= n->secondaryBeams;
    } else if (!p->isRest()) {
        if (brokenAfter(*p)) {
            *joinFromPrevious = false;
            *stub = false;
        } else {
            *joinFromPrevious = true;
        }
    }
}

// Draws one piece of a secondary beam, either full between xA and xB or partial from stemX. The y
// values name the lower edge, as the thickness is taken upwards from them. A partial piece ignores
// xA, xB and yB for its shape.
void drawBeamSegment(KVPainter* painter, double& yA, double xA, double& yB, double xB, double slope,
                     double stemX, double offset, double width, double widthScale, float size,
                     double stubFactor, bool full, bool toRight)
{
    // The two y values are references and stay shifted after the call, even with a null painter. A
    // caller that draws several levels must start from fresh values for each.
    yA += offset;
    yB += offset;
    const double t = width * widthScale;
    QPointF points[4];
    if (full) {
        points[0] = QPointF(xA, yA);
        points[1] = QPointF(xB, yB);
        points[2] = QPointF(xB, yB - t);
        points[3] = QPointF(xA, yA - t);
    } else {
        // The length of a partial beam is cut to whole units: a factor of 0.5 and a size of 8 give
        // 4.8, hence 4.
        const double length = double(int(stubFactor * 1.2 * double(size)));
        if (toRight) {
            // The free end follows the slope of the primary beam, so that a partial beam stays
            // parallel to it; to the left the same slope is applied backwards.
            points[0] = QPointF(stemX, yA);
            points[1] = QPointF(stemX + length, yA + slope * length);
            points[2] = QPointF(stemX + length, yA + slope * length - t);
            points[3] = QPointF(stemX, yA - t);
        } else {
            points[0] = QPointF(stemX - length, yA - slope * length);
            points[1] = QPointF(stemX, yA);
            points[2] = QPointF(stemX, yA - t);
            points[3] = QPointF(stemX - length, yA - slope * length - t);
        }
    }
    if (painter)
        painter->drawConvexPolygon(points, 4, size);
}

void KVStandardNotationRenderer::drawTupletBracket(KVPainter* painter, int y0, QPointF start,
                                                   QPointF end, bool above, int n, int m,
                                                   const Records& records, size_t first, int count,
                                                   int further) const
{
    RenderContext* impl = context();
    // The range is checked before the first and last records are taken, because both are indexed
    // directly below.
    if (!painter || !impl || count <= 0 || first + size_t(count) > records.size())
        return;
    const int ls = lineSpacing();
    double x1 = start.x();
    double y1 = start.y();
    double x2 = end.x();
    double y2 = end.y();
    const NotationBeatLayout& f = *records[first];
    const NotationBeatLayout& l = *records[first + size_t(count) - 1];

    // Along the beam when the tuplet is one beam group, else horizontal.
    bool followsBeam = f.has(BeamStartFlag);
    // The last record is left out of the test, as the beam may end there. A beam that ends earlier
    // makes the bracket horizontal; one that runs on past the tuplet still counts as followed.
    for (int i = 0; followsBeam && i + 1 < count; ++i)
        followsBeam = !records[first + size_t(i)]->has(BeamEndFlag);
    if (followsBeam) {
        // The bracket is on the head side when it is above stems that point down or below stems
        // that point up. It then starts from stemY, the outermost head on that side; otherwise it
        // starts from the stem tips.
        if (above == stemDown(f)) {
            y1 = y0 + double(f.stemY);
            y2 = y0 + double(l.stemY);
        } else {
            y1 = y0 + double(f.stemDirection * f.stemLength) + double(f.stemY);
            y2 = y0 + double(f.stemDirection * l.stemLength) + double(l.stemY);
        }
    } else {
        // The end that lies farther out on the bracket's side sets the height for both.
        const double y = above ? std::min(y1, y2) : std::max(y1, y2);
        y1 = y2 = double(int(y));
    }

    // Clearance: the farthest stem tip ends 2 spaces from the bracket line, a space and a quarter
    // from the middle of a number that stands alone.
    const int dy = int(y2 - y1);
    // A tuplet of no width would divide by zero in the slope computations below.
    if (x1 == x2)
        x2 += 1.0;
    // stemX is relative to the system while x1 and x2 already include its position, so the offset
    // is added before the two are compared.
    const double systemX = m_system ? double(m_system->position().x()) : 0.0;
    bool any = false;
    int nearest = 0;
    for (int i = 0; i < count; ++i) {
        const NotationBeatLayout& r = *records[first + size_t(i)];
        if (r.isRest())
            continue;
        // Signed distance from stemY to the tip. Note values below 3 have no computed stem length,
        // so the nominal one stands in, counted downwards.
        int h = r.noteValue >= 3 ? r.stemDirection * r.stemLength
                                 : int(float(ls) * m_style.stemLineSize);
        // A stem that points away from the bracket cannot collide with it, so the head side at
        // stemY is measured instead.
        if ((above && h > 0) || (!above && h < 0))
            h = 0;
        const int tip = int(double(r.stemY) + h + y0);
        // Height of the provisional bracket line at this stem, by linear interpolation between its
        // two ends.
        const int line = int(y1 + (double(r.stemX) + systemX - x1) * dy / (x2 - x1));
        // Positive when the tip is on the note side of the line. The minimum over the records
        // belongs to the tip that comes closest to the line or crosses it farthest.
        const int d = above ? tip - line : line - tip;
        nearest = any ? std::min(nearest, d) : d;
        any = true;
    }
    // With nothing but rests there is no tip to clear, so a nominal stem length serves as the
    // distance.
    if (!any)
        nearest = int(float(ls) * m_style.stemLineSize);
    // Moves the line so that the critical tip ends up exactly at the clearance. With a spacing of
    // 8, a bracket above at 36 and the nearest tip at 40, the distance is 4 and s = 4 - 16 = -12;
    // the line moves to 24, 16 above the tip. An enclosing bracket adds further to that.
    double s = double(nearest - (f.tupletBracket ? 2 * ls : 5 * ls / 4) - further);
    if (!above)
        s = -s;
    y1 += s;
    y2 += s;

    // A common tuplet shows its first number alone unless denominators are switched on; an
    // uncommon ratio is spelled out in full even then, since the number alone would be ambiguous.
    const QString text = !m_showTupletDenominator && KVBeatGrouping::isCommonTuplet(n, m)
                             ? QStringLiteral("%1").arg(n, 0, 10, QLatin1Char(' '))
                             : QStringLiteral("%1:%2")
                                   .arg(n, 0, 10, QLatin1Char(' '))
                                   .arg(m, 0, 10, QLatin1Char(' '));
    const QRectF rect = impl->textRect(Big, 1.0f, text);
    painter->setFont(impl->font(Big, 1.0f));
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    double tx = 0.0;
    double ty = 0.0;
    if (!f.tupletBracket) {
        // Text is placed by its baseline origin, but its ink starts at rect.x() and ends at
        // rect.y() + height. Subtracting these centres the ink, not the origin, on the middle of
        // the line.
        tx = (x1 + x2) * 0.5 - int(rect.width() * 0.5) - rect.x();
        ty = (y1 + y2) * 0.5 - (rect.height() + rect.y()) + int(rect.height() * 0.5);
    } else if (m_tupletMode == 0) {
        // The bracket line as y = k * x + c, needed to keep both halves on the slope where the gap
        // for the number cuts it.
        const double k = (y2 - y1) / (x2 - x1);
        const double c = y1 - k * x1;
        // Hooks point towards the notes: downwards from a bracket above, upwards from one below.
        const int hook = above ? ls / 2 : -(ls / 2);
        // The gap is the text width plus one space, split evenly. For a line from 0 to 100, a text
        // 20 wide and a spacing of 8, it runs from 36 to 64.
        const double gapLeft = (x1 + x2 - rect.width() - ls) * 0.5;
        const double gapRight = (x1 + x2 + rect.width() + ls) * 0.5;
        tx = (x1 + x2) * 0.5 - int(rect.width() * 0.5) - rect.x();
        ty = (y1 + y2) * 0.5 - (rect.height() + rect.y()) + int(rect.height() * 0.5);
        auto hooks = [&] {
            painter->drawLine(QPointF(x1, y1 + 0.5), QPointF(x1, y1 + hook + 0.5));
            painter->drawLine(QPointF(x2, y2 + 0.5), QPointF(x2, y2 + hook + 0.5));
        };
        // The line is split when some of it remains on both sides of the gap. A single record also
        // lands here but draws neither line nor hooks, just its number.
        if ((x1 < gapLeft && gapRight < x2) || count == 1) {
            if (count >= 2) {
                painter->drawLine(QPointF(x1, y1 + 0.5), QPointF(gapLeft, k * gapLeft + 0.5 + c));
                painter->drawLine(QPointF(gapRight, k * gapRight + 0.5 + c), QPointF(x2, y2 + 0.5));
                hooks();
            }
        } else if (!(std::abs(x1 - x2) < 1e-12 && std::abs(y1 - y2) < 1e-12)) {
            painter->drawLine(QPointF(x1, y1 + 0.5), QPointF(x2, y2 + 0.5));
            hooks();
            // Too narrow for a gap: the line stays whole and the number moves past it by its own
            // height, away from the notes.
            ty += above ? int(-rect.height()) : int(rect.height());
        }
    } else {
        // The control points bulge away from the notes, a space and a half above or one space
        // below.
        const int c = above ? -(3 * ls / 2) : ls;
        impl->drawCurve(painter, QPointF(x1, y1), QPointF(x2, y2), QPointF(x1 + ls / 2, y1 + c),
                        QPointF(x2 - ls / 2, y2 + c), 1);
        tx = (x1 + x2) * 0.5 - rect.width() * 0.5;
        ty = (y1 + y2) * 0.5;
        // Mode 1 pushes the number outwards, away from the notes; the other modes leave it close
        // to the middle of the straight line between the ends. Below, the larger factors allow for
        // the y being that of the baseline.
        if (m_tupletMode == 1)
            ty += above ? -rect.height() : 1.5 * rect.height();
        else
            ty += above ? 0.5 * rect.height() : 0.1 * rect.height();
    }
    painter->drawText(QPointF(tx, ty), text);
    // The painter is left with a black pen, so a caller that draws several greyed brackets must
    // set its pen again before each one.
    painter->setPen(QPen(Qt::black));
}

// Puts a circled number past the stem tip, or past y itself for note values below 3, which count
// as having no stem. The text ends at x. The offset is both read and advanced, so that successive
// calls for one record stack their numbers outwards.
void KVStandardNotationRenderer::drawStringNumber(KVPainter* painter, double x, double y,
                                                  const NotationBeatLayout& record, double& offset,
                                                  int number) const
{
    RenderContext* impl = context();
    if (!painter || !impl)
        return;
    const int ls = lineSpacing();
    const QString text = QStringLiteral("%1").arg(number, 0, 10, QLatin1Char(' '));
    impl->applyFont(Tuning, painter, 0.75f);
    const QRectF rect = impl->textRect(Tuning, 0.75f, text);
    const bool down = stemDown(record);
    double e = 0.0;
    if (record.noteValue >= 3)
        e = down ? double(record.stemLength) + double(record.stemY)
                 : double(record.stemY) - double(record.stemLength);
    double v = down ? y + e + 1.5 * ls + offset : y + e - ls - offset;
    // Keeps one more space free when the record belongs to a tuplet, whose bracket or number may
    // stand on the same side.
    if (record.has(TupletFlag))
        v += down ? ls : -ls;
    painter->drawText(QPointF(x - rect.width(), v + ls * 0.5), text);
    QRectF circle(x - rect.width() + rect.x(), v + ls * 0.5 + rect.y(), rect.width(),
                  rect.height());
    // Widens the shorter side evenly so that the ellipse becomes a circle around the same centre:
    // a 6 by 10 text gets 2 more on the left and right.
    if (rect.width() > rect.height()) {
        const double grow = rect.width() - rect.height();
        circle.adjust(0.0, -grow / 2.0, 0.0, grow / 2.0);
    } else {
        const double grow = rect.height() - rect.width();
        circle.adjust(-grow / 2.0, 0.0, grow / 2.0, 0.0);
    }
    painter->drawEllipse(circle);
    // The extra tenth leaves a small gap between this circle and the next one.
    offset += circle.height() * 1.1;
}

// ---- Stem and beam geometry ----------------------------------------------------------------

void KVStandardNotationRenderer::endPlacement()
{
    // Stems must be complete before rests are moved, because the clearing step measures the stems
    // and beams found here. Running the ordinary pass again is harmless: it derives its lengths
    // afresh from the head and rest positions and accumulates nothing.
    for (const auto& entry : m_barEntries) {
        computeStems(*entry, true);
        computeStems(*entry, false);
        // A rest that moved inside a beam of its own voice: that beam clears it again.
        if (entry->voices.size() > 1 && clearRestsOfOtherVoices(*entry))
            computeStems(*entry, false);
    }
}

// Moves rests off the heads, stems and beams of the other voices in the bar. Returns true when a
// moved rest belongs to a beam, in which case the caller must compute the stems again.
bool KVStandardNotationRenderer::clearRestsOfOtherVoices(NotationBarEntry& entry)
{
    const int ls = lineSpacing();
    // The spacing is a divisor and the step of the search below, so it has to be positive.
    if (ls <= 0)
        return false;
    const double flagWidth = glyphInkRect(Glyph::flag).width();
    const double beamWidth = double(m_style.beamLineWidth) * ls;
    const double beamStep = double(m_style.stemSecondariesSpace) * ls;

    // The ink of one voice in staff coordinates (y from the staff's top line), given the y of
    // the staff's top line in the coordinates of the head rectangles.
    struct Ink
    {
        int voice;
        QRectF box;
    };
    const auto inkOf = [&](const NotationVoiceEntry& voice, double staffY) {
        std::vector<Ink> ink;
        const Records& records = voice.layouts;
        for (size_t i = 0; i < records.size(); ++i) {
            const NotationBeatLayout& r = *records[i];
            // Rests add no ink. That is why the list collected once per bar stays valid while
            // rests are being moved.
            if (r.isRest() || r.lines.empty())
                continue;
            for (const LineMap<QRectF>* heads : {&r.frontHeadRects, &r.backHeadRects}) {
                for (const QRectF& head : *heads)
                    ink.push_back({voice.voice, head.translated(0.0, -staffY)});
            }
            // Grace notes and note values below 3 contribute their heads alone, without stem or
            // beam.
            if (r.noteValue < 3 || r.graceType != 0)
                continue;
            const double from = double(stemAttachY(r));
            const double to = double(r.stemY) + double(r.stemDirection * r.stemLength);
            const bool flagged = !r.has(BeamedFlag) && r.noteValue >= 5;
            // The stem is given one unit of width on either side, since a box without width would
            // overlap nothing that merely touches it. An unbeamed flagged stem reaches right by
            // the width of a flag. The ends may come in either order, hence the min and max.
            ink.push_back({voice.voice, QRectF(QPointF(r.stemX - 1.0, std::min(from, to)),
                                               QPointF(r.stemX + (flagged ? flagWidth : 1.0),
                                                       std::max(from, to)))
                                            .normalized()});
            if (!r.has(BeamStartFlag) || r.has(BeamEndFlag))
                continue;
            // The beams of the group, as one band from the first stem's end to the last's.
            size_t last = i;
            int levels = 0;
            while (last + 1 < records.size() && !records[last]->has(BeamEndFlag))
                ++last;
            for (size_t j = i; j <= last; ++j)
                levels = std::max(levels, records[j]->secondaryBeams);
            const NotationBeatLayout& l = *records[last];
            const double e1 = to;
            const double e2 = double(l.stemY) + double(l.stemDirection * l.stemLength);
            // The band covers the primary beam and the largest number of secondary ones in the
            // group: with a spacing of 8, a beam width of 0.5, a step of 0.75 and two levels, it
            // is 4 + 12 = 16 deep. It grows from the stem tips back towards the heads.
            const double depth = beamWidth + levels * beamStep;
            const double inward = -double(r.stemDirection);
            QPolygonF band;
            band << QPointF(r.stemX, e1) << QPointF(l.stemX, e2)
                 << QPointF(l.stemX, e2 + inward * depth) << QPointF(r.stemX, e1 + inward * depth);
            ink.push_back({voice.voice, band.boundingRect()});
            // A sloped band is taken piece by piece, so that a rest under its low end is not
            // held off by its high end.
            const int pieces = std::max(1, int((l.stemX - r.stemX) / ls));
            // The pieces replace the single box added just before. A beam 40 wide at a spacing of
            // 8 gives 5 pieces; if it rises by 20, each box spans 4 of that rise plus the depth.
            if (pieces > 1) {
                ink.pop_back();
                for (int k = 0; k < pieces; ++k) {
                    const double a = double(k) / pieces;
                    const double b = double(k + 1) / pieces;
                    const double xa = r.stemX + (l.stemX - r.stemX) * a;
                    const double xb = r.stemX + (l.stemX - r.stemX) * b;
                    const double ya = e1 + (e2 - e1) * a;
                    const double yb = e1 + (e2 - e1) * b;
                    QPolygonF piece;
                    piece << QPointF(xa, ya) << QPointF(xb, yb) << QPointF(xb, yb + inward * depth)
                          << QPointF(xa, ya + inward * depth);
                    ink.push_back({voice.voice, piece.boundingRect()});
                }
            }
        }
        return ink;
    };

    bool movedInOwnBeam = false;
    std::vector<Ink> ink;
    bool collected = false;
    for (const auto& voice : entry.voices) {
        for (const auto& record : voice->layouts) {
            NotationBeatLayout& rest = *record;
            // A rest without a head rectangle has no known place, and a merged rest is left alone.
            if (!rest.isRest() || rest.has(MergedRestFlag) || rest.frontHeadRects.isEmpty())
                continue;
            const QRectF placed = rest.frontHeadRects.begin().value();
            // The rectangle and topLineY describe the same top edge in two coordinate systems, so
            // their difference is the staff's origin. This holds only while both are moved
            // together, as is done below.
            const double staffY = placed.top() - double(rest.topLineY);
            if (!collected) {
                for (const auto& other : entry.voices) {
                    const std::vector<Ink> more = inkOf(*other, staffY);
                    ink.insert(ink.end(), more.begin(), more.end());
                }
                collected = true;
            }
            // A little air around the rest, as between any two marks.
            const double air = ls / 4.0;
            QRectF box(placed.left() - air, double(rest.topLineY) - air, placed.width() + 2 * air,
                       double(rest.bottomLineY - rest.topLineY) + 2 * air);
            // The rest stands wholly on its voice's side of the other voices' ink over its
            // width: under it in a lower voice, over it in an upper one.
            const bool lower = isLowerVoice(entry, rest.voice);
            // Tests a half-plane, not an overlap: for a lower voice, any ink of another voice in
            // this column that reaches below the top of the box blocks it, even ink that lies
            // wholly underneath.
            const auto blocked = [&](const QRectF& b) {
                return std::any_of(ink.begin(), ink.end(), [&](const Ink& i) {
                    return i.voice != rest.voice && i.box.left() < b.right() &&
                           b.left() < i.box.right() &&
                           (lower ? i.box.bottom() > b.top() : i.box.top() < b.bottom());
                });
            };
            // Whole spaces, so that the rest keeps its position relative to the staff lines.
            const int step = lower ? ls : -ls;
            int shift = 0;
            // A rest that finds no place within a few spaces past the staff stays where it is.
            for (int k = 0; k < 12 && blocked(box.translated(0.0, shift)); ++k)
                shift += step;
            // Either the rest was free from the start, or twelve steps were not enough; in both
            // cases nothing is changed.
            if (shift == 0 || blocked(box.translated(0.0, shift)))
                continue;
            // All positions of the rest move by the same amount. restOffsetY is what
            // computeStems() reads to keep a beam off the rest, so leaving it out would let the
            // beam run through the new place.
            rest.restOffsetY += shift;
            rest.restClearance += shift;
            for (QRectF& r : rest.frontHeadRects)
                r.translate(0.0, shift);
            rest.topLineY += float(shift);
            rest.bottomLineY += float(shift);
            movedInOwnBeam = movedInOwnBeam || rest.has(BeamedFlag);
        }
    }
    return movedInOwnBeam;
}

// Sets side, start and length of the stems for either the ordinary or the grace records of a bar.
// Beam groups are solved as a whole, with one straight line that gives each member enough stem;
// other records are handled singly. Drawing relies on stemY + stemDirection * stemLength being the
// tip.
void KVStandardNotationRenderer::computeStems(NotationBarEntry& entry, bool gracePass)
{
    RenderContext* impl = context();
    const int ls = lineSpacing();
    const float graceScale = impl ? impl->graceNoteScaleFactor() : 1.0f;
    const float passScale = gracePass ? graceScale : 1.0f;
    const double z = double(int(passScale * m_style.stemLineSize * float(ls)));
    const unsigned startFlag = gracePass ? GraceStartFlag : BeamStartFlag;
    const unsigned endFlag = gracePass ? GraceEndFlag : BeamEndFlag;
    const kv::Track* track = entry.bar ? entry.bar->parentTrack() : nullptr;
    const bool flat = m_style.forceHorizontalBeam ||
                      (m_style.forceHorizontalBeamForDrums && track && track->isNonPitched());
    // A limit of 0 forces both ends of a beam to the same height.
    const double maxDeviation = flat ? 0.0 : double(int(m_style.stemMaxYDeviation * float(ls)));
    const double flagInk = glyphInkRect(Glyph::flag).height();

    for (const auto& voice : entry.voices) {
        Records& records = voice->layouts;
        for (size_t i = 0; i < records.size(); ++i) {
            NotationBeatLayout& r = *records[i];
            if ((r.graceType != 0) != gracePass)
                continue;
            const bool down = stemDown(r);
            if (r.flags & startFlag) {
                // The group runs to its end flag or, if there is none, to the last record of the
                // voice.
                size_t last = i;
                while (last + 1 < records.size() && !(records[last]->flags & endFlag))
                    ++last;
                const int direction = down ? 1 : -1;
                NotationBeatLayout& f = r;
                NotationBeatLayout& l = *records[last];
                // Provisional tips: the nominal stem length beyond the head nearest the beam at
                // each end of the group.
                double firstEnd = down ? f.bottomLineY + z : f.topLineY - z;
                double lastEnd = down ? l.bottomLineY + z : l.topLineY - z;
                const double firstX = f.stemX;
                double lastX = l.stemX;
                // Keeps the interpolation below from dividing by zero when both stems share one x.
                if (lastX == firstX)
                    lastX = firstX + 1.0;
                for (size_t j = i; j <= last; ++j) {
                    NotationBeatLayout& q = *records[j];
                    // The whole group, rests and enclosed records of the other pass included,
                    // takes the side of its first record.
                    q.set(StemDownFlag, down);
                    q.stemDirection = direction;
                    q.secondaryBeams = q.isRest() ? 0 : secondaryBeamCount(q.noteValue);
                    // The stem starts at the head farthest from the beam, so its length also spans
                    // the chord.
                    q.stemY = down ? q.topLineY : q.bottomLineY;
                }
                const double d = lastEnd - firstEnd;
                // Limits the slope by moving the lower end up. With ends at 60 and 80 and a limit
                // of 8, the last becomes 68; the slope is then final, as later steps shift both
                // ends alike.
                if (d > maxDeviation)
                    lastEnd = firstEnd + maxDeviation;
                else if (d < -maxDeviation)
                    firstEnd = lastEnd + maxDeviation;
                auto beamAt = [&](const NotationBeatLayout& q) {
                    return firstEnd +
                           (lastEnd - firstEnd) * (double(q.stemX) - firstX) / (lastX - firstX) -
                           direction;
                };
                // Looks for the largest amount by which the beam is too close to any member. It
                // starts at 0, so the beam may move away from the notes but never towards them.
                double shortfall = 0.0;
                for (size_t j = i; j <= last; ++j) {
                    const NotationBeatLayout& q = *records[j];
                    const double b = beamAt(q);
                    double missing = 0.0;
                    if (q.isRest()) {
                        const double restY = q.restOffsetY;
                        if (down) {
                            // A beam below must pass the bottom of a five-space band that starts
                            // at the rest's offset. With an offset of 0 and a spacing of 8 that is
                            // 40, so a beam at 34 lacks 6. A beam above must stay over the offset
                            // itself.
                            const double p = double(int(restY + 5.0 * ls));
                            if (b < p)
                                missing = p - b;
                        } else if (b > restY) {
                            missing = b - restY;
                        }
                    } else {
                        const double g = q.graceType != 0 ? graceScale : 1.0;
                        // The part of the stem that shows beyond the chord. For a stem down with
                        // heads from 10 to 26 and a beam at 50, that is (50 - 10) - 16 = 24.
                        const double visible = (b - q.stemY) * direction -
                                               (double(q.bottomLineY) - double(q.topLineY));
                        double required = z;
                        if (!gracePass && q.secondaryBeams > 0)
                            required =
                                std::max(z, (q.secondaryBeams + 1) *
                                                    double(m_style.stemSecondariesSpace) * ls * g +
                                                double(m_style.stemLineSizeMinimum) * ls * g);
                        missing = required - visible;
                    }
                    shortfall = std::max(shortfall, missing);
                }
                // Both ends move by the same amount, which settles the worst member without
                // changing the slope.
                firstEnd += shortfall * direction;
                lastEnd += shortfall * direction;
                for (size_t j = i; j <= last; ++j) {
                    NotationBeatLayout& q = *records[j];
                    // Grace notes inside an ordinary group keep the length from their own pass,
                    // which has to run first.
                    if (!gracePass && q.graceType != 0)
                        continue;
                    q.stemLength = int((beamAt(q) - q.stemY) * direction);
                }
                // Skips the members, which would otherwise be treated as single stems and lose
                // their beam lengths.
                i = last;
                continue;
            }
            // These values get no stem; stemY is still set because tuplets measure from it.
            if (r.noteValue <= 2) {
                r.stemY = down ? r.topLineY : r.bottomLineY;
                continue;
            }
            double length = double(m_style.stemLineSize) * ls;
            r.secondaryBeams = r.isRest() ? 0 : secondaryBeamCount(r.noteValue);
            if (!r.isRest() && r.noteValue >= 5) {
                // Room taken by the flags. With a spacing of 8, flag ink of 20, a flag spacing of
                // 0.5 and 2 secondary beams it is 20 + 12 = 32. A nominal stem of 28 would be too
                // short, so with a minimum of 12 the length becomes 44.
                const double f = flagInk + (r.secondaryBeams + 1) * ls * m_style.flagsSpacing;
                const double minimum = double(m_style.stemLineSizeMinimum) * ls;
                if (minimum > length - f)
                    length = f + minimum;
            }
            length *= r.graceType != 0 ? graceScale : 1.0;
            if (r.graceType == 0) {
                // Heads far outside the staff get a stem that ends on the middle line. With a
                // spacing of 8 and the top head at 60, beyond 48, the length is 60 - 16 = 44 and
                // the tip lands at 16.
                if (!down && r.topLineY > 6.0f * ls)
                    length = r.topLineY - 2.0 * ls;
                else if (down && r.bottomLineY < float(-ls))
                    length = 2.0 * ls - r.bottomLineY;
            }
            r.stemY = down ? r.topLineY : r.bottomLineY;
            r.stemDirection = down ? 1 : -1;
            // Adds the height of the chord, because the stem starts at the far head while length
            // counts from the near one.
            r.stemLength = int(double(r.bottomLineY) - double(r.topLineY) + length);
        }
    }
}

// ---- Drawing --------------------------------------------------------------------------------

void KVStandardNotationRenderer::drawBarMarks(KVPainter* painter, const kv::Bar* bar, int x0,
                                              int y0, bool greyedPass)
{
    // Simile bars show no notes of their own here, so there is nothing to draw.
    if (!painter || !bar || bar->isSimileBar())
        return;
    NotationBarEntry* entry = barEntry(bar);
    if (!entry)
        return;
    Q_UNUSED(x0);
    // The helpers change pen, brush and font; saving keeps that from the caller.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    drawStemsAndBeams(painter, *entry, y0, greyedPass, false);
    drawStemsAndBeams(painter, *entry, y0, greyedPass, true);
    drawTuplets(painter, *entry, y0, greyedPass);
    drawTremolos(painter, *entry, y0, greyedPass);
    painter->restore();
    // restore() also brought back the old render hints, so antialiasing is switched on again for
    // the slides.
    painter->setRenderHint(QPainter::Antialiasing, true);
    drawSlides(painter, bar, greyedPass);
    addOpenLegatoArcs(bar, greyedPass);
}

void KVStandardNotationRenderer::drawStemsAndBeams(KVPainter* painter, NotationBarEntry& entry,
                                                   int y0, bool greyedPass, bool gracePass)
{
    RenderContext* impl = context();
    const int ls = lineSpacing();
    const double systemX = m_system ? double(m_system->position().x()) : 0.0;
    const float graceScale = impl ? impl->graceNoteScaleFactor() : 1.0f;
    const double g = gracePass ? double(graceScale) : 1.0;
    const unsigned startFlag = gracePass ? GraceStartFlag : BeamStartFlag;
    const unsigned endFlag = gracePass ? GraceEndFlag : BeamEndFlag;
    for (const auto& voice : entry.voices) {
        const bool greyed = isVoiceGreyed(voice->voice);
        // The bar is drawn once per value of greyedPass, and a voice appears in the pass that
        // matches its state.
        if (greyed != greyedPass)
            continue;
        const QPen pen = voicePen(greyed, 0);
        painter->setPen(pen);
        painter->setBrush(QBrush(pen.color()));
        const Records& records = voice->layouts;
        for (size_t i = 0; i < records.size(); ++i) {
            const NotationBeatLayout& r = *records[i];
            if ((r.graceType != 0) != gracePass || r.isRest() || r.noteValue < 3)
                continue;
            const bool starts = (r.flags & startFlag) != 0;
            // A record that both starts and ends a group has no partner, so it is drawn as a
            // single stem with flags.
            if (!starts || (r.flags & endFlag)) {
                const double x = systemX + r.stemX;
                QLineF stem(x, y0 + double(stemAttachY(r)), x,
                            y0 + double(r.stemY) + double(r.stemDirection * r.stemLength));
                if (r.noteValue >= 5)
                    flaggedStemEnd(r, stem, QPointF(systemX, y0), float(ls));
                painter->drawVerticalStroke(stem, float(ls));
                drawFlags(painter, r, stem, float(ls), gracePass, greyed);
                continue;
            }
            // The group: records of this pass up to the one that ends it.
            std::vector<const NotationBeatLayout*> group;
            size_t last = i;
            for (size_t j = i; j < records.size(); ++j) {
                const NotationBeatLayout& q = *records[j];
                last = j;
                // Records of the other pass may lie between the members of a group; they are left
                // out, so that neighbours in the list are neighbours under the beam. Rests of this
                // pass stay in.
                if ((q.graceType != 0) == gracePass)
                    group.push_back(&q);
                if (j > i && (q.flags & endFlag))
                    break;
            }
            // Continues behind the group, so that its members are not drawn a second time as
            // single stems.
            i = last;
            drawBeamGroup(painter, group, y0, systemX, g);
        }
    }
}

void KVStandardNotationRenderer::drawBeamGroup(KVPainter* painter,
                                               const std::vector<const NotationBeatLayout*>& group,
                                               int y0, double systemX, double g)
{
    if (group.empty())
        return;
    const int ls = lineSpacing();
    const NotationBeatLayout& f = *group.front();
    const NotationBeatLayout& l = *group.back();
    int levels = 0;
    for (const NotationBeatLayout* q : group)
        levels = std::max(levels, q->secondaryBeams);
    const double fx = systemX + f.stemX;
    const double lx = systemX + l.stemX;
    const double e1 = double(f.stemY) + double(f.stemDirection * f.stemLength);
    const double e2 = double(l.stemY) + double(l.stemDirection * l.stemLength);
    // At least 1, so that a group whose stems share one x does not divide by zero.
    const double dx = std::max(1.0, lx - fx);
    const double dy = e2 - e1;
    const bool down = stemDown(f);
    auto beamY = [&](const NotationBeatLayout& q) {
        return e1 + dy * (systemX + q.stemX - fx) / dx;
    };
    const double t = g * ls * double(m_style.beamLineWidth);

    for (const NotationBeatLayout* q : group) {
        if (q->isRest())
            continue;
        const double x = systemX + q->stemX;
        double end = y0 + beamY(*q);
        // The beam polygon runs from -g to -g + t around the beam line. With g = 1, a spacing of 8
        // and a width of 0.5, the outer stems therefore end at +3, flush with the beam's lower
        // edge, and the inner ones at -1, its upper edge. Stems up need no correction.
        if (down) {
            const bool outer = q == group.front() || q == group.back();
            end += outer ? ls * double(m_style.beamLineWidth) - 1.0 : -1.0;
        }
        painter->drawVerticalStroke(QLineF(x, y0 + double(q->stemY), x, end), float(ls));
    }

    const QPointF primary[4] = {QPointF(fx, y0 + e1 - g), QPointF(lx, y0 + e2 - g),
                                QPointF(lx, y0 + e2 - g + t), QPointF(fx, y0 + e1 - g + t)};
    painter->drawConvexPolygon(primary, 4, float(ls));

    // Secondary levels: the primary beam moved towards the notes, joined between neighbours
    // that both reach the level, partial where a record reaches it alone.
    const double slope = dy / dx;
    for (int k = 1; k <= levels; ++k) {
        // Levels stack from the primary beam back towards the heads: for stems down, a spacing of
        // 8 and a step of 0.75, level 2 lies 12 higher.
        const double offset =
            -double(f.stemDirection) * k * ls * double(m_style.stemSecondariesSpace) * g;
        for (size_t j = 0; j < group.size(); ++j) {
            const NotationBeatLayout& r = *group[j];
            if (r.isRest() || r.secondaryBeams < k)
                continue;
            const NotationBeatLayout* p = j > 0 ? group[j - 1] : nullptr;
            const NotationBeatLayout* n = j + 1 < group.size() ? group[j + 1] : nullptr;
            bool fromPrevious = false;
            bool toNext = false;
            bool stub = false;
            beamSegmentMode(&fromPrevious, &toNext, &stub, k, p, r, n);
            // A break after this record stops the level here.
            const bool broken =
                r.beamBreakLevels > 0 && k >= r.secondaryBeams - r.beamBreakLevels + 1;
            if (broken)
                toNext = false;
            const double x = systemX + r.stemX;
            // The lower edge of the primary beam, as drawBeamSegment() takes the thickness
            // upwards. It is computed anew for each segment because that call shifts it.
            double ya = y0 + beamY(r) - g + t;
            if (toNext) {
                const double nx = systemX + n->stemX;
                double yb = y0 + beamY(*n) - g + t;
                drawBeamSegment(painter, ya, x, yb, nx, slope, x, offset, t, 1.0,
                                float(double(ls) * g), 0.0, true, true);
            } else if (!fromPrevious) {
                // Joined on neither side: a partial segment, to the right when the mode says.
                double yb = ya;
                // A level broken after this record points left, away from the break, whatever the
                // mode says.
                drawBeamSegment(painter, ya, x, yb, x, slope, x, offset, t, 1.0,
                                float(double(ls) * g), double(m_style.stemPartialSecondarySize),
                                false, stub && !broken);
            }
        }
    }
}

void KVStandardNotationRenderer::drawTuplets(KVPainter* painter, NotationBarEntry& entry, int y0,
                                             bool greyedPass)
{
    const int ls = lineSpacing();
    const double systemX = m_system ? double(m_system->position().x()) : 0.0;
    const bool severalVoices = entry.voices.size() > 1;
    // Starts above the valid indices so that the minimum finds the lowest voice present in this
    // bar, which need not be voice 0.
    int firstVoice = kv::Bar::VoiceCount;
    for (const auto& voice : entry.voices)
        firstVoice = std::min(firstVoice, voice->voice);
    for (const auto& voice : entry.voices) {
        const bool greyed = isVoiceGreyed(voice->voice);
        if (greyed != greyedPass)
            continue;
        const Records& records = voice->layouts;
        // The outer level (a tuplet) and the nested one (a tuplet inside it).
        struct Level
        {
            NotationFlag startFlag;
            NotationFlag endFlag;
            QPointF start;
            size_t first = 0;
            bool open = false;
        };
        Level levels[2] = {{TupletStartFlag, TupletEndFlag, {}, 0, false},
                           {SecondaryTupletStartFlag, SecondaryTupletEndFlag, {}, 0, false}};
        for (size_t i = 0; i < records.size(); ++i) {
            const NotationBeatLayout& r = *records[i];
            const double tip = double(r.stemY) + double(r.stemDirection * r.stemLength) + y0;
            // Starts are handled before ends, so a tuplet of a single record opens and closes in
            // the same round.
            for (Level& level : levels) {
                if (r.has(level.startFlag)) {
                    double x = systemX + r.stemX;
                    // A stem up stands at the right of its head, so the bracket begins half a
                    // space further left to cover the head. At the other end, stems down get the
                    // same margin on the right.
                    if (!stemDown(r) || r.isRest())
                        x -= ls / 2;
                    level.start = QPointF(x, tip);
                    level.first = i;
                    level.open = true;
                }
            }
            // Nested brackets end first: they take their side from the one still open.
            for (int k = 1; k >= 0; --k) {
                Level& level = levels[k];
                if (!level.open || !r.has(level.endFlag))
                    continue;
                double x = systemX + r.stemX;
                if (stemDown(r) || r.isRest())
                    x += ls / 2;
                const NotationBeatLayout& s = *records[level.first];
                // A nested bracket stands on the side of the one around it.
                const NotationBeatLayout& side =
                    k == 1 && levels[0].open ? *records[levels[0].first] : s;
                // Of several voices, the first one's brackets stand above, the others' below.
                const bool above = severalVoices ? voice->voice == firstVoice : !stemDown(side);
                const auto [n, m] = k == 0 ? s.tuplet : s.secondaryTuplet;
                // An enclosing bracket goes beyond the nested ones.
                bool nests = false;
                // Looks for a nested tuplet within the finished outer one, which then moves two
                // spaces further out to leave room for the inner bracket.
                for (size_t j = level.first; k == 0 && j <= i; ++j)
                    nests = nests || records[j]->has(SecondaryTupletStartFlag);
                // Set for each bracket, since drawTupletBracket() leaves a black pen behind.
                painter->setPen(voicePen(greyed, 1));
                drawTupletBracket(painter, y0, level.start, QPointF(x, tip), above, n, m, records,
                                  level.first, int(i - level.first + 1), nests ? 2 * ls : 0);
                level.open = false;
            }
        }
    }
}

void KVStandardNotationRenderer::drawTremolos(KVPainter* painter, NotationBarEntry& entry, int y0,
                                              bool greyedPass)
{
    const int ls = lineSpacing();
    const int offset0 = lineZeroOffset();
    const double systemX = m_system ? double(m_system->position().x()) : 0.0;
    for (const auto& voice : entry.voices) {
        const bool greyed = isVoiceGreyed(voice->voice);
        if (greyed != greyedPass)
            continue;
        painter->setPen(voicePen(greyed, 1));
        for (const auto& layout : voice->layouts) {
            const NotationBeatLayout& r = *layout;
            if (r.isRest())
                continue;
            int glyph = -1;
            // If several of these flags are set, the first match in this order decides the glyph.
            if (r.has(TremoloEighthFlag))
                glyph = Glyph::tremoloPickingQuad;
            else if (r.has(TremoloQuarterFlag))
                glyph = Glyph::tremoloPickingDouble;
            else if (r.has(TremoloHalfFlag))
                glyph = Glyph::tremoloPicking;
            if (glyph < 0)
                continue;
            const double h = glyphInkRect(glyph).height();
            const QPointF anchor = glyphLeftAnchor(glyph);
            // Places the mark on the stem, half a space beyond the head nearest the tip: below the
            // bottom head for a stem down, above the top one for a stem up. The anchor offset
            // turns that edge into the glyph's drawing origin.
            const double t = stemDown(r) ? h + r.bottomLineY + y0 - anchor.y() + ls / 2
                                         : y0 + r.topLineY - (h - anchor.y() + ls / 2);
            drawGlyph(painter, int(systemX + r.stemX - anchor.x()), int(t) + offset0, glyph,
                      greyed);
        }
    }
}
