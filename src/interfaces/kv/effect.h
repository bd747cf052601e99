#pragma once

#include <string>
#include <vector>

namespace kv {

class AutomationContainer;

// Settings of one audio effect as the score stores them: the effect identifier of the effects
// library, a bypass flag and the parameter values. An effect may show the automation container
// of its owner (the master volume and pan stage, a track's channel strip).
class Effect
{
public:
    explicit Effect(std::string id = {});

    const std::string& id() const { return m_id; }
    void setId(std::string id) { m_id = std::move(id); }
    bool isBypassed() const { return m_bypassed; }
    void setBypassed(bool on) { m_bypassed = on; }

    int parameterCount() const { return int(m_parameters.size()); }
    // New parameters are 0.
    void setParameterCount(int count);
    // 0 for an unknown index.
    float parameter(int index) const;
    // False for an unknown index or a non-finite value.
    bool setParameter(int index, float value);

    // Not owned; null when the effect has no automations.
    AutomationContainer* automations() const { return m_automations; }
    void setAutomations(AutomationContainer* container) { m_automations = container; }

private:
    std::string m_id;
    bool m_bypassed = false;
    std::vector<float> m_parameters;
    AutomationContainer* m_automations = nullptr;
};

} // namespace kv
