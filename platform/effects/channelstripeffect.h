#pragma once

#include "effects/biquad.h"
#include "effects/devirozoeffect.h"
#include "effects/gainstage.h"

namespace devirozo {

// A mixer channel: input gain, three-band equaliser, phase switch, pan (11) and volume (12).
// The compressor and gate parameters are kept but not applied.
class ChannelStripEffect : public DevirozoEffect
{
public:
    explicit ChannelStripEffect(std::string effectId);

    enum Parameter
    {
        InputGain,
        LowGain,
        LowFrequency,
        MidGain,
        MidFrequency,
        HighGain,
        HighFrequency,
        CompressorThreshold,
        CompressorRatio,
        GateThreshold,
        PhaseInvert,
        Pan,
        Volume,
        ParameterCount
    };

    void reset() override;

protected:
    void process(float* left, float* right, int frames) override;

private:
    void updateFilters();

    Biquad m_filters[2][3];
    float m_filterSettings[6] = {-1, -1, -1, -1, -1, -1};
    GainStage m_stage;
};

} // namespace devirozo
