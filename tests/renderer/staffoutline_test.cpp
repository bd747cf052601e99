#include "renderer/interfaces/staffoutline.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

StaffOutline outline(const std::vector<int>& ceilings, const std::vector<int>& floors)
{
    StaffOutline o;
    o.ceilings = ceilings;
    o.floors = floors;
    return o;
}

} // namespace

TEST(StaffOutline, ALowerStaffTucksUnderTheColumnThatNeedsMostRoom)
{
    // Staff lines 40 px high; the distance between the two top lines that keeps every column
    // of the lower staff under the same column of the upper one.
    struct Case
    {
        const char* what;
        StaffOutline above;
        StaffOutline below;
        int distance;
    } cases[] = {
        {"plain staves", outline({0, 0, 0}, {40, 40, 40}), outline({0, 0, 0}, {40, 40, 40}), 40},
        {"a low note over a plain column", outline({0, 0, 0}, {40, 70, 40}),
         outline({0, 0, 0}, {40, 40, 40}), 70},
        {"a low note over a high one in another column", outline({0, 0, 0}, {70, 40, 40}),
         outline({0, 0, -30}, {40, 40, 40}), 70},
        {"a low note over a high one in the same column", outline({0, 0, 0}, {40, 70, 40}),
         outline({0, -30, 0}, {40, 40, 40}), 100},
        {"the lower staff's floors play no part", outline({-50, 0}, {40, 40}),
         outline({0, 0}, {900, 900}), 40},
        {"columns only one of them has are not compared", outline({0, 0, 0}, {40, 40, 200}),
         outline({0, 0}, {40, 40}), 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.below.tuckUnder(c.above), c.distance) << c.what;
    EXPECT_EQ(StaffOutline().tuckUnder(outline({0}, {40})), INT_MIN) << "no columns";
}

TEST(StaffOutline, ReachReserveMergeAndWidenOnlyEverGrowTheOutline)
{
    StaffOutline o(4, 0, 40);
    EXPECT_EQ(o, outline({0, 0, 0, 0}, {40, 40, 40, 40}));

    // A column's reach grows, never shrinks.
    o.reach(1, -20, 30);
    o.reach(2, 10, 60);
    EXPECT_EQ(o, outline({0, -20, 0, 0}, {40, 40, 60, 40}));

    // A row over every column: ceilings above it keep their height.
    o.reserveRowAbove(-10);
    EXPECT_EQ(o, outline({-10, -20, -10, -10}, {40, 40, 60, 40}));

    // Merging takes the farther reach of each shared column.
    o.merge(outline({-5, -30, -10}, {50, 30, 40}));
    EXPECT_EQ(o, outline({-10, -30, -10, -10}, {50, 40, 60, 40}));

    // Widening gives each column its neighbours' reach too, the ends one neighbour each.
    EXPECT_EQ(o.widened(), outline({-30, -30, -30, -10}, {50, 60, 60, 60}));
    EXPECT_EQ(StaffOutline::widenedFloors({0, 5, 0, 0, 9}), (std::vector<int>{5, 5, 5, 9, 9}));
    EXPECT_EQ(StaffOutline().widened(), StaffOutline());
}
