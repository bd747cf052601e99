// Cost of a zoom change on an open score: the view applies the new zoom (the renderer lays the
// score out again) and the renderer paints what the window shows. Run by hand, not by CTest.
#include "app/isolatedenvironment.h"
#include "document/document.h"
#include "document/documentview.h"
#include "document/loadeddocument.h"
#include "kv/musicxmlimporter.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "renderer/kvrenderer.h"
#include "support/generatedscore.h"
#include "support/webenginesandbox.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>

namespace {

constexpr int Tracks = 6;

// A document view of a generated score of `bars` bars and six guitar tracks, in a window of
// 1200 x 900 pixels.
std::unique_ptr<DocumentView> openGeneratedScore(int bars, int* notes)
{
    kv::Score score;
    score.setNotificationsBlocked(true);
    kv::MusicXmlImporter::loadBytes(testsupport::generatedScore(bars, Tracks, notes), score);
    score.setNotificationsBlocked(false);
    std::unique_ptr<Document> document = testsupport::loadedDocument(score);
    if (!document)
        return nullptr;
    auto view = std::make_unique<DocumentView>(document.release(), nullptr);
    view->resize(1200, 900);
    view->show();
    return view;
}

// Alternates 100 % and 125 % (table indexes 4 and 6) and paints the visible part each time.
void BM_ZoomChange(benchmark::State& state)
{
    int notes = 0;
    std::unique_ptr<DocumentView> view = openGeneratedScore(int(state.range(0)), &notes);
    if (!view) {
        state.SkipWithError("the generated score did not load");
        return;
    }
    KVRenderer* renderer = view->renderer();
    QImage image(renderer->size(), QImage::Format_ARGB32_Premultiplied);
    renderer->render(&image);
    int step = 0;
    for (auto _ : state) {
        view->zoomFactorIndexChanged(step++ % 2 == 0 ? 6 : 4);
        renderer->render(&image);
    }
    state.counters["notes"] = double(notes);
    state.counters["pages"] = double(renderer->pageCount());
}
BENCHMARK(BM_ZoomChange)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->ArgName("bars")
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    env.apply();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kv::registerScoreImporters();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
