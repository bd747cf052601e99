// Chains of kv::Note: ties, hammer-ons, slides and the written staff line.
#include "kv/note.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/drumkit.h"
#include "kv/music.h"
#include "kv/track.h"

namespace kv {

Note* Note::likeliestIn(const Beat& beat) const
{
    Note* best = nullptr;
    int matches = 0;
    for (int i = 0; i < beat.noteCount(); ++i) {
        if (sameLine(*beat.note(i))) {
            best = best ? best : beat.note(i);
            ++matches;
        }
    }
    // Strings are one note each; a pitch held once needs no spelling to be found.
    if (matches < 2 || m_string != NoString)
        return best;
    const int step = displayedName().step;
    int bestScore = -1;
    for (int i = 0; i < beat.noteCount(); ++i) {
        Note* n = beat.note(i);
        if (!sameLine(*n))
            continue;
        const int score =
            2 * int(n->displayedName().step == step) + int(n->m_writtenString == m_writtenString);
        if (score > bestScore) {
            best = n;
            bestScore = score;
        }
    }
    return best;
}

Note* Note::counterpartIn(const Beat* beat) const
{
    if (!beat)
        return nullptr;
    Note* n = likeliestIn(*beat);
    // One pitch on two steps in this beat: only one of them goes on to the other beat's note.
    if (n && m_string == NoString && n->likeliestIn(*m_beat) != this)
        return nullptr;
    return n;
}

Note* Note::nextNote(int flags) const
{
    return counterpartIn(m_beat ? m_beat->nextBeat(flags) : nullptr);
}

Note* Note::previousNote(int flags) const
{
    return counterpartIn(m_beat ? m_beat->previousBeat(flags) : nullptr);
}

Note* Note::tieOrigin() const
{
    return m_tieDestination ? previousNote() : nullptr;
}

Note* Note::firstNoteOfTieChain() const
{
    const Note* n = this;
    // Bounded by the number of beats before this one: every step goes back one beat.
    while (Note* origin = n->tieOrigin())
        n = origin;
    return const_cast<Note*>(n);
}

Note* Note::lastNoteOfTieChain() const
{
    const Note* n = this;
    while (Note* destination = n->tieDestination())
        n = destination;
    return const_cast<Note*>(n);
}

Note* Note::hopoDestination() const
{
    return m_hopoOrigin ? nextNote() : nullptr;
}

bool Note::isHopoDestination() const
{
    const Note* previous = previousNote();
    return previous && previous->isHopoOrigin();
}

Note* Note::slideEnd() const
{
    return (m_slideFlags & (ShiftSlide | LegatoSlide)) ? nextNote() : nullptr;
}

Note* Note::slideBegin() const
{
    Note* previous = previousNote();
    return previous && (previous->slideFlags() & (ShiftSlide | LegatoSlide)) ? previous : nullptr;
}

bool Note::isLegatoSlideDestination() const
{
    const Note* previous = previousNote();
    return previous && previous->hasLegatoSlide();
}

bool Note::hasSlideError() const
{
    if (!(m_slideFlags & (ShiftSlide | LegatoSlide)))
        return false;
    const Note* end = slideEnd();
    if (!end)
        return true;
    if (m_string != NoString)
        return end->fret() == m_fret;
    return end->pitch() == pitch();
}

Note* Note::legatoChainEnd() const
{
    const Note* n = this;
    for (;;) {
        Note* next = n->isHopoOrigin() ? n->hopoDestination()
                                       : (n->hasLegatoSlide() ? n->slideEnd() : nullptr);
        if (!next)
            return const_cast<Note*>(n);
        n = next;
    }
}

int Note::staffLine() const
{
    const Bar* b = bar();
    const int p = pitch();
    if (!b || p < 0)
        return 0;
    return Music::staffLineFromPitch(b->writtenPitch(p), b->clefAt(m_beat->drawingOffset()),
                                     b->ottavia() + m_beat->ottavia());
}

int Note::displayedPitch() const
{
    const Bar* b = bar();
    const int p = pitch();
    if (!b || p < 0)
        return -1;
    return b->displayedPitch(p);
}

NoteName Note::displayedName() const
{
    const int written = displayedPitch();
    if (written < 0)
        return NoteName();
    if (m_spelling.step >= 0) {
        // The spelling holds while it names the written pitch (a pitch changed later, or
        // concert tone, falls back to the key's spelling).
        static constexpr int StepPitchClass[7] = {0, 2, 4, 5, 7, 9, 11};
        const int natural = written - (m_spelling.accidental - Natural) - m_spelling.beyond;
        const int below = natural - StepPitchClass[m_spelling.step];
        if (below % 12 == 0)
            return {m_spelling.step, m_spelling.accidental, below / 12 - 1};
    }
    const Bar* b = bar();
    const KeySignature key = Music::keySignatureForBar(b);
    const bool flats = key.getNbAccidentals() < 0 ||
                       (key.getNbAccidentals() == 0 && b->parentTrack()->isStringed() &&
                        b->parentTrack()->tuning().isFlat());
    return Music::noteNameFromPitch(written, !flats);
}

NoteAccidental Note::displayedAccidental() const
{
    return NoteAccidental(displayedName().accidental);
}

int Note::displayedAlteration() const
{
    const NoteName name = displayedName();
    const int alteration = name.accidental - Natural;
    // The name is the spelling's whenever it keeps its step and sign: the written pitch then
    // lies beyond the sign as the spelling says.
    if (m_spelling.beyond != 0 && name.step == m_spelling.step &&
        name.accidental == m_spelling.accidental)
        return alteration + m_spelling.beyond;
    return alteration;
}

int Note::displayedStaffLine() const
{
    const Bar* b = bar();
    if (!b || pitch() < 0)
        return 0;
    if (const auto* kit = dynamic_cast<const DrumKit*>(b->parentTrack()->instrument())) {
        if (m_unpitchedLine != NoLine)
            return m_unpitchedLine;
        if (const DrumKit::Element* e = kit->findElementForKey(pitch()))
            return e->line;
    }
    NoteName name = displayedName();
    // An ottava moves the written note by octaves; the spelling stays.
    name.octave += b->ottavia() + m_beat->ottavia();
    return Music::staffLineFromNoteName(name, b->clefAt(m_beat->drawingOffset()));
}

} // namespace kv
