#pragma once

#include "kv/guitartuning.h"
#include "kv/keysignature.h"
#include "kv/note.h"
#include "kv/rhythmvalue.h"
#include "kv/scoremodelrange.h"
#include "kv/timesignature.h"

#include <string>
#include <vector>

namespace kv {

class Score;

// A copy of the beats of a range of one track, independent of its score: the track's
// instrument, tuning and capo, the metre and key of each bar and the beats with their notes.
// unserialize() builds a one-track score from it (the beat preview plays one beat this way).
class SerializedScore
{
public:
    struct NoteData
    {
        int string = Note::NoString;
        int fret = 0;
        int pitch = 0;
        bool tieDestination = false;
        bool dead = false;
        bool letRing = false;
        bool palmMute = false;
        int accents = 0;
        int articulationPlacement = Note::UsualSide;
        int ornamentPlacement = Note::UsualSide;
        int technicalPlacement = Note::UsualSide;
        int vibrato = 0;
        bool hopoOrigin = false;
        int slideFlags = 0;
        Note::Bend bend;
        Note::Harmonic harmonic;
        Note::Spelling spelling;
        int unpitchedLine = Note::NoLine;
    };
    struct BeatData
    {
        RhythmValue rhythm;
        utils::rational actualLength;
        int graceType = 0;
        int ottavia = 0;
        int dynamic = 0;
        int dynamicMark = 0;
        int dynamicPlacement = Note::UsualSide;
        bool dynamicWritten = false;
        std::vector<NoteData> notes;
    };
    struct BarData
    {
        TimeSignature timeSignature;
        KeySignature keySignature;
        int clef = 1;
        // Voice by voice; voices outside the range stay empty.
        std::vector<std::vector<BeatData>> voices;
    };

    // An empty copy (a range outside its score gives one too).
    SerializedScore() = default;
    // Copies the range's beats from the range's score (ScoreModelRange::score).
    explicit SerializedScore(const ScoreModelRange& range);
    SerializedScore(const Score& score, const ScoreModelRange& range);

    bool isEmpty() const { return m_bars.empty(); }
    const std::vector<BarData>& bars() const { return m_bars; }
    const std::string& instrumentId() const { return m_instrumentId; }

    // Replaces the content of target with one track holding the copied bars; the undo history
    // of target is cleared. False (target left untouched) when the copy is empty or the
    // instrument is unknown.
    bool unserialize(Score& target) const;

private:
    void copy(const Score& score, const ScoreModelRange& range);

    std::string m_instrumentId;
    GuitarTuning m_tuning;
    int m_capoFret = 0;
    std::vector<BarData> m_bars;
};

} // namespace kv
