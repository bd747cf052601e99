#pragma once

#include "events/rational.h"
#include "kv/rhythmvalue.h"

#include <cstdint>

namespace kv {

class Bar;
class Beat;
class MasterBar;
class Note;
class Score;
class StringedInstrument;
class Track;
class TrackView;

// The edit cursor of a score: track, staff, bar, voice and beat, a selected note, an optional
// multiple selection and the typing state. Positions are kept as indices and checked on every
// read, so the cursor never points into removed content. The beat index -1 (or one past the
// last beat) stands after the last beat of the voice, where the next beat is inserted.
//
// Every move announces ScoreCursorMoved on the score. Navigation moves (moveTo..., move...,
// selectBar) are the user's and carry FollowFlags, so that a playing conductor seeks to the
// cursor; setters (setBarIndex, firstBeat, setVoiceIndex ...) are the program's and carry
// none. notifyMoved announces a move with the caller's flags. Nothing is announced while the
// signals are blocked. A default-constructed cursor has no score and stays empty.
class ScoreCursor
{
public:
    enum MoveFlags : std::uint8_t
    {
        RepaintTracks = 0x1,
        SeekConductor = 0x2,
        SeekConductorJump = 0x8,
        FollowFlags = SeekConductor | SeekConductorJump
    };

    // One end of a selection.
    struct SelectionEnd
    {
        int barIndex = -1;
        int beatIndex = -1;
        bool beatValid = false;
        utils::rational drawingOffset;
    };
    struct SelectionRange
    {
        SelectionEnd first;
        SelectionEnd last;
    };

    ScoreCursor() = default;
    explicit ScoreCursor(Score* score);

    Score* parentScore() const { return m_score; }

    // Validity.
    bool isTrackValid() const;
    bool isBarValid() const;
    bool isBeatValid() const;
    bool isMultiSelection() const { return m_multiSelection; }
    bool isMultiVoice() const;

    // Position.
    int trackIndex() const { return m_track; }
    int staffIndex() const { return m_staff; }
    int barIndex() const { return m_bar; }
    int voiceIndex() const { return m_voice; }
    int beatIndex() const { return m_beat; }
    Track* track() const;
    Bar* bar() const;
    MasterBar* masterBar() const;
    Beat* beat() const;
    Note* note() const;
    // Where the cursor's beat starts; after the last beat, the voice's played length.
    utils::rational beatDrawingOffset() const;
    utils::rational beatSoundingOffset() const;

    // Track view type 1, 2 or 4, and the track view of the active score view that shows it.
    int trackViewType() const { return m_trackViewType; }
    void setTrackViewType(int type);
    TrackView* trackView() const;
    // The track view's staff-list index, -1 without one.
    int trackViewIndex() const;

    // Instrument type bits of the cursor's track, 0 without a track.
    int type() const;
    const StringedInstrument* trackInstrument() const;

    // Program moves (no follow flags).
    bool setStaffIndex(int staff);
    bool setVoiceIndex(int voice);
    bool setBarIndex(int bar);
    bool setBeatIndex(int beat);
    bool firstBeat();
    bool lastBeat();
    // After the last beat of the voice.
    bool invalidateBeat();
    // No track: every position is invalid until the next move to a track.
    void invalidateTrack();
    // Next / previous beat of the voice, crossing bars; false at the ends.
    bool nextBeat();
    bool previousBeat();

    // User moves (follow flags). extendSelection keeps or starts a multiple selection whose
    // anchor is the position before the move; otherwise the selection ends.
    bool moveToTrackIndex(int track, bool extendSelection = false);
    bool moveToTrackAndBarIndex(int track, int bar, bool extendSelection = false);
    bool moveToBeat(Beat* beat, bool extendSelection = false);
    bool moveFirstBar(bool extendSelection = false);
    bool moveLastBar(bool extendSelection = false);
    bool moveBarLeft(bool extendSelection = false);
    bool moveBarRight(bool extendSelection = false);
    // One beat; the position after the last beat of an incomplete voice counts as a step.
    // False when there is nowhere to go.
    bool moveLeft(bool extendSelection = false);
    bool moveRight(bool extendSelection = false);
    // Selects the whole bar of a track and staff.
    bool selectBar(int bar, int staff, int track);
    void notifyMoved(int flags);

    // Multiple selection between an anchor and the cursor.
    void beginMultiSelection();
    void endMultiSelection();
    // The two ends in score order; both are the cursor's position without a selection.
    SelectionRange selectionRange() const;
    SelectionEnd selectionFirstIndex() const { return selectionRange().first; }

    // Selects a note, moving the cursor to its beat, and announces NoteSelected; null clears
    // the selected note. A note of another score is refused.
    bool selectNote(Note* note);

    bool isTyping() const { return m_typing; }
    void startTyping() { m_typing = true; }
    void stopTyping() { m_typing = false; }
    const RhythmValue& nextInsertRhythm() const { return m_nextRhythm; }
    void setNextInsertRhythm(const RhythmValue& rhythm) { m_nextRhythm = rhythm; }
    int nextInsertOttavia() const { return m_nextOttavia; }
    // -2..2; other values are refused.
    bool setNextInsertOttavia(int ottavia);

    bool visible() const { return m_visible; }
    void show(bool visible) { m_visible = visible; }
    // Returns the previous state.
    bool blockSignals(bool block);
    bool signalsBlocked() const { return m_blocked; }

private:
    struct Position
    {
        int track, staff, bar, voice, beat;
    };
    Position position() const { return {m_track, m_staff, m_bar, m_voice, m_beat}; }
    SelectionEnd endOf(const Position& p) const;
    int voiceBeatCount() const;
    void clampStaff();
    void prepareMove(bool extendSelection);
    bool userMove(bool extendSelection, int track, int bar, int beat);
    void announce(std::uint8_t flags);

    Score* m_score = nullptr;
    int m_track = -1;
    int m_staff = 0;
    int m_bar = -1;
    int m_voice = 0;
    int m_beat = 0;
    int m_note = -1;
    int m_trackViewType = 1;
    bool m_multiSelection = false;
    Position m_anchor{-1, 0, -1, 0, 0};
    bool m_typing = false;
    RhythmValue m_nextRhythm;
    int m_nextOttavia = 0;
    bool m_visible = true;
    bool m_blocked = false;
};

} // namespace kv
