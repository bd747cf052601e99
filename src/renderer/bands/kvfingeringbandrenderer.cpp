/*
 * Lays out and draws a fingering that joins two fingers, and leaves a single finger to the base
 * class. pieces() turns the packed data into a row of glyphs with left edges counted from 0.
 * elementSpan() and renderBeatElement() both measure that row by the right edge of its last piece,
 * so the width reserved and the width drawn agree. Only the drawing step adds the beat's position.
 */
#include "renderer/bands/kvfingeringbandrenderer.h"

#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"

#include <cmath>

KVFingeringBandRenderer::KVFingeringBandRenderer(SystemContext* system, int glyph)
    : KVFontElementBandRenderer(system, glyph, 0)
{
}

std::vector<KVFingeringBandRenderer::Piece> KVFingeringBandRenderer::pieces(int data)
{
    RenderContext* r = context();
    const int first = FingeringWord::glyph(data);
    const int second = FingeringWord::secondGlyph(data);
    const QRectF firstBox = r->glyphBox(1.0f, unsigned(first));
    const QRectF secondBox = r->glyphBox(1.0f, unsigned(second));
    // The gap follows each piece, but the pair's width is read from the last piece's right edge,
    // so no trailing gap counts. With both digits 10 wide, a substitution puts the hyphen at 11.5,
    // the second digit at 19 and ends at 29.
    const double gap = firstBox.width() * 0.15;
    std::vector<Piece> out;
    double x = 0;
    const auto put = [&](int glyph, float scale, double width) {
        out.push_back({glyph, scale, x, width});
        x += width + gap;
    };
    put(first, 1.0f, firstBox.width());
    if (FingeringWord::joint(data) == FingeringWord::Substitution) {
        put(-1, 1.0f, firstBox.width() * 0.6);
        put(second, 1.0f, secondBox.width());
    } else {
        // Parentheses whose ink is a little taller than the digit's.
        const double parenInk = r->glyphInkRect(1.0f, unsigned(Glyph::OpenParenthesis)).height();
        const double digitInk = r->glyphInkRect(1.0f, unsigned(first)).height();
        // Digit ink 10 high against parenthesis ink 24 high gives 0.5; a parenthesis without ink
        // keeps scale 1 instead of dividing by zero.
        const float scale = parenInk > 0 ? float(digitInk * 1.2 / parenInk) : 1.0f;
        const auto width = [&](int glyph) { return r->glyphBox(scale, unsigned(glyph)).width(); };
        put(Glyph::OpenParenthesis, scale, width(Glyph::OpenParenthesis));
        put(second, 1.0f, secondBox.width());
        put(Glyph::CloseParenthesis, scale, width(Glyph::CloseParenthesis));
    }
    return out;
}

std::pair<int, int> KVFingeringBandRenderer::elementSpan(int data)
{
    if (FingeringWord::joint(data) == FingeringWord::Single)
        return {0, 0};
    const std::vector<Piece> p = pieces(data);
    const int width = int(std::ceil(p.back().left + p.back().width));
    // An odd width puts the extra pixel on the right: 29 gives -14 and 15.
    return {-width / 2, width - width / 2};
}

void KVFingeringBandRenderer::renderBeatElement(BandElement e)
{
    if (FingeringWord::joint(e.data) == FingeringWord::Single) {
        KVFontElementBandRenderer::renderBeatElement(e);
        return;
    }
    RenderContext* r = context();
    const int first = FingeringWord::glyph(e.data);
    const QRectF digit = r->glyphBox(1.0f, unsigned(first));
    // The digits stand where a single finger would; the rest is centred on their middle.
    const double top = e.y + r->glyphLeftAnchor(1.0f, unsigned(glyph())).y() -
                       r->glyphLeftAnchor(1.0f, unsigned(first)).y();
    // The middle of the digit's ink: the box is given relative to the ink's corner.
    const double middle = top - digit.y() + r->glyphInkRect(1.0f, unsigned(first)).height() / 2;
    const std::vector<Piece> p = pieces(e.data);
    const double left = e.x - (p.back().left + p.back().width) / 2;
    for (const Piece& piece : p) {
        if (piece.glyph < 0) {
            e.painter->drawLine(QPointF(left + piece.left, middle),
                                QPointF(left + piece.left + piece.width, middle));
            continue;
        }
        const QRectF box = r->glyphBox(piece.scale, unsigned(piece.glyph));
        const double ink = r->glyphInkRect(piece.scale, unsigned(piece.glyph)).height();
        // Inverse of the formula for middle: for the first digit it gives back top, and the other
        // glyphs get the middle of their ink on the same height.
        e.painter->drawGlyphAt(r, piece.scale, piece.glyph, left + piece.left,
                               middle + box.y() - ink / 2, false);
    }
}
