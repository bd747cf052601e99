/*
 * Finds effect factories by id along two paths: the list filled by registerFactory, and the fixed
 * catalogue, which needs no registration. initializeAll links them, as each catalogue entry's
 * initialize registers itself with the shared instance. Both searches are linear and yield null
 * for an unknown id.
 */
#include "effects/effectfactory.h"

#include "effects/devirozoeffect.h"
#include "effects/factoryinterface.h"

namespace devirozo {

EffectFactory& EffectFactory::instance()
{
    static EffectFactory factory;
    return factory;
}

void EffectFactory::registerFactory(FactoryInterface* factory)
{
    // Null and an id already present are ignored, so the first factory registered under an id
    // stays.
    if (!factory || isRegistered(factory->effectId()))
        return;
    // Stores the bare pointer without taking ownership; the factory must outlive this list.
    m_factories.push_back(factory);
}

bool EffectFactory::isRegistered(const std::string& effectId) const
{
    for (const FactoryInterface* f : m_factories) {
        if (effectId == f->effectId())
            return true;
    }
    return false;
}

std::unique_ptr<DevirozoEffect> EffectFactory::create(const std::string& effectId) const
{
    for (const FactoryInterface* f : m_factories) {
        if (effectId == f->effectId())
            return f->create();
    }
    return nullptr;
}

std::vector<std::string> EffectFactory::registeredIds() const
{
    std::vector<std::string> ids;
    ids.reserve(m_factories.size());
    for (const FactoryInterface* f : m_factories)
        ids.emplace_back(f->effectId());
    return ids;
}

void EffectFactory::initializeAll()
{
    for (FactoryInterface* f : catalogue())
        f->initialize();
}

std::unique_ptr<DevirozoEffect> EffectFactory::createBuiltIn(const std::string& effectId)
{
    for (const FactoryInterface* f : catalogue()) {
        if (effectId == f->effectId())
            return f->create();
    }
    return nullptr;
}

} // namespace devirozo
