/*
 * Draws a slash beat as one head or rest with its dots, and measures the room a tablature beat
 * takes up vertically and horizontally. Each of the three renderer methods looks its beat up by
 * drawing offset; drawing reads voice 0, while the extents take the voice as a parameter. The
 * extents come back through pointers, and the ones that are widened rather than set must hold
 * starting values before the first call. Drawing and measuring share slashHeadGlyph, and the
 * vertical extent follows ties through bendSource.
 */
#include "renderer/staves/kvstringedtablaturerenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/harmonic.h"
#include "kv/note.h"
#include "kv/voice.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <algorithm>

// Slash heads of slash staves and slashed beats, and the beat extents of the tablature.

namespace {

// The empty check matters because all_of is true on an empty range; without it a beat with no
// notes would count as dead.
bool allDead(const kv::Beat& beat)
{
    const std::vector<kv::Note*> notes = beat.notes();
    return !notes.empty() &&
           std::all_of(notes.begin(), notes.end(), [](const kv::Note* n) { return n->isDead(); });
}

int slashHeadGlyph(int noteValue)
{
    return noteValue < 4 ? Glyph::slashWholeHead : Glyph::slashHead;
}

// The note a bend of note comes from: the note itself when bent, else the bent note its tie
// chain leads back to; null when none.
const kv::Note* bendSource(const kv::Note* note)
{
    if (note->isBended())
        return note;
    if (!note->isTieDestination())
        return nullptr;
    // Walks back one tie at a time. For a bent A tied to B tied to C, a call on C visits B, then
    // returns A. The walk stops at the first note that is not a tie destination or at a null
    // origin.
    for (const kv::Note* n = note->tieOrigin(); n;
         n = n->isTieDestination() ? n->tieOrigin() : nullptr) {
        if (n->isBended())
            return n;
    }
    return nullptr;
}

} // namespace

// Dead notes win over the note value, so a whole-note beat with only dead notes still gets the
// dead head.
int KVStringedTablatureRenderer::slashHeadFor(const kv::Beat& beat)
{
    return allDead(beat) ? Glyph::SlashDeadNote : slashHeadGlyph(beat.rhythm().getNoteValue());
}

void KVStringedTablatureRenderer::drawSlashBeat(KVPainter* painter, const kv::ScoreCursor*, int,
                                                const utils::rational& offset, const kv::Bar* bar,
                                                int x, int y, bool greyedPass)
{
    RenderContext* impl = context();
    if (!painter || !bar || !impl || greyedPass)
        return;
    const kv::Beat* beat = bar->findBeatAtDrawingOffset(offset, 0);
    if (!beat)
        return;
    const int active = impl->activeVoiceIndex();
    // The beat belongs to voice 0, so it is grayed when a different voice is active; an index of
    // -1 grays nothing, and neither does printing.
    const bool reduced = !impl->isPrinting() && active != -1 && active != 0;
    const float scale = beat->isGraced() ? impl->graceNoteScaleFactor() : 1.0f;
    const int s = lineSpacing();
    // Distance from y to the middle of the staff: six lines spaced 10 apart give 25.
    const double m = s * (lineCount(bar) - 1) / 2.0;
    const int value = beat->rhythm().getNoteValue();
    const QPen black(Qt::black);

    painter->save();
    painter->setPen(reduced ? grayedPen() : black);

    double dotX = 0.0;
    double dotY = 0.0;
    if (beat->isRest()) {
        const int glyph = restGlyph(value);
        const QRectF ink = impl->glyphInkRect(1.0f, unsigned(glyph));
        const double w = ink.width();
        const double h = ink.height();
        double left;
        // Whole and half rests are placed by their left anchor, so the ink edge is worked back
        // from that anchor; shorter rests are centred on x. Either way left is the ink's left
        // edge, from which the dots are placed.
        if (value == 2 || value == 3) {
            painter->drawGlyph(impl, glyph, LeftAnchor, x, y + m, reduced);
            left = x - impl->glyphLeftAnchor(1.0f, unsigned(glyph)).x();
        } else {
            left = x - w / 2.0;
            painter->drawGlyphAt(impl, 1.0f, glyph, left, y + m - h / 2.0, reduced);
        }
        if (style().noBarLineForSlashes) {
            painter->setPen(QColor(180, 180, 180));
            if (value == 2 || value == 3)
                painter->drawLine(QPointF(int(x - w / 2 - s / 2), y + int(m)),
                                  QPointF(int(x + w / 2 + s / 2), y + int(m)));
            painter->setPen(black);
        }
        dotX = int(left + w);
        dotY = int(y + m - s / 2);
    } else {
        const int glyph = slashHeadFor(*beat);
        const bool rightAnchor =
            (m_system && m_system->currentTrackShowsNotation() && !style().forceRhythm) ||
            rhythmPlacement(0) == 0 || rhythmPlacement(0) == 2 || isSlashStaff();
        painter->drawGlyphCentered(impl, glyph, rightAnchor ? RightAnchor : LeftAnchor, x, y + m,
                                   float(s), reduced);
        const QRectF head = impl->glyphInkRect(scale, unsigned(glyph));
        // One head stands for the whole beat, so tie arcs are drawn from the first note alone, and
        // not at all when the beat has no notes.
        if (const kv::Note* first = beat->note(0))
            drawTieArcs(first, x, int(x + head.width()), int(y + m + head.height() / 2), reduced);
        dotX = x + head.width();
        dotY = y + m;
    }

    const int dots = beat->isGraced() ? 0 : beat->rhythm().getAugmentationDot();
    if (dots > 0) {
        const QRectF ink = impl->glyphInkRect(scale, Glyph::augmentationDot);
        const double wd = ink.width();
        const double hd = ink.height();
        for (int i = 1; i <= dots; ++i) {
            // Computes the left edge of dot i. With spacing 10 and a dot 4 wide the step is 7, so
            // the dots start 5 and 12 past dotX. Beside a head they then move 15 left and 5 up.
            double dx = dotX + int((s / 2 + wd / 2) * i - wd / 2);
            double dy = dotY + int(-hd / 2);
            if (!beat->isRest()) {
                dx -= 3 * s / 2;
                dy -= s / 2;
            }
            painter->drawGlyphAt(impl, scale, Glyph::augmentationDot, dx, dy, reduced);
        }
    }
    painter->restore();
}

// On a slash staff all four values are overwritten. Otherwise top2 and bottom2 only grow, top
// becomes 0 and bottom copies the widened bottom2. A null bar leaves everything untouched.
void KVStringedTablatureRenderer::beatVerticalExtent(const utils::rational& offset,
                                                     const kv::Bar* bar, int voice, int* top,
                                                     int* bottom, int* top2, int* bottom2)
{
    if (!bar)
        return;
    const int s = lineSpacing();
    const kv::Beat* beat = bar->findBeatAtDrawingOffset(offset, voice);
    if (isSlashStaff()) {
        *top = *top2 = -s / 2;
        *bottom = *bottom2 = 5 * s;
        // A tuplet needs extra room above: with spacing 10 the top goes from -5 to -20.
        if (beat && !beat->isRest() && beat->rhythm().hasPrimaryTuplet()) {
            *top -= s * 3 / 2;
            *top2 -= s * 3 / 2;
        }
        return;
    }
    const int n = lineCount(bar);
    // Looks at every voice of the bar, not just the one asked for, so a rhythm lane takes the same
    // room at all its beats, even where this voice has none.
    auto laneUsed = [&](bool below) {
        for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
            const kv::Voice* lane = bar->voice(v);
            if ((below ? rhythmBelow(v) : rhythmAbove(v)) && lane && !lane->isEmpty())
                return true;
        }
        return false;
    };
    int b = n * s;
    if (laneUsed(true))
        b = int(b + 2.5 * s);
    int t = -s / 2;
    if (laneUsed(false))
        t = int(t - 2.5 * s);
    if (beat && !beat->isRest()) {
        for (const kv::Note* note : beat->notes()) {
            const kv::Note* source = bendSource(note);
            if (!source)
                continue;
            const kv::Note::Bend& bend = source->bend();
            // The highest of the three bend points decides, plus two spaces when it is not zero.
            // With spacing 10, a height of 20 gives a top of -40. This is not added to the lane's
            // room: the higher of the two wins.
            int h = std::max(
                {bendHeight(bend.origin), bendHeight(bend.middle), bendHeight(bend.destination)});
            if (h != 0)
                h += 2 * s;
            t = std::min(t, -h);
        }
    }
    *top2 = std::min(*top2, t);
    *bottom2 = std::max(*bottom2, b);
    *top = 0;
    *bottom = *bottom2;
}

// Left and right are offsets from the beat's x and widen across calls, as length keeps the longest
// beat seen. A missing bar, beat or context changes nothing.
void KVStringedTablatureRenderer::beatHorizontalExtent(const utils::rational& offset,
                                                       const kv::Bar* bar, int voice, int* left,
                                                       int* right, int* lead,
                                                       utils::rational* length)
{
    RenderContext* impl = context();
    const kv::Beat* beat = bar ? bar->findBeatAtDrawingOffset(offset, voice) : nullptr;
    if (!beat || !impl)
        return;
    const int s = lineSpacing();
    if (*length < beat->drawingLength())
        *length = beat->drawingLength();
    // Unlike the other results, lead is a sum, so each brushed beat measured into the same
    // variable adds to it. Spacing 12 adds 9.
    if (beat->isBrushed())
        *lead += int((0.3 + 0.5) * s);

    double l = 0.0;
    double r = 0.0;
    const int dots = beat->rhythm().getAugmentationDot();
    const int value = beat->rhythm().getNoteValue();
    if (beat->isRest()) {
        const double w = glyphInkRect(restGlyph(value)).width();
        l = -w / 2;
        r = w / 2 + (s / 2 + glyphInkRect(Glyph::augmentationDot).width()) * dots;
    } else if (beat->isSlashed() || isSlashStaff()) {
        const double w = impl->glyphInkRect(1.0f, unsigned(slashHeadGlyph(value))).width();
        l = -w / 2;
        r = w / 2 +
            (impl->spaceSize() / 2 + impl->glyphInkRect(1.0f, Glyph::augmentationDot).width()) *
                dots;
    } else {
        // The widest note on each side decides, with fret texts centred on the beat.
        for (const kv::Note* note : beat->notes()) {
            const double w = textRect(Fret, fretText(note)).width();
            double nl = -w / 2;
            double nr = w / 2;
            if (note->isLeftHandTapped())
                nl -= 1.5 * s;
            if (note->isTrilled() && style().drawSecondTrillNote)
                nr += 2 * s;
            if (note->isHarmonic() && note->harmonic().type != 0 &&
                !style().minimalHarmonicInformation) {
                const kv::Note* next = note->tieDestination();
                if (!(next && isHiddenTieDestination(next))) {
                    // The label shows the harmonic's fret counted from the fretted note: a
                    // converted value of 7 on fret 2 gives "<9>", as the 'g' format drops trailing
                    // zeros.
                    const QString label = QStringLiteral("<%1>").arg(
                        kv::Harmonic::fretToFloat(note->harmonic().fret) + note->fret(), 0, 'g');
                    nr += s + textRect(SmallFret, label).width();
                }
            }
            // The low four slide bits need room on the right, the next two on the left. Flags 0x12
            // widen both sides, and several bits of one group still add just one half space.
            if (note->slideFlags() & 0x0f)
                nr += s / 2;
            if (note->slideFlags() & 0x30)
                nl -= s / 2;
            l = std::min(l, nl);
            r = std::max(r, nr);
        }
    }
    *left = std::min(*left, int(l));
    *right = std::max(*right, int(r));
}
