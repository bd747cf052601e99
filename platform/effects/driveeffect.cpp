/*
 * Runs each channel in place through pre-gain into a tanh clipper, then the tone low-pass, a 30 Hz
 * high-pass and the output gain. The parameter indices in m_roles let one class serve tables of
 * different layouts.
 */
#include "effects/driveeffect.h"

#include <cmath>

namespace devirozo {

DriveEffect::DriveEffect(std::string effectId, std::vector<ParameterInfo> parameters, Roles roles)
    : DevirozoEffect(std::move(effectId), std::move(parameters)), m_roles(roles)
{
    for (Biquad& b : m_dcBlock)
        b.setHighPass(30.0f, 0.7f);
}

void DriveEffect::reset()
{
    DevirozoEffect::reset();
    for (int c = 0; c < 2; ++c) {
        m_tone[c].reset();
        m_dcBlock[c].reset();
    }
}

void DriveEffect::process(float* left, float* right, int frames)
{
    const float tone = getParameter(m_roles.tone);
    if (tone != m_toneSetting) {
        // m_toneSetting starts at -1, so the first block sets the low-pass; later blocks recompute
        // it only when tone moves.
        m_toneSetting = tone;
        const float hz = 1200.0f * std::pow(10.0f, tone); // 1.2 kHz .. 12 kHz
        for (Biquad& b : m_tone)
            b.setLowPass(hz, 0.7f);
    }
    // With maxGainDb 24, drive 0.5 gives 12 dB, a factor of about 4.
    const float pre = std::pow(10.0f, getParameter(m_roles.drive) * m_roles.maxGainDb / 20.0f);
    // Level 0.5 keeps a full-scale input near full scale after the clipper.
    const float post = volumeLawGain(getParameter(m_roles.level)) * 0.8f;
    float* channels[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        float* s = channels[c];
        for (int i = 0; i < frames; ++i)
            s[i] = std::tanh(s[i] * pre);
        m_tone[c].process(s, frames);
        m_dcBlock[c].process(s, frames);
        for (int i = 0; i < frames; ++i)
            s[i] *= post;
    }
}

} // namespace devirozo
