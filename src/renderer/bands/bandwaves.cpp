#include "renderer/bands/bandwaves.h"

#include "renderer/bands/bandpens.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/interfaces/kvpainter.h"

#include <QPainterPath>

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
    int n = (run.x2 - run.x1 + p - 1) / p;
    if (n < 2)
        ++n;
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (int k = 0; k < n; ++k)
        drawWave(painter, run.x1 - p + k * p, run.y1, k == 0, k == n - 1, shape, space);
    painter->setRenderHint(QPainter::Antialiasing, false);
}
