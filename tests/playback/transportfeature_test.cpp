#include "playback/transportfeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "document/loadeddocument.h"
#include "features/statusbarfeature.h"
#include "features/statusbaritem.h"
#include "filesystem/memorystream.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreio.h"
#include "renderer/kvrenderer.h"
#include "support/playinghost.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"
#include "wyn/conductor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace {

std::unique_ptr<DocumentView> playableView(DocumentHost& host)
{
    kv::registerScoreImporters();
    const auto score = testsupport::ScoreBuilder()
                           .bars(3)
                           .track("e-gtr6", "Lead")
                           .fill(0, 2, "2@1:0 2@2:3")
                           .build();
    auto document = testsupport::loadedDocument(*score, &host);
    if (!document)
        return nullptr;
    return std::make_unique<DocumentView>(document.release(), nullptr);
}

// The audio output's notification reaches the playing view, and the view fills the status bar,
// only between the start of playback and its stop or end.
class TransportFeatureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = playableView(host);
        ASSERT_TRUE(view);
        host.status = &statusBar;
        transport.setDocumentView(view.get());
        statusBar.setDocumentView(view.get());
    }

    // Emits the output's notification and tells whether the view reacted.
    bool notified()
    {
        statusBar.resetItems();
        emit host.audio->notify();
        return statusBar.item(StatusBarFeature::BarNumber)->text() != "Bar 000 : 000";
    }

    // Plays the conductor without the transport and tells whether the view still follows.
    bool followedAfterwards()
    {
        host.play(*view->document());
        const bool followed = notified();
        host.audio->stop(true);
        host.audio->setFeeder(nullptr, nullptr);
        return followed;
    }

    testsupport::PlayingHost host;
    StatusBarFeature statusBar{FeatureServices{.documents = &host}};
    TransportFeature transport{FeatureServices{.documents = &host}};
    std::unique_ptr<DocumentView> view;
};

TEST_F(TransportFeatureTest, PlayingConnectsTheNotificationAndStoppingDisconnectsIt)
{
    EXPECT_FALSE(followedAfterwards());
    ASSERT_TRUE(view->document()->score()->cursor()->moveToTrackAndBarIndex(0, 1));

    transport.switchPlayPause(true);
    EXPECT_EQ(transport.notifiedView(), view.get());
    EXPECT_EQ(host.audio->currentFeeder(), view->document()->conductor());
    EXPECT_TRUE(view->renderer()->renderFlags() & RenderPlaying);
    host.pull();
    ASSERT_TRUE(host.audio->isPlaying());
    // Playback starts at the cursor's bar.
    EXPECT_TRUE(notified());
    EXPECT_EQ(statusBar.item(StatusBarFeature::BarNumber)->text(), "Bar 002 : 003");
    EXPECT_EQ(statusBar.item(StatusBarFeature::PlayingTime)->text(), "0'02/0'06");
    EXPECT_EQ(view->renderer()->playingBar(), 1);

    transport.switchPlayPause(false);
    EXPECT_EQ(transport.notifiedView(), nullptr);
    EXPECT_EQ(host.audio->currentFeeder(), nullptr);
    EXPECT_FALSE(view->renderer()->renderFlags() & RenderPlaying);
    EXPECT_FALSE(followedAfterwards());

    // Playing again connects again.
    transport.switchPlayPause(true);
    host.pull();
    EXPECT_TRUE(notified());
    transport.switchPlayPause(false);
    EXPECT_FALSE(followedAfterwards());
}

TEST_F(TransportFeatureTest, TheEndOfTheScoreDisconnectsTheNotification)
{
    transport.switchPlayPause(true);
    host.pull();
    EXPECT_TRUE(notified());

    // Another feeder's end changes nothing.
    wyn::Conductor other(QStringLiteral("other"));
    transport.feederNotifyTerminate(&other);
    EXPECT_TRUE(notified());

    transport.feederNotifyTerminate(view->document()->conductor());
    EXPECT_EQ(transport.notifiedView(), nullptr);
    EXPECT_EQ(host.audio->currentFeeder(), nullptr);
    EXPECT_FALSE(followedAfterwards());
}

// This device plays only when pulled, so stopping the output while it plays gives up waiting and
// abandons the conductor; that run's end arrives later and must leave the playback started
// meanwhile alone, whether the user restarted it or stopped and started again.
TEST_F(TransportFeatureTest, TheEndOfAnAbandonedRunDoesNotStopTheNextPlayback)
{
    for (bool stoppedFirst : {false, true}) {
        SCOPED_TRACE(stoppedFirst);
        transport.switchPlayPause(true);
        host.pull();
        ASSERT_TRUE(host.audio->isPlaying());
        if (stoppedFirst)
            transport.switchPlayPause(false);
        transport.switchPlayPause(true);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(transport.notifiedView(), view.get());
        EXPECT_TRUE(view->renderer()->renderFlags() & RenderPlaying);
        host.pull();
        EXPECT_TRUE(host.audio->isPlaying());
        EXPECT_TRUE(notified());
        transport.switchPlayPause(false);
    }
}

// Without an audio output nothing can play: the transport does not stand in a playing state
// that never moves, and says why.
TEST_F(TransportFeatureTest, PlayWithoutAnAudioOutputStopsAndSaysWhy)
{
    // An output whose device cannot be opened, as on a machine without a sound card.
    auto missing = std::make_unique<FakeAudioDevice>();
    missing->devices = {FakeAudioDevice::device("fake", {44100})};
    missing->failures["openStream"] = "no device";
    host.audio = std::make_unique<AudioLayer>(
        std::make_unique<AudioLayerPrivateRtAudioBackend>(std::move(missing)));
    host.device = nullptr;
    const int entered = host.playbackModeEntries;
    const int left = host.playbackModeExits;
    transport.switchPlayPause(true);
    EXPECT_FALSE(host.audio->isPlaying());
    EXPECT_EQ(transport.notifiedView(), nullptr);
    EXPECT_EQ(host.audio->currentFeeder(), nullptr);
    EXPECT_FALSE(view->renderer()->renderFlags() & RenderPlaying);
    EXPECT_EQ(host.playbackModeExits - left, host.playbackModeEntries - entered)
        << "playback mode left as often as entered";
    int shown = 0;
    for (const auto& message : RendererProbe::core(*view->renderer())->messages())
        shown += message->text == TransportFeature::noAudioOutputMessage();
    EXPECT_EQ(shown, 1);
}

// The output's device goes away while the score plays (its sound server stopped): the transport
// stops as with Stop and says that no output could be opened; the next play opens the device
// again and plays.
TEST_F(TransportFeatureTest, ALostOutputStopsPlaybackAndSaysWhy)
{
    const auto banners = [&] {
        int shown = 0;
        for (const auto& message : RendererProbe::core(*view->renderer())->messages())
            shown += message->text == TransportFeature::noAudioOutputMessage();
        return shown;
    };
    const int entered = host.playbackModeEntries;
    const int left = host.playbackModeExits;
    transport.switchPlayPause(true);
    host.pull();
    ASSERT_TRUE(host.audio->isPlaying());

    host.device->loseStream();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(host.audio->isPlaying());
    EXPECT_EQ(transport.notifiedView(), nullptr);
    EXPECT_EQ(host.audio->currentFeeder(), nullptr);
    EXPECT_FALSE(view->renderer()->renderFlags() & RenderPlaying);
    EXPECT_EQ(host.playbackModeExits - left, host.playbackModeEntries - entered);
    EXPECT_EQ(banners(), 1);

    transport.switchPlayPause(true);
    host.pull();
    EXPECT_TRUE(host.audio->isPlaying());
    EXPECT_EQ(host.device->opens, 2);
    EXPECT_TRUE(notified());
    transport.switchPlayPause(false);
    EXPECT_EQ(banners(), 1);
}

TEST_F(TransportFeatureTest, NothingPlaysWithoutAFilledConductor)
{
    view->document()->conductor()->destroy();
    transport.switchPlayPause(true);
    EXPECT_EQ(transport.notifiedView(), nullptr);
    EXPECT_EQ(host.audio->currentFeeder(), nullptr);
    EXPECT_FALSE(notified());
}

} // namespace
