/*
 * Runs real playback across two threads: a fake device pulls audio on its own thread while the
 * test thread pumps Qt events until the document reports that it has stopped. The atomic block
 * counter is the test's own link between the two threads. Afterwards the play action, renderer
 * flags, output feeder, notified view and host must all be back in their idle state.
 */
#include "playback/transportrig.h"

#include "document/document.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "os/usersettings.h"
#include "renderer/kvrenderer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <cstdlib>

namespace {

// Gives an empty array when the file cannot be opened, so a wrong PLENORA_SOURCE_DIR surfaces at
// the check on the loaded document.
QByteArray exampleScore(const char* name)
{
    QFile file(QString::fromLocal8Bit(std::getenv("PLENORA_SOURCE_DIR")) +
               QStringLiteral("/src/resources/examples/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An example score plays its last bars through the sound engine, the audio output and a device
// that pulls 1024-frame blocks on its own thread, to its end; the end comes back over the output's
// queued report and the transport leaves playback mode.
TEST(TransportEndToEnd, AnExampleScorePlaysToItsEnd)
{
    userSettings().clear();
    kv::registerScoreImporters();
    testsupport::PlayingHost host;
    std::unique_ptr<Document> loaded =
        testsupport::loadedDocument(exampleScore("ember-road.kvx"), &host);
    ASSERT_TRUE(loaded);
    host.device->threadBlocks = {1024};
    std::atomic<int> soundingBlocks{0};
    host.device->blockObserver = [&](const std::vector<std::int16_t>& block) {
        for (std::int16_t sample : block) {
            // Returning at the first matching sample makes the counter count blocks, not samples:
            // a block with 500 such samples adds one.
            if (sample != 0 && sample != 12345) {
                ++soundingBlocks;
                return;
            }
        }
    };
    // Taken before release(), which leaves the unique_ptr empty.
    Document* document = loaded.get();
    DocumentView view(loaded.release(), nullptr);
    testsupport::TransportWindow window;
    window.view = &view;
    window.documents = &host;
    auto* transport = new TransportFeature(window.services());
    transport->setDocumentView(&view);

    kv::ScoreCursor& cursor = *document->score()->cursor();
    // Bar indexes start at 0, so in a 40-bar score this is index 38, leaving two bars to play.
    ASSERT_TRUE(cursor.moveToTrackAndBarIndex(0, document->score()->barCount() - 2));
    QAction* play = window.action("actionSoundPlay");
    play->trigger();
    ASSERT_TRUE(play->isChecked());
    EXPECT_FALSE(document->isStopped());
    EXPECT_TRUE(view.renderer()->renderFlags() & RenderPlaying);

    QElapsedTimer timer;
    timer.start();
    bool marked = false;
    while (!document->isStopped() && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Sampled during playback and kept once true, so a position cleared at the end does not
        // matter.
        marked = marked || view.renderer()->playingBar() >= 0;
    }
    ASSERT_TRUE(document->isStopped()) << "the score did not end";
    EXPECT_TRUE(marked) << "the view never followed the playing position";
    EXPECT_GT(soundingBlocks.load(), 10);
    EXPECT_FALSE(play->isChecked());
    EXPECT_FALSE(view.renderer()->renderFlags() & RenderPlaying);
    EXPECT_EQ(host.audio->currentFeeder(), nullptr);
    EXPECT_EQ(transport->notifiedView(), nullptr);
    // Exactly one exit also catches an end that is handled twice.
    EXPECT_EQ(host.playbackModeExits, 1);
    delete transport;
}

} // namespace
