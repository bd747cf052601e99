#pragma once

#include "audio/samplerateconverter.h"
#include "wyn/audioringbuffer.h"

#include <cstddef>
#include <memory>

// Turns the feeders' 44100 Hz stereo frames into frames at the device's rate. The audio callback
// stores the feeder's frames in input(), calls process() and takes the converted frames from
// output(). Everything is allocated at construction.
class AudioResampleStage
{
public:
    static constexpr unsigned SourceRate = 44100;
    // Frames each ring holds, and samples each work buffer holds: one second.
    static constexpr int Capacity = 44100;

    AudioResampleStage();
    ~AudioResampleStage();

    AudioResampleStage(const AudioResampleStage&) = delete;
    AudioResampleStage& operator=(const AudioResampleStage&) = delete;

    // Empties both rings and clears the converters' positions and histories. GUI thread, while
    // the stream is stopped (before the stream opens).
    void reset();
    // GUI thread, while the stream is stopped.
    void setDeviceRate(unsigned rate) { m_deviceRate = rate; }
    unsigned deviceRate() const { return m_deviceRate; }
    // The pitch shift from the source rate to the device rate, in semitones.
    float semitones() const;

    // Converts every whole block that the input ring holds; frames short of a block wait for the
    // next call. At equal rates the frames pass through unchanged. Audio thread.
    void process();

    AudioRingBuffer& input() { return m_input; }
    AudioRingBuffer& output() { return m_output; }
    const SampleRateConverter& rightConverter() const { return m_right; }

private:
    struct AlignedDelete
    {
        void operator()(float* p) const;
    };
    using Buffer = std::unique_ptr<float[], AlignedDelete>;
    static Buffer makeBuffer(std::size_t samples);

    AudioRingBuffer m_output;
    AudioRingBuffer m_input;
    SampleRateConverter m_left;
    SampleRateConverter m_right;
    Buffer m_leftChannel;
    Buffer m_rightChannel;
    Buffer m_work;
    Buffer m_interleaved;
    unsigned m_deviceRate = SourceRate;
};
