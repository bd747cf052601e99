// Measures the transport as a user feels it, on a device that pulls 1024-frame blocks at the
// pace of a sound card (44,100 Hz):
//   latency: from the Play action to the first block with sound handed to the device, 20 runs
//            per score, each from the first bar whose first beat sounds;
//   stall:   the longest time the GUI thread does not come back to its event loop while a score
//            plays for a few seconds with the view shown and following the playing position.
// Scores: the examples and generated guitar scores of growing size.
//
//   bench_transport [--seconds N]

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "playback/transportrig.h"
#include "support/generatedscore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Subject
{
    QString name;
    QByteArray bytes;
};

// Everything a measurement needs around one loaded score.
struct Player
{
    explicit Player(const QByteArray& bytes)
        : rig(std::make_unique<testsupport::TransportRig<Document>>(bytes)), clock(rig->host),
          host(rig->host), document(rig->document), view(rig->view),
          play(rig->window.action("actionSoundPlay"))
    {
    }
    // The output and its device thread go while the clock is still there to be called.
    ~Player() { rig.reset(); }

    // Puts the cursor on the first beat that sounds in track 0.
    void cursorToFirstSound() const
    {
        kv::Score& score = *document->score();
        kv::Track* track = score.track(0);
        for (int bar = 0; track && bar < track->barCount(); ++bar) {
            kv::Voice* voice = track->bar(bar)->voice(0);
            for (int i = 0; voice && i < voice->beatCount(); ++i) {
                if (!voice->beat(i)->isRest()) {
                    score.cursor()->moveToBeat(voice->beat(i));
                    return;
                }
            }
        }
    }

    // Plays until the device has been handed a block with sound; the time it took, in ms.
    double latencyOfOnePlay()
    {
        cursorToFirstSound();
        clock.reset();
        const Clock::time_point start = Clock::now();
        play->trigger();
        while (!clock.heard() && Clock::now() - start < std::chrono::seconds(5))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms =
            std::chrono::duration<double, std::milli>(clock.heardAt() - start).count();
        play->trigger();
        return ms;
    }

    std::unique_ptr<testsupport::TransportRig<Document>> rig;
    testsupport::FirstSoundClock clock;
    testsupport::PlayingHost& host;
    Document* document = nullptr;
    std::unique_ptr<DocumentView>& view;
    QAction* play = nullptr;
};

// The longest gap between two turns of the event loop while the score plays, in ms; a 1 ms timer
// marks the turns.
double longestStall(Player& player, int seconds, int* notifications)
{
    player.view->resize(1280, 800);
    player.view->show();
    QCoreApplication::processEvents();
    player.document->score()->cursor()->moveFirstBar();
    int notified = 0;
    QObject::connect(player.host.audio.get(), &AudioLayer::notify, [&] { ++notified; });
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    player.play->trigger();
    clock.start();
    tick.start();
    while (clock.elapsed() < seconds * 1000 && !player.document->isStopped())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tick.stop();
    if (!player.document->isStopped())
        player.play->trigger();
    player.view->hide();
    *notifications = notified;
    return longest / 1e6;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    int seconds = 6;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    kv::registerScoreImporters();

    const QString examples = QStringLiteral(PLENORA_SOURCE_DIR "/src/resources/examples/");
    std::vector<Subject> subjects;
    for (const char* name :
         {"harbour-lights.kvx", "ember-road.kvx", "backbeat-groove.kvx", "study-in-a-minor.kvx"})
        subjects.push_back({QLatin1String(name), readFile(examples + QLatin1String(name))});
    for (auto [bars, tracks] : {std::pair{100, 6}, std::pair{400, 6}, std::pair{400, 12}}) {
        int notes = 0;
        subjects.push_back({QStringLiteral("generated %1 bars x %2 tracks").arg(bars).arg(tracks),
                            testsupport::generatedScore(bars, tracks, &notes)});
    }

    std::printf("%-34s %9s %9s %9s %9s %12s\n", "score", "lat min", "lat med", "lat max",
                "stall max", "notifs/s");
    for (const Subject& subject : subjects) {
        Player player(subject.bytes);
        if (!player.document) {
            std::printf("%-34s does not load\n", qPrintable(subject.name));
            continue;
        }
        std::vector<double> latencies;
        for (int run = 0; run < 20; ++run)
            latencies.push_back(player.latencyOfOnePlay());
        std::sort(latencies.begin(), latencies.end());
        int notifications = 0;
        const double stall = longestStall(player, seconds, &notifications);
        std::printf("%-34s %7.1fms %7.1fms %7.1fms %7.1fms %12.1f\n", qPrintable(subject.name),
                    latencies.front(), latencies[latencies.size() / 2], latencies.back(), stall,
                    notifications / double(seconds));
        std::fflush(stdout);
    }
    return 0;
}
