#pragma once

#include "renderer/interfaces/kvglyphsource.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QSvgRenderer>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class KVRenderContext;
class QPixmap;
class QThread;

// The music-font glyph cache. It turns a glyph id (0 to 192, see MusicFontGlyphs) and a staff
// scale into the glyph's geometry (ink rectangle, logical box, four anchors) and into pixmaps
// rendered at the view's zoom, loads each (scale, id) on first use and keeps it until
// clearCaches(). In vector mode it draws glyphs as vector pictures recorded from the font.
//
// KVRendererImpl holds one and forwards its members of the same names (reloadSVGFont,
// svgFontPath, svgFontData, isVectorMode, ensureGlyph, the geometry accessors, glyphPixmap,
// drawVectorGlyph) to it; its clearCaches() and setVectorMode(on, clear) clear this cache and
// the text fonts together. Glyphs are drawn through KVPainter (drawGlyphAt and friends), which
// places them and asks this cache for pixmaps and, without one, for drawVectorGlyph.
//
// Geometry is in scene units: the ink rectangle always sits at (0, 0); the box is relative to
// the ink's top-left corner; anchors are relative to the box's top-left corner.
//
// Pixmaps are made only on the thread that created the cache; a glyph loaded on another thread
// keeps complete geometry and null pixmaps. Everything else runs on the GUI thread.
class KVGlyphCache : public KVGlyphSource
{
public:
    // Returns the bytes of a music font file, or nothing when the path may not be read.
    using FontFileReader = std::function<QByteArray(const QString& path)>;

    static constexpr qint64 MaxFontFileSize = qint64(16) << 20;

    // context must outlive the cache.
    explicit KVGlyphCache(const KVRenderContext* context);
    ~KVGlyphCache() override;

    KVGlyphCache(const KVGlyphCache&) = delete;
    KVGlyphCache& operator=(const KVGlyphCache&) = delete;

    // Decides which font files reloadSVGFont and svgFontData may read. The default reader,
    // readBuiltInFont, reads compiled-in resources only.
    void setFontFileReader(FontFileReader reader);
    static QByteArray readBuiltInFont(const QString& path);

    // Empties the cache and loads the music font at path. A font that cannot be read or parsed,
    // or that has no "quarter" element of positive height, is refused with a warning and the
    // default font is loaded in its place (svgFontPath() then names the default). Returns true
    // whatever the load gave.
    bool reloadSVGFont(const QString& path);
    QString svgFontPath() const { return m_svgFontPath; }
    // The font document's bytes, one Latin-1 character each; empty when unreadable.
    QString svgFontData() const;
    // True when a usable font is loaded.
    bool isFontLoaded() const { return m_svgFontLoaded; }
    QSvgRenderer& svgRenderer() { return m_svg; }

    bool isVectorMode() const { return m_vectorMode; }
    // Switches vector drawing; pixmaps of glyphs loaded meanwhile stay null until clearCaches.
    void setVectorMode(bool on) { m_vectorMode = on; }

    // Drops every glyph and pixmap; element names stay.
    void clearCaches();

    // Loads (scale, id) unless it is cached; the id is taken modulo 193.
    void ensureGlyph(float scale, int id);
    // The element name resolved for id when it was last loaded; empty for mirrored ids.
    const QString& glyphName(int id) const;

    // Geometry; the shared empty rectangle or zero point without a usable font or for an id
    // outside 0..192.
    const QRectF& glyphInkRect(float scale, unsigned id);
    const QRectF& glyphBox(float scale, unsigned id) override;
    const QPointF& glyphLeftAnchor(float scale, unsigned id) override;
    const QPointF& glyphRightAnchor(float scale, unsigned id) override;
    const QPointF& glyphTopLeftAnchor(float scale, unsigned id) override;
    const QPointF& glyphTopRightAnchor(float scale, unsigned id) override;
    // Loads the glyph; null for an invalid id, when no pixmap was made and in vector mode.
    const QPixmap* glyphPixmap(float scale, int id, bool grayed) override;
    // Every (scale, id) loaded so far, in no particular order.
    std::vector<std::pair<float, int>> loadedGlyphs() const;

    // Draws glyph id with its ink's top-left corner at the device point: in vector mode a
    // picture recorded from the font, turned black while printing; otherwise the cached pixmap
    // (black-and-white output asks for it here), or "FontMissing" when there is none. An
    // invalid id draws nothing.
    void drawVectorGlyph(QPainter* painter, float scale, int id, bool grayed,
                         const QPointF& device) override;

private:
    struct Key
    {
        float scale;
        int id;
        bool operator==(const Key& other) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const;
    };
    struct Glyph
    {
        QRectF ink;
        QRectF box;
        QPointF leftAnchor;
        QPointF topLeftAnchor;
        QPointF rightAnchor;
        QPointF topRightAnchor;
        std::unique_ptr<QPixmap> pixmap;
        std::unique_ptr<QPixmap> grayedPixmap;
    };

    bool loadFont(const QString& path);
    const Glyph* loaded(float scale, unsigned id);
    QString resolveGlyphElement(const QString& name) const;
    QRectF elementRect(const QString& element) const;
    void loadGlyph(int id, const QString& name, float scale, float factor);
    void mirrorGlyph(int baseId, int id, float scale);
    void drawDebugMarks(QPixmap* pixmap, const Glyph& glyph) const;
    void drawOutline(QPainter* out, const QPointF& device, const QRectF& ink, int id);

    const KVRenderContext* m_context;
    QThread* m_ownerThread;
    FontFileReader m_reader;
    QString m_svgFontPath;
    bool m_svgFontLoaded = false;
    // Height of the "quarter" element: the font's reference height.
    double m_referenceHeight = 0.0;
    QSvgRenderer m_svg;
    bool m_vectorMode = false;
    std::array<QString, 193> m_glyphNames; // one per glyph id
    std::unordered_map<Key, Glyph, KeyHash> m_glyphs;
};
