/*
 * Checks how sounding pitches turn into staff lines, note names, accidentals, keys and fret
 * positions. The first tests call the conversion functions directly with tables of inputs and
 * results; the later ones build a small score, change a track, bar, beat or model setting, and
 * read the displayed values back from its notes. Staff lines count downwards from 0 at the top
 * line, one per letter, so seven lines make an octave. The raw track, bar and note pointers come
 * from a score held in a local variable for the length of the test.
 */
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/drumkit.h"
#include "kv/guitartuning.h"
#include "kv/harmonic.h"
#include "kv/keysignature.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/noteaccidental.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kv::Music;
using testsupport::ScoreBuilder;

TEST(Music, PitchToStaffLinePerClefAndOttava)
{
    struct Case
    {
        int pitch, clef, ottavia, line;
    } cases[] = {
        {77, kv::Bar::Treble, 0, 0},  // F5 top line
        {64, kv::Bar::Treble, 0, 8},  // E4 bottom line
        {60, kv::Bar::Treble, 0, 10}, // middle C, first ledger line below
        {61, kv::Bar::Treble, 0, 10}, // C# shares C's line
        {81, kv::Bar::Treble, 0, -2}, // A5 first ledger line above
        {57, kv::Bar::Bass, 0, 0},    // A3
        {43, kv::Bar::Bass, 0, 8},    // G2
        {60, kv::Bar::Alto, 0, 4},    // middle C on the middle line
        {60, kv::Bar::Tenor, 0, 2},   // middle C on the fourth line
        {60, kv::Bar::Neutral, 0, 10}, {72, kv::Bar::Treble, -1, 10}, // C5 under 8va written as C4
        {48, kv::Bar::Treble, 1, 10},                                 // C3 under 8vb written as C4
        {84, kv::Bar::Treble, -2, 10},                                // 15ma
        {36, kv::Bar::Treble, 2, 10},                                 // 15mb
        {-1, kv::Bar::Treble, 0, 46},                                 // below C-1 still maps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Music::staffLineFromPitch(c.pitch, c.clef, c.ottavia), c.line)
            << "pitch " << c.pitch << " clef " << c.clef << " ottava " << c.ottavia;
    }
    // Natural pitches go back and forth on every line of every clef.
    for (int clef = kv::Bar::Treble; clef <= kv::Bar::Tenor; ++clef) {
        for (int ottavia = -2; ottavia <= 2; ++ottavia) {
            // The range reaches well past both edges of the staff, so ledger lines above and below
            // are covered in each clef and ottava.
            for (int line = -12; line <= 20; ++line) {
                const int pitch = Music::pitchFromStaffLine(line, clef, ottavia);
                EXPECT_EQ(Music::staffLineFromPitch(pitch, clef, ottavia), line);
                // The round trip alone would not notice a sharpened result, because C# shares C's
                // line. A line carries no accidental, so its pitch has to be a natural.
                EXPECT_EQ(Music::noteNameFromPitch(pitch, true).accidental, kv::Natural);
            }
        }
    }
}

TEST(Music, NoteNamesWithSharpsAndFlats)
{
    struct Case
    {
        int pitch;
        bool sharps;
        std::string name;
        int accidental, octave;
    } cases[] = {
        {60, true, "C", kv::Natural, 4}, {61, true, "C#", kv::Sharp, 4},
        {61, false, "Db", kv::Flat, 4},  {70, false, "Bb", kv::Flat, 4},
        {70, true, "A#", kv::Sharp, 4},  {40, true, "E", kv::Natural, 2},
        {0, true, "C", kv::Natural, -1}, {127, false, "G", kv::Natural, 9},
        {66, false, "Gb", kv::Flat, 4},  {-1, true, "B", kv::Natural, -2},
    };
    for (const Case& c : cases) {
        // Starts at a value that is no accidental, so a call that leaves the output unwritten
        // fails the comparison.
        int accidental = -1;
        const kv::NoteName n = Music::noteNameFromPitch(c.pitch, c.sharps, &accidental);
        EXPECT_EQ(Music::noteNameToString(n), c.name) << c.pitch;
        EXPECT_EQ(accidental, c.accidental) << c.pitch;
        // Octaves change at C and round downwards: pitch 0 is in octave -1, and pitch -1 must be
        // in -2, where a division truncating towards zero would give -1.
        EXPECT_EQ(n.octave, c.octave) << c.pitch;
    }
    EXPECT_EQ(Music::noteNameToString({0, kv::DoubleSharp, 4}), "Cx");
    // Steps count letters from C = 0 to B = 6, so 9 names no letter and yields empty text.
    EXPECT_EQ(Music::noteNameToString({9, kv::Natural, 4}), "");
    EXPECT_EQ(kv::accidentadalToSymbolicString(kv::Flat), "\u266D");
    EXPECT_EQ(kv::accidentadalToSymbolicString(kv::Sharp), "\u266F");
    EXPECT_EQ(kv::accidentadalToSymbolicString(kv::Natural), "");
    EXPECT_EQ(kv::accidentadalToSymbolicString(42), "");
}

TEST(KeySignature, AccidentalLinesPerClefAndAccidentalsOfLetters)
{
    // Positive counts are sharps and negative ones flats. Seven of either makes all the indices 0
    // to 6 valid in the loop below.
    const kv::KeySignature sharps(7), flats(-7);
    struct Case
    {
        int clef;
        std::vector<int> sharpLines, flatLines;
    } cases[] = {
        {kv::Bar::Treble, {0, 3, -1, 2, 5, 1, 4}, {4, 1, 5, 2, 6, 3, 7}},
        {kv::Bar::Bass, {2, 5, 1, 4, 7, 3, 6}, {6, 3, 7, 4, 8, 5, 9}},
        {kv::Bar::Alto, {1, 4, 0, 3, 6, 2, 5}, {5, 2, 6, 3, 7, 4, 8}},
        {kv::Bar::Tenor, {6, 2, 5, 1, 4, 0, 3}, {3, 0, 4, 1, 5, 2, 6}},
    };
    for (const Case& c : cases) {
        std::vector<int> s, f;
        for (int i = 0; i < 7; ++i) {
            // The index is the position within the signature, not a step: sharps go F C G D A E B,
            // and flats go the opposite way.
            s.push_back(sharps.getStaffLineForAccidental(i, c.clef));
            f.push_back(flats.getStaffLineForAccidental(i, c.clef));
        }
        EXPECT_EQ(s, c.sharpLines) << "clef " << c.clef;
        EXPECT_EQ(f, c.flatLines) << "clef " << c.clef;
    }
    // Every sharp lands on a line of its own letter: F# on F5 in treble clef, in any clef.
    for (int clef = kv::Bar::Treble; clef <= kv::Bar::Tenor; ++clef) {
        const int line = sharps.getStaffLineForAccidental(0, clef);
        EXPECT_EQ(Music::noteNameFromPitch(Music::pitchFromStaffLine(line, clef), true).step, 3);
    }
    // A key of two sharps has no third one, so the result is 0 and not the -1 that G# has in
    // treble clef. Since 0 is also the real line of F#, callers must check the index against the
    // number of accidentals themselves.
    EXPECT_EQ(kv::KeySignature(2).getStaffLineForAccidental(2, kv::Bar::Treble), 0);

    const kv::KeySignature g(1), f(-1), c(0);
    // The argument here is a step, so 3 asks about F in whatever octave.
    EXPECT_EQ(g.getAccidentalForNote(3), kv::Sharp);
    EXPECT_EQ(g.getAccidentalForNote(0), kv::Natural);
    EXPECT_EQ(f.getAccidentalForNote(6), kv::Flat);
    EXPECT_EQ(f.getAccidentalForNote(2), kv::Natural);
    EXPECT_EQ(c.getAccidentalForNote(3), kv::Natural);
}

TEST(Music, KeyOfABarFollowsTransposingNotation)
{
    auto score = ScoreBuilder().bars(2).keySignature(1, -3).track("trumpet").build();
    kv::Track* t = score->track(0);
    EXPECT_EQ(Music::keySignatureForBar(t->bar(1)).getNbAccidentals(), -3);
    // Written notes now lie a whole tone above the sounding ones, which adds two sharps to the
    // key: 0 becomes 2 and -3 becomes -1.
    ASSERT_TRUE(t->setStandardNotationSounding({"Bb", 2}));
    EXPECT_EQ(Music::keySignatureForBar(t->bar(0)).getNbAccidentals(), 2);  // C → D
    EXPECT_EQ(Music::keySignatureForBar(t->bar(1)).getNbAccidentals(), -1); // Eb → F
    // Concert tone shows the sounding key again, although the track's transposing notation has not
    // been reset.
    score->modelPrivate()->setConcertTone(true);
    EXPECT_EQ(Music::keySignatureForBar(t->bar(1)).getNbAccidentals(), -3);
    // Without a bar the answer is a key with no accidentals.
    EXPECT_EQ(Music::keySignatureForBar(nullptr).getNbAccidentals(), 0);
}

TEST(GuitarTuning, PitchAndFretRoundTrips)
{
    for (int strings : {4, 5, 6, 7, 8}) {
        const kv::GuitarTuning tuning = kv::GuitarTuning::standard(strings);
        ASSERT_EQ(tuning.stringCount(), strings);
        for (int s = 0; s < strings; ++s) {
            for (int fret = 0; fret <= 24; ++fret)
                EXPECT_EQ(tuning.fret(s, tuning.pitch(s, fret)), fret);
        }
    }
    EXPECT_TRUE(kv::GuitarTuning::standard(3).isEmpty());

    const kv::GuitarTuning g = kv::GuitarTuning::standard(6);
    EXPECT_EQ(g.pitch(0, 0), 40);
    EXPECT_EQ(g.tone(0, 0).toString(true), "E2");
    EXPECT_EQ(g.tone(0, 6).toString(false), "Bb2");
    EXPECT_EQ(g.tone(9, 0).toString(true), "");
    EXPECT_EQ(g.fret(0, 39), -1); // below the open string
    // 64 is the open top string, so this pitch would need fret 25, one past the last.
    EXPECT_EQ(g.fret(5, 64 + 25), -1);
    int string = -1, fret = -1;
    EXPECT_TRUE(g.firstStringAndFret(50, 0, 24, &string, &fret));
    // Several positions sound 50, such as fret 10 on string 0 or fret 5 on string 1. Checking the
    // pitch accepts whichever is found first.
    EXPECT_EQ(g.pitch(string, fret), 50);
    EXPECT_FALSE(g.firstStringAndFret(20, 0, 24, &string, &fret));
}

TEST(Harmonic, OvertonesOfFretsAndTheirPitchOffsets)
{
    struct Case
    {
        float fret;
        // The offset is twelve times the base-2 logarithm of the overtone, rounded to a semitone:
        // overtone 7 gives 33.69, so 34, and 11 gives 41.51, so 42. Frets without a harmonic give
        // overtone 0 and offset 0.
        int overTone, offset;
    } cases[] = {{12.0f, 2, 12}, {7.0f, 3, 19},   {19.0f, 3, 19}, {5.0f, 4, 24}, {24.0f, 4, 24},
                 {4.0f, 5, 28},  {9.0f, 5, 28},   {16.0f, 5, 28}, {3.2f, 6, 31}, {2.7f, 7, 34},
                 {2.4f, 8, 36},  {10.5f, 11, 42}, {0.0f, 0, 0},   {-3.0f, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(kv::Harmonic::overTone(c.fret), c.overTone) << c.fret;
        EXPECT_EQ(kv::Harmonic::pitchOffset(kv::Harmonic::overTone(c.fret)), c.offset) << c.fret;
    }
    EXPECT_EQ(kv::Harmonic::pitchOffset(1), 0);
    // Merely widening 3.2f to double gives about 3.20000005, which this comparison rejects. The
    // conversion has to return the double nearest to the decimal fret number.
    EXPECT_DOUBLE_EQ(kv::Harmonic::fretToFloat(3.2f), 3.2);
    EXPECT_DOUBLE_EQ(kv::Harmonic::fretToFloat(12.0f), 12.0);
}

TEST(NoteAccidental, ValuesCompareAndOrder)
{
    EXPECT_EQ(kv::NoteAccidental().value(), kv::Natural);
    EXPECT_EQ(kv::NoteAccidental(kv::Sharp).value(), 3);
    EXPECT_EQ(kv::NoteAccidental(4), kv::NoteAccidental(kv::DoubleSharp));
    EXPECT_NE(kv::NoteAccidental(kv::Flat), kv::NoteAccidental(kv::Natural));
    // Out of range values are naturals, never an accidental that does not exist.
    EXPECT_EQ(kv::NoteAccidental(7), kv::NoteAccidental(kv::Natural));
    EXPECT_EQ(kv::NoteAccidental(-1).value(), kv::Natural);
    EXPECT_LT(kv::NoteAccidental(kv::DoubleFlat), kv::NoteAccidental(kv::Flat));
    EXPECT_GT(kv::NoteAccidental(kv::DoubleSharp), kv::NoteAccidental(kv::Sharp));
    // Semitones are a signed shift from the natural, unlike value(), which is 3 for a sharp.
    EXPECT_EQ(kv::NoteAccidental(kv::Flat).semitones(), -1);
    EXPECT_TRUE(kv::NoteAccidental(kv::Sharp) == kv::Sharp);
}

TEST(Music, DisplayedNoteFollowsKeyClefAndOttava)
{
    struct Case
    {
        int key, pitch, ottava;
        const char* name;
        int accidental, line;
    } cases[] = {
        {0, 61, 0, "C#", kv::Sharp, 10},   // sharps without a key
        {1, 66, 0, "F#", kv::Sharp, 7},    // G major
        {-4, 61, 0, "Db", kv::Flat, 9},    // flats in a flat key: Db sits on D's line
        {-1, 70, 0, "Bb", kv::Flat, 4},    // Bb4 on the middle line
        {-1, 71, 0, "B", kv::Natural, 4},  //
        {0, 72, -1, "C", kv::Natural, 10}, // C5 under 8va written on C4's line
        {-2, 75, 1, "Eb", kv::Flat, -6},   // under 8vb an octave higher
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        builder.bars(1).keySignature(0, c.key).track("piano").at(0).beats("4@" +
                                                                          std::to_string(c.pitch));
        auto score = builder.build();
        kv::Beat* beat = score->track(0)->bar(0)->voice(0)->beat(0);
        ASSERT_TRUE(beat->setOttavia(c.ottava));
        const kv::Note* note = beat->note(0);
        EXPECT_EQ(Music::noteNameToString(note->displayedName()), c.name) << c.pitch;
        // This is the accidental of the note itself, not whether a sign must be drawn: F# in G
        // major still reports a sharp.
        EXPECT_EQ(note->displayedAccidental(), kv::NoteAccidental(c.accidental)) << c.pitch;
        EXPECT_EQ(note->displayedStaffLine(), c.line) << c.pitch;
    }
}

TEST(Music, DisplayedPitchLeavesOutCapoAndTuningOffsetWhenAsked)
{
    ScoreBuilder builder;
    builder.bars(1).track("e-gtr6").at(0).beats("4@0:0");
    auto score = builder.build();
    kv::Track* t = score->track(0);
    // Each open string is a semitone below standard tuning; the pitch offset set below records
    // that semitone.
    kv::GuitarTuning lowered({39, 44, 49, 54, 58, 63});
    EXPECT_FALSE(lowered.setPitchOffset(13));
    ASSERT_TRUE(lowered.setPitchOffset(1));
    ASSERT_TRUE(t->setTuning(lowered));
    ASSERT_TRUE(t->setCapoFret(2));
    const kv::Note* note = t->bar(0)->voice(0)->beat(0)->note(0);
    ASSERT_EQ(note->pitch(), 41); // Eb2 + capo 2 sounds F2
    // Guitar notation is an octave above the sound, so 41 is written as 53.
    EXPECT_EQ(note->displayedPitch(), 53);
    EXPECT_EQ(note->displayedStaffLine(), Music::staffLineFromPitch(53, t->bar(0)->clef()));

    kv::ScoreModel* model = score->modelPrivate();
    EXPECT_TRUE(model->setUseTuningOffset(true));
    EXPECT_FALSE(model->setUseTuningOffset(true)); // unchanged: nothing written
    // The capo's two frets are taken off and the tuning's semitone is put back: 53 - 2 + 1 = 52.
    EXPECT_EQ(note->displayedPitch(), 52);         // written as the open E of standard tuning
    EXPECT_EQ(Music::noteNameToString(note->displayedName()), "E");
    model->setConcertTone(true);
    // Concert tone wins over the tuning offset option, which is still on.
    EXPECT_EQ(note->displayedPitch(), 53);
}

TEST(Music, DisplayedLineOfADrumIsItsKitElementsLine)
{
    ScoreBuilder builder;
    builder.bars(1).track("drums").at(0).beats("4@38");
    auto score = builder.build();
    const auto* kit = dynamic_cast<const kv::DrumKit*>(score->track(0)->instrument());
    // The cast gives null for an instrument that is no drum kit, so the test stops here before the
    // element is dereferenced.
    ASSERT_TRUE(kit && kit->findElementForKey(38));
    const kv::Note* note = score->track(0)->bar(0)->voice(0)->beat(0)->note(0);
    // The expected line is read from the kit, so rearranging its layout does not break the test.
    EXPECT_EQ(note->displayedStaffLine(), kit->findElementForKey(38)->line);
}

TEST(Music, KeyAccidentalOfAStaffLine)
{
    auto score =
        ScoreBuilder().bars(2).keySignature(0, 1).keySignature(1, -1).track("piano").build();
    const kv::Bar* g = score->track(0)->bar(0);
    const kv::Bar* f = score->track(0)->bar(1);
    EXPECT_EQ(g->keyAccidentalForLine(0), kv::Sharp);   // F5
    EXPECT_EQ(g->keyAccidentalForLine(7), kv::Sharp);   // F4
    EXPECT_EQ(g->keyAccidentalForLine(1), kv::Natural); // E5
    EXPECT_EQ(f->keyAccidentalForLine(4), kv::Flat);    // B4
    EXPECT_EQ(f->keyAccidentalForLine(-3), kv::Flat);   // B5
    EXPECT_EQ(f->keyAccidentalForLine(3), kv::Natural); // C5
    ASSERT_TRUE(score->track(0)->bar(1)->setClef(kv::Bar::Bass));
    EXPECT_EQ(f->keyAccidentalForLine(6), kv::Flat);    // B2 in bass clef
    EXPECT_EQ(f->keyAccidentalForLine(2), kv::Natural); // F3
}
