#include "audio/rtaudiodeviceapi.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <chrono>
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

// Streams that stopped asking for buffers while RtAudio still called them running, with their
// RtAudio. None is ever closed or destroyed: a call into one may never return (a JACK client
// whose server died can hang in its close, holding the JACK library's lock), and its threads may
// still use it. Reachable to the end, so that leak checkers do not count them.
struct LeftBehindStream
{
    RtAudio* audio;
    RtAudioDeviceApi::StreamLink* link;
};
std::vector<LeftBehindStream>& leftBehindStreams()
{
    static auto* streams = new std::vector<LeftBehindStream>;
    return *streams;
}

// Set once a JACK stream has been left behind: any later JACK client of this process would wait
// for the library's lock that its close may hold for good.
std::atomic<bool> g_jackLeftBehind{false};

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Answers AudioDeviceApi's CallbackAnswer, whose values are RtAudio's: 1 lets the stream play
// what it holds and stop, 2 aborts it.
int streamCallback(void* output, void*, unsigned frames, double, RtAudioStreamStatus, void* user)
{
    auto* link = static_cast<RtAudioDeviceApi::StreamLink*>(user);
    t_streamLink = link;
    if (link->leftBehind.load()) {
        std::fill_n(static_cast<std::int16_t*>(output), std::size_t(frames) * 2, std::int16_t(0));
        return AudioDeviceApi::Abort;
    }
    return link->api->serve(static_cast<std::int16_t*>(output), frames);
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
    if (RtAudioDeviceApi::StreamLink* link = t_streamLink; link && !link->leftBehind.load())
        link->api->streamError(type == RtAudioError::WARNING);
}

// Runs an RtAudio call of the GUI thread, turning its error into AudioDeviceError, whether
// RtAudio raises it or hands it to the error callback.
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

} // namespace

RtAudioDeviceApi::RtAudioDeviceApi(const QString& apiName) : m_apiName(apiName)
{
    create();
}

void RtAudioDeviceApi::create()
{
    static const bool alsaQuiet = [] {
        snd_lib_error_set_handler(&ignoreAlsaMessage);
        return true;
    }();
    (void)alsaQuiet;
    m_audio.reset();
    m_failure.clear();
    try {
        if (!m_apiName.isEmpty()) {
            const RtAudio::Api api = RtAudio::getCompiledApiByName(m_apiName.toStdString());
            if (api == RtAudio::UNSPECIFIED) {
                m_failure = "audio API " + m_apiName.toStdString() + " is not available";
                return;
            }
            if (api == RtAudio::UNIX_JACK && g_jackLeftBehind.load()) {
                m_failure = "JACK cannot be used again until the program starts anew: an "
                            "earlier JACK stream stopped answering";
                return;
            }
            m_audio = std::make_unique<RtAudio>(api);
            m_audio->showWarnings(false);
            return;
        }
        // The first API with a device, else the last one, as RtAudio chooses when left to it;
        // but each made for one API, whose warnings are off before it looks for devices (left
        // to choose, RtAudio looks while it is made, and writes them to the standard error).
        std::vector<RtAudio::Api> apis;
        RtAudio::getCompiledApi(apis);
        for (const RtAudio::Api api : apis) {
            if (api == RtAudio::UNIX_JACK && g_jackLeftBehind.load())
                continue;
            m_audio.reset();
            m_audio = std::make_unique<RtAudio>(api);
            m_audio->showWarnings(false);
            if (m_audio->getDeviceCount() > 0)
                break;
        }
        if (!m_audio)
            m_failure = "no audio API is built into RtAudio";
    } catch (const RtAudioError& error) {
        m_audio.reset();
        m_failure = error.getMessage();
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
    if (!m_audio || !m_audio->isStreamRunning() || m_serving.load() ||
        steadyMs() - m_lastServedMs.load() < stallMs)
        return false;
    if (m_link)
        m_link->leftBehind = true;
    if (m_audio->getCurrentApi() == RtAudio::UNIX_JACK)
        g_jackLeftBehind = true;
    leftBehindStreams().push_back({m_audio.release(), m_link.release()});
    m_failure = "the stream stopped taking buffers; the sound system has not been looked at since";
    return true;
}

RtAudioDeviceApi::~RtAudioDeviceApi() = default;

RtAudio& RtAudioDeviceApi::audio()
{
    if (!m_audio)
        throw AudioDeviceError(m_failure);
    return *m_audio;
}

unsigned RtAudioDeviceApi::deviceCount()
{
    return m_audio ? guarded([&] { return m_audio->getDeviceCount(); }) : 0;
}

AudioDeviceInfo RtAudioDeviceApi::deviceInfo(unsigned device)
{
    const RtAudio::DeviceInfo info = guarded([&] { return audio().getDeviceInfo(device); });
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
    return guarded([&] { return audio().getDefaultOutputDevice(); });
}

void RtAudioDeviceApi::openStream(unsigned device, unsigned rate, unsigned* frames, unsigned flags,
                                  AudioStreamClient* client)
{
    guarded([&] {
        RtAudio::StreamParameters output;
        output.deviceId = device;
        output.nChannels = 2;
        output.firstChannel = 0;
        RtAudio::StreamOptions options;
        options.flags = flags;
        options.numberOfBuffers = 0;
        options.priority = 0;
        // The audio thread may start as the stream opens.
        m_client = client;
        m_lost = false;
        m_writeFailed = false;
        m_failedWrites = 0;
        // The link of a stream closed before goes with it: its callbacks are over.
        m_link = std::make_unique<StreamLink>(this);
        audio().openStream(&output, nullptr, RTAUDIO_SINT16, rate, frames, &streamCallback,
                           m_link.get(), &options, &errorCallback);
    });
}

int RtAudioDeviceApi::serve(std::int16_t* output, unsigned frames)
{
    m_serving = true;
    struct Served
    {
        RtAudioDeviceApi* api;
        ~Served()
        {
            api->m_lastServedMs = steadyMs();
            api->m_serving = false;
        }
    } served{this};
    const auto silence = [&] {
        std::fill(output, output + std::size_t(frames) * 2, std::int16_t(0));
    };
    if (m_lost.load()) {
        silence();
        return Abort;
    }
    if (m_writeFailed.exchange(false)) {
        // The buffer before was refused: no music goes out until the device takes buffers
        // again, and a device that keeps refusing them is gone.
        silence();
        if (m_failedWrites.fetch_add(1) + 1 < LostAfterFailedWrites)
            return Continue;
        lose();
        return Abort;
    }
    m_failedWrites = 0;
    return m_client->render(output, frames);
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

void RtAudioDeviceApi::closeStream()
{
    guarded([&] { audio().closeStream(); });
}

void RtAudioDeviceApi::startStream()
{
    // A stream that never asks for its first buffer has stalled as much as one that stops.
    m_lastServedMs = steadyMs();
    guarded([&] { audio().startStream(); });
}

void RtAudioDeviceApi::stopStream()
{
    guarded([&] { audio().stopStream(); });
}

void RtAudioDeviceApi::abortStream()
{
    guarded([&] { audio().abortStream(); });
}

bool RtAudioDeviceApi::isStreamOpen() const
{
    return m_audio && m_audio->isStreamOpen();
}

bool RtAudioDeviceApi::isStreamRunning() const
{
    return m_audio && m_audio->isStreamRunning();
}

unsigned RtAudioDeviceApi::streamSampleRate()
{
    return guarded([&] { return audio().getStreamSampleRate(); });
}
