/*
 * Turns notes of the score into operations of the instrument panel. Showing a note and taking it
 * off choose their branch from the same two types, the note's own and the one the panel
 * effectively shows, so a note leaves by the way it came as long as the panel's choice stays the
 * same. Drawing a beat sorts its notes and hands a table of taken strings down to each of them,
 * while a note shown alone comes without a table. The hint table joins these paths: the string
 * chosen for a pitched note when it is placed is looked up again when it is taken off.
 */
#include "playback/panelnoteplacer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/instrument.h"
#include "kv/note.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "playback/keyboardcontroller.h"

#include <algorithm>

namespace {

// Both kinds go to the panel's unpitched operations, so show() and takeOff() test them with one
// mask and leave elementOf() to tell them apart.
constexpr int kUnpitched = kv::Instrument::Unpitched | kv::Instrument::DrumKitType;
// More notes in one beat than any instrument plays at once are not shown.
constexpr int kMaxBeatNotes = 32;

const kv::Track* trackOf(const kv::Note& note)
{
    const kv::Bar* bar = note.bar();
    return bar ? bar->parentTrack() : nullptr;
}

int voiceOf(const kv::Note& note)
{
    const kv::Beat* beat = note.parentBeat();
    const kv::Voice* voice = beat ? beat->parentVoice() : nullptr;
    return voice ? voice->index() : 0;
}

// A note on a string stands on its fret counted from the nut: frets are counted from the capo,
// and from the partial capo on the strings it holds.
int fretFromNut(const kv::Note& note)
{
    const kv::Track* track = trackOf(note);
    // If the track gives 2 for the string, a note written at fret 3 stands at 5; a note without a
    // track keeps its written fret.
    return (track ? track->partialCapoFretOnString(note.string()) : 0) + note.fret();
}

// The element an unpitched note lights: the kit element's key, or the single instrument's 0.
int elementOf(int kind, int key)
{
    return (kind & kv::Instrument::DrumKitType) ? key : 0;
}

} // namespace

const kv::GuitarTuning& PanelNotePlacer::defaultTuning()
{
    static const kv::GuitarTuning tuning({40, 45, 50, 55, 59, 64});
    return tuning;
}

QColor PanelNotePlacer::voiceColor(int voice)
{
    static const std::array<QColor, 4> colors = {QColor(0xfd, 0xc7, 0x27), QColor(0x95, 0xbd, 0x97),
                                                 QColor(0xbd, 0x8a, 0x89),
                                                 QColor(0x67, 0x91, 0xb9)};
    // A voice outside the table takes the nearest colour: 5 is drawn as voice 3, and -1 as voice
    // 0.
    return colors[std::size_t(std::clamp(voice, 0, 3))];
}

void PanelNotePlacer::show(const kv::Note& note, int key, const QColor& color, bool filled,
                           bool replace, TakenStrings* taken)
{
    const int own = note.type();
    // Both types are needed: the effective one selects the picture, and the note's own one tells
    // the fretboard branches whether the note brings its own string or needs one chosen. A note
    // that fits no branch is not shown.
    const int kind = m_panel.effectiveType(own);
    if (kind & kUnpitched) {
        m_panel.startUnpitchedNote(elementOf(kind, key), 0, color);
    } else if (kind & kv::Instrument::Pitched) {
        m_panel.addPitchedNote(key, color, filled);
    } else if ((kind & kv::Instrument::Stringed) && (own & kv::Instrument::Stringed)) {
        m_panel.addStrungNote(note.string(), fretFromNut(note), color, filled, replace);
    } else if ((kind & kv::Instrument::Stringed) && (own & kv::Instrument::Pitched)) {
        placeOnDefaultTuning(note, color, filled, replace, taken);
    }
}

void PanelNotePlacer::placeOnDefaultTuning(const kv::Note& note, const QColor& color, bool filled,
                                           bool replace, TakenStrings* taken)
{
    const kv::GuitarTuning& tuning = defaultTuning();
    const int count = tuning.stringCount();
    const int pitch = note.pitch();
    const int hint = m_hints.hint(&note);
    // Without a table only the pitch decides. The search runs just when no string is remembered,
    // and its result is stored so that takeOff() later finds the same place.
    if (!taken) {
        int string = hint;
        int fret = string >= 0 ? tuning.fret(string, pitch, MaxFret) : -1;
        if (string < 0 && tuning.firstStringAndFret(pitch, 0, MaxFret, &string, &fret))
            m_hints.setHint(&note, string);
        if (string >= 0 && fret >= 0)
            m_panel.addStrungNote(string, fret, color, filled, replace);
        return;
    }
    // The remembered string, when it is free and still plays the pitch.
    if (hint >= 0 && hint < count && !(*taken)[std::size_t(hint)]) {
        const int fret = tuning.fret(hint, pitch, MaxFret);
        if (fret >= 0) {
            m_panel.addStrungNote(hint, fret, color, filled, replace);
            (*taken)[std::size_t(hint)] = true;
            return;
        }
    }
    // The search can return a string beyond `start` that is already taken, so it is repeated from
    // each further start. When every playable string is taken, the note is left out and no hint is
    // stored.
    for (int start = 0; start < count; ++start) {
        int string = -1;
        int fret = -1;
        if ((*taken)[std::size_t(start)] ||
            !tuning.firstStringAndFret(pitch, start, MaxFret, &string, &fret) ||
            (*taken)[std::size_t(string)])
            continue;
        m_panel.addStrungNote(string, fret, color, filled, replace);
        // This replaces a remembered string that was taken or could not play the pitch, so a later
        // show() without a table uses the place drawn here.
        m_hints.setHint(&note, string);
        (*taken)[std::size_t(string)] = true;
        return;
    }
}

void PanelNotePlacer::takeOff(const kv::Note& note, int key)
{
    const int own = note.type();
    const int kind = m_panel.effectiveType(own);
    if (kind & kUnpitched) {
        m_panel.stopUnpitchedNote(elementOf(kind, key), 0);
    } else if (kind & kv::Instrument::Pitched) {
        m_panel.removePitchedNote(key);
    } else if ((kind & kv::Instrument::Stringed) && (own & kv::Instrument::Stringed)) {
        m_panel.removeStrungNote(note.string(),
                                 m_panel.fretboard().name(note.string(), fretFromNut(note)).fret);
    } else if ((kind & kv::Instrument::Stringed) && (own & kv::Instrument::Pitched)) {
        // The choice made in placeOnDefaultTuning() is repeated here instead of being read back
        // from the panel, so both must use the same tuning, fret limit and starting string.
        const kv::GuitarTuning& tuning = defaultTuning();
        int string = m_hints.hint(&note);
        int fret = string >= 0 ? tuning.fret(string, note.pitch(), MaxFret) : -1;
        // A note whose string could not be kept is found where it was placed.
        if (string < 0)
            tuning.firstStringAndFret(note.pitch(), 0, MaxFret, &string, &fret);
        if (string >= 0 && fret >= 0)
            m_panel.removeStrungNote(string, fret);
    }
}

void PanelNotePlacer::showBeat(const kv::Beat& beat, bool filled, TakenStrings& taken)
{
    std::array<const kv::Note*, kMaxBeatNotes> notes{};
    // The limit applies before sorting: of 40 notes the first 32 in the beat's order are kept,
    // whatever their pitch.
    const int count = std::min(beat.noteCount(), kMaxBeatNotes);
    for (int i = 0; i < count; ++i)
        notes[std::size_t(i)] = beat.note(i);
    // Highest first, equal pitches in the beat's order; a sort in place, as nothing may allocate.
    for (int i = 1; i < count; ++i) {
        // Each note moves left past lower ones: pitches 40, 64, 52 become 64, 40, 52 and then 64,
        // 52, 40. A null entry counts as -1 and so ends up behind the real notes.
        const kv::Note* moving = notes[std::size_t(i)];
        const int pitch = moving ? moving->pitch() : -1;
        int j = i;
        for (; j > 0; --j) {
            const kv::Note* before = notes[std::size_t(j - 1)];
            if ((before ? before->pitch() : -1) >= pitch)
                break;
            notes[std::size_t(j)] = before;
        }
        notes[std::size_t(j)] = moving;
    }
    // The order matters because strings are given out as notes arrive, so the higher notes choose
    // first.
    for (int i = 0; i < count; ++i) {
        if (const kv::Note* note = notes[std::size_t(i)])
            show(*note, note->pitch(), voiceColor(voiceOf(*note)), filled, false, &taken);
    }
}

void PanelNotePlacer::showBeatsAt(const kv::Bar& bar, const utils::rational& offset, bool filled)
{
    // One table serves all voices, so a pitched note of a later voice avoids the strings that
    // earlier voices took.
    TakenStrings taken{};
    for (int v = 0; v < bar.voiceCount(); ++v) {
        if (const kv::Beat* beat = bar.findBeatAtSoundingOffset(offset, v))
            showBeat(*beat, filled, taken);
    }
}

void PanelNotePlacer::previewBar(const kv::Bar& bar)
{
    for (int v = 0; v < bar.voiceCount(); ++v) {
        const kv::Voice* voice = bar.voice(v);
        for (int b = 0; voice && b < voice->beatCount(); ++b) {
            // Each beat starts with all strings free, since the beats of a voice follow one
            // another and may use the same string again.
            TakenStrings taken{};
            if (const kv::Beat* beat = voice->beat(b))
                showBeat(*beat, false, taken);
        }
    }
}

void PanelNotePlacer::previewNextBeat(const kv::Beat& beat)
{
    const kv::Beat* next = beat.nextBeat(kv::Beat::CrossBars | kv::Beat::SkipGraces);
    // The next beat may lie in another bar than `beat`, so the bar searched below is taken from
    // the next beat itself. At the end of the score there is none, and nothing is drawn.
    const kv::Bar* bar = next ? next->bar() : nullptr;
    if (!bar)
        return;
    const utils::rational offset = next->drawingOffset();
    TakenStrings taken{};
    for (int v = 0; v < bar->voiceCount(); ++v) {
        if (const kv::Beat* at = bar->findBeatAtDrawingOffset(offset, v))
            showBeat(*at, false, taken);
    }
}
