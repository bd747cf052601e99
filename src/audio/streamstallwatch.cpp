/*
 * Keeps the inside flag, the cut-off flag and the entry count in one atomic word, so a callback's
 * entry and the stall cut cannot both succeed from the same state.
 */
#include "audio/streamstallwatch.h"

void StreamStallWatch::start(std::int64_t nowMs)
{
    m_lastAskedMs = nowMs;
    m_running = true;
}

void StreamStallWatch::stop()
{
    m_running = false;
}

bool StreamStallWatch::enter()
{
    std::uint64_t state = m_state.load();
    do {
        if (state & CutOff)
            return false;
    } while (!m_state.compare_exchange_weak(state, (state + OneEntry) | Inside));
    return true;
}

void StreamStallWatch::leave(std::int64_t nowMs, bool served)
{
    // Stored before Inside is cleared, so a look that finds no callback inside also sees this
    // time.
    if (served)
        m_lastAskedMs = nowMs;
    m_state.fetch_and(~Inside);
}

bool StreamStallWatch::cutOffIfStalled(std::int64_t nowMs, int stallMs)
{
    std::uint64_t state = m_state.load();
    if (!m_running.load() || (state & (Inside | CutOff)) ||
        nowMs - m_lastAskedMs.load() < std::int64_t(stallMs))
        return false;
    // A callback that comes and goes here turns state 0 into 4, and the exchange fails.
    betweenLookAndCut();
    // Fails when a callback entered since the state was read, whether or not it is still inside.
    return m_state.compare_exchange_strong(state, state | CutOff);
}

void StreamStallWatch::cutOff()
{
    m_state.fetch_or(CutOff);
}

bool StreamStallWatch::isCutOff() const
{
    return (m_state.load() & CutOff) != 0;
}
