/*
 * Steps a fractional read position through the input by the pitch ratio and evaluates a four-point
 * kernel at each stop. The caller asks blockInput() how many samples to put behind the history in
 * work, then calls processBlock() with ratio and position unchanged, since it works out the same
 * count again. The last four samples and the leftover fraction start the next block.
 */
#include "audio/samplerateconverter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// k2 - k3 equals k1, so at t = 1 the weights are those of t = 0 moved on by one sample, and the
// curve does not jump where the read index advances. k4, k5 and k6 are related in the same way,
// and each set of weights sums to about 1.
constexpr float k1 = 0.20373469591140747f;
constexpr float k2 = 0.5925999879837036f;
constexpr float k3 = 0.38886529207229614f;
constexpr float k4 = 0.5070000290870667f;
constexpr float k5 = 0.2605006694793701f;
constexpr float k6 = 0.24649934470653534f;

// Each kernel reads x[0..3] and answers the value between x[1] and x[2] at fraction t.
struct Cubic
{
    static float at(const float* x, float t)
    {
        const float c1 = 0.5f * (x[2] - x[0]);
        const float c2 = x[0] - 2.5f * x[1] + 2.0f * x[2] - 0.5f * x[3];
        const float c3 = 1.5f * (x[1] - x[2]) + 0.5f * (x[3] - x[0]);
        return ((c3 * t + c2) * t + c1) * t + x[1];
    }
};

struct Linear
{
    static float at(const float* x, float t) { return x[1] + t * (x[2] - x[1]); }
};

struct Smoothed
{
    static float at(const float* x, float t)
    {
        return (k1 - t * k1) * x[0] + (k2 - t * k3) * x[1] + (t * k3 + k1) * x[2] + t * k1 * x[3];
    }
};

struct WideSmoothed
{
    static float at(const float* x, float t)
    {
        return (k6 - t * k6) * x[0] + (k4 - t * k5) * x[1] + (t * k5 + k6) * x[2] + t * k6 * x[3];
    }
};

// Every read index and fraction comes from the block's start position, so rounding never
// accumulates and the block consumes exactly the input that blockInput() announced.
template <typename Kernel>
void render(float* output, const float* work, double start, double ratio)
{
    // The index never exceeds the block's consumed count, so x[3] stays inside work: ratio 1.5
    // from position 0.5 consumes 96, and the last step reads work[95..98] of 100 places.
    for (int k = 0; k < SampleRateConverter::BlockFrames; ++k) {
        const double at = start + k * ratio;
        const int index = static_cast<int>(at);
        output[k] = Kernel::at(work + index, static_cast<float>(at - index));
    }
}

} // namespace

SampleRateConverter::Interpolator SampleRateConverter::interpolatorFor(float ratio)
{
    if (ratio < 1.0f)
        return Interpolator::Cubic;
    if (ratio >= 2.0f)
        return Interpolator::WideSmoothed;
    if (ratio > 1.25f)
        return Interpolator::Smoothed;
    return Interpolator::Linear;
}

void SampleRateConverter::setShift(float semitones)
{
    m_ratio = std::exp2(semitones / 12.0f);
    // The ratio is then exactly 1 and every fraction 0, so Linear passes the samples on unchanged,
    // three samples late.
    if (semitones == 0.0f)
        m_position = 0.0f;
}

void SampleRateConverter::reset()
{
    m_position = 0.0f;
    std::fill(std::begin(m_history), std::end(m_history), 0.0f);
}

int SampleRateConverter::blockInput() const
{
    return static_cast<int>(double(m_position) + BlockFrames * double(m_ratio));
}

void SampleRateConverter::processBlock(float* output, float* work)
{
    std::copy(std::begin(m_history), std::end(m_history), work);
    const int consumed = blockInput();
    const double start = m_position;
    const double ratio = m_ratio;
    switch (interpolatorFor(m_ratio)) {
    case Interpolator::Cubic:
        render<Cubic>(output, work, start, ratio);
        break;
    case Interpolator::Linear:
        render<Linear>(output, work, start, ratio);
        break;
    case Interpolator::Smoothed:
        render<Smoothed>(output, work, start, ratio);
        break;
    case Interpolator::WideSmoothed:
        render<WideSmoothed>(output, work, start, ratio);
        break;
    }
    // Ratio 1.5 from 0.5 ends at 96.5 and leaves 0.5. A fraction just below 1 can round up to 1 as
    // a float, hence the clamp.
    const float next = static_cast<float>(start + BlockFrames * ratio - consumed);
    m_position = std::clamp(next, 0.0f, std::nextafter(1.0f, 0.0f));
    std::copy(work + consumed, work + consumed + HistorySize, m_history);
}
