/*
 * Turns drawing calls in scene units into QPainter calls in device units. Overloads on integers or
 * separate coordinates forward to one floating-point version, which places its geometry with
 * toDevice, snappedDeviceRect or toPixelCentre, while pens and brushes go through devicePen and
 * deviceBrush. The wrapped QPainter therefore holds converted pens and brushes, and the members
 * keep the ones the caller gave. Glyph calls first work out a device point, then end either in
 * drawDevicePixmap or in the source's drawVectorGlyph.
 */
#include "renderer/interfaces/kvpainter.h"

#include <QPainterPath>
#include <QPixmap>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace {

constexpr int kScreenResolution = 96;
constexpr QPainter::RenderHints kAntialiasingHints =
    QPainter::Antialiasing | QPainter::TextAntialiasing;

// Grey of a black thin line by device spacing in whole pixels; 9 and more draw black.
constexpr int kGreySteps = 9;

const std::array<QColor, kGreySteps>& greyTable()
{
    // Built on the first call and kept, so later lookups only index it.
    static const std::array<QColor, kGreySteps> table = {
        QColor(218, 218, 206), QColor(180, 180, 171), QColor(170, 169, 161),
        QColor(145, 144, 137), QColor(121, 120, 114), QColor(97, 96, 92),
        QColor(75, 75, 71),    QColor(49, 48, 46),    QColor(24, 24, 23),
    };
    return table;
}

} // namespace

KVPainter::KVPainter(QPainter* painter, float scale, int resolution, bool antialiasing,
                     bool blackAndWhite)
    : m_painter(painter), m_scale(scale), m_resolution(resolution), m_antialiasing(antialiasing),
      m_blackAndWhite(blackAndWhite)
{
    // m_inactive owns the substitute, so m_painter is never null and the methods below use it
    // without a check.
    if (!m_painter) {
        m_inactive = std::make_unique<QPainter>();
        m_painter = m_inactive.get();
    }
    // The hints are switched off on the caller's own QPainter and are not switched back on when
    // this object goes.
    if (!m_antialiasing && m_painter->isActive()) {
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, false);
    }
    if (m_painter->isActive()) {
        // Taken over as they are: until the first setPen or setBrush the QPainter goes on drawing
        // with its own unconverted pen and brush.
        m_pen = m_painter->pen();
        m_brush = m_painter->brush();
        m_font = m_painter->font();
    }
}

KVPainter::~KVPainter() = default;

// ---- Snapping and colour rules ----

float KVPainter::snapEdge(float v)
{
    // Truncation goes toward zero, so a negative v has a fraction of 0 or less and leaves at the
    // first test. Worked values: 10.1 stays, 10.3 becomes 10.15, 10.7 becomes 10.85 and 10.9
    // becomes 11.
    const float a = std::trunc(v);
    const float f = v - a;
    // Written as a negation so that a NaN, which fails every comparison, is also returned
    // unchanged.
    if (!(f > 0.15f)) {
        return v;
    }
    if (f <= 0.5f) {
        return a + 0.15f;
    }
    if (f <= 0.85f) {
        return a + 0.85f;
    }
    return a + 1.0f;
}

float KVPainter::pixelCentre(float c)
{
    // 10.2 gives 10.7, cut to 10, so 10.5; 10.6 gives 11.1, so 11.5. Below zero the cut goes up:
    // -1.2 gives 0.5.
    const float rounded = c + 0.5f;
    return std::trunc(rounded) + 0.5f;
}

QRectF KVPainter::snapRect(const QRectF& r)
{
    // The edges are snapped, not the size, so two rectangles meeting at an edge still meet there.
    // With x 10.3 and width 5.3 the edges 10.3 and 15.6 become 10.15 and 15.85, and the width
    // becomes 5.7.
    const float left = snapEdge(float(r.x()));
    const float top = snapEdge(float(r.y()));
    const float right = snapEdge(float(r.x() + r.width()));
    const float bottom = snapEdge(float(r.y() + r.height()));
    return QRectF(left, top, right - left, bottom - top);
}

QColor KVPainter::blackAndWhiteColor(const QColor& color)
{
    // Qt's transparent is black with alpha 0, so the lightness test below would turn it into solid
    // black.
    if (color == QColor(Qt::transparent)) {
        return color;
    }
    // The result is fully opaque whatever the alpha of the input. A grey of 200 has lightness 0.78
    // and becomes black, one of 230 has 0.90 and becomes white.
    return color.lightnessF() > 0.85 ? QColor(Qt::white) : QColor(Qt::black);
}

QColor KVPainter::thinLineGrey(int spacing)
{
    if (spacing >= kGreySteps) {
        return QColor(Qt::black);
    }
    // The check above keeps the index at 8 or less, and max keeps a negative spacing from wrapping
    // to a huge index.
    return greyTable()[std::size_t(std::max(spacing, 0))];
}

// ---- Conversions ----

QPointF KVPainter::toDevice(const QPointF& p) const
{
    const double s = m_scale;
    return QPointF(p.x() * s, p.y() * s);
}

QRectF KVPainter::toDevice(const QRectF& r) const
{
    const double s = m_scale;
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}

QPointF KVPainter::toPixelCentre(const QPointF& p) const
{
    const QPointF d = toDevice(p);
    return QPointF(pixelCentre(float(d.x())), pixelCentre(float(d.y())));
}

QRectF KVPainter::snappedDeviceRect(const QRectF& r) const
{
    return snapRect(toDevice(r));
}

QPainterPath KVPainter::toDevice(const QPainterPath& path) const
{
    // Curves are rebuilt from their control points, which the path keeps as a curve-to element
    // (first control) followed by curve data (second control and end, or only the end).
    QPainterPath out;
    // Holds the first control point of the curve being collected. The curve's real start is the
    // current position of out, which is why elements have to be replayed in order.
    QPointF curveStart;
    std::vector<QPointF> pending;
    auto flush = [&] {
        if (pending.size() == 2) {
            out.cubicTo(curveStart, pending[0], pending[1]);
        } else if (pending.size() == 1) {
            out.quadTo(curveStart, pending[0]);
        }
        pending.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        const QPointF p = toDevice(QPointF(e.x, e.y));
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // The end of a curve shows only when the next element begins, so the collected curve
            // must go out before the move; otherwise it would start from the new point.
            flush();
            out.moveTo(p);
            break;
        case QPainterPath::LineToElement:
            flush();
            out.lineTo(p);
            break;
        case QPainterPath::CurveToElement:
            flush();
            curveStart = p;
            break;
        case QPainterPath::CurveToDataElement:
            pending.push_back(p);
            break;
        }
    }
    // A curve that ends the path has no following element to send it out.
    flush();
    return out;
}

QPen KVPainter::devicePen(const QPen& pen) const
{
    QPen out(pen);
    // Black-and-white output allows pens down to half the width of colour output.
    const double factor = m_blackAndWhite ? 0.5 : 1.0;
    // The minimum applies before scaling, so a pen of width 0 counts as one scene unit: at scale 2
    // it is 2 device pixels wide, or 1 in black and white.
    double width = double(m_scale) * std::max(pen.widthF(), factor);
    // Keeps lines from getting too thin on fine output at a small scale. At 600 dpi the least
    // width is 600 / 96 = 6.25 device pixels, or 3.125 in black and white.
    if (m_resolution != kScreenResolution) {
        width = std::max(width, double(m_resolution) / kScreenResolution * factor);
    }
    out.setWidthF(width);
    if (m_blackAndWhite) {
        out.setColor(blackAndWhiteColor(pen.color()));
    }
    return out;
}

QBrush KVPainter::deviceBrush(const QBrush& brush) const
{
    QBrush out(brush);
    if (m_blackAndWhite) {
        out.setColor(blackAndWhiteColor(brush.color()));
    }
    // Makes a pattern or texture grow with the zoom along with the shape it fills. It replaces a
    // transform the brush already had; at scale 1 that one is kept.
    if (m_scale != 1.0f) {
        out.setTransform(QTransform::fromScale(m_scale, m_scale));
    }
    return out;
}

QPainter::RenderHints KVPainter::allowedHints(QPainter::RenderHints hints) const
{
    return m_antialiasing ? hints : hints & ~kAntialiasingHints;
}

// ---- State ----

void KVPainter::setPen(const QPen& pen)
{
    // The unconverted pen is kept so that a caller can read pen() and set it again later without
    // the scale being applied twice.
    m_pen = pen;
    m_painter->setPen(devicePen(pen));
}

void KVPainter::setPen(Qt::GlobalColor color)
{
    // Width 0 is not a hairline here: devicePen raises it to the minimum width.
    setPen(QPen(QColor(color), 0));
}

void KVPainter::setBrush(const QBrush& brush)
{
    m_brush = brush;
    m_painter->setBrush(deviceBrush(brush));
}

void KVPainter::setFont(const QFont& font)
{
    m_font = font;
    // Not scaled, unlike pen and brush: only text positions and rectangles are multiplied by the
    // scale, so the font must already have the size wanted on the device.
    m_painter->setFont(font);
}

void KVPainter::setOpacity(float opacity)
{
    m_painter->setOpacity(opacity);
}

QPainter::RenderHints KVPainter::renderHints() const
{
    return m_painter->renderHints();
}

void KVPainter::setRenderHint(QPainter::RenderHint hint, bool on)
{
    // With antialiasing off, a request for one of those hints leaves no bits and is dropped; other
    // hints pass.
    if (allowedHints(hint)) {
        m_painter->setRenderHint(hint, on);
    }
}

void KVPainter::setRenderHints(QPainter::RenderHints hints, bool on)
{
    m_painter->setRenderHints(allowedHints(hints), on);
}

void KVPainter::save()
{
    m_painter->save();
}

void KVPainter::restore()
{
    // Only the QPainter goes back. Where pen(), brush() or font() must agree with it afterwards,
    // set them again; KVCurveDrawing::drawCurve, for one, takes its colour from pen().
    m_painter->restore();
}

void KVPainter::setClipping(bool enable)
{
    m_painter->setClipping(enable);
}

void KVPainter::setClipRect(const QRectF& rect, Qt::ClipOperation op)
{
    // Snapped by the same rule as fillRect and drawRect, so a clip and a fill of the same
    // rectangle have the same edges.
    m_painter->setClipRect(snappedDeviceRect(rect), op);
}

void KVPainter::setClipRect(const QRect& rect, Qt::ClipOperation op)
{
    setClipRect(QRectF(rect), op);
}

QRectF KVPainter::visibleSceneRect() const
{
    const QPaintDevice* device = m_painter->isActive() ? m_painter->device() : nullptr;
    // Also keeps a zero scale out of the divisions below.
    if (!device || m_scale <= 0.0f)
        return {};
    // Device pixels to the painter's logical units, where the clip is kept.
    QRectF logical = m_painter->combinedTransform().inverted().mapRect(
        QRectF(0, 0, device->width(), device->height()));
    // clipBoundingRect is in logical units too, so it is intersected before the scale is divided
    // out.
    if (m_painter->hasClipping())
        logical &= m_painter->clipBoundingRect();
    if (logical.isEmpty())
        return {};
    // A device of 800 x 600 at scale 2, with no transform or clip, gives 400 x 300. On a rotated
    // painter mapRect returns a bounding box, so the result can be larger than the visible part.
    const double s = m_scale;
    return QRectF(logical.x() / s, logical.y() / s, logical.width() / s, logical.height() / s);
}

void KVPainter::translate(const QPointF& offset)
{
    // The scale is never put into the QPainter's own transform by this class, so the offset has to
    // be multiplied here.
    m_painter->translate(toDevice(offset));
}

void KVPainter::translate(const QPoint& offset)
{
    translate(QPointF(offset));
}

void KVPainter::rotate(double degrees)
{
    // An angle is the same at every scale. The turn is about the painter's current origin, so a
    // translate to the pivot comes first.
    m_painter->rotate(degrees);
}

// ---- Shapes ----

void KVPainter::drawLine(const QLineF& line)
{
    // The ends are not snapped; lines that must sit on the pixel grid go through drawThinLine.
    const QLineF device(toDevice(line.p1()), toDevice(line.p2()));
    m_painter->drawLines(&device, 1);
}

void KVPainter::drawLine(const QPointF& p1, const QPointF& p2)
{
    drawLine(QLineF(p1, p2));
}

void KVPainter::drawLine(const QPoint& p1, const QPoint& p2)
{
    drawLine(QLineF(p1, p2));
}

void KVPainter::drawLine(int x1, int y1, int x2, int y2)
{
    drawLine(QLineF(x1, y1, x2, y2));
}

void KVPainter::drawRect(const QRectF& rect)
{
    const QRectF device = snappedDeviceRect(rect);
    m_painter->drawRects(&device, 1);
}

void KVPainter::drawRect(const QRect& rect)
{
    drawRect(QRectF(rect));
}

void KVPainter::drawRoundRect(const QRectF& rect, int xRound, int yRound)
{
    // The radii are percentages of the snapped rectangle, so they are not multiplied by the scale.
    m_painter->drawRoundedRect(snappedDeviceRect(rect), xRound, yRound, Qt::RelativeSize);
}

void KVPainter::drawRoundRect(const QRect& rect, int xRound, int yRound)
{
    drawRoundRect(QRectF(rect), xRound, yRound);
}

void KVPainter::drawEllipse(const QRectF& rect)
{
    m_painter->drawEllipse(snappedDeviceRect(rect));
}

void KVPainter::drawEllipse(const QRect& rect)
{
    drawEllipse(QRectF(rect));
}

void KVPainter::drawEllipse(const QPointF& centre, double rx, double ry)
{
    // Not snapped, unlike the rectangle overloads, so the centre stays exactly where it was given.
    // A radius of 3 at scale 2 makes an ellipse 12 device pixels wide.
    m_painter->drawEllipse(toDevice(QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry)));
}

void KVPainter::fillRect(const QRectF& rect, const QBrush& brush)
{
    // The brush does not pass through setBrush, so it is converted here; the current brush stays
    // as it is.
    m_painter->fillRect(snappedDeviceRect(rect), deviceBrush(brush));
}

void KVPainter::fillRect(const QRect& rect, const QBrush& brush)
{
    fillRect(QRectF(rect), brush);
}

void KVPainter::fillRect(int x, int y, int w, int h, const QBrush& brush)
{
    fillRect(QRect(x, y, w, h), brush);
}

void KVPainter::drawPolygon(const QPointF* points, int count)
{
    // A negative count would turn into a huge size in the cast below.
    if (!points || count <= 0) {
        return;
    }
    std::vector<QPointF> device(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        device[std::size_t(i)] = toDevice(points[i]);
    }
    m_painter->drawPolygon(device.data(), count, Qt::OddEvenFill);
}

void KVPainter::drawConvexPolygon(const QPointF* points, int count)
{
    if (!points || count <= 0) {
        return;
    }
    std::vector<QPointF> device(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        device[std::size_t(i)] = toPixelCentre(points[i]);
    }
    // The hairline is set on the QPainter directly, because setPen would widen it through
    // devicePen and overwrite m_pen. The save and restore pair brings the caller's pen back.
    m_painter->save();
    QPen hairline = m_painter->pen();
    hairline.setWidth(0);
    m_painter->setPen(hairline);
    m_painter->drawConvexPolygon(device.data(), count);
    m_painter->restore();
}

void KVPainter::drawConvexPolygon(const QPointF* points, int count, float)
{
    drawConvexPolygon(points, count);
}

void KVPainter::drawRectPolygon(const QRectF& rect)
{
    // Listed in order around the rectangle, since drawConvexPolygon joins neighbours and a crossed
    // order would not be convex. The corners then go to pixel centres, not to the edges snapRect
    // would give.
    const QPointF corners[4] = {
        rect.topLeft(),
        QPointF(rect.x() + rect.width(), rect.y()),
        QPointF(rect.x() + rect.width(), rect.y() + rect.height()),
        QPointF(rect.x(), rect.y() + rect.height()),
    };
    drawConvexPolygon(corners, 4);
}

void KVPainter::drawRectPolygon(const QRectF& rect, float)
{
    drawRectPolygon(rect);
}

void KVPainter::drawPath(const QPainterPath& path)
{
    // Pen and brush were converted when they were set, so only the geometry is converted here.
    m_painter->drawPath(toDevice(path));
}

void KVPainter::fillPath(const QPainterPath& path, const QBrush& brush)
{
    m_painter->fillPath(toDevice(path), deviceBrush(brush));
}

// ---- Text and pixmaps ----

void KVPainter::drawText(const QPointF& position, const QString& text)
{
    m_painter->drawText(toDevice(position), text);
}

void KVPainter::drawText(const QPoint& position, const QString& text)
{
    drawText(QPointF(position), text);
}

void KVPainter::drawText(const QRectF& rect, int flags, const QString& text, QRectF* bounding)
{
    m_painter->drawText(snappedDeviceRect(rect), flags, text, bounding);
}

void KVPainter::drawText(const QRect& rect, int flags, const QString& text, QRect* bounding)
{
    const double s = m_scale;
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    // A left edge of 7 at scale 1.5 is 10.5 and becomes 11.
    const auto round = [](double v) {
        return int(std::clamp(std::trunc(v + 0.5), double(INT_MIN), double(INT_MAX)));
    };
    const QRect device(round(rect.x() * s), round(rect.y() * s), round(rect.width() * s),
                       round(rect.height() * s));
    m_painter->drawText(device, flags, text, bounding);
}

void KVPainter::drawText(const QRectF& rect, const QString& text, const QTextOption& option)
{
    m_painter->drawText(snappedDeviceRect(rect), text, option);
}

void KVPainter::drawPixmap(const QPointF& position, const QPixmap& pixmap)
{
    drawDevicePixmap(toDevice(position), pixmap);
}

void KVPainter::drawDevicePixmap(const QPointF& device, const QPixmap& pixmap)
{
    // Under rotation or scaling, a point rounded here would not land on a whole device pixel, so
    // it goes on as it is. An untransformed painter needs no rounding beforehand.
    if (m_painter->worldTransform().type() != QTransform::TxTranslate) {
        m_painter->drawPixmap(device, pixmap);
        return;
    }
    // For a strip moved up by 100, a pixmap at y 99.5 goes to 100 and lands on 0. Unrounded it
    // would be -0.5 after the move, which rounds away from zero to -1, one pixel too high.
    m_painter->drawPixmap(QPointF(std::round(device.x()), std::round(device.y())), pixmap);
}

void KVPainter::drawPixmap(const QPoint& position, const QPixmap& pixmap)
{
    drawPixmap(QPointF(position), pixmap);
}

void KVPainter::drawPixmap(const QRect& target, const QPixmap& pixmap)
{
    // An empty source rectangle means the whole pixmap.
    m_painter->drawPixmap(snappedDeviceRect(QRectF(target)), pixmap, QRectF());
}

// ---- Thin lines ----

void KVPainter::drawThinLine(const QLineF& line, float spacing, bool vertical)
{
    m_painter->save();
    // Device spacing in whole pixels; anything not a finite non-negative number counts as 0.
    const float deviceSpacing = m_scale * spacing;
    int s = 0;
    // Compared before the cast, so a spacing too large for an int never reaches it. At scale 0.5 a
    // spacing of 12 gives 6, which picks the seventh grey of the table.
    if (deviceSpacing >= float(kGreySteps)) {
        s = kGreySteps;
    } else if (deviceSpacing > 0.0f) {
        s = int(deviceSpacing);
    }
    QColor color = m_painter->pen().color();
    // Only pure black is lightened; a pen of another colour keeps it at any spacing.
    if (!m_blackAndWhite && s < kGreySteps && color.lightnessF() == 0.0) {
        color = thinLineGrey(s);
    }
    m_painter->setPen(QPen(color, 0));

    // On pixel centres a one-pixel line covers a single row or column instead of spreading over
    // two when antialiased.
    const QPointF p1 = toPixelCentre(line.p1());
    const QPointF p2 = toPixelCentre(line.p2());
    if (!m_blackAndWhite) {
        const QLineF device(p1, p2);
        m_painter->drawLines(&device, 1);
    } else {
        // The same lower limit as in devicePen for black and white: at 600 dpi and scale 4 the
        // width 2 is raised to 3.125.
        float t = m_scale * 0.5f;
        if (m_resolution != kScreenResolution) {
            t = std::max(t, float(m_resolution) / kScreenResolution * 0.5f);
        }
        // A stroke of that width, not a filled rectangle: a print preview shows the page scaled
        // down, where a rectangle thinner than a pixel vanishes while a stroke keeps a pixel.
        m_painter->setPen(QPen(QBrush(Qt::black), double(t), Qt::SolidLine, Qt::FlatCap));
        // The second end takes the first one's x or y, so the stroke is exactly upright or level
        // even if the given ends differ. In colour the line follows both points and the vertical
        // flag has no effect.
        const QLineF device = vertical ? QLineF(p1.x(), p1.y(), p1.x(), p2.y())
                                       : QLineF(p1.x(), p1.y(), p2.x(), p1.y());
        m_painter->drawLines(&device, 1);
    }
    m_painter->restore();
}

void KVPainter::drawVerticalLine(const QLineF& line, float spacing)
{
    drawThinLine(line, spacing, true);
}

void KVPainter::drawHorizontalLine(const QLineF& line, float spacing)
{
    drawThinLine(line, spacing, false);
}

void KVPainter::drawVerticalStroke(const QLineF& line, float spacing)
{
    drawThinLine(line, spacing, true);
}

// ---- Glyphs ----

QPointF KVPainter::glyphAnchor(KVGlyphSource* source, int glyph, GlyphAnchor anchor) const
{
    const auto id = unsigned(glyph);
    switch (anchor) {
    case LeftAnchor:
        return source->glyphLeftAnchor(1.0f, id);
    case RightAnchor:
        return source->glyphRightAnchor(1.0f, id);
    case TopLeftAnchor:
        return source->glyphTopLeftAnchor(1.0f, id);
    case TopRightAnchor:
        return source->glyphTopRightAnchor(1.0f, id);
    }
    // Reached for a value outside the enum; with no offset, the given position is used unchanged.
    return QPointF();
}

QPointF KVPainter::inkCorner(KVGlyphSource* source, float scale, int glyph,
                             const QPointF& boxCorner)
{
    // The ink sits at (0, 0) of the glyph's own coordinates, the box relative to it.
    const QRectF& box = source->glyphBox(scale, unsigned(glyph));
    // A box at (-2, -3) relative to the ink, with its corner wanted at (10, 20), puts the ink at
    // (12, 23).
    return QPointF(boxCorner.x() - box.x(), boxCorner.y() - box.y());
}

QPointF KVPainter::glyphDevicePoint(const QPointF& inkCorner) const
{
    return QPointF(double(float(inkCorner.x()) * m_scale), double(float(inkCorner.y()) * m_scale));
}

void KVPainter::paintGlyph(KVGlyphSource* source, float scale, int glyph, const QPointF& device,
                           bool grayed)
{
    const QPixmap* pixmap = source->glyphPixmap(scale, glyph, grayed);
    if (pixmap && !m_blackAndWhite) {
        drawDevicePixmap(device, *pixmap);
    } else {
        // The source draws on the bare QPainter, so the point must already be in device units.
        source->drawVectorGlyph(m_painter, scale, glyph, grayed, device);
    }
}

void KVPainter::drawGlyph(KVGlyphSource* source, int glyph, GlyphAnchor anchor,
                          const QPointF& position, bool grayed)
{
    if (!source) {
        return;
    }
    // Moves the glyph so that its anchor lands on the position: an anchor at (6, 2) for position
    // (100, 50) gives (94, 48).
    const QPointF p = position - glyphAnchor(source, glyph, anchor);
    const QPixmap* pixmap = source->glyphPixmap(1.0f, glyph, grayed);
    if (!m_blackAndWhite && pixmap) {
        drawDevicePixmap(toPixelCentre(p), *pixmap);
    } else {
        // The half is in scene units, before scaling: at scale 2 it lowers the glyph by one device
        // pixel.
        const QPointF corner(p.x(), p.y() + 0.5);
        paintGlyph(source, 1.0f, glyph, glyphDevicePoint(inkCorner(source, 1.0f, glyph, corner)),
                   grayed);
    }
}

void KVPainter::drawGlyph(KVGlyphSource* source, int glyph, GlyphAnchor anchor, double x, double y,
                          bool grayed)
{
    drawGlyph(source, glyph, anchor, QPointF(x, y), grayed);
}

void KVPainter::drawGlyphCentered(KVGlyphSource* source, int glyph, GlyphAnchor anchor,
                                  const QPointF& position, bool grayed)
{
    if (!source) {
        return;
    }
    // A copy, not a reference, so later calls on the source cannot change it.
    const QRectF box = source->glyphBox(1.0f, unsigned(glyph));
    // Only the anchor's x counts; the vertical place comes from the box.
    const double ax = glyphAnchor(source, glyph, anchor).x();
    const QPixmap* pixmap = source->glyphPixmap(1.0f, glyph, grayed);
    if (m_blackAndWhite || !pixmap) {
        // With y 50 and a box 10 high, the box top is at 45.5.
        const QPointF corner(position.x() - ax, position.y() - box.height() / 2 + 0.5);
        paintGlyph(source, 1.0f, glyph, glyphDevicePoint(inkCorner(source, 1.0f, glyph, corner)),
                   grayed);
        return;
    }
    const bool rightAligned = anchor == RightAnchor || anchor == TopRightAnchor;
    // In device pixels, since a pixmap has its size there, and so added after scaling. A pixmap 12
    // wide starts 10 pixels left of the position.
    const double offset = rightAligned ? 2.0 - pixmap->width() : 0.0;
    const double s = m_scale;
    const double px = position.x() * s + offset;
    // Subtracting box.y goes from the box to the ink. With y 50, box.y -3, height 11 and scale 2
    // this is (50 + 3 - 5) * 2 = 96.
    const double py = (position.y() - box.y() - (box.height() - 1) / 2) * s;
    // The pixel centre, moved back to the pixel's top-left corner.
    const QPointF corner(pixelCentre(float(px)) - 0.5f, pixelCentre(float(py)) - 0.5f);
    drawDevicePixmap(corner, *pixmap);
}

void KVPainter::drawGlyphCentered(KVGlyphSource* source, int glyph, GlyphAnchor anchor, double x,
                                  double y, float, bool grayed)
{
    drawGlyphCentered(source, glyph, anchor, QPointF(x, y), grayed);
}

void KVPainter::drawGlyphAt(KVGlyphSource* source, float scale, int glyph, double x, double y,
                            bool grayed)
{
    // The staff scale only selects the glyph's size and geometry in the source. The position is in
    // scene units and is multiplied by the painter's scale alone.
    if (source) {
        paintGlyph(source, scale, glyph,
                   glyphDevicePoint(inkCorner(source, scale, glyph, QPointF(x, y))), grayed);
    }
}
