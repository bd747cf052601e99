#include "audio/audiolayer.h"

#include "audio/audiolayerprivateinterface.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A back end that runs when started and comes to rest stopDelayMs after stop(), on a thread
// of its own, as a real stream does. It records the calls it receives.
class ScriptedBackend : public AudioLayerPrivateInterface
{
public:
    explicit ScriptedBackend(std::vector<std::string>* calls, int stopDelayMs = 0)
        : m_calls(calls), m_stopDelayMs(stopDelayMs)
    {
    }
    ~ScriptedBackend() override
    {
        if (m_stopper.joinable())
            m_stopper.join();
        m_calls->push_back("destroyed");
    }

    void setFeeder(wyn::AudioFeeder* feeder) override
    {
        m_calls->push_back(std::string("setFeeder ") + (feeder ? "feeder" : "null") +
                           " running=" + (m_running ? "1" : "0"));
    }
    bool start() override
    {
        m_calls->push_back("start");
        m_running = true;
        return true;
    }
    void stop() override
    {
        m_calls->push_back("stop");
        if (m_stopper.joinable())
            m_stopper.join();
        m_stopper = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_stopDelayMs));
            m_running = false;
        });
    }
    bool isRunning() const override { return m_running; }

    // Plays as the audio thread would: one notification per 50 ms block.
    void pullBlocks(int blocks)
    {
        std::thread audio([this, blocks] {
            for (int i = 0; i < blocks; ++i)
                notifyElapsed();
        });
        audio.join();
    }

private:
    std::vector<std::string>* m_calls;
    int m_stopDelayMs;
    std::atomic<bool> m_running{false};
    std::thread m_stopper;
};

// A silent source; the layer and the back ends here only pass it on.
class SilentFeeder : public wyn::AudioFeeder
{
public:
    SilentFeeder() : wyn::AudioFeeder(QStringLiteral("silent")) {}
    int operator()(float**, int, int) override { return 0; }
    bool songEnded() const override { return true; }
    void play() override {}
    void stop() override {}
    void fadeout() override {}
    std::int64_t currentPosInSample() const override { return 0; }
};

wyn::AudioFeeder* fakeFeeder()
{
    static SilentFeeder feeder;
    return &feeder;
}

TEST(AudioLayerTest, WithoutADeviceNothingPlays)
{
    AudioLayer layer;
    EXPECT_FALSE(layer.start());
    EXPECT_FALSE(layer.isPlaying());
    QObject owner;
    layer.setFeeder(&owner, fakeFeeder());
    EXPECT_EQ(layer.currentFeeder(), fakeFeeder());
    layer.stop(true);
    EXPECT_FALSE(layer.isPlaying());
}

TEST(AudioLayerTest, SetFeederStopsARunningOutputAndWaitsFirst)
{
    std::vector<std::string> calls;
    auto backend = std::make_unique<ScriptedBackend>(&calls, 20);
    AudioLayer layer(std::move(backend));
    QObject owner;
    layer.setFeeder(&owner, fakeFeeder());
    ASSERT_TRUE(layer.start());
    EXPECT_TRUE(layer.isPlaying());

    layer.setFeeder(nullptr, nullptr);
    EXPECT_FALSE(layer.isPlaying());
    EXPECT_EQ(layer.currentFeeder(), nullptr);
    EXPECT_EQ(layer.feederOwner(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"setFeeder feeder running=0", "start", "stop",
                                               "setFeeder null running=0"}));
}

TEST(AudioLayerTest, StopWaitsOnlyWhenAsked)
{
    std::vector<std::string> calls;
    AudioLayer layer(std::make_unique<ScriptedBackend>(&calls, 50));
    layer.setFeeder(nullptr, fakeFeeder());
    layer.start();
    layer.stop(false);
    EXPECT_TRUE(layer.isPlaying()); // still coming to rest
    layer.start();
    layer.stop(true);
    EXPECT_FALSE(layer.isPlaying());
}

TEST(AudioLayerTest, OwnerIsForgottenWhenDeleted)
{
    AudioLayer layer;
    auto owner = std::make_unique<QObject>();
    layer.setFeeder(owner.get(), fakeFeeder());
    EXPECT_EQ(layer.feederOwner(), owner.get());
    owner.reset();
    EXPECT_EQ(layer.feederOwner(), nullptr);
    // Without a feeder no owner is kept.
    QObject other;
    layer.setFeeder(&other, nullptr);
    EXPECT_EQ(layer.feederOwner(), nullptr);
}

TEST(AudioLayerTest, NotificationsFromTheAudioThreadArriveOnTheGuiThread)
{
    std::vector<std::string> calls;
    auto backend = std::make_unique<ScriptedBackend>(&calls);
    ScriptedBackend* audio = backend.get();
    AudioLayer layer(std::move(backend));
    QObject receiver;
    int received = 0;
    QObject::connect(&layer, &AudioLayer::notify, &receiver, [&] {
        EXPECT_EQ(QThread::currentThread(), receiver.thread());
        ++received;
    });
    audio->pullBlocks(3);
    QElapsedTimer timer;
    timer.start();
    while (received < 3 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(received, 3);
}

TEST(AudioLayerTest, DestructorStopsTheOutputBeforeDeletingTheBackend)
{
    std::vector<std::string> calls;
    {
        AudioLayer layer(std::make_unique<ScriptedBackend>(&calls, 10));
        layer.setFeeder(nullptr, fakeFeeder());
        layer.start();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"setFeeder feeder running=0", "start", "stop",
                                               "destroyed"}));
}

} // namespace
