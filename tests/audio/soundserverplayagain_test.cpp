// Plays again on a real sound server, as the transport does, at the moments where the stream may
// be stopping: on a private JACK server (dummy driver, 256 and 1024 frames per period) and on a
// private PulseAudio server (null sink). Each play's frames must be pulled, with no loss and no
// error. Skips a server that is not installed or cannot start here.
#include "audio/audiolayerprivatertaudiobackend.h"
#include "audio/rtaudiodeviceapi.h"
#include "fakeaudiodevice.h"
#include "kv/core.h"
#include "privatesoundservers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace {

constexpr int Rounds = 20;
// Frames of a short play (44100 Hz): 20 ms.
constexpr std::int64_t ShortPlay = 44100 / 50;

// The back end over one API of a running server, and what it reports.
struct ServerRig
{
    explicit ServerRig(const QString& api)
    {
        auto device = std::make_unique<RtAudioDeviceApi>(api);
        this->device = device.get();
        backend = std::make_unique<AudioLayerPrivateRtAudioBackend>(std::move(device));
        QObject::connect(backend.get(), &AudioLayerPrivateInterface::outputLost,
                         [this] { ++losses; });
    }
    ~ServerRig() { backend->setFeeder(nullptr); }

    bool playing() { return backend->state() == AudioLayerPrivateInterface::Playing; }
    // What the transport does to play: stop what plays and wait for its end, hand the feeder
    // over and play.
    void play(wyn::AudioFeeder* feeder)
    {
        backend->stop();
        waitUntil([&] { return !playing(); }, 5000);
        backend->setFeeder(feeder);
        backend->resume();
        // Logged as the audio layer logs a play that gave up, for the rows' check of the log.
        for (const QString& line : backend->takeResumeFailures().lines)
            kv::Core::instance().writeToLog(line);
    }
    // Ends the round: the feeder is stopped and let go before it goes.
    void letGo()
    {
        backend->stop();
        waitFor([&] { return !playing(); });
        backend->setFeeder(nullptr);
    }
    // Waits for the stream to pull all the frames of a short play, past the start's silence.
    bool pulls(const TestFeeder& feeder)
    {
        return waitFor([&] { return feeder.currentPosInSample() >= ShortPlay; });
    }
    // Waits for done, calling checkStream() as the audio layer does when the stream is idle. Looks
    // every 0.2 ms: a play that follows a stop must come as soon as the stop is seen.
    bool waitFor(const std::function<bool()>& done, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            backend->checkStream();
            if (done())
                return true;
            if (timer.elapsed() > ms)
                return false;
            QThread::usleep(200);
        }
    }

    RtAudioDeviceApi* device = nullptr;
    std::unique_ptr<AudioLayerPrivateRtAudioBackend> backend;
    std::atomic<int> losses{0};
};

// Lets the round's feeders go before they do, however the round ends.
struct RoundEnd
{
    ServerRig& rig;
    ~RoundEnd() { rig.letGo(); }
};

// How the first play of a round ends before the second one.
enum class Ending
{
    // It runs dry, and the next play follows at once.
    Natural,
    // It is stopped, and the next play follows as soon as the stream has stopped after the stop's
    // silence.
    StoppedAsTheStreamStops,
    // It is stopped as soon as it sounds, and the next play follows at once.
    StoppedQuickly,
};

// One round: true when the second play's frames were all pulled.
bool playTwice(ServerRig& rig, Ending ending)
{
    TestFeeder first(ending == Ending::Natural ? ShortPlay : -1), second(ShortPlay);
    const RoundEnd end{rig};
    rig.play(&first);
    if (ending == Ending::Natural) {
        if (!rig.waitFor([&] { return !rig.playing(); }))
            return false;
    } else {
        if (!rig.waitFor([&] { return first.currentPosInSample() > 0; }))
            return false;
        if (ending == Ending::StoppedAsTheStreamStops) {
            rig.backend->stop();
            if (!rig.waitFor([&] { return !rig.device->isStreamRunning(); }))
                return false;
        }
    }
    rig.play(&second);
    return rig.pulls(second);
}

// The rows, on one server, each on a back end of its own: each plays twice in a row, Rounds times,
// the first play ending in the row's way, and every second play must be pulled; the last checks
// that the stream is stopped and closed within a bounded time after a play's natural end. No loss
// nor error is reported meanwhile.
void playAgainRows(const QString& api)
{
    const struct
    {
        const char* name;
        Ending ending;
    } rows[] = {
        {"played to its natural end, then again at once", Ending::Natural},
        {"stopped, then played again as the stream stops", Ending::StoppedAsTheStreamStops},
        {"played, stopped and played again quickly", Ending::StoppedQuickly},
    };
    const auto checkRow = [&](const char* name, const std::function<void(ServerRig&)>& body) {
        SCOPED_TRACE(name);
        CoreLogCapture log;
        ServerRig rig(api);
        body(rig);
        EXPECT_EQ(rig.losses, 0);
        EXPECT_EQ(
            log.linesStartingWith(QStringLiteral("[AudioEngine] Error")).join('\n').toStdString(),
            "");
    };
    for (const auto& row : rows) {
        checkRow(row.name, [&](ServerRig& rig) {
            // A silent round waits long: a row stops at its third.
            int silent = 0, round = 0;
            while (round < Rounds && silent < 3)
                silent += playTwice(rig, row.ending) ? 0 : 1, ++round;
            EXPECT_EQ(silent, 0) << "silent in " << silent << " of " << round << " rounds";
        });
    }
    checkRow("the stream stops after a natural end", [](ServerRig& rig) {
        TestFeeder last(ShortPlay);
        const RoundEnd end{rig};
        rig.play(&last);
        ASSERT_FALSE(rig.backend->openFailed());
        EXPECT_TRUE(rig.waitFor([&] { return !rig.playing(); }));
        // The silence after the end, then a generous margin for a busy machine.
        EXPECT_TRUE(rig.waitFor([&] { return !rig.device->isStreamOpen(); },
                                int(AudioLayerPrivateRtAudioBackend::IdleSilenceMs) + 7500));
    });
}

TEST(SoundServerPlayAgainTest, JackPlaysAgainAfterEveryKindOfEnd)
{
    for (const int period : {256, 1024}) {
        SCOPED_TRACE(testing::Message() << period << " frames per period");
        PrivateJack jack;
        if (!jack.start(period))
            GTEST_SKIP() << "JACK is not installed or its server cannot start here";
        playAgainRows(QStringLiteral("jack"));
    }
}

TEST(SoundServerPlayAgainTest, PulseAudioPlaysAgainAfterEveryKindOfEnd)
{
    PrivatePulse pulse;
    if (!pulse.start(true))
        GTEST_SKIP() << "PulseAudio is not installed or cannot start here";
    playAgainRows(QStringLiteral("pulse"));
}

} // namespace
