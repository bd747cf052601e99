// A full layout step by step: at once (updateAll), or in slices between events.
#include "os/tracelog.h"
#include "renderer/kvrendererimpl.h"

#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrenderer.h"
#include "renderer/layoutprogress.h"
#include "renderer/raisedflag.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

namespace {

// A slice after the first lays out for about this long before the events waiting are served.
constexpr qint64 SliceNanoseconds = 40'000'000;

} // namespace

void KVRendererImpl::beginFullLayout()
{
    m_progress.reset();
    QElapsedTimer clock;
    clock.start();
    rebuildStaffEntries();
    const int bars = barCount();
    if (m_staffEntries.isEmpty() || bars <= 0) {
        rebuildSystems(true);
        qCDebug(plenoraTrace, "[RENDERER] UpdateAll : %lldms",
                static_cast<long long>(clock.elapsed()));
        return;
    }
    const auto buildingAll = raise(m_buildingAllSystems);
    auto progress = std::make_unique<LayoutProgress>();
    ++m_layoutPass;
    m_tallCuts.clear();
    m_rangeHeights.clear();
    m_tallCutsBarCount = bars;
    m_backBufferValid = false;
    computeContentAreas();
    m_barMeasures.clear();
    m_dynamics.clear();
    m_nearestNotes.clear();
    updateFirstSystemIndent();

    // The stored layout: what can be repaired now is; counts filled anew are written once the
    // systems are known, and their bars keep no width ratio meanwhile (the systems read them).
    LayoutProgress& p = *progress;
    p.repair = storedLayoutRepair();
    {
        const auto repairing = raise(m_repairingLayout);
        if (p.repair.kind == StoredLayoutRepair::Counts) {
            writeRepairedLayout(p.repair.counts);
            p.repair.kind = StoredLayoutRepair::None;
        } else if (p.repair.kind == StoredLayoutRepair::Automatic) {
            unsetWidthRatios(0, bars - 1, false);
        }
    }
    p.available = m_firstPageContentRect.width() - m_placementMargin;
    if (m_displayMode == HorizontalScreenDisplay) {
        p.listed = {{0, bars - 1, 0, int(m_staffEntries.size()) - 1}};
    } else if (m_displayMode == VerticalScreenDisplay || (m_renderFlags & RenderNaturalBarWidths) ||
               p.repair.kind == StoredLayoutRepair::Automatic) {
        p.automatic = true;
        p.groups = barGroups();
    } else if (p.repair.kind == StoredLayoutRepair::FixedCount) {
        p.listReady = false;
    } else {
        p.listed = buildSystemRanges(false, 0);
    }
    if (m_displayMode == PageDisplay)
        beginTallSplit(p.split);
    const kv::ScoreCursor* cursor = m_scoreView->cursor();
    p.firstBar = cursor && cursor->isBarValid() ? std::clamp(cursor->barIndex(), 0, bars - 1) : 0;

    deleteSystems();
    m_systemRanges.clear();
    m_splitProbes.clear();
    m_progress = std::move(progress);
    m_progress->workNs = clock.nsecsElapsed();
}

bool KVRendererImpl::layoutStep()
{
    LayoutProgress& p = *m_progress;
    const int bars = barCount();
    if (!p.listReady && m_barMeasures.size() >= bars) {
        // A score of empty bars: its counts and width ratios come from every bar's natural width.
        const auto buildingAll = raise(m_buildingAllSystems);
        const auto repairing = raise(m_repairingLayout);
        computeContentAreas();
        placeFixedBarCounts(0, p.repair.perSystem, false);
        unsetLastSystemWidthRatios();
        p.repair.kind = StoredLayoutRepair::None;
        p.listed = buildSystemRanges(false, 0);
        p.listReady = true;
        return true;
    }
    if (const std::optional<SystemRange> range = nextSystemRange()) {
        placeSystemRange(*range);
        return true;
    }
    if (m_barMeasures.size() < bars) {
        m_barMeasures.append(measureBar(int(m_barMeasures.size())));
        return true;
    }
    return false;
}

std::optional<SystemRange> KVRendererImpl::nextSystemRange()
{
    LayoutProgress& p = *m_progress;
    const int measured = int(m_barMeasures.size());
    if (!p.automatic) {
        if (!p.listReady || p.next >= p.listed.size() || p.listed[p.next].lastBar >= measured)
            return std::nullopt;
        return p.listed[p.next++];
    }
    // Each system takes the groups that fit, as buildSystemRanges fills them: known once a
    // measured group does not fit, or every group is measured.
    const int count = int(p.groups.size());
    int complete = p.next;
    while (complete < count && p.groups[complete].lastBar < measured)
        ++complete;
    if (p.next >= complete)
        return std::nullopt;
    const int indent = p.next == 0 ? m_firstSystemIndent : 0;
    const int last = lastGroupThatFits(p.groups, p.next, indent, complete, p.available);
    if (last + 1 >= complete && complete < count)
        return std::nullopt;
    SystemRange range{p.groups[p.next].firstBar, p.groups[last].lastBar, 0,
                      int(m_staffEntries.size()) - 1};
    if (last == count - 1)
        range.lastBar = barCount() - 1;
    p.next = last + 1;
    return range;
}

void KVRendererImpl::placeSystemRange(const SystemRange& range)
{
    const auto buildingAll = raise(m_buildingAllSystems);
    QVector<SystemRange> pieces;
    if (m_displayMode == PageDisplay)
        splitTallRange(m_progress->split, range, pieces);
    else
        pieces.append(range);
    for (const SystemRange& piece : std::as_const(pieces)) {
        m_systemRanges.append(piece);
        m_systems.push_back(newSystem(piece));
    }
    m_splitProbes.clear();
}

void KVRendererImpl::layoutNewSystems()
{
    // Over the content areas the layout began with: the screen modes' page layout moves them.
    computeContentAreas();
    layoutPagesFrom(m_pagedSystems);
    highlightPlayingBarOnceLaidOut();
}

void KVRendererImpl::highlightPlayingBarOnceLaidOut()
{
    if (m_playingBar < 0 || !m_playingBarRects.isEmpty())
        return;
    const int bar = m_playingBar;
    m_playingBar = -1;
    setPlayingBar(bar);
}

void KVRendererImpl::layOutThrough(int bar)
{
    if (!m_progress || bar < 0 || m_layingOutThrough)
        return;
    Q_ASSERT_X(!m_painting, "KVRendererImpl::layOutThrough", "painting never lays out");
    dropRequestsAheadOfLayout();
    if (!m_eventQueue.isEmpty()) {
        if (!m_layoutInSlices) {
            finishLayout();
            return;
        }
        restartLayoutInSlices();
        if (!m_progress)
            return;
    }
    // Placing pages tells the scene's listeners, which may ask for a bar themselves.
    const auto guard = raise(m_layingOutThrough);
    QElapsedTimer clock;
    clock.start();
    const int measured = int(m_barMeasures.size());
    const size_t before = m_systems.size();
    bool more = true;
    // In slices, a far bar is laid out by the slices that follow: the view goes there once a
    // system shows it (a follow of the cursor waits for it), and events are served meanwhile.
    while ((m_systems.empty() || m_systems.back()->lastBar() < bar) &&
           (!m_layoutInSlices || !sliceSpent(clock, measured)) && (more = layoutStep())) {
    }
    m_progress->workNs += clock.nsecsElapsed();
    if (!more) {
        endFullLayout();
        scheduleRepaint();
    } else if (m_systems.size() != before) {
        layoutNewSystems();
        scheduleRepaint();
    }
}

void KVRendererImpl::finishLayout()
{
    if (!m_progress)
        return;
    dropRequestsAheadOfLayout();
    if (!m_eventQueue.isEmpty()) {
        // The score changed while it was laid out: what was made so far may not fit it.
        m_progress.reset();
        m_eventQueue.resetToFull();
        processEvents();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (layoutStep()) {
    }
    m_progress->workNs += clock.nsecsElapsed();
    endFullLayout();
}

void KVRendererImpl::endFullLayout()
{
    const std::unique_ptr<LayoutProgress> progress = std::move(m_progress);
    QElapsedTimer clock;
    clock.start();
    // The counts are filled, and the pages laid out, over the content areas the layout began
    // with.
    computeContentAreas();
    const StoredLayoutRepair& repair = progress->repair;
    if (repair.kind == StoredLayoutRepair::Automatic ||
        repair.kind == StoredLayoutRepair::FixedCount) {
        const auto buildingAll = raise(m_buildingAllSystems);
        const auto repairing = raise(m_repairingLayout);
        if (repair.kind == StoredLayoutRepair::Automatic) {
            resetLayoutFromBar(0, false);
        } else {
            placeFixedBarCounts(0, repair.perSystem, false);
            unsetLastSystemWidthRatios();
        }
    }
    m_systemsBuilt = int(m_systems.size());
    layoutPages();
    // After slices the pages are complete, the last one closed: those who followed the pages
    // as they grew look again, even when the scene kept its size.
    if (progress->firstSliceDone)
        m_announcedSceneRect = QRect(0, 0, -1, -1);
    announceSceneSize();
    highlightPlayingBarOnceLaidOut();
    selectNoteUnderCursor();
    qCDebug(plenoraTrace, "[RENDERER] UpdateAll : %lldms",
            static_cast<long long>((progress->workNs + clock.nsecsElapsed()) / 1000000));
}

void KVRendererImpl::layOutAgain()
{
    if (m_layoutInSlices && m_scoreView)
        startLayoutInSlices();
    else
        updateAll();
}

void KVRendererImpl::startLayoutInSlices()
{
    beginFullLayout();
    if (!m_progress)
        return;
    // An empty page until the first slice.
    layoutPages();
    postSlice();
}

void KVRendererImpl::restartLayoutInSlices()
{
    m_eventQueue.clear();
    beginFullLayout();
    if (m_progress)
        runSlice();
}

void KVRendererImpl::postSlice()
{
    // Posted at normal priority: it runs before the low-priority update request of the repaint
    // that shows the slice before it. A slice run or posted since makes this one void.
    const quint64 serial = ++m_sliceSerial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial == m_sliceSerial)
                runSlice();
        },
        Qt::QueuedConnection);
}

void KVRendererImpl::runSlice()
{
    ++m_sliceSerial;
    if (!m_progress || m_updatesBlocked)
        return;
    Q_ASSERT_X(!m_painting, "KVRendererImpl::runSlice", "painting never lays out");
    dropRequestsAheadOfLayout();
    if (!m_eventQueue.isEmpty()) {
        restartLayoutInSlices();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const int measured = int(m_barMeasures.size());
    ++m_layoutSlices;
    const bool first = !m_progress->firstSliceDone;
    m_progress->firstSliceDone = true;
    const int firstBar = m_progress->firstBar;
    const size_t before = m_systems.size();
    bool more = true;
    if (first) {
        // What the view shows first, whatever it takes. Placing pages tells the scene's
        // listeners, which may complete the layout themselves.
        size_t placed = before;
        while (m_progress && (more = layoutStep())) {
            if (m_systems.size() == placed)
                continue;
            placed = m_systems.size();
            layoutNewSystems();
            if (m_progress && screenLaidOutAround(firstBar))
                break;
            // A far bar (the cursor at the end of a long score) is left to the later slices
            // once what the viewport shows is laid out.
            if (m_progress && sliceSpent(clock, measured) && viewportLaidOut())
                break;
        }
    } else {
        while (!sliceSpent(clock, measured) && (more = layoutStep())) {
        }
    }
    if (m_progress) {
        m_progress->workNs += clock.nsecsElapsed();
        if (!more) {
            endFullLayout();
        } else {
            layoutNewSystems();
            if (first)
                selectNoteUnderCursor();
            if (m_progress)
                postSlice();
        }
    }
    if (m_systems.size() != before || !m_progress)
        scheduleRepaint();
}

bool KVRendererImpl::sliceSpent(const QElapsedTimer& clock, int measured) const
{
    if (m_sliceBarBudget > 0)
        return int(m_barMeasures.size()) - measured >= m_sliceBarBudget;
    return clock.nsecsElapsed() >= SliceNanoseconds;
}

bool KVRendererImpl::screenLaidOutAround(int bar) const
{
    int index = -1;
    for (size_t i = 0; i < m_systems.size(); ++i) {
        if (m_systems[i]->firstBar() <= bar && bar <= m_systems[i]->lastBar()) {
            index = int(i);
            break;
        }
    }
    if (index < 0)
        return false;
    if (m_displayMode == PageDisplay) {
        const int page = pageIndexOfSystemIndex(index);
        int closed = 0;
        for (const PageEntry& entry : m_pages)
            closed += entry.firstSystem < m_openPageFirst ? 1 : 0;
        return page >= 0 && closed >= page + m_pageColumnCount;
    }
    return m_sceneRect.height() >= systemRect(index).top() + visibleSceneSize().height();
}

bool KVRendererImpl::viewportLaidOut() const
{
    return m_sceneRect.bottom() >= m_viewportPos.y() + visibleSceneSize().height();
}

void KVRendererImpl::dropRequestsAheadOfLayout()
{
    if (!m_progress || m_eventQueue.isEmpty())
        return;
    const int measured = int(m_barMeasures.size());
    QVector<RendererEvent> kept;
    for (const RendererEvent& event : m_eventQueue.events()) {
        const bool bars =
            event.type == RendererEventQueue::Bar || event.type == RendererEventQueue::BarRange;
        if (!bars || event.firstBar < measured)
            kept.append(event);
    }
    if (kept.size() == m_eventQueue.events().size())
        return;
    m_eventQueue.clear();
    for (const RendererEvent& event : std::as_const(kept))
        m_eventQueue.append(event);
}

bool KVRendererImpl::cursorAwaitsLayout() const
{
    const kv::ScoreCursor* cursor = m_progress && m_scoreView ? m_scoreView->cursor() : nullptr;
    if (!cursor || !cursor->isBarValid())
        return false;
    return m_systems.empty() || m_systems.back()->lastBar() < cursor->barIndex();
}
