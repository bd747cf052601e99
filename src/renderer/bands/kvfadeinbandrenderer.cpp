#include "renderer/bands/kvfadeinbandrenderer.h"

#include "renderer/interfaces/kvpainter.h"

#include <QPainterPath>

namespace {

// Two curves from (x - s, y + s) opening to the right (fadeIn) or from (x + s, y + s) to the
// left, over the height 2s; the controls keep the full-size p and r.
void addFade(QPainterPath& path, double x, double y, double s, double p, double r, bool fadeIn)
{
    const double from = fadeIn ? x - s : x + s;
    const double to = fadeIn ? x + s : x - s;
    const double control = fadeIn ? x + s - p : x - s + p;
    path.moveTo(from, y + s);
    path.quadTo(control, y + r, to, y);
    path.moveTo(from, y + s);
    path.quadTo(control, y + 2 * s - r, to, y + 2 * s);
}

} // namespace

void KVFadeInBandRenderer::renderBeatElement(BandElement e)
{
    const double s = space();
    const double p = s * 0.125;
    const double r = s / 3;
    QPainterPath path;
    if (e.data == 1 || e.data == 2) {
        addFade(path, e.x, e.y, s, p, r, e.data == 1);
    } else if (e.data == 3) {
        const double q = s * 6 / 7;
        const int x1 = e.x - int(q * 8 / 7);
        const int x2 = x1 + int(2 * q * 8 / 7);
        addFade(path, x1, e.y, q, p, r, true);
        addFade(path, x2, e.y, q, p, r, false);
    }
    e.painter->setRenderHint(QPainter::Antialiasing, true);
    e.painter->drawPath(path);
    e.painter->setRenderHint(QPainter::Antialiasing, false);
}
