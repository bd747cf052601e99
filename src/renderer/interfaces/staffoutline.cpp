/*
 * Keeps a height profile in which y grows downwards, so reaching higher takes a minimum and
 * reaching lower a maximum. Widened copies come from one shared helper, and tuckUnder() compares
 * two profiles column by column.
 */
#include "renderer/interfaces/staffoutline.h"

#include <algorithm>
#include <climits>

StaffOutline::StaffOutline(size_t columns, int ceiling, int floor)
    : ceilings(columns, ceiling), floors(columns, floor)
{
}

void StaffOutline::reach(size_t i, int top, int bottom)
{
    ceilings[i] = std::min(ceilings[i], top);
    floors[i] = std::max(floors[i], bottom);
}

void StaffOutline::reserveRowAbove(int top)
{
    for (int& c : ceilings)
        c = std::min(c, top);
}

void StaffOutline::merge(const StaffOutline& other)
{
    const size_t count = std::min(columnCount(), other.columnCount());
    for (size_t i = 0; i < count; ++i)
        reach(i, other.ceilings[i], other.floors[i]);
}

namespace {

std::vector<int> widenedValues(const std::vector<int>& values, bool lowest)
{
    // Neighbours are read from values, not from out, so a reach spreads by one column only.
    std::vector<int> out = values;
    for (size_t i = 0; i < values.size(); ++i) {
        // At i = 0, i - 1 wraps to the largest size_t, which the bounds test rejects.
        for (size_t j : {i - 1, i + 1}) {
            if (j < values.size())
                out[i] = lowest ? std::min(out[i], values[j]) : std::max(out[i], values[j]);
        }
    }
    return out;
}

} // namespace

StaffOutline StaffOutline::widened() const
{
    StaffOutline out;
    out.ceilings = widenedValues(ceilings, true);
    out.floors = widenedValues(floors, false);
    return out;
}

std::vector<int> StaffOutline::widenedFloors(const std::vector<int>& floors)
{
    return widenedValues(floors, false);
}

int StaffOutline::tuckUnder(const StaffOutline& above) const
{
    int distance = INT_MIN;
    const size_t count = std::min(columnCount(), above.columnCount());
    // A floor of 50 over a ceiling of -20 asks for 70.
    for (size_t i = 0; i < count; ++i)
        distance = std::max(distance, above.floors[i] - ceilings[i]);
    return distance;
}
