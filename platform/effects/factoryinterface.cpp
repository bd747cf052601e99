/*
 * Registers a model's factory with the shared EffectFactory once, however often initialize runs,
 * and creates effects through its stored creator.
 */
#include "effects/factoryinterface.h"

#include "effects/devirozoeffect.h"
#include "effects/effectfactory.h"

void FactoryInterface::initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    devirozo::EffectFactory::instance().registerFactory(this);
}

std::unique_ptr<DevirozoEffect> FactoryInterface::create() const
{
    return m_creator ? m_creator() : nullptr;
}
