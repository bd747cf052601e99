#include "audio/audiolayerprivatertaudiobackend.h"

#include "audio/midioutbackend.h"
#include "fakeaudiodevice.h"
#include "wyn/soundengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using Backend = AudioLayerPrivateRtAudioBackend;

// A back end over a fake device whose stream is open at rate and started.
struct Rig
{
    explicit Rig(unsigned rate = 44100, unsigned granted = 0)
    {
        auto fake = std::make_unique<FakeAudioDevice>();
        fake->devices = {FakeAudioDevice::device("card", {rate})};
        fake->grantedFrames = granted;
        device = fake.get();
        backend = std::make_unique<Backend>(std::move(fake));
        QObject::connect(backend.get(), &Backend::feederEnded, backend.get(),
                         [this](wyn::AudioFeeder* feeder) { ended.push_back(feeder); });
        QObject::connect(backend.get(), &Backend::notify, backend.get(), [this] { ++notified; });
        QObject::connect(backend.get(), &Backend::streamIdle, backend.get(), [this] { ++idle; });
    }
    void play(wyn::AudioFeeder* feeder)
    {
        backend->setFeeder(feeder);
        backend->resume();
    }

    FakeAudioDevice* device = nullptr;
    std::unique_ptr<Backend> backend;
    std::vector<wyn::AudioFeeder*> ended;
    int notified = 0;
    int idle = 0;
};

// Makes a MIDI output the sound engine's, with MIDI output on, while it lives.
class MidiOutputOn
{
public:
    explicit MidiOutputOn(MidiOutBackend* midi) : m_previous(engine().midiBackend())
    {
        engine().setMidiCore(midi);
        engine().setMidiMode(true);
    }
    ~MidiOutputOn()
    {
        engine().setMidiMode(false);
        engine().setMidiCore(m_previous);
    }

private:
    static wyn::SoundEngine& engine() { return wyn::SoundEngine::getInstance(); }
    MidiOutBackend* m_previous;
};

// The frames of the silence that leads every start of a stream at rate.
int startSilence(unsigned rate)
{
    return int(rate * Backend::StartSilenceMs / 1000);
}

// A feeder that gives k frames and then runs dry, in buffers of 1024 frames and of odd sizes: after
// the start's silence the frames it gave are played, the rest is silent, the end is reported once,
// and the stream runs on with silence, never aborted, so the device plays every frame it holds
// (an abort would drop them). The next feeder plays on the running stream without a new start; a
// stop after its end leaves the stream to play out, and once it has played the silence after the
// end it is idle and checkStream() stops it (playing out what the device holds) and closes it.
TEST(RtAudioBackendTest, AFeederThatRunsDryIsHeardToItsLastFrameAndEndsOnce)
{
    const int silence = startSilence(44100);
    for (const std::vector<unsigned>& sizes :
         {std::vector<unsigned>{1024}, std::vector<unsigned>{333, 1, 517, 64}}) {
        for (int given : {0, 300, 1024 + 300, 44100}) {
            SCOPED_TRACE(testing::Message() << given << " frames, " << sizes.size() << " sizes");
            Rig rig;
            rig.device->listening = true;
            rig.device->heldFrames = 4096;
            TestFeeder feeder(given);
            rig.play(&feeder);
            EXPECT_EQ(rig.backend->state(), AudioLayerPrivateInterface::Playing);
            std::vector<std::int16_t> buffer;
            std::size_t after = 0;
            for (std::size_t i = 0; after < 8; ++i) {
                ASSERT_TRUE(rig.device->pull(buffer, sizes[i % sizes.size()]));
                ASSERT_LT(i, 1000u);
                if (!rig.ended.empty())
                    ++after;
            }
            const std::vector<std::int16_t>& heard = rig.device->heard;
            ASSERT_GE(heard.size(), 2u * (silence + given));
            for (std::size_t i = 0; i < heard.size(); ++i) {
                const int frame = int(i / 2);
                const bool sounding = frame >= silence && frame < silence + given;
                ASSERT_EQ(heard[i], sounding ? 16384 : 0) << i;
            }
            EXPECT_EQ(rig.ended, std::vector<wyn::AudioFeeder*>{&feeder});
            EXPECT_TRUE(rig.device->isStreamRunning());
            EXPECT_EQ(rig.device->aborts, 0);
            EXPECT_EQ(rig.backend->state(), AudioLayerPrivateInterface::Stopped);

            TestFeeder next(100);
            const int idleBefore = rig.idle;
            rig.play(&next);
            EXPECT_EQ(rig.device->starts, 1);
            EXPECT_EQ(rig.backend->state(), AudioLayerPrivateInterface::Playing);
            const std::size_t before = heard.size();
            for (int i = 0; i < 4; ++i)
                rig.device->pull(buffer, 1024);
            ASSERT_GE(heard.size(), before + 2u * (silence + 100));
            EXPECT_EQ(heard[before + 2 * std::size_t(silence) - 1], 0);
            EXPECT_EQ(heard[before + 2 * std::size_t(silence)], 16384);
            rig.backend->stop();
            rig.backend->checkStream();
            EXPECT_EQ(rig.device->aborts, 0) << "the end is cut before it is played out";
            std::size_t pulled = 0;
            while (rig.idle == idleBefore && pulled < 44100 * 10) {
                ASSERT_TRUE(rig.device->pull(buffer, 1024));
                pulled += 1024;
            }
            EXPECT_EQ(rig.idle, idleBefore + 1);
            // With the four buffers pulled since the next feeder started.
            EXPECT_GE(pulled + 4 * 1024, 44100 * Backend::IdleSilenceMs / 1000);
            EXPECT_TRUE(rig.device->isStreamRunning()) << "the stream stops itself";
            const std::size_t heardBefore = heard.size();
            rig.backend->checkStream();
            EXPECT_EQ(rig.device->aborts, 0);
            EXPECT_EQ(rig.device->stops, 1);
            EXPECT_EQ(heard.size(), heardBefore) << "what the device held was dropped";
            EXPECT_FALSE(rig.device->isStreamOpen());
        }
    }
}

// A burst of a 1 kHz tone that starts at its peak, then silence: the feeder of a sound whose
// first frames matter, as a count-in's first click. Ends after `frames` frames (negative: never).
class ToneBurst : public TestFeeder
{
public:
    static constexpr int BurstFrames = 441;
    static constexpr float Peak = 0.8f;
    static float sample(int frame)
    {
        return frame < BurstFrames
                   ? Peak * float(std::cos(2 * std::numbers::pi * 1000.0 * frame / 44100.0))
                   : 0.0f;
    }

    explicit ToneBurst(std::int64_t frames = -1) : TestFeeder(frames) {}
    int operator()(float** channels, int count, int frames) override
    {
        const int n = TestFeeder::operator()(channels, count, frames);
        for (int i = 0; i < n; ++i)
            channels[0][i] = channels[1][i] = sample(m_at++);
        return n;
    }

private:
    int m_at = 0;
};

// The left channel of what the stream plays after the back end starts it for feeder: buffers of
// the given sizes in turn, until `frames` frames or the feeder's end.
std::vector<float> playedAfterStart(Rig& rig, wyn::AudioFeeder* feeder,
                                    const std::vector<unsigned>& sizes, std::size_t frames)
{
    rig.play(feeder);
    std::vector<float> played;
    std::vector<std::int16_t> buffer;
    for (std::size_t i = 0; played.size() < frames; ++i) {
        if (!rig.device->pull(buffer, sizes[i % sizes.size()]))
            break;
        for (std::size_t k = 0; k < buffer.size(); k += 2)
            played.push_back(float(buffer[k]) / 32768.0f);
    }
    played.resize(std::min(played.size(), frames));
    return played;
}

// Every start of the stream, for a first feeder, for one after a feeder that ran dry and for one
// that replaces a playing feeder, plays the start's silence and then the feeder's first frames
// whole: what a sound server drops of a starting stream is silence, never the first click of a
// count-in. At 44100 Hz the burst comes frame for frame; at the other rates it keeps its peak and
// its energy.
TEST(RtAudioBackendTest, EveryStartPlaysSilenceAndThenTheFeedersFirstFramesWhole)
{
    for (unsigned rate : {44100u, 48000u, 96000u}) {
        for (const std::vector<unsigned>& sizes :
             {std::vector<unsigned>{1024}, std::vector<unsigned>{333, 1, 517, 64}}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << sizes.size() << " sizes");
            Rig rig(rate);
            const int silence = startSilence(rate);
            const double scale = double(rate) / 44100.0;
            const std::size_t length = std::size_t(silence) + std::size_t(2000 * scale);
            ToneBurst first(4410), second(4410), playing, replacing;
            std::vector<std::vector<float>> starts;
            starts.push_back(playedAfterStart(rig, &first, sizes, 100000));
            EXPECT_EQ(rig.ended, std::vector<wyn::AudioFeeder*>{&first});
            starts.push_back(playedAfterStart(rig, &second, sizes, length));
            playedAfterStart(rig, &playing, sizes, 8000);
            starts.push_back(playedAfterStart(rig, &replacing, sizes, length));
            for (std::size_t start = 0; start < starts.size(); ++start) {
                SCOPED_TRACE(start);
                const std::vector<float>& played = starts[start];
                ASSERT_GE(played.size(), length);
                const auto firstSound =
                    std::find_if(played.begin(), played.end(), [](float v) { return v != 0; });
                EXPECT_GE(firstSound - played.begin(), silence);
                EXPECT_LE(firstSound - played.begin(), silence + 4);
                double energy = 0, peak = 0;
                for (std::size_t i = std::size_t(silence); i < length; ++i) {
                    energy += double(played[i]) * played[i];
                    peak = std::max(peak, double(std::abs(played[i])));
                    if (rate == 44100) {
                        ASSERT_NEAR(played[i], ToneBurst::sample(int(i) - silence), 1e-4) << i;
                    }
                }
                double burst = 0;
                for (int i = 0; i < ToneBurst::BurstFrames; ++i)
                    burst += double(ToneBurst::sample(i)) * ToneBurst::sample(i);
                // The interpolators overshoot the burst's sudden start a little.
                EXPECT_GE(peak, 0.99 * ToneBurst::Peak);
                EXPECT_LE(peak, 1.1 * ToneBurst::Peak);
                EXPECT_NEAR(energy / scale, burst, 0.02 * burst);
            }
        }
    }
}

TEST(RtAudioBackendTest, NotifyGoesOutEveryThirdBufferOf1024Frames)
{
    for (unsigned rate : {44100u, 48000u}) {
        SCOPED_TRACE(rate);
        Rig rig(rate);
        TestFeeder feeder;
        rig.play(&feeder);
        std::vector<std::int16_t> buffer;
        std::vector<int> counts;
        for (int i = 0; i < 7; ++i) {
            rig.device->pull(buffer, 1024);
            counts.push_back(rig.notified);
        }
        EXPECT_EQ(counts, (std::vector<int>{0, 0, 1, 1, 1, 2, 2}));
        // stop() restarts the count.
        rig.backend->stop();
        rig.backend->setFeeder(nullptr);
        for (int i = 0; i < 2; ++i)
            rig.device->pull(buffer, 1024);
        EXPECT_EQ(rig.notified, 2);
    }
}

// However large the device's buffers, feeders are asked for at most 1024 frames at a time, and
// the stream gets the same frames whatever the buffer sizes.
TEST(RtAudioBackendTest, OddAndLargeBuffersCarryTheSameSignal)
{
    // A ramp feeder, to see every frame.
    class Ramp : public TestFeeder
    {
    public:
        int operator()(float** channels, int count, int frames) override
        {
            const int n = TestFeeder::operator()(channels, count, frames);
            for (int i = 0; i < n; ++i)
                channels[0][i] = channels[1][i] = float((m_at++ % 2000) - 1000) / 1000.0f;
            return n;
        }

    private:
        int m_at = 0;
    };
    for (unsigned rate : {44100u, 48000u, 96000u}) {
        SCOPED_TRACE(rate);
        std::vector<std::vector<std::int16_t>> streams;
        for (const std::vector<unsigned>& sizes :
             {std::vector<unsigned>{1024}, std::vector<unsigned>{333, 1, 4096, 517, 64}}) {
            Rig rig(rate);
            Ramp feeder;
            rig.play(&feeder);
            std::vector<std::int16_t> stream, buffer;
            for (std::size_t i = 0; stream.size() < 2 * 20000; ++i) {
                ASSERT_TRUE(rig.device->pull(buffer, sizes[i % sizes.size()]));
                stream.insert(stream.end(), buffer.begin(), buffer.end());
            }
            stream.resize(2 * 20000);
            EXPECT_LE(feeder.largestRequest, Backend::MaxFeederFrames);
            streams.push_back(stream);
        }
        EXPECT_EQ(streams[0], streams[1]);
    }
}

TEST(RtAudioBackendTest, TheMidiWindowFollowsTheFramesTakenFromTheFeeder)
{
    MidiOutBackend midi;
    const MidiOutputOn midiOn(&midi);
    for (unsigned rate : {44100u, 48000u}) {
        SCOPED_TRACE(rate);
        Rig rig(rate);
        TestFeeder feeder;
        rig.play(&feeder);
        std::vector<std::int16_t> buffer;
        int lastEnd = 0;
        for (int i = 0; i < 40; ++i) {
            rig.device->pull(buffer, 1024);
            EXPECT_EQ(midi.windowStart(), lastEnd);
            lastEnd = midi.windowEnd();
        }
        EXPECT_EQ(rig.backend->position(), feeder.currentPosInSample());
        EXPECT_EQ(lastEnd, int(feeder.currentPosInSample() * 1000 / 44100));
    }
}

// The output device changes the way the device selector changes it (select, reopen, resume)
// while the audio thread renders a feeder with MIDI output on: each reopening brings the new
// device's rate to the resampling stage and the feeder goes on from where it stood.
TEST(RtAudioBackendTest, ChangingTheDeviceWhileAFeederRendersMovesToTheNewRate)
{
    MidiOutBackend midi;
    const MidiOutputOn midiOn(&midi);

    auto fake = std::make_unique<FakeAudioDevice>();
    fake->devices = {FakeAudioDevice::device("first", {44100}),
                     FakeAudioDevice::device("second", {48000}),
                     FakeAudioDevice::device("third", {96000})};
    fake->threadBlocks = {1024, 333};
    FakeAudioDevice* device = fake.get();
    Backend backend(std::move(fake));
    TestFeeder feeder;
    backend.setFeeder(&feeder);
    backend.resume();
    const auto rendersOn = [&] {
        const int requests = feeder.requests;
        for (int i = 0; i < 5000 && feeder.requests < requests + 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return feeder.requests >= requests + 3;
    };
    ASSERT_TRUE(rendersOn());

    const struct
    {
        int device;
        unsigned rate;
    } changes[] = {{1, 48000}, {2, 96000}, {0, 44100}, {1, 48000}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.device);
        const std::int64_t before = feeder.currentPosInSample();
        backend.setCurrentDevice(change.device);
        ASSERT_TRUE(backend.openCurrentDevice());
        EXPECT_EQ(device->openedDevice, change.device);
        EXPECT_EQ(backend.streamRate(), change.rate);
        EXPECT_EQ(backend.bufferPeriodMs(), int(1000 * 1024 / change.rate));
        backend.resume();
        ASSERT_TRUE(rendersOn());
        EXPECT_EQ(backend.state(), AudioLayerPrivateInterface::Playing);
        EXPECT_GT(feeder.currentPosInSample(), before);
    }
    backend.stop();
    for (int i = 0; i < 5000 && backend.state() == AudioLayerPrivateInterface::Playing; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(backend.state(), AudioLayerPrivateInterface::Stopped);
}

TEST(RtAudioBackendTest, DevicesNeedTwoOutputsAndAUsableRate)
{
    const struct
    {
        AudioDeviceInfo info;
        unsigned best;
    } cases[] = {
        {FakeAudioDevice::device("a", {44100, 48000}), 44100},
        {FakeAudioDevice::device("b", {48000, 96000}), 48000},
        {FakeAudioDevice::device("c", {96000}), 96000},
        {FakeAudioDevice::device("mono", {44100}, 1), 0},
        {FakeAudioDevice::device("busy", {44100}, 2, false), 0},
        {FakeAudioDevice::device("odd", {22050, 192000}), 0},
        {FakeAudioDevice::device("many", {32000, 96000, 44100}, 8), 44100},
    };
    auto fake = std::make_unique<FakeAudioDevice>();
    for (const auto& c : cases)
        fake->devices.push_back(c.info);
    FakeAudioDevice* device = fake.get();
    Backend backend(std::move(fake));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(backend.bestSampleRate(i), cases[i].best) << i;
    EXPECT_EQ(backend.deviceList(), (QList<int>{0, 1, 2, 6}));
    EXPECT_EQ(backend.deviceName(1), QStringLiteral("b"));
    EXPECT_EQ(backend.deviceName(4), QStringLiteral("<none>"));
    EXPECT_EQ(backend.deviceName(99), QStringLiteral("<none>"));
    EXPECT_EQ(backend.deviceIndex(QStringLiteral("c")), 2);
    EXPECT_EQ(backend.deviceIndex(QStringLiteral("mono")), -1);

    // Without a device of its own the stream opens on the system's default output.
    device->defaultDevice = 2;
    EXPECT_EQ(backend.deviceInUse(), 2);
    backend.setCurrentDevice(1);
    EXPECT_EQ(backend.deviceInUse(), 1);
    backend.setCurrentDevice(-1);

    CoreLogCapture log;
    device->failures["deviceInfo:2"] = "device gone";
    EXPECT_EQ(backend.deviceList(), (QList<int>{0, 1}));
    EXPECT_EQ(backend.bestSampleRate(2), 0u);
    EXPECT_EQ(
        log.linesStartingWith(QStringLiteral("[AudioEngine]")),
        (QStringList{
            "[AudioEngine] Error in AudioLayerPrivateRtAudioBackend::deviceList : device gone",
            "[AudioEngine] Error in AudioLayerPrivateRtAudioBackend::bestSampleRate : device "
            "gone"}));
}

TEST(RtAudioBackendTest, OpeningPicksTheDeviceAndRateAndLogsFailures)
{
    struct Case
    {
        const char* name;
        int selected;
        std::map<std::string, std::string> failures;
        bool opens;
        int device; // device and rate of the opened stream
        unsigned rate;
        int selectedAfter;
        QStringList log; // lines of the core log beginning with "[Audio" (the report aside)
    };
    const Case cases[] = {
        {"default device",
         -1,
         {},
         true,
         1,
         48000,
         -1,
         {"[AudioEngine]Stream SampleRate : 48000", "[AudioEngine]Stream BufferFrameCount : 1024"}},
        {"selected device",
         2,
         {},
         true,
         2,
         96000,
         2,
         {"[AudioEngine]Stream SampleRate : 96000", "[AudioEngine]Stream BufferFrameCount : 1024"}},
        {"selected device without a rate",
         0,
         {},
         true,
         1,
         48000,
         1,
         {"[AudioEngine]Stream SampleRate : 48000", "[AudioEngine]Stream BufferFrameCount : 1024"}},
        {"selected device gone", 7, {}, false, -1, 0, 7, {"[AudioLayer] Failed to resume stream"}},
        {"stream refused",
         -1,
         {{"openStream", "no server"}},
         false,
         -1,
         0,
         -1,
         {"[AudioEngine]Can't open STREAM",
          "[AudioEngine] Error in AudioLayerPrivateRtAudioBackend::openCurrentDevice : no server",
          "[AudioLayer] Failed to resume stream"}},
        {"start refused",
         -1,
         {{"startStream", "busy"}},
         true,
         1,
         48000,
         -1,
         {"[AudioEngine]Stream SampleRate : 48000", "[AudioEngine]Stream BufferFrameCount : 1024",
          "[AudioEngine] Error in AudioLayerPrivateRtAudioBackend::resume : busy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_unique<FakeAudioDevice>();
        fake->devices = {FakeAudioDevice::device("none", {22050}),
                         FakeAudioDevice::device("default", {48000, 96000}),
                         FakeAudioDevice::device("fast", {96000})};
        fake->defaultDevice = 1;
        fake->failures = c.failures;
        FakeAudioDevice* device = fake.get();
        Backend backend(std::move(fake));
        backend.setCurrentDevice(c.selected);
        TestFeeder feeder;
        backend.setFeeder(&feeder);
        CoreLogCapture log;
        backend.resume();
        // A stream that opens and does not start is closed: the play failed.
        const bool plays = c.opens && !c.failures.count("startStream");
        EXPECT_EQ(device->opens, c.opens ? 1 : 0);
        EXPECT_EQ(device->isStreamOpen(), plays);
        EXPECT_EQ(backend.openFailed(), !plays);
        if (c.opens) {
            EXPECT_EQ(device->openedDevice, c.device);
            EXPECT_EQ(device->openedRate, c.rate);
            EXPECT_EQ(backend.bufferFrames(), 1024u);
        }
        EXPECT_EQ(backend.currentDevice(), c.selectedAfter);
        // The failures are the caller's to log: it may try again on a fresh client.
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("[Audio")) +
                      backend.takeResumeFailures().lines,
                  c.log);
        EXPECT_EQ(backend.state(), plays ? AudioLayerPrivateInterface::Playing
                                         : AudioLayerPrivateInterface::Stopped);
    }
}

// With no device selected the stream opens on the system's default output only when it has
// outputs (a sound server may name a sink's monitor as its default), else on the first device
// that has; with none, nothing opens.
TEST(RtAudioBackendTest, WithoutASelectedDeviceTheFirstWithOutputsStandsInForTheDefault)
{
    const auto monitor = FakeAudioDevice::device("Monitor of Null Output", {44100}, 0);
    const auto sink = FakeAudioDevice::device("Null Output", {48000});
    // A busy JACK server refuses the client that probes its ports for a moment.
    const auto unprobed = FakeAudioDevice::device("system", {}, 0, false);
    const struct
    {
        const char* name;
        std::vector<AudioDeviceInfo> devices;
        unsigned defaultDevice;
        int opened; // -1: nothing opens
        unsigned rate = 48000;
    } rows[] = {
        {"default without outputs, a later one with two", {monitor, monitor, sink}, 0, 2},
        {"default with two", {sink, monitor, sink}, 2, 2},
        {"default with two, first", {sink, monitor}, 0, 0},
        {"none with outputs", {monitor, monitor}, 1, -1},
        // Its outputs are not known: it is taken as the system names it, at the first rate.
        {"default not probed, a later one with two", {unprobed, sink}, 0, 0, 44100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto fake = std::make_unique<FakeAudioDevice>();
        fake->devices = row.devices;
        fake->defaultDevice = row.defaultDevice;
        FakeAudioDevice* device = fake.get();
        Backend backend(std::move(fake));
        CoreLogCapture log;
        EXPECT_EQ(backend.deviceInUse(), row.opened);
        EXPECT_EQ(backend.openCurrentDevice(), row.opened != -1);
        EXPECT_EQ(device->openedDevice, row.opened);
        EXPECT_EQ(backend.currentDevice(), -1);
        if (row.opened != -1)
            EXPECT_EQ(device->openedRate, row.rate);
        else
            EXPECT_EQ(log.linesStartingWith(QStringLiteral("[AudioEngine] Error")),
                      QStringList{"[AudioEngine] Error in "
                                  "AudioLayerPrivateRtAudioBackend::openCurrentDevice : no output "
                                  "device"});
    }
}

TEST(RtAudioBackendTest, ADefaultDeviceWithoutAUsableRateOpensAt44100)
{
    auto fake = std::make_unique<FakeAudioDevice>();
    fake->devices = {FakeAudioDevice::device("odd", {22050})};
    FakeAudioDevice* device = fake.get();
    Backend backend(std::move(fake));
    CoreLogCapture log;
    EXPECT_TRUE(backend.openCurrentDevice());
    EXPECT_EQ(device->openedRate, 44100u);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("[AudioEngine]Stream SampleRate 0")),
              QStringList{"[AudioEngine]Stream SampleRate 0 for dev_id : 0"});
    // The report names every device.
    const QString report = backend.report();
    EXPECT_TRUE(report.contains(QStringLiteral("\n====== device 0 : ========\n")));
    EXPECT_TRUE(
        report.contains(QString(35, QLatin1Char(' ')) + QStringLiteral("name           : odd\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("supported samplerates : 22050 \nnativeformat2\n")));
}

TEST(RtAudioBackendTest, StopAsksTheFeederAndTheAudioThreadEndsIt)
{
    Rig rig;
    TestFeeder feeder;
    rig.play(&feeder);
    std::vector<std::int16_t> buffer;
    ASSERT_TRUE(rig.device->pull(buffer, 1024));
    rig.backend->stop();
    EXPECT_EQ(rig.backend->state(), AudioLayerPrivateInterface::Playing);
    // The next buffer ends the feeder; the stream runs on for a while, so that its fade is heard.
    EXPECT_TRUE(rig.device->pull(buffer, 1024));
    EXPECT_EQ(rig.backend->state(), AudioLayerPrivateInterface::Stopped);
    EXPECT_EQ(rig.ended.size(), 1u);
    EXPECT_TRUE(rig.device->isStreamRunning());
    // A second stop leaves the faded stream alone.
    rig.backend->stop();
    EXPECT_EQ(rig.device->aborts, 0);

    // A null feeder plays silence and keeps the stream running.
    rig.backend->setFeeder(nullptr);
    rig.backend->resume();
    EXPECT_TRUE(rig.device->pull(buffer, 512));
    EXPECT_EQ(buffer, std::vector<std::int16_t>(1024, 0));
    EXPECT_EQ(rig.backend->state(), AudioLayerPrivateInterface::Stopped);
}

// A stop in the middle of a held note, at each rate and in buffers of 1024 frames, of odd sizes
// and of 64 frames (a fade longer than a buffer): the device hears the note at its level up to
// the stop, then a fall to silence over about 5 ms with no step larger than 2 % of the level, and
// nothing after it. The sound ends within a buffer and the frames pulled ahead of the stop, the
// feeder's end is reported once, and the stream is idle only after some silence; it is then
// stopped once the device has played out what it holds, however much that is (an abort drops
// it: with more held than the silence, a cut from the level to 0).
TEST(RtAudioBackendTest, AStopFallsToSilenceOverAFewMilliseconds)
{
    const std::vector<std::vector<unsigned>> buffers = {{1024}, {333, 1, 517, 64}, {64}};
    for (unsigned rate : {44100u, 48000u, 96000u}) {
        for (const std::vector<unsigned>& sizes : buffers) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, buffers of " << sizes.front());
            Rig rig(rate);
            rig.device->listening = true;
            // More than the silence after the fade.
            rig.device->heldFrames = rate * (Backend::IdleSilenceMs + 200) / 1000;
            TestFeeder feeder;
            rig.play(&feeder);
            const std::vector<std::int16_t>& heard = rig.device->heard;
            std::vector<std::int16_t> buffer;
            std::size_t next = 0;
            const std::size_t stopAt = std::size_t(startSilence(rate)) + rate / 10;
            while (heard.size() < 2 * stopAt)
                ASSERT_TRUE(rig.device->pull(buffer, sizes[next++ % sizes.size()]));
            const std::size_t stopped = heard.size() / 2;
            rig.backend->stop();
            std::size_t framesAfterStop = 0;
            for (std::size_t pulled = 0; rig.idle == 0; ++pulled) {
                ASSERT_LT(pulled, rate);
                const unsigned size = sizes[next++ % sizes.size()];
                ASSERT_TRUE(rig.device->pull(buffer, size));
                framesAfterStop += size;
            }
            // Past the fade the stream plays silence and is then idle, and stopped once the
            // device has played what it holds.
            EXPECT_GE(framesAfterStop, rate * Backend::IdleSilenceMs / 1000);
            EXPECT_EQ(rig.ended, std::vector<wyn::AudioFeeder*>{&feeder});
            EXPECT_EQ(rig.device->aborts, 0);
            rig.backend->checkStream();
            EXPECT_EQ(rig.device->aborts, 0);
            EXPECT_EQ(rig.device->stops, 1);
            EXPECT_FALSE(rig.device->isStreamOpen());

            const double level = 16384;
            std::vector<double> left;
            for (std::size_t i = 0; i < heard.size(); i += 2)
                left.push_back(heard[i]);
            const auto full = [&](double v) { return v >= 0.99 * level; };
            const std::size_t first =
                std::size_t(std::find_if(left.begin(), left.end(), full) - left.begin());
            const std::size_t lastFull =
                left.size() - 1 -
                std::size_t(std::find_if(left.rbegin(), left.rend(), full) - left.rbegin());
            const std::size_t silent =
                left.size() - std::size_t(std::find_if(left.rbegin(), left.rend(),
                                                       [](double v) { return v != 0; }) -
                                          left.rbegin());
            ASSERT_LT(first, stopped);
            for (std::size_t i = first; i <= lastFull; ++i)
                ASSERT_TRUE(full(left[i])) << "a gap before the stop at frame " << i;
            ASSERT_GE(lastFull + 1, stopped);
            EXPECT_LE(silent, stopped + std::size_t(Backend::MaxFeederFrames) +
                                  std::size_t(*std::max_element(sizes.begin(), sizes.end())) +
                                  rate * Backend::StopFadeMs / 1000);
            const double fadeMs = 1000.0 * double(silent - lastFull - 1) / rate;
            EXPECT_GE(fadeMs, 4.0);
            EXPECT_LE(fadeMs, 6.0);
            // From 50 ms before the stop: the interpolators overshoot the start a little.
            double step = 0;
            for (std::size_t i = stopped - rate / 20; i < left.size(); ++i)
                step = std::max(step, std::abs(left[i] - left[i - 1]));
            EXPECT_LE(step, 0.02 * level);
        }
    }
}

} // namespace
