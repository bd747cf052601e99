#pragma once

#include "renderer/staves/beatlayoutrecord.h"

#include <functional>

namespace kv {
class Bar;
class MasterBar;
} // namespace kv

// Builds the beat layout records of a bar and groups them: beams by the time signature's beat
// groups, tuplet brackets, beams fitted to tuplets and rests, and grace groups. Plain data in,
// plain data out; the staff renderers call it before they place notes and draw from its flags.
// The staff renderer's rhythmic-layout operation defaults to barRhythmicLayout; the tablature
// renderer passes its own to buildBeatLayouts.
//
// Nothing here throws on bad score data: a beat-group unit or size of 0 or below falls back to
// the time signature's default groups, and a tuplet ratio with a zero side counts as no tuplet.
class KVBeatGrouping
{
public:
    // The beat groups of a bar: each group lasts size x 4 / unit quarter notes.
    struct BeatGroups
    {
        int unit = 0;
        std::vector<int> sizes;
        bool operator==(const BeatGroups&) const = default;
    };

    using RhythmicLayout = std::function<void(const kv::Bar&, BeatLayoutRecords&)>;

    // The default groups of a time signature n/d for n 1..32 and d 1, 2, 4, 8, 16 or 32. Any
    // other signature gets groups of three 1/d units when n is a multiple of 3, else of two,
    // the remainder last.
    static BeatGroups defaultBeatGroups(int numerator, int denominator);
    // The master bar's own groups when it has a valid unit and at least one size, else the
    // default groups of its time signature.
    static BeatGroups beatGroups(const kv::MasterBar& masterBar);

    // A record of beat with every grouping flag false.
    static BeatLayoutRecord makeRecord(kv::Beat* beat);

    // Fills the four voice vectors of bar (each cleared first) and groups every voice that has
    // beats: rhythmicLayout (barRhythmicLayout when empty), then groupTuplets,
    // fitBeamsToTuplets and groupGraceNotes.
    static void buildBeatLayouts(const kv::Bar& bar, BeatLayoutVoices& voices,
                                 const RhythmicLayout& rhythmicLayout = {});

    // Beams the records of one voice of bar within its beat groups. byRecords reads each
    // record's own note value and rest flag instead of its beat's (records that show another
    // rhythm than their beat, as the merged rhythm lanes of the tablature do).
    static void barRhythmicLayout(const kv::Bar& bar, BeatLayoutRecords& records,
                                  bool byRecords = false);
    // Sets the tuplet bracket flags, explicit tuplet groups of the beats included.
    static void groupTuplets(BeatLayoutRecords& records);
    // Cuts beams at tuplet brackets, joins the notes inside them, and keeps beams from starting
    // or ending on rests and grace beats.
    static void fitBeamsToTuplets(BeatLayoutRecords& records);
    // Marks runs of grace beats and gives them their drawn note value.
    static void groupGraceNotes(BeatLayoutRecords& records);

    // Cut or join the beam between a and the record b directly after it.
    static void breakBeam(BeatLayoutRecord& a, BeatLayoutRecord& b);
    static void joinBeam(BeatLayoutRecord& a, BeatLayoutRecord& b);

    // True when duration is n x v, n x v x 3/2 or n x v x 7/4 for a note value v from a
    // sixty-fourth to a whole note.
    static bool isSimpleDuration(const utils::rational& duration, int n);
    // True for the ratios labelled by their first number alone: 2:1, 2:3, 3:2, 4:2, 5:4, 6:4,
    // 7:4, 9:8, 10:8, 11:8, 12:8 and 13:8.
    static bool isCommonTuplet(int n, int m);
};
