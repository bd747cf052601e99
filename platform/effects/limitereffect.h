#pragma once

#include "effects/devirozoeffect.h"

namespace devirozo {

// Peak limiter with instant attack and smooth release: ceiling (0, -24..0 dB), release (1).
// Below the ceiling the signal passes bit for bit.
class LimiterEffect : public DevirozoEffect
{
public:
    explicit LimiterEffect(std::string effectId);

    enum Parameter
    {
        Ceiling,
        Release,
        ParameterCount
    };

    void reset() override;

protected:
    void process(float* left, float* right, int frames) override;

private:
    float m_gain = 1.0f;
};

} // namespace devirozo
