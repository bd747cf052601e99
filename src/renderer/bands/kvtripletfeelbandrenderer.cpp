/*
 * Maps a bar's feel type to a glyph and draws it at the bottom of the bar's element, after the
 * signature spacing. The element size is taken over the whole glyph table, so it does not depend
 * on which feel a bar has.
 */
#include "renderer/bands/kvtripletfeelbandrenderer.h"

#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <algorithm>
#include <iterator>

namespace {

// Indexed by the feel type, so the order of the entries must match the type values.
constexpr int feelGlyphs[] = {
    Glyph::noTriplet,           Glyph::tripletFeel8th,    Glyph::tripletFeel16th,
    Glyph::tripletDotted8th,    Glyph::tripletDotted16th, Glyph::tripletScottish8th,
    Glyph::tripletScottish16th,
};

} // namespace

int KVTripletFeelBandRenderer::feelGlyph(int type)
{
    return type >= 0 && type < int(std::size(feelGlyphs)) ? feelGlyphs[type] : -1;
}

int KVTripletFeelBandRenderer::elementWidth()
{
    double width = 0.0;
    for (int glyph : feelGlyphs)
        width = std::max(width, context()->glyphBox(1.0f, unsigned(glyph)).width());
    return int(width + 0.5);
}

int KVTripletFeelBandRenderer::elementHeight()
{
    double height = 0.0;
    for (int glyph : feelGlyphs)
        height = std::max(height, context()->glyphBox(1.0f, unsigned(glyph)).height());
    return int(height + 0.5);
}

void KVTripletFeelBandRenderer::renderBarElement(KVPainter* painter, int x, int y, int, int height,
                                                 int, int, int data)
{
    const int glyph = feelGlyph(data);
    // A type outside the table draws nothing.
    if (glyph < 0)
        return;
    RenderContext* r = context();
    const int gh = int(r->glyphInkRect(1.0f, unsigned(glyph)).height());
    const int gx = x + system()->currentSignatureSpacing();
    // Aligned by the ink's bottom: a height of 30 and ink 18 high put the glyph at y + 12.
    painter->drawGlyphAt(r, 1.0f, glyph, gx, y + height - gh, false);
    // Types 1 and 2 get their "3" as text, in a 20 by 20 box centred horizontally on the glyph's
    // left anchor, with its middle 2.5 below it.
    if (data != 1 && data != 2)
        return;
    const QPointF anchor = r->glyphLeftAnchor(1.0f, unsigned(glyph));
    r->applyFont(Small, painter, 1.0f);
    painter->drawText(QRectF(gx + anchor.x() - 10, y + anchor.y() - 7.5 + height - gh, 20, 20),
                      Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("3"));
}
