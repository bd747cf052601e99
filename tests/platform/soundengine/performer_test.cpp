/*
 * Checks how the performer turns the written notes of a track into timed events: key strikes and
 * releases, pitch bends, controls and the note starts that filters hear. The tests build short
 * tracks by hand, run them through Performer::perform and pick out one kind of event at a time.
 * Most of the expectations sit in tables whose entries pair a track with its own check. The later
 * tests cover keys shared between voices, tracks without strings, and the limits on time and bend.
 */
#include "soundengine/performer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace wyn;

namespace {

constexpr int Q = kTicksPerQuarter;

// Velocity, fret and harmonic keep their defaults, so two notes built here differ in loudness only
// through their technique. A string of -1 is used for instruments without strings.
TimelineNote note(std::int64_t start, int length, int pitch, int string, std::uint32_t flags = 0)
{
    TimelineNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.string = string;
    n.flags = flags;
    return n;
}

TimelineTrack guitar(std::vector<TimelineNote> notes)
{
    TimelineTrack t;
    t.stringCount = 6;
    t.notes = std::move(notes);
    return t;
}

// Sorting by tick lets the checks read the first and last entries as the earliest and latest. The
// sort is stable, so events on the same tick stay in the order the performer gave them, which
// matters when back() is used to find the final bend.
std::vector<PerformanceEvent> only(const std::vector<PerformanceEvent>& all, PerformanceKind kind)
{
    std::vector<PerformanceEvent> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [kind](const PerformanceEvent& e) { return e.kind == kind; });
    std::stable_sort(
        out.begin(), out.end(),
        [](const PerformanceEvent& a, const PerformanceEvent& b) { return a.tick < b.tick; });
    return out;
}

// Undoes the bend scaling: 8192 is the centre and gives 0, and a value of 0 gives the full range
// downwards.
double semitones(const PerformanceEvent& e)
{
    return (e.bend - 8192) * double(Performer::kBendRange) / 8192.0;
}

struct Case
{
    const char* technique;
    TimelineTrack track;
    std::function<void(const std::vector<PerformanceEvent>&)> check;
};

TEST(Performer, PlaysTechniquesLikeAGuitarist)
{
    TimelineNote bent = note(0, Q, 60, 2);
    // The curve rises by two semitones up to the middle of the note and stays there to its end.
    bent.bend = {{0.0f, 0.0f}, {0.5f, 2.0f}, {1.0f, 2.0f}};
    TimelineNote slideUp = note(0, Q, 60, 1);
    slideUp.slideOut = SlideOut::Legato;
    TimelineNote natural = note(0, Q, 52, 5);
    natural.fret = 12;
    natural.harmonic = Harmonic::Natural;
    TimelineNote seventh = note(Q, Q, 47, 4);
    seventh.fret = 7;
    seventh.harmonic = Harmonic::Natural;
    TimelineNote tremolo = note(0, Q, 64, 0);
    tremolo.tremoloTicks = Q / 4;

    const std::vector<Case> cases = {
        {"plain notes strike and release", guitar({note(0, Q, 60, 0), note(Q, Q, 62, 1)}),
         [](const auto& ev) {
             const auto on = only(ev, PerformanceKind::NoteOn);
             const auto off = only(ev, PerformanceKind::NoteOff);
             ASSERT_EQ(on.size(), 2u);
             ASSERT_EQ(off.size(), 2u);
             EXPECT_EQ(on[0].key, 60);
             EXPECT_EQ(off[0].tick, Q);
             EXPECT_NE(on[0].slot, on[1].slot); // strings have channels of their own
         }},
        {"hammer-on bends the ringing note",
         guitar({note(0, Q, 60, 0), note(Q, Q, 62, 0, HammerOn)}),
         [](const auto& ev) {
             // The second note is heard through a bend of the first: one strike, a bend of 62 - 60
             // = 2 semitones at Q, and a release only when the second note ends.
             EXPECT_EQ(only(ev, PerformanceKind::NoteOn).size(), 1u);
             const auto off = only(ev, PerformanceKind::NoteOff);
             ASSERT_EQ(off.size(), 1u);
             EXPECT_EQ(off[0].tick, 2 * Q);
             const auto bends = only(ev, PerformanceKind::PitchBend);
             ASSERT_FALSE(bends.empty());
             EXPECT_EQ(bends.back().tick, Q);
             EXPECT_NEAR(semitones(bends.back()), 2.0, 0.01);
             EXPECT_EQ(only(ev, PerformanceKind::NoteStart).size(), 2u); // filters hear both
         }},
        {"tie extends the note", guitar({note(0, Q, 60, 0), note(Q, Q / 2, 60, 0, Tie)}),
         [](const auto& ev) {
             EXPECT_EQ(only(ev, PerformanceKind::NoteOn).size(), 1u);
             // The release moves from Q to the end of the tied note, Q + Q / 2.
             EXPECT_EQ(only(ev, PerformanceKind::NoteOff).at(0).tick, Q + Q / 2);
         }},
        {"restriking a string cuts its ringing note",
         guitar({note(0, 2 * Q, 60, 0), note(Q, Q, 65, 0)}),
         [](const auto& ev) { EXPECT_EQ(only(ev, PerformanceKind::NoteOff).at(0).tick, Q); }},
        {"palm mute is short and soft", guitar({note(0, Q, 60, 0), note(Q, Q, 60, 1, PalmMute)}),
         [](const auto& ev) {
             const auto on = only(ev, PerformanceKind::NoteOn);
             const auto off = only(ev, PerformanceKind::NoteOff);
             EXPECT_LT(on[1].value, on[0].value);
             // The muted note starts at Q and is written Q long, so it must sound for less than
             // half its length.
             EXPECT_LT(off[1].tick - Q, Q / 2);
         }},
        {"dead note is very short", guitar({note(0, Q, 60, 0, DeadNote)}),
         [](const auto& ev) { EXPECT_LE(only(ev, PerformanceKind::NoteOff).at(0).tick, 60); }},
        {"let ring holds until the string is played again",
         guitar({note(0, Q / 2, 60, 0, LetRing), note(Q / 2, Q / 2, 64, 1), note(3 * Q, Q, 62, 0)}),
         [](const auto& ev) {
             // Key 60 is written to end at Q / 2, yet its release comes at 3 * Q, when string 0 is
             // struck again. The note on string 1 in between must not cut it.
             const auto off = only(ev, PerformanceKind::NoteOff);
             EXPECT_EQ(off.back().key, 62);
             EXPECT_TRUE(std::any_of(off.begin(), off.end(),
                                     [](const auto& e) { return e.key == 60 && e.tick == 3 * Q; }));
         }},
        {"bend follows its curve and the next note starts unbent",
         guitar({bent, note(Q, Q, 60, 2)}),
         [](const auto& ev) {
             const auto bends = only(ev, PerformanceKind::PitchBend);
             ASSERT_GE(bends.size(), 3u);
             double peak = 0;
             for (const auto& b : bends)
                 peak = std::max(peak, semitones(b));
             EXPECT_NEAR(peak, 2.0, 0.01);
             // The return to the centre comes exactly where the next note starts; otherwise that
             // note would sound two semitones sharp.
             EXPECT_EQ(bends.back().tick, Q);
             EXPECT_EQ(bends.back().bend, 8192);
         }},
        {"legato slide glides and does not strike again", guitar({slideUp, note(Q, Q, 65, 1)}),
         [](const auto& ev) {
             EXPECT_EQ(only(ev, PerformanceKind::NoteOn).size(), 1u);
             const auto bends = only(ev, PerformanceKind::PitchBend);
             // At least two bends are needed for a glide; a single one would be a jump. The last
             // reaches the target, 65 - 60 = 5 semitones.
             ASSERT_GE(bends.size(), 2u);
             EXPECT_NEAR(semitones(bends.back()), 5.0, 0.01);
         }},
        {"vibrato turns the modulation wheel on and off", guitar({note(0, Q, 60, 0, Vibrato)}),
         [](const auto& ev) {
             const auto cc = only(ev, PerformanceKind::Control);
             ASSERT_EQ(cc.size(), 2u);
             // Controller 1 is the modulation wheel in MIDI. It must go back to 0 when the note
             // ends, or later notes on the channel would keep the vibrato.
             EXPECT_EQ(cc[0].key, 1);
             EXPECT_GT(cc[0].value, 0);
             EXPECT_EQ(cc[1].value, 0);
             EXPECT_EQ(cc[1].tick, Q);
         }},
        {"natural harmonics sound above the open string", guitar({natural, seventh}),
         [](const auto& ev) {
             const auto on = only(ev, PerformanceKind::NoteOn);
             EXPECT_EQ(on[0].key, 52);      // 12th fret: octave of the open E (40)
             // The harmonic at the 7th fret is an octave and a fifth above the open string, 12 + 7
             // = 19 semitones, and not the fretted pitch of 47.
             EXPECT_EQ(on[1].key, 40 + 19); // 7th fret of the A string (40 = 47 - 7)
         }},
        {"tremolo picking strikes every subdivision", guitar({tremolo}),
         [](const auto& ev) { EXPECT_EQ(only(ev, PerformanceKind::NoteOn).size(), 4u); }},
    };
    for (const Case& c : cases) {
        // Names the technique in any failure message. A failed ASSERT inside a check leaves only
        // that check, so the remaining cases still run.
        SCOPED_TRACE(c.technique);
        c.check(Performer::perform(c.track, 6, 16 * Q));
    }
}

// A key that another voice holds: the performer strikes it again and follows the note that rings
// longest (the conductor releases the key when the last of them ends); what takes the string
// over, a hammer-on or a mute, ends that note.
TEST(Performer, AKeyHeldByAnotherVoice)
{
    TimelineTrack piano;
    // Two voices strike key 60 together, one until 2 * Q and one until Q / 2. The tie at 2 * Q has
    // to continue the longer one, although the shorter was added later.
    piano.notes = {note(0, 2 * Q, 60, -1), note(0, Q / 2, 60, -1), note(2 * Q, 2 * Q, 60, -1, Tie)};
    const auto lastOff = [](const std::vector<PerformanceEvent>& ev) {
        return only(ev, PerformanceKind::NoteOff).back().tick;
    };
    const std::vector<Case> cases = {
        {"a tie goes on with the note that rings longest", piano,
         [&](const auto& ev) {
             EXPECT_EQ(only(ev, PerformanceKind::NoteOn).size(), 2u);
             EXPECT_EQ(lastOff(ev), 4 * Q);
         }},
        {"the same fret in another voice rings on",
         guitar({note(0, 4 * Q, 60, 3), note(Q, Q / 2, 60, 3)}),
         [&](const auto& ev) {
             EXPECT_EQ(only(ev, PerformanceKind::NoteOn).size(), 2u);
             // The second note alone would end at Q + Q / 2; the first still holds the key until 4
             // * Q.
             EXPECT_EQ(lastOff(ev), 4 * Q);
         }},
        {"a hammer-on from it ends with its note",
         guitar(
             {note(0, 4 * Q, 60, 3), note(0, Q / 2, 60, 3), note(Q / 2, Q / 2, 62, 3, HammerOn)}),
         [&](const auto& ev) {
             EXPECT_EQ(only(ev, PerformanceKind::NoteOn).size(), 2u);
             // The hammer-on takes over the string at Q / 2 and ends at Q, so the note written
             // until 4 * Q must not sound beyond that.
             EXPECT_EQ(lastOff(ev), Q);
         }},
        {"a dead note mutes it", guitar({note(0, 4 * Q, 60, 3), note(Q, Q, 60, 3, DeadNote)}),
         [&](const auto& ev) { EXPECT_LE(lastOff(ev), 2 * Q); }},
        {"a palm mute mutes it", guitar({note(0, 4 * Q, 60, 3), note(Q, Q, 60, 3, PalmMute)}),
         [&](const auto& ev) { EXPECT_LE(lastOff(ev), 2 * Q); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        c.check(Performer::perform(c.track, 6, 16 * Q));
    }
}

TEST(Performer, DrumsAndKeyboardsPlayOnOneChannel)
{
    TimelineTrack drums;
    drums.drums = true;
    drums.notes = {note(0, Q / 4, 36, -1), note(0, Q / 4, 42, -1), note(Q, Q / 4, 38, -1)};
    const auto ev = Performer::perform(drums, 1, 4 * Q);
    const auto on = only(ev, PerformanceKind::NoteOn);
    ASSERT_EQ(on.size(), 3u);
    for (const auto& e : ev)
        EXPECT_EQ(e.slot, 0);
    // A bend acts on a whole channel, so on a shared one it would detune every key that sounds.
    EXPECT_TRUE(only(ev, PerformanceKind::PitchBend).empty());

    TimelineTrack piano; // a chord holds all its keys
    piano.notes = {note(0, Q, 60, -1), note(0, Q, 64, -1), note(0, Q, 67, -1)};
    // The list is sorted, so a first release at Q shows that no key of the chord was let go
    // earlier.
    EXPECT_EQ(only(Performer::perform(piano, 1, 4 * Q), PerformanceKind::NoteOff).at(0).tick, Q);
}

TEST(Performer, NothingSoundsPastTheEnd)
{
    // The note is written four times longer than the piece and also rings on, so its release has
    // to be pulled back to the end at 2 * Q.
    const auto ev = Performer::perform(guitar({note(0, 8 * Q, 60, 0, LetRing)}), 6, 2 * Q);
    for (const auto& e : ev)
        EXPECT_LE(e.tick, 2 * Q);
    // Bends beyond the range stop at the ends of the 14-bit scale, 0 and 16383, and do not wrap
    // round.
    EXPECT_EQ(Performer::bendValue(100.0), 16383);
    EXPECT_EQ(Performer::bendValue(-100.0), 0);
    EXPECT_EQ(Performer::bendValue(0.0), 8192);
}

} // namespace
