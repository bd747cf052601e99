// Plays a sine through PulseAudio's null sink and checks what its monitor recorded. Skips when
// PulseAudio or its recorder is not installed, or its server cannot start here.
#include "audio/audiolayerprivatertaudiobackend.h"
#include "audio/rtaudiodeviceapi.h"
#include "childprocess.h"
#include "fakeaudiodevice.h"
#include "filesystem/filehandle.h"
#include "filesystem/ramfilesystem.h"
#include "privatesoundservers.h"
#include "signalanalysis.h"
#include "utils/wavfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace {

// A sine at 44100 Hz for a given number of frames.
class SineFeeder : public wyn::AudioFeeder
{
public:
    SineFeeder(double frequency, float amplitude, std::int64_t frames)
        : wyn::AudioFeeder(QStringLiteral("sine")), m_frequency(frequency), m_amplitude(amplitude),
          m_frames(frames)
    {
    }
    // Audio thread.
    int operator()(float** channels, int, int frames) override
    {
        std::int64_t at = m_at.load();
        const int n = int(std::min<std::int64_t>(frames, m_frames - at));
        for (int i = 0; i < n; ++i, ++at)
            channels[0][i] = channels[1][i] =
                m_amplitude *
                float(std::sin(2 * std::numbers::pi * m_frequency * double(at) / 44100.0));
        m_at = at;
        return n;
    }
    bool songEnded() const override { return m_at >= m_frames; }
    void play() override {}
    void stop() override { m_frames = 0; }
    void fadeout() override {}
    std::int64_t currentPosInSample() const override { return m_at; }

private:
    double m_frequency;
    float m_amplitude;
    std::atomic<std::int64_t> m_frames;
    // Written by the audio thread, read by the test's.
    std::atomic<std::int64_t> m_at{0};
};

// Milliseconds a call of the caller's thread takes.
qint64 msTaken(const std::function<void()>& call)
{
    QElapsedTimer timer;
    timer.start();
    call();
    return timer.elapsed();
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QThread::msleep(10);
    return done();
}

TEST(PulseAudioPlaybackTest, ASinePlayedThroughTheNullSinkIsRecordedIntact)
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString recorder = QStandardPaths::findExecutable(QStringLiteral("parec"));
    if (server.isEmpty() || recorder.isEmpty())
        GTEST_SKIP() << "PulseAudio is not installed";

    QTemporaryDir dir;
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = runtime + QStringLiteral("/pulse/native");
    // The server, the recorder and this process's client all meet in the private folder.
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());

    ChildProcess pulse;
    if (!pulse.start(server, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                              QStringLiteral("--exit-idle-time=-1"),
                              QStringLiteral("--load=module-native-protocol-unix"),
                              QStringLiteral("--load=module-null-sink sink_name=test_sink "
                                             "rate=48000")}) ||
        !waitFor([&] { return QFile::exists(socket); }, 5000))
        GTEST_SKIP() << "PulseAudio cannot start here";

    const QString recording = dir.filePath(QStringLiteral("rec.wav"));
    ChildProcess parec;
    ASSERT_TRUE(
        parec.start(recorder, {QStringLiteral("--latency-msec=20"), QStringLiteral("-d"),
                               QStringLiteral("test_sink.monitor"), QStringLiteral("--rate=48000"),
                               QStringLiteral("--channels=2"), QStringLiteral("--format=s16le"),
                               QStringLiteral("--file-format=wav"), recording}));
    // The recorder needs about two seconds before it records without a stall.
    QThread::msleep(2100);

    CoreLogCapture log;
    {
        AudioLayerPrivateRtAudioBackend backend(
            std::make_unique<RtAudioDeviceApi>(QStringLiteral("pulse")));
        SineFeeder sine(1000.0, 0.5f, 44100 * 3 / 2);
        backend.setFeeder(&sine);
        backend.resume();
        ASSERT_FALSE(backend.openFailed()) << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(
            waitFor([&] { return backend.state() != AudioLayerPrivateInterface::Playing; }, 10000));
        EXPECT_TRUE(sine.songEnded());
    }
    QThread::msleep(500);
    ASSERT_TRUE(parec.terminate(5000));

    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    filesystem::RAMFileSystem memory;
    memory.setFileData(QStringLiteral("rec.wav"), file.readAll());
    const utils::WavFile wav(&memory, QStringLiteral("rec.wav"));
    ASSERT_EQ(wav.getNbChannels(), 2);
    const float* samples = wav.getFloatDataPointer();
    std::vector<float> left;
    for (std::int64_t i = 0; i < wav.getLength(); ++i)
        left.push_back(samples[2 * i]);

    // The sounding part: from the first to the last sample above a tenth of the amplitude,
    // trimmed by 50 ms at both ends.
    auto loud = [](float v) { return std::abs(v) > 0.05f; };
    const auto first = std::find_if(left.begin(), left.end(), loud);
    const auto last = std::find_if(left.rbegin(), left.rend(), loud).base();
    ASSERT_GT(last - first, 48000) << "less than a second of sound was recorded";
    const std::vector<float> sound(first + 2400, last - 2400);

    const double frequency = measuredFrequency(sound, 48000.0);
    const double rms = rootMeanSquare(sound);
    RecordProperty("frequency", std::to_string(frequency));
    RecordProperty("rms", std::to_string(rms));
    EXPECT_NEAR(frequency, 1000.0, 2.0);
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.05);
}

// The left channel of a 16-bit stereo recording, full scale 1.0.
std::vector<float> leftChannel(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    filesystem::RAMFileSystem memory;
    memory.setFileData(QStringLiteral("rec.wav"), file.readAll());
    const utils::WavFile wav(&memory, QStringLiteral("rec.wav"));
    if (wav.getNbChannels() != 2)
        return {};
    const float* samples = wav.getFloatDataPointer();
    std::vector<float> left;
    for (std::int64_t i = 0; i < wav.getLength(); ++i)
        left.push_back(samples[2 * i]);
    return left;
}

// Every core spins while it lives.
class BusyCores
{
public:
    explicit BusyCores(bool on)
    {
        for (unsigned i = 0; on && i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            m_threads.emplace_back([this] {
                while (!m_done.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyCores()
    {
        m_done = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::vector<std::thread> m_threads;
};

// A stop while a sine plays, on a stream whose server holds more than the silence the stream
// plays after the fade (PULSE_LATENCY_MSEC asks PulseAudio for 600 ms, as a busy machine makes
// it hold): the stream, idle, is stopped as the audio layer does on the idle report, and the
// recording falls to silence, not cut where the server was playing: its last millisecond is at
// most a third as loud as the sound 7 to 12 ms before. On an idle machine and with every core
// busy.
TEST(PulseAudioPlaybackTest, AStopFallsToSilenceHoweverMuchTheServerHolds)
{
    const QString recorder = QStandardPaths::findExecutable(QStringLiteral("parec"));
    PrivatePulse pulse;
    if (recorder.isEmpty() || !pulse.start())
        GTEST_SKIP() << "PulseAudio is not installed or cannot start here";
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "every core busy" : "an idle machine");
        QTemporaryDir dir;
        const QString recording = dir.filePath(QStringLiteral("rec.wav"));
        {
            ChildProcess parec;
            ASSERT_TRUE(parec.start(
                recorder, {QStringLiteral("--latency-msec=20"), QStringLiteral("-d"),
                           QStringLiteral("test_sink.monitor"), QStringLiteral("--rate=48000"),
                           QStringLiteral("--channels=2"), QStringLiteral("--format=s16le"),
                           QStringLiteral("--file-format=wav"), recording}));
            QThread::msleep(2100);
            const BusyCores cores(busy);
            CoreLogCapture log;
            {
                // Read as the stream connects, by this process's client only.
                qputenv("PULSE_LATENCY_MSEC", "600");
                AudioLayerPrivateRtAudioBackend backend(
                    std::make_unique<RtAudioDeviceApi>(QStringLiteral("pulse")));
                std::atomic<bool> idle{false};
                QObject::connect(&backend, &AudioLayerPrivateInterface::streamIdle,
                                 [&] { idle = true; });
                SineFeeder sine(440.0, 0.5f, 44100 * 60);
                backend.setFeeder(&sine);
                backend.resume();
                qunsetenv("PULSE_LATENCY_MSEC");
                ASSERT_FALSE(backend.openFailed())
                    << log.lines().join(QLatin1Char('\n')).toStdString();
                ASSERT_TRUE(waitFor([&] { return sine.currentPosInSample() > 44100; }, 10000));
                backend.stop();
                ASSERT_TRUE(waitFor([&] { return idle.load(); }, 10000));
                RecordProperty(busy ? "idle_stop_busy_ms" : "idle_stop_ms",
                               int(msTaken([&] { backend.checkStream(); })));
                backend.setFeeder(nullptr);
            }
            EXPECT_EQ(log.linesStartingWith(QStringLiteral("[AudioEngine] Error"))
                          .join(QLatin1Char('\n'))
                          .toStdString(),
                      "");
            QThread::msleep(500);
            ASSERT_TRUE(parec.terminate(5000));
        }
        const std::vector<float> left = leftChannel(recording);
        const auto audible = [](float v) { return std::abs(v) > 0.001f; };
        const auto lastAudible = std::find_if(left.rbegin(), left.rend(), audible);
        ASSERT_NE(lastAudible, left.rend()) << "nothing was recorded";
        const std::size_t last = std::size_t(left.rend() - lastAudible) - 1;
        const std::size_t ms = 48;
        ASSERT_GT(last, 12 * ms);
        const auto peak = [&](std::size_t from, std::size_t to) {
            float most = 0;
            for (std::size_t i = from; i < to; ++i)
                most = std::max(most, std::abs(left[i]));
            return most;
        };
        const float before = peak(last + 1 - 12 * ms, last + 1 - 7 * ms);
        const float lastMs = peak(last + 1 - ms, last + 1);
        RecordProperty(busy ? "peaks_busy" : "peaks",
                       std::to_string(before) + " before the fall, " + std::to_string(lastMs) +
                           " in the last ms");
        EXPECT_GE(before, 0.1f) << "the stop came in the sound";
        EXPECT_LE(lastMs, before / 3) << "the sound is cut: " << before << " before the fall, "
                                      << lastMs << " in its last millisecond";
    }
}

// The sound server goes away while a feeder plays, and while the stream stands open with nothing
// playing: the stream is reported lost once, the feeder that played ends, nothing is thrown
// from the audio thread (which would end the process), and once the server is back the next
// resume() plays again.
TEST(PulseAudioPlaybackTest, ALostServerEndsThePlayAndTheNextResumeOpensItAgain)
{
    PrivatePulse pulse;
    if (!pulse.start())
        GTEST_SKIP() << "PulseAudio is not installed or cannot start here";
    CoreLogCapture log;
    AudioLayerPrivateRtAudioBackend backend(
        std::make_unique<RtAudioDeviceApi>(QStringLiteral("pulse")));
    std::atomic<int> losses{0};
    std::vector<wyn::AudioFeeder*> ends;
    std::mutex endsLock;
    QObject::connect(&backend, &AudioLayerPrivateInterface::outputLost, [&] { ++losses; });
    QObject::connect(&backend, &AudioLayerPrivateInterface::feederEnded,
                     [&](wyn::AudioFeeder* feeder) {
                         std::lock_guard lock(endsLock);
                         ends.push_back(feeder);
                     });
    const auto playing = [&] { return backend.state() == AudioLayerPrivateInterface::Playing; };
    const auto endsSoFar = [&] {
        std::lock_guard lock(endsLock);
        return ends;
    };

    for (const bool whilePlaying : {true, false}) {
        SCOPED_TRACE(whilePlaying ? "while playing" : "while idle");
        const int lossesBefore = losses;
        SineFeeder before(440.0, 0.3f, 44100 * 60);
        backend.setFeeder(&before);
        backend.resume();
        ASSERT_FALSE(backend.openFailed()) << log.lines().join(QLatin1Char('\n')).toStdString();
        if (!whilePlaying) {
            // A stopped play, suspended, leaves the stream open and stopped. (A play stopped
            // lets the stream run on with silence for a while, one run dry for good, and the
            // server's end then would come during that.)
            QThread::msleep(100);
            backend.stop();
            ASSERT_TRUE(waitFor([&] { return !playing(); }, 5000));
            backend.suspend();
        }
        QThread::msleep(300);
        pulse.stop();

        SineFeeder after(440.0, 0.3f, 44100 * 60);
        if (!whilePlaying) {
            // The next play starts the stream on the dead connection.
            backend.setFeeder(&after);
            backend.resume();
        }
        EXPECT_TRUE(waitFor([&] { return losses > lossesBefore; }, 5000));
        QThread::msleep(200);
        EXPECT_EQ(losses, lossesBefore + 1);
        EXPECT_TRUE(backend.isOutputLost());
        EXPECT_FALSE(playing());
        wyn::AudioFeeder* const cut = whilePlaying ? &before : &after;
        const std::vector<wyn::AudioFeeder*> ended = endsSoFar();
        EXPECT_EQ(std::count(ended.begin(), ended.end(), cut), 1);
        if (whilePlaying) {
            EXPECT_FALSE(before.songEnded()) << "the feeder was not pulled to its end";
        }

        ASSERT_TRUE(pulse.start());
        SineFeeder again(440.0, 0.3f, 44100 * 60);
        backend.setFeeder(&again);
        backend.resume();
        EXPECT_FALSE(backend.openFailed());
        EXPECT_FALSE(backend.isOutputLost());
        EXPECT_TRUE(waitFor([&] { return again.currentPosInSample() > 44100 / 10; }, 5000));
        EXPECT_TRUE(playing());
        backend.setFeeder(nullptr);
    }
}

// The sound server freezes (SIGSTOP) while a feeder plays: the audio thread then waits inside the
// server's write, and no call of the caller's thread may wait for it for good. Each way the play
// can end is a row: the feeder abandoned after a stop that the audio thread never takes up (the
// abort waits for the write), and the stream watch finding the stream stalled. Each row reports
// the loss once and answers in time; a new client of the frozen server gives up at once; and once
// the server goes on, what was given up (the RtAudio, its threads, its connection) is closed and
// freed, and a new client plays again. In time: the one call that finds the server frozen waits
// its limit and no more, every other call answers within half the shortest limit, so that any
// call that waits for the frozen server (for its limit or for good) is seen.
TEST(PulseAudioPlaybackTest, AFrozenServerCostsOnlyTheSound)
{
    constexpr qint64 AtOnceMs = RtAudioDeviceApi::ControlLimitMs / 2;
    PrivatePulse pulse;
    if (!pulse.start())
        GTEST_SKIP() << "PulseAudio is not installed or cannot start here";
    CoreLogCapture log;
    for (const bool byWatch : {false, true}) {
        SCOPED_TRACE(byWatch ? "the stream watch" : "an abandoned feeder");
        // A server that has just gone on may take a while over what waited meanwhile.
        ASSERT_TRUE(waitFor([] { return RtAudioDeviceApi::givenUpCount() == 0; }, 15000));
        auto backend = std::make_unique<AudioLayerPrivateRtAudioBackend>(
            std::make_unique<RtAudioDeviceApi>(QStringLiteral("pulse")));
        std::atomic<int> losses{0};
        QObject::connect(backend.get(), &AudioLayerPrivateInterface::outputLost, [&] { ++losses; });
        SineFeeder sine(440.0, 0.3f, 44100 * 60);
        backend->setFeeder(&sine);
        backend->resume();
        ASSERT_FALSE(backend->openFailed()) << log.lines().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(waitFor([&] { return sine.currentPosInSample() > 44100 / 10; }, 5000));

        pulse.freeze(true);
        if (byWatch) {
            // The write blocks once the server's buffer is full; the watch then finds no buffer
            // asked for within its limit.
            qint64 longestCheck = 0;
            ASSERT_TRUE(waitFor(
                [&] {
                    longestCheck = std::max(longestCheck, msTaken([&] { backend->checkStream(); }));
                    return losses > 0;
                },
                30000));
            RecordProperty("longest_check_ms", int(longestCheck));
            EXPECT_LT(longestCheck, AtOnceMs);
        } else {
            // The server's buffer takes a while to fill after the freeze, and until then the
            // audio thread would take up the stop and end the feeder itself: the stop is asked
            // once the feeder has stood still for half a second, with the audio thread held in
            // the server's write.
            ASSERT_TRUE(waitFor(
                [&] {
                    const auto before = sine.currentPosInSample();
                    QThread::msleep(500);
                    return sine.currentPosInSample() == before;
                },
                20000));
            // The abort waits for the frozen server for its limit.
            const qint64 abandoning = msTaken([&] {
                backend->stop();
                EXPECT_EQ(backend->abandonFeeder(), &sine);
            });
            RecordProperty("abandon_ms", int(abandoning));
            EXPECT_LT(abandoning, RtAudioDeviceApi::ControlLimitMs + AtOnceMs);
            ASSERT_TRUE(waitFor([&] { return losses > 0; }, 1000));
        }
        EXPECT_TRUE(backend->isOutputLost());
        EXPECT_NE(backend->state(), AudioLayerPrivateInterface::Playing);
        EXPECT_EQ(RtAudioDeviceApi::givenUpCount(), 1);

        // Nothing of the frozen server is waited for again: neither a new client nor a play, nor
        // the end of the back end.
        const qint64 refusing = msTaken([&] {
            RtAudioDeviceApi another(QStringLiteral("pulse"));
            EXPECT_EQ(another.deviceCount(), 0u);
            SineFeeder refused(440.0, 0.3f, 44100);
            backend->setFeeder(&refused);
            backend->resume();
            EXPECT_TRUE(backend->openFailed());
            backend->setFeeder(nullptr);
            backend.reset();
        });
        RecordProperty(byWatch ? "refused_after_watch_ms" : "refused_after_abandon_ms",
                       int(refusing));
        EXPECT_LT(refusing, AtOnceMs);
        EXPECT_EQ(losses, 1);

        pulse.freeze(false);
        EXPECT_TRUE(waitFor([] { return RtAudioDeviceApi::givenUpCount() == 0; }, 10000))
            << "what was given up is freed once the server answers";
        AudioLayerPrivateRtAudioBackend again(
            std::make_unique<RtAudioDeviceApi>(QStringLiteral("pulse")));
        SineFeeder next(440.0, 0.3f, 44100 * 60);
        again.setFeeder(&next);
        again.resume();
        EXPECT_FALSE(again.openFailed());
        EXPECT_TRUE(waitFor([&] { return next.currentPosInSample() > 44100 / 10; }, 5000));
        again.setFeeder(nullptr);
    }
}

} // namespace
