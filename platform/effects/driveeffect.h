#pragma once

#include "effects/biquad.h"
#include "effects/devirozoeffect.h"

namespace devirozo {

// Overdrive, distortion, fuzz and amplifier models: pre-gain into a soft clipper, a tone
// low-pass and an output level. Which parameters play drive, tone and level is given per model.
class DriveEffect : public DevirozoEffect
{
public:
    struct Roles
    {
        int drive;
        int tone;
        int level;
        float maxGainDb; // pre-gain at drive 1
    };

    DriveEffect(std::string effectId, std::vector<ParameterInfo> parameters, Roles roles);

    void reset() override;

protected:
    void process(float* left, float* right, int frames) override;

private:
    Roles m_roles;
    Biquad m_tone[2];
    Biquad m_dcBlock[2];
    float m_toneSetting = -1.0f;
};

} // namespace devirozo
