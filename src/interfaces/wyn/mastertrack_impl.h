#pragma once

#include "wyn/masterbar_impl.h"

#include <memory>
#include <vector>

namespace wyn {

// The conductor's view of the score's bars, by score bar index. Immutable once built.
class MasterTrack_impl
{
public:
    explicit MasterTrack_impl(const std::vector<int>& barTicks);
    virtual ~MasterTrack_impl();

    virtual int barCount() const { return static_cast<int>(m_bars.size()); }
    // Null for an index out of range.
    MasterBar_impl* getBar(int index) const;

private:
    std::vector<std::unique_ptr<MasterBar_impl>> m_bars;
};

} // namespace wyn
