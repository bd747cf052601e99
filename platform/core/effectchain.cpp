/*
 * Owns effects grouped by category, each group in the order of appending.
 */
#include "kv/effectchain.h"

namespace kv {

EffectChain::EffectChain() = default;

void EffectChain::init()
{
    m_name.clear();
    for (auto& c : m_categories)
        c.clear();
}

bool EffectChain::appendEffect(int category, std::unique_ptr<Effect> effect)
{
    // The effect was passed by value, so a refused one is destroyed, not handed back.
    if (category < 0 || category >= CategoryCount)
        return false;
    m_categories[std::size_t(category)].push_back(std::move(effect));
    return true;
}

int EffectChain::effectCount(int category) const
{
    return category >= 0 && category < CategoryCount
               ? int(m_categories[std::size_t(category)].size())
               : 0;
}

Effect* EffectChain::effect(int category, int index) const
{
    // effectCount() is 0 for a bad category, so this one test covers both arguments.
    if (index < 0 || index >= effectCount(category))
        return nullptr;
    return m_categories[std::size_t(category)][std::size_t(index)].get();
}

} // namespace kv
