#pragma once

#include "events/rational.h"

#include <cstdint>

namespace kv {

// Written duration of a beat: a note value, augmentation dots and up to two nested tuplets.
// Note values: 2 whole, 3 half, 4 quarter, 5 eighth ... 10 256th. A tuplet ratio packs n (low
// byte) and m (second byte): n notes in the time of m. Setters reject values that would make the
// length undefined and then leave the value unchanged.
class RhythmValue
{
public:
    static constexpr int Whole = 2;
    static constexpr int Half = 3;
    static constexpr int Quarter = 4;
    static constexpr int Eighth = 5;
    static constexpr int Sixteenth = 6;
    static constexpr int ThirtySecond = 7;
    static constexpr int SixtyFourth = 8;
    static constexpr int HundredTwentyEighth = 9;
    static constexpr int TwoHundredFiftySixth = 10;
    // As many dots as a score writes on one value.
    static constexpr int MaxDots = 8;

    RhythmValue() = default;
    // Invalid arguments fall back to a quarter without dots.
    explicit RhythmValue(int noteValue, int dots = 0);

    static constexpr std::uint16_t packTuplet(int n, int m)
    {
        return std::uint16_t((n & 0xff) | ((m & 0xff) << 8));
    }
    static bool isValidNoteValue(int noteValue) { return noteValue >= Whole && noteValue <= 10; }
    static bool isValidTuplet(int n, int m) { return n > 0 && m > 0 && n <= 255 && m <= 255; }

    int getNoteValue() const { return m_noteValue; }
    bool setNoteValue(int noteValue);
    int getAugmentationDot() const { return m_dots; }
    bool setAugmentationDot(int dots);

    bool hasPrimaryTuplet() const { return m_primary != 0; }
    std::uint16_t getPrimaryTupletRatio() const { return m_primary; }
    bool setPrimaryTuplet(int n, int m);
    bool hasSecondaryTuplet() const { return m_secondary != 0; }
    std::uint16_t getSecondaryTupletRatio() const { return m_secondary; }
    // A secondary tuplet nests inside the primary one and needs it.
    bool setSecondaryTuplet(int n, int m);
    void clearTuplets();

    // Sounding length in quarter notes, dots and tuplets applied (an eighth triplet is 1/3).
    utils::rational getLength() const;
    // Length without the tuplets.
    utils::rational getNominalLength() const;

    bool operator==(const RhythmValue&) const = default;

private:
    std::uint8_t m_noteValue = Quarter;
    std::uint8_t m_dots = 0;
    std::uint16_t m_primary = 0;
    std::uint16_t m_secondary = 0;
};

} // namespace kv
