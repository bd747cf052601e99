/*
 * Keeps an effect's parameters as floats; reading a bad index gives 0.
 */
#include "kv/effect.h"

#include <cmath>

namespace kv {

Effect::Effect(std::string id) : m_id(std::move(id)) {}

void Effect::setParameterCount(int count)
{
    // Values that still fit are kept and new ones start at zero.
    m_parameters.resize(std::size_t(count < 0 ? 0 : count), 0.0f);
}

float Effect::parameter(int index) const
{
    return index >= 0 && index < parameterCount() ? m_parameters[std::size_t(index)] : 0.0f;
}

bool Effect::setParameter(int index, float value)
{
    // NaN and infinities are refused too.
    if (index < 0 || index >= parameterCount() || !std::isfinite(value))
        return false;
    m_parameters[std::size_t(index)] = value;
    return true;
}

} // namespace kv
