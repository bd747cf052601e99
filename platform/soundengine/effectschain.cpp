/*
 * Passes a stereo block through the inserted effects in the order they were added, then through a
 * channel strip that the chain creates itself. The categories are a view over that single list of
 * inserts, worked out from effect ids on each lookup, so they have no influence on the processing
 * order. The strip is not counted among the inserts.
 */
#include "wyn/effectschain.h"

#include "effects/devirozoeffect.h"
#include "effects/effectfactory.h"

namespace wyn {

EffectsChain::EffectsChain(std::string name)
    : m_name(std::move(name)), m_strip(devirozo::EffectFactory::createBuiltIn("M16_ChannelStrip"))
{
}

EffectsChain::~EffectsChain() = default;

int EffectsChain::categoryOf(const std::string& effectId)
{
    // An empty id is tested first because front() on an empty string is undefined; it falls into
    // category 3.
    switch (effectId.empty() ? '\0' : effectId.front()) {
    case 'E':
        return 0;
    case 'A':
        return 1;
    case 'M':
        return 2;
    default:
        return 3;
    }
}

DevirozoEffect* EffectsChain::effect(int index) const
{
    if (index < 0 || index >= effectCount())
        return nullptr;
    return m_inserts[index].get();
}

int EffectsChain::effectCount(int category) const
{
    if (category < 0 || category >= CategoryCount)
        return 0;
    int count = 0;
    for (const auto& e : m_inserts) {
        if (categoryOf(e->getEffectId()) == category)
            ++count;
    }
    return count;
}

DevirozoEffect* EffectsChain::effect(int category, int index) const
{
    if (category < 0 || category >= CategoryCount || index < 0)
        return nullptr;
    for (const auto& e : m_inserts) {
        // The index counts down on matches alone: with categories 1, 0, 1 in the list, effect(1,
        // 1) is the third insert.
        if (categoryOf(e->getEffectId()) == category && index-- == 0)
            return e.get();
    }
    return nullptr;
}

void EffectsChain::addEffect(std::unique_ptr<DevirozoEffect> effect)
{
    // Null is dropped here, so the loops can dereference the inserts unchecked.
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
