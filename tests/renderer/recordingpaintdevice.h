#pragma once

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QTransform>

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
    qint64 pixmapKey = 0; // QPixmap::cacheKey of the pixmap drawn
    QString text;
    QFont font;     // font of a text
    int glyph = -1; // glyph id of a pixmap named with nameGlyphPixmaps
    bool grayed = false;
    QPen pen;
    QBrush brush;
    QPainter::RenderHints hints;
    QTransform transform; // the painter's transform the geometry above was mapped through

    // One line for test messages and comparisons: "glyph 33 at (10,20)", "text \"7\" at
    // (1,2)", "line (0,0)-(5,0)", "path (1,2) (3,4) ...", "rect (x,y wxh)", ...
    QString toString() const;
};

class KVGlyphSource;

// A paint device whose engine draws nothing and logs every call, so that tests can assert on
// the exact geometry a painter produced instead of on pixels.
class RecordingPaintDevice : public QPaintDevice
{
public:
    explicit RecordingPaintDevice(QSize size = QSize(400, 300), int dpi = 96);
    ~RecordingPaintDevice() override;

    QPaintEngine* paintEngine() const override;
    const std::vector<RecordedCall>& calls() const;
    // The calls of one kind, in order.
    std::vector<RecordedCall> calls(RecordedCall::Kind kind) const;
    // The texts drawn, in order.
    QStringList texts() const;
    void clear();
    // Every call as RecordedCall::toString, in order.
    QStringList log() const;
    // Loads every glyph of source at scale and remembers its pixmaps, so that pixmap calls that
    // draw one carry its id.
    void nameGlyphPixmaps(KVGlyphSource* source, float scale = 1.0f);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
    QSize m_size;
    int m_dpi;
};
