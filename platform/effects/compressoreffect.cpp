/*
 * Follows the louder channel's level sample by sample and lowers both channels when it passes the
 * threshold. The envelope carries over from block to block, and reset() clears it.
 */
#include "effects/compressoreffect.h"

#include <algorithm>
#include <cmath>

namespace devirozo {

CompressorEffect::CompressorEffect(std::string effectId)
    : DevirozoEffect(std::move(effectId),
                     {
                         {"Threshold", 0.6f, ParameterUnit::Decibel, -50.0f, 0.0f},
                         {"Ratio", 0.15f, ParameterUnit::Ratio, 1.0f, 20.0f},
                         {"Attack", 0.1f, ParameterUnit::Seconds, 0.0005f, 0.1f},
                         {"Release", 0.2f, ParameterUnit::Seconds, 0.02f, 1.0f},
                         {"Makeup", 0.0f, ParameterUnit::Decibel, 0.0f, 24.0f},
                     })
{
}

void CompressorEffect::reset()
{
    DevirozoEffect::reset();
    m_envelope = 0.0f;
}

void CompressorEffect::process(float* left, float* right, int frames)
{
    const float thresholdDb = plain(Threshold);
    const float ratio = std::max(1.0f, plain(Ratio));
    // The coefficient is the share of the distance to the peak that remains after one sample. With
    // an attack of 0.01 s, about 37 percent is left after 441 samples.
    const float attack = std::exp(-1.0f / (44100.0f * plain(Attack)));
    const float release = std::exp(-1.0f / (44100.0f * plain(Release)));
    const float makeup = std::pow(10.0f, plain(Makeup) / 20.0f);
    float env = m_envelope;
    for (int i = 0; i < frames; ++i) {
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        const float coeff = peak > env ? attack : release;
        env = peak + coeff * (env - peak);
        float gain = makeup;
        // Avoids taking the logarithm of zero; a level this low, -120 dB, is far below the
        // threshold range.
        if (env > 1e-6f) {
            const float levelDb = 20.0f * std::log10(env);
            if (levelDb > thresholdDb) {
                // At a threshold of -20 dB and ratio 4, a level of -8 dB is 12 over, so 9 dB are
                // taken off and 3 dB remain above the threshold.
                const float reduction = (levelDb - thresholdDb) * (1.0f - 1.0f / ratio);
                gain *= std::pow(10.0f, -reduction / 20.0f);
            }
        }
        // One gain for both channels keeps the stereo balance unchanged.
        left[i] *= gain;
        right[i] *= gain;
    }
    m_envelope = env < 1e-20f ? 0.0f : env;
}

} // namespace devirozo
