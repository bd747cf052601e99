/*
 * Runs each channel through its peaking bands in series and then applies the output level. Band i
 * uses parameter i, frequency i and setting i, so these lists must keep the same order and length.
 */
#include "effects/equalizereffect.h"

#include <cmath>
#include <cstdio>

namespace devirozo {

namespace {
std::vector<ParameterInfo> bandParameters(const std::vector<float>& frequencies)
{
    std::vector<ParameterInfo> table;
    for (float hz : frequencies) {
        char name[16];
        // %g drops trailing zeros: 4500 is named 4.5k and 16000 becomes 16k.
        if (hz >= 1000.0f)
            std::snprintf(name, sizeof name, "%gk", hz / 1000.0f);
        else
            std::snprintf(name, sizeof name, "%g", hz);
        table.push_back({name, 0.5f, ParameterUnit::Decibel, -12.0f, 12.0f});
    }
    table.push_back({"Level", 0.5f, ParameterUnit::Decibel, -12.0f, 12.0f});
    return table;
}
} // namespace

// The base class is initialised before the members, so bandParameters reads the frequencies before
// they are moved away.
EqualizerEffect::EqualizerEffect(std::string effectId, std::vector<float> frequencies)
    : DevirozoEffect(std::move(effectId), bandParameters(frequencies)),
      m_frequencies(std::move(frequencies))
{
    for (auto& channel : m_bands)
        channel.resize(m_frequencies.size());
    // -1 lies outside 0..1, so the first block computes every band's coefficients.
    m_settings.assign(m_frequencies.size(), -1.0f);
}

void EqualizerEffect::reset()
{
    DevirozoEffect::reset();
    for (auto& channel : m_bands) {
        for (Biquad& b : channel)
            b.reset();
    }
}

void EqualizerEffect::process(float* left, float* right, int frames)
{
    const int n = bandCount();
    for (int i = 0; i < n; ++i) {
        const float v = getParameter(i);
        if (v != m_settings[i]) {
            m_settings[i] = v;
            for (auto& channel : m_bands)
                channel[i].setPeaking(m_frequencies[i], 1.4f, plain(i));
        }
    }
    float* channels[2] = {left, right};
    const float level = std::pow(10.0f, plain(n) / 20.0f);
    for (int c = 0; c < 2; ++c) {
        for (Biquad& b : m_bands[c])
            b.process(channels[c], frames);
        // A level of 0 dB gives exactly 1, and the multiplication is skipped.
        if (level != 1.0f) {
            for (int i = 0; i < frames; ++i)
                channels[c][i] *= level;
        }
    }
}

} // namespace devirozo
