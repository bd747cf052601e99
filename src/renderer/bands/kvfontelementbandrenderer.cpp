#include "renderer/bands/kvfontelementbandrenderer.h"

#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/kvrendererimpl.h"

KVFontElementBandRenderer::KVFontElementBandRenderer(int glyph, int mode)
    : m_glyph(glyph), m_mode(mode)
{
}

int KVFontElementBandRenderer::elementWidth()
{
    return int(renderer()->glyphBox(1.0f, unsigned(m_glyph)).width());
}

int KVFontElementBandRenderer::elementHeight()
{
    return int(renderer()->glyphBox(1.0f, unsigned(m_glyph)).height());
}

void KVFontElementBandRenderer::renderBeatElement(BandElement e)
{
    int glyph = m_glyph;
    int placement = m_mode;
    if (e.data != 0 && unsigned(e.data) < unsigned(BandBetweenBeatsMode)) {
        glyph = e.data;
    } else if (e.data != 0) {
        glyph = int(unsigned(e.data) & 0x0fffffffu);
        placement = int(unsigned(e.data) & 0xf0000000u);
    }
    KVRendererImpl* r = renderer();
    const QRectF box = r->glyphBox(1.0f, unsigned(glyph));
    const QPointF own = r->glyphLeftAnchor(1.0f, unsigned(glyph));
    const QPointF reference = r->glyphLeftAnchor(1.0f, unsigned(m_glyph));
    int centre = e.x;
    if (placement == BandBetweenBeatsMode) {
        utils::rational next;
        centre = nextBeatOffset(e, next) ? (system()->offsetX(e.bar, next) + e.x) / 2
                                         : (e.x + barRightEdge(e.bar, e.staff)) / 2;
    }
    centre -= int(box.width() * 0.5);
    r->drawGlyph(e.painter, 1.0f, centre + reference.x() - own.x(), e.y + reference.y() - own.y(),
                 glyph, false);
}

void KVFontElementBandRenderer::renderBarElement(KVPainter* painter, int x, int y, int, int, int,
                                                 int, int data)
{
    const int glyph = data != 0 ? data : m_glyph;
    const QRectF box = renderer()->glyphBox(1.0f, unsigned(glyph));
    renderer()->drawGlyph(painter, 1.0f, x + int(system()->currentSignatureSpacing() + box.x()), y,
                          glyph, false);
}
