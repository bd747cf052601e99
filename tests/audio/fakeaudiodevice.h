#pragma once

#include "audio/audiodeviceapi.h"
#include "kv/core.h"
#include "wyn/audiofeeder.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A sound system for tests: a table of devices, failures on request, and a stream that a test
// drives one buffer at a time with pull(), or that pulls buffers on a thread of its own once
// started (when threadBlocks is not empty), cycling through threadBlocks' sizes: as fast as it
// can, or at the pace of a sound card with realTime. blockObserver, when set, sees every block
// pulled on that thread (called on it).
class FakeAudioDevice : public AudioDeviceApi
{
public:
    static AudioDeviceInfo device(const char* name, std::vector<unsigned> rates,
                                  unsigned outputChannels = 2, bool probed = true)
    {
        AudioDeviceInfo info;
        info.probed = probed;
        info.name = QString::fromLatin1(name);
        info.outputChannels = outputChannels;
        info.sampleRates = std::move(rates);
        info.nativeFormats = 2;
        return info;
    }

    ~FakeAudioDevice() override { joinThread(); }

    std::vector<AudioDeviceInfo> devices;
    unsigned defaultDevice = 0;
    unsigned grantedFrames = 0; // 0: the frames asked for
    std::vector<unsigned> threadBlocks;
    bool realTime = false;
    std::function<void(const std::vector<std::int16_t>&)> blockObserver;
    // Operation ("deviceCount", "deviceInfo:<n>", "openStream", "startStream") -> error message.
    std::map<std::string, std::string> failures;
    // The same, for the client in use only: a rescan makes a fresh client without them.
    std::map<std::string, std::string> clientFailures;
    // Operation -> how many of its next calls are refused, as a busy sound server refuses for a
    // moment.
    std::map<std::string, int> refusals;
    // An operation whose call outlasts its limit, as RtAudioDeviceApi gives it up: the call
    // fails, the client and its stream are gone, and until a rescan no device is found.
    std::string hangsOn;

    int openedDevice = -1;
    unsigned openedRate = 0;
    unsigned openedFlags = 0;
    int opens = 0;
    int starts = 0;
    bool lookAgain = false;
    std::vector<AudioDeviceInfo> system;
    int rescans = 0;
    std::atomic<int> aborts{0};
    int stops = 0;

    unsigned deviceCount() override
    {
        fail("deviceCount");
        return m_clientGone ? 0 : unsigned(devices.size());
    }
    AudioDeviceInfo deviceInfo(unsigned index) override
    {
        fail("deviceInfo:" + std::to_string(index));
        if (index >= devices.size())
            throw AudioDeviceError("invalid device");
        return devices[index];
    }
    unsigned defaultOutputDevice() override { return defaultDevice; }
    void openStream(unsigned index, unsigned rate, unsigned* frames, unsigned flags,
                    AudioStreamClient* client) override
    {
        fail("openStream");
        if (m_open)
            throw AudioDeviceError("a stream is already open");
        m_open = true;
        openedDevice = int(index);
        openedRate = rate;
        openedFlags = flags;
        if (grantedFrames)
            *frames = grantedFrames;
        m_client = client;
        ++opens;
    }
    void closeStream() override
    {
        touchHung();
        m_running = false;
        joinThread();
        m_open = false;
    }
    void startStream() override
    {
        fail("startStream");
        if (!m_open)
            throw AudioDeviceError("no stream is open");
        joinThread();
        m_hung = false;
        m_lastPull = std::chrono::steady_clock::now();
        m_running = true;
        ++starts;
        if (!threadBlocks.empty())
            m_thread = std::thread([this] { runThread(); });
    }
    // What the device holds is played out.
    void stopStream() override
    {
        touchHung();
        m_running = false;
        joinThread();
        ++stops;
    }
    // Does not wait for the audio thread, which may be stuck. What the device held is not heard.
    void abortStream() override
    {
        touchHung();
        if (m_running && listening)
            heard.resize(heard.size() - std::min(heard.size(), std::size_t(heldFrames) * 2));
        m_running = false;
        ++aborts;
    }
    bool isStreamOpen() const override { return m_open; }
    bool isStreamRunning() const override { return m_running; }
    unsigned streamSampleRate() override { return openedRate; }
    // With lookAgain, a new look finds the devices of `system` (a sound server that started).
    bool rescan() override
    {
        ++rescans;
        if (!lookAgain || m_open)
            return false;
        devices = system;
        clientFailures.clear();
        hangsOn.clear();
        m_clientGone = false;
        return true;
    }

    // The sound server closes the stream without a word, as a JACK server that shuts down does:
    // the stream stops and is closed, and its client hears nothing.
    void closeSilently()
    {
        m_running = false;
        joinThread();
        m_open = false;
    }

    // The stream stops asking for buffers and stays running, as a JACK stream whose server died
    // and whose close hangs: a call into it (stop, abort, close) would never return, and is
    // counted in callsIntoHungStream instead.
    void hangSilently()
    {
        m_hung = true;
        joinThread();
    }
    int callsIntoHungStream = 0;
    // With giveUpHungCalls, a call into a hung stream fails as one that outlasted its limit, and
    // the stream is gone.
    bool giveUpHungCalls = false;
    int givenUp = 0;

    // Lets the stream go once it has asked for no buffer for stallMs, as RtAudioDeviceApi does.
    bool dropStalledStream(int stallMs) override
    {
        lastStallLimitMs = stallMs;
        if (!m_running || std::chrono::steady_clock::now() - m_lastPull.load() <
                              std::chrono::milliseconds(stallMs))
            return false;
        m_running = false;
        m_open = false;
        m_hung = false;
        ++drops;
        return true;
    }
    int drops = 0;
    int lastStallLimitMs = 0;

    // The device goes away, as a sound server that stops: the stream stops for good (it stays
    // open until closed) and its client hears of the loss, on the calling thread.
    void loseStream()
    {
        m_running = false;
        joinThread();
        m_client->streamLost();
    }

    // One buffer of the running stream; false when it is not running.
    bool pull(std::vector<std::int16_t>& buffer, unsigned frames)
    {
        if (!m_running)
            return false;
        m_lastPull = std::chrono::steady_clock::now();
        buffer.assign(std::size_t(frames) * 2, 12345);
        m_client->render(buffer.data(), frames);
        if (listening)
            heard.insert(heard.end(), buffer.begin(), buffer.end());
        return true;
    }

    // With listening, what the device plays of the buffers pulled (by the test's thread): all of
    // them but the last heldFrames frames before an abort, which the device held and had not
    // played yet. Interleaved stereo.
    bool listening = false;
    std::vector<std::int16_t> heard;
    unsigned heldFrames = 0;

private:
    void fail(const std::string& operation)
    {
        for (const auto* table : {&failures, &clientFailures}) {
            auto failure = table->find(operation);
            if (failure != table->end())
                throw AudioDeviceError(failure->second);
        }
        if (auto refusal = refusals.find(operation);
            refusal != refusals.end() && refusal->second > 0) {
            --refusal->second;
            throw AudioDeviceError(operation + ": refused for a moment");
        }
        if (m_clientGone && operation != "deviceCount")
            throw AudioDeviceError("the sound system did not answer");
        if (operation == hangsOn) {
            m_running = false;
            joinThread();
            m_open = false;
            m_clientGone = true;
            throw AudioDeviceError(operation + ": the sound system did not answer");
        }
    }
    void runThread()
    {
        std::vector<std::int16_t> buffer;
        auto due = std::chrono::steady_clock::now();
        for (std::size_t i = 0; m_running && !m_hung; ++i) {
            const unsigned frames = threadBlocks[i % threadBlocks.size()];
            if (!pull(buffer, frames))
                break;
            if (blockObserver)
                blockObserver(buffer);
            if (realTime) {
                due += std::chrono::microseconds(std::int64_t(frames) * 1000000 /
                                                 std::max(openedRate, 1u));
                std::this_thread::sleep_until(due);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
    }
    void joinThread()
    {
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

    void touchHung()
    {
        if (!m_hung)
            return;
        ++callsIntoHungStream;
        if (giveUpHungCalls) {
            // As RtAudioDeviceApi when a call outlasts its limit: the stream is given up.
            m_hung = false;
            m_running = false;
            m_open = false;
            ++givenUp;
            throw AudioDeviceError("the sound system did not answer");
        }
    }

    bool m_open = false;
    bool m_clientGone = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_hung{false};
    std::atomic<std::chrono::steady_clock::time_point> m_lastPull{};
    AudioStreamClient* m_client = nullptr;
    std::thread m_thread;
};

// A feeder of a constant level for a given number of frames (negative: forever). It records the
// largest request, and can be made to hold the audio thread inside a request until released.
class TestFeeder : public wyn::AudioFeeder
{
public:
    explicit TestFeeder(std::int64_t frames = -1, float level = 0.5f)
        : wyn::AudioFeeder(QStringLiteral("test")), m_frames(frames), m_level(level)
    {
    }

    int operator()(float** channels, int, int frames) override
    {
        ++requests;
        largestRequest = std::max(largestRequest.load(), frames);
        if (m_stall) {
            std::unique_lock lock(m_mutex);
            m_stalled = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_stall; });
        }
        if (m_stopped)
            return 0;
        const std::int64_t left = m_frames < 0 ? frames : m_frames - m_given;
        const int n = int(std::min<std::int64_t>(frames, left));
        for (int i = 0; i < n; ++i)
            channels[0][i] = channels[1][i] = m_level;
        m_given += n;
        return n;
    }
    bool songEnded() const override { return false; }
    void play() override { m_stopped = false; }
    void stop() override { m_stopped = true; }
    void fadeout() override {}
    std::int64_t currentPosInSample() const override { return m_given; }

    void stallNextRequest() { m_stall = true; }
    void waitUntilStalled()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stalled; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_stall = false;
        m_changed.notify_all();
    }

    std::atomic<int> requests{0};
    std::atomic<int> largestRequest{0};

private:
    std::int64_t m_frames;
    float m_level;
    std::atomic<std::int64_t> m_given{0};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_stall{false};
    bool m_stalled = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Collects the core log's lines while it lives (without their time stamps).
class CoreLogCapture
{
public:
    CoreLogCapture() { kv::Core::instance().initLogFiles(m_dir.path()); }
    ~CoreLogCapture() { kv::Core::instance().closeLogFilesWithQuitTag(); }

    QStringList lines() const
    {
        QFile file(m_dir.filePath(QString::fromLatin1(kv::Core::CoreLogName)));
        QStringList result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : all) {
            const int end =
                line.startsWith(QLatin1Char('[')) ? line.indexOf(QStringLiteral("] ")) : -1;
            result.append(end >= 0 ? line.mid(end + 2) : line);
        }
        return result;
    }
    // The lines that start with prefix.
    QStringList linesStartingWith(const QString& prefix) const
    {
        QStringList result;
        for (const QString& line : lines())
            if (line.startsWith(prefix))
                result.append(line);
        return result;
    }

private:
    QTemporaryDir m_dir;
};
