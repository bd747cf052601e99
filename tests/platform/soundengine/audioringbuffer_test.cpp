/*
 * Checks a ring of audio frames that takes one array per channel and hands out interleaved
 * samples, as floats or 16-bit integers. The tests follow the frame counts through storing,
 * fetching, moving and clearing, since a call may handle fewer frames than it was asked to.
 */
#include "wyn/audioringbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(AudioRingBuffer, StoresPlanarFetchesInterleaved)
{
    AudioRingBuffer ring(2, 2, 8, true);
    const float left[5] = {0.0f, 0.5f, -0.5f, 2.0f, -3.0f};
    const float right[5] = {1.0f, -1.0f, 0.25f, 0.0f, 0.1f};
    const float* planar[2] = {left, right};
    EXPECT_EQ(ring.store(planar, 5), 5);
    EXPECT_EQ(ring.size(), 5);

    float f[4];
    EXPECT_EQ(ring.fetch(f, 2, 4), 2);
    EXPECT_FLOAT_EQ(f[0], 0.0f);
    EXPECT_FLOAT_EQ(f[1], 1.0f);
    EXPECT_FLOAT_EQ(f[2], 0.5f);
    EXPECT_FLOAT_EQ(f[3], -1.0f);

    std::int16_t s[6];
    EXPECT_EQ(ring.fetch(s, 10, 2), 3); // only three left
    const std::int16_t expected[6] = {-16384, 8192, 32767, 0, -32767, 3277};
    // Full scale is 32767, so -0.5 becomes -16383.5 and the tolerance of 1 accepts either
    // rounding.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(s[i], expected[i], 1) << i; // 2.0 and -3.0 clip
    EXPECT_EQ(ring.size(), 0);
    EXPECT_EQ(ring.fetch(s, 1, 3), 0); // unknown width
}

TEST(AudioRingBuffer, WrapsKeepsWhatFitsMovesAndClears)
{
    AudioRingBuffer a(2, 4, 4, false), b(2, 4, 6, false);
    std::vector<float> l(6), r(6);
    for (int i = 0; i < 6; ++i) {
        l[i] = float(i);
        r[i] = float(-i);
    }
    const float* planar[2] = {l.data(), r.data()};
    EXPECT_EQ(a.store(planar, 6), 4); // full at its capacity
    float f[8];
    EXPECT_EQ(a.fetch(f, 3), 3);
    const float* rest[2] = {l.data() + 4, r.data() + 4};
    // The first store kept frames 0 to 3 and three of them were fetched, so frame 3 is still
    // waiting; frames 4 and 5 join it behind the wrap and the size is 3.
    EXPECT_EQ(a.store(rest, 2), 2); // wraps around
    EXPECT_EQ(a.size(), 3);

    EXPECT_EQ(b.push_back(a), 3);
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(b.fetch(f, 3), 3);
    EXPECT_FLOAT_EQ(f[0], 3.0f);
    EXPECT_FLOAT_EQ(f[2], 4.0f);
    EXPECT_FLOAT_EQ(f[5], -5.0f);

    EXPECT_EQ(b.store(planar, 2), 2);
    b.clear();
    EXPECT_EQ(b.size(), 0);
    AudioRingBuffer mono(1, 4, 4, false);
    EXPECT_EQ(b.push_back(mono), 0);
}

} // namespace
