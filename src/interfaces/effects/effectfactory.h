#pragma once

#include <memory>
#include <string>
#include <vector>

class DevirozoEffect;
class FactoryInterface;

namespace devirozo {

// The registry of effect models by id ("E01_OverdriveBlues" ... "I01_VolumeAndPan").
// Registration happens through FactoryInterface::initialize(); creation is open to any thread
// that is not the audio thread (it allocates).
class EffectFactory
{
public:
    static EffectFactory& instance();

    void registerFactory(FactoryInterface* factory);
    bool isRegistered(const std::string& effectId) const;
    // Null for an id that is not registered.
    std::unique_ptr<DevirozoEffect> create(const std::string& effectId) const;
    std::vector<std::string> registeredIds() const;

    // Every model the library knows, in catalogue order, whether registered or not.
    static const std::vector<FactoryInterface*>& catalogue();
    // Registers the whole catalogue (what the program's start-up does one by one).
    static void initializeAll();
    // Creates a model of the catalogue by id without registration; for the engine's own chains.
    static std::unique_ptr<DevirozoEffect> createBuiltIn(const std::string& effectId);

private:
    EffectFactory() = default;
    std::vector<FactoryInterface*> m_factories;
};

} // namespace devirozo
