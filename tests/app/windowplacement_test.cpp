#include "app/windowplacement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacementTest, KeepsReachableWindowsAndMovesLostOnesOntoThePrimaryScreen)
{
    const QRect primary(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 1000);
    struct Case
    {
        const char* name;
        QPoint stored;
        QList<QRect> screens;
        QPoint expected;
    };
    const Case cases[] = {
        {"inside the primary screen", {50, 50}, {primary}, {50, 50}},
        {"on the second screen", {2000, 100}, {primary, right}, {2000, 100}},
        {"second screen removed", {2000, 100}, {primary}, {1120, 100}},
        {"far to the left", {-5000, -3000}, {primary}, {0, 0}},
        {"title strip above the screen", {100, -200}, {primary}, {100, 0}},
        {"only a sliver left on screen", {1900, 10}, {primary}, {1120, 10}},
        {"partly off the bottom but title reachable", {300, 900}, {primary}, {300, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeOnScreens(c.stored, QSize(800, 600), c.screens, primary), c.expected);
    }
}

} // namespace
