#include "renderer/bands/kvdynamicsbandrenderer.h"

#include "kv/beat.h"
#include "renderer/bands/bandpens.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"

#include <QFontMetricsF>

#include <cmath>

KVDynamicsBandRenderer::KVDynamicsBandRenderer(SystemContext* system)
    : KVFontElementBandRenderer(system, Glyph::f, 0)
{
}

QFont KVDynamicsBandRenderer::letterFont(const QString& family, double inkHeight)
{
    constexpr int probe = 100;
    QFont font(family);
    font.setBold(true);
    font.setItalic(true);
    font.setPixelSize(probe);
    const double f = QFontMetricsF(font).tightBoundingRect(QStringLiteral("p")).height();
    const int pixels = f > 0.0 ? int(std::lround(probe * inkHeight / f)) : 1;
    font.setPixelSize(std::max(pixels, 1));
    return font;
}

double KVDynamicsBandRenderer::markBaseLine()
{
    // The letters share the base line of the glyphs, which lies half a space below their
    // left anchor, and the glyphs' centring on the beat.
    RenderContext* r = context();
    const QRectF box = r->glyphBox(1.0f, unsigned(Glyph::f));
    const QPointF anchor = r->glyphLeftAnchor(1.0f, unsigned(Glyph::f));
    return anchor.y() - box.y() + space() * 0.5;
}

QFont KVDynamicsBandRenderer::markFont()
{
    RenderContext* r = context();
    const QString family = r->layoutFont(Normal, 1.0f).family();
    return letterFont(family, r->glyphInkRect(1.0f, unsigned(Glyph::p)).height());
}

int KVDynamicsBandRenderer::elementInkTop(int data)
{
    RenderContext* r = context();
    if (DynamicMarkElement::isMark(data)) {
        const QString text =
            QString::fromLatin1(kv::Beat::dynamicMarkName(DynamicMarkElement::mark(data)));
        if (text.isEmpty())
            return 0;
        return int(markBaseLine() + QFontMetricsF(markFont()).tightBoundingRect(text).top());
    }
    // A level's glyph stands with its left anchor on the f glyph's.
    const unsigned glyph = unsigned(data != 0 ? data : int(Glyph::f));
    const QPointF own = r->glyphLeftAnchor(1.0f, glyph);
    const QPointF reference = r->glyphLeftAnchor(1.0f, unsigned(Glyph::f));
    // The glyph is drawn with its box corner there; its ink begins at the box's offset.
    return int(reference.y() - own.y() - r->glyphBox(1.0f, glyph).y());
}

void KVDynamicsBandRenderer::renderBeatElement(BandElement e)
{
    if (!DynamicMarkElement::isMark(e.data)) {
        KVFontElementBandRenderer::renderBeatElement(e);
        return;
    }
    const QString text =
        QString::fromLatin1(kv::Beat::dynamicMarkName(DynamicMarkElement::mark(e.data)));
    if (text.isEmpty())
        return;
    const double baseLine = e.y + markBaseLine();
    QFont font = markFont();
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * e.painter->scale()))));
    e.painter->save();
    e.painter->setPen(BandPens::black());
    e.painter->setFont(font);
    context()->drawText(e.painter, QPointF(e.x - width / 2, baseLine), text);
    e.painter->restore();
}
