#pragma once

#include <memory>
#include <string>

class DevirozoEffect;

// The factory of one effect model. Each model class holds one as its static member _interface;
// initialize() registers the model with the library's EffectFactory (idempotent, GUI thread).
class FactoryInterface
{
public:
    using Creator = std::unique_ptr<DevirozoEffect> (*)();

    constexpr FactoryInterface(const char* effectId, Creator creator)
        : m_id(effectId), m_creator(creator)
    {
    }

    void initialize();
    bool isInitialized() const { return m_initialized; }
    const char* effectId() const { return m_id; }
    std::unique_ptr<DevirozoEffect> create() const;

private:
    const char* m_id;
    Creator m_creator;
    bool m_initialized = false;
};
