#pragma once

#include "events/rational.h"
#include "renderer/staves/beatlayoutrecord.h"

#include <QLineF>
#include <QRectF>

#include <functional>
#include <vector>

namespace kv {
class Bar;
class Beat;
} // namespace kv

// The rhythm of a tablature staff drawn without note heads: which rhythm a lane shows when it
// merges several voices, and the geometry of its stems, flags, beams and dots. Plain data in
// and out; the tablature renderer draws what these functions compute. Nothing here throws on
// odd score data (a tuplet ratio with a zero side counts as no tuplet).
class KVTablatureRhythm
{
public:
    // A note value (2 whole ... 10 two-hundred-fifty-sixth) with its augmentation dots.
    struct Rhythm
    {
        int noteValue = 4;
        int dots = 0;
        bool operator==(const Rhythm&) const = default;
    };

    // The rhythm that spans a gap of `gap` quarter notes, after scaling the gap by the tuplet
    // ratio enters:times (times / enters of a written value per sounding one; a zero side
    // scales nothing). A gap no note value with up to two dots fills gives a plain quarter.
    static Rhythm rhythmOfGap(const utils::rational& gap, int enters = 0, int times = 0);
    // The rhythm a merged lane shows for beat when the lane's next attack is next (null at the
    // end of the bar): the time up to the next attack, a grace beat counting at its principal.
    static Rhythm displayedRhythm(const kv::Beat& beat, const kv::Beat* next);

    // Secondary beams of a note value: sixteenth 1 ... 1024th 7, others 0.
    static int extraBeamCount(int noteValue);
    // Flags of a lone stem: eighth 1 ... 1024th 8, others 0.
    static int flagCount(int noteValue);

    // The beats of the voices in mask (bit 1 << v) at a drawing offset of bar.
    static std::vector<kv::Beat*> beatsAt(const kv::Bar& bar, const utils::rational& offset,
                                          int mask);
    // The shortest non-rest beat of the masked voices at the offset (by drawing length, the
    // first in voice order on a tie), or null.
    static kv::Beat* shortestNonRestBeat(const kv::Bar& bar, const utils::rational& offset,
                                         int mask);
    // Whether no non-rest beat of the masked voices at beat's offset is strictly shorter.
    static bool isShortestNonRestBeat(const kv::Beat& beat, int mask);
    // The first non-rest beat of a voice of bar whose drawing offset lies after offset.
    static kv::Beat* nextNonRestBeat(const kv::Bar& bar, int voice, const utils::rational& offset);

    // The records of a lane that merges the voices in laneVoices (in voice order; mask holds
    // their bits): one record per attack of any of them, each showing the time up to the next
    // attack, grouped by layout (which must read the records' own note values), then tuplets,
    // beams fitted to tuplets and grace groups.
    using RhythmicLayout = std::function<void(const kv::Bar&, BeatLayoutRecords&)>;
    static BeatLayoutRecords mergedLaneRecords(const kv::Bar& bar,
                                               const std::vector<int>& laneVoices, int mask,
                                               const RhythmicLayout& layout);

    // One stem of a group as it is drawn.
    struct StemRecord
    {
        int x = 0;
        int y0 = 0;   // where the stem starts (the lane start, or a slash head)
        int refY = 0; // the staff line the stem belongs to
        int length = 0;
        int dots = 0;
        kv::Beat* beat = nullptr; // not owned
        int noteValue = 0;
        bool isRest = false;
        // The beat stands as a slash head (its stem starts at the head).
        bool slashed = false;
        // y of the string lines of the beat's shown notes, for stems through the staff.
        std::vector<double> noteLines;
    };

    // Drawing parameters of one stem group.
    struct StemGroup
    {
        float spacing = 0.0f; // the staff's line spacing
        bool down = false;
        bool slashStaff = false;
        // In a tablature lane: where the lane starts and the stems' base length.
        int laneStart = 0;
        int baseLength = 0;
        // Stems of plain tablature beats run through the staff between the fret numbers.
        bool extendThroughStaff = false;
    };

    // Step between beam levels and flags (negative for stems up) and beam thickness.
    static double beamStep(const StemGroup& group);
    static double beamThickness(const StemGroup& group);
    // Where a record's stem ends.
    static double stemEnd(const StemGroup& group, const StemRecord& record);
    // The stem pieces of a record, empty for rests and whole notes.
    static std::vector<QLineF> stemPieces(const StemGroup& group, const StemRecord& record);

    // One beam or beam stub at a level (0 the primary beam) between two x.
    struct BeamBar
    {
        int level = 0;
        double x1 = 0.0;
        double x2 = 0.0;
        bool operator==(const BeamBar&) const = default;
    };
    // The beams of a group of two or more records: the primary beam over the whole group,
    // then each further level joining neighbours that both need it, with half-spacing stubs
    // for records that need it alone.
    static std::vector<BeamBar> beamBars(const StemGroup& group,
                                         const std::vector<StemRecord>& records);
    // The rectangle a beam bar covers.
    static QRectF beamRect(const StemGroup& group, double stemEndY, const BeamBar& bar);

    // Centres of the augmentation dots of a record.
    static std::vector<QPointF> dotCentres(const StemGroup& group, const StemRecord& record);

    // What the rhythm of one bar draws: stem groups and tuplet brackets.
    struct GroupLayout
    {
        StemGroup style;
        std::vector<StemRecord> stems;
        bool reduced = false;
    };
    struct Bracket
    {
        int x1 = 0;
        int x2 = 0;
        int y = 0;
        int direction = 1; // +1 below y, -1 above it
        int enters = 0;
        int times = 0;
        bool reduced = false;
        bool operator==(const Bracket&) const = default;
    };
    struct BarRhythm
    {
        std::vector<GroupLayout> groups;
        std::vector<Bracket> brackets;
    };
};
