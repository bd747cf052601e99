/*
 * Turns score signals into layout work and repaints. Most handlers put a request in m_eventQueue
 * and ask for a repaint; processEvents later takes the queue and runs the matching layout step,
 * either from the posted call of scheduleLayout, from ensureLayout or from a cursor move. Cursor
 * moves are compared with a snapshot of the previous position to find the bars that need a new
 * layout. Two flags, m_processingEvents and m_selectingNote, stop signals raised by the work
 * itself from starting it again.
 */
#include "renderer/kvrendererimpl.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrenderersubscriptions.h"
#include "renderer/raisedflag.h"

#include <algorithm>

namespace {

// The tuple pointer exists only so that the compiler can deduce the event types; it is never
// dereferenced, so callers pass null. The fold connects the events from left to right in the
// tuple's order.
template <typename... E>
void connectAll(kv::Score::SignalContainer& container, KVRendererImpl* receiver, std::tuple<E...>*)
{
    (container.template connect<E>(receiver), ...);
}

// Has to be given the same tuple as connectAll, or some connections would outlive the
// unsubscribing.
template <typename... E>
void disconnectAll(kv::Score::SignalContainer& container, KVRendererImpl* receiver,
                   std::tuple<E...>*)
{
    (container.template disconnect<E>(receiver), ...);
}

} // namespace

// ---- Relayout queue ---------------------------------------------------------------------------

void KVRendererImpl::pushEvent(int type, int firstBar, int lastBar)
{
    m_eventQueue.push(type, firstBar, lastBar);
}

void KVRendererImpl::relayoutBar(int bar)
{
    // The 0 is a filler: processEvents reads only firstBar of a Bar request.
    pushEvent(RendererEventQueue::Bar, bar, 0);
}

void KVRendererImpl::coalesceEvents()
{
    m_eventQueue.coalesce();
}

// Takes the queued requests and runs them in order. While a layout is still in progress it does
// not replay them one by one, but restarts or finishes that layout and returns.
void KVRendererImpl::processEvents()
{
    dropRequestsAheadOfLayout();
    if (m_progress && !m_eventQueue.isEmpty()) {
        // A change came in while the score was laid out: what was made may not fit it any more.
        // Never from a paint: the drain posted with the change starts it again.
        if (m_painting)
            return;
        // A layout in slices starts over and goes on from the event loop, while any other is
        // completed before this call returns.
        if (m_layoutInSlices)
            restartLayoutInSlices();
        else
            finishLayout();
        return;
    }
    // The loop walks its own list, so a request pushed by one of the layout steps does not change
    // what is being iterated.
    const QVector<RendererEvent> events = m_eventQueue.takeAll();
    {
        // While the flag is up onScoreCursorMoved returns at once, so cursor signals sent during
        // the layout cannot re-enter it. The inner block ends the guard before the note is
        // selected.
        const auto guard = raise(m_processingEvents);
        for (const RendererEvent& event : events) {
            switch (event.type) {
            case RendererEventQueue::Full:
            case RendererEventQueue::FullAlias:
                updateAll();
                break;
            case RendererEventQueue::Bar:
                updateBar(event.firstBar);
                break;
            case RendererEventQueue::BarRange:
                updateBars(event.firstBar, event.lastBar);
                break;
            case RendererEventQueue::BarsAdded:
                // Bars appended at the end leave the earlier ones in place, so only the new ones
                // are measured, and the update starts one bar before them. With 10 bars, adding 10
                // to 11 makes barCount() 12: bars 10 and 11 are measured and updateBar gets 9. The
                // max keeps the start at 0 when the first bar is itself new. Bars inserted further
                // forward shift the later indices and take the full update.
                if (event.lastBar == barCount() - 1) {
                    measureBars(event.firstBar, event.lastBar);
                    updateBar(std::max(event.firstBar - 1, 0));
                } else {
                    updateAll();
                }
                break;
            case RendererEventQueue::Vertical:
                relayoutSystemsVertically();
                break;
            case RendererEventQueue::Rebuild:
                rebuildSystems(false);
                break;
            default:
                break;
            }
        }
    }
    // Also runs when the queue was empty, but not on the early return above.
    selectNoteUnderCursor();
}

// Brings the layout up to date before returning. The running layout is finished first, because
// processEvents would otherwise take its restart path instead of handling the requests.
void KVRendererImpl::ensureLayout()
{
    finishLayout();
    if (!m_eventQueue.isEmpty())
        processEvents();
    for (KVScoreSystem* system : m_systems) {
        // Systems without staves are skipped.
        if (!system->staves().isEmpty())
            system->repairRecords();
    }
}

// Posts one layout call to the event loop however many changes ask for it: m_layoutPosted turns
// further calls away until the posted one runs. Since this object is the call's context, Qt drops
// the call if the object is destroyed first.
void KVRendererImpl::scheduleLayout()
{
    if (m_layoutPosted || m_updatesBlocked)
        return;
    m_layoutPosted = true;
    // Posted at normal priority: it runs before the low-priority update request of the repaint
    // that the same change asked for.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before any work, so that a change made during the layout can post another
            // call, and so that a blocked call does not leave the flag set for good.
            m_layoutPosted = false;
            // Updates may have been blocked between posting and running.
            if (m_updatesBlocked)
                return;
            // A layout in slices goes on from the event loop; a change meanwhile starts it again.
            if (!m_progress || !m_layoutInSlices)
                ensureLayout();
            else if (!m_eventQueue.isEmpty())
                processEvents();
        },
        Qt::QueuedConnection);
}

// ---- Cursor -----------------------------------------------------------------------------------

void KVRendererImpl::takeCursorSnapshot()
{
    const kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    // Without a cursor the previous snapshot stays as it was.
    if (!cursor)
        return;
    m_lastCursorBeatValid = cursor->isBeatValid();
    m_lastCursorMultiSelection = cursor->isMultiSelection();
    m_lastCursorOffset = cursor->beatDrawingOffset();
    m_lastCursorTrack = cursor->trackIndex();
    m_lastCursorVoice = cursor->voiceIndex();
    m_lastCursorBar = cursor->barIndex();
    m_lastCursorNote = cursor->note();
    const kv::Bar* bar = cursor->bar();
    // A missing bar counts as incomplete, so the next move to another bar queues the old index if
    // it is still in range.
    m_lastCursorBarComplete = bar && kv::isBarComplete(bar, cursor->voiceIndex(), false);
}

// Lays out what a cursor move changes and selects the note under it. The old position comes from
// the snapshot, which is why that is renewed last.
void KVRendererImpl::onScoreCursorMoved()
{
    // A move ignored here leaves the snapshot untouched, so the next one handled is compared with
    // the last position that was recorded.
    if (m_processingEvents || !m_scoreView || !m_widget || !m_widget->isVisible())
        return;
    kv::ScoreCursor* cursor = m_scoreView->cursor();
    if (!cursor)
        return;
    // A multiple selection needs no new layout and no single selected note.
    if (cursor->isMultiSelection()) {
        scheduleRepaint();
        takeCursorSnapshot();
        return;
    }
    // Worked out now but queued only after processEvents below, so this request waits for the next
    // drain.
    const bool relayout = !m_lastCursorBeatValid || !cursor->isBeatValid() ||
                          cursor->voiceIndex() != m_lastCursorVoice;
    // The remembered bar may be gone by now: with m_lastCursorBar 12 and 10 bars left, nothing is
    // queued for it.
    const int bars = barCount();
    if (cursor->barIndex() != m_lastCursorBar) {
        // An incomplete bar shows its placeholder rests only while the cursor is in it.
        if (!m_lastCursorBarComplete && m_lastCursorBar >= 0 && m_lastCursorBar < bars)
            pushEvent(RendererEventQueue::Bar, m_lastCursorBar, 0);
        if (cursor->isBarValid() &&
            !kv::isBarComplete(cursor->bar(), cursor->voiceIndex(), false) &&
            cursor->barIndex() < bars)
            pushEvent(RendererEventQueue::Bar, cursor->barIndex(), 0);
    }
    clampCursorLine();
    {
        // Held beyond processEvents so that cursor signals sent while laying out or selecting are
        // ignored too.
        const auto guard = raise(m_processingEvents);
        processEvents();
        // The view follows the cursor: its bar is laid out first.
        layOutThrough(cursor->barIndex());
        selectNoteUnderCursor();
    }
    if (relayout && cursor->isBarValid())
        pushEvent(RendererEventQueue::Bar, cursor->barIndex(), 0);
    scheduleRepaint();
    takeCursorSnapshot();
}

void KVRendererImpl::onNoteSelected(kv::Note* note)
{
    // The m_selectingNote test ends the recursion when selecting a note sends this signal again.
    if (!m_widget || !m_widget->isVisible() || m_selectingNote || !m_scoreView)
        return;
    {
        // Both flags are needed: one silences cursor moves, the other further note selections,
        // while selectNote runs.
        const auto processing = raise(m_processingEvents);
        const auto selecting = raise(m_selectingNote);
        selectNote(note);
    }
    scheduleRepaint();
}

// Brings m_cursorLine into the range of the cursor's current track and view. The beat or bar
// limits it in notation, a string view wraps it around, and some views hold it at 0. Stringed
// views other than 1, 2 and 4 leave it alone.
void KVRendererImpl::clampCursorLine()
{
    const kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    if (!cursor || !cursor->isTrackValid())
        return;
    static constexpr int Pitched = 0x200;
    static constexpr int Stringed = 0x100;
    static constexpr int Drums = 0x400;
    const int type = cursor->type();
    const int viewType = cursor->trackViewType();
    // Stringed instruments carry the pitched bit too: their view decides.
    const bool notation = (type & Stringed) ? viewType == 1 : (type & Pitched) != 0;
    // The beat's limit goes before the bar's; with neither valid the line is unchanged.
    if (notation) {
        if (cursor->isBeatValid())
            m_cursorLine = cursor->beat()->limitLine(m_cursorLine);
        else if (cursor->isBarValid())
            m_cursorLine = cursor->bar()->limitLine(m_cursorLine, cursor->nextInsertOttavia());
    } else if (type & Stringed) {
        if (viewType == 2) {
            const kv::StringedInstrument* instrument = cursor->trackInstrument();
            const int strings = instrument ? instrument->stringCount() : 0;
            // Without strings there is no line to move to.
            if (strings <= 0) {
                m_cursorLine = 0;
                return;
            }
            // C++ division rounds toward zero and % keeps the sign, so a negative line is first
            // lifted by whole multiples of the string count. With 6 strings, -1 gains 6 and gives
            // 5, while -8 gains 12 and gives 4. Lines past the end need just the remainder: 7
            // becomes 1.
            if (m_cursorLine < 0)
                m_cursorLine += (1 - m_cursorLine / strings) * strings;
            m_cursorLine %= strings;
        } else if (viewType == 4) {
            m_cursorLine = 0;
        }
    } else if (type & Drums) {
        // Reached only by types with neither the pitched nor the stringed bit.
        m_cursorLine = 0;
    }
}

// ---- Handlers, in connection order ------------------------------------------------------------

namespace kvevt = kv::evt;

// An explicit specialisation must be declared before anything instantiates it, so a new handler
// belongs above connectToDocumentSignals.
template <>
void KVRendererImpl::onEvent(const kvevt::AddBar& event)
{
    pushEvent(RendererEventQueue::BarsAdded, event.bar, event.bar);
}

template <>
void KVRendererImpl::onEvent(const kvevt::AddBars& event)
{
    pushEvent(RendererEventQueue::BarsAdded, event.first, event.last);
}

template <>
void KVRendererImpl::onEvent(const kvevt::RemoveBar& event)
{
    // Removing a bar renumbers those after it, so indices already queued could name the wrong
    // bars; a full request does not depend on them.
    m_eventQueue.resetToFull(event.bar, event.bar);
}

template <>
void KVRendererImpl::onEvent(const kvevt::RemoveBars& event)
{
    m_eventQueue.resetToFull(event.first, event.last);
}

template <>
void KVRendererImpl::onEvent(const kvevt::ModifyBarRange& event)
{
    pushEvent(RendererEventQueue::BarRange, event.first, event.last);
}

template <>
void KVRendererImpl::onEvent(const kvevt::ModifyBarRangeAllTracks& event)
{
    pushEvent(RendererEventQueue::BarRange, event.first, event.last);
}

template <>
void KVRendererImpl::onEvent(const kvevt::TrackClefChanged&)
{
    // Updates at once instead of going through the queue.
    updateAll();
}

template <>
void KVRendererImpl::onEvent(const kvevt::TrackBankChanged&)
{
}

template <>
void KVRendererImpl::onEvent(const kvevt::BankChanged& event)
{
    // Clamping keeps an open-ended range to bars that exist: with 8 bars, a change from 2 to 1000
    // queues 2 to 7. An empty score gives -1 and no pass, which the signed 64-bit type keeps true
    // whatever integer type the event uses.
    const long long last = std::min<long long>(event.last, barCount() - 1);
    for (long long bar = event.first; bar <= last; ++bar)
        pushEvent(RendererEventQueue::Bar, int(bar), 0);
    clearSystemCache();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::TrackPlayback&)
{
}

template <>
void KVRendererImpl::onEvent(const kvevt::ScoreCursorMoved&)
{
    onScoreCursorMoved();
}

template <>
void KVRendererImpl::onEvent(const kvevt::PropertyChanged&)
{
    // Header and footer texts are filled in from the score's properties and can change height, so
    // the pages are laid out again; no bar is queued.
    layoutPages();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::PropertiesChanged&)
{
    layoutPages();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::HeaderAndFooterChanged&)
{
    layoutPages();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::RequestDisplayUpdate&)
{
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::RequestDisplayFullUpdate&)
{
    m_eventQueue.resetToFull();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::SetBarSection& event)
{
    pushEvent(RendererEventQueue::Bar, event.bar, 0);
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::UnsetBarSection& event)
{
    pushEvent(RendererEventQueue::Bar, event.bar, 0);
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::GlobalTempoChanged&)
{
    if (m_widget && m_widget->isVisible())
        scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::ScoreChanged&)
{
    // Taken even when the view is hidden, so that the next cursor move is not compared with a
    // state from before the change, such as a bar that has since been completed.
    takeCursorSnapshot();
    if (m_widget && m_widget->isVisible())
        scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::BarAttribute& event)
{
    // A layout attribute concerns one bar, whereas the width attributes change how systems are
    // filled and ask for a rebuild. The empty test must come before back(), which has no valid
    // result on an empty list.
    if (event.attribute == kv::attr::BarLayout) {
        pushEvent(RendererEventQueue::Bar, event.bar, 0);
    } else if ((event.attribute == kv::attr::BarWidthRatio ||
                event.attribute == kv::attr::BarLastSystemWidth) &&
               !m_systems.empty() && !repairedWhileBuildingAll()) {
        m_eventQueue.appendUnlessFull(
            {RendererEventQueue::Rebuild, m_systems.back()->firstBar(), 0});
    }
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::MasterBarAttribute& event)
{
    if ((event.attribute == kv::attr::MasterBarWidthRatio ||
         event.attribute == kv::attr::MasterBarLastSystemWidth) &&
        !m_systems.empty() && !repairedWhileBuildingAll()) {
        m_eventQueue.appendUnlessFull(
            {RendererEventQueue::Rebuild, m_systems.back()->firstBar(), 0});
    } else if (event.attribute == kv::attr::BarLayout) {
        pushEvent(RendererEventQueue::Bar, event.bar, 0);
    }
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::MasterBarTripletFeel& event)
{
    pushEvent(RendererEventQueue::BarRange, event.first, event.last);
}

template <>
void KVRendererImpl::onEvent(const kvevt::MasterBarKeySignature& event)
{
    pushEvent(RendererEventQueue::BarRange, event.first, event.last);
}

template <>
void KVRendererImpl::onEvent(const kvevt::MasterBarTimeSignature& event)
{
    pushEvent(RendererEventQueue::BarRange, event.first, event.last);
}

template <>
void KVRendererImpl::onEvent(const kvevt::MasterBarDirection& event)
{
    // A null array or a count of 0 queues nothing, but the cache is still cleared.
    for (unsigned i = 0; event.bars && i < event.count; ++i)
        pushEvent(RendererEventQueue::Bar, event.bars[i], 0);
    clearSystemCache();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::MasterBarRepeat& event)
{
    pushEvent(RendererEventQueue::Bar, event.bar, 0);
    clearSystemCache();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::ChordsChanged&)
{
    // Requests already waiting go first, so that the content areas, and after them the pages, are
    // computed from the newer systems.
    processEvents();
    computeContentAreas();
    layoutPages();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::SlashStateChanged& event)
{
    // A track outside this view causes neither a layout nor a repaint; the next two handlers apply
    // the same test.
    if (m_scoreView && m_scoreView->containsTrackIndex(event.track)) {
        m_eventQueue.resetToFull();
        scheduleRepaint();
    }
}

template <>
void KVRendererImpl::onEvent(const kvevt::TablatureStateChanged& event)
{
    if (m_scoreView && m_scoreView->containsTrackIndex(event.track)) {
        m_eventQueue.resetToFull();
        scheduleRepaint();
    }
}

template <>
void KVRendererImpl::onEvent(const kvevt::StdNotationStateChanged& event)
{
    if (m_scoreView && m_scoreView->containsTrackIndex(event.track)) {
        m_eventQueue.resetToFull();
        scheduleRepaint();
    }
}

template <>
void KVRendererImpl::onEvent(const kvevt::GuitarTuningChanged&)
{
    m_eventQueue.resetToFull();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::TrackNameChanged&)
{
    pushEvent(RendererEventQueue::Bar, 0, 0);
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::TrackShortNameChanged&)
{
    pushEvent(RendererEventQueue::Bar, 0, 0);
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::TrackInstrumentChanged&)
{
    m_eventQueue.resetToFull();
    scheduleRepaint();
    clampCursorLine();
}

template <>
void KVRendererImpl::onEvent(const kvevt::NoteSelected& event)
{
    onNoteSelected(event.note);
}

template <>
void KVRendererImpl::onEvent(const kvevt::MasterBarFreeTime& event)
{
    if (!m_scoreView)
        return;
    // The neighbours are included and the ends clamped: of 10 bars, bar 0 queues 0 to 1 and bar 9
    // queues 8 to 9.
    pushEvent(RendererEventQueue::BarRange, std::max(event.bar - 1, 0),
              std::min(event.bar + 1, barCount() - 1));
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::ScoreViewMultiRest&)
{
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score)
        return;
    // Widths stored for the old grouping of bars no longer fit.
    const kv::MasterTrack* master = score->masterTrack();
    // Clears the ratio on the master bars and on the bars of every track in the score, not just
    // those in this view. A missing master track or bar is skipped.
    for (int bar = 0; bar < barCount(); ++bar) {
        if (kv::MasterBar* masterBar = master ? master->masterBar(bar) : nullptr)
            masterBar->unsetAttribute(kv::attr::MasterBarWidthRatio);
        for (int t = 0; t < score->trackCount(); ++t) {
            if (kv::Bar* trackBar = score->track(t)->bar(bar, 0))
                trackBar->unsetAttribute(kv::attr::BarWidthRatio);
        }
    }
    m_eventQueue.resetToFull();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::LyricsChanged&)
{
    // Works immediately: waiting requests are handled first and the cache is cleared, so the
    // vertical pass does not start from outdated systems.
    processEvents();
    clearSystemCache();
    relayoutSystemsVertically();
}

template <>
void KVRendererImpl::onEvent(const kvevt::CapoChanged&)
{
    m_eventQueue.resetToFull();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::PartialCapoChanged&)
{
    m_eventQueue.resetToFull();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::ConcertToneChanged&)
{
    m_eventQueue.resetToFull();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::MasterBarDoubleBar& event)
{
    pushEvent(RendererEventQueue::Bar, event.bar, 0);
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::AnacrusisChanged&)
{
    // No bar is queued; dropping the cached systems and repainting is all this change asks for.
    clearSystemCache();
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::CoreAttributeChanged& event)
{
    // These stem, beam and tuplet attributes need the beat's bar laid out again; others only
    // repaint. An event without a beat, or a beat without a bar, queues nothing.
    switch (event.attribute) {
    case kv::attr::BeatStemFlipped:
    case kv::attr::BeatStemDirection:
    case kv::attr::BeatBeaming:
    case kv::attr::BeatTupletGroup:
    case kv::attr::BeatSecondaryBeamBreak:
        if (const kv::Bar* bar = event.beat ? event.beat->bar() : nullptr)
            pushEvent(RendererEventQueue::Bar, bar->index(), 0);
        break;
    default:
        break;
    }
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::VariationChanged& event)
{
    // Widened by one bar on each side within the score, so a change of 3 to 5 queues 2 to 6.
    pushEvent(RendererEventQueue::BarRange, std::max(event.first - 1, 0),
              std::min(event.last + 1, barCount() - 1));
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::PickupChanged& event)
{
    pushEvent(RendererEventQueue::BarRange, std::max(event.first - 1, 0),
              std::min(event.last + 1, barCount() - 1));
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::LetRingThroughoutChanged&)
{
    pushEvent(RendererEventQueue::Bar, 0, 0);
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::AutomationChanged&)
{
    // With multi-bar rests the whole score is laid out again; otherwise moving the systems
    // vertically is enough.
    if (m_scoreView && m_scoreView->isMultiRest())
        m_eventQueue.resetToFull();
    else
        m_eventQueue.appendUnlessFull({RendererEventQueue::Vertical, 0, 0});
}

template <>
void KVRendererImpl::onEvent(const kvevt::FullScoreSystemsLayoutChanged&)
{
    // The layout's own repair of the stored counts is already in the ranges it builds.
    if (!m_repairingLayout)
        m_eventQueue.appendUnlessFull({RendererEventQueue::Rebuild, 0, 0});
    // Asked for even during the layout's own repair, when no rebuild is queued.
    scheduleRepaint();
}

template <>
void KVRendererImpl::onEvent(const kvevt::TrackSystemsLayoutChanged&)
{
    // The layout's own repair of the stored counts is already in the ranges it builds.
    if (!m_repairingLayout)
        m_eventQueue.appendUnlessFull({RendererEventQueue::Rebuild, 0, 0});
    scheduleRepaint();
}

// ---- Subscriptions (after the handlers they instantiate) ----------------------------------------

void KVRendererImpl::connectToDocumentSignals(kv::Score* score)
{
    if (!score)
        return;
    connectAll(score->signalContainer(), this, static_cast<KVRendererSubscriptions*>(nullptr));
    // Only one score is remembered, so disconnect the previous one before connecting another;
    // otherwise its connections stay while the pointer moves on.
    m_subscribedScore = score;
}

void KVRendererImpl::disconnectFromDocumentSignals(kv::Score* score)
{
    if (!score)
        return;
    disconnectAll(score->signalContainer(), this, static_cast<KVRendererSubscriptions*>(nullptr));
    // Disconnecting an older score after a newer one was connected leaves the newer one recorded.
    if (score == m_subscribedScore)
        m_subscribedScore = nullptr;
}
