#include "audio/audiolayer.h"

#include "audio/audiolayernullbackend.h"
#include "audio/audiolayerprivatertaudiobackend.h"
#include "fakeaudiodevice.h"

#include "usersettingsfolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

const auto* const settingsEnvironment = testing::AddGlobalTestEnvironment(new UserSettingsFolder);

QSettings userSettings()
{
    return QSettings(QStringLiteral("Velmora Music"), QStringLiteral("Plenora Player"));
}

void setJingle(bool on)
{
    userSettings().setValue(QStringLiteral("Dialogs/Preferences/JingleActivated"), on);
}

// Runs the GUI thread's events until done() or five seconds have passed.
bool processEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The object told of a feeder's end: counts the ends per feeder and where they arrived.
class Target : public QObject
{
    Q_OBJECT

public:
    std::vector<wyn::AudioFeeder*> ends;
    bool onGuiThread = true;

public slots:
    void feederNotifyTerminate(wyn::AudioFeeder* feeder)
    {
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
        ends.push_back(feeder);
    }
};

// A layer over a fake device whose stream pulls 1024 and 333 frames in turn on its own thread.
struct Rig
{
    explicit Rig(std::function<void(FakeAudioDevice&)> setUp = {})
    {
        auto fake = std::make_unique<FakeAudioDevice>();
        fake->devices = {FakeAudioDevice::device("first", {44100}),
                         FakeAudioDevice::device("second", {48000})};
        fake->threadBlocks = {1024, 333};
        if (setUp)
            setUp(*fake);
        device = fake.get();
        layer = std::make_unique<AudioLayer>(
            std::make_unique<AudioLayerPrivateRtAudioBackend>(std::move(fake)));
    }

    FakeAudioDevice* device = nullptr;
    std::unique_ptr<AudioLayer> layer;
};

// After a loss, the next play opens the device anew and plays; then the layer is left idle.
void expectTheNextPlayOpensTheDeviceAgain(Rig& rig, Target& target)
{
    const int opensBefore = rig.device->opens;
    TestFeeder next;
    rig.layer->setFeeder(&target, &next);
    rig.layer->play();
    EXPECT_TRUE(rig.layer->isPlaying());
    EXPECT_EQ(rig.device->opens, opensBefore + 1);
    EXPECT_TRUE(processEventsUntil([&] { return next.requests > 0; }));
    rig.layer->stop(true);
    rig.layer->setFeeder(nullptr, nullptr);
}

TEST(AudioLayerTest, WithoutADeviceNothingPlays)
{
    setJingle(true);
    AudioLayer layer(nullptr);
    EXPECT_NE(dynamic_cast<AudioLayerNullBackend*>(layer.backend()), nullptr);
    TestFeeder feeder;
    Target target;
    layer.setFeeder(&target, &feeder);
    EXPECT_EQ(layer.currentFeeder(), &feeder);
    layer.play();
    EXPECT_FALSE(layer.isPlaying());
    layer.stop(true);
    EXPECT_EQ(feeder.requests, 0);
}

TEST(AudioLayerTest, AnEndReachesItsTargetOnceOnTheGuiThread)
{
    setJingle(false);
    TestFeeder withTarget(5000), withoutTarget(5000);
    Target target;
    Rig rig;
    rig.layer->setFeeder(&target, &withTarget);
    rig.layer->play();
    ASSERT_TRUE(processEventsUntil([&] { return !target.ends.empty(); }));
    EXPECT_TRUE(target.onGuiThread);
    EXPECT_FALSE(rig.layer->isPlaying());
    EXPECT_EQ(rig.layer->currentFeeder(), &withTarget);

    // A feeder without a target ends silently; the earlier end is not passed on again.
    rig.layer->setFeeder(nullptr, &withoutTarget);
    rig.layer->play();
    ASSERT_TRUE(processEventsUntil([&] { return !rig.layer->isPlaying(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(target.ends, std::vector<wyn::AudioFeeder*>{&withTarget});
}

// setFeeder on a playing feeder stops it and returns once the audio thread has ended it; that
// end still goes to the old feeder's target, and the new feeder's end to the new target.
TEST(AudioLayerTest, ChangingTheFeederWhilePlayingKeepsEachEndWithItsTarget)
{
    setJingle(false);
    TestFeeder endless, finite(20000);
    Target first, second;
    Rig rig;
    rig.layer->setFeeder(&first, &endless);
    rig.layer->play();
    ASSERT_TRUE(processEventsUntil([&] { return endless.requests > 2; }));
    ASSERT_TRUE(rig.layer->isPlaying());

    rig.layer->setFeeder(&second, &finite);
    EXPECT_EQ(rig.layer->backend()->state(), AudioLayerPrivateInterface::Stopped);
    EXPECT_EQ(rig.layer->currentFeeder(), &finite);
    rig.layer->play();
    ASSERT_TRUE(processEventsUntil([&] { return !second.ends.empty(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(first.ends, std::vector<wyn::AudioFeeder*>{&endless});
    EXPECT_EQ(second.ends, std::vector<wyn::AudioFeeder*>{&finite});
    EXPECT_EQ(finite.currentPosInSample(), 20000);
}

// A back end whose audio thread the test plays: it reports ends when told to.
class ScriptedBackend : public AudioLayerPrivateInterface
{
public:
    void setFeeder(wyn::AudioFeeder*) override {}
    int state() override { return Stopped; }
    void stop() override {}
    void suspend() override {}
    void resume() override {}

    void endOnAudioThread(wyn::AudioFeeder* feeder)
    {
        std::thread([this, feeder] { emit feederEnded(feeder); }).join();
    }
};

// The audio thread's report of an end can come after the GUI thread has already made the next
// feeder current: it must clear the entry of the feeder that ended, not the current one.
TEST(AudioLayerTest, ALateEndDoesNotSilenceTheNextFeeder)
{
    setJingle(false);
    auto scripted = std::make_unique<ScriptedBackend>();
    ScriptedBackend* backend = scripted.get();
    AudioLayer layer(std::move(scripted));
    TestFeeder a, b;
    Target targetA, targetB;
    layer.setFeeder(&targetA, &a);
    layer.setFeeder(&targetB, &b);
    backend->endOnAudioThread(&a);
    backend->endOnAudioThread(&a); // a second report of the same end is not passed on
    ASSERT_TRUE(processEventsUntil([&] { return !targetA.ends.empty(); }));
    backend->endOnAudioThread(&b);
    ASSERT_TRUE(processEventsUntil([&] { return !targetB.ends.empty(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(targetA.ends, std::vector<wyn::AudioFeeder*>{&a});
    EXPECT_EQ(targetB.ends, std::vector<wyn::AudioFeeder*>{&b});
}

// A play that ends by itself leaves the stream running, and the transport's next play (a stop,
// then play) goes on on it without starting it again: no start can race the device layer's own
// stop. Once an end has been played out, the layer stops the idle stream on the GUI thread, once
// the device has played what it holds, and closes it; the next play opens it anew.
TEST(AudioLayerTest, AStreamRunsOnAfterAnEndAndIsClosedOnceIdle)
{
    setJingle(false);
    // At a sound card's pace, so that the end silence lasts.
    Rig rig([](FakeAudioDevice& device) { device.realTime = true; });
    Target target;
    TestFeeder first(4410), second(4410);
    rig.layer->setFeeder(&target, &first);
    rig.layer->play();
    ASSERT_TRUE(processEventsUntil([&] { return target.ends.size() == 1; }));
    rig.layer->stop(true);
    rig.layer->setFeeder(&target, &second);
    rig.layer->play();
    EXPECT_TRUE(rig.layer->isPlaying());
    EXPECT_EQ(rig.device->starts, 1);
    EXPECT_EQ(rig.device->aborts, 0);
    ASSERT_TRUE(processEventsUntil([&] { return target.ends.size() == 2; }));
    EXPECT_TRUE(processEventsUntil([&] { return !rig.device->isStreamOpen(); }));
    EXPECT_EQ(rig.device->aborts, 0);
    EXPECT_EQ(rig.device->stops, 1);
    expectTheNextPlayOpensTheDeviceAgain(rig, target);
}

// The audio thread has found the stream idle, and its report waits for the GUI thread, when the
// next play begins: the play goes on on the running stream, and the report, taken after it,
// leaves the stream alone.
TEST(AudioLayerTest, APlayBeforeTheIdleReportIsTakenKeepsTheStreamRunning)
{
    setJingle(false);
    // The test pulls the stream, on a thread of its own as a device's audio thread.
    Rig rig([](FakeAudioDevice& device) { device.threadBlocks.clear(); });
    std::atomic<bool> idle{false};
    QObject::connect(rig.layer->backend(), &AudioLayerPrivateInterface::streamIdle,
                     [&] { idle = true; });
    Target target;
    TestFeeder first(441), second;
    rig.layer->setFeeder(&target, &first);
    rig.layer->play();
    std::thread audio([&] {
        std::vector<std::int16_t> buffer;
        for (int i = 0; i < 1000 && !idle; ++i)
            rig.device->pull(buffer, 512);
    });
    audio.join();
    ASSERT_TRUE(idle);

    // The transport's play, before the GUI thread has taken the reports.
    rig.layer->stop(true);
    rig.layer->setFeeder(&target, &second);
    rig.layer->play();
    ASSERT_TRUE(processEventsUntil([&] { return !target.ends.empty(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(target.ends, std::vector<wyn::AudioFeeder*>{&first});
    EXPECT_TRUE(rig.layer->isPlaying());
    EXPECT_TRUE(rig.device->isStreamRunning());
    EXPECT_EQ(rig.device->aborts, 0);
    EXPECT_EQ(rig.device->stops, 0);
    EXPECT_EQ(rig.device->starts, 1);
    std::vector<std::int16_t> buffer;
    for (int i = 0; i < 10 && second.requests == 0; ++i)
        EXPECT_TRUE(rig.device->pull(buffer, 512));
    EXPECT_GT(second.requests, 0);
    rig.layer->stop(false);
    rig.device->pull(buffer, 512);
    rig.layer->setFeeder(nullptr, nullptr);
}

TEST(AudioLayerTest, StopGivesUpOnAStalledCallbackAfterItsLimit)
{
    setJingle(false);
    TestFeeder feeder;
    Target target;
    Rig rig;
    rig.layer->setFeeder(&target, &feeder);
    rig.layer->play();
    ASSERT_TRUE(processEventsUntil([&] { return feeder.requests > 0; }));
    feeder.stallNextRequest();
    feeder.waitUntilStalled();

    CoreLogCapture log;
    QElapsedTimer timer;
    timer.start();
    rig.layer->stop(true);
    // A hang guard, not a speed check: the limit is a fraction of a second.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_GE(timer.elapsed(), AudioLayer::MinStopWaitMs);
    EXPECT_FALSE(rig.layer->isPlaying());
    EXPECT_EQ(rig.device->aborts, 1);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("[AudioLayer]")),
              QStringList{"[AudioLayer] The audio output did not stop within 200 ms; the stream "
                          "is aborted"});

    feeder.release();
    ASSERT_TRUE(processEventsUntil([&] { return !target.ends.empty(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(target.ends, std::vector<wyn::AudioFeeder*>{&feeder});
}

// When stop(true) has to abandon a feeder, the feeder's end is still on its way when the feeder
// is played again: that end belongs to the stopped run and must not reach the target, the new
// run plays the feeder, and the new run's own end is passed on.
TEST(AudioLayerTest, TheEndOfAnAbandonedRunDoesNotEndTheNextRun)
{
    setJingle(false);
    const struct
    {
        const char* name;
        bool givenAgain; // the feeder is cleared and given again between the stop and the play
    } cases[] = {{"played again", false}, {"given again and played", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFeeder feeder;
        Target target;
        // Only the test pulls this stream, so stop(true) waits in vain and abandons the feeder.
        Rig rig([](FakeAudioDevice& device) { device.threadBlocks.clear(); });
        std::vector<std::int16_t> buffer;
        rig.layer->setFeeder(&target, &feeder);
        rig.layer->play();
        rig.device->pull(buffer, 256);
        ASSERT_TRUE(rig.layer->isPlaying());
        rig.layer->stop(true);
        ASSERT_EQ(rig.device->aborts, 1);

        if (c.givenAgain) {
            rig.layer->setFeeder(nullptr, nullptr);
            rig.layer->setFeeder(&target, &feeder);
        }
        rig.layer->play();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(target.ends.empty());
        const int requests = feeder.requests;
        // Past the silence that leads every start, the stream takes the feeder's frames.
        for (int i = 0; i < 10 && feeder.requests == requests; ++i)
            EXPECT_TRUE(rig.device->pull(buffer, 256));
        EXPECT_GT(feeder.requests, requests);
        EXPECT_TRUE(rig.layer->isPlaying());

        rig.layer->stop(false);
        EXPECT_TRUE(rig.device->pull(buffer, 256));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(target.ends, std::vector<wyn::AudioFeeder*>{&feeder});
    }
}

TEST(AudioLayerTest, TheJinglePlaysAtStartOnlyWhenActivated)
{
    for (bool activated : {false, true}) {
        SCOPED_TRACE(activated);
        setJingle(activated);
        Rig rig;
        EXPECT_EQ(rig.device->starts, activated ? 1 : 0);
        EXPECT_EQ(rig.device->opens, activated ? 1 : 0);
        if (!activated) {
            EXPECT_EQ(rig.layer->currentFeeder(), nullptr);
            continue;
        }
        ASSERT_NE(rig.layer->currentFeeder(), nullptr);
        EXPECT_EQ(rig.layer->currentFeeder()->objectName(), QStringLiteral("JingleFeeder"));
        // Once it has ended and been deleted it is no longer the current feeder.
        EXPECT_TRUE(processEventsUntil([&] { return rig.layer->currentFeeder() == nullptr; }));
        EXPECT_FALSE(rig.layer->isPlaying());
    }
}

TEST(AudioLayerTest, TheStoredDeviceNameSelectsThatDevice)
{
    setJingle(false);
    const struct
    {
        QString stored;
        int device;
    } cases[] = {{QStringLiteral("second"), 1}, {QStringLiteral("unplugged"), -1}, {{}, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        userSettings().setValue(QStringLiteral("wyn/device_name"), c.stored);
        TestFeeder feeder(100);
        Rig rig;
        EXPECT_EQ(rig.layer->backend()->currentDevice(), c.device);
        rig.layer->setFeeder(nullptr, &feeder);
        rig.layer->play();
        EXPECT_EQ(rig.device->openedDevice, c.device == -1 ? 0 : c.device);
    }
    userSettings().remove(QStringLiteral("wyn/device_name"));
}

TEST(AudioLayerTest, WhenNoDeviceOpensTheLayerGoesOnSilently)
{
    setJingle(true);
    const QString noDevice = QStringLiteral(
        "[AudioLayer] No audio output device was found; playing without sound until one can be "
        "opened");
    const QString noDeviceToOpen = QStringLiteral(
        "[AudioEngine] Error in AudioLayerPrivateRtAudioBackend::openCurrentDevice : no output "
        "device");
    const QString failedToResume = QStringLiteral("[AudioLayer] Failed to resume stream");
    const struct
    {
        const char* name;
        std::function<void(FakeAudioDevice&)> setUp;
        QStringList log; // the lines beginning with "[Audio"
    } cases[] = {
        // Tried for the jingle, and again for the play.
        {"no device",
         [](FakeAudioDevice& device) { device.devices.clear(); },
         {noDevice, noDeviceToOpen, failedToResume, noDeviceToOpen, failedToResume}},
        {"stream refused",
         [](FakeAudioDevice& device) { device.failures["openStream"] = "no server"; },
         {"[AudioEngine]Can't open STREAM",
          "[AudioEngine] Error in AudioLayerPrivateRtAudioBackend::openCurrentDevice : no server",
          "[AudioLayer] Failed to resume stream", "[AudioEngine]Can't open STREAM",
          "[AudioEngine] Error in AudioLayerPrivateRtAudioBackend::openCurrentDevice : no server",
          "[AudioLayer] Failed to resume stream"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFeeder feeder;
        Target target;
        CoreLogCapture log;
        Rig rig(c.setUp);
        // The back end stays: a later play may find a device.
        EXPECT_EQ(dynamic_cast<AudioLayerNullBackend*>(rig.layer->backend()), nullptr);
        rig.layer->setFeeder(&target, &feeder);
        rig.layer->play();
        EXPECT_FALSE(rig.layer->isPlaying());
        rig.layer->stop(true);
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("[Audio")), c.log);
    }
}

// A device that refused the stream is asked again by the next play: a sound server that was
// down may be back.
TEST(AudioLayerTest, TheNextPlayTriesARefusingDeviceAgain)
{
    setJingle(false);
    TestFeeder feeder;
    Target target;
    Rig rig([](FakeAudioDevice& device) { device.failures["openStream"] = "no server"; });
    rig.layer->setFeeder(&target, &feeder);
    rig.layer->play();
    EXPECT_FALSE(rig.layer->isPlaying());
    rig.device->failures.clear();
    rig.layer->play();
    EXPECT_TRUE(rig.layer->isPlaying());
    EXPECT_EQ(rig.device->opens, 1);
    ASSERT_TRUE(processEventsUntil([&] { return feeder.requests > 0; }));
    rig.layer->stop(true);
}

// A client of the sound system that cannot open or start the stream (its server went away and
// came back, or a call did not answer in time) is left for a fresh one within the same play: the
// play sounds, on the stored device, and the loss of nothing is reported.
TEST(AudioLayerTest, APlayThatCannotStartTriesOnceMoreOnAFreshClient)
{
    setJingle(false);
    userSettings().setValue(QStringLiteral("wyn/device_name"), QStringLiteral("second"));
    const struct
    {
        const char* name;
        std::function<void(FakeAudioDevice&)> fail;
    } rows[] = {
        {"open refused", [](FakeAudioDevice& d) { d.clientFailures["openStream"] = "refused"; }},
        {"start refused", [](FakeAudioDevice& d) { d.clientFailures["startStream"] = "no ports"; }},
        {"open without an answer", [](FakeAudioDevice& d) { d.hangsOn = "openStream"; }},
        {"start without an answer", [](FakeAudioDevice& d) { d.hangsOn = "startStream"; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig([&](FakeAudioDevice& device) {
            device.lookAgain = true;
            device.system = device.devices;
            row.fail(device);
        });
        int losses = 0;
        QObject::connect(rig.layer.get(), &AudioLayer::outputLost, [&] { ++losses; });
        TestFeeder feeder;
        Target target;
        CoreLogCapture log;
        rig.layer->setFeeder(&target, &feeder);
        rig.layer->play();
        EXPECT_TRUE(rig.layer->isPlaying());
        // A play that sounds logs no error: what the first client met is a note.
        QStringList errors;
        for (const QString& line : log.lines())
            if (line.contains(QStringLiteral("Error")) || line.contains(QStringLiteral("Failed")))
                errors.append(line);
        EXPECT_EQ(errors.join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(log.linesStartingWith(
                         QStringLiteral("[AudioLayer] The stream opened on a fresh connection"))
                      .size(),
                  1);
        EXPECT_EQ(rig.device->rescans, 1);
        EXPECT_EQ(rig.device->openedDevice, 1);
        EXPECT_TRUE(processEventsUntil([&] { return feeder.requests > 0; }));
        rig.layer->stop(true);
        processEventsUntil([&] { return !target.ends.empty(); });
        EXPECT_EQ(target.ends, std::vector<wyn::AudioFeeder*>{&feeder});
        EXPECT_EQ(losses, 0);
        rig.layer->setFeeder(nullptr, nullptr);
    }
    userSettings().remove(QStringLiteral("wyn/device_name"));
}

// A sound server that refuses a few calls in a row (a busy JACK server refuses the clients that
// list and probe its ports): a device found a moment ago (listed at the start, or closed once its
// play was over) is waited for and the play sounds on the same client, with nothing logged as an
// error; a lost one is not waited for, so that a server that went away costs the play little.
TEST(AudioLayerTest, AFoundDeviceIsWaitedForWhileItsServerIsBusy)
{
    setJingle(false);
    enum Before
    {
        Listed,
        Closed,
        Lost
    };
    const struct
    {
        const char* name;
        Before before;
        const char* refused;
        bool plays;
    } rows[] = {
        {"first play, open refused", Listed, "openStream", true},
        {"listing refused after a close", Closed, "deviceCount", true},
        {"probe refused after a close", Closed, "deviceInfo:0", true},
        {"open refused after a close", Closed, "openStream", true},
        {"open refused after a loss", Lost, "openStream", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        Target target;
        if (row.before != Listed) {
            TestFeeder first(100);
            rig.layer->setFeeder(&target, &first);
            rig.layer->play();
            ASSERT_TRUE(processEventsUntil([&] { return !target.ends.empty(); }));
            if (row.before == Lost)
                rig.device->loseStream();
            // Lost, or played out and closed once idle.
            ASSERT_TRUE(processEventsUntil([&] { return !rig.device->isStreamOpen(); }));
            rig.layer->setFeeder(nullptr, nullptr);
        }
        rig.device->refusals[row.refused] = 3;
        TestFeeder next;
        CoreLogCapture log;
        rig.layer->setFeeder(&target, &next);
        rig.layer->play();
        EXPECT_EQ(rig.layer->isPlaying(), row.plays);
        EXPECT_EQ(rig.device->rescans, row.plays ? 0 : 1);
        if (row.plays) {
            EXPECT_TRUE(processEventsUntil([&] { return next.requests > 0; }));
            EXPECT_EQ(
                log.lines().filter(QStringLiteral("Error")).join(QLatin1Char('\n')).toStdString(),
                "");
        }
        rig.layer->stop(true);
        rig.layer->setFeeder(nullptr, nullptr);
    }
}

// No sound server at start: the layer keeps looking, and the first play after a server started
// finds it and plays, on the stored device when the server has it.
TEST(AudioLayerTest, ASoundServerThatStartsLaterIsFoundByTheNextPlay)
{
    setJingle(false);
    userSettings().setValue(QStringLiteral("wyn/device_name"), QStringLiteral("second"));
    TestFeeder feeder;
    Target target;
    Rig rig([](FakeAudioDevice& device) {
        device.devices.clear();
        device.lookAgain = true;
    });
    rig.layer->setFeeder(&target, &feeder);
    rig.layer->play();
    EXPECT_FALSE(rig.layer->isPlaying());
    EXPECT_EQ(rig.device->rescans, 1);

    rig.device->system = {FakeAudioDevice::device("first", {44100}),
                          FakeAudioDevice::device("second", {48000})};
    rig.layer->play();
    EXPECT_TRUE(rig.layer->isPlaying());
    EXPECT_EQ(rig.device->openedDevice, 1);
    ASSERT_TRUE(processEventsUntil([&] { return feeder.requests > 0; }));
    rig.layer->stop(true);
    userSettings().remove(QStringLiteral("wyn/device_name"));
}

// A stream that the sound server closes without a word (a JACK server shutting down), or that
// stops asking for buffers while still running (its close hanging), is lost as any other: the
// layer says so once, the feeder's target hears of its end, and the next play opens the device
// anew. A feeder that ends, or one stopped, lets the stream stop, and a stream that keeps asking
// plays on: no loss.
TEST(AudioLayerTest, AStreamClosedWithoutAWordIsLost)
{
    setJingle(false);
    Rig rig;
    int losses = 0;
    QObject::connect(rig.layer.get(), &AudioLayer::outputLost, rig.layer.get(), [&] { ++losses; });
    const auto runEventsFor = [](int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    const auto settle = [&] { runEventsFor(3 * AudioLayer::StreamWatchMs); };
    // A feeder plays until loseStream() takes the stream away: the loss is told once, the
    // feeder's target hears of its end, and the next play opens the device again.
    const auto expectLostWhilePlaying = [&](const std::function<void()>& loseStream) {
        const int lossesBefore = losses;
        TestFeeder feeder;
        Target target;
        rig.layer->setFeeder(&target, &feeder);
        rig.layer->play();
        ASSERT_TRUE(processEventsUntil([&] { return feeder.requests > 0; }));
        loseStream();
        ASSERT_TRUE(
            processEventsUntil([&] { return losses > lossesBefore && !target.ends.empty(); }));
        settle();
        EXPECT_EQ(losses, lossesBefore + 1);
        EXPECT_EQ(target.ends, std::vector<wyn::AudioFeeder*>{&feeder});
        EXPECT_FALSE(rig.layer->isPlaying());

        expectTheNextPlayOpensTheDeviceAgain(rig, target);
    };
    {
        SCOPED_TRACE("a feeder that ends");
        TestFeeder feeder(100);
        Target target;
        rig.layer->setFeeder(&target, &feeder);
        rig.layer->play();
        ASSERT_TRUE(processEventsUntil([&] { return !target.ends.empty(); }));
        settle();
        EXPECT_EQ(losses, 0);
    }
    {
        SCOPED_TRACE("a feeder stopped");
        TestFeeder feeder;
        Target target;
        rig.layer->setFeeder(&target, &feeder);
        rig.layer->play();
        ASSERT_TRUE(processEventsUntil([&] { return feeder.requests > 0; }));
        rig.layer->stop(true);
        settle();
        EXPECT_EQ(losses, 0);
    }
    {
        SCOPED_TRACE("the server closes the stream");
        expectLostWhilePlaying([&] { rig.device->closeSilently(); });
    }
    {
        SCOPED_TRACE("a stream that keeps asking, past the stall limit");
        TestFeeder feeder;
        Target target;
        rig.layer->setFeeder(&target, &feeder);
        rig.layer->play();
        runEventsFor(AudioLayerPrivateRtAudioBackend::StalledStreamMs + 500);
        EXPECT_TRUE(rig.layer->isPlaying());
        EXPECT_EQ(losses, 1);
        EXPECT_EQ(rig.device->drops, 0);
        EXPECT_GE(rig.device->lastStallLimitMs, AudioLayerPrivateRtAudioBackend::StalledStreamMs);
        rig.layer->stop(true);
        rig.layer->setFeeder(nullptr, nullptr);
    }
    {
        SCOPED_TRACE("the stream stops asking for buffers and hangs");
        expectLostWhilePlaying([&] { rig.device->hangSilently(); });
        EXPECT_EQ(rig.device->drops, 1);
        EXPECT_EQ(rig.device->callsIntoHungStream, 0) << "the hung stream is let go untouched";
    }
    {
        // A key pressed before the watch finds the stall: the stop waits for the audio thread in
        // vain, and the abort that follows outlasts its limit in the device layer.
        SCOPED_TRACE("a stop while the stream hangs");
        rig.device->giveUpHungCalls = true;
        expectLostWhilePlaying([&] {
            rig.device->hangSilently();
            rig.layer->stop(true);
        });
        EXPECT_EQ(rig.device->givenUp, 1);
        EXPECT_EQ(rig.device->drops, 1) << "the watch had no stall to find";
    }
}

// The device goes away while a feeder plays, then while the stream stands open with nothing
// playing: each time the layer says so once on the GUI thread, the feeder's target hears of its
// end, nothing plays, and the next play opens the device anew and plays.
TEST(AudioLayerTest, ALostDeviceEndsThePlayAndTheNextPlayOpensItAgain)
{
    setJingle(false);
    Rig rig;
    int losses = 0;
    bool lostOnGuiThread = true;
    QObject::connect(rig.layer.get(), &AudioLayer::outputLost, rig.layer.get(), [&] {
        lostOnGuiThread = lostOnGuiThread && QThread::currentThread() == qApp->thread();
        ++losses;
    });
    CoreLogCapture log;
    for (const bool whilePlaying : {true, false}) {
        SCOPED_TRACE(whilePlaying ? "while playing" : "while idle");
        const int lossesBefore = losses;
        TestFeeder feeder(whilePlaying ? -1 : 100);
        Target target;
        rig.layer->setFeeder(&target, &feeder);
        rig.layer->play();
        ASSERT_TRUE(processEventsUntil([&] { return feeder.requests > 0; }));
        if (!whilePlaying) {
            ASSERT_TRUE(processEventsUntil([&] { return !target.ends.empty(); }));
        }
        target.ends.clear();

        rig.device->loseStream();
        ASSERT_TRUE(processEventsUntil([&] { return losses > lossesBefore; }));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(losses, lossesBefore + 1);
        EXPECT_FALSE(rig.layer->isPlaying());
        EXPECT_EQ(target.ends, whilePlaying ? std::vector<wyn::AudioFeeder*>{&feeder}
                                            : std::vector<wyn::AudioFeeder*>{});
        EXPECT_FALSE(rig.device->isStreamOpen()) << "the dead stream is closed";

        expectTheNextPlayOpensTheDeviceAgain(rig, target);
    }
    EXPECT_TRUE(lostOnGuiThread);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("[AudioLayer] The audio output device was lost"))
                  .size(),
              2);
}

TEST(AudioLayerTest, NotificationsFromTheAudioThreadArriveOnTheGuiThread)
{
    setJingle(false);
    TestFeeder feeder;
    Rig rig;
    QObject receiver;
    int received = 0;
    bool onGuiThread = true;
    QObject::connect(rig.layer.get(), &AudioLayer::notify, &receiver, [&] {
        onGuiThread = onGuiThread && QThread::currentThread() == receiver.thread();
        ++received;
    });
    rig.layer->setFeeder(nullptr, &feeder);
    rig.layer->play();
    EXPECT_TRUE(processEventsUntil([&] { return received >= 3; }));
    EXPECT_TRUE(onGuiThread);
    // The destructor stops the feeder and waits for the audio thread.
    rig.layer.reset();
    EXPECT_EQ(feeder.largestRequest, 1024);
}

} // namespace

#include "audiolayer_test.moc"
