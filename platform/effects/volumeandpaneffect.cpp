/*
 * Processes stereo blocks through a single gain stage, fetching the volume parameter, shaped by
 * the volume law, and the pan anew for each block; a parameter table without a pan entry gets 0.5
 * instead.
 */
#include "effects/volumeandpaneffect.h"

namespace devirozo {

VolumeAndPanEffect::VolumeAndPanEffect(std::string effectId, std::vector<ParameterInfo> parameters)
    : DevirozoEffect(std::move(effectId), std::move(parameters))
{
}

void VolumeAndPanEffect::reset()
{
    DevirozoEffect::reset();
    m_stage.jumpTo(volumeLawGain(getParameter(kVolume)),
                   getParameterCount() > kPan ? getParameter(kPan) : 0.5f);
}

void VolumeAndPanEffect::process(float* left, float* right, int frames)
{
    const float pan = getParameterCount() > kPan ? getParameter(kPan) : 0.5f;
    m_stage.process(left, right, frames, volumeLawGain(getParameter(kVolume)), pan);
}

} // namespace devirozo
