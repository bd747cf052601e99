/*
 * Picks out the stored positions that lie on one row, as copies in their stored order.
 */
#include "kv/chordfingering.h"

namespace kv::chord {

std::vector<Fingering::Position> Fingering::positions(unsigned row) const
{
    std::vector<Position> onRow;
    for (const Position& p : m_positions) {
        if (p.fret == row)
            onRow.push_back(p);
    }
    return onRow;
}

} // namespace kv::chord
