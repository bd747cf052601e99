#pragma once

#include <vector>

namespace kv::chord {

// Fingers of a chord diagram: which finger holds which string on which grid row.
class Fingering
{
public:
    struct Position
    {
        Position(unsigned fret, unsigned string, int finger = -1)
            : finger(finger), fret(fret), string(string)
        {
        }
        // 0 thumb, 1..4 fingers, negative none.
        int finger;
        // Grid row counted from the base fret (1 = first row).
        unsigned fret;
        // 0 = leftmost string of the diagram.
        unsigned string;
        bool operator==(const Position&) const = default;
    };

    void addPosition(const Position& p) { m_positions.push_back(p); }
    const std::vector<Position>& positions() const { return m_positions; }
    // The positions on one grid row, in insertion order.
    std::vector<Position> positions(unsigned row) const;
    bool isEmpty() const { return m_positions.empty(); }

private:
    std::vector<Position> m_positions;
};

} // namespace kv::chord
