#include "wyn/instrument.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wyn {

namespace {

// A wood-block-like click: a sine with a quieter fifth above it, a 1 ms rise and a fast
// exponential decay, 40 ms long.
std::vector<float> makeClick(double frequency)
{
    constexpr double kRate = 44100.0;
    constexpr int kLength = 1764;
    constexpr double kRise = 0.001;
    constexpr double kDecay = 0.009;
    std::vector<float> wave(kLength);
    for (int i = 0; i < kLength; ++i) {
        const double t = i / kRate;
        const double envelope = std::min(1.0, t / kRise) * std::exp(-t / kDecay);
        const double phase = 2.0 * std::numbers::pi * frequency * t;
        wave[i] =
            static_cast<float>(envelope * (0.8 * std::sin(phase) + 0.2 * std::sin(1.5 * phase)));
    }
    return wave;
}

} // namespace

Instrument::Instrument(const QString& name)
    : m_name(name), m_accent(makeClick(1760.0)), m_beat(makeClick(1320.0))
{
}

void Instrument::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return;
    m_volume.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
}

} // namespace wyn
