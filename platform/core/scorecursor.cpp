/*
 * Keeps one position in a score as plain indices and looks up the track, bar, beat or note on
 * demand, so it stores no pointer to them that an edit could leave dangling. A beat index equal to
 * the voice's beat count is legal and means the place after the last beat. The index setters
 * announce a change with flags 0, while the move functions announce FollowFlags and also look
 * after the selection anchor, most of them by way of userMove(). Listeners are told last, once the
 * indices are consistent.
 */
#include "kv/scorecursor.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/core.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackview.h"
#include "kv/trackviewgroup.h"
#include "kv/voice.h"

#include <algorithm>
#include <tuple>

namespace kv {

ScoreCursor::ScoreCursor(Score* score) : m_score(score) {}

bool ScoreCursor::isTrackValid() const
{
    return track() != nullptr;
}

bool ScoreCursor::isBarValid() const
{
    return bar() != nullptr;
}

bool ScoreCursor::isBeatValid() const
{
    return beat() != nullptr;
}

bool ScoreCursor::isMultiVoice() const
{
    return Core::isMultiVoiceEdition();
}

Track* ScoreCursor::track() const
{
    return m_score ? m_score->track(m_track) : nullptr;
}

Bar* ScoreCursor::bar() const
{
    Track* t = track();
    return t ? t->bar(m_bar, m_staff) : nullptr;
}

// Needs a bar index of 0 or more but, unlike bar(), no valid track.
MasterBar* ScoreCursor::masterBar() const
{
    return m_score && m_bar >= 0 ? m_score->masterTrack()->masterBar(m_bar) : nullptr;
}

Beat* ScoreCursor::beat() const
{
    Bar* b = bar();
    Voice* v = b ? b->voice(m_voice) : nullptr;
    return v ? v->beat(m_beat) : nullptr;
}

Note* ScoreCursor::note() const
{
    Beat* b = beat();
    return b ? b->note(m_note) : nullptr;
}

// After the last beat there is no beat to ask, so the voice's total length is returned: the point
// where the next beat would start.
utils::rational ScoreCursor::beatDrawingOffset() const
{
    if (Beat* b = beat())
        return b->drawingOffset();
    Bar* b = bar();
    return b ? b->voice(m_voice)->totalLength() : utils::rational();
}

utils::rational ScoreCursor::beatSoundingOffset() const
{
    if (Beat* b = beat())
        return b->soundingOffset();
    Bar* b = bar();
    return b ? b->voice(m_voice)->totalLength() : utils::rational();
}

void ScoreCursor::setTrackViewType(int type)
{
    if (type == TrackView::StandardNotation || type == TrackView::Tablature ||
        type == TrackView::Slash)
        m_trackViewType = type;
}

// The stored type is only a preference: a group without a view of that type gives its first view
// instead.
TrackView* ScoreCursor::trackView() const
{
    if (!m_score || !isTrackValid())
        return nullptr;
    ScoreView* view = m_score->views().activeView();
    TrackViewGroup* group = view ? view->trackViewGroupOfTrack(m_track) : nullptr;
    if (!group)
        return nullptr;
    TrackView* tv = group->trackViewOfType(m_trackViewType);
    return tv ? tv : group->trackView(0);
}

int ScoreCursor::trackViewIndex() const
{
    TrackView* tv = trackView();
    return tv ? tv->computeIndex() : -1;
}

int ScoreCursor::type() const
{
    Track* t = track();
    return t ? t->type() : 0;
}

const StringedInstrument* ScoreCursor::trackInstrument() const
{
    Track* t = track();
    return t ? t->stringedInstrument() : nullptr;
}

int ScoreCursor::voiceBeatCount() const
{
    Bar* b = bar();
    return b ? b->voice(m_voice)->beatCount() : 0;
}

// The second test also catches the -1 that the first one would produce for a track without staves.
void ScoreCursor::clampStaff()
{
    Track* t = track();
    if (t && m_staff >= t->staffCount())
        m_staff = t->staffCount() - 1;
    if (m_staff < 0)
        m_staff = 0;
}

bool ScoreCursor::setStaffIndex(int staff)
{
    Track* t = track();
    if (!t || staff < 0 || staff >= t->staffCount())
        return false;
    m_staff = staff;
    // The other staff may have fewer beats in this bar: from beat 5, a voice with 3 beats gives 2
    // and an empty voice gives 0.
    m_beat = std::min(m_beat, std::max(voiceBeatCount() - 1, 0));
    m_note = -1;
    announce(0);
    return true;
}

bool ScoreCursor::setVoiceIndex(int voice)
{
    if (voice < 0 || voice >= Bar::VoiceCount)
        return false;
    m_voice = voice;
    m_beat = std::min(m_beat, std::max(voiceBeatCount() - 1, 0));
    m_note = -1;
    announce(0);
    return true;
}

bool ScoreCursor::setBarIndex(int bar)
{
    Track* t = track();
    if (!t || !t->bar(bar, m_staff))
        return false;
    m_bar = bar;
    m_beat = 0;
    m_note = -1;
    announce(0);
    return true;
}

// Accepts -1 up to the beat count. In a voice of 4 beats, 0 to 3 are beats, 4 is the place after
// them, and -1 is turned into 4.
bool ScoreCursor::setBeatIndex(int beat)
{
    const int count = voiceBeatCount();
    if (!isBarValid() || beat < -1 || beat > count)
        return false;
    m_beat = beat < 0 ? count : beat;
    m_note = -1;
    announce(0);
    return true;
}

bool ScoreCursor::firstBeat()
{
    return setBeatIndex(0);
}

bool ScoreCursor::lastBeat()
{
    return setBeatIndex(std::max(voiceBeatCount() - 1, 0));
}

bool ScoreCursor::invalidateBeat()
{
    return setBeatIndex(-1);
}

void ScoreCursor::invalidateTrack()
{
    m_track = -1;
    m_bar = -1;
    m_beat = 0;
    m_note = -1;
    m_multiSelection = false;
    announce(0);
}

// Needs a beat under the cursor, so it fails from the place after the last beat. The bar index is
// read back from the beat found because the step may cross into another bar.
bool ScoreCursor::nextBeat()
{
    Beat* b = beat();
    Beat* next = b ? b->nextBeat(Beat::CrossBars) : nullptr;
    if (!next)
        return false;
    m_bar = next->bar()->index();
    m_beat = next->index();
    m_note = -1;
    announce(0);
    return true;
}

bool ScoreCursor::previousBeat()
{
    Beat* b = beat();
    Beat* previous = b ? b->previousBeat(Beat::CrossBars) : nullptr;
    if (!previous)
        return false;
    m_bar = previous->bar()->index();
    m_beat = previous->index();
    m_note = -1;
    announce(0);
    return true;
}

// Must run before the indices change, since beginMultiSelection() takes the current position as
// the anchor. Extending a running selection keeps its anchor, and a plain move drops the
// selection.
void ScoreCursor::prepareMove(bool extendSelection)
{
    if (extendSelection && !m_multiSelection)
        beginMultiSelection();
    else if (!extendSelection)
        m_multiSelection = false;
}

// A bar of -1 keeps the current bar, or falls back to the first one if the target track lacks it.
// Track and bar are checked before anything changes, so a refused move leaves position and
// selection as they were.
bool ScoreCursor::userMove(bool extendSelection, int track, int bar, int beat)
{
    if (!m_score)
        return false;
    Track* t = m_score->track(track);
    if (!t || (bar != -1 && !t->bar(bar, 0)))
        return false;
    prepareMove(extendSelection);
    if (track != m_track)
        m_note = -1;
    m_track = track;
    // The old staff index may not exist on the new track, and the bar and beat lookups below
    // depend on it.
    clampStaff();
    if (bar != -1) {
        m_bar = bar;
        m_note = -1;
    } else if (!t->bar(m_bar, m_staff)) {
        m_bar = t->barCount() > 0 ? 0 : -1;
    }
    m_beat = beat;
    const int count = voiceBeatCount();
    // A beat out of range becomes the place after the last beat: 9 in a voice of 4 beats gives 4.
    if (m_beat < 0 || m_beat > count)
        m_beat = count;
    announce(FollowFlags);
    return true;
}

bool ScoreCursor::moveToTrackIndex(int track, bool extendSelection)
{
    return userMove(extendSelection, track, -1, track == m_track ? m_beat : 0);
}

bool ScoreCursor::moveToTrackAndBarIndex(int track, int bar, bool extendSelection)
{
    if (bar < 0)
        return false;
    return userMove(extendSelection, track, bar, 0);
}

// Unlike userMove(), this also takes staff and voice from the target.
bool ScoreCursor::moveToBeat(Beat* beat, bool extendSelection)
{
    if (!beat || beat->score() != m_score)
        return false;
    Bar* b = beat->bar();
    prepareMove(extendSelection);
    m_track = b->parentTrack()->index();
    m_staff = b->staffIndex();
    m_bar = b->index();
    m_voice = beat->parentVoice()->index();
    m_beat = beat->index();
    m_note = -1;
    announce(FollowFlags);
    return true;
}

bool ScoreCursor::moveFirstBar(bool extendSelection)
{
    return userMove(extendSelection, m_track, 0, 0);
}

bool ScoreCursor::moveLastBar(bool extendSelection)
{
    Track* t = track();
    return t && userMove(extendSelection, m_track, t->barCount() - 1, 0);
}

bool ScoreCursor::moveBarLeft(bool extendSelection)
{
    return m_bar > 0 && userMove(extendSelection, m_track, m_bar - 1, 0);
}

bool ScoreCursor::moveBarRight(bool extendSelection)
{
    Track* t = track();
    return t && m_bar + 1 < t->barCount() && userMove(extendSelection, m_track, m_bar + 1, 0);
}

bool ScoreCursor::moveRight(bool extendSelection)
{
    Bar* b = bar();
    if (!b)
        return false;
    const int count = voiceBeatCount();
    // An incomplete voice gets one extra stop after its last beat. With 4 beats, beat 3 leads to 4
    // if the voice is incomplete, otherwise to beat 0 of the next bar.
    if (m_beat + 1 < count || (m_beat + 1 == count && !b->isVoiceComplete(m_voice, false)))
        return userMove(extendSelection, m_track, m_bar, m_beat + 1);
    if (m_bar + 1 >= track()->barCount())
        return false;
    return userMove(extendSelection, m_track, m_bar + 1, 0);
}

bool ScoreCursor::moveLeft(bool extendSelection)
{
    if (!isBarValid())
        return false;
    const int count = voiceBeatCount();
    // From the place after 4 beats, min(4, 4) - 1 gives beat 3.
    if (m_beat > 0)
        return userMove(extendSelection, m_track, m_bar, std::min(m_beat, count) - 1);
    if (m_bar == 0)
        return false;
    Bar* previous = track()->bar(m_bar - 1, m_staff);
    const int previousCount = previous->voice(m_voice)->beatCount();
    // Mirrors moveRight(): a previous bar with 3 beats is entered at 3 if its voice is incomplete
    // and at 2 if it is complete.
    const bool stopAfterLast = !previous->isVoiceComplete(m_voice, false);
    return userMove(extendSelection, m_track, m_bar - 1,
                    stopAfterLast ? previousCount : std::max(previousCount - 1, 0));
}

bool ScoreCursor::selectBar(int bar, int staff, int track)
{
    Track* t = m_score ? m_score->track(track) : nullptr;
    if (!t || !t->bar(bar, staff))
        return false;
    m_track = track;
    m_staff = staff;
    m_bar = bar;
    m_beat = 0;
    m_note = -1;
    // The anchor is taken while the beat is 0, and only then does the cursor go to the last beat.
    // In a bar of 4 beats the selection therefore runs from 0 to 3.
    beginMultiSelection();
    m_beat = std::max(voiceBeatCount() - 1, 0);
    announce(FollowFlags);
    return true;
}

void ScoreCursor::notifyMoved(int flags)
{
    announce(std::uint8_t(flags));
}

void ScoreCursor::beginMultiSelection()
{
    m_multiSelection = true;
    m_anchor = position();
}

void ScoreCursor::endMultiSelection()
{
    m_multiSelection = false;
}

ScoreCursor::SelectionEnd ScoreCursor::endOf(const Position& p) const
{
    SelectionEnd end;
    end.barIndex = p.bar;
    end.beatIndex = p.beat;
    Track* t = m_score ? m_score->track(p.track) : nullptr;
    Bar* b = t ? t->bar(p.bar, p.staff) : nullptr;
    if (!b)
        return end;
    Voice* v = b->voice(p.voice);
    if (Beat* beat = v->beat(p.beat)) {
        end.beatValid = true;
        end.drawingOffset = beat->drawingOffset();
    } else {
        end.drawingOffset = v->totalLength();
    }
    return end;
}

ScoreCursor::SelectionRange ScoreCursor::selectionRange() const
{
    const SelectionEnd here = endOf(position());
    if (!m_multiSelection)
        return {here, here};
    const SelectionEnd anchor = endOf(m_anchor);
    // Compares offsets rather than beat indices, so that ends in different voices of one bar can
    // be put in order.
    const auto key = [](const SelectionEnd& e) {
        // An end after the last beat sorts after every beat of its bar.
        return std::make_tuple(e.barIndex, e.beatValid ? 0 : 1, e.drawingOffset);
    };
    if (key(anchor) < key(here))
        return {anchor, here};
    return {here, anchor};
}

bool ScoreCursor::selectNote(Note* note)
{
    if (!m_score)
        return false;
    if (note) {
        Beat* b = note->parentBeat();
        if (b->score() != m_score)
            return false;
        // The move is muted so that listeners get NoteSelected alone. The note index has to be set
        // after it, because moveToBeat() resets it to -1.
        const bool wasBlocked = blockSignals(true);
        moveToBeat(b, m_multiSelection);
        blockSignals(wasBlocked);
        m_note = note->index();
    } else {
        m_note = -1;
    }
    if (!m_blocked)
        m_score->notify(evt::NoteSelected{note});
    return true;
}

bool ScoreCursor::setNextInsertOttavia(int ottavia)
{
    if (ottavia < -2 || ottavia > 2)
        return false;
    m_nextOttavia = ottavia;
    return true;
}

// Returns the former state, which callers hand back afterwards so that nested blocking stays
// intact.
bool ScoreCursor::blockSignals(bool block)
{
    const bool previous = m_blocked;
    m_blocked = block;
    return previous;
}

void ScoreCursor::announce(std::uint8_t flags)
{
    if (m_score && !m_blocked)
        m_score->notify(evt::ScoreCursorMoved{flags});
}

} // namespace kv
