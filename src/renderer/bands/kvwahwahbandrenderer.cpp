/*
 * Draws a circle for data 2 and a cross for data 1, each about one space in size; other values
 * draw nothing.
 */
#include "renderer/bands/kvwahwahbandrenderer.h"

#include "renderer/interfaces/kvpainter.h"

void KVWahWahBandRenderer::renderBeatElement(BandElement e)
{
    const int s = space();
    const int d = s / 2;
    if (e.data == 2) {
        e.painter->setRenderHint(QPainter::Antialiasing, true);
        // QRect corners are inclusive, hence the -1.
        e.painter->drawEllipse(QRect(QPoint(e.x - d, e.y), QPoint(e.x + s - d - 1, e.y + s - 1)));
        e.painter->setRenderHint(QPainter::Antialiasing, false);
    } else if (e.data == 1) {
        e.painter->drawLine(e.x, e.y, e.x, e.y + s);
        e.painter->drawLine(e.x - d, e.y + d, e.x + d, e.y + d);
    }
}
