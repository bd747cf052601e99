// Note-head placement of KVStandardNotationRenderer: where each head, rest and stem of an
// offset goes once the offset's x is known.

#include "renderer/staves/kvstandardnotationrenderer.h"

#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include "kv/bar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace {

// Head metrics of one glyph at the renderer's scale.
struct HeadMetrics
{
    QRectF ink;
    // The anchors' x values tell where the stem meets the head: a head to the right of its stem is
    // placed by the left anchor, one to the left of it by the right anchor.
    QPointF left;
    QPointF right;
    double centring = 0.0; // how far the glyph sits below a quarter head of the same line
};

HeadMetrics headMetrics(const KVStaffRenderer& renderer, int glyph)
{
    HeadMetrics m;
    m.ink = renderer.glyphInkRect(glyph);
    m.left = renderer.glyphLeftAnchor(glyph);
    m.right = renderer.glyphRightAnchor(glyph);
    m.centring =
        (renderer.glyphBox(Glyph::quarter).height() - renderer.glyphBox(glyph).height()) / 2.0;
    return m;
}

// Moves a record's heads and stem across by d.
void moveRecord(NotationBeatLayout& r, double d)
{
    for (QRectF& rect : r.frontHeadRects)
        rect.translate(d, 0.0);
    for (QRectF& rect : r.backHeadRects)
        rect.translate(d, 0.0);
    r.stemX += float(d);
}

} // namespace

// Places every record of the offset on its own first, then settles them against each other. The
// later steps compare finished rectangles, so they cannot run inside the first loop. voiceShift is
// read here and must be set beforehand.
void KVStandardNotationRenderer::placeBeat(const kv::Bar* bar, const utils::rational& offset, int x,
                                           int y)
{
    NotationBarEntry* entry = barEntry(bar);
    if (!entry)
        return;
    std::vector<NotationBeatLayout*> placed;
    for (const auto& voice : entry->voices) {
        // Several records of one voice can share an offset, so the loop runs on until the offset
        // changes.
        for (auto it = recordAtOrAfter(voice->layouts, offset);
             it != voice->layouts.end() && (*it)->offset == offset; ++it) {
            NotationBeatLayout& r = **it;
            placed.push_back(&r);
            r.frontHeadRects.clear();
            r.backHeadRects.clear();
            const double w = glyphInkRect(layoutGlyph(r)).width();
            // A stem-down head starts at x and a stem-up head ends there, so half a head's width
            // to the left or right centres either one on x. Displaced heads lie on both sides of
            // the stem and get no shift of their own.
            r.alignShift = m_style.alignNotes && !r.has(DisplacedHeadsFlag)
                               ? float(r.has(StemDownFlag) ? -w / 2.0 : w / 2.0)
                               : 0.0f;
            if (r.isRest())
                placeRest(r, *bar, x, y);
            else if (!r.lines.empty())
                placeChord(r, x, y);
        }
    }
    // Must come before the clash handling, because it can still move whole records sideways.
    shareShiftAtDisplacedColumns(placed);
    const std::vector<NotationBeatLayout*> order = sideBySideOrder(placed);
    for (size_t i = 0; i < order.size(); ++i) {
        NotationBeatLayout& r = *order[i];
        // Passes on just the records earlier in the order, whose positions are final by now.
        // Moving against later ones would use places that may still change.
        if (r.voiceShift > 0.0f)
            moveBesideClashingHeads(r, {order.begin(), order.begin() + std::ptrdiff_t(i)});
        else if (!r.has(StemDownFlag))
            moveOntoSharedHead(r, placed);
    }
}

// Rests, grace notes and records without heads take no part, so they neither move aside nor get
// moved onto a shared head.
std::vector<NotationBeatLayout*>
KVStandardNotationRenderer::sideBySideOrder(const std::vector<NotationBeatLayout*>& records)
{
    std::vector<NotationBeatLayout*> order;
    for (NotationBeatLayout* r : records) {
        if (!r->isRest() && r->graceType == 0 && !r->lines.empty())
            order.push_back(r);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const NotationBeatLayout* a, const NotationBeatLayout* b) {
                         const auto key = [](const NotationBeatLayout* r) {
                             // false sorts before true, so undotted records come first, then
                             // stem-down ones, then lower voices. An undotted stem-down record in
                             // voice 1 precedes an undotted stem-up one in voice 0, and dotted
                             // records end up furthest right.
                             return std::tuple(r->dots > 0, !r->has(StemDownFlag), r->voice);
                         };
                         return key(a) < key(b);
                     });
    return order;
}

// Predicts the alignShift that placeBeat and shareShiftAtDisplacedColumns arrive at, without
// placing anything. The rule is written out in both places and has to stay the same.
float KVStandardNotationRenderer::alignShiftAmong(
    const NotationBeatLayout& record, const std::vector<NotationBeatLayout*>& atOffset) const
{
    const auto own = [this](const NotationBeatLayout& r) {
        const float w = float(glyphInkRect(layoutGlyph(r)).width());
        if (!m_style.alignNotes || r.has(DisplacedHeadsFlag))
            return 0.0f;
        return r.has(StemDownFlag) ? -w / 2.0f : w / 2.0f;
    };
    bool anyDisplaced = false;
    float shared = 0.0f;
    for (const NotationBeatLayout* r : atOffset) {
        // Starting from 0, the minimum picks up leftward shifts alone. With heads 12 wide, a
        // stem-down record at -6 and a displaced one at 0 share -6.
        shared = std::min(shared, own(*r));
        anyDisplaced = anyDisplaced || r->has(DisplacedHeadsFlag);
    }
    return anyDisplaced ? shared : own(record);
}

void KVStandardNotationRenderer::placeRest(NotationBeatLayout& r, const kv::Bar& bar, int x, int y)
{
    const HeadMetrics rest = headMetrics(*this, layoutGlyph(r));
    // Takes the clearance back out of the offset and clears it, so placing the rest again does not
    // subtract it twice.
    r.restOffsetY -= r.restClearance;
    r.restClearance = 0;
    const int n = restLine(r);
    // The rest's line counts whole spaces here, while the lines of a chord count half spaces.
    const double ry = double(n * lineSpacing() + r.restOffsetY + lineZeroOffset() + y);
    double left = x - rest.left.x();
    if (m_system && isSilentBar(bar)) {
        // Centred between the bar's signatures and its end.
        const int index = bar.index();
        const int start = m_system->barX(index) + m_system->barLayout(index).signatureSpacing;
        const int end = m_system->barX(index) + m_system->barWidth(index);
        // Signatures ending at 100, a bar end at 300 and a rest 20 wide give 190. The maximum
        // keeps the rest from moving left of its normal place in a narrow bar.
        left = std::max(left, (start + end - rest.ink.width()) / 2.0);
    }
    const QRectF rect(left, ry - rest.left.y(), rest.ink.width(), rest.ink.height());
    r.frontHeadRects.insert(n, rect);
    r.stemX = float(x);
    r.topLineY = float(rect.top() - y);
    r.bottomLineY = r.topLineY + float(rest.ink.height());
}

// Needs at least one line in r.lines, which placeBeat checks. Walks the heads from the one
// furthest from the stem's tip towards the tip, since each head's side depends on the one before.
void KVStandardNotationRenderer::placeChord(NotationBeatLayout& r, int x, int y)
{
    const int ls = lineSpacing();
    const int offset0 = lineZeroOffset();
    RenderContext* impl = context();
    const float grace = impl ? impl->graceNoteScaleFactor() : 1.0f;
    const bool down = r.has(StemDownFlag);
    const bool displaced = r.has(DisplacedHeadsFlag);
    const int defaultGlyph = layoutGlyph(r);
    const HeadMetrics head = headMetrics(*this, defaultGlyph);

    // Stem down: top line first; stem up: bottom line first.
    std::vector<int> order(r.lines.begin(), r.lines.end());
    if (!down)
        std::reverse(order.begin(), order.end());
    // Starts two lines away, so the first head never counts as a neighbour and stays on the normal
    // side.
    int previous = down ? order.front() - 2 : order.front() + 2;
    bool previousFlipped = false;
    int left = 0;
    int right = 0;
    const double shift = double(r.alignShift) + double(r.voiceShift);
    // Places one head on a side; returns its rectangle, widens the extents.
    auto place = [&](int line, int glyph, bool flipped) {
        const HeadMetrics m = glyph == defaultGlyph ? head : headMetrics(*this, glyph);
        int v = (line - 1) * ls / 2;
        if (ls % 2 != 0 && line % 2 == 0)
            v += v >= 0 ? 1 : -1;
        int yi = int(double(offset0 + v));
        // Raises grace heads: a factor of 0.6 and a spacing of 10 move them up by 3 - 1 = 2
        // pixels.
        if (r.graceType != 0)
            yi = int(double(yi) - (double(grace) * ls / 2.0 - 1.0));
        // Stem down with heads on the normal side, or stem up with flipped heads: the head
        // starts at the stem. The other two: the head ends there.
        const bool leftAnchored = down != flipped;
        // The extents are measured from the stem, without x or the shifts, so they hold wherever
        // the record is moved.
        const int d = leftAnchored ? int(-m.left.x()) : int(1.0 - m.right.x());
        const double f = leftAnchored ? m.left.x() : m.right.x();
        const QRectF rect(x + 0.5 - f + shift, y + yi + m.centring, m.ink.width(), m.ink.height());
        left = std::min(left, d);
        right = std::max(right, int(d + m.ink.width()));
        return rect;
    };
    for (int line : order) {
        const bool second = r.backLines.count(line) != 0;
        const bool flipped =
            displaced && !second && std::abs(line - previous) < 2 && !previousFlipped;
        r.frontHeadRects.insert(line,
                                place(line, r.frontGlyphs.value(line, defaultGlyph), flipped));
        if (second)
            r.backHeadRects.insert(line,
                                   place(line, r.backGlyphs.value(line, defaultGlyph), !flipped));
        previous = line;
        previousFlipped = flipped;
    }
    r.left = left;
    r.right = right;
    r.stemX = float(shift + x + (down ? 0.5 : 0.0));
    r.topLineY = float(offset0) + float(*r.lines.begin()) * float(ls) * 0.5f;
    r.bottomLineY = float(offset0) + float(*r.lines.rbegin()) * float(ls) * 0.5f;
}

// Applies one shift to the whole column once any record in it has displaced heads, by moving each
// record by the difference from its own shift.
void KVStandardNotationRenderer::shareShiftAtDisplacedColumns(
    const std::vector<NotationBeatLayout*>& placed)
{
    float s = 0.0f;
    bool anyDisplaced = false;
    for (const NotationBeatLayout* r : placed) {
        s = std::min(s, r->alignShift);
        anyDisplaced = anyDisplaced || r->has(DisplacedHeadsFlag);
    }
    for (NotationBeatLayout* r : placed) {
        if (!anyDisplaced || r->alignShift == s)
            continue;
        moveRecord(*r, double(s - r->alignShift));
        r->alignShift = s;
    }
}

// Lets two voices share one printed head: the stem-up record moves until its head covers the
// stem-down head on a common line. The first partner that fits ends the search, and clashing
// records are left alone.
void KVStandardNotationRenderer::moveOntoSharedHead(NotationBeatLayout& up,
                                                    const std::vector<NotationBeatLayout*>& placed)
{
    for (const NotationBeatLayout* down : placed) {
        if (down->isRest() || !down->has(StemDownFlag) || down->voice == up.voice ||
            down->graceType != 0 || headsClash(up, *down))
            continue;
        const auto line = std::find_if(up.lines.begin(), up.lines.end(),
                                       [&](int l) { return down->lines.count(l) != 0; });
        if (line == up.lines.end())
            continue;
        // A stem-up head is drawn from its stem, half a pixel left of its rectangle.
        moveRecord(up, down->frontHeadRects.value(*line).left() -
                           (up.frontHeadRects.value(*line).left() - 0.5));
        return;
    }
}

void KVStandardNotationRenderer::moveBesideClashingHeads(
    NotationBeatLayout& record, const std::vector<NotationBeatLayout*>& leftOfIt) const
{
    double end = -1e9;
    double start = 1e9;
    for (const NotationBeatLayout* other : leftOfIt) {
        if (other->voice == record.voice || other->voiceShift >= record.voiceShift ||
            !headsClash(*other, record))
            continue;
        for (const QRectF& rect : other->frontHeadRects)
            end = std::max(end, rect.right());
        for (const QRectF& rect : other->backHeadRects)
            end = std::max(end, rect.right());
        // The flag counts as part of the obstacle, so the moved heads clear it too.
        end = std::max(end, double(other->stemX + flagReach(*other)));
    }
    for (const QRectF& rect : record.frontHeadRects)
        start = std::min(start, rect.left());
    for (const QRectF& rect : record.backHeadRects)
        start = std::min(start, rect.left());
    // The bounds keep their start values when nothing clashes, and the record then stays put. With
    // an obstacle ending at 112 and heads starting at 104, it moves 8 to the right.
    if (end > -1e9 && start < 1e9) {
        moveRecord(record, end - start);
        // Recorded because placeChord adds voiceShift to each head's position, which keeps the
        // stored shift in line with where the heads now stand.
        record.voiceShift += float(end - start);
    }
}
