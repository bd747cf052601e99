/*
 * Draws one letter, given as a character code in the element's data, midway between a beat and the
 * next one.
 */
#include "renderer/bands/kvhopobandrenderer.h"

#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

KVHOPOBandRenderer::KVHOPOBandRenderer(SystemContext* system, int stringIndex)
    : KVBandRenderer(system), m_string(stringIndex)
{
}

int KVHOPOBandRenderer::laneHeight()
{
    // The 2 leaves room for the extra pixel by which renderBeatElement lowers the baseline.
    return int(context()->textRect(Normal, 1.0f, QStringLiteral("H")).height()) + 2;
}

void KVHOPOBandRenderer::renderBeatElement(BandElement e)
{
    // Copies, because the step to the next beat may change both; without a next beat, the end of
    // the element's own bar is taken.
    int bar = e.bar;
    utils::rational offset = e.offset;
    const int nextX = system()->advanceDrawingOffset(bar, offset)
                          ? system()->offsetX(bar, offset)
                          : system()->barX(e.bar) + system()->barWidth(e.bar);
    const int centre = (nextX + e.x) / 2;
    const QString letter = QStringLiteral("%1").arg(QChar(e.data));
    e.painter->setFont(context()->font(Normal, 1.0f));
    const QRectF r = context()->textRect(Normal, 1.0f, letter);
    context()->drawText(e.painter,
                        QPointF(int(centre - r.width() * 0.5), int(e.y + r.height() + 1)), letter);
}
