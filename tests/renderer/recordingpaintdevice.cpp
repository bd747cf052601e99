#include "renderer/recordingpaintdevice.h"

#include <QPixmap>
#include <QTextItem>

#include <climits>

class RecordingPaintDevice::Engine : public QPaintEngine
{
public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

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
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF&) override
    {
        RecordedCall& c = add(RecordedCall::Pixmap);
        c.rect = m_transform.mapRect(target);
        c.pixmapSize = pixmap.size();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        RecordedCall& c = add(RecordedCall::Text);
        c.points << map(p);
        c.text = item.text();
    }

    std::vector<RecordedCall> calls;

private:
    QPointF map(const QPointF& p) const { return m_transform.map(p); }

    RecordedCall& add(RecordedCall::Kind kind)
    {
        RecordedCall c;
        c.kind = kind;
        c.pen = m_pen;
        c.brush = m_brush;
        c.hints = m_hints;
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

RecordingPaintDevice::~RecordingPaintDevice() = default;

QPaintEngine* RecordingPaintDevice::paintEngine() const
{
    return m_engine.get();
}

const std::vector<RecordedCall>& RecordingPaintDevice::calls() const
{
    return m_engine->calls;
}

void RecordingPaintDevice::clear()
{
    m_engine->calls.clear();
}

int RecordingPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        return int(m_size.width() * 25.4 / m_dpi);
    case PdmHeightMM:
        return int(m_size.height() * 25.4 / m_dpi);
    case PdmNumColors:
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
