/*
 * Works out the playing marks around the fret numbers of a tablature staff: bend arrows, slide
 * strokes, hammer-on arcs and tie arcs. Bends go in two steps: bendArrows turns the notes of a
 * beat into arrow records with finished coordinates, and drawBends picks a painter call for each
 * record. Slides are painted at once, while hammer-on and tie arcs are appended to m_arcs instead
 * of being painted here. Positions come from m_system, with y growing downward, and slides, ties
 * and bends that run on into a neighbouring system are cut at the edge of the current one.
 */
#include "renderer/staves/kvstringedtablaturerenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

// The x of a note's beat in the system; callers check that its bar is in the system.
int beatX(const SystemContext* system, const kv::Note* note)
{
    const kv::Beat* beat = note->parentBeat();
    return system->offsetX(note->bar()->index(), beat->drawingOffset());
}

// Halves go up, below zero too: -2.5 gives -2, where std::round would give -3.
int nearest(double v)
{
    return int(std::floor(v + 0.5));
}

} // namespace

// Turns a bend amount into pixels with straight pieces that meet at 100, 200 and 300, so a larger
// amount is not drawn lower than a smaller one. With a spacing of 10, 50 gives 16, 100 gives 25,
// 200 gives 55, and 300 or more stays at 70.
int KVStringedTablatureRenderer::bendHeight(int amount) const
{
    const double s = lineSpacing();
    const double v = amount;
    // Zero needs its own case: the first piece starts at 0.75 spacings, so without this an unbent
    // level would float above its string.
    if (amount == 0)
        return 0;
    if (amount < 100)
        return int((0.75 + 1.75 * v / 100) * s);
    if (amount < 200)
        return int((2.5 + 3 * (v - 100) / 100) * s);
    if (amount < 300)
        return int((5.5 + 1.5 * (v - 200) / 100) * s);
    return int(7 * s);
}

// Lists an arc unless one with the same end and control points is there already. Thickness and the
// other attributes are not compared; the listed arc keeps its own.
void KVStringedTablatureRenderer::addArc(const ArcRecord& arc)
{
    const auto near = [](const QPointF& a, const QPointF& b) {
        return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
    };
    for (ArcRecord& listed : m_arcs) {
        if (near(listed.start, arc.start) && near(listed.end, arc.end) &&
            listed.control1 == arc.control1 && listed.control2 == arc.control2) {
            // Full emphasis wins: the merged arc stays grayed only when both requests were grayed,
            // whichever came first.
            listed.grayed = listed.grayed && arc.grayed;
            return;
        }
    }
    m_arcs.push_back(arc);
}

namespace {

// The bent note a note's bend comes from: the note itself when it is bent, else the first bent
// note back along its tie chain; steps counts the tied beats walked back. Null without one.
const kv::Note* bendSource(const kv::Note* note, int* steps)
{
    int walked = 0;
    // With A bent, tied to B, tied to C, a start at C walks back twice and returns A with steps 2.
    // steps is written only on success, so callers initialise it.
    for (const kv::Note* n = note; n; n = n->tieOrigin(), ++walked) {
        if (n->isBended()) {
            *steps = walked;
            return n;
        }
        if (!n->isTieDestination())
            break;
    }
    return nullptr;
}

// A chord bends uniformly when every note bends the same way: all of them bent alike, or all
// tied on from alike bends the same number of beats back.
bool isUniformChordBend(const std::vector<kv::Note*>& notes)
{
    if (notes.size() < 2)
        return false;
    int firstSteps = 0;
    const kv::Note* first = bendSource(notes.front(), &firstSteps);
    if (!first)
        return false;
    // Equal steps mean that either all the notes are bent themselves or none is. bendArrows relies
    // on this: in a uniform chord that draws its own bends, note 0 sets the shared level before a
    // later note reads it.
    for (const kv::Note* note : notes) {
        int steps = 0;
        const kv::Note* source = bendSource(note, &steps);
        if (!source || steps != firstSteps || !(source->bend() == first->bend()))
            return false;
    }
    return true;
}

} // namespace

// Handles each note in three stages: find the bend that applies, find how far right it reaches
// along the ties, then turn its type into at most two arrows. With a spacing of 10, a type 1 bend
// to 100 on a note without ties at beat x 100 starts at x 105 and ends at x 125, 25 pixels above
// y. Without a beat, a bar or a system the list is empty.
std::vector<KVStringedTablatureRenderer::BendArrow>
KVStringedTablatureRenderer::bendArrows(const kv::Beat* beat, int y) const
{
    std::vector<BendArrow> arrows;
    if (!beat || !m_system || !beat->bar())
        return arrows;
    const kv::Bar* bar = beat->bar();
    const int s = lineSpacing();
    const int first = m_system->firstBar();
    const int last = m_system->lastBar();
    const int beatX = m_system->offsetX(bar->index(), beat->drawingOffset());
    // Only a beat opening the system's first bar carries on a bend from the previous system.
    const bool continues = bar->index() == first && !beat->previousBeat();
    const std::vector<kv::Note*> notes = beat->notes();
    const bool uniform = isUniformChordBend(notes);
    const auto barRight = [&](int index) {
        return m_system->barX(index) + m_system->barWidth(index);
    };
    const auto add = [&](BendArrow::Kind kind, QPointF from, QPointF to, int amount, bool label) {
        arrows.push_back({kind, from, to, amount, label});
    };
    double uniformLevel = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        const kv::Note* note = notes[i];
        const bool tied = note->isTieDestination();
        int steps = 0;
        // A tied note with no bend of its own normally gets no arrow, because the arrow of the
        // bent note already reaches along the chain. Only at the start of a system is the chain
        // walked back, as the earlier arrow was cut at the end of the previous one.
        const kv::Note* source = note->isBended() ? note : nullptr;
        if (!source && tied && continues)
            source = bendSource(note, &steps);
        // In a uniform chord the first note stands for the tied ones. Later notes that are not
        // tied still get their arrows, but without a label.
        if (!source || (uniform && i > 0 && tied))
            continue;
        const kv::Note::Bend& bend = source->bend();
        const int type = bend.type;
        // These types open with a vertical arrow over the fret number, so they stay on the beat's
        // x and their foot is lifted by half a spacing and 2 pixels. The other types start half a
        // spacing to the right of the number, unless the note is tied and so starts at the beat
        // itself.
        const bool rises = type == 2 || type == 6 || type == 7;

        double x0 = beatX;
        double y0 = stringY(y, bar, note->string());
        if (!tied && !rises)
            x0 += s / 2;
        if (rises)
            y0 -= s / 2 + 2;

        // Where the arrow ends: two spacings on, or along the tie chain to the note that bends
        // again or stops the bend, or short of the beat after the chain.
        double endX = x0 + 2 * s;
        bool releaseAboveString = false;
        if (note->isTieOrigin()) {
            const kv::Note* chainEnd = note;
            bool ended = false;
            for (const kv::Note* t = note->tieDestination(); t; t = t->tieDestination()) {
                const int index = t->bar()->index();
                // The edge of the system is tested before the bend of t, because offsetX below may
                // only be asked about bars of this system.
                if (index > last) {
                    endX = barRight(last) - s;
                    ended = true;
                    break;
                }
                if (t->bend().stopper || t->isBended()) {
                    endX = m_system->offsetX(index, t->parentBeat()->drawingOffset());
                    // Types 5 and 7 run right up to a stopper; the others halt one spacing before
                    // it.
                    if (t->bend().stopper && type != 5 && type != 7)
                        endX -= s;
                    releaseAboveString = type == 5;
                    ended = true;
                    break;
                }
                chainEnd = t;
            }
            if (!ended) {
                const kv::Beat* next =
                    chainEnd->parentBeat()->nextBeat(kv::Beat::CrossBars | kv::Beat::SkipGraces);
                const int nextBar = next && next->bar() ? next->bar()->index() : -1;
                // The beat after the chain may be absent or lie outside the system; the arrow then
                // ends one spacing inside the right edge of the chain's last bar that is still in
                // the system.
                if (next && m_system->hasDrawingOffset(nextBar, next->drawingOffset()))
                    endX = m_system->offsetX(nextBar, next->drawingOffset()) - s;
                else
                    endX = barRight(std::min(chainEnd->bar()->index(), last)) - s;
            }
        }
        // A close following beat can put the end left of the start: with x0 105, a next beat at
        // 110 and a spacing of 10, endX is 100 and is raised to 106. The arrow's width thus stays
        // positive.
        endX = std::max(endX, x0 + 1);

        // Amount 0 rests at the note's own y0, while other amounts are measured from y, so equal
        // bends on different strings reach the same height.
        const auto level = [&](int amount) {
            return (amount == 0 ? y0 : double(y)) - bendHeight(amount);
        };
        const double originLevel = level(bend.origin);
        const double middleLevel = level(bend.middle);
        double destinationLevel = level(bend.destination);
        // When a type 5 bend runs into a note that bends again or stops it, the release ends half
        // a spacing above the string level instead of on it.
        if (releaseAboveString && bend.destination == 0)
            destinationLevel = y0 - s / 2;
        // The shared level matters for a destination of 0, where y0 differs from string to string:
        // all the arrows then converge on the level of the first note.
        if (uniform) {
            if (i == 0)
                uniformLevel = destinationLevel;
            destinationLevel = uniformLevel;
        }
        const bool label = !uniform || i == 0;

        const QPointF foot(x0, y0);
        const QPointF origin(x0, originLevel);
        const QPointF end(endX, destinationLevel);
        switch (type) {
        case 1:
            add(BendArrow::Up, origin, end, bend.destination, label);
            break;
        case 2:
            add(BendArrow::Straight, foot, origin, bend.destination, label);
            if (note->isTieOrigin())
                add(BendArrow::Dotted, origin, QPointF(endX, originLevel), 0, false);
            break;
        case 3:
            add(BendArrow::Dotted, origin, QPointF(endX, originLevel), 0, false);
            break;
        case 4:
            add(BendArrow::Release, origin, end, 0, false);
            break;
        case 5: {
            // The cast comes before the division, so the half is a whole number of pixels: a width
            // of 25 puts the peak 12 to the right of x0.
            const QPointF middle(x0 + int(endX - x0) / 2, middleLevel);
            add(BendArrow::Up, origin, middle, bend.middle, label);
            add(BendArrow::Release, middle, end, 0, false);
            break;
        }
        case 6:
            add(BendArrow::Straight, foot, origin, bend.origin, label);
            add(BendArrow::Up, origin, end, bend.destination, label);
            break;
        case 7:
            add(BendArrow::Straight, foot, origin, bend.origin, label);
            add(BendArrow::Release, origin, end, 0, false);
            break;
        default:
            break;
        }
    }
    return arrows;
}

void KVStringedTablatureRenderer::drawBends(KVPainter* painter, const kv::Beat* beat, int y,
                                            bool reduced)
{
    if (!painter)
        return;
    const std::vector<BendArrow> arrows = bendArrows(beat, y);
    if (arrows.empty())
        return;
    painter->setPen(reduced ? grayedPen() : QPen(Qt::black));
    for (const BendArrow& a : arrows) {
        switch (a.kind) {
        // An up arrow is passed by its top y and a release by its starting y, so that in both
        // cases the height handed over is the distance from the upper end to the lower one.
        case BendArrow::Up:
            drawBendUpArrow(painter, a.from.x(), a.to.y(), a.to.x() - a.from.x(),
                            a.from.y() - a.to.y(), a.amount, a.label);
            break;
        case BendArrow::Release:
            drawBendReleaseArrow(painter, a.from.x(), a.from.y(), a.to.x() - a.from.x(),
                                 a.to.y() - a.from.y());
            break;
        case BendArrow::Straight:
            drawBendStraightArrow(painter, a.from, a.to, a.amount, a.label, false);
            break;
        case BendArrow::Dotted:
            drawDottedLine(painter, a.from, a.to);
            break;
        }
    }
}

// Draws the slide strokes of one note: the tail of a slide from the previous system, the stroke to
// the next note, and the short strokes into or out of the note. L and R are the two sides of the
// fret number, which the strokes keep clear of.
void KVStringedTablatureRenderer::drawSlides(KVPainter* painter, const kv::Note* note,
                                             const QRectF& fretRect, int y, int stringCount,
                                             bool reduced)
{
    if (!painter || !note || !m_system || !note->bar())
        return;
    const int s = lineSpacing();
    const int sy = y + s * (stringCount - 1 - note->string());
    const double L = int(fretRect.left() - s / 4.0);
    const double R = fretRect.right();
    const int flags = note->slideFlags();
    const int first = m_system->firstBar();
    const int last = m_system->lastBar();
    const int barIndex = note->bar()->index();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(reduced ? grayedPen().color() : QColor(Qt::black)));
    // Draws the middle 60 percent of the span, and a positive rise climbs to the right. From x 100
    // to 200 with a rise of 9, the line goes from x 120 at ly + 3.5 to x 180 at ly - 2.5.
    const auto line = [&](double x1, double x2, double ly, double rise) {
        const double d = x2 - x1;
        painter->drawLine(QPointF(x1 + 0.2 * d, ly + 0.5 + rise / 3),
                          QPointF(x2 - 0.2 * d, ly + 0.5 - rise / 3));
    };
    const kv::Note* previous = note->previousNote();
    // The slide began in the previous system, where its stroke ended at a bar's edge, so the rest
    // is drawn here from behind the signatures of the first bar.
    if (barIndex == first && !note->parentBeat()->previousBeat() && previous &&
        (previous->slideFlags() & 3) != 0)
        line(m_system->barX(first) + m_system->signatureSpacing(first), L, sy,
             note->fret() >= previous->fret() ? s : -s);
    if (flags & 3) {
        if (const kv::Note* end = note->slideEnd()) {
            const int endBar = end->bar()->index();
            const double endX = endBar > last
                                    ? m_system->barX(barIndex) + m_system->barWidth(barIndex)
                                    : beatX(m_system, end);
            line(R, endX, sy, end->fret() >= note->fret() ? s : -s);
        } else {
            // With no end note there is no direction to show, so a level stroke one spacing long
            // is drawn at mid-height of the fret number.
            const double my = fretRect.center().y();
            painter->drawLine(QPointF(R, my), QPointF(R + s, my));
        }
    }
    if (flags & kv::Note::SlideInFromAbove)
        line(L - 1.5 * s, L, sy, -(s + 1));
    if (flags & kv::Note::SlideInFromBelow)
        line(L - 1.5 * s, L, sy, s + 1);
    if (flags & kv::Note::SlideOutDown)
        line(R, R + 1.5 * s, sy, -s);
    if (flags & kv::Note::SlideOutUp)
        line(R, R + 1.5 * s, sy, s);
    painter->restore();
}

// Appends one arc per chain of linked notes, or one per linked pair when hopoMode() has the value
// 2 set. Each note of the beat is tested for being the place where an arc starts, and the arc then
// stretches to the note that the walk along the chain finds.
void KVStringedTablatureRenderer::drawHammerOnMarks(int y, const kv::Beat* beat, bool reduced)
{
    if (!beat || !m_system || !beat->bar())
        return;
    const kv::Bar* bar = beat->bar();
    const int s = lineSpacing();
    const int n = lineCount(bar);
    const int first = m_system->firstBar();
    const int last = m_system->lastBar();
    const int x = m_system->offsetX(bar->index(), beat->drawingOffset());
    const bool continues = beat->index() == 0 && bar->index() == first;
    const bool pairs = (hopoMode() & 2) != 0;
    const std::vector<kv::Note*> notes = beat->notes();
    const auto startsChain = [](const kv::Note* note) {
        return note->isHopoOrigin() || note->hasLegatoSlide();
    };
    for (const kv::Note* note : notes) {
        const int sy = y + s * (n - 1 - note->string());
        // A link without a target has no end point, so it gets a highlighted arc of fixed size,
        // two spacings wide and below the string line, and takes no part in the chain logic.
        if ((note->isHopoOrigin() && !note->hopoDestination()) || note->hasSlideError()) {
            ArcRecord arc;
            arc.start = QPointF(x, sy);
            arc.end = QPointF(x + 2 * s, sy);
            arc.control1 = QPointF(x + s / 3, sy + s / 2);
            arc.control2 = QPointF(x + 2 * s - s / 3, sy + s / 2);
            arc.thickness = 2;
            arc.auxiliary = 2;
            arc.highlighted = true;
            m_arcs.push_back(arc);
            continue;
        }
        if (!startsChain(note))
            continue;
        // String numbers grow upward, as sy shows. With 6 lines, strings 3 to 5 get their arc
        // above and strings 0 to 2 below.
        const bool above = note->string() >= n / 2;
        const auto sameSide = [&](const kv::Note* other) {
            return (other->string() >= n / 2) == above;
        };
        // In chain mode a note reached by a hammer-on is already under the arc of its chain's
        // start. It opens a new arc only if another note on the same side ends its chain here or
        // slides on, or if the beat opens the system.
        if (!continues && !pairs && note->isHopoDestination()) {
            bool exception = false;
            for (const kv::Note* other : notes) {
                if (other != note && sameSide(other) &&
                    ((other->isHopoDestination() && !other->isHopoOrigin()) ||
                     other->hasLegatoSlide()))
                    exception = true;
            }
            if (!exception)
                continue;
        }
        const kv::Note* previous = note->previousNote();
        if (!continues && !pairs && previous && previous->hasLegatoSlide())
            continue;
        // The chain's end note: null when the walk runs off the voice.
        const kv::Note* end = note;
        for (;;) {
            if (!startsChain(end))
                break;
            if (end->isHopoOrigin() && !end->hopoDestination())
                break;
            end = end->nextNote();
            if (pairs || !end)
                break;
        }
        if (end == note)
            continue;
        // Only the outermost linked note on a side draws the arc. The comparison needs no separate
        // side test: a string above an upper one is also upper, and one below a lower one is also
        // lower.
        bool outerChain = false;
        for (const kv::Note* other : notes) {
            if (other == note || !(other->isHopoOrigin() || other->slideFlags() != 0))
                continue;
            if (above ? other->string() > note->string() : other->string() < note->string())
                outerChain = true;
        }
        if (outerChain)
            continue;
        int startX = x;
        if (continues && (note->isHopoDestination() || (previous && previous->hasLegatoSlide())))
            startX = m_system->barX(first) + m_system->signatureSpacing(first);
        const int endX = end && end->bar()->index() <= last
                             ? beatX(m_system, end)
                             : m_system->barX(last) + m_system->barWidth(last);
        // With a spacing of 10, u is 6: an upper arc ends 6 pixels above the string line and its
        // control points lie another 6 higher. The horizontal reach d is a third of the span, but
        // at least half a spacing, so short arcs still curve.
        const int u = 2 * s / 3;
        const int endY = above ? sy - u : sy + u;
        const int d = std::max((endX - startX) / 3, s / 2);
        ArcRecord arc;
        arc.start = QPointF(startX, endY);
        arc.end = QPointF(endX, endY);
        arc.control1 = QPointF(startX + d, above ? endY - u : endY + u);
        arc.control2 = QPointF(endX - d, above ? endY - u : endY + u);
        arc.thickness = 2;
        arc.auxiliary = 2;
        arc.grayed = reduced;
        m_arcs.push_back(arc);
    }
}

// Lists the arcs of the ties this note takes part in. Within a system the later note draws the
// whole tie back to the earlier one. A tie across systems is split: the origin draws up to the
// right edge, and the destination draws from behind the signatures of its own system.
void KVStringedTablatureRenderer::drawTieArcs(const kv::Note* note, int left, int right, int bottom,
                                              bool reduced)
{
    if (!note || !m_system || !note->bar())
        return;
    const bool slash = isSlashStaff();
    if (m_system->currentTrackShowsNotation() && !slash)
        return;
    const int s = lineSpacing();
    const int mid = (left + right) / 2;
    const int ay = bottom - s / 4;
    const int first = m_system->firstBar();
    const int last = m_system->lastBar();
    const bool ownSlashed = note->parentBeat()->isSlashed();
    const auto add = [&](QPointF start, QPointF end, bool slashedInvolved) {
        if (slash) {
            // With a spacing of 10 the arc moves by -10 and -2, as -2.5 is rounded up.
            const QPointF move(nearest(-s), nearest(-s / 4.0));
            start += move;
            end += move;
        } else if (ownSlashed) {
            start += QPointF(s / 2, -s);
            end += QPointF(0, -s);
        }
        double h = s;
        // Next to a slashed beat the arc is lifted by half a spacing and its height changes sign,
        // so it bows upward instead of downward.
        if (!slash && slashedInvolved) {
            start.ry() -= s / 2;
            end.ry() -= s / 2;
            h = -s;
        }
        // The control points sit close to the ends, which gives a flat arc: from x 100 to 160, k
        // is 4 and they lie at 104 and 156.
        const int k = (int(end.x()) - int(start.x())) / 15;
        ArcRecord arc;
        arc.start = start;
        arc.end = end;
        arc.control1 = QPointF(start.x() + k, start.y() + h);
        arc.control2 = QPointF(end.x() - k, end.y() + h);
        arc.thickness = 2;
        arc.auxiliary = 6;
        arc.grayed = reduced;
        addArc(arc);
    };
    if (const kv::Note* next = note->tieDestination()) {
        if (next->bar() && next->bar()->index() > last)
            add(QPointF(mid, ay), QPointF(m_system->barX(last) + m_system->barWidth(last), ay),
                ownSlashed);
    }
    if (note->isTieDestination()) {
        if (const kv::Note* previous = note->previousNote()) {
            const int previousBar = previous->bar()->index();
            const bool previousSlashed = previous->parentBeat()->isSlashed();
            int startX = previousBar < first
                             ? m_system->barX(first) + m_system->signatureSpacing(first)
                             : beatX(m_system, previous);
            if (slash)
                startX += right - mid;
            else if (previousSlashed)
                startX += s / 2;
            add(QPointF(startX, ay), QPointF(slash ? left : mid, ay),
                ownSlashed || previousSlashed);
        }
    }
}
