#pragma once

#include "audio/audiodeviceapi.h"

#include <memory>

class RtAudio;

// AudioDeviceApi over RtAudio (ALSA, PulseAudio, JACK): translates its errors into
// AudioDeviceError and keeps its warnings off the standard error.
class RtAudioDeviceApi : public AudioDeviceApi
{
public:
    // apiName: one of RtAudio's compiled API names ("alsa", "pulse", "jack"); empty lets
    // RtAudio choose the first that has devices.
    explicit RtAudioDeviceApi(const QString& apiName = QString());
    ~RtAudioDeviceApi() override;

    unsigned deviceCount() override;
    AudioDeviceInfo deviceInfo(unsigned device) override;
    unsigned defaultOutputDevice() override;
    void openStream(unsigned device, unsigned rate, unsigned* frames, unsigned flags,
                    AudioStreamClient* client) override;
    void closeStream() override;
    void startStream() override;
    void stopStream() override;
    void abortStream() override;
    bool isStreamOpen() const override;
    bool isStreamRunning() const override;
    unsigned streamSampleRate() override;

private:
    RtAudio& audio();

    std::unique_ptr<RtAudio> m_audio;
    std::string m_failure; // why RtAudio could not be created
};
