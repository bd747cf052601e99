#include "features/notenameatcursor.h"

#include "document/documentview.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/drumkit.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int TablatureView = 2;
constexpr int NotationView = 1;
// The short drone string of a five-string banjo starts at this fret of the neck.
constexpr int DroneFret = 5;

// The note's name without its accidental, in the user's language (C..B in English).
QString letterOf(const kv::NoteName& name)
{
    static const char* const Letters[] = {
        QT_TRANSLATE_NOOP("NoteNameAtCursor", "C"), QT_TRANSLATE_NOOP("NoteNameAtCursor", "D"),
        QT_TRANSLATE_NOOP("NoteNameAtCursor", "E"), QT_TRANSLATE_NOOP("NoteNameAtCursor", "F"),
        QT_TRANSLATE_NOOP("NoteNameAtCursor", "G"), QT_TRANSLATE_NOOP("NoteNameAtCursor", "A"),
        QT_TRANSLATE_NOOP("NoteNameAtCursor", "B")};
    return name.step >= 0 && name.step <= 6
               ? QCoreApplication::translate("NoteNameAtCursor", Letters[name.step])
               : QString();
}

QString symbolOf(int accidental)
{
    return QString::fromStdString(kv::accidentadalToSymbolicString(accidental));
}

// The letter step (0 C .. 6 B) a pitch is written on when spelled with sharps.
int stepOfPitch(int pitch)
{
    static constexpr int StepOfPitchClass[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    return StepOfPitchClass[((pitch % 12) + 12) % 12];
}

bool isEOrB(int step)
{
    return step == 2 || step == 6;
}

// Semitones from the written notation to what sounds, beyond the instrument's own octave:
// the track's transposition and, on stringed tracks written in the untranslated tuning, the
// capo and the tuning offset. Nothing in concert tone.
int notationShift(const kv::Track& track, const CursorLineState& renderer)
{
    if (track.model()->concertTone())
        return 0;
    int shift = -track.standardNotationSounding().semitones;
    if (track.isStringed() && !renderer.translatedTuningImpactNotation)
        shift += track.capoFret() - track.tuning().pitchOffset();
    return shift;
}

QString drumNoteName(const kv::Note& note, const kv::Track& track)
{
    std::string element;
    if (const auto* kit = dynamic_cast<const kv::DrumKit*>(track.instrument()))
        if (const kv::DrumKit::Element* e = kit->findElementForKey(note.pitch()))
            element = e->name;
    if (element.empty())
        element = track.instrument()->name();
    // Every element of our kits plays one sound, its normal one.
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(element),
                                         QCoreApplication::translate("NoteNameAtCursor", "Normal"));
}

QString drumKitLineNames(const kv::Track& track, int line)
{
    const auto* kit = dynamic_cast<const kv::DrumKit*>(track.instrument());
    if (!kit)
        return {};
    QStringList names;
    for (int i = 0; i < kit->elementCount(); ++i)
        if (kit->element(i)->line == line)
            names << QString::fromStdString(kit->element(i)->name);
    return names.join(QStringLiteral(" | "));
}

// The open string under the cursor in tablature, as it sounds with the capo and the drone.
QString openStringName(const kv::ScoreCursor& cursor, const CursorLineState& renderer)
{
    const kv::Track& track = *cursor.track();
    const kv::GuitarTuning& tuning = track.tuning();
    const int string = tuning.stringCount() - 1 - renderer.line;
    if (string < 0 || string >= tuning.stringCount())
        return QStringLiteral("-");
    const kv::ScoreModel& model = *track.model();
    int capo = track.capoFret();
    int offset = 0;
    int droneBase = DroneFret;
    if (!model.concertTone()) {
        if (model.ignoreCapo() || model.useTuningOffset())
            capo = 0;
        droneBase = DroneFret - capo;
        if (model.useTuningOffset())
            offset = tuning.pitchOffset();
    }
    // The partial capo alone, above the capo.
    auto partialCapoOn = [&](int s) { return track.partialCapoFretOnString(s) - track.capoFret(); };
    int partial = partialCapoOn(string);
    const kv::StringedInstrument* instrument = cursor.trackInstrument();
    if (instrument && instrument->hasShortDroneString() && string == 0) {
        if (capo == 0)
            droneBase = track.capoFret() < DroneFret ? droneBase - track.capoFret() : 0;
        partial = std::max(droneBase, partialCapoOn(0));
    }
    const int pitch = tuning.tuning(string) + partial + offset + capo;
    int accidental = kv::Natural;
    const kv::NoteName name = kv::Music::noteNameFromPitch(pitch, true, &accidental);
    return letterOf(name) + symbolOf(accidental);
}

// The staff line under the cursor, named by its letter and the key's accidental; once the
// transposition or the capo moves it, the sounding pitch spelled in the key's direction.
QString notationLineName(const kv::ScoreCursor& cursor, const CursorLineState& renderer)
{
    const std::optional<CursorLinePitch> linePitch = pitchAtCursorLine(&cursor, renderer);
    if (!linePitch)
        return QStringLiteral("-");
    const kv::Bar& bar = *cursor.bar();
    if (notationShift(*cursor.track(), renderer) != 0) {
        const bool flats = kv::Music::keySignatureForBar(&bar).isFlat();
        return QString::fromStdString(
            kv::Music::noteNameToString(kv::Music::noteNameFromPitch(linePitch->pitch, !flats)));
    }
    const int clef = cursor.isBeatValid() ? bar.clefAt(cursor.beat()->drawingOffset()) : bar.clef();
    const int natural = kv::Music::pitchFromStaffLine(renderer.line, clef);
    const kv::NoteName spelled = kv::Music::noteNameFromPitch(natural, true);
    kv::NoteName name{stepOfPitch(natural),
                      kv::Music::keySignatureForBar(&bar).getAccidentalForNote(spelled.step), 4};
    return QString::fromStdString(kv::Music::noteNameToString(name));
}

// What the view's renderer tells of the cursor; nothing without renderer.
std::optional<CursorLineState> cursorLineState(const DocumentView* view)
{
    const KVRenderer* renderer = view ? view->renderer() : nullptr;
    if (!renderer)
        return std::nullopt;
    const KVRendererStylesheet* style = renderer->stylesheet();
    return CursorLineState{renderer->cursorLine(),
                           style && style->translatedTuningImpactNotation()};
}

} // namespace

std::optional<CursorLinePitch> pitchAtCursorLine(const kv::ScoreCursor* cursor,
                                                 const CursorLineState& renderer)
{
    if (!cursor || !cursor->isBarValid())
        return std::nullopt;
    const kv::Bar& bar = *cursor->bar();
    const int beatOttavia = cursor->isBeatValid() ? cursor->beat()->ottavia() : 0;
    // The clef in force at the cursor's beat (a clef may change inside the bar).
    const int clef =
        cursor->isBeatValid() ? bar.clefAt(cursor->beat()->drawingOffset()) : bar.clef();
    CursorLinePitch result;
    result.pitch = kv::Music::pitchFromStaffLine(renderer.line, clef, bar.ottavia() + beatOttavia);
    const kv::KeySignature key = kv::Music::keySignatureForBar(&bar);
    const int step = stepOfPitch(result.pitch);
    if (key.getNbAccidentals() != 0 && key.getAccidentalForNote(step) != kv::Natural) {
        if (key.getNbAccidentals() > 0) {
            ++result.pitch;
            result.sharpened = isEOrB(step);
        } else {
            --result.pitch;
            result.flattened = isEOrB(stepOfPitch(result.pitch));
        }
    }
    result.pitch += notationShift(*cursor->track(), renderer);
    return result;
}

std::optional<CursorLinePitch> pitchAtCursorLine(const DocumentView* view)
{
    const std::optional<CursorLineState> state = cursorLineState(view);
    return state ? pitchAtCursorLine(view->scoreCursor(), *state) : std::nullopt;
}

QString noteNameAtCursor(const kv::ScoreCursor* cursor, const CursorLineState* renderer)
{
    if (!cursor || !cursor->isTrackValid())
        return QStringLiteral("-");
    const kv::Track& track = *cursor->track();
    if (const kv::Note* note = cursor->note()) {
        if (note->type() & (kv::Instrument::Stringed | kv::Instrument::Pitched))
            return letterOf(note->displayedName()) + symbolOf(note->displayedAccidental().value());
        // Drum-kit notes are percussion notes with an element of the kit.
        if ((note->type() & (kv::Instrument::Unpitched | kv::Instrument::DrumKitType)) && renderer)
            return drumNoteName(*note, track);
        return QStringLiteral("-");
    }
    if (!renderer)
        return {};
    const int type = cursor->type();
    if (type & kv::Instrument::DrumKitType)
        return drumKitLineNames(track, renderer->line);
    if ((type & kv::Instrument::Stringed) && cursor->isBarValid()) {
        switch (cursor->trackViewType()) {
        case TablatureView:
            return openStringName(*cursor, *renderer);
        case NotationView:
            return notationLineName(*cursor, *renderer);
        default:
            return QStringLiteral("-");
        }
    }
    if ((type & kv::Instrument::Pitched) && cursor->isBarValid())
        return notationLineName(*cursor, *renderer);
    if (type & kv::Instrument::Unpitched)
        return QString::fromStdString(track.instrument()->name());
    return {};
}

QString noteNameAtCursor(const DocumentView* view)
{
    const std::optional<CursorLineState> state = cursorLineState(view);
    return noteNameAtCursor(view ? view->scoreCursor() : nullptr, state ? &*state : nullptr);
}
