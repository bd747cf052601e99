/*
 * Stores one note's pitch or string position together with its playing and notation marks. Setters
 * check their input, store it only if it differs and then report through changed() to the beat; a
 * note without a beat changes silently. Where a setter returns bool, true means the value was
 * accepted, even if nothing changed. A note on a string derives its pitch from the track's tuning,
 * while one without a string keeps its own. The head glyphs come either from the drum kit's
 * element or from a table indexed by head shape.
 */
#include "kv/note.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/drumkit.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"

namespace kv {

Note::Note(Beat* beat, int string, int fret, int pitch)
    : m_beat(beat), m_string(string), m_fret(fret), m_pitch(pitch)
{
}

Bar* Note::bar() const
{
    return m_beat ? m_beat->bar() : nullptr;
}

Score* Note::score() const
{
    return m_beat ? m_beat->score() : nullptr;
}

int Note::index() const
{
    if (!m_beat)
        return -1;
    // The position is found by identity, so two notes of equal pitch in one beat are told apart.
    for (int i = 0; i < m_beat->noteCount(); ++i) {
        if (m_beat->note(i) == this)
            return i;
    }
    return -1;
}

int Note::type() const
{
    return m_beat ? m_beat->type() : 0;
}

void Note::changed()
{
    if (m_beat)
        m_beat->noteChanged(this);
}

bool Note::setChoice(int& field, int value, int low, int high)
{
    // A refused value leaves the field untouched and sends no event. Both bounds are inclusive.
    if (value < low || value > high)
        return false;
    if (field != value) {
        field = value;
        changed();
    }
    return true;
}

bool Note::setStringAndFret(int string, int fret)
{
    const Bar* b = bar();
    const Track* track = b ? b->parentTrack() : nullptr;
    // The string count comes from the track, so a note outside a bar cannot be placed on a string.
    if (!track || !track->isStringed() || string < 0 || string >= track->stringCount() ||
        fret < 0 || fret > 99)
        return false;
    if (m_string != string || m_fret != fret) {
        m_string = string;
        m_fret = fret;
        changed();
    }
    return true;
}

bool Note::isFretValid() const
{
    const Bar* b = bar();
    const Track* track = b ? b->parentTrack() : nullptr;
    if (!track || !track->isStringed() || m_string < 0 || m_string >= track->stringCount())
        return false;
    const StringedInstrument* instrument = track->stringedInstrument();
    // The partial capo uses up frets: with 24 frets and a capo at 2 on this string, 22 is the
    // highest valid fret. Without an instrument, 24 frets are assumed.
    return m_fret >= 0 && m_fret + track->partialCapoFretOnString(m_string) <=
                              (instrument ? instrument->fretCount() : 24);
}

int Note::pitch() const
{
    // m_pitch counts only for notes without a string. Otherwise the result follows the tuning and
    // capo: open string 40, capo 2 and fret 3 give 45. It is -1 when there is no track or the
    // string has no tuning, so callers must test for a negative pitch.
    if (m_string == NoString)
        return m_pitch;
    const Bar* b = bar();
    const Track* track = b ? b->parentTrack() : nullptr;
    if (!track)
        return -1;
    const int open = track->tuning().tuning(m_string);
    if (open < 0)
        return -1;
    return open + track->partialCapoFretOnString(m_string) + m_fret;
}

bool Note::setPitch(int pitch)
{
    // The pitch of a note on a string is derived, so it can only be changed through the string,
    // fret or tuning.
    if (m_string != NoString || pitch < 0 || pitch > 127)
        return false;
    if (m_pitch != pitch) {
        m_pitch = pitch;
        changed();
    }
    return true;
}

namespace {

const DrumKit::Element& elementOf(const Note& note)
{
    // Static, because a reference to it is returned whenever there is no drum kit or the kit has
    // no element for the pitch.
    static const DrumKit::Element plain;
    const Bar* b = note.bar();
    const auto* kit = b ? dynamic_cast<const DrumKit*>(b->parentTrack()->instrument()) : nullptr;
    const DrumKit::Element* e = kit ? kit->findElementForKey(note.pitch()) : nullptr;
    return e ? *e : plain;
}

// Glyph ids of the music font (see the renderer's glyph table) of each written head shape, as
// whole, half and quarter heads; the kit head has none. The half head is the shape's hollow
// glyph and the quarter head its black one.
struct ShapeHeads
{
    int whole, half, quarter;
};
// Rows are indexed directly by m_headShape and must stay in the order of the head shape constants.
// The kit row is a placeholder, as the font id methods answer for KitHead before reading the
// table.
constexpr ShapeHeads ShapeGlyphs[] = {
    {-1, -1, -1},    // kit
    {31, 32, 33},    // normal
    {16, 16, 13},    // x, hollow for halves and wholes
    {17, 17, 17},    // circled x
    {19, 19, 11},    // diamond, black for quarters and shorter
    {20, 20, 21},    // triangle, likewise
    {151, 151, 150}, // slash
    {192, 192, 191}, // square, black for quarters and shorter
    {31, 32, 33},    // none: the plain head's place, not drawn
};

} // namespace

bool Note::setHeadShape(int shape)
{
    return setChoice(m_headShape, shape, KitHead, NoHead);
}

bool Note::setHeadFill(int fill)
{
    return setChoice(m_headFill, fill, FillByValue, HollowHead);
}

int Note::wholeFontId() const
{
    if (m_headShape == KitHead)
        return elementOf(*this).wholeFontId;
    const ShapeHeads& heads = ShapeGlyphs[m_headShape];
    // A filled head borrows the quarter glyph whatever the duration, so a normal whole note gives
    // 33 in place of 31. HollowHead changes nothing here; it matters only for quarters.
    return m_headFill == FilledHead ? heads.quarter : heads.whole;
}

int Note::halfFontId() const
{
    if (m_headShape == KitHead)
        return elementOf(*this).halfFontId;
    const ShapeHeads& heads = ShapeGlyphs[m_headShape];
    return m_headFill == FilledHead ? heads.quarter : heads.half;
}

int Note::quarterFontId() const
{
    if (m_headShape == KitHead)
        return elementOf(*this).quarterFontId;
    const ShapeHeads& heads = ShapeGlyphs[m_headShape];
    // The reverse of the two methods above: a hollow normal quarter takes the half glyph, 32 in
    // place of 33, and FilledHead changes nothing.
    return m_headFill == HollowHead ? heads.half : heads.quarter;
}

void Note::setDead(bool on)
{
    if (m_dead == on)
        return;
    m_dead = on;
    changed();
}

bool Note::setAntiAccent(int value)
{
    return setChoice(m_antiAccent, value, 0, GhostNote);
}

bool Note::setAccentFlags(int flags)
{
    // The upper bound admits any combination of the five lowest bits.
    return setChoice(m_accents, flags, 0, 0x1f);
}

bool Note::setArticulationPlacement(int placement)
{
    return setChoice(m_articulationPlacement, placement, UsualSide, Below);
}

bool Note::setOrnamentPlacement(int placement)
{
    return setChoice(m_ornamentPlacement, placement, UsualSide, Below);
}

bool Note::setTechnicalPlacement(int placement)
{
    return setChoice(m_technicalPlacement, placement, UsualSide, Below);
}

void Note::setTieDestination(bool on)
{
    if (m_tieDestination == on)
        return;
    m_tieDestination = on;
    changed();
}

bool Note::sameLine(const Note& other) const
{
    // If either note has a string, the strings must match, so a note on a string never matches one
    // without. Pitches are compared only when both have none, which lets fretted notes of
    // different pitch count as the same line.
    if (m_string != NoString || other.m_string != NoString)
        return m_string == other.m_string;
    return m_pitch == other.m_pitch;
}

Note* Note::tieDestination() const
{
    // Only the receiving note stores the tie, so the next beat is searched across bar lines,
    // passing over grace notes, and the counterpart found there must be marked as a tie
    // destination.
    Note* n =
        counterpartIn(m_beat ? m_beat->nextBeat(Beat::CrossBars | Beat::SkipGraces) : nullptr);
    return n && n->isTieDestination() ? n : nullptr;
}

void Note::setHidden(bool on)
{
    if (m_hidden == on)
        return;
    m_hidden = on;
    changed();
}

void Note::setDotsHidden(bool on)
{
    if (m_dotsHidden == on)
        return;
    m_dotsHidden = on;
    changed();
}

void Note::setLetRing(bool on)
{
    if (m_letRing == on)
        return;
    m_letRing = on;
    changed();
}

void Note::setPalmMute(bool on)
{
    if (m_palmMute == on)
        return;
    m_palmMute = on;
    changed();
}

bool Note::setLeftHandFingering(int finger)
{
    return setChoice(m_leftFinger, finger, 0, 6);
}

bool Note::setRightHandFingering(int finger)
{
    return setChoice(m_rightFinger, finger, 0, 5);
}

bool Note::addFurtherFingering(const FurtherFingering& fingering)
{
    // The left hand has one more value than the right. Unlike the setters above, 0 is refused,
    // because an entry in this list has to name a finger.
    const int highest = fingering.rightHand ? 5 : 6;
    if (fingering.finger < 1 || fingering.finger > highest || fingering.placement < UsualSide ||
        fingering.placement > Below || fingering.joint < FurtherFingering::Stacked ||
        fingering.joint > FurtherFingering::Alternate ||
        m_furtherFingerings.size() >= MaxFurtherFingerings)
        return false;
    m_furtherFingerings.push_back(fingering);
    changed();
    return true;
}

void Note::clearFurtherFingerings()
{
    if (m_furtherFingerings.empty())
        return;
    m_furtherFingerings.clear();
    changed();
}

bool Note::setOrnament(int value)
{
    return setChoice(m_ornament, value, 0, 4);
}

bool Note::setVibrato(int value)
{
    return setChoice(m_vibrato, value, 0, 2);
}

bool Note::setTrillFret(int fret)
{
    return setChoice(m_trillFret, fret, -1, 99);
}

bool Note::setBend(const Bend& bend)
{
    if (bend.type < 0 || bend.type > 7)
        return false;
    // All three amounts are checked before anything is stored, so a refused bend leaves the old
    // one whole.
    for (int amount : {bend.origin, bend.middle, bend.destination}) {
        if (amount < -MaxBendAmount || amount > MaxBendAmount)
            return false;
    }
    if (!(m_bend == bend)) {
        m_bend = bend;
        changed();
    }
    return true;
}

bool Note::setSlideFlags(int flags)
{
    // As with accents, flags may be combined, here over six bits.
    return setChoice(m_slideFlags, flags, 0, 0x3f);
}

bool Note::setGlide(int value)
{
    return setChoice(m_glide, value, 0, 2);
}

bool Note::setUnpitchedLine(int line)
{
    // NoLine is let through separately, as it stands for no line of its own and need not fall
    // within the range.
    if (line != NoLine && (line < -20 || line > 28))
        return false;
    if (m_unpitchedLine != line) {
        m_unpitchedLine = line;
        changed();
    }
    return true;
}

bool Note::setSpelling(const Spelling& spelling)
{
    // Step -1 means no spelling of its own; displayedName() then spells by the key.
    if (spelling.step < -1 || spelling.step > 6 || spelling.accidental < DoubleFlat ||
        spelling.accidental > DoubleSharp)
        return false;
    // beyond adds one more semitone in the direction of a double accidental, so 1 goes only with a
    // double sharp and -1 only with a double flat. Other accidentals require 0.
    if (spelling.beyond != 0 && !(spelling.beyond == 1 && spelling.accidental == DoubleSharp) &&
        !(spelling.beyond == -1 && spelling.accidental == DoubleFlat))
        return false;
    if (!(m_spelling == spelling)) {
        m_spelling = spelling;
        changed();
    }
    return true;
}

bool Note::setHarmonic(const Harmonic& harmonic)
{
    // The negated comparison also refuses a NaN fret, which would otherwise pass both limits.
    if (harmonic.type < -1 || harmonic.type > 5 || !(harmonic.fret >= 0.0f) ||
        harmonic.fret > 99.0f)
        return false;
    if (!(m_harmonic == harmonic)) {
        m_harmonic = harmonic;
        changed();
    }
    return true;
}

void Note::setTapped(bool on)
{
    if (m_tapped == on)
        return;
    m_tapped = on;
    changed();
}

void Note::setLeftHandTapped(bool on)
{
    if (m_leftTapped == on)
        return;
    m_leftTapped = on;
    changed();
}

void Note::setShowStringNumber(bool on)
{
    if (m_showString == on)
        return;
    m_showString = on;
    changed();
}

bool Note::setWrittenString(int string)
{
    // When a beat holds the same pitch more than once, likeliestIn() uses this number to choose
    // between them, so it can affect which notes a tie joins.
    return setChoice(m_writtenString, string, 0, MaxWrittenString);
}

void Note::setHopoOrigin(bool on)
{
    if (m_hopoOrigin == on)
        return;
    // Only the origin is stored; the destination is looked up as the next note when asked for.
    m_hopoOrigin = on;
    changed();
}

} // namespace kv
