#pragma once

#include "renderer/staves/beatlayoutrecord.h"

#include <functional>

namespace kv {
class Bar;
class Beat;
class MasterBar;
class RhythmValue;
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

    // A rhythm as it is written: note value (see BeatLayoutRecord), dots and the tuplet ratio
    // left to label (enters and times 0 without one).
    struct ShownRhythm
    {
        int noteValue = 0;
        int dots = 0;
        int enters = 0;
        int times = 0;
        bool operator==(const ShownRhythm&) const = default;
    };

    // The default groups of a time signature n/d for n 1..32 and d 1, 2, 4, 8, 16 or 32. Any
    // other signature gets groups of three 1/d units when n is a multiple of 3, else of two,
    // the remainder last.
    static BeatGroups defaultBeatGroups(int numerator, int denominator);
    // The master bar's own groups when it has a valid unit and at least one size, else the
    // default groups of its time signature.
    static BeatGroups beatGroups(const kv::MasterBar& masterBar);

    // The written form of rhythm. A 256th whose tuplet ratio only shortens it by 2 or 4 is a
    // 512th or a 1024th, and a whole note whose ratio only lengthens it by 2 or 4 is a breve or
    // a long (a ratio of 2:3, 4:7 or 8:15 left over becomes dots, a common tuplet ratio stays
    // and is labelled). Any other rhythm is shown as it is stored.
    static ShownRhythm shownRhythm(const kv::RhythmValue& rhythm);

    // A rest the score does not print: it keeps its time, draws nothing and cuts beams.
    static bool isHiddenRest(const kv::Beat* beat);
    // A hidden rest, or a beat whose notes are all hidden: notation draws nothing of it, and
    // it cuts beams.
    static bool isHiddenBeat(const kv::Beat* beat);
    // Whether the beat's lyrics are printed: those of a beat the score does not print are not,
    // unless the score prints them on their own.
    static bool printsLyrics(const kv::Beat* beat);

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
    // Sets the tuplet bracket flags, explicit tuplet groups of the beats included, and those of
    // nested tuplets (splitNestedTuplets, then groupNestedTuplets).
    static void groupTuplets(BeatLayoutRecords& records);
    // A tuplet stored with the product of its ratio and the enclosing one's (as imported files
    // give nested tuplets) becomes a nested tuplet: a run of records with one ratio that is no
    // group on its own, next to a run whose ratio divides it into a group, takes that run's
    // ratio as its enclosing one and the quotient as its own.
    static void splitNestedTuplets(BeatLayoutRecords& records);
    // One bracket over an enclosing run that holds nested tuplets, when it makes a whole group,
    // and the brackets of the nested runs.
    static void groupNestedTuplets(BeatLayoutRecords& records);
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
