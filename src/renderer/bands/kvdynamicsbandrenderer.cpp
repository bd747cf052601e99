/*
 * Draws dynamics in three ways chosen from the element's data: a single music glyph, a repeated p
 * or f glyph, or written letters in a text font. Measuring and drawing make the same choice
 * through repeatedLetter and the DynamicMarkElement tests, so a change to one must be made in the
 * others. The three ways share one base line, taken from the f glyph, and are centred on the beat.
 * Sizes are worked out at zoom 1; only the text font is scaled here, just before it is drawn.
 */
#include "renderer/bands/kvdynamicsbandrenderer.h"

#include "kv/beat.h"
#include "renderer/bands/bandpens.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QFontMetricsF>

#include <cmath>

KVDynamicsBandRenderer::KVDynamicsBandRenderer(SystemContext* system)
    : KVFontElementBandRenderer(system, Glyph::f, 0)
{
}

// Measures a "p" at a probe size and scales in proportion: if it is 50 high at 100 pixels and 20
// is wanted, the font gets 40 pixels. The size never falls below 1, also when the family yields no
// height, since Qt needs a pixel size above zero.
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

namespace {

// A level beyond ppp or fff is its single-letter glyph written several times.
int repeatedLetter(int data, int* count)
{
    // On -1 the count is left untouched, so callers test the result before using it.
    if (!DynamicMarkElement::isMark(data) || DynamicMarkElement::isText(data))
        return -1;
    const int mark = DynamicMarkElement::mark(data);
    // Relies on the marks of a range being consecutive: the first one gives 4 letters, the next 5.
    if (mark >= kv::Beat::Pppp && mark <= kv::Beat::Pppppp) {
        *count = 4 + mark - kv::Beat::Pppp;
        return Glyph::p;
    }
    if (mark >= kv::Beat::Ffff && mark <= kv::Beat::Ffffff) {
        *count = 4 + mark - kv::Beat::Ffff;
        return Glyph::f;
    }
    return -1;
}

} // namespace

QString KVDynamicsBandRenderer::elementLetters(int data) const
{
    if (DynamicMarkElement::isText(data))
        return system()->bandText(DynamicMarkElement::textIndex(data));
    if (DynamicMarkElement::isMark(data))
        return QString::fromLatin1(kv::Beat::dynamicMarkName(DynamicMarkElement::mark(data)));
    // Data that is a plain glyph has no letters.
    return {};
}

std::pair<int, int> KVDynamicsBandRenderer::elementInk(int data)
{
    RenderContext* r = context();
    int count = 0;
    // A repeated level is as tall as its single letter, so that glyph is measured in its place.
    const int letter = repeatedLetter(data, &count);
    if (letter >= 0)
        data = letter;
    else if (DynamicMarkElement::isMark(data) || DynamicMarkElement::isText(data)) {
        const QString text = elementLetters(data);
        if (text.isEmpty())
            return {0, 0};
        // The rectangle is relative to the base line, with a negative top. With the base line at
        // 20 and ink from -9 to 3.4, the result is 11 to 24.
        const QRectF ink = QFontMetricsF(markFont()).tightBoundingRect(text);
        return {int(markBaseLine() + ink.top()), int(std::ceil(markBaseLine() + ink.bottom()))};
    }
    // A level's glyph stands with its left anchor on the f glyph's.
    const unsigned glyph = unsigned(data != 0 ? data : int(Glyph::f));
    const QPointF own = r->glyphLeftAnchor(1.0f, glyph);
    const QPointF reference = r->glyphLeftAnchor(1.0f, unsigned(Glyph::f));
    // The glyph is drawn with its box corner there; its ink begins at the box's offset.
    const int top = int(reference.y() - own.y() - r->glyphBox(1.0f, glyph).y());
    return {top, top + int(std::ceil(r->glyphInkRect(1.0f, glyph).height()))};
}

int KVDynamicsBandRenderer::elementInkTop(int data)
{
    return elementInk(data).first;
}

int KVDynamicsBandRenderer::elementInkBottom(int data)
{
    return elementInk(data).second;
}

std::pair<int, int> KVDynamicsBandRenderer::elementSpan(int data)
{
    RenderContext* r = context();
    double width = 0.0;
    int count = 0;
    const int letter = repeatedLetter(data, &count);
    if (letter >= 0)
        width = repeatedWidth(letter, count);
    else if (DynamicMarkElement::isMark(data) || DynamicMarkElement::isText(data))
        width = QFontMetricsF(markFont()).horizontalAdvance(elementLetters(data));
    else
        width = r->glyphBox(1.0f, unsigned(data != 0 ? data : int(Glyph::f))).width();
    // Rounded outwards so that the span covers the whole width: 15 gives -8 to 8.
    return {int(std::floor(-width / 2)), int(std::ceil(width / 2))};
}

double KVDynamicsBandRenderer::letterStep(int letter)
{
    // The font's own pair ("pp", "ff") sets the step from one letter to the next.
    RenderContext* r = context();
    const int pair = letter == Glyph::p ? Glyph::pp : Glyph::ff;
    const double one = r->glyphInkRect(1.0f, unsigned(letter)).width();
    const double two = r->glyphInkRect(1.0f, unsigned(pair)).width();
    // If the pair is no wider than the single letter, nine tenths of the letter's width serve as
    // the step.
    return two > one ? two - one : one * 0.9;
}

double KVDynamicsBandRenderer::repeatedWidth(int letter, int count)
{
    const double one = context()->glyphInkRect(1.0f, unsigned(letter)).width();
    // The last letter adds its full width: four letters 10 wide with a step of 8 take 34.
    return letterStep(letter) * (count - 1) + one;
}

double KVDynamicsBandRenderer::letterMiddle()
{
    // The top of the p's ink is the top of its x-height, as its stem goes down. With that at 6 and
    // the base line at 20 the middle is 13.
    return (elementInkTop(Glyph::p) + markBaseLine()) / 2;
}

void KVDynamicsBandRenderer::renderBeatElement(BandElement e)
{
    int count = 0;
    const int letter = repeatedLetter(e.data, &count);
    if (letter >= 0) {
        // The letters stand side by side as in the font's own pairs, centred on the beat
        // together, on the base line of the single glyph.
        RenderContext* r = context();
        const double one = r->glyphInkRect(1.0f, unsigned(letter)).width();
        const double step = letterStep(letter);
        const double whole = repeatedWidth(letter, count);
        BandElement single = e;
        single.data = letter;
        for (int i = 0; i < count; ++i) {
            // Each x is a letter's centre, rounded on its own so that errors don't add up. Four
            // letters 10 wide with a step of 8 stand at -12, -4, 4 and 12 from the beat.
            single.x = int(std::lround(e.x - whole / 2 + one / 2 + step * i));
            KVFontElementBandRenderer::renderBeatElement(single);
        }
        return;
    }
    if (!DynamicMarkElement::isMark(e.data) && !DynamicMarkElement::isText(e.data)) {
        KVFontElementBandRenderer::renderBeatElement(e);
        return;
    }
    const QString text = elementLetters(e.data);
    if (text.isEmpty())
        return;
    const double baseLine = e.y + markBaseLine();
    QFont font = markFont();
    // The width is taken before the font is scaled by the painter, so that it stays in the units
    // of e.x and the text stays centred at other zooms.
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * e.painter->scale()))));
    e.painter->save();
    e.painter->setPen(BandPens::black());
    e.painter->setFont(font);
    context()->drawText(e.painter, QPointF(e.x - width / 2, baseLine), text);
    e.painter->restore();
}
