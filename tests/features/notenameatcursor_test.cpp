/*
 * Checks what text and what pitch are given for the spot under a score cursor. Each table row is
 * turned into a fresh one-bar, one-track score, the cursor is set up on it, and the resulting name
 * is compared with the expected text. Two further tests leave out the cursor's line state and read
 * the staff line's pitch directly, before it becomes text. The cursor is fetched from a score
 * after initCursor() has run, and it is used while that score is still alive.
 */
#include "features/notenameatcursor.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/track.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Staff lines in the treble clef: half spaces down from the top line (F5).
constexpr int LineF5 = 0;
constexpr int LineE5 = 1;
// Each step down is one letter of the scale, not one semitone: F5 0, E5 1, D5 2, C5 3, B4 4.
constexpr int LineB4 = 4;
constexpr int TablatureView = 2;
constexpr int NotationView = 1;

struct NameCase
{
    const char* what;
    const char* instrument;
    // Beats of bar 0 of the track (empty: an empty bar).
    const char* beats;
    // Sharps count up and flats count down: 1 is G major, -1 is F major, 7 is C# major.
    int keySignature;
    int viewType;
    // The cursor stands on the first note of the first beat, or else after the last beat.
    bool onNote;
    // In tablature, the string's line from the top: on the six-string guitar 0 is the high E and 5
    // the low E. In notation, half spaces from the top line. With a note under the cursor it does
    // not decide the name: the Bb row passes 0, the F5 line, and still expects B flat.
    int line;
    std::function<void(kv::Score&)> prepare;
    // Accidentals differ by source: strings and notes use the musical signs (U+266F, U+266D),
    // staff lines plain "#" and "b".
    const char* expected;
};

QString nameFor(const NameCase& c, bool withRenderer = true)
{
    testsupport::ScoreBuilder builder;
    builder.bars(1).keySignature(0, c.keySignature).track(c.instrument, "Track");
    // The pointer is dereferenced, so beats may be empty but never null.
    if (*c.beats)
        builder.at(0).beats(c.beats);
    std::unique_ptr<kv::Score> score = builder.build();
    // Calling an empty std::function would throw, and most rows have nothing to prepare.
    if (c.prepare)
        c.prepare(*score);
    score->initCursor();
    kv::ScoreCursor* cursor = score->cursor();
    cursor->setTrackViewType(c.viewType);
    // Rows with onNote need beats, as the note is taken from the beat at the cursor. The other
    // branch keeps existing notes out of the answer: "open A" holds fret 3 on that string, a C,
    // yet expects the open string's "A".
    if (c.onNote)
        cursor->selectNote(cursor->beat()->note(0));
    else
        cursor->invalidateBeat();
    const CursorLineState renderer{c.line, false};
    return noteNameAtCursor(cursor, withRenderer ? &renderer : nullptr);
}

void setCapo(kv::Score& score, int fret)
{
    score.track(0)->setCapoFret(fret);
}

TEST(NoteNameAtCursor, NamesWhatLiesUnderTheCursor)
{
    const NameCase cases[] = {
        // Tablature: the open string under the cursor, as it sounds.
        {"open low E", "e-gtr6", "", 0, TablatureView, false, 5, {}, "E"},
        {"open high E", "e-gtr6", "", 0, TablatureView, false, 0, {}, "E"},
        {"open A", "e-gtr6", "4@1:3", 0, TablatureView, false, 4, {}, "A"},
        {"capo 2 on the low E", "e-gtr6", "", 0, TablatureView, false, 5,
         [](kv::Score& s) { setCapo(s, 2); }, "F\u266F"},
        {"capo 2 ignored", "e-gtr6", "", 0, TablatureView, false, 5,
         [](kv::Score& s) {
             setCapo(s, 2);
             // The capo stays set at 2, but the string is named as if it were absent: E instead of
             // E plus two semitones, F sharp.
             s.modelPrivate()->setIgnoreCapo(true);
         },
         "E"},
        {"partial capo on the low E", "e-gtr6", "", 0, TablatureView, false, 5,
         [](kv::Score& s) { s.track(0)->setPartialCapo(1, 0x1); }, "F"},
        // The banjo's short drone string (string 0, the bottom line) starts at the fifth fret.
        {"drone string", "bnj5", "", 0, TablatureView, false, 4, {}, "C"},
        {"banjo string 1", "bnj5", "", 0, TablatureView, false, 3, {}, "D"},
        {"line outside the strings", "e-gtr6", "", 0, TablatureView, false, 7, {}, "-"},
        {"slash view", "e-gtr6", "", 0, 4, false, 0, {}, "-"},
        // Notation: the staff line with the key's accidental.
        {"B line in F major", "piano", "", -1, NotationView, false, LineB4, {}, "Bb"},
        {"F line in G major", "piano", "", 1, NotationView, false, LineF5, {}, "F#"},
        {"E line in C# major", "piano", "", 7, NotationView, false, LineE5, {}, "E#"},
        {"B line in C major", "piano", "", 0, NotationView, false, LineB4, {}, "B"},
        {"guitar notation", "e-gtr6", "", 0, NotationView, false, LineB4, {}, "B"},
        // Written without the capo: the line sounds two semitones higher.
        {"guitar notation, capo 2", "e-gtr6", "", 0, NotationView, false, LineB4,
         [](kv::Score& s) { setCapo(s, 2); }, "C#"},
        {"concert tone, capo 2", "e-gtr6", "", 0, NotationView, false, LineB4,
         [](kv::Score& s) {
             setCapo(s, 2);
             // In concert tone the line already stands for the sounding pitch, so the capo adds
             // nothing: B stays B, where the row before gives C#.
             s.setConcertTone(true);
         },
         "B"},
        // A note under the cursor names itself.
        {"note F# on the low E", "e-gtr6", "4@0:2", 0, TablatureView, true, 5, {}, "F\u266F"},
        {"note Bb in F major", "piano", "4@70", -1, NotationView, true, 0, {}, "B\u266D"},
        // Drums: the kit's elements on the line, or the note's element.
        {"drum line with two elements",
         "drums",
         "",
         0,
         NotationView,
         false,
         3,
         {},
         "Snare | Side stick"},
        {"drum line with one element", "drums", "", 0, NotationView, false, 7, {}, "Kick drum"},
        {"empty drum line", "drums", "", 0, NotationView, false, 6, {}, ""},
        {"snare note", "drums", "4@38", 0, NotationView, true, 3, {}, "Snare (Normal)"},
        {"percussion note without element name",
         "cowbell",
         "4@56",
         0,
         NotationView,
         true,
         0,
         {},
         "Cowbell (Normal)"},
        {"empty percussion", "cowbell", "", 0, NotationView, false, 0, {}, "Cowbell"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(nameFor(c).toStdString(), c.expected) << c.what;
}

TEST(NoteNameAtCursor, WithoutRendererOnlyANoteIsNamed)
{
    // nameFor() reads neither the description nor the expected text, so both stay empty here.
    const NameCase empty{"", "e-gtr6", "", 0, TablatureView, false, 5, {}, ""};
    // With neither a note nor a line the name is empty, not the dash.
    EXPECT_EQ(nameFor(empty, false), QString());
    const NameCase note{"", "e-gtr6", "4@0:2", 0, TablatureView, true, 5, {}, ""};
    EXPECT_EQ(nameFor(note, false), QStringLiteral("F\u266F"));
    // The same drum note that gives "Snare (Normal)" with a line state gives only the dash without
    // one.
    const NameCase drum{"", "drums", "4@38", 0, NotationView, true, 3, {}, ""};
    EXPECT_EQ(nameFor(drum, false), QStringLiteral("-"));
    EXPECT_EQ(noteNameAtCursor(static_cast<const kv::ScoreCursor*>(nullptr), nullptr),
              QStringLiteral("-"));
}

TEST(NoteNameAtCursor, PitchOfTheStaffLineFollowsTheKey)
{
    struct Case
    {
        int key;
        int line;
        // MIDI note number, with B4 as 71.
        int pitch;
        // Set in these rows only where the key moves the line onto another natural's pitch: E5
        // (76) raised to 77 is also F5, and F5 lowered to 76 is also E5. F sharp (78) in G major
        // leaves both flags false.
        bool sharpened;
        bool flattened;
    };
    const Case cases[] = {
        {0, LineB4, 71, false, false}, {-1, LineB4, 70, false, false},
        {1, LineF5, 78, false, false}, {7, LineE5, 77, true, false},
        {-7, LineF5, 76, false, true}, {-7, LineE5, 75, false, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<kv::Score> score =
            testsupport::ScoreBuilder().bars(1).keySignature(0, c.key).track("piano").build();
        score->initCursor();
        const std::optional<CursorLinePitch> pitch =
            pitchAtCursorLine(score->cursor(), CursorLineState{c.line, false});
        // Stops the test here, since reading an empty optional below would be undefined behaviour.
        ASSERT_TRUE(pitch) << c.key << " " << c.line;
        EXPECT_EQ(pitch->pitch, c.pitch) << c.key << " " << c.line;
        EXPECT_EQ(pitch->sharpened, c.sharpened) << c.key << " " << c.line;
        EXPECT_EQ(pitch->flattened, c.flattened) << c.key << " " << c.line;
    }

    // A clef changed inside the bar reads the lines after it: the middle line is D3 in bass.
    {
        std::unique_ptr<kv::Score> score = testsupport::ScoreBuilder()
                                               .bars(1)
                                               .track("piano")
                                               .at(0)
                                               .beats("4@60 4@60 2@60")
                                               .build();
        kv::Bar* bar = score->track(0)->bar(0);
        // The change falls between the first two quarter beats, so beat 0 still reads treble and
        // beat 1 reads bass.
        ASSERT_TRUE(bar->setClefChanges({{utils::rational(1), kv::Bar::Bass}}));
        score->initCursor();
        const std::optional<CursorLinePitch> before =
            pitchAtCursorLine(score->cursor(), CursorLineState{LineB4, false});
        ASSERT_TRUE(before);
        EXPECT_EQ(before->pitch, 71);
        // Returns to bar 0 first, so that beat index 1 is counted within the bar holding the clef
        // change.
        score->cursor()->moveToTrackAndBarIndex(0, 0, false);
        ASSERT_TRUE(score->cursor()->setBeatIndex(1));
        const std::optional<CursorLinePitch> after =
            pitchAtCursorLine(score->cursor(), CursorLineState{LineB4, false});
        ASSERT_TRUE(after);
        // The line constant is named for treble; the same line in bass is D3, 50, instead of 71.
        EXPECT_EQ(after->pitch, 50);
    }

    // Without a bar there is no line to read.
    kv::Score empty;
    empty.initCursor();
    // The result must be an empty optional, not some default pitch.
    EXPECT_FALSE(pitchAtCursorLine(empty.cursor(), CursorLineState{}));
}

} // namespace
