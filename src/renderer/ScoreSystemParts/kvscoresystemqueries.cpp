/*
 * Answers questions about the laid-out system: which entries are shown, how wide bars are, where
 * drawing offsets lie and what a point hits. Bar and staff numbers are turned into slots, which
 * index the layout tables. Offset spacings sit in one flat list, bar after bar, so finding one
 * needs the set sizes of the bars before it. Several lookups have no range check and rely on the
 * caller. cursorRect() is more than a query, as it also renews the system's position and current
 * staff.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/bar.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/interfaces/systemhost.h"
#include "renderer/staves/kvstaffrenderer.h"

#include <algorithm>
#include <iterator>

bool KVScoreSystem::isEntryHidden(int entry) const
{
    return entry >= 0 && size_t(entry) < m_hiddenEntries.size() && m_hiddenEntries[size_t(entry)];
}

// With entries 0 and 1 hidden and 2 shown, the result is 2. If all are hidden it is the last
// entry, and without staves it is 0.
int KVScoreSystem::firstShownEntry() const
{
    int entry = 0;
    while (entry + 1 < m_staves.size() && isEntryHidden(entry))
        ++entry;
    return entry;
}

int KVScoreSystem::lastShownEntry() const
{
    int entry = int(m_staves.size()) - 1;
    while (entry > 0 && isEntryHidden(entry))
        --entry;
    return entry;
}

// Shrinks the range from both ends: 2 to 5 with 2 and 5 hidden becomes 3 to 4. Hidden entries in
// between stay in. The result is empty when no entry of the range is shown.
std::optional<std::pair<int, int>> KVScoreSystem::shownEntriesOf(int first, int last) const
{
    while (first <= last && isEntryHidden(first))
        ++first;
    while (last > first && isEntryHidden(last))
        --last;
    if (first > last)
        return std::nullopt;
    return std::pair{first, last};
}

kv::Bar* KVScoreSystem::barOf(int staff, int bar) const
{
    const int slot = staffSlot(staff);
    if (slot < 0 || slot >= m_staves.size())
        return nullptr;
    const kv::Track* t = track(m_staves[slot].trackIndex);
    return t ? t->bar(bar, m_staves[slot].staffIndex) : nullptr;
}

// The bar must belong to this system and be laid out already; barMetrics() and signatureSpacing()
// test that before they call.
const BarLayout& KVScoreSystem::barLayout(int bar) const
{
    return m_bars[size_t(barSlot(bar))];
}

const StaffLayout& KVScoreSystem::staffLayout(int staff) const
{
    return m_staffLayouts[size_t(staffSlot(staff))];
}

// A forced width replaces the natural one, but a collapsed bar stays at 0: natural 80 and forced
// 120 give 120, natural 0 and forced 120 give 0.
int KVScoreSystem::naturalBarWidth(int bar) const
{
    const BarLayout& b = barLayout(bar);
    return b.naturalWidth != 0 && b.forcedWidth != 0 ? b.forcedWidth : b.naturalWidth;
}

bool KVScoreSystem::isBarCollapsed(int bar) const
{
    return barLayout(bar).naturalWidth == 0;
}

int KVScoreSystem::signatureSpacing(int bar) const
{
    if (!containsBar(bar) || size_t(barSlot(bar)) >= m_bars.size())
        return 0;
    return barLayout(bar).signatureSpacing;
}

std::optional<KVScoreSystem::BarMetrics> KVScoreSystem::barMetrics(int bar) const
{
    if (!containsBar(bar) || size_t(barSlot(bar)) >= m_bars.size())
        return std::nullopt;
    const BarLayout& b = barLayout(bar);
    return BarMetrics{b.signatureSpacing, b.naturalWidth};
}

bool KVScoreSystem::hasDrawingOffsets(int bar) const
{
    return !m_offsetSets[size_t(barSlot(bar))].empty();
}

bool KVScoreSystem::isBarEmpty(int bar) const
{
    return m_offsetSets[size_t(barSlot(bar))].empty();
}

bool KVScoreSystem::hasDrawingOffset(int bar, const utils::rational& offset) const
{
    if (!containsBar(bar) || size_t(barSlot(bar)) >= m_offsetSets.size())
        return false;
    return m_offsetSets[size_t(barSlot(bar))].count(offset) != 0;
}

// Largest offset not after the given one: among 0, 1/4 and 1/2, 3/8 gives 1/4. An offset before
// the first yields the first. The bar's set must not be empty.
utils::rational KVScoreSystem::floorDrawingOffset(int bar, const utils::rational& offset) const
{
    const std::set<utils::rational>& set = m_offsetSets[size_t(barSlot(bar))];
    auto it = set.upper_bound(offset);
    if (it == set.begin())
        return *it;
    return *std::prev(it);
}

bool KVScoreSystem::hasNextDrawingOffset(int bar, const utils::rational& offset) const
{
    const std::set<utils::rational>& set = m_offsetSets[size_t(barSlot(bar))];
    return set.upper_bound(offset) != set.end();
}

// Call this after hasNextDrawingOffset() has returned true, since the iterator is dereferenced
// without a test.
utils::rational KVScoreSystem::nextDrawingOffset(int bar, const utils::rational& offset) const
{
    return *m_offsetSets[size_t(barSlot(bar))].upper_bound(offset);
}

// Passes over bars that have no offsets. The pair must be an exact entry to start from, and on
// false both arguments keep their values.
bool KVScoreSystem::advanceDrawingOffset(int& bar, utils::rational& offset) const
{
    if (!hasDrawingOffset(bar, offset))
        return false;
    const std::set<utils::rational>& set = m_offsetSets[size_t(barSlot(bar))];
    auto next = set.upper_bound(offset);
    if (next != set.end()) {
        offset = *next;
        return true;
    }
    for (int b = bar + 1; b <= m_lastBar && size_t(barSlot(b)) < m_offsetSets.size(); ++b) {
        const std::set<utils::rational>& later = m_offsetSets[size_t(barSlot(b))];
        if (!later.empty()) {
            bar = b;
            offset = *later.begin();
            return true;
        }
    }
    return false;
}

int KVScoreSystem::firstOffsetSpacing(int bar) const
{
    int index = 0;
    for (int b = m_firstBar; b < bar; ++b)
        index += int(m_offsetSets[size_t(barSlot(b))].size());
    return index;
}

// Sorted copy of the bar's set, filled on first use and again when the sizes differ. A vector
// gives a rank by subtracting iterators, which a std::set cannot.
const std::vector<utils::rational>& KVScoreSystem::offsetOrder(size_t slot) const
{
    if (m_offsetOrders.size() <= slot)
        m_offsetOrders.resize(slot + 1);
    std::vector<utils::rational>& order = m_offsetOrders[slot];
    const std::set<utils::rational>& set = m_offsetSets[slot];
    if (order.size() != set.size())
        order.assign(set.begin(), set.end());
    return order;
}

// The index is the bar's start plus the offset's rank: after bars with 3 and 2 offsets, the second
// offset of the third bar is entry 6. The offset must be in the set, as a miss ranks past the
// bar's own entries.
const OffsetSpacing& KVScoreSystem::offsetSpacing(int bar, const utils::rational& offset) const
{
    const std::vector<utils::rational>& order = offsetOrder(size_t(barSlot(bar)));
    auto it = std::lower_bound(order.begin(), order.end(), offset);
    if (it != order.end() && *it != offset)
        it = order.end();
    const int rank = int(it - order.begin());
    return m_offsetSpacings[size_t(firstOffsetSpacing(bar) + rank)];
}

int KVScoreSystem::offsetLeadingRoom(int bar, const utils::rational& offset) const
{
    return offsetSpacing(bar, offset).lead;
}

QRect KVScoreSystem::staffLinesRect(int staff) const
{
    const StaffLayout& s = staffLayout(staff);
    return QRect(headerStartX(), extraStaffOffset(staffSlot(staff)) + s.originY,
                 scaleToRequestedWidth(m_naturalWidth), s.linesHeight);
}

QRect KVScoreSystem::staffRect(int staff) const
{
    const StaffLayout& s = staffLayout(staff);
    return QRect(headerStartX(), extraStaffOffset(staffSlot(staff)) + s.originY + s.top,
                 scaleToRequestedWidth(m_naturalWidth), s.height);
}

QRect KVScoreSystem::staffRectWithExtents(int staff) const
{
    const StaffLayout& s = staffLayout(staff);
    return staffRect(staff).adjusted(0, -s.bandsAbove, 0, s.bandsBelow);
}

QRectF KVScoreSystem::cursorRect(const kv::ScoreCursor* cursor)
{
    KVStaffRenderer* staffRenderer = staffRendererAtCursor(cursor);
    int bar = -1;
    int trackView = -1;
    if (!staffRenderer || !cursor->isBarValid() || !m_host ||
        !m_host->cursorLocation(bar, trackView))
        return QRectF(0.0, 0.0, 0.0, 0.0);
    if (staffSlot(trackView) < 0 || staffSlot(trackView) >= m_staves.size() ||
        isEntryHidden(staffSlot(trackView)) || !containsBar(bar))
        return QRectF(0.0, 0.0, 0.0, 0.0);
    const int index = m_host->systemIndex(m_host->systemOfBar(bar, trackView));
    const QRect scene = m_host->systemRect(index);
    // Scene position less scroll position gives viewport coordinates. This must come before y is
    // worked out, which builds on it.
    m_position = scene.topLeft() - m_host->viewportPosition();
    const int y = staffLinesRect(trackView).top() + m_position.y();
    const utils::rational offset = cursor->beatDrawingOffset();
    if (!hasDrawingOffset(bar, offset))
        return QRectF(0.0, 0.0, 0.0, 0.0);
    const int x = offsetX(bar, offset);
    setCurrentStaff(staffSlot(trackView));
    return staffRenderer->beatRect(cursor, 1, offset, cursor->bar(), x, y);
}

int KVScoreSystem::lineOfNote(int staff, const kv::Note* note) const
{
    const int slot = staffSlot(staff);
    if (!note || slot < 0 || slot >= m_staves.size())
        return 0;
    const kv::Track* t = track(m_staves[slot].trackIndex);
    if (!t || !t->instrument())
        return 0;
    KVStaffRenderer* staffRenderer = staffRendererFor(t->type(), m_staves[slot].trackViewType);
    return staffRenderer ? staffRenderer->lineOfNote(note) : 0;
}

void KVScoreSystem::addHitZone(int type, const QRect& rect, int staff, int data)
{
    m_hitZones.append(HitZone{type, rect, staff, data});
}

// Zones are tried in the order they were added, so the earlier one wins where two overlap. The
// pointer leads into m_hitZones and holds until that list changes.
const HitZone* KVScoreSystem::hitZoneAt(const QPoint& point) const
{
    for (const HitZone& zone : m_hitZones) {
        if (zone.rect.contains(point))
            return &zone;
    }
    return nullptr;
}
