#include "renderer/bands/bandwaves.h"

#include "renderer/bands/bandpens.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/interfaces/kvpainter.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

void drawWave(KVPainter* painter, int x, int y, bool first, bool last,
              const BandWaves::Shape& shape, int s)
{
    const int h = int(shape.period * float(s));
    const int r = h / 2;
    const int v = int(float(s) * shape.amplitude) / 2;
    const double a = first ? 0.0 : double(shape.joint * float(s));
    const double b = last ? 0.0 : double(shape.joint * float(s));
    const double peak = double(0.6f * float(v));
    painter->setPen(BandPens::black());
    QPainterPath path;
    path.moveTo(x, y - a);
    if (shape.filled) {
        path.quadTo(x + h / 3, y - r, x + r, y - peak);
        path.quadTo(x + 3 * h / 4, y + h / 8, x + h, y - b);
        path.lineTo(x + h, y + b);
        path.quadTo(x + 2 * h / 3, y + r, x + r, y + peak);
        path.quadTo(x + h / 4, y - h / 8, x, y + a);
        path.closeSubpath();
        painter->fillPath(path, QBrush(Qt::black));
    } else {
        path.lineTo(x + r, y - peak);
        path.lineTo(x + h, y + b);
        painter->drawPath(path);
    }
}

} // namespace

void BandWaves::drawRun(KVPainter* painter, const BandRun& run, const Shape& shape, int space)
{
    const int p = int(shape.period * float(space));
    if (!painter || !run.drawable() || p <= 0)
        return;
    // Wave k spans x1 - p + k * p to x1 + k * p; 64-bit, for a run may be as long as an int.
    const long long start = (long long)run.x1 - p;
    long long n = ((long long)run.x2 - run.x1 + p - 1) / p;
    if (n < 2)
        ++n;
    // Only the waves that reach the painted area are drawn, with a period of room on either
    // side for the joints and the pen.
    const QRectF visible = painter->visibleSceneRect();
    const double reach = double(p) + double(space) * double(shape.amplitude);
    if (visible.isEmpty() || run.y1 + reach < visible.top() || run.y1 - reach > visible.bottom())
        return;
    const long long first = std::max(0LL, (long long)std::floor((visible.left() - start) / p) - 1);
    const long long last = std::min(n - 1, (long long)std::ceil((visible.right() - start) / p) + 1);
    if (first > last)
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (long long k = first; k <= last; ++k)
        drawWave(painter, int(start + k * p), run.y1, k == 0, k == n - 1, shape, space);
    painter->setRenderHint(QPainter::Antialiasing, false);
}
