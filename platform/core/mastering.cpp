/*
 * Keeps one effect per mastering stage and calls m_changed after setEffect replaces one; the
 * initial effects are installed silently.
 */
#include "kv/mastering.h"

namespace kv {

Mastering::Mastering(std::function<void()> changed) : m_changed(std::move(changed))
{
    m_stages[Limiter] = std::make_unique<Effect>("limiter");
    m_stages[Equalizer] = std::make_unique<Effect>("equalizer");
    m_stages[VolumePan] = std::make_unique<Effect>("volume-pan");
}

Effect* Mastering::effect(int stage) const
{
    return stage >= 0 && stage < StageCount ? m_stages[std::size_t(stage)].get() : nullptr;
}

bool Mastering::setEffect(int stage, std::unique_ptr<Effect> effect)
{
    if (stage < 0 || stage >= StageCount)
        return false;
    // Fetched before the old effect is destroyed, then handed to a successor that has no
    // automations. A null effect empties the stage, so the one after it inherits nothing.
    AutomationContainer* automations =
        m_stages[std::size_t(stage)] ? m_stages[std::size_t(stage)]->automations() : nullptr;
    if (effect && automations && !effect->automations())
        effect->setAutomations(automations);
    m_stages[std::size_t(stage)] = std::move(effect);
    if (m_changed)
        m_changed();
    return true;
}

} // namespace kv
