/*
 * Scales both channels by one shared gain that drops at once when a peak exceeds the ceiling and
 * then recovers exponentially towards 1. m_gain carries the recovery across blocks.
 */
#include "effects/limitereffect.h"

#include <algorithm>
#include <cmath>

namespace devirozo {

LimiterEffect::LimiterEffect(std::string effectId)
    : DevirozoEffect(std::move(effectId),
                     {
                         {"Ceiling", 1.0f, ParameterUnit::Decibel, -24.0f, 0.0f},
                         {"Release", 0.2f, ParameterUnit::Seconds, 0.01f, 1.0f},
                     })
{
}

void LimiterEffect::reset()
{
    DevirozoEffect::reset();
    m_gain = 1.0f;
}

void LimiterEffect::process(float* left, float* right, int frames)
{
    const float ceiling = std::pow(10.0f, plain(Ceiling) / 20.0f);
    const float recover = 1.0f - std::exp(-1.0f / (44100.0f * plain(Release)));
    float gain = m_gain;
    for (int i = 0; i < frames; ++i) {
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        // A peak of 1 with ceiling 0.5 sets the gain to 0.5.
        if (peak * gain > ceiling)
            gain = ceiling / peak;
        if (gain != 1.0f) {
            left[i] *= gain;
            right[i] *= gain;
            // The tiny constant makes the gain reach exactly 1, where samples are left untouched.
            gain = std::min(1.0f, gain + (1.0f - gain) * recover + 1e-7f);
        }
    }
    m_gain = gain;
}

} // namespace devirozo
