#pragma once

#include "events/rational.h"
#include "kv/guitartuning.h"
#include "playback/stringhints.h"

#include <QColor>

#include <array>
#include <atomic>

class KeyboardController;

namespace kv {
class Bar;
class Beat;
class Note;
} // namespace kv

// Puts the notes of a score on the instrument panel: which operation of the panel shows or takes
// off a note for the picture shown (piano, fretboard, unpitched list), where a pitched note goes
// on a fretboard, and the preview of a bar or of the next beat.
//
// Threads: the GUI thread shows the cursor's notes; the engine's thread shows and takes off the
// notes that start and end while the score plays. Both read the score; neither writes it: the
// strings chosen for pitched notes are kept in the placer's own hint table. Nothing here
// allocates or waits longer than the panel's operations do.
class PanelNotePlacer
{
public:
    // The fretboard a pitched track is shown on: six strings from E2 to E4.
    static const kv::GuitarTuning& defaultTuning();
    // The colour of the notes of each voice.
    static QColor voiceColor(int voice);
    // Frets a pitched note may take on the default tuning.
    static constexpr int MaxFret = 24;

    explicit PanelNotePlacer(KeyboardController& panel) : m_panel(panel) {}

    KeyboardController& panel() const { return m_panel; }

    // Strings already taken in the beat being shown.
    using TakenStrings = std::array<bool, kv::GuitarTuning::MaxStrings>;

    // Shows one note. `key` is the MIDI key a piano lights; `replace` takes off the note already
    // on the string first. With `taken` the pitched note goes on a free string of the beat (the
    // cursor's way); without, on its remembered string or the first that can play it.
    void show(const kv::Note& note, int key, const QColor& color, bool filled, bool replace,
              TakenStrings* taken);
    // Takes off a note that ended, lit with `key`.
    void takeOff(const kv::Note& note, int key);
    // Shows every note of a beat, highest first, in its voice's colour, on strings not yet taken.
    void showBeat(const kv::Beat& beat, bool filled, TakenStrings& taken);
    // Shows the beats that sound together at `offset` of a bar, one per voice, each note on its
    // own string.
    void showBeatsAt(const kv::Bar& bar, const utils::rational& offset, bool filled);
    // Preview of every beat of a bar, voice by voice.
    void previewBar(const kv::Bar& bar);
    // Preview of the beats, in every voice, at the drawing offset of the beat after `beat`,
    // placed as beats that sound together.
    void previewNextBeat(const kv::Beat& beat);

    // Forgets the strings chosen so far (another track is followed).
    void forgetStrings() { m_hints.clear(); }
    const StringHints& hints() const { return m_hints; }

private:
    void placeOnDefaultTuning(const kv::Note& note, const QColor& color, bool filled, bool replace,
                              TakenStrings* taken);

    KeyboardController& m_panel;
    StringHints m_hints;
};
