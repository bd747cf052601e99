/*
 * Builds small scores in memory, compiles them to a Timeline and checks the ticks, pitches,
 * velocities, flags and tempos that come out. Several tests change beats, notes or automations
 * after building the score and before compiling, because the compiled timeline reflects the score
 * as it stands at that moment. Two tests also hand the score to a Conductor, build it and read
 * back tempo, length, musician states or rendered audio. Ticks in the results count played time,
 * so repeated bars appear again at later positions.
 */
#include "soundengine/scorecompiler.h"

#include "soundengine/conductorrenderer.h"

#include "kv/attributeids.h"
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "support/scorebuilder.h"
#include "wyn/conductor.h"
#include "wyn/musician.h"

#include "wyn/tempomanager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wyn;
using testsupport::ScoreBuilder;

namespace {

constexpr int Q = kTicksPerQuarter;

TEST(ScoreCompiler, BarsTempoAndNotes)
{
    auto score = ScoreBuilder()
                     .bars(4)
                     .tempo(90)
                     .repeat(1, 2)
                     .track("e-gtr6", "Lead")
                     .at(0)
                     .beats("4@0:3 8@1:2 8 2@5:0,4:2")
                     .track("e-bass4", "Bass")
                     .fill(0, 3, "1@0:5")
                     .build();
    // The bar lengths are listed once per written bar, while playOrder names the bars as played:
    // the repeat over bars 1 and 2 makes six played bars out of four.
    const Timeline t = ScoreCompiler::compile(*score);
    EXPECT_EQ(t.validate(), "");
    EXPECT_EQ(t.barTicks, (std::vector<int>{4 * Q, 4 * Q, 4 * Q, 4 * Q}));
    EXPECT_EQ(t.playOrder, (std::vector<int>{0, 1, 2, 1, 2, 3}));
    ASSERT_FALSE(t.tempos.empty());
    EXPECT_DOUBLE_EQ(t.tempos.front().quarterBpm, 90.0);
    ASSERT_EQ(t.tracks.size(), 2u);

    const TimelineTrack& lead = t.tracks[0];
    EXPECT_EQ(lead.program, score->track(0)->instrument()->midiProgram());
    EXPECT_EQ(lead.stringCount, 6);
    EXPECT_FALSE(lead.drums);
    // The eighth without a note is a rest and yields no entry, and the final half is a chord of
    // two: 1 + 1 + 2 = 4 notes. The rest still takes its time, so the chord starts at Q + Q / 2 +
    // Q / 2 = 2 * Q.
    ASSERT_EQ(lead.notes.size(), 4u);
    EXPECT_EQ(lead.notes[0].start, 0);
    EXPECT_EQ(lead.notes[0].length, Q);
    EXPECT_EQ(lead.notes[0].pitch, 40 + 3); // low E, third fret
    EXPECT_EQ(lead.notes[1].start, Q);
    EXPECT_EQ(lead.notes[2].start, 2 * Q);
    EXPECT_EQ(lead.notes[2].length, 2 * Q);
    // Each timeline note points back to the score's own note object, not to a copy.
    EXPECT_EQ(lead.notes[0].source, score->track(0)->bar(0)->voice(0)->beat(0)->note(0));

    // The bass plays a whole note in every played bar: six of them.
    ASSERT_EQ(t.tracks[1].notes.size(), 6u);
    // The last note starts after five played bars, although it comes from written bar 3.
    EXPECT_EQ(t.tracks[1].notes[5].start, 5 * 4 * Q);
}

// A cue note shows another part's music: it is drawn, at either size, and not played.
TEST(ScoreCompiler, CueNotesAreNotPlayed)
{
    auto score = ScoreBuilder()
                     .bars(1)
                     .track("e-gtr6", "Lead")
                     .at(0)
                     .beats("4@0:3 4@1:2 4@2:2 4@3:2")
                     .build();
    kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    voice->beat(1)->setAttribute(kv::attr::BeatCue, utils::Variant(1));
    voice->beat(2)->setAttribute(kv::attr::BeatCue, utils::Variant(2));
    const Timeline t = ScoreCompiler::compile(*score);
    ASSERT_EQ(t.tracks.size(), 1u);
    ASSERT_EQ(t.tracks[0].notes.size(), 2u);
    EXPECT_EQ(t.tracks[0].notes[0].start, 0);
    // The two cue beats are left out but keep their place in the bar, so the last note still
    // starts on the fourth quarter.
    EXPECT_EQ(t.tracks[0].notes[1].start, 3 * Q);
}

TEST(ScoreCompiler, AnAccentedDynamicPlaysLikeAnAccentAtItsLevel)
{
    // Four notes at p: plain, with an accent mark, written "fp", written "pf" (no accent).
    auto score = ScoreBuilder().bars(1).track("piano").at(0).beats("4@60 4@60 4@60 4@60").build();
    kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    // All four start from the same level, so differences in velocity below can come only from the
    // accent or the written mark.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(voice->beat(i)->setDynamic(7));
    voice->beat(1)->note(0)->setAccentFlags(kv::Note::Accent);
    ASSERT_TRUE(voice->beat(2)->setDynamicMark(kv::Beat::Fp));
    ASSERT_TRUE(voice->beat(3)->setDynamicMark(kv::Beat::Pf));
    const Timeline t = ScoreCompiler::compile(*score);
    const auto& notes = t.tracks[0].notes;
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_GT(notes[1].velocity, notes[0].velocity);
    // "fp" has to match the accented p exactly, which ties both to one accent rule, and "pf" has
    // to match the plain p.
    EXPECT_EQ(notes[2].velocity, notes[1].velocity);
    EXPECT_EQ(notes[3].velocity, notes[0].velocity);
}

TEST(ScoreCompiler, TechniquesTempoChangesAndJumps)
{
    ScoreBuilder builder;
    builder.bars(3)
        .track("e-gtr6")
        .at(0)
        .beats("4@2:5 4@2:7 4@3:5 4@3:5")
        .direction(2, kv::Direction::DaCapoAlFine)
        .direction(0, kv::Direction::Fine);
    auto score = builder.build();
    kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    // The mark is set on the note the hammer-on starts from, but the flag is expected on the note
    // after it on the same string, notes[1].
    voice->beat(0)->note(0)->setHopoOrigin(true);
    voice->beat(1)->note(0)->setPalmMute(true);
    voice->beat(2)->note(0)->setBend({1, 0, 100, 100, false});
    voice->beat(3)->note(0)->setTieDestination(true);
    score->masterTrack()->automations().setAutomation(kv::Automation::Tempo, 1, 0.5, 60.0);

    const Timeline t = ScoreCompiler::compile(*score);
    EXPECT_EQ(t.playOrder, (std::vector<int>{0, 1, 2, 0}));
    const auto& notes = t.tracks[0].notes;
    // Only the first bar has notes and it is played twice, 4 + 4. The tied note keeps an entry of
    // its own, marked with the Tie flag, and is not merged into the note before it.
    ASSERT_EQ(notes.size(), 8u);
    EXPECT_TRUE(notes[1].flags & HammerOn);
    EXPECT_TRUE(notes[1].flags & PalmMute);
    ASSERT_EQ(notes[2].bend.size(), 3u);
    EXPECT_FLOAT_EQ(notes[2].bend[1].semitones, 2.0f);
    EXPECT_TRUE(notes[3].flags & Tie);

    // 120 until the middle of bar 2, 60 from there; the jump back to bar 1 takes the tempo in
    // effect there again.
    ASSERT_GE(t.tempos.size(), 3u);
    // Position 0.5 in the second bar: one whole bar of 4 * Q, then half of the next one.
    EXPECT_EQ(t.tempos[1].tick, 4 * Q + 2 * Q);
    EXPECT_DOUBLE_EQ(t.tempos[1].quarterBpm, 60.0);
    EXPECT_EQ(t.tempos.back().tick, 3 * 4 * Q);
    EXPECT_DOUBLE_EQ(t.tempos.back().quarterBpm, 120.0);
}

TEST(ScoreCompiler, LinearTempoAutomationsRampAndTheTempoManagerReadsThem)
{
    ScoreBuilder builder;
    builder.bars(4).tempo(60).timeSignature(3, 6, 8).track("e-gtr6").at(0).beats("1@2:5");
    auto score = builder.build();
    kv::AutomationContainer& automations = score->masterTrack()->automations();
    automations.automation(kv::Automation::Tempo, 0, 0.0)->setLinear(true);
    kv::Automation* target = automations.setAutomation(kv::Automation::Tempo, 2, 0.0, 80.0);
    // The unit has to be set before compiling, as it scales the value: 80 x 1.5 = 120 quarters per
    // minute.
    target->setUnit(kv::Automation::DottedQuarterUnit); // 80 dotted quarters: 120 quarters

    const Timeline t = ScoreCompiler::compile(*score);
    // One entry per bar: the 6/8 bar is counted in dotted quarters of 3 * Q / 2 ticks, the others
    // in quarters.
    EXPECT_EQ(t.beatTicks, (std::vector<int>{Q, Q, Q, 3 * Q / 2}));
    // 60 rising to 120 over two bars, cut at the bar line, then 120 held.
    ASSERT_EQ(t.tempos.size(), 3u);
    // A rampTo of 0 stands for a held tempo. The written value stays that of the last automation,
    // so the second piece of the ramp starts at 90 but still reads 60. It is given in quarters,
    // hence 120 and not 80 for the last row.
    struct Expected
    {
        std::int64_t tick;
        double bpm, rampTo, written;
        int unit;
    };
    const Expected expected[] = {
        {0, 60.0, 90.0, 60.0, 2}, {4 * Q, 90.0, 120.0, 60.0, 2}, {8 * Q, 120.0, 0.0, 120.0, 3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.tempos[i].tick, expected[i].tick) << i;
        EXPECT_DOUBLE_EQ(t.tempos[i].quarterBpm, expected[i].bpm) << i;
        EXPECT_DOUBLE_EQ(t.tempos[i].rampToBpm, expected[i].rampTo) << i;
        EXPECT_DOUBLE_EQ(t.tempos[i].writtenBpm, expected[i].written) << i;
        EXPECT_EQ(t.tempos[i].unit, expected[i].unit) << i;
    }

    // Halfway up the ramp the manager reads the written 60 and a factor of 1.5.
    Conductor c("Document");
    // The conductor gets a plain pointer to the score. The score is declared first and therefore
    // destroyed last.
    c.connectToScore(score.get());
    c.build();
    c.flushSample();
    ASSERT_NE(c.tempoManager(), nullptr);
    // The start of the second bar is tick 4 * Q, where the ramp has reached 90, and 90 / 60 = 1.5.
    ASSERT_TRUE(c.seekTo(1, 0));
    EXPECT_NEAR(c.tempoManager()->tempo(), 60.0, 1e-9);
    EXPECT_EQ(c.tempoManager()->unit(), 2);
    EXPECT_NEAR(c.tempoManager()->factor(), 1.5, 1e-3);
    ASSERT_TRUE(c.seekTo(3, 0));
    EXPECT_NEAR(c.tempoManager()->tempo(), 120.0, 1e-9);
    EXPECT_EQ(c.tempoManager()->unit(), 3);
    EXPECT_NEAR(c.tempoManager()->factor(), 1.0, 1e-9);
    // Bars 1 and 2 take 8 s x ln 2 (5.5 s) instead of the 8 s they would take at 60.
    EXPECT_NEAR(double(c.scoreLengthInSamples()), 44100.0 * (8 * std::log(2.0) + 2 + 1.5), 2.0);
}

TEST(ScoreCompiler, ConductorPlaysAConnectedScoreAndFollowsItsSoloAndMute)
{
    auto score = ScoreBuilder()
                     .bars(2)
                     .tempo(120)
                     .track("e-gtr6", "Lead")
                     .fill(0, 1, "4@0:0 4@1:2 4@2:2 4@3:0")
                     .track("drums", "Drums")
                     .fill(0, 1, "8@36 8@42 8@38 8@42 8@36 8@42 8@38 8@42")
                     .build();
    Conductor c("Document");
    // Giving the conductor the master track is enough for it to find the score, as the next check
    // shows.
    c.setMasterTrack(score->masterTrack());
    EXPECT_EQ(c.score(), score.get());
    c.build();
    c.flushSample();
    ASSERT_EQ(c.getNbMusicians(), 2);
    EXPECT_TRUE(c.timeline().tracks[1].drums);
    // Four quarters at 120 take 2 s, which is 88200 frames per bar.
    EXPECT_EQ(c.scoreLengthInSamples(), 2 * 88200);

    // These changes come after build() and reach the musicians at once, without building again.
    score->setTrackPlaybackMute(0);
    EXPECT_EQ(c.getMusician(0)->playbackState(), PlaybackState::Mute);
    score->setTrackPlaybackSolo(1);
    EXPECT_EQ(c.getMusician(1)->playbackState(), PlaybackState::Solo);
    score->setTrackPlaybackDefault(0);
    EXPECT_EQ(c.getMusician(0)->playbackState(), PlaybackState::Default);

    c.play();
    std::vector<float> l(1024), r(1024);
    float* ch[2] = {l.data(), r.data()};
    std::int64_t frames = 0;
    // Pulls audio block by block until the conductor returns no more frames; the last block may be
    // shorter than 1024.
    for (int n; (n = c(ch, 2, 1024)) > 0;)
        frames += n;
    // The two bars, then the release of what still sounds.
    EXPECT_GE(frames, 2 * 88200);
    EXPECT_LE(frames, 2 * 88200 + ConductorRenderer::kMaxTailFrames);
    // Disconnecting leaves the musicians in place with their last state, so the second one stays
    // on Solo when its track is muted afterwards.
    c.connectToScore(nullptr);
    score->setTrackPlaybackMute(1); // no longer followed
    EXPECT_EQ(c.getMusician(1)->playbackState(), PlaybackState::Solo);
}

} // namespace

namespace {

// The chord has pitches 40, 47 and 52 on the three lowest strings. Notes are listed in the order
// they sound, so the up stroke gives 52 first and 40 last.
TEST(ScoreCompiler, BrushedChordsSoundStringAfterString)
{
    auto score =
        ScoreBuilder().bars(1).track("e-gtr6").at(0).beats("2@0:0,1:2,2:2 2@0:0,1:2,2:2").build();
    kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    voice->beat(0)->setBrushDirection(kv::Beat::Down);
    voice->beat(1)->setBrushDirection(kv::Beat::Up);
    const Timeline t = ScoreCompiler::compile(*score);
    const auto& notes = t.tracks[0].notes;
    ASSERT_EQ(notes.size(), 6u);
    // Down: lowest first; up: highest first. Each string a little later, all ending together.
    EXPECT_EQ(notes[0].start, 0);
    EXPECT_EQ(notes[0].pitch, 40);
    EXPECT_GT(notes[2].start, notes[1].start);
    // A delayed string is shortened by its delay, so it still ends with the half note and does not
    // run into the next chord.
    EXPECT_EQ(notes[2].start + notes[2].length, 2 * Q);
    EXPECT_EQ(notes[3].start, 2 * Q);
    EXPECT_EQ(notes[3].pitch, 52);
    EXPECT_EQ(notes[5].pitch, 40);
}

} // namespace
