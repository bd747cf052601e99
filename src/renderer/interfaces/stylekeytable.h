#pragma once

#include "renderer/interfaces/kvrendererstylesheet.h"

#include <QLatin1String>
#include <QString>

#include <algorithm>
#include <span>

// One style key of a table that copies stylesheet values into the members of a plain style
// struct S: the key's name, the member it fills and the relayout level a change of it asks for.
template <typename S>
struct StyleKey
{
    char type; // 'b' bool, 'i' int, 'f' float
    const char* name;
    bool S::*boolMember = nullptr;
    int S::*intMember = nullptr;
    float S::*floatMember = nullptr;
    int level = 6;

    static constexpr StyleKey of(const char* name, bool S::*m, int level)
    {
        return {'b', name, m, nullptr, nullptr, level};
    }
    static constexpr StyleKey of(const char* name, int S::*m, int level)
    {
        return {'i', name, nullptr, m, nullptr, level};
    }
    static constexpr StyleKey of(const char* name, float S::*m, int level)
    {
        return {'f', name, nullptr, nullptr, m, level};
    }
};

// The entry of a table; S is deduced from the member.
template <typename S>
constexpr StyleKey<S> styleKey(const char* name, bool S::*m, int level)
{
    return StyleKey<S>::of(name, m, level);
}
template <typename S>
constexpr StyleKey<S> styleKey(const char* name, int S::*m, int level)
{
    return StyleKey<S>::of(name, m, level);
}
template <typename S>
constexpr StyleKey<S> styleKey(const char* name, float S::*m, int level)
{
    return StyleKey<S>::of(name, m, level);
}

// Reads every key of the table in order (prefix + name, with the getters' defaults false, 0
// and 0.0), stores it and returns the smallest of level and the levels of the keys whose value
// changed. Floats are compared exactly.
template <typename S>
int applyStyleKeys(const KVRendererStylesheet& stylesheet, S& style,
                   std::span<const StyleKey<S>> keys, int level, const QString& prefix = {})
{
    for (const StyleKey<S>& key : keys) {
        const QString name = prefix + QLatin1String(key.name);
        bool changed = false;
        if (key.type == 'b') {
            const bool value = stylesheet.boolValue(name, false);
            changed = value != style.*key.boolMember;
            style.*key.boolMember = value;
        } else if (key.type == 'i') {
            const int value = stylesheet.intValue(name, 0);
            changed = value != style.*key.intMember;
            style.*key.intMember = value;
        } else {
            const float value = stylesheet.floatValue(name, 0.0f);
            changed = value != style.*key.floatMember;
            style.*key.floatMember = value;
        }
        if (changed)
            level = std::min(level, key.level);
    }
    return level;
}
