#pragma once

#include <cstdint>

namespace kv::attr {

// Master bar: bar width ratio in its system (double), multi-track views.
inline constexpr std::uint32_t MasterBarWidthRatio = 0x43000200;
// Master bar of the last bar: last system width / usable width (double), multi-track views.
inline constexpr std::uint32_t MasterBarLastSystemWidth = 0x43000201;
// Master bar: the number the score gives the bar (int >= 0), where it is not the bar's place in
// the count from 1 (from 0 after a pick-up bar).
inline constexpr std::uint32_t MasterBarNumber = 0x43000202;
// Master bar: 1 = the score does not count the bar (a measure split off another): it keeps the
// number of the bar before it and shows none of its own.
inline constexpr std::uint32_t MasterBarUncounted = 0x43000203;
// Bar: changing it relayouts the bar.
inline constexpr std::uint32_t BarLayout = 0x43010001;
// Beat-group unit u (int > 0, a power of two up to 64): a group lasts 4/u quarters.
inline constexpr std::uint32_t BeatGroupUnit = 0x43010002;
// Beat-group sizes (int > 0), read in id order while present.
inline constexpr std::uint32_t BeatGroupSizeFirst = 0x43010100;
inline constexpr std::uint32_t BeatGroupSizeLast = 0x4301011F;
// Bar: bar width ratio (double), single-track views.
inline constexpr std::uint32_t BarWidthRatio = 0x43010200;
// Bar: last system width fraction (double), single-track views.
inline constexpr std::uint32_t BarLastSystemWidth = 0x43010201;
// Bar: 1 = its staff is not printed in this bar (a score hides a part's staff where it rests);
// a system leaves out a staff hidden in all its bars.
inline constexpr std::uint32_t BarStaffHidden = 0x43010300;
// Beat: 1 = stem flipped.
inline constexpr std::uint32_t BeatStemFlipped = 0x43020001;
// Beat: 1 = beam to the next beat, 2 = break the beam after this beat.
inline constexpr std::uint32_t BeatBeaming = 0x43020002;
// Beat: explicit tuplet group length (int >= 2).
inline constexpr std::uint32_t BeatTupletGroup = 0x43020004;
// Beat: secondary-beam break levels (int >= 0).
inline constexpr std::uint32_t BeatSecondaryBeamBreak = 0x43020008;
// Beat: 0 = the tuplet starting on this beat shows its number alone, without a bracket.
inline constexpr std::uint32_t BeatTupletBracket = 0x43020010;
// Beat: the stem direction the score writes, 1 = up, 2 = down; without it (or 0) the
// renderer decides by the staff's voices and the notes' lines.
inline constexpr std::uint32_t BeatStemDirection = 0x43020040;
// Beat: 1 = a rest the score does not print (a gap in its voice, a rest written hidden): it
// keeps its time and draws nothing.
inline constexpr std::uint32_t BeatHidden = 0x43020020;

// Beat: a cue note or rest, drawn smaller than the music around it and not played: 1 = drawn
// cue-sized, 2 = drawn at full size.
inline constexpr std::uint32_t BeatCue = 0x43020080;
// Beat: 1 = its lyrics are printed although the beat itself is not.
inline constexpr std::uint32_t BeatLyricsPrinted = 0x43020100;

// The largest values of the sizes and counts above, what a page can show (the setters refuse
// more). A bar this many times wider than another leaves the other less than a pixel on the
// widest page; the last system is at most as wide as the page's usable width.
inline constexpr double MaxBarWidthRatio = 10000.0;
inline constexpr double MaxLastSystemWidth = 1.0;
// A group of more units than the longest bar holds (64 wholes in 64ths).
inline constexpr int MaxBeatGroupSize = 4096;
// Beyond the bars a score holds.
inline constexpr int MaxBarNumber = 1000000;
// A tuplet group of more beats than a voice holds in a bar.
inline constexpr int MaxTupletGroup = 4096;
// Up and down (BeatStemDirection).
inline constexpr int MaxStemDirection = 2;
// More levels than the beams of the shortest note break them all.
inline constexpr int MaxSecondaryBeamBreak = 8;

} // namespace kv::attr
