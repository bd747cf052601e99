/*
 * Builds QFont objects from stylesheet values the first time a scale is requested, then measures
 * and draws text with them. A scale gets two sets of fonts: one with the zoom applied for
 * painting, one without it for layout. Cached rectangles come from the layout set, and numbers are
 * measured as text. Zoom, space size and style are in no cache key, so when one of them changes
 * clearCaches must run before the next request, or old fonts and rectangles are returned. The HTML
 * font size rewriting uses none of these caches.
 */
#include "renderer/kvtextfonts.h"

#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendercontext.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"
#include "renderer/kvfontfamilies.h"

#include <QFontMetricsF>

namespace {

// Indexed by the role's integer value, so the order must follow TextFontRole: role 9 reads "Fret".
// The names go into the stylesheet keys, so renaming an entry changes which style values are
// looked up.
constexpr const char* kRoleNames[TextFontRoleCount] = {
    "Tiny",
    "Small",
    "Normal",
    "Big",
    "BigBold",
    "Huge",
    "Tuning",
    "Chord",
    "SmallFret",
    "Fret",
    "BarIndex",
    "Barre",
    "Capo",
    "Timer",
    "Tempo",
    "FreeText",
    "Section",
    "Lyric",
    "HorizontalTrackName",
    "VerticalTrackName",
    "Title",
    "Subtitle",
    "Artist",
    "Album",
    "Words",
    "Music",
    "WordsAndMusic",
    "Tabber",
    "Copyright",
    "PageNumber",
    "OddHeader",
    "OddCopyright",
    "OddFooter",
    "EvenHeader",
    "EvenCopyright",
    "EvenFooter",
};

} // namespace

KVTextFonts::KVTextFonts(const KVRenderContext* context) : m_context(context) {}

QString KVTextFonts::roleName(int role)
{
    return role >= 0 && role < TextFontRoleCount ? QString::fromLatin1(kRoleNames[role])
                                                 : QString();
}

void KVTextFonts::ensureFonts(float scale)
{
    if (m_builtFontScales.contains(scale))
        return;
    const KVRendererStylesheet* style = m_context->stylesheet();
    // Sizes stay in double and are cut to whole pixels only at the end. With space size 10, scale
    // 1, adjustment 1, zoom 0.5 and role size 1.25, the layout font gets int(12.5) = 12 pixels and
    // the painting font int(6.25) = 6.
    const double layoutBase =
        double(m_context->spaceSize()) * double(scale) * double(m_context->fontSizeAdjustment());
    const double base = layoutBase * double(m_context->zoom());
    for (int role = 0; role < TextFontRoleCount; ++role) {
        const QString name = roleName(role);
        auto key = [&name](const char* attribute) {
            return KVStyleCatalogue::fontKey(name, QLatin1String(attribute));
        };
        // Without a stylesheet the family is empty and the size 0, so both fonts end at the 1
        // pixel minimum.
        const QString family = style ? style->stringValue(key("name")) : QString();
        const float size = style ? style->floatValue(key("size")) : 0.0f;
        QFont font;
        font.setFamily(KVFontFamilies::resolve(family));
        font.setItalic(style && style->boolValue(key("italic")));
        font.setWeight(style && style->boolValue(key("bold")) ? QFont::Bold : QFont::Normal);
        const int layoutPixels = int(layoutBase * double(size));
        // QFont does not accept a pixel size of 0 or less.
        font.setPixelSize(layoutPixels > 0 ? layoutPixels : 1);
        m_layoutFonts[role][scale] = font;
        const int pixels = int(base * double(size));
        // The layout map already holds its own copy, so the same object can be resized for
        // painting; the two sets differ only in pixel size.
        font.setPixelSize(pixels > 0 ? pixels : 1);
        m_textFonts[role][scale] = font;
    }
    m_builtFontScales.insert(scale);
}

QFont& KVTextFonts::font(TextFontRole role, float scale)
{
    ensureFonts(scale);
    // Needs ensureFonts first: operator[] would insert a default QFont for a missing entry.
    return m_textFonts[int(role)][scale];
}

QFont& KVTextFonts::layoutFont(TextFontRole role, float scale)
{
    ensureFonts(scale);
    return m_layoutFonts[int(role)][scale];
}

void KVTextFonts::applyFont(TextFontRole role, KVPainter* painter, float scale)
{
    if (painter)
        painter->setFont(font(role, scale));
}

QRectF KVTextFonts::textRect(TextFontRole role, float scale, const QString& text)
{
    // This reference stays valid through the layoutFont call below, which changes the font maps
    // but not the rectangle caches.
    QHash<TextKey, QRectF>& cache = m_textRectCache[int(role)];
    const TextKey key{scale, text};
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QRectF rect = measureLayoutText(text, layoutFont(role, scale));
    cache.insert(key, rect);
    return rect;
}

QRectF KVTextFonts::numberRect(TextFontRole role, float scale, int number)
{
    // A hit avoids building the string; a miss also leaves the digits in the text cache of the
    // same role.
    QHash<NumberKey, QRectF>& cache = m_numberRectCache[int(role)];
    const NumberKey key{scale, number};
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QRectF rect = textRect(role, scale, QString::number(number));
    cache.insert(key, rect);
    return rect;
}

namespace {

// Divides pixels by the zoom and rounds each value to float precision before storing it as double.
QRectF toScene(const QRectF& r, float zoom)
{
    return QRectF(double(float(r.x() / zoom)), double(float(r.y() / zoom)),
                  double(float(r.width() / zoom)), double(float(r.height() / zoom)));
}

} // namespace

QRectF KVTextFonts::measureText(const QString& text, const QFont& font) const
{
    return toScene(QFontMetricsF(font).boundingRect(text), m_context->zoom());
}

QRectF KVTextFonts::measureLayoutText(const QString& text, const QFont& font)
{
    // Layout fonts carry no zoom, so their pixels already are scene units and the divisor is 1.
    return toScene(QFontMetricsF(font).boundingRect(text), 1.0f);
}

QString KVTextFonts::scaleHtmlFontSizes(const QString& html) const
{
    return scaleHtmlFontSizes(html, m_context->dpi().width());
}

// Walks the text one style attribute at a time, moving finished parts to out. At 144 dpi the ratio
// is 1.5, so "font-size:12 pt" becomes "font-size:18px"; results are truncated, so 9 at 120 dpi
// gives 11.
QString KVTextFonts::scaleHtmlFontSizes(const QString& html, int dpiX)
{
    const float ratio = float(dpiX / 96.0);
    const QLatin1String styleOpen("style=\"");
    const QLatin1String fontSize("font-size:");
    QString out;
    QString rest = html;
    for (;;) {
        const qsizetype c = rest.indexOf(styleOpen);
        if (c < 0)
            break;
        const qsizetype valueStart = c + styleOpen.size();
        qsizetype d = rest.indexOf(QLatin1Char('"'), valueStart);
        if (d < 0) {
            // An unterminated attribute: copy the rest as it is.
            break;
        }
        const QString attr = rest.mid(valueStart, d - valueStart);
        const qsizetype f = attr.indexOf(fontSize);
        if (f < 0) {
            out += rest.left(d);
        } else {
            qsizetype i = f + fontSize.size();
            while (i < attr.size() && attr[i] == QLatin1Char(' '))
                ++i;
            out += rest.left(valueStart);
            out += attr.left(i);
            qint64 value = 0;
            // The bound ends reading once the value has nine digits, which keeps it far from
            // overflow.
            while (i < attr.size() && attr[i].isDigit() && value < 100000000) {
                value = value * 10 + attr[i].digitValue();
                ++i;
            }
            while (i < attr.size() && attr[i] == QLatin1Char(' '))
                ++i;
            QString tail = attr.mid(i);
            if (tail.startsWith(QLatin1String("pt")))
                tail[1] = QLatin1Char('x');
            out += QString::number(qint64(double(value) * double(ratio)));
            out += tail;
        }
        // The remainder starts at the closing quote, so the next search cannot find the same
        // attribute again.
        rest = rest.mid(d);
    }
    return out + rest;
}

void KVTextFonts::clearCaches()
{
    // The set of built scales must be emptied together with the font maps; otherwise ensureFonts
    // would return early and requests would get default fonts. QFont references handed out earlier
    // become invalid here.
    m_numberRectCache.clear();
    m_textRectCache.clear();
    m_textFonts.clear();
    m_layoutFonts.clear();
    m_builtFontScales.clear();
}

void KVTextFonts::drawText(KVPainter* painter, const QPointF& point, const QString& text)
{
    if (painter)
        painter->drawText(point, text);
}

void KVTextFonts::drawNumber(KVPainter* painter, const QPointF& point, int number)
{
    drawText(painter, point, QString::number(number));
}
