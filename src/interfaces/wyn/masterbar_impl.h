#pragma once

namespace wyn {

// One bar of the conductor's own master track.
class MasterBar_impl
{
public:
    MasterBar_impl(int id, int ticks) : m_id(id), m_ticks(ticks) {}
    virtual ~MasterBar_impl() = default;

    // Ticks in the bar: 960 per quarter note times the bar's length in quarters.
    virtual int ticksCount() const { return m_ticks; }
    // The bar's index in the score.
    int id() const { return m_id; }

private:
    int m_id;
    int m_ticks;
};

} // namespace wyn
