/*
 * Checks two geometry functions against tables of plain rectangles, with no window shown. One
 * moves a stored window position only when the window could not be reached there; the other shifts
 * a frame into the free area and shrinks what does not fit.
 */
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
    // Each axis is corrected on its own: 2000 becomes 1920 - 800 = 1120 while y stays 100. At y =
    // -200 the lower 400 rows would still show, but the window moves because its top is out of
    // reach.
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

TEST(WindowPlacementTest, FramesAreFittedIntoTheFreeArea)
{
    // A screen of 1600 x 1000 with a 25-pixel panel at the bottom.
    const QRect area(0, 0, 1600, 975);
    struct Case
    {
        const char* name;
        QRect frame;
        QRect expected;
    };
    // Position gives way before size: 500 + 600 passes 975, so y becomes 975 - 600 = 375 and the
    // height stays.
    const Case cases[] = {
        {"inside stays", {50, 40, 808, 631}, {50, 40, 808, 631}},
        {"title bar above the screen", {-4, -27, 1608, 1006}, {0, 0, 1600, 975}},
        {"over the panel", {100, 500, 800, 600}, {100, 375, 800, 600}},
        {"off to the right", {1200, 100, 800, 600}, {800, 100, 800, 600}},
        {"wider than the area", {-50, 10, 1700, 400}, {0, 10, 1600, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitFrameIntoArea(c.frame, area), c.expected);
    }
    // An empty area leaves the frame unchanged, negative position included.
    EXPECT_EQ(fitFrameIntoArea(QRect(-4, -27, 10, 10), QRect()), QRect(-4, -27, 10, 10));
}

} // namespace
