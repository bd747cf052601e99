#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// What the output back end learns of one device.
struct AudioDeviceInfo
{
    bool probed = false;
    QString name;
    unsigned outputChannels = 0;
    unsigned inputChannels = 0;
    unsigned duplexChannels = 0;
    bool isDefaultOutput = false;
    bool isDefaultInput = false;
    std::vector<unsigned> sampleRates;
    unsigned long nativeFormats = 0;
};

// A failure of the device layer, with its message.
class AudioDeviceError : public std::runtime_error
{
public:
    explicit AudioDeviceError(const std::string& message) : std::runtime_error(message) {}
};

// The receiver of a running stream's buffers.
class AudioStreamClient
{
public:
    virtual ~AudioStreamClient() = default;
    // Fills frames frames of signed 16-bit interleaved stereo. Called on the device's audio
    // thread. The stream goes on until the GUI thread stops it: a stream is never stopped from
    // its own callback, where the device layer would stop it behind its caller's back (RtAudio's
    // JACK back end stops such a stream on a thread of its own, which a start, close or delete
    // that follows would race).
    virtual void render(std::int16_t* output, unsigned frames) = 0;
    // The device stopped taking buffers (its sound server went away, it was unplugged): the
    // stream is dead, render() is not called again, and only closing and opening the stream
    // anew can bring the sound back. Called at most once per opened stream, on the device's
    // audio thread, never from inside render().
    virtual void streamLost() {}
};

// The sound system as the output back end uses it: devices, and one 16-bit stereo output stream
// at a time. Every operation except the client's render and streamLost runs on the GUI thread;
// failures throw AudioDeviceError there and never on the audio thread, where a failing device
// is reported to the client as a lost stream. A stream stops only through stopStream(),
// abortStream() or closeStream(), and has stopped when they return.
class AudioDeviceApi
{
public:
    // Stream flag: ask for realtime scheduling of the audio thread.
    static constexpr unsigned RealtimeScheduling = 0x8;

    virtual ~AudioDeviceApi() = default;

    virtual unsigned deviceCount() = 0;
    virtual AudioDeviceInfo deviceInfo(unsigned device) = 0;
    virtual unsigned defaultOutputDevice() = 0;
    // Opens the stream: 2 channels from channel 0, signed 16-bit. *frames holds the frames per
    // buffer asked for and receives those granted.
    virtual void openStream(unsigned device, unsigned rate, unsigned* frames, unsigned flags,
                            AudioStreamClient* client) = 0;
    virtual void closeStream() = 0;
    virtual void startStream() = 0;
    // Stops the stream once the device has played what it holds; the client has played silence
    // for a while before (a device layer whose server holds no more than that may stop at once).
    virtual void stopStream() = 0;
    // Stops the stream at once: what the device still holds is not heard.
    virtual void abortStream() = 0;
    virtual bool isStreamOpen() const = 0;
    virtual bool isStreamRunning() const = 0;
    virtual unsigned streamSampleRate() = 0;
    // Looks at the sound system anew while no stream is open, so that a sound server started
    // since (or started again) is found; device indices may change. False when it did not look.
    virtual bool rescan() { return false; }
    // A running stream that has not asked for a buffer for stallMs is dead, though the device
    // layer still calls it running (a JACK client whose server died can hang for good while it
    // closes, holding the JACK library's lock). Such a stream is let go without another call into
    // it, and the layer looks at the sound system anew on the next rescan(); true when it let one
    // go. A stream that is not running, or that asked for a buffer since, is kept.
    virtual bool dropStalledStream(int /*stallMs*/) { return false; }
};
