/*
 * Holds one automation point, raising a negative bar to 0 and forcing the position into 0.0 to
 * 1.0, and converts beat units to quarter notes.
 */
#include "kv/automation.h"

#include <algorithm>

namespace kv {

Automation::Automation(int type, int bar, double position, double value)
    : m_type(type), m_bar(std::max(0, bar)), m_position(std::clamp(position, 0.0, 1.0)),
      m_value(value)
{
}

Automation::~Automation() = default;

double Automation::unitFactor(int unit)
{
    switch (unit) {
    case EighthUnit:
        return 0.5;
    case QuarterUnit:
        return 1.0;
    case DottedQuarterUnit:
        return 1.5;
    case HalfUnit:
        return 2.0;
    case DottedHalfUnit:
        return 3.0;
    default:
        // Zero marks an unknown unit.
        return 0.0;
    }
}

} // namespace kv
