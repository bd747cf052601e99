// Latency of the beat preview as a user hears it: from the request (the key that edits a beat
// raises it on the score's event bus) to the first block with sound handed to a device that pulls
// 1024-frame blocks at the pace of a sound card (44,100 Hz). Generated guitar scores of growing
// size: the preview copies one beat, but it also copies the document's engine settings first.
// Run by hand, not by CTest:
//
//   bench_beat_preview [--benchmark_filter=...]

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreevents.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "playback/transportrig.h"
#include "support/generatedscore.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// A loaded generated score with the transport attached and the preview switched on.
struct PreviewPlayer
{
    PreviewPlayer(int bars, int tracks)
        : rig(std::make_unique<testsupport::TransportRig<Document>>(
              testsupport::generatedScore(bars, tracks, &notes))),
          clock(rig->host)
    {
        if (rig->transport)
            rig->transport->setPlaybackWhileEditing(true);
    }
    // The output and its device thread go while the clock is still there to be called.
    ~PreviewPlayer() { rig.reset(); }

    // Puts the cursor on the first beat of track 0 that sounds, in the middle of the score.
    bool cursorToSound() const
    {
        kv::Score& score = *rig->document->score();
        const kv::Track* track = score.track(0);
        for (int bar = track ? track->barCount() / 2 : 0; track && bar < track->barCount(); ++bar) {
            const kv::Voice* voice = track->bar(bar)->voice(0);
            for (int i = 0; voice && i < voice->beatCount(); ++i) {
                if (!voice->beat(i)->isRest())
                    return score.cursor()->moveToBeat(voice->beat(i));
            }
        }
        return false;
    }

    // One preview from the request to the first block with sound; in seconds, or a negative
    // value when nothing sounded within a second.
    double latencyOfOnePreview()
    {
        clock.reset();
        const Clock::time_point start = Clock::now();
        rig->document->score()->signalContainer().emitEvent(this, kv::evt::RequestPlayBeat{});
        while (!clock.heard() && Clock::now() - start < std::chrono::seconds(1))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const bool heard = clock.heard();
        const Clock::time_point heardAt = clock.heardAt();
        rig->host.audio->stop(true);
        QCoreApplication::processEvents();
        return heard ? std::chrono::duration<double>(heardAt - start).count() : -1.0;
    }

    int notes = 0;
    std::unique_ptr<testsupport::TransportRig<Document>> rig;
    testsupport::FirstSoundClock clock;
};

// Arguments: bars, tracks.
void BM_BeatPreviewFirstSound(benchmark::State& state)
{
    PreviewPlayer player(int(state.range(0)), int(state.range(1)));
    if (!player.rig->document || !player.cursorToSound()) {
        state.SkipWithError("the generated score does not load or has no sounding beat");
        return;
    }
    double worst = 0.0;
    for (auto _ : state) {
        const double seconds = player.latencyOfOnePreview();
        if (seconds < 0.0) {
            state.SkipWithError("the preview stayed silent");
            return;
        }
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK(BM_BeatPreviewFirstSound)
    ->ArgNames({"bars", "tracks"})
    ->Args({10, 1})
    ->Args({100, 6})
    ->Args({400, 6})
    ->Args({400, 12})
    ->Args({1600, 12})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    kv::registerScoreImporters();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
