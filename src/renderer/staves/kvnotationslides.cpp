// Standard notation: the arc pass of a system (ties, bends, grace slashes), slide lines and the
// arcs of legatos and hammer-ons still waiting for their destination.

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"
#include "renderer/staves/kvstandardnotationrenderer.h"

#include <cmath>
#include <numbers>

namespace {

// Orders two notes by sounding pitch.
bool lowerOrEqual(const kv::Note* a, const kv::Note* b)
{
    // Equal pitches count as lower. drawSlides relies on this for lines cut by a system break: a
    // slide to the same pitch leaves downwards at the end of one system and arrives downwards at
    // the start of the next, so both halves slope alike.
    return a->pitch() <= b->pitch();
}

} // namespace

// Gives the bar of the staff the system is currently drawing, or null when there is no system or
// track. The callers here also test the result before using it, since a track need not yield a bar
// for each index.
kv::Bar* KVStandardNotationRenderer::currentStaffBar(const kv::Track* track, int index) const
{
    if (!m_system || !track)
        return nullptr;
    const int entry = m_system->currentStaffEntry();
    // The current entry is a position in the list of the system's staves, not a staff number, so
    // it is translated through staffIndex. An entry outside the list falls back to staff 0 instead
    // of indexing out of range.
    const int staff =
        entry >= 0 && entry < m_system->staves().size() ? m_system->staves()[entry].staffIndex : 0;
    return track->bar(index, staff);
}

// Runs the arc pass over the whole system rather than one bar, because slurs and ties may span
// several bars. Hammer-on arcs, slurs and ties go through the add methods first; grace slashes and
// bends are then put straight on the painter.
void KVStandardNotationRenderer::drawBendsAndArcs(KVPainter* painter, const kv::Track* track, int,
                                                  int y)
{
    if (!m_system || !track)
        return;
    if (staffKind() == StringedNotationStaff)
        addHammerOnArcs(painter, track, y);
    addLegatoSlurs(painter, track, y);
    // Greyed voices are handled in a full sweep over the bars before the others, so the ties of
    // the active voices are added after all greyed ones. addTies skips the voices that do not
    // belong to the pass.
    for (const bool greyedPass : {true, false}) {
        for (int index = m_system->firstBar(); index <= m_system->lastBar(); ++index) {
            if (m_system->isBarCollapsed(index))
                continue;
            // Makes this bar the system's current one before its ties are laid out, so that
            // whatever depends on the current bar does not still refer to the bar visited before.
            m_system->setCurrentBar(index, m_system->signatureSpacing(index));
            const kv::Bar* bar = currentStaffBar(track, index);
            if (bar && !bar->isSimileBar())
                addTies(bar, y, greyedPass);
        }
    }
    drawGraceSlashes(painter, track, y);
    // Pitched staves show bends whatever the style says; on the others the style option decides.
    // drawNotationBends itself then turns away staff kinds that are neither pitched nor stringed.
    if (m_style.drawBends || staffKind() == PitchedStaff)
        drawNotationBends(painter, track, y);
}

// ---- Bends ----

std::vector<KVStandardNotationRenderer::BendMark>
KVStandardNotationRenderer::bendMarks(int type, int x, int e, int y, int h, int a, int ls,
                                      int origin, int destination)
{
    // One line spacing is kept free before e. With x = 100, e = 148 and ls = 8 the width w is 40
    // and each half w2 is 20. Integer division drops the odd pixel of an uneven width.
    const int w = e - ls - x;
    const int w2 = w / 2;
    auto curve = [](BendMarkKind kind, int bx, int by, int bw, int bh, int amount) {
        BendMark m;
        m.kind = kind;
        m.box = QRectF(bx, by, bw, bh);
        m.amount = amount;
        // Only the rising curve carries its amount as text; a fall has amount 0 and no label.
        m.label = kind == BendRise;
        return m;
    };
    auto line = [](BendMarkKind kind, int x1, int y1, int x2, int y2, int amount) {
        BendMark m;
        m.kind = kind;
        m.from = QPointF(x1, y1);
        m.to = QPointF(x2, y2);
        m.amount = amount;
        m.label = kind == BendStraight;
        return m;
    };
    const int b = y + a;
    switch (type) {
    case 1:
        return {curve(BendRise, x, b - h, w, a + h, destination)};
    case 2:
        // The straight arrow stands a quarter of the way into the space: with x = 100 and w = 40
        // it is drawn at 110.
        return {line(BendStraight, x + w / 4, b, x + w / 4, b - h, destination)};
    case 3: {
        // m is the midpoint between x and the right limit less the gap. With x = 100, e = 148 and
        // ls = 8 it is 120, so the dotted line covers 100 to 120 and the curve takes over from
        // there to 140.
        const int m = (x + e - ls) / 2;
        return {line(BendDotted, x, b, m, b, 0), curve(BendRise, m, b - h, w2, h + a, destination)};
    }
    case 4:
        return {curve(BendFall, x, b - h, w, a + h, 0)};
    case 5:
        // The two curves share the width and meet at the top: with x = 100 and w = 40 the rise
        // fills 100 to 120 and the fall 120 to 140. Only the rise names an amount.
        return {curve(BendRise, x, b - h, w2, a + h, destination),
                curve(BendFall, x + w2, b - h, w2, a + h, 0)};
    case 6:
        // The vertical arrow climbs half the height and is labelled with origin; the curve then
        // covers the upper half up to destination. With h = 24 and a = 0 the arrow ends 12 above
        // b, which is where the curve's box begins.
        return {line(BendStraight, x, b, x, b - h / 2, origin),
                curve(BendRise, x, b - h, w2, h / 2 + a, destination)};
    case 7:
        // Here the vertical arrow climbs the full height at once, labelled with origin, and the
        // falling curve starts from its tip. With h = 24 and a = 0 the curve comes down 12, ending
        // halfway.
        return {line(BendStraight, x, b, x, b - h, origin),
                curve(BendFall, x, b - h, w2, h / 2 + a, 0)};
    default:
        return {};
    }
}

// Curves are passed on through the mark's box and lines through from and to, so only the members
// that belong to the kind are read. bendMarks fills them in the same way.
void KVStandardNotationRenderer::drawBendMark(KVPainter* painter, const BendMark& mark)
{
    const QRectF& r = mark.box;
    switch (mark.kind) {
    case BendRise:
        drawBendUpArrow(painter, r.x(), r.y(), r.width(), r.height(), mark.amount, mark.label);
        break;
    case BendFall:
        drawBendReleaseArrow(painter, r.x(), r.y(), r.width(), r.height());
        break;
    case BendStraight:
        drawBendStraightArrow(painter, mark.from, mark.to, mark.amount, mark.label, false);
        break;
    case BendDotted:
        drawDottedLine(painter, mark.from, mark.to);
        break;
    }
}

void KVStandardNotationRenderer::drawNotationBends(KVPainter* painter, const kv::Track* track, int)
{
    if (!painter || !m_system || !track ||
        (staffKind() != PitchedStaff && staffKind() != StringedNotationStaff))
        return;
    const int ls = lineSpacing();
    const int h = int(float(ls) * m_style.bendHeight);
    const QPoint position = m_system->position();
    // Hint, brush and a pen for each voice are changed below; the matching restore at the end
    // hands the painter back as it came. The early return stands before this line, so the pair
    // stays balanced.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    for (int voice = 0; voice < 4; ++voice) {
        painter->setPen(voicePen(isVoiceGreyed(voice), 1));
        for (int index = m_system->firstBar(); index <= m_system->lastBar(); ++index) {
            const kv::Bar* bar = currentStaffBar(track, index);
            const kv::Voice* v = bar ? bar->voice(voice) : nullptr;
            if (!v || !m_system->hasDrawingOffsets(index))
                continue;
            for (const kv::Beat* beat : v->beats()) {
                const utils::rational offset = beat->drawingOffset();
                // Beats without an offset in this bar have no horizontal place in the system, so
                // they are passed over before offsetX is asked for one.
                if (!m_system->hasDrawingOffset(index, offset))
                    continue;
                const NotationBeatLayout& record = layoutOfBeat(beat);
                for (const kv::Note* note : beat->notes()) {
                    if (!note->isBended())
                        continue;
                    // A bend tied on from a bent note starts half a bend height higher.
                    int a = 0;
                    if (note->isTieDestination()) {
                        // Walks back along the tie chain to find a bent note. The bend test comes
                        // before the tie test, so the note that starts the chain is looked at too;
                        // the walk ends at the first note that is not itself tied on. Without a
                        // bent note in the chain a stays 0.
                        for (const kv::Note* p = note->previousNote(); p; p = p->previousNote()) {
                            if (p->isBended()) {
                                // With a line spacing of 8 and a bend height of 3 spaces, h is 24
                                // and a is -12; negative because y grows downwards.
                                a = int(-(float(ls) * m_style.bendHeight) / 2);
                                break;
                            }
                            if (!p->isTieDestination())
                                break;
                        }
                    }
                    const QRectF r = noteHeadRect(note);
                    const int y = int(position.y() + r.y() + r.height() / 2);
                    const int x = m_system->offsetX(index, offset) + record.right;
                    // The bar's right edge is the limit unless the next beat has an offset in this
                    // same bar; then the bend stops at the left edge of that beat's content.
                    int e = m_system->barX(index) + m_system->barWidth(index);
                    if (const kv::Beat* next = beat->nextBeat()) {
                        if (m_system->hasDrawingOffset(index, next->drawingOffset()))
                            e = m_system->offsetX(index, next->drawingOffset()) +
                                layoutOfBeat(next).left;
                    }
                    const kv::Note::Bend& bend = note->bend();
                    for (const BendMark& mark :
                         bendMarks(bend.type, x, e, y, h, a, ls, bend.origin, bend.destination))
                        drawBendMark(painter, mark);
                }
            }
        }
    }
    painter->restore();
}

// Computes the slash through a grace stem from its far end, stemY plus direction times length.
// With ls = 8, c is 24. For an upward stem (direction -1) i is -12, so the line starts 6 left of
// the stem and 18 below its tip, and ends 6 right and 6 below the tip. A downward stem mirrors
// this vertically.
QLineF KVStandardNotationRenderer::graceSlash(const NotationBeatLayout& record, double systemX,
                                              int y0, int ls)
{
    const int c = 3 * ls;
    const int d = record.stemDirection;
    const int x1 = int(systemX + double(record.stemX) - c / 4.0);
    const int i = d * (c / 2);
    const int y1 = int(double(record.stemY) + y0 + d * record.stemLength - i * 3 / 2.0);
    return QLineF(x1, y1, x1 + c / 2, y1 + i);
}

// Draws a single slash for each run of graced beats, on its first beat and only when that beat is
// an acciaccatura. The beats g g n g, with n ungraced, have runs starting at positions 0 and 3.
void KVStandardNotationRenderer::drawGraceSlashes(KVPainter* painter, const kv::Track* track,
                                                  int y0)
{
    if (!painter || !m_system || !track)
        return;
    const int ls = lineSpacing();
    const double systemX = m_system->position().x();
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (int voice = 0; voice < 4; ++voice) {
        painter->setPen(voicePen(isVoiceGreyed(voice), 1));
        for (int index = m_system->firstBar(); index <= m_system->lastBar(); ++index) {
            const kv::Bar* bar = currentStaffBar(track, index);
            const kv::Voice* v = bar ? bar->voice(voice) : nullptr;
            if (!v || bar->isSimileBar())
                continue;
            const std::vector<kv::Beat*> beats = v->beats();
            for (size_t i = 0; i < beats.size();) {
                const kv::Beat* first = beats[i];
                // A rest never opens a run, even a graced one; the search goes on with the beat
                // after it.
                if (first->isRest() || !first->isGraced()) {
                    ++i;
                    continue;
                }
                if (first->graceType() == kv::Beat::Acciaccatura)
                    painter->drawLine(graceSlash(layoutOfBeat(first), systemX, y0, ls));
                // Skips the rest of the run so that its later beats get no slash of their own. The
                // first beat is graced, so i moves on by at least one and the outer loop cannot
                // stall.
                while (i < beats.size() && beats[i]->isGraced())
                    ++i;
            }
        }
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
}

// ---- Slides ----

const kv::Note* KVStandardNotationRenderer::glissandoTarget(const kv::Note* note)
{
    // A glissando or slide on a staff of pitches goes to the next beat's note at the same place
    // in the chord (its last note when the chord is smaller), whatever its pitch.
    const kv::Beat* beat = note ? note->parentBeat() : nullptr;
    const kv::Beat* next =
        beat ? beat->nextBeat(kv::Beat::CrossBars | kv::Beat::SkipGraces) : nullptr;
    // Without a following beat, or when that beat has no notes, there is no target. drawSlides
    // then falls back to a short level line.
    if (!next || next->noteCount() == 0)
        return nullptr;
    int index = 0;
    for (int i = 0; i < beat->noteCount(); ++i) {
        if (beat->note(i) == note)
            index = i;
    }
    // The index is clamped to the chord's last note: from the third note of a chord (index 2) into
    // a chord of two notes, the target is index 1.
    return next->note(std::min(index, next->noteCount() - 1));
}

// Joins two heads with a gap of half a line spacing at each end. c shifts the right end only;
// drawSlides passes zero or a negative value to keep clear of accidentals.
QLineF KVStandardNotationRenderer::slideLine(double xs, double ys, double endX, double endY,
                                             double c, int ls)
{
    int u = ls / 2;
    const int d = int(endX - xs);
    // When the heads are close, the gap shrinks to a quarter of the distance. With ls = 8 the
    // usual gap is 4, but at a distance of 10, less than 12, it becomes 2.
    if (d < 3 * u)
        u = d / 4;
    QPointF to(endX - u + c, endY);
    // Guarantees a line at least one line spacing wide. In the case of distance 10 and gap 2 only
    // 6 would remain, so with ls = 8 the end is moved to xs + 10. It also keeps the line running
    // to the right when c pulls the end far back.
    if (to.x() - (xs + u) < ls)
        to.setX(xs + u + ls);
    return QLineF(QPointF(xs + u, ys), to);
}

// Builds the short line leading into a head, two line spacings wide and one high. previousEdge may
// be null, which means that nothing on the left limits it.
QLineF KVStandardNotationRenderer::slideInLine(double xn, double yn, const int* previousEdge,
                                               bool fromBelow, int ls)
{
    QPointF near(xn, yn);
    QPointF far(xn - 2 * ls, yn - ls);
    // Stops 2 units after the previous beat and shortens the height along with the width, so the
    // slope stays one half. With ls = 8, xn = 100, yn = 50 and an edge at 90, the far end moves
    // from (84, 42) to (92, 46).
    if (previousEdge && *previousEdge + 2 > far.x())
        far = QPointF(*previousEdge + 2, yn - int(xn - *previousEdge - 2) / 2);
    // Swapping the two heights flips the slope within the same box: the line from (92, 46) to
    // (100, 50) becomes one from (92, 50) up to (100, 46).
    if (fromBelow) {
        const double y = near.y();
        near.setY(far.y());
        far.setY(y);
    }
    return QLineF(near, far);
}

// The counterpart of slideInLine to the right of a head: it falls by default and rises when
// upwards swaps the heights. A null nextEdge leaves the full width of two line spacings.
QLineF KVStandardNotationRenderer::slideOutLine(double xn, double yn, const int* nextEdge,
                                                bool upwards, int ls)
{
    QPointF near(xn, yn);
    QPointF far(xn + 2 * ls, yn + ls);
    // Ends 2 units before the next beat at the same slope. With ls = 8, xn = 100, yn = 50 and an
    // edge at 110, the far end is (108, 54) instead of (116, 58).
    if (nextEdge && *nextEdge - 2 < far.x())
        far = QPointF(*nextEdge - 2, yn + int(*nextEdge - 2 - xn) / 2);
    if (upwards) {
        const double y = near.y();
        near.setY(far.y());
        far.setY(y);
    }
    return QLineF(near, far);
}

void KVStandardNotationRenderer::drawSlides(KVPainter* painter, const kv::Bar* bar, bool greyedPass)
{
    if (!painter || !m_system || !bar ||
        (staffKind() != PitchedStaff && staffKind() != StringedNotationStaff))
        return;
    const int ls = lineSpacing();
    const QPoint position = m_system->position();
    const int index = bar->index();
    const int lastBar = m_system->lastBar();

    // The right head edge of the beat before, the left edge with accidentals of the beat after.
    auto inSystem = [this](const kv::Beat* b) {
        return b && b->bar() && b->bar()->index() >= m_system->firstBar() &&
               b->bar()->index() <= m_system->lastBar() &&
               m_system->hasDrawingOffset(b->bar()->index(), b->drawingOffset());
    };
    // Writes the edge only when it returns true. Callers must therefore pass a null pointer on to
    // the line builders when it returns false, not the untouched value.
    auto previousEdge = [&](const kv::Beat* beat, int* edge) {
        const kv::Beat* p = beat->previousBeat(kv::Beat::CrossBars);
        if (!inSystem(p))
            return false;
        const NotationBeatLayout& r = layoutOfBeat(p);
        *edge =
            int(m_system->offsetX(p->bar()->index(), p->drawingOffset()) + r.right + r.alignShift);
        return true;
    };
    auto nextEdge = [&](const kv::Beat* beat, int* edge) {
        const kv::Beat* n = beat->nextBeat(kv::Beat::CrossBars);
        if (!inSystem(n))
            return false;
        const NotationBeatLayout& r = layoutOfBeat(n);
        *edge = int(m_system->offsetX(n->bar()->index(), n->drawingOffset()) + r.left -
                    r.accidentalsWidth + r.alignShift);
        return true;
    };
    // How far a beat's content (accidentals included) reaches left of its anchor, >= 0.
    auto leftExtent = [this](const kv::Beat* b) {
        const int i = b->bar()->index();
        return m_system->hasDrawingOffset(i, b->drawingOffset())
                   ? -m_system->offsetSpacing(i, b->drawingOffset()).left
                   : 0;
    };

    for (int voice = 0; voice < 4; ++voice) {
        // Each call draws the voices of one pass only, so a bar needs a call for each value of
        // greyedPass to have all its slides.
        if (isVoiceGreyed(voice) != greyedPass)
            continue;
        const NotationVoiceEntry* entry = voiceEntry(bar, voice);
        if (!entry)
            continue;
        painter->setPen(voicePen(greyedPass, 1));
        for (const auto& layout : entry->layouts) {
            const NotationBeatLayout& record = *layout;
            for (const kv::Note* note : record.frontNotes) {
                const kv::Beat* beat = note->parentBeat();
                const QRectF r = noteHeadRect(note);
                // x includes the room taken by the dots and is meant for things that start on the
                // right of the head. Code working on the left side uses r.x() directly.
                const double x = position.x() + r.x() + record.dots * ls;
                const double y = position.y() + r.y();
                const int flags = note->slideFlags();

                // A slide arriving from the previous system.
                const kv::Note* begin = note->slideBegin();
                if (beat->index() == 0 && index == m_system->firstBar() && begin &&
                    !begin->isHidden()) {
                    const double x1 = position.x() + r.x() - 1 - record.accidentalsWidth;
                    const double y1 = y + r.height() / 2;
                    // The far end of the stub is half a line spacing higher when the slide comes
                    // down to this note or stays on its pitch, and half a line spacing lower when
                    // it comes up from below.
                    const double v = lowerOrEqual(note, begin) ? -ls / 2 : ls / 2;
                    painter->drawLine(QPointF(x1, y1), QPointF(x1 - ls, y1 + v));
                }

                const bool slided = note->isSlided() || note->glide() != 0;
                if (slided && ((flags & (kv::Note::ShiftSlide | kv::Note::LegatoSlide)) ||
                               note->glide() != 0)) {
                    const double xs = x + r.width();
                    const double ys = y + int(r.height() / 2);
                    // Shift and legato slides know their own end note; a mere glide takes the next
                    // note instead. If either gives nothing, glissandoTarget picks one by position
                    // in the chord.
                    const kv::Note* last = (flags & (kv::Note::ShiftSlide | kv::Note::LegatoSlide))
                                               ? note->slideEnd()
                                               : note->nextNote();
                    if (!last)
                        last = glissandoTarget(note);
                    // A note the score does not print ends no line.
                    if (last && last->isHidden())
                        continue;
                    // Without any target the line stays level and is aimed two line spacings past
                    // the head.
                    double endX = xs + 2 * ls;
                    double endY = ys;
                    double c = 0.0;
                    // The target lies on a later system, so its head has no position here. The
                    // line runs to the bar's right edge and only hints at the direction: one line
                    // spacing down for a lower or equal pitch, up for a higher one.
                    if (last && last->bar() && last->bar()->index() > lastBar) {
                        endX = m_system->barX(index) + m_system->barWidth(index);
                        endY = lowerOrEqual(last, note) ? ys + ls : ys - ls;
                    } else if (last) {
                        const QRectF lr = noteHeadRect(last);
                        endX = position.x() + lr.x();
                        endY = position.y() + lr.y() + int(r.height() / 2);
                        // Moves the end of the line back by what the target beat has in front of
                        // its anchor, so the line stops before the accidentals instead of crossing
                        // them.
                        c = -leftExtent(last->parentBeat());
                    }
                    const QLineF line = slideLine(xs, ys, endX, endY, c, ls);
                    painter->drawLine(line);
                    const int textGlyph = note->glide() == 1   ? Glyph::glissando
                                          : note->glide() == 2 ? Glyph::portamento
                                                               : -1;
                    // The text stands along the line where the line leaves room for it clear
                    // of the heads; a shorter line says it alone.
                    if (textGlyph >= 0 && line.length() >= glyphInkRect(textGlyph).width() + ls) {
                        const int glyph = textGlyph;
                        const QRectF ink = glyphInkRect(glyph);
                        RenderContext* impl = context();
                        const bool vector = impl && impl->isVectorMode();
                        painter->save();
                        // With the origin at the middle of the line and the x axis turned along
                        // it, the text can be placed as if the line were level: half its width to
                        // the left, and its height above.
                        painter->translate(line.center());
                        painter->rotate(std::atan2(line.dy(), line.dx()) * 180.0 /
                                        std::numbers::pi);
                        if (impl)
                            impl->setVectorMode(true, false);
                        drawGlyph(painter, -ink.width() / 2, -ink.height(), glyph, greyedPass);
                        // The vector mode belongs to the render context, which the painter's
                        // restore does not cover, so the earlier value is put back by hand.
                        if (impl)
                            impl->setVectorMode(vector, false);
                        painter->restore();
                    }
                }

                if (slided && (flags & (kv::Note::SlideInFromBelow | kv::Note::SlideInFromAbove))) {
                    int edge = 0;
                    const bool hasEdge = previousEdge(beat, &edge);
                    // Starts left of everything the beat has before its anchor, plus half a line
                    // spacing, so the line does not run into accidentals.
                    const double xn = position.x() + r.x() - leftExtent(beat) - ls / 2;
                    painter->drawLine(slideInLine(xn, y + r.height(), hasEdge ? &edge : nullptr,
                                                  flags & kv::Note::SlideInFromBelow, ls));
                }
                if (slided && (flags & (kv::Note::SlideOutDown | kv::Note::SlideOutUp))) {
                    int edge = 0;
                    const bool hasEdge = nextEdge(beat, &edge);
                    painter->drawLine(slideOutLine(x + r.width() + ls / 2, y,
                                                   hasEdge ? &edge : nullptr,
                                                   flags & kv::Note::SlideOutUp, ls));
                }
            }
        }
    }
}

// ---- Open legato arcs and ties ----

void KVStandardNotationRenderer::addOpenLegatoArcs(const kv::Bar* bar, bool greyedPass)
{
    // All voices, greyed ones included, are handled in the pass that is not greyed, and each arc
    // carries its own grey flag. Working in both passes would add each arc twice.
    if (greyedPass || !m_system || !bar || !context())
        return;
    const int s = context()->spaceSize();
    const QPoint position = m_system->position();
    // x of the beat after, when it lies inside the system.
    auto nextX = [this](const kv::Beat* beat, double* x) {
        const kv::Beat* n = beat->nextBeat(kv::Beat::CrossBars);
        if (!n || !n->bar() || n->bar()->index() > m_system->lastBar() ||
            !m_system->hasDrawingOffset(n->bar()->index(), n->drawingOffset()))
            return false;
        *x = m_system->offsetX(n->bar()->index(), n->drawingOffset()) + layoutOfBeat(n).alignShift;
        return true;
    };
    auto append = [this](QPointF start, QPointF end, double rise, bool greyed) {
        const double m = end.x() - start.x();
        ArcRecord arc;
        arc.start = start;
        arc.end = end;
        // The control points sit a tenth of the width in from the ends and are raised by the full
        // rise, which gives a flat-topped arc. From x = 100 to 130 they lie at 103 and 127.
        arc.control1 = QPointF(start.x() + m / 10, start.y() - rise);
        arc.control2 = QPointF(end.x() - m / 10, end.y() - rise);
        arc.thickness = 3;
        arc.auxiliary = 5;
        arc.grayed = greyed;
        arc.highlighted = true;
        m_arcs.push_back(arc);
    };
    for (int voice = 0; voice < 4; ++voice) {
        const kv::Voice* v = bar->voice(voice);
        if (!v)
            continue;
        const bool greyed = isVoiceGreyed(voice);
        for (const kv::Beat* beat : v->beats()) {
            // On a pitched staff the arc belongs to the beat as a whole and starts one space above
            // its bounds. On a stringed one, below, each waiting note gets its own arc from the
            // top right of its head.
            if (staffKind() == PitchedStaff && beat->hasIncompleteLegato()) {
                const QRectF bounds = beatBounds(bar, voice, beat->drawingOffset());
                const double xl = bounds.right();
                const double t = bounds.top() - s;
                double end = xl + 3 * s;
                nextX(beat, &end);
                append(QPointF(xl, t), QPointF(end, t), s, greyed);
            }
            if (staffKind() != StringedNotationStaff)
                continue;
            for (const kv::Note* note : beat->notes()) {
                if (!note->hasIncompleteHopo())
                    continue;
                const QRectF r = noteHeadRect(note);
                const double b = position.x() + r.x() + r.width();
                const double y = position.y() + r.y();
                double a = b + 3 * s;
                nextX(beat, &a);
                append(QPointF(b, y), QPointF(a, y), s, greyed);
            }
        }
    }
}

// Queues the ties of one bar for the voices of one pass: the stub of a tie coming in from the
// previous system, and the arc that leaves each tied note. A tie across a system break is thus
// made in two halves, by separate calls.
void KVStandardNotationRenderer::addTies(const kv::Bar* bar, int y0, bool greyedPass)
{
    if (!m_system || !bar)
        return;
    const int ls = lineSpacing();
    const int index = bar->index();
    const int firstBar = m_system->firstBar();
    const double systemX = m_system->position().x();
    const int lineZero = lineZeroOffset();
    // A tied-through note hidden by "Staff/hideMultipleTiedNotes" draws no tie of its own.
    auto hidden = [this](const kv::Note* n) {
        if (!m_hideMultipleTiedNotes || !n->isTieOrigin() || !n->isTieDestination())
            return false;
        const kv::Beat* beat = n->parentBeat();
        if (!beat->nextBeat())
            return false;
        for (const kv::Note* other : beat->notes()) {
            if (!other->isTieDestination())
                return true;
        }
        return false;
    };
    for (int voice = 0; voice < 4; ++voice) {
        if (isVoiceGreyed(voice) != greyedPass)
            continue;
        const NotationVoiceEntry* entry = voiceEntry(bar, voice);
        if (!entry)
            continue;
        for (const auto& layout : entry->layouts) {
            const NotationBeatLayout& record = *layout;
            // A direction of 0 counts as stem up.
            const bool stemUp = record.stemDirection <= 0;
            for (const LineMap<kv::Note*>* notes : {&record.frontNotes, &record.backNotes}) {
                const LineMap<QRectF>& heads =
                    notes == &record.frontNotes ? record.frontHeadRects : record.backHeadRects;
                for (auto it = notes->cbegin(); it != notes->cend(); ++it) {
                    const kv::Note* note = it.value();
                    const QRectF r = heads.value(it.key());
                    // Line keys count half line spacings, so lines and the spaces between them
                    // each have a key. With ls = 8, key 3 lies 12 below line zero.
                    const double y = y0 + lineZero + it.key() * ls / 2;
                    // A tie from a note the score does not print arrives as nothing.
                    const kv::Note* origin = note->isTieDestination() ? note->tieOrigin() : nullptr;
                    if (note->parentBeat()->index() == 0 && index == firstBar &&
                        note->isTieDestination() && !(origin && origin->isHidden()))
                        addSlideArc(m_system->barX(firstBar) +
                                        m_system->barLayout(firstBar).signatureSpacing,
                                    y, systemX + r.x(), y, stemUp, greyedPass);
                    if (!note->isTieOrigin())
                        continue;
                    const kv::Note* destination = note->tieDestination();
                    // Passes over hidden notes in the middle of a chain, so one arc reaches to the
                    // next visible note. With notes 1, 2 and 3 tied together and 2 hidden, the arc
                    // goes from 1 to 3.
                    while (destination && hidden(destination))
                        destination = destination->tieDestination();
                    // A note the score does not print ends no tie.
                    if (!destination || destination->isHidden())
                        continue;
                    const double x1 = systemX + beatBox(note->parentBeat()).right();
                    // A destination beyond the last bar has no box in this system, so the arc is
                    // cut at the right edge of the note's own bar. Otherwise it spans from the
                    // right side of one beat's box to the left side of the other's.
                    const double x2 =
                        destination->bar() && destination->bar()->index() > m_system->lastBar()
                            ? m_system->barX(index) + m_system->barWidth(index)
                            : systemX + beatBox(destination->parentBeat()).x();
                    // The arc normally goes on the side away from the stem, below for a stem up. A
                    // nonzero sharedOffsetCount turns that round.
                    const bool below = record.sharedOffsetCount == 0 ? stemUp : !stemUp;
                    addSlideArc(x1, y, x2, y, below, greyedPass);
                }
            }
        }
    }
}
