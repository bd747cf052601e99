/*
 * Turns mouse input on one system of the score into width changes or cursor moves. A press tries
 * the resize handles first: handleAt() answers with a bar, with -2 for the system's right end, or
 * with -1, which sends the click on to placeCursorAt(). A drag works on trial ratios or a
 * requested width, and the release writes the result to the score as attributes, so it depends on
 * the state set by the press. Cursor moves run under the host's event guard, and placeCursorAt()
 * announces the outcome at its end.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/core.h"
#include "kv/drumkit.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodelrange.h"
#include "kv/scoreview.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/systemhost.h"
#include "renderer/staves/kvstaffrenderer.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The last system origin with a non-zero x seen during a drag: a re-placed system reports
// (0, 0) until it is drawn again.
QPoint g_lastDragOrigin;
// The last press. Kept here as well as in the system: the cursor move of a press relayouts its
// bar, which may build the system anew before the next move arrives.
QPoint g_pressPoint;

constexpr int kLeftButton = 0x1;
constexpr int kShift = 0x02000000;
constexpr int kAlt = 0x08000000;

// Sets the core's cursor-change guard until the end of the scope.
auto guardCursorChanges(SystemHost* host)
{
    // The former value is kept instead of assuming false, because guards nest: a press sets one
    // and placeCursorAt() sets another inside it. The result must be bound to a named variable,
    // since a discarded guard would restore the flag at once.
    const bool previous = host->setProcessingEvents(true);
    return qScopeGuard([host, previous] { host->setProcessingEvents(previous); });
}

} // namespace

bool KVScoreSystem::isEditMode() const
{
    if (!m_host)
        return false;
    const RenderFlags flags = m_host->renderFlags();
    const DisplayMode mode = m_host->displayMode();
    return (flags & RenderDesignMode) && !(flags & RenderPlaying) &&
           (mode == PageDisplay || mode == ParchmentDisplay);
}

// ---- Buttons and handles ----------------------------------------------------------------------

namespace {

// Subtracting staffTop from the bar's top gives the staff's first line: a bar top of 60 and a
// staff top of -40 give 100. The callers pass dy as 0, 10 and 20 to stack their buttons.
QRect buttonRect(const QRect& lastBar, int staffTop, const QSize& size, int dy)
{
    return QRect(QPoint(lastBar.right() + 5, lastBar.top() - staffTop + dy), size);
}

} // namespace

QRect KVScoreSystem::moreBarsButtonRect(int staff) const
{
    const QRect r = barRect(m_lastBar, staff).translated(m_position);
    return m_host ? buttonRect(r, staffLayout(staff).top, m_host->morePixmap().size(), 0) : QRect();
}

QRect KVScoreSystem::fewerBarsButtonRect(int staff) const
{
    const QRect r = barRect(m_lastBar, staff).translated(m_position);
    return m_host ? buttonRect(r, staffLayout(staff).top, m_host->lessPixmap().size(), 10)
                  : QRect();
}

QRect KVScoreSystem::resetWidthsButtonRect(int staff) const
{
    const QRect r = barRect(m_lastBar, staff).translated(m_position);
    return m_host ? buttonRect(r, staffLayout(staff).top, m_host->zeroPixmap().size(), 20)
                  : QRect();
}

QRect KVScoreSystem::resizeHandleRect(int bar, int staff) const
{
    if (!m_host)
        return {};
    // The handle keeps its pixel size on screen and stands on the staff's top line.
    const QSize pixmap = m_host->pullPixmap().size();
    // A zoom of 0 or less counts as 1, which keeps the divisions defined. At zoom 2 a 16 pixel
    // pixmap becomes 8 wide, and its left edge lies 3 left of the bar's right edge.
    const double z = m_host->zoom() > 0.0f ? double(m_host->zoom()) : 1.0;
    const double w = pixmap.width() / z;
    const double h = pixmap.height() / z;
    const QRect r = barRect(bar, staff).translated(m_position);
    const int a = staffLayout(staff).top;
    const int left = r.right() + int(1.0 - w / 2.0);
    const int top = r.top() + int(-h - a);
    QRectF rect(left, top, w, h);
    // On the system's last bar the handle moves a further half width left, so that it ends at the
    // right edge instead of straddling it.
    if (bar == m_lastBar)
        rect.translate(-w / 2.0, 0.0);
    return rect.toRect();
}

bool KVScoreSystem::hasLastSystemHandle() const
{
    return m_host && m_lastBar == m_host->barCount() - 1;
}

// Returns the bar whose right edge is grabbed, -2 for the end of the last system, or -1 for no
// hit. The rectangles are widened by 2 on each side. The first hit wins, and on one staff the bar
// handles come before the end handle.
int KVScoreSystem::handleAt(int x, int y) const
{
    if (!isEditMode())
        return -1;
    const QPoint point(x, y);
    auto hit = [&point](const QRect& r) { return r.adjusted(-2, -2, 2, 2).contains(point); };
    for (int staff = m_firstStaff; staff <= m_lastStaff; ++staff) {
        // A hidden staff draws no handles.
        if (isEntryHidden(staffSlot(staff)))
            continue;
        for (int bar = m_firstBar; bar <= lastResizableBar(); ++bar) {
            if (hit(resizeHandleRect(bar, staff)))
                return bar;
        }
        if (hasLastSystemHandle() && hit(resizeHandleRect(m_lastBar, staff)))
            return -2;
    }
    return -1;
}

// ---- Width attributes -------------------------------------------------------------------------

int KVScoreSystem::firstSystemMarginPixels() const
{
    if (!m_host || m_firstBar != 0)
        return 0;
    return m_host->firstSystemIndent();
}

// Paper 800 wide with margins of 50 and an indent of 40 leaves 660. m_host is read unchecked, so
// the caller must have tested it, as mouseReleaseEvent() does.
int KVScoreSystem::usableWidth() const
{
    const QMargins margins = m_host->margins();
    return m_host->paperSizePixels().width() - margins.left() - margins.right() -
           firstSystemMarginPixels();
}

// Unsets the ratios instead of writing a neutral value. A multi-track view keeps them on the
// master bars, a single-track view on the bars of its first staff's track; release and double
// click make the same choice and must stay in step.
void KVScoreSystem::resetBarWidths()
{
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score || m_staves.isEmpty())
        return;
    const kv::ScoreModelRange range(m_staves.first().trackIndex, 0, m_firstBar, m_lastBar);
    if (m_scoreView->isMultiTrack())
        score->unsetMasterBarAttribute(kv::attr::MasterBarWidthRatio, range);
    else
        score->unsetBarAttribute(kv::attr::BarWidthRatio, range);
}

// ---- Events -----------------------------------------------------------------------------------

void KVScoreSystem::mousePressEvent(int buttons, int modifiers, int x, int y, int bar, int staff)
{
    Q_UNUSED(buttons);
    kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    if (staff < 0 || !cursor || !m_host)
        return;
    SystemHost* host = m_host;
    if (host->renderFlags() & RenderPlaying) {
        // The cursor stays on its own staff and line; only its position follows the click.
        const int slot = staffSlot(staff);
        if (slot >= 0 && slot < m_staves.size() &&
            m_staves[slot].trackIndex == cursor->trackIndex())
            staff = cursor->trackViewIndex();
        if (cursor->isMultiSelection())
            cursor->endMultiSelection();
        placeCursorAt(x, y, bar, staff, true, true, false);
        return;
    }
    m_pressPoint = QPoint(x, y);
    g_pressPoint = m_pressPoint;
    m_dragging = false;
    // Handles are tested before the cursor and end the event, so a press on one leaves cursor and
    // selection alone.
    const int handle = handleAt(x, y);
    if (handle >= 0) {
        m_dragRatios.clear();
        for (int b = m_firstBar; b <= m_lastBar; ++b)
            m_dragRatios.append(barWidthRatio(b));
        m_dragging = true;
        m_draggingEnd = false;
        m_draggedBar = handle;
        host->scheduleRepaint();
        return;
    }
    if (handle == -2) {
        m_dragging = true;
        m_draggingEnd = true;
        host->scheduleRepaint();
        return;
    }
    {
        // This scope ends the guard before onScoreCursorMoved() runs, so the host answers with its
        // flag restored. Shift begins or keeps a selection, a plain click ends one, even when no
        // bar was hit.
        const auto guard = guardCursorChanges(host);
        const bool shift = modifiers & kShift;
        if (cursor->isMultiSelection() && !shift)
            cursor->endMultiSelection();
        else if (!cursor->isMultiSelection() && shift)
            cursor->beginMultiSelection();
        if (bar < 0)
            return;
        placeCursorAt(x, y, bar, staff, true, true, true);
    }
    // Answers the cursor moves of the click once; may rebuild this system.
    host->onScoreCursorMoved();
}

void KVScoreSystem::mouseMoveEvent(int buttons, int modifiers, int x, int y, int bar, int staff)
{
    if (!m_host)
        return;
    if (m_dragging) {
        dragTo(modifiers, x);
        return;
    }
    const int slot = staffSlot(staff);
    if (bar < 0 || !containsBar(bar) || slot < 0 || slot >= m_staves.size())
        return;
    kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    if (!cursor)
        return;
    const auto guard = guardCursorChanges(m_host);
    // The distance adds both axes: a move by 6 and 3 gives 9 and does nothing yet, 6 and 4 gives
    // 10 and begins the selection.
    if ((buttons & kLeftButton) && !cursor->isMultiSelection()) {
        // A selection begins only once the pointer has really moved.
        if ((QPoint(x, y) - g_pressPoint).manhattanLength() < 10 || !cursor->isBarValid())
            return;
        cursor->beginMultiSelection();
    }
    // The clicked staff is not used here, so a drag across another staff keeps the cursor on its
    // own.
    if ((buttons & kLeftButton) && cursor->isMultiSelection())
        placeCursorAt(x, y, bar, staff, false, true, true);
    m_host->scheduleRepaint();
}

void KVScoreSystem::dragTo(int modifiers, int x)
{
    QPoint origin = m_position;
    if (origin.x() == 0)
        origin = g_lastDragOrigin;
    else
        g_lastDragOrigin = m_position;

    if (m_draggingEnd) {
        const int margin = firstSystemMarginPixels();
        const QMargins margins = m_host->margins();
        const int limit =
            m_host->paperSizePixels().width() - margins.right() - margins.left() - margin;
        // With a limit of 700 and no indent, 900 becomes 700 and 10 becomes 30. The upper limit is
        // applied last and wins if narrow paper makes the two bounds cross, a case std::clamp does
        // not allow.
        const int width = std::min(std::max(x - origin.x(), margin + 30), limit);
        setSoftResize(false);
        setRequestedWidth(width);
        m_host->scheduleRepaint();
        return;
    }

    const int systemWidth = size().width();
    const int minimum = 4 * m_host->spaceSize();
    const bool alt = modifiers & kAlt;
    QList<int> nonZero;
    for (int i = 0; i < m_dragRatios.size(); ++i) {
        if (m_dragRatios[i] != 0.0)
            nonZero.append(i);
    }
    QList<double> ratios;
    double difference = 0.0;
    // Pixels the current bar gains or loses. Bars before the dragged one see 0, the dragged bar
    // gets the pointer's distance from its right edge, and without alt the next bar gets the
    // opposite.
    int d = 0;
    for (int bar = m_firstBar; bar <= m_lastBar; ++bar) {
        const int slot = barSlot(bar);
        const QRect r = barRect(bar, m_firstStaff).translated(origin);
        if (bar == m_draggedBar)
            d = x - r.right();
        else if (bar == m_draggedBar + 1)
            d = alt ? 0 : -d;
        const int width = r.right() - r.left() + 1;
        double factor = 1.0;
        if (width != 0) {
            // With a dragged bar of 100, a next bar of 200 and the pointer 20 to the right, the
            // factors are 1.2 and 0.9. A zero-width bar keeps factor 1 and leaves d alone, so the
            // next bar with a width takes the compensation.
            factor = double(width + d) / double(width);
            if (bar >= m_draggedBar + 1)
                d = 0;
        }
        const double old = slot < m_dragRatios.size() ? m_dragRatios[slot] : 1.0;
        const double ratio = old * factor;
        ratios.append(ratio);
        if (ratio != old)
            difference = ratio - old;
    }
    if (alt && !nonZero.isEmpty()) {
        // The dragged bar grows and every other bar gives up an even share.
        const double share = difference / double(nonZero.size());
        // The dragged bar is in nonZero and pays a share too, which keeps the sum unchanged: four
        // bars at 1 with the second pulled to 1.4 end at 0.9, 1.3, 0.9 and 0.9.
        for (int i : nonZero)
            ratios[i] -= share;
    }
    double total = 0.0;
    for (double ratio : ratios)
        total += ratio;
    // The trial is taken whole or not at all. At a system width of 600, ratios of 1.5 and 0.5 give
    // 450 and 150; if the second bar needs 160 for its signatures and minimum, the former ratios
    // stay and the drag halts there. The total is tested first because it is the divisor.
    bool accepted = total > 0.0;
    for (int i = 0; accepted && i < nonZero.size(); ++i) {
        const int slot = nonZero[i];
        if (int(systemWidth * ratios[slot] / total) < signatureSpacing(m_firstBar + slot) + minimum)
            accepted = false;
    }
    if (accepted)
        m_dragRatios = ratios;
    updatePositions();
    m_host->clearSystemCache(this);
    m_host->scheduleRepaint();
}

void KVScoreSystem::mouseReleaseEvent()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score || m_staves.isEmpty() || !m_host)
        return;
    const int track = m_staves.first().trackIndex;
    const bool multi = m_scoreView->isMultiTrack();
    if (m_draggingEnd) {
        const int usable = usableWidth();
        if (usable <= 0)
            return;
        // Stored as a fraction instead of pixels, so it does not depend on the paper size: 350 of
        // 700 gives 0.5. It belongs to the score's final bar, where a double click unsets it.
        const double fraction = double(size().width()) / double(usable);
        const int last = m_host->barCount() - 1;
        const kv::ScoreModelRange range(track, 0, last, last);
        if (multi)
            score->setMasterBarAttribute(kv::attr::MasterBarLastSystemWidth,
                                         utils::Variant(fraction), range);
        else
            score->setBarAttribute(kv::attr::BarLastSystemWidth, utils::Variant(fraction), range);
        return;
    }
    std::vector<utils::Variant> values;
    for (double ratio : std::as_const(m_dragRatios))
        values.emplace_back(ratio);
    m_dragRatios.clear();
    const kv::ScoreModelRange range(track, 0, m_firstBar, m_lastBar);
    if (multi)
        score->setMasterBarAttributes(kv::attr::MasterBarWidthRatio, values, range);
    else
        score->setBarAttributes(kv::attr::BarWidthRatio, values, range);
}

void KVScoreSystem::mouseDoubleClickEvent(int x, int y, int bar, int staff)
{
    kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!cursor || !score || !m_host || m_staves.isEmpty())
        return;
    const int handle = handleAt(x, y);
    if (handle != -1) {
        // Back to the natural widths of the two bars that share the handle, or of the system.
        const int track = m_staves.first().trackIndex;
        const bool multi = m_scoreView->isMultiTrack();
        if (handle >= 0) {
            // The range stops at the score's last bar, which has no right neighbour: in a score of
            // 8 bars, handle 7 gives 7 to 7.
            const kv::ScoreModelRange range(track, 0, handle,
                                            std::min(handle + 1, m_host->barCount() - 1));
            if (multi)
                score->unsetMasterBarAttribute(kv::attr::MasterBarWidthRatio, range);
            else
                score->unsetBarAttribute(kv::attr::BarWidthRatio, range);
        } else {
            const int last = m_host->barCount() - 1;
            const kv::ScoreModelRange range(track, 0, last, last);
            if (multi)
                score->unsetMasterBarAttribute(kv::attr::MasterBarLastSystemWidth, range);
            else
                score->unsetBarAttribute(kv::attr::BarLastSystemWidth, range);
        }
        return;
    }
    {
        // The selection ends first, because placeCursorAt() would extend a running one and leave
        // the line unset.
        const auto guard = guardCursorChanges(m_host);
        if (cursor->isMultiSelection())
            cursor->endMultiSelection();
    }
    const int slot = staffSlot(staff);
    if (bar < 0 || staff < 0 || slot < 0 || slot >= m_staves.size())
        return;
    if (m_host->renderFlags() & RenderPlaying) {
        if (m_staves[slot].trackIndex == cursor->trackIndex())
            staff = cursor->trackViewIndex();
        placeCursorAt(x, y, bar, staff, true, true, false);
        return;
    }
    // Copied by value, since a rebuild during the placement could leave a reference into m_staves
    // dangling.
    const StaffViewEntry entry = m_staves[slot];
    placeCursorAt(x, y, bar, staff, true, true, true);
    // Selecting announces the move; the renderer may rebuild this system in answer.
    cursor->selectBar(bar, entry.staffIndex, entry.trackIndex);
}

void KVScoreSystem::hoverEvent(int, int, int, int, int, int) {}

// ---- Lookups ----------------------------------------------------------------------------------

kv::Note* KVScoreSystem::noteAt(const utils::rational& offset, int bar, int staff, int voice,
                                int line) const
{
    const int slot = staffSlot(staff);
    if (slot < 0 || slot >= m_staves.size())
        return nullptr;
    const StaffViewEntry& entry = m_staves[slot];
    const kv::Track* t = track(entry.trackIndex);
    if (!t || !t->instrument())
        return nullptr;
    const kv::Bar* modelBar = t->bar(bar, entry.staffIndex);
    KVStaffRenderer* staffRenderer = staffRendererFor(t->type(), entry.trackViewType);
    if (!staffRenderer)
        return nullptr;
    // The requested voice wins. In multi-voice edition the others follow in rising order, so a
    // line where voice 0 has nothing can still yield a note of voice 2.
    if (kv::Note* note = staffRenderer->noteAt(offset, modelBar, voice, line))
        return note;
    if (!kv::Core::isMultiVoiceEdition())
        return nullptr;
    for (int other = 0; other < 4; ++other) {
        if (other == voice)
            continue;
        if (kv::Note* note = staffRenderer->noteAt(offset, modelBar, other, line))
            return note;
    }
    return nullptr;
}

// ---- Cursor placement -------------------------------------------------------------------------

void KVScoreSystem::placeCursorAt(int x, int y, int bar, int staff, bool useClickedStaff,
                                  bool anyViewType, bool setLine)
{
    // Works in three steps: to the staff and bar, then to a beat, then to a line if setLine asks
    // for it. A point outside the system, an unknown staff or a bar of another system changes
    // nothing. With anyViewType false, an entry whose view type differs from the cursor's is
    // refused.
    kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    if (!cursor || !m_host || !QRect(m_position, size()).contains(x, y))
        return;
    int slot = staffSlot(staff);
    if (slot < 0 || slot >= m_staves.size() || !containsBar(bar))
        return;
    if (!useClickedStaff && (m_staves[slot].trackIndex != cursor->trackIndex() ||
                             m_staves[slot].staffIndex != cursor->staffIndex())) {
        // The cursor keeps its own staff: the system's first entry showing it.
        slot = -1;
        for (int i = 0; i < m_staves.size() && slot < 0; ++i) {
            if (m_staves[i].trackIndex == cursor->trackIndex() &&
                m_staves[i].staffIndex == cursor->staffIndex())
                slot = i;
        }
        if (slot < 0)
            return;
        staff = m_firstStaff + slot;
    }
    const StaffViewEntry entry = m_staves[slot];
    if (!anyViewType && cursor->trackViewType() != entry.trackViewType)
        return;

    SystemHost* host = m_host;
    const auto guard = guardCursorChanges(host);
    if (cursor->isMultiSelection()) {
        // The view's move would end the selection: extend it instead.
        const bool blocked = cursor->blockSignals(true);
        // Signals stay off for these steps, so listeners do not see the new bar paired with the
        // old staff.
        cursor->setTrackViewType(entry.trackViewType);
        cursor->moveToTrackAndBarIndex(entry.trackIndex, bar, true);
        cursor->setStaffIndex(entry.staffIndex);
        cursor->blockSignals(blocked);
    } else {
        m_scoreView->moveCursorTo(entry.trackIndex, entry.trackViewType, bar, entry.staffIndex);
    }
    const QRect barArea = barRect(bar, staff).translated(m_position);

    const bool hasFirstBeat = cursor->firstBeat();
    kv::Bar* cursorBar = cursor->bar();
    if (hasFirstBeat && cursorBar && !cursorBar->isSimileBar()) {
        std::vector<int> voices;
        if (kv::Core::isMultiVoiceEdition())
            voices = {0, 1, 2, 3};
        else
            voices = {cursor->voiceIndex()};
        std::vector<std::pair<int, kv::Beat*>> beats;
        int rightmost = std::numeric_limits<int>::min();
        for (int v : voices) {
            const kv::Voice* voice = cursorBar->voice(v);
            for (kv::Beat* beat = voice ? voice->firstBeat() : nullptr; beat;
                 beat = beat->nextBeat(kv::Beat::InsideBar)) {
                const int beatBar = beat->bar() ? beat->bar()->index() : bar;
                const utils::rational offset = beat->drawingOffset();
                // offsetSpacing() needs an offset that the bar's layout knows, so beats without
                // one are passed over.
                if (!hasDrawingOffset(beatBar, offset))
                    continue;
                const int bx = offsetX(beatBar, offset);
                const OffsetSpacing& spacing = offsetSpacing(beatBar, offset);
                beats.emplace_back(bx, beat);
                // Furthest right that a beat reaches, plus a slack of 3: a beat at 200 with left 4
                // and width 20 gives 227, so a click at 228 counts as behind it.
                rightmost = std::max(rightmost, bx + spacing.left + spacing.width + 3);
            }
        }
        if (beats.empty()) {
            cursor->lastBeat();
        } else if (x > rightmost && !cursor->isMultiSelection() &&
                   !cursorBar->isVoiceComplete(cursor->voiceIndex(), true)) {
            // Right of an incomplete voice: ready to insert after its last beat.
            cursor->invalidateBeat();
            host->relayoutBar(bar);
        } else {
            // On a tie the beat collected first wins, so a lower voice goes before a higher one.
            // Between beats of one voice at 100 and 140, a click at 120 picks the first.
            const auto nearest =
                std::min_element(beats.begin(), beats.end(), [x](const auto& a, const auto& b) {
                    return std::abs(a.first - x) < std::abs(b.first - x);
                });
            kv::Beat* chosen = nearest->second;
            const int voiceIndex = chosen->parentVoice() ? chosen->parentVoice()->index() : 0;
            if (voiceIndex != cursor->voiceIndex()) {
                const bool blocked = cursor->blockSignals(true);
                cursor->setVoiceIndex(voiceIndex);
                cursor->blockSignals(blocked);
            }
            // The voice may just have changed, so the walk starts again from that voice's first
            // beat.
            cursor->firstBeat();
            while (cursor->beat() != chosen && cursor->nextBeat()) {
            }
        }
    }

    if (setLine && !cursor->isMultiSelection()) {
        if (KVStaffRenderer* staffRenderer = staffRendererAtCursor(cursor)) {
            // Turns y into a distance from the staff's first line: with a bar top of 60 and a
            // staff top of -40 that line is at 100, so a click at 110 passes 10.
            int line = staffRenderer->lineAtY(y + staffLayout(staff).top - barArea.top());
            const int type = cursor->type();
            // Uses the beat's range, or the bar's when no beat is valid; with neither, the line
            // becomes 0. The two limits are sorted because std::clamp needs its bounds in order.
            auto clampToRange = [&line, cursor]() {
                int high = 0;
                int low = 0;
                if (cursor->isBeatValid()) {
                    high = cursor->beat()->highLine();
                    low = cursor->beat()->lowLine();
                } else if (cursor->isBarValid()) {
                    high = cursor->bar()->highLine();
                    low = cursor->bar()->lowLine();
                }
                line = std::clamp(line, std::min(high, low), std::max(high, low));
            };
            // Stringed instruments carry the pitched bit too: their view decides.
            if ((type & kv::Instrument::Pitched) && !(type & kv::Instrument::Stringed)) {
                clampToRange();
            } else if (type & kv::Instrument::Stringed) {
                if (cursor->trackViewType() == 1) {
                    clampToRange();
                } else if (cursor->trackViewType() == 2) {
                    const kv::StringedInstrument* instrument = cursor->trackInstrument();
                    const int strings = instrument ? instrument->stringCount() : 0;
                    line = std::clamp(line, 0, std::max(strings - 1, 0));
                } else {
                    line = 0;
                }
            } else if (type & kv::Instrument::Unpitched) {
                line = 0;
            } else if (type & kv::Instrument::DrumKitType) {
                const kv::Track* t = cursor->track();
                const auto* kit = dynamic_cast<const kv::DrumKit*>(t ? t->instrument() : nullptr);
                if (kit && !kit->findElementForLine(line)) {
                    // The nearer used line; the one above only when strictly nearer.
                    const int previous = kit->previousLine(line);
                    const int next = kit->nextLine(line);
                    line = std::abs(line - previous) < std::abs(next - line) ? previous : next;
                }
            }
            host->setCursorLine(line);
            host->selectNoteUnderCursor();
        }
    }
    // Runs while the guard still holds, and reports the steps made with signals blocked. The early
    // returns above come before the cursor has moved, so they need no notice.
    cursor->stopTyping();
    cursor->notifyMoved(31);
}
