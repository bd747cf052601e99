#include "features/antistripfeature.h"

#include "effects/effectfactory.h"
#include "effects/factoryinterface.h"

AntiStripFeature::AntiStripFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive, true)
{
    // The catalogue lists the library's 71 models in the order they are registered.
    for (FactoryInterface* factory : devirozo::EffectFactory::catalogue())
        factory->initialize();
}

AntiStripFeature::~AntiStripFeature() = default;
