/*
 * Reports the tempo at the play position by converting the shared frame counter to a tick through
 * m_map; tick() needs a map, so its callers here check for one first.
 */
#include "wyn/tempomanager.h"

#include "soundengine/tempomap.h"

namespace wyn {

TempoManager::TempoManager(const std::atomic<std::int64_t>& position) : m_position(position) {}

double TempoManager::tick() const
{
    return m_map->tickAt(static_cast<double>(m_position.load(std::memory_order_relaxed)));
}

double TempoManager::tempo() const
{
    if (!m_map)
        return 0.0;
    const TempoChange& c = m_map->changeAt(tick());
    return c.writtenBpm > 0.0 ? c.writtenBpm : c.quarterBpm;
}

int TempoManager::unit() const
{
    return m_map ? m_map->changeAt(tick()).unit : 2;
}

double TempoManager::factor() const
{
    if (!m_map)
        return 1.0;
    const double at = tick();
    // In a ramp from 120 to 60 without a written tempo, the midpoint gives 90 / 120 = 0.75.
    const double written = tempo();
    return written > 0.0 ? m_map->quarterBpmAt(at) / written : 1.0;
}

} // namespace wyn
