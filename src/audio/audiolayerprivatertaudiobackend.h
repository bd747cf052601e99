#pragma once

#include "audio/audiodeviceapi.h"
#include "audio/audiolayerprivateinterface.h"
#include "audio/audioresamplestage.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

// The output back end over the sound system: lists and names the devices, opens one 16-bit stereo
// stream on the chosen device at the best of 44100, 48000 and 96000 Hz, and on the audio thread
// pulls the feeder's 44100 Hz frames through the resampling stage into the stream. A feeder that
// runs dry is heard to its last frame. A feeder stopped with stop() ends at the next buffer
// without a click: the audio thread pulls StopFadeMs ahead of what it plays, and at a stop fades
// those frames to silence. Either way the stream runs on with IdleSilenceMs of silence, and a
// feeder played meanwhile plays on the running stream; after it the stream is idle: the audio
// thread says so (streamIdle), and the GUI thread (checkStream) stops the stream once the device
// has played out what it holds (stopStream, never an abort, which would drop the end or the fade
// however long the sound server holds them) and closes it, so that an idle player holds no
// stream on the sound server; the next resume() opens it anew. Failures are written to the core
// log, never shown. A stream that does not start is closed and resume() reports the failure
// (openFailed). A stream whose device goes away, or whose device layer does not answer a call in
// time, ends its feeder and is reported lost (outputLost); the next resume() closes it and opens
// the device again.
//
// The stream is started, stopped and closed on the GUI thread only, and each of those calls has
// taken effect when it returns: nothing of the device layer's own stop can still be under way when
// the next start, close or delete comes.
//
// Threads: every operation runs on the GUI thread except render(), which runs on the device's
// audio thread. The mutex guards the feeder's hand-over, its end and the stage; the audio thread
// holds it while it renders and resamples, and only tries it: while the GUI thread holds it (a
// feeder or a stream being handed over) the buffer stays silent. The stream's rate and buffer
// size change with the stage, under the mutex, and are atomics for the readers outside it.
class AudioLayerPrivateRtAudioBackend : public AudioLayerPrivateInterface, private AudioStreamClient
{
    Q_OBJECT

public:
    static constexpr unsigned RequestedBufferFrames = 1024;
    // Silence that leads every start of the stream, before the feeder's first frame. A sound
    // server may drop the first milliseconds of a stream that starts, or starts again after it
    // ran dry (PulseAudio loses up to its sink's latency there): they must not be the music's.
    static constexpr unsigned StartSilenceMs = 40;
    // The most frames a feeder is asked for at once, whatever buffer the device grants.
    static constexpr int MaxFeederFrames = 1024;
    // A stop falls to silence over this long: a jump from the playing level to 0 is heard as a
    // click.
    static constexpr unsigned StopFadeMs = 5;
    // After a feeder's last frame, or a stop's fade, the stream plays this much silence, and at
    // least IdleSilenceBuffers buffers of it, before it is idle: a sound server that is not
    // drained when the stream stops (JACK) holds less. A play meanwhile goes on on the running
    // stream, behind what the server still holds; once idle, the next play opens the stream anew
    // and sounds as soon as the server takes it.
    static constexpr unsigned IdleSilenceMs = 100;
    static constexpr unsigned IdleSilenceBuffers = 3;
    // An open the device layer refuses is tried this many times, this long apart. Once a device
    // has been found (a stream opened on it, or the devices were listed) and no stream of it was
    // lost since, the sound server was there a moment ago and a refusal is most likely the server
    // being slow to answer (a busy JACK server refuses the clients that list and probe its
    // ports): it is then tried up to OpenAttemptsAfterAnOpen times, the wait doubling each time
    // (700 ms in all). A machine without a sound server, or a server lost, is not waited for.
    static constexpr int OpenAttempts = 2;
    static constexpr int OpenAttemptsAfterAnOpen = 4;
    static constexpr int RetryOpenAfterMs = 100;
    // A running stream that asks for no buffer for this long (or for eight buffer periods, when
    // longer) is dead.
    static constexpr int StalledStreamMs = 2000;

    // api: the device layer (RtAudio when null).
    explicit AudioLayerPrivateRtAudioBackend(std::unique_ptr<AudioDeviceApi> api = nullptr);
    // Stops and closes the stream.
    ~AudioLayerPrivateRtAudioBackend() override;

    void setFeeder(wyn::AudioFeeder* feeder) override;
    int state() override;
    void shutdown() override;
    void stop() override;
    void suspend() override;
    void resume() override;
    QList<int> deviceList() override;
    QString deviceName(int index) override;
    int deviceInUse() override;
    bool openCurrentDevice() override;
    bool closeStream() override;
    QString report() override;
    wyn::AudioFeeder* abandonFeeder() override;
    int bufferPeriodMs() const override;
    bool openFailed() const override { return m_openFailed; }
    ResumeFailures takeResumeFailures() override { return std::exchange(m_resumeFailures, {}); }
    bool isOutputLost() const override { return m_lost.load(); }
    bool noDeviceFound() override { return deviceList().isEmpty(); }
    bool rescan() override;
    void checkStream() override;

    // The stream's rate on a device: the first of 44100, 48000, 96000 it supports, or 0.
    unsigned bestSampleRate(int device);
    // Frames per buffer granted by the stream at its last opening.
    unsigned bufferFrames() const { return m_bufferFrames.load(); }
    unsigned streamRate() const { return m_streamRate.load(); }
    // The feeder position, in 44100 Hz frames, at the start of the next buffer.
    std::int64_t position() const { return m_position.load(); }

private:
    void render(std::int16_t* output, unsigned frames) override;
    void streamLost() override;
    // Plays what the stage still holds after the feeder's end into output: m_tailPlain frames as
    // they are, then the m_fadeLeft frames of a stop's fade. The rest stays silent. Audio thread,
    // under the mutex.
    void playTail(std::int16_t* output, unsigned frames);
    // Writes a failed call of the device layer to the core log; within resume(), keeps it for
    // takeResumeFailures() instead.
    void logError(const char* operation, const AudioDeviceError& error);
    // A failure line of the open or start: kept within resume(), else written.
    void logFailure(const QString& line);
    bool isRunning() const;
    // One try of openCurrentDevice(): throws the device layer's errors, with streamRefused set
    // when the stream itself was refused; false when the selected device is gone.
    bool openDevice(bool& streamRefused);
    // The device the stream opens on when none is selected: the system's default output when it
    // has outputs, else the first device that has; -1 when none has. Throws the device layer's
    // errors.
    int defaultDevice();
    // Stops the running stream at once (what the device holds is not heard), waiting for the
    // device layer at most its call limit.
    void abortStream(const char* operation);
    // Stops the idle stream once the device has played what it holds, and closes it.
    void closeIdleStream();
    // Logs a failed call of the device layer; a stream that was open and is no longer (given up
    // as lost by the layer) is lost.
    void deviceCallFailed(const char* operation, const AudioDeviceError& error, bool wasOpen);

    std::atomic<bool> m_ended{false};
    // Set by stop() until the next resume(): the feeder's end is a stop, not its last frame.
    std::atomic<bool> m_stopAsked{false};
    // Set by the audio thread once the feeder's end has been played out; cleared by resume().
    std::atomic<bool> m_idle{false};
    // Set by the audio thread when the device went away; cleared by the next opening.
    std::atomic<bool> m_lost{false};
    bool m_openFailed = false;
    // Set while resume() runs: its failures are kept for its caller. GUI thread.
    bool m_inResume = false;
    ResumeFailures m_resumeFailures;
    // Set once a stream has opened on this back end, or a listing found a device.
    bool m_deviceSeen = false;
    // Set once resume() has started the stream for a feeder; cleared when the stream is stopped
    // on purpose. GUI thread.
    bool m_started = false;
    std::atomic<unsigned> m_bufferFrames{0};
    std::atomic<wyn::AudioFeeder*> m_feeder{nullptr};
    std::atomic<int> m_state{Suspended};
    std::unique_ptr<AudioDeviceApi> m_api;
    std::mutex m_mutex;
    // Written by the audio thread under the mutex.
    std::atomic<std::int64_t> m_position{0};
    AudioResampleStage m_stage;
    std::atomic<unsigned> m_streamRate{AudioResampleStage::SourceRate};
    // Frames sent since the last notify().
    std::atomic<unsigned> m_sinceNotify{0};
    // Frames of the start's silence still to send. Under the mutex.
    unsigned m_silenceLeft = 0;
    // After the feeder's end, the frames of the stage still to play as they are, then those of
    // the fade (m_fadeLeft of m_fadeLength). Under the mutex.
    unsigned m_tailPlain = 0;
    unsigned m_fadeLeft = 0;
    unsigned m_fadeLength = 0;
    // Frames of silence still to play after the feeder's end (and its fade) before the stream is
    // idle. Under the mutex.
    unsigned m_silenceBeforeIdle = 0;
    std::unique_ptr<float[]> m_leftInput;
    std::unique_ptr<float[]> m_rightInput;
};
