/*
 * Pins down the arithmetic of the small musical value types: note lengths, signatures, tunings,
 * automation units and scales. Durations are exact rationals counted in quarter notes, so they are
 * compared without a tolerance. Bad arguments do not throw; they lead to a fallback, a clamped
 * value, -1, false, null or an empty object, depending on the type. The scales are the one shared
 * collection here and are initialised before any lookup.
 */
#include "kv/automation.h"
#include "kv/guitartuning.h"
#include "kv/keysignature.h"
#include "kv/rhythmvalue.h"
#include "kv/scalecollection.h"
#include "kv/timesignature.h"

#include <gtest/gtest.h>

using utils::rational;

TEST(CoreValues, RhythmLengths)
{
    struct Case
    {
        int value;
        int dots;
        int n;
        int m;
        rational length;
    };
    // The base length is 2^(4 - value) quarters, d dots multiply it by 2 - 1/2^d, and a tuplet n:m
    // multiplies it by m/n. The last row gives 1/64 * 15/8 * 8/13 = 15/832. Zero for n means no
    // tuplet.
    const Case cases[] = {
        {2, 0, 0, 0, 4},
        {3, 1, 0, 0, 3},
        {4, 0, 0, 0, 1},
        {4, 2, 0, 0, rational(7, 4)},
        {5, 0, 3, 2, rational(1, 3)},
        {6, 0, 5, 4, rational(1, 5)},
        {5, 1, 2, 3, rational(9, 8)},
        {10, 0, 0, 0, rational(1, 64)},
        {10, 3, 13, 8, rational(15, 832)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << "/" << c.dots << "/" << c.n << ":" << c.m);
        kv::RhythmValue r(c.value, c.dots);
        if (c.n) {
            ASSERT_TRUE(r.setPrimaryTuplet(c.n, c.m));
        }
        EXPECT_EQ(r.getLength(), c.length);
    }
    kv::RhythmValue nested(kv::RhythmValue::Sixteenth);
    ASSERT_TRUE(nested.setPrimaryTuplet(3, 2));
    ASSERT_TRUE(nested.setSecondaryTuplet(5, 4));
    EXPECT_EQ(nested.getLength(), rational(1, 4) * rational(2, 3) * rational(4, 5));
    // The ratio is packed as the factor applied to the length: 2 in the high byte over 3 in the
    // low byte.
    EXPECT_EQ(nested.getPrimaryTupletRatio(), 0x0203);
    // Out-of-range constructor arguments fall back to a plain quarter.
    EXPECT_EQ(kv::RhythmValue(0, 9).getLength(), 1);
}

TEST(CoreValues, TimeAndKeySignatures)
{
    EXPECT_EQ(kv::TimeSignature(6, 8).duration(), 3);
    EXPECT_EQ(kv::TimeSignature(7, 16).duration(), rational(7, 4));
    EXPECT_TRUE(kv::TimeSignature(4, 4, kv::TimeSignature::Symbol::Common).isCommon());
    // The symbol counts only where the fraction agrees with it, so 3/4 is not common time even
    // when asked for.
    EXPECT_FALSE(kv::TimeSignature(3, 4, kv::TimeSignature::Symbol::Common).isCommon());
    // Both last three quarters, yet equality looks at the fraction and not at the duration.
    EXPECT_NE(kv::TimeSignature(3, 4), kv::TimeSignature(6, 8));
    EXPECT_EQ(kv::KeySignature(-9).getNbAccidentals(), -7);
    EXPECT_NE(kv::KeySignature(2), kv::KeySignature(2, true));
}

TEST(CoreValues, TuningPitchesAndFrets)
{
    const kv::GuitarTuning standard({40, 45, 50, 55, 59, 64}, "Standard");
    EXPECT_EQ(standard.pitch(0, 5), 45);
    EXPECT_EQ(standard.pitch(6, 0), -1);
    EXPECT_EQ(standard.pitch(0, -1), -1);
    EXPECT_EQ(standard.fret(5, 76), 12);
    EXPECT_EQ(standard.fret(0, 39), -1);
    // Pitch 70 would need fret 30 on the string tuned to 40, beyond the given limit of 24.
    EXPECT_EQ(standard.fret(0, 70, 24), -1);
    int s = -1, f = -1;
    // The search begins at string 2: 59 - 50 = fret 9. From string 0 it would have stopped at
    // once, at fret 19.
    ASSERT_TRUE(standard.firstStringAndFret(59, 2, 24, &s, &f));
    EXPECT_EQ(s, 2);
    EXPECT_EQ(f, 9);
    EXPECT_FALSE(standard.firstStringAndFret(20, 0, 24, &s, &f));
    EXPECT_TRUE(kv::GuitarTuning(std::vector<int>{}).isEmpty());
    // One pitch outside the MIDI range 0 to 127 empties the whole tuning, not just that string.
    EXPECT_TRUE(kv::GuitarTuning({40, 200}).isEmpty());
    EXPECT_EQ(kv::Automation::unitFactor(kv::Automation::DottedQuarterUnit), 1.5);
    EXPECT_EQ(kv::Automation::unitFactor(42), 0.0);
}

TEST(CoreValues, ScaleCollection)
{
    kv::ScaleCollection::init();
    kv::ScaleCollection::init();
    const std::size_t count = kv::ScaleCollection::scales().size();
    EXPECT_GT(count, 10u);
    const kv::Scale* blues = kv::ScaleCollection::find("Blues");
    ASSERT_NE(blues, nullptr);
    EXPECT_TRUE(blues->contains(57, 63));  // A blues holds E flat
    EXPECT_FALSE(blues->contains(57, 61)); // but no C sharp
    // The note is 21, twelve semitones above root 9, so it is the root again: octaves do not
    // matter.
    EXPECT_TRUE(blues->contains(9, 45 - 24));
    EXPECT_EQ(kv::ScaleCollection::find("Nope"), nullptr);
}
