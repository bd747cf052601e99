#include "audio/rtaudiodeviceapi.h"

#include <rtaudio/RtAudio.h>

namespace {

int streamCallback(void* output, void*, unsigned frames, double, RtAudioStreamStatus, void* user)
{
    return static_cast<AudioStreamClient*>(user)->render(static_cast<std::int16_t*>(output),
                                                         frames);
}

// Runs an RtAudio call, turning its error into AudioDeviceError.
template <typename Call>
auto guarded(Call call) -> decltype(call())
{
    try {
        return call();
    } catch (const RtAudioError& error) {
        throw AudioDeviceError(error.getMessage());
    }
}

} // namespace

RtAudioDeviceApi::RtAudioDeviceApi(const QString& apiName)
{
    try {
        const RtAudio::Api api = apiName.isEmpty()
                                     ? RtAudio::UNSPECIFIED
                                     : RtAudio::getCompiledApiByName(apiName.toStdString());
        if (!apiName.isEmpty() && api == RtAudio::UNSPECIFIED) {
            m_failure = "audio API " + apiName.toStdString() + " is not available";
            return;
        }
        m_audio = std::make_unique<RtAudio>(api);
        m_audio->showWarnings(false);
    } catch (const RtAudioError& error) {
        m_failure = error.getMessage();
    }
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
        audio().openStream(&output, nullptr, RTAUDIO_SINT16, rate, frames, &streamCallback, client,
                           &options);
    });
}

void RtAudioDeviceApi::closeStream()
{
    guarded([&] { audio().closeStream(); });
}

void RtAudioDeviceApi::startStream()
{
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
