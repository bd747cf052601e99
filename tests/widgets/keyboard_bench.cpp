// Time to paint the instrument view's fretboard (six strings, partial capo, left- and
// right-handed) by the number of lit notes, and the piano for comparison.
#include "widgets/keyboard.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

const kv::Track* const kTrack = reinterpret_cast<const kv::Track*>(&kTrack);
const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

void paintRepeatedly(benchmark::State& state, Keyboard& keyboard, int notes)
{
    keyboard.resize(keyboard.sizeHint());
    QImage image(keyboard.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        keyboard.render(&painter);
    }
    state.SetComplexityN(notes);
}

void paintFretboard(benchmark::State& state, bool leftHanded)
{
    Keyboard keyboard;
    keyboard.setTrack(kTrack);
    keyboard.setLeftHanded(leftHanded);
    keyboard.setGuitar(kTrack, 6, 1, 2, 0b001011);
    const int notes = int(state.range(0));
    for (int i = 0; i < notes; ++i)
        keyboard.addStrungNote(QString::fromLatin1(kNames[i % 12]), i % 6, (i * 5) % 25,
                               QColor(0xfd, 0xc7, 0x27), i % 4 != 0, false);
    paintRepeatedly(state, keyboard, notes);
}

void BM_FretboardPaint(benchmark::State& state)
{
    paintFretboard(state, false);
}

void BM_FretboardPaintLeftHanded(benchmark::State& state)
{
    paintFretboard(state, true);
}

void BM_PianoPaint(benchmark::State& state)
{
    Keyboard keyboard;
    keyboard.setTrack(kTrack);
    keyboard.setPiano();
    const int notes = int(state.range(0));
    for (int i = 0; i < notes; ++i)
        keyboard.addPitchedNote(12 + (i * 7) % 108, QColor(0xfd, 0xc7, 0x27), i % 2 == 0);
    paintRepeatedly(state, keyboard, notes);
}

} // namespace

BENCHMARK(BM_FretboardPaint)
    ->Arg(1)
    ->Arg(12)
    ->Arg(48)
    ->Arg(144)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_FretboardPaintLeftHanded)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PianoPaint)->Arg(0)->Arg(12)->Arg(108)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
