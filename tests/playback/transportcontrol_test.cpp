#include "playback/transportrig.h"

#include "audio/usersettingsfolder.h"
#include "kv/bar.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "os/usersettings.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"
#include "wyn/soundengine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

#include <functional>
#include <memory>

namespace {

using testsupport::SpyDocument;
using Rig = testsupport::TransportRig<SpyDocument>;
using Calls = std::vector<std::string>;

const auto* const kSettings = testing::AddGlobalTestEnvironment(new UserSettingsFolder);

// Bars 0 and 1 in 4/4 and bar 2 in 3/4 with quarter notes, bar 3 in 4/4 without beats.
std::unique_ptr<kv::Score> fourBars()
{
    return testsupport::ScoreBuilder()
        .bars(2)
        .bars(1, 3, 4)
        .bars(1)
        .track("e-gtr6", "Lead")
        .fill(0, 1, "4@1:0 4@2:3 4@1:2 4@3:1")
        .at(2)
        .beats("4@1:0 4@2:3 4@1:2")
        .build();
}

kv::Beat* beatAt(const kv::Score& score, int bar, int beat)
{
    return score.track(0)->bar(bar)->voice(0)->beat(beat);
}

class TransportControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userSettings().clear();
        score = fourBars();
        rig = std::make_unique<Rig>(*score);
        ASSERT_TRUE(rig->view);
        ASSERT_NE(rig->document->conductor()->ready(), 0);
    }
    void TearDown() override { userSettings().clear(); }

    testsupport::SpyConductor& spy() const { return rig->document->spy(); }
    kv::ScoreCursor& cursor() const { return rig->cursor(); }
    QAction* action(const char* name) const { return rig->window.action(name); }
    bool playing() const { return rig->transport->isPlaying(); }
    // The cursor's bar and beat.
    std::pair<int, int> at() const { return {cursor().barIndex(), cursor().beatIndex()}; }

    std::unique_ptr<kv::Score> score;
    std::unique_ptr<Rig> rig;
};

// Play places the conductor at the cursor, or on the selected bars from the first selected beat to
// the end of the last one; an end without a beat stands for the end of its bar.
TEST_F(TransportControl, PlayPlacesTheConductorAtTheCursorOrOnTheSelection)
{
    const kv::Score& s = *rig->document->score();
    struct Case
    {
        const char* name;
        std::function<void(kv::ScoreCursor&)> place;
        Calls expected;
    };
    const Case cases[] = {
        {"cursor",
         [&](kv::ScoreCursor& c) { c.moveToBeat(beatAt(s, 1, 2)); },
         {"setBarRange(-1,-1,0,0)", "seekTo(1,2)"}},
        {"cursor in 3/4",
         [&](kv::ScoreCursor& c) { c.moveToBeat(beatAt(s, 2, 1)); },
         {"setBarRange(-1,-1,0,0)", "seekTo(2,1)"}},
        {"selection",
         [&](kv::ScoreCursor& c) {
             c.moveToBeat(beatAt(s, 0, 1));
             c.moveToBeat(beatAt(s, 2, 1), true);
         },
         {"setBarRange(0,2,1,2)", "seekTo(0,1)"}},
        {"selection made backwards",
         [&](kv::ScoreCursor& c) {
             c.moveToBeat(beatAt(s, 1, 3));
             c.moveToBeat(beatAt(s, 0, 2), true);
         },
         {"setBarRange(0,1,2,4)", "seekTo(0,2)"}},
        {"selection into a bar without beats",
         [&](kv::ScoreCursor& c) {
             c.moveToBeat(beatAt(s, 2, 2));
             c.moveToTrackAndBarIndex(0, 3, true);
         },
         {"setBarRange(2,3,2,4)", "seekTo(2,2)"}},
        {"selection ending in 3/4 after its last beat",
         [&](kv::ScoreCursor& c) {
             c.moveToBeat(beatAt(s, 0, 3));
             c.moveToBeat(beatAt(s, 2, 2), true);
             c.invalidateBeat();
         },
         {"setBarRange(0,2,3,3)", "seekTo(0,3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.place(cursor());
        spy().calls.clear();
        rig->play();
        ASSERT_TRUE(playing());
        EXPECT_EQ(Calls(spy().calls.begin(), spy().calls.begin() + 2), c.expected);
        action("actionSoundPlay")->trigger();
        EXPECT_FALSE(playing());
    }
}

TEST_F(TransportControl, PlayDoesNothingWhileTheConductorIsNotReady)
{
    spy().destroy();
    spy().calls.clear();
    rig->play();
    EXPECT_FALSE(playing());
    EXPECT_EQ(rig->host.audio->currentFeeder(), nullptr);
    EXPECT_TRUE(rig->document->isStopped());
    EXPECT_EQ(rig->host.playbackModeEntries, 0);
    EXPECT_TRUE(spy().calls.empty());
    EXPECT_FALSE(rig->view->renderer()->renderFlags() & RenderPlaying);
}

// Positions convert as tick / ticks x the bar's length: in a 3/4 bar two thirds of the way in
// is its third beat (a 4/4 conversion would find no beat there at all).
TEST_F(TransportControl, PauseKeepsTheCursorOnThePlayingBeatAndPlayResumesThere)
{
    rig->play();
    ASSERT_TRUE(playing());
    EXPECT_EQ(rig->host.playbackModeEntries, 1);
    spy().position = {{2, 2 * 960}};
    action("actionSoundPlay")->trigger();
    EXPECT_FALSE(playing());
    EXPECT_TRUE(rig->document->isStopped());
    EXPECT_EQ(at(), std::make_pair(2, 2));
    EXPECT_FALSE(action("actionSoundPlay")->isChecked());

    spy().position.reset();
    spy().calls.clear();
    rig->play();
    ASSERT_TRUE(playing());
    ASSERT_GE(spy().calls.size(), 2u);
    EXPECT_EQ(spy().calls[1], "seekTo(2,2)");

    // Between two beats the cursor takes the later one.
    for (auto [tick, beat] : {std::pair{2 * 960 + 500, 3}, std::pair{0, 0}, std::pair{960, 1}}) {
        spy().position = {{1, tick}};
        rig->transport->switchPlayPause(false);
        EXPECT_EQ(at(), std::make_pair(1, beat)) << tick;
        spy().position.reset();
        rig->play();
    }
}

TEST_F(TransportControl, TheEndLeavesPlaybackModeOnceAndUnchecksPlay)
{
    rig->play();
    ASSERT_TRUE(action("actionSoundPlay")->isChecked());
    ASSERT_TRUE(rig->view->renderer()->renderFlags() & RenderPlaying);
    cursor().moveToBeat(beatAt(*rig->document->score(), 1, 1));
    const auto before = at();

    for (int i = 0; i < 2; ++i)
        rig->transport->feederNotifyTerminate(rig->document->conductor());
    EXPECT_EQ(rig->host.playbackModeExits, 1);
    EXPECT_TRUE(rig->document->isStopped());
    EXPECT_FALSE(action("actionSoundPlay")->isChecked());
    EXPECT_FALSE(rig->view->renderer()->renderFlags() & RenderPlaying);
    EXPECT_EQ(rig->host.audio->currentFeeder(), nullptr);
    EXPECT_EQ(rig->transport->notifiedView(), nullptr);
    // The end does not move the cursor.
    EXPECT_EQ(at(), before);
}

// A beat preview (or any other feeder) that took the output over is not stopped by the
// document's end still on its way.
TEST_F(TransportControl, AnEndArrivingAfterAnotherFeederTookOverIsIgnored)
{
    rig->play();
    TestFeeder preview;
    rig->host.audio->setFeeder(nullptr, &preview);
    rig->host.audio->play();
    rig->transport->feederNotifyTerminate(rig->document->conductor());
    EXPECT_EQ(rig->host.audio->currentFeeder(), &preview);
    EXPECT_EQ(rig->host.playbackModeExits, 0);
    rig->host.audio->stop(true);
    rig->host.audio->setFeeder(nullptr, nullptr);
}

// While playing, the first eighth of a bar counts as its start: previous bar then goes one bar
// further back, and in bar 0 nowhere. While stopped, only a cursor on a bar's first beat leaves
// its bar.
TEST_F(TransportControl, PreviousBar)
{
    struct Case
    {
        bool playing;
        std::pair<int, int> position; // playing: bar and tick; stopped: bar and beat
        std::pair<int, int> expected;
    };
    const Case cases[] = {
        {true, {0, 480}, {2, 1}}, // nothing happens: the cursor stays where it was
        {true, {0, 481}, {0, 0}}, {true, {1, 480}, {0, 0}}, {true, {1, 481}, {1, 0}},
        {true, {2, 0}, {1, 0}},   {false, {1, 0}, {0, 0}},  {false, {1, 2}, {1, 0}},
        {false, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.playing << " " << c.position.first << ":" << c.position.second);
        if (c.playing) {
            cursor().moveToBeat(beatAt(*rig->document->score(), 2, 1));
            rig->play();
            ASSERT_TRUE(playing());
            spy().position = c.position;
        } else {
            cursor().moveToBeat(
                beatAt(*rig->document->score(), c.position.first, c.position.second));
        }
        action("actionSoundRewind")->trigger();
        EXPECT_EQ(at(), c.expected);
        spy().position.reset();
        if (c.playing)
            rig->transport->switchPlayPause(false);
        spy().position.reset();
    }
}

TEST_F(TransportControl, BarNavigationWhileStoppedAndPlaying)
{
    const kv::Score& s = *rig->document->score();
    cursor().moveToBeat(beatAt(s, 1, 2));
    action("actionSoundFastForward")->trigger();
    EXPECT_EQ(at(), std::make_pair(2, 0));
    action("actionSoundGoToLast")->trigger();
    EXPECT_EQ(cursor().barIndex(), 3);
    action("actionSoundGoToFirst")->trigger();
    EXPECT_EQ(at(), std::make_pair(0, 0));
    rig->transport->onLastBeatOfBar();
    EXPECT_EQ(at(), std::make_pair(0, 3));
    rig->transport->onFirstBeatOfBar();
    EXPECT_EQ(at(), std::make_pair(0, 0));

    // While playing, next bar counts from the playing bar, and the conductor follows.
    rig->play();
    spy().position = {{1, 100}};
    spy().calls.clear();
    action("actionSoundFastForward")->trigger();
    EXPECT_EQ(at(), std::make_pair(2, 0));
    EXPECT_EQ(spy().calls, Calls{"asynchSeekTo(2,0)"});
}

// While stopped the conductor follows the cursor, once per new position.
TEST_F(TransportControl, TheConductorFollowsTheCursorOncePerPosition)
{
    const kv::Score& s = *rig->document->score();
    spy().calls.clear();
    cursor().moveToBeat(beatAt(s, 1, 2));
    cursor().moveToBeat(beatAt(s, 1, 2));
    cursor().notifyMoved(0);
    cursor().moveToBeat(beatAt(s, 2, 1));
    cursor().moveToBeat(beatAt(s, 1, 2));
    EXPECT_EQ(spy().calls, (Calls{"asynchSeekTo(1,2)", "asynchSeekTo(2,1)", "asynchSeekTo(1,2)"}));
}

TEST_F(TransportControl, PlayFromTheBeginning)
{
    cursor().moveToBeat(beatAt(*rig->document->score(), 2, 1));
    spy().calls.clear();
    action("actionPlayFromTheBeginning")->trigger();
    rig->host.pull();
    EXPECT_TRUE(playing());
    EXPECT_TRUE(action("actionSoundPlay")->isChecked());
    EXPECT_EQ(at(), std::make_pair(0, 0));
    EXPECT_NE(std::find(spy().calls.begin(), spy().calls.end(), "seekTo(0,0)"), spy().calls.end());
    // Once playing, it only moves the cursor.
    action("actionPlayFromTheBeginning")->trigger();
    EXPECT_EQ(rig->host.playbackModeEntries, 1);
}

// The notice about tracks without a sound bank shows at the first play after each attach, only
// with the sample engine on, and a library score's stand-in banks do not count.
TEST_F(TransportControl, TheMissingSoundBankNoticeShowsOncePerAttach)
{
    const auto notices = [&] {
        int n = 0;
        for (const auto& message : RendererProbe::core(*rig->view->renderer())->messages())
            n += message->text == TransportFeature::missingSoundBankMessage();
        return n;
    };
    const auto playAndStop = [&] {
        rig->play();
        rig->transport->switchPlayPause(false);
    };
    kv::Track& track = *rig->document->score()->track(0);
    struct Case
    {
        const char* bank;
        int origin;
        bool notice;
    };
    const Case cases[] = {
        {"e-gtr6-default", Document::OpenedFile, false},
        {"no-such-bank", Document::OpenedFile, true},
        {"no-such-bank", Document::LibraryScore, true},
        {"piano-default", Document::OpenedFile, true},
        {"piano-default", Document::LibraryScore, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bank << " " << c.origin);
        track.setBankId(c.bank);
        rig->document->setOrigin(c.origin);
        rig->transport->setDocumentView(nullptr);
        rig->transport->setDocumentView(rig->view.get());
        const int before = notices();
        playAndStop();
        playAndStop();
        EXPECT_EQ(notices() - before, c.notice ? 1 : 0);
    }

    // With the sample engine off nothing is shown, and the check is still pending afterwards.
    track.setBankId("no-such-bank");
    rig->transport->setDocumentView(nullptr);
    rig->transport->setDocumentView(rig->view.get());
    const int before = notices();
    action("actionSoundWYN")->setChecked(false);
    playAndStop();
    EXPECT_EQ(notices(), before);
    action("actionSoundWYN")->setChecked(true);
    playAndStop();
    EXPECT_EQ(notices(), before + 1);
}

// With the loop on, a play without a range plays once: the first such play after each attach
// says that a loop needs a range; a range, or the loop off, says nothing.
TEST_F(TransportControl, ALoopWithoutARangeSaysItNeedsOneAtTheFirstPlay)
{
    const auto hints = [&] {
        int n = 0;
        for (const auto& message : RendererProbe::core(*rig->view->renderer())->messages())
            n += message->text == TransportFeature::loopNeedsRangeMessage();
        return n;
    };
    const auto playAndStop = [&] {
        rig->play();
        rig->transport->switchPlayPause(false);
    };
    const kv::Score& s = *rig->document->score();
    const auto reattach = [&] {
        rig->transport->setDocumentView(nullptr);
        rig->transport->setDocumentView(rig->view.get());
    };
    ASSERT_TRUE(rig->document->conductor()->isLoopEnabled());

    reattach();
    cursor().moveToBeat(beatAt(s, 1, 1));
    playAndStop();
    playAndStop();
    EXPECT_EQ(hints(), 1);

    reattach();
    cursor().moveToBeat(beatAt(s, 0, 1));
    cursor().moveToBeat(beatAt(s, 1, 1), true);
    playAndStop();
    EXPECT_EQ(hints(), 1) << "a range loops: nothing to say";

    cursor().moveToBeat(beatAt(s, 1, 1));
    action("actionSoundRepeat")->trigger(); // a running loop goes off without a dialog
    ASSERT_FALSE(rig->document->conductor()->isLoopEnabled());
    playAndStop();
    EXPECT_EQ(hints(), 1) << "no loop: nothing to say";
}

TEST_F(TransportControl, ActionsFollowTheAttachedDocument)
{
    const char* const names[] = {"actionSoundPlay",        "actionPlayFromTheBeginning",
                                 "actionSoundStop",        "actionSoundGoToFirst",
                                 "actionSoundGoToLast",    "actionSoundRewind",
                                 "actionSoundFastForward", "actionSoundRepeat",
                                 "actionSoundMetronome",   "actionSoundCountDown"};
    for (const char* name : names)
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    rig->play();
    rig->transport->setDocumentView(nullptr);
    for (const char* name : names) {
        EXPECT_FALSE(action(name)->isEnabled()) << name;
        EXPECT_TRUE(action(name)->signalsBlocked()) << name;
    }
    EXPECT_FALSE(action("actionSoundPlay")->isChecked());
    rig->host.audio->stop(true);
    rig->host.audio->setFeeder(nullptr, nullptr);
}

// The switches set the conductor and are remembered, and the engine switch always turns the
// sample engine on.
TEST_F(TransportControl, Switches)
{
    wyn::Conductor& conductor = *rig->document->conductor();
    action("actionSoundMetronome")->trigger();
    EXPECT_TRUE(conductor.isMetronomeEnabled());
    EXPECT_TRUE(userSettings().value("TransportBar/MetronomeEnabled").toBool());
    action("actionSoundCountDown")->trigger();
    EXPECT_TRUE(conductor.countDown());
    EXPECT_TRUE(userSettings().value("TransportBar/CountDownEnabled").toBool());
    action("actionSoundCountDown")->trigger();
    EXPECT_FALSE(conductor.countDown());
    EXPECT_FALSE(userSettings().value("TransportBar/CountDownEnabled").toBool());

    // A new attach takes the stored switches; play takes the checked actions.
    conductor.enableMetronome(false);
    rig->transport->setDocumentView(nullptr);
    rig->transport->setDocumentView(rig->view.get());
    EXPECT_TRUE(conductor.isMetronomeEnabled());
    EXPECT_FALSE(conductor.countDown());
    action("actionSoundCountDown")->setChecked(true);
    rig->play();
    EXPECT_TRUE(conductor.countDown());
    rig->transport->switchPlayPause(false);

    userSettings().setValue("WYN/enabled", false);
    wyn::SoundEngine::getInstance().setWynEnabled(false);
    rig->transport->onWYN(false);
    EXPECT_TRUE(wyn::SoundEngine::getInstance().isWynEnabled());
    EXPECT_FALSE(wyn::SoundEngine::getInstance().isMidiEnabled());
    EXPECT_TRUE(userSettings().value("WYN/enabled").toBool());
    EXPECT_NE(conductor.ready(), 0);

    action("actionPlaybackWhileEditing")->trigger();
    EXPECT_TRUE(rig->transport->playbackWhileEditing());
    EXPECT_TRUE(userSettings().value("Dialogs/Preferences/EditionPlayback").toBool());
}

} // namespace
