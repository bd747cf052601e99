#include "playback/transportrig.h"

#include "audio/usersettingsfolder.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreevents.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "os/usersettings.h"
#include "playback/pianokeyboardfeature.h"
#include "renderer/kvrenderer.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

using Rig = testsupport::TransportRig<Document>;

const auto* const kSettings = testing::AddGlobalTestEnvironment(new UserSettingsFolder);

// Bar 0 in 4/4: a quarter, a dotted eighth, a sixteenth and a half note. Bar 1 in 3/4: a triplet
// of eighths and a half note. Bar 2 in 4/4 without beats. A repeat around bars 0 and 1.
std::unique_ptr<kv::Score> previewFixture()
{
    return testsupport::ScoreBuilder()
        .bars(1)
        .bars(1, 3, 4)
        .bars(1)
        .repeat(0, 1)
        .track("e-gtr6", "Lead")
        .at(0)
        .beats("4@1:0 8.@2:3 16@3:2 2@1:5")
        .at(1)
        .beats("8t3@1:0 8t3@1:2 8t3@1:3 2@2:0")
        .build();
}

std::string metre(const kv::TimeSignature& ts)
{
    return std::to_string(ts.numerator()) + "/" + std::to_string(ts.denominator());
}

class BeatPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userSettings().clear();
        score = previewFixture();
        rig = std::make_unique<Rig>(*score);
        ASSERT_TRUE(rig->view);
        ASSERT_NE(rig->document->conductor()->ready(), 0);
    }
    void TearDown() override
    {
        rig.reset();
        userSettings().clear();
    }

    TransportFeature& transport() const { return *rig->transport; }
    kv::ScoreCursor& cursor() const { return rig->cursor(); }
    AudioLayer& audio() const { return *rig->host.audio; }
    QAction* playAction() const { return rig->window.action("actionSoundPlay"); }
    kv::Beat* beatAt(int bar, int beat) const
    {
        return rig->document->score()->track(0)->bar(bar)->voice(0)->beat(beat);
    }
    // What the score's event bus asks of the transport when an edit wants the beat heard.
    void requestPlayBeat() const
    {
        rig->document->score()->signalContainer().emitEvent(this, kv::evt::RequestPlayBeat{});
    }
    bool previewPlays() const
    {
        return transport().previewConductor() &&
               audio().currentFeeder() == transport().previewConductor() && audio().isPlaying();
    }
    // Pulls up to `blocks` blocks of 256 frames; true once one of them is not silent.
    bool soundWithin(int blocks) const
    {
        std::vector<std::int16_t> buffer;
        for (int i = 0; i < blocks; ++i) {
            if (!rig->host.device->pull(buffer, 256))
                return false;
            // 12345 is what the device puts into a block before the output renders it.
            for (std::int16_t sample : buffer) {
                if (sample != 0 && sample != 12345)
                    return true;
            }
        }
        return false;
    }
    // The metre of the preview's one bar.
    std::string previewMetre() const
    {
        return metre(transport().previewScore()->masterTrack()->masterBar(0)->timeSignature());
    }

    std::unique_ptr<kv::Score> score;
    std::unique_ptr<Rig> rig;
};

// A beat of n/d whole notes gets a bar of 2n/4d; a length no metre can write keeps none.
TEST(BeatPreviewMetre, TwiceTheBeatOverFourTimes)
{
    using utils::rational;
    const std::pair<rational, const char*> cases[] = {
        {rational(1), "2/16"},     // quarter
        {rational(3, 4), "6/64"},  // dotted eighth
        {rational(1, 2), "2/32"},  // eighth
        {rational(1, 4), "2/64"},  // sixteenth
        {rational(2), "2/8"},      // half
        {rational(3), "6/16"},     // dotted half
        {rational(4), "2/4"},      // whole
        {rational(1, 8), nullptr}, // 32nd: 2/128
        {rational(1, 3), nullptr}, // triplet eighth: 2/48
        {rational(3, 8), nullptr}, // dotted sixteenth: 6/128
        {rational(0), nullptr},    //
        {rational(-1), nullptr},   //
        {rational(256), nullptr},  // 128/4
    };
    for (const auto& [length, expected] : cases) {
        SCOPED_TRACE(std::to_string(length.numerator()) + "/" +
                     std::to_string(length.denominator()));
        const std::optional<kv::TimeSignature> ts = TransportFeature::previewTimeSignature(length);
        if (expected) {
            ASSERT_TRUE(ts.has_value());
            EXPECT_EQ(metre(*ts), expected);
        } else {
            EXPECT_FALSE(ts.has_value());
        }
    }
}

// The beat is copied alone into a plain one-bar score that rings and sounds; the next preview
// rebuilds the same score and conductor.
TEST_F(BeatPreview, TheCursorsBeatSoundsAloneInAPlainBar)
{
    transport().setPlaybackWhileEditing(true);
    struct Case
    {
        int bar;
        int beat;
        const char* metre;
    };
    const Case cases[] = {{0, 0, "2/16"}, {0, 1, "6/64"}, {0, 3, "2/8"}, {1, 0, "3/4"}};
    const kv::Score* firstScore = nullptr;
    const wyn::Conductor* firstConductor = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bar) + ":" + std::to_string(c.beat));
        ASSERT_TRUE(cursor().moveToBeat(beatAt(c.bar, c.beat)));
        requestPlayBeat();
        ASSERT_TRUE(previewPlays());
        const kv::Score& preview = *transport().previewScore();
        if (!firstScore) {
            firstScore = &preview;
            firstConductor = transport().previewConductor();
        }
        EXPECT_EQ(&preview, firstScore);
        EXPECT_EQ(transport().previewConductor(), firstConductor);
        EXPECT_EQ(transport().previewConductor()->objectName(), "PlayBeat");

        ASSERT_EQ(preview.trackCount(), 1);
        ASSERT_EQ(preview.barCount(), 1);
        const kv::Voice* voice = preview.track(0)->bar(0)->voice(0);
        ASSERT_EQ(voice->beatCount(), 1);
        EXPECT_EQ(voice->beat(0)->length(), beatAt(c.bar, c.beat)->length());
        EXPECT_EQ(voice->beat(0)->noteCount(), beatAt(c.bar, c.beat)->noteCount());
        EXPECT_TRUE(preview.track(0)->hasLetRingThroughout());
        const kv::MasterBar& bar = *preview.masterTrack()->masterBar(0);
        EXPECT_FALSE(bar.hasRepeatStart());
        EXPECT_FALSE(bar.hasRepeatEnd());
        EXPECT_FALSE(bar.hasAlternateEndings());
        EXPECT_FALSE(preview.masterTrack()->hasAnacrusis());
        EXPECT_EQ(previewMetre(), c.metre);
        EXPECT_TRUE(soundWithin(40)) << "the preview stays silent";
    }
    // The document's score is left as it was.
    EXPECT_TRUE(rig->document->score()->masterTrack()->masterBar(0)->hasRepeatStart());
    EXPECT_EQ(metre(rig->document->score()->masterTrack()->masterBar(0)->timeSignature()), "4/4");
}

// Playback while editing off: requests and note clicks neither stop nor play anything; only a
// forced preview sounds.
TEST_F(BeatPreview, WithPlaybackWhileEditingOffNothingStopsOrPlays)
{
    PianoKeyboardFeature* panel =
        new PianoKeyboardFeature(rig->window.services()); // owned by the window
    panel->setDocumentView(rig->view.get());
    rig->play();
    ASSERT_TRUE(transport().isPlaying());

    requestPlayBeat();
    panel->pitchedNoteClicked();
    panel->strungNoteClicked();
    panel->unpitchedNoteClicked();
    transport().playBeat(false);
    EXPECT_TRUE(transport().isPlaying());
    EXPECT_EQ(audio().currentFeeder(), rig->document->conductor());
    EXPECT_TRUE(playAction()->isChecked());
    EXPECT_EQ(transport().previewScore(), nullptr);
    EXPECT_EQ(transport().previewConductor(), nullptr);

    transport().playBeat(true);
    EXPECT_TRUE(previewPlays());
}

// Each of the panel's note clicks asks for the preview of the cursor's beat.
TEST_F(BeatPreview, ThePanelsNoteClicksPreviewTheCursorsBeat)
{
    PianoKeyboardFeature* panel =
        new PianoKeyboardFeature(rig->window.services()); // owned by the window
    panel->setDocumentView(rig->view.get());
    transport().setPlaybackWhileEditing(true);
    void (PianoKeyboardFeature::*clicks[])() = {&PianoKeyboardFeature::pitchedNoteClicked,
                                                &PianoKeyboardFeature::strungNoteClicked,
                                                &PianoKeyboardFeature::unpitchedNoteClicked};
    for (auto click : clicks) {
        audio().stop(true);
        audio().setFeeder(nullptr, nullptr);
        ASSERT_FALSE(previewPlays());
        (panel->*click)();
        EXPECT_TRUE(previewPlays());
    }
}

// Before anything was previewed, a cursor on no beat makes nothing (and nothing to crash on);
// afterwards it plays the last previewed beat again.
TEST_F(BeatPreview, ACursorOnNoBeat)
{
    transport().setPlaybackWhileEditing(true);
    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(0, 2));
    ASSERT_FALSE(cursor().isBeatValid());
    requestPlayBeat();
    EXPECT_EQ(transport().previewScore(), nullptr);
    EXPECT_EQ(transport().previewConductor(), nullptr);
    EXPECT_EQ(audio().currentFeeder(), nullptr);
    EXPECT_FALSE(audio().isPlaying());

    ASSERT_TRUE(cursor().moveToBeat(beatAt(0, 1)));
    requestPlayBeat();
    ASSERT_TRUE(previewPlays());
    ASSERT_TRUE(cursor().moveToTrackAndBarIndex(0, 2));
    audio().stop(true);
    requestPlayBeat();
    EXPECT_TRUE(previewPlays());
    EXPECT_EQ(previewMetre(), "6/64");
    EXPECT_TRUE(soundWithin(40));
}

TEST_F(BeatPreview, AMultipleSelectionNeverPreviews)
{
    transport().setPlaybackWhileEditing(true);
    ASSERT_TRUE(cursor().moveToBeat(beatAt(0, 0)));
    ASSERT_TRUE(cursor().moveToBeat(beatAt(0, 2), true));
    ASSERT_TRUE(cursor().isMultiSelection());
    requestPlayBeat();
    EXPECT_EQ(transport().previewConductor(), nullptr);
    EXPECT_FALSE(audio().isPlaying());
}

// A preview during playback ends the playback: the transport shows it stopped at once, the cursor
// stays on the beat, the document's end still on its way does not take the output from the
// preview, and the preview's own end changes nothing of the transport. Play starts the document
// again.
TEST_F(BeatPreview, APreviewDuringPlaybackTakesTheOutputOver)
{
    ASSERT_TRUE(cursor().moveToBeat(beatAt(0, 1)));
    rig->play();
    ASSERT_TRUE(transport().isPlaying());
    ASSERT_TRUE(playAction()->isChecked());
    transport().setPlaybackWhileEditing(true);

    requestPlayBeat();
    EXPECT_TRUE(previewPlays());
    EXPECT_FALSE(playAction()->isChecked());
    EXPECT_TRUE(rig->document->isStopped());
    EXPECT_EQ(rig->host.playbackModeExits, 1);
    EXPECT_FALSE(rig->view->renderer()->renderFlags() & RenderPlaying);
    EXPECT_EQ(transport().notifiedView(), nullptr);
    EXPECT_EQ(cursor().beat(), beatAt(0, 1));

    // The document conductor's end, queued by the stop, arrives now (and again, by hand).
    QCoreApplication::processEvents();
    transport().feederNotifyTerminate(rig->document->conductor());
    EXPECT_TRUE(previewPlays());
    EXPECT_TRUE(soundWithin(40));

    // The preview plays to its end.
    std::vector<std::int16_t> buffer;
    for (int i = 0; i < 400 && !transport().previewConductor()->songEnded(); ++i)
        rig->host.device->pull(buffer, 256);
    ASSERT_TRUE(transport().previewConductor()->songEnded());
    rig->host.pull();
    QCoreApplication::processEvents();
    EXPECT_EQ(audio().currentFeeder(), transport().previewConductor());
    EXPECT_FALSE(playAction()->isChecked());
    EXPECT_EQ(rig->host.playbackModeExits, 1);

    rig->play();
    EXPECT_TRUE(transport().isPlaying());
    EXPECT_TRUE(playAction()->isChecked());
}

// The transport does not leave the output holding its preview conductor when it goes.
TEST_F(BeatPreview, TheOutputDropsThePreviewWithTheTransport)
{
    transport().setPlaybackWhileEditing(true);
    ASSERT_TRUE(cursor().moveToBeat(beatAt(0, 0)));
    requestPlayBeat();
    ASSERT_TRUE(previewPlays());
    delete rig->transport;
    rig->transport = nullptr;
    EXPECT_EQ(audio().currentFeeder(), nullptr);
    rig->host.pull();
}

} // namespace
