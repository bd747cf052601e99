// Beat drawing of KVStandardNotationRenderer: everything of one drawing offset that is not a
// stem, beam or bracket (ledger lines, rests, accidentals, fingerings, heads, dots, tapping,
// string numbers, articulations, arpeggio), read from the placed records.

#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/voice.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QPointF>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// The staff position of the space above a note on a line; a note in a space keeps its own.
// A clef changed inside a bar is drawn smaller, in the room its offset keeps before the beats
// there (left of their accidentals).
constexpr float MidBarClefSize = 0.75f;

// Works in half spaces, where even positions are staff lines and odd ones spaces: 4 and 3 both
// give 3, and 0 gives -1. The floor matters above the staff, where integer division would round
// toward zero: -2 must give -3, not -1.
int dotLine(int line)
{
    return int(std::floor((line + 1) / 2.0)) * 2 - 1;
}

// The first drawing offset of any voice of the bar at or after `from`, or none when no beat
// follows. Each voice's offsets ascend.
std::optional<utils::rational> firstOffsetFrom(const kv::Bar& bar, const utils::rational& from)
{
    // Searches the voices separately and keeps the smallest hit, so the result may come from any
    // voice. Voices the bar lacks are skipped.
    std::optional<utils::rational> first;
    for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
        const kv::Voice* voice = bar.voice(v);
        if (!voice)
            continue;
        int low = 0;
        int high = voice->beatCount();
        // Lower bound search: it ends with low at the first beat not before `from`, or at
        // beatCount() when the whole voice lies earlier. It holds only while the voice's offsets
        // ascend.
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (voice->drawingOffsetOf(middle) < from)
                low = middle + 1;
            else
                high = middle;
        }
        if (low < voice->beatCount()) {
            const utils::rational offset = voice->drawingOffsetOf(low);
            if (!first || offset < *first)
                first = offset;
        }
    }
    return first;
}

} // namespace

// Draws the placed records of one bar and returns false, with nothing drawn, when the painter, the
// system or the bar's entry is missing or the bar is a simile bar.
bool KVStandardNotationRenderer::drawBarBeats(KVPainter* painter, const kv::Bar* bar, int barIndex,
                                              int y0)
{
    SystemContext* system = m_system;
    NotationBarEntry* entry = barEntry(bar);
    if (!painter || !system || !entry || bar->isSimileBar())
        return false;
    const kv::ScoreCursor* cursor = system->scoreView() ? system->scoreView()->cursor() : nullptr;
    // The greyed pass runs over the whole bar before the other one starts, so greyed ink of a
    // later offset cannot cover active ink of an earlier one.
    for (bool greyedPass : {true, false}) {
        drawBarMarks(painter, bar, system->barX(barIndex), y0, greyedPass);
        for (const auto& [offset, beats] : entry->beatsByOffset) {
            // An offset the system does not hold has no x to draw at, so its beats are passed
            // over.
            if (!system->hasDrawingOffset(barIndex, offset))
                continue;
            drawBeat(painter, cursor, 0, offset, bar, system->offsetX(barIndex, offset), y0,
                     greyedPass);
        }
    }
    return true;
}

// Returns the width a clef change needs before the beats at this offset, or 0 when no clef shows
// here. drawMidBarClef uses the same result as its test, so a clef is drawn only where this method
// asks for room.
int KVStandardNotationRenderer::midBarClefRoom(const kv::Bar* bar, const utils::rational& offset)
{
    if (!bar || bar->clefChanges().empty())
        return 0;
    // A change shows before the first beat it applies to: a native file may place it between
    // two beats. Of several changes before one beat, the clef in force there shows.
    const int clef = bar->clefAt(offset);
    if (clef == kv::Bar::NoClef)
        return 0;
    // Looks for a change whose first following beat, in any voice, is this offset. With beats at
    // 1/4 and 1/2, a change at 3/8 shows at 1/2. The early break relies on the changes being
    // sorted by offset.
    for (const kv::Bar::ClefChange& c : bar->clefChanges()) {
        if (c.offset > offset)
            break;
        if (firstOffsetFrom(*bar, c.offset) == offset) {
            const QRectF ink = glyphInkRect(glyphOfClef(clef));
            // The ink is measured at full size and then shrunk, with one space added. Ink 16 wide
            // at a line spacing of 8 gives 12 + 8 = 20.
            return int(ink.width() * MidBarClefSize) + lineSpacing();
        }
    }
    return 0;
}

void KVStandardNotationRenderer::drawMidBarClef(KVPainter* painter, const kv::Bar* bar,
                                                const utils::rational& offset, int x0, int y0)
{
    RenderContext* impl = context();
    if (!impl || midBarClefRoom(bar, offset) == 0)
        return;
    const int clef = bar->clefAt(offset);
    // The leftmost point the beats at the offset reserve, the clef's room included.
    int reach = 0;
    // Takes the smallest left edge over the voices. The accidentals' width is positive and is
    // subtracted from left. As reach starts at 0, the clef's reference point never moves right of
    // x0.
    for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
        int left = 0;
        int right = 0;
        int accidentals = 0;
        utils::rational length;
        beatHorizontalExtent(offset, bar, v, &left, &right, &accidentals, &length);
        reach = std::min(reach, left - accidentals);
    }
    const int ls = lineSpacing();
    const int glyph = glyphOfClef(clef);
    const float size = m_scale * MidBarClefSize;
    const QPointF anchor = impl->glyphLeftAnchor(size, unsigned(glyph));
    const QRectF ink = impl->glyphInkRect(size, unsigned(glyph));
    // Subtracting ink.x() puts the visible edge of the clef, not its origin, half a space right of
    // the reserved edge. The other half of the added space is left between the clef and what
    // follows it.
    const double x = x0 + reach + ls / 2 - ink.x();
    // lineOfClef counts in half spaces, hence the division by 2.0. The anchor's y is taken off so
    // that the clef's reference point falls on that position.
    const double y = y0 + lineZeroOffset() + lineOfClef(clef) * ls / 2.0 - anchor.y();
    painter->setPen(voicePen(false, 1));
    painter->drawGlyphAt(impl, size, glyph, x, y, false);
}

// Runs twice for an offset, once per pass. The greyed pass draws the ledger lines and the greyed
// voices; the other draws the clef, the remaining voices and the arpeggio. The order inside a pass
// decides what lies on top.
void KVStandardNotationRenderer::drawBeat(KVPainter* painter, const kv::ScoreCursor*, int,
                                          const utils::rational& offset, const kv::Bar* bar, int x0,
                                          int y0, bool greyedPass)
{
    RenderContext* impl = context();
    NotationBarEntry* entry = barEntry(bar);
    if (!painter || !impl || !entry)
        return;
    const int ls = lineSpacing();
    const int offset0 = lineZeroOffset();
    // The records keep stemX and the head rectangles relative to the system, while x0 and y0
    // already include its position. The system's position must therefore be added before the two
    // are combined.
    const double systemX = m_system ? double(m_system->position().x()) : 0.0;
    const double systemY = m_system ? double(m_system->position().y()) : 0.0;
    auto lineY = [&](int line) { return y0 + offset0 + line * ls / 2.0; };

    // The records at this offset, voice by voice.
    std::vector<NotationBeatLayout*> here;
    // The search may land on a later record, so the offset is compared again; a voice with no beat
    // here adds nothing. The pointers are borrowed: the entry's layouts keep ownership.
    for (const auto& voice : entry->voices) {
        const auto it = recordAtOrAfter(voice->layouts, offset);
        if (it != voice->layouts.end() && (*it)->offset == offset)
            here.push_back(it->get());
    }

    // Ledger lines belong to all voices at once, so they are drawn a single time, in the first
    // pass, and the heads of both passes then lie over them.
    if (greyedPass)
        drawLedgerLines(painter, here, x0, y0 + offset0);
    else
        drawMidBarClef(painter, bar, offset, x0, y0);

    // The leftmost x of the offset and the arpeggio's vertical extent.
    double leftmost = x0;
    double extentTop = 0.0;
    double extentBottom = 0.0;
    bool seen = false;
    bool arpeggio = false;
    bool arpeggioUp = false;
    // This loop reads greyed and active voices alike, because one arpeggio sign stands left of
    // them all. Rests have no heads to clear and are left out.
    for (const NotationBeatLayout* r : here) {
        if (r->isRest())
            continue;
        const double w = glyphInkRect(layoutGlyph(*r)).width();
        // A chord with its stem up, or with displaced heads, reaches one head width further left.
        const double shift = r->has(DisplacedHeadsFlag) || !r->has(StemDownFlag) ? -w : 0.0;
        // m is the leftmost accidental or fingering measured from the accidentals' origin. It
        // starts at 0, so marks with a positive x do not pull the edge to the right.
        double m = 0.0;
        for (const QVector<QPointF>* positions :
             {&r->sharpPositions, &r->doubleSharpPositions, &r->flatPositions,
              &r->doubleFlatPositions, &r->naturalPositions}) {
            for (const QPointF& p : *positions)
                m = std::min(m, p.x());
        }
        // Fingerings count only under the setting with which they are drawn left of the heads
        // further down; the two tests have to agree.
        if (m_style.leftFingeringPositionSN == 1) {
            for (const QPointF& p : r->leftFingeringPositions)
                m = std::min(m, p.x());
        }
        if (m_style.rightFingeringPositionSN == 1) {
            for (const QPointF& p : r->rightFingeringPositions)
                m = std::min(m, p.x());
        }
        // Adds up the chord's shift, the gap after the accidentals, the accidentals themselves and
        // half a space of air, then keeps the smallest result of the voices.
        leftmost =
            std::min(leftmost, x0 + double(r->alignShift) + shift -
                                   int(m_style.accidentalSpaceAfter * float(ls)) + m - ls / 2);
        const bool firstRecord = !seen;
        seen = true;
        if (r->has(ArpeggioFlag))
            arpeggio = true;
        // Once an arpeggio flag has been met, the extents grow instead of being replaced, so the
        // sign spans voices. Records reaching from 10 to 20 and from 30 to 50 give 10 to 50 when
        // the second has the flag.
        if (arpeggio && !firstRecord) {
            extentTop = std::min(extentTop, double(r->topLineY));
            extentBottom = std::max(extentBottom, double(r->bottomLineY));
        } else {
            extentTop = r->topLineY;
            extentBottom = r->bottomLineY;
        }
        // With several flagged records, the last one decides the direction.
        if (r->has(ArpeggioFlag))
            arpeggioUp = r->has(ArpeggioUpFlag);
    }

    for (NotationBeatLayout* r : here) {
        // A rest merged into another voice's equal rest is dropped here; drawRest of the twin
        // checks the same flag and draws for both.
        if (r->has(MergedRestFlag))
            continue;
        const bool greyed = isVoiceGreyed(r->voice);
        if (greyed != greyedPass)
            continue;
        painter->setPen(voicePen(greyed, 1));
        const int defaultGlyph = layoutGlyph(*r);
        if (r->isRest()) {
            drawRest(painter, *entry, *r, defaultGlyph, x0, y0, greyed);
            continue;
        }

        // Accidentals and fingerings, left of the heads.
        const bool displaced = r->has(DisplacedHeadsFlag);
        // Positions of accidentals and fingerings are stored relative to this origin, so moving it
        // shifts the whole group together.
        const int a = accidentalOrigin(*r, r->alignShift);
        auto fingerings = [&](const QHash<int, QPointF>& positions, const QHash<int, int>& values,
                              bool leftHand) {
            // Both hashes share their keys: one gives the place, the other the finger. A key
            // without a value reads as finger 0.
            for (auto it = positions.begin(); it != positions.end(); ++it) {
                const int finger = values.value(it.key());
                const int glyph =
                    leftHand ? leftFingeringGlyph(finger) : rightFingeringGlyph(finger);
                drawGlyph(painter, double(x0 + a) + it.value().x(),
                          y0 + it.value().y() - glyphLeftAnchor(glyph).y(), glyph, greyed);
            }
        };
        if (m_style.leftFingeringPositionSN == 1)
            fingerings(r->leftFingeringPositions, r->leftFingerings, true);
        if (m_style.rightFingeringPositionSN == 1)
            fingerings(r->rightFingeringPositions, r->rightFingerings, false);
        const bool grace = r->graceType != 0;
        // The stored positions serve both sizes; a grace note only swaps in the smaller glyphs.
        const std::pair<const QVector<QPointF>*, int> accidentals[] = {
            {&r->sharpPositions, grace ? Glyph::sharpGrace : Glyph::sharp},
            {&r->doubleSharpPositions, grace ? Glyph::doubleSharpGrace : Glyph::doubleSharp},
            {&r->flatPositions, grace ? Glyph::flatGrace : Glyph::flat},
            {&r->doubleFlatPositions, grace ? Glyph::doubleFlatGrace : Glyph::doubleFlat},
            {&r->naturalPositions, grace ? Glyph::naturalGrace : Glyph::natural},
        };
        for (const auto& [positions, glyph] : accidentals) {
            for (const QPointF& p : *positions)
                drawGlyph(painter, double(x0 + a) + p.x(), y0 + p.y(), glyph, greyed);
        }

        // Heads, ghost parentheses and dots, top line first. The dots follow the heads of the
        // other voices' chords standing right of this one too.
        double dotShift = double(r->voiceShift);
        // Takes the largest shift at the offset so that the voices' dots line up. With shifts of 0
        // and 6, both voices put their dots at 6.
        for (const NotationBeatLayout* other : here) {
            if (other != r && !other->isRest())
                dotShift = std::max(dotShift, double(other->voiceShift));
        }
        const double stemScene = systemX + double(r->stemX);
        for (int line : r->lines) {
            // The whole line is skipped, with its parentheses and dots, since the other voice's
            // record handles that line itself.
            if (headDrawnByOtherVoice(here, *r, line))
                continue;
            const double y = lineY(line);
            auto head = [&](const QRectF& rect, int glyph) {
                // The head hangs on the stem by the side that faces it: with the stem right of the
                // head's centre, the right anchor goes to the stem's x. The comparison uses two
                // system-relative values; only the drawing position is shifted.
                const GlyphAnchor anchor =
                    double(r->stemX) > rect.center().x() ? RightAnchor : LeftAnchor;
                painter->drawGlyphCentered(impl, glyph, anchor, stemScene, y, float(ls), greyed);
            };
            // A note written without a head keeps its place, stem and flags.
            const auto headless = [](const kv::Note* note) {
                return note && note->headShape() == kv::Note::NoHead;
            };
            QRectF joined = r->frontHeadRects.value(line);
            if (!headless(r->frontNotes.value(line)))
                head(joined, r->frontGlyphs.value(line, defaultGlyph));
            // Note values 0 and 1 are the long and the breve. The bars enclose the front head
            // alone, so they are drawn before joined grows to take in a back head.
            if (r->noteValue <= 1)
                drawBreveBars(painter, joined.translated(systemX, systemY), r->noteValue == 0,
                              r->has(StemDownFlag), greyed);
            // One line can carry a second head at the back. Uniting the rectangles lets a single
            // pair of parentheses enclose both heads.
            if (r->backLines.count(line)) {
                const QRectF back = r->backHeadRects.value(line);
                if (!headless(r->backNotes.value(line)))
                    head(back, r->backGlyphs.value(line, defaultGlyph));
                joined = joined.united(back);
            }
            const kv::Note* front = r->frontNotes.value(line);
            const kv::Note* second = r->backNotes.value(line);
            // One ghost note of the two is enough for parentheses around the pair.
            if ((front && front->antiAccent() == kv::Note::GhostNote) ||
                (second && second->antiAccent() == kv::Note::GhostNote)) {
                joined.translate(systemX, systemY);
                const double centre = joined.center().y();
                const QRectF open = glyphBox(Glyph::OpenParenthesisGhost);
                const QRectF close = glyphBox(Glyph::CloseParenthesisGhost);
                drawGlyph(painter, int(joined.left() + open.x() - open.width()),
                          int(centre - open.height() / 2.0), Glyph::OpenParenthesisGhost, greyed);
                drawGlyph(painter, int(joined.right() - close.x()),
                          int(centre - close.height() / 2.0), Glyph::CloseParenthesisGhost, greyed);
            }
            const auto undotted = [](const kv::Note* note) {
                return note && note->areDotsHidden();
            };
            // The dots disappear only when no note on the line wants them: the front note hides
            // them, and the back note hides them too or does not exist. Without a front note they
            // are drawn.
            if (r->dots > 0 && !(undotted(front) && (!second || undotted(second)))) {
                const double dy = lineY(dotLine(line));
                double dx = x0 + glyphInkRect(Glyph::quarter).width() + dotShift;
                // A long or breve is wider than a quarter and has a bar at its right, so its dots
                // move out by the difference in width plus the bar's room.
                if (r->noteValue <= 1)
                    dx += glyphInkRect(Glyph::whole).width() -
                          glyphInkRect(Glyph::quarter).width() + breveBarRoom();
                if (displaced)
                    dx += glyphInkRect(Glyph::quarter).width() / 2.0;
                const double dotWidth = glyphInkRect(Glyph::augmentationDot).width();
                // Dots follow one another at one and a half dot widths: a dot 4 wide gives steps
                // of 0, 6 and 12.
                for (int i = 0; i < r->dots; ++i)
                    painter->drawGlyphCentered(impl, Glyph::augmentationDot, LeftAnchor,
                                               dx + 1.5 * i * dotWidth, dy, float(ls), greyed);
            }
        }

        // Tapping: a plus sign on top of the beat.
        int top = r->top;
        // Both strokes are one space long and cross at x0, half a space below the top of the
        // record.
        if (r->has(TappedFlag)) {
            painter->drawLine(QPointF(x0, y0 + top + ls), QPointF(x0, y0 + top));
            painter->drawLine(QPointF(x0 + ls / 2, y0 + top + ls / 2),
                              QPointF(x0 - ls / 2, y0 + top + ls / 2));
            top += ls;
        }

        painter->setRenderHint(QPainter::Antialiasing, true);
        double numberOffset = 0.0;
        std::vector<int> strings(r->stringNumbers.begin(), r->stringNumbers.end());
        // The numbers are copied first, so turning their order round for an upward stem leaves the
        // record as it was placed.
        if (!r->has(StemDownFlag))
            std::reverse(strings.begin(), strings.end());
        for (int number : strings)
            drawStringNumber(painter, stemScene + ls / 2, y0, *r, numberOffset, number);

        // Whether there is one voice is asked of the whole bar, not of this offset: a beat
        // standing alone in a bar with two voices still follows the rules for several.
        drawArticulations(painter, *r, entry->voices.size() == 1,
                          x0 + int(std::lround(r->voiceShift)), y0, top, greyed);
    }

    // Drawn after the voices and only in the last pass, so the sign shared by the voices appears
    // once.
    if (!greyedPass && arpeggio)
        drawArpeggio(painter, leftmost, y0 + extentTop, y0 + extentBottom, arpeggioUp);
}

// Here y0 is the y of the top staff line, as the caller has already added lineZeroOffset().
void KVStandardNotationRenderer::drawLedgerLines(KVPainter* painter,
                                                 const std::vector<NotationBeatLayout*>& here,
                                                 int x0, int y0)
{
    // The starting values need no ledger line, so an offset holding only rests draws none.
    int lowest = 0;
    int highest = 9;
    double leftExtent = 0.0;
    double rightExtent = 0.0;
    for (const NotationBeatLayout* r : here) {
        if (r->isRest() || r->lines.empty())
            continue;
        // The lines are kept in ascending order, which makes the first the topmost head and the
        // last the lowest.
        lowest = std::min(lowest, *r->lines.begin());
        highest = std::max(highest, *r->lines.rbegin());
        // All ledger lines share one width that covers the chords of every voice here. The voice
        // shift counts only on the right, where it moves heads outward.
        leftExtent = std::min(leftExtent, double(r->alignShift) + r->left);
        rightExtent = std::max(rightExtent, double(r->alignShift + r->voiceShift) + r->right);
    }
    const int ls = lineSpacing();
    painter->setPen(staffLinePen());
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int e = int(m_style.ledgerLineSize * float(ls));
    const double from = x0 + (leftExtent - e);
    const double to = x0 + (rightExtent + e);
    // The minus applies before the division, which drops a trailing half: a head at -3 gives 3 / 2
    // = 1 line, at position -2, and one at -1 gives none.
    for (int k = 1; k <= -lowest / 2; ++k) {
        const double y = y0 - k * ls + 0.5;
        painter->drawLine(QPointF(from, y), QPointF(to, y));
    }
    if (highest >= 10) {
        // Counts from the bottom line at 8: a head at 10 or 11 needs one line, and one at 13 needs
        // (13 - 8) / 2 = 2, at positions 10 and 12.
        for (int k = 1; k <= (highest - 8) / 2; ++k) {
            const double y = y0 + (4 + k) * ls + 0.5;
            painter->drawLine(QPointF(from, y), QPointF(to, y));
        }
    }
}

// Two voices on the same line can share one head. The record with the upward stem always gives way
// and the one with the downward stem never does, so the two cannot both leave the head out.
bool KVStandardNotationRenderer::headDrawnByOtherVoice(const std::vector<NotationBeatLayout*>& here,
                                                       const NotationBeatLayout& record, int line)
{
    if (record.has(StemDownFlag) || record.graceType != 0)
        return false;
    // Sharing requires another voice, a full-size note on the same line, chords that do not clash
    // and heads whose left edges differ by at most one pixel.
    return std::any_of(here.begin(), here.end(), [&](const NotationBeatLayout* other) {
        return other != &record && !other->isRest() && other->has(StemDownFlag) &&
               other->voice != record.voice && other->graceType == 0 &&
               other->lines.count(line) != 0 && !headsClash(record, *other) &&
               std::abs(other->frontHeadRects.value(line).left() -
                        record.frontHeadRects.value(line).left()) <= 1.0;
    });
}

void KVStandardNotationRenderer::drawRest(KVPainter* painter, const NotationBarEntry& entry,
                                          const NotationBeatLayout& r, int glyph, int x0, int y0,
                                          bool greyed)
{
    RenderContext* impl = context();
    const int ls = lineSpacing();
    // A rest keeps its rectangle among the front heads, relative to the system. Without one, the
    // system's own position is used.
    QPointF position = m_system ? QPointF(m_system->position()) : QPointF();
    if (!r.frontHeadRects.isEmpty())
        position += r.frontHeadRects.begin().value().topLeft();

    const bool allActive = impl && impl->activeVoiceIndex() == -1;
    // An active voice index of -1 means that all voices are active. When a single voice is active,
    // its own rests stay visible even if another voice would make them redundant.
    if (m_style.hideUselessRests && (greyed || allActive)) {
        const auto it = entry.beatsByOffset.find(r.offset);
        if (it != entry.beatsByOffset.end()) {
            bool hide = false;
            const NotationBeatLayout* lastTwin = nullptr;
            // A note of another voice at this offset hides the rest at once. Otherwise a rest of
            // equal length is remembered as a twin, the highest voice index winning.
            for (int v = 0; v < 4; ++v) {
                const kv::Beat* beat = it->second[size_t(v)];
                if (!beat || v == r.voice)
                    continue;
                if (!beat->isRest()) {
                    hide = true;
                    break;
                }
                const NotationBeatLayout& other = layoutAt(entry.bar, v, r.offset);
                if (beat->drawingLength() == r.length)
                    lastTwin = &other;
            }
            // An unmerged twin draws in this rest's place. If voices 0 and 1 have equal rests and
            // voice 1 is flagged as merged, drawBeat skips voice 1, and voice 0 finds its twin
            // merged and draws.
            if (hide || (lastTwin && !lastTwin->has(MergedRestFlag)))
                return;
        }
    }

    const QRectF place(position, glyphInkRect(glyph).size());
    // The long and the breve are drawn as blocks and values from 9 up are built from hooks; those
    // between have a glyph of their own.
    if (r.noteValue <= 1)
        drawBlockRest(painter, place, r.noteValue, greyed);
    else if (r.noteValue >= 9)
        drawHookedRest(painter, place, r.noteValue, greyed);
    else
        drawGlyph(painter, position.x(), position.y(), glyph, greyed);
    if (r.dots <= 0)
        return;
    // The range test relies on the rests from whole to sixteenth being consecutive in Glyph.
    const double h = glyph >= Glyph::wholeRest && glyph <= Glyph::sixteenthRest ? 3.0 * ls : ls / 2;
    // A rest built from hooks is not as wide as its glyph, so its dots start from the right edge
    // of what was really drawn.
    const double inkWidth = r.noteValue >= 9 && r.noteValue <= 12
                                ? hookedRestInk(place, r.noteValue).right() - place.left()
                                : glyphInkRect(glyph).width();
    const double base = x0 + inkWidth - glyphLeftAnchor(glyph).x() + ls / 2;
    const double dotWidth = glyphInkRect(Glyph::augmentationDot).width();
    const double dotHeight = glyphInkRect(Glyph::augmentationDot).height();
    // Dots stand half a space apart, centred by taking off half their size: at a line spacing of 8
    // the steps are 0, 4 and 8.
    for (int k = 0; k < r.dots; ++k)
        drawGlyph(painter, int(base + k * ls / 2 - dotWidth / 2.0),
                  int(y0 + r.restOffsetY + h - dotHeight / 2.0), Glyph::augmentationDot, greyed);
}

void KVStandardNotationRenderer::drawBlockRest(KVPainter* painter, const QRectF& wholeRest,
                                               int noteValue, bool greyed)
{
    const double ls = lineSpacing();
    const double w = 0.6 * ls;
    // A breve rest fills the space below the line the whole rest hangs from, a long rest two.
    const QRectF block(wholeRest.center().x() - w / 2.0, wholeRest.top(), w,
                       noteValue == 0 ? 2.0 * ls : ls);
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    // Without an outline the block keeps its exact size. The old pen and brush are put back
    // afterwards because the caller goes on drawing with them.
    painter->setPen(QPen(Qt::NoPen));
    painter->setBrush(QBrush(voicePen(greyed, 1).color()));
    painter->drawRect(block);
    painter->setPen(pen);
    painter->setBrush(brush);
}

namespace {

// The shape of a rest of several hooks: every hook is the top of an eighth rest, cut where its
// stem begins; the hooks lie a space apart along one stem that grows steeper as they multiply,
// and a rest grows a space upward for every second hook, as engraved rests do.
struct HookedRestShape
{
    // Value 9 gives 5 hooks and starts 4 / 2 - 1 = 1 space higher; 11 gives 7 hooks and 2 spaces.
    // The hooks' total run stays 0.75 of a space, so the lowest one begins at the given
    // rectangle's left edge. At least two hooks are needed, as run divides by hooks - 1.
    HookedRestShape(const QRectF& sixtyFourthRest, int noteValue, double ls, const QRectF& eighth)
        : ls(ls), hooks(noteValue - 4), cut(0.62 * ls), join(0.8 * ls),
          run(0.75 * ls / (hooks - 1)), top(sixtyFourthRest.top() - ls * ((hooks - 1) / 2 - 1)),
          left(sixtyFourthRest.left() + run * (hooks - 1)),
          bottom(top + ls * (hooks - 1) + eighth.height()), start(top + cut / 2.0), half(0.08 * ls)
    {
    }
    // Falls back by run for each space downward, just as the hooks do, so the stem meets every
    // hook at the same point, join to the right of that hook's left edge.
    double stemX(double y) const { return left + join - run * (y - top - cut) / ls; }
    // The stem's four corners, narrow at the top.
    std::array<QPointF, 4> stem() const
    {
        // The corners go round the outline, as a convex polygon requires. The stem starts half a
        // cut below the top so that it overlaps the first hook.
        return {QPointF(stemX(start) - half, start), QPointF(stemX(start) + half, start),
                QPointF(stemX(bottom) + 1.2 * half, bottom),
                QPointF(stemX(bottom) - 1.2 * half, bottom)};
    }
    // Where hook j's eighth rest is drawn from (its box's top-left corner).
    QPointF hook(int j) const { return QPointF(left - j * run, top + j * ls); }

    // Members are initialised in the order declared here, and run, top, left, bottom and start are
    // computed from earlier ones. Moving a field would make them read values not yet set.
    double ls;
    int hooks;
    double cut;
    double join;
    double run;
    double top;
    double left;
    double bottom;
    double start;
    double half;
};

} // namespace

void KVStandardNotationRenderer::drawHookedRest(KVPainter* painter, const QRectF& sixtyFourthRest,
                                                int noteValue, bool greyed)
{
    const QRectF eighth = glyphInkRect(Glyph::eighthRest);
    const QRectF box = glyphBox(Glyph::eighthRest);
    const HookedRestShape shape(sixtyFourthRest, noteValue, lineSpacing(), eighth);

    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    painter->setPen(QPen(Qt::NoPen));
    painter->setBrush(QBrush(voicePen(greyed, 1).color()));
    const std::array<QPointF, 4> stem = shape.stem();
    painter->drawConvexPolygon(stem.data(), 4);
    // Saved only after the stem is drawn, because the clip set below must not touch the stem; the
    // restore brings back the painter's earlier clip.
    painter->save();
    const double ls = shape.ls;
    for (int j = 0; j < shape.hooks; ++j) {
        const QPointF at = shape.hook(j);
        // The clip ends at the cut, which hides the eighth rest's own stem. The extra space above
        // and at the sides keeps the rest of the hook from being trimmed. Each new rectangle
        // replaces the one before.
        painter->setClipRect(
            QRectF(at.x() - ls, at.y() - ls, eighth.width() + 2 * ls, ls + shape.cut));
        drawGlyph(painter, at.x() + box.x(), at.y() + box.y(), Glyph::eighthRest, greyed);
    }
    painter->restore();
    painter->setPen(pen);
    painter->setBrush(brush);
}

// Measures what drawHookedRest paints, using the same shape built from the same values. A change
// to how hooks or stem are drawn must be made here too, or the dots after the rest will be
// misplaced.
QRectF KVStandardNotationRenderer::hookedRestInk(const QRectF& sixtyFourthRest, int noteValue) const
{
    const QRectF eighth = glyphInkRect(Glyph::eighthRest);
    const QRectF box = glyphBox(Glyph::eighthRest);
    const HookedRestShape shape(sixtyFourthRest, noteValue, lineSpacing(), eighth);
    // Starts as a null rectangle, which adds nothing when united with the first hook.
    QRectF ink;
    for (int j = 0; j < shape.hooks; ++j) {
        const QPointF at = shape.hook(j) + box.topLeft();
        // The hook is cut where the stem begins.
        ink |= QRectF(at.x(), at.y(), eighth.width(),
                      std::min(eighth.height(), shape.hook(j).y() + shape.cut - at.y()));
    }
    const std::array<QPointF, 4> stem = shape.stem();
    return ink | QPolygonF(QVector<QPointF>(stem.begin(), stem.end())).boundingRect();
}

int KVStandardNotationRenderer::breveBarRoom() const
{
    // The room for one bar and its gap on one side of the head, in whole pixels: a line spacing of
    // 8 gives 2 + 1 = 3. Both the bars and the dots after them use it.
    return int(0.25 * lineSpacing()) + 1;
}

void KVStandardNotationRenderer::drawBreveBars(KVPainter* painter, const QRectF& head, bool stem,
                                               bool down, bool greyed)
{
    const double ls = lineSpacing();
    const double thick = 0.13 * ls;
    // The room always exceeds a quarter of a space and the bar takes 0.13, so the gap stays
    // positive.
    const double gap = breveBarRoom() - thick;
    const double centre = head.center().y();
    const double half = 0.72 * ls;
    // Both bars begin as equal strokes around the head's centre. For a long, the right one is then
    // stretched to 3.5 spaces from the centre in the stem's direction and serves as its stem.
    QRectF right(head.right() + gap, centre - half, thick, 2 * half);
    if (stem && down)
        right.setBottom(centre + 3.5 * ls);
    else if (stem)
        right.setTop(centre - 3.5 * ls);
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    painter->setPen(QPen(Qt::NoPen));
    painter->setBrush(QBrush(voicePen(greyed, 1).color()));
    painter->drawRect(QRectF(head.left() - gap - thick, centre - half, thick, 2 * half));
    painter->drawRect(right);
    painter->setPen(pen);
    painter->setBrush(brush);
}

void KVStandardNotationRenderer::drawArticulations(KVPainter* painter, const NotationBeatLayout& r,
                                                   bool oneVoice, int x0, int y0, int top,
                                                   bool greyed)
{
    const int ls = lineSpacing();
    const bool down = r.has(StemDownFlag);
    const std::pair<NotationFlag, int> fromTop[] = {
        {AccentFlag, Glyph::accentuated},
        {StrongAccentFlag, Glyph::strongAccent},
        {TenutoFlag, Glyph::tenuto},
        {StaccatoFlag, Glyph::staccato},
        {StaccatissimoFlag, Glyph::staccatissimo},
    };
    // Where the score says, else above the notes when one voice has its stem down or voice stems
    // point up; below otherwise.
    const bool above = r.articulationSide != kv::Note::UsualSide
                           ? r.articulationSide == kv::Note::Above
                           : oneVoice == down;
    // A single voice with heads is handled completely by the head-side marks. The stacking below
    // serves bars with several voices, or a record without lines.
    if (oneVoice && !r.lines.empty()) {
        drawHeadSideArticulations(painter, r, x0, y0, greyed);
        return;
    }
    // Running heights above and below the beat. They move only when a mark is drawn, so missing
    // marks leave no gap.
    int u = top;
    int v = r.bottom;
    for (int i = 0; i < 5; ++i) {
        const auto& [flag, glyph] = above ? fromTop[i] : fromTop[4 - i];
        if (!r.has(flag))
            continue;
        int y = 0;
        if (oneVoice && down) {
            y = u;
            u += ls;
        } else if (oneVoice) {
            y = v - ls / 2;
            v -= ls;
        } else if (!above) {
            y = v + ls / 2;
            v += ls;
        } else {
            u -= ls;
            y = u;
        }
        const double width = glyphBox(glyph).width();
        drawGlyph(painter, int(x0 - width / 2.0), y0 + y, glyph, greyed);
    }
}

// Only computes the marks, as glyphs with staff positions in half spaces, and leaves the painting
// to drawHeadSideArticulations. A record without lines gives an empty list.
std::vector<KVStandardNotationRenderer::HeadSideMark>
KVStandardNotationRenderer::headSideMarks(const NotationBeatLayout& r)
{
    // A single voice writes its marks on the head's side, from the head outward: the dots,
    // the tenuto line and the harmonic circle in the spaces next to the head (inside the staff
    // too), the accents outside the staff. Marks the score writes on the stem's side stand
    // beyond the stem's end.
    std::vector<HeadSideMark> marks;
    if (r.lines.empty())
        return marks;
    const bool down = r.has(StemDownFlag);
    const bool above =
        r.articulationSide != kv::Note::UsualSide ? r.articulationSide == kv::Note::Above : down;
    const int step = above ? -1 : 1;
    // Starts one space beyond the outermost head on the chosen side: for heads from 3 to 7, that
    // is 1 above or 9 below.
    int line = above ? *r.lines.begin() - 2 : *r.lines.rbegin() + 2;
    const int ls = lineSpacing();
    // Applies only when the marks stand on the stem's side. With a line spacing of 8 and a stem of
    // 27, reach is (54 + 7) / 8 + 2 = 9, so above a farthest head at 7 the marks start no lower
    // than -2. The spacing test guards the division.
    if (above != down && r.noteValue >= 2 && r.stemLength > 0 && ls > 0) {
        // The stem runs from the farthest head; its length in half spaces, rounded up, and a
        // space beyond it for a beam drawn at its end.
        const int reach = (2 * r.stemLength + ls - 1) / ls + 2;
        line = above ? std::min(line, *r.lines.rbegin() - reach)
                     : std::max(line, *r.lines.begin() + reach);
    }
    const std::pair<NotationFlag, int> outward[] = {
        {StaccatissimoFlag, Glyph::staccatissimo},
        {StaccatoFlag, Glyph::staccato},
        {TenutoFlag, Glyph::tenuto},
        {HarmonicCircleFlag, HeadSideMark::Circle},
        {StrongAccentFlag, Glyph::strongAccent},
        {AccentFlag, Glyph::accentuated},
    };
    for (const auto& [flag, glyph] : outward) {
        if (!r.has(flag))
            continue;
        // Accents are pushed out to -2 or 10 at least, while other marks landing on a staff line
        // move on into the space. For a head at 4 with marks below, the start at 6 becomes 7 for
        // the staccato; a tenuto follows at 9 and an accent at 11.
        if (flag == AccentFlag || flag == StrongAccentFlag)
            line = above ? std::min(line, -2) : std::max(line, 10);
        else if (line >= 0 && line <= 8 && line % 2 == 0)
            line += step;
        marks.push_back({glyph, line});
        line += 2 * step;
    }
    return marks;
}

double KVStandardNotationRenderer::headSideMarkHalfHeight(int glyph)
{
    // The circle is not a glyph and has no box to measure, so its radius is used, with one pixel
    // added for the outline.
    return glyph == HeadSideMark::Circle ? 0.3 * lineSpacing() + 1.0
                                         : glyphBox(glyph).height() / 2.0;
}

void KVStandardNotationRenderer::drawHeadSideArticulations(KVPainter* painter,
                                                           const NotationBeatLayout& r, int x0,
                                                           int y0, bool greyed)
{
    const int ls = lineSpacing();
    for (const HeadSideMark& mark : headSideMarks(r)) {
        const double centre = y0 + lineZeroOffset() + mark.line * ls / 2.0;
        if (mark.glyph == HeadSideMark::Circle) {
            const double radius = 0.3 * ls;
            // The circle needs its own pen and an empty brush; saving the painter keeps both from
            // reaching the marks drawn after it.
            painter->save();
            painter->setPen(QPen(voicePen(greyed, 1).color(), std::max(1.0, 0.12 * ls)));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(QPointF(x0, centre), radius, radius);
            painter->restore();
        } else {
            const QRectF box = glyphBox(mark.glyph);
            drawGlyph(painter, x0 - box.width() / 2.0, centre - box.height() / 2.0, mark.glyph,
                      greyed);
        }
    }
}

// Stacks arpeggio glyphs a space apart, starting half a space above the top head, and ends the
// column with an arrowhead. The stacking loop needs a positive line spacing to finish.
void KVStandardNotationRenderer::drawArpeggio(KVPainter* painter, double leftmost, double top,
                                              double bottom, bool up)
{
    const int ls = lineSpacing();
    const double ink = glyphInkRect(Glyph::arpeggio).width();
    const int x = int(leftmost - ink);
    const int first = int(top - ls / 2);
    const double limit = up ? bottom + ls / 2 : bottom;
    int y = first;
    // After the loop y is the foot of the last glyph, and a downward arrowhead starts from there.
    // With top 20, bottom 50 and a spacing of 10, glyphs stand at 15, 25, 35 and 45, and y ends at
    // 55.
    for (; y < limit; y += ls)
        drawGlyph(painter, x, y, Glyph::arpeggio, false);
    // Only the upward arrowhead depends on the context's setting, and it is left out without a
    // context; the downward one is always drawn.
    if (up && !(context() && context()->drawArpeggioArrow()))
        return;
    // Half the base and the height of the arrowhead, in whole pixels: a line spacing of 10 gives 7
    // / 2 = 3 and 12.
    const double k = int(0.75 * ls) / 2;
    const double h = int(1.2 * ls);
    const double cx = leftmost + (up ? 1.5 : 0.5) - ink;
    QPointF triangle[3];
    if (up) {
        triangle[0] = QPointF(cx - k, first);
        triangle[1] = QPointF(cx, first - h);
        triangle[2] = QPointF(cx + k, first);
    } else {
        triangle[0] = QPointF(cx - k, y);
        triangle[1] = QPointF(cx, y + h);
        triangle[2] = QPointF(cx + k, y);
    }
    painter->save();
    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawPolygon(triangle, 3);
    painter->restore();
}
