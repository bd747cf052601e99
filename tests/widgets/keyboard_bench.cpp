// Time to paint the instrument view's fretboard (six strings, partial capo, left- and
// right-handed) by the number of lit notes, the piano, and the drum list by its number of
// sounds. The sound engine's thread waits at most one paint for the view's lock.
#include "widgets/keyboard.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A non-null pointer made from its own address. There is no track behind it, so it may be compared
// with null but must not be dereferenced.
const kv::Track* const kTrack = reinterpret_cast<const kv::Track*>(&kTrack);
const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Call it last: the size is taken from the picture set up before, and the image is allocated once,
// outside the timed loop. The count given at the end is the N of the complexity fit.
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
    // Note 7 is "G" on string 1 at fret 10. The frets run through 0, 5, 10, 15 and 20, so places
    // repeat after 30 notes; as nothing is replaced, the markers then pile up and the list keeps
    // growing.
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
    // 7 and 108 have no common factor, so 108 notes light each key from 12 to 119 once, and no
    // note is lost as a duplicate.
    for (int i = 0; i < notes; ++i)
        keyboard.addPitchedNote(12 + (i * 7) % 108, QColor(0xfd, 0xc7, 0x27), i % 2 == 0);
    paintRepeatedly(state, keyboard, notes);
}

void BM_DrumListPaint(benchmark::State& state)
{
    QFile font(QStringLiteral(":/renderer/resources/notes.svg"));
    if (!font.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no music font");
        return;
    }
    Keyboard keyboard;
    keyboard.setTrack(kTrack);
    keyboard.loadMusicFont(font.readAll());
    // The list is drawn only when this source gives a line; without a value the benchmark would
    // time an empty paint.
    keyboard.setCursorLineSource([] { return std::optional<int>(3); });
    const int sounds = int(state.range(0));
    std::vector<UnpitchedEntry> entries(sounds);
    for (int i = 0; i < sounds; ++i) {
        entries[i].elementId = i;
        entries[i].elementName = QStringLiteral("Drum %1").arg(i);
        entries[i].variationName = QStringLiteral("Normal");
        entries[i].staffPosition = i % 12 - 3;
        entries[i].glyphName = i % 3 ? QStringLiteral("quarter") : QStringLiteral("cross");
    }
    keyboard.setDrumKit(5, entries);
    // Hits go to entries already in the kit, so this follows setDrumKit and lights every second
    // sound.
    for (int i = 0; i < sounds; i += 2)
        keyboard.startUnpitchedNote(i, 0, QColor(0x67, 0x91, 0xb9));
    paintRepeatedly(state, keyboard, sounds);
}

} // namespace

// The linear fit uses the note counts set in paintRepeatedly.
BENCHMARK(BM_FretboardPaint)
    ->Arg(1)
    ->Arg(12)
    ->Arg(48)
    ->Arg(144)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_FretboardPaintLeftHanded)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PianoPaint)->Arg(0)->Arg(12)->Arg(108)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrumListPaint)->Arg(1)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);
