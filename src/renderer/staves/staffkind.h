#pragma once

// The kinds of staff renderer; a system owns one renderer of each kind but NoStaff.
enum StaffKind : int
{
    NoStaff = 0,
    DrumStaff = 1,
    PitchedStaff = 2,
    StringedNotationStaff = 3,
    TablatureStaff = 4,
};
