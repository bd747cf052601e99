#pragma once

#include <memory>
#include <string>
#include <vector>

class DevirozoEffect;

namespace wyn {

// A musician's effects: insert effects in order, then the channel strip (volume, pan, level).
// The inserts can also be read by category, as the score's effect chains store them; that view
// leaves the processing order as it is. The chain's shape is set up while the conductor is not
// rendering; parameters may change at any time (they are atomics of the effects).
class EffectsChain
{
public:
    // 0 stomp boxes ("E.."), 1 amplifiers ("A.."), 2 studio effects ("M.."), 3 any other.
    static constexpr int CategoryCount = 4;
    static int categoryOf(const std::string& effectId);

    explicit EffectsChain(std::string name);
    ~EffectsChain();

    const std::string& name() const { return m_name; }
    // The chain's channel strip: parameter 11 pan, 12 volume. Never null.
    DevirozoEffect* getChannelStrip() const { return m_strip.get(); }
    int effectCount() const { return static_cast<int>(m_inserts.size()); }
    DevirozoEffect* effect(int index) const;
    // The inserts of one category in chain order; 0 / null for a category or index out of range.
    int effectCount(int category) const;
    DevirozoEffect* effect(int category, int index) const;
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
