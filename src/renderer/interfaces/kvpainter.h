#pragma once

#include "renderer/interfaces/kvglyphsource.h"

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <memory>

class QPainterPath;
class QPixmap;
class QTextOption;

// The one drawing interface of the renderer. Every coordinate given to it is in scene units
// (renderer pixels at zoom 1.0); it multiplies them by its scale itself and hands device
// coordinates to the wrapped QPainter, so that it can snap rectangles, convex polygons, thin
// lines and glyph pixmaps to the device pixel grid, size pens in device pixels, draw very thin
// black lines in grey and map every colour to black or white in its black-and-white mode.
//
// Created on the stack for one painting pass over an active QPainter that it does not own and
// that outlives it. A null QPainter is replaced by an inactive one, so every call does nothing.
// GUI thread only.
class KVPainter
{
public:
    // scale: device pixels per scene unit; resolution: output dots per inch (96 on screen).
    // With antialiasing false the painter never turns Qt's antialiasing hints on.
    KVPainter(QPainter* painter, float scale, int resolution, bool antialiasing,
              bool blackAndWhite);
    virtual ~KVPainter();

    KVPainter(const KVPainter&) = delete;
    KVPainter& operator=(const KVPainter&) = delete;

    QPainter* painter() const { return m_painter; }
    float scale() const { return m_scale; }
    int resolution() const { return m_resolution; }
    bool antialiasing() const { return m_antialiasing; }
    bool isBlackAndWhite() const { return m_blackAndWhite; }

    // State. The stored pen, brush and font are those last given, in scene units; they are not
    // part of the QPainter's save stack.
    void setPen(const QPen& pen);
    void setPen(Qt::GlobalColor color);
    const QPen& pen() const { return m_pen; }
    void setBrush(const QBrush& brush);
    const QBrush& brush() const { return m_brush; }
    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }
    void setOpacity(float opacity);
    QPainter::RenderHints renderHints() const;
    void setRenderHint(QPainter::RenderHint hint, bool on = true);
    void setRenderHints(QPainter::RenderHints hints, bool on = true);
    void save();
    void restore();
    void setClipping(bool enable);
    void setClipRect(const QRectF& rect, Qt::ClipOperation op = Qt::ReplaceClip);
    void setClipRect(const QRect& rect, Qt::ClipOperation op = Qt::ReplaceClip);
    // The part of the scene that can reach the device: the device's rectangle, narrowed to the
    // clip when there is one, in scene units. Empty when the painter is not active. Drawing
    // that loops over a length (waves, dashes) draws only what falls in it.
    QRectF visibleSceneRect() const;
    void translate(const QPointF& offset);
    void translate(const QPoint& offset);
    void rotate(double degrees);

    // Plain shapes.
    void drawLine(const QLineF& line);
    void drawLine(const QPointF& p1, const QPointF& p2);
    void drawLine(const QPoint& p1, const QPoint& p2);
    void drawLine(int x1, int y1, int x2, int y2);
    void drawRect(const QRectF& rect);
    void drawRect(const QRect& rect);
    // Rounded corners given relative to the rectangle's size (0 to 100).
    void drawRoundRect(const QRectF& rect, int xRound = 25, int yRound = 25);
    void drawRoundRect(const QRect& rect, int xRound = 25, int yRound = 25);
    void drawEllipse(const QRectF& rect);
    void drawEllipse(const QRect& rect);
    void drawEllipse(const QPointF& centre, double rx, double ry);
    void fillRect(const QRectF& rect, const QBrush& brush);
    void fillRect(const QRect& rect, const QBrush& brush);
    void fillRect(int x, int y, int w, int h, const QBrush& brush);
    void drawPolygon(const QPointF* points, int count);
    // Filled with the current brush and a hairline pen, corners on pixel centres.
    void drawConvexPolygon(const QPointF* points, int count);
    void drawConvexPolygon(const QPointF* points, int count, float size);
    void drawRectPolygon(const QRectF& rect);
    void drawRectPolygon(const QRectF& rect, float size);
    void drawPath(const QPainterPath& path);
    void fillPath(const QPainterPath& path, const QBrush& brush);

    // Text. A non-null bounding receives the bounding rectangle in device coordinates.
    void drawText(const QPointF& position, const QString& text);
    void drawText(const QPoint& position, const QString& text);
    void drawText(const QRectF& rect, int flags, const QString& text, QRectF* bounding = nullptr);
    void drawText(const QRect& rect, int flags, const QString& text, QRect* bounding = nullptr);
    void drawText(const QRectF& rect, const QString& text, const QTextOption& option);

    // Pixmaps at their natural device size, or stretched to a snapped target.
    void drawPixmap(const QPointF& position, const QPixmap& pixmap);
    void drawPixmap(const QPoint& position, const QPixmap& pixmap);
    void drawPixmap(const QRect& target, const QPixmap& pixmap);

    // One-pixel lines drawn in a grey that gets lighter the closer lines of this spacing (in
    // scene units) lie on the device; filled black rectangles in black-and-white mode.
    void drawVerticalLine(const QLineF& line, float spacing);
    void drawHorizontalLine(const QLineF& line, float spacing);
    void drawVerticalStroke(const QLineF& line, float spacing);

    // Music glyphs: the painter places every glyph itself (glyphDevicePoint) and draws the
    // source's pixmap there, or hands the device point to the source's drawVectorGlyph in
    // black-and-white mode or when there is no pixmap. A null source draws nothing.
    // drawGlyph and drawGlyphCentered work at glyph scale 1.0.
    void drawGlyph(KVGlyphSource* source, int glyph, GlyphAnchor anchor, const QPointF& position,
                   bool grayed = false);
    void drawGlyph(KVGlyphSource* source, int glyph, GlyphAnchor anchor, double x, double y,
                   bool grayed = false);
    // The glyph's box centred vertically on position.y, on whole device pixels. Horizontally a
    // pixmap ends 2 device pixels right of position.x for a right anchor and starts there for
    // any other; a vector glyph puts the anchor's x on position.x.
    void drawGlyphCentered(KVGlyphSource* source, int glyph, GlyphAnchor anchor,
                           const QPointF& position, bool grayed = false);
    void drawGlyphCentered(KVGlyphSource* source, int glyph, GlyphAnchor anchor, double x, double y,
                           float size, bool grayed = false);
    // A glyph at a staff scale (1 for notation, 1.5 for tablature, smaller for grace notes) with
    // the top-left corner of its box at the scene point (x, y).
    void drawGlyphAt(KVGlyphSource* source, float scale, int glyph, double x, double y,
                     bool grayed = false);
    // Where a glyph whose ink's top-left corner is at the scene point inkCorner is drawn on the
    // device: the point times the scale, each coordinate rounded to a 32-bit float first and
    // after, not snapped.
    QPointF glyphDevicePoint(const QPointF& inkCorner) const;

    // Snapping rules, in 32-bit floats on device values.
    // One rectangle edge: fractions up to 0.15 stay, up to 0.5 become .15, up to 0.85 become
    // .85, above go to the next whole pixel; negative values stay.
    static float snapEdge(float v);
    // The centre of the pixel that the coordinate rounds into (toward zero below -0.5).
    static float pixelCentre(float c);
    // Both edges of each side snapped; the size follows.
    static QRectF snapRect(const QRectF& deviceRect);

    // The colour a black-and-white output shows for color: white when lighter than 0.85,
    // else black; transparent stays transparent.
    static QColor blackAndWhiteColor(const QColor& color);
    // Grey used for a black thin line whose neighbours lie spacing whole device pixels apart.
    static QColor thinLineGrey(int spacing);

private:
    QPointF toDevice(const QPointF& p) const;
    QRectF toDevice(const QRectF& r) const;
    QPointF toPixelCentre(const QPointF& p) const;
    // A pixmap at a device point. Qt rounds the point to a whole pixel half away from zero
    // after the painter's translation; on a translated painter it is rounded here before, so
    // that a painter moved by whole pixels (a page painted in strips) puts every pixmap where
    // the unmoved painter does, also one that starts above or left of the strip.
    void drawDevicePixmap(const QPointF& device, const QPixmap& pixmap);
    QRectF snappedDeviceRect(const QRectF& r) const;
    QPainterPath toDevice(const QPainterPath& path) const;
    QPen devicePen(const QPen& pen) const;
    QBrush deviceBrush(const QBrush& brush) const;
    QPainter::RenderHints allowedHints(QPainter::RenderHints hints) const;
    void drawThinLine(const QLineF& line, float spacing, bool vertical);
    QPointF glyphAnchor(KVGlyphSource* source, int glyph, GlyphAnchor anchor) const;
    // The scene point of the ink's top-left corner of a glyph whose box corner is at boxCorner.
    static QPointF inkCorner(KVGlyphSource* source, float scale, int glyph,
                             const QPointF& boxCorner);
    // Draws the glyph's pixmap at the device point, or asks the source to draw it there.
    void paintGlyph(KVGlyphSource* source, float scale, int glyph, const QPointF& device,
                    bool grayed);

    std::unique_ptr<QPainter> m_inactive;
    QPainter* m_painter;
    float m_scale;
    int m_resolution;
    bool m_antialiasing;
    bool m_blackAndWhite;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
};
