#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

namespace wyn {

// A sound source pulled by the audio output: stereo at kSampleRate, planar float.
class AudioFeeder : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSampleRate = 44100;

    explicit AudioFeeder(const QString& name, QObject* parent = nullptr);
    ~AudioFeeder() override;

    // Fills channels[0..channelCount-1][0..frames-1]; returns the frames written, 0 or less once
    // the source has ended. Called on the audio thread.
    virtual int operator()(float** channels, int channelCount, int frames) = 0;
    // True once the source has played to its end. Any thread.
    virtual bool songEnded() const = 0;
    // Makes the source ready to be pulled from its current position. Called while the audio
    // thread does not pull (under the output's lock).
    virtual void play() = 0;
    // The next operator() answers 0 or less. Any thread.
    virtual void stop() = 0;
    // Fades out over the next pulled block, then ends. Any thread.
    virtual void fadeout() = 0;
    virtual bool isConductor() const { return false; }
    // Position in frames at kSampleRate. Any thread.
    virtual std::int64_t currentPosInSample() const = 0;
};

} // namespace wyn
