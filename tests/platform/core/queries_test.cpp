#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::ScoreBuilder;
using utils::rational;

namespace {

kv::Note* noteAt(kv::Score& s, int bar, int beat, int note = 0, int voice = 0)
{
    return s.track(0)->bar(bar)->voice(voice)->beat(beat)->note(note);
}

} // namespace

TEST(BarQueries, NearestBeatAtSoundingOffset)
{
    // Beats at 0, 1, 2 (grace before 2), 3.
    auto score = ScoreBuilder()
                     .bars(1)
                     .track("e-gtr6")
                     .at(0)
                     .beats("4@0:0 4@0:1 g16@0:2 4@0:3 4@0:4")
                     .build();
    const kv::Bar* bar = score->track(0)->bar(0);
    struct Case
    {
        rational offset;
        int direction;
        bool skipGraces;
        int expectedBeat; // -1 = none
    } cases[] = {
        {rational(1), 1, true, 1},     {rational(3, 2), 1, true, 3}, {rational(3, 2), -1, true, 1},
        {rational(3, 2), 0, true, 1},  {rational(7, 4), 0, true, 3}, {rational(7, 2), 1, true, -1},
        {rational(7, 2), -1, true, 4}, {rational(-1), -1, true, -1}, {rational(2), 1, false, 2},
        {rational(2), 1, true, 3},
    };
    for (const Case& c : cases) {
        const kv::Beat* b =
            bar->findNearestBeatAtSoundingOffset(c.offset, c.direction, c.skipGraces);
        EXPECT_EQ(b ? b->index() : -1, c.expectedBeat)
            << c.offset << " dir " << c.direction << " graces " << !c.skipGraces;
    }
    EXPECT_EQ(bar->findNearestBeatAtSoundingOffset(rational(0), 1, true, 3), nullptr);
    EXPECT_EQ(bar->findNearestBeatAtSoundingOffset(rational(0), 1, true, 9), nullptr);
}

TEST(NoteQueries, TieHammerOnAndSlideChains)
{
    // String 0 across bars: 3, 3 (tied), 5 | 7, 7, rest; string 1 has its own note in beat 1.
    auto score = ScoreBuilder()
                     .bars(2)
                     .track("e-gtr6")
                     .at(0)
                     .beats("2@0:3 4@0:3,1:2 4@0:5")
                     .at(1)
                     .beats("4@0:7 4@0:7 2")
                     .build();
    kv::Score& s = *score;
    kv::Note* a = noteAt(s, 0, 0);
    kv::Note* b = noteAt(s, 0, 1);
    kv::Note* c = noteAt(s, 0, 2);
    kv::Note* d = noteAt(s, 1, 0);
    kv::Note* e = noteAt(s, 1, 1);
    EXPECT_EQ(a->nextNote(), b);
    EXPECT_EQ(noteAt(s, 0, 1, 1)->nextNote(), nullptr); // string 1 goes no further
    EXPECT_EQ(c->nextNote(), d);                        // across the bar line
    EXPECT_EQ(c->nextNote(kv::Beat::InsideBar), nullptr);
    EXPECT_EQ(d->previousNote(), c);
    EXPECT_EQ(e->nextNote(), nullptr); // rest after it

    b->setTieDestination(true);
    EXPECT_EQ(b->tieOrigin(), a);
    EXPECT_EQ(b->firstNoteOfTieChain(), a);
    EXPECT_EQ(a->lastNoteOfTieChain(), b);
    EXPECT_EQ(c->tieOrigin(), nullptr);

    // Hammer-on 5 → 7 across the bar, legato slide 7 → 7 is a slide error (same fret).
    c->setHopoOrigin(true);
    EXPECT_EQ(c->hopoDestination(), d);
    EXPECT_TRUE(d->isHopoDestination());
    EXPECT_FALSE(e->isHopoDestination());
    d->setSlideFlags(kv::Note::LegatoSlide);
    EXPECT_EQ(d->slideEnd(), e);
    EXPECT_EQ(e->slideBegin(), d);
    EXPECT_TRUE(e->isLegatoSlideDestination());
    EXPECT_TRUE(d->hasSlideError());
    EXPECT_EQ(c->legatoChainEnd(), e);
    EXPECT_EQ(a->legatoChainEnd(), a);

    // A hammer-on onto the rest at the end has no destination.
    EXPECT_FALSE(c->hasIncompleteHopo());
    e->setHopoOrigin(true);
    EXPECT_TRUE(e->hasIncompleteHopo());
    e->setHopoOrigin(false);

    struct SlideCase
    {
        kv::Note* note;
        int flags;
        bool error;
    } slides[] = {{a, kv::Note::ShiftSlide, true},     // 3 → 3: same fret
                  {c, kv::Note::ShiftSlide, false},    // 5 → 7
                  {e, kv::Note::LegatoSlide, true},    // nothing follows
                  {e, kv::Note::SlideOutDown, false}}; // no destination needed
    for (const auto& sc : slides) {
        sc.note->setSlideFlags(sc.flags);
        EXPECT_EQ(sc.note->hasSlideError(), sc.error) << sc.flags;
    }
}

// G#4 and Ab4 sound one key: a chain goes on from the note written on the same step, and a
// tie on to one of them leaves the other untied.
TEST(NoteQueries, UnisonsOnTwoStepsChainByTheirStep)
{
    const struct
    {
        const char* name;
        bool sharpFollows; // the second chord holds the G# as well
        bool spellSecond;  // the second chord's notes are spelled (else by the key: G#)
    } cases[] = {
        {"a chord of both, then the Ab alone", false, true},
        {"a chord of both, then both", true, true},
        {"a chord of both, then one spelled by the key", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = ScoreBuilder().bars(1).track("piano").at(0).beats("2@68 2@68").build();
        kv::Beat* first = score->track(0)->bar(0)->voice(0)->beat(0);
        kv::Beat* second = score->track(0)->bar(0)->voice(0)->beat(1);
        kv::Note* sharp = first->note(0);
        sharp->setSpelling({4, kv::Sharp});
        kv::Note* flat = first->addUnisonNote(68);
        ASSERT_NE(flat, nullptr);
        flat->setSpelling({5, kv::Flat});
        kv::Note* tied = second->note(0);
        if (c.spellSecond)
            tied->setSpelling({5, kv::Flat});
        kv::Note* sharpAfter = c.sharpFollows ? second->addUnisonNote(68) : nullptr;
        if (sharpAfter)
            sharpAfter->setSpelling({4, kv::Sharp});
        tied->setTieDestination(true);
        kv::Note* origin = c.spellSecond ? flat : sharp;
        kv::Note* other = c.spellSecond ? sharp : flat;
        EXPECT_EQ(tied->tieOrigin(), origin);
        EXPECT_EQ(tied->previousNote(), origin);
        EXPECT_EQ(origin->tieDestination(), tied);
        EXPECT_EQ(other->tieDestination(), nullptr);
        EXPECT_FALSE(other->isTieOrigin());
        EXPECT_EQ(other->nextNote(), sharpAfter);
        EXPECT_EQ(origin->lastNoteOfTieChain(), tied);
        EXPECT_EQ(other->lastNoteOfTieChain(), other);
    }
}

TEST(BeatQueries, LegatoRunsToTheNextBeatAcrossBarsAndGraces)
{
    auto score = ScoreBuilder()
                     .bars(2)
                     .track("piano")
                     .at(0)
                     .beats("2@60 g8@62 2@64")
                     .at(1)
                     .beats("1@65")
                     .build();
    kv::Voice* v0 = score->track(0)->bar(0)->voice(0);
    kv::Beat* first = v0->beat(0);
    kv::Beat* grace = v0->beat(1);
    kv::Beat* last = v0->beat(2);
    kv::Beat* next = score->track(0)->bar(1)->voice(0)->beat(0);

    first->setLegato(true);
    EXPECT_TRUE(first->hasCompleteLegato());
    EXPECT_FALSE(first->hasIncompleteLegato());
    EXPECT_TRUE(grace->isLegatoDestination()); // grace beats take part in the slur
    EXPECT_FALSE(first->isLegatoDestination());

    last->setLegato(true);
    EXPECT_TRUE(next->isLegatoDestination()); // across the bar line
    next->setLegato(true);
    EXPECT_FALSE(next->hasCompleteLegato()); // the score ends here
    EXPECT_TRUE(next->hasIncompleteLegato());
}

TEST(BarQueries, LineRangesFollowInstrumentClefAndOttava)
{
    auto score = ScoreBuilder().bars(1).track("e-gtr6").at(0).beats("4@0:0").track("piano").build();
    const kv::Bar* guitar = score->track(0)->bar(0);
    // A guitar is written an octave up: the low E sounds E2, written E3, three ledger lines
    // below the treble staff would be E3 = line 15.
    ASSERT_EQ(score->track(0)->instrument()->notationTransposition(), 12);
    EXPECT_EQ(guitar->lowLine(), kv::Music::staffLineFromPitch(52, kv::Bar::Treble));
    EXPECT_EQ(guitar->lowLine(), 15);
    EXPECT_LT(guitar->highLine(), 0);
    EXPECT_EQ(guitar->limitLine(40), 15);
    EXPECT_EQ(guitar->limitLine(-40), guitar->highLine());
    EXPECT_EQ(guitar->limitLine(4), 4);
    // An 8va moves every written line down by an octave (7 lines).
    EXPECT_EQ(guitar->lowLine(-1), 22);
    const kv::Beat* beat = guitar->voice(0)->beat(0);
    EXPECT_EQ(beat->limitLine(99), 15);
    EXPECT_EQ(beat->note(0)->staffLine(), 15);

    kv::Bar* piano = score->track(1)->bar(0);
    ASSERT_TRUE(piano->setClef(kv::Bar::Bass));
    EXPECT_EQ(piano->lowLine(), kv::Music::staffLineFromPitch(21, kv::Bar::Bass));
    EXPECT_EQ(piano->highLine(), kv::Music::staffLineFromPitch(108, kv::Bar::Bass));
}
