/*
 * Plays short scores through a Conductor and checks the sound and the positions that come out. A
 * test sets a timeline, builds, flushes the samples and plays, in that order, either step by step
 * or through the prepare() fixture, then pulls blocks of frames, directly or through pull().
 * Lengths and positions are compared exactly with values derived from the bars, while the sound is
 * judged by energy, peaks, onsets or a second render. Conductors are local to a test or to one of
 * its cases, so no playback state carries over.
 */
#include "enginefixtures.h"

#include "effects/devirozoeffect.h"
#include "soundengine/conductorrenderer.h"
#include "wyn/conductor.h"
#include "wyn/effectschain.h"
#include "wyn/master.h"
#include "wyn/mastertrack_impl.h"
#include "wyn/musician.h"
#include "wyn/noteautomation_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace wyn;
using namespace enginetest;

namespace {

// Parameter indices of a track's channel strip, as its setParameter() takes them.
constexpr int kStripPan = 11;
constexpr int kStripVolume = 12;

// The other tracks stay in place without notes, so track and musician indices still match the full
// fixture. The timeline is taken by value, which leaves the caller's untouched.
Timeline onlyTrack(Timeline t, int keep)
{
    for (std::size_t i = 0; i < t.tracks.size(); ++i) {
        if (static_cast<int>(i) != keep)
            t.tracks[i].notes.clear();
    }
    return t;
}

// Walks through the life cycle: ready() stays 0 after setTimeline() and after build(), turns
// nonzero with flushSample() and goes back to 0 with destroy(). A pull outside that span yields no
// frames.
TEST(Conductor, ReadyOnlyOnceBuiltAndFilled)
{
    Conductor c("Document");
    float l[64], r[64];
    float* ch[2] = {l, r};
    EXPECT_EQ(c.ready(), 0);
    EXPECT_LE(c(ch, 2, 64), 0);
    ASSERT_TRUE(c.setTimeline(twoTrackFixture()));
    EXPECT_EQ(c.ready(), 0);
    c.build();
    EXPECT_EQ(c.ready(), 0);
    EXPECT_EQ(c.getNbMusicians(), 2);
    c.flushSample();
    EXPECT_NE(c.ready(), 0);
    c.play();
    EXPECT_EQ(c(ch, 2, 64), 64);
    c.destroy();
    EXPECT_EQ(c.ready(), 0);
    EXPECT_LE(c(ch, 2, 64), 0);
}

TEST(Conductor, RejectsBadTimelineWithReason)
{
    Conductor c("Document");
    Timeline bad = twoTrackFixture();
    // MIDI pitches end at 127. One note out of range has the whole timeline refused, and the error
    // text must name the offending field.
    bad.tracks[0].notes[3].pitch = 200;
    QString error;
    EXPECT_FALSE(c.setTimeline(bad, &error));
    EXPECT_TRUE(error.contains("pitch")) << error.toStdString();
    EXPECT_EQ(c.ready(), 0);
}

TEST(Conductor, OnsetsLandWithinOneBlock)
{
    // Each track is rendered alone, so an onset of the other one cannot stand in for a missing
    // one.
    for (int track : {0, 1}) {
        const Timeline t = onlyTrack(twoTrackFixture(), track);
        Conductor c("Document");
        prepare(c, t);
        const Render r = pull(c);
        const std::vector<std::int64_t> found = detectOnsets(r.left, r.right);
        const std::vector<std::int64_t> expected = onsetFrames(t, track);
        for (std::int64_t e : expected) {
            const bool hit = std::any_of(found.begin(), found.end(),
                                         [e](std::int64_t f) { return std::llabs(f - e) <= 1024; });
            EXPECT_TRUE(hit) << "track " << track << ": no onset near frame " << e;
        }
        // The loop above finds only missing onsets. This bound catches surplus ones, with room for
        // two false detections.
        EXPECT_LE(found.size(), expected.size() + 2) << "track " << track;
    }
}

TEST(Conductor, EndsAtScoreLength)
{
    Conductor c("Document");
    prepare(c, twoTrackFixture());
    // Four bars of 2 seconds each, which is the 8 seconds that getScoreLen() must split into 0
    // minutes and 8.0 seconds.
    EXPECT_EQ(c.scoreLengthInSamples(), 4 * kFramesPerBar);
    int minutes = -1;
    float seconds = -1;
    c.getScoreLen(minutes, seconds);
    EXPECT_EQ(minutes, 0);
    EXPECT_NEAR(seconds, 8.0f, 1e-3f);

    // At 44100 frames a second the score has 352800 frames, which is no multiple of 1000. Its end
    // falls inside a block, and the count of music frames must still be exact.
    const Render r = pull(c, {1000});
    EXPECT_EQ(r.musicFrames, 4 * kFramesPerBar);
    EXPECT_GT(static_cast<std::int64_t>(r.left.size()), r.musicFrames) << "the release follows";
    EXPECT_LE(static_cast<std::int64_t>(r.left.size()),
              r.musicFrames + ConductorRenderer::kMaxTailFrames);
    EXPECT_TRUE(c.songEnded());
    float l[16], rr[16];
    float* ch[2] = {l, rr};
    EXPECT_LE(c(ch, 2, 16), 0);
    // After the end the position rests on the last tick of the last bar, not on tick 0 of a bar 4
    // that does not exist.
    int bar = -1, tick = -1;
    c.getCurrentPos(bar, tick);
    EXPECT_EQ(bar, 3);
    EXPECT_EQ(tick, kBar - 1);
}

TEST(Conductor, SameScoreSameSamplesWhateverTheBlocks)
{
    Conductor a("Document"), b("Document");
    prepare(a, twoTrackFixture());
    const Render first = pull(a, {1024});
    prepare(b, twoTrackFixture());
    // Block sizes that share no common grid put the block borders at other frames than the first
    // render has them. The samples are compared for exact equality, so nothing in the mix may
    // depend on those borders.
    const Render second = pull(b, {333, 1024, 7, 2048});
    ASSERT_EQ(first.left.size(), second.left.size());
    EXPECT_TRUE(first.left == second.left);
    EXPECT_TRUE(first.right == second.right);
    // Two silent renders would be equal as well, so the music has to be there.
    EXPECT_GT(energy(first.left), 1.0);
}

TEST(Conductor, SeekAndBarRangeStartAndStopWhereAsked)
{
    struct Case
    {
        // Bars count from 0 and the last one is included. The quarters are offsets into the first
        // and the last bar, where 0 for the end means the whole last bar: {0, 0, 1, 3} plays
        // quarters 1 to 3 of bar 0, half a bar, and {2, 3, 2, 0} plays half of bar 2 and all of
        // bar 3. A range of -1 to -1 is the whole score.
        int first, last;
        int fromQuarters, toQuarters;
        std::int64_t expectedFrames;
        int startBar, startTick;
    };
    const Case cases[] = {
        {1, 2, 0, 0, 2 * kFramesPerBar, 1, 0},
        {0, 0, 1, 3, kFramesPerBar / 2, 0, kTicksPerQuarter},
        {2, 3, 2, 0, kFramesPerBar * 3 / 2, 2, 2 * kTicksPerQuarter},
        {-1, -1, 0, 0, 4 * kFramesPerBar, 0, 0},
    };
    for (const Case& k : cases) {
        Conductor c("Document");
        prepare(c, twoTrackFixture());
        ASSERT_TRUE(c.setBarRange(k.first, k.last, k.fromQuarters, k.toQuarters));
        int bar = -1, tick = -1;
        c.getCurrentPos(bar, tick);
        EXPECT_EQ(bar, k.startBar);
        EXPECT_EQ(tick, k.startTick);
        c.play();
        const Render r = pull(c);
        EXPECT_EQ(r.musicFrames, k.expectedFrames) << k.first << ".." << k.last;
    }

    Conductor c("Document");
    prepare(c, twoTrackFixture());
    // The four bars are 0 to 3, so bar 4 is already past the end; a range that ends before it
    // starts is refused too.
    EXPECT_FALSE(c.seekTo(4, 0));
    EXPECT_FALSE(c.setBarRange(3, 1, 0, 0));
    // The offset is in quarters: 3/2 of a quarter is 1440 ticks, or 3/8 of a bar of four quarters.
    // Two bars less that 3/8 are then left to play.
    ASSERT_TRUE(c.seekTo(2, utils::rational(3, 2)));
    int bar = -1, tick = -1;
    c.getCurrentPos(bar, tick);
    EXPECT_EQ(bar, 2);
    EXPECT_EQ(tick, 1440);
    EXPECT_EQ(c.currentPosInSample(), 2 * kFramesPerBar + kFramesPerBar * 3 / 8);
    const Render r = pull(c);
    EXPECT_EQ(r.musicFrames, 2 * kFramesPerBar - kFramesPerBar * 3 / 8);
}

// A loop over a range of bars in a score whose repeats play bars more than once: the loop plays
// the range's bars in order and nothing outside them, also when the transport then places the
// start on the range's first bar (as it does before playing). Each case lists the bars of one lap.
TEST(Conductor, ALoopOverRepeatsPlaysTheRangesBarsInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int> playOrder;
        int first, last;
        std::vector<int> lap;
    };
    const Case cases[] = {
        // Bars 1-2 repeated; the loop over bars 2-4 begins after the repeat's jump back.
        {"after a repeat sign", {0, 1, 0, 1, 2, 3}, 1, 3, {1, 2, 3}},
        // Bar 2 a first ending that goes back to bar 1, bar 3 the second ending: bar 1 is
        // skipped, as there is no pass from bar 2 to bar 4 without it.
        {"over a first ending", {0, 1, 0, 2, 3}, 1, 3, {1, 2, 3}},
        {"around a whole repeat", {0, 1, 0, 1, 2, 3}, 0, 3, {0, 1, 0, 1, 2, 3}},
        // A jump back to bar 2 after bar 3 (a segno): bars 3-4 loop without going back.
        {"after a jump back", {0, 1, 2, 1, 2, 3}, 2, 3, {2, 3}},
        {"without repeats", {}, 1, 2, {1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Timeline t = twoTrackFixture();
        t.playOrder = k.playOrder;
        // Only positions are read in this test, so the notes are dropped.
        for (TimelineTrack& track : t.tracks)
            track.notes.clear();
        Conductor c("Document");
        prepare(c, t);
        c.enableLoop(true);
        ASSERT_TRUE(c.setBarRange(k.first, k.last, 0, 0));
        // The bar alone does not say which pass is meant. With the play order 0 1 0 1 2 3 and the
        // range 1 to 3, bar 1 is played at indices 1 and 3; starting from index 1 would lead back
        // to bar 0, so the seek has to land on index 3.
        ASSERT_TRUE(c.seekTo(k.first, 0));
        c.play();
        // Two laps, bar by bar: the score bar at the middle of each played bar.
        std::vector<int> heard;
        const std::int64_t bars = 2 * static_cast<std::int64_t>(k.lap.size());
        for (std::int64_t i = 0; i < bars; ++i) {
            // Half a bar first, then whole bars, keeps each reading far from a barline, where a
            // few frames more or less cannot tip it into the neighbouring bar.
            pull(c, {1024}, i == 0 ? kFramesPerBar / 2 : kFramesPerBar);
            int bar = -1, tick = -1;
            c.getCurrentPos(bar, tick);
            heard.push_back(bar);
        }
        // The second copy of the lap checks the jump from the range's end back to its start.
        std::vector<int> expected = k.lap;
        expected.insert(expected.end(), k.lap.begin(), k.lap.end());
        EXPECT_EQ(heard, expected);
    }
}

TEST(Conductor, PlayOrderRepeatsBars)
{
    Timeline t = twoTrackFixture();
    t.playOrder = {0, 1, 0, 1};
    t.tracks[0].notes.resize(8); // bars 1 and 2 only: notes lie within the first two played bars
    t.tracks[1].notes.resize(4);
    Conductor c("Document");
    prepare(c, t);
    // The length counts played bars, not score bars: two bars played twice make four.
    EXPECT_EQ(c.scoreLengthInSamples(), 4 * kFramesPerBar);
    ASSERT_NE(c.masterTrack(), nullptr);
    EXPECT_EQ(c.masterTrack()->barCount(), 4);
    // The master track is indexed by played bar as well. Index 2 is the second pass of score bar
    // 0, and index 4 lies past the last played bar, which gives null.
    EXPECT_EQ(c.masterTrack()->getBar(2)->ticksCount(), kBar);
    EXPECT_EQ(c.masterTrack()->getBar(4), nullptr);
    c.play();
    pull(c, {1024}, 3 * kFramesPerBar + 100);
    int bar = -1, tick = -1;
    c.getCurrentPos(bar, tick);
    EXPECT_EQ(bar, 1); // the fourth played bar is score bar 2 (index 1)
}

TEST(Conductor, MutedOrSilencedTrackLeavesOnlyTheOthers)
{
    // The reference has no notes in track 0. Muting that track, soloing the other or turning its
    // volume to 0 must all come out the same as if it had nothing to play.
    const Render reference = [] {
        Conductor c("Document");
        prepare(c, onlyTrack(twoTrackFixture(), 1));
        return pull(c);
    }();
    struct Case
    {
        const char* what;
        void (*apply)(Conductor&);
    };
    const Case cases[] = {
        {"mute", [](Conductor& c) { c.getMusician(0)->setPlaybackState(PlaybackState::Mute); }},
        {"solo other",
         [](Conductor& c) { c.getMusician(1)->setPlaybackState(PlaybackState::Solo); }},
        {"volume 0",
         [](Conductor& c) {
             c.getMusician(0)->getActiveEffectsChain()->getChannelStrip()->setParameter(
                 kStripVolume, 0.0f);
         }},
    };
    for (const Case& k : cases) {
        Conductor c("Document");
        c.setTimeline(twoTrackFixture());
        c.build();
        c.flushSample();
        // The change needs the musicians that build() creates, and it comes before play() so that
        // track 0 is silent from the first frame.
        k.apply(c);
        c.play();
        const Render r = pull(c);
        // The music; the release after it lasts as long as the silenced track's does.
        ASSERT_EQ(r.musicFrames, reference.musicFrames) << k.what;
        double diff = 0.0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(r.musicFrames); ++i)
            diff += std::fabs(r.left[i] - reference.left[i]) +
                    std::fabs(r.right[i] - reference.right[i]);
        // The limit applies to the sum over all frames and both channels, not to a single sample,
        // so the two renders have to be nearly identical.
        EXPECT_LT(diff, 1e-3) << k.what;
        // Starting at -1 makes the test fail if rms() leaves the values unwritten. The silenced
        // track's meter must read exactly 0.
        float first = -1, second = -1;
        c.getMusician(0)->getActiveEffectsChain()->getChannelStrip()->rms(first, second);
        EXPECT_EQ(first, 0.0f) << k.what;
        EXPECT_EQ(second, 0.0f) << k.what;
    }
}

TEST(Conductor, TrackPanPutsEnergyInOneChannel)
{
    struct Case
    {
        float pan;
        bool leftSilent;
        bool rightSilent;
    };
    // Pan runs from 0, left only, to 1, right only, with 0.5 reaching both sides. The silent side
    // is compared with exactly 0, so even a faint leak fails.
    for (const Case& k :
         {Case{0.0f, false, true}, Case{1.0f, true, false}, Case{0.5f, false, false}}) {
        Conductor c("Document");
        c.setTimeline(twoTrackFixture());
        c.build();
        c.flushSample();
        c.getMaster()->getReverb()->setBypassed(true); // the room spreads what it gets
        // Both tracks get the same pan, since a track left out could fill the channel that has to
        // stay silent.
        for (int m = 0; m < 2; ++m)
            c.getMusician(m)->getActiveEffectsChain()->getChannelStrip()->setParameter(kStripPan,
                                                                                       k.pan);
        c.play();
        const Render r = pull(c);
        const double l = energy(r.left), rr = energy(r.right);
        EXPECT_EQ(l == 0.0, k.leftSilent) << "pan " << k.pan << " left " << l;
        EXPECT_EQ(rr == 0.0, k.rightSilent) << "pan " << k.pan << " right " << rr;
    }
}

TEST(Conductor, MasterVolumeScalesTheOutput)
{
    auto render = [](float volume) {
        Conductor c("Document");
        c.setTimeline(twoTrackFixture());
        c.build();
        c.flushSample();
        c.getMaster()->getVolumeAndPan()->setParameter(0, volume);
        c.play();
        return pull(c);
    };
    // The gain is the square of twice the volume, so 0.5 leaves the level as it is and serves as
    // the reference.
    const Render unity = render(0.5f);
    const Render quarter = render(0.25f); // (2 * 0.25)^2 = 0.25
    const Render silent = render(0.0f);
    ASSERT_EQ(unity.left.size(), quarter.left.size());
    // Keeps the largest error of any frame rather than a sum, so the limit does not depend on the
    // length of the render.
    double worst = 0.0;
    for (std::size_t i = 0; i < unity.left.size(); ++i)
        worst = std::max(worst, std::fabs(double(quarter.left[i]) - 0.25 * unity.left[i]));
    EXPECT_LT(worst, 1e-5);
    EXPECT_EQ(energy(silent.left) + energy(silent.right), 0.0);
}

TEST(Conductor, LevelsOnlyForSoundingTracks)
{
    Timeline t = twoTrackFixture();
    t.tracks[1].notes.clear();
    Conductor c("Document");
    prepare(c, t);
    // Stops a quarter of a bar in, so that the levels are read while the first track is playing
    // and not after its release.
    pull(c, {1024}, kFramesPerBar / 4);
    float a = 0, b = 0;
    c.getMusician(0)->getActiveEffectsChain()->getChannelStrip()->rms(a, b);
    EXPECT_GT(a, 0.0f);
    EXPECT_GT(b, 0.0f);
    // The variables still hold the first track's positive levels here, so reading 0 shows that
    // rms() wrote them for the silent track.
    c.getMusician(1)->getActiveEffectsChain()->getChannelStrip()->rms(a, b);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST(Conductor, NoteFiltersHearEveryNoteOfTheirTrack)
{
    Conductor c("Document");
    prepare(c, twoTrackFixture());
    Musician* guitar = c.getMusician(0);
    ASSERT_NE(guitar, nullptr);
    std::vector<int> starts, ends;
    // The first argument selects the kind of event. With 4 the callback receives notes, which the
    // static_cast relies on; it runs once when a note starts and once when it ends, and any state
    // other than NoteStarts is counted as an end.
    const int id =
        guitar->installEventFilter(4, [&](Automation_impl* a, AutomationCallBackState s) {
            auto* note = static_cast<NoteAutomation_impl*>(a);
            (s == NoteStarts ? starts : ends).push_back(note->getMidi());
        });
    EXPECT_GT(id, 0);
    pull(c);
    // An assertion rather than an expectation, as the lines below index into the vector.
    ASSERT_EQ(starts.size(), 16u);
    EXPECT_EQ(ends.size(), 16u);
    EXPECT_EQ(starts[0], 64);
    EXPECT_EQ(starts[3], 71);
    // An id can be removed only once. With the sole filter gone, the musician reports none of this
    // kind.
    EXPECT_TRUE(guitar->removeEventFilter(4, id));
    EXPECT_FALSE(guitar->removeEventFilter(4, id));
    EXPECT_FALSE(guitar->hasEventFilter(4));
}

TEST(Conductor, StopEndsTheNextPullAndPlayResumes)
{
    Conductor c("Document");
    prepare(c, twoTrackFixture());
    float l[512], r[512];
    float* ch[2] = {l, r};
    EXPECT_EQ(c(ch, 2, 512), 512);
    // A stop keeps the position: the refused pull leaves it at 512, and after play() the next
    // block goes on from there to 1024 instead of starting over.
    c.stop();
    EXPECT_FALSE(c.isPlaying());
    EXPECT_LE(c(ch, 2, 512), 0);
    EXPECT_EQ(c.currentPosInSample(), 512);
    c.play();
    EXPECT_EQ(c(ch, 2, 512), 512);
    EXPECT_EQ(c.currentPosInSample(), 1024);
}

TEST(Conductor, SafeSectionHandsOutSilence)
{
    Conductor c("Document");
    prepare(c, twoTrackFixture());
    float l[256], r[256];
    // Filled with ones so that a zero afterwards shows the block was written, not merely left
    // alone.
    std::fill(l, l + 256, 1.0f);
    float* ch[2] = {l, r};
    // Unlike a stop, a safe section still answers with full blocks. They are silent and do not
    // move the position, so the music starts at frame 0 once the section is left.
    c.enterSafeSection();
    EXPECT_EQ(c(ch, 2, 256), 256);
    EXPECT_EQ(l[10], 0.0f);
    EXPECT_EQ(c.currentPosInSample(), 0);
    c.leaveSafeSection();
    EXPECT_EQ(c(ch, 2, 256), 256);
    EXPECT_EQ(c.currentPosInSample(), 256);
}

TEST(Conductor, BadPullArgumentsAreRefused)
{
    Conductor c("Document");
    prepare(c, twoTrackFixture());
    float l[16];
    float* one[1] = {l};
    // A single null among the channel pointers is enough to refuse the whole pull.
    float* none[2] = {l, nullptr};
    EXPECT_LE(c(nullptr, 2, 16), 0);
    EXPECT_LE(c(none, 2, 16), 0);
    EXPECT_LE(c(one, 1, 0), 0);
    // One channel is a valid request, so it was the frame count of 0 that had the pull above
    // refused.
    EXPECT_EQ(c(one, 1, 16), 16);
    EXPECT_EQ(c.getMusician(2), nullptr);
    EXPECT_EQ(c.getMusician(-1), nullptr);
}

} // namespace

namespace {

TEST(Conductor, UnusualScoresPlayToTheirLength)
{
    struct Case
    {
        const char* what;
        Timeline timeline;
        std::int64_t frames;
        bool sounds;
    };
    // The bars and tempos remain without the tracks, so this score plays silence for its full
    // length.
    Timeline empty = twoTrackFixture();
    empty.tracks.clear();
    Timeline many = twoTrackFixture();
    // Brings the two tracks to 40 with alternating copies of them, far more than the 16 channels
    // of a single MIDI port. Appending an element of the same vector is allowed even when the
    // vector reallocates.
    for (int i = 0; i < 38; ++i)
        many.tracks.push_back(many.tracks[i % 2]);
    Timeline slower = twoTrackFixture();
    // Two bars at 120 take two bar lengths and two at 60 take four, which gives the expected 6 *
    // kFramesPerBar.
    slower.tempos = {{0, 120.0}, {2 * kBar, 60.0}}; // the second half lasts twice as long
    Timeline missingBank = twoTrackFixture();
    missingBank.tracks[0].bank = 77; // not in the bank: the General MIDI program stands in
    Case cases[] = {
        {"no tracks", empty, 4 * kFramesPerBar, false},
        {"forty tracks", many, 4 * kFramesPerBar, true},
        {"tempo change", slower, 6 * kFramesPerBar, true},
        {"missing bank", missingBank, 4 * kFramesPerBar, true},
    };
    for (Case& k : cases) {
        Conductor c("Document");
        prepare(c, k.timeline);
        const Render r = pull(c);
        EXPECT_EQ(r.musicFrames, k.frames) << k.what;
        EXPECT_EQ(energy(r.left) > 0.0, k.sounds) << k.what;
    }

    // Every one of forty tracks gets channels and sounds on its own.
    Conductor c("Document");
    prepare(c, many);
    for (int m = 0; m < 40; ++m)
        EXPECT_FALSE(c.getMusician(m)->channels().empty()) << m;
    // With the first track soloed the other 39 are silent, so the energy measured has to come from
    // its own channels.
    c.getMusician(0)->setPlaybackState(PlaybackState::Solo);
    const Render solo = pull(c);
    EXPECT_GT(energy(solo.left), 0.0);
}

} // namespace

namespace {

// Largest magnitude of either channel over [from, to).
float peakOf(const Render& r, std::int64_t from, std::int64_t to)
{
    float peak = 0.0f;
    // The bounds are clamped before the unsigned index is used, as a negative start would turn
    // into a huge one. An empty range gives 0.
    for (auto i = static_cast<std::size_t>(std::max<std::int64_t>(0, from));
         i < std::min(r.left.size(), static_cast<std::size_t>(to)); ++i)
        peak = std::max({peak, std::abs(r.left[i]), std::abs(r.right[i])});
    return peak;
}

// Largest step between two neighbouring frames of either channel over [from, to).
float largestStep(const Render& r, std::int64_t from, std::int64_t to)
{
    float step = 0.0f;
    // Starts at 1 at the earliest because each step reads frame i - 1. For a range that begins at
    // the score's end, the first step measured is the one from the last music frame into the
    // release, where a cut would show.
    for (auto i = static_cast<std::size_t>(std::max<std::int64_t>(1, from));
         i < std::min(r.left.size(), static_cast<std::size_t>(to)); ++i)
        step = std::max(
            {step, std::abs(r.left[i] - r.left[i - 1]), std::abs(r.right[i] - r.right[i - 1])});
    return step;
}

// A score that ends on a loud sound: at the end of the play what still sounds is released, not
// cut. The play goes on past the score's end for a while, its level falls from what it was at the
// end without a jump (a click is a step larger than any the music made just before), and its last
// 20 ms fade to silence. A stop still ends the next pull at once.
TEST(Conductor, TheEndOfAPlayIsReleasedNotCut)
{
    // Integer division gives 44 frames, so the 20 ms below are 880 frames and 5 ms are 220.
    constexpr std::int64_t kMs = 44100 / 1000;
    struct Case
    {
        const char* what;
        int program;
        bool drums;
        std::vector<int> pitches;
        int start; // ticks
    };
    const Case cases[] = {
        {"a held distorted chord", 30, false, {40, 47, 52}, 0},
        {"a held organ chord", 19, false, {48, 55, 60, 64}, 0},
        {"a crash cymbal on the last beat", 0, true, {49, 57}, 3 * kTicksPerQuarter},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Timeline t;
        t.barTicks = {kBar};
        t.tempos = {{0, 120.0}};
        TimelineTrack track;
        track.name = "Track";
        track.program = k.program;
        track.drums = k.drums;
        for (int pitch : k.pitches) {
            TimelineNote n;
            n.start = k.start;
            // Each note lasts up to the barline, so nothing is released before the score ends. The
            // cymbal starts at the fourth quarter and is one quarter long.
            n.length = kBar - k.start;
            n.pitch = pitch;
            n.velocity = 127;
            track.notes.push_back(n);
        }
        t.tracks = {track};
        Conductor c("Document");
        prepare(c, t);
        const Render r = pull(c, {1024});
        const std::int64_t end = r.musicFrames;
        const auto total = static_cast<std::int64_t>(r.left.size());
        ASSERT_EQ(end, kFramesPerBar);
        // The peak of the last 10 ms of music is the yardstick for the release. It must be clearly
        // audible, or the limits relative to it would mean little.
        const float atEnd = peakOf(r, end - 10 * kMs, end);
        ASSERT_GT(atEnd, 0.02f) << "the fixture sounds loud at its end";
        EXPECT_GT(total - end, 20 * kMs) << "a release follows the end";
        EXPECT_LE(total - end, ConductorRenderer::kMaxTailFrames);
        EXPECT_LE(largestStep(r, end, total), 1.5f * largestStep(r, end - 10 * kMs, end))
            << "the sound after the end jumps (a click)";
        // The last 20 ms fade: none of their 5 ms louder than the 5 ms before them, the last
        // at most half of it.
        const float before = peakOf(r, total - 25 * kMs, total - 20 * kMs);
        for (std::int64_t at = total - 20 * kMs; at < total; at += 5 * kMs)
            EXPECT_LE(peakOf(r, at, at + 5 * kMs), 1.25f * before + 1e-6f)
                << (total - at) / kMs << " ms before the end";
        EXPECT_LE(peakOf(r, total - 5 * kMs, total), 0.5f * before + 1e-6f);
        EXPECT_LT(peakOf(r, total - kMs, total), 0.01f * atEnd);
        EXPECT_LT(std::abs(r.left.back()) + std::abs(r.right.back()), 1e-3f);
        EXPECT_TRUE(c.songEnded());

        // A stop during the music ends the next pull, release or not.
        Conductor stopped("Document");
        prepare(stopped, t);
        // Half a bar in, the score still has music left, so the refused pull below is due to the
        // stop and not to the end.
        const Render start = pull(stopped, {1024}, kFramesPerBar / 2);
        ASSERT_GT(start.musicFrames, 0);
        stopped.stop();
        float l[64], rr[64];
        float* ch[2] = {l, rr};
        EXPECT_LE(stopped(ch, 2, 64), 0);
    }
}

} // namespace
