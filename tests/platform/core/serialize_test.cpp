/*
 * Copies a selection out of a score and reads it back into an empty one, checking what comes
 * along: track, tuning, capo, signatures, beats and note effects. ScoreBuilder makes the source, a
 * ScoreModelRange picks a beat or whole bars, SerializedScore takes the copy, and unserialize
 * fills the target. The source stays alive beside the result, so several values are compared with
 * the live objects. A range that does not fit the score gives an empty copy, whose unserialize
 * returns false and leaves the target alone.
 */
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/commandstack.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/serializedscore.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

using testsupport::ScoreBuilder;
using utils::rational;

TEST(SerializedScore, OneBeatGoesIntoAFreshOneBarScore)
{
    // The signatures start at bar 1, like the notes, so a copy that took them from bar 0 would be
    // noticed below. Voice 0 holds 1 + 3/4 + 1/4 quarters; the second voice is there to be left
    // out of the one-beat copy.
    auto source = ScoreBuilder()
                      .bars(3)
                      .timeSignature(1, 3, 4)
                      .keySignature(1, 2)
                      .track("e-gtr7", "Lead")
                      .at(1)
                      .beats("4@0:3 8.@1:5,2:7 16@0:0")
                      .at(1, 1)
                      .beats("2@6:12")
                      .build();
    kv::Track* src = source->track(0);
    src->setCapoFret(2);
    kv::Beat* beat = src->bar(1)->voice(0)->beat(1);
    beat->note(0)->setHopoOrigin(true);
    beat->note(1)->setPalmMute(true);

    kv::ScoreModelIndex index(nullptr, -1, -1, -1, 0, 0);
    beat->buildModelIndex(index);
    EXPECT_EQ(index.score, source.get());
    EXPECT_EQ(index.bar, 1);
    EXPECT_EQ(index.beat, 1);
    // Start and end are the same index, so the range covers one beat. The score comes from the
    // index itself, and the final false keeps to that beat's voice.
    const kv::SerializedScore copy(kv::ScoreModelRange(index, index, 0, false));
    ASSERT_FALSE(copy.isEmpty());

    kv::Score preview;
    preview.setConcertTone(true); // history of the preview is dropped
    ASSERT_TRUE(copy.unserialize(preview));
    EXPECT_FALSE(preview.commandStack().canUndo());
    ASSERT_EQ(preview.trackCount(), 1);
    ASSERT_EQ(preview.barCount(), 1);
    const kv::Track* t = preview.track(0);
    EXPECT_EQ(t->instrument()->id(), "e-gtr7");
    EXPECT_EQ(t->tuning(), src->tuning());
    EXPECT_EQ(t->capoFret(), 2);
    const kv::MasterBar* mb = preview.masterTrack()->masterBar(0);
    EXPECT_EQ(mb->timeSignature(), source->masterTrack()->masterBar(1)->timeSignature());
    EXPECT_EQ(mb->keySignature().getNbAccidentals(), 2);
    const kv::Voice* v0 = t->bar(0)->voice(0);
    ASSERT_EQ(v0->beatCount(), 1);
    EXPECT_EQ(v0->beat(0)->length(), rational(3, 4));
    ASSERT_EQ(v0->beat(0)->noteCount(), 2);
    EXPECT_EQ(v0->beat(0)->note(0)->fret(), 5);
    EXPECT_TRUE(v0->beat(0)->note(0)->isHopoOrigin());
    EXPECT_TRUE(v0->beat(0)->note(1)->hasPalmMute());
    EXPECT_EQ(v0->beat(0)->note(1)->pitch(), beat->note(1)->pitch());
    EXPECT_TRUE(t->bar(0)->voice(1)->isEmpty()); // one voice only

    // Whole bars over every voice.
    const kv::SerializedScore bars(*source, kv::ScoreModelRange(0, 0, 0, 1, 0, true));
    kv::Score twoBars;
    ASSERT_TRUE(bars.unserialize(twoBars));
    EXPECT_EQ(twoBars.barCount(), 2);
    EXPECT_EQ(twoBars.track(0)->bar(1)->voice(0)->beatCount(), 3);
    EXPECT_EQ(twoBars.track(0)->bar(1)->voice(1)->beatCount(), 1);
}

TEST(SerializedScore, RangesOutsideTheScoreGiveNothing)
{
    auto source = ScoreBuilder().bars(2).track("piano").fill(0, 1, "1@60").build();
    // The third and fourth values are the first and last bar: -1 starts before the score, 1 to 0
    // runs backwards, and 5 lies past the last bar, index 1.
    const kv::ScoreModelRange bad[] = {
        {3, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}, {0, 0, 0, 5}};
    for (const auto& r : bad) {
        const kv::SerializedScore copy(*source, r);
        EXPECT_TRUE(copy.isEmpty());
        kv::Score target;
        target.addTrack("piano");
        EXPECT_FALSE(copy.unserialize(target));
        EXPECT_EQ(target.trackCount(), 1); // untouched
    }
    EXPECT_TRUE(kv::SerializedScore(kv::ScoreModelRange(0, 0, 0, 0)).isEmpty()); // no score
}
