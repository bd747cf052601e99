#pragma once

#include "kv/effect.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kv {

// A named chain of effects in four categories; an entry may be empty (null). A track holds one
// chain per sound variation.
class EffectChain
{
public:
    static constexpr int CategoryCount = 4;

    EffectChain();
    // Back to an unnamed chain with four empty categories.
    void init();

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Appends an effect, or an empty entry when effect is null. False for a bad category.
    bool appendEffect(int category, std::unique_ptr<Effect> effect);
    int effectCount(int category) const;
    // The entry, or null (also for an empty entry).
    Effect* effect(int category, int index) const;

private:
    std::string m_name;
    std::array<std::vector<std::unique_ptr<Effect>>, CategoryCount> m_categories;
};

} // namespace kv
