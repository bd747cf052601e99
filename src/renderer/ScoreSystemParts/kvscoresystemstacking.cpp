#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/bands/kvbandmap.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/kvbarnumbering.h"
#include "renderer/interfaces/systemhost.h"
#include "renderer/staves/kvdrumstaffrenderer.h"
#include "renderer/staves/kvpitchedstaffrenderer.h"
#include "renderer/staves/kvstaffrenderer.h"
#include "renderer/staves/kvstringedstaffrenderer.h"

#include <QFontMetricsF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

kv::MasterBar* KVScoreSystem::masterBar(int bar) const
{
    const kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    return score ? score->masterTrack()->masterBar(bar) : nullptr;
}

void KVScoreSystem::compute(std::span<const BarMeasure* const> measured)
{
    if (m_host)
        m_host->countSystemComputation(true);
    if (m_live && m_host)
        m_host->clearSystemCache(this);
    m_naturalWidth = 0;
    m_naturalHeight = 0;
    if (!m_scoreView || m_staves.isEmpty() || !m_host)
        return;
    m_bars.clear();
    m_offsetSpacings.clear();
    m_staffLayouts.clear();
    m_hitZones.clear();
    m_offsetSets.clear();
    m_offsetOrders.clear();
    m_bandMap->clear();
    dropNotationRecords();
    const int barCount = m_host->barCount();
    if (m_firstBar >= barCount)
        return;
    m_lastBar = std::min(m_lastBar, barCount - 1);
    int sum = 0;
    for (int bar = m_firstBar; bar <= m_lastBar; ++bar) {
        BarLayout record;
        record.x = sum;
        const size_t slot = size_t(bar - m_firstBar);
        const BarMeasure* measure = slot < measured.size() ? measured[slot] : nullptr;
        if (measure && !splitsBeforeCoda(bar))
            layoutBar(bar, record, &measure->layoutCache, measure->layoutCacheOrigin);
        else
            layoutBar(bar, record);
        m_bars.push_back(record);
        sum += record.naturalWidth;
    }
    m_staffLayouts.assign(size_t(m_staves.size()), StaffLayout());
    // A staff the score hides in every bar of the system is left out of it, unless every staff
    // is. A hidden bar that holds notes (written since) shows its staff: nothing written is
    // kept out of sight.
    m_hiddenEntries.assign(size_t(m_staves.size()), false);
    for (int entry = 0; entry < m_staves.size(); ++entry) {
        bool hidden = true;
        for (int bar = m_firstBar; bar <= m_lastBar && hidden; ++bar) {
            const kv::Bar* b = barOf(m_firstStaff + entry, bar);
            hidden = b && b->attribute(kv::attr::BarStaffHidden, utils::Variant(0)).getInt() == 1 &&
                     b->isEmptyOrFullOfRests();
        }
        m_hiddenEntries[size_t(entry)] = hidden;
    }
    if (std::all_of(m_hiddenEntries.begin(), m_hiddenEntries.end(), [](bool h) { return h; }))
        m_hiddenEntries.assign(m_hiddenEntries.size(), false);
    m_naturalWidth = sum;
    if (m_live)
        updatePositions();
    const int space = m_host->spaceSize();
    m_naturalHeight = stackStaves(space * m_style.insertSize / 2, m_firstBar, m_lastBar) +
                      space * m_style.insertSize / 2;
    m_ratioSum = 0.0;
    for (int bar = m_firstBar; bar <= m_lastBar; ++bar)
        m_ratioSum += barWidthRatio(bar);
    // Stored ratios that add up to 0 count as 1, so no bar width divides by zero.
    if (m_ratioSum == 0.0)
        m_ratioSum = 1.0;
    if (m_live) {
        updatePositions();
        resetArcs(m_firstBar);
    }
}

void KVScoreSystem::dropNotationRecords()
{
    // The notation records point at bars the model may have deleted since the last pass: drop
    // them, every bar is prepared again by the pass that follows.
    for (KVStandardNotationRenderer* r :
         {static_cast<KVStandardNotationRenderer*>(m_pitchedRenderer.get()),
          static_cast<KVStandardNotationRenderer*>(m_stringedRenderer.get()),
          static_cast<KVStandardNotationRenderer*>(m_drumRenderer.get())}) {
        if (r)
            r->clearBarEntries();
    }
}

void KVScoreSystem::makeLive()
{
    if (m_live)
        return;
    m_live = true;
    // The state a live compute starts its placement from: no prepared notes, no hit zones.
    m_hitZones.clear();
    dropNotationRecords();
    updateVerticalLayout();
}

void KVScoreSystem::updateVerticalLayout()
{
    if (m_host)
        m_host->countSystemComputation(false);
    m_staffLayouts.assign(size_t(m_staves.size()), StaffLayout());
    m_bandMap->clear();
    updatePositions();
    if (m_host && !m_bars.empty()) {
        const int space = m_host->spaceSize();
        m_naturalHeight = stackStaves(space * m_style.insertSize / 2, m_firstBar, m_lastBar) +
                          space * m_style.insertSize / 2;
    }
    updatePositions();
    resetArcs(m_firstBar);
}

void KVScoreSystem::collectStaffBands(int entry, int firstBar, int lastBar,
                                      std::vector<OffsetExtent>& extents)
{
    const int staff = m_firstStaff + entry;
    KVStaffRenderer* r = staffRendererOfEntry(staff);
    setCurrentStaff(entry);
    for (int bar = firstBar; bar <= lastBar; ++bar) {
        const kv::Bar* b = barOf(staff, bar);
        if (!b || isBarCollapsed(bar))
            continue;
        const kv::MasterBar* master = masterBar(bar);
        if (entry == firstShownEntry() && master)
            collectMasterBarBands(*master);
        // The renderer's band elements and extents read the notes it prepared last.
        if (r) {
            r->prepareNotes(b);
            r->collectBarHeaderBandElements(entry, master);
        }
        const std::set<utils::rational>& offsets = m_offsetSets[size_t(barSlot(bar))];
        for (const utils::rational& offset : offsets) {
            collectBeatTexts(entry, offset, *b);
            if (r)
                r->collectBandElements(entry, offset, b);
        }
        if (!r || b->simileMark() != 0)
            continue;
        // The extents read the stems as drawn: the notes just prepared are placed first, or
        // their stems would keep the full length they have before beams and placement shorten
        // them, and every staff would stand in room its stems never take.
        r->beginPlacement();
        for (const utils::rational& offset : offsets) {
            if (!b->findBeatAtDrawingOffset(offset).empty())
                r->placeBeat(b, offset, offsetX(bar, offset), 0);
        }
        r->endPlacement();
        for (const utils::rational& offset : offsets) {
            // The staff's frame at the beats (the stacking reads its top only) and their ink.
            int frameTop = INT_MAX, frameBottom = 0, inkTop = INT_MAX, inkBottom = INT_MIN;
            for (int v = 0; v < 4; ++v)
                r->beatVerticalExtent(offset, b, v, &frameTop, &frameBottom, &inkTop, &inkBottom);
            NoteExtent extent{frameTop, inkTop, inkBottom};
            if (frameTop == INT_MAX && inkTop == INT_MAX && inkBottom == INT_MIN)
                extent = noteExtentAt(r, b, offset);
            extents.push_back({bar, offset, std::min(extent.frameTop, 0),
                               std::min(extent.inkTop, 0), std::max(extent.inkBottom, 0)});
        }
    }
}

int KVScoreSystem::stackStaves(int y, int firstBar, int lastBar)
{
    const int space = m_host->spaceSize();
    const int count = int(m_staves.size());
    if (m_bars.empty() || m_staffLayouts.size() != size_t(count))
        return y;
    for (int s = 0; s < count; ++s)
        m_bandMap->eraseBars(s, firstBar, lastBar);
    std::vector<std::vector<OffsetExtent>> extents(static_cast<size_t>(count));
    for (int s = 0; s < count; ++s) {
        if (!isEntryHidden(s))
            collectStaffBands(s, firstBar, lastBar, extents[size_t(s)]);
    }
    const int firstShown = firstShownEntry();
    const int lastShown = lastShownEntry();
    const StackColumns columns = stackColumns(firstBar, lastBar);
    const bool repeatCount = playsARepeatMoreThanTwice(firstBar, lastBar);
    // The last staff shown above, and the y under its room.
    const StaffLayout* previous = nullptr;
    int previousBottom = 0;

    for (int s = 0; s < count; ++s) {
        StaffLayout& layout = m_staffLayouts[size_t(s)];
        if (isEntryHidden(s)) {
            // In its place, without room: its neighbours stand as if it were not there.
            layout.originY = y;
            layout.reach = StaffOutline(columns.size(), 0, 0);
            continue;
        }
        setCurrentStaff(s);
        const TrackGroupEdges edges = trackGroupEdges(s);
        if (edges.opens)
            y += int(m_style.bracketCurveHeight * float(space));

        StaffMeasure staff = measureStaff(s, firstBar, lastBar, columns, extents[size_t(s)]);
        collectTempoAutomations();
        layoutBands(s);
        // Room for a repeat count above every staff when a repeat is played more than twice;
        // otherwise a space above the first staff for the bar numbers, and none above the
        // others.
        const int repeatRoom = repeatCount ? 2 : (s == firstShown ? 1 : 0);
        fitStaffRoom(s, columns, repeatRoom, staff);
        placeBandsAbove(s, staff.clearOfSlurs, staff.frameTop, staff.top, staff.lastTop,
                        staff.above);
        recordStaffRoom(layout, staff, y);
        const std::vector<int> belowEdges = stackBandsUnderStaff(s, columns, staff, layout);
        const std::vector<int> aboveEdges = stackBandsOverStaff(s, columns, staff, layout, y);
        std::vector<int> beatsTop = completeOutline(staff, layout, belowEdges, aboveEdges,
                                                    repeatCount ? -repeatRoom * space : INT_MAX);

        // A staff nests under the one shown above it (a hidden staff between them has no
        // room): it stands as far down as the content of the two needs column by column, never
        // lower than their whole rooms one under the other.
        if (previous && !columns.empty()) {
            const int gap = y - previousBottom;
            layout.originY = std::min(
                layout.originY, previous->originY + staff.outline.tuckUnder(previous->reach) + gap);
        }
        if (s == firstShown)
            layout.originY += placeBarNumbersOver(s, columns, staff, beatsTop, layout);

        y = layout.originY + layout.top + layout.height + layout.bandsBelow;
        layout.reach = std::move(staff.outline);
        previous = &layout;
        previousBottom = y;
        if (s < lastShown)
            y += space * (m_staves[s + 1].trackIndex == m_staves[s].trackIndex
                              ? m_style.insertSizeSameTrack
                              : m_style.insertSize);
        if (edges.closes)
            y += int(m_style.bracketCurveHeight * float(space));
    }
    return y;
}

KVScoreSystem::StackColumns KVScoreSystem::stackColumns(int firstBar, int lastBar) const
{
    StackColumns columns;
    for (int bar = firstBar; bar <= lastBar; ++bar) {
        columns.firstOfBar.push_back(columns.positions.size());
        const size_t slot = size_t(barSlot(bar));
        if (slot < m_offsetSets.size()) {
            for (const utils::rational& offset : m_offsetSets[slot]) {
                columns.indexOf[{bar, offset}] = columns.positions.size();
                columns.positions.emplace_back(bar, offset);
            }
        }
    }
    columns.firstOfBar.push_back(columns.positions.size());
    for (const auto& [bar, offset] : columns.positions)
        columns.xs.push_back(barLayout(bar).x + offsetSpacing(bar, offset).x);
    return columns;
}

bool KVScoreSystem::playsARepeatMoreThanTwice(int firstBar, int lastBar) const
{
    for (int bar = firstBar; bar <= lastBar; ++bar) {
        const kv::MasterBar* master = masterBar(bar);
        if (master && master->hasRepeatEnd() && master->repeatCount() > 2)
            return true;
    }
    return false;
}

KVScoreSystem::TrackGroupEdges KVScoreSystem::trackGroupEdges(int entry) const
{
    const int count = int(m_staves.size());
    const int track = m_staves[entry].trackIndex;
    TrackGroupEdges edges;
    edges.opens = count >= 2 && entry < count - 1 && m_staves[entry + 1].trackIndex == track &&
                  (entry == 0 || m_staves[entry - 1].trackIndex != track);
    edges.closes = count >= 2 && entry > 0 && m_staves[entry - 1].trackIndex == track &&
                   (entry == count - 1 || m_staves[entry + 1].trackIndex != track);
    return edges;
}

KVScoreSystem::StaffMeasure KVScoreSystem::measureStaff(int entry, int firstBar, int lastBar,
                                                        const StackColumns& columns,
                                                        const std::vector<OffsetExtent>& extents)
{
    const int space = m_host->spaceSize();
    const int staff = m_firstStaff + entry;
    StaffMeasure m;
    m.extents = extents;
    m.renderer = staffRendererOfEntry(staff);
    KVStaffRenderer* r = m.renderer;
    const VerticalExtent clef = r ? r->clefHeight(barOf(staff, m_firstBar)) : VerticalExtent();
    m.clefTop = clef.top;
    m.clefBottom = clef.bottom;
    m.top = clef.top;
    m.bottom = clef.bottom;
    m.outline = StaffOutline(columns.size(), 0, 0);
    m.clearance = StaffOutline(columns.size(), 0, 0);
    m.inkFloors.assign(columns.size(), 0);
    m.laneFloors.assign(columns.size(), 0);
    for (int bar = firstBar; bar <= lastBar && r; ++bar) {
        const VerticalExtent extent = r->staffExtent(barOf(staff, bar));
        m.top = std::min(m.top, extent.top);
        m.bottom = std::max(m.bottom, extent.bottom);
        m.lastTop = extent.top;
        m.lastBottom = extent.bottom;
        const VerticalExtent lines = r->linesExtent(barOf(staff, bar));
        const size_t slot = size_t(barSlot(bar));
        for (size_t i = columns.firstOfBar[slot]; i < columns.firstOfBar[slot + 1]; ++i) {
            m.outline.ceilings[i] = extent.top;
            m.outline.floors[i] = extent.bottom;
            m.clearance.ceilings[i] = lines.top - space;
            m.clearance.floors[i] = lines.bottom + space;
            m.inkFloors[i] = lines.bottom + space / 2;
            m.laneFloors[i] = extent.bottom;
        }
        // A clef change stands at the start of its bar.
        const kv::Bar* b = barOf(staff, bar);
        const kv::Bar* before = bar > firstBar ? barOf(staff, bar - 1) : nullptr;
        const size_t first = columns.firstOfBar[slot];
        if (b && before && first < columns.firstOfBar[slot + 1] &&
            (b->clef() != before->lastClef() || b->ottavia() != before->ottavia())) {
            const VerticalExtent change = r->clefHeight(b);
            m.outline.reach(first, change.top, change.bottom);
        }
    }
    for (const OffsetExtent& o : extents) {
        m.frameTop = std::min(m.frameTop, o.frameTop);
        m.inkTop = std::min(m.inkTop, o.inkTop);
        m.inkBottom = std::max(m.inkBottom, o.inkBottom);
        const auto column = columns.indexOf.find({o.bar, o.offset});
        if (column == columns.indexOf.end())
            continue;
        const size_t i = column->second;
        m.outline.reach(i, std::min(o.frameTop, o.inkTop), o.inkBottom);
        m.clearance.reach(i, std::min(o.frameTop, o.inkTop) - space, o.inkBottom + space);
        m.inkFloors[i] = std::max(m.inkFloors[i], o.inkBottom + space / 2);
        m.laneFloors[i] = std::max(m.laneFloors[i], o.inkBottom + space / 2);
    }
    return m;
}

std::vector<int> KVScoreSystem::StaffMeasure::notesTops(int space) const
{
    std::vector<int> tops = clearance.ceilings;
    for (int& t : tops)
        t += space;
    return tops;
}

void KVScoreSystem::fitStaffRoom(int entry, const StackColumns& columns, int repeatRoom,
                                 StaffMeasure& m)
{
    const int space = m_host->spaceSize();
    m.frameTop = std::min(m.frameTop, -repeatRoom * space);
    m.inkTop = std::min(m.inkTop, -repeatRoom * space);
    m.above = bandGroupHeight(entry, BandsAbove);
    m.below = bandGroupHeight(entry, BandsBelow);

    // The slurs over the notes: where bands above stand, they stand over the slurs too.
    m.slursAbove = bandEntries(entry, BandsAbove).empty()
                       ? std::vector<int>(columns.size(), INT_MAX)
                       : slurReach(entry, columns.indexOf, m.notesTops(space), false);
    m.clearOfSlurs = m.extents;
    for (OffsetExtent& o : m.clearOfSlurs) {
        const auto column = columns.indexOf.find({o.bar, o.offset});
        if (column != columns.indexOf.end() && m.slursAbove[column->second] != INT_MAX &&
            bandGroupHeightAt(entry, BandsAbove, o.bar, o.offset) > 0)
            o.inkTop = std::min(o.inkTop, m.slursAbove[column->second]);
    }

    // The staff's top: its content, or what the bands above leave of it.
    int limit = -m.frameTop;
    for (const OffsetExtent& o : m.clearOfSlurs)
        limit = std::min(limit, o.inkTop + m.above -
                                    bandGroupHeightAt(entry, BandsAbove, o.bar, o.offset));
    limit = std::min(limit, m.inkTop + m.above);
    m.top = std::min({m.top, limit, m.lastTop});
    // A staff of fewer than five lines centres its time signature on them, up to two spaces
    // above its extent: its room holds it.
    m.fewLines = !columns.empty() && m.renderer &&
                 m.renderer->lineCount(barOf(m_firstStaff + entry, m_firstBar)) < 5;
    if (m.fewLines)
        m.top = std::min(m.top, std::min(m.outline.ceilings[0], m.clefTop) - 2 * space);
    // The staff's extent carries its own room under the lines; notes below it get half a
    // space, as in every bar whose bands below rise to its own content.
    m.bottom = std::max({m.bottom, m.inkBottom + space / 2, m.lastBottom});
}

void KVScoreSystem::recordStaffRoom(StaffLayout& layout, const StaffMeasure& m, int y) const
{
    layout.bandsBelow = m.below;
    layout.bandsAbove = std::max(layout.bandsAbove, m.above);
    layout.linesHeight = std::max(layout.linesHeight, m.lastBottom - m.lastTop);
    layout.top = std::min(layout.top, m.top);
    layout.height = std::max(layout.height, m.bottom - m.top);
    layout.contentTop = std::min({layout.contentTop, m.inkTop, m.frameTop, m.top});
    layout.originY = layout.bandsAbove + y - layout.top;
}

std::vector<int> KVScoreSystem::dynamicFloors(int entry, const StackColumns& columns,
                                              const std::vector<int>& inkFloors)
{
    // A hairpin reaches over its columns to the next one: it stays clear of the ink of its
    // neighbours. A dynamic stays clear of the ink of the columns its own ink spans.
    std::vector<int> floors = StaffOutline::widenedFloors(inkFloors);
    const BandKindMap& bandsBelow = bandEntries(entry, BandsBelow);
    const auto renderer = bandRenderers().find(DynamicsBand);
    KVBandRenderer* letters = renderer != bandRenderers().end() ? renderer->second : nullptr;
    const auto dynamicBand = bandsBelow.find(DynamicsBand);
    if (dynamicBand == bandsBelow.end() || !letters || m_offsetSpacings.size() != columns.size())
        return floors;
    const int space = m_host->spaceSize();
    const BandRecord& band = dynamicBand->second;
    const auto hairpinBand = bandsBelow.find(CrescendoBand);
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto& [bar, offset] = columns.positions[i];
        if (!band.standsAt(bar, offset))
            continue;
        const auto [left, right] = letters->elementSpan(band.dataAt(bar, offset));
        const int x = naturalBandElementX(bar, columns.xs[i], {left, right});
        const int from = x + left - space / 2;
        const int to = x + right + space / 2;
        int floor = inkFloors[i];
        for (size_t j = 0; j < columns.size(); ++j) {
            const OffsetSpacing& spacing = m_offsetSpacings[j];
            const int inkLeft = columns.xs[j] + spacing.left - spacing.lead;
            const int inkRight = columns.xs[j] + spacing.left + spacing.width;
            if (inkLeft < to && inkRight > from)
                floor = std::max(floor, inkFloors[j]);
        }
        const bool hairpin =
            hairpinBand != bandsBelow.end() && hairpinBand->second.standsAt(bar, offset);
        floors[i] = hairpin ? std::max(floors[i], floor) : floor;
    }
    return floors;
}

std::vector<int> KVScoreSystem::stackBandsUnderStaff(int entry, const StackColumns& columns,
                                                     const StaffMeasure& m, StaffLayout& layout)
{
    // The bands below stand element by element under the notes and one another; the room under
    // the staff is what they take.
    std::vector<int> edges(columns.size(), INT_MIN);
    const BandKindMap& bandsBelow = bandEntries(entry, BandsBelow);
    if (bandsBelow.empty())
        return edges;
    const int space = m_host->spaceSize();
    // Dynamics, hairpins and texts under the staff stand under a slur under the notes.
    // (The lyrics keep their place: a slur over a syllable is shallow.)
    std::vector<int> contentBottoms = m.clearance.floors;
    for (int& b : contentBottoms)
        b -= space;
    const std::vector<int> slurs = bandsBelow.count(DynamicsBand) ||
                                           bandsBelow.count(CrescendoBand) ||
                                           bandsBelow.count(FreeTextBand)
                                       ? slurReach(entry, columns.indexOf, contentBottoms, true)
                                       : std::vector<int>(columns.size(), INT_MIN);
    BandFloors floors;
    floors.lanes = m.laneFloors;
    floors.texts = m.laneFloors;
    floors.dynamics = dynamicFloors(entry, columns, m.inkFloors);
    // The ink of a dynamic stands half a space under a slur under the notes, as over one above
    // them; a text's row under the slur.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (slurs[i] == INT_MIN)
            continue;
        floors.dynamics[i] = std::max(floors.dynamics[i], slurs[i] + space / 2);
        floors.texts[i] = std::max(floors.texts[i], slurs[i]);
    }
    // From the top of the group: the bottom of the staff's room.
    const int groupTop = layout.top + layout.height;
    for (std::vector<int>* f : {&floors.lanes, &floors.texts, &floors.dynamics}) {
        for (int& v : *f)
            v -= groupTop;
    }
    StackedBands stacked = stackBands(entry, BandsBelow, columns, floors);
    if (stacked.farthest != INT_MIN) {
        layout.bandsBelow = std::max(0, stacked.farthest);
        edges = std::move(stacked.edges);
    }
    return edges;
}

std::vector<int> KVScoreSystem::stackBandsOverStaff(int entry, const StackColumns& columns,
                                                    const StaffMeasure& m, StaffLayout& layout,
                                                    int y)
{
    // The bands above stand element by element over the notes and one another; the room above
    // the staff is what they take.
    std::vector<int> edges(columns.size(), INT_MAX);
    BandKindMap* above = m_bandMap->bandEntriesToPlace(entry, BandsAbove);
    if (!above)
        return edges;
    const int space = m_host->spaceSize();
    // A space over the notes, half a space over the top of a slur.
    std::vector<int> ceilings = m.clearance.ceilings;
    for (size_t i = 0; i < ceilings.size(); ++i) {
        if (m.slursAbove[i] != INT_MAX)
            ceilings[i] = std::min(ceilings[i], m.slursAbove[i] - space / 2);
        ceilings[i] -= layout.top - layout.bandsAbove;
    }
    const BandFloors floors{ceilings, ceilings, ceilings};
    StackedBands stacked = stackBands(entry, BandsAbove, columns, floors);
    if (stacked.farthest == INT_MAX)
        return edges;
    // The room keeps what it needs for the notes, the clef and everything else over the lines.
    int roof = std::min({m.frameTop, m.inkTop, m.clefTop});
    for (const int t : m.outline.ceilings)
        roof = std::min(roof, t);
    const int spare = std::min(layout.bandsAbove, roof - (layout.top - layout.bandsAbove));
    const int shift = std::min(stacked.farthest, std::max(0, spare));
    for (auto& [kind, band] : *above) {
        band.y -= shift;
        for (auto& [position, raised] : band.raisedY)
            raised -= shift;
    }
    for (int& t : stacked.edges) {
        if (t != INT_MAX)
            t -= shift;
    }
    layout.bandsAbove -= shift;
    layout.originY = layout.bandsAbove + y - layout.top;
    return std::move(stacked.edges);
}

std::vector<int> KVScoreSystem::completeOutline(StaffMeasure& m, const StaffLayout& layout,
                                                const std::vector<int>& belowEdges,
                                                const std::vector<int>& aboveEdges,
                                                int repeatRow) const
{
    const int space = m_host->spaceSize();
    StaffOutline& outline = m.outline;
    // The elements below in the outline where their ink stands; the outline takes the reach of
    // its neighbours, which covers their ends, so the staff under them keeps clear of
    // everything they hold too.
    for (size_t i = 0; i < outline.columnCount(); ++i) {
        if (belowEdges[i] != INT_MIN)
            outline.reach(i, INT_MAX, layout.top + layout.height + belowEdges[i]);
    }
    if (repeatRow != INT_MAX)
        outline.reserveRowAbove(repeatRow);
    // What stands over each column but the clef at the system's start: the bar numbers stand
    // beside the clef, over the beats.
    std::vector<int> beatsTop = outline.ceilings;
    if (!outline.empty())
        outline.reach(0, m.clefTop, m.clefBottom);
    outline = outline.widened();
    // The elements above where their ink stands: their columns are those under the ink, and
    // the outline of the staff above already reaches across its neighbours.
    for (size_t i = 0; i < outline.columnCount(); ++i) {
        if (aboveEdges[i] == INT_MAX)
            continue;
        const int inkTop = layout.top - layout.bandsAbove + aboveEdges[i];
        outline.reach(i, inkTop, INT_MIN);
        beatsTop[i] = std::min(beatsTop[i], inkTop);
    }
    // The system's first column holds the clef, key and time signature.
    if (m.fewLines)
        outline.ceilings[0] -= 2 * space;
    return beatsTop;
}

int KVScoreSystem::placeBarNumbersOver(int entry, const StackColumns& columns,
                                       const StaffMeasure& m, std::vector<int> beatsTop,
                                       const StaffLayout& layout)
{
    // The bar numbers stand over the first staff, inside the system's room, and over a slur
    // that passes the bar line.
    const std::vector<int> slurs =
        slurReach(entry, columns.indexOf, m.notesTops(m_host->spaceSize()), false, columns.xs);
    for (size_t i = 0; i < beatsTop.size() && i < slurs.size(); ++i)
        beatsTop[i] = std::min(beatsTop[i], slurs[i]);
    const int roomTop = layout.top - layout.bandsAbove;
    return roomTop - placeBarNumbers(beatsTop, roomTop);
}

std::vector<int> KVScoreSystem::slurReach(
    int entry, const std::map<std::pair<int, utils::rational>, size_t>& columnOf,
    const std::vector<int>& content, bool below, const std::vector<int>& shapedOver)
{
    std::vector<int> reach(content.size(), below ? INT_MIN : INT_MAX);
    auto* notation =
        dynamic_cast<KVStandardNotationRenderer*>(staffRendererOfEntry(m_firstStaff + entry));
    const kv::Track* t = track(m_staves[entry].trackIndex);
    if (!notation || !t || reach.empty())
        return reach;
    const int space = m_host->spaceSize();
    // Shaped, where the reach is taken: at the column's notes, or at the bar line for a bar's
    // first column.
    const bool shaped = shapedOver.size() == content.size();
    const std::vector<int>& notesX = shapedOver;
    std::vector<int> takenX = shaped ? shapedOver : std::vector<int>();
    for (const auto& [column, index] : columnOf) {
        const auto& [bar, offset] = column;
        if (shaped && index < takenX.size() &&
            offset == *m_offsetSets[size_t(barSlot(bar))].begin())
            takenX[index] = barLayout(bar).x;
    }
    const auto columnOfBeat = [&](const kv::Beat* beat, size_t otherwise) {
        if (!beat)
            return otherwise;
        const auto found = columnOf.find({beat->bar()->index(), beat->drawingOffset()});
        return found != columnOf.end() ? found->second : otherwise;
    };
    for (int voice = 0; voice < 4; ++voice) {
        std::vector<KVStandardNotationRenderer::WrittenSlur> slurs;
        if (!notation->writtenSlurs(t, voice, &slurs))
            continue;
        const kv::Bar* opening = barOf(m_firstStaff + entry, m_firstBar);
        const kv::Voice* own = opening ? opening->voice(voice) : nullptr;
        for (const KVStandardNotationRenderer::WrittenSlur& slur : slurs) {
            const bool before = slur.start && slur.start->bar()->index() < m_firstBar;
            const kv::Beat* opens =
                before ? (own && own->beatCount() > 0 ? own->beat(0) : nullptr) : slur.start;
            if (!opens)
                continue;
            bool tuplet = false;
            for (const kv::Beat* b = opens; b && b->bar()->index() <= m_lastBar && !tuplet;
                 b = b == slur.end ? nullptr : b->nextBeat(kv::Beat::CrossBars))
                tuplet = b->rhythm().hasPrimaryTuplet();
            if (notation->slurStandsBelow(opens, slur.end ? slur.end : opens, slur.end != nullptr,
                                          slur.placement, tuplet) != below)
                continue;
            const size_t first = columnOfBeat(before ? nullptr : slur.start, 0);
            const size_t last = columnOfBeat(slur.end, reach.size() - 1);
            if (first > last || last >= reach.size())
                continue;
            const auto from = content.begin() + std::ptrdiff_t(first);
            const auto to = content.begin() + std::ptrdiff_t(last) + 1;
            const int arc = below ? *std::max_element(from, to) + 2 * space
                                  : *std::min_element(from, to) - 2 * space;
            for (size_t i = first; i <= last; ++i) {
                int at = arc;
                if (shaped && notesX[last] > notesX[first]) {
                    // The slur's ends stand a space off their notes.
                    const double t = std::clamp(double(takenX[i] - notesX[first]) /
                                                    double(notesX[last] - notesX[first]),
                                                0.0, 1.0);
                    const double ends = content[first] + (content[last] - content[first]) * t +
                                        (below ? space : -space);
                    at = int(std::lround(ends + (arc - ends) * 4.0 * t * (1.0 - t)));
                    at = below ? std::min(at, arc) : std::max(at, arc);
                }
                reach[i] = below ? std::max(reach[i], at) : std::min(reach[i], at);
            }
        }
    }
    return reach;
}

KVScoreSystem::NoteExtent KVScoreSystem::noteExtentAt(KVStaffRenderer* r, const kv::Bar* bar,
                                                      const utils::rational& offset) const
{
    NoteExtent extent;
    const int space = m_host->spaceSize();
    for (const kv::Beat* beat : bar->findBeatAtDrawingOffset(offset)) {
        for (const kv::Note* note : beat->notes()) {
            const int ny = r->yOfLine(r->lineOfNote(note)) + r->lineZeroOffset();
            extent.frameTop = std::min(extent.frameTop, ny - space);
            extent.inkTop = std::min(extent.inkTop, ny - space);
            extent.inkBottom = std::max(extent.inkBottom, ny + space);
        }
    }
    return extent;
}

void KVScoreSystem::placeBandsAbove(int entry, const std::vector<OffsetExtent>& offsetTops,
                                    int contentTop, int top, int lastTop, int above)
{
    BandKindMap* bands = m_bandMap->bandEntriesToPlace(entry, BandsAbove);
    if (!bands || bands->empty())
        return;
    const int space = m_host->spaceSize();
    const int rows = KVBandMap::rowCount(*bands);
    std::vector<int> oldY(size_t(rows), 0);
    std::vector<int> heights(size_t(rows), 0);
    for (const auto& [kind, band] : *bands) {
        oldY[size_t(band.row)] = band.y;
        heights[size_t(band.row)] = band.height;
    }
    const int shift =
        std::min(std::max(contentTop - lastTop, 0), above) + contentTop - top - space / 2;
    std::vector<int> newY(size_t(rows), 0);
    for (int row = 0; row < rows; ++row)
        newY[size_t(row)] = oldY[size_t(row)] + shift;

    // Rows that would reach into the notes under them move up, with every row above them.
    int largest = 0;
    int lastRow = -1;
    for (const OffsetExtent& o : offsetTops) {
        const int occupied = bandGroupHeightAt(entry, BandsAbove, o.bar, o.offset);
        for (int row = 0; row < rows; ++row) {
            if (oldY[size_t(row)] >= occupied)
                continue;
            const int edge = heights[size_t(row)] - above + newY[size_t(row)] + top;
            if (edge > o.inkTop) {
                largest = std::max(largest, edge - o.inkTop);
                lastRow = std::max(lastRow, row);
            }
        }
    }
    for (int row = 0; row <= lastRow; ++row)
        newY[size_t(row)] -= largest;
    for (auto& [kind, band] : *bands)
        band.y = newY[size_t(band.row)];
}

QString KVScoreSystem::barNumberText(int bar) const
{
    if (m_style.barIndexDrawType == 2 || (m_style.barIndexDrawType == 1 && bar != m_firstBar))
        return {};
    const kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    const kv::MasterTrack* master = score ? score->masterTrack() : nullptr;
    if (!KVBarNumbering::isNumberShown(master, bar))
        return {};
    return QString::number(KVBarNumbering::numberOfIndex(master, bar));
}

int KVScoreSystem::barNumberX(int bar) const
{
    // Just after the bar line, or after the clef, key and time signature that open the bar.
    const int signature = barLayout(bar).signatureSpacing;
    return signature > 0 ? signature + m_host->spaceSize() / 2 : -2;
}

int KVScoreSystem::placeBarNumbers(const std::vector<int>& outlineTop, int roomTop)
{
    const int space = m_host->spaceSize();
    KVStaffRenderer* r = staffRendererOfEntry(m_firstStaff);
    int room = roomTop;
    size_t column = 0;
    size_t previousFirst = 0;
    for (int bar = m_firstBar; bar <= m_lastBar; ++bar) {
        BarLayout& record = m_bars[size_t(barSlot(bar))];
        const size_t first = column;
        const size_t count = m_offsetSets[size_t(barSlot(bar))].size();
        column += count;
        const size_t previousBarFirst = std::exchange(previousFirst, first);
        record.numberBaseline = -2;
        const QString text = barNumberText(bar);
        if (text.isEmpty() || isBarCollapsed(bar))
            continue;
        // The digits' ink, measured at the layout size.
        const QRectF box =
            QFontMetricsF(m_host->layoutFont(BarIndex, 1.0f)).tightBoundingRect(text);
        const int left = barNumberX(bar);
        const int right = left + int(std::ceil(box.right()));
        // The highest point of the beats whose ink begins before the number's right edge, and
        // of a key signature that opens the bar (its sharps and flats reach up to the number).
        int top = 0;
        const kv::Bar* b = barOf(m_firstStaff, bar);
        if (r && b && record.signatureSpacing > 0 && r->keySignatureWidth(b).right > 0)
            top = std::min(top, r->keySignatureHeight(b).top);
        size_t i = 0;
        for (const utils::rational& offset : m_offsetSets[size_t(barSlot(bar))]) {
            if (first + i >= outlineTop.size())
                break;
            const OffsetSpacing& spacing = m_offsetSpacings[first + i];
            // Accidentals before the heads (the room the staff reports they lead with) reach a
            // space above them.
            int lead = 0;
            for (int v = 0; r && b && v < 4; ++v) {
                int l = 0, w = 0, before = 0;
                utils::rational length;
                r->beatHorizontalExtent(offset, b, v, &l, &w, &before, &length);
                lead = std::max(lead, before);
            }
            if (i > 0 && spacing.x + spacing.left - std::max(lead, spacing.lead) >= right)
                break;
            top = std::min(top, outlineTop[first + i] - (lead > 0 ? space : 0));
            ++i;
        }
        // A text of the bar (a chord name of a later beat) whose ink begins under the number.
        if (const int own = bandInkTopLeftOf(bar, first, right + space / 2); own != INT_MAX)
            top = std::min(top, roomTop + own);
        // A text over the end of the bar before (a direction, a chord name) whose ink runs on
        // past the bar line to the number.
        if (bar > m_firstBar) {
            const int row = bandRowReachingInto(bar, previousBarFirst, left - space / 2);
            if (row != INT_MAX)
                top = std::min(top, roomTop + row);
        }
        // Half a space of air, and a space more over a tie that comes in across the bar line.
        bool tieIn = false;
        if (b) {
            for (const kv::Beat* beat : b->findBeatAtDrawingOffset(utils::rational(0))) {
                for (const kv::Note* note : beat->notes())
                    tieIn = tieIn || note->isTieDestination();
            }
        }
        const int clearance = std::max(1, space / 2) + (tieIn ? space : 0);
        record.numberBaseline = top < 0 ? std::min(-2, top - clearance) : -2;
        room = std::min(room, record.numberBaseline + int(std::floor(box.top())));
    }
    return room;
}

int KVScoreSystem::bandRowReachingInto(int bar, size_t firstColumnBefore, int x)
{
    const int slot = barSlot(bar - 1);
    if (slot < 0 || size_t(slot) >= m_offsetSets.size())
        return INT_MAX;
    // x from the bar's left edge, seen from the bar before, at natural widths: stretching the
    // system only moves the bar line away from the text.
    const int reach = x + m_bars[size_t(barSlot(bar))].x - m_bars[size_t(slot)].x;
    int top = INT_MAX;
    const auto& renderers = bandRenderers();
    for (const auto& [kind, band] : bandEntries(0, BandsAbove)) {
        const auto renderer = renderers.find(kind);
        const std::set<utils::rational>* offsets = band.offsetsIn(bar - 1);
        if (band.barLevel || !offsets || renderer == renderers.end() || !renderer->second)
            continue;
        size_t i = firstColumnBefore;
        for (const utils::rational& offset : m_offsetSets[size_t(slot)]) {
            if (i >= m_offsetSpacings.size())
                break;
            const int data = band.dataAt(bar - 1, offset);
            if (offsets->count(offset) &&
                m_offsetSpacings[i].x + renderer->second->elementSpan(data).second > reach)
                top = std::min(
                    top, band.yAt(bar - 1, offset) +
                             (kind == ChordNameBand ? chordNameInkTop(data, band.height) : 0));
            ++i;
        }
    }
    return top;
}

int KVScoreSystem::bandInkTopLeftOf(int bar, size_t firstColumn, int x)
{
    const int slot = barSlot(bar);
    if (slot < 0 || size_t(slot) >= m_offsetSets.size())
        return INT_MAX;
    const int barX = m_bars[size_t(slot)].x;
    int top = INT_MAX;
    const auto& renderers = bandRenderers();
    for (const auto& [kind, band] : bandEntries(0, BandsAbove)) {
        const auto renderer = renderers.find(kind);
        const std::set<utils::rational>* offsets = band.offsetsIn(bar);
        if (band.barLevel || !offsets || renderer == renderers.end() || !renderer->second)
            continue;
        size_t i = firstColumn;
        for (const utils::rational& offset : m_offsetSets[size_t(slot)]) {
            if (i >= m_offsetSpacings.size())
                break;
            if (offsets->count(offset)) {
                const int data = band.dataAt(bar, offset);
                const std::pair<int, int> span = renderer->second->elementSpan(data);
                const int at = naturalBandElementX(bar, barX + m_offsetSpacings[i].x, span);
                if (span.first != span.second && at + span.first - barX < x)
                    top = std::min(
                        top, band.yAt(bar, offset) +
                                 (kind == ChordNameBand ? chordNameInkTop(data, band.height) : 0));
            }
            ++i;
        }
    }
    return top;
}

void KVScoreSystem::resetArcs(int firstBar)
{
    for (int s = 0; s < m_staves.size(); ++s) {
        setCurrentStaff(s);
        const kv::Track* t = track(m_staves[s].trackIndex);
        KVStaffRenderer* r = t ? staffRendererFor(t->type(), m_staves[s].trackViewType) : nullptr;
        if (!r)
            continue;
        r->clearArcs();
        const int staff = m_firstStaff + s;
        const QRect rect = barRect(firstBar, staff);
        r->prepareBandPass(t, rect.left() - headerStartX(),
                           rect.top() - m_staffLayouts[size_t(s)].top);
    }
    updatePositions();
}

int KVScoreSystem::inkHeight(const InkOutline& outline) const
{
    return std::min(outline.lowest() + 1, size().height());
}

KVScoreSystem::InkOutline KVScoreSystem::inkOutline(int step) const
{
    InkOutline outline;
    outline.step = std::max(1, step);
    const int count = int(m_staves.size());
    if (!m_host || count == 0 || m_bars.empty() || m_staffLayouts.size() != size_t(count))
        return outline;
    const int width = std::max(1, size().width());
    const int cells = (width + outline.step - 1) / outline.step;
    outline.top.assign(size_t(cells), INT_MAX);
    outline.bottom.assign(size_t(cells), INT_MIN);
    // Marks the ink between x = left and x = right (system coordinates) as reaching up to top
    // and down to bottom.
    auto mark = [&](int left, int right, int top, int bottom) {
        const int first = std::clamp(left / outline.step, 0, cells - 1);
        const int last = std::clamp(right / outline.step, 0, cells - 1);
        for (int i = first; i <= last; ++i) {
            outline.top[size_t(i)] = std::min(outline.top[size_t(i)], top);
            outline.bottom[size_t(i)] = std::max(outline.bottom[size_t(i)], bottom);
        }
    };

    const int firstShown = firstShownEntry();
    const int lastShown = lastShownEntry();
    const int firstStaff = m_firstStaff + firstShown;
    const int lastStaff = m_firstStaff + lastShown;
    const QRect firstLines = staffLinesRect(firstStaff);
    const QRect lastLines = staffLinesRect(lastStaff);
    outline.linesTop = firstLines.top();
    outline.linesBottom = lastLines.top() + m_staffLayouts[size_t(lastShown)].linesHeight;
    mark(firstLines.left(), firstLines.right(), outline.linesTop, outline.linesBottom);

    // The reach of the outer staves, column by column. Each column's reach already takes its
    // neighbours' (a beat's ink is wider than its column): it covers the room half-way to the
    // columns beside it, the first one the system's header (clef, key and time signature) and
    // the last one the end of the system.
    std::vector<int> xs;
    for (int bar = m_firstBar; bar <= m_lastBar; ++bar) {
        const size_t slot = size_t(barSlot(bar));
        if (slot >= m_offsetSets.size())
            continue;
        for (const utils::rational& offset : m_offsetSets[slot])
            xs.push_back(offsetX(bar, offset) - m_position.x());
    }
    const StaffLayout& upper = m_staffLayouts[size_t(firstShown)];
    const StaffLayout& lower = m_staffLayouts[size_t(lastShown)];
    if (xs.size() == upper.reach.columnCount() && xs.size() == lower.reach.columnCount()) {
        for (size_t i = 0; i < xs.size(); ++i) {
            const int left = i == 0 ? 0 : (xs[i - 1] + xs[i]) / 2;
            const int right = i + 1 == xs.size() ? width : (xs[i] + xs[i + 1]) / 2;
            mark(left, right, outline.linesTop + upper.reach.ceilings[i],
                 outline.linesBottom - lower.linesHeight + lower.reach.floors[i]);
        }
    } else {
        // No columns to follow: the whole rooms of the outer staves.
        mark(0, width, staffRectWithExtents(firstStaff).top(),
             staffRectWithExtents(lastStaff).bottom());
    }

    // Braces reach a space and a half past the outer lines of their staves, brackets their
    // hooks further (as drawDecorations draws them).
    const int space = m_host->spaceSize();
    for (const auto& [first, last] : bracketRuns()) {
        if (last > first && (first == firstShown || last == lastShown)) {
            bool brace = true;
            for (int e = first; e <= last; ++e)
                brace = brace && m_staves[e].staffIndex == e - first;
            const int reach =
                3 * space / 2 +
                (brace ? 0 : int(std::ceil(m_style.bracketCurveHeight * float(space))));
            mark(0, headerStartX(), first == firstShown ? outline.linesTop - reach : INT_MAX,
                 last == lastShown ? outline.linesBottom + reach : INT_MIN);
        }
    }

    // Track names stand left of the staves, the first system's in its indentation.
    for (const StaffLayout& staff : m_staffLayouts) {
        if (!staff.nameRect.isEmpty())
            mark(int(std::floor(staff.nameRect.left())), int(std::ceil(staff.nameRect.right())),
                 int(std::floor(staff.nameRect.top())), int(std::ceil(staff.nameRect.bottom())));
    }

    // The bar numbers stand over the first staff.
    const QFontMetricsF metrics(m_host->layoutFont(BarIndex, 1.0f));
    for (int bar = m_firstBar; bar <= m_lastBar; ++bar) {
        const QString text = barNumberText(bar);
        if (text.isEmpty() || isBarCollapsed(bar))
            continue;
        const QRectF box = metrics.tightBoundingRect(text);
        const int x = barRect(bar, firstStaff).left() + barNumberX(bar);
        const int baseline = outline.linesTop + barLayout(bar).numberBaseline;
        mark(x + int(std::floor(box.left())), x + int(std::ceil(box.right())),
             baseline + int(std::floor(box.top())), outline.linesTop);
    }
    return outline;
}
