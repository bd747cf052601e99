#pragma once

#include <QBrush>
#include <QPointF>

class KVPainter;

// The filled arcs of ties, slurs and legatos, and the page colour. KVRendererImpl forwards its
// drawCurve (with its horizontal resolution) and pageBrush (with its printing state and paper
// brush) here. GUI thread only.
class KVCurveDrawing
{
public:
    // Fills, in the colour of the painter's current pen, the crescent between the curve from
    // start to end (quadratic when control2 equals end, else cubic) and a copy of it pushed
    // sideways by weight x dpiX / 96 scene units. Coinciding ends draw nothing.
    static void drawCurve(KVPainter* painter, const QPointF& start, const QPointF& end,
                          const QPointF& control1, const QPointF& control2, int weight, int dpiX);

    // Solid white while printing, else paperBrush.
    static const QBrush& pageBrush(bool printing, const QBrush& paperBrush);
};
