/*
 * Brings stereo frames to the device's rate in whole blocks: interleaved input is split into two
 * channels, each is converted on its own, and the results go to the output ring. The converters
 * carry state from block to block, so a new stream needs reset() first. Equal rates bypass the
 * converters.
 */
#include "audio/audioresamplestage.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
constexpr std::align_val_t BufferAlignment{64};
} // namespace

void AudioResampleStage::AlignedDelete::operator()(float* p) const
{
    ::operator delete[](p, BufferAlignment);
}

AudioResampleStage::Buffer AudioResampleStage::makeBuffer(std::size_t samples)
{
    // The trailing () zeroes the samples. Memory from the aligned new must go back through the
    // matching aligned delete, hence AlignedDelete.
    return Buffer(new (BufferAlignment) float[samples]());
}

AudioResampleStage::AudioResampleStage()
    : m_output(2, 2, Capacity, true), m_input(2, 2, Capacity, true),
      m_leftChannel(makeBuffer(Capacity)), m_rightChannel(makeBuffer(Capacity)),
      m_work(makeBuffer(Capacity)), m_interleaved(makeBuffer(std::size_t(Capacity) * 2))
{
    reset();
}

AudioResampleStage::~AudioResampleStage() = default;

void AudioResampleStage::reset()
{
    m_left.reset();
    m_right.reset();
    m_input.clear();
    m_output.clear();
}

float AudioResampleStage::semitones() const
{
    // Negative when the device is faster than the source, since more frames must come out than go
    // in: 48000 Hz gives about -1.47, 96000 Hz about -13.47, 44100 Hz 0.
    return -(12.0f * std::log(float(m_deviceRate) / float(SourceRate)) / std::log(2.0f));
}

void AudioResampleStage::process()
{
    if (m_deviceRate == SourceRate) {
        m_output.push_back(m_input);
        return;
    }
    const float shift = semitones();
    m_left.setShift(shift);
    m_right.setShift(shift);

    float* left = m_leftChannel.get();
    float* right = m_rightChannel.get();
    float* work = m_work.get();
    float* interleaved = m_interleaved.get();
    float* workInput = work + SampleRateConverter::HistorySize;
    // The block input depends on the converters' position, which every block moves: it is taken
    // afresh for each block. Both converters move alike, so the right one speaks for both.
    for (;;) {
        const int needed = m_right.blockInput();
        // Checked before the fetch, so frames that cannot be converted or stored yet stay in the
        // input ring.
        if (m_input.size() < needed || m_output.freeFrames() < SampleRateConverter::BlockFrames)
            break;
        m_input.fetch(interleaved, needed, 4);
        for (int i = 0; i < needed; ++i) {
            left[i] = interleaved[2 * i];
            right[i] = interleaved[2 * i + 1];
        }
        // The converted samples land in left itself, so its input is first copied into work,
        // behind the first HistorySize samples.
        std::copy(left, left + needed, workInput);
        m_left.processBlock(left, work);
        std::copy(right, right + needed, workInput);
        m_right.processBlock(right, work);
        const float* channels[2] = {left, right};
        m_output.store(channels, SampleRateConverter::BlockFrames);
    }
}
