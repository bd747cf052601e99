#include "renderer/bands/kvcrescendobandrenderer.h"

#include "renderer/interfaces/kvpainter.h"

#include <QColor>

void KVCrescendoBandRenderer::beginBand(KVPainter*)
{
    m_run.count = 0;
    m_type = 0;
}

void KVCrescendoBandRenderer::endBand(KVPainter* painter)
{
    drawRun(painter);
}

void KVCrescendoBandRenderer::renderBeatElement(BandElement e)
{
    if (m_run.takeConsecutive() && e.data == m_type) {
        m_run.x2 = e.x;
        m_run.y2 = e.y;
        return;
    }
    drawRun(e.painter);
    m_run.start(e.x, e.y);
    m_type = e.data;
}

void KVCrescendoBandRenderer::drawRun(KVPainter* painter)
{
    if (m_type == 0 || !painter)
        return;
    const int s = space();
    const int x1 = m_run.x1 - 2 * s;
    const int x2 = m_run.x2 + 2 * s;
    const int y1 = m_run.y1;
    const int y2 = m_run.y2;
    const int half = int(float(s) * 1.6f * 0.5f);
    const int full = int(float(s) * 1.6f);
    const int mid = (x1 + x2) / 2;
    painter->setPen(QColor(110, 110, 110));
    painter->setRenderHint(QPainter::Antialiasing, true);
    switch (m_type) {
    case 1:
        painter->drawLine(x1, y1 + half, x2, y2);
        painter->drawLine(x1, y1 + half, x2, y2 + full);
        break;
    case 2:
        painter->drawLine(x1, y1, x2, y2 + half);
        painter->drawLine(x1, y1 + full, x2, y2 + half);
        break;
    case 3:
        painter->drawLine(x1, y1 + half, mid, y1);
        painter->drawLine(x1, y1 + half, mid, y1 + full);
        painter->drawLine(x2, y2 + half, mid, y1);
        painter->drawLine(x2, y2 + half, mid, y1 + full);
        break;
    default:
        break;
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    m_type = 0;
}
