// Time from the open command's chosen file to the first painted page of its tab, for the example
// scores and for generated scores of growing size (run by hand, not by CTest):
//   bench_document_open [--benchmark_filter=...]
#include "document/documentview.h"
#include "features/openfilefeature.h"
#include "isolatedenvironment.h"
#include "kv/scoreio.h"
#include "support/generatedscore.h"
#include "support/webenginesandbox.h"
#include "widgets/scriptedmessagepresenter.h"
#include "windowtesthelper.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Notes when the first paint of a score view ends after its clock was started.
class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || paintedAfterNs >= 0 ||
            !watched->inherits("KVRenderer"))
            return false;
        watched->event(event);
        paintedAfterNs = clock.nsecsElapsed();
        return true;
    }
    QElapsedTimer clock;
    qint64 paintedAfterNs = -1;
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
// of its page and closes the tab again.
void openAndPaint(benchmark::State& state, const QString& path)
{
    KorvalinWindow& w = window();
    OpenFileFeature* openFile = w.feature<OpenFileFeature>();
    for (auto _ : state) {
        PaintWatch watch;
        qApp->installEventFilter(&watch);
        watch.clock.start();
        if (!openFile->openScoreFile(path)) {
            state.SkipWithError("the score did not open");
            break;
        }
        while (watch.paintedAfterNs < 0 && watch.clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        qApp->removeEventFilter(&watch);
        state.SetIterationTime(double(watch.paintedAfterNs) / 1e9);
        w.closeCurrentDocumentView();
        QCoreApplication::processEvents();
    }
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
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/generated-%1.musicxml").arg(state.range(0));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        int notes = 0;
        file.write(testsupport::generatedScore(int(state.range(0)), 6, &notes));
    }
    openAndPaint(state, path);
}
BENCHMARK(BM_OpenGenerated)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->UseManualTime()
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
