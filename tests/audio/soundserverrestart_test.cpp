// The player through its sound server's life, on real servers the test starts: a private JACK
// server (dummy driver, 1024 and 256 frames per period) and a private PulseAudio server (null
// sink), each ended (SIGTERM or SIGKILL) while the player is idle or while it plays, and started
// again. The audio layer is driven as the transport drives it, its reports taken on the GUI
// thread through its wake-up: after the restart two plays in a row sound, with no play refused
// and no error logged. And an idle player holds no stream on its server. Skips a server that is
// not installed or cannot start here.
#include "audio/audiolayer.h"
#include "audio/audiolayerprivatertaudiobackend.h"
#include "audio/rtaudiodeviceapi.h"
#include "fakeaudiodevice.h"
#include "privatesoundservers.h"
#include "usersettingsfolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>

namespace {

const auto* const settingsEnvironment = testing::AddGlobalTestEnvironment(new UserSettingsFolder);

// Frames of a short play (44100 Hz): 50 ms.
constexpr std::int64_t ShortPlay = 44100 / 20;

// Runs the GUI thread's events until done() or ms have passed.
bool processEventsUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The object told of a feeder's end.
class EndCounter : public QObject
{
    Q_OBJECT

public:
    int ends = 0;

public slots:
    void feederNotifyTerminate(wyn::AudioFeeder*) { ++ends; }
};

// The audio layer over one API of a running server, without the start-up jingle.
struct LayerRig
{
    explicit LayerRig(const QString& api)
    {
        QSettings(QStringLiteral("Velmora Music"), QStringLiteral("Plenora Player"))
            .setValue(QStringLiteral("Dialogs/Preferences/JingleActivated"), false);
        auto device = std::make_unique<RtAudioDeviceApi>(api);
        this->device = device.get();
        layer = std::make_unique<AudioLayer>(
            std::make_unique<AudioLayerPrivateRtAudioBackend>(std::move(device)));
        QObject::connect(layer.get(), &AudioLayer::outputLost, [this] { ++losses; });
    }
    ~LayerRig() { layer->setFeeder(nullptr, nullptr); }

    // One short play as the transport makes it, waited for to its end: true when it sounded
    // (was not refused, and its frames were pulled).
    bool playsToItsEnd(const char* what)
    {
        TestFeeder feeder(ShortPlay);
        EndCounter target;
        layer->stop(true);
        layer->setFeeder(&target, &feeder);
        // Held at its first request until the play has been looked at: a stream that starts
        // with an empty server buffer may take the short play whole at once.
        feeder.stallNextRequest();
        layer->play();
        const bool played = layer->isPlaying();
        feeder.release();
        EXPECT_TRUE(played) << what << ": the play was refused";
        const bool pulled = played && processEventsUntil([&] { return target.ends > 0; });
        EXPECT_EQ(feeder.currentPosInSample(), ShortPlay) << what;
        layer->setFeeder(nullptr, nullptr);
        return pulled && feeder.currentPosInSample() == ShortPlay;
    }
    // Waits for the stream to go idle after a play.
    bool idle()
    {
        return processEventsUntil([&] { return !device->isStreamRunning(); });
    }

    RtAudioDeviceApi* device = nullptr;
    std::unique_ptr<AudioLayer> layer;
    int losses = 0;
};

// A server the rows end and start again.
struct Server
{
    std::function<bool()> start;
    std::function<void(int)> end;
    QString api;
};

// The rows on one server: ended by each signal while idle and while playing, started again, and
// played twice.
void restartRows(const Server& server)
{
    for (const int sig : {SIGTERM, SIGKILL}) {
        for (const bool whilePlaying : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (sig == SIGTERM ? "SIGTERM" : "SIGKILL")
                         << (whilePlaying ? ", lost while playing" : ", lost while idle"));
            CoreLogCapture log;
            LayerRig rig(server.api);
            ASSERT_TRUE(rig.playsToItsEnd("the play before"));
            TestFeeder playing(-1);
            EndCounter target;
            if (whilePlaying) {
                rig.layer->setFeeder(&target, &playing);
                rig.layer->play();
                ASSERT_TRUE(processEventsUntil([&] { return playing.currentPosInSample() > 0; }));
            } else {
                ASSERT_TRUE(rig.idle());
            }
            server.end(sig);
            if (whilePlaying) {
                // The loss is heard of, and ends the play.
                EXPECT_TRUE(processEventsUntil([&] { return target.ends > 0; }, 15000));
                EXPECT_EQ(rig.losses, 1);
            } else {
                processEventsUntil([] { return false; }, 300);
            }
            ASSERT_TRUE(server.start());
            const int linesBefore = int(log.lines().size());
            EXPECT_TRUE(rig.playsToItsEnd("the first play after the restart"));
            EXPECT_TRUE(rig.playsToItsEnd("the second play after the restart"));
            const QStringList after = log.lines().mid(linesBefore);
            QStringList errors;
            for (const QString& line : after)
                if (line.contains(QStringLiteral("Error")) ||
                    line.contains(QStringLiteral("Failed")))
                    errors.append(line);
            EXPECT_EQ(errors.join(QLatin1Char('\n')).toStdString(), "");
            EXPECT_EQ(rig.losses, whilePlaying ? 1 : 0);
        }
    }
}

// Once a play has ended, by itself or by a stop, and the layer has stopped the idle stream,
// nothing of the player remains on its server a second later (held() lists what does), and the
// next play sounds.
void idleRows(const QString& api, const std::function<QStringList()>& held)
{
    LayerRig rig(api);
    const auto heldOnceIdle = [&] {
        EXPECT_TRUE(rig.idle());
        processEventsUntil([] { return false; }, 1000);
        return held().join(QLatin1Char('\n')).toStdString();
    };
    ASSERT_TRUE(rig.playsToItsEnd("a play to its end"));
    EXPECT_EQ(heldOnceIdle(), "") << "after a play's end";

    TestFeeder feeder(-1);
    EndCounter target;
    rig.layer->setFeeder(&target, &feeder);
    rig.layer->play();
    ASSERT_TRUE(processEventsUntil([&] { return feeder.currentPosInSample() > 0; }));
    rig.layer->stop(true);
    EXPECT_EQ(heldOnceIdle(), "") << "after a stop";
    rig.layer->setFeeder(nullptr, nullptr);
    EXPECT_TRUE(rig.playsToItsEnd("the next play"));
}

TEST(SoundServerRestartTest, AnIdlePlayerHoldsNoStreamOnItsServer)
{
    {
        PrivateJack jack;
        if (jack.start(256))
            idleRows(QStringLiteral("jack"), [&] { return jack.clientPorts(); });
    }
    PrivatePulse pulse;
    if (!pulse.start(true))
        GTEST_SKIP() << "PulseAudio is not installed or cannot start here";
    idleRows(QStringLiteral("pulse"), [&] { return pulse.sinkInputs(); });
}

TEST(SoundServerRestartTest, JackPlaysAgainAfterItsServerStartsAgain)
{
    for (const int period : {1024, 256}) {
        SCOPED_TRACE(testing::Message() << period << " frames per period");
        PrivateJack jack;
        if (!jack.start(period))
            GTEST_SKIP() << "JACK is not installed or its server cannot start here";
        restartRows({[&] { return jack.start(period); }, [&](int sig) { jack.end(sig); },
                     QStringLiteral("jack")});
    }
}

TEST(SoundServerRestartTest, PulseAudioPlaysAgainAfterItsServerStartsAgain)
{
    PrivatePulse pulse;
    if (!pulse.start(true))
        GTEST_SKIP() << "PulseAudio is not installed or cannot start here";
    restartRows({[&] { return pulse.start(true); }, [&](int sig) { pulse.end(sig); },
                 QStringLiteral("pulse")});
}

} // namespace

#include "soundserverrestart_test.moc"
