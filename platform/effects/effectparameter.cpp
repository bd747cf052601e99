/*
 * Turns normalised 0..1 parameter values into plain units and display text. parameterText always
 * goes through parameterToPlain, so the text follows the same scaling as the value, and both clamp
 * input outside the range.
 */
#include "effects/effectparameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace devirozo {

// Square law with unity at the middle: 0 gives silence, 0.5 gives 1, and 1 gives 4, about +12 dB.
float volumeLawGain(float normalised)
{
    const float v = std::clamp(normalised, 0.0f, 1.0f) * 2.0f;
    return v * v;
}

float parameterToPlain(const ParameterInfo& info, float normalised)
{
    const float v = std::clamp(normalised, 0.0f, 1.0f);
    switch (info.unit) {
    case ParameterUnit::Hertz:
        // Equal steps multiply the frequency by equal factors, which needs a minimum above zero.
        return info.minimum * std::pow(info.maximum / info.minimum, v);
    case ParameterUnit::Gain:
        return volumeLawGain(v);
    case ParameterUnit::Switch:
        return v >= 0.5f ? 1.0f : 0.0f;
    case ParameterUnit::Pan:
    case ParameterUnit::Percent:
        return v;
    case ParameterUnit::Decibel:
    case ParameterUnit::Ratio:
    case ParameterUnit::Seconds:
        return info.minimum + v * (info.maximum - info.minimum);
    }
    // Reached only if unit holds none of the values handled above.
    return v;
}

std::string parameterText(const ParameterInfo& info, float normalised)
{
    char text[32];
    const float plainValue = parameterToPlain(info, normalised);
    switch (info.unit) {
    case ParameterUnit::Percent:
        std::snprintf(text, sizeof text, "%.0f %%", plainValue * 100.0f);
        break;
    case ParameterUnit::Decibel:
        std::snprintf(text, sizeof text, "%.1f dB", plainValue);
        break;
    case ParameterUnit::Gain:
        // The logarithm of zero is minus infinity, so silence gets its own text.
        if (plainValue <= 0.0f)
            std::snprintf(text, sizeof text, "-inf dB");
        else
            std::snprintf(text, sizeof text, "%.1f dB", 20.0f * std::log10(plainValue));
        break;
    case ParameterUnit::Pan: {
        // Maps 0..1 to -100..100: 0.25 becomes -50 and prints as L50, while values that round to 0
        // print as C.
        const int amount = static_cast<int>(std::lround((plainValue - 0.5f) * 200.0f));
        if (amount == 0)
            std::snprintf(text, sizeof text, "C");
        else
            std::snprintf(text, sizeof text, "%c%d", amount < 0 ? 'L' : 'R', std::abs(amount));
        break;
    }
    case ParameterUnit::Hertz:
        if (plainValue >= 1000.0f)
            std::snprintf(text, sizeof text, "%.2f kHz", plainValue / 1000.0f);
        else
            std::snprintf(text, sizeof text, "%.0f Hz", plainValue);
        break;
    case ParameterUnit::Ratio:
        std::snprintf(text, sizeof text, "%.1f:1", plainValue);
        break;
    case ParameterUnit::Seconds:
        if (plainValue < 1.0f)
            std::snprintf(text, sizeof text, "%.0f ms", plainValue * 1000.0f);
        else
            std::snprintf(text, sizeof text, "%.2f s", plainValue);
        break;
    case ParameterUnit::Switch:
        std::snprintf(text, sizeof text, "%s", plainValue > 0.0f ? "On" : "Off");
        break;
    }
    // Converts to a std::string, so the local buffer isn't referenced after return.
    return text;
}

} // namespace devirozo
