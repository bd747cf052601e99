#pragma once

#include <chrono>
#include <cstdint>

namespace utils {

// Measures elapsed time on a monotonic clock. interval() gives the time from start() to stop(),
// or to now while the timer runs; 0 before the first start().
class Timer
{
public:
    enum Unit
    {
        Seconds = 0,
        Milliseconds = 1,
        Microseconds = 2,
        Nanoseconds = 3
    };

    void start();
    void stop();
    bool isRunning() const { return m_running; }
    // The elapsed time in the unit, truncated. Throws std::invalid_argument for an unknown unit.
    std::uint64_t interval(int unit = Milliseconds) const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_start{};
    Clock::time_point m_stop{};
    bool m_running = false;
    bool m_started = false;
};

} // namespace utils
