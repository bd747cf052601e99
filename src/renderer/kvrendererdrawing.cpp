/*
 * Passes font, text, glyph and curve requests on to the helpers that do the work, adding renderer
 * state where a helper needs it.
 */
#include "renderer/kvrendererimpl.h"

#include "renderer/interfaces/kvcurvedrawing.h"
#include "renderer/kvglyphcache.h"
#include "renderer/kvtextfonts.h"

void KVRendererImpl::setFontFileReader(std::function<QByteArray(const QString&)> reader)
{
    m_glyphs->setFontFileReader(std::move(reader));
}

const QRectF& KVRendererImpl::glyphInkRect(float scale, unsigned id)
{
    // The reference comes straight from the glyph cache; no copy is made here.
    return m_glyphs->glyphInkRect(scale, id);
}

void KVRendererImpl::ensureFonts(float scale)
{
    m_textFonts->ensureFonts(scale);
}

void KVRendererImpl::applyFont(TextFontRole role, KVPainter* painter, float scale)
{
    m_textFonts->applyFont(role, painter, scale);
}

QRectF KVRendererImpl::measureText(const QString& text, const QFont& font) const
{
    return m_textFonts->measureText(text, font);
}

QString KVRendererImpl::scaleHtmlFontSizes(const QString& html) const
{
    return m_textFonts->scaleHtmlFontSizes(html);
}

void KVRendererImpl::drawText(KVPainter* painter, const QPointF& point, const QString& text)
{
    // Neither a font role nor a scale is handed over, unlike in applyFont.
    KVTextFonts::drawText(painter, point, text);
}

void KVRendererImpl::drawNumber(KVPainter* painter, const QPointF& point, int number)
{
    KVTextFonts::drawNumber(painter, point, number);
}

void KVRendererImpl::drawCurve(KVPainter* painter, const QPointF& start, const QPointF& end,
                               const QPointF& control1, const QPointF& control2, int weight)
{
    // Adds the horizontal resolution, which callers therefore do not pass.
    KVCurveDrawing::drawCurve(painter, start, end, control1, control2, weight, m_dpi.width());
}

const QBrush& KVRendererImpl::pageBrush() const
{
    // The helper picks the brush from the printing flag and the paper brush.
    return KVCurveDrawing::pageBrush(m_printing, m_paperBrush);
}
