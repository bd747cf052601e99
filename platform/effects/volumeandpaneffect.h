#pragma once

#include "effects/devirozoeffect.h"
#include "effects/gainstage.h"

namespace devirozo {

// Volume (parameter 0, volume law) and, when the table has one, balance (parameter 1).
// Serves the master's volume-and-pan and the plain volume models.
class VolumeAndPanEffect : public DevirozoEffect
{
public:
    VolumeAndPanEffect(std::string effectId, std::vector<ParameterInfo> parameters);

    static constexpr int kVolume = 0;
    static constexpr int kPan = 1;

    void reset() override;

protected:
    void process(float* left, float* right, int frames) override;

private:
    GainStage m_stage;
};

} // namespace devirozo
