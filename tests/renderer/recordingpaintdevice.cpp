/*
 * Records paint calls instead of rendering them. QPainter first reports state changes to the
 * engine, which keeps the latest pen, brush, hints and transform; a draw call then copies that
 * state into a new record through add() and fills in its mapped geometry. The device owns the
 * engine and reads its list for calls(), texts() and log(). Glyph names have to be registered
 * before painting, because drawPixmap looks them up as it records.
 */
#include "renderer/recordingpaintdevice.h"

#include "renderer/interfaces/kvglyphsource.h"

#include <QPixmap>
#include <QStringList>
#include <QTextItem>

#include <climits>

namespace {

// Numbers print with up to six significant digits, so 10.0 gives 10 and 0.1234567 gives 0.123457.
QString point(const QPointF& p)
{
    return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
}

} // namespace

QString RecordedCall::toString() const
{
    switch (kind) {
    case Lines:
        // value() yields (0,0) for a missing point, where indexing would read out of range.
        return QStringLiteral("line %1-%2").arg(point(points.value(0)), point(points.value(1)));
    case Rects:
        return QStringLiteral("rect (%1,%2 %3x%4)")
            .arg(rect.x())
            .arg(rect.y())
            .arg(rect.width())
            .arg(rect.height());
    case Ellipse:
        return QStringLiteral("ellipse (%1,%2 %3x%4)")
            .arg(rect.x())
            .arg(rect.y())
            .arg(rect.width())
            .arg(rect.height());
    case Path: {
        QStringList elements;
        // Curve control points are listed like other elements and element types are dropped, so a
        // move and a line to the same point read alike.
        for (int i = 0; i < path.elementCount(); ++i)
            elements << point(path.elementAt(i));
        return QStringLiteral("path ") + elements.join(QLatin1Char(' '));
    }
    case Polygon: {
        QStringList corners;
        for (const QPointF& p : points)
            corners << point(p);
        return QStringLiteral("polygon ") + corners.join(QLatin1Char(' '));
    }
    case Pixmap:
        if (glyph >= 0)
            return QStringLiteral("%1 %2 at %3")
                .arg(grayed ? QStringLiteral("grayed glyph") : QStringLiteral("glyph"))
                .arg(glyph)
                .arg(point(rect.topLeft()));
        return QStringLiteral("pixmap %1x%2 at %3")
            .arg(pixmapSize.width())
            .arg(pixmapSize.height())
            .arg(point(rect.topLeft()));
    case Text:
        // The two-argument arg() fills both places at once, so a drawn text that itself contains
        // %2 is left as it is.
        return QStringLiteral("text \"%1\" at %2").arg(text, point(points.value(0)));
    }
    return {};
}

class RecordingPaintDevice::Engine : public QPaintEngine
{
public:
    // AllFeatures makes QPainter hand over primitives without emulating transforms, so they arrive
    // in logical coordinates and are mapped here.
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // QPainter stays inactive if this returns false. Earlier calls are kept, so several painters
    // add to one list until clear().
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Parts not flagged dirty keep the value from an earlier update, and later records are stamped
    // with whatever is held here.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen) {
            m_pen = state.pen();
        }
        if (state.state() & DirtyBrush) {
            m_brush = state.brush();
        }
        if (state.state() & DirtyHints) {
            m_hints = state.renderHints();
        }
        if (state.state() & DirtyTransform) {
            m_transform = state.transform();
        }
    }

    void drawLines(const QLineF* lines, int count) override
    {
        // A batch is split: three lines in one call become three records.
        for (int i = 0; i < count; ++i) {
            RecordedCall& c = add(RecordedCall::Lines);
            c.points << map(lines[i].p1()) << map(lines[i].p2());
        }
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            RecordedCall& c = add(RecordedCall::Lines);
            c.points << map(QPointF(lines[i].p1())) << map(QPointF(lines[i].p2()));
        }
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            // mapRect gives the bounding box: a 10 by 4 rectangle turned by 90 degrees is recorded
            // as 4 by 10, and at 45 degrees the box covers more than the shape.
            add(RecordedCall::Rects).rect = m_transform.mapRect(rects[i]);
        }
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            add(RecordedCall::Rects).rect = m_transform.mapRect(QRectF(rects[i]));
        }
    }
    void drawEllipse(const QRectF& r) override
    {
        add(RecordedCall::Ellipse).rect = m_transform.mapRect(r);
    }
    void drawEllipse(const QRect& r) override
    {
        add(RecordedCall::Ellipse).rect = m_transform.mapRect(QRectF(r));
    }
    void drawPath(const QPainterPath& path) override
    {
        add(RecordedCall::Path).path = m_transform.map(path);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        RecordedCall& c = add(RecordedCall::Polygon);
        for (int i = 0; i < count; ++i) {
            c.points << map(points[i]);
        }
        c.polygonMode = mode;
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        RecordedCall& c = add(RecordedCall::Polygon);
        for (int i = 0; i < count; ++i) {
            c.points << map(QPointF(points[i]));
        }
        c.polygonMode = mode;
    }
    // The source rectangle is not recorded, so drawing part of a pixmap looks like drawing the
    // whole of it.
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF&) override
    {
        RecordedCall& c = add(RecordedCall::Pixmap);
        c.rect = m_transform.mapRect(target);
        c.pixmapSize = pixmap.size();
        c.pixmapKey = pixmap.cacheKey();
        // Copies of a QPixmap share a cache key until one is modified, so a glyph is recognised
        // through copies. Without a match glyph stays -1 and toString() prints the size instead.
        const auto named = glyphPixmaps.constFind(pixmap.cacheKey());
        if (named != glyphPixmaps.constEnd()) {
            c.glyph = named->first;
            c.grayed = named->second;
        }
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        RecordedCall& c = add(RecordedCall::Text);
        c.points << map(p);
        c.text = item.text();
        c.font = item.font();
    }

    std::vector<RecordedCall> calls;
    QHash<qint64, std::pair<int, bool>> glyphPixmaps;

private:
    QPointF map(const QPointF& p) const { return m_transform.map(p); }

    // The returned reference points into the vector, whose storage the next add() may move, so the
    // record has to be filled in before another is added.
    RecordedCall& add(RecordedCall::Kind kind)
    {
        RecordedCall c;
        c.kind = kind;
        c.pen = m_pen;
        c.brush = m_brush;
        c.hints = m_hints;
        c.transform = m_transform;
        calls.push_back(c);
        return calls.back();
    }

    QPen m_pen;
    QBrush m_brush;
    QPainter::RenderHints m_hints;
    QTransform m_transform;
};

RecordingPaintDevice::RecordingPaintDevice(QSize size, int dpi)
    : m_engine(std::make_unique<Engine>()), m_size(size), m_dpi(dpi)
{
}

// Defaulted here because unique_ptr needs the complete Engine type to delete it.
RecordingPaintDevice::~RecordingPaintDevice() = default;

QPaintEngine* RecordingPaintDevice::paintEngine() const
{
    return m_engine.get();
}

const std::vector<RecordedCall>& RecordingPaintDevice::calls() const
{
    return m_engine->calls;
}

// Glyph names and painter state survive, so a test can clear between paints without naming again.
// References into the list become invalid.
void RecordingPaintDevice::clear()
{
    m_engine->calls.clear();
}

QStringList RecordingPaintDevice::log() const
{
    QStringList lines;
    for (const RecordedCall& call : m_engine->calls)
        lines << call.toString();
    return lines;
}

void RecordingPaintDevice::nameGlyphPixmaps(KVGlyphSource* source, float scale)
{
    // Ids without a pixmap are skipped. A cache key holds one name and the later insert wins, so a
    // pixmap shared by the plain and grayed variants would be logged as grayed. Names from earlier
    // calls stay.
    for (int id = 0; id <= 192; ++id) {
        for (bool grayed : {false, true}) {
            if (const QPixmap* pixmap = source->glyphPixmap(scale, id, grayed))
                m_engine->glyphPixmaps.insert(pixmap->cacheKey(), {id, grayed});
        }
    }
}

int RecordingPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // Cut to whole millimetres: 400 pixels at 96 dpi are 105.83 mm and give 105.
        return int(m_size.width() * 25.4 / m_dpi);
    case PdmHeightMM:
        return int(m_size.height() * 25.4 / m_dpi);
    case PdmNumColors:
        // 32 bits allow more colours than an int can hold.
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDevicePixelRatio:
        return 1;
    default:
        return QPaintDevice::metric(metric);
    }
}

std::vector<RecordedCall> RecordingPaintDevice::calls(RecordedCall::Kind kind) const
{
    // These are copies, so they outlast clear(), unlike the reference from calls() without
    // arguments.
    std::vector<RecordedCall> found;
    for (const RecordedCall& call : calls()) {
        if (call.kind == kind)
            found.push_back(call);
    }
    return found;
}

QStringList RecordingPaintDevice::texts() const
{
    QStringList found;
    for (const RecordedCall& call : calls(RecordedCall::Text))
        found << call.text;
    return found;
}
