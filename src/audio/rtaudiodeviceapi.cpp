#include "audio/rtaudiodeviceapi.h"

#include "audio/devicecallthread.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// ALSA's library writes to the standard error whatever its probing of the system's cards meets
// (a card that does not exist, a sound server that does not answer). RtAudio reports the
// failures that matter to us as its own errors.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// An error that RtAudio reported through the error callback during a call of this thread.
struct CallError
{
    bool failed = false;
    std::string message;
};

// Set while a guarded call runs on this thread.
thread_local CallError* t_callError = nullptr;
// Set on a stream's audio thread by its first buffer.
thread_local RtAudioDeviceApi::StreamLink* t_streamLink = nullptr;

// Clients given up whose last calls have not returned, in all and per RtAudio API: an API with
// one is not used again until it returns (a JACK client whose server died can hang in its close
// holding the JACK library's lock, which any later client of this process would wait for).
std::atomic<int> g_givenUp{0};
std::array<std::atomic<int>, RtAudio::NUM_APIS> g_givenUpOfApi{};

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Always answers 0 (go on): a stream answered 1 or 2 is stopped by RtAudio behind our back, and
// its JACK back end does so on a detached thread of its own, which then races whatever follows (a
// start that cannot connect the ports and stays silent, a close that frees the client under it).
// A stream cut off from its client plays silence until it is closed.
int streamCallback(void* output, void*, unsigned frames, double, RtAudioStreamStatus, void* user)
{
    auto* link = static_cast<RtAudioDeviceApi::StreamLink*>(user);
    t_streamLink = link;
    auto* const samples = static_cast<std::int16_t*>(output);
    if (!link->watch.enter()) {
        std::fill_n(samples, std::size_t(frames) * 2, std::int16_t(0));
        return 0;
    }
    link->api->serve(samples, frames);
    link->watch.leave(steadyMs(), true);
    return 0;
}

// Any thread: RtAudio's error or warning, once a stream has been opened with this callback.
void errorCallback(RtAudioError::Type type, const std::string& message)
{
    if (CallError* call = t_callError) {
        // Warnings (a device that cannot be probed) are left out, as before.
        if (type != RtAudioError::WARNING && !call->failed) {
            call->failed = true;
            call->message = message;
        }
        return;
    }
    if (RtAudioDeviceApi::StreamLink* link = t_streamLink; link && link->watch.enter()) {
        link->api->streamError(type == RtAudioError::WARNING);
        link->watch.leave(steadyMs(), false);
    }
}

// Runs an RtAudio call, turning its error into AudioDeviceError, whether RtAudio raises it or
// hands it to the error callback.
template <typename Call>
auto guarded(Call call) -> decltype(call())
{
    CallError error;
    CallError* const outer = t_callError;
    t_callError = &error;
    struct Restore
    {
        CallError* outer;
        ~Restore() { t_callError = outer; }
    } restore{outer};
    try {
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            if (error.failed)
                throw AudioDeviceError(error.message);
        } else {
            auto result = call();
            if (error.failed)
                throw AudioDeviceError(error.message);
            return result;
        }
    } catch (const RtAudioError& raised) {
        throw AudioDeviceError(raised.getMessage());
    }
}

// What the call thread makes: the RtAudio, or why it could not, and the API it was working on
// (read by the caller when the making outlasts its limit).
struct MadeClient
{
    std::unique_ptr<RtAudio> audio;
    std::string failure;
    std::atomic<int> api{RtAudio::UNSPECIFIED};
};

bool usable(RtAudio::Api api)
{
    return g_givenUpOfApi[std::size_t(api)].load() == 0;
}

// On the call thread: the named API, or the first API with a device, else the last one, as
// RtAudio chooses when left to it; but each made for one API, whose warnings are off before it
// looks for devices (left to choose, RtAudio looks while it is made, and writes them to the
// standard error).
void makeClient(MadeClient& made, const std::string& apiName)
{
    try {
        if (!apiName.empty()) {
            const RtAudio::Api api = RtAudio::getCompiledApiByName(apiName);
            if (api == RtAudio::UNSPECIFIED) {
                made.failure = "audio API " + apiName + " is not available";
                return;
            }
            if (!usable(api)) {
                made.failure = "audio API " + apiName +
                               " cannot be used again: an earlier stream of it stopped answering";
                return;
            }
            made.api = api;
            made.audio = std::make_unique<RtAudio>(api);
            made.audio->showWarnings(false);
            return;
        }
        std::vector<RtAudio::Api> apis;
        RtAudio::getCompiledApi(apis);
        for (const RtAudio::Api api : apis) {
            if (!usable(api))
                continue;
            made.audio.reset();
            made.api = api;
            made.audio = std::make_unique<RtAudio>(api);
            made.audio->showWarnings(false);
            if (made.audio->getDeviceCount() > 0)
                break;
        }
        if (!made.audio)
            made.failure = "no usable audio API is built into RtAudio";
    } catch (const RtAudioError& error) {
        made.audio.reset();
        made.failure = error.getMessage();
    }
}

// RtAudio's JACK back end answers its client's shutdown (the server stopped) by closing the stream
// at once, on a thread of its own. Closing a JACK client cancels its notification thread, and
// libjack 1.9 leaves a lock of its own taken for good when that thread is cancelled while it still
// handles the server's last notifications: every later JACK client of this process then waits for
// it, and the player never sounds on JACK again. The stream's client is therefore given a shutdown
// handler of ours, which reports the stream lost as a device that goes away is; the client is
// closed by the call thread as any stream is, once the server's last notifications are over
// (ShutDownSettleMs), and before a client of a server started since is made.
//
// RtAudio keeps the client to itself: it is the first member of the stream's API handle, in the
// RtAudio this is built against.
static_assert(std::string_view(RTAUDIO_VERSION) == "5.2.0",
              "the JACK client is found in the stream's handle as RtAudio 5.2 lays it out");

struct RtAudioInside : RtAudio
{
    static RtApi* api(RtAudio& audio) { return audio.*(&RtAudioInside::rtapi_); }
};

struct RtApiInside : RtApi
{
    static void* handle(RtApi& api) { return (api.*(&RtApiInside::stream_)).apiHandle; }
};

// libjack's notification thread: the server shut the stream's client down.
void jackShutDown(void* data)
{
    auto* const link = static_cast<RtAudioDeviceApi::StreamLink*>(data);
    link->shutDownAtMs = steadyMs();
    link->shutDown = true;
    if (link->watch.enter()) {
        link->api->streamError(false);
        link->watch.leave(steadyMs(), false);
    }
}

// On the call thread, for a JACK stream just opened (its client not yet active).
void takeOverJackShutdown(RtAudio& audio, RtAudioDeviceApi::StreamLink* link)
{
    RtApi* const api = RtAudioInside::api(audio);
    void* const handle = api ? RtApiInside::handle(*api) : nullptr;
    jack_client_t* const client = handle ? *static_cast<jack_client_t**>(handle) : nullptr;
    if (client)
        jack_on_shutdown(client, &jackShutDown, link);
}

std::string noAnswer(const char* operation, int limitMs)
{
    return std::string(operation) + ": the sound system did not answer within " +
           std::to_string(limitMs) + " ms";
}

} // namespace

RtAudioDeviceApi::RtAudioDeviceApi(const QString& apiName) : m_apiName(apiName)
{
    create();
}

RtAudioDeviceApi::~RtAudioDeviceApi()
{
    try {
        if (isStreamOpen())
            closeStream();
    } catch (const AudioDeviceError&) {
    }
    letGo(false);
}

int RtAudioDeviceApi::givenUpCount()
{
    return g_givenUp.load();
}

void RtAudioDeviceApi::create()
{
    static const bool alsaQuiet = [] {
        snd_lib_error_set_handler(&ignoreAlsaMessage);
        return true;
    }();
    (void)alsaQuiet;
    letGo(false);
    m_failure.clear();
    const std::string apiName = m_apiName.toStdString();
    for (;;) {
        if (g_givenUp.load() >= MaxGivenUp) {
            m_failure = "the sound system stopped answering too often: no sound until its "
                        "calls return";
            return;
        }
        auto made = std::make_shared<MadeClient>();
        auto thread = std::make_unique<DeviceCallThread>();
        if (thread->run([made, apiName] { makeClient(*made, apiName); }, ProbeLimitMs)) {
            m_thread = std::move(thread);
            m_audio = std::move(made->audio);
            m_failure = made->failure;
            m_api = made->api.load();
            return;
        }
        // The API being looked at did not answer: it is left to its thread, and the next round
        // passes it by.
        const int api = made->api.load();
        ++g_givenUp;
        ++g_givenUpOfApi[std::size_t(api)];
        thread->giveUp([made, api] {
            made->audio.reset();
            --g_givenUpOfApi[std::size_t(api)];
            --g_givenUp;
        });
        if (!apiName.empty() || api == RtAudio::UNSPECIFIED) {
            m_failure = noAnswer("looking for devices", ProbeLimitMs);
            return;
        }
    }
}

void RtAudioDeviceApi::letGo(bool hung)
{
    if (!m_thread)
        return;
    const int api = m_api;
    if (m_link)
        m_link->watch.cutOff();
    const auto closeAndDelete = [audio = m_audio.release(), link = m_link.release()] {
        try {
            if (audio && audio->isStreamOpen())
                audio->closeStream();
        } catch (const RtAudioError&) {
        }
        delete audio;
        delete link;
    };
    // A client that answers is closed and deleted before this returns, on its thread.
    if (!hung && m_thread->run(closeAndDelete, ControlLimitMs)) {
        m_thread.reset();
        return;
    }
    ++g_givenUp;
    ++g_givenUpOfApi[std::size_t(api)];
    const auto released = [api] {
        --g_givenUpOfApi[std::size_t(api)];
        --g_givenUp;
    };
    if (hung) {
        m_thread->giveUp([closeAndDelete, released] {
            closeAndDelete();
            released();
        });
    } else {
        // The close is under way on the thread: it deletes the client when it returns.
        m_thread->giveUp(released);
    }
    m_thread.reset();
}

template <typename Call>
auto RtAudioDeviceApi::onCallThread(const char* operation, int limitMs, Call call)
{
    using Result = decltype(call(std::declval<RtAudio&>()));
    if (!m_audio)
        throw AudioDeviceError(m_failure);
    RtAudio* const audio = m_audio.get();
    if constexpr (std::is_void_v<Result>) {
        if (!m_thread->run([audio, call] { guarded([&] { call(*audio); }); }, limitMs)) {
            letGo(true);
            m_failure = noAnswer(operation, limitMs);
            throw AudioDeviceError(m_failure);
        }
    } else {
        // Owned by the call too: it may finish after the wait has ended.
        auto result = std::make_shared<std::optional<Result>>();
        if (!m_thread->run(
                [audio, call, result] { result->emplace(guarded([&] { return call(*audio); })); },
                limitMs)) {
            letGo(true);
            m_failure = noAnswer(operation, limitMs);
            throw AudioDeviceError(m_failure);
        }
        return std::move(**result);
    }
}

bool RtAudioDeviceApi::rescan()
{
    // RtAudio settles on an API when it is made: with no sound server running then, it keeps one
    // without devices for good.
    if (isStreamOpen())
        return false;
    create();
    return true;
}

bool RtAudioDeviceApi::dropStalledStream(int stallMs)
{
    if (!m_audio || !m_link || !m_audio->isStreamRunning() ||
        !m_link->watch.cutOffIfStalled(steadyMs(), stallMs))
        return false;
    letGo(true);
    m_failure = "the stream stopped taking buffers; the sound system has not been looked at since";
    return true;
}

unsigned RtAudioDeviceApi::deviceCount()
{
    if (!m_audio)
        return 0;
    return onCallThread("deviceCount", ProbeLimitMs,
                        [](RtAudio& audio) { return audio.getDeviceCount(); });
}

AudioDeviceInfo RtAudioDeviceApi::deviceInfo(unsigned device)
{
    const RtAudio::DeviceInfo info =
        onCallThread("deviceInfo", ProbeLimitMs,
                     [device](RtAudio& audio) { return audio.getDeviceInfo(device); });
    AudioDeviceInfo result;
    result.probed = info.probed;
    result.name = QString::fromStdString(info.name);
    result.outputChannels = info.outputChannels;
    result.inputChannels = info.inputChannels;
    result.duplexChannels = info.duplexChannels;
    result.isDefaultOutput = info.isDefaultOutput;
    result.isDefaultInput = info.isDefaultInput;
    result.sampleRates = info.sampleRates;
    result.nativeFormats = info.nativeFormats;
    return result;
}

unsigned RtAudioDeviceApi::defaultOutputDevice()
{
    return onCallThread("defaultOutputDevice", ProbeLimitMs,
                        [](RtAudio& audio) { return audio.getDefaultOutputDevice(); });
}

void RtAudioDeviceApi::openStream(unsigned device, unsigned rate, unsigned* frames, unsigned flags,
                                  AudioStreamClient* client)
{
    if (!m_audio)
        throw AudioDeviceError(m_failure);
    // The audio thread may start as the stream opens.
    m_client = client;
    m_lost = false;
    m_writeFailed = false;
    m_failedWrites = 0;
    // The link of a stream closed before goes with it: its callbacks are over.
    m_link = std::make_unique<StreamLink>(this);
    StreamLink* const link = m_link.get();
    const unsigned asked = *frames;
    *frames = onCallThread("openStream", ProbeLimitMs, [=](RtAudio& audio) {
        RtAudio::StreamParameters output;
        output.deviceId = device;
        output.nChannels = 2;
        output.firstChannel = 0;
        RtAudio::StreamOptions options;
        options.flags = flags;
        options.numberOfBuffers = 0;
        options.priority = 0;
        unsigned granted = asked;
        audio.openStream(&output, nullptr, RTAUDIO_SINT16, rate, &granted, &streamCallback, link,
                         &options, &errorCallback);
        if (audio.getCurrentApi() == RtAudio::UNIX_JACK)
            takeOverJackShutdown(audio, link);
        return granted;
    });
}

void RtAudioDeviceApi::serve(std::int16_t* output, unsigned frames)
{
    const auto silence = [&] {
        std::fill(output, output + std::size_t(frames) * 2, std::int16_t(0));
    };
    // A lost stream plays silence until its client closes it.
    if (m_lost.load()) {
        silence();
        return;
    }
    if (m_writeFailed.exchange(false)) {
        // The buffer before was refused: no music goes out until the device takes buffers
        // again, and a device that keeps refusing them is gone.
        silence();
        if (m_failedWrites.fetch_add(1) + 1 >= LostAfterFailedWrites)
            lose();
        return;
    }
    m_failedWrites = 0;
    m_client->render(output, frames);
}

void RtAudioDeviceApi::streamError(bool warning)
{
    if (warning)
        m_writeFailed = true;
    else
        lose();
}

void RtAudioDeviceApi::lose()
{
    if (!m_lost.exchange(true) && m_client)
        m_client->streamLost();
}

bool RtAudioDeviceApi::isShutDown() const
{
    return m_audio && m_link && m_link->shutDown.load() && m_audio->isStreamOpen();
}

void RtAudioDeviceApi::settleShutDown() const
{
    const std::int64_t left = m_link->shutDownAtMs.load() + ShutDownSettleMs - steadyMs();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

void RtAudioDeviceApi::closeStream()
{
    if (isShutDown())
        settleShutDown();
    onCallThread("closeStream", ControlLimitMs, [](RtAudio& audio) { audio.closeStream(); });
}

void RtAudioDeviceApi::startStream()
{
    if (isShutDown())
        throw AudioDeviceError("the JACK server shut the stream down");
    // A stream that never asks for its first buffer has stalled as much as one that stops.
    if (m_link)
        m_link->watch.start(steadyMs());
    onCallThread("startStream", ControlLimitMs, [](RtAudio& audio) { audio.startStream(); });
}

void RtAudioDeviceApi::stopStream()
{
    if (m_link)
        m_link->watch.stop();
    if (m_api == RtAudio::UNIX_JACK) {
        onCallThread("stopStream", ControlLimitMs, [](RtAudio& audio) { audio.abortStream(); });
        return;
    }
    onCallThread("stopStream", DrainLimitMs, [](RtAudio& audio) { audio.stopStream(); });
}

void RtAudioDeviceApi::abortStream()
{
    if (m_link)
        m_link->watch.stop();
    onCallThread("abortStream", ControlLimitMs, [](RtAudio& audio) { audio.abortStream(); });
}

bool RtAudioDeviceApi::isStreamOpen() const
{
    return m_audio && m_audio->isStreamOpen();
}

bool RtAudioDeviceApi::isStreamRunning() const
{
    return m_audio && m_audio->isStreamRunning() && !isShutDown();
}

unsigned RtAudioDeviceApi::streamSampleRate()
{
    return onCallThread("streamSampleRate", ControlLimitMs,
                        [](RtAudio& audio) { return audio.getStreamSampleRate(); });
}
