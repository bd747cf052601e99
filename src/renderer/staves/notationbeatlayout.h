#pragma once

#include "events/rational.h"
#include "renderer/staves/linemap.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace kv {
class Bar;
class Beat;
class Note;
} // namespace kv

// Bits of NotationBeatLayout::flags.
enum NotationFlag : unsigned
{
    RestFlag = 1u << 0,
    StemFlippedFlag = 1u << 1,
    BeamBreakFlag = 1u << 2,
    BeamForcedFlag = 1u << 3,
    StemDownFlag = 1u << 4,
    TremoloHalfFlag = 1u << 5,
    TremoloQuarterFlag = 1u << 6,
    TremoloEighthFlag = 1u << 7,
    TappedFlag = 1u << 8,
    GhostFlag = 1u << 9,
    StaccatoFlag = 1u << 10,
    TenutoFlag = 1u << 11,
    StaccatissimoFlag = 1u << 12,
    AccentFlag = 1u << 13,
    StrongAccentFlag = 1u << 14,
    ArpeggioFlag = 1u << 15,
    // The arpeggio's direction value is 2, which is up; both names mean that bit.
    ArpeggioDownFlag = 1u << 16,
    ArpeggioUpFlag = 1u << 16,
    BeamStartFlag = 1u << 17,
    BeamEndFlag = 1u << 18,
    BeamedFlag = 1u << 19,
    GraceStartFlag = 1u << 20,
    GraceEndFlag = 1u << 21,
    InGraceGroupFlag = 1u << 22,
    DisplacedHeadsFlag = 1u << 23,
    TupletFlag = 1u << 24,
    TupletStartFlag = 1u << 25,
    TupletEndFlag = 1u << 26,
    SecondaryTupletFlag = 1u << 27,
    // The bracket of a nested tuplet starts or ends here.
    SecondaryTupletStartFlag = 1u << 28,
    SecondaryTupletEndFlag = 1u << 29,
    MergedRestFlag = 1u << 30,
    // A harmonic of a staff without frets: the small circle over the note.
    HarmonicCircleFlag = 1u << 31,
};

// The standard-notation layout of one voice at one drawing offset of a bar: what note
// preparation found (lines, accidentals, fingerings, stems, grouping flags) and what placement
// and drawing complete. Lines are staff positions in half spaces from the top line; x and y are
// pixels of the unscaled system. A new record is all zero and empty.
struct NotationBeatLayout
{
    int ottava = 0;
    int clef = 0;
    unsigned flags = 0;
    int graceType = 0;
    float alignShift = 0.0f;
    float voiceShift = 0.0f;
    int dots = 0;
    int restOffsetY = 0;
    // The part of restOffsetY that clears the stems and beams of other voices once they are
    // placed (clearRestsOfOtherVoices); placement takes it back before it places the rest again.
    int restClearance = 0;
    utils::rational offset;
    utils::rational length;
    int noteValue = 0;
    // Notes of a stringed chord with their lines, in model order.
    std::vector<std::pair<int, kv::Note*>> notes;
    LineMap<kv::Note*> frontNotes;
    LineMap<kv::Note*> backNotes;
    int voice = 0;
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    std::set<int> lines;
    std::set<int> backLines;
    LineMap<QRectF> frontHeadRects;
    LineMap<QRectF> backHeadRects;
    LineMap<int> frontGlyphs;
    LineMap<int> backGlyphs;
    std::pair<int, int> tuplet{0, 0};
    // False where the score writes the tuplet without a bracket: its number stands alone,
    // nearer the notes.
    bool tupletBracket = true;
    std::pair<int, int> secondaryTuplet{0, 0};
    QVector<int> sharpLines;
    QVector<int> doubleSharpLines;
    QVector<int> flatLines;
    QVector<int> doubleFlatLines;
    QVector<int> naturalLines;
    // Lines of a triple sharp or flat: the line's sharp (flat) stands left of its double sign.
    QVector<int> tripleLines;
    QHash<int, int> leftFingerings;
    QHash<int, int> rightFingerings;
    QVector<QPointF> sharpPositions;
    QVector<QPointF> doubleSharpPositions;
    QVector<QPointF> flatPositions;
    QVector<QPointF> doubleFlatPositions;
    QVector<QPointF> naturalPositions;
    QHash<int, QPointF> leftFingeringPositions;
    QHash<int, QPointF> rightFingeringPositions;
    int accidentalsWidth = 0;
    int stemLength = 0;
    int secondaryBeams = 0;
    int stemDirection = 0;
    float stemX = 0.0f;
    float stemY = 0.0f;
    float topLineY = 0.0f;
    float bottomLineY = 0.0f;
    int beamBreakLevels = 0;
    // The stem direction the score writes (kv::attr::BeatStemDirection): 1 up, 2 down, 0 none.
    int writtenStem = 0;
    int sharedOffsetCount = 0;
    std::set<int> stringNumbers;
    // The side the score writes the notes' marks on (kv::Note::MarkPlacement).
    int articulationSide = 0;

    bool isRest() const { return (flags & RestFlag) != 0; }
    bool has(NotationFlag flag) const { return (flags & flag) != 0; }
    void set(NotationFlag flag, bool on)
    {
        flags = on ? (flags | flag) : (flags & ~unsigned(flag));
    }
};

// The records of one voice of a prepared bar, in ascending offset (one record an offset).
struct NotationVoiceEntry
{
    int voice = 0;
    std::vector<std::unique_ptr<NotationBeatLayout>> layouts;
};

// A voice's records ascend by offset: the first one at or after `offset`.
template <typename Layouts>
auto recordAtOrAfter(Layouts& layouts, const utils::rational& offset)
{
    return std::lower_bound(layouts.begin(), layouts.end(), offset,
                            [](const std::unique_ptr<NotationBeatLayout>& layout,
                               const utils::rational& o) { return layout->offset < o; });
}

// One prepared bar: its beats by drawing offset (one per voice, null where a voice has none)
// and its voice entries in creation order.
struct NotationBarEntry
{
    const kv::Bar* bar = nullptr;
    std::map<utils::rational, std::array<kv::Beat*, 4>> beatsByOffset;
    std::vector<std::unique_ptr<NotationVoiceEntry>> voices;
};

// The record lookups answer when they find nothing. The startup one exists before main runs
// and is recognised by identity; the other is built on first use. Both are only read.
const NotationBeatLayout& emptyLayout();
const NotationBeatLayout& startupEmptyLayout();
