/*
 * Draws a small marker or a right-aligned text at a beat, chosen by the element's data.
 */
#include "renderer/bands/kvpickupbandrenderer.h"

#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QColor>

#include <algorithm>

int KVPickupBandRenderer::laneHeight()
{
    return std::max(context()->layoutFont(Normal, 1.0f).pixelSize(), 7);
}

void KVPickupBandRenderer::renderBeatElement(BandElement e)
{
    // -1 stands for the marker; other values are passed to bandText to get the label.
    if (e.data == -1) {
        e.painter->fillRect(e.x - 2, e.y - 1, 5, 5, QColor(240, 169, 36));
        return;
    }
    const QString text = system()->bandText(e.data);
    context()->applyFont(Normal, e.painter, 1.0f);
    const QRectF r = context()->textRect(Normal, 1.0f, text);
    // Puts the right and bottom edges of the text's rectangle on e.x and e.y.
    context()->drawText(e.painter, QPointF(e.x - (r.x() + r.width()), e.y - (r.y() + r.height())),
                        text);
}
