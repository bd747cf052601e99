#include "renderer/bands/kvpickupbandrenderer.h"

#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/kvrendererimpl.h"

#include <QColor>

#include <algorithm>

int KVPickupBandRenderer::laneHeight()
{
    return std::max(renderer()->layoutFont(Normal, 1.0f).pixelSize(), 7);
}

void KVPickupBandRenderer::renderBeatElement(BandElement e)
{
    if (e.data == -1) {
        e.painter->fillRect(e.x - 2, e.y - 1, 5, 5, QColor(240, 169, 36));
        return;
    }
    const QString text = system()->bandText(e.data);
    renderer()->applyFont(Normal, e.painter, 1.0f);
    const QRectF r = renderer()->textRect(Normal, 1.0f, text);
    renderer()->drawText(e.painter, QPointF(e.x - (r.x() + r.width()), e.y - (r.y() + r.height())),
                         text);
}
