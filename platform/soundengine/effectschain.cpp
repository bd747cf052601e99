#include "wyn/effectschain.h"

#include "effects/devirozoeffect.h"
#include "effects/effectfactory.h"

namespace wyn {

EffectsChain::EffectsChain(std::string name)
    : m_name(std::move(name)), m_strip(devirozo::EffectFactory::createBuiltIn("M16_ChannelStrip"))
{
}

EffectsChain::~EffectsChain() = default;

DevirozoEffect* EffectsChain::effect(int index) const
{
    if (index < 0 || index >= effectCount())
        return nullptr;
    return m_inserts[index].get();
}

void EffectsChain::addEffect(std::unique_ptr<DevirozoEffect> effect)
{
    if (effect)
        m_inserts.push_back(std::move(effect));
}

void EffectsChain::process(float* left, float* right, int frames)
{
    for (auto& e : m_inserts)
        e->run(left, right, frames);
    m_strip->run(left, right, frames);
}

void EffectsChain::reset()
{
    for (auto& e : m_inserts)
        e->reset();
    m_strip->reset();
}

} // namespace wyn
