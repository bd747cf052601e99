/*
 * Computes and draws the rhythm of a tablature bar: stems, flags, beams, dots and tuplet brackets,
 * above and below the strings or on the heads of a slash staff. The functions of KVTablatureRhythm
 * decide which note value is shown and where each piece lies, without painting. For the renderer,
 * drawBarMarks asks barRhythm for the groups and brackets of a bar and then paints them. barRhythm
 * calls buildBeatLayouts before the records in voices() are read, and that order must stay. Signed
 * directions run through the geometry: y grows downward, so a stem pointing down has direction 1
 * and one pointing up has -1.
 */
#include "renderer/staves/kvtablaturerhythm.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/core.h"
#include "kv/note.h"
#include "kv/voice.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"
#include "renderer/staves/kvbeatgrouping.h"
#include "renderer/staves/kvstringedtablaturerenderer.h"

#include <QBrush>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>

// Finds the note value and dots that fill a gap counted in quarters, after scaling the gap by the
// tuplet ratio. A gap of 2/3 with 3 and 2 becomes 1 and gives a plain quarter, value 4. A gap of
// 3/4 fails at value 4 and matches value 5 with one dot. A gap that matches nothing, such as 5/4,
// falls back to a plain quarter.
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
    // Several grace notes can stand in a row, so the walk goes on to the first beat that is not
    // one.
    for (const kv::Beat* b = next.nextBeat(); b; b = b->nextBeat()) {
        if (!b->isGraced())
            return b->drawingOffset();
    }
    return next.parentVoice() ? next.parentVoice()->totalLength() : next.drawingOffset();
}

} // namespace

// The value shown is the distance to the next attack, not the written length, so a lane merged
// from several voices reads as one line. With no next beat there is no distance, and the beat's
// own rhythm is used.
KVTablatureRhythm::Rhythm KVTablatureRhythm::displayedRhythm(const kv::Beat& beat,
                                                             const kv::Beat* next)
{
    if (!next || next == &beat)
        return ownRhythm(beat);
    const utils::rational d = attackOffset(*next) - beat.drawingOffset();
    // Both beats attack at the same place, so there is no gap to convert and the written rhythm of
    // next is taken.
    if (d == 0)
        return ownRhythm(*next);
    // The low byte holds how many notes enter and the high byte in the time of how many: 0x0203 is
    // 3 in the time of 2. A ratio of 0 leaves the gap unscaled in rhythmOfGap.
    const std::uint16_t ratio = beat.rhythm().getPrimaryTupletRatio();
    return rhythmOfGap(d, ratio & 0xff, ratio >> 8);
}

// Counts the beams beyond the main one, which beamBars adds by itself: value 5 gives 0 and value 6
// gives 1. flagCount has no such main piece and gives 1 and 2 for the same values.
int KVTablatureRhythm::extraBeamCount(int noteValue)
{
    return noteValue >= 6 && noteValue <= 12 ? noteValue - 5 : 0;
}

int KVTablatureRhythm::flagCount(int noteValue)
{
    return noteValue >= 5 && noteValue <= 12 ? noteValue - 4 : 0;
}

// Bit v of the mask admits voice v. The result is in voice order, which settles ties in the
// callers, and voices without a beat at the offset add nothing.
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
        // Only a strictly shorter beat replaces the choice, so the lowest voice wins among equals.
        // The result is null when only rests or no beats are found.
        if (!beat->isRest() && (!shortest || beat->drawingLength() < shortest->drawingLength()))
            shortest = beat;
    }
    return shortest;
}

// Equal lengths do not rule each other out, so two voices with the same length at an offset both
// pass. Only a shorter sounding beat makes this false.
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

kv::Beat* KVTablatureRhythm::nextNonRestBeat(const kv::Bar& bar, int voice,
                                             const utils::rational& offset)
{
    const kv::Voice* v = bar.voice(voice);
    if (!v)
        return nullptr;
    for (kv::Beat* beat : v->beats()) {
        // The offset itself is excluded. mergedLaneRecords depends on that to move forward with
        // each step and so come to an end.
        if (!beat->isRest() && beat->drawingOffset() > offset)
            return beat;
    }
    return nullptr;
}

// Merges the voices of a lane into one row of records, one per offset at which some lane voice
// attacks. With a half note in one voice and two quarters in another, there are records at 0 and
// 1, and the first is shown as a quarter because the next attack comes after one quarter.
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
        BeatLayoutRecord record = KVBeatGrouping::makeRecord(shown);
        record.offset = offset;
        // The value of the gap replaces the written one before the layout below runs, so beams are
        // formed from what is shown.
        record.noteValue = displayedRhythm(*shown, next).noteValue;
        record.isRest = !attack && shown->isRest();
        records.push_back(record);
        current = next;
    }
    if (records.empty())
        return records;
    if (layout)
        layout(bar, records);
    else
        KVBeatGrouping::barRhythmicLayout(bar, records, true);
    // Beams and tuplets must both exist before the beams can be fitted to the tuplets, so these
    // calls keep their order.
    KVBeatGrouping::groupTuplets(records);
    KVBeatGrouping::fitBeamsToTuplets(records);
    KVBeatGrouping::groupGraceNotes(records);
    return records;
}

// The distance between beam levels, signed so that subtracting it moves from the stem end towards
// the heads. With a spacing of 10 it is 5 for stems down and -5 for stems up, and its size does
// not fall below 3.
double KVTablatureRhythm::beamStep(const StemGroup& group)
{
    const double e = std::max(double(group.spacing) / 2.0, 3.0);
    return group.down ? e : -e;
}

double KVTablatureRhythm::beamThickness(const StemGroup& group)
{
    const double e = std::abs(beamStep(group));
    // The cap of one pixel less than the step keeps a gap between neighbouring beams. A spacing of
    // 10 gives about 2.33, and a spacing of 6 gives 2 with a step of 3.
    return std::min(std::max(double(group.spacing) / 3.0 - 1.0, 2.0), e - 1.0);
}

// In a lane the end depends on the group alone, so the stems of a group finish at one height and
// the beam is level. On a slash staff it follows from the stem's own start and length.
double KVTablatureRhythm::stemEnd(const StemGroup& group, const StemRecord& record)
{
    const int direction = group.down ? 1 : -1;
    if (group.slashStaff)
        return record.y0 + record.length * direction;
    return group.laneStart + group.baseLength * direction;
}

// Returns the vertical strokes of one stem. Rests and values up to 2 have none, value 3 has a half
// stem unless it is slashed or on a slash staff, and shorter values have a full stem, which can be
// extended through the strings and broken at the fret numbers.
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
        // Sorting by distance from the stem end lets one pass work for both directions.
        std::sort(lines.begin(), lines.end(),
                  [&](double a, double b) { return std::abs(a - end) < std::abs(b - end); });
        const double gap = 2.0 * s / 3.0;
        double from = end;
        // With a spacing of 12, the gap is 8. For a stem up from -30 with numbers at 0 and 24, the
        // pieces are -30 to -8 and 8 to 16, and nothing follows the last number. Numbers on
        // neighbouring lines leave no room: the next piece would run from 8 back to 4, and the
        // test below drops it.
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

// Lists the beams of a group level by level. Level 0 spans the whole group, rests included. On
// higher levels each note that needs the beam is joined to its right neighbour if that one needs
// it too, and a note with no such neighbour on either side gets a stub. A single stem has no
// beams; drawStemGroup gives it flags.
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
                // A stub must stay inside the group, so the first note's points right and the last
                // note's points left. In between it turns to the neighbour with more beams, or
                // left if they are equal. Values 5 and 6 in a pair give the second note a stub to
                // the left.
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

QRectF KVTablatureRhythm::beamRect(const StemGroup& group, double stemEndY, const BeamBar& bar)
{
    const double step = beamStep(group);
    // For stems up that end at -25 with a spacing of 10, level 1 lies at -20 and the beam reaches
    // down to about -17.7. The min and max below keep the rectangle's height positive for both
    // directions.
    const double y = stemEndY - bar.level * step;
    // The beam lies on the heads' side of its level.
    const double inner = y - beamThickness(group) * (group.down ? 1.0 : -1.0);
    return QRectF(QPointF(bar.x1, std::min(y, inner)), QPointF(bar.x2, std::max(y, inner)));
}

// The dots sit one beam step further in than the innermost beam or flag, so they do not touch it.
// The first centre is 5.8 to the right of the stem and the second 9.6.
std::vector<QPointF> KVTablatureRhythm::dotCentres(const StemGroup& group, const StemRecord& record)
{
    std::vector<QPointF> centres;
    const int direction = group.down ? 1 : -1;
    const double y = record.y0 + record.length * direction -
                     (extraBeamCount(record.noteValue) + 1) * beamStep(group) + 0.2;
    for (int i = 1; i <= record.dots; ++i)
        centres.emplace_back(record.x + 2 + 3.8 * i, y);
    return centres;
}

// Rhythm lanes and slash rhythm of KVStringedTablatureRenderer.

namespace {

// y where a slash head's stem starts: the head sits centred on mid, and the stem leaves it at
// the anchor on the stem's side.
int slashStemStart(RenderContext* impl, int mid, int noteValue, bool down)
{
    const unsigned glyph = noteValue < 4 ? Glyph::slashWholeHead : Glyph::slashHead;
    const double a =
        down ? impl->glyphRightAnchor(1.0f, glyph).y() : impl->glyphLeftAnchor(1.0f, glyph).y();
    const double h = impl->glyphInkRect(1.0f, glyph).height();
    return int(mid - (a - h / 2.0));
}

// The last record of the beam group that starts at record i (i itself when it is not beamed).
size_t beamGroupEnd(const BeatLayoutRecords& records, size_t i)
{
    size_t last = i;
    if (records[i].beamed && !records[i].beamEnd) {
        while (last + 1 < records.size() && !records[last].beamEnd)
            ++last;
    }
    return last;
}

// The string lines of a beat's notes in every voice at its offset, tied notes that are not
// shown left out.
std::vector<double> noteLinesOf(const KVStringedTablatureRenderer& tab, const kv::Beat* beat, int y,
                                int spacing, int strings)
{
    std::vector<double> lines;
    const kv::Bar* bar = beat ? beat->bar() : nullptr;
    if (!bar)
        return lines;
    for (const kv::Beat* b : bar->findBeatAtDrawingOffset(beat->drawingOffset())) {
        for (const kv::Note* note : b->notes()) {
            if (!tab.isHiddenTieDestination(note))
                lines.push_back(y + spacing * (strings - 1 - note->string()));
        }
    }
    return lines;
}

} // namespace

// addLaneRhythm hands this to mergedLaneRecords as its layout callback, so a change here also
// changes the beaming of merged lanes.
void KVStringedTablatureRenderer::barRhythmicLayout(const kv::Bar& bar, BeatLayoutRecords& records)
{
    KVBeatGrouping::barRhythmicLayout(bar, records, true);
}

// Tells which voices compete for the shortest beat at an offset. Lane voices 0 and 2 give mask 5
// in multi-voice editing or when no voice is active. Otherwise the mask holds just the active
// voice, whatever the lane contains.
int KVStringedTablatureRenderer::laneVoiceMask(const std::vector<int>& laneVoices) const
{
    RenderContext* impl = context();
    const int active = impl ? impl->activeVoiceIndex() : -1;
    int mask = 0;
    if (kv::Core::isMultiVoiceEdition() || active < 0) {
        for (int v : laneVoices)
            mask |= 1 << v;
    } else {
        mask = 1 << active;
    }
    return mask;
}

int KVStringedTablatureRenderer::laneStart(const kv::Bar* bar, int y, int placement) const
{
    const int s = lineSpacing();
    // One spacing outside the outer string lines: with 6 lines and a spacing of 10, this is y - 10
    // above or y + 60 below.
    return placement == 0 ? y - s : y + (lineCount(bar) - 1) * s + s;
}

// Collects what drawBarMarks paints in one pass. The result is empty for a simile bar, for a
// tablature with its rhythm hidden, and when the bar, context or system is absent.
KVTablatureRhythm::BarRhythm KVStringedTablatureRenderer::barRhythm(const kv::Bar* bar, int y,
                                                                    bool greyedPass)
{
    KVTablatureRhythm::BarRhythm rhythm;
    RenderContext* impl = context();
    if (!bar || !impl || !m_system || bar->isSimileBar())
        return rhythm;
    buildBeatLayouts(*bar);
    if (isSlashStaff()) {
        // Drawn black once, in the pass of the voices at full emphasis.
        if (!greyedPass)
            addSlashRhythm(rhythm, bar, y);
        return rhythm;
    }
    if (!rhythmShown())
        return rhythm;
    for (int placement = 0; placement <= 1; ++placement)
        addLaneRhythm(rhythm, bar, y, placement, greyedPass);
    return rhythm;
}

void KVStringedTablatureRenderer::addLaneRhythm(KVTablatureRhythm::BarRhythm& rhythm,
                                                const kv::Bar* bar, int y, int placement,
                                                bool greyedPass)
{
    const std::vector<int> laneVoices = voicesAtPlacement(placement);
    if (laneVoices.empty())
        return;
    RenderContext* impl = context();
    const bool multi = kv::Core::isMultiVoiceEdition();
    const int active = impl->activeVoiceIndex();
    const int mask = laneVoiceMask(laneVoices);
    const int s = lineSpacing();
    const int n = lineCount(bar);
    const bool down = placement == 1;
    const int mid = y + (n - 1) * s / 2;

    KVTablatureRhythm::StemGroup style;
    style.spacing = float(s);
    style.down = down;
    style.laneStart = laneStart(bar, y, placement);
    style.baseLength = int(1.5 * s);
    // The local variable hides the method of the same name, hence the explicit this.
    style.extendThroughStaff = this->style().extendRhythm;

    // Which records a lane draws: the merged lane once in multi-voice editing, else the
    // voices' own records (only the active voice's unless every voice is active).
    std::vector<std::pair<int, BeatLayoutRecords>> drawn;
    std::vector<int> mergedDots;
    if (multi) {
        drawn.emplace_back(
            -1, KVTablatureRhythm::mergedLaneRecords(
                    *bar, laneVoices, mask,
                    [this](const kv::Bar& b, BeatLayoutRecords& r) { barRhythmicLayout(b, r); }));
    } else {
        for (int v : laneVoices) {
            if (active < 0 || v == active)
                drawn.emplace_back(v, voices()[size_t(v)]);
        }
    }

    for (auto& [voice, records] : drawn) {
        const bool reduced = !(impl->isPrinting() || active < 0 || voice < 0 || voice == active);
        // Each row of records belongs to exactly one of the two passes, so nothing is drawn both
        // grey and black.
        if (reduced != greyedPass)
            continue;

        // The displayed rhythm of merged records: up to the next attack of the lane.
        auto stemOf = [&](size_t i) {
            const BeatLayoutRecord& record = records[i];
            KVTablatureRhythm::StemRecord stem;
            kv::Beat* beat = record.beat;
            // The stem is modelled on the shortest sounding beat at the offset, which can belong
            // to another voice than the record. Only when there is none does the record's own beat
            // stay.
            if (kv::Beat* shortest =
                    KVTablatureRhythm::shortestNonRestBeat(*bar, record.offset, mask))
                beat = shortest;
            stem.beat = beat;
            stem.x = m_system->offsetX(bar->index(), record.offset);
            stem.isRest = beat->isRest();
            if (voice < 0) {
                // The dots are worked out from the gap to the next record, to match the note value
                // that mergedLaneRecords took from a gap. The last record has no next and uses its
                // written dots.
                const kv::Beat* next = nullptr;
                for (size_t j = i + 1; j < records.size() && !next; ++j)
                    next = records[j].beat;
                stem.noteValue = record.noteValue;
                stem.dots = KVTablatureRhythm::displayedRhythm(*record.beat, next).dots;
            } else {
                stem.noteValue = beat->rhythm().getNoteValue();
                stem.dots = beat->rhythm().getAugmentationDot();
            }
            stem.slashed = beat->isSlashed();
            if (stem.slashed) {
                stem.y0 = slashStemStart(impl, mid, stem.noteValue, down);
                stem.refY = mid;
                const double a = down ? impl->glyphRightAnchor(1.0f, Glyph::slashHead).y()
                                      : impl->glyphLeftAnchor(1.0f, Glyph::slashHead).y();
                // stemEnd ignores this length in a lane, where stems finish at the common end. For
                // a slashed beat it serves to place the dots, so it is measured from the head's
                // anchor.
                stem.length =
                    3 * s - int(a - impl->glyphInkRect(1.0f, Glyph::slashHead).height() / 2.0);
            } else {
                stem.y0 = style.laneStart;
                stem.refY = y + (n - 1) * s;
                stem.length = style.baseLength;
            }
            if (style.extendThroughStaff && !stem.slashed)
                stem.noteLines = noteLinesOf(*this, beat, y, s, n);
            return stem;
        };
        // Where voices attack together, only the shortest beat keeps its stem. Merged records have
        // already been reduced to one per offset, so they pass without the test.
        auto passes = [&](size_t i) {
            return multi || KVTablatureRhythm::isShortestNonRestBeat(*records[i].beat, mask);
        };
        // Grace beats are left out of the stems, and a group of nothing but grace beats is not
        // added, as drawStemGroup takes the first stem for granted once a group is drawn.
        auto addGroup = [&](size_t first, size_t last) {
            KVTablatureRhythm::GroupLayout group;
            group.style = style;
            group.reduced = reduced;
            for (size_t i = first; i <= last; ++i) {
                if (!records[i].beat->isGraced())
                    group.stems.push_back(stemOf(i));
            }
            if (!group.stems.empty())
                rhythm.groups.push_back(std::move(group));
        };

        size_t i = 0;
        // Walks the records one beam group at a time. The first record decides for the whole
        // group: a grace beat skips it, and a passing beat draws it as a unit.
        while (i < records.size()) {
            const size_t last = beamGroupEnd(records, i);
            if (records[i].beat->isGraced()) {
                // Grace notes show no rhythm in the lanes.
            } else if (passes(i)) {
                addGroup(i, last);
            } else if (last > i) {
                // The group is not drawn as such: its records stand alone.
                for (size_t j = i + 1; j <= last; ++j) {
                    if (!records[j].beat->isGraced() && passes(j))
                        addGroup(j, j);
                }
            }
            i = last + 1;
        }

        // Tuplet brackets at the stem ends.
        const int direction = down ? 1 : -1;
        // The brackets start where the stems of the lane end, the same height that stemEnd
        // returns.
        addTupletBrackets(rhythm, bar, records, style.laneStart + direction * int(1.5 * s),
                          direction, reduced, passes);
    }
}

// A slash staff shows the first voice only, and its stems start at the slash heads instead of a
// lane.
void KVStringedTablatureRenderer::addSlashRhythm(KVTablatureRhythm::BarRhythm& rhythm,
                                                 const kv::Bar* bar, int y)
{
    RenderContext* impl = context();
    const BeatLayoutRecords& records = voices()[0];
    const int s = lineSpacing();
    const int n = lineCount(bar);
    const int mid = y + (n - 1) * s / 2;
    // This has to be read before the local variable below hides the method style().
    const bool down = style().slashStemDown;

    KVTablatureRhythm::StemGroup style;
    style.spacing = float(s);
    style.down = down;
    style.slashStaff = true;

    size_t i = 0;
    while (i < records.size()) {
        const size_t last = beamGroupEnd(records, i);
        KVTablatureRhythm::GroupLayout group;
        group.style = style;
        for (size_t k = i; k <= last; ++k) {
            kv::Beat* beat = records[k].beat;
            if (beat->isGraced())
                continue;
            KVTablatureRhythm::StemRecord stem;
            stem.beat = beat;
            stem.x = m_system->offsetX(bar->index(), records[k].offset);
            stem.noteValue = beat->rhythm().getNoteValue();
            stem.dots = beat->rhythm().getAugmentationDot();
            stem.isRest = beat->isRest();
            stem.slashed = true;
            stem.y0 = slashStemStart(impl, mid, stem.noteValue, down);
            stem.refY = mid;
            stem.length = 3 * s;
            group.stems.push_back(stem);
        }
        if (!group.stems.empty())
            rhythm.groups.push_back(std::move(group));
        i = last + 1;
    }

    const int direction = down ? 1 : -1;
    // Three spacings from the middle is about where the stems end, as their length is 3 * s.
    addTupletBrackets(rhythm, bar, records, mid + direction * 3 * s - 2, direction, false,
                      [](size_t) { return true; });
}

// Runs once for inner tuplets and once for the tuplets around them. Each run finds a start, walks
// to the matching end and places the bracket between their x positions. The predicate keeps
// brackets off records whose stems are not drawn.
void KVStringedTablatureRenderer::addTupletBrackets(KVTablatureRhythm::BarRhythm& rhythm,
                                                    const kv::Bar* bar,
                                                    const BeatLayoutRecords& records, int y,
                                                    int direction, bool reduced,
                                                    const std::function<bool(size_t)>& drawn)
{
    const int s = lineSpacing();
    // Nested tuplets at y, the brackets around them a bracket's height further out.
    for (const bool inner : {true, false}) {
        for (size_t k = 0; k < records.size(); ++k) {
            const BeatLayoutRecord& r = records[k];
            // An inner tuplet must begin at its marked start, while an outer one begins at the
            // first of its records that is drawn and is not a grace beat. That works because k
            // jumps to the end after each bracket.
            const bool has = inner ? r.hasInnerTuplet && r.innerStart : r.hasTuplet;
            if (!has || r.beat->isGraced() || !drawn(k))
                continue;
            size_t end = k;
            bool nests = false;
            while (end < records.size() &&
                   !(inner ? records[end].innerEnd : records[end].tupletEnd)) {
                nests = nests || records[end].hasInnerTuplet;
                ++end;
            }
            // No end was found in the bar, so there is no bracket; the loop goes on with the next
            // record.
            if (end == records.size())
                continue;
            nests = nests || records[end].hasInnerTuplet;
            KVTablatureRhythm::Bracket bracket;
            bracket.x1 =
                m_system->offsetX(bar->index(), r.offset) - (r.beat->isSlashed() ? s / 2 : 0);
            bracket.x2 = m_system->offsetX(bar->index(), records[end].offset);
            // With a spacing of 10 and direction -1, a bracket around a nested tuplet lies at y -
            // 15 while the nested one stays at y.
            bracket.y = !inner && nests ? y + direction * int(1.5 * s) : y;
            bracket.direction = direction;
            bracket.enters = inner ? r.innerEnters : r.tupletEnters;
            bracket.times = inner ? r.innerTimes : r.tupletTimes;
            bracket.reduced = reduced;
            rhythm.brackets.push_back(bracket);
            k = end;
        }
    }
}

void KVStringedTablatureRenderer::drawBarMarks(KVPainter* painter, const kv::Bar* bar, int, int y,
                                               bool greyedPass)
{
    if (!painter)
        return;
    const KVTablatureRhythm::BarRhythm rhythm = barRhythm(bar, y, greyedPass);
    for (const KVTablatureRhythm::GroupLayout& group : rhythm.groups)
        drawStemGroup(painter, group);
    for (const KVTablatureRhythm::Bracket& bracket : rhythm.brackets)
        drawTupletBracket(painter, bracket);
}

void KVStringedTablatureRenderer::drawStemGroup(KVPainter* painter,
                                                const KVTablatureRhythm::GroupLayout& group)
{
    RenderContext* impl = context();
    if (!impl || group.stems.empty())
        return;
    const KVTablatureRhythm::StemGroup& style = group.style;
    const QPen pen = group.reduced ? grayedPen() : QPen(Qt::black);
    painter->save();
    painter->setPen(pen);
    painter->setBrush(QBrush(pen.color()));
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel to the right applies only when printing at zoom 1; stems and flags share it so
    // that they stay attached.
    const double snap = impl->isPrinting() && impl->zoom() == 1.0f ? 0.5 : 0.0;
    const double step = KVTablatureRhythm::beamStep(style);

    for (const KVTablatureRhythm::StemRecord& stem : group.stems) {
        for (QLineF line : KVTablatureRhythm::stemPieces(style, stem)) {
            line.translate(snap, 0.0);
            painter->drawVerticalStroke(line, style.spacing);
        }
    }
    // The number of stems left decides between flags and beams, so a beam group reduced to one
    // stem by its grace beats gets flags.
    if (group.stems.size() == 1) {
        const KVTablatureRhythm::StemRecord& stem = group.stems.front();
        if (!stem.isRest) {
            const double end = KVTablatureRhythm::stemEnd(style, stem);
            const int glyph = style.down ? Glyph::flagMirrored : Glyph::flag;
            // The step is signed, so each further flag moves from the stem end towards the head in
            // both directions.
            for (int i = 0; i < KVTablatureRhythm::flagCount(stem.noteValue); ++i)
                painter->drawGlyph(impl, glyph, LeftAnchor, stem.x + snap, end - i * step,
                                   group.reduced);
        }
    } else {
        // The beams hang from the end of the first stem, which relies on the stems of a group
        // ending at one height.
        const double end = KVTablatureRhythm::stemEnd(style, group.stems.front());
        for (const auto& beam : KVTablatureRhythm::beamBars(style, group.stems)) {
            const QRectF r = KVTablatureRhythm::beamRect(style, end, beam);
            // The corners go round the rectangle in order; otherwise the polygon would cross
            // itself.
            const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
            painter->drawConvexPolygon(corners, 4, style.spacing);
        }
    }
    for (const KVTablatureRhythm::StemRecord& stem : group.stems) {
        if (stem.isRest)
            continue;
        for (const QPointF& centre : KVTablatureRhythm::dotCentres(style, stem))
            painter->drawEllipse(centre, 0.8, 0.8);
    }
    painter->restore();
}

// Ratios that count as common are shortened to the first number unless the denominator is asked
// for: 3 and 2 read as 3 or as 3/2.
QString KVStringedTablatureRenderer::tupletLabel(int enters, int times) const
{
    if (!showTupletDenominator() && KVBeatGrouping::isCommonTuplet(enters, times))
        return QStringLiteral("%1").arg(enters);
    return QStringLiteral("%1/%2").arg(enters).arg(times);
}

void KVStringedTablatureRenderer::drawTupletBracket(KVPainter* painter,
                                                    const KVTablatureRhythm::Bracket& bracket)
{
    const int s = lineSpacing();
    const int d = bracket.direction;
    painter->save();
    painter->setPen(bracket.reduced ? grayedPen() : QPen(Qt::black));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    selectFont(Normal, painter);
    const QString label = tupletLabel(bracket.enters, bracket.times);
    const double c = (bracket.x1 + bracket.x2) / 2.0;
    // A QRectF is placed by its top, so a box above the bracket must move up by its own height.
    // With y 100, a spacing of 10 and direction -1, the box covers 87 to 97 and the line lies at
    // 90.5.
    const int o = d < 0 ? s : 0;
    // The label's box has its middle about 2 pixels below the bracket line.
    const QRectF box(int(c - s), int(bracket.y + d * s / 2.0 + 2 - o), 2 * s, s);
    painter->drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, label);
    if (bracket.x1 != bracket.x2) {
        const double w = textRect(Big, label).width();
        const double gL = c - w / 2 - s / 2.0;
        const double gR = c + w / 2 + s / 2.0;
        // The line is drawn only if an arm remains on both sides of the label; a narrower tuplet
        // shows just its number.
        if (bracket.x1 < gL && bracket.x2 > gR) {
            const double b = bracket.y + d * s + 0.5;
            // The hooks run from the line back towards the stems, half a spacing long.
            const double hook = bracket.y + d * s / 2.0 + 0.5;
            painter->drawLine(QPointF(bracket.x1, b), QPointF(gL, b));
            painter->drawLine(QPointF(gR, b), QPointF(bracket.x2, b));
            painter->drawLine(QPointF(bracket.x1, b), QPointF(bracket.x1, hook));
            painter->drawLine(QPointF(bracket.x2, b), QPointF(bracket.x2, hook));
        }
    }
    painter->restore();
}
