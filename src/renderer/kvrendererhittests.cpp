/*
 * Locates bars, hit zones and cursor positions in the score scene, and finds what lies under a
 * given point. Rectangles start out local to a score system, are moved by the system's place on
 * its page, then by the page's place in the scene. Points come in relative to the viewport, in
 * scene units, and become scene points by adding m_viewportPos. The answers read the current
 * systems, pages and m_staffEntries, so they hold only for the layout in force when asked.
 */
#include "renderer/kvrendererimpl.h"

#include "kv/bar.h"
#include "kv/masterbar.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrenderer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

int KVRendererImpl::systemIndexOfBar(int bar, int staffEntry) const
{
    return systemIndex(systemOfBar(bar, staffEntry));
}

QRect KVRendererImpl::barRectInPage(int bar, int staffEntry) const
{
    const KVScoreSystem* system = systemOfBar(bar, staffEntry);
    if (!system)
        return {};
    // A bar at (30, 10) in a system at (50, 200) on its page gives (80, 210) here; barRect() then
    // adds the page's corner, say (700, 20), for (780, 230) in the scene.
    return system->barRect(bar, staffEntry)
        .translated(systemRectInPage(systemIndex(system)).topLeft());
}

QRect KVRendererImpl::barRect(int bar, int staffEntry) const
{
    const KVScoreSystem* system = systemOfBar(bar, staffEntry);
    if (!system)
        return {};
    const int page = pageOfSystem(system);
    if (page < 0)
        return {};
    return barRectInPage(bar, staffEntry).translated(pageRect(page).topLeft());
}

const HitZone* KVRendererImpl::hitZoneAt(const QPoint& point) const
{
    const QPoint scene = point + m_viewportPos;
    // Renderer zones come before the system's own, and the earlier one added wins where two
    // overlap. The pointer returned leads into this list, so it must not be kept once the list
    // changes.
    for (const HitZone& zone : m_rendererHitZones) {
        if (zone.rect.contains(scene))
            return &zone;
    }
    const KVScoreSystem* system = systemAt(point.x(), point.y());
    if (!system)
        return nullptr;
    return system->hitZoneAt(scene - systemRect(systemIndex(system)).topLeft());
}

// Returns the system under the point and sets the bar hit, or else the nearest one above or below.
// Both outputs stay untouched when no system is there, and become -1 when no bar rectangle spans
// the point's x.
KVScoreSystem* KVRendererImpl::barAt(int x, int y, int& bar, int& staffEntry) const
{
    KVScoreSystem* under = systemAt(x, y);
    if (!under)
        return nullptr;
    const QPoint scene = QPoint(x, y) + m_viewportPos;
    int bestDistance = std::numeric_limits<int>::max();
    int bestBar = -1;
    int bestStaff = -1;
    for (int i = 0; i < m_staffEntries.size(); ++i) {
        // A staff the system hides takes no room: the point belongs to the staves shown.
        if (i >= under->firstStaff() && i <= under->lastStaff() &&
            under->isEntryHidden(i - under->firstStaff()))
            continue;
        for (int j = under->firstBar(); j <= under->lastBar(); ++j) {
            const QRect r = barRect(j, i);
            if (r.isNull())
                continue;
            if (r.contains(scene)) {
                bar = j;
                staffEntry = i;
                return under;
            }
            if (scene.x() >= r.left() && scene.x() <= r.right()) {
                // For a staff from y 100 to 139 and a point at 150 this is min(50, 11) = 11. A tie
                // keeps the staff found first.
                const int distance =
                    std::min(std::abs(scene.y() - r.top()), std::abs(scene.y() - r.bottom()));
                if (distance < bestDistance) {
                    bestDistance = distance;
                    bestBar = j;
                    bestStaff = i;
                }
            }
        }
    }
    bar = bestBar;
    staffEntry = bestStaff;
    return under;
}

int KVRendererImpl::xAtPosition(int staffEntry, int bar, const utils::rational& offset)
{
    KVScoreSystem* system = systemOfBar(bar, staffEntry);
    if (!system || staffEntry < 0 || staffEntry >= m_staffEntries.size())
        return 0;
    // The system being drawn already has its position, and moving it here would disturb the
    // drawing in progress.
    if (system != m_systemBeingDrawn) {
        const QPoint origin = systemRect(systemIndex(system)).topLeft() - m_viewportPos;
        system->setDrawPosition(0, 0, 0, 0, origin.x(), origin.y());
    }
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    const StaffViewEntry& entry = m_staffEntries[staffEntry];
    const kv::Track* track = score ? score->modelPrivate()->track(entry.trackIndex) : nullptr;
    const kv::Bar* modelBar = track ? track->bar(bar, entry.staffIndex) : nullptr;
    const kv::MasterBar* master = modelBar ? modelBar->masterBar() : nullptr;
    const utils::rational duration = master ? master->theoricDuration() : utils::rational();

    if (system->hasDrawingOffsets(bar)) {
        const utils::rational t = system->floorDrawingOffset(bar, offset);
        const int x0 = system->offsetX(bar, t);
        utils::rational n;
        int x1 = 0;
        if (system->hasNextDrawingOffset(bar, t)) {
            n = system->nextDrawingOffset(bar, t);
            x1 = system->offsetX(bar, n);
        } else {
            n = duration;
            x1 = system->barX(bar) + system->barWidth(bar);
        }
        // Between two offsets x grows linearly: t = 1/4, n = 1/2 and offset = 3/8 give f = 0.5, so
        // x0 = 100 and x1 = 141 yield 120. The -1 keeps the result short of x1, and n equal to t
        // would divide by zero.
        const double f = n != t ? ((offset - t) / (n - t)).toDouble() : 0.0;
        return x0 + int(f * std::max(x1 - x0 - 1, 0));
    }

    // An empty bar: the position runs from the end of the start part to the right edge. A bar of
    // no duration (an empty free-time bar) keeps it at the start.
    int x = system->barX(bar) + system->signatureSpacing(bar);
    if (master && master->hasRepeatStart())
        x += 2 * m_spaceSize;
    const int w = system->barWidth(bar);
    float r = duration > 0 ? float(offset.toDouble() / duration.toDouble()) : 0.0f;
    r = std::clamp(r, 0.0f, 1.0f);
    // With barX 200, width 100 and a start part of 20, x is 220; half the duration gives 79 * 0.5
    // + 220, truncated to 259.
    return int(float(system->barX(bar) + w - x - 1) * r + float(x));
}

// Counts pages from 1, so that 0 can mean no cursor or no page found.
int KVRendererImpl::pageOfCursor(const kv::ScoreCursor* cursor) const
{
    if (!cursor)
        return 0;
    const KVScoreSystem* system =
        systemOfBar(cursor->barIndex(), cursor->staffIndex() + cursor->trackViewIndex());
    const int page = pageOfSystem(system);
    return page < 0 ? 0 : page + 1;
}

int KVRendererImpl::cursorPage() const
{
    return m_scoreView ? pageOfCursor(m_scoreView->cursor()) : 0;
}

bool KVRendererImpl::isBarVisible(int bar, int staffEntry, int margin) const
{
    if (bar < 0 || bar >= barCount() || !m_widget)
        return false;
    const QRect visible = mapToScene(m_widget->rect()).translated(m_viewportPos);
    // One overlapping pixel is enough. A positive margin shrinks the view, so the bar must reach
    // that much further in.
    return barRect(bar, staffEntry).intersects(visible.adjusted(margin, margin, -margin, -margin));
}

bool KVRendererImpl::isTrackBarFullyVisible(int bar, int track, int margin) const
{
    QRect united;
    for (int i = 0; i < m_staffEntries.size(); ++i) {
        if (m_staffEntries[i].trackIndex == track)
            united |= barRect(bar, i);
    }
    if (united.isEmpty())
        return false;
    const QRect visible(m_viewportPos, visibleSceneSize());
    // The strict form of contains() also refuses a rectangle that touches the edge of the view.
    return visible.adjusted(margin, margin, -margin, -margin).contains(united, true);
}

bool KVRendererImpl::isStaffBarFullyVisible(int bar, int staffEntry) const
{
    if (staffEntry < 0 || staffEntry >= m_staffEntries.size())
        return false;
    // Answers for the whole track: one staff of a two-staff track counts as visible only if both
    // are.
    return isTrackBarFullyVisible(bar, m_staffEntries[staffEntry].trackIndex, 0);
}

// The zone's rectangle must be in scene coordinates, since hitZoneAt() compares it with a scene
// point.
void KVRendererImpl::addRendererHitZone(const HitZone& zone)
{
    m_rendererHitZones.append(zone);
}
