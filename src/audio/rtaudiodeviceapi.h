#pragma once

#include "audio/audiodeviceapi.h"

#include <atomic>
#include <cstdint>
#include <memory>

class RtAudio;

// AudioDeviceApi over RtAudio (ALSA, PulseAudio, JACK): translates its errors into
// AudioDeviceError and keeps its warnings off the standard error.
//
// An open stream reports its errors through RtAudio's error callback instead of exceptions,
// which RtAudio would otherwise raise on its own audio thread (from a failed write, or from the
// abort that follows a callback's Abort) where nothing can catch them. The callback tells the
// calls of the GUI thread, which still throw AudioDeviceError, from the audio thread's reports:
// an error there, or a write refused for LostAfterFailedWrites buffers in a row (a single
// refusal is an underrun), loses the stream, which the client hears of once (streamLost).
class RtAudioDeviceApi : public AudioDeviceApi
{
public:
    // apiName: one of RtAudio's compiled API names ("alsa", "pulse", "jack"); empty takes the
    // first of them that has devices, in RtAudio's order.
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
    // Lets RtAudio choose its API again (or makes the named one anew).
    bool rescan() override;
    // A stalled stream and its RtAudio are left behind for good, never closed nor destroyed; after
    // a JACK stream, JACK is not tried again until the program starts anew.
    bool dropStalledStream(int stallMs) override;

    static constexpr int LostAfterFailedWrites = 8;

    // What an opened stream's callbacks reach; cut off when the stream is left behind.
    struct StreamLink
    {
        RtAudioDeviceApi* api;
        std::atomic<bool> leftBehind{false};
    };

    // Audio thread: one buffer of the stream for the client.
    int serve(std::int16_t* output, unsigned frames);
    // Audio thread: an error or warning of the running stream.
    void streamError(bool warning);

private:
    RtAudio& audio();
    void create();
    // Audio thread: tells the client once that the stream is dead.
    void lose();

    QString m_apiName;
    std::unique_ptr<RtAudio> m_audio;
    std::string m_failure; // why RtAudio could not be created
    AudioStreamClient* m_client = nullptr;
    // The stream's state as the audio thread saw it; reset by each opening.
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_writeFailed{false};
    std::atomic<int> m_failedWrites{0};
    std::unique_ptr<StreamLink> m_link; // of the stream opened last
    // When the running stream last asked for a buffer (or was started), in steady-clock ms, and
    // whether a buffer is being served now.
    std::atomic<std::int64_t> m_lastServedMs{0};
    std::atomic<bool> m_serving{false};
};
