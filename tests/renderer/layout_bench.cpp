// How the cost of showing a score grows with its size, on generated two-track guitar scores of
// 50 to 800 bars and a 100-bar, six-track one (run by hand, not by CTest). Each case goes the
// way render-score goes: the standard views, the score's paper, every page in page mode; and
// one-track scores of 250 to 1,000 bars shown whole in each display mode; and the first page of
// a score whose header and footer templates repeat long fields.
//
//   bench_renderer_layout                      all cases
//   bench_renderer_layout --write-score BARS TRACKS FILE
//                                              writes the generated MusicXML file (for
//                                              measuring render-score itself)

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/musicxmlimporter.h"
#include "kv/score.h"
#include "kv/scoreproperty.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "scorepages.h"
#include "support/generatedscore.h"
#include "support/rendererprobe.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<kv::Score> load(const QByteArray& bytes)
{
    auto score = std::make_unique<kv::Score>();
    kv::MusicXmlImporter::loadBytes(bytes, *score);
    return score;
}

struct Generated
{
    Generated(benchmark::State& state)
        : bars(int(state.range(0))), tracks(int(state.range(1))),
          bytes(testsupport::generatedScore(bars, tracks, &notes))
    {
    }
    int bars;
    int tracks;
    int notes = 0;
    QByteArray bytes;
};

void counters(benchmark::State& state, const Generated& g)
{
    state.counters["notes"] = g.notes;
    state.counters["us_per_bar"] = benchmark::Counter(
        double(g.bars) * double(g.tracks) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Reading the MusicXML file into a score.
void BM_Load(benchmark::State& state)
{
    const Generated g(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(load(g.bytes));
    counters(state, g);
}

// The full layout of a loaded score: every bar measured, systems built, pages distributed.
void BM_Layout(benchmark::State& state)
{
    const Generated g(state);
    const std::unique_ptr<kv::Score> score = load(g.bytes);
    KVRendererStylesheet stylesheet;
    for (auto _ : state) {
        ScorePages pages(*score, &stylesheet, PageDisplay, 1.0f);
        benchmark::DoNotOptimize(pages.pageCount());
    }
    counters(state, g);
}

// What opening the score costs until its first page is on screen: load, layout, first page.
void BM_OpenToFirstPage(benchmark::State& state)
{
    const Generated g(state);
    KVRendererStylesheet stylesheet;
    for (auto _ : state) {
        const std::unique_ptr<kv::Score> score = load(g.bytes);
        ScorePages pages(*score, &stylesheet, PageDisplay, 1.0f);
        benchmark::DoNotOptimize(pages.paintPage(0));
    }
    counters(state, g);
}

// Each further page painted for the first time (its systems' images not cached yet).
void BM_FurtherPage(benchmark::State& state)
{
    const Generated g(state);
    const std::unique_ptr<kv::Score> score = load(g.bytes);
    KVRendererStylesheet stylesheet;
    ScorePages pages(*score, &stylesheet, PageDisplay, 1.0f);
    const int count = pages.pageCount();
    int page = 1;
    for (auto _ : state) {
        RendererProbe::core(pages.renderer())->clearSystemCache();
        benchmark::DoNotOptimize(pages.paintPage(count > 1 ? page : 0));
        page = page + 1 < count ? page + 1 : 1;
    }
    state.counters["pages"] = count;
}

// One edit in the middle bar (a dynamic set and taken back in turn) and the relayout it asks
// for, run as the event loop would run it before the next paint.
void BM_OneBarEdit(benchmark::State& state)
{
    const Generated g(state);
    const std::unique_ptr<kv::Score> score = load(g.bytes);
    KVRendererStylesheet stylesheet;
    ScorePages pages(*score, &stylesheet, PageDisplay, 1.0f);
    KVRendererImpl* impl = RendererProbe::core(pages.renderer());
    kv::Beat* beat = score->track(0)->bar(g.bars / 2, 0)->voice(0)->beat(0);
    int value = 10;
    const long long before = impl->systemComputations();
    for (auto _ : state) {
        beat->setDynamic(value);
        value = value == 10 ? 7 : 10;
        impl->ensureLayout();
    }
    state.counters["systems_per_edit"] = benchmark::Counter(
        double(impl->systemComputations() - before), benchmark::Counter::kAvgIterations);
}

// A score shown as render-score shows it in one display mode: the layout, then every page
// painted in strips of full rows (at most 128 MB and 512 rows a strip). The tall page of the
// vertical screen and parchment modes and the wide one of the horizontal mode must cost in
// proportion to the bars, as the pages of the page mode do.
void BM_ShowInMode(benchmark::State& state)
{
    constexpr qint64 StripBytes = 128 << 20;
    const int bars = int(state.range(0));
    const auto mode = DisplayMode(state.range(1));
    int notes = 0;
    const std::unique_ptr<kv::Score> score = load(testsupport::generatedScore(bars, 1, &notes));
    KVRendererStylesheet stylesheet;
    int pages = 0;
    for (auto _ : state) {
        ScorePages shown(*score, &stylesheet, mode, 1.0f);
        pages = shown.pageCount();
        for (int page = 0; page < pages; ++page) {
            const qint64 width = std::max(1, shown.pageSize(page).width());
            const int rows = int(std::clamp<qint64>(StripBytes / (4 * width), 1, 512));
            shown.paintPageInStrips(page, rows, [](const QImage& strip, int) {
                benchmark::DoNotOptimize(strip.constBits());
                return true;
            });
        }
    }
    state.counters["pages"] = pages;
    state.counters["us_per_bar"] =
        benchmark::Counter(double(bars) / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

// The first page of a 50-bar, two-track score whose title and copyright hold 1,000 characters
// each, shown with header and footer templates that repeat a field as often as a template's
// length allows (%TITLE% 142 times): in one template (the title's, range 0), or in every page
// template, each shown (range 1). What a template expands into is cut as a template is, so the
// page costs about what the plain score's does (range 2: the built-in templates).
void BM_LongFieldTemplates(benchmark::State& state)
{
    const int which = int(state.range(0));
    int notes = 0;
    const std::unique_ptr<kv::Score> score = load(testsupport::generatedScore(50, 2, &notes));
    const std::string title =
        QString(QStringLiteral("A song with a title as long as a score may hold "))
            .repeated(30)
            .left(KVStyleCatalogue::MaxTemplateLength)
            .toStdString();
    score->setProperty(kv::Title, title);
    score->setProperty(kv::Copyright, title);
    KVRendererStylesheet stylesheet;
    const QString repeated = QStringLiteral("%TITLE%").repeated(142);
    int templates = 0;
    for (const KVStyleDefault& entry : KVStyleCatalogue::defaults()) {
        const bool shown = entry.key.section(QLatin1Char('/'), 1).startsWith(QLatin1String("draw"));
        if (which == 1 && (shown || entry.key == QLatin1String("Even/enable")))
            stylesheet.setBoolValue(entry.key, true);
        if (KVStyleCatalogue::isPageTemplate(entry.key) &&
            (which == 1 || (which == 0 && entry.key == QLatin1String("Header/Title")))) {
            stylesheet.setStringValue(entry.key, repeated);
            ++templates;
        }
    }
    int pages = 0;
    for (auto _ : state) {
        ScorePages shown(*score, &stylesheet, PageDisplay, 1.0f);
        pages = shown.pageCount();
        benchmark::DoNotOptimize(shown.paintPage(0));
    }
    state.counters["templates"] = templates;
    state.counters["pages"] = pages;
}

void modeSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bars", "mode"});
    for (int mode : {PageDisplay, ParchmentDisplay, HorizontalScreenDisplay, VerticalScreenDisplay})
        for (int bars : {250, 500, 1000})
            b->Args({bars, mode});
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bars", "tracks"});
    for (int bars : {50, 100, 200, 400, 800})
        b->Args({bars, 2});
    b->Args({100, 6});
}

BENCHMARK(BM_Load)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToFirstPage)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FurtherPage)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBarEdit)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongFieldTemplates)
    ->ArgName("case")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowInMode)->Apply(modeSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--write-score") == 0) {
        int notes = 0;
        QFile out(QString::fromLocal8Bit(argv[4]));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        out.write(testsupport::generatedScore(std::atoi(argv[2]), std::atoi(argv[3]), &notes));
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Each full layout also prints its time ("[RENDERER] UpdateAll"): filter those lines out.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
