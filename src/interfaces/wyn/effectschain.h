#pragma once

#include <memory>
#include <string>
#include <vector>

class DevirozoEffect;

namespace wyn {

// A musician's effects: insert effects in order, then the channel strip (volume, pan, level).
// The chain's shape is set up while the conductor is not rendering; parameters may change at
// any time (they are atomics of the effects).
class EffectsChain
{
public:
    explicit EffectsChain(std::string name);
    ~EffectsChain();

    const std::string& name() const { return m_name; }
    // The chain's channel strip: parameter 11 pan, 12 volume. Never null.
    DevirozoEffect* getChannelStrip() const { return m_strip.get(); }
    int effectCount() const { return static_cast<int>(m_inserts.size()); }
    DevirozoEffect* effect(int index) const;
    // Appends an insert effect; not while the conductor renders.
    void addEffect(std::unique_ptr<DevirozoEffect> effect);

    // Inserts then channel strip, in place. Audio thread.
    void process(float* left, float* right, int frames);
    void reset();

private:
    std::string m_name;
    std::vector<std::unique_ptr<DevirozoEffect>> m_inserts;
    std::unique_ptr<DevirozoEffect> m_strip;
};

} // namespace wyn
