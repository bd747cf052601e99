/*
 * Works out which rhythm a tablature lane shows and the geometry of its stems, beams and dots.
 * mergedLaneRecords() merges the attacks of several voices into one record per offset, taking each
 * note value from the gap to the next attack through displayedRhythm() and rhythmOfGap(). The
 * geometry functions take a StemGroup and its records: beamStep() sets the signed distance between
 * beam levels, and beamThickness(), beamRect() and dotCentres() build on it. Lengths count in
 * quarters, y grows downwards, and a half note has value 3, a quarter 4, an eighth 5.
 */
#include "renderer/bands/kvtablaturerhythm.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/voice.h"
#include "renderer/staves/kvbeatgrouping.h"

#include <algorithm>
#include <cmath>
#include <optional>

// A gap of 1/3 in a triplet, 3 notes entering in the time of 2, becomes 1/2 and so value 5; a
// plain gap of 3/4 gives value 5 with one dot. A length that matches nothing, such as 3 or 0, ends
// as a plain quarter.
KVTablatureRhythm::Rhythm KVTablatureRhythm::rhythmOfGap(const utils::rational& gap, int enters,
                                                         int times)
{
    utils::rational d = gap;
    // A zero side would divide by zero: such a ratio scales nothing.
    if (enters > 0 && times > 0)
        d = d * utils::rational(enters, times);
    if (d == 4)
        return {2, 0};
    if (d == 2)
        return {3, 0};
    // Quarter and shorter: the plain value, then with one and two dots (x 6/4 and x 7/4).
    utils::rational plain(1);
    for (int value = 4; value <= 10; ++value) {
        if (d == plain)
            return {value, 0};
        if (d == plain * utils::rational(3, 2))
            return {value, 1};
        if (d == plain * utils::rational(7, 4))
            return {value, 2};
        plain = plain * utils::rational(1, 2);
    }
    return {4, 0};
}

namespace {

KVTablatureRhythm::Rhythm ownRhythm(const kv::Beat& beat)
{
    return {beat.rhythm().getNoteValue(), beat.rhythm().getAugmentationDot()};
}

// Where the attack of next counts for the gap before it: a grace beat at its principal beat
// (the end of its voice when nothing follows it).
utils::rational attackOffset(const kv::Beat& next)
{
    if (!next.isGraced())
        return next.drawingOffset();
    for (const kv::Beat* b = next.nextBeat(); b; b = b->nextBeat()) {
        if (!b->isGraced())
            return b->drawingOffset();
    }
    return next.parentVoice() ? next.parentVoice()->totalLength() : next.drawingOffset();
}

} // namespace

KVTablatureRhythm::Rhythm KVTablatureRhythm::displayedRhythm(const kv::Beat& beat,
                                                             const kv::Beat* next)
{
    if (!next || next == &beat)
        return ownRhythm(beat);
    const utils::rational d = attackOffset(*next) - beat.drawingOffset();
    // A zero gap matches no value and rhythmOfGap would make it a quarter, so the next beat's own
    // rhythm is shown.
    if (d == 0)
        return ownRhythm(*next);
    // The low byte holds the notes entering, the high byte the notes they replace: 3 and 2 for a
    // triplet.
    const std::uint16_t ratio = beat.rhythm().getPrimaryTupletRatio();
    return rhythmOfGap(d, ratio & 0xff, ratio >> 8);
}

// Beams beyond the main one: 0 for value 5, 1 for 6, up to 5 for 10.
int KVTablatureRhythm::extraBeamCount(int noteValue)
{
    return noteValue >= 6 && noteValue <= 10 ? noteValue - 5 : 0;
}

int KVTablatureRhythm::flagCount(int noteValue)
{
    return noteValue >= 5 && noteValue <= 10 ? noteValue - 4 : 0;
}

// Bit v of the mask admits voice v, so mask 5 takes voices 0 and 2. The result follows voice
// order, which settles ties in shortestNonRestBeat.
std::vector<kv::Beat*> KVTablatureRhythm::beatsAt(const kv::Bar& bar, const utils::rational& offset,
                                                  int mask)
{
    std::vector<kv::Beat*> beats;
    for (int v = 0; v < kv::Bar::VoiceCount; ++v) {
        if (mask & (1 << v)) {
            if (kv::Beat* beat = bar.findBeatAtDrawingOffset(offset, v))
                beats.push_back(beat);
        }
    }
    return beats;
}

kv::Beat* KVTablatureRhythm::shortestNonRestBeat(const kv::Bar& bar, const utils::rational& offset,
                                                 int mask)
{
    kv::Beat* shortest = nullptr;
    for (kv::Beat* beat : beatsAt(bar, offset, mask)) {
        if (!beat->isRest() && (!shortest || beat->drawingLength() < shortest->drawingLength()))
            shortest = beat;
    }
    return shortest;
}

// Beats of equal length all count as shortest, so two voices can both get true.
bool KVTablatureRhythm::isShortestNonRestBeat(const kv::Beat& beat, int mask)
{
    const kv::Bar* bar = beat.bar();
    if (!bar)
        return true;
    for (const kv::Beat* other : beatsAt(*bar, beat.drawingOffset(), mask)) {
        if (!other->isRest() && other->drawingLength() < beat.drawingLength())
            return false;
    }
    return true;
}

// Strictly later than offset, which lets mergedLaneRecords move on with each step. Returns the
// first match, so it relies on the voice listing its beats in time order.
kv::Beat* KVTablatureRhythm::nextNonRestBeat(const kv::Bar& bar, int voice,
                                             const utils::rational& offset)
{
    const kv::Voice* v = bar.voice(voice);
    if (!v)
        return nullptr;
    for (kv::Beat* beat : v->beats()) {
        if (!beat->isRest() && beat->drawingOffset() > offset)
            return beat;
    }
    return nullptr;
}

BeatLayoutRecords KVTablatureRhythm::mergedLaneRecords(const kv::Bar& bar,
                                                       const std::vector<int>& laneVoices, int mask,
                                                       const RhythmicLayout& layout)
{
    // The earliest attack of the lane after an offset (before everything when none), the
    // first voice winning a tie.
    auto earliestAfter = [&](const std::optional<utils::rational>& after) -> kv::Beat* {
        kv::Beat* best = nullptr;
        for (int v : laneVoices) {
            kv::Beat* beat = nullptr;
            if (after) {
                beat = nextNonRestBeat(bar, v, *after);
            } else if (const kv::Voice* voice = bar.voice(v)) {
                for (kv::Beat* b : voice->beats()) {
                    if (!b->isRest()) {
                        beat = b;
                        break;
                    }
                }
            }
            if (beat && (!best || beat->drawingOffset() < best->drawingOffset()))
                best = beat;
        }
        return best;
    };

    BeatLayoutRecords records;
    // laneVoices decides at which offsets records arise, mask which voices may supply the beat
    // shown there. The loop ends because each next beat lies strictly after the current offset.
    for (kv::Beat* current = earliestAfter(std::nullopt); current;) {
        const utils::rational offset = current->drawingOffset();
        kv::Beat* shown = current;
        bool attack = false;
        for (kv::Beat* beat : beatsAt(bar, offset, mask)) {
            if (beat->length() < shown->length())
                shown = beat;
            attack = attack || !beat->isRest();
        }
        // A shorter rest of another voice does not hide an attack: the record keeps a note
        // beat, so beams and brackets treat it as the note it shows.
        if (attack && shown->isRest())
            shown = shortestNonRestBeat(bar, offset, mask);
        kv::Beat* next = earliestAfter(offset);
        // The record is built from the shown beat, then its value is replaced by the gap to the
        // lane's next attack: a quarter followed by an attack half a quarter later is shown as an
        // eighth.
        BeatLayoutRecord record = KVBeatGrouping::makeRecord(shown);
        record.offset = offset;
        record.noteValue = displayedRhythm(*shown, next).noteValue;
        record.isRest = !attack && shown->isRest();
        records.push_back(record);
        current = next;
    }
    if (records.empty())
        return records;
    // An empty layout function falls back to barRhythmicLayout. Either one gets the records before
    // the grouping passes below have touched them, and neither is called with an empty list.
    if (layout)
        layout(bar, records);
    else
        KVBeatGrouping::barRhythmicLayout(bar, records, true);
    KVBeatGrouping::groupTuplets(records);
    KVBeatGrouping::fitBeamsToTuplets(records);
    KVBeatGrouping::groupGraceNotes(records);
    return records;
}

double KVTablatureRhythm::beamStep(const StemGroup& group)
{
    const double e = std::max(double(group.spacing) / 2.0, 3.0);
    return group.down ? e : -e;
}

// Stays between 2 and one less than the step, so at least one unit is left open between beams. A
// spacing of 12 gives step 6 and thickness 3; a spacing of 6 gives 3 and 2.
double KVTablatureRhythm::beamThickness(const StemGroup& group)
{
    const double e = std::abs(beamStep(group));
    return std::min(std::max(double(group.spacing) / 3.0 - 1.0, 2.0), e - 1.0);
}

// On a slash staff each stem has its own end; otherwise all stems of the group end at one height
// and the record is not used.
double KVTablatureRhythm::stemEnd(const StemGroup& group, const StemRecord& record)
{
    const int direction = group.down ? 1 : -1;
    if (group.slashStaff)
        return record.y0 + record.length * direction;
    return group.laneStart + group.baseLength * direction;
}

std::vector<QLineF> KVTablatureRhythm::stemPieces(const StemGroup& group, const StemRecord& record)
{
    const bool slashed = record.slashed;
    const std::vector<double>& noteLines = record.noteLines;
    std::vector<QLineF> pieces;
    if (record.noteValue <= 2 || record.isRest)
        return pieces;
    const double direction = group.down ? 1.0 : -1.0;
    const double x = record.x;
    const double end = stemEnd(group, record);
    const double s = group.spacing;
    if (group.extendThroughStaff && !group.slashStaff && !slashed && record.noteValue > 3) {
        if (noteLines.empty()) {
            pieces.emplace_back(x, end, x, end - direction * 1.5 * s);
            return pieces;
        }
        // From the stem end inwards, around each fret number.
        std::vector<double> lines = noteLines;
        std::sort(lines.begin(), lines.end(),
                  [&](double a, double b) { return std::abs(a - end) < std::abs(b - end); });
        // Kept free on either side of a number. Pointing down with spacing 12, end 120 and numbers
        // at 60 and 36, the pieces run from 120 to 68 and from 52 to 44; with numbers at 60 and 48
        // the second would have no length and is dropped.
        const double gap = 2.0 * s / 3.0;
        double from = end;
        for (double line : lines) {
            const double to = line + direction * gap;
            if ((from - to) * direction > 0.0)
                pieces.emplace_back(x, from, x, to);
            from = line - direction * gap;
        }
        return pieces;
    }
    if (slashed || group.slashStaff || record.noteValue > 3) {
        pieces.emplace_back(x, record.y0, x, end);
        return pieces;
    }
    // A half note: the outer half of the stem.
    const double middle = record.y0 + record.length * direction / 2.0;
    pieces.emplace_back(x, middle, x, middle + record.length * direction / 2.0);
    return pieces;
}

std::vector<KVTablatureRhythm::BeamBar>
KVTablatureRhythm::beamBars(const StemGroup& group, const std::vector<StemRecord>& records)
{
    std::vector<BeamBar> bars;
    const size_t n = records.size();
    if (n < 2)
        return bars;
    bars.push_back({0, double(records.front().x), double(records.back().x)});
    std::vector<int> need(n);
    int levels = 0;
    for (size_t i = 0; i < n; ++i) {
        // A rest needs no extra beams, so it breaks them, while the main beam runs across it.
        need[i] = records[i].isRest ? 0 : extraBeamCount(records[i].noteValue);
        levels = std::max(levels, need[i]);
    }
    const double stub = double(group.spacing) / 2.0;
    for (int level = 1; level <= levels; ++level) {
        for (size_t i = 0; i < n; ++i) {
            if (need[i] < level)
                continue;
            const double x = records[i].x;
            const bool previous = i > 0 && need[i - 1] >= level;
            const bool next = i + 1 < n && need[i + 1] >= level;
            if (next) {
                bars.push_back({level, x, double(records[i + 1].x)});
            } else if (!previous) {
                // A note alone at this level gets a stub: inwards at the ends of the group,
                // otherwise towards the neighbour with more beams, and to the left on a tie. In a
                // dotted eighth followed by a sixteenth, the sixteenth gets a stub to the left.
                bool right;
                if (i == 0)
                    right = true;
                else if (i + 1 == n)
                    right = false;
                else
                    right = need[i - 1] < need[i + 1];
                bars.push_back(right ? BeamBar{level, x, x + stub} : BeamBar{level, x - stub, x});
            }
        }
    }
    return bars;
}

// Pointing down with spacing 12 and a stem end at 120, level 1 covers 111 to 114; pointing up with
// the end at 20 it covers 26 to 29.
QRectF KVTablatureRhythm::beamRect(const StemGroup& group, double stemEndY, const BeamBar& bar)
{
    const double step = beamStep(group);
    const double y = stemEndY - bar.level * step;
    // The beam lies on the heads' side of its level.
    const double inner = y - beamThickness(group) * (group.down ? 1.0 : -1.0);
    return QRectF(QPointF(bar.x1, std::min(y, inner)), QPointF(bar.x2, std::max(y, inner)));
}

std::vector<QPointF> KVTablatureRhythm::dotCentres(const StemGroup& group, const StemRecord& record)
{
    std::vector<QPointF> centres;
    const int direction = group.down ? 1 : -1;
    // One beam step inside the innermost beam. For an eighth pointing down from 100 with length 20
    // and spacing 12 the height is 114.2, and the dots sit 5.8 and 9.6 right of the stem.
    const double y = record.y0 + record.length * direction -
                     (extraBeamCount(record.noteValue) + 1) * beamStep(group) + 0.2;
    for (int i = 1; i <= record.dots; ++i)
        centres.emplace_back(record.x + 2 + 3.8 * i, y);
    return centres;
}
