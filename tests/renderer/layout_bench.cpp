#include "kv/musicxmlimporter.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "renderer/kvpainter.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/kvrendererstylesheet.h"
#include "support/generatedscore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

constexpr int Bars = 1000;
constexpr int Tracks = 6;

// The generated score with a full-score view of every track in tablature.
struct Fixture
{
    Fixture()
    {
        const QByteArray bytes = testsupport::generatedScore(Bars, Tracks, &notes);
        score.setNotificationsBlocked(true);
        kv::MusicXmlImporter::loadBytes(bytes, score);
        view = new kv::ScoreView;
        view->_setParentScore(&score);
        for (int t = 0; t < Tracks; ++t)
            view->insertAccordingToTrackIndex(t, 2);
        score.views().add(view);
        score.views().setActiveView(0);
        renderer.resize(1200, 900);
        renderer.show();
    }
    ~Fixture()
    {
        renderer.setScoreView(nullptr);
        score.views().remove(view);
        delete view;
    }

    int notes = 0;
    kv::Score score;
    kv::ScoreView* view = nullptr;
    KVRendererStylesheet stylesheet;
    KVRenderer renderer{nullptr, &stylesheet};
};

// Import of the generated file plus the full layout: measuring every bar, building the
// systems and distributing them to pages.
void BM_ImportAndLayout(benchmark::State& state)
{
    int notes = 0;
    const QByteArray bytes = testsupport::generatedScore(Bars, Tracks, &notes);
    for (auto _ : state) {
        kv::Score score;
        score.setNotificationsBlocked(true);
        kv::MusicXmlImporter::loadBytes(bytes, score);
        kv::ScoreView view;
        view._setParentScore(&score);
        for (int t = 0; t < Tracks; ++t)
            view.insertAccordingToTrackIndex(t, 2);
        KVRendererStylesheet stylesheet;
        KVRenderer renderer(nullptr, &stylesheet);
        renderer.resize(1200, 900);
        renderer.setScoreView(&view);
        benchmark::DoNotOptimize(renderer.pageCount());
        renderer.setScoreView(nullptr);
    }
    state.counters["ms_per_note"] =
        benchmark::Counter(double(notes) / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImportAndLayout)->Unit(benchmark::kMillisecond);

// The full layout of an imported score (updateAll).
void BM_FullLayout(benchmark::State& state)
{
    Fixture fixture;
    fixture.renderer.setScoreView(fixture.view);
    for (auto _ : state)
        fixture.renderer.updateAll();
    state.counters["ms_per_note"] = benchmark::Counter(
        double(fixture.notes) / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["systems"] = double(fixture.renderer.impl()->systems().size());
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);

// Relayout after a one-bar edit in the middle of the score.
void BM_OneBarEdit(benchmark::State& state)
{
    Fixture fixture;
    fixture.renderer.setScoreView(fixture.view);
    for (auto _ : state)
        fixture.renderer.updateBar(Bars / 2);
    state.counters["systems_rebuilt"] = double(fixture.renderer.impl()->systemsBuiltByLastUpdate());
}
BENCHMARK(BM_OneBarEdit)->Unit(benchmark::kMicrosecond);

// Painting the first full page after layout at zoom 1 and 2, with the system images cached from
// the previous paint (warm) or dropped before each paint (cold).
void BM_PaintPage(benchmark::State& state)
{
    const float zoom = float(state.range(0));
    const bool warm = state.range(1) != 0;
    Fixture fixture;
    KVRenderer& renderer = fixture.renderer;
    KVRendererImpl* impl = renderer.impl();
    renderer.setMiniBrowserEnabled(false);
    renderer.setScoreView(fixture.view);
    renderer.setZoom(zoom);
    const QRect page = impl->pageRect(0);
    renderer.resize(page.size() * zoom);
    QImage image(page.size() * zoom, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        impl->moveViewport(page.left(), page.top(), false, true);
        QPainter qp(&image);
        KVPainter painter(&qp, zoom, 96, true, false);
        impl->paintPageContent(&painter, QRect(QPoint(0, 0), page.size()));
    };
    paint();
    for (auto _ : state) {
        if (!warm)
            impl->clearSystemCache();
        paint();
    }
    state.counters["systems"] = double(
        impl->pages().empty() ? 0 : impl->pages()[0].lastSystem - impl->pages()[0].firstSystem + 1);
}
BENCHMARK(BM_PaintPage)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"zoom", "warm"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Each full layout also prints its time ("[RENDERER] UpdateAll"): filter those lines out.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
