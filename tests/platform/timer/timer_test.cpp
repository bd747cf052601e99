/*
 * Checks a stopwatch that is read in a chosen unit, through its whole cycle: never started,
 * stopped, stopped again, and restarted.
 */
#include "utils/timer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

TEST(Timer, MeasuresFromStartToStopInTheAskedUnit)
{
    utils::Timer timer;
    EXPECT_EQ(timer.interval(utils::Timer::Milliseconds), 0u); // never started
    timer.start();
    // The sleep lasts at least 20 ms but may last longer, so only a lower bound is tested.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer.stop();
    const auto ms = timer.interval(1);
    const auto us = timer.interval(utils::Timer::Microseconds);
    const auto ns = timer.interval(utils::Timer::Nanoseconds);
    EXPECT_GE(ms, 20u);
    // Units are cut down, not rounded: 20123456 ns reads as 20123 us and 20 ms.
    EXPECT_EQ(us / 1000, ms);
    EXPECT_EQ(ns / 1000, us);
    EXPECT_EQ(timer.interval(utils::Timer::Seconds), ms / 1000);

    // Stopped, the interval stays; stopping again changes nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    timer.stop();
    EXPECT_EQ(timer.interval(utils::Timer::Nanoseconds), ns);
    EXPECT_FALSE(timer.isRunning());

    // Running, it grows; a new start counts from zero again.
    timer.start();
    EXPECT_TRUE(timer.isRunning());
    EXPECT_LT(timer.interval(utils::Timer::Milliseconds), ms);
    // 4 and -1 name no unit, and are refused even while the timer runs.
    EXPECT_THROW(timer.interval(4), std::invalid_argument);
    EXPECT_THROW(timer.interval(-1), std::invalid_argument);
}

} // namespace
