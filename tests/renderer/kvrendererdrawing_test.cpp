#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvglyphcache.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "support/rendererprobe.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray builtInFont(const char* name)
{
    QFile file(QStringLiteral(":/renderer/resources/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The renderer's text, curve and glyph members draw with its own zoom, resolution and fonts.
TEST(RendererDrawing, TextNumbersAndCurvesFollowTheViewState)
{
    KVRendererStylesheet style;
    KVRenderer renderer(nullptr, &style);
    KVRendererImpl* impl = RendererProbe::core(renderer);
    impl->setZoom(2.0f); // hidden: stored without relayout

    RecordingPaintDevice device;
    {
        QPainter qp(&device);
        KVPainter painter(&qp, impl->zoom(), impl->dpi().width(), true, false);
        impl->applyFont(Fret, &painter, 1.0f);
        impl->drawNumber(&painter, QPointF(10, 20), -3);
        impl->drawText(&painter, QPointF(30, 20), "let ring");
        painter.setPen(QPen(Qt::red));
        impl->drawCurve(&painter, QPointF(0, 0), QPointF(40, 0), QPointF(20, -10), QPointF(40, 0),
                        2);
        impl->drawCurve(&painter, QPointF(5, 5), QPointF(5, 5), QPointF(9, 9), QPointF(5, 5), 2);
    }
    const QStringList log = device.log();
    ASSERT_EQ(log.size(), 3) << log.join('\n').toStdString();
    EXPECT_EQ(log[0], "text \"-3\" at (20,40)");
    EXPECT_EQ(log[1], "text \"let ring\" at (60,40)");
    // Fret is 10 units at the default style: 6 x 0.16 x 2 x 10 = 19.2 pixels.
    EXPECT_EQ(device.calls()[0].font.pixelSize(), 19);
    EXPECT_EQ(impl->font(Fret, 1.0f).pixelSize(), 19);
    const RecordedCall& curve = device.calls()[2];
    EXPECT_EQ(curve.kind, RecordedCall::Path);
    EXPECT_EQ(curve.brush.color(), QColor(Qt::red));
    // The arc peaks at -10 device pixels; its copy's control point is 2 units (4 pixels) lower,
    // so the crescent is 2 pixels thick at the middle.
    EXPECT_TRUE(curve.path.contains(QPointF(40, -9)));
    EXPECT_FALSE(curve.path.contains(QPointF(40, -11)));
    EXPECT_FALSE(curve.path.contains(QPointF(40, -7)));

    EXPECT_EQ(impl->pageBrush().color(), QColor(245, 245, 245));
    EXPECT_EQ(impl->scaleHtmlFontSizes("<p style=\"font-size:12pt\">x</p>"),
              "<p style=\"font-size:12px\">x</p>");
}

TEST(RendererDrawing, GlyphInkComesFromTheCacheAndInvalidIdsHaveNone)
{
    KVRenderer renderer;
    KVRendererImpl* impl = RendererProbe::core(renderer);
    const QRectF ink = impl->glyphInkRect(1.0f, 33);
    EXPECT_EQ(ink.topLeft(), QPointF(0, 0));
    // A quarter head is one staff space and one unit high.
    EXPECT_NEAR(ink.height(), 7.0, 0.01);
    EXPECT_EQ(&impl->glyphInkRect(1.0f, 33), &impl->glyphCache().glyphInkRect(1.0f, 33));
    EXPECT_TRUE(impl->glyphInkRect(1.0f, 193).isEmpty());
    EXPECT_TRUE(impl->glyphInkRect(1.0f, unsigned(-1)).isEmpty());
}

// Font files other than the compiled-in ones load only through the reader the owner sets.
TEST(RendererDrawing, FontFileReaderDecidesWhichFontsLoad)
{
    KVRenderer renderer;
    const QString fallback = ":/renderer/resources/notes.svg";
    const QString path = "/fonts/jazz copy.svg";
    renderer.reloadSVGFont(path);
    EXPECT_EQ(renderer.svgFontPath(), fallback);

    QStringList asked;
    renderer.setFontFileReader([&asked](const QString& p) {
        asked << p;
        return p == "/fonts/jazz copy.svg" ? builtInFont("notes_jazz.svg") : QByteArray();
    });
    renderer.reloadSVGFont(path);
    EXPECT_EQ(renderer.svgFontPath(), path);
    EXPECT_EQ(renderer.svgFontData(), QString::fromLatin1(builtInFont("notes_jazz.svg")));
    EXPECT_TRUE(RendererProbe::core(renderer)->isSvgFontLoaded());
    EXPECT_EQ(asked.first(), path);
}

} // namespace
