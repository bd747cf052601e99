#include "kv/music.h"

#include "kv/bar.h"
#include "kv/masterbar.h"
#include "kv/note.h"
#include "kv/scoremodel.h"
#include "kv/track.h"

namespace kv {

namespace {

// Pitch class → step and accidental, spelled with sharps and with flats.
constexpr int SharpSteps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr int FlatSteps[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr int StepPitchClass[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr char Letters[] = "CDEFGAB";

int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Diatonic number (octave * 7 + step) of a clef's top line.
int topLineDiatonic(int clef)
{
    switch (clef) {
    case Bar::Bass:
        return 3 * 7 + 5; // A3
    case Bar::BassOctaveDown:
        return 2 * 7 + 5; // A2
    case Bar::BassOctaveUp:
        return 4 * 7 + 5; // A4
    case Bar::BaritoneF:
    case Bar::BaritoneC:
        return 4 * 7 + 0; // C4
    case Bar::Alto:
        return 4 * 7 + 4; // G4
    case Bar::Tenor:
        return 4 * 7 + 2; // E4
    case Bar::MezzoSoprano:
        return 4 * 7 + 6; // B4
    case Bar::Soprano:
        return 5 * 7 + 1; // D5
    case Bar::French:
        return 5 * 7 + 5; // A5
    case Bar::TrebleOctaveDown:
        return 4 * 7 + 3; // F4
    case Bar::TrebleOctaveUp:
        return 6 * 7 + 3; // F6
    default:
        return 5 * 7 + 3; // F5
    }
}

} // namespace

NoteName Music::noteNameFromPitch(int pitch, bool sharps, int* accidental)
{
    const int pc = ((pitch % 12) + 12) % 12;
    NoteName name;
    name.step = sharps ? SharpSteps[pc] : FlatSteps[pc];
    const int diff = pc - StepPitchClass[name.step];
    name.accidental = diff > 0 ? Sharp : diff < 0 ? Flat : Natural;
    name.octave = floorDiv(pitch, 12) - 1;
    if (accidental)
        *accidental = name.accidental;
    return name;
}

std::string Music::noteNameToString(const NoteName& name)
{
    if (name.step < 0 || name.step > 6)
        return {};
    std::string s(1, Letters[name.step]);
    switch (name.accidental) {
    case DoubleFlat:
        return s + "bb";
    case Flat:
        return s + "b";
    case Sharp:
        return s + "#";
    case DoubleSharp:
        return s + "x";
    default:
        return s;
    }
}

int Music::staffLineFromPitch(int pitch, int clef, int ottavia)
{
    return staffLineFromNoteName(noteNameFromPitch(pitch + 12 * ottavia, true), clef);
}

int Music::staffLineFromNoteName(const NoteName& name, int clef)
{
    const int diatonic = name.octave * 7 + name.step;
    return topLineDiatonic(clef) - diatonic;
}

int Music::pitchFromStaffLine(int line, int clef, int ottavia)
{
    const int diatonic = topLineDiatonic(clef) - line;
    const int octave = floorDiv(diatonic, 7);
    const int step = diatonic - octave * 7;
    const int written = (octave + 1) * 12 + StepPitchClass[step];
    return written - 12 * ottavia;
}

KeySignature Music::keySignatureForBar(const Bar* bar)
{
    const MasterBar* mb = bar ? bar->masterBar() : nullptr;
    if (!mb)
        return KeySignature();
    const KeySignature key = mb->keySignature();
    const Track* track = bar->parentTrack();
    const int semitones = track->standardNotationSounding().semitones;
    KeySignature derived = key;
    if (semitones != 0 && !track->model()->concertTone()) {
        // Each semitone up adds seven sharps; keep the spelling with at most six accidentals.
        const int shifted = key.getNbAccidentals() + 7 * semitones;
        derived = KeySignature(((shifted % 12) + 12 + 6) % 12 - 6, key.isMinor());
    }
    // The staff's own key: another spelling of the same key, or a key of its own (the staves
    // of one part may write different keys). In concert tone only a respelling still holds.
    if (const std::optional<KeySignature>& written = bar->writtenKey()) {
        const bool respelled = (written->getNbAccidentals() - derived.getNbAccidentals()) % 12 == 0;
        if (respelled || semitones == 0 || !track->model()->concertTone())
            return *written;
    }
    return derived;
}

int Music::midi(const Note& note)
{
    return note.pitch();
}

} // namespace kv
