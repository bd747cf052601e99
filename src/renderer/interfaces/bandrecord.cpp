/*
 * Looks up per-position values of a band, with defaults for positions that have no entry, and
 * shifts an element's x back inside its system. Lookups use find or count, so asking never adds
 * entries.
 */
#include "renderer/interfaces/bandrecord.h"

#include <algorithm>

int BandRecord::dataAt(int bar, const utils::rational& offset) const
{
    auto it = data.find({bar, offset});
    return it == data.end() ? 0 : it->second;
}

int BandRecord::yAt(int bar, const utils::rational& offset) const
{
    // A raised y replaces the row's y and the line offset; it is not added to them.
    auto it = raisedY.find({bar, offset});
    if (it != raisedY.end())
        return it->second;
    return y + (outerLine.count({bar, offset}) ? outerLineY : innerLineY);
}

int BandRecord::xShiftAt(int bar, const utils::rational& offset) const
{
    auto it = shiftedX.find({bar, offset});
    return it == shiftedX.end() ? 0 : it->second;
}

bool BandRecord::standsAt(int bar, const utils::rational& offset) const
{
    const std::set<utils::rational>* here = offsetsIn(bar);
    return here && (wholeBar || here->count(offset));
}

// An empty set also gives null, so a non-null result holds at least one offset.
const std::set<utils::rational>* BandRecord::offsetsIn(int bar) const
{
    auto it = offsets.find(bar);
    return it == offsets.end() || it->second.empty() ? nullptr : &it->second;
}

int bandElementXInside(int x, std::pair<int, int> span, int barLeft, int systemRight)
{
    const int overflow = x + span.second - systemRight;
    if (span.first == span.second || overflow <= 0)
        return x;
    // With x 90, span {-5, 20}, barLeft 80 and systemRight 100, the overflow of 10 asks for 80,
    // but the bar's start stops it at 85.
    return std::max(x - overflow, std::min(x, barLeft - span.first));
}
