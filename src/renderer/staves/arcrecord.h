#pragma once

#include <QPointF>

#include <cstdint>

// One curved mark of a staff (tie, slur, legato, hammer-on or slide arc), collected while a
// system lays out and draws the staff and drawn after its beats. A quadratic arc has control2
// equal to end.
struct ArcRecord
{
    QPointF start;
    QPointF end;
    QPointF control1;
    QPointF control2;
    // Thickness at the middle, in pixels at 96 dpi.
    int thickness = 0;
    // Handed to the curve drawing with the others, which ignores it.
    int auxiliary = 0;
    bool grayed = false;
    // Stands for an incomplete connection (the destination is missing); not drawn differently.
    bool highlighted = false;
    // Printed at the arc's middle; 0 prints nothing.
    std::uint8_t count = 0;
};
