#pragma once

#include <QPen>

#include <algorithm>

// Pens and units shared by the band renderers.
namespace BandPens {

// Black, width 1, solid, square cap, bevel join.
inline QPen black()
{
    return QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The dash unit of dashed band lines at a horizontal resolution: one pixel per 96 dpi, and at
// least one so that the dash loop always advances.
inline int dashUnit(int dpiX)
{
    return std::max(1, dpiX / 96);
}

} // namespace BandPens
