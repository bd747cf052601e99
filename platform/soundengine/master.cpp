/*
 * Runs the finished mix through four built-in effects, handing the same two buffers from one to
 * the next. The order in process() is what shapes the sound; the numbers that stage() takes are a
 * separate numbering for reaching the effects one by one.
 */
#include "wyn/master.h"

#include "effects/devirozoeffect.h"
#include "effects/effectfactory.h"

namespace wyn {

using devirozo::EffectFactory;

Master::Master()
    : m_limiter(EffectFactory::createBuiltIn("M15_LimiterCompressorExpander")),
      m_reverb(EffectFactory::createBuiltIn("M03_StudioReverbRoomStudioA")),
      m_equalizer(EffectFactory::createBuiltIn("M08_GraphicEQ10Band")),
      m_volumeAndPan(EffectFactory::createBuiltIn("I01_VolumeAndPan"))
{
    m_reverb->setParameter(0, 0.12f); // a light room by default
}

Master::~Master() = default;

DevirozoEffect* Master::stage(int index) const
{
    // Stage 0 is the effect that runs last in process(), so an index here says nothing about
    // processing order.
    switch (index) {
    case 0:
        return m_limiter.get();
    case 1:
        return m_reverb.get();
    case 2:
        return m_equalizer.get();
    case 3:
        return m_volumeAndPan.get();
    default:
        return nullptr;
    }
}

void Master::process(float* left, float* right, int frames)
{
    m_equalizer->run(left, right, frames);
    m_reverb->run(left, right, frames);
    m_volumeAndPan->run(left, right, frames);
    m_limiter->run(left, right, frames);
}

void Master::reset()
{
    m_limiter->reset();
    m_reverb->reset();
    m_equalizer->reset();
    m_volumeAndPan->reset();
}

} // namespace wyn
