/*
 * A stopwatch: start() marks the beginning and discards an earlier run, stop() freezes the end,
 * and interval() converts the time between them, counting on while still running.
 */
#include "utils/timer.h"

#include <stdexcept>
#include <string>

namespace utils {

void Timer::start()
{
    m_start = Clock::now();
    m_running = true;
    m_started = true;
}

void Timer::stop()
{
    // A second stop() keeps the first stop time.
    if (!m_running)
        return;
    m_stop = Clock::now();
    m_running = false;
}

std::uint64_t Timer::interval(int unit) const
{
    using namespace std::chrono;
    // Zero before the first start(). The casts below truncate, so 1999 microseconds give 1
    // millisecond.
    const Clock::duration elapsed =
        !m_started ? Clock::duration::zero() : (m_running ? Clock::now() : m_stop) - m_start;
    switch (unit) {
    case Seconds:
        return std::uint64_t(duration_cast<seconds>(elapsed).count());
    case Milliseconds:
        return std::uint64_t(duration_cast<milliseconds>(elapsed).count());
    case Microseconds:
        return std::uint64_t(duration_cast<microseconds>(elapsed).count());
    case Nanoseconds:
        return std::uint64_t(duration_cast<nanoseconds>(elapsed).count());
    default:
        throw std::invalid_argument("utils::Timer: unknown time unit " + std::to_string(unit));
    }
}

} // namespace utils
