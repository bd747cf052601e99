#pragma once

#include "renderer/interfaces/textfontrole.h"

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

class KVPainter;
class KVRenderContext;

// The renderer's text fonts: one QFont per text role and staff scale, sized from the staff
// space, the style's size adjustment, the zoom and the role's size, with caches of measured
// texts and numbers. Families go through KVFontFamilies, so they resolve the same everywhere.
//
// KVRendererImpl holds one and forwards its members of the same names (ensureFonts, font,
// applyFont, textRect, numberRect, measureText, scaleHtmlFontSizes, drawText, drawNumber) to
// it; its clearCaches() clears these caches together with the glyph cache. Measured
// rectangles are in scene units, relative to the text's base-line origin. GUI thread only.
class KVTextFonts
{
public:
    // context must outlive the fonts.
    explicit KVTextFonts(const KVRenderContext* context);

    // The role's name in its style keys ("Title", "Fret", ...); empty outside 0..35.
    static QString roleName(int role);

    // Builds the 36 fonts of the scale unless they are built.
    void ensureFonts(float scale);
    // A role outside 0..35 gives a default font. The reference is valid until the next request
    // at another scale or role, or clearCaches.
    QFont& font(TextFontRole role, float scale);
    // The same font at zoom 1, in scene units: layout measures with it, so that the layout is
    // the same at every zoom (a font drawn at a small zoom rounds to whole pixels).
    QFont& layoutFont(TextFontRole role, float scale);
    void applyFont(TextFontRole role, KVPainter* painter, float scale);
    // Measured with the layout font, so the same at every zoom.
    QRectF textRect(TextFontRole role, float scale, const QString& text);
    QRectF numberRect(TextFontRole role, float scale, int number);
    // The font's bounding rectangle of text, in scene units.
    QRectF measureText(const QString& text, const QFont& font) const;
    // The same for a font of layoutFont.
    static QRectF measureLayoutText(const QString& text, const QFont& font);
    // The rich text with the first "font-size:" of each style attribute rescaled for the
    // output resolution, a unit "pt" becoming "px".
    QString scaleHtmlFontSizes(const QString& html) const;
    static QString scaleHtmlFontSizes(const QString& html, int dpiX);

    void clearCaches();

    // Draw with the painter's current font (set it with applyFont); the point is the base-line
    // origin in scene units.
    static void drawText(KVPainter* painter, const QPointF& point, const QString& text);
    static void drawNumber(KVPainter* painter, const QPointF& point, int number);

private:
    struct TextKey
    {
        float scale;
        QString text;
        bool operator==(const TextKey& other) const = default;
    };
    struct NumberKey
    {
        float scale;
        int number;
        bool operator==(const NumberKey& other) const = default;
    };
    friend size_t qHash(const TextKey& key, size_t seed)
    {
        return qHashMulti(seed, key.scale, key.text);
    }
    friend size_t qHash(const NumberKey& key, size_t seed)
    {
        return qHashMulti(seed, key.scale, key.number);
    }

    const KVRenderContext* m_context;
    QSet<float> m_builtFontScales;
    QHash<int, QHash<float, QFont>> m_textFonts;
    QHash<int, QHash<float, QFont>> m_layoutFonts;
    QHash<int, QHash<TextKey, QRectF>> m_textRectCache;
    QHash<int, QHash<NumberKey, QRectF>> m_numberRectCache;
};
