/*
 * Turns the beats of a bar into flat layout records, one vector per voice, and sets the flags that
 * mark beams, tuplet brackets and grace groups. buildBeatLayouts runs the steps in a fixed order:
 * make the records, beam them by beat group, cut beams at hidden beats, bracket the tuplets, fit
 * the beams to the brackets, and mark grace runs last. The steps communicate only through the
 * records, so each builds on the flags left by the one before. A beam is a run of neighbours from
 * a beamStart to a later beamEnd, so a step that cuts or extends one must adjust both sides.
 * Tuplet grouping compares written lengths, found by undoing the ratio contained in each record's
 * length.
 */
#include "renderer/staves/kvbeatgrouping.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/note.h"
#include "kv/rhythmvalue.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>

namespace {

// Default beat groups, rows by numerator 1 to 32, columns by denominator 1, 2, 4, 8, 16, 32;
// a cell "u:a+b+..." is unit 1/u with groups of a, b, ... units.
// clang-format off
constexpr const char* kDefaultGroups[32][6] = {
    {"8:8", "8:4", "8:2", "8:1", "16:1", "32:1"},
    {"8:4+4+4+4", "8:4+4", "8:2+2", "8:2", "8:2", "8:2"},
    {"8:8+8+4+4", "8:4+4+4", "8:2+2+2", "8:3", "8:3", "8:3"},
    {"8:8+8+8+8", "8:4+4+4+4", "8:2+2+2+2", "8:2+2", "8:2+2", "8:2+2"},
    {"8:24+16", "8:12+8", "8:6+4", "8:3+2", "16:3+2", "32:3+2"},
    {"8:24+24", "8:12+12", "8:6+6", "8:3+3", "8:3+3", "8:3+3"},
    {"8:24+16+16", "8:12+8+8", "8:6+4+4", "8:3+2+2", "16:3+2+2", "32:3+2+2"},
    {"8:16+16+16+16", "8:8+8+8+8", "8:4+4+4+4", "8:2+2+2+2", "8:2+2+2+2", "8:2+2+2+2"},
    {"8:24+24+24", "8:12+12+12", "8:6+6+6", "8:3+3+3", "8:3+3+3", "8:3+3+3"},
    {"8:16+16+16+16+16", "8:8+8+8+8+8", "8:6+6+6+2", "8:3+3+3+1", "8:2+2+2+2+2", "8:2+2+2+2+2"},
    {"8:24+24+24+16", "8:12+12+12+8", "8:6+6+6+4", "8:3+3+3+2", "16:3+3+3+2", "32:3+3+3+2"},
    {"8:24+24+24+24", "8:12+12+12+12", "8:6+6+6+6", "8:3+3+3+3", "8:3+3+3+3", "8:3+3+3+3"},
    {"8:24+24+24+16+16", "8:12+12+12+8+8", "8:6+6+6+4+4", "8:3+3+3+2+2", "16:3+3+3+2+2", "32:3+3+3+2+2"},
    {"8:16+16+16+16+16+16+16", "8:8+8+8+8+8+8+8", "8:4+4+4+4+4+4+4", "8:2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2"},
    {"8:24+24+24+24+24", "8:12+12+12+12+12", "8:6+6+6+6+6", "8:3+3+3+3+3", "8:3+3+3+3+3", "8:3+3+3+3+3"},
    {"8:16+16+16+16+16+16+16+16", "8:8+8+8+8+8+8+8+8", "8:4+4+4+4+4+4+4+4", "8:2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2"},
    {"8:24+24+24+24+24+16", "8:12+12+12+12+12+8", "8:6+6+6+6+6+4", "8:3+3+3+3+3+2", "16:3+3+3+3+3+2", "32:3+3+3+3+3+2"},
    {"8:24+24+24+24+24+24", "8:12+12+12+12+12+12", "8:6+6+6+6+6+6", "8:3+3+3+3+3+3", "8:3+3+3+3+3+3", "8:3+3+3+3+3+3"},
    {"8:24+24+24+24+24+16+16", "8:12+12+12+12+12+8+8", "8:6+6+6+6+6+4+4", "8:3+3+3+3+3+2+2", "16:3+3+3+3+3+2+2", "32:3+3+3+3+3+2+2"},
    {"8:16+16+16+16+16+16+16+16+16+16", "8:8+8+8+8+8+8+8+8+8+8", "8:4+4+4+4+4+4+4+4+4+4", "8:2+2+2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2+2+2"},
    {"8:24+24+24+24+24+24+24", "8:12+12+12+12+12+12+12", "8:6+6+6+6+6+6+6", "8:3+3+3+3+3+3+3", "8:3+3+3+3+3+3+3", "8:3+3+3+3+3+3+3"},
    {"8:16+16+16+16+16+16+16+16+16+16+16", "8:8+8+8+8+8+8+8+8+8+8+8", "8:4+4+4+4+4+4+4+4+4+4+4", "8:2+2+2+2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2+2+2+2"},
    {"8:24+24+24+24+24+24+24+16", "8:12+12+12+12+12+12+12+8", "8:6+6+6+6+6+6+6+4", "8:3+3+3+3+3+3+3+2", "16:3+3+3+3+3+3+3+2", "32:3+3+3+3+3+3+3+2"},
    {"8:24+24+24+24+24+24+24+24", "8:12+12+12+12+12+12+12+12", "8:6+6+6+6+6+6+6+6", "8:3+3+3+3+3+3+3+3", "8:3+3+3+3+3+3+3+3", "8:3+3+3+3+3+3+3+3"},
    {"8:24+24+24+24+24+24+24+16+16", "8:12+12+12+12+12+12+12+8+8", "8:6+6+6+6+6+6+6+4+4", "8:3+3+3+3+3+3+3+2+2", "16:3+3+3+3+3+3+3+2+2", "32:3+3+3+3+3+3+3+2+2"},
    {"8:16+16+16+16+16+16+16+16+16+16+16+16+16", "8:8+8+8+8+8+8+8+8+8+8+8+8+8", "8:4+4+4+4+4+4+4+4+4+4+4+4+4", "8:2+2+2+2+2+2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2+2+2+2+2+2"},
    {"8:24+24+24+24+24+24+24+24+24", "8:12+12+12+12+12+12+12+12+12", "8:6+6+6+6+6+6+6+6+6", "8:3+3+3+3+3+3+3+3+3", "8:3+3+3+3+3+3+3+3+3", "8:3+3+3+3+3+3+3+3+3"},
    {"8:16+16+16+16+16+16+16+16+16+16+16+16+16+16", "8:8+8+8+8+8+8+8+8+8+8+8+8+8+8", "8:4+4+4+4+4+4+4+4+4+4+4+4+4+4", "8:2+2+2+2+2+2+2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2+2+2+2+2+2+2"},
    {"8:24+24+24+24+24+24+24+24+24+16", "8:12+12+12+12+12+12+12+12+12+8", "8:6+6+6+6+6+6+6+6+6+4", "8:3+3+3+3+3+3+3+3+3+2", "16:3+3+3+3+3+3+3+3+3+2", "32:3+3+3+3+3+3+3+3+3+2"},
    {"8:24+24+24+24+24+24+24+24+24+24", "8:12+12+12+12+12+12+12+12+12+12", "8:6+6+6+6+6+6+6+6+6+6", "8:3+3+3+3+3+3+3+3+3+3", "8:3+3+3+3+3+3+3+3+3+3", "8:3+3+3+3+3+3+3+3+3+3"},
    {"8:24+24+24+24+24+24+24+24+24+16+16", "8:12+12+12+12+12+12+12+12+12+8+8", "8:6+6+6+6+6+6+6+6+6+4+4", "8:3+3+3+3+3+3+3+3+3+2+2", "16:3+3+3+3+3+3+3+3+3+2+2", "32:3+3+3+3+3+3+3+3+3+2+2"},
    {"8:16+16+16+16+16+16+16+16+16+16+16+16+16+16+16+16", "8:8+8+8+8+8+8+8+8+8+8+8+8+8+8+8+8", "8:4+4+4+4+4+4+4+4+4+4+4+4+4+4+4+4", "8:2+2+2+2+2+2+2+2+2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2+2+2+2+2+2+2+2+2", "8:2+2+2+2+2+2+2+2+2+2+2+2+2+2+2+2"},
};
// clang-format on

constexpr int kDenominators[6] = {1, 2, 4, 8, 16, 32};

// Collects digits into value and stores it at each separator. "16:3+2" gives unit 16 at the colon,
// size 3 at the plus, and size 2 after the loop.
KVBeatGrouping::BeatGroups parseCell(std::string_view cell)
{
    KVBeatGrouping::BeatGroups groups;
    int value = 0;
    for (char c : cell) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
        } else if (c == ':') {
            groups.unit = value;
            value = 0;
        } else if (c == '+') {
            groups.sizes.push_back(value);
            value = 0;
        }
    }
    // No separator follows the last size, so it is still pending here.
    groups.sizes.push_back(value);
    return groups;
}

// A missing beat gives 0, which is below 5 and so can't be beamed.
int noteValueOf(const kv::Beat* beat)
{
    return beat ? beat->rhythm().getNoteValue() : 0;
}

// A slashed beat holds no notes but shows its rhythm as a note does.
bool drawnAsRest(const kv::Beat* beat)
{
    return beat->isRest() && !beat->isSlashed();
}

bool isRestOrGrace(const kv::Beat* beat)
{
    return beat && (drawnAsRest(beat) || beat->isGraced());
}

bool isGrace(const kv::Beat* beat)
{
    return beat && beat->isGraced();
}

// Clears this record only. Callers must first move the start or end of the beam to a neighbour, or
// the rest of the beam loses its edge.
void unbeam(BeatLayoutRecord& r)
{
    r.beamed = false;
    r.beamStart = false;
    r.beamEnd = false;
}

// Expects b directly after a. Two beamed neighbours may belong to different beams, so an end on a
// or a start on b means they are apart.
bool beamedTogether(const BeatLayoutRecord& a, const BeatLayoutRecord& b)
{
    return a.noteValue >= 5 && b.noteValue >= 5 && a.beamed && b.beamed && !a.beamEnd &&
           !b.beamStart;
}

} // namespace

// Looks the signature up in the table and otherwise builds groups by rule. Sizes are never empty
// and the unit is positive, which barRhythmicLayout needs when it divides by the unit and reads
// the first size.
KVBeatGrouping::BeatGroups KVBeatGrouping::defaultBeatGroups(int numerator, int denominator)
{
    for (int column = 0; column < 6; ++column) {
        if (kDenominators[column] == denominator && numerator >= 1 && numerator <= 32)
            return parseCell(kDefaultGroups[numerator - 1][column]);
    }
    BeatGroups groups;
    groups.unit = denominator > 0 ? denominator : 4;
    const int n = numerator > 0 ? numerator : 1;
    const int size = n % 3 == 0 ? 3 : 2;
    // The last group takes what is left: 7/64 has no column, so it gets unit 64 and sizes 2, 2, 2,
    // 1.
    for (int left = n; left > 0; left -= size)
        groups.sizes.push_back(left < size ? left : size);
    return groups;
}

KVBeatGrouping::BeatGroups KVBeatGrouping::beatGroups(const kv::MasterBar& masterBar)
{
    BeatGroups groups;
    if (masterBar.hasAttribute(kv::attr::BeatGroupUnit)) {
        groups.unit = masterBar.attribute(kv::attr::BeatGroupUnit).getInt();
        // Sizes sit under consecutive attribute ids. Reading stops at the first gap or
        // non-positive size, and the sizes before it still count.
        for (std::uint32_t id = kv::attr::BeatGroupSizeFirst;
             id <= kv::attr::BeatGroupSizeLast && masterBar.hasAttribute(id); ++id) {
            const int size = masterBar.attribute(id).getInt();
            if (size <= 0)
                break;
            groups.sizes.push_back(size);
        }
    }
    if (groups.unit > 0 && !groups.sizes.empty())
        return groups;
    const kv::TimeSignature& ts = masterBar.timeSignature();
    return defaultBeatGroups(ts.numerator(), ts.denominator());
}

KVBeatGrouping::ShownRhythm KVBeatGrouping::shownRhythm(const kv::RhythmValue& rhythm)
{
    // The ratio is packed in 16 bits, enters in the low byte and times in the high byte: 3:2 is
    // stored as 0x0203.
    const std::uint16_t ratio = rhythm.getPrimaryTupletRatio();
    ShownRhythm shown{rhythm.getNoteValue(), rhythm.getAugmentationDot(), ratio & 0xff, ratio >> 8};
    // A ratio with a zero side has no length to group by.
    if (!rhythm.hasPrimaryTuplet() || shown.enters <= 0 || shown.times <= 0) {
        shown.enters = shown.times = 0;
        return shown;
    }
    // Only the two ends of the stored note values are rewritten, and only in the direction that
    // goes past them. A secondary ratio keeps the rhythm as stored.
    const bool shorter = shown.noteValue == kv::RhythmValue::TwoHundredFiftySixth &&
                         shown.enters > shown.times && !rhythm.hasSecondaryTuplet();
    const bool longer = shown.noteValue == kv::RhythmValue::Whole && shown.times > shown.enters &&
                        !rhythm.hasSecondaryTuplet();
    if (!shorter && !longer)
        return shown;
    // An even or dotted match returns from the loop at once. A tuplet match is only remembered, so
    // the other step is still tried.
    std::optional<ShownRhythm> tuplet;
    for (int k = 2; k >= 1; --k) {
        // The value k steps shorter or longer, and the ratio that is left.
        int n = shorter ? shown.enters : shown.enters << k;
        // A value k steps shorter has 1/2^k of the length, so times grows by 2^k to keep the
        // total. A 256th under 3:1 gives 3:4 for k = 2, which fits nothing, then 3:2 for k = 1:
        // one step shorter, still a triplet.
        int m = shorter ? shown.times << k : shown.times;
        const int g = std::gcd(n, m);
        n /= g;
        m /= g;
        ShownRhythm r{shown.noteValue + (shorter ? k : -k), shown.dots, 0, 0};
        // The new note value accounts for the whole ratio, so no tuplet is left to label. A 256th
        // under 4:1 becomes 4:4 at k = 2 and is shown two steps shorter.
        if (n == m)
            return r;
        // 2:3 is one dot, 4:7 two and 8:15 three.
        if (shown.dots == 0 && (m + 1) == 2 * n && n >= 2 && n <= 8 && (n & (n - 1)) == 0) {
            // The test above lets through only the powers of two 2, 4 and 8, with m = 2n - 1. A
            // 256th under 4:3 becomes 4:6, or 2:3, at k = 1 and is shown one step shorter with a
            // dot.
            r.dots = n == 2 ? 1 : n == 4 ? 2 : 3;
            return r;
        }
        // Otherwise the first that leaves a common tuplet of n notes in the time of fewer.
        if (!tuplet && n > m && n < 2 * m && isCommonTuplet(n, m)) {
            r.enters = n;
            r.times = m;
            tuplet = r;
        }
    }
    // With no match the stored form stays. 8:1 on a 256th reduces to 2:1 and then 4:1, and both
    // fail n < 2 * m.
    return tuplet ? *tuplet : shown;
}

// Needs a beat that is not null. The note value and ratio come from shownRhythm, so a ratio
// already turned into a shorter value or dots leaves hasTuplet false.
BeatLayoutRecord KVBeatGrouping::makeRecord(kv::Beat* beat)
{
    BeatLayoutRecord r;
    r.beat = beat;
    const kv::RhythmValue& rhythm = beat->rhythm();
    const ShownRhythm shown = shownRhythm(rhythm);
    r.noteValue = shown.noteValue;
    r.offset = beat->drawingOffset();
    // This length includes the tuplet ratio. An eighth in a 3:2 triplet has 1/3 of a quarter, and
    // the tuplet steps multiply by 3/2 to get the written 1/2 back.
    r.length = rhythm.getLength();
    const int beaming = beat->attribute(kv::attr::BeatBeaming).getInt();
    r.forceBreak = beaming == 2;
    r.forceBeam = beaming == 1;
    r.isRest = drawnAsRest(beat);
    if (shown.enters > 0) {
        r.hasTuplet = true;
        r.tupletEnters = shown.enters;
        r.tupletTimes = shown.times;
        // An inner ratio counts only inside a valid outer one, and only when neither of its sides
        // is zero.
        const std::uint16_t inner = rhythm.getSecondaryTupletRatio();
        if (rhythm.hasSecondaryTuplet() && (inner & 0xff) > 0 && (inner >> 8) > 0) {
            r.hasInnerTuplet = true;
            r.innerEnters = inner & 0xff;
            r.innerTimes = inner >> 8;
        }
    }
    return r;
}

bool KVBeatGrouping::isHiddenRest(const kv::Beat* beat)
{
    return beat && beat->isRest() &&
           beat->attribute(kv::attr::BeatHidden, utils::Variant(0)).getInt() == 1;
}

bool KVBeatGrouping::isHiddenBeat(const kv::Beat* beat)
{
    // Null also takes this path and comes back as false.
    if (!beat || beat->isRest())
        return isHiddenRest(beat);
    const std::vector<kv::Note*> notes = beat->notes();
    // all_of is true for an empty list, so the emptiness test keeps a beat without notes from
    // counting as hidden.
    return !notes.empty() &&
           std::all_of(notes.begin(), notes.end(), [](const kv::Note* n) { return n->isHidden(); });
}

bool KVBeatGrouping::printsLyrics(const kv::Beat* beat)
{
    return beat && (!isHiddenBeat(beat) ||
                    beat->attribute(kv::attr::BeatLyricsPrinted, utils::Variant(0)).getInt() == 1);
}

namespace {

// Nothing is drawn of a hidden beat: a beam, even one the score writes through it, stops
// before it and starts again after it.
void breakBeamsAtHiddenBeats(BeatLayoutRecords& records)
{
    for (size_t i = 0; i < records.size(); ++i) {
        BeatLayoutRecord& r = records[i];
        if (!KVBeatGrouping::isHiddenBeat(r.beat))
            continue;
        // The part before the hidden beat keeps its beam if two or more records are left, and a
        // single one loses it. With four beamed records and the third hidden, the first two stay
        // joined and the fourth stands alone.
        if (i > 0 && beamedTogether(records[i - 1], r)) {
            BeatLayoutRecord& previous = records[i - 1];
            if (previous.beamStart)
                unbeam(previous);
            else
                previous.beamEnd = true;
        }
        if (i + 1 < records.size() && beamedTogether(r, records[i + 1])) {
            BeatLayoutRecord& next = records[i + 1];
            if (next.beamEnd)
                unbeam(next);
            else
                next.beamStart = true;
        }
        // This comes after both neighbours are handled, because beamedTogether reads the flags of
        // r that it clears.
        unbeam(r);
    }
}

// Moves beam edges inwards past rests and grace beats. Those in the middle of a beam stay in it.
void keepBeamsOffRestsAndGraces(BeatLayoutRecords& records)
{
    const size_t n = records.size();
    // No beam starts on a rest or a grace beat...
    for (size_t x = 0; x < n; ++x) {
        BeatLayoutRecord& r = records[x];
        if (!(r.beamed && r.beamStart && isRestOrGrace(r.beat)))
            continue;
        // A beam that starts here and does not end here continues in the next record. Passing the
        // start on lets this forward pass strip several leading rests one after the other.
        if (!r.beamEnd && x + 1 < n) {
            BeatLayoutRecord& next = records[x + 1];
            if (next.beamEnd)
                unbeam(next);
            else
                next.beamStart = true;
        }
        unbeam(r);
    }
    // ... or ends on one.
    for (size_t x = n; x-- > 0;) {
        // Running backwards does the same for trailing ones: the end handed to the previous record
        // is checked on the next turn.
        BeatLayoutRecord& r = records[x];
        if (!(r.beamed && r.beamEnd && isRestOrGrace(r.beat)))
            continue;
        if (!r.beamStart && x > 0) {
            BeatLayoutRecord& previous = records[x - 1];
            if (previous.beamStart)
                unbeam(previous);
            else
                previous.beamEnd = true;
        }
        unbeam(r);
    }
}

} // namespace

// Handles each voice on its own. The order of the drawing offsets becomes the record order, and
// every later step takes adjacent records as neighbours in time.
void KVBeatGrouping::buildBeatLayouts(const kv::Bar& bar, BeatLayoutVoices& voices,
                                      const RhythmicLayout& rhythmicLayout)
{
    for (int v = 0; v < int(voices.size()); ++v) {
        BeatLayoutRecords& records = voices[size_t(v)];
        records.clear();
        for (const utils::rational& offset : bar.beatDrawingOffsets(v)) {
            // An offset at which no beat is found gets no record.
            if (kv::Beat* beat = bar.findBeatAtDrawingOffset(offset, v))
                records.push_back(makeRecord(beat));
        }
        if (records.empty())
            continue;
        if (rhythmicLayout)
            rhythmicLayout(bar, records);
        else
            barRhythmicLayout(bar, records);
        breakBeamsAtHiddenBeats(records);
        groupTuplets(records);
        fitBeamsToTuplets(records);
        // A tuplet joins the beams inside it: those through a hidden beat are cut again.
        breakBeamsAtHiddenBeats(records);
        // A cut at a hidden beat can leave a new edge on a visible rest: in note, rest, hidden
        // beat, the cut puts beamEnd on the rest, and here the note loses its beam.
        keepBeamsOffRestsAndGraces(records);
        // Comes last because it overwrites the note value of grace beats, which the beam steps
        // above read.
        groupGraceNotes(records);
    }
}

// Walks the records once. From each possible first note at c, q scans ahead to the end of the
// current beat group, and what lies between becomes a beam if at least two records remain.
void KVBeatGrouping::barRhythmicLayout(const kv::Bar& bar, BeatLayoutRecords& records,
                                       bool byRecords)
{
    const kv::MasterBar* masterBar = bar.masterBar();
    // Without a master bar there are no beat groups, so nothing is beamed.
    if (!masterBar) {
        for (BeatLayoutRecord& r : records)
            unbeam(r);
        return;
    }
    const BeatGroups groups = beatGroups(*masterBar);
    // The length of one unit in quarter notes: unit 8 gives 1/2.
    const utils::rational unit(4, groups.unit);

    // A pick-up bar starts late in its first groups.
    utils::rational pickup;
    const utils::rational theoric = masterBar->theoricDuration();
    const utils::rational total = bar.totalLength(-1);
    // In 4/4 with one quarter of music, pickup is 4 - 1 = 3, so the first beat counts as standing
    // at position 3.
    if (masterBar->hasAnacrusis() && theoric > total)
        pickup = theoric - total;

    // end is where the current group stops and next is the index of the group after it. Both only
    // move forward, which relies on records in time order.
    size_t next = 0;
    utils::rational end = unit * groups.sizes[next++];
    // Skips the groups that lie wholly in the missing part. In 4/4 with pickup 3 the ends run 1,
    // 2, 3 and stop at 4.
    while (end <= pickup && next < groups.sizes.size())
        end += unit * groups.sizes[next++];
    // When the groups run out, end stays where it is. A beat beyond it then fails the position
    // test below and remains unbeamed.
    auto advance = [&](const utils::rational& position) {
        while (next < groups.sizes.size() && position >= end)
            end = end + unit * groups.sizes[next++];
    };
    auto position = [&](size_t i) { return records[i].offset + pickup; };

    // The note value and rest flag come from the beat, or from the record when it shows a
    // rhythm of its own.
    auto valueAt = [&](size_t i) {
        return byRecords ? records[i].noteValue : noteValueOf(records[i].beat);
    };
    auto restOrGraceAt = [&](size_t i) {
        return byRecords ? records[i].isRest || isGrace(records[i].beat)
                         : isRestOrGrace(records[i].beat);
    };

    const size_t n = records.size();
    size_t c = 0;
    while (c < n) {
        // A beam can't begin on a rest, a grace beat or a value below 5.
        if (restOrGraceAt(c) || valueAt(c) < 5) {
            unbeam(records[c]);
            ++c;
            continue;
        }
        advance(position(c));
        size_t q = c;
        int count = 0;
        int trailing = 0;
        bool carry = false;
        while (q < n) {
            // A beam crosses a group end only while carry is set, that is when the last note
            // before this record has forceBeam. Rests in between leave carry unchanged.
            if (valueAt(q) < 5 || (!(position(q) < end) && !carry))
                break;
            // After a carried crossing this moves end to the close of the group just entered, so
            // the beam may go on through that group.
            advance(position(q));
            bool stopAfter = false;
            if (restOrGraceAt(q)) {
                // Counts the rests and grace beats since the last note. A later note sets it back
                // to 0, which keeps rests between notes inside the beam.
                ++trailing;
            } else {
                trailing = 0;
                carry = records[q].forceBeam;
                stopAfter = records[q].forceBreak;
            }
            ++count;
            ++q;
            if (stopAfter)
                break;
        }
        // Drops the rests at the tail. In a 6/8 group, note, rest, note gives 3 - 0 = 3 and one
        // beam, while note, note, rest gives 3 - 1 = 2.
        count -= trailing;
        if (count < 2) {
            unbeam(records[c]);
            ++c;
            continue;
        }
        for (size_t i = c; i < c + size_t(count); ++i) {
            records[i].beamed = true;
            records[i].beamStart = i == c;
            records[i].beamEnd = i == c + size_t(count) - 1;
        }
        // Dropped trailing rests are not skipped: the outer loop meets them next and clears their
        // beam flags.
        c += size_t(count);
    }
}

namespace {

// Runs of neighbouring non-grace records with equal tuplet ratios: [first, last] pairs.
std::vector<std::pair<size_t, size_t>> tupletRuns(const BeatLayoutRecords& records)
{
    std::vector<std::pair<size_t, size_t>> runs;
    std::optional<size_t> open;
    size_t last = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const BeatLayoutRecord& r = records[i];
        // A grace beat neither ends a run nor moves its last index, so a run begins and ends on
        // ordinary beats.
        if (isGrace(r.beat))
            continue;
        if (open) {
            const BeatLayoutRecord& o = records[*open];
            if (r.hasTuplet && r.tupletEnters == o.tupletEnters && r.tupletTimes == o.tupletTimes &&
                r.hasInnerTuplet == o.hasInnerTuplet && r.innerEnters == o.innerEnters &&
                r.innerTimes == o.innerTimes) {
                last = i;
                continue;
            }
            // The record that closes a run is not skipped, since it may open the next one just
            // below.
            runs.emplace_back(*open, last);
            open.reset();
        }
        if (r.hasTuplet && r.tupletEnters > 0 && r.tupletTimes > 0) {
            open = i;
            last = i;
        }
    }
    if (open)
        runs.emplace_back(*open, last);
    return runs;
}

// Sum of the written lengths of records[first..last] under n:m, grace beats left out.
utils::rational writtenTotal(const BeatLayoutRecords& records, size_t first, size_t last, int n,
                             int m)
{
    utils::rational total;
    for (size_t i = first; i <= last; ++i) {
        // Multiplying by n / m undoes the ratio: three triplet eighths of 1/3 each give 3 × 1/3 ×
        // 3/2 = 3/2.
        if (!isGrace(records[i].beat))
            total += records[i].length * n / m;
    }
    return total;
}

} // namespace

// Looks for runs that make no whole group under their own ratio and rewrites their ratio. The run
// borders are found once at the start, but ratios are read from the records, so a later run sees
// what an earlier one was changed to.
void KVBeatGrouping::splitNestedTuplets(BeatLayoutRecords& records)
{
    const std::vector<std::pair<size_t, size_t>> runs = tupletRuns(records);
    for (size_t k = 0; k < runs.size(); ++k) {
        const auto [first, last] = runs[k];
        const BeatLayoutRecord& r = records[first];
        // Copied by value, because retag and the nesting below overwrite these fields while n and
        // m are still needed.
        const int n = r.tupletEnters;
        const int m = r.tupletTimes;
        if (r.hasInnerTuplet || isSimpleDuration(writtenTotal(records, first, last, n, m), n))
            continue;
        // Gives the run's beats another ratio (a written ratio that is a multiple of it).
        const auto retag = [&](int enters, int times) {
            for (size_t i = first; i <= last; ++i) {
                if (!isGrace(records[i].beat)) {
                    records[i].tupletEnters = enters;
                    records[i].tupletTimes = times;
                }
            }
        };
        // A run that is no group of its own under its ratio, next to a run whose ratio divides
        // it, is a tuplet nested in that one: n:m is the product of both ratios. When both
        // divide by the same number (9:6 next to 3:2) it is that tuplet written with a multiple
        // of its ratio.
        bool placed = false;
        // For the first run k - 1 wraps to the largest size_t, which the bounds check drops. The
        // run before is tried ahead of the run after.
        for (const size_t j : {k - 1, k + 1}) {
            if (j >= runs.size())
                continue;
            // The neighbouring run must touch this one: nothing but grace beats between them.
            const auto [f, l] = runs[j];
            bool touching = true;
            for (size_t x = std::min(l, last) + 1; x < std::max(f, first); ++x)
                touching = touching && isGrace(records[x].beat);
            if (!touching)
                continue;
            const BeatLayoutRecord& o = records[f];
            const int p = o.tupletEnters;
            const int q = o.tupletTimes;
            if (o.hasInnerTuplet || p <= 0 || q <= 0 || n % p != 0 || m % q != 0)
                continue;
            const int a = n / p;
            const int b = m / q;
            if (a == b) {
                retag(p, q);
                placed = true;
                break;
            }
            // Three sixteenths under 9:4 next to a 3:2 run: a = 3, b = 2 and the written total is
            // 3/4. That is no group of 9 but is 3 × 1/4, so they become 3:2 inside 3:2.
            if (a < 2 || !isSimpleDuration(writtenTotal(records, first, last, n, m), a))
                continue;
            placed = true;
            for (size_t i = first; i <= last; ++i) {
                BeatLayoutRecord& x = records[i];
                if (isGrace(x.beat))
                    continue;
                x.tupletEnters = p;
                x.tupletTimes = q;
                x.hasInnerTuplet = true;
                x.innerEnters = a;
                x.innerTimes = b;
            }
            break;
        }
        // Alone, a run written with a multiple of a ratio under which it is a group takes it.
        const int g = std::gcd(n, m);
        if (!placed && g > 1 && isSimpleDuration(writtenTotal(records, first, last, n, m), n / g))
            retag(n / g, m / g);
    }
}

void KVBeatGrouping::groupNestedTuplets(BeatLayoutRecords& records)
{
    // An enclosing run that holds a nested tuplet is one bracket when its written lengths
    // make a whole group; the nested runs inside it are brackets of their own.
    size_t i = 0;
    while (i < records.size()) {
        const BeatLayoutRecord& r = records[i];
        if (!r.hasTuplet || isGrace(r.beat)) {
            ++i;
            continue;
        }
        size_t last = i;
        bool nested = r.hasInnerTuplet;
        // Extends over all records with the same outer ratio, whatever their inner one, so plain
        // and nested members fall under one bracket.
        for (size_t j = i + 1; j < records.size(); ++j) {
            const BeatLayoutRecord& x = records[j];
            if (isGrace(x.beat))
                continue;
            if (!x.hasTuplet || x.tupletEnters != r.tupletEnters || x.tupletTimes != r.tupletTimes)
                break;
            nested = nested || x.hasInnerTuplet;
            last = j;
        }
        // If the test fails, the brackets that groupTuplets set before stay as they are.
        if (nested &&
            isSimpleDuration(writtenTotal(records, i, last, r.tupletEnters, r.tupletTimes),
                             r.tupletEnters)) {
            for (size_t j = i; j <= last; ++j) {
                records[j].tupletStart = j == i;
                records[j].tupletEnd = j == last;
            }
        }
        i = last + 1;
    }
    for (const auto& [first, last] : tupletRuns(records)) {
        if (!records[first].hasInnerTuplet)
            continue;
        const int a = records[first].innerEnters;
        const int b = records[first].innerTimes;
        // Several nested groups in a row part where one is complete.
        utils::rational total;
        utils::rational smallest;
        size_t start = first;
        for (size_t j = first; j <= last; ++j) {
            BeatLayoutRecord& x = records[j];
            if (isGrace(x.beat))
                continue;
            // Undoes both ratios. A sixteenth nested in 3:2 inside 3:2 has length 1/9, and 1/9 × 3
            // × 3 / (2 × 2) = 1/4.
            const utils::rational written = x.length * x.tupletEnters * a / (x.tupletTimes * b);
            total += written;
            if (smallest == 0 || written < smallest)
                smallest = written;
            x.innerStart = j == start;
            // A nested group is full when its total equals a times its smallest member. With six
            // such sixteenths the total reaches 3/4 = 3 × 1/4 at the third, and the fourth starts
            // a new bracket.
            x.innerEnd = j == last || total == smallest * a;
            if (x.innerEnd && j != last) {
                start = j + 1;
                total = smallest = utils::rational();
            }
        }
    }
}

// Collects neighbours of equal ratio and closes a bracket when it is full or the ratio changes.
// Nested and explicit groups follow, since they overwrite the flags set here.
void KVBeatGrouping::groupTuplets(BeatLayoutRecords& records)
{
    // Must come first, because it changes the ratios by which beats are collected below.
    splitNestedTuplets(records);
    int n = 0;
    int m = 0;
    std::vector<size_t> members;
    utils::rational smallest;
    utils::rational total;
    // Brackets the collected beats and resets the state, where n = 0 means no group is open. Beats
    // that make no whole group each get a bracket of their own.
    auto close = [&] {
        if (n == 0)
            return;
        if (members.size() >= 2 && isSimpleDuration(total, n)) {
            for (size_t i = 0; i < members.size(); ++i) {
                BeatLayoutRecord& r = records[members[i]];
                r.tupletStart = i == 0;
                r.tupletEnd = i + 1 == members.size();
            }
        } else {
            for (size_t i : members) {
                records[i].tupletStart = true;
                records[i].tupletEnd = true;
            }
        }
        members.clear();
        n = m = 0;
        smallest = total = utils::rational();
    };

    for (size_t i = 0; i < records.size(); ++i) {
        BeatLayoutRecord& r = records[i];
        if (isGrace(r.beat))
            continue;
        const bool wasOpen = n != 0;
        // A ratio with a zero side has no written length.
        if (!r.hasTuplet || r.tupletEnters <= 0 || r.tupletTimes <= 0) {
            close();
            continue;
        }
        const utils::rational written = r.length * r.tupletEnters / r.tupletTimes;
        if (r.tupletEnters != n || r.tupletTimes != m) {
            close();
            n = r.tupletEnters;
            m = r.tupletTimes;
            smallest = written;
            total = utils::rational();
        }
        members.push_back(i);
        total += written;
        if (smallest == 0 || smallest > written)
            smallest = written;
        // The group is full at n times its smallest member. A triplet quarter and eighth give 1 +
        // 1/2 = 3 × 1/2 and close, so the next beat opens a new bracket.
        if (wasOpen && total == smallest * n)
            close();
    }
    close();
    groupNestedTuplets(records);

    // Explicit groups set on their first beat.
    size_t i = 0;
    while (i < records.size()) {
        const BeatLayoutRecord& first = records[i];
        const int k = first.beat ? first.beat->attribute(kv::attr::BeatTupletGroup).getInt() : 0;
        // A count below 2 or one that reaches past the last record is ignored, as is a group in
        // which any record has another ratio.
        bool valid = k >= 2 && i + size_t(k) <= records.size();
        for (size_t j = i; valid && j < i + size_t(k); ++j) {
            const BeatLayoutRecord& r = records[j];
            valid = r.hasTuplet && r.tupletTimes > 0 && r.tupletEnters == first.tupletEnters &&
                    r.tupletTimes == first.tupletTimes;
        }
        if (!valid) {
            ++i;
            continue;
        }
        const size_t last = i + size_t(k) - 1;
        // The explicit group may cut into brackets set earlier, so the neighbours get new edges.
        // With six triplet notes bracketed 3 + 3 and an explicit 4 on the first, the fifth becomes
        // a start and the sixth is already an end.
        if (i > 0 && records[i - 1].hasTuplet)
            records[i - 1].tupletEnd = true;
        for (size_t j = i; j <= last; ++j) {
            records[j].tupletStart = j == i;
            records[j].tupletEnd = j == last;
        }
        if (last + 1 < records.size() && records[last + 1].hasTuplet)
            records[last + 1].tupletStart = true;
        i = last + 1;
    }
}

// Handles one outer bracket at a time, once its end is found: cuts beams at both borders, trims
// the edges, then joins what is left. Inner brackets are not read, so they cut nothing.
void KVBeatGrouping::fitBeamsToTuplets(BeatLayoutRecords& records)
{
    const size_t n = records.size();
    std::optional<size_t> before;
    std::optional<size_t> first;
    for (size_t i = 0; i < n; ++i) {
        const BeatLayoutRecord& r = records[i];
        if (r.hasTuplet && r.tupletStart) {
            first = i;
            before = i > 0 ? std::optional<size_t>(i - 1) : std::nullopt;
        }
        if (!(r.hasTuplet && r.tupletEnd) || !first)
            continue;
        const size_t f = *first;
        const size_t l = i;
        if (before)
            breakBeam(records[*before], records[f]);
        if (l + 1 < n)
            breakBeam(records[l], records[l + 1]);
        // Steps back over trailing beats that can't hold the end of a beam. Stopping at f keeps e
        // - 1 valid.
        size_t e = l;
        while (e != f && (isRestOrGrace(records[e].beat) || noteValueOf(records[e].beat) <= 4)) {
            breakBeam(records[e - 1], records[e]);
            --e;
        }
        size_t b = f;
        while (b != e && isRestOrGrace(records[b].beat)) {
            breakBeam(records[b], records[b + 1]);
            ++b;
        }
        // Joins every neighbouring pair, so the beam can run across a beat group border inside the
        // bracket. joinBeam itself refuses values that take no beam.
        for (size_t x = b; x < e; ++x)
            joinBeam(records[x], records[x + 1]);
        // Cleared so that a later tupletEnd without its own tupletStart is passed over.
        before.reset();
        first.reset();
    }

    keepBeamsOffRestsAndGraces(records);
}

void KVBeatGrouping::groupGraceNotes(BeatLayoutRecords& records)
{
    size_t i = 0;
    while (i < records.size()) {
        if (!isGrace(records[i].beat)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < records.size() && isGrace(records[end].beat))
            ++end;
        const size_t k = end - i;
        // The drawn value follows the run length: one or two grace beats get 5, three or four get
        // 6, and five or more get 7.
        const int value = k > 4 ? 7 : k >= 3 ? 6 : 5;
        for (size_t j = i; j < end; ++j) {
            BeatLayoutRecord& r = records[j];
            r.noteValue = value;
            // A lone grace beat gets its value but none of the group flags.
            r.inGraceGroup = k >= 2;
            r.graceStart = k >= 2 && j == i;
            r.graceEnd = k >= 2 && j + 1 == end;
        }
        i = end;
    }
}

// Does nothing when the two share no beam or when a has a forced setting. A side left with one
// record loses its beam: cutting a pair clears both, cutting four in the middle leaves two pairs.
void KVBeatGrouping::breakBeam(BeatLayoutRecord& a, BeatLayoutRecord& b)
{
    if (!beamedTogether(a, b) || a.forceBreak || a.forceBeam)
        return;
    if (a.beamStart)
        unbeam(a);
    else
        a.beamEnd = true;
    if (b.beamEnd)
        unbeam(b);
    else
        b.beamStart = true;
}

// Does nothing when either value is 4 or below, when the two already share a beam, or when a has
// forceBreak.
void KVBeatGrouping::joinBeam(BeatLayoutRecord& a, BeatLayoutRecord& b)
{
    if (a.noteValue <= 4 || b.noteValue <= 4 || beamedTogether(a, b) || a.forceBreak)
        return;
    // Two separate beams merge when the edges between them are removed. Their outer edges remain.
    if (a.beamed && b.beamed) {
        a.beamEnd = false;
        b.beamStart = false;
    } else if (b.beamed) {
        // b was the start of its beam, so the start moves to a.
        a.beamed = true;
        a.beamStart = true;
        b.beamStart = false;
    } else if (a.beamed) {
        // a was the end of its beam, so the end moves to b.
        a.beamEnd = false;
        b.beamed = true;
        b.beamEnd = true;
    } else {
        a.beamed = true;
        a.beamStart = true;
        b.beamed = true;
        b.beamEnd = true;
    }
}

// Tests whether n equal notes, perhaps dotted, fill the duration, counted in quarter notes. With n
// = 3, 3/2 matches as 3 × 1/2, and 9/4 matches as the dotted form of the same.
bool KVBeatGrouping::isSimpleDuration(const utils::rational& duration, int n)
{
    static const utils::rational values[] = {
        utils::rational(1, 16), utils::rational(1, 8), utils::rational(1, 4), utils::rational(1, 2),
        utils::rational(1),     utils::rational(2),    utils::rational(4)};
    const utils::rational dotted(3, 2);
    const utils::rational doubleDotted(7, 4);
    for (const utils::rational& v : values) {
        const utils::rational plain = v * n;
        if (duration == plain || duration == plain * dotted || duration == plain * doubleDotted)
            return true;
    }
    return false;
}

// Compares the numbers as given, without reducing them. shownRhythm passes reduced ratios, so
// entries such as 6:4 can't match from there.
bool KVBeatGrouping::isCommonTuplet(int n, int m)
{
    static constexpr int common[][2] = {{2, 1}, {2, 3}, {3, 2},  {4, 2},  {5, 4},  {6, 4},
                                        {7, 4}, {9, 8}, {10, 8}, {11, 8}, {12, 8}, {13, 8}};
    for (const auto& pair : common) {
        if (pair[0] == n && pair[1] == m)
            return true;
    }
    return false;
}
