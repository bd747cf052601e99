#pragma once

#include <cstddef>
#include <vector>

// The outline of one staff along its system: one column for each drawing offset of the
// system's bars, in bar and offset order, each with a ceiling (how high the staff and what
// stands over it reach) and a floor (how low), in pixels from the staff's top line. Staves are
// stacked by their outlines: the next staff tucks under this one column by column, not under
// the whole system's lowest point.
struct StaffOutline
{
    std::vector<int> ceilings;
    std::vector<int> floors;

    StaffOutline() = default;
    // columns columns, each reaching from ceiling down to floor.
    StaffOutline(size_t columns, int ceiling, int floor);

    size_t columnCount() const { return ceilings.size(); }
    bool empty() const { return ceilings.empty(); }

    // Column i reaches at least from top down to bottom.
    void reach(size_t i, int top, int bottom);
    // Reserves a row of room over every column: no ceiling stays below top.
    void reserveRowAbove(int top);
    // Takes in what another outline of the same columns reaches.
    void merge(const StaffOutline& other);
    // The ink at a column is wider than the column (a syllable, a beam, an accidental before a
    // head): each column of the result reaches as far as its neighbours do too.
    StaffOutline widened() const;
    // The same for floors alone.
    static std::vector<int> widenedFloors(const std::vector<int>& floors);
    // How far under the top line of `above` this staff's top line must stand at least so that no
    // column reaches into the same column of `above`; INT_MIN without columns in common.
    int tuckUnder(const StaffOutline& above) const;

    bool operator==(const StaffOutline&) const = default;
};
