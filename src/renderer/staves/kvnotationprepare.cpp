// Note preparation of the standard-notation staff: the bar's beats become NotationBeatLayout
// records (lines, replacement heads, articulation flags, rhythm and grouping), then stems are
// decided and rests of voices that meet at one offset are moved out of the way.
#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/masterbar.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"
#include "renderer/staves/kvbeatgrouping.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/harmonic.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/scoremodel.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/glyphid.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace {

// Selects the branch of prepareChord that turns a note into lines and heads. None means the type
// has none of the tested bits, and such a note is passed over.
enum class Family
{
    None,
    Stringed,
    Pitched,
    Drums
};

// Instrument families by the type bits of a note's track (stringed instruments are pitched
// too: the stringed bit decides first).
Family familyOf(int type)
{
    // The order of the tests decides for types with several bits: 0x300 is Stringed, not Pitched.
    // The last mask covers two bits, so 0x400 and 0x800 are both Drums.
    if (type & 0x100)
        return Family::Stringed;
    if (type & 0x200)
        return Family::Pitched;
    if (type & 0xc00)
        return Family::Drums;
    return Family::None;
}

std::pair<int, int> tupletOf(std::uint16_t ratio)
{
    // The low byte is the first number and the high byte the second: 0x0203 gives 3 and 2, three
    // in the time of two.
    return {ratio & 0xff, (ratio >> 8) & 0xff};
}

// Rhythm and tuplet fields shared by rests and chords.
void setRhythm(NotationBeatLayout& record, const kv::Beat* beat, int voice, int shared)
{
    const kv::RhythmValue& rhythm = beat->rhythm();
    // Note value, dots and primary tuplet come from shownRhythm, while the secondary tuplet is
    // taken from the rhythm directly.
    const KVBeatGrouping::ShownRhythm shown = KVBeatGrouping::shownRhythm(rhythm);
    record.length = beat->drawingLength();
    record.voice = voice;
    record.noteValue = shown.noteValue;
    record.dots = shown.dots;
    record.set(TupletFlag, shown.enters > 0);
    record.tuplet = {shown.enters, shown.times};
    // Whether a beat starts or ends a tuplet depends on its neighbours, which are not looked at
    // here. The marks are cleared now and prepareNotes fills them from the grouping.
    record.set(TupletStartFlag, false);
    record.set(TupletEndFlag, false);
    record.set(SecondaryTupletFlag, rhythm.hasSecondaryTuplet());
    record.secondaryTuplet = tupletOf(rhythm.getSecondaryTupletRatio());
    record.set(SecondaryTupletStartFlag, false);
    record.set(SecondaryTupletEndFlag, false);
    record.sharedOffsetCount = shared;
}

// A tied note in the middle of a tie chain is left out of a chord that goes on with other
// notes, when the style hides such notes.
bool isHiddenTiedNote(const kv::Note* note, const kv::Beat* beat, bool hide)
{
    // The note has to be tied on both sides and a beat has to follow; the first and last notes of
    // a tie chain therefore stay visible.
    if (!hide || !note->isTieOrigin() || !note->isTieDestination() || !beat->nextBeat())
        return false;
    // One newly struck note in the chord is enough to hide the tied one. In a chord whose notes
    // are all tied over nothing is hidden, so the chord does not vanish.
    for (const kv::Note* other : beat->notes()) {
        if (other != note && !other->isTieDestination())
            return true;
    }
    return false;
}

// Rounds n / 2 toward plus infinity.
int halfUp(int n)
{
    // Integer division drops the fraction toward zero, hence the different treatment by sign: 5
    // gives 3, 4 gives 2 and -5 gives -2.
    return n >= 0 ? (n + 1) / 2 : -((-n) / 2);
}

// Candidate rest positions (staff spaces from the middle) that the occupied set leaves free,
// nearest first; with two records the two nearest are tried last.
std::vector<int> restCandidates(const std::set<int>& occupied, bool exactlyTwo)
{
    std::vector<int> candidates;
    // With nothing occupied the order is 0, -1, 1, -2, 2 and so on to 4. With exactly two records
    // it is -2, 2, -3, 3, -4, 4, then -1, 1, 0. Negative positions lie above the middle and come
    // first at equal distance.
    for (int j = 0; j <= 4; ++j) {
        if (exactlyTwo && j < 2)
            continue;
        if (j != 0 && !occupied.count(-j))
            candidates.push_back(-j);
        if (!occupied.count(j))
            candidates.push_back(j);
    }
    // These three are added without asking whether they are occupied, so with two records the list
    // is never empty. The caller tests the fit again.
    if (exactlyTwo)
        candidates.insert(candidates.end(), {-1, 1, 0});
    return candidates;
}

// The grace-size copy of a written head; a head without one keeps its size.
int graceHead(int head)
{
    switch (head) {
    case Glyph::whole:
        return Glyph::wholeGrace;
    case Glyph::half:
        return Glyph::halfGrace;
    case Glyph::quarter:
        return Glyph::quarterGrace;
    default:
        // The heads from cross to wholeMute have their grace copies in the same sequence, so one
        // constant distance leads from a head to its copy. Reordering either run of glyph ids
        // would break this.
        return head >= Glyph::cross && head <= Glyph::wholeMute
                   ? head + Glyph::crossGrace - Glyph::cross
                   : head;
    }
}

} // namespace

// Finds the staff line on which a harmonic sounds and, if asked, its note name. Without a bar or a
// harmonic it returns 0 and an empty name; 0 can also be a real line, so the caller has to know
// beforehand that the note is a harmonic.
int KVStandardNotationRenderer::harmonicLine(const kv::Note* note, kv::NoteName* name)
{
    const kv::Bar* bar = note ? note->bar() : nullptr;
    if (!bar || !note->isHarmonic()) {
        if (name)
            *name = kv::NoteName();
        return 0;
    }
    const kv::Note::Harmonic& harmonic = note->harmonic();
    int pitch = note->pitch() + kv::Harmonic::pitchOffset(kv::Harmonic::overTone(harmonic.fret));
    // For type 0 the overtone counts from the open string, so the fret is taken off again: pitch
    // 52 at fret 12 starts from 40. The other types count from the fretted note.
    if (harmonic.type == 0)
        pitch -= note->fret();
    const int written = bar->displayedPitch(pitch);
    if (name)
        *name = kv::Music::noteNameFromPitch(written, true);
    // The clef is the one in force at the beat, not at the start of the bar, and the octave marks
    // of bar and beat add up.
    return kv::Music::staffLineFromPitch(written, bar->clefAt(note->parentBeat()->drawingOffset()),
                                         bar->ottavia() + note->parentBeat()->ottavia());
}

// Builds the bar's entry anew in steps that rely on each other: records from the beats, then marks
// from the grouping, then stems, then the places of rests and clashing chords, and accidentals and
// fingerings last. Moving a step ahead of the one whose fields it reads would make it work on
// stale values.
void KVStandardNotationRenderer::prepareNotes(const kv::Bar* bar)
{
    if (!bar)
        return;
    kv::Track* track = bar->parentTrack();
    if (kv::ScoreModel* model = track ? track->model() : nullptr)
        model->setUseTuningOffset(!m_style.translatedTuningImpactNotation);

    // The old entry goes before the new one is added, so that preparing a bar twice still leaves
    // one entry for it.
    removeBarEntry(bar);
    m_notesAroundBar = nullptr;
    m_barEntries.push_back(std::make_unique<NotationBarEntry>());
    // The reference is to the entry itself, which a unique_ptr owns, so it stays valid even if the
    // list of entries grows and moves its pointers.
    NotationBarEntry& entry = *m_barEntries.back();
    entry.bar = bar;
    buildBeatLayouts(*bar);

    for (int v = 0; v < 4; ++v) {
        const kv::Voice* voice = bar->voice(v);
        for (kv::Beat* beat : voice ? voice->beats() : std::vector<kv::Beat*>()) {
            // The voices' beats are collected by offset, with a null slot where a voice has no
            // beat. Hidden beats stay out, so they neither get a record nor count as sharing an
            // offset.
            if (!KVBeatGrouping::isHiddenBeat(beat))
                entry.beatsByOffset[beat->drawingOffset()][v] = beat;
        }
    }

    const bool silent = isSilentBar(*bar);
    for (const auto& [offset, beats] : entry.beatsByOffset) {
        // The number of other voices that have a beat here: three beats at one offset give 2, a
        // single one gives 0.
        const int shared = int(std::count_if(beats.begin(), beats.end(),
                                             [](const kv::Beat* b) { return b != nullptr; })) -
                           1;
        for (int v = 0; v < 4; ++v) {
            const kv::Beat* beat = beats[v];
            if (!beat)
                continue;
            // A slashed beat is also a rest, so this test has to come before the plain rest or
            // slashes would be drawn as rests.
            if (beat->isRest() && beat->isSlashed()) {
                prepareSlash(bar, v, offset, beat, shared);
            } else if (beat->isRest()) {
                NotationBeatLayout& rest = restLayout(bar, v, offset);
                setRhythm(rest, beat, v, shared);
                // Has to follow setRhythm, which writes the same two fields. A dotted half rest
                // that fills a 3/4 bar becomes a whole rest without a dot here.
                if (silent) {
                    rest.noteValue = 2;
                    rest.dots = 0;
                }
                // The starting value for placeRestsAmongVoices. In a bar with one voice that
                // method is not run, and the rest stays at this height.
                rest.restOffsetY = 0;
                rest.lines.insert(restLine(rest));
                rest.graceType = 0;
            } else {
                prepareChord(bar, v, offset, beat, shared);
            }
        }
    }

    // Beams, grace groups and tuplets come from the grouping of the voice's beats.
    for (const auto& voiceEntry : entry.voices) {
        const BeatLayoutRecords& grouped = m_voices[size_t(voiceEntry->voice)];
        for (const auto& record : voiceEntry->layouts) {
            // The grouping follows the voice's beats, in ascending offset.
            const auto it = std::lower_bound(
                grouped.begin(), grouped.end(), record->offset,
                [](const BeatLayoutRecord& g, const utils::rational& o) { return g.offset < o; });
            // A record without a grouped beat at its exact offset keeps what setRhythm gave it,
            // with the start and end marks cleared.
            if (it == grouped.end() || it->offset != record->offset)
                continue;
            if (record->graceType != 0) {
                record->noteValue = it->noteValue;
                record->dots = 0;
            }
            record->set(BeamedFlag, it->beamed);
            record->set(BeamStartFlag, it->beamStart);
            record->set(BeamEndFlag, it->beamEnd);
            record->set(InGraceGroupFlag, it->inGraceGroup);
            record->set(GraceStartFlag, it->graceStart);
            record->set(GraceEndFlag, it->graceEnd);
            record->set(TupletFlag, it->hasTuplet);
            record->set(TupletStartFlag, it->tupletStart);
            record->set(TupletEndFlag, it->tupletEnd);
            // Replaces the numbers from setRhythm, so for a grouped beat the grouping has the last
            // word on its tuplets.
            record->tuplet = {it->tupletEnters, it->tupletTimes};
            record->set(SecondaryTupletFlag, it->hasInnerTuplet);
            record->set(SecondaryTupletStartFlag, it->innerStart);
            record->set(SecondaryTupletEndFlag, it->innerEnd);
            record->secondaryTuplet = {it->innerEnters, it->innerTimes};
        }
        // A tuplet whose first beat the score writes without a bracket shows its number alone.
        bool bracket = true;
        // The choice made at the first beat is carried through the records up to the tuplet's end
        // and then returns to true, so it does not leak into the next tuplet. Records outside a
        // tuplet get true.
        for (const auto& record : voiceEntry->layouts) {
            if (record->has(TupletStartFlag)) {
                const auto beats = entry.beatsByOffset.find(record->offset);
                const kv::Beat* first = beats != entry.beatsByOffset.end()
                                            ? beats->second[size_t(voiceEntry->voice)]
                                            : nullptr;
                // The bracket is shown by default: a missing attribute reads as 1, and a missing
                // first beat counts as bracketed too.
                bracket =
                    !first ||
                    first->attribute(kv::attr::BeatTupletBracket, utils::Variant(1)).getInt() != 0;
            }
            record->tupletBracket = !record->has(TupletFlag) || bracket;
            if (record->has(TupletEndFlag))
                bracket = true;
        }
        // Comes after the bracket loop because it may take a bracket away, which that loop would
        // otherwise overwrite.
        fitTupletsToDrawnBeats(*voiceEntry, grouped);
    }

    // The stems come first: the rest placement asks which way stems point, and the clash test
    // compares stem direction and displaced heads.
    prepareStems(entry);
    if (entry.voices.size() > 1) {
        // This call also resets the sideways shift of the records, so it has to run before the
        // clashing chords get theirs.
        placeRestsAmongVoices(entry);
        placeClashingVoicesSideBySide(entry);
    }
    prepareAccidentals(entry);
    prepareFingerings(entry);
    placeAccidentalsByOffset(entry);
}

// Adapts tuplet marks where some beats of the tuplet have no record. The start and end move to the
// first and last drawn beats; a tuplet drawn completely is left as the grouping marked it.
void KVStandardNotationRenderer::fitTupletsToDrawnBeats(NotationVoiceEntry& voice,
                                                        const BeatLayoutRecords& grouped)
{
    // The search gives the first record at or after the offset, so equality is checked as well;
    // otherwise a hidden beat would be taken for the drawn one behind it. The records have to be
    // in ascending offset.
    const auto drawnAt = [&voice](const utils::rational& offset) -> NotationBeatLayout* {
        const auto it = recordAtOrAfter(voice.layouts, offset);
        return it != voice.layouts.end() && (*it)->offset == offset ? it->get() : nullptr;
    };
    for (size_t first = 0; first < grouped.size(); ++first) {
        if (!grouped[first].hasTuplet || !grouped[first].tupletStart)
            continue;
        size_t last = first;
        // Stops at the end mark, or at the last grouped beat if no end mark follows.
        while (last + 1 < grouped.size() && !grouped[last].tupletEnd)
            ++last;
        std::vector<NotationBeatLayout*> drawn;
        bool gap = false;
        bool anyHidden = false;
        size_t hidden = 0;
        for (size_t k = first; k <= last; ++k) {
            // Grace notes are neither drawn nor missing members of the tuplet, so they cannot
            // cause a gap or become its first or last beat.
            if (grouped[k].beat && grouped[k].beat->isGraced())
                continue;
            NotationBeatLayout* record = drawnAt(grouped[k].offset);
            if (record) {
                // Only hidden beats between two drawn ones are a gap. Drawn, hidden, drawn sets
                // it; hidden, drawn, drawn does not, nor does drawn, drawn, hidden.
                gap = gap || (hidden > 0 && !drawn.empty());
                drawn.push_back(record);
                hidden = 0;
            } else {
                anyHidden = true;
                ++hidden;
            }
        }
        // Jumps to the end of the group, also when the rest of the pass is skipped, so the outer
        // loop goes on with the beat after it.
        first = last;
        if (!anyHidden || drawn.empty())
            continue;
        // A single drawn beat is no group to mark.
        const bool marked = drawn.size() >= 2;
        drawn.front()->set(TupletStartFlag, marked);
        drawn.back()->set(TupletEndFlag, marked);
        // A bracket over a gap would span beats that are not shown, so it is removed. It is not
        // added where the score had already turned it off.
        for (NotationBeatLayout* record : drawn)
            record->tupletBracket = record->tupletBracket && !gap;
    }
}

// Tells whether the bar is drawn as a bar's rest: at least one voice shows something, and what
// such a voice shows is a single rest at its start that fills the bar. One voice that fails this
// makes the answer false for the whole bar.
bool KVStandardNotationRenderer::isSilentBar(const kv::Bar& bar)
{
    const kv::MasterBar* master = bar.masterBar();
    if (!master || master->theoricDuration() >= utils::rational(8))
        return false;
    bool rest = false;
    for (int v = 0; v < 4; ++v) {
        const kv::Voice* voice = bar.voice(v);
        if (!voice || voice->beatCount() == 0)
            continue;
        // A voice the score leaves unwritten in this bar draws nothing.
        const std::vector<kv::Beat*> beats = voice->beats();
        if (std::all_of(beats.begin(), beats.end(), KVBeatGrouping::isHiddenBeat))
            continue;
        // One rest drawn, lasting the bar with the hidden rests that may complete it.
        const auto drawn =
            std::find_if_not(beats.begin(), beats.end(), KVBeatGrouping::isHiddenBeat);
        // The voices with nothing but hidden beats were skipped above, so a shown beat exists and
        // the iterator can be read.
        const kv::Beat* beat = *drawn;
        utils::rational length;
        // Hidden beats are included in the sum. A shown rest of 3 followed by a hidden rest of 1
        // fills a bar of 4.
        for (const kv::Beat* b : beats)
            length += b->drawingLength();
        // The shown rest has to be the voice's first beat and the only shown one. Slashes and
        // tuplet rests are excluded even when they last the whole bar.
        if (drawn != beats.begin() ||
            std::any_of(std::next(drawn), beats.end(),
                        [](const kv::Beat* b) { return !KVBeatGrouping::isHiddenBeat(b); }) ||
            !beat->isRest() || beat->isSlashed() || beat->rhythm().hasPrimaryTuplet() ||
            length != master->theoricDuration())
            return false;
        rest = true;
    }
    return rest;
}

// Rhythm slashes: one slash head on the middle line with the beat's own stem, flags and beams;
// a stemless slash is laid out as a whole note, which has none of them.
void KVStandardNotationRenderer::prepareSlash(const kv::Bar* bar, int v,
                                              const utils::rational& offset, const kv::Beat* beat,
                                              int shared)
{
    constexpr int MiddleLine = 4;
    NotationBeatLayout& r = noteLayout(bar, v, offset, MiddleLine);
    r.clef = bar->clef();
    r.graceType = 0;
    setRhythm(r, beat, v, shared);
    // Taken from the beat and not from the record, because a stemless slash changes the record's
    // value below. A stemless quarter slash (value 4) thus keeps its filled head although it is
    // laid out with value 2.
    const bool hollow = beat->rhythm().getNoteValue() < 4;
    if (beat->isStemlessSlash()) {
        r.noteValue = 2;
        r.dots = 0;
    }
    r.frontGlyphs.insert(MiddleLine, hollow ? Glyph::slashWholeHead : Glyph::slashHead);
    r.set(StemFlippedFlag, beat->attribute(kv::attr::BeatStemFlipped, 0).getInt() == 1);
    // 0 means the score writes no direction and 2 means down; prepareStems takes other values as
    // up.
    r.writtenStem = beat->attribute(kv::attr::BeatStemDirection, 0).getInt();
}

void KVStandardNotationRenderer::prepareChord(const kv::Bar* bar, int v,
                                              const utils::rational& offset, const kv::Beat* beat,
                                              int shared)
{
    const kv::Track* track = bar->parentTrack();
    Family family = Family::None;
    NotationBeatLayout* record = nullptr;
    // Whether a line already holds a head of this beat's record (before the next head).
    auto taken = [&](int line) {
        // Looks the record up with findLayout and not noteLayout, so the question itself creates
        // no record.
        const NotationBeatLayout* existing = findLayout(bar, v, offset);
        return existing && existing->lines.count(line) != 0;
    };

    // A cue note the score draws smaller than the music around it has grace-size heads.
    const bool cueSized =
        !beat->isGraced() && beat->attribute(kv::attr::BeatCue, utils::Variant(0)).getInt() == 1;
    for (kv::Note* note : beat->notes()) {
        // The first note with a known type decides the family for the whole beat; notes before it
        // with no known type are skipped.
        if (family == Family::None)
            family = familyOf(note->type());
        if (family == Family::None)
            continue;
        if (note->isHidden() || isHiddenTiedNote(note, beat, m_hideMultipleTiedNotes))
            continue;
        int line = note->displayedStaffLine();
        NotationBeatLayout* r = nullptr;
        if (family == Family::Stringed) {
            const bool harmonic = note->isHarmonic();
            const int type = note->harmonic().type;
            const int h = harmonic ? harmonicLine(note, nullptr) : 0;
            // A natural harmonic moves the note itself to the sounding line. For the other types
            // the note keeps its line and only the diamond goes to h.
            if (harmonic && type == 0)
                line = h;
            // Has to be asked before noteLayout is called with this line, or the head would find
            // its own line taken and land at the back.
            const bool back = taken(line);
            r = &noteLayout(bar, v, offset, line);
            (back ? r->backNotes : r->frontNotes).insert(line, note);
            if (harmonic) {
                // The diamond stands where the harmonic sounds: on the note's own line for a
                // natural harmonic, on an added line for the others.
                bool diamondBack = back;
                int diamondLine = line;
                if (type != 0) {
                    diamondBack = taken(h);
                    // Called for its effect on the record, which has to know the diamond's line;
                    // the result is the same record that r already refers to.
                    noteLayout(bar, v, offset, h);
                    diamondLine = h;
                }
                // Values above 3, from the quarter on, get the filled diamond; half and whole
                // notes get the hollow one.
                const int diamond =
                    beat->rhythm().getNoteValue() > 3 ? Glyph::harmonic : Glyph::emptyHarmonic;
                (diamondBack ? r->backGlyphs : r->frontGlyphs).insert(diamondLine, diamond);
            }
            if (note->isTapped())
                r->set(TappedFlag, true);
            if (note->isDead())
                (back ? r->backGlyphs : r->frontGlyphs).insert(line, Glyph::DeadNote);
            // Turns the string index into the number shown: with six strings, index 5 becomes 1
            // and index 0 becomes 6.
            if (note->showStringNumber())
                r->stringNumbers.insert(track->stringCount() - note->string());
            r->notes.emplace_back(line, note);
        } else if (family == Family::Pitched) {
            const bool back = taken(line);
            r = &noteLayout(bar, v, offset, line);
            r->frontNotes.insert(line, note);
            if (note->isDead())
                (back ? r->backGlyphs : r->frontGlyphs).insert(line, Glyph::DeadNote);
            // The touched note of a harmonic has the hollow diamond head; another harmonic the
            // circle. A head written in another shape, or written black or hollow against its
            // note value, keeps it.
            const int shape = note->headShape();
            // A plain head needs no entry in the glyph maps, because drawing then falls back on
            // the head of the note value. headsClash uses the same fallback.
            const bool plain =
                shape == kv::Note::KitHead ||
                (shape == kv::Note::NormalHead && note->headFill() == kv::Note::FillByValue);
            if (shape == kv::Note::DiamondHead && note->isHarmonic()) {
                (back ? r->backGlyphs : r->frontGlyphs).insert(line, Glyph::emptyHarmonic);
            } else if (!plain) {
                const int value = beat->rhythm().getNoteValue();
                // Values 0 to 2 use the whole head, 3 the half head and the rest, negative ones
                // included, the quarter head.
                int head = value <= 2 && value >= 0 ? note->wholeFontId()
                           : value == 3             ? note->halfFontId()
                                                    : note->quarterFontId();
                if (beat->isGraced() || cueSized)
                    head = graceHead(head);
                (back ? r->backGlyphs : r->frontGlyphs).insert(line, head);
            } else if (note->isHarmonic()) {
                r->set(HarmonicCircleFlag, true);
            } else if (cueSized && !note->isDead()) {
                (back ? r->backGlyphs : r->frontGlyphs)
                    .insert(line, graceHead(headOrRestGlyph(beat->rhythm().getNoteValue(), false)));
            }
            if (note->writtenString() > 0)
                r->stringNumbers.insert(note->writtenString());
        } else {
            r = &noteLayout(bar, v, offset, line);
            r->frontNotes.insert(line, note);
            const int value = beat->rhythm().getNoteValue();
            // Same choice as for pitched notes, but here the head is stored for each note, since a
            // drum's head tells which instrument is struck.
            int head = value <= 2 && value >= 0 ? note->wholeFontId()
                       : value == 3             ? note->halfFontId()
                                                : note->quarterFontId();
            // Grace heads: the drum heads have grace-size copies; plain heads become the grace
            // quarter head and the others keep their size. Cue heads keep their shape, smaller.
            if (cueSized) {
                head = graceHead(head);
            } else if (beat->isGraced()) {
                if (head == Glyph::whole || head == Glyph::half || head == Glyph::quarter)
                    head = Glyph::quarterGrace;
                else if (head >= Glyph::cross && head <= Glyph::wholeMute)
                    head += Glyph::crossGrace - Glyph::cross;
            }
            (r->frontGlyphs.contains(line) ? r->backGlyphs : r->frontGlyphs).insert(line, head);
        }

        // Set inside the note loop, so a beat whose notes are all left out gets no tremolo. Values
        // other than these three set no flag.
        const utils::rational& tremolo = beat->tremolo();
        if (tremolo == utils::rational(1, 2))
            r->set(TremoloHalfFlag, true);
        else if (tremolo == utils::rational(1, 4))
            r->set(TremoloQuarterFlag, true);
        else if (tremolo == utils::rational(1, 8))
            r->set(TremoloEighthFlag, true);
        // The marks of the notes add up in the shared record: one ghost or staccato note marks the
        // whole chord.
        if (note->antiAccent() == kv::Note::GhostNote)
            r->set(GhostFlag, true);
        const int accents = note->accentFlags();
        if (accents & kv::Note::Staccato)
            r->set(StaccatoFlag, true);
        if (accents & kv::Note::Staccatissimo)
            r->set(StaccatissimoFlag, true);
        if (accents & kv::Note::Tenuto)
            r->set(TenutoFlag, true);
        if (accents & kv::Note::Accent)
            r->set(AccentFlag, true);
        if (accents & kv::Note::StrongAccent)
            r->set(StrongAccentFlag, true);
        // If several notes of the chord write a side, the last one decides. Notes without an
        // accent are not asked.
        if (accents != 0 && note->articulationPlacement() != kv::Note::UsualSide)
            r->articulationSide = note->articulationPlacement();
        record = r;
    }
    // With no note kept there is no record to complete. fitTupletsToDrawnBeats later finds no
    // record at this offset and treats the beat as not drawn.
    if (!record)
        return;

    NotationBeatLayout& r = *record;
    // One chord shows one accent sign: if one note has the plain accent and another the strong
    // one, the strong one stays.
    if (r.has(AccentFlag) && r.has(StrongAccentFlag))
        r.set(AccentFlag, false);
    r.set(ArpeggioFlag, beat->hasArpeggio());
    if (beat->hasArpeggio())
        r.set(ArpeggioDownFlag, beat->arpeggio() == 2);
    r.ottava = beat->ottavia();
    r.clef = bar->clefAt(beat->drawingOffset());
    r.set(BeamStartFlag, false);
    r.set(BeamEndFlag, false);
    r.graceType = beat->graceType();
    setRhythm(r, beat, v, shared);
    r.set(StemFlippedFlag, beat->attribute(kv::attr::BeatStemFlipped, 0).getInt() == 1);
    r.writtenStem = beat->attribute(kv::attr::BeatStemDirection, 0).getInt();
    const int beaming = beat->attribute(kv::attr::BeatBeaming, 0).getInt();
    // The attribute holds one of two orders, 2 to break the beam and 1 to force it; other values
    // leave both flags off and the beaming to the usual rules.
    r.set(BeamBreakFlag, beaming == 2);
    r.set(BeamForcedFlag, beaming == 1);
    r.beamBreakLevels = beat->attribute(kv::attr::BeatSecondaryBeamBreak, 0).getInt();
}

// Works in two passes. The first gives each record its own direction and length; the second gives
// the notes of a beam or grace group a common direction, which needs the first pass to be complete
// for that voice.
void KVStandardNotationRenderer::prepareStems(NotationBarEntry& entry) const
{
    const int ls = lineSpacing();
    const int voiceCount = int(entry.voices.size());
    RenderContext* impl = context();
    const float graceFactor = impl ? impl->graceNoteScaleFactor() : 1.0f;

    auto pointsDown = [voiceCount, &entry](const NotationBeatLayout& r) {
        // A stem the score writes comes first, then the voice's role among several voices, and
        // only a lone voice is decided by its notes.
        if (r.writtenStem != 0)
            return r.writtenStem == 2;
        if (voiceCount > 1)
            return isLowerVoice(entry, r.voice);
        int up = 0;
        for (int line : r.lines)
            up += line < 5 ? 1 : 0;
        const int down = int(r.lines.size()) - up;
        return down < up;
    };

    for (const auto& voiceEntry : entry.voices) {
        for (const auto& record : voiceEntry->layouts) {
            NotationBeatLayout& r = *record;
            if (r.isRest()) {
                r.set(StemDownFlag, false);
                r.stemDirection = -1;
                r.stemLength = int(m_style.stemLineSize * float(ls) * 1.5f);
                continue;
            }
            const bool down = pointsDown(r);
            r.set(StemDownFlag, down);
            r.set(DisplacedHeadsFlag, hasDisplacedHeads(r));
            // With a line spacing of 10 and a stem size of 1 this is 10 + 15 = 25.
            r.stemLength = ls + int(1.5f * float(ls) * m_style.stemLineSize);
            r.stemDirection = down ? 1 : -1;
            // Adds room for the second and further flags or beams. Value 7 gets two steps: with
            // spacing 10 and a factor of 0.5 that is 10 more. Grace notes skip this and are scaled
            // as a whole.
            if (r.graceType == 0 && r.noteValue > 5)
                r.stemLength +=
                    int(float(ls) * m_style.stemSecondariesSpace * float(r.noteValue - 5));
            if (r.graceType != 0)
                r.stemLength = int(graceFactor * float(r.stemLength));
        }

        // Beamed and grace groups point all their stems the way the score writes the first
        // stem it writes in them, else the way of the note farthest from the middle line;
        // every flipped member turns the group once more.
        const auto& layouts = voiceEntry->layouts;
        size_t i = 0;
        while (i < layouts.size()) {
            size_t last = i;
            // The group grows until a record closes it or belongs to none. A record outside a
            // group forms a run of one, so a single note gets its written direction and its flip
            // by the same path.
            while (last + 1 < layouts.size()) {
                const NotationBeatLayout& l = *layouts[last];
                const bool grouped = l.has(BeamedFlag) || l.has(InGraceGroupFlag);
                const bool ends = (l.has(BeamedFlag) && l.has(BeamEndFlag)) ||
                                  (l.has(InGraceGroupFlag) && l.has(GraceEndFlag));
                if (!grouped || ends)
                    break;
                ++last;
            }
            bool down = false;
            // Stays at -1 while no note with a line is found, and the loop that applies the
            // direction then does nothing. A run of rests is thus left alone.
            int farthest = -1;
            int flips = 0;
            bool written = false;
            for (size_t k = i; k <= last; ++k) {
                const NotationBeatLayout& m = *layouts[k];
                if (m.isRest() || m.lines.empty())
                    continue;
                const int distance =
                    std::max(std::abs(*m.lines.begin() - 4), std::abs(*m.lines.rbegin() - 4));
                // The first written stem fixes the direction for the group; later written ones and
                // the distances no longer matter. Raising farthest to 0 records that a note was
                // found.
                if (m.writtenStem != 0 && !written) {
                    written = true;
                    farthest = std::max(farthest, 0);
                    down = m.writtenStem == 2;
                } else if (!written && distance >= farthest) {
                    // At equal distance the later note wins.
                    farthest = distance;
                    down = m.stemDirection > 0;
                }
                flips += m.has(StemFlippedFlag) ? 1 : 0;
            }
            // Two flipped members cancel each other out; one or three turn the group.
            if (flips % 2 == 1)
                down = !down;
            for (size_t k = i; farthest >= 0 && k <= last; ++k) {
                NotationBeatLayout& m = *layouts[k];
                if (m.isRest())
                    continue;
                m.set(StemDownFlag, down);
                m.stemDirection = down ? 1 : -1;
            }
            i = last + 1;
        }
    }
}

// Tells whether two chords at one offset cannot stand in the same column. Heads on neighbouring
// lines clash at once; heads on the same line may be shared if head, dots, columns, stems and
// pitch permit it.
bool KVStandardNotationRenderer::headsClash(const NotationBeatLayout& a,
                                            const NotationBeatLayout& b)
{
    const int headA = layoutGlyph(a);
    const int headB = layoutGlyph(b);
    const bool unlikeColumns = a.has(DisplacedHeadsFlag) != b.has(DisplacedHeadsFlag);
    // Stems the same way from one head would be one stem with both notes' flags and beams:
    // notes of different values, or with a beam, share a head only with a stem up and one down.
    const bool oneStem = a.has(StemDownFlag) == b.has(StemDownFlag) &&
                         (a.noteValue > 2 || b.noteValue > 2) &&
                         (a.noteValue != b.noteValue || a.has(BeamedFlag) || b.has(BeamedFlag));
    // Two pitched notes spelled on one line with different alterations.
    const auto otherPitch = [&](int line) {
        // A line that has no front note in one of the chords gives null and so no difference. Drum
        // notes are exempt. On one line, pitches 65 and 66 clash, while two notes of 65 do not.
        const kv::Note* x = a.frontNotes.value(line);
        const kv::Note* y = b.frontNotes.value(line);
        return x && y && (x->type() & 0xc00) == 0 && (y->type() & 0xc00) == 0 &&
               x->pitch() != y->pitch();
    };
    for (int p : a.lines) {
        for (int q : b.lines) {
            if (std::abs(p - q) == 1)
                return true;
            // A line without a replacement head is compared by the chord's normal head, so a cross
            // against a plain quarter head is a clash even at the same pitch.
            if (p == q && (a.frontGlyphs.value(p, headA) != b.frontGlyphs.value(q, headB) ||
                           a.dots != b.dots || unlikeColumns || oneStem || otherPitch(p)))
                return true;
        }
    }
    return false;
}

// Gives the chords of different voices that clash at one offset a sideways shift. They are placed
// one after another, and a chord already placed is not moved again.
void KVStandardNotationRenderer::placeClashingVoicesSideBySide(NotationBarEntry& entry) const
{
    std::map<utils::rational, std::vector<NotationBeatLayout*>> byOffset;
    for (const auto& voiceEntry : entry.voices) {
        for (const auto& record : voiceEntry->layouts)
            byOffset[record->offset].push_back(record.get());
    }
    for (auto& [offset, records] : byOffset) {
        // The heads' left and right edges about the beat x, as placeBeat places them, and the
        // flag right of a stem up: a chord beside it keeps its stem and beam clear of the flag.
        const auto edges = [&](const NotationBeatLayout& r) {
            // The beat x is where the stems stand. With a head width of 10 and no align shift, a
            // stem down gives 0 to 10, a stem up -10 to 0 plus the flag, and displaced heads -10
            // to 10.
            const float w = float(glyphInkRect(layoutGlyph(r)).width());
            const float s = alignShiftAmong(r, records);
            if (r.has(DisplacedHeadsFlag))
                return std::pair(s - w, std::max(s + w, s + flagReach(r)));
            return r.has(StemDownFlag) ? std::pair(s, s + w) : std::pair(s - w, s + flagReach(r));
        };
        // Each chord takes the leftmost place, from the beat on or just right of a chord it
        // clashes with, where it covers none of the chords placed before it that it clashes with.
        const std::vector<NotationBeatLayout*> order = sideBySideOrder(records);
        for (size_t i = 0; i < order.size(); ++i) {
            NotationBeatLayout& r = *order[i];
            const auto [first, last] = edges(r);
            std::vector<const NotationBeatLayout*> clashing;
            std::vector<float> places{0.0f};
            for (size_t j = 0; j < i; ++j) {
                const NotationBeatLayout& other = *order[j];
                // Chords without a clash may overlap, which is how two voices share a head or
                // stand in one column.
                if (other.voice == r.voice || !headsClash(other, r))
                    continue;
                clashing.push_back(&other);
                // The shift that puts this chord's left edge on the other's right edge. If the
                // other ends at 10 and this one begins at -10, the shift is 20.
                places.push_back(other.voiceShift + edges(other).second - first);
            }
            // Sorted so that the search below meets the leftmost place first.
            std::sort(places.begin(), places.end());
            const auto free = [&](float place) {
                return std::none_of(clashing.begin(), clashing.end(), [&](const auto* other) {
                    const auto [otherFirst, otherLast] = edges(*other);
                    // The half unit lets edges that merely touch count as free, so rounding cannot
                    // rule out the very places computed above.
                    return place + first < other->voiceShift + otherLast - 0.5f &&
                           other->voiceShift + otherFirst < place + last - 0.5f;
                });
            };
            const auto place = std::find_if(places.begin(), places.end(),
                                            [&](float p) { return p >= 0.0f && free(p); });
            r.voiceShift = place != places.end() ? *place : places.back();
        }
    }
}

float KVStandardNotationRenderer::flagReach(const NotationBeatLayout& r) const
{
    // Values from 5 on, the eighth and shorter, have flags. Beamed notes have none, and a stem
    // down has its flag beside the stem within the head's width, so both add nothing.
    const bool flagged = !r.isRest() && r.graceType == 0 && r.noteValue >= 5 &&
                         !r.has(BeamedFlag) && !r.has(StemDownFlag);
    return flagged ? float(glyphInkRect(Glyph::flag).width()) : 0.0f;
}

// Decides which voices of a shared bar have stems down and rests low. prepareStems and
// placeRestsAmongVoices both ask here, which keeps a voice's rests on the side of its stems.
bool KVStandardNotationRenderer::isLowerVoice(const NotationBarEntry& entry, int voice)
{
    // A voice whose stems the score writes is lower when it writes more of them down.
    int written = 0;
    for (const auto& v : entry.voices) {
        if (v->voice != voice)
            continue;
        for (const auto& record : v->layouts) {
            // Written stems vote: three down and one up give 2, a lower voice. A balance of 0
            // leaves the decision to the voice's rank.
            if (!record->isRest() && record->writtenStem != 0)
                written += record->writtenStem == 2 ? 1 : -1;
        }
    }
    if (written != 0)
        return written > 0;
    const size_t count = entry.voices.size();
    // The rank counts the voices present, not the voice number. If only voices 0 and 2 have
    // records, voice 2 has rank 1 and is the lower one.
    const size_t rank = size_t(std::count_if(
        entry.voices.begin(), entry.voices.end(),
        [voice](const std::unique_ptr<NotationVoiceEntry>& v) { return v->voice < voice; }));
    // Of two voices the second is lower, of three the third, of four the last two. A single voice
    // has rank 0 and is not lower.
    return count == 2 ? rank == 1 : count == 3 ? rank == 2 : rank >= 2;
}

// Moves rests off the notes and stems sounding with them. Positions count staff spaces from the
// middle, negative above it; the occupied set grows with each rest placed, so a later rest avoids
// earlier ones as well as the notes.
void KVStandardNotationRenderer::placeRestsAmongVoices(NotationBarEntry& entry)
{
    const int ls = lineSpacing();
    const int zero = lineZeroOffset();
    std::map<utils::rational, std::vector<NotationBeatLayout*>> byOffset;
    for (const auto& voiceEntry : entry.voices) {
        for (const auto& record : voiceEntry->layouts)
            byOffset[record->offset].push_back(record.get());
    }

    // The voices whose stems point down, as prepareStems points them: their rests go down too.
    const auto lowerVoice = [&entry](int voice) { return isLowerVoice(entry, voice); };

    for (auto& [offset, records] : byOffset) {
        // Clears the shift of every record here, including those that need no rest moved.
        // placeClashingVoicesSideBySide sets it again afterwards.
        for (NotationBeatLayout* r : records)
            r->voiceShift = 0.0f;
        // Notes of other voices that started before this offset and still sound here: a rest
        // stands beside their heads and stems as much as beside those that start with it.
        std::vector<const NotationBeatLayout*> held;
        for (const auto& voiceEntry : entry.voices) {
            // A voice with a record at this offset has nothing held over it, so only voices
            // without one are searched.
            const bool here =
                std::any_of(records.begin(), records.end(), [&](const NotationBeatLayout* r) {
                    return r->voice == voiceEntry->voice;
                });
            for (const auto& record : voiceEntry->layouts) {
                // A note of length 2 from offset 0 is held at offset 1 but no longer at 2, where
                // it has just ended.
                if (!here && !record->isRest() && record->offset < offset &&
                    offset < record->offset + record->length)
                    held.push_back(record.get());
            }
        }
        if (records.size() + held.size() <= 1)
            continue;
        const bool exactlyTwo = records.size() + held.size() == 2;

        std::vector<const NotationBeatLayout*> sounding(records.begin(), records.end());
        sounding.insert(sounding.end(), held.begin(), held.end());
        std::set<int> occupied;
        for (const NotationBeatLayout* r : sounding) {
            if (r->isRest() || r->lines.empty())
                continue;
            if (r->length < 4) {
                if (r->has(StemDownFlag)) {
                    const int m = halfUp(*r->lines.rbegin());
                    occupied.insert({m - 1, m, m + 1});
                } else {
                    const int m = halfUp(*r->lines.begin());
                    occupied.insert({m - 3, m - 4, m - 5});
                }
            }
            for (int n : r->lines) {
                const int h = n / 2;
                if (n % 2 == 0)
                    occupied.insert({h - 2, h - 1});
                else
                    occupied.insert({h - 3, h - 2, h - 1});
            }
        }
        std::vector<int> candidates = restCandidates(occupied, exactlyTwo);
        std::vector<utils::rational> placed;

        for (NotationBeatLayout* rest : records) {
            if (!rest->isRest())
                continue;
            rest->set(MergedRestFlag, false);
            bool twin = false;
            for (const NotationBeatLayout* other : records) {
                if (other != rest && other->isRest() && other->length == rest->length) {
                    twin = true;
                    rest->restOffsetY = other->restOffsetY;
                    // The first rest of a given length finds its length not yet listed and is
                    // placed normally. The next one finds it listed, takes over the height copied
                    // above and is marked as merged, so equal rests of several voices coincide.
                    if (std::find(placed.begin(), placed.end(), rest->length) != placed.end())
                        rest->set(MergedRestFlag, true);
                    break;
                }
            }
            // A merged rest covers the same spaces as its twin, so it needs no place of its own.
            if (rest->has(MergedRestFlag))
                continue;
            placed.push_back(rest->length);

            int top = 0;
            int bottom = 0;
            restSpan(*rest, &top, &bottom);
            const auto fits = [&](int c) {
                // With one rest against one note the three middle places are refused even when
                // free, so the rest clearly leaves the middle. A rest with a twin may stay there.
                const bool allowed = twin || !exactlyTwo || c < -1 || c > 1;
                return allowed && !occupied.count(c + top) && !occupied.count(c + bottom);
            };
            // A rest of an upper voice moves up, one of a lower voice down, where there is room.
            const bool lower = lowerVoice(rest->voice);
            // The first search is limited to the voice's own side, though a rest with a twin may
            // go to either. If nothing fits there, the second search accepts the nearest fitting
            // place on any side.
            auto chosen = std::find_if(candidates.begin(), candidates.end(), [&](int c) {
                return (twin || (lower ? c > 0 : c < 0)) && fits(c);
            });
            if (chosen == candidates.end())
                chosen = std::find_if(candidates.begin(), candidates.end(), fits);
            int c = 0;
            if (chosen != candidates.end()) {
                c = *chosen;
                candidates.erase(chosen);
            } else if (!candidates.empty()) {
                // When no candidate fits, the first in the list is taken even though it overlaps
                // something; with an empty list the rest stays at 0.
                c = candidates.front();
                candidates.erase(candidates.begin());
            }
            // Turns the place into a distance from the rest's usual line. With spacing 10, a zero
            // offset of 0 and a rest line of 2, place -2 gives -20, two spaces up, and place 0
            // gives 0.
            rest->restOffsetY = (c + 2 - restLine(*rest)) * ls + zero;
            // The rest's full height is now taken, and the candidates are drawn up again from it
            // for the next rest at this offset.
            for (int k = c + top; k <= c + bottom; ++k)
                occupied.insert(k);
            candidates = restCandidates(occupied, exactlyTwo);
        }
    }
}
