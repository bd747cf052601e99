#include "scoreio/layoutbudget.h"

#include "kv/coreexception.h"
#include "kv/track.h"

namespace kv {

namespace {

std::string grouped(long long n)
{
    std::string digits = std::to_string(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(size_t(i), ",");
    return digits;
}

} // namespace

void LayoutBudget::chargeBars(const Track& track)
{
    charge(track, 3LL * track.barCount() * track.staffCount());
}

void LayoutBudget::chargeBeats(const Track& track, long long beats)
{
    charge(track, beats);
}

void LayoutBudget::charge(const Track& track, long long weight)
{
    m_weight += track.isStringed() ? 2 * weight : weight;
    if (m_weight > MaxWeight)
        KV_THROW(m_source + " is too large to show: it holds more than " + grouped(MaxWeight) +
                 " beats (each bar of a staff counts as three beats, and a stringed track's beats "
                 "and bars count twice for its tablature)");
}

} // namespace kv
