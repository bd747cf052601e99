/*
 * Checks how KVPainter turns scene coordinates, pens, brushes and glyph positions into QPainter
 * calls. A typical test builds a Recorder, draws through its KVPainter and compares the recorded
 * call with numbers worked out in device pixels; one test paints into a real QImage instead. Glyph
 * tests pass in FakeGlyphSource, which supplies geometry and pixmaps and logs vector drawing, so a
 * glyph shows up either in the device's list or in the source's log. Table-driven drawing tests
 * build a fresh Recorder for each case, so that pens and recorded calls do not carry over.
 */
#include "renderer/interfaces/kvpainter.h"
#include "renderer/recordingpaintdevice.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QTextOption>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <utility>

namespace {

// A painter over a recording device, with the KVPainter settings of one test.
struct Recorder
{
    // The defaults give an on-screen painter: 96 dpi, antialiased, in colour. A test names only
    // the settings it depends on.
    explicit Recorder(float scale, int resolution = 96, bool antialiasing = true,
                      bool blackAndWhite = false)
        : qpainter(&device), painter(&qpainter, scale, resolution, antialiasing, blackAndWhite)
    {
    }

    // Returns the last recorded call after checking that it is the only one. The check is
    // non-fatal, so with several calls the test goes on with the last of them. The result refers
    // to an entry in the device's list and is meant to be read before anything else is drawn.
    const RecordedCall& only() const
    {
        EXPECT_EQ(device.calls().size(), 1u);
        // Stands in when nothing was recorded: the function returns a reference, so the empty call
        // has to outlive it, and the caller's own checks can then fail without reading past an
        // empty list.
        static const RecordedCall none;
        return device.calls().empty() ? none : device.calls().back();
    }

    // The order of these three matters. Members are built from top to bottom and destroyed in
    // reverse, so the QPainter opens on a finished device and ends before that device goes away,
    // and the KVPainter goes before the QPainter it points to.
    RecordingPaintDevice device;
    QPainter qpainter;
    KVPainter painter;
};

// Compares with a small tolerance because scales and snapped edges are 32-bit floats: 3.3 times 2
// is not exactly 6.6 once widened to double.
void expectPoint(const QPointF& actual, const QPointF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-5) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-5) << what;
}

// Compares position and size separately, so a failure shows whether a rectangle moved or one of
// its edges snapped to a different place. The label identifies the table row in the test output.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-5) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-5) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-5) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-5) << what;
}

// Gives a pixmap defined contents, since a newly constructed QPixmap is uninitialised. The tests
// use its size to recognise it in a recorded call.
QPixmap filledPixmap(int w, int h)
{
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::black);
    return pixmap;
}

// ---- Snapping rules ----

TEST(KVPainterSnapping, EdgeRule)
{
    // The fraction of a non-negative value picks the result: up to 0.15 it stays, up to 0.5 it
    // becomes 0.15, up to 0.85 it becomes 0.85, and above that the value goes to the next whole
    // number. So 5.3 gives 5.15, 5.6 gives 5.85 and 5.95 gives 6. The negative rows come back
    // unchanged.
    const std::pair<float, float> cases[] = {
        {5.1f, 5.1f},
        {5.3f, 5.15f},
        {5.6f, 5.85f},
        {5.95f, 6.0f},
        {-1.3f, -1.3f},
        {5.0f, 5.0f},
        {5.5f, 5.15f},
        {5.8f, 5.85f},
        {0.2f, 0.15f},
        {-0.6f, -0.6f},
        {2.85f, 2.85f},
        {9.9f, 10.0f},
        // Boundaries: fractions of exactly 0.15, 0.5 and 0.85 stay in the lower band.
        {5.155f, 5.15f},
        {0.15f, 0.15f},
        {0.5f, 0.15f},
        {0.85f, 0.85f},
        {0.86f, 1.0f},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_FLOAT_EQ(KVPainter::snapEdge(value), expected) << value;
    }
}

TEST(KVPainterSnapping, PixelCentres)
{
    // The value is rounded to a whole pixel, halves going up, and 0.5 is added: 3.2 gives 3 + 0.5,
    // while 3.5 gives 4 + 0.5. Results do not drop below 0.5, which is why -1.2 gives 0.5 and not
    // -0.5.
    const std::pair<float, float> cases[] = {
        {3.2f, 3.5f},  {3.5f, 4.5f}, {3.7f, 4.5f},   {-0.2f, 0.5f},
        {-1.2f, 0.5f}, {0.0f, 0.5f}, {10.0f, 10.5f}, {-0.5f, 0.5f},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_FLOAT_EQ(KVPainter::pixelCentre(value), expected) << value;
    }
}

TEST(KVPainterSnapping, RectangleSnapsEveryEdgeAndSizeFollows)
{
    // The right and bottom edges are snapped as positions and the size is what remains. Here the
    // edges 0.2, 0.6, 2.2 and 2.6 become 0.15, 0.85, 2.15 and 2.85, so the size happens to stay 2
    // by 2. In the next case 1.3 and 2.6 become 1.15 and 2.85, which makes the width 1.7.
    expectRect(KVPainter::snapRect(QRectF(0.2, 0.6, 2, 2)), QRectF(0.15, 0.85, 2, 2), "mixed");
    // Left edge moves down, right edge moves up: the size grows.
    expectRect(KVPainter::snapRect(QRectF(1.3, 4.0, 1.3, 0.95)), QRectF(1.15, 4.0, 1.7, 1.0),
               "grown");
}

// ---- Geometry of the drawing operations ----

struct GeometryCase
{
    const char* name;
    float scale;
    // Runs on a painter already set to the row's scale, so the coordinates inside are scene units
    // while the expected values below are device pixels.
    std::function<void(KVPainter&)> draw;
    RecordedCall::Kind kind;
    QRectF rect;      // checked for rectangle-like calls
    QPolygonF points; // checked for lines and polygons
};

TEST(KVPainterGeometry, ScenePointsBecomeDevicePoints)
{
    // Two of the lambdas below capture this array by reference, so it has to live as long as the
    // table. Its uneven coordinates tell plain scaling from pixel centring: 3.3 becomes 6.6 in the
    // polygon but 7.5 in the convex one.
    const QPointF triangle[] = {{1, 1}, {3.3, 1}, {2, 2.6}};
    // Scaling comes first and snapping second. QRect(1, 1, 2, 3) at 1.5 has its left and top at
    // 1.5, snapped to 1.15, its right at 4.5, snapped to 4.15, and its bottom at 6, which stays;
    // that gives 3.0 by 4.85. The right edge is x plus width, not QRect::right(), which is one
    // less. The ellipse given by its centre skips snapping: 10 - 2.1 is 7.9.
    const GeometryCase cases[] = {
        {"line is scaled, not snapped",
         2,
         [](KVPainter& p) { p.drawLine(QPointF(1, 1), QPointF(3, 1)); },
         RecordedCall::Lines,
         {},
         QPolygonF({{2, 2}, {6, 2}})},
        {"int line",
         1.5f,
         [](KVPainter& p) { p.drawLine(1, 2, 3, 4); },
         RecordedCall::Lines,
         {},
         QPolygonF({{1.5, 3}, {4.5, 6}})},
        {"rect snapped",
         2,
         [](KVPainter& p) { p.drawRect(QRectF(0.1, 0.3, 1, 1)); },
         RecordedCall::Rects,
         QRectF(0.15, 0.85, 2, 2),
         {}},
        {"QRect keeps its width",
         1.5f,
         [](KVPainter& p) { p.drawRect(QRect(1, 1, 2, 3)); },
         RecordedCall::Rects,
         QRectF(1.15, 1.15, 3.0, 4.85),
         {}},
        {"ellipse box snapped",
         2,
         [](KVPainter& p) { p.drawEllipse(QRectF(0.1, 0.3, 1, 1)); },
         RecordedCall::Ellipse,
         QRectF(0.15, 0.85, 2, 2),
         {}},
        {"ellipse by centre not snapped",
         2,
         [](KVPainter& p) { p.drawEllipse(QPointF(5, 5), 1.05, 2); },
         RecordedCall::Ellipse,
         QRectF(7.9, 6, 4.2, 8),
         {}},
        {"fill with ints",
         2,
         [](KVPainter& p) { p.fillRect(1, 2, 3, 4, Qt::red); },
         RecordedCall::Rects,
         QRectF(2, 4, 6, 8),
         {}},
        {"polygon scaled",
         2,
         [&](KVPainter& p) { p.drawPolygon(triangle, 3); },
         RecordedCall::Polygon,
         {},
         QPolygonF({{2, 2}, {6.6, 2}, {4, 5.2}})},
        {"convex polygon on pixel centres",
         2,
         [&](KVPainter& p) { p.drawConvexPolygon(triangle, 3); },
         RecordedCall::Polygon,
         {},
         QPolygonF({{2.5, 2.5}, {7.5, 2.5}, {4.5, 5.5}})},
        {"rect polygon",
         1,
         [](KVPainter& p) { p.drawRectPolygon(QRectF(1.2, 1.7, 2, 3), 6.0f); },
         RecordedCall::Polygon,
         {},
         QPolygonF({{1.5, 2.5}, {3.5, 2.5}, {3.5, 5.5}, {1.5, 5.5}})},
        {"pixmap at scaled point, natural size",
         3,
         [](KVPainter& p) { p.drawPixmap(QPointF(1.1, 2), filledPixmap(4, 5)); },
         RecordedCall::Pixmap,
         QRectF(3.3, 6, 4, 5),
         {}},
        {"pixmap stretched to snapped target",
         1.5f,
         [](KVPainter& p) { p.drawPixmap(QRect(1, 2, 3, 4), filledPixmap(4, 5)); },
         RecordedCall::Pixmap,
         QRectF(1.15, 3, 4.85, 6),
         {}},
    };
    for (const auto& c : cases) {
        Recorder r(c.scale);
        c.draw(r.painter);
        const RecordedCall& call = r.only();
        EXPECT_EQ(call.kind, c.kind) << c.name;
        // Rows for lines and polygons leave the rectangle empty, and a null rectangle means that
        // it is not compared.
        if (!c.rect.isNull()) {
            expectRect(call.rect, c.rect, c.name);
        }
        // Compared for the rectangle-like rows too, which therefore expect no recorded points. The
        // check is fatal because the loop below indexes both lists with the expected size.
        ASSERT_EQ(call.points.size(), c.points.size()) << c.name;
        for (int i = 0; i < c.points.size(); ++i) {
            expectPoint(call.points[i], c.points[i], c.name);
        }
    }
}

TEST(KVPainterGeometry, PolygonsUseOddEvenFillAndConvexOnesAHairline)
{
    const QPointF square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    Recorder r(2);
    // Width 3 at scale 2 is 6 on the device. Starting from a wide pen shows that the convex
    // polygon switches to width 0 for itself, keeps the colour, and puts the wide pen back.
    r.painter.setPen(QPen(Qt::red, 3));
    r.painter.drawPolygon(square, 4);
    r.painter.drawConvexPolygon(square, 4);
    ASSERT_EQ(r.device.calls().size(), 2u);
    EXPECT_EQ(r.device.calls()[0].polygonMode, QPaintEngine::OddEvenMode);
    EXPECT_DOUBLE_EQ(r.device.calls()[0].pen.widthF(), 6.0);
    EXPECT_EQ(r.device.calls()[1].polygonMode, QPaintEngine::ConvexMode);
    EXPECT_DOUBLE_EQ(r.device.calls()[1].pen.widthF(), 0.0);
    EXPECT_EQ(r.device.calls()[1].pen.color(), QColor(Qt::red));
    // The hairline is only for the polygon.
    EXPECT_DOUBLE_EQ(r.qpainter.pen().widthF(), 6.0);
}

TEST(KVPainterGeometry, TextRectanglesAndPositions)
{
    Recorder r(1.5f);
    r.painter.setFont(QFont("Liberation Sans", 10));
    // The point is only scaled: (10, 20) times 1.5 is (15, 30). The reference to the recorded call
    // is used up before the next drawText adds to the list.
    r.painter.drawText(QPointF(10, 20), "abc");
    const RecordedCall& atPoint = r.only();
    EXPECT_EQ(atPoint.text, "abc");
    expectPoint(atPoint.points.value(0), QPointF(15, 30), "text at point");

    // The QRect form rounds each of x, y, w and h to whole device pixels; the QRectF form snaps.
    QRect intBounds;
    // 3 times 1.5 is 4.5, which rounds up to 5. The bounds come back in device pixels, not in
    // scene units.
    r.painter.drawText(QRect(3, 3, 101, 41), Qt::AlignLeft | Qt::AlignTop, "x", &intBounds);
    EXPECT_EQ(intBounds.topLeft(), QPoint(5, 5));
    QRectF bounds;
    // Here (0.1, 0.3) scales to (0.15, 0.45), and snapping brings both coordinates to 0.15.
    r.painter.drawText(QRectF(0.1, 0.3, 100, 40), Qt::AlignLeft | Qt::AlignTop, "x", &bounds);
    expectPoint(bounds.topLeft(), QPointF(0.15, 0.15), "text rect");
    QRectF right;
    // With right and bottom alignment the bounds end at the far corner of the scaled rectangle,
    // 100 by 40 times 1.5, whatever the size of the letter in the font in use.
    r.painter.drawText(QRectF(0, 0, 100, 40), Qt::AlignRight | Qt::AlignBottom, "x", &right);
    EXPECT_NEAR(right.right(), 150, 1e-5);
    EXPECT_NEAR(right.bottom(), 60, 1e-5);
    r.painter.drawText(QRectF(0, 0, 100, 40), "y", QTextOption(Qt::AlignCenter));
    EXPECT_EQ(r.device.calls().back().text, "y");
}

TEST(KVPainterGeometry, TranslateAndClipAreInDeviceUnits)
{
    Recorder r(2);
    r.painter.save();
    // The offset is given in scene units and scaled like a point: (3, 4) becomes (6, 8), so the
    // line from (0, 0) to (1, 0) is recorded from (6, 8) to (8, 8). The restore below removes the
    // offset, otherwise the clip rectangles would be measured from a moved origin.
    r.painter.translate(QPoint(3, 4));
    r.painter.drawLine(QLineF(0, 0, 1, 0));
    r.painter.restore();
    r.painter.setClipRect(QRect(1, 1, 10, 10));
    expectRect(r.qpainter.clipBoundingRect(), QRectF(2, 2, 20, 20), "clip");
    // The QRectF form snaps its edges after scaling, just as drawRect does: (0.2, 0.6) to (2.2,
    // 2.6) becomes (0.15, 0.85) to (2.15, 2.85). The whole numbers of the QRect above cannot show
    // this.
    r.painter.setClipRect(QRectF(0.1, 0.3, 1, 1), Qt::ReplaceClip);
    expectRect(r.qpainter.clipBoundingRect(), QRectF(0.15, 0.85, 2, 2), "snapped clip");
    r.painter.setClipping(false);
    EXPECT_FALSE(r.qpainter.hasClipping());
    ASSERT_FALSE(r.device.calls().empty());
    const QPolygonF& line = r.device.calls().front().points;
    expectPoint(line.value(0), QPointF(6, 8), "translated start");
    expectPoint(line.value(1), QPointF(8, 8), "translated end");
}

// What can reach the device, in scene units: the device (400 x 300 pixels) moved back by the
// painter's translation and divided by the scale, narrowed to the clip; nothing without an
// active painter.
TEST(KVPainterGeometry, VisibleSceneRectIsTheDeviceNarrowedToTheClip)
{
    Recorder r(2);
    expectRect(r.painter.visibleSceneRect(), QRectF(0, 0, 200, 150), "device");
    // Moving the origin 100 units to the left brings scene x = 100 to the left edge of the device,
    // so the visible rectangle moves the opposite way.
    r.painter.translate(QPointF(-100, 10));
    expectRect(r.painter.visibleSceneRect(), QRectF(100, -10, 200, 150), "translated");
    r.painter.setClipRect(QRectF(120, 0, 30, 40));
    expectRect(r.painter.visibleSceneRect(), QRectF(120, 0, 30, 40), "clipped");
    // Scene x = 1000 lies at device x = (1000 - 100) * 2 = 1800, far beyond the 400 pixels of the
    // device, so clip and device have nothing in common.
    r.painter.setClipRect(QRectF(1000, 0, 30, 40));
    EXPECT_TRUE(r.painter.visibleSceneRect().isEmpty()) << "clipped outside the device";
    QPainter inactive;
    EXPECT_TRUE(KVPainter(&inactive, 1, 96, true, false).visibleSceneRect().isEmpty());
    EXPECT_TRUE(KVPainter(nullptr, 1, 96, true, false).visibleSceneRect().isEmpty());
}

// ---- Pens and brushes ----

TEST(KVPainterPens, DeviceWidthFollowsScaleResolutionAndMode)
{
    struct Case
    {
        float scale;
        int resolution;
        bool blackAndWhite;
        double width;
        double expected;
    };
    // The device width is the pen width times the scale, but not less than one scaled unit in
    // colour or half a unit in black and white: 0.4 at scale 2 gives 2 or 1. At higher resolutions
    // a small scale does not shrink that minimum below dpi / 96 pixels: 600 dpi at scale 0.5 gives
    // 6.25, and 300 dpi in black and white gives half of 3.125, which is 1.5625.
    const Case cases[] = {
        {1.5f, 96, false, 0, 1.5},    {0.5f, 96, false, 0, 0.5},   {0.5f, 600, false, 0, 6.25},
        {0.5f, 96, true, 0, 0.25},    {2, 96, false, 3, 6},        {2, 96, false, 0.4, 2},
        {2, 96, true, 0.4, 1},        {2, 96, true, 0.8, 1.6},     {1, 300, true, 0, 1.5625},
        {6.25f, 600, false, 1, 6.25}, {6.25f, 600, true, 2, 12.5}, {1, 192, false, 3, 3},
    };
    for (const auto& c : cases) {
        Recorder r(c.scale, c.resolution, true, c.blackAndWhite);
        QPen pen(Qt::blue, c.width);
        // A cap style other than the default shows that only the width is replaced on the way to
        // the QPainter and the other pen attributes are kept.
        pen.setCapStyle(Qt::RoundCap);
        r.painter.setPen(pen);
        EXPECT_NEAR(r.qpainter.pen().widthF(), c.expected, 1e-6)
            << c.scale << " " << c.resolution << " " << c.blackAndWhite << " " << c.width;
        EXPECT_EQ(r.qpainter.pen().capStyle(), Qt::RoundCap);
        // The stored pen is the one given.
        EXPECT_EQ(r.painter.pen(), pen);
    }
}

TEST(KVPainterPens, GlobalColourPenIsAZeroWidthPen)
{
    Recorder r(3);
    // The stored pen has width 0, and the minimum of one scaled unit turns that into 3 pixels at
    // scale 3.
    r.painter.setPen(Qt::green);
    EXPECT_EQ(r.painter.pen().color(), QColor(Qt::green));
    EXPECT_DOUBLE_EQ(r.painter.pen().widthF(), 0.0);
    EXPECT_DOUBLE_EQ(r.qpainter.pen().widthF(), 3.0);
}

TEST(KVPainterPens, BlackAndWhiteMapsEveryColour)
{
    // Lightness above 0.85 becomes white and the rest black: 217 / 255 is about 0.851 and 216 /
    // 255 about 0.847. A partly transparent white comes out opaque, while a fully transparent
    // colour is passed on as it is; turned black it would cover what should stay see-through.
    const std::pair<QColor, QColor> cases[] = {
        {QColor(230, 230, 230), Qt::white},
        {QColor(200, 0, 0), Qt::black},
        {QColor(217, 217, 217), Qt::white}, // lightness just above 0.85
        {QColor(216, 216, 216), Qt::black}, // just below
        {QColor(255, 255, 255, 80), Qt::white},
        {QColor(0, 0, 255), Qt::black},
        {QColor(255, 255, 0), Qt::black}, // saturated colours have lightness 0.5
        {QColor(Qt::transparent), QColor(Qt::transparent)},
    };
    for (const auto& [in, out] : cases) {
        Recorder bw(1, 96, true, true);
        bw.painter.setPen(QPen(in, 1));
        EXPECT_EQ(bw.qpainter.pen().color(), out) << in.name(QColor::HexArgb).toStdString();
        bw.painter.setBrush(QBrush(in));
        EXPECT_EQ(bw.qpainter.brush().color(), out) << in.name(QColor::HexArgb).toStdString();
        // Only the QPainter receives the mapped colour. The KVPainter still reports the colour it
        // was given, so code that reads a pen and sets it again later loses nothing.
        EXPECT_EQ(bw.painter.pen().color(), in);

        // The same colours on a painter in colour mode, where they must pass through untouched.
        Recorder colour(1);
        colour.painter.setPen(QPen(in, 1));
        colour.painter.setBrush(QBrush(in));
        EXPECT_EQ(colour.qpainter.pen().color(), in);
        EXPECT_EQ(colour.qpainter.brush().color(), in);
    }
}

TEST(KVPainterPens, BrushesScaleTheirPatternAndFillsUseTheDeviceBrush)
{
    Recorder scaled(2.5f, 96, true, true);
    scaled.painter.setBrush(QBrush(QColor(250, 250, 250), Qt::Dense4Pattern));
    // The pattern is enlarged with the drawing through the brush's own transform; without it the
    // dots would keep their pixel size at any scale.
    EXPECT_EQ(scaled.qpainter.brush().transform(), QTransform::fromScale(2.5, 2.5));
    EXPECT_EQ(scaled.qpainter.brush().style(), Qt::Dense4Pattern);
    EXPECT_EQ(scaled.painter.brush().color(), QColor(250, 250, 250));
    // The brush handed to fillRect goes through the same colour mapping and scaling as one set
    // with setBrush. Its green has a lightness of about 0.41 and so turns black, while the brush
    // set above, which would map to white, is not the one used.
    scaled.painter.fillRect(QRectF(0, 0, 2, 2), QBrush(QColor(10, 200, 10), Qt::CrossPattern));
    const RecordedCall& fill = scaled.only();
    EXPECT_EQ(fill.brush.color(), QColor(Qt::black));
    EXPECT_EQ(fill.brush.transform(), QTransform::fromScale(2.5, 2.5));

    Recorder plain(1);
    plain.painter.setBrush(QBrush(Qt::red, Qt::Dense4Pattern));
    EXPECT_TRUE(plain.qpainter.brush().transform().isIdentity());
}

// ---- Thin lines ----

TEST(KVPainterThinLines, BlackLinesTurnGreyWhenDense)
{
    struct Case
    {
        float scale;
        float spacing;
        QColor pen;
        QColor expected;
    };
    // The grey depends on the whole part of spacing times scale: 3.9 at scale 1 and 6 at scale 0.5
    // both count as 3 and share a colour, and so do 8.99 at scale 1 and 4 at scale 2, which count
    // as 8. From 9 on the line stays black. Only a pure black pen is changed; red and even (1, 1,
    // 1) keep their colour.
    const Case cases[] = {
        {1, 4, Qt::black, QColor(121, 120, 114)},
        {1, 10, Qt::black, Qt::black},
        {1, 0, Qt::black, QColor(218, 218, 206)},
        {2, 4, Qt::black, QColor(24, 24, 23)},
        {1, 3.9f, Qt::black, QColor(145, 144, 137)},
        {1, 9, Qt::black, Qt::black},
        {1, 8.99f, Qt::black, QColor(24, 24, 23)},
        {0.5f, 6, Qt::black, QColor(145, 144, 137)},
        {1, 4, Qt::red, Qt::red},
        {1, 0, Qt::red, Qt::red},
        {1, 4, QColor(1, 1, 1), QColor(1, 1, 1)},
        // Nonsense spacings count as the densest drawing rather than reading outside the table.
        {1, -3, Qt::black, QColor(218, 218, 206)},
        {1, std::numeric_limits<float>::quiet_NaN(), Qt::black, QColor(218, 218, 206)},
        {1, std::numeric_limits<float>::infinity(), Qt::black, Qt::black},
    };
    for (const auto& c : cases) {
        Recorder r(c.scale);
        r.painter.setPen(QPen(c.pen, 2));
        r.painter.drawHorizontalLine(QLineF(0, 3, 10, 3), c.spacing);
        const RecordedCall& call = r.only();
        EXPECT_EQ(call.kind, RecordedCall::Lines);
        EXPECT_EQ(call.pen.color(), c.expected) << c.scale << " " << c.spacing;
        // The line is drawn with width 0 although the pen set above is 2 units wide, so a pen's
        // width does not thicken these lines.
        EXPECT_DOUBLE_EQ(call.pen.widthF(), 0.0);
        // The painter's own pen comes back afterwards.
        EXPECT_EQ(r.qpainter.pen().color(), c.pen);
        EXPECT_DOUBLE_EQ(r.qpainter.pen().widthF(), 2.0 * c.scale);
    }
}

TEST(KVPainterThinLines, EndsSitOnPixelCentres)
{
    Recorder r(1.5f);
    r.painter.setPen(Qt::black);
    // Scaling by 1.5 puts the ends at (15, 0) and (15, 30), which become (15.5, 0.5) and (15.5,
    // 30.5). The stroke goes from (3.3, 1.5) to (3.3, 4.5); halves round up, so it runs from (3.5,
    // 2.5) to (3.5, 5.5).
    r.painter.drawVerticalLine(QLineF(10, 0, 10, 20), 6);
    r.painter.drawVerticalStroke(QLineF(2.2, 1, 2.2, 3), 6);
    ASSERT_EQ(r.device.calls().size(), 2u);
    const QPolygonF& line = r.device.calls()[0].points;
    expectPoint(line.value(0), QPointF(15.5, 0.5), "vertical start");
    expectPoint(line.value(1), QPointF(15.5, 30.5), "vertical end");
    const QPolygonF& stroke = r.device.calls()[1].points;
    expectPoint(stroke.value(0), QPointF(3.5, 2.5), "stroke start");
    expectPoint(stroke.value(1), QPointF(3.5, 5.5), "stroke end");
}

TEST(KVPainterThinLines, BlackAndWhiteStrokesABlackBar)
{
    struct Case
    {
        const char* name;
        float scale;
        int resolution;
        bool vertical;
        QLineF line;
        QRectF expected;
    };
    // The bar is centred on the pixel-centred line and is as wide as the thinnest black-and-white
    // pen. At scale 6.25 and 600 dpi, x = 1 lands on 6.25, centred at 6.5, and the width is 6.25 /
    // 2 = 3.125; the ends 0 and 12.5 become 0.5 and 13.5, hence the height of 13.
    const Case cases[] = {
        {"vertical on screen", 1, 96, true, QLineF(10, 0, 10, 20), QRectF(10.25, 0.5, 0.5, 20)},
        {"horizontal on screen", 1, 96, false, QLineF(0, 10, 20, 10), QRectF(0.5, 10.25, 20, 0.5)},
        {"vertical at 600 dpi", 6.25f, 600, true, QLineF(1, 0, 1, 2),
         QRectF(6.5 - 1.5625, 0.5, 3.125, 13)},
        {"horizontal at 300 dpi, small scale", 1, 300, false, QLineF(0, 1, 4, 1),
         QRectF(0.5, 1.5 - 0.78125, 4, 1.5625)},
    };
    for (const auto& c : cases) {
        Recorder r(c.scale, c.resolution, false, true);
        // Red and one unit wide, unlike the bar that is expected: neither the colour nor the width
        // of the current pen carries over.
        r.painter.setPen(QPen(Qt::red));
        if (c.vertical) {
            r.painter.drawVerticalLine(c.line, 6);
        } else {
            r.painter.drawHorizontalLine(c.line, 6);
        }
        // A black stroke as wide as the rectangle down its middle, with flat ends: a scaled-down
        // picture of the page (a print preview) keeps it a pixel wide where a thinner
        // rectangle would vanish.
        const RecordedCall& call = r.only();
        ASSERT_EQ(call.kind, RecordedCall::Lines) << c.name;
        const QPointF a = call.points.value(0);
        const QPointF b = call.points.value(1);
        // Rebuilds the painted area from the line and its pen: half the pen width to each side,
        // and nothing added at the ends. That holds only with flat caps, since a square cap would
        // lengthen the bar by half its width at both ends.
        const QRectF stroke =
            c.vertical
                ? QRectF(a.x() - call.pen.widthF() / 2, a.y(), call.pen.widthF(), b.y() - a.y())
                : QRectF(a.x(), a.y() - call.pen.widthF() / 2, b.x() - a.x(), call.pen.widthF());
        expectRect(stroke, c.expected, c.name);
        EXPECT_EQ(call.pen.color(), QColor(Qt::black)) << c.name;
        EXPECT_EQ(call.pen.capStyle(), Qt::FlatCap) << c.name;
        // A cosmetic pen ignores the painter's transformation, so its width would not follow when
        // the page is drawn at another size.
        EXPECT_FALSE(call.pen.isCosmetic()) << c.name;
    }
}

TEST(KVPainterThinLines, ImageShowsOneGreyPixelColumn)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read back, so the drawing is
        // complete by then.
        QPainter qpainter(&image);
        KVPainter painter(&qpainter, 1, 96, false, false);
        painter.setPen(Qt::black);
        // x = 7.2 is moved to 7.5, the middle of column 7, so one column is coloured and both
        // neighbours stay white. The line starts at y = 2.5, which leaves row 1 white. Spacing 4
        // at scale 1 gives the grey (121, 120, 114).
        painter.drawVerticalLine(QLineF(7.2, 2, 7.2, 12), 4);
    }
    EXPECT_EQ(image.pixelColor(7, 5), QColor(121, 120, 114));
    EXPECT_EQ(image.pixelColor(6, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(8, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(7, 1), QColor(Qt::white));
}

// ---- Paths ----

TEST(KVPainterPaths, CurvesAndLinesAreScaledWithOddEvenFill)
{
    QPainterPath cubic;
    // Odd-even is already the default of a QPainterPath, so only a source with the other rule can
    // show that the output does not copy it.
    cubic.setFillRule(Qt::WindingFill);
    cubic.moveTo(1, 2);
    cubic.cubicTo(3, 4, 5, 6, 7, 8);

    QPainterPath mixed;
    mixed.moveTo(0, 0);
    mixed.lineTo(1, 0);
    // QPainterPath stores a quadratic curve as a cubic one, so the comparison below sees cubic
    // elements here as well.
    mixed.quadTo(2, 1, 3, 0);
    mixed.moveTo(5, 5);
    mixed.lineTo(6, 6);
    mixed.closeSubpath();

    for (const QPainterPath& source : {cubic, mixed}) {
        Recorder r(2);
        r.painter.drawPath(source);
        r.painter.fillPath(source, QBrush(Qt::blue));
        ASSERT_EQ(r.device.calls().size(), 2u);
        for (const RecordedCall& call : r.device.calls()) {
            const QPainterPath& out = call.path;
            EXPECT_EQ(out.fillRule(), Qt::OddEvenFill);
            ASSERT_EQ(out.elementCount(), source.elementCount());
            // Comparing element types as well as points catches a curve flattened to lines or a
            // lost moveTo, which would join the two subpaths. Control points are scaled like end
            // points.
            for (int i = 0; i < out.elementCount(); ++i) {
                EXPECT_EQ(out.elementAt(i).type, source.elementAt(i).type) << i;
                expectPoint(out.elementAt(i), QPointF(source.elementAt(i)) * 2, "path point");
            }
        }
        EXPECT_EQ(r.device.calls()[1].brush.color(), QColor(Qt::blue));
    }
}

// ---- State ----

TEST(KVPainterState, StoredPenSurvivesRestore)
{
    Recorder r(2);
    const QPen first(Qt::red, 1);
    const QPen second(Qt::blue, 3);
    r.painter.setPen(first);
    r.painter.save();
    r.painter.setPen(second);
    r.painter.restore();
    // save and restore act on the QPainter only. Afterwards pen() still reports the blue pen while
    // drawing uses the red one, 1 unit times scale 2 wide, until the next setPen. Code that needs
    // the two to agree has to set the pen again after a restore.
    EXPECT_EQ(r.painter.pen(), second);
    EXPECT_EQ(r.qpainter.pen().color(), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(r.qpainter.pen().widthF(), 2.0);
}

TEST(KVPainterState, ConstructionCopiesThePainterState)
{
    RecordingPaintDevice device;
    QPainter qpainter(&device);
    qpainter.setPen(QPen(Qt::magenta, 4));
    qpainter.setBrush(QBrush(Qt::cyan));
    QFont font("Liberation Serif", 13);
    qpainter.setFont(font);
    // Everything is set on the QPainter before this line, because the constructor is where pen,
    // brush and font are read. The pen is taken over as it stands, with width 4 and not divided by
    // the scale.
    KVPainter painter(&qpainter, 2, 96, true, false);
    EXPECT_EQ(painter.pen(), QPen(Qt::magenta, 4));
    EXPECT_EQ(painter.brush(), QBrush(Qt::cyan));
    EXPECT_EQ(painter.font(), font);
    painter.setOpacity(0.25f);
    EXPECT_DOUBLE_EQ(qpainter.opacity(), 0.25);
    painter.rotate(90);
    // m12 is the sine of the rotation angle, so a value of 1 confirms that rotate takes degrees.
    // The tolerance allows for rounding.
    EXPECT_NEAR(qpainter.transform().m12(), 1.0, 1e-12);
}

TEST(KVPainterState, AntialiasingStaysOffWhenDisabled)
{
    const QPainter::RenderHints aa = QPainter::Antialiasing | QPainter::TextAntialiasing;
    {
        Recorder r(1, 96, false);
        EXPECT_FALSE(r.qpainter.renderHints() & aa);
        r.painter.setRenderHint(QPainter::Antialiasing, true);
        r.painter.setRenderHint(QPainter::TextAntialiasing, true);
        // Mixes the blocked hints with an allowed one: the antialiasing bits have to be dropped
        // one by one, without rejecting the whole request.
        r.painter.setRenderHints(aa | QPainter::SmoothPixmapTransform, true);
        EXPECT_FALSE(r.painter.renderHints() & aa);
        EXPECT_TRUE(r.painter.renderHints() & QPainter::SmoothPixmapTransform);
        r.painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        EXPECT_FALSE(r.painter.renderHints() & QPainter::SmoothPixmapTransform);
    }
    {
        Recorder r(1, 96, true);
        r.painter.setRenderHints(aa, true);
        EXPECT_EQ(r.painter.renderHints() & aa, aa);
        // With antialiasing enabled a caller can still switch it off for a while; the constructor
        // setting is a permission and does not force the hint on.
        r.painter.setRenderHint(QPainter::Antialiasing, false);
        EXPECT_FALSE(r.painter.renderHints() & QPainter::Antialiasing);
    }
}

// ---- Glyphs ----

// A glyph source with one glyph's geometry and an optional pixmap; logs vector drawing with the
// device point of the ink's top-left corner.
class FakeGlyphSource : public KVGlyphSource
{
public:
    struct VectorCall
    {
        float scale;
        double x, y;
        int id;
        bool grayed;
    };

    // The getters return references, so the values live in members. Scale and glyph id are
    // ignored, which lets the tests work with one fixed geometry.
    const QRectF& glyphBox(float, unsigned) override { return box; }
    const QPointF& glyphLeftAnchor(float, unsigned) override { return left; }
    const QPointF& glyphRightAnchor(float, unsigned) override { return right; }
    const QPointF& glyphTopLeftAnchor(float, unsigned) override { return topLeft; }
    const QPointF& glyphTopRightAnchor(float, unsigned) override { return topRight; }
    // Notes the requested scale and grey flag even when it returns null, the answer that sends the
    // painter to drawVectorGlyph. The pointer refers to a member, so the source must outlive the
    // drawing.
    const QPixmap* glyphPixmap(float scale, int, bool grayed) override
    {
        pixmapScale = scale;
        lastGrayed = grayed;
        if (!hasPixmap) {
            return nullptr;
        }
        return grayed ? &grayedPixmap : &pixmap;
    }
    // Only logs the call and paints nothing. This is why the tests can expect an empty device list
    // whenever a glyph takes the vector path.
    void drawVectorGlyph(QPainter* painter, float scale, int id, bool grayed,
                         const QPointF& device) override
    {
        EXPECT_NE(painter, nullptr);
        vectorCalls.push_back({scale, device.x(), device.y(), id, grayed});
    }

    // The top lies at -1 and not at 0, so that a forgotten or doubled box offset changes the
    // expected y.
    QRectF box{0, -1, 10, 16};
    QPointF left{1, 2}, right{9, 3}, topLeft{2, 0}, topRight{8, 0};
    bool hasPixmap = true;
    // The two pixmaps differ in size, so the recorded rectangle tells which of them was drawn.
    QPixmap pixmap = filledPixmap(11, 17);
    QPixmap grayedPixmap = filledPixmap(12, 18);
    float pixmapScale = 0;
    bool lastGrayed = false;
    std::vector<VectorCall> vectorCalls;
};

TEST(KVPainterGlyphs, PixmapIsPlacedByItsAnchorOnPixelCentres)
{
    struct Case
    {
        GlyphAnchor anchor;
        bool grayed;
        QRectF expected;
    };
    // For the left anchor (1, 2) this is (9.2, 18) times 2 = (18.4, 36), centred at (18.5, 36.5).
    // The value 7 is not one of the anchors: nothing is subtracted, and (20.4, 40) becomes (20.5,
    // 40.5).
    const Case cases[] = {
        // (10.2, 20) minus the anchor, times 2, on pixel centres.
        {LeftAnchor, false, QRectF(18.5, 36.5, 11, 17)},
        {RightAnchor, false, QRectF(2.5, 34.5, 11, 17)},
        {TopLeftAnchor, true, QRectF(16.5, 40.5, 12, 18)},
        {TopRightAnchor, false, QRectF(4.5, 40.5, 11, 17)},
        {GlyphAnchor(7), false, QRectF(20.5, 40.5, 11, 17)},
    };
    for (const auto& c : cases) {
        FakeGlyphSource source;
        Recorder r(2);
        r.painter.drawGlyph(&source, 12, c.anchor, QPointF(10.2, 20), c.grayed);
        const RecordedCall& call = r.only();
        EXPECT_EQ(call.kind, RecordedCall::Pixmap) << c.anchor;
        expectRect(call.rect, c.expected, "glyph pixmap");
        // The glyph scale is a value of its own and stays 1 although the painter's scale is 2.
        EXPECT_FLOAT_EQ(source.pixmapScale, 1.0f);
        EXPECT_EQ(source.lastGrayed, c.grayed);
        EXPECT_TRUE(source.vectorCalls.empty());
    }
}

TEST(KVPainterGlyphs, VectorDrawingWithoutPixmapOrInBlackAndWhite)
{
    for (const bool blackAndWhite : {false, true}) {
        FakeGlyphSource source;
        source.hasPixmap = blackAndWhite; // black and white ignores an existing pixmap
        Recorder r(2, 96, true, blackAndWhite);
        // The right anchor (9, 3) taken from (10, 20) gives (1, 17); the corner expected for
        // vector drawing is half a unit lower, at 17.5. Unlike the pixmap position, the device
        // point is not moved to a pixel centre.
        r.painter.drawGlyph(&source, 33, RightAnchor, 10.0, 20.0, true);
        EXPECT_TRUE(r.device.calls().empty());
        ASSERT_EQ(source.vectorCalls.size(), 1u);
        const auto& v = source.vectorCalls[0];
        EXPECT_FLOAT_EQ(v.scale, 1.0f);
        // Box corner (1, 17.5) in scene units, minus the box offset (0, -1), times 2.
        EXPECT_DOUBLE_EQ(v.x, 2.0);
        EXPECT_DOUBLE_EQ(v.y, 37.0);
        EXPECT_EQ(v.id, 33);
        EXPECT_TRUE(v.grayed);
    }
}

TEST(KVPainterGlyphs, CenteredGlyphs)
{
    struct Case
    {
        const char* name;
        GlyphAnchor anchor;
        bool hasPixmap;
        bool blackAndWhite;
        QPointF expected; // pixmap corner, or the box corner in scene units of a vector glyph
    };
    // Box (0, -1, 10, 16) at (10.2, 20), scale 2: y = (20 + 1 - 7.5) * 2 = 27.
    const Case cases[] = {
        {"left pixmap starts at x", LeftAnchor, true, false, QPointF(20, 27)},
        {"right pixmap ends 2 pixels after x", RightAnchor, true, false, QPointF(11, 27)},
        {"top-right counts as right", TopRightAnchor, true, false, QPointF(11, 27)},
        {"top-left counts as left", TopLeftAnchor, true, false, QPointF(20, 27)},
        {"vector without pixmap", LeftAnchor, false, false, QPointF(9.2, 12.5)},
        {"vector in black and white", RightAnchor, true, true, QPointF(1.2, 12.5)},
        {"vector, unknown anchor", GlyphAnchor(-1), false, false, QPointF(10.2, 12.5)},
    };
    for (const auto& c : cases) {
        FakeGlyphSource source;
        source.hasPixmap = c.hasPixmap;
        Recorder r(2, 96, true, c.blackAndWhite);
        r.painter.drawGlyphCentered(&source, 5, c.anchor, 10.2, 20.0, 1.0f, false);
        if (c.hasPixmap && !c.blackAndWhite) {
            const RecordedCall& call = r.only();
            EXPECT_EQ(call.kind, RecordedCall::Pixmap) << c.name;
            expectRect(call.rect, QRectF(c.expected, QSizeF(11, 17)), c.name);
            EXPECT_TRUE(source.vectorCalls.empty()) << c.name;
        } else {
            EXPECT_TRUE(r.device.calls().empty()) << c.name;
            ASSERT_EQ(source.vectorCalls.size(), 1u) << c.name;
            // The ink's corner on the device: the box corner minus the box offset, in 32-bit
            // floats, times 2.
            const QPointF ink = c.expected - source.box.topLeft();
            // An exact comparison works only because the expected value repeats the painter's
            // rounding to 32 bits before the multiplication. For the left anchor y is (12.5 + 1) *
            // 2 = 27, the same height as the pixmap.
            EXPECT_DOUBLE_EQ(source.vectorCalls[0].x, double(float(ink.x()) * 2.0f)) << c.name;
            EXPECT_DOUBLE_EQ(source.vectorCalls[0].y, double(float(ink.y()) * 2.0f)) << c.name;
        }
    }
}

// drawGlyphAt puts the box corner on the scene point: the ink's corner (the point minus the box
// offset) times the scale is where the pixmap goes, and the same device point is handed to the
// source when the painter draws no pixmap.
TEST(KVPainterGlyphs, GlyphAtStaffScalePlacesTheInkOnTheSameDevicePointForEveryPath)
{
    struct Case
    {
        QPointF scene;
        float scale;
        QPointF device;
    };
    // Box (0, -1, 10, 16): the ink starts one unit below the box corner.
    const Case cases[] = {
        {{10, 20}, 1.0f, {10, 21}},
        {{10.2, 20}, 2.0f, {20.4, 42}},
        {{3.3, 4.7}, 1.5f, {4.95, 8.55}},
        {{-2.25, 0}, 1.0f, {-2.25, 1}},
        {{100.6, 50.26}, 0.75f, {75.45, 38.445}},
    };
    for (const auto& c : cases) {
        for (const int path : {0, 1, 2}) {
            // 0: pixmap, 1: no pixmap, 2: black and white with a pixmap.
            const char* what = path == 0 ? "pixmap" : path == 1 ? "no pixmap" : "black and white";
            FakeGlyphSource source;
            source.hasPixmap = path != 1;
            Recorder r(c.scale, 96, true, path == 2);
            // The glyph scale 1.5 differs from each painter scale in the table, so mixing up the
            // two would show. Grey is requested on one of the two vector paths only, which proves
            // that the flag is passed on and not fixed.
            r.painter.drawGlyphAt(&source, 1.5f, 7, c.scene.x(), c.scene.y(), path == 1);
            expectPoint(r.painter.glyphDevicePoint(c.scene - source.box.topLeft()), c.device,
                        "rule");
            if (path == 0) {
                const RecordedCall& call = r.only();
                EXPECT_EQ(call.kind, RecordedCall::Pixmap);
                expectPoint(call.rect.topLeft(), c.device, what);
                EXPECT_FLOAT_EQ(source.pixmapScale, 1.5f);
                EXPECT_TRUE(source.vectorCalls.empty());
            } else {
                EXPECT_TRUE(r.device.calls().empty()) << what;
                ASSERT_EQ(source.vectorCalls.size(), 1u) << what;
                const auto& v = source.vectorCalls[0];
                expectPoint(QPointF(v.x, v.y), c.device, what);
                EXPECT_FLOAT_EQ(v.scale, 1.5f);
                EXPECT_EQ(v.id, 7);
                EXPECT_EQ(v.grayed, path == 1);
            }
        }
    }
}

// ---- Bad input ----

TEST(KVPainterRobustness, NullAndInactivePaintersAndBadArgumentsDoNothing)
{
    // Qt warns about every call on an inactive painter; keep the test log readable.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    FakeGlyphSource source;
    const QPointF points[] = {{0, 0}, {1, 1}, {2, 0}};
    QPainter inactive;
    RecordingPaintDevice device;
    QPainter active(&device);
    // The same calls run on no painter, on one that was never begun and on a working one. The
    // third round shows that the bad arguments are harmless on a live painter too, and not merely
    // skipped because there is nothing to draw on.
    for (QPainter* target : {static_cast<QPainter*>(nullptr), &inactive, &active}) {
        KVPainter p(target, 2, 96, false, true);
        p.setPen(QPen(Qt::red, 2));
        p.setBrush(QBrush(Qt::blue));
        p.setFont(QFont());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.save();
        p.translate(QPointF(1, 1));
        p.setClipRect(QRectF(0, 0, 5, 5));
        p.drawLine(QLineF(0, 0, 1, 1));
        p.drawRect(QRectF(0, 0, 1, 1));
        p.drawRoundRect(QRect(0, 0, 4, 4), 30, 30);
        p.drawEllipse(QPointF(1, 1), 1, 1);
        p.fillRect(QRectF(0, 0, 1, 1), Qt::red);
        // A null array with a positive count must not be read, and a count of zero or less must
        // not draw. The check after the loop looks for polygons recorded without points.
        p.drawPolygon(nullptr, 3);
        p.drawPolygon(points, -1);
        p.drawConvexPolygon(nullptr, 5);
        p.drawConvexPolygon(points, 0);
        p.drawPath(QPainterPath());
        p.fillPath(QPainterPath(), Qt::red);
        p.drawText(QPointF(1, 1), "t");
        p.drawText(QRect(0, 0, 10, 10), 0, "t");
        p.drawPixmap(QPointF(0, 0), QPixmap());
        p.drawPixmap(QRect(0, 0, 2, 2), QPixmap());
        p.drawVerticalLine(QLineF(0, 0, 0, 5), -1);
        p.drawHorizontalLine(QLineF(0, 0, 5, 0), 1e30f);
        p.drawGlyph(nullptr, 1, LeftAnchor, QPointF(0, 0));
        p.drawGlyphCentered(nullptr, 1, RightAnchor, QPointF(0, 0));
        // The source is valid here and only the id is odd. With a null painter the source must not
        // be asked to draw, because its drawVectorGlyph expects a painter and would fail the test.
        p.drawGlyph(&source, -5, LeftAnchor, QPointF(0, 0));
        p.restore();
        // The stored pen is kept in all three rounds, so pen() gives back what was set even
        // without a painter to pass it to.
        EXPECT_EQ(p.pen(), QPen(Qt::red, 2));
    }
    qInstallMessageHandler(previous);
    // Only the active painter reached a device; polygons with no points drew nothing.
    for (const RecordedCall& call : device.calls()) {
        EXPECT_FALSE(call.kind == RecordedCall::Polygon && call.points.isEmpty());
    }
    // Keeps the loop above from passing merely because nothing was recorded.
    EXPECT_FALSE(device.calls().empty());
}

} // namespace
