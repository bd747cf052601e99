#pragma once

#include "audio/audiodeviceapi.h"
#include "audio/streamstallwatch.h"

#include <atomic>
#include <cstdint>
#include <memory>

class DeviceCallThread;
class RtAudio;

// AudioDeviceApi over RtAudio (ALSA, PulseAudio, JACK): translates its errors into
// AudioDeviceError and keeps its warnings off the standard error.
//
// Every call into RtAudio runs on a thread of its own (DeviceCallThread), and the caller waits
// for it at most ProbeLimitMs (making the client, listing and opening), DrainLimitMs (a stop that
// plays out) or ControlLimitMs (starting, aborting, closing): a sound server that stops answering
// (a frozen JACK or PulseAudio) then holds up that thread only. A call that outlasts its limit
// fails with AudioDeviceError; its RtAudio and stream are given up as lost, and the API is not
// tried again while that call has not returned. What is given up is closed and deleted on its
// thread once the call returns; at most MaxGivenUp clients may wait so at once, after which no
// client is made until one of them has returned.
//
// An open stream reports its errors through RtAudio's error callback instead of exceptions,
// which RtAudio would otherwise raise on its own audio thread (from a failed write) where nothing
// can catch them. The callback never asks RtAudio to stop the stream: a stream stops only by a
// call of the call thread, and has stopped when that call returns. The callback tells the
// calls of the call thread, which still throw AudioDeviceError, from the audio thread's reports:
// an error there, or a write refused for LostAfterFailedWrites buffers in a row (a single
// refusal is an underrun), loses the stream, which the client hears of once (streamLost).
class RtAudioDeviceApi : public AudioDeviceApi
{
public:
    // How many times slower than a plain build this build answers (a sanitizer's); the limits
    // are scaled by it.
#ifdef PLENORA_DEVICE_CALL_SLOWDOWN
    static constexpr int Slowdown = PLENORA_DEVICE_CALL_SLOWDOWN;
#else
    static constexpr int Slowdown = 1;
#endif
    static constexpr int ProbeLimitMs = 2000 * Slowdown;
    static constexpr int ControlLimitMs = 1000 * Slowdown;
    // A stop that plays out what the server holds: PulseAudio holds up to two seconds.
    static constexpr int DrainLimitMs = ControlLimitMs + 2000 * Slowdown;
    static constexpr int MaxGivenUp = 4;
    // How long after its server shut it down a JACK stream's client is closed at the earliest.
    static constexpr int ShutDownSettleMs = 50;
    static constexpr int LostAfterFailedWrites = 8;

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
    // Drains the stream (PulseAudio, ALSA); on JACK, which holds no more than its period, aborts
    // it: RtAudio's drain there waits for the audio thread, which a server gone never runs again.
    void stopStream() override;
    void abortStream() override;
    bool isStreamOpen() const override;
    bool isStreamRunning() const override;
    unsigned streamSampleRate() override;
    // Lets RtAudio choose its API again (or makes the named one anew).
    bool rescan() override;
    // The stream is cut off from its callbacks and given up as a call that outlasted its limit
    // is.
    bool dropStalledStream(int stallMs) override;

    // Clients given up whose calls have not returned yet, in the whole program.
    static int givenUpCount();

    // What an opened stream's callbacks reach, through its watch.
    struct StreamLink
    {
        RtAudioDeviceApi* api;
        StreamStallWatch watch;
        // Set when the JACK server shut the stream's client down (it stopped): the stream is
        // lost and no longer counts as running; it is closed as any other.
        std::atomic<bool> shutDown{false};
        std::atomic<std::int64_t> shutDownAtMs{0};
    };

    // Audio thread: one buffer of the stream for the client.
    void serve(std::int16_t* output, unsigned frames);
    // Audio thread: an error or warning of the running stream.
    void streamError(bool warning);

private:
    template <typename Call>
    auto onCallThread(const char* operation, int limitMs, Call call);
    void create();
    // Lets the client (RtAudio, its stream and thread) go: it is closed and deleted on its
    // thread, waited for at most ControlLimitMs. hung: a call outlasted its limit or the stream
    // stalled; nothing is waited for, and the closing follows the call under way. A client not
    // closed in time counts as given up until it is.
    void letGo(bool hung);
    // Audio thread: tells the client once that the stream is dead.
    void lose();
    bool isShutDown() const;
    // Waits until ShutDownSettleMs have passed since the JACK server shut the stream down.
    void settleShutDown() const;

    QString m_apiName;
    std::unique_ptr<DeviceCallThread> m_thread;
    std::unique_ptr<RtAudio> m_audio; // used on m_thread only, but for the state reads
    int m_api = 0;                    // RtAudio::Api of m_audio
    std::string m_failure;            // why there is no RtAudio
    AudioStreamClient* m_client = nullptr;
    // The stream's state as the audio thread saw it; reset by each opening.
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_writeFailed{false};
    std::atomic<int> m_failedWrites{0};
    std::unique_ptr<StreamLink> m_link; // of the stream opened last
};
