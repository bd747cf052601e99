#pragma once

#include <QBrush>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>

#include <memory>
#include <vector>

// One call that reached the paint engine, with the state it was made in. Geometry is mapped
// through the painter's transform, so it is in device coordinates.
struct RecordedCall
{
    enum Kind
    {
        Lines,
        Rects,
        Ellipse,
        Path,
        Polygon,
        Pixmap,
        Text,
    };

    Kind kind = Lines;
    QPolygonF points;  // line ends (two per line), polygon corners
    QRectF rect;       // rectangle, ellipse box, pixmap target
    QPainterPath path; // path as handed to the engine
    QPaintEngine::PolygonDrawMode polygonMode = QPaintEngine::OddEvenMode;
    QSizeF pixmapSize;
    QString text;
    QPen pen;
    QBrush brush;
    QPainter::RenderHints hints;
};

// A paint device whose engine draws nothing and logs every call, so that tests can assert on
// the exact geometry a painter produced instead of on pixels.
class RecordingPaintDevice : public QPaintDevice
{
public:
    explicit RecordingPaintDevice(QSize size = QSize(400, 300), int dpi = 96);
    ~RecordingPaintDevice() override;

    QPaintEngine* paintEngine() const override;
    const std::vector<RecordedCall>& calls() const;
    void clear();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
    QSize m_size;
    int m_dpi;
};
