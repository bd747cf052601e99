/*
 * Tests the score model through its public calls: structure, timing, automations, attributes,
 * notes, tracks, effects and chords. Most tests build a small score with ScoreBuilder, edit it and
 * read back both the edited part and what is derived from it, such as bar start offsets or note
 * pitches. Lengths and offsets are exact rationals counted in quarters. Setters are expected to
 * report a refusal by returning false or null and to leave the model as it was. The last test
 * reads one score from two threads.
 */
#include "kv/attributeids.h"
#include "kv/automation.h"
#include "kv/automationcontainer.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/diagramcollection.h"
#include "kv/effectchain.h"
#include "kv/masterbar.h"
#include "kv/mastering.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

using testsupport::ScoreBuilder;
using utils::rational;

namespace {

// Two tracks, eight bars: 4/4 then 3/4 from bar 4 and 6/8 in bar 7, a repeat over bars 2-3,
// sections, a segno and a D.S. al coda.
std::unique_ptr<kv::Score> twoTrackScore()
{
    // Beat text is a note value, then string:fret after the @, and no @ means a rest. Content
    // calls apply to the track named last, so the guitar has notes in bars 0-3 and 7 and nothing
    // in bars 4-6, while the bass has a half note in every bar. The tests rely on these gaps.
    return ScoreBuilder()
        .bars(8)
        .timeSignature(4, 3, 4)
        .timeSignature(5, 3, 4)
        .timeSignature(6, 3, 4)
        .timeSignature(7, 6, 8)
        .keySignature(0, -2)
        .repeat(2, 3, 3)
        .section(0, "A", "Intro")
        .section(4, "B", "Verse")
        .direction(1, kv::Direction::Segno)
        .direction(6, kv::Direction::DaSegnoAlCoda)
        .direction(7, kv::Direction::Coda)
        .tempo(96)
        .track("e-gtr6", "Lead")
        .fill(0, 3, "4@0:3 4@1:5 4 8@2:0 8t3@2:2")
        .at(7)
        .beats("4.@5:0 4.@5:2")
        .track("e-bass4", "Bass")
        .fill(0, 7, "2@0:0")
        .build();
}

} // namespace

TEST(CoreModel, TwoTrackScoreStructure)
{
    auto score = twoTrackScore();
    ASSERT_EQ(score->trackCount(), 2);
    ASSERT_EQ(score->barCount(), 8);
    const kv::MasterTrack* mt = score->masterTrack();
    for (int t = 0; t < 2; ++t) {
        const kv::Track* track = score->track(t);
        EXPECT_EQ(track->index(), t);
        EXPECT_EQ(track->barCount(), 8);
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(track->bar(b)->index(), b);
            // Bars of different tracks at one index share a single master bar, so metre, repeats
            // and sections are stored once for the whole score.
            EXPECT_EQ(track->bar(b)->masterBar(), mt->masterBar(b));
            EXPECT_EQ(track->bar(b)->parentTrack(), track);
        }
    }
    EXPECT_EQ(score->track(0)->name(), "Lead");
    EXPECT_TRUE(score->track(0)->isStringed());
    EXPECT_EQ(score->track(0)->stringCount(), 6);
    EXPECT_EQ(score->track(1)->stringCount(), 4);
    EXPECT_EQ(score->track(1)->type() & 0xff00, kv::Instrument::Stringed | kv::Instrument::Pitched);
}

TEST(CoreModel, DurationsAndSignatures)
{
    auto score = twoTrackScore();
    const kv::MasterTrack* mt = score->masterTrack();
    struct Case
    {
        int bar;
        int num;
        int den;
        rational duration;
        rational start;
    };
    // Durations are numerator * 4 / denominator, so 6/8 lasts 3 quarters. Starts add up the bars
    // before: four of 4/4 give 16 for bar 4, then two of 3/4 give 22 for bar 6 and a third 25 for
    // bar 7.
    const Case cases[] = {
        {0, 4, 4, 4, 0}, {3, 4, 4, 4, 12}, {4, 3, 4, 3, 16}, {6, 3, 4, 3, 22}, {7, 6, 8, 3, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        const kv::MasterBar* mb = mt->masterBar(c.bar);
        EXPECT_EQ(mb->timeSignature().numerator(), c.num);
        EXPECT_EQ(mb->timeSignature().denominator(), c.den);
        EXPECT_EQ(mb->theoricDuration(), c.duration);
        EXPECT_EQ(mb->duration(), c.duration);
        EXPECT_EQ(mt->barStartOffset(c.bar), c.start);
        // The inverse look-up: an offset that is exactly a bar's start belongs to that bar, not to
        // the one that ends there.
        EXPECT_EQ(mt->barAtOffset(c.start), c.bar);
    }
    EXPECT_EQ(mt->totalDuration(), 28);
    EXPECT_EQ(mt->masterBar(0)->keySignature().getNbAccidentals(), -2);
    // The builder set the key on bar 0 alone; it does not carry over to the bars after it.
    EXPECT_EQ(mt->masterBar(1)->keySignature().getNbAccidentals(), 0);

    // Voice lengths: 4 + 4 + 4 + 8 + eighth triplet = 3 + 1/2 + 1/3.
    const kv::Bar* bar = score->track(0)->bar(1);
    EXPECT_EQ(bar->totalLength(0), rational(23, 6));
    EXPECT_FALSE(bar->isVoiceComplete(0));
    EXPECT_EQ(score->track(1)->bar(1)->totalLength(), 2);
    const kv::Beat* triplet = bar->voice(0)->beat(4);
    EXPECT_EQ(triplet->soundingOffset(), rational(7, 2));
    EXPECT_EQ(triplet->length(), rational(1, 3));
    // The triplet sounds from 7/2 up to, but not including, 7/2 + 1/3 = 23/6. So 15/4 falls inside
    // it, while its end belongs to no beat because the voice stops there short of the bar's 4
    // quarters.
    EXPECT_EQ(bar->findBeatAtSoundingOffset(rational(15, 4), 0), triplet);
    EXPECT_EQ(bar->findBeatAtSoundingOffset(rational(23, 6), 0), nullptr);
    // The 6/8 bar holds two dotted quarters exactly.
    EXPECT_TRUE(score->track(0)->bar(7)->isVoiceComplete(0));
    EXPECT_TRUE(kv::isBarComplete(score->track(0)->bar(7), 0, true));
    // The guitar has nothing in bar 6, and an empty bar does not count as complete. A null bar is
    // accepted and gives false.
    EXPECT_FALSE(kv::isBarComplete(score->track(0)->bar(6), 0, false));
    EXPECT_FALSE(kv::isBarComplete(nullptr, 0, false));
}

TEST(CoreModel, RepeatsSectionsDirectionsAndTempo)
{
    auto score = twoTrackScore();
    const kv::MasterTrack* mt = score->masterTrack();
    EXPECT_TRUE(mt->masterBar(2)->hasRepeatStart());
    EXPECT_TRUE(mt->masterBar(3)->hasRepeatEnd());
    EXPECT_EQ(mt->masterBar(3)->repeatCount(), 3);
    EXPECT_FALSE(mt->masterBar(2)->hasRepeatEnd());

    ASSERT_TRUE(mt->masterBar(4)->hasSection());
    EXPECT_EQ(mt->masterBar(4)->section()->letter, "B");
    EXPECT_EQ(mt->masterBar(4)->section()->text, "Verse");
    // The marks searched for are sections, here in bars 0 and 4. With none left in the search
    // direction the result is null.
    EXPECT_EQ(mt->masterBar(2)->previousMarkedMasterBar(), mt->masterBar(0));
    EXPECT_EQ(mt->masterBar(2)->nextMarkedMasterBar(), mt->masterBar(4));
    EXPECT_EQ(mt->masterBar(5)->nextMarkedMasterBar(), nullptr);

    EXPECT_TRUE(mt->barHasSegno(1));
    EXPECT_TRUE(mt->barHasDaSegnoAlCoda(6));
    EXPECT_TRUE(mt->barHasCoda(7));
    EXPECT_FALSE(mt->barHasCoda(6));
    EXPECT_TRUE(mt->barHasDirection(6));
    EXPECT_FALSE(mt->barHasDirection(0));
    // A bar index past the end is a plain "no" rather than an error; the searches below answer -1
    // when no bar has the direction.
    EXPECT_FALSE(mt->barHasDirection(99));
    EXPECT_EQ(mt->getBarIndexThatHasSegno(), 1);
    EXPECT_EQ(mt->getBarIndexThatHasCoda(), 7);
    EXPECT_EQ(mt->getBarIndexThatHasFine(), -1);

    EXPECT_EQ(mt->tempoValue(), 96.0);
    ASSERT_NE(mt->automation(kv::Automation::Tempo, 0, 0.0), nullptr);
    // The builder's tempo is itself stored as an automation at the start of bar 0, so it is the
    // one entry found in the whole score, and tests that count tempo automations must include it.
    EXPECT_EQ(mt->automations(0, 7).size(), 1u);
}

TEST(CoreModel, AutomationsAreOrderedAndFollowBarEdits)
{
    auto score = twoTrackScore();
    kv::MasterTrack* mt = score->masterTrack();
    kv::AutomationContainer& a = mt->automations();
    // Added out of order, bar 4 before bar 2, to show that the container sorts by place and not by
    // time of insertion.
    ASSERT_NE(a.setAutomation(kv::Automation::Tempo, 4, 0.5, 140), nullptr);
    ASSERT_NE(a.setAutomation(kv::Automation::Tempo, 2, 0.0, 110), nullptr);
    ASSERT_NE(a.setAutomation(kv::Automation::MasterVolume, 2, 0.0, 0.8), nullptr);
    // Replacing keeps one automation per place.
    ASSERT_NE(a.setAutomation(kv::Automation::Tempo, 2, 0.0, 112), nullptr);

    // The tempo of 96 in bar 0, 112 in bar 2 and 140 in bar 4. The 110 was overwritten by 112 at
    // the same place, and the volume at that place is separate because its type differs.
    EXPECT_EQ(a.count(kv::Automation::Tempo), 3);
    EXPECT_TRUE(a.hasMoreThanOneAutomation(kv::Automation::Tempo));
    EXPECT_FALSE(a.hasMoreThanOneAutomation(kv::Automation::MasterVolume));
    const auto tempos = mt->automations(1, 5, kv::Automation::Tempo);
    ASSERT_EQ(tempos.size(), 2u);
    EXPECT_EQ(tempos[0]->value(), 112.0);
    EXPECT_EQ(tempos[1]->index(), 4);
    // The active automation is the last of its type at or before the place: at bar 4, position
    // 0.25, the mark at 0.5 is still ahead, so 112 from bar 2 holds. At 0.5 exactly the new one
    // takes over.
    EXPECT_EQ(a.activeAutomation(kv::Automation::Tempo, 4, 0.25)->value(), 112.0);
    EXPECT_EQ(a.activeAutomation(kv::Automation::Tempo, 4, 0.5)->value(), 140.0);
    // Nothing of this type stands at or before bar 1, so there is no active automation; the one in
    // bar 2 does not reach backwards.
    EXPECT_EQ(a.activeAutomation(kv::Automation::MasterVolume, 1, 0.0), nullptr);

    // Refused places and values.
    EXPECT_EQ(a.setAutomation(kv::Automation::Tempo, -1, 0.0, 100), nullptr);
    EXPECT_EQ(a.setAutomation(kv::Automation::Tempo, 1, 1.0, 100), nullptr);
    EXPECT_EQ(a.setAutomation(kv::Automation::Tempo, 1, 0.0, std::nan("")), nullptr);

    // Bars inserted before bar 2 move the later automations; removing bar 4 drops its own.
    ASSERT_TRUE(score->insertBars(1, 2));
    EXPECT_NE(mt->automation(kv::Automation::Tempo, 4, 0.0), nullptr);
    EXPECT_NE(mt->automation(kv::Automation::Tempo, 6, 0.5), nullptr);
    EXPECT_EQ(mt->tempoValue(), 96.0);
    ASSERT_TRUE(score->removeBars(6, 1));
    EXPECT_EQ(a.count(kv::Automation::Tempo), 2);
}

// A file may list its automations in any order (a tempo curve written backwards): they read back
// in score order, one type after the other, and the look-ups around a place stop at its type.
TEST(CoreModel, AutomationsAddedInAnyOrderReadBackInScoreOrder)
{
    kv::AutomationContainer a;
    // Both loops run backwards, so each new tempo has to go in front of those already there. The
    // value 100 + bar tells later checks which original bar an automation came from, even after
    // shifts.
    for (int bar = 9; bar >= 0; --bar) {
        for (double position : {0.5, 0.0})
            ASSERT_NE(a.setAutomation(kv::Automation::Tempo, bar, position, 100 + bar), nullptr);
    }
    ASSERT_NE(a.setAutomation(kv::Automation::MasterVolume, 3, 0.25, 0.5), nullptr);
    ASSERT_NE(a.setAutomation(kv::Automation::MasterVolume, 7, 0.0, 0.5), nullptr);

    const auto places = [](const std::vector<kv::Automation*>& list) {
        std::vector<std::tuple<int, int, double>> out;
        for (const kv::Automation* x : list)
            out.emplace_back(x->type(), x->index(), x->position());
        return out;
    };
    // Short names for the two types, which keep the expected tables readable.
    constexpr int T = kv::Automation::Tempo;
    constexpr int V = kv::Automation::MasterVolume;
    // Both ends of the bar range are included. The volume comes first although it was added last,
    // since the list is grouped by type before it is ordered by bar and position.
    EXPECT_EQ(places(a.automations(3, 4)),
              (std::vector<std::tuple<int, int, double>>{
                  {V, 3, 0.25}, {T, 3, 0.0}, {T, 3, 0.5}, {T, 4, 0.0}, {T, 4, 0.5}}));
    // The last bar may lie beyond the final automation; the result simply ends there.
    EXPECT_EQ(places(a.automations(7, 100, T)),
              (std::vector<std::tuple<int, int, double>>{
                  {T, 7, 0.0}, {T, 7, 0.5}, {T, 8, 0.0}, {T, 8, 0.5}, {T, 9, 0.0}, {T, 9, 0.5}}));
    // A range whose last bar precedes its first gives an empty list.
    EXPECT_TRUE(a.automations(5, 4).empty());
    EXPECT_EQ(a.count(T), 20);
    EXPECT_EQ(a.count(V), 2);
    EXPECT_EQ(a.count(), 22);

    // Both look-ups include a mark standing exactly on the asked place: at bar 3, position 0.5,
    // active and next are the same automation, 103, and next does not skip to the 104 of bar 4.
    // Zero can stand for "none" because no stored value is 0.
    const struct
    {
        int type, bar;
        double position;
        double active, next; // the values found, 0 for none
    } lookups[] = {
        {T, 3, 0.25, 103, 103},                   // between two marks of bar 3
        {T, 3, 0.5, 103, 103},                    // on a mark
        {T, 9, 0.75, 109, 0},                     // after the last one
        {V, 0, 0.0, 0, 0.5},                      // before the first of its type
        {V, 8, 0.0, 0.5, 0},                      // the tempo marks after it are of another type
        {kv::Automation::TrackPan, 5, 0.0, 0, 0}, // a type without automations
    };
    for (const auto& l : lookups) {
        const kv::Automation* active = a.activeAutomation(l.type, l.bar, l.position);
        const kv::Automation* next = a.nextAutomation(l.type, l.bar, l.position);
        EXPECT_EQ(active ? active->value() : 0.0, l.active) << l.type << " " << l.bar;
        EXPECT_EQ(next ? next->value() : 0.0, l.next) << l.type << " " << l.bar;
        for (const kv::Automation* found : {active, next}) {
            if (found) {
                EXPECT_EQ(found->type(), l.type);
            }
        }
    }
    EXPECT_TRUE(a.hasMoreThanOneAutomation(V));
    // This leaves one volume automation, in bar 3, beside twenty tempo ones, so the check that
    // follows must count within the type and not over the whole container.
    ASSERT_TRUE(a.removeAutomation(V, 7, 0.0));
    EXPECT_FALSE(a.hasMoreThanOneAutomation(V));
    EXPECT_FALSE(a.hasMoreThanOneAutomation(kv::Automation::TrackPan));

    // Bar shifts keep every automation findable at its new place.
    a.barsInserted(5, 3);
    EXPECT_EQ(a.automation(T, 5, 0.0), nullptr);
    ASSERT_NE(a.automation(T, 8, 0.5), nullptr);
    EXPECT_EQ(a.automation(T, 8, 0.5)->value(), 105.0);
    // Bars 0-3 go with their eight tempo marks and the one volume mark, and the rest move down by
    // four: bar 8 becomes 4, old bar 4 becomes 0. Of 21 automations, 12 remain.
    a.barsRemoved(0, 4);
    EXPECT_EQ(a.automation(V, 3, 0.25), nullptr) << "removed with its bar";
    ASSERT_NE(a.automation(T, 4, 0.5), nullptr);
    EXPECT_EQ(a.automation(T, 4, 0.5)->value(), 105.0);
    // Bars 1-3 are part of the inserted gap, so the search goes back to position 0.5 of bar 0,
    // whose value 104 was written in bar 4.
    EXPECT_EQ(a.activeAutomation(T, 3, 0.9)->value(), 104.0) << "old bar 4 is bar 0 now";
    EXPECT_EQ(a.count(), 12);
}

TEST(CoreModel, InsertAndRemoveBarsKeepTracksInStep)
{
    auto score = twoTrackScore();
    ASSERT_TRUE(score->insertBars(4, 2));
    EXPECT_EQ(score->barCount(), 10);
    const kv::MasterTrack* mt = score->masterTrack();
    // New bars take metre from their left neighbour; the old bar 4 is now bar 6.
    EXPECT_EQ(mt->masterBar(4)->timeSignature(), kv::TimeSignature(4, 4));
    EXPECT_EQ(mt->masterBar(6)->section()->letter, "B");
    EXPECT_EQ(mt->barStartOffset(6), 24);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(score->track(t)->barCount(), 10);
        // The insertion reaches every track, and the new bars hold no content even where the
        // neighbours do.
        EXPECT_TRUE(score->track(t)->bar(4)->isEmpty());
        EXPECT_EQ(score->track(t)->bar(9)->index(), 9);
    }
    EXPECT_FALSE(score->track(1)->bar(6)->isEmpty());

    ASSERT_TRUE(score->removeBars(0, 3));
    EXPECT_EQ(score->barCount(), 7);
    EXPECT_EQ(score->track(0)->barCount(), 7);
    EXPECT_EQ(mt->masterBar(0)->index(), 0);
    // The coda's index follows its bar through both edits: 7, then 9 after two bars are inserted
    // before it, then 6 after three are removed.
    EXPECT_EQ(mt->getBarIndexThatHasCoda(), 6);

    // Refused ranges change nothing.
    EXPECT_FALSE(score->removeBars(5, 3));
    EXPECT_FALSE(score->insertBars(8, 1));
    EXPECT_FALSE(score->insertBars(0, 0));
    EXPECT_EQ(score->barCount(), 7);
}

TEST(CoreModel, AttributesSetAndUnset)
{
    auto score = twoTrackScore();
    kv::MasterBar* mb = score->masterTrack()->masterBar(2);
    EXPECT_FALSE(mb->hasAttribute(kv::attr::MasterBarWidthRatio));
    // The second argument is what an unset attribute reads as.
    EXPECT_EQ(mb->attribute(kv::attr::MasterBarWidthRatio, utils::Variant(0.0)).getDouble(), 0.0);

    // A range is track, staff, first bar and last bar, with both bars included.
    kv::ScoreModelRange range{0, 0, 1, 3};
    // One value per bar of the range: bar 1 gets 0.2, bar 2 gets 0.3 and bar 3 gets 0.5, so mb,
    // which is bar 2, reads 0.3.
    ASSERT_TRUE(score->setMasterBarAttributesNotUndoable(kv::attr::MasterBarWidthRatio,
                                                         {utils::Variant(0.2), 0.3, 0.5}, range));
    EXPECT_EQ(mb->attribute(kv::attr::MasterBarWidthRatio).getDouble(), 0.3);
    ASSERT_TRUE(score->setBarAttributeNotUndoable(kv::attr::BarWidthRatio, 0.25,
                                                  kv::ScoreModelRange{1, 0, 0, 7}));
    EXPECT_EQ(score->track(1)->bar(7)->attribute(kv::attr::BarWidthRatio).getDouble(), 0.25);
    EXPECT_FALSE(score->track(0)->bar(7)->hasAttribute(kv::attr::BarWidthRatio));

    // The range runs from bar 2 to the end, although bars 4-7 never had the attribute; that is no
    // failure. Bar 1 lies outside and keeps its value.
    ASSERT_TRUE(score->unsetMasterBarAttributeNotUndoable(kv::attr::MasterBarWidthRatio,
                                                          kv::ScoreModelRange{0, 0, 2, 7}));
    EXPECT_TRUE(score->masterTrack()->masterBar(1)->hasAttribute(kv::attr::MasterBarWidthRatio));
    EXPECT_FALSE(mb->hasAttribute(kv::attr::MasterBarWidthRatio));
    ASSERT_TRUE(score->unsetBarAttributeNotUndoable(kv::attr::BarWidthRatio,
                                                    kv::ScoreModelRange{1, 0, 0, 7}));
    EXPECT_FALSE(score->track(1)->bar(3)->hasAttribute(kv::attr::BarWidthRatio));

    // Beat attributes.
    kv::Beat* beat = score->track(0)->bar(0)->voice(0)->beat(0);
    EXPECT_TRUE(beat->setAttribute(kv::attr::BeatStemFlipped, 1));
    EXPECT_EQ(beat->attribute(kv::attr::BeatStemFlipped).getInt(), 1);
    EXPECT_TRUE(beat->unsetAttribute(kv::attr::BeatStemFlipped));
    // For a single element, by contrast, unsetting reports whether there was something to remove,
    // so the second call is false.
    EXPECT_FALSE(beat->unsetAttribute(kv::attr::BeatStemFlipped));
}

TEST(CoreModel, InvalidValuesAreRefusedAndChangeNothing)
{
    auto score = twoTrackScore();
    kv::MasterBar* mb = score->masterTrack()->masterBar(0);
    // Values later code would divide by, or of the wrong kind.
    struct Case
    {
        std::uint32_t id;
        utils::Variant value;
    };
    // Values are not converted to the expected kind: the text "8" and the fraction 2.5 are refused
    // as a beat group unit, while the integer 8 is accepted after the loop. An unknown attribute
    // id is refused whatever its value.
    const Case refused[] = {
        {kv::attr::BeatGroupUnit, 0},
        {kv::attr::BeatGroupUnit, 3},
        {kv::attr::BeatGroupUnit, 2.5},
        {kv::attr::BeatGroupUnit, "8"},
        {kv::attr::BeatGroupSizeFirst, 0},
        {kv::attr::BeatGroupSizeLast, -2},
        {kv::attr::MasterBarWidthRatio, -0.5},
        {kv::attr::MasterBarWidthRatio, std::numeric_limits<double>::infinity()},
        {kv::attr::MasterBarWidthRatio, "wide"},
        {kv::attr::BeatTupletGroup, 1},
        {0x12345678, utils::Variant()},
        // Sizes and counts past what a page can show.
        {kv::attr::MasterBarWidthRatio, 1e300},
        {kv::attr::MasterBarLastSystemWidth, 1e9},
        {kv::attr::BeatGroupSizeFirst, kv::attr::MaxBeatGroupSize + 1},
        {kv::attr::BeatTupletGroup, kv::attr::MaxTupletGroup + 1},
        {kv::attr::BeatSecondaryBeamBreak, kv::attr::MaxSecondaryBeamBreak + 1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.value.getString());
        EXPECT_FALSE(mb->setAttribute(c.id, c.value));
        EXPECT_FALSE(mb->hasAttribute(c.id));
    }
    EXPECT_TRUE(mb->setAttribute(kv::attr::BeatGroupUnit, 8));

    // A refused value in a list leaves every bar of the range alone.
    EXPECT_FALSE(score->setMasterBarAttributesNotUndoable(kv::attr::MasterBarWidthRatio,
                                                          {utils::Variant(0.2), -1.0},
                                                          kv::ScoreModelRange{0, 0, 0, 1}));
    EXPECT_FALSE(mb->hasAttribute(kv::attr::MasterBarWidthRatio));
    // Wrong list length, bad ranges and tracks.
    EXPECT_FALSE(score->setMasterBarAttributesNotUndoable(kv::attr::MasterBarWidthRatio, {0.2},
                                                          kv::ScoreModelRange{0, 0, 0, 1}));
    EXPECT_FALSE(score->setBarAttributeNotUndoable(kv::attr::BarWidthRatio, 0.2,
                                                   kv::ScoreModelRange{5, 0, 0, 1}));
    // Track 0 exists but has a single staff, so staff 1 is out of range.
    EXPECT_FALSE(score->setBarAttributeNotUndoable(kv::attr::BarWidthRatio, 0.2,
                                                   kv::ScoreModelRange{0, 1, 0, 1}));
    EXPECT_FALSE(score->unsetMasterBarAttributeNotUndoable(kv::attr::MasterBarWidthRatio,
                                                           kv::ScoreModelRange{0, 0, 3, 2}));

    // Structural values.
    EXPECT_FALSE(mb->setRepeatCount(-1));
    EXPECT_FALSE(mb->setTripletFeel(7));
    EXPECT_FALSE(mb->addFermata({0, rational(4)}));
    EXPECT_FALSE(mb->addFermata({3, rational(1)}));
    EXPECT_FALSE(score->masterTrack()->setTempo(0));
    EXPECT_FALSE(score->masterTrack()->setTimeSignature(3, 2, kv::TimeSignature(3, 4)));
    // The constructor does not fail on invalid numbers but falls back to 4/4. Code that must know
    // whether the input was good asks isValid first, which also refuses denominators that are not
    // note values, such as 6.
    EXPECT_EQ(kv::TimeSignature(0, 4), kv::TimeSignature(4, 4));
    EXPECT_FALSE(kv::TimeSignature::isValid(3, 0));
    EXPECT_FALSE(kv::TimeSignature::isValid(3, 6));

    kv::Track* guitar = score->track(0);
    EXPECT_FALSE(guitar->setCapoFret(-1));
    EXPECT_FALSE(guitar->setCapoFret(25));
    // A four-string tuning does not fit a six-string guitar: the tuning must match the
    // instrument's string count.
    EXPECT_FALSE(guitar->setTuning(kv::GuitarTuning({40, 45, 50, 55})));
    EXPECT_FALSE(guitar->setPlaybackState(3));
    EXPECT_FALSE(guitar->setInstrument("no-such-instrument"));
    // Three separate limits: an entry may not be 0, an entry may not exceed MaxBars, and the list
    // itself may not be longer than MaxBars even when each entry is valid.
    EXPECT_FALSE(guitar->setSystemsLayout({4, 0}));
    EXPECT_FALSE(guitar->setSystemsLayout({4, kv::ScoreModel::MaxBars + 1}));
    EXPECT_FALSE(guitar->setSystemsLayout(QList<int>(kv::ScoreModel::MaxBars + 1, 1)));
    EXPECT_FALSE(
        score->modelPrivate()->setFullScoreDefaultBarCountBySystem(kv::ScoreModel::MaxBars + 1));
    // A refused track is not created at all, so the count below stays at 2.
    EXPECT_EQ(score->addTrack("no-such-instrument"), nullptr);
    EXPECT_EQ(score->trackCount(), 2);

    kv::Beat* beat = guitar->bar(0)->voice(0)->beat(0);
    EXPECT_FALSE(beat->setTremolo(rational(1, 3)));
    EXPECT_FALSE(beat->setDynamic(4));
    EXPECT_FALSE(beat->setLyrics(5, "la"));
    // Just above the limit, far below it, and two values that are not finite. NaN needs care in
    // any range check: each comparison with it is false, so testing only for "too large" or "too
    // small" would let it pass.
    const float absurdWhammy[] = {kv::Beat::MaxWhammyAmount + 1, -1e30f,
                                  std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity()};
    for (float amount : absurdWhammy) {
        // The bad amount is put once in the last field and once in the one before, with the other
        // left at 0, so each field has to be checked on its own.
        EXPECT_FALSE(beat->setWhammyBar({1, false, 0.0f, 0.0f, amount}));
        EXPECT_FALSE(beat->setWhammyBar({2, false, 0.0f, amount, 0.0f}));
    }
    EXPECT_FALSE(beat->hasWhammyBar());
    // The limit itself is allowed, and it holds for negative amounts as well.
    EXPECT_TRUE(beat->setWhammyBar({1, false, 0.0f, 0.0f, -kv::Beat::MaxWhammyAmount}));
    // Strings of this guitar are numbered 0 to 5.
    EXPECT_EQ(beat->addStringedNote(6, 0), nullptr);
    EXPECT_EQ(beat->addStringedNote(0, 1), nullptr);  // string 0 is taken
    EXPECT_EQ(beat->addStringedNote(5, 64), nullptr); // E4 and 64 frets lie above MIDI 127
    EXPECT_EQ(beat->addPitchedNote(60), nullptr);     // a guitar note needs string and fret
    kv::RhythmValue r;
    EXPECT_FALSE(r.setPrimaryTuplet(3, 0));
    EXPECT_FALSE(r.setNoteValue(11));
    EXPECT_FALSE(r.setSecondaryTuplet(3, 2)); // needs a primary tuplet
    // The refused calls leave the default value untouched, a quarter of length 1.
    EXPECT_EQ(r.getLength(), 1);
}

TEST(CoreModel, GraceBeatsGetTheirOwnDrawingOffsets)
{
    // Beats 0, 1 and 4 of the first voice are graces. Its other beats start at 0, 1, 3/2 and 2,
    // all places where the eighths of the second voice also start, so the two voices share offsets
    // except at the graces.
    auto score = ScoreBuilder()
                     .bars(1)
                     .track("e-gtr6")
                     .at(0)
                     .beats("g16@0:1 g16@0:2 4@0:3 8 g32@1:0 8 2")
                     .at(0, 1)
                     .beats("8 8 8 8 8 8 8 8")
                     .build();
    const kv::Bar* bar = score->track(0)->bar(0);
    const kv::Voice* v = bar->voice(0);
    ASSERT_EQ(v->beatCount(), 7);
    // Graces take no time.
    EXPECT_EQ(v->totalLength(), 4);
    EXPECT_EQ(v->beat(0)->soundingOffset(), 0);
    EXPECT_EQ(v->beat(1)->soundingOffset(), 0);
    EXPECT_EQ(v->beat(5)->soundingOffset(), rational(3, 2));
    // Grace drawing offsets: ordered, unique, strictly between their neighbours.
    EXPECT_LT(v->beat(0)->drawingOffset(), v->beat(1)->drawingOffset());
    EXPECT_LT(v->beat(1)->drawingOffset(), v->beat(2)->drawingOffset());
    EXPECT_EQ(v->beat(2)->drawingOffset(), 0);
    EXPECT_GT(v->beat(4)->drawingOffset(), v->beat(3)->drawingOffset());
    EXPECT_LT(v->beat(4)->drawingOffset(), v->beat(5)->drawingOffset());
    // No grace offset coincides with a beat of the other voice.
    const auto all = bar->beatDrawingOffsets();
    // Eight eighths plus three graces. The four timed beats of the first voice add nothing,
    // because each shares its offset with an eighth.
    EXPECT_EQ(all.size(), 8u + 3u);
    EXPECT_EQ(bar->findBeatAtDrawingOffset(v->beat(4)->drawingOffset()).size(), 1);
    // Every beat is found at its own drawing offset, nothing between two offsets.
    for (int i = 0; i < v->beatCount(); ++i)
        EXPECT_EQ(bar->findBeatAtDrawingOffset(v->beat(i)->drawingOffset(), 0), v->beat(i)) << i;
    EXPECT_EQ(bar->findBeatAtDrawingOffset(rational(1, 16), 0), nullptr);
    EXPECT_EQ(bar->findBeatAtDrawingOffset(rational(9, 2), 0), nullptr);
    // Without a voice argument the look-up returns the beats of all voices at that offset, in
    // voice order. The graces before beat 2 are not among them, though their sounding offset is
    // also 0.
    const kv::BeatsAtOffset atZero = bar->findBeatAtDrawingOffset(rational(0));
    ASSERT_EQ(atZero.size(), 2);
    EXPECT_EQ(atZero[0], v->beat(2));
    EXPECT_EQ(atZero[1], bar->voice(1)->beat(0));
    EXPECT_EQ(bar->firstDrawingOffset(), v->beat(0)->drawingOffset());
    // Beat 2 carries the two graces, so it is the principal beat of a group that begins at beat 0.
    // Beat 3 is an ordinary timed beat, but with no grace before it it is not a principal one.
    EXPECT_TRUE(v->beat(2)->isPrincipalBeat());
    EXPECT_EQ(v->beat(2)->firstBeatOfGracedGroup(), v->beat(0));
    EXPECT_FALSE(v->beat(3)->isPrincipalBeat());
    // Grace beats are skipped on request.
    EXPECT_EQ(v->beat(3)->nextBeat(kv::Beat::SkipGraces), v->beat(5));
    EXPECT_EQ(v->beat(3)->nextBeat(), v->beat(4));
}

TEST(CoreModel, NotesFollowTuningAndCapo)
{
    auto score = ScoreBuilder().bars(2).track("e-gtr6").at(0).beats("4@0:0,5:3 4@2:2").build();
    kv::Track* t = score->track(0);
    kv::Beat* beat = t->bar(0)->voice(0)->beat(0);
    ASSERT_EQ(beat->noteCount(), 2);
    // The open lowest string is MIDI pitch 40; string 5 is tuned to 64, so fret 3 gives 67.
    EXPECT_EQ(beat->note(0)->pitch(), 40);
    EXPECT_EQ(beat->note(1)->pitch(), 67);
    ASSERT_TRUE(t->setCapoFret(2));
    EXPECT_EQ(beat->note(0)->pitch(), 42);
    // The mask has one bit per string, and 0b100 selects string 2 alone. The partial capo sits
    // above the full one.
    ASSERT_TRUE(t->setPartialCapo(1, 0b100));
    kv::Note* onPartial = t->bar(0)->voice(0)->beat(1)->note(0);
    // String 2 is tuned to 50, then come fret 2, the partial capo at 1 and the full capo at 2,
    // which makes 55.
    EXPECT_EQ(onPartial->pitch(), 50 + 2 + 1 + 2);
    // String 1 is not in the mask, so it is stopped by the full capo alone and reports that fret,
    // 2.
    EXPECT_EQ(t->partialCapoFretOnString(1), 2);

    // Fewer strings: the note on string 5 stays but reads as an invalid fret.
    ASSERT_TRUE(t->setInstrument("e-bass4"));
    EXPECT_EQ(beat->noteCount(), 2);
    EXPECT_FALSE(beat->note(1)->isFretValid());
    // An invalid note has no pitch, which is reported as -1. Callers must check for it before
    // using the number as a MIDI pitch.
    EXPECT_EQ(beat->note(1)->pitch(), -1);
    EXPECT_TRUE(beat->note(0)->isFretValid());
    ASSERT_TRUE(t->setInstrument("e-gtr7"));
    EXPECT_EQ(t->stringCount(), 7);

    // Ties read across the bar line.
    auto tied =
        ScoreBuilder().bars(2).track("piano").at(0).beats("2 2@60").at(1).beats("2@60").build();
    kv::Note* origin = tied->track(0)->bar(0)->voice(0)->beat(1)->note(0);
    kv::Note* destination = tied->track(0)->bar(1)->voice(0)->beat(0)->note(0);
    EXPECT_FALSE(origin->isTieOrigin());
    // Only the destination is marked. That its origin is one end of a tie is derived by looking
    // for the next note of the same pitch, here over the bar line, so the origin needs no flag of
    // its own.
    destination->setTieDestination(true);
    EXPECT_TRUE(origin->isTieOrigin());
    EXPECT_EQ(origin->tieDestination(), destination);
}

TEST(CoreModel, AnacrusisPlaysItsContent)
{
    auto score = ScoreBuilder().bars(3).anacrusis().track("piano").at(0).beats("4@60").build();
    const kv::MasterTrack* mt = score->masterTrack();
    EXPECT_TRUE(mt->masterBar(0)->hasAnacrusis());
    EXPECT_FALSE(mt->masterBar(1)->hasAnacrusis());
    // The pick-up bar lasts as long as its content, one quarter, while the theoretic duration
    // remains the 4 quarters of its metre.
    EXPECT_EQ(mt->masterBar(0)->duration(), 1);
    EXPECT_EQ(mt->masterBar(0)->theoricDuration(), 4);
    EXPECT_EQ(mt->barStartOffset(1), 1);
    // Adding content to the pick-up bar moves the later bars.
    score->track(0)->bar(0)->voice(0)->appendBeat(kv::RhythmValue(kv::RhythmValue::Quarter));
    // Bar 0 now lasts 2 and bar 1 its nominal 4, so bar 2 starts at 6. The offsets were already
    // asked for above, so appending a beat has to make any kept ones be worked out again.
    EXPECT_EQ(mt->barStartOffset(2), 6);
}

TEST(CoreModel, FreeTimeBarPlaysItsContent)
{
    // Bar 1 holds five quarters in 4/4, bar 2 three; bar 3 is empty.
    auto score = ScoreBuilder()
                     .bars(4)
                     .track("piano")
                     .at(1)
                     .beats("4@60 4@60 4@60 4@60 4@60")
                     .at(2)
                     .beats("4@60 4@60 4@60")
                     .build();
    kv::MasterTrack* mt = score->masterTrack();
    // In a measured bar the metre decides, not the content: five quarters in bar 1 do not push bar
    // 2 beyond 4 + 4 = 8.
    EXPECT_EQ(mt->barStartOffset(2), 8);
    mt->masterBar(1)->setFreeTime(true);
    EXPECT_EQ(mt->barStartOffset(2), 9);
    mt->masterBar(2)->setFreeTime(true);
    mt->masterBar(3)->setFreeTime(true);
    EXPECT_EQ(mt->masterBar(2)->duration(), 3);
    EXPECT_EQ(mt->masterBar(3)->duration(), 4); // empty: the nominal length
    // Content added to a free-time bar moves the later bars.
    score->track(0)->bar(2)->voice(0)->appendBeat(kv::RhythmValue(kv::RhythmValue::Half));
    // Bar 0 lasts 4, bar 1 its five quarters and bar 2 now 3 + 2 = 5, which adds up to 14.
    EXPECT_EQ(mt->barStartOffset(3), 14);
    mt->masterBar(1)->setFreeTime(false);
    // Bar 1 goes back to its nominal 4 although it still holds five quarters, so bar 3 starts one
    // quarter earlier.
    EXPECT_EQ(mt->barStartOffset(3), 13);
}

TEST(CoreModel, TracksAddRemoveSwap)
{
    auto score = twoTrackScore();
    // The last argument is the index to insert at: the tracks after it move up and must be
    // renumbered, and the new track gets as many empty bars as the score has.
    kv::Track* drums = score->addTrack("drums", "Kit", 1);
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->index(), 1);
    EXPECT_EQ(score->track(2)->name(), "Bass");
    EXPECT_EQ(score->track(2)->index(), 2);
    EXPECT_EQ(drums->barCount(), 8);
    EXPECT_TRUE(drums->isNonPitched());
    EXPECT_FALSE(drums->hasTablature());
    kv::Beat* hit = drums->bar(0)->voice(0)->appendBeat();
    ASSERT_NE(hit->addPitchedNote(38), nullptr);
    EXPECT_EQ(hit->note(0)->quarterFontId(), 33);
    EXPECT_EQ(hit->note(0)->wholeFontId(), 31);
    // The order is now Bass, Kit, Lead. Indices are rewritten and the bars still lead back to
    // their own track.
    ASSERT_TRUE(score->swapTracks(0, 2));
    EXPECT_EQ(score->track(0)->name(), "Bass");
    EXPECT_EQ(score->track(0)->index(), 0);
    EXPECT_EQ(score->track(0)->bar(3)->parentTrack(), score->track(0));
    // Removing the middle track, the drums, closes the gap, so Lead moves down to index 1 and
    // index 2 is no longer valid.
    ASSERT_TRUE(score->removeTrack(1));
    EXPECT_EQ(score->trackCount(), 2);
    EXPECT_EQ(score->track(1)->name(), "Lead");
    EXPECT_FALSE(score->removeTrack(2));

    // Without an index the track goes to the end.
    kv::Track* piano = score->addTrack("piano");
    ASSERT_TRUE(piano->setStaffCount(2));
    // The second staff gets a bass clef in its existing bars, and a bar inserted later, at index 8
    // for an append, must get it too.
    EXPECT_EQ(piano->bar(5, 1)->clef(), kv::Bar::Bass);
    EXPECT_EQ(piano->bar(5, 1)->staffIndex(), 1);
    ASSERT_TRUE(score->insertBars(8, 1));
    EXPECT_EQ(piano->bar(8, 1)->clef(), kv::Bar::Bass);
    EXPECT_FALSE(piano->setStaffCount(0));
}

TEST(CoreModel, PropertiesAndOptions)
{
    kv::Score score;
    EXPECT_TRUE(score.setProperty(kv::Title, "Blue Road"));
    EXPECT_EQ(score.property(0), "Blue Road");
    EXPECT_FALSE(score.setProperty(11, "x"));
    // Reading outside the range gives an empty text, where writing outside it is refused.
    EXPECT_EQ(score.property(-1), "");
    EXPECT_EQ(kv::stringToScoreProperty("TABBER"), kv::TabAuthor);
    // The lower-case word is not recognised as a property key.
    EXPECT_EQ(kv::stringToScoreProperty("title"), kv::NoProperty);
    kv::PageSetup bad;
    bad.marginLeft = 200;
    EXPECT_FALSE(score.modelPrivate()->setPageSetup(bad));
    // Put back to a usable margin, so that the negative paper width is what the next call refuses.
    bad.marginLeft = 15;
    bad.paperWidth = -1;
    EXPECT_FALSE(score.modelPrivate()->setPageSetup(bad));
    EXPECT_EQ(score.modelPrivate()->pageSetup(), kv::PageSetup());
}

TEST(CoreModel, LargeScoreBuildsAndReads)
{
    // 1,000 bars and 10 tracks; the bar offsets are computed once, not per query.
    ScoreBuilder builder;
    builder.bars(1000);
    for (int t = 0; t < 10; ++t)
        builder.track("e-gtr6").fill(0, 999, "8@0:1 8 8 8 4@1:3 4");
    // Each bar is filled exactly: four eighths and two quarters make 4, so 1000 bars last 4000.
    auto score = builder.build();
    const kv::MasterTrack* mt = score->masterTrack();
    EXPECT_EQ(mt->totalDuration(), 4000);
    rational sum;
    for (int b = 0; b < 1000; ++b) {
        // The running sum comes from the content of one track, the expected start from the master
        // track. They agree only because each bar is full.
        EXPECT_EQ(mt->barStartOffset(b), sum);
        sum += score->track(9)->bar(b)->totalLength();
    }
    // Bar 999 covers 3996 up to 4000, so an offset inside it, and not just its start, finds the
    // bar.
    EXPECT_EQ(mt->barAtOffset(rational(3999)), 999);
}

TEST(CoreModel, MasteringAndChannelStripShareTheAutomations)
{
    auto score = ScoreBuilder().bars(2).track("e-gtr6").build();
    kv::Mastering& mastering = score->masterTrack()->mastering();
    ASSERT_NE(mastering.effect(kv::Mastering::VolumePan), nullptr);
    // An empty stage and a stage index out of range both read as null.
    EXPECT_EQ(mastering.effect(kv::Mastering::Reverb), nullptr);
    EXPECT_EQ(mastering.effect(4), nullptr);
    kv::AutomationContainer* master = mastering.effect(kv::Mastering::VolumePan)->automations();
    // The same object, not a copy: what is written through the volume stage shows up in the master
    // track's own list, and the other way round.
    ASSERT_EQ(master, &score->masterTrack()->automations());
    master->setAutomation(kv::Automation::MasterVolume, 0, 0.0, 0.7);
    EXPECT_EQ(score->masterTrack()->automations(0, 1, kv::Automation::MasterVolume).size(), 1u);
    // A replaced stage keeps showing the master automations.
    ASSERT_TRUE(mastering.setEffect(kv::Mastering::VolumePan, std::make_unique<kv::Effect>("vp")));
    EXPECT_EQ(mastering.effect(kv::Mastering::VolumePan)->automations(), master);

    kv::Track* track = score->track(0);
    EXPECT_EQ(track->channelStrip().automations(), &track->automations());
    auto chain = std::make_unique<kv::EffectChain>();
    chain->setName("Clean");
    chain->appendEffect(0, std::make_unique<kv::Effect>("comp"));
    // A null effect is kept as an empty slot: it counts towards effectCount, but reading it gives
    // null. Callers must not take the count as a number of usable effects.
    chain->appendEffect(1, nullptr);
    EXPECT_FALSE(chain->appendEffect(4, nullptr));
    // An index of -1 appends. The track takes ownership, so chain is null after this call.
    ASSERT_TRUE(track->insertEffectChain(-1, std::move(chain)));
    EXPECT_EQ(track->effectChain(0)->name(), "Clean");
    EXPECT_EQ(track->effectChain(0)->effectCount(1), 1);
    EXPECT_EQ(track->effectChain(0)->effect(1, 0), nullptr);
    EXPECT_EQ(track->effectChain(1), nullptr);
    EXPECT_FALSE(track->insertEffectChain(5, std::make_unique<kv::EffectChain>()));
    track->eraseEffectChains();
    EXPECT_EQ(track->effectChainCount(), 0);

    kv::Effect e("fx");
    e.setParameterCount(2);
    EXPECT_TRUE(e.setParameter(1, 0.5f));
    EXPECT_FALSE(e.setParameter(2, 0.5f));
    // NaN is refused even at a valid index, and index 2 lies just past the two parameters declared
    // above.
    EXPECT_FALSE(e.setParameter(0, std::nanf("")));
    EXPECT_EQ(e.parameter(1), 0.5f);
}

TEST(CoreModel, ChordDiagramsOfAStringedTrack)
{
    auto score = ScoreBuilder().bars(1).track("e-gtr6").track("piano").build();
    // Six strings, a base fret of 0 and four frets of height.
    kv::chord::Diagram barreF(6, 0, 4);
    const int rows[] = {1, 3, 3, 2, 1, 1};
    for (int s = 0; s < 6; ++s)
        ASSERT_TRUE(barreF.setFret(s, rows[s]));
    kv::chord::Fingering fingers;
    // Each position is fret, string and finger, matching the rows above: string 0 at fret 1,
    // strings 1 and 2 at fret 3. So asking for the positions at fret 3 gives two.
    fingers.addPosition({1, 0, 1});
    fingers.addPosition({3, 1, 3});
    fingers.addPosition({3, 2, 4});
    barreF.setFingering(fingers);
    barreF.setProperty("ShowFingering", true);
    EXPECT_FALSE(barreF.setFret(6, 1));
    // Fret 5 lies below a diagram only four frets high, and strings end at 5, so string 6 is
    // refused above.
    EXPECT_FALSE(barreF.setFret(0, 5));
    EXPECT_TRUE(barreF.isBarAuthorized(0, 1));
    EXPECT_FALSE(barreF.isBarAuthorized(0, 2));
    EXPECT_TRUE(barreF.isBarAuthorized(4, 1));
    EXPECT_EQ(barreF.fingering()->positions(3).size(), 2u);

    kv::Track* guitar = score->track(0);
    ASSERT_TRUE(guitar->setDiagram("F", barreF));
    // A diagram needs a name and as many strings as the track; a track without strings takes none
    // at all.
    EXPECT_FALSE(guitar->setDiagram("", barreF));
    EXPECT_FALSE(guitar->setDiagram("F4", kv::chord::Diagram(4)));
    EXPECT_FALSE(score->track(1)->setDiagram("F", barreF));
    const kv::chord::Diagram* found = guitar->diagramCollection().find("F");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->fret(1), 3);
    EXPECT_TRUE(found->property("ShowFingering").getBool());
    EXPECT_TRUE(found->property("Other").isNull());
    EXPECT_FALSE(found->isEmpty());
    EXPECT_TRUE(kv::chord::Diagram(6).isEmpty());

    kv::chord::Diagram high(6, 5, 4);
    high.setFret(0, 0);
    high.setFret(1, 2);
    // Frets are stored from the diagram's base fret: 2 with a base of 5 is fret 7 when asked for
    // from 0. An open string is not shifted, and a string that was never set reads as InvalidFret.
    EXPECT_EQ(high.fret(1, 0), 7);
    EXPECT_EQ(high.fret(0, 0), 0);
    EXPECT_EQ(high.fret(2, 0), kv::chord::Diagram::InvalidFret);

    EXPECT_TRUE(score->track(1)->addChord("Cmaj7"));
    // A name can be added to the chord collection once; adding it again is refused.
    EXPECT_FALSE(score->track(1)->addChord("Cmaj7"));
    EXPECT_EQ(score->track(1)->chordCollection().find("Cmaj7")->name, "Cmaj7");
}

// Names are found by an index beside the list: after a removal in the middle the later names must
// still be found where they are, and new names go to the end.
TEST(CoreModel, ChordAndDiagramNamesKeepTheirOrderThroughRemovals)
{
    kv::chord::ChordCollection chords;
    kv::chord::DiagramCollection diagrams;
    for (const char* name : {"A", "B", "C", "D"}) {
        ASSERT_TRUE(chords.add(name));
        ASSERT_TRUE(diagrams.set(name, kv::chord::Diagram(6)));
    }
    kv::chord::Diagram open(6);
    open.setFret(0, 3);
    // Setting a known diagram name replaces its content and keeps its place, unlike the chord
    // list, where adding a known name fails.
    ASSERT_TRUE(diagrams.set("C", open));
    EXPECT_TRUE(chords.remove("B"));
    EXPECT_TRUE(diagrams.remove("B"));
    EXPECT_FALSE(chords.remove("B"));
    EXPECT_FALSE(diagrams.remove("B"));
    EXPECT_EQ(chords.find("B"), nullptr);
    EXPECT_EQ(diagrams.find("B"), nullptr);
    ASSERT_TRUE(chords.add("B"));
    ASSERT_TRUE(diagrams.set("B", kv::chord::Diagram(6)));

    auto names = [](const auto& items) {
        std::string out;
        for (const auto& e : items)
            out += e.name;
        return out;
    };
    // B lost its place when it was removed and comes back as a new name at the end.
    EXPECT_EQ(names(chords.items()), "ACDB");
    EXPECT_EQ(names(diagrams.items()), "ACDB");
    // The look-ups return entries by name, and comparing the name found catches an index that
    // still points at the position from before the removal.
    for (const char* name : {"A", "C", "D", "B"}) {
        ASSERT_NE(chords.find(name), nullptr) << name;
        EXPECT_EQ(chords.find(name)->name, name);
        ASSERT_NE(diagrams.find(name), nullptr) << name;
    }
    EXPECT_EQ(diagrams.find("C")->fret(0), 3);
    EXPECT_EQ(diagrams.count(), 4);
    EXPECT_FALSE(chords.add("D"));
    EXPECT_FALSE(chords.add(""));
}

TEST(CoreModel, ConcurrentReadersSeeTheSameOffsets)
{
    ScoreBuilder builder;
    builder.bars(200).anacrusis();
    builder.track("e-gtr6").fill(0, 199, "8@0:1 g16@1:1 8 4. 8t3 8t3 8t3");
    auto score = builder.build();
    // Two threads fill the lazy caches at once, as the player's worker and a repaint do.
    auto read = [&] {
        rational sum;
        for (int b = 199; b >= 0; --b) {
            sum += score->masterTrack()->barStartOffset(b);
            for (const kv::Beat* beat : score->track(0)->bar(b)->voice(0)->beats())
                sum += beat->drawingOffset();
        }
        return sum;
    };
    rational first;
    std::thread other([&] { first = read(); });
    const rational second = read();
    // The join must come before first is read: it ends the other thread's write to it, so the
    // comparison itself is no race.
    other.join();
    EXPECT_EQ(first, second);
}
