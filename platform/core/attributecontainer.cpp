/*
 * Stores values under numeric ids and refuses those that break the rules of their id. setAttribute
 * passes a value through isAcceptable, which takes its upper limits from maximum, and then puts it
 * in m_attributes. A real change, by setting or unsetting, ends in attributeChanged, an empty hook
 * here for which Bar and Beat have versions that tell the score. Reading applies no rules and
 * gives the caller's default for an absent id.
 */
#include "kv/attributecontainer.h"

#include "kv/attributeids.h"

#include <cmath>

namespace kv {

AttributeContainer::~AttributeContainer() = default;

utils::Variant AttributeContainer::attribute(std::uint32_t id,
                                             const utils::Variant& defaultValue) const
{
    auto it = m_attributes.find(id);
    return it == m_attributes.end() ? defaultValue : it->second;
}

bool AttributeContainer::hasAttribute(std::uint32_t id) const
{
    return m_attributes.count(id) != 0;
}

// Returns false only for a refused value. Setting an equal value counts as success but does not
// run the hook.
bool AttributeContainer::setAttribute(std::uint32_t id, const utils::Variant& value)
{
    if (!isAcceptable(id, value))
        return false;
    auto it = m_attributes.find(id);
    if (it != m_attributes.end() && it->second == value)
        return true;
    m_attributes[id] = value;
    attributeChanged(id);
    return true;
}

bool AttributeContainer::unsetAttribute(std::uint32_t id)
{
    if (m_attributes.erase(id) == 0)
        return false;
    attributeChanged(id);
    return true;
}

void AttributeContainer::attributeChanged(std::uint32_t) {}

std::optional<double> AttributeContainer::maximum(std::uint32_t id)
{
    switch (id) {
    case attr::MasterBarWidthRatio:
    case attr::BarWidthRatio:
        return attr::MaxBarWidthRatio;
    case attr::MasterBarLastSystemWidth:
    case attr::BarLastSystemWidth:
        return attr::MaxLastSystemWidth;
    case attr::BeatTupletGroup:
        return attr::MaxTupletGroup;
    case attr::MasterBarNumber:
        return attr::MaxBarNumber;
    case attr::BeatSecondaryBeamBreak:
        return attr::MaxSecondaryBeamBreak;
    case attr::BeatStemDirection:
        return attr::MaxStemDirection;
    default:
        break;
    }
    if (id >= attr::BeatGroupSizeFirst && id <= attr::BeatGroupSizeLast)
        return attr::MaxBeatGroupSize;
    return std::nullopt;
}

bool AttributeContainer::isAcceptable(std::uint32_t id, const utils::Variant& value)
{
    if (value.isNull())
        return false;
    // The comparison is negated so that NaN, which compares false with everything, is refused
    // along with values above the limit.
    if (const std::optional<double> max = maximum(id);
        max && !(value.isNumeric() && value.getDouble() <= *max))
        return false;
    switch (id) {
    case attr::MasterBarWidthRatio:
    case attr::MasterBarLastSystemWidth:
    case attr::BarWidthRatio:
    case attr::BarLastSystemWidth: {
        if (!value.isNumeric())
            return false;
        const double d = value.getDouble();
        return std::isfinite(d) && d >= 0.0;
    }
    case attr::BeatGroupUnit: {
        if (!value.isNumeric())
            return false;
        const int u = value.getInt();
        // A power of two has a single bit set, so 8 & 7 gives 0 and passes, while 12 & 11 gives 8
        // and fails. The last comparison refuses fractions that getInt would lose.
        return u > 0 && u <= 64 && (u & (u - 1)) == 0 && value.getDouble() == u;
    }
    case attr::BeatTupletGroup:
        return value.isNumeric() && value.getInt() >= 2;
    case attr::MasterBarNumber:
    case attr::MasterBarUncounted:
    case attr::BeatStemFlipped:
    case attr::BeatTupletBracket:
    case attr::BeatHidden:
    case attr::BeatCue:
    case attr::BeatLyricsPrinted:
    case attr::BeatStemDirection:
    case attr::BeatBeaming:
    case attr::BeatSecondaryBeamBreak:
        return value.isNumeric() && value.getInt() >= 0;
    default:
        break;
    }
    if (id >= attr::BeatGroupSizeFirst && id <= attr::BeatGroupSizeLast)
        return value.isNumeric() && value.getInt() > 0;
    // Ids without a rule take any value that is not null.
    return true;
}

} // namespace kv
