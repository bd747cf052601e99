/*
 * Builds one bar object per entry of a tick list, giving it its list position and tick, and
 * returns null for an index outside the list.
 */
#include "wyn/mastertrack_impl.h"

namespace wyn {

MasterTrack_impl::MasterTrack_impl(const std::vector<int>& barTicks)
{
    m_bars.reserve(barTicks.size());
    for (std::size_t i = 0; i < barTicks.size(); ++i)
        m_bars.push_back(std::make_unique<MasterBar_impl>(static_cast<int>(i), barTicks[i]));
}

MasterTrack_impl::~MasterTrack_impl() = default;

MasterBar_impl* MasterTrack_impl::getBar(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_bars.size()))
        return nullptr;
    return m_bars[index].get();
}

} // namespace wyn
