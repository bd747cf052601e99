#pragma once

#include <atomic>
#include <cstdint>

namespace wyn {

class TempoMap;

// The conductor's reading of the score's tempo at the playing position. tempo() is the tempo
// that the score writes there, in quarter notes per minute; unit() the note value it is written
// in (1 eighth, 2 quarter, 3 dotted quarter, 4 half, 5 dotted half); factor() how far a running
// tempo ramp has moved away from it (1 outside ramps). The sounding tempo is tempo() x factor(),
// before the conductor's tempo coefficient and speed-trainer factor. Any thread; 0, 2 and 1
// until the conductor is filled.
class TempoManager
{
public:
    explicit TempoManager(const std::atomic<std::int64_t>& position);

    double tempo() const;
    int unit() const;
    double factor() const;

    // The conductor's tempo map, or null. Not while another thread reads.
    void setTempoMap(const TempoMap* map) { m_map = map; }

private:
    double tick() const;

    const std::atomic<std::int64_t>& m_position; // score frame
    const TempoMap* m_map = nullptr;
};

} // namespace wyn
