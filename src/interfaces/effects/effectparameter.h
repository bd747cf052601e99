#pragma once

#include <string>

namespace devirozo {

// How a parameter's normalised value (0..1) is shown to the user.
enum class ParameterUnit
{
    Percent, // 0..100 %
    Decibel, // min..max dB, linear in the normalised value
    Gain,    // volume law: 0 = silence, 0.5 = 0 dB, 1 = +12 dB
    Pan,     // L100..C..R100
    Hertz,   // min..max Hz, logarithmic in the normalised value
    Ratio,   // min..max ":1"
    Seconds, // min..max s, linear
    Switch,  // "Off" below 0.5, "On" from 0.5
};

// Constant description of one effect parameter.
struct ParameterInfo
{
    std::string name;
    float defaultValue; // normalised
    ParameterUnit unit;
    float minimum = 0.0f; // for the ranged units
    float maximum = 1.0f;
};

// Maps a normalised value onto the parameter's range (dB, Hz, ratio, seconds, percent).
float parameterToPlain(const ParameterInfo& info, float normalised);
// The value text shown beside the parameter name, e.g. "-6.0 dB", "L40", "1.20 kHz".
std::string parameterText(const ParameterInfo& info, float normalised);
// Gain factor of the volume law (Gain unit): (2v)^2, so 0.5 is unity and 0 silences.
float volumeLawGain(float normalised);

} // namespace devirozo
