// Queries of kv::Bar and kv::Beat over beats and staff lines.
#include "kv/bar.h"

#include "kv/beat.h"
#include "kv/music.h"
#include "kv/scoremodel.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"
#include "kv/voice.h"

#include <algorithm>

namespace kv {

namespace {

// MIDI numbers of the two ends of an 88-key piano, used as the range when no string tuning gives
// one.
constexpr int LowestPianoKey = 21;
constexpr int HighestPianoKey = 108;

} // namespace

// An exact match wins whatever the direction. Otherwise a positive direction gives the first beat
// after the offset, a negative one the last beat before it, and zero the nearer of the two.
Beat* Bar::findNearestBeatAtSoundingOffset(const utils::rational& offset, int direction,
                                           bool skipGraces, int voice) const
{
    const Voice* v = this->voice(voice);
    if (!v)
        return nullptr;
    Beat* before = nullptr;
    Beat* after = nullptr;
    for (int i = 0; i < v->beatCount(); ++i) {
        Beat* b = v->beat(i);
        if (skipGraces && b->isGraced())
            continue;
        const utils::rational at = b->soundingOffset();
        if (at == offset)
            return b;
        if (at < offset)
            before = b;
        else if (!after)
            after = b;
    }
    if (direction > 0)
        return after;
    if (direction < 0)
        return before;
    if (!before || !after)
        return before ? before : after;
    // A tie goes to the earlier beat: with beats at 0 and 1, offset 1/2 is equally far from both
    // and gives the one at 0.
    return (offset - before->soundingOffset()) <= (after->soundingOffset() - offset) ? before
                                                                                     : after;
}

// The instrument's own transposition applies in either mode; the track's is added only when
// concert tone is off.
int Bar::writtenPitch(int pitch) const
{
    const Track* t = parentTrack();
    int written = pitch + t->instrument()->notationTransposition();
    if (!t->model()->concertTone())
        written += t->standardNotationSounding().semitones;
    return written;
}

int Bar::displayedPitch(int pitch) const
{
    int written = writtenPitch(pitch);
    const Track* t = parentTrack();
    const ScoreModel* model = t->model();
    // With a tuning offset of 0 and a capo at fret 2, a written 64 is displayed as 62.
    if (t->isStringed() && model && model->useTuningOffset() && !model->concertTone())
        written += t->tuning().pitchOffset() - t->capoFret();
    return written;
}

// Goes from the line to its pitch under the bar's clef, then to the step of that pitch, which is
// looked up in the key signature.
int Bar::keyAccidentalForLine(int line) const
{
    const int natural = Music::pitchFromStaffLine(line, clef());
    const NoteName name = Music::noteNameFromPitch(natural, true);
    return Music::keySignatureForBar(this).getAccidentalForNote(name.step);
}

// Line numbers grow downward, so the highest pitch gives the smallest line. On strings that pitch
// is the highest open string plus capo and frets: 64 with no capo and 24 frets gives 88.
int Bar::highLine(int ottavia) const
{
    const Track* t = parentTrack();
    if (!t->isPitched() && !t->isStringed())
        return 0;
    int highest = HighestPianoKey;
    if (const StringedInstrument* si = t->stringedInstrument()) {
        const auto& pitches = t->tuning().pitches();
        if (!pitches.empty())
            highest =
                *std::max_element(pitches.begin(), pitches.end()) + t->capoFret() + si->fretCount();
    }
    return Music::staffLineFromPitch(writtenPitch(highest), clef(), this->ottavia() + ottavia);
}

// Counterpart of highLine, using the lowest open string plus capo. Tracks neither pitched nor
// stringed get the fixed span 0 to 8.
int Bar::lowLine(int ottavia) const
{
    const Track* t = parentTrack();
    if (!t->isPitched() && !t->isStringed())
        return 8;
    int lowest = LowestPianoKey;
    if (t->isStringed() && !t->tuning().isEmpty()) {
        const auto& pitches = t->tuning().pitches();
        lowest = *std::min_element(pitches.begin(), pitches.end()) + t->capoFret();
    }
    return Music::staffLineFromPitch(writtenPitch(lowest), clef(), this->ottavia() + ottavia);
}

int Bar::limitLine(int line, int ottavia) const
{
    // std::clamp needs the smaller bound first, and that is highLine.
    return std::clamp(line, highLine(ottavia), lowLine(ottavia));
}

int Beat::highLine() const
{
    return bar()->highLine(ottavia());
}

int Beat::lowLine() const
{
    return bar()->lowLine(ottavia());
}

int Beat::limitLine(int line) const
{
    return bar()->limitLine(line, ottavia());
}

} // namespace kv

namespace kv {

// Replaces whatever the caller's index held. The beat must sit in a bar that has a track.
void Beat::buildModelIndex(ScoreModelIndex& index) const
{
    const Bar* b = bar();
    index = ScoreModelIndex(score(), b->parentTrack()->index(), b->index(), this->index(),
                            parentVoice()->index(), b->staffIndex());
}

} // namespace kv
