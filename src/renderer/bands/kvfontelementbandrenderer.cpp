/*
 * Draws a music-font glyph for a beat or a bar, taking the glyph given to the constructor unless
 * the element's data names another. For a beat, the data may also carry the placement: centred on
 * the beat, or midway to the next one. The element size comes from the constructor's glyph alone,
 * whatever the data says.
 */
#include "renderer/bands/kvfontelementbandrenderer.h"

#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

KVFontElementBandRenderer::KVFontElementBandRenderer(SystemContext* system, int glyph, int mode)
    : KVBandRenderer(system), m_glyph(glyph), m_mode(mode)
{
}

int KVFontElementBandRenderer::elementWidth()
{
    return int(context()->glyphBox(1.0f, unsigned(m_glyph)).width());
}

int KVFontElementBandRenderer::elementHeight()
{
    return int(context()->glyphBox(1.0f, unsigned(m_glyph)).height());
}

void KVFontElementBandRenderer::renderBeatElement(BandElement e)
{
    int glyph = m_glyph;
    int placement = m_mode;
    // Zero keeps both defaults, and a value below BandBetweenBeatsMode is a bare glyph; from there
    // on, the top four bits replace the placement and the lower 28 are the glyph.
    if (e.data != 0 && unsigned(e.data) < unsigned(BandBetweenBeatsMode)) {
        glyph = e.data;
    } else if (e.data != 0) {
        glyph = int(unsigned(e.data) & 0x0fffffffu);
        placement = int(unsigned(e.data) & 0xf0000000u);
    }
    RenderContext* r = context();
    const QRectF box = r->glyphBox(1.0f, unsigned(glyph));
    const QPointF own = r->glyphLeftAnchor(1.0f, unsigned(glyph));
    const QPointF reference = r->glyphLeftAnchor(1.0f, unsigned(m_glyph));
    int centre = e.x;
    if (placement == BandBetweenBeatsMode) {
        const std::optional<utils::rational> next = nextBeatOffset(e);
        centre = next ? (system()->offsetX(e.bar, *next) + e.x) / 2
                      : (e.x + barRightEdge(e.bar, e.staff)) / 2;
    }
    centre -= int(box.width() * 0.5);
    // The shift puts the glyph's left anchor where that of m_glyph would be, so different glyphs
    // line up.
    e.painter->drawGlyphAt(r, 1.0f, glyph, centre + reference.x() - own.x(),
                           e.y + reference.y() - own.y(), false);
}

void KVFontElementBandRenderer::renderBarElement(KVPainter* painter, int x, int y, int, int, int,
                                                 int, int data)
{
    // Here the data is the glyph as a whole, with no placement bits split off.
    const int glyph = data != 0 ? data : m_glyph;
    const QRectF box = context()->glyphBox(1.0f, unsigned(glyph));
    painter->drawGlyphAt(context(), 1.0f, glyph,
                         x + int(system()->currentSignatureSpacing() + box.x()), y, false);
}
