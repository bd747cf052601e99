// Drawing speed of cached music-font glyphs through the painter into an image.
#include "renderer/interfaces/kvpainter.h"
#include "renderer/kvglyphcache.h"
#include "renderer/testrendercontext.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// Times 10,000 glyph draws per iteration and reports the rate in glyphs. Each glyph is requested
// from the cache once before the timed loop, which keeps loading the font and making the pixmaps
// out of the measurement.
void drawCachedGlyphs(benchmark::State& state)
{
    TestRenderContext context;
    KVGlyphCache cache(&context);
    cache.reloadSVGFont(QStringLiteral(":/renderer/resources/notes.svg"));
    // Heads, rests, accidentals, clefs and digits: the glyphs a page is mostly made of.
    const int ids[] = {33, 32, 31, 49, 50, 5, 7, 9, 2, 74, 76, 77, 54, 55, 13};
    for (int id : ids)
        cache.glyphPixmap(1.0f, id, false);
    QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    constexpr int glyphs = 10000;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter qp(&image);
        KVPainter painter(&qp, 1.0f, 96, true, false);
        for (int i = 0; i < glyphs; ++i) {
            // Rows of 150 keep every glyph's position inside the image: the last column is at x =
            // 1544.7 and the last of 67 rows at y = 1188.2.
            const double x = 10 + (i % 150) * 10.3;
            const double y = 20 + (i / 150) * 17.7;
            painter.drawGlyph(&cache, ids[i % std::size(ids)], LeftAnchor, x, y);
        }
    }
    state.SetItemsProcessed(state.iterations() * glyphs);
}
BENCHMARK(drawCachedGlyphs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before the application object is created, which reads the variable; a platform
    // chosen by the caller is kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
