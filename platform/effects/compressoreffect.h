#pragma once

#include "effects/devirozoeffect.h"

namespace devirozo {

// Feed-forward compressor on the louder channel's envelope: threshold (0), ratio (1),
// attack (2), release (3), make-up gain (4).
class CompressorEffect : public DevirozoEffect
{
public:
    explicit CompressorEffect(std::string effectId);

    enum Parameter
    {
        Threshold,
        Ratio,
        Attack,
        Release,
        Makeup,
        ParameterCount
    };

    void reset() override;

protected:
    void process(float* left, float* right, int frames) override;

private:
    float m_envelope = 0.0f;
};

} // namespace devirozo
