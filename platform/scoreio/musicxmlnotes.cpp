#include "scoreio/musicxmlreader.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/drumkit.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "scoreio/musicxmlrhythm.h"
#include "scoreio/musicxmlutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kv {

using namespace musicxml;

namespace {

// Puts the fermata a <notations> element writes on its beat's master bar.
void readFermata(const pugi::xml_node& notations, Beat& beat);

int noteValueOfType(const std::string& type)
{
    static const char* names[] = {"whole", "half", "quarter", "eighth", "16th",
                                  "32nd",  "64th", "128th",   "256th"};
    for (int i = 0; i < 9; ++i) {
        if (type == names[i])
            return RhythmValue::Whole + i;
    }
    return 0;
}

int dotCount(const pugi::xml_node& note)
{
    int dots = 0;
    for (pugi::xml_node d = note.child("dot"); d; d = d.next_sibling("dot"))
        ++dots;
    return dots;
}

// The time modification of a note as a factor (2/3 for a triplet), 1 without one.
utils::rational tupletFactor(const pugi::xml_node& note, int* actual = nullptr,
                             int* normal = nullptr)
{
    const pugi::xml_node tm = note.child("time-modification");
    const int a = tm ? childInt(tm, "actual-notes", 1, 1, 255) : 1;
    const int n = tm ? childInt(tm, "normal-notes", 1, 1, 255) : 1;
    if (actual)
        *actual = a;
    if (normal)
        *normal = n;
    return utils::rational(n, a);
}

// The value the file writes (type, dots and tuplet), when the model can hold it.
std::optional<RhythmValue> writtenRhythm(const pugi::xml_node& note)
{
    const int value = noteValueOfType(childText(note, "type"));
    const int dots = dotCount(note);
    if (value == 0 || dots > RhythmValue::MaxDots)
        return std::nullopt;
    RhythmValue rhythm(value, dots);
    int actual = 1;
    int normal = 1;
    tupletFactor(note, &actual, &normal);
    if (actual != normal)
        rhythm.setPrimaryTuplet(actual, normal);
    return rhythm;
}

// The length the written value stands for, any type and number of dots; 0 without a type.
utils::rational writtenLength(const pugi::xml_node& note)
{
    const utils::rational base = typeLength(childText(note, "type"));
    if (base == 0)
        return 0;
    const int dots = std::min(dotCount(note), 8);
    return base * utils::rational((2 << dots) - 1, 1 << dots) * tupletFactor(note);
}

// Percussion key of the kit element drawn on a staff line; the snare without one.
int drumKeyOfPosition(const Track& track, int line)
{
    const auto* kit = dynamic_cast<const DrumKit*>(track.instrument());
    const DrumKit::Element* e = kit ? kit->findElementForLine(line) : nullptr;
    return e ? e->midiKey : 38;
}

// A note the file does not print: written print-object="no", or with neither head nor stem.
bool drawsNothing(const pugi::xml_node& note)
{
    return std::string_view(note.attribute("print-object").value()) == "no" ||
           (childText(note, "notehead") == "none" && childText(note, "stem") == "none");
}

bool isSlashHeaded(const pugi::xml_node& note)
{
    return childText(note, "notehead") == "slash";
}

// Whether a pitched note of the note's chord has another head than a slash. A beat holds at most
// one note a MIDI pitch: the chord is looked at that far on either side of the note.
bool chordHasOtherHeads(const pugi::xml_node& note)
{
    constexpr int reach = 128;
    pugi::xml_node first = note;
    for (int steps = 0; first.child("chord") && steps < reach; ++steps) {
        pugi::xml_node before = first.previous_sibling("note");
        if (!before)
            break;
        first = before;
    }
    int steps = 0;
    for (pugi::xml_node n = first; n && steps < 2 * reach; n = n.next_sibling("note"), ++steps) {
        if (n != first && !n.child("chord"))
            break;
        if (!n.child("rest") && !isSlashHeaded(n))
            return true;
    }
    return false;
}

// The file's spelling of a pitched note: step, alteration and whether its accidental is printed.
// The step stays the written one; a triple sharp or flat is a double one and a semitone beyond
// it, and a microtone draws the nearest sign there is, the one of the semitone it sounds.
// Returns whether the note has a microtone.
bool readSpelling(const pugi::xml_node& note, Note& n)
{
    const pugi::xml_node pitch = note.child("pitch");
    const int step = stepIndex(childText(pitch, "step"));
    if (step < 0)
        return false;
    const double alter = childDouble(pitch, "alter", 0.0);
    // The semitones the note sounds away from its step, as its pitch was read.
    const int semitones = childInt(pitch, "alter", 0, -MaxAlter, MaxAlter);
    const int sign = std::clamp(semitones, DoubleFlat - Natural, DoubleSharp - Natural);
    const pugi::xml_node accidental = note.child("accidental");
    const bool shown =
        accidental && std::string(accidental.attribute("print-object").value()) != "no";
    // Every key spells a natural note by its letter: only altered or marked notes need more.
    if (semitones != 0 || shown)
        n.setSpelling({step, Natural + sign, shown, semitones - sign});
    return alter != double(semitones);
}

// Whether a pitched note the beat already holds at that pitch is written on another step or
// string than the note (an enharmonic unison, or one pitch on two strings) for each such note.
bool isUnisonOfChord(const pugi::xml_node& note, const Beat& beat, int pitch, int transpose)
{
    static constexpr int StepPitchClass[7] = {0, 2, 4, 5, 7, 9, 11};
    const int step = stepIndex(childText(note.child("pitch"), "step"));
    if (step < 0)
        return false;
    const int string = childInt(note.child("notations").child("technical"), "string", 0, 0,
                                Note::MaxWrittenString);
    for (const Note* other : beat.notes()) {
        if (other->pitch() != pitch)
            continue;
        // A note spelled by the key was read without an alteration: its letter is its own.
        int otherStep = other->spelling().step;
        if (otherStep < 0) {
            const int pitchClass = ((pitch - transpose) % 12 + 12) % 12;
            const auto* at =
                std::find(std::begin(StepPitchClass), std::end(StepPitchClass), pitchClass);
            otherStep = at == std::end(StepPitchClass) ? -1 : int(at - std::begin(StepPitchClass));
        }
        if (otherStep == step && other->writtenString() == string)
            return false;
    }
    return true;
}

// A tie stop makes the note the end of a tie, written as <tie> or as <tied> in <notations>.
bool endsTie(const pugi::xml_node& note)
{
    for (pugi::xml_node tie : note.children("tie")) {
        if (std::string(tie.attribute("type").value()) == "stop")
            return true;
    }
    for (pugi::xml_node notations : note.children("notations")) {
        for (pugi::xml_node tied : notations.children("tied")) {
            if (std::string(tied.attribute("type").value()) == "stop")
                return true;
        }
    }
    return false;
}

// The string of the note a tied note without tablature continues: the previous beat's note at
// its pitch, on its written step where that beat holds the pitch more than once; -1 for none.
int tiedString(const pugi::xml_node& note, const Beat& beat, int pitch)
{
    const Beat* previous = beat.previousBeat(Beat::CrossBars | Beat::SkipGraces);
    if (!previous || !endsTie(note))
        return Note::NoString;
    const int step = stepIndex(childText(note.child("pitch"), "step"));
    int string = Note::NoString;
    for (const Note* other : previous->notes()) {
        if (other->pitch() != pitch)
            continue;
        if (string == Note::NoString || other->displayedName().step == step)
            string = other->string();
    }
    return string;
}

} // namespace

utils::rational MusicXmlReader::noteLength(const pugi::xml_node& note, const PartState& state,
                                           int bar) const
{
    if (note.child("grace"))
        return 0;
    const int duration = childInt(note, "duration", 0, 0, 1 << 20);
    utils::rational length = duration > 0 ? toOffset(duration, state) : writtenLength(note);
    // A whole-measure rest without a duration lasts the bar.
    if (length == 0 && note.child("rest").attribute("measure").as_bool())
        length = m_score.masterTrack()->masterBar(bar)->theoricDuration();
    return std::min(length, utils::rational(MaxBarLength));
}

// Beams as the file writes them, in a part that writes its beams: a note that begins or
// continues a beam joins the next beat (past the groups of the time signature), any other note
// ends its group. Rests inside a beam follow it; secondary beams keep the usual breaks.
void MusicXmlReader::readBeaming(const pugi::xml_node& note, Beat& beat)
{
    std::string primary;
    for (pugi::xml_node beam : note.children("beam")) {
        if (beam.attribute("number").as_int(1) == 1) {
            primary = trimmed(beam.child_value());
            break;
        }
    }
    const bool joins = primary == "begin" || primary == "continue";
    beat.setAttribute(attr::BeatBeaming, utils::Variant(joins ? 1 : 2));
}

void MusicXmlReader::readNote(const pugi::xml_node& note, PartState& state, int bar,
                              const utils::rational& position, const utils::rational& length)
{
    const int xmlStaff = childInt(note, "staff", 1, 1, 16);
    if (!readsStaff(xmlStaff, state.kind))
        return;
    const int staff = modelStaff(xmlStaff, state);
    Bar* modelBar = state.track->bar(bar, staff);
    if (!modelBar)
        return;

    const bool rest = bool(note.child("rest"));
    if (state.stemlessSlash[staff] > 0 && !note.child("grace")) {
        if (!note.child("chord"))
            readStemlessSlashes(note, state, modelBar, staff, position, length);
        return;
    }
    if (!rest)
        ++m_losses.notes;

    // A chord note joins the chord's beat on its own staff, whatever voice it names; on a staff
    // the chord has not reached yet it starts a beat there.
    const bool chord = bool(note.child("chord"));
    Beat* beat = chord ? state.chordBeats[staff] : nullptr;
    if (beat && beat->bar() != modelBar)
        beat = nullptr;
    if (!beat) {
        if (!chord)
            std::fill(std::begin(state.chordBeats), std::end(state.chordBeats), nullptr);
        const std::string voiceName = note.child("voice") ? childText(note, "voice") : "1";
        const int slot = voiceSlot(state, staff, voiceName);
        beat = placeBeat(state, modelBar, slot, position, length, note, bool(note.child("grace")));
        state.chordBeats[staff] = beat;
        state.chordRest[staff] = rest;
        if (!beat) {
            if (!rest)
                ++m_losses.noVoice;
            return;
        }
        PartState::OttavaStop& stop = state.ottavaStop[staff];
        if (stop.pending && !(stop.bar == bar && stop.at == position)) {
            stop.pending = false;
            state.ottava[staff] = 0;
        }
        beat->setOttavia(state.ottava[staff]);
        if (rest && std::string_view(note.attribute("print-object").value()) == "no")
            beat->setAttribute(attr::BeatHidden, utils::Variant(1));
        // A cue note or rest is drawn (smaller, unless its type says full size) and not played.
        if (note.child("cue"))
            beat->setAttribute(
                attr::BeatCue,
                utils::Variant(
                    std::string_view(note.child("type").attribute("size").value()) == "full" ? 2
                                                                                             : 1));
        if (state.kind.beams && !rest && !note.child("grace"))
            readBeaming(note, *beat);
        if (state.ottava[staff] != 0)
            ++state.ottavaBeats[staff];
        readLyrics(note, state, beat);
    } else {
        // Lyrics may hang on any note of a chord.
        readLyrics(note, state, beat);
        if (state.chordRest[staff]) {
            readSlurs(note, state, beat);
            return;
        }
    }
    readSlurs(note, state, beat);
    if (rest) {
        for (pugi::xml_node notations : note.children("notations"))
            readFermata(notations, *beat);
        return;
    }
    // The stem direction the file writes holds; a chord takes the first one written.
    if (const std::string stem = childText(note, "stem");
        (stem == "up" || stem == "down") && !beat->hasAttribute(attr::BeatStemDirection))
        beat->setAttribute(attr::BeatStemDirection, utils::Variant(stem == "up" ? 1 : 2));
    // Slashes show the rhythm only: nothing is played. A drum hit written with a slash head is
    // still a hit, and so is a slash head among the other heads of a chord.
    const bool slashHead =
        isSlashHeaded(note) && !state.track->isNonPitched() && !chordHasOtherHeads(note);
    if (state.slashStyle[staff] || slashHead) {
        beat->setSlashed(true);
        return;
    }
    if (!beat->isRest())
        m_budget.chargeChordNotes(*state.track, 1);
    const long long repitched = m_losses.repitched;
    Note* modelNote = addNote(note, state, beat);
    if (!modelNote)
        return;
    if (drawsNothing(note))
        modelNote->setHidden(true);
    if (std::string_view(note.attribute("print-dot").value()) == "no")
        modelNote->setDotsHidden(true);
    // A note that sounds its fret, not its written pitch, is spelled by the key.
    if (!state.track->isNonPitched() && m_losses.repitched == repitched &&
        readSpelling(note, *modelNote))
        ++m_losses.unsignedAlters;
    readNotations(note, state, beat, modelNote);
}

// Slashes without stems stand for the beats the note or rest covers, whatever it writes: one
// silent slashed beat a beat.
void MusicXmlReader::readStemlessSlashes(const pugi::xml_node& note, PartState& state,
                                         Bar* modelBar, int staff, const utils::rational& position,
                                         const utils::rational& length)
{
    std::fill(std::begin(state.chordBeats), std::end(state.chordBeats), nullptr);
    const std::string voiceName = note.child("voice") ? childText(note, "voice") : "1";
    const int slot = voiceSlot(state, staff, voiceName);
    const utils::rational unit = state.stemlessSlash[staff];
    const utils::rational end = advance(position, length, state);
    Beat* first = nullptr;
    for (utils::rational at = position; at < end;) {
        const utils::rational piece = std::min(unit, end - at);
        Beat* beat = placeBeat(state, modelBar, slot, at, piece, note, false);
        if (!beat)
            break;
        beat->setSlashed(true);
        beat->setStemlessSlash(true);
        if (!first)
            first = beat;
        at = advance(at, piece, state);
    }
    if (first) {
        readLyrics(note, state, first);
        readSlurs(note, state, first);
    }
}

int MusicXmlReader::voiceSlot(PartState& state, int staff, const std::string& name) const
{
    StaffVoices& voices = state.voices[staff];
    if (const auto it = voices.inBar.find(name); it != voices.inBar.end())
        return it->second;
    const auto taken = [&voices](int slot) {
        for (const auto& [other, s] : voices.inBar) {
            if (s == slot)
                return true;
        }
        return false;
    };
    // The slot the name had before, else the lowest one no other name holds in this bar.
    int slot = -1;
    if (const auto it = voices.preferred.find(name);
        it != voices.preferred.end() && !taken(it->second))
        slot = it->second;
    for (int s = 0; slot < 0 && s < Bar::VoiceCount; ++s) {
        if (!taken(s))
            slot = s;
    }
    if (slot < 0)
        return -1;
    voices.inBar[name] = slot;
    voices.preferred[name] = slot;
    return slot;
}

Beat* MusicXmlReader::placeBeat(PartState& state, Bar* modelBar, int voice,
                                const utils::rational& position, const utils::rational& length,
                                const pugi::xml_node& note, bool grace)
{
    if (voice >= 0) {
        if (Beat* beat = placeInVoice(state, modelBar, voice, position, length, note, grace))
            return beat;
    }
    // Its voice is taken at that time (more voices than the model has, or an overlap): any
    // voice of the staff that is free there takes the note.
    for (int other = 0; other < Bar::VoiceCount; ++other) {
        if (other == voice)
            continue;
        if (Beat* beat = placeInVoice(state, modelBar, other, position, length, note, grace))
            return beat;
    }
    return nullptr;
}

Beat* MusicXmlReader::placeInVoice(PartState& state, Bar* modelBar, int voice,
                                   const utils::rational& position, const utils::rational& length,
                                   const pugi::xml_node& note, bool grace)
{
    Voice* v = modelBar->voice(voice);
    if (!v)
        return nullptr;
    utils::rational& fileEnd = state.voices[modelBar->staffIndex()].fileEnd[voice];
    // A grace note may come before the end of its voice: it leans on the next beat.
    if (position < fileEnd && !grace)
        return nullptr;

    // The time comes from the duration. A note or rest shows the value the file writes, in the
    // tuplet its duration implies when that keeps the value; one the file writes no value for
    // shows the value of its duration, else the nearest one a little apart from it, else the
    // longest that fits. A beat whose value is not its time lasts the file's time.
    RhythmValue rhythm(RhythmValue::Eighth);
    utils::rational actual;
    const std::optional<RhythmValue> written = writtenRhythm(note);
    if (grace) {
        if (written)
            rhythm = *written;
    } else {
        std::optional<RhythmValue> exact = note.child("rest") && length > utils::rational(15, 2)
                                               ? std::nullopt
                                               : exactRhythm(length, written);
        // A tuplet of more notes than a score writes in one group is no tuplet the file means.
        constexpr int UsualTupletNotes = 32;
        const std::uint16_t ratio = exact ? exact->getPrimaryTupletRatio() : 0;
        if ((ratio & 0xff) > UsualTupletNotes || (ratio >> 8) > UsualTupletNotes)
            exact.reset();
        if (written) {
            // Up to the rounding of the duration to divisions the written value is exact.
            const double difference = std::abs(written->getLength().toDouble() - length.toDouble());
            const bool rounded = difference * state.divisions < 1.0;
            const bool sameValue = exact && exact->getNoteValue() == written->getNoteValue() &&
                                   exact->getAugmentationDot() == written->getAugmentationDot();
            rhythm = sameValue && !rounded ? *exact : *written;
            if (!rounded && rhythm.getLength() != length)
                actual = length;
        } else if (exact) {
            rhythm = *exact;
        } else {
            const std::optional<RhythmValue> near = nearestValue(
                length, std::max(utils::rational(1, 64), length * utils::rational(1, 16)));
            rhythm = near ? *near : largestFitting(length);
            actual = length;
        }
    }
    // A gap in the file's time of the voice becomes rests of exactly its length; a gap shorter
    // than a 256th or that no rest can fill is the rounding of tuplets and is closed.
    std::vector<RhythmValue> gap;
    const utils::rational missing = advance(position, -fileEnd, state);
    if (missing >= utils::rational(1, 64))
        gap = restsFilling(missing);
    if (v->beatCount() + int(gap.size()) + 1 > MaxBeatsPerVoice)
        return nullptr;

    // A time finer than any file means (divisions that change between large primes) keeps the
    // value's own length: the voice's offsets stay exact fractions.
    if (actual > 0) {
        const long long a = v->totalLength().denominator();
        const long long b = actual.denominator();
        if (a / std::gcd(a, b) * b > (1LL << 20))
            actual = 0;
    }
    m_budget.chargeBeats(*modelBar->parentTrack(), 1 + (long long)gap.size());
    MasterBar* master = modelBar->masterBar();
    if (!grace && !master->hasFreeTime()) {
        utils::rational end = v->totalLength() + (actual > 0 ? actual : rhythm.getLength());
        for (const RhythmValue& r : gap)
            end += r.getLength();
        // An overfull bar grows instead of losing its last notes.
        if (end > master->theoricDuration())
            master->setFreeTime(true);
    }
    // The file writes nothing there: the rests keep the time and are not drawn.
    for (const RhythmValue& r : gap) {
        if (Beat* hidden = v->appendBeat(r))
            hidden->setAttribute(attr::BeatHidden, utils::Variant(1));
    }
    Beat* beat = v->appendBeat(rhythm);
    if (beat && actual > 0)
        beat->setActualLength(actual);
    fileEnd = std::max(fileEnd, advance(position, length, state));
    if (beat && grace) {
        const std::string slash = note.child("grace").attribute("slash").value();
        beat->setGraceType(slash == "yes" ? Beat::Acciaccatura : Beat::Appoggiatura);
    }
    return beat;
}

Note* MusicXmlReader::addNote(const pugi::xml_node& note, PartState& state, Beat* beat)
{
    Track& track = *state.track;
    if (track.isNonPitched()) {
        int key = -1;
        if (pugi::xml_node instrument = note.child("instrument")) {
            // Keys collected from the part list live on the reader's part info; the note only
            // names its instrument, looked up by the caller's map.
            const auto it = m_unpitchedKeys.find(instrument.attribute("id").value());
            if (it != m_unpitchedKeys.end())
                key = it->second;
        }
        const pugi::xml_node u = note.child("unpitched");
        const pugi::xml_node p = u ? u : note.child("pitch");
        const int step = stepIndex(childText(p, u ? "display-step" : "step"));
        const int octave = childInt(p, u ? "display-octave" : "octave", 4, 0, 9);
        // The line the file writes the note on, counted from the staff's bottom line (E4 on
        // five lines); a staff of fewer lines keeps its bottom line.
        int line = Note::NoLine;
        if (step >= 0) {
            const int staff = beat->bar()->staffIndex();
            const int bar = beat->bar()->index();
            const auto& lines = state.lineChanges[staff];
            auto it = lines.upper_bound(bar);
            const int count = it == lines.begin() ? 5 : std::prev(it)->second;
            line = 38 - (octave * 7 + step) - 8 + 2 * (count - 1);
        }
        if (key < 0)
            key = drumKeyOfPosition(track, line);
        Note* n = beat->addPitchedNote(std::clamp(key, 0, 127));
        if (!n)
            ++m_losses.repeatedPitch;
        // The kit's own line for the element needs no note of its own.
        const auto* kit = dynamic_cast<const DrumKit*>(track.instrument());
        const DrumKit::Element* element =
            kit ? kit->findElementForKey(n ? n->pitch() : -1) : nullptr;
        if (n && line != Note::NoLine && !(element && element->line == line))
            n->setUnpitchedLine(line);
        return n;
    }

    const pugi::xml_node pitch = note.child("pitch");
    int midi = -1;
    if (pitch) {
        const int step = stepSemitone(childText(pitch, "step"));
        if (step >= 0)
            midi = (childInt(pitch, "octave", 4, 0, 9) + 1) * 12 + step +
                   childInt(pitch, "alter", 0, -MaxAlter, MaxAlter) + state.transpose;
    } else if (pugi::xml_node u = note.child("unpitched")) {
        // An unpitched note of a pitched part is the note of its display step in the key, written
        // where the file places it: on the staff's middle line without one.
        const int staff = beat->bar()->staffIndex();
        const int bar = beat->bar()->index();
        int step = stepIndex(childText(u, "display-step"));
        int octave = childInt(u, "display-octave", 4, 0, 9);
        if (!u.child("display-step")) {
            const auto& changes = state.clefChanges[staff];
            const auto it = changes.upper_bound(bar);
            int clef = it == changes.begin() ? int(Bar::Treble) : std::prev(it)->second;
            if (const auto inBar = state.midBarClefs[staff].find(bar);
                inBar != state.midBarClefs[staff].end()) {
                for (const Bar::ClefChange& change : inBar->second) {
                    if (!(beat->soundingOffset() < change.offset))
                        clef = change.clef;
                }
            }
            constexpr int MiddleLine = 4;
            const int natural = Music::pitchFromStaffLine(MiddleLine, clef);
            const NoteName name = Music::noteNameFromPitch(natural, true);
            step = name.step;
            octave = name.octave;
        }
        if (step >= 0) {
            static constexpr int StepPitchClass[7] = {0, 2, 4, 5, 7, 9, 11};
            const auto& keys = state.keyChanges[staff];
            const auto key = keys.upper_bound(bar);
            const int alter = key == keys.begin()
                                  ? 0
                                  : std::prev(key)->second.getAccidentalForNote(step) - Natural;
            midi = (octave + 1) * 12 + StepPitchClass[step] + alter + state.transpose;
        }
    }

    if (track.isStringed()) {
        const int strings = track.stringCount();
        const pugi::xml_node technical = note.child("notations").child("technical");
        // A string number without a fret puts the note on that string and shows the number.
        if (technical.child("string") && !technical.child("fret") && midi >= 0) {
            const int s = childInt(technical, "string", 0, 0, 99);
            const int string = strings - s;
            const int fret = s >= 1 && s <= strings
                                 ? midi - track.tuning().tuning(string) - track.capoFret()
                                 : -1;
            if (fret >= 0 && fret <= 24) {
                if (Note* n = beat->addStringedNote(string, fret)) {
                    n->setShowStringNumber(true);
                    return n;
                }
            }
        }
        if (technical.child("string") && technical.child("fret")) {
            const int s = childInt(technical, "string", 0, 0, 99);
            const int fret = childInt(technical, "fret", -1, -1, 100);
            const int string = strings - s;
            // The pair holds when it gives the written pitch, or that pitch moved by the whole
            // octaves of an octave clef (a guitar is written an octave above its sound). A
            // harmonic is written at the pitch it sounds, which few frets give. Where the part
            // shows tablature alone, the pair is what is read: it holds whenever the instrument
            // has it.
            const bool onStaff = s >= 1 && s <= strings && fret >= 0 && fret <= 99;
            const int shift =
                onStaff ? track.tuning().tuning(string) + track.capoFret() + fret - midi : 0;
            const bool unwritten = !pitch || midi < 0 || technical.child("harmonic");
            const bool written = unwritten || (shift % 12 == 0 && std::abs(shift) <= 24);
            const bool tablatureOnly = state.kind.tablatureOnly;
            if (onStaff && (written || tablatureOnly)) {
                if (Note* n = beat->addStringedNote(string, fret)) {
                    if (!written)
                        ++m_losses.repitched;
                    return n;
                }
                if (!tablatureOnly) {
                    ++m_losses.noString;
                    return nullptr;
                }
                // Its string is taken in the chord: another voice of the staff holds it at the
                // same time, else the written pitch may find another string.
                if (Note* n = besideChord(note, state, *beat, string, fret)) {
                    if (!written)
                        ++m_losses.repitched;
                    return n;
                }
                if (midi < 0) {
                    ++m_losses.noString;
                    return nullptr;
                }
            } else if (tablatureOnly) {
                ++m_losses.invalidFrets;
            } else {
                // The note keeps its pitch and is placed as a note without tablature.
                ++m_losses.contradictedFrets;
            }
        }
        if (midi < 0) {
            ++m_losses.noPitch;
            return nullptr;
        }
        // No tablature: the lowest fret on a free string; a tied note keeps the string of the
        // note it continues.
        int bestString = -1;
        int bestFret = 100;
        const int tied = tiedString(note, *beat, midi);
        for (int string = strings - 1; string >= 0; --string) {
            const int fret = midi - track.tuning().tuning(string) - track.capoFret();
            if (fret < 0 || fret > 24 || (fret >= bestFret && string != tied))
                continue;
            bool used = false;
            for (Note* other : beat->notes())
                used = used || other->string() == string;
            if (!used) {
                bestString = string;
                bestFret = fret;
                if (string == tied)
                    break;
            }
        }
        Note* n = bestString >= 0 ? beat->addStringedNote(bestString, bestFret) : nullptr;
        if (!n)
            ++m_losses.noString;
        return n;
    }
    if (midi < 0) {
        ++m_losses.noPitch;
        return nullptr;
    }
    Note* n = beat->addPitchedNote(std::clamp(midi, 0, 127));
    // The same pitch on another step or string of the chord is a note of its own.
    if (!n && isUnisonOfChord(note, *beat, std::clamp(midi, 0, 127), state.transpose))
        n = beat->addUnisonNote(std::clamp(midi, 0, 127));
    if (!n)
        ++m_losses.repeatedPitch;
    return n;
}

Note* MusicXmlReader::besideChord(const pugi::xml_node& note, PartState& state, const Beat& chord,
                                  int string, int fret)
{
    if (chord.isGraced())
        return nullptr;
    Bar* bar = chord.bar();
    Beat* beside = placeBeat(state, bar, -1, chord.soundingOffset(),
                             noteLength(note, state, bar->index()), note, false);
    if (!beside)
        return nullptr;
    return beside->addStringedNote(string, fret);
}

std::string MusicXmlReader::lossWarning(const Losses& losses)
{
    const std::pair<long long, std::string> causes[] = {
        {losses.noVoice, "found no free voice (4 voices a staff, at most " +
                             std::to_string(MaxBeatsPerVoice) + " beats a voice in a bar)"},
        {losses.repeatedPitch, "repeated a pitch of their chord"},
        {losses.noString, "found no free string within the frets"},
        {losses.noPitch, "had no readable pitch"},
    };
    long long lost = 0;
    std::string reasons;
    for (const auto& [count, cause] : causes) {
        if (count == 0)
            continue;
        lost += count;
        reasons += (reasons.empty() ? "" : ", ") + std::to_string(count) + " " + cause;
    }
    std::string warning;
    if (lost > 0)
        warning = std::to_string(lost) + " of " + std::to_string(losses.notes) +
                  " notes were left out: " + reasons;
    if (losses.contradictedFrets > 0)
        warning += (warning.empty() ? "" : "; ") + std::string("the string and fret of ") +
                   std::to_string(losses.contradictedFrets) +
                   " notes were left out: they did not give the written pitch";
    if (losses.invalidFrets > 0)
        warning += (warning.empty() ? "" : "; ") + std::string("the string and fret of ") +
                   std::to_string(losses.invalidFrets) +
                   " notes were left out: the instrument has no such string and fret";
    if (losses.unsignedAlters > 0)
        warning += (warning.empty() ? "" : "; ") + std::to_string(losses.unsignedAlters) +
                   " notes are altered by microtones, which the music font has no sign for: "
                   "each is drawn with the nearest sign and sounds the nearest semitone";
    if (losses.repitched > 0)
        warning += (warning.empty() ? "" : "; ") + std::to_string(losses.repitched) +
                   " tablature notes sound their string and fret, not the pitch written for them";
    return warning;
}

void MusicXmlReader::applySlur(Beat* start, Beat* stop, int placement) const
{
    const MasterTrack* master = m_score.masterTrack();
    const auto at = [master](const Beat* b) {
        return master->barStartOffset(b->bar()->index()) + b->soundingOffset();
    };
    const utils::rational end = at(stop);
    Beat* b = start;
    // A slur spans a phrase: the walk is bounded as one voice's beats of a few bars are.
    for (int steps = 0; b && b != stop && steps < MaxSlurBeats; ++steps) {
        if (b != start && at(b) >= end)
            break;
        b->setLegato(true);
        b = b->nextBeat(Beat::CrossBars);
    }
    // The slur itself, when it joins two beats of one voice: slurs from one beat close inner
    // first, so each one closing encloses those before it.
    if (b == stop && start->slurStarts() < Beat::MaxSlurs && stop->slurEnds() < Beat::MaxSlurs) {
        start->addOuterSlurStart(placement);
        stop->setSlurEnds(stop->slurEnds() + 1);
        return;
    }
    // A slur into another voice of the staff (refused when it is not one).
    const Bar* from = start->bar();
    const Bar* to = stop->bar();
    if (to->parentTrack() == from->parentTrack() && to->staffIndex() == from->staffIndex() &&
        at(stop) > at(start))
        start->addVoiceSlur({stop->parentVoice()->index(), to->index() - from->index(),
                             stop->drawingOffset(), placement});
}

bool MusicXmlReader::startsBefore(const Beat* a, const Beat* b) const
{
    const MasterTrack* master = m_score.masterTrack();
    const auto at = [master](const Beat* beat) {
        return master->barStartOffset(beat->bar()->index()) + beat->soundingOffset();
    };
    return at(a) < at(b);
}

int MusicXmlReader::slurPlacement(const pugi::xml_node& slur)
{
    const std::string placement = slur.attribute("placement").value();
    const std::string orientation = slur.attribute("orientation").value();
    if (placement == "above" || (placement.empty() && orientation == "over"))
        return Beat::SlurAbove;
    if (placement == "below" || (placement.empty() && orientation == "under"))
        return Beat::SlurBelow;
    return Beat::SlurAuto;
}

void MusicXmlReader::readSlurs(const pugi::xml_node& note, PartState& state, Beat* beat) const
{
    // A note that ends one slur and begins the next under the same number may write them in
    // either order: the ending comes first.
    for (const char* wanted : {"stop", "start"}) {
        for (pugi::xml_node notations : note.children("notations")) {
            for (pugi::xml_node slur : notations.children("slur")) {
                const std::string type = slur.attribute("type").value();
                if (type != wanted)
                    continue;
                const std::string number = slur.attribute("number").value();
                const std::string key = number.empty() ? "1" : number;
                if (type == "start") {
                    const int placement = slurPlacement(slur);
                    // A stop already read that lies later: the slur is complete.
                    const auto early = state.earlySlurStops.find(key);
                    if (early != state.earlySlurStops.end() && early->second.start != beat &&
                        startsBefore(beat, early->second.start)) {
                        applySlur(beat, early->second.start,
                                  placement != Beat::SlurAuto ? placement
                                                              : early->second.placement);
                        state.earlySlurStops.erase(early);
                        continue;
                    }
                    state.slurs[key] = {beat, placement};
                    continue;
                }
                const auto it = state.slurs.find(key);
                if (it == state.slurs.end()) {
                    state.earlySlurStops[key] = {beat, slurPlacement(slur)};
                    continue;
                }
                // The side is written on the start, sometimes on the stop only.
                int placement = it->second.placement;
                if (placement == Beat::SlurAuto)
                    placement = slurPlacement(slur);
                if (it->second.start != beat)
                    applySlur(it->second.start, beat, placement);
                state.slurs.erase(it);
            }
        }
    }
}

namespace {

void readTieEnds(const pugi::xml_node& note, Note& n)
{
    if (endsTie(note))
        n.setTieDestination(true);
}

// The head's shape and fill, a dead note's cross, and the parentheses of a ghost note.
void readHead(const pugi::xml_node& note, const Track& track, Note& n)
{
    const std::string head = childText(note, "notehead");
    static const std::pair<const char*, int> shapes[] = {
        {"normal", Note::NormalHead},        {"x", Note::CrossHead},
        {"circle-x", Note::CircleCrossHead}, {"diamond", Note::DiamondHead},
        {"triangle", Note::TriangleHead},    {"slash", Note::SlashHead},
        {"square", Note::SquareHead},        {"none", Note::NoHead},
    };
    if (head == "x" && track.isStringed())
        n.setDead(true);
    // A head written black or hollow stays so whatever the note value.
    const std::string_view filled = note.child("notehead").attribute("filled").value();
    const int fill = filled == "yes"  ? Note::FilledHead
                     : filled == "no" ? Note::HollowHead
                                      : Note::FillByValue;
    if (!track.isStringed() && !track.isNonPitched()) {
        // A pitched note keeps the head it is written with (a slash alone is a rhythm slash and
        // makes no note); a plain head is stored only to keep its written fill.
        for (const auto& [name, shape] : shapes) {
            if (head == name && shape != Note::NormalHead)
                n.setHeadShape(shape);
        }
        if (fill != Note::FillByValue) {
            if (n.headShape() == Note::KitHead)
                n.setHeadShape(Note::NormalHead);
            n.setHeadFill(fill);
        }
    }
    if (track.isNonPitched()) {
        // A note the file places on the staff has the head it writes, the plain one without a
        // <notehead>; only a note the file neither places nor heads takes its kit element's.
        const pugi::xml_node unpitched = note.child("unpitched");
        const bool placed =
            unpitched ? bool(unpitched.child("display-step")) : bool(note.child("pitch"));
        if (placed)
            n.setHeadShape(Note::NormalHead);
        for (const auto& [name, shape] : shapes) {
            if (head == name)
                n.setHeadShape(shape);
        }
        n.setHeadFill(fill);
        // A head the kit element draws anyway stays the kit's.
        const int written[] = {n.wholeFontId(), n.halfFontId(), n.quarterFontId()};
        const int shape = n.headShape();
        n.setHeadShape(Note::KitHead);
        const int kit[] = {n.wholeFontId(), n.halfFontId(), n.quarterFontId()};
        if (shape == Note::NoHead ||
            !std::equal(std::begin(written), std::end(written), std::begin(kit)))
            n.setHeadShape(shape);
        else
            n.setHeadFill(Note::FillByValue);
    }
    // A head written as none: the stem, flags and beams stand alone (on a staff of strings as
    // well).
    if (head == "none")
        n.setHeadShape(Note::NoHead);
    if (std::string(note.child("notehead").attribute("parentheses").value()) == "yes")
        n.setAntiAccent(Note::GhostNote);
}

// Tuplet brackets, slides, glissandos and arpeggios of one <notations> element.
void readLines(const pugi::xml_node& notations, Beat& beat, Note& n)
{
    // A tuplet written without a bracket shows its number alone.
    for (pugi::xml_node tuplet : notations.children("tuplet")) {
        if (std::string_view(tuplet.attribute("type").value()) == "start" &&
            std::string_view(tuplet.attribute("bracket").value()) == "no")
            beat.setAttribute(attr::BeatTupletBracket, utils::Variant(0));
    }
    for (pugi::xml_node slide : notations.children("slide")) {
        if (std::string(slide.attribute("type").value()) == "start")
            n.setSlideFlags(n.slideFlags() | Note::ShiftSlide);
    }
    for (pugi::xml_node gliss : notations.children("glissando")) {
        if (std::string(gliss.attribute("type").value()) == "start")
            n.setGlide(1);
    }
    if (pugi::xml_node arp = notations.child("arpeggiate")) {
        const std::string dir = arp.attribute("direction").value();
        beat.setArpeggio(dir == "down" ? Beat::Down : Beat::Up);
    }
}

void readNoteDynamics(const pugi::xml_node& notations, Beat& beat)
{
    for (pugi::xml_node dyn : notations.children("dynamics")) {
        if (pugi::xml_node d = dyn.first_child()) {
            beat.setDynamicPlacement(placementOf(dyn, Note::UsualSide));
            const WrittenDynamic written = writtenDynamic(d);
            if (!written.text.empty()) {
                beat.setDynamicText(written.text);
                continue;
            }
            beat.setDynamic(written.value);
            beat.setDynamicMark(written.mark);
            beat.setDynamicWritten(written.value != 0);
        }
    }
}

void readArticulations(const pugi::xml_node& notations, Note& n)
{
    int accents = n.accentFlags();
    for (pugi::xml_node a : notations.child("articulations").children()) {
        const std::string name = a.name();
        const int before = accents;
        if (name == "staccato")
            accents |= Note::Staccato;
        else if (name == "staccatissimo" || name == "spiccato")
            accents |= Note::Staccatissimo;
        else if (name == "strong-accent")
            accents |= Note::StrongAccent;
        else if (name == "accent")
            accents |= Note::Accent;
        else if (name == "tenuto")
            accents |= Note::Tenuto;
        // The side the score writes a mark on; the first side written holds all the note's
        // marks.
        const int side = placementOf(a, Note::UsualSide);
        if (accents != before && side != Note::UsualSide &&
            n.articulationPlacement() == Note::UsualSide)
            n.setArticulationPlacement(side);
    }
    n.setAccentFlags(accents);
}

// Ornaments and technical marks keep the side the score writes them on, as articulations do:
// the first side written among the marks this reader keeps holds them all.
void keepOrnamentSide(const pugi::xml_node& mark, Note& n)
{
    const int side = placementOf(mark, Note::UsualSide);
    if (n.ornamentPlacement() == Note::UsualSide && side != Note::UsualSide)
        n.setOrnamentPlacement(side);
}

void keepTechnicalSide(const pugi::xml_node& mark, Note& n)
{
    const int side = placementOf(mark, Note::UsualSide);
    if (n.technicalPlacement() == Note::UsualSide && side != Note::UsualSide)
        n.setTechnicalPlacement(side);
}

void readOrnaments(const pugi::xml_node& notations, const Track& track, Beat& beat, Note& n)
{
    for (pugi::xml_node o : notations.child("ornaments").children()) {
        const std::string name = o.name();
        const bool lineStart =
            name == "wavy-line" && std::string(o.attribute("type").value()) == "start";
        if (name == "trill-mark" || name == "turn" || name == "inverted-turn" ||
            name == "mordent" || name == "inverted-mordent" || lineStart)
            keepOrnamentSide(o, n);
        if (name == "trill-mark")
            n.setTrillFret(track.isStringed() ? std::min(n.fret() + 2, 99) : 0);
        else if (lineStart && !o.parent().child("trill-mark"))
            n.setVibrato(1); // the wavy line of a trill is the trill's own, not a vibrato
        else if (name == "turn")
            n.setOrnament(Note::Turn);
        else if (name == "inverted-turn")
            n.setOrnament(Note::InvertedTurn);
        else if (name == "mordent")
            n.setOrnament(Note::Mordent);
        else if (name == "inverted-mordent")
            n.setOrnament(Note::InvertedMordent);
        else if (name == "tremolo") {
            const int strokes = childInt(o, nullptr, 0, 0, 8);
            if (strokes >= 1 && strokes <= 3)
                beat.setTremolo(utils::rational(1, 1 << strokes));
        }
    }
}

// On strings with frets a natural harmonic sounds over the written fret and an artificial one
// is touched an octave above the stopped fret, as players usually do. Elsewhere the stopped
// note of a pair (base pitch) is a plain note, the touched one gets the diamond head, and any
// other is a harmonic written with the circle.
void readHarmonic(const pugi::xml_node& harmonic, bool stringed, Note& n)
{
    Note::Harmonic h;
    h.type = harmonic.child("artificial") ? 1 : 0;
    h.fret = h.type == 1 && stringed ? 12.0f : float(std::max(0, n.fret()));
    if (stringed || !harmonic.child("base-pitch"))
        n.setHarmonic(h);
    if (!stringed && harmonic.child("touching-pitch"))
        n.setHeadShape(Note::DiamondHead);
}

// Digits are left-hand fingers, 0 an open string; the letters p i m a c are the right hand's. A
// stringed note counts the thumb ("t") as its first finger, a pitched note (piano, violin) its
// digits as they are. The first finger of each hand is the note's own; the others the file
// writes (a stack, a substitution, an alternative) stand beside it.
void readFingering(const pugi::xml_node& fingering, bool stringed, Note& n)
{
    static const std::string letters = "pimac";
    const std::string f = lowerCase(childText(fingering, nullptr));
    const auto letter = f.size() == 1 ? letters.find(f[0]) : std::string::npos;
    int finger = 0;
    const bool rightHand = letter != std::string::npos;
    if (rightHand) {
        finger = int(letter) + 1;
    } else if (f == "0") {
        finger = Note::OpenStringFinger;
    } else if (f == "t" && stringed) {
        finger = Note::ThumbFinger;
    } else if (f.size() == 1 && f[0] >= '1' && f[0] <= (stringed ? '4' : '5')) {
        finger = f[0] - '0' + (stringed ? 1 : 0);
    }
    if (finger == 0)
        return;
    const int first = rightHand ? n.rightHandFingering() : n.leftHandFingering();
    if (first == 0) {
        if (rightHand)
            n.setRightHandFingering(finger);
        else
            n.setLeftHandFingering(finger);
        keepTechnicalSide(fingering, n);
        return;
    }
    Note::FurtherFingering further{finger, rightHand, placementOf(fingering, Note::UsualSide)};
    if (std::string(fingering.attribute("substitution").value()) == "yes")
        further.joint = Note::FurtherFingering::Substitution;
    else if (std::string(fingering.attribute("alternate").value()) == "yes")
        further.joint = Note::FurtherFingering::Alternate;
    n.addFurtherFingering(further);
}

// The bend of a note's <bend> elements: the first gives its kind and amount, a release after
// it turns a bend or pre-bend into one that comes back.
Note::Bend bendOf(const std::vector<pugi::xml_node>& bends)
{
    // Hundredths of a tone: a semitone is 50.
    const auto amount = [](const pugi::xml_node& b) {
        return roundedInt(std::clamp(childDouble(b, "bend-alter", 0.0), -8.0, 8.0) * 50, 0, -400,
                          400);
    };
    Note::Bend bend;
    const pugi::xml_node first = bends.front();
    const int a = std::abs(amount(first));
    const bool preBend = first.child("pre-bend");
    if (preBend) {
        bend = {Note::PreBend, a, a, a, false};
    } else if (first.child("release")) {
        bend = {Note::BendRelease, a, a, 0, false};
    } else {
        bend = {Note::BendUp, 0, a, a, false};
    }
    if (bends.size() > 1 && bends[1].child("release"))
        bend = {preBend ? Note::PreBendAndRelease : Note::BendUpAndRelease, bend.origin, a, 0,
                false};
    return bend;
}

void readTechnical(const pugi::xml_node& notations, const Track& track, Beat& beat, Note& n)
{
    const bool stringed = track.isStringed();
    std::vector<pugi::xml_node> bends;
    for (pugi::xml_node t : notations.child("technical").children()) {
        const std::string name = t.name();
        const std::string type = t.attribute("type").value();
        if ((name == "hammer-on" || name == "pull-off") && type == "start") {
            n.setHopoOrigin(true);
        } else if (name == "string" && !stringed && !track.isNonPitched()) {
            n.setWrittenString(childInt(t, nullptr, 0, 0, Note::MaxWrittenString));
        } else if (name == "up-bow" || name == "down-bow") {
            // A bow or pick stroke: up is the open V, down the bracket.
            beat.setPickStroke(name == "up-bow" ? Beat::PickStrokeUp : Beat::PickStrokeDown);
            keepTechnicalSide(t, n);
        } else if (name == "bend") {
            bends.push_back(t);
        } else if (name == "harmonic") {
            readHarmonic(t, stringed, n);
        } else if (name == "fingering" || name == "pluck") {
            readFingering(t, stringed, n);
        } else if (name == "tap") {
            if (std::string(t.attribute("hand").value()) == "left")
                n.setLeftHandTapped(true);
            else
                n.setTapped(true);
        }
    }
    if (!bends.empty())
        n.setBend(bendOf(bends));
}

// Fermata length of a <fermata> shape (MasterBar::FermataInfo::type).
int fermataType(const pugi::xml_node& fermata)
{
    const std::string shape = childText(fermata, nullptr);
    if (shape == "angled" || shape == "double-angled")
        return 0;
    if (shape == "square" || shape == "double-square")
        return 2;
    return 1;
}

void readFermata(const pugi::xml_node& notations, Beat& beat)
{
    const pugi::xml_node fermata = notations.child("fermata");
    MasterBar* mb = beat.bar()->masterBar();
    if (!fermata || !mb || std::string_view(fermata.attribute("print-object").value()) == "no")
        return;
    // An inverted sign stands under the staff; where another voice already holds a sign at that
    // beat, the bar keeps that one (two voices show it above and under).
    const bool below = std::string(fermata.attribute("type").value()) == "inverted";
    const bool taken = std::any_of(
        mb->fermatas().begin(), mb->fermatas().end(),
        [&](const MasterBar::FermataInfo& f) { return f.position == beat.soundingOffset(); });
    if (mb->theoricDuration() > beat.soundingOffset() && !(below && taken))
        mb->addFermata({fermataType(fermata), beat.soundingOffset(), below});
}

} // namespace

void MusicXmlReader::readNotations(const pugi::xml_node& note, PartState& state, Beat* beat,
                                   Note* n)
{
    const Track& track = *state.track;
    readTieEnds(note, *n);
    readHead(note, track, *n);
    for (pugi::xml_node notations : note.children("notations")) {
        readLines(notations, *beat, *n);
        readFermata(notations, *beat);
        readNoteDynamics(notations, *beat);
        readArticulations(notations, *n);
        readOrnaments(notations, track, *beat, *n);
        readTechnical(notations, track, *beat, *n);
    }
}

void MusicXmlReader::readLyrics(const pugi::xml_node& note, PartState& state, Beat* beat)
{
    // A lyric is printed as its own print-object says, else as the note's print-lyric, else
    // with its note.
    const pugi::xml_attribute printLyric = note.attribute("print-lyric");
    const bool notePrintsLyrics =
        printLyric ? printLyric.as_bool()
                   : std::string_view(note.attribute("print-object").value()) != "no";
    for (pugi::xml_node lyric : note.children("lyric")) {
        // A verse keeps its line whether or not this syllable of it is printed; a verse above
        // the staff is a line of its own, apart from the verses below. A lyric without a number
        // belongs to the first verse.
        std::string number = lyric.attribute("number").value();
        if (number.empty())
            number = "1";
        if (std::string(lyric.attribute("placement").value()) == "above")
            number += " above";
        std::string text;
        for (pugi::xml_node t : lyric.children("text"))
            text += t.child_value();
        const std::string syllabic = childText(lyric, "syllabic");
        if (!text.empty() && (syllabic == "begin" || syllabic == "middle"))
            text += "-";
        // Lyrics of one number that the note already holds (verses the file tells apart by
        // name alone) take the lines after it.
        auto it = state.lyricLines.end();
        for (int k = 0;; ++k) {
            const std::string key = k == 0 ? number : number + "#" + std::to_string(k);
            it = state.lyricLines.find(key);
            if (it == state.lyricLines.end()) {
                if (state.lyricNumbers >= Beat::LyricsLines)
                    break;
                it = state.lyricLines.emplace(key, state.lyricNumbers++).first;
            }
            const std::string& held = beat->lyrics(it->second);
            if (held.empty() || held == text)
                break;
        }
        if (it == state.lyricLines.end())
            continue;
        const pugi::xml_attribute printObject = lyric.attribute("print-object");
        if (!(printObject ? printObject.as_bool() : notePrintsLyrics) || text.empty())
            continue;
        beat->setLyrics(it->second, text);
        if (drawsNothing(note))
            beat->setAttribute(attr::BeatLyricsPrinted, utils::Variant(1));
    }
}

} // namespace kv
