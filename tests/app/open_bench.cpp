// Time from the open command's chosen file to the first painted page of its tab, for the example
// scores and for generated scores of growing size (run by hand, not by CTest):
//   bench_document_open [--benchmark_filter=...]
// BM_OpenLarge also counts the time to the end of the layout (full_layout_ms), which goes on in
// slices between events after the first page, and the longest time the window served no event
// meanwhile (longest_gap_ms).
#include "document/documentview.h"
#include "features/openfilefeature.h"
#include "isolatedenvironment.h"
#include "kv/scoreio.h"
#include "renderer/kvrenderer.h"
#include "support/generatedscore.h"
#include "support/rendererprobe.h"
#include "support/webenginesandbox.h"
#include "widgets/scriptedmessagepresenter.h"
#include "windowtesthelper.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// Notes when the first paint of a score view that shows systems ends after its clock was
// started.
class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* renderer = qobject_cast<KVRenderer*>(watched);
        if (event->type() != QEvent::Paint || paintedAfterNs >= 0 || !renderer ||
            RendererProbe::core(*renderer)->systems().empty())
            return false;
        watched->event(event);
        paintedAfterNs = clock.nsecsElapsed();
        laidOut = RendererProbe::core(*renderer);
        return true;
    }
    QElapsedTimer clock;
    qint64 paintedAfterNs = -1;
    const KVRendererImpl* laidOut = nullptr;
};

struct Opened
{
    double firstPageMs = 0;
    double fullLayoutMs = 0;
    double longestGapMs = 0;
};

// The window the benchmarks open scores in, made on first use; main() closes it while the
// application still exists.
std::unique_ptr<KorvalinWindow> shownWindow;

KorvalinWindow& window()
{
    if (!shownWindow) {
        kv::registerScoreImporters();
        shownWindow = makeStartedWindow();
        shownWindow->resize(1000, 700);
        shownWindow->show();
    }
    return *shownWindow;
}

// Opens `path` the way the open command does once the file is chosen, waits for the first paint
// of its page and for the end of its layout, and closes the tab again.
Opened openOnce(const QString& path)
{
    KorvalinWindow& w = window();
    OpenFileFeature* openFile = w.feature<OpenFileFeature>();
    Opened opened;
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    watch.clock.start();
    if (!openFile->openScoreFile(path)) {
        qApp->removeEventFilter(&watch);
        return {};
    }
    while (watch.paintedAfterNs < 0 && watch.clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    qApp->removeEventFilter(&watch);
    opened.firstPageMs = double(watch.paintedAfterNs) / 1e6;
    // The rest of the layout, with a timer of the window's ticking meanwhile.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    ticks.start();
    while (watch.laidOut && watch.laidOut->isLayingOut() && watch.clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticks.stop();
    opened.fullLayoutMs = double(watch.clock.nsecsElapsed()) / 1e6;
    opened.longestGapMs = double(std::max(longest, sinceTick.nsecsElapsed())) / 1e6;
    w.closeCurrentDocumentView();
    QCoreApplication::processEvents();
    return opened;
}

// The first painted page as the manual time; with `layoutCounters` also full_layout_ms and
// longest_gap_ms.
void openAndPaint(benchmark::State& state, const QString& path, bool layoutCounters = false)
{
    double layout = 0;
    double gap = 0;
    for (auto _ : state) {
        const Opened opened = openOnce(path);
        if (opened.firstPageMs <= 0) {
            state.SkipWithError("the score did not open");
            break;
        }
        state.SetIterationTime(opened.firstPageMs / 1e3);
        layout += opened.fullLayoutMs;
        gap = std::max(gap, opened.longestGapMs);
    }
    if (!layoutCounters)
        return;
    state.counters["full_layout_ms"] =
        benchmark::Counter(layout, benchmark::Counter::kAvgIterations);
    state.counters["longest_gap_ms"] = gap;
}

// A MusicXML file of the bytes `make` gives, written once into a folder of the benchmark's.
QString scoreFile(const QString& name, const std::function<QByteArray()>& make)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QLatin1Char('/') + name;
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(make());
    }
    return path;
}

void BM_OpenExample(benchmark::State& state, const char* name)
{
    openAndPaint(state, qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                            QStringLiteral("/src/resources/examples/") + QLatin1String(name));
}
BENCHMARK_CAPTURE(BM_OpenExample, ember_road, "ember-road.kvx")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenExample, harbour_lights, "harbour-lights.kvx")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenExample, backbeat_groove, "backbeat-groove.kvx")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenExample, study_in_a_minor, "study-in-a-minor.kvx")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A generated guitar score of 6 tracks and range(0) bars, written as MusicXML.
void BM_OpenGenerated(benchmark::State& state)
{
    const int bars = int(state.range(0));
    openAndPaint(state, scoreFile(QStringLiteral("generated-%1.musicxml").arg(bars), [bars] {
                     int notes = 0;
                     return testsupport::generatedScore(bars, 6, &notes);
                 }));
}
BENCHMARK(BM_OpenGenerated)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One guitar over range(0) bars of quarter notes (10,000 weigh the readers' whole layout budget):
// the manual time is the first painted page; full_layout_ms the end of the layout, both from the
// chosen file; longest_gap_ms the longest time the window served no event between them.
void BM_OpenLarge(benchmark::State& state)
{
    const int bars = int(state.range(0));
    openAndPaint(state,
                 scoreFile(QStringLiteral("large-%1.musicxml").arg(bars),
                           [bars] { return testsupport::quarterNoteGuitarScore(bars); }),
                 true);
}
BENCHMARK(BM_OpenLarge)
    ->ArgName("bars")
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(7000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    env.apply();
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    korvalin.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shownWindow.reset();
    return 0;
}
