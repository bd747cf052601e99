/*
 * Computes how wide each bar of a system is and where its beats stand. layoutBar measures a bar at
 * its natural width; barWidth then shares the system's width among the bars by their ratios, and
 * offsetX maps each recorded beat from the natural width to the actual one. barX and barRect build
 * on those widths, and updatePositions passes the results to the staff renderers. The per-bar data
 * is indexed by bar slot, so a bar that takes no room still needs its entry.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/keysignature.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/rhythmvalue.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/systemhost.h"
#include "renderer/staves/kvstaffrenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

// When true, bars keep their natural width up to a common scale and are not justified to the
// system's width. Without a host it is false.
bool KVScoreSystem::naturalMode() const
{
    if (!m_host)
        return false;
    const DisplayMode mode = m_host->displayMode();
    return mode == HorizontalScreenDisplay || mode == VerticalScreenDisplay ||
           (m_host->renderFlags() & RenderNaturalBarWidths) != 0;
}

// Distance from the bar's left edge to its first beat. Signatures of 30, a space of 8, a repeat
// start and a margin of 1.5 give 30 + 16 + 12 = 58. Without a host the space is 0 and only the
// signatures count.
int KVScoreSystem::contentStart(int bar, int signatureSpacing) const
{
    const kv::MasterBar* master = masterBar(bar);
    const int space = m_host ? m_host->spaceSize() : 0;
    int x = signatureSpacing;
    if (master && master->hasRepeatStart())
        x += 2 * space;
    return x + int(float(space) * m_style.marginBeforeFirstNote);
}

// The first bar of a system is excluded, because the gap is meant to separate the coda from a bar
// to its left.
bool KVScoreSystem::splitsBeforeCoda(int bar) const
{
    const kv::MasterBar* master = masterBar(bar);
    return bar != m_firstBar && m_style.codaSplit && master && master->parentMasterTrack() &&
           (master->parentMasterTrack()->barHasCoda(bar) ||
            master->parentMasterTrack()->barHasDoubleCoda(bar));
}

// Measures one bar in three stages: the width of clef, key and time over all staves, then the
// beats, read from the cache if possible, and last the minimum width and end margins. Without
// staves, host or score view the record stays untouched.
void KVScoreSystem::layoutBar(int bar, BarLayout& record, const QVector<int>* cache,
                              int cacheOrigin)
{
    if (m_staves.isEmpty() || !m_host || !m_scoreView)
        return;
    const kv::MasterBar* master = masterBar(bar);
    const kv::MasterBar* previous = bar > 0 ? masterBar(bar - 1) : nullptr;
    const int space = m_host->spaceSize();

    // Each staff shows the clef and key at the system start, at bar 0 and where its own clef
    // or ottava changes, as the bar frame draws them.
    const bool headerBar = (m_host->showClefAtEachSystemStart() && bar == m_firstBar) || bar == 0;
    const bool keyChanged =
        master && previous &&
        master->keySignature().getNbAccidentals() != previous->keySignature().getNbAccidentals();
    bool showTime = bar == 0;
    if (!showTime && master && previous)
        showTime = master->hasFreeTime() != previous->hasFreeTime() ||
                   master->timeSignature() != previous->timeSignature();

    // Second and later bars of a multi-rest take no width. The empty set is still appended,
    // because m_offsetSets is looked up by bar slot and later bars would otherwise find the wrong
    // set.
    if (m_scoreView->isMultiRest() && m_host->allowMultirests() && bar > 0 &&
        m_host->isMultiRestBeginCandidate(bar - 1) && m_host->isMultiRestCandidate(bar)) {
        record.naturalWidth = 0;
        record.signatureSpacing = 0;
        m_offsetSets.emplace_back();
        return;
    }

    int clefWidth = 0;
    int keyWidth = 0;
    int timeWidth = 0;
    // INT_MIN stays in the record when no staff shows a time signature, and any real column is
    // larger.
    int timeColumn = INT_MIN;
    for (int s = 0; s < m_staves.size(); ++s) {
        const int staff = m_firstStaff + s;
        KVStaffRenderer* r = staffRendererOfEntry(staff);
        const kv::Bar* b = barOf(staff, bar);
        if (!r || !b)
            continue;
        // The bar before is read from the same staff, since clefs can differ between staves.
        const kv::Bar* before = bar > 0 ? barOf(staff, bar - 1) : nullptr;
        const bool clefChanged =
            before && (b->clef() != before->lastClef() || b->ottavia() != before->ottavia());
        const bool showClef = headerBar || clefChanged;
        setCurrentStaff(s);
        if (showClef) {
            const HorizontalExtent clef = r->clefWidth(b);
            clefWidth = std::max(clefWidth, clef.right - clef.left);
        }
        if (showClef || keyChanged) {
            const HorizontalExtent key = r->keySignatureWidth(b);
            keyWidth = std::max(keyWidth, key.right - key.left);
        }
        if (showTime) {
            const HorizontalExtent time = r->timeSignatureWidth(b);
            double width = time.right - time.left;
            // Free time is drawn in parentheses, whose ink is not part of the renderer's width.
            if (master && master->hasFreeTime())
                width += m_host->glyphInkRect(1.0f, Glyph::OpenParenthesisFreeTime).width() +
                         m_host->glyphInkRect(1.0f, Glyph::CloseParenthesisFreeTime).width();
            timeWidth = std::max(timeWidth, int(width));
            timeColumn = std::max(timeColumn,
                                  r->timeSignatureColumn(b, {.clef = showClef,
                                                             .keySignature = showClef || keyChanged,
                                                             .timeSignature = true}));
        }
    }
    // Each column is as wide as its widest staff, so signatures line up. Staves with clef and key
    // of 20 + 10 and 15 + 30 need 20 + 30 = 50, more than either needs alone.
    record.signatureSpacing = clefWidth + keyWidth + timeWidth;
    record.timeSignatureColumn = timeColumn;

    int x = contentStart(bar, record.signatureSpacing);
    if (cache) {
        // A cached layout that can be read completes the record and ends the work; otherwise the
        // bar is measured afresh below. The host is told which of the two happened.
        if (readBarLayout(bar, *cache, x + cacheOrigin, record)) {
            m_host->countBarLayout(true);
            return;
        }
    }

    m_host->countBarLayout(false);
    const bool single = isSingleStaffSourceBar(bar);
    // Taken before the coda gap is added, so the gap counts towards the minimum width checked
    // below.
    const int start = x;
    if (splitsBeforeCoda(bar))
        x += m_host->millimetersToPixels(double(int(m_style.codaSplitWidth)), 0.0).width();

    if (single)
        layoutBarReferenceVoice(bar, record, x);
    else
        layoutBarProportional(bar, record, x);

    // At least the room of a quarter note.
    int minLeft = 0;
    int maxRight = 0;
    const int quarterRoom = int(rhythmSpacingWidth(1.0f) * m_host->stretchFactor() * float(space));
    for (int s = 0; s < m_staves.size(); ++s) {
        KVStaffRenderer* r = staffRendererOfEntry(m_firstStaff + s);
        if (!r)
            continue;
        setCurrentStaff(s);
        const HorizontalExtent head = r->headExtent(kv::RhythmValue::Quarter);
        minLeft = std::min(minLeft, head.left);
        maxRight = std::max(maxRight, head.right + quarterRoom);
    }
    // A bar is never narrower than a quarter note. A head from -2 to 10 with 30 of quarter room
    // needs 42, so a bar that used only 25 grows by 17.
    if (x - start < maxRight - minLeft)
        x += maxRight - minLeft - (x - start);

    // The natural width runs from the bar's left edge, so it includes the signatures as well as
    // this end margin and the extra space for a repeat end.
    x += int(float(space) * (m_style.marginAfterLastNote + 1.0f));
    if (master && master->hasRepeatEnd())
        x += space;
    record.naturalWidth = x;
}

// Tells whether all staves of the bar draw on one staff of one track with at most one voice in
// use, for example notation and tablature of the same part. layoutBar then spaces the bar by a
// single reference voice.
bool KVScoreSystem::isSingleStaffSourceBar(int bar) const
{
    if (m_staves.isEmpty())
        return true;
    const bool firstIsNotation = m_staves[0].trackViewType == 1;
    int sourceTrack = -1;
    int sourceStaff = -1;
    for (int s = 0; s < m_staves.size(); ++s) {
        const kv::Bar* b = barOf(m_firstStaff + s, bar);
        if (!b)
            continue;
        if (b->isSimileBar())
            return false;
        // Below a notation staff, an empty bar does not affect the spacing, so it may belong to
        // another track without forcing the proportional layout.
        if (s > 0 && b->isEmpty() && firstIsNotation)
            continue;
        // The first bar that counts sets the source; each later one must match both its track and
        // its staff.
        if (sourceTrack < 0) {
            sourceTrack = m_staves[s].trackIndex;
            sourceStaff = m_staves[s].staffIndex;
        } else if (m_staves[s].trackIndex != sourceTrack || m_staves[s].staffIndex != sourceStaff) {
            return false;
        }
        int voices = 0;
        for (int v = 0; v < b->voiceCount(); ++v) {
            const kv::Voice* voice = b->voice(v);
            if (voice && !voice->isEmpty())
                ++voices;
        }
        if (voices > 1)
            return false;
    }
    return true;
}

// The bar's share of the system width. The sources are tried in order: 1 in the screen modes, the
// ratio being dragged, 0 for a collapsed bar, and then the ratio stored in the score. The order
// matters, since a drag must win over the stored value.
double KVScoreSystem::barWidthRatio(int bar) const
{
    if (m_host) {
        const DisplayMode mode = m_host->displayMode();
        if (mode == HorizontalScreenDisplay || mode == VerticalScreenDisplay)
            return 1.0;
    }
    if (m_dragging && !m_draggingEnd && barSlot(bar) < m_dragRatios.size())
        return m_dragRatios[barSlot(bar)];
    if (m_host && m_host->allowMultirests() && m_scoreView && m_scoreView->isMultiRest() &&
        bar > m_firstBar && m_host->isMultiRestBeginCandidate(bar - 1) &&
        m_host->isMultiRestCandidate(bar))
        return 0.0;
    // The ratio by natural width, which is returned as it is when no score or bar is found.
    // Natural widths of 100, 200 and 100 give the middle bar 0.5.
    double ratio = 1.0;
    if (m_host && m_host->barMeasures().size() > m_lastBar) {
        int sum = 0;
        for (int b = m_firstBar; b <= m_lastBar; ++b)
            sum += naturalBarWidth(b);
        // Replacing a sum of 0 by 1 avoids a division by zero when every bar is collapsed.
        ratio = double(naturalBarWidth(bar)) / double(sum == 0 ? 1 : sum);
    }
    const kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score)
        return ratio;
    // In a multi-track view the bars are shared by all tracks, so the ratio is kept on the master
    // bar; otherwise it is kept on the bar of the first staff's track.
    if (m_scoreView->isMultiTrack()) {
        const kv::MasterBar* master = score->masterTrack()->masterBar(bar);
        return master ? master->attribute(kv::attr::MasterBarWidthRatio, utils::Variant(ratio))
                            .getDouble()
                      : ratio;
    }
    const kv::Track* t = m_staves.isEmpty() ? nullptr : track(m_staves[0].trackIndex);
    const kv::Bar* b = t ? t->bar(bar, 0) : nullptr;
    return b ? b->attribute(kv::attr::BarWidthRatio, utils::Variant(ratio)).getDouble() : ratio;
}

int KVScoreSystem::barWidth(int bar) const
{
    if (naturalMode())
        return scaleToRequestedWidth(naturalBarWidth(bar));
    const int content = size().width() - headerStartX();
    // The last bar takes what the others leave, so rounding leaves no gap: with 1000 pixels and
    // three equal ratios, the widths are 333, 333 and 334. The score's final bar keeps its own
    // ratio and may end early. barX sums only the bars before its argument, so this does not call
    // itself endlessly.
    if (bar == m_lastBar && m_host && m_lastBar + 1 != m_host->barCount())
        return content - (barX(bar) - barX(m_firstBar));
    // Bars whose stored ratios add up to 0 share the width as if they added up to 1.
    const double sum = m_ratioSum == 0.0 ? 1.0 : m_ratioSum;
    // A share that is a whole number of pixels (a bar at its natural width) stays whole though
    // the division of the ratios comes out a hair below it.
    return int(content * barWidthRatio(bar) / sum + 1e-9);
}

namespace {

// Where the anchors of a bar's records stand, from its left edge, when the bar is width wide,
// wider than its natural width; empty when the bar stretches alike all along.
std::vector<double> justifiedOffsets(std::span<const OffsetSpacing> records,
                                     const BarLayout& layout, int width)
{
    // The rhythm beats; the steps between them, and from the last to the bar's end, each with
    // its natural width and the part of it that its durations give (its spring).
    std::vector<size_t> beats;
    // Indices are collected in rising order, which the binary search further down depends on.
    // Negative rhythm values mark records that are not rhythm beats.
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].rhythm >= 0)
            beats.push_back(i);
    }
    if (beats.empty())
        return {};
    struct Step
    {
        int natural = 0;
        int spring = 0;
        bool held = false; // kept at its natural width
    };
    std::vector<Step> steps;
    steps.reserve(beats.size());
    for (size_t j = 1; j < beats.size(); ++j) {
        // Records at 10 and 50 with a rhythm of 30 give a step of 40 with a spring of 30; the
        // other 10 is room made for ink.
        const int natural = records[beats[j]].x - records[beats[j - 1]].x;
        steps.push_back({natural, std::clamp(records[beats[j]].rhythm, 0, std::max(natural, 0))});
    }
    // The last step reaches to the bar's end, so the margin after the last beat stretches too.
    const int tail = layout.naturalWidth - records[beats.back()].x;
    steps.push_back({tail, std::clamp(tail - layout.tailInk, 0, std::max(tail, 0))});
    // Without room made for ink the whole bar stretches alike.
    if (std::all_of(steps.begin(), steps.end(),
                    [](const Step& s) { return s.spring == s.natural; }))
        return {};

    // The steps share the extra width by their springs; a step whose ink needs more than its
    // share keeps its natural width, and the others share the rest.
    const double available = double(width - records[beats.front()].x);
    double factor = 0.0;
    // Holding a step takes room from the others, so the factor is found again until nothing
    // changes; each repeat holds at least one more step, so the loop ends. For 100 pixels and
    // steps of natural 40 with springs 40 and 20, the factor 1.67 gives the second only 33, so it
    // is held at 40 and the first gets 60.
    for (bool changed = true; changed;) {
        double springs = 0.0;
        double held = 0.0;
        for (const Step& s : steps) {
            if (s.held || s.spring == 0)
                held += s.natural;
            else
                springs += s.spring;
        }
        // With no spring left there is nothing to share the width by, and the caller falls back to
        // even stretching.
        if (springs <= 0.0)
            return {};
        factor = (available - held) / springs;
        changed = false;
        for (Step& s : steps) {
            if (!s.held && s.spring > 0 && factor * s.spring < s.natural) {
                s.held = true;
                changed = true;
            }
        }
    }

    std::vector<double> xs(records.size());
    std::vector<bool> placed(records.size(), false);
    double x = records[beats.front()].x;
    for (size_t j = 0; j < beats.size(); ++j) {
        if (j > 0) {
            const Step& s = steps[j - 1];
            x += s.held || s.spring == 0 ? s.natural : factor * s.spring;
        }
        xs[beats[j]] = x;
        placed[beats[j]] = true;
    }
    // Grace notes keep their distance to the beat after them, a beat set between rhythm beats
    // its share of the room between them; either keeps its distance to the rhythm beat before it
    // at the bar's end and to the beat after it at the bar's start.
    for (size_t i = 0; i < records.size(); ++i) {
        if (placed[i])
            continue;
        // i is not itself in the list here, so this finds the first rhythm beat after it, and the
        // entry before that is the last one ahead of it. As the list is not empty, at least one of
        // them exists.
        const auto next = std::upper_bound(beats.begin(), beats.end(), i);
        const bool hasNext = next != beats.end();
        const bool hasPrevious = next != beats.begin();
        const OffsetSpacing& r = records[i];
        if (hasNext && hasPrevious && r.rhythm == OffsetSpacing::BetweenBeats) {
            const size_t p = *std::prev(next);
            const size_t q = *next;
            const int span = records[q].x - records[p].x;
            // With neighbours moved from 10 and 50 to 10 and 90, a beat at 30 goes to 50.
            // Neighbours at the same place would divide by zero, so the beat then joins the left
            // one.
            xs[i] = span == 0 ? xs[p] : xs[p] + double(r.x - records[p].x) * (xs[q] - xs[p]) / span;
        } else if (hasNext) {
            // A grace note at 42 before a beat moved from 50 to 90 goes to 82.
            xs[i] = xs[*next] - double(records[*next].x - r.x);
        } else {
            const size_t p = *std::prev(next);
            xs[i] = xs[p] + double(r.x - records[p].x);
        }
    }
    return xs;
}

} // namespace

// Left edge of a bar including m_position; differences between two results do not depend on the
// position.
int KVScoreSystem::barX(int bar) const
{
    int x = m_position.x() + headerStartX();
    for (int b = m_firstBar; b < bar; ++b)
        x += barWidth(b);
    return x;
}

// Painter x of a beat. The first record keeps its distance from the bar's left edge, because
// signatures do not stretch; only what follows is scaled.
int KVScoreSystem::offsetX(int bar, const utils::rational& offset) const
{
    const size_t firstIndex = size_t(firstOffsetSpacing(bar));
    const OffsetSpacing& first = m_offsetSpacings[firstIndex];
    const OffsetSpacing& record = offsetSpacing(bar, offset);
    const BarLayout& layout = barLayout(bar);
    int natural = layout.naturalWidth - first.x;
    if (natural == 0)
        natural = 1;
    const int width = barWidth(bar);
    const int actual = width - first.x;
    // Springs apply only to bars wider than natural. Narrower bars and natural mode use the linear
    // formula at the end.
    if (actual > natural && !naturalMode()) {
        const size_t count = m_offsetSets[size_t(barSlot(bar))].size();
        // Relies on a bar's records lying next to each other in m_offsetSpacings. A record ahead
        // of the first one wraps to a huge index, which the check below rejects.
        const size_t index = size_t(&record - &first);
        if (index < count) {
            const std::vector<double> xs = justifiedOffsets(
                std::span(m_offsetSpacings).subspan(firstIndex, count), layout, width);
            // The small addition keeps a whole pixel that floating point left slightly short from
            // being cut to the one below.
            if (!xs.empty())
                return barX(bar) + int(xs[index] + 1e-6);
        }
    }
    // With the first record at 20, a natural width of 220 and an actual one of 320, a record at
    // 120 lands at 20 + 100 * 300 / 200 = 170. The 64-bit product keeps the multiplication from
    // overflowing.
    return barX(bar) + first.x + int(qint64(record.x - first.x) * actual / natural);
}

// Relative to the system, since the position cancels out in the difference of the two barX values;
// painting code adds it back. A bar or staff outside the system gives an empty rectangle.
QRect KVScoreSystem::barRect(int bar, int staff) const
{
    if (!containsBar(bar) || staffSlot(staff) < 0 || staffSlot(staff) >= m_staves.size() ||
        size_t(staffSlot(staff)) >= m_staffLayouts.size())
        return {};
    QRect rect = staffRect(staff);
    rect.translate(barX(bar) - barX(m_firstBar), 0);
    rect.setWidth(barWidth(bar));
    return rect;
}

// The last bar takes the remaining width, so the search starts one before it. A run of multi-rest
// bars is stepped back to its first bar: with the last bar 9 and candidates 6 to 8, the result is
// 6. A system of one bar gives a number below m_firstBar.
int KVScoreSystem::lastResizableBar() const
{
    int bar = m_lastBar - 1;
    if (m_host && m_host->allowMultirests() && m_scoreView && m_scoreView->isMultiRest()) {
        while (m_firstBar < bar && m_host->isMultiRestCandidate(bar) &&
               m_host->isMultiRestCandidate(bar - 1))
            --bar;
    }
    return bar;
}

// Passes the place of every beat to the renderers, between beginPlacement and endPlacement. Both
// calls reach each renderer even when the system is not live and nothing is placed.
void KVScoreSystem::updatePositions()
{
    if (m_bars.empty())
        return;
    const int count = int(m_bars.size());
    // An equal share of the natural width, rounded down, or 0 when bars are not forced to one
    // size.
    for (BarLayout& record : m_bars)
        record.forcedWidth = m_style.sameSizeForAllBars ? m_naturalWidth / count : 0;
    for (KVStaffRenderer* r : m_staffRenderers)
        r->beginPlacement();
    // offsetX adds the position, so it is zeroed to make the placements relative to the system. It
    // stays at zero until the next draw or setDrawPosition.
    m_position = QPoint(0, 0);
    if (m_live && m_staffLayouts.size() == size_t(m_staves.size())) {
        for (int s = 0; s < m_staves.size(); ++s) {
            setCurrentStaff(s);
            const kv::Track* t = track(m_staves[s].trackIndex);
            KVStaffRenderer* r =
                t ? staffRendererFor(t->type(), m_staves[s].trackViewType) : nullptr;
            if (!r)
                continue;
            const int staff = m_firstStaff + s;
            for (int bar = m_firstBar; bar <= m_lastBar; ++bar) {
                const kv::Bar* b = barOf(staff, bar);
                // Collapsed and simile bars show no beats of their own, so they get no placements.
                if (!b || isBarCollapsed(bar) || b->isSimileBar())
                    continue;
                // The same line origin that drawStaffEntry uses, so placed beats match the drawn
                // ones.
                const int y = barRect(bar, staff).top() - m_staffLayouts[size_t(s)].top;
                for (const utils::rational& offset : m_offsetSets[size_t(barSlot(bar))]) {
                    if (!b->findBeatAtDrawingOffset(offset).empty())
                        r->placeBeat(b, offset, offsetX(bar, offset), y);
                }
            }
        }
    }
    for (KVStaffRenderer* r : m_staffRenderers)
        r->endPlacement();
}
