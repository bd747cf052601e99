/*
 * Keeps a document view in step with its score and with playback. Score events reach the onEvent
 * handlers through the subscriptions made at the end: track events rebuild the standard views and
 * choose the one to show, cursor events are passed on as cursorMoved and may seek the conductor.
 * Separately, the audio output's notification reads the conductor's position and moves the playing
 * marks and status cells. Both paths share m_shownView, which is -1 while the views are being
 * rebuilt, and m_trackCursor, which decides whether the view scrolls along.
 */
#include "document/documentview.h"

#include "audio/audiolayer.h"
#include "document/document.h"
#include "document/documenthost.h"
#include "document/playbackstatusdisplay.h"
#include "document/standardscoreviews.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/trackview.h"
#include "renderer/interfaces/kvbarnumbering.h"
#include "wyn/conductor.h"
#include "wyn/mastertrack_impl.h"
#include "wyn/tempomanager.h"

#include <tuple>

namespace {

// The score events a document view follows, in the order it connects to them.
using Subscriptions =
    std::tuple<kv::evt::AddTrack, kv::evt::RemoveTrack, kv::evt::SwapTrack,
               kv::evt::RestoreCursorPosition, kv::evt::AddBar, kv::evt::RemoveBar,
               kv::evt::AddBars, kv::evt::RemoveBars, kv::evt::ScoreCursorMoved,
               kv::evt::NoteSelected, kv::evt::ScoreViewCleared, kv::evt::ScoreViewAdded,
               kv::evt::ScoreViewActivated>;

} // namespace

// Without a cursor the result is a default index, so cursorMoved can still be emitted.
kv::ScoreModelIndex DocumentView::cursorPosition() const
{
    const kv::ScoreCursor* cursor = scoreCursor();
    if (!cursor)
        return {};
    return kv::ScoreModelIndex(cursor->parentScore(), cursor->trackIndex(), cursor->barIndex(),
                               cursor->beatIndex(), cursor->voiceIndex(), cursor->staffIndex());
}

void DocumentView::clearPlayingMarks()
{
    m_renderer->clearPlayingPosition();
    m_renderer->setPlayingBar(-1);
}

PlayingMarkerStyle DocumentView::playingMarkerStyle() const
{
    const DocumentHost* host = this->host();
    // The beat marker needs a host that says the smooth cursor is off; without a host the exact
    // position is used.
    return host && !host->smoothPlayingCursor() ? MarkAtBeat : MarkAtPosition;
}

void DocumentView::audioLayerNotification()
{
    AudioLayer* audio = host() ? host()->audioOutput() : nullptr;
    if (!audio || !audio->isPlaying()) {
        clearPlayingMarks();
        return;
    }
    wyn::Conductor* conductor = m_document ? m_document->conductor() : nullptr;
    // A conductor that is not ready has no position to show yet, so the marks stay as they are
    // instead of being cleared.
    if (conductor && conductor->ready() == 0)
        return;
    kv::Score* score = m_document ? m_document->score() : nullptr;
    // The output may be playing something other than this document's conductor; this view must
    // then show no playing position.
    if (!conductor || !score || audio->currentFeeder() != conductor) {
        clearPlayingMarks();
        update();
        return;
    }
    int bar = 0;
    int tick = 0;
    conductor->getCurrentPos(bar, tick);
    const wyn::MasterTrack_impl* engineTrack = conductor->masterTrack();
    const wyn::MasterBar_impl* engineBar = nullptr;
    if (engineTrack) {
        engineBar = engineTrack->getBar(bar);
        // A bar index unknown to the engine track falls back to bar 0 for the tick count and the
        // status cells. The marks below still use the reported bar.
        if (!engineBar)
            engineBar = engineTrack->getBar(0);
    }
    // Zero means that no engine bar was found; the test before the division below relies on it.
    const int ticks = engineBar ? engineBar->ticksCount() : 0;

    DocumentHost* host = this->host();
    if (PlaybackStatusDisplay* status = host ? host->playbackStatusDisplay() : nullptr;
        status && engineBar)
        showPlaybackStatus(*status, *conductor, *engineBar, engineTrack->barCount());

    const bool drawCursor = conductor->drawPlayingCursor();
    m_renderer->setPlayingBar(drawCursor ? bar : -1);
    // One conversion everywhere: the tick's share of the bar's engine ticks, times the length
    // the bar plays in the score.
    utils::rational offset;
    const kv::MasterBar* master =
        score->masterTrack() ? score->masterTrack()->masterBar(bar) : nullptr;
    // Example: tick 480 of a bar with 1920 engine ticks is a share of 1/4; if the bar plays 3/4 in
    // the score, the offset is 3/16. Without ticks or a master bar the offset keeps its default
    // value.
    if (ticks != 0 && master)
        offset = utils::rational(tick, ticks) * master->duration();
    if (drawCursor)
        m_renderer->setPlayingPosition(-1, bar, offset, playingMarkerStyle(), 2);
    else
        m_renderer->clearPlayingPosition();
    if (host)
        host->showPlayingBar(bar);
    if (drawCursor && m_trackCursor) {
        // Keep the playing position's system and the next one in view.
        const kv::ScoreCursor* cursor = score->cursor();
        const kv::TrackView* trackView = cursor ? cursor->trackView() : nullptr;
        // The score view's own track index is needed here, not the score's; without a track view
        // it is 0. A negative offset is replaced by the default one before scrolling.
        m_renderer->ensurePositionVisible(bar, trackView ? trackView->computeIndex() : 0,
                                          offset < 0 ? utils::rational() : offset);
    }
    update();
}

void DocumentView::showPlaybackStatus(PlaybackStatusDisplay& status,
                                      const wyn::Conductor& conductor,
                                      const wyn::MasterBar_impl& engineBar, int barCount)
{
    // The load is a fraction shown as a whole percentage, cut and not rounded: 0.257 becomes 25.
    status.updateWynLoad(static_cast<int>(conductor.cpuLoad() * 100));
    int minutes = 0;
    float seconds = 0;
    int totalMinutes = 0;
    float totalSeconds = 0;
    conductor.getCurrentPosition(minutes, seconds);
    conductor.getScoreLen(totalMinutes, totalSeconds);
    status.updatePlayingTimeProgression(minutes, seconds, totalMinutes, totalSeconds);
    const float coefficient = conductor.getTempoCoeff() * conductor.speedTrainerCurrentFactor();
    // The tempo is cut to a whole number in the same way, so 120.9 is shown as 120, while the
    // coefficient and the factor keep their fractions.
    if (const wyn::TempoManager* tempo = conductor.tempoManager())
        status.updateTempo(static_cast<float>(static_cast<int>(tempo->tempo())), tempo->unit(),
                           coefficient, static_cast<float>(tempo->factor()));

    // The page cell reads the edit cursor: it stands on the playing bar meanwhile, silently, and
    // goes back to where the user left it.
    kv::Score* score = m_document->score();
    kv::ScoreCursor* cursor = score->cursor();
    if (cursor) {
        const int bar = cursor->barIndex();
        const int beat = cursor->beatIndex();
        // The earlier blocking state is kept and put back at the end, so a cursor whose signals
        // were already blocked stays blocked.
        const bool wasBlocked = cursor->blockSignals(true);
        // True only when the cursor stood on another bar and the move succeeded. Otherwise there
        // is nothing to undo, and the bar and beat are not set again.
        const bool moved = bar != engineBar.id() && cursor->setBarIndex(engineBar.id());
        status.updatePageNumber(cursor);
        if (moved) {
            cursor->setBarIndex(bar);
            cursor->setBeatIndex(beat);
        }
        cursor->blockSignals(wasBlocked);
    }
    status.updateBarNumber(KVBarNumbering::numberOfIndex(score->masterTrack(), engineBar.id()),
                           barCount);
}

// Called before the standard views are changed, so that the renderer does not hold a view that is
// about to be replaced or deleted. With m_shownView at -1 the ScoreCursorMoved handler also
// ignores cursor moves until setDisplayedView() picks a view.
bool DocumentView::hideShownView()
{
    // Must be read before the reset below; callers use it to return to the full score afterwards.
    const bool fullScoreShown = m_shownView == 0;
    m_renderer->setScoreView(nullptr);
    m_shownView = -1;
    return fullScoreShown;
}

// ---- Handlers ---------------------------------------------------------------------------------

// Bar and score-view events, and the restored cursor, are followed without acting on them.
template <typename E>
void DocumentView::onEvent(const E&)
{
}

// A user looking at the full score stays there; otherwise the new track's own view is shown. View
// 0 is the full score, so a track added at index 2 is found in view 3.
template <>
void DocumentView::onEvent(const kv::evt::AddTrack& event)
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (!score)
        return;
    const bool fullScoreShown = hideShownView();
    StandardScoreViews::trackAdded(*score, event.track);
    setDisplayedView(fullScoreShown ? 0 : event.track + 1);
}

template <>
void DocumentView::onEvent(const kv::evt::RemoveTrack& event)
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (!score)
        return;
    const bool fullScoreShown = hideShownView();
    StandardScoreViews::trackRemoved(*score, event.track);
    // The event comes before the track leaves the score: tracks still to be removed must not be
    // laid out, so everything is laid out again at the next paint, once the track has gone.
    const int remaining = score->trackCount() - 1;
    kv::ScoreCursor* cursor = score->cursor();
    if (remaining > 0) {
        // An unusable cursor track falls back to track 0, whose own view is view 1.
        const int k = cursor && cursor->isTrackValid() && cursor->trackIndex() >= 0
                          ? cursor->trackIndex()
                          : 0;
        setDisplayedView(fullScoreShown ? 0 : k + 1);
    } else {
        // The last track is going, so the cursor must not keep pointing to it when the full score
        // is shown.
        if (cursor)
            cursor->invalidateTrack();
        setDisplayedView(0);
    }
    m_renderer->requestFullRelayout();
}

template <>
void DocumentView::onEvent(const kv::evt::SwapTrack& event)
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (!score)
        return;
    // Track indices become view indices, one higher because of the full score at 0.
    const int a = event.first + 1;
    const int b = event.second + 1;
    StandardScoreViews::tracksSwapped(*score, event.first, event.second);
    kv::ScoreViewCollection& views = score->views();
    // The shown view follows its track to the new index: swapping tracks 0 and 2 gives a = 1 and b
    // = 3, so a shown view 1 becomes 3. The collection's active view and the renderer are set
    // along with it, because all three must name the same view.
    if (m_shownView == a || m_shownView == b) {
        m_shownView = m_shownView == a ? b : a;
        views.setActiveView(m_shownView);
        m_renderer->setScoreView(views.view(m_shownView));
    } else {
        m_renderer->updateAll();
    }
    // The track now at the second index decides what is seen: a view that contains it stays,
    // otherwise its own view is shown. The cursor follows to the same track.
    showTrack(event.second);
    m_document->moveCursorToTrack(event.second, false);
}

template <>
void DocumentView::onEvent(const kv::evt::ScoreCursorMoved& event)
{
    // No view is shown while the views are being rebuilt, and such moves are neither announced nor
    // used for seeking.
    if (m_shownView == -1)
        return;
    kv::ScoreCursor* cursor = scoreCursor();
    AudioLayer* audio = host() ? host()->audioOutput() : nullptr;
    wyn::Conductor* conductor = m_document ? m_document->conductor() : nullptr;
    // Playback jumps only for moves flagged as seeking; other cursor moves during playback leave
    // the sound alone.
    if (cursor && cursor->isBarValid() && audio && audio->isPlaying() && conductor &&
        (event.flags & (kv::ScoreCursor::SeekConductor | kv::ScoreCursor::SeekConductorJump))) {
        // A cursor without a valid beat seeks with the default offset in its bar.
        const utils::rational offset =
            cursor->isBeatValid() ? cursor->beatSoundingOffset() : utils::rational();
        conductor->asynchSeekTo(cursor->barIndex(), offset);
    }
    emit cursorMoved(cursorPosition());
    if (m_trackCursor) {
        m_renderer->ensureCursorVisible(false);
        m_renderer->update();
    }
}

// Selecting a note is announced like a cursor move, but it neither seeks the conductor nor scrolls
// the view.
template <>
void DocumentView::onEvent(const kv::evt::NoteSelected&)
{
    emit cursorMoved(cursorPosition());
}

// ---- Subscriptions (after the handlers they instantiate) --------------------------------------

void DocumentView::subscribeToScore()
{
    // A second call does nothing until unsubscribeFromScore() has run, so each event is connected
    // once.
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (!score || m_subscribedScore)
        return;
    // The default-made events serve only to name their types; the fold connects them one by one in
    // the tuple's order.
    std::apply(
        [&](auto... event) { (score->signalContainer().connect<decltype(event)>(this), ...); },
        Subscriptions{});
    m_subscribedScore = score;
}

// Disconnects from the score remembered at subscription, not from whatever the document holds now.
// That score must still exist when this is called.
void DocumentView::unsubscribeFromScore()
{
    if (!m_subscribedScore)
        return;
    std::apply(
        [&](auto... event) {
            (m_subscribedScore->signalContainer().disconnect<decltype(event)>(this), ...);
        },
        Subscriptions{});
    m_subscribedScore = nullptr;
}
