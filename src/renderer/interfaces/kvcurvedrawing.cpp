/*
 * Builds the outline of a tie or slur as a closed path in scene units and has KVPainter scale and
 * fill it; also picks the page brush.
 */
#include "renderer/interfaces/kvcurvedrawing.h"

#include "renderer/interfaces/kvpainter.h"

#include <QPainterPath>

#include <cmath>

void KVCurveDrawing::drawCurve(KVPainter* painter, const QPointF& start, const QPointF& end,
                               const QPointF& control1, const QPointF& control2, int weight,
                               int dpiX)
{
    if (!painter)
        return;
    const float k = float(weight) * float(dpiX / 96.0);
    const QPointF d = end - start;
    const float length = float(std::sqrt(d.x() * d.x() + d.y() * d.y()));
    if (length == 0.0f)
        return;
    // The chord turned a quarter and set to length k; the check above keeps a zero length out of
    // the division. A chord pointing right gives (0, -k), so the returning curve has its control
    // points k lower.
    const QPointF n(d.y() / double(length) * double(k), -d.x() / double(length) * double(k));

    QPainterPath path(start);
    const bool quadratic =
        std::abs(control2.x() - end.x()) <= 1e-12 && std::abs(control2.y() - end.y()) <= 1e-12;
    if (quadratic) {
        path.quadTo(control1, end);
        path.quadTo(control1 - n, start);
    } else {
        path.cubicTo(control1, control2, end);
        path.cubicTo(control2 - n, control1 - n, start);
    }
    painter->fillPath(path, QBrush(painter->pen().color(), Qt::SolidPattern));
}

const QBrush& KVCurveDrawing::pageBrush(bool printing, const QBrush& paperBrush)
{
    // Static because the function returns a reference.
    static const QBrush white(Qt::white, Qt::SolidPattern);
    return printing ? white : paperBrush;
}
