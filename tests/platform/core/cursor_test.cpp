/*
 * Exercises the score's cursor: stepping by beat and bar, extending a selection, picking a note,
 * keeping its answers sound after the score shrinks, and finding the view of its track. Apart from
 * the default-constructed and empty-score checks, the tests build the small score of fixture(),
 * drive score->cursor() and compare indices, validity and offsets. Where announcements matter, an
 * Events object connected to the score's signal container collects them in order. The expected
 * numbers follow from the rhythms in fixture(), so changing a bar there means reworking the
 * tables.
 */
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"
#include "kv/trackview.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kv::evt;
using testsupport::ScoreBuilder;
using utils::rational;

namespace {

// Flags expected from navigation such as moveRight() or moveBarLeft(). Placement such as
// setBarIndex(), lastBeat() or nextBeat() is expected to announce 0 instead.
constexpr int Follow = kv::ScoreCursor::FollowFlags;

// Guitar and bass, four bars: bar 0 full, bar 1 three quarters of four (incomplete), bar 2
// empty, bar 3 one whole note.
std::unique_ptr<kv::Score> fixture()
{
    // Offsets count in quarters. Bar 0 of the lead has five beats at 0, 1, 2, 5/2 and 3, so its
    // last index is 4. Bar 1 has beats at 0 and 2 and ends at 3, which leaves index 2 as an insert
    // point.
    return ScoreBuilder()
        .bars(4)
        .track("e-gtr6", "Lead")
        .at(0)
        .beats("4@0:3 4@1:2 8@2:0 8 4@5:0")
        .at(1)
        .beats("2@0:5 4")
        .at(3)
        .beats("1@4:7,3:7")
        .track("e-bass4", "Bass")
        .fill(0, 3, "1@0:3")
        .build();
}

// Keeps what the cursor announces, in order of arrival. A null entry in selected records that the
// note selection was cleared.
struct Events
{
    void onEvent(const ScoreCursorMoved& e) { moves.push_back(e.flags); }
    void onEvent(const NoteSelected& e) { selected.push_back(e.note); }
    // Call this after the set-up moves, or they end up in moves as well. The signals get a pointer
    // to this object, so it must stay where it is.
    void connect(kv::Score& s)
    {
        s.signalContainer().connect<ScoreCursorMoved>(this);
        s.signalContainer().connect<NoteSelected>(this);
    }
    std::vector<int> moves;
    std::vector<kv::Note*> selected;
};

} // namespace

TEST(ScoreCursor, DefaultConstructedCursorIsEmptyAndRefusesMoves)
{
    // With no score behind it, the cursor answers queries with null, -1, 0 or a zero offset, and
    // refuses each move by returning false.
    kv::ScoreCursor c;
    EXPECT_FALSE(c.isTrackValid() || c.isBarValid() || c.isBeatValid() || c.isMultiSelection());
    EXPECT_EQ(c.track(), nullptr);
    EXPECT_EQ(c.note(), nullptr);
    EXPECT_EQ(c.trackView(), nullptr);
    EXPECT_EQ(c.trackViewIndex(), -1);
    EXPECT_EQ(c.type(), 0);
    EXPECT_EQ(c.beatDrawingOffset(), rational());
    EXPECT_FALSE(c.moveToTrackAndBarIndex(0, 0));
    EXPECT_FALSE(c.moveRight());
    EXPECT_FALSE(c.moveLeft());
    EXPECT_FALSE(c.moveBarRight());
    EXPECT_FALSE(c.setBarIndex(0));
    EXPECT_FALSE(c.selectNote(nullptr));
    EXPECT_FALSE(c.selectBar(0, 0, 0));
    // There is no result to check for these two: they just have to return without a score to
    // notify or read.
    c.notifyMoved(10);
    c.selectionRange();
}

TEST(ScoreCursor, MovesPlaceTheCursorAndAnnounceTheirFlags)
{
    // One move from a start position. beatValid is false when the resulting index is a place to
    // insert rather than a beat, and empty flags mean that no ScoreCursorMoved may arrive, as for
    // a refused move.
    struct Case
    {
        const char* name;
        int startBar, startBeat;
        std::function<bool(kv::ScoreCursor&)> move;
        bool result;
        int bar, beat;
        bool beatValid;
        std::vector<int> flags;
    };
    // The gap in bar 1 decides several rows. Going right from its beat 1 stops at index 2 before
    // entering bar 2, while full bar 0 leads straight from beat 4 to bar 1. Going left from bar 2
    // stops at index 2 too, but previousBeat() from bar 3 passes over empty bar 2 and lands on the
    // real beat 1 of bar 1.
    const Case cases[] = {
        {"right inside bar",
         0,
         1,
         [](auto& c) { return c.moveRight(); },
         true,
         0,
         2,
         true,
         {Follow}},
        {"right over full bar end",
         0,
         4,
         [](auto& c) { return c.moveRight(); },
         true,
         1,
         0,
         true,
         {Follow}},
        {"right to insert point",
         1,
         1,
         [](auto& c) { return c.moveRight(); },
         true,
         1,
         2,
         false,
         {Follow}},
        {"right from insert point",
         1,
         2,
         [](auto& c) { return c.moveRight(); },
         true,
         2,
         0,
         false,
         {Follow}},
        {"right at score end", 3, 0, [](auto& c) { return c.moveRight(); }, false, 3, 0, true, {}},
        {"left inside bar", 0, 2, [](auto& c) { return c.moveLeft(); }, true, 0, 1, true, {Follow}},
        {"left into incomplete bar",
         2,
         0,
         [](auto& c) { return c.moveLeft(); },
         true,
         1,
         2,
         false,
         {Follow}},
        {"left into full bar",
         1,
         0,
         [](auto& c) { return c.moveLeft(); },
         true,
         0,
         4,
         true,
         {Follow}},
        {"left at score start", 0, 0, [](auto& c) { return c.moveLeft(); }, false, 0, 0, true, {}},
        {"bar right", 0, 3, [](auto& c) { return c.moveBarRight(); }, true, 1, 0, true, {Follow}},
        {"bar right at end", 3, 0, [](auto& c) { return c.moveBarRight(); }, false, 3, 0, true, {}},
        {"bar left", 3, 0, [](auto& c) { return c.moveBarLeft(); }, true, 2, 0, false, {Follow}},
        {"bar left at start", 0, 2, [](auto& c) { return c.moveBarLeft(); }, false, 0, 2, true, {}},
        {"first bar", 3, 0, [](auto& c) { return c.moveFirstBar(); }, true, 0, 0, true, {Follow}},
        {"last bar", 0, 0, [](auto& c) { return c.moveLastBar(); }, true, 3, 0, true, {Follow}},
        {"track and bar",
         0,
         0,
         [](auto& c) { return c.moveToTrackAndBarIndex(0, 1); },
         true,
         1,
         0,
         true,
         {Follow}},
        {"bad bar",
         0,
         1,
         [](auto& c) { return c.moveToTrackAndBarIndex(0, 9); },
         false,
         0,
         1,
         true,
         {}},
        {"bad track", 0, 1, [](auto& c) { return c.moveToTrackIndex(7); }, false, 0, 1, true, {}},
        {"set bar (program)",
         0,
         2,
         [](auto& c) { return c.setBarIndex(1); },
         true,
         1,
         0,
         true,
         {0}},
        {"last beat (program)", 0, 0, [](auto& c) { return c.lastBeat(); }, true, 0, 4, true, {0}},
        {"after last (program)",
         0,
         0,
         [](auto& c) { return c.invalidateBeat(); },
         true,
         0,
         5,
         false,
         {0}},
        {"next beat crosses bar",
         0,
         4,
         [](auto& c) { return c.nextBeat(); },
         true,
         1,
         0,
         true,
         {0}},
        {"previous beat skips empty bar",
         3,
         0,
         [](auto& c) { return c.previousBeat(); },
         true,
         1,
         1,
         true,
         {0}},
        {"notify",
         0,
         0,
         [](auto& c) {
             // The lambda supplies the result that the table compares. The position must stay put
             // and the 10 must arrive unchanged.
             c.notifyMoved(10);
             return true;
         },
         true,
         0,
         0,
         true,
         {10}},
    };
    for (const Case& c : cases) {
        auto score = fixture();
        kv::ScoreCursor* cursor = score->cursor();
        ASSERT_TRUE(cursor->moveToTrackAndBarIndex(0, c.startBar));
        // An index just past the last beat must be accepted too: "right from insert point" starts
        // at bar 1, index 2.
        ASSERT_TRUE(cursor->setBeatIndex(c.startBeat));
        Events events;
        events.connect(*score);
        EXPECT_EQ(c.move(*cursor), c.result) << c.name;
        EXPECT_EQ(cursor->barIndex(), c.bar) << c.name;
        EXPECT_EQ(cursor->beatIndex(), c.beat) << c.name;
        EXPECT_EQ(cursor->isBeatValid(), c.beatValid) << c.name;
        // Comparing the whole list also catches a move that announces itself twice, for instance
        // once for the track and once for the bar.
        EXPECT_EQ(events.moves, c.flags) << c.name;
    }
}

TEST(ScoreCursor, BlockedCursorAnnouncesNothing)
{
    auto score = fixture();
    Events events;
    events.connect(*score);
    kv::ScoreCursor* c = score->cursor();
    // blockSignals() returns the previous state: false here, true when the block is lifted below.
    EXPECT_FALSE(c->blockSignals(true));
    c->moveToTrackAndBarIndex(1, 2);
    c->moveBarRight();
    c->setVoiceIndex(1);
    c->notifyMoved(10);
    c->selectNote(nullptr);
    EXPECT_TRUE(c->blockSignals(false));
    EXPECT_TRUE(events.moves.empty());
    EXPECT_TRUE(events.selected.empty());
    // The moves took effect although they were silent: bar 2, then one to the right.
    EXPECT_EQ(c->barIndex(), 3);
    c->notifyMoved(10);
    // A single entry shows that suppressed announcements are dropped, not delivered late.
    EXPECT_EQ(events.moves, std::vector<int>{10});
}

TEST(ScoreCursor, SelectionRangeIsOrderedWhicheverWayItGrows)
{
    // The anchor is the fixed end of the selection; bar and beat are where the cursor goes. In
    // "same bar backwards" the anchor beat 3 lies at 5/2 and the cursor beat 1 at 1, so the range
    // must run from 1 to 5/2.
    struct Case
    {
        const char* name;
        int anchorBar, anchorBeat, bar, beat;
        int firstBar, lastBar;
        rational firstOffset, lastOffset;
        bool firstValid, lastValid;
    } cases[] = {
        {"forwards", 0, 2, 1, 1, 0, 1, rational(2), rational(2), true, true},
        {"backwards", 1, 1, 0, 2, 0, 1, rational(2), rational(2), true, true},
        {"same bar backwards", 0, 3, 0, 1, 0, 0, rational(1), rational(5, 2), true, true},
        {"to insert point", 0, 0, 1, 2, 0, 1, rational(0), rational(3), true, false},
    };
    for (const auto& c : cases) {
        auto score = fixture();
        kv::ScoreCursor* cursor = score->cursor();
        cursor->moveToTrackAndBarIndex(0, c.anchorBar);
        cursor->setBeatIndex(c.anchorBeat);
        EXPECT_FALSE(cursor->isMultiSelection());
        // Passing true keeps the anchor. The setBeatIndex() after it moves the free end and must
        // not end the selection.
        cursor->moveToTrackAndBarIndex(0, c.bar, true);
        cursor->setBeatIndex(c.beat);
        EXPECT_TRUE(cursor->isMultiSelection()) << c.name;
        const auto range = cursor->selectionRange();
        EXPECT_EQ(range.first.barIndex, c.firstBar) << c.name;
        EXPECT_EQ(range.last.barIndex, c.lastBar) << c.name;
        EXPECT_EQ(range.first.drawingOffset, c.firstOffset) << c.name;
        // An insert point has an offset though it has no beat: in bar 1 it is 2 + 1 = 3.
        EXPECT_EQ(range.last.drawingOffset, c.lastOffset) << c.name;
        EXPECT_EQ(range.first.beatValid, c.firstValid) << c.name;
        EXPECT_EQ(range.last.beatValid, c.lastValid) << c.name;
        EXPECT_EQ(cursor->selectionFirstIndex().barIndex, c.firstBar);
    }

    // A move without extension ends the selection; the range collapses on the cursor.
    auto score = fixture();
    kv::ScoreCursor* cursor = score->cursor();
    cursor->moveToTrackAndBarIndex(0, 0);
    cursor->moveToTrackAndBarIndex(0, 2, true);
    cursor->moveBarRight();
    EXPECT_FALSE(cursor->isMultiSelection());
    EXPECT_EQ(cursor->selectionRange().first.barIndex, 3);
    EXPECT_EQ(cursor->selectionRange().last.barIndex, 3);

    // A whole bar: from its first to its last beat.
    EXPECT_TRUE(cursor->selectBar(0, 0, 0));
    EXPECT_TRUE(cursor->isMultiSelection());
    EXPECT_EQ(cursor->selectionRange().first.drawingOffset, rational(0));
    // The range ends where the last beat starts, at 3, not at the bar's end at 4.
    EXPECT_EQ(cursor->selectionRange().last.drawingOffset, rational(3));
    EXPECT_FALSE(cursor->selectBar(0, 3, 0)); // no such staff
    cursor->endMultiSelection();
    EXPECT_FALSE(cursor->isMultiSelection());
}

TEST(ScoreCursor, SelectNoteMovesToItsBeatAndAnnouncesIt)
{
    auto score = fixture();
    auto other = fixture();
    Events events;
    events.connect(*score);
    kv::ScoreCursor* c = score->cursor();
    kv::Note* note = score->track(0)->bar(3)->voice(0)->beat(0)->note(1);
    EXPECT_TRUE(c->selectNote(note));
    EXPECT_EQ(c->note(), note);
    EXPECT_EQ(c->barIndex(), 3);
    // The other score has the same contents, so a note at an equal position is not enough: it must
    // belong to this score. The refusal keeps the earlier selection.
    EXPECT_FALSE(c->selectNote(other->track(0)->bar(0)->voice(0)->beat(0)->note(0)));
    EXPECT_EQ(c->note(), note);
    EXPECT_TRUE(c->selectNote(nullptr));
    EXPECT_EQ(c->note(), nullptr);
    // The refused note leaves no entry, while clearing with null does.
    EXPECT_EQ(events.selected, (std::vector<kv::Note*>{note, nullptr}));
    // Moving off the beat drops the note.
    c->selectNote(note);
    c->moveBarLeft();
    EXPECT_EQ(c->note(), nullptr);
}

TEST(ScoreCursor, PositionsAreCheckedAfterTheScoreShrinks)
{
    auto score = fixture();
    kv::ScoreCursor* c = score->cursor();
    c->moveToTrackAndBarIndex(1, 3);
    c->selectNote(c->beat()->note(0));
    // The arguments are first bar and count, so bars 2 and 3 go and the cursor's bar index 3 now
    // lies past the end.
    score->removeBars(2, 2);
    EXPECT_TRUE(c->isTrackValid());
    EXPECT_FALSE(c->isBarValid());
    EXPECT_EQ(c->beat(), nullptr);
    EXPECT_EQ(c->note(), nullptr);
    score->removeTrack(1);
    EXPECT_FALSE(c->isTrackValid());
    c->invalidateTrack();
    EXPECT_EQ(c->trackIndex(), -1);
    EXPECT_TRUE(c->moveToTrackIndex(0));
    // Changing track must also replace the stale bar index by one that exists.
    EXPECT_TRUE(c->isBarValid());
}

TEST(ScoreCursor, TrackViewFollowsTheActiveViewAndViewType)
{
    auto score = fixture();
    kv::ScoreView full;
    full._setParentScore(score.get());
    full.insertAccordingToTrackIndex(0, 3);
    full.insertAccordingToTrackIndex(1, 3);
    score->views().add(&full);
    kv::ScoreCursor* c = score->cursor();
    c->moveToTrackIndex(1);
    EXPECT_EQ(c->trackView(), nullptr); // no active view yet
    score->views().setActiveView(&full);
    // Two views were inserted for each track. Those of track 0 take indices 0 and 1, so track 1
    // starts at 2 and its tablature is at 3.
    EXPECT_EQ(c->trackViewIndex(), 2);
    c->setTrackViewType(kv::TrackView::Tablature);
    EXPECT_EQ(c->trackView()->type(), kv::TrackView::Tablature);
    EXPECT_EQ(c->trackViewIndex(), 3);
    c->setTrackViewType(9); // refused
    EXPECT_EQ(c->trackViewType(), kv::TrackView::Tablature);
    EXPECT_EQ(c->type() & kv::Instrument::Stringed, kv::Instrument::Stringed);
    EXPECT_EQ(c->trackInstrument()->stringCount(), 4);
    // The collection was given a pointer to a local that is destroyed before the score, so it is
    // emptied while that pointer is still good.
    score->views().clear();
}

TEST(ScoreCursor, InsertStateAndInitialPlacement)
{
    auto score = fixture();
    // Starting elsewhere shows that initCursor() really moves the cursor.
    score->cursor()->moveToTrackAndBarIndex(1, 3);
    score->initCursor();
    kv::ScoreCursor* c = score->cursor();
    EXPECT_EQ(c->trackIndex(), 0);
    EXPECT_EQ(c->barIndex(), 0);
    EXPECT_TRUE(c->isBeatValid());
    EXPECT_EQ(c->beatSoundingOffset(), rational(0));

    EXPECT_FALSE(c->setNextInsertOttavia(3));
    EXPECT_TRUE(c->setNextInsertOttavia(-1));
    EXPECT_EQ(c->nextInsertOttavia(), -1);
    c->setNextInsertRhythm(kv::RhythmValue(kv::RhythmValue::Eighth, 1));
    // A dotted eighth: 1/2 + 1/4 = 3/4 of a quarter.
    EXPECT_EQ(c->nextInsertRhythm().getLength(), rational(3, 4));
    c->startTyping();
    EXPECT_TRUE(c->isTyping());
    c->stopTyping();
    EXPECT_FALSE(c->isTyping());

    kv::Score empty;
    empty.initCursor();
    EXPECT_FALSE(empty.cursor()->isTrackValid());
}
