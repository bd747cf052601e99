#pragma once

#include "effects/biquad.h"
#include "effects/devirozoeffect.h"

#include <vector>

namespace devirozo {

// Graphic equaliser: one peaking band per frequency (parameters 0..n-1, -12..+12 dB, 0.5 = flat)
// and an output level (parameter n).
class EqualizerEffect : public DevirozoEffect
{
public:
    EqualizerEffect(std::string effectId, std::vector<float> frequencies);

    int bandCount() const { return static_cast<int>(m_frequencies.size()); }
    void reset() override;

protected:
    void process(float* left, float* right, int frames) override;

private:
    std::vector<float> m_frequencies;
    std::vector<Biquad> m_bands[2];
    std::vector<float> m_settings;
};

} // namespace devirozo
