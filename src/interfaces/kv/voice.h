#pragma once

#include "events/rational.h"
#include "kv/rhythmvalue.h"

#include <atomic>
#include <memory>
#include <vector>

namespace kv {

class Bar;
class Beat;
class Score;

// One of the four rhythmic lines of a bar: an ordered list of beats. Sounding and drawing offsets
// of its beats are computed on demand and cached until the beats change.
//
// Grace beats take no time: their sounding offset is that of their principal beat (the next
// non-grace beat, or the end of the voice). They get drawing offsets of their own, strictly
// between the previous beat's offset and the principal's, as principal - k * e with e a small
// step whose denominator is a multiple of 1021, so no rhythm of any voice lands on them.
//
// Reading is safe from several threads at once (the caches are rebuilt under a lock); changes
// happen on the GUI thread while no other thread reads.
class Voice
{
public:
    Voice(Bar* bar, int index);
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    int index() const { return m_index; }
    Bar* bar() const { return m_bar; }
    Score* score() const;

    int beatCount() const { return int(m_beats.size()); }
    Beat* beat(int index) const;
    std::vector<Beat*> beats() const;
    Beat* firstBeat() const { return beat(0); }
    Beat* lastBeat() const { return beat(beatCount() - 1); }
    bool isEmpty() const { return m_beats.empty(); }
    bool isEmptyOrFullOfRests() const;
    // Sum of the lengths of the non-grace beats: where the next beat goes.
    utils::rational totalLength() const;

    // Inserts a rest beat before index (index == beat count appends); null for a bad index.
    Beat* insertBeat(int index, const RhythmValue& rhythm = RhythmValue());
    Beat* appendBeat(const RhythmValue& rhythm = RhythmValue());
    // Announced while the beat still exists (ModifyBarRange), then ScoreChanged once it is gone.
    bool removeBeat(int index);
    void clear();

    // Cached layout, for the beats.
    utils::rational soundingOffsetOf(int beatIndex) const;
    utils::rational drawingOffsetOf(int beatIndex) const;
    // Index of the first beat drawn at offset, -1 when none is (a binary search).
    int indexAtDrawingOffset(const utils::rational& offset) const;
    // Called by a beat whose length or grace state changed.
    void invalidate();

private:
    void layout() const;
    void announceModified(bool withScoreChanged = true) const;

    Bar* m_bar;
    int m_index;
    std::vector<std::unique_ptr<Beat>> m_beats;
    mutable std::atomic<bool> m_layoutValid{false};
    mutable std::vector<utils::rational> m_sounding;
    mutable std::vector<utils::rational> m_drawing;
    mutable utils::rational m_total;
};

} // namespace kv
