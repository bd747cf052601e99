/*
 * Represents one beat of a voice: its rhythm, notes, slurs, texts and playing marks. The beat owns
 * its notes, gives out plain pointers to them, and reaches bar, track and score through m_voice.
 * Setters refuse values outside their range and send nothing for a value already held. A real
 * change goes out through changed, which reports the beat and its bar, or through announce with a
 * more specific event. Edits that affect timing invalidate the voice first, because offsets come
 * from there. Neighbour searches step from m_index, which must match the beat's place in the
 * voice.
 */
#include "kv/beat.h"

#include "kv/bar.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"

#include <algorithm>
#include <cmath>

namespace kv {

Beat::Beat(Voice* voice, const RhythmValue& rhythm) : m_voice(voice), m_rhythm(rhythm) {}

Beat::~Beat() = default;

Bar* Beat::bar() const
{
    return m_voice ? m_voice->bar() : nullptr;
}

Score* Beat::score() const
{
    return m_voice ? m_voice->score() : nullptr;
}

int Beat::type() const
{
    const Bar* b = bar();
    return b ? b->type() : 0;
}

// Does nothing for a beat with no score above it, so such a beat can still be edited.
template <typename E>
void Beat::announce(const E& event) const
{
    if (Score* s = score())
        s->notifyChange(event);
}

// Sends BeatChanged for this beat and then ModifyBarRange for its bar alone, with the same index
// at both ends of the range. Without a score it does nothing.
void Beat::changed()
{
    Score* s = score();
    if (!s)
        return;
    const Bar* b = bar();
    s->notify(evt::BeatChanged{this});
    s->notifyChange(evt::ModifyBarRange{b->index(), b->index(), b->parentTrack()->index()});
}

// Shared body of many integer setters. A value outside low to high, both inclusive, returns false
// and leaves the field untouched; an equal value returns true without an event.
bool Beat::setChoice(int& field, int value, int low, int high)
{
    if (value < low || value > high)
        return false;
    if (field != value) {
        field = value;
        changed();
    }
    return true;
}

// A new rhythm also drops a length set by setActualLength, so passing the same rhythm still counts
// as a change while such a length is in force.
void Beat::setRhythm(const RhythmValue& rhythm)
{
    if (m_rhythm == rhythm && m_actual == 0)
        return;
    m_rhythm = rhythm;
    m_actual = 0;
    if (m_voice)
        m_voice->invalidate();
    changed();
}

bool Beat::setActualLength(const utils::rational& length)
{
    if (length < 0 || length > utils::rational(MaxActualLength))
        return false;
    // Zero in m_actual means that the rhythm's own length applies. Passing exactly that length is
    // stored as zero, so it clears an override instead of creating an equal one.
    const utils::rational actual = length == m_rhythm.getLength() ? utils::rational() : length;
    if (actual == m_actual)
        return true;
    m_actual = actual;
    if (m_voice)
        m_voice->invalidate();
    changed();
    return true;
}

utils::rational Beat::soundingOffset() const
{
    return m_voice ? m_voice->soundingOffsetOf(m_index) : utils::rational();
}

utils::rational Beat::drawingOffset() const
{
    return m_voice ? m_voice->drawingOffsetOf(m_index) : utils::rational();
}

bool Beat::setGraceType(int type)
{
    if (type < NoGrace || type > Acciaccatura)
        return false;
    if (m_graceType != type) {
        m_graceType = type;
        if (m_voice)
            m_voice->invalidate();
        changed();
    }
    return true;
}

// Only the beat directly before it in the same bar counts, so the principal is the first ordinary
// beat after a run of graces.
bool Beat::isPrincipalBeat() const
{
    const Beat* previous = previousBeat(InsideBar);
    return !isGraced() && previous && previous->isGraced();
}

// In the sequence grace, grace, ordinary, the ordinary beat walks back to the first grace. A beat
// that is not a principal one returns early, so the walk starts from an existing grace.
Beat* Beat::firstBeatOfGracedGroup() const
{
    if (!isPrincipalBeat())
        return nullptr;
    Beat* first = previousBeat(InsideBar);
    while (Beat* p = first->previousBeat(InsideBar)) {
        if (!p->isGraced())
            break;
        first = p;
    }
    return first;
}

void Beat::setSlashed(bool on)
{
    if (m_slashed == on)
        return;
    m_slashed = on;
    changed();
}

void Beat::setStemlessSlash(bool on)
{
    if (m_stemlessSlash == on)
        return;
    m_stemlessSlash = on;
    changed();
}

namespace {

bool setSlurCount(int& field, int count)
{
    if (count < 0 || count > Beat::MaxSlurs)
        return false;
    field = count;
    return true;
}

} // namespace

// Placements are packed two bits to a slur, with slur 0 lowest. A count of 2 gives the mask 16 - 1
// = 15, which keeps the first two and zeroes the rest, so a slur added later does not inherit an
// old placement.
bool Beat::setSlurStarts(int count)
{
    const int old = m_slurStarts;
    if (!setSlurCount(m_slurStarts, count))
        return false;
    // Slurs no longer starting here take their placements with them.
    m_slurPlacements &= (std::uint32_t(1) << (2 * count)) - 1;
    if (old != count)
        changed();
    return true;
}

int Beat::slurPlacement(int index) const
{
    if (index < 0 || index >= m_slurStarts)
        return SlurAuto;
    // With placements of binary 1001, index 1 shifts by 2 and gives binary 10, which is 2.
    return int((m_slurPlacements >> (2 * index)) & 3);
}

bool Beat::setSlurPlacement(int index, int placement)
{
    if (index < 0 || index >= m_slurStarts || placement < SlurAuto || placement > SlurBelow)
        return false;
    // The slur's two bits are cleared before they are written: setting index 1 to 1 in binary 1001
    // gives 0001 and then 0101.
    const std::uint32_t placements = (m_slurPlacements & ~(std::uint32_t(3) << (2 * index))) |
                                     (std::uint32_t(placement) << (2 * index));
    if (placements != m_slurPlacements) {
        m_slurPlacements = placements;
        changed();
    }
    return true;
}

// The new slur becomes index 0 and the others move up by one. With one slur placed 1, adding
// placement 2 gives binary 0110, so index 0 reads 2 and index 1 reads 1.
bool Beat::addOuterSlurStart(int placement)
{
    if (m_slurStarts >= MaxSlurs || placement < SlurAuto || placement > SlurBelow)
        return false;
    ++m_slurStarts;
    m_slurPlacements = (m_slurPlacements << 2) | std::uint32_t(placement);
    changed();
    return true;
}

bool Beat::setSlurEnds(int count)
{
    const int old = m_slurEnds;
    if (!setSlurCount(m_slurEnds, count))
        return false;
    if (old != count)
        changed();
    return true;
}

// A slur to the beat's own voice is refused, as is one more than MaxSlurs. The own-voice test does
// not apply while the beat has no voice.
bool Beat::addVoiceSlur(const VoiceSlur& slur)
{
    const Voice* own = parentVoice();
    if (slur.voice < 0 || slur.voice > 3 || (own && own->index() == slur.voice) || slur.bars < 0 ||
        slur.bars > MaxVoiceSlurBars || slur.offset < 0 || slur.placement < SlurAuto ||
        slur.placement > SlurBelow || int(m_voiceSlurs.size()) >= MaxSlurs)
        return false;
    m_voiceSlurs.push_back(slur);
    changed();
    return true;
}

void Beat::setLegato(bool on)
{
    if (m_legato == on)
        return;
    m_legato = on;
    changed();
}

// A legato is complete when a beat follows in the same voice, even in a later bar.
// hasIncompleteLegato covers the remaining case, a legato with nothing after it.
bool Beat::hasCompleteLegato() const
{
    return m_legato && nextBeat(CrossBars) != nullptr;
}

bool Beat::hasIncompleteLegato() const
{
    return m_legato && nextBeat(CrossBars) == nullptr;
}

bool Beat::isLegatoDestination() const
{
    const Beat* previous = previousBeat(CrossBars);
    return previous && previous->m_legato;
}

Note* Beat::note(int index) const
{
    return index >= 0 && index < noteCount() ? m_notes[index].get() : nullptr;
}

std::vector<Note*> Beat::notes() const
{
    std::vector<Note*> list;
    list.reserve(m_notes.size());
    for (const auto& n : m_notes)
        list.push_back(n.get());
    return list;
}

// Works only on stringed tracks, and a string carries at most one note per beat. The note goes to
// the end of m_notes, whatever its string.
Note* Beat::addStringedNote(int string, int fret)
{
    const Bar* b = bar();
    const Track* track = b ? b->parentTrack() : nullptr;
    if (!track || !track->isStringed() || string < 0 || string >= track->stringCount() ||
        fret < 0 || fret > 99)
        return nullptr;
    // The sound of a string and fret is a MIDI pitch as a pitched note's is.
    const int open = track->tuning().tuning(string);
    // On an open string of 64 without a capo, fret 63 reaches 127 and passes, while fret 64 gives
    // 128 and is refused. A negative open value is refused as well.
    if (open < 0 || open + track->partialCapoFretOnString(string) + fret > 127)
        return nullptr;
    for (const auto& n : m_notes) {
        if (n->string() == string)
            return nullptr;
    }
    m_notes.push_back(std::make_unique<Note>(this, string, fret, -1));
    changed();
    return m_notes.back().get();
}

// For tracks without strings. A pitch already in the beat is refused here; addUnisonNote is the
// way to repeat one.
Note* Beat::addPitchedNote(int pitch)
{
    const Bar* b = bar();
    const Track* track = b ? b->parentTrack() : nullptr;
    if (!track || track->isStringed() || pitch < 0 || pitch > 127)
        return nullptr;
    for (const auto& n : m_notes) {
        if (n->pitch() == pitch)
            return nullptr;
    }
    m_notes.push_back(std::make_unique<Note>(this, Note::NoString, 0, pitch));
    changed();
    return m_notes.back().get();
}

Note* Beat::addUnisonNote(int pitch)
{
    const Bar* b = bar();
    const Track* track = b ? b->parentTrack() : nullptr;
    if (!track || track->isStringed() || pitch < 0 || pitch > 127)
        return nullptr;
    const auto same = std::count_if(m_notes.begin(), m_notes.end(),
                                    [pitch](const auto& n) { return n->pitch() == pitch; });
    // Counts the notes already at this pitch, so with MaxUnisonNotes of them present a further one
    // is refused.
    if (same >= MaxUnisonNotes)
        return nullptr;
    m_notes.push_back(std::make_unique<Note>(this, Note::NoString, 0, pitch));
    changed();
    return m_notes.back().get();
}

bool Beat::removeNote(int index)
{
    if (index < 0 || index >= noteCount())
        return false;
    // Announced while the note still exists; ScoreChanged follows the removal.
    if (Score* s = score()) {
        const Bar* b = bar();
        s->notify(evt::NoteChanged{m_notes[std::size_t(index)].get()});
        s->notify(evt::BeatChanged{this});
        s->notify(evt::ModifyBarRange{b->index(), b->index(), b->parentTrack()->index()});
    }
    // This destroys the note, so pointers to it, including the one sent in NoteChanged above, must
    // not be used from here on.
    m_notes.erase(m_notes.begin() + index);
    if (Score* s = score())
        s->notify(evt::ScoreChanged{});
    return true;
}

// Searches back through this voice and, with CrossBars, through the voice of the same index in
// earlier bars. A bar whose voice has no beats, or only graces under SkipGraces, is passed over.
Beat* Beat::previousBeat(int flags) const
{
    if (!m_voice)
        return nullptr;
    for (int i = m_index - 1; i >= 0; --i) {
        Beat* b = m_voice->beat(i);
        if (!(flags & SkipGraces) || !b->isGraced())
            return b;
    }
    if (!(flags & CrossBars))
        return nullptr;
    for (Bar* bar = this->bar()->previousBar(); bar; bar = bar->previousBar()) {
        const Voice* v = bar->voice(m_voice->index());
        for (int i = v->beatCount() - 1; i >= 0; --i) {
            Beat* b = v->beat(i);
            if (!(flags & SkipGraces) || !b->isGraced())
                return b;
        }
    }
    return nullptr;
}

// Mirror of previousBeat: it walks forward from m_index + 1 and enters later bars at their first
// beat.
Beat* Beat::nextBeat(int flags) const
{
    if (!m_voice)
        return nullptr;
    for (int i = m_index + 1; i < m_voice->beatCount(); ++i) {
        Beat* b = m_voice->beat(i);
        if (!(flags & SkipGraces) || !b->isGraced())
            return b;
    }
    if (!(flags & CrossBars))
        return nullptr;
    for (Bar* bar = this->bar()->nextBar(); bar; bar = bar->nextBar()) {
        const Voice* v = bar->voice(m_voice->index());
        for (int i = 0; i < v->beatCount(); ++i) {
            Beat* b = v->beat(i);
            if (!(flags & SkipGraces) || !b->isGraced())
                return b;
        }
    }
    return nullptr;
}

bool Beat::setOttavia(int ottavia)
{
    return setChoice(m_ottavia, ottavia, -2, 2);
}

bool Beat::setTremolo(const utils::rational& value)
{
    if (value != 0 && value != utils::rational(1, 2) && value != utils::rational(1, 4) &&
        value != utils::rational(1, 8))
        return false;
    if (m_tremolo != value) {
        m_tremolo = value;
        changed();
    }
    return true;
}

bool Beat::setArpeggio(int direction)
{
    return setChoice(m_arpeggio, direction, NoDirection, Up);
}

namespace {
// Has static lifetime because the text getters return references, which must outlive the call.
const std::string NoText;
}

// Allocates the text block on first use, so a beat without texts carries just a null pointer. The
// setters compare through the getters first, which fall back on NoText and do not allocate.
Beat::Texts& Beat::texts()
{
    if (!m_texts)
        m_texts = std::make_unique<Texts>();
    return *m_texts;
}

const std::string& Beat::freeText() const
{
    return m_texts ? m_texts->freeText : NoText;
}

const std::string& Beat::chord() const
{
    return m_texts ? m_texts->chord : NoText;
}

const std::string& Beat::bank() const
{
    return m_texts ? m_texts->bank : NoText;
}

const std::string& Beat::dynamicText() const
{
    return m_texts ? m_texts->dynamicText : NoText;
}

void Beat::setDynamicText(const std::string& text)
{
    if (dynamicText() == text)
        return;
    texts().dynamicText = text;
    changed();
}

void Beat::setDynamicWritten(bool written)
{
    if (m_dynamicWritten == written)
        return;
    m_dynamicWritten = written;
    changed();
}

void Beat::setFreeText(const std::string& text)
{
    if (freeText() == text)
        return;
    texts().freeText = text;
    changed();
}

bool Beat::setTimer(int seconds)
{
    // The upper limit is 356400 seconds, which is 99 hours; -1 is accepted as well.
    return setChoice(m_timer, seconds, -1, 99 * 3600);
}

bool Beat::setVariation(int variation)
{
    if (variation < -1 || variation > 127)
        return false;
    if (m_variation != variation) {
        m_variation = variation;
        if (const Bar* b = bar())
            announce(evt::VariationChanged{b->parentTrack()->index(), b->index(), b->index()});
    }
    return true;
}

const std::string& Beat::lyrics(int line) const
{
    return m_texts && line >= 0 && line < LyricsLines ? m_texts->lyrics[line] : NoText;
}

bool Beat::setLyrics(int line, const std::string& text)
{
    if (line < 0 || line >= LyricsLines)
        return false;
    if (lyrics(line) != text) {
        texts().lyrics[line] = text;
        if (const Bar* b = bar())
            announce(evt::LyricsChanged{b->parentTrack()->index()});
    }
    return true;
}

void Beat::setChord(const std::string& name)
{
    if (chord() == name)
        return;
    texts().chord = name;
    if (const Bar* b = bar())
        announce(evt::ChordsChanged{b->parentTrack()->index()});
}

bool Beat::setWahWah(int value)
{
    return setChoice(m_wahWah, value, 0, 2);
}

bool Beat::setFadding(int value)
{
    return setChoice(m_fadding, value, 0, 3);
}

bool Beat::setDynamic(int value)
{
    // Values 1 to 4 lie inside the range given to setChoice, so they need this separate test; 0
    // and 5 to 12 remain.
    if (value != 0 && (value < 5 || value > 12))
        return false;
    return setChoice(m_dynamic, value, 0, 12);
}

bool Beat::setDynamicMark(int mark)
{
    return setChoice(m_dynamicMark, mark, PlainDynamic, DynamicMarkCount - 1);
}

namespace {

// The index is the mark's number, so the order must follow the mark constants: sfz sits at index 2
// and is mark 2. dynamicMarkFromName searches the same table in the other direction.
constexpr const char* dynamicMarkNames[Beat::DynamicMarkCount] = {
    "",     "sf",   "sfz", "sffz", "sfffz", "fz",     "rf",   "rfz",   "fp",    "sfp",
    "sfpp", "sfzp", "pf",  "pppp", "ppppp", "pppppp", "ffff", "fffff", "ffffff"};

} // namespace

const char* Beat::dynamicMarkName(int mark)
{
    return mark > PlainDynamic && mark < DynamicMarkCount ? dynamicMarkNames[mark] : "";
}

// The search starts after PlainDynamic, which is also the answer for an unknown name.
int Beat::dynamicMarkFromName(const std::string& name)
{
    for (int mark = PlainDynamic + 1; mark < DynamicMarkCount; ++mark) {
        if (name == dynamicMarkNames[mark])
            return mark;
    }
    return PlainDynamic;
}

bool Beat::setHairpin(int value)
{
    return setChoice(m_hairpin, value, 0, 3);
}

bool Beat::setDynamicPlacement(int placement)
{
    return setChoice(m_dynamicPlacement, placement, Note::UsualSide, Note::Below);
}

bool Beat::setTextPlacement(int placement)
{
    return setChoice(m_textPlacement, placement, Note::UsualSide, Note::Below);
}

bool Beat::setHairpinPlacement(int placement)
{
    return setChoice(m_hairpinPlacement, placement, Note::UsualSide, Note::Below);
}

void Beat::setBank(const std::string& bankId)
{
    if (bank() == bankId)
        return;
    texts().bank = bankId;
    if (const Bar* b = bar())
        announce(evt::BankChanged{b->parentTrack()->index(), unsigned(b->index()),
                                  unsigned(b->index())});
}

bool Beat::setPickStroke(int direction)
{
    // 1 up, 2 down: both are strokes.
    return setChoice(m_pickStroke, direction, 0, 2);
}

void Beat::setRasgueado(bool on)
{
    if (m_rasgueado == on)
        return;
    m_rasgueado = on;
    changed();
}

bool Beat::setVibratoWTremBar(int value)
{
    return setChoice(m_vibratoTremBar, value, 0, 2);
}

bool Beat::setBrushDirection(int direction)
{
    return setChoice(m_brush, direction, NoDirection, Up);
}

bool Beat::setBarre(int fret, int string)
{
    if (fret < 0 || fret > 99 || string < 0 || string > 12)
        return false;
    if (m_barreFret != fret || m_barreString != string) {
        m_barreFret = fret;
        m_barreString = fret == 0 ? 0 : string;
        changed();
    }
    return true;
}

void Beat::setSlapped(bool on)
{
    if (m_slapped == on)
        return;
    m_slapped = on;
    changed();
}

void Beat::setPopped(bool on)
{
    if (m_popped == on)
        return;
    m_popped = on;
    changed();
}

// Each amount must lie within MaxWhammyAmount on either side of zero, and nothing is stored until
// all three have passed.
bool Beat::setWhammyBar(const WhammyBar& whammy)
{
    if (whammy.type < 0 || whammy.type > 5)
        return false;
    for (float amount : {whammy.origin, whammy.middle, whammy.destination}) {
        // Also refuses NaN.
        if (!(std::abs(amount) <= MaxWhammyAmount))
            return false;
    }
    if (!(m_whammy == whammy)) {
        m_whammy = whammy;
        changed();
    }
    return true;
}

bool Beat::setPickupPosition(int position)
{
    if (position < -1 || position > 4)
        return false;
    if (m_pickup != position) {
        m_pickup = position;
        if (const Bar* b = bar())
            announce(evt::PickupChanged{b->parentTrack()->index(), b->index(), b->index()});
    }
    return true;
}

// m_pickupKnobs holds the two volumes in slots 0 and 1 and the two tones in slots 2 and 3. A
// pickup other than 0 or 1 reads as -1.
int Beat::pickupVolume(int pickup) const
{
    return pickup == 0 || pickup == 1 ? m_pickupKnobs[size_t(pickup)] : -1;
}

int Beat::pickupTone(int pickup) const
{
    return pickup == 0 || pickup == 1 ? m_pickupKnobs[size_t(pickup) + 2] : -1;
}

// The index is not checked here: setPickupVolume and setPickupTone admit pickups 0 and 1 only,
// which gives slots 0 to 3. Values from -1 to 100 fit the int8_t they are stored in.
bool Beat::setPickupKnob(int index, int value)
{
    if (value < -1 || value > 100)
        return false;
    if (m_pickupKnobs[size_t(index)] != value) {
        m_pickupKnobs[size_t(index)] = std::int8_t(value);
        if (const Bar* b = bar())
            announce(evt::PickupChanged{b->parentTrack()->index(), b->index(), b->index()});
    }
    return true;
}

bool Beat::setPickupVolume(int pickup, int value)
{
    return (pickup == 0 || pickup == 1) && setPickupKnob(pickup, value);
}

bool Beat::setPickupTone(int pickup, int value)
{
    return (pickup == 0 || pickup == 1) && setPickupKnob(pickup + 2, value);
}

bool Beat::setAttribute(std::uint32_t id, const utils::Variant& value)
{
    return AttributeContainer::setAttribute(id, value);
}

// Runs from AttributeContainer after a change, and sends the attribute's id with the beat instead
// of going through changed.
void Beat::attributeChanged(std::uint32_t id)
{
    announce(evt::CoreAttributeChanged{this, id});
}

// Reports the note first, then the beat and its bar, the same order that removeNote keeps.
void Beat::noteChanged(Note* note)
{
    if (Score* s = score())
        s->notify(evt::NoteChanged{note});
    changed();
}

} // namespace kv
