/*
 * Checks resampling at two levels: the stage with its input and output rings, and the converter
 * that makes 64 output frames per block. The stage tests repeat one cycle: store planar frames,
 * call process(), then look at or empty the output ring. Their signals are functions of the
 * absolute frame number, so they run on without a seam however the input is cut into chunks. The
 * ramp test drives the converter in the stage's place: it asks blockInput() for the frames needed,
 * puts them behind four frames of history and calls processBlock().
 */
#include "audio/audioresamplestage.h"

#include "signalanalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace {

using Interpolator = SampleRateConverter::Interpolator;

// Stores frames [from, from + count) of a stereo signal into the stage's input ring.
template <typename Signal>
void storeFrames(AudioResampleStage& stage, const Signal& signal, int from, int count)
{
    std::vector<float> left(count), right(count);
    for (int i = 0; i < count; ++i) {
        left[i] = signal(from + i, 0);
        right[i] = signal(from + i, 1);
    }
    const float* channels[2] = {left.data(), right.data()};
    // Callers count on the whole chunk being in the ring. A failed assertion here leaves only this
    // helper, so the calling test still runs on.
    ASSERT_EQ(stage.input().store(channels, count), count);
}

// Takes everything the output ring holds, as planar float channels.
void takeOutput(AudioResampleStage& stage, std::vector<float>& left, std::vector<float>& right)
{
    const int frames = stage.output().size();
    std::vector<float> interleaved(std::size_t(frames) * 2);
    ASSERT_EQ(stage.output().fetch(interleaved.data(), frames, 4), frames);
    for (int i = 0; i < frames; ++i) {
        left.push_back(interleaved[2 * i]);
        right.push_back(interleaved[2 * i + 1]);
    }
}

TEST(AudioResampleStageTest, AtTheSourceRateFramesPassThroughUnchanged)
{
    AudioResampleStage stage;
    // The channels are one radian apart, so swapped channels would show. The small term reaches at
    // most 1.2e-6, far below a 16-bit step of about 3e-5, so a detour through 16-bit samples would
    // break the exact comparison below.
    auto signal = [](int i, int channel) {
        return std::sin(0.37f * float(i) + float(channel)) * 0.9f + 1e-7f * float(i % 13);
    };
    std::vector<float> left, right;
    int fed = 0;
    // The chunks add up to 3508 frames, which is 54 blocks of 64 and 52 frames over. All of them
    // must come out, so at the source rate nothing may be held back for a full block.
    for (int chunk : {1, 63, 64, 1000, 333, 2047}) {
        storeFrames(stage, signal, fed, chunk);
        fed += chunk;
        stage.process();
        takeOutput(stage, left, right);
    }
    ASSERT_EQ(int(left.size()), fed);
    for (int i = 0; i < fed; ++i) {
        ASSERT_EQ(left[i], signal(i, 0)) << i;
        ASSERT_EQ(right[i], signal(i, 1)) << i;
    }
}

// A sine converted to a device rate keeps its frequency, and no output step exceeds the steepest
// step of the true sine: a skipped or repeated input sample would make a step twice as large.
TEST(AudioResampleStageTest, ASineKeepsItsFrequencyAndSmoothness)
{
    const double frequency = 1000.0, amplitude = 0.5;
    auto signal = [&](int i, int channel) {
        const double phase = 2 * std::numbers::pi * frequency * i / 44100.0;
        return float(amplitude * (channel == 0 ? std::sin(phase) : std::cos(phase)));
    };
    for (unsigned rate : {48000u, 96000u}) {
        for (int chunk : {1024, 333}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz in chunks of " << chunk);
            AudioResampleStage stage;
            stage.setDeviceRate(rate);
            std::vector<float> left, right;
            for (int fed = 0; fed < 2 * 44100; fed += chunk) {
                storeFrames(stage, signal, fed, chunk);
                stage.process();
                takeOutput(stage, left, right);
            }
            ASSERT_GT(left.size(), std::size_t(rate));
            // The first block still holds the zero history.
            left.erase(left.begin(), left.begin() + 64);
            right.erase(right.begin(), right.begin() + 64);
            EXPECT_NEAR(measuredFrequency(left, rate), frequency, 1.0);
            // A sine changes by at most 2 pi x frequency x amplitude / rate per output frame:
            // about 0.065 at 48000 Hz and 0.033 at 96000 Hz. The 5 percent on top leave room for
            // interpolation error.
            const double steepest = amplitude * 2 * std::numbers::pi * frequency / rate;
            double largest = 0;
            for (const auto* channel : {&left, &right})
                for (std::size_t i = 1; i < channel->size(); ++i)
                    largest =
                        std::max(largest, double(std::abs((*channel)[i] - (*channel)[i - 1])));
            EXPECT_LE(largest, 1.05 * steepest);
        }
    }
}

// Feeding one frame at a time shows how many input frames each 64-frame block takes.
TEST(AudioResampleStageTest, EachBlockTakesTheInputItsPositionNeeds)
{
    struct Case
    {
        unsigned rate;
        // The sizes a block may take. At 48000 Hz it needs 64 x 0.91875 = 58.8 frames and the
        // fraction carries over, so from position 0 the sizes run 58, 59, 59, 59, 59, which is 294
        // frames in five blocks.
        std::set<int> blockInputs;
        Interpolator interpolator;
    };
    for (const Case& c :
         {Case{48000, {58, 59}, Interpolator::Cubic}, Case{96000, {29, 30}, Interpolator::Cubic}}) {
        SCOPED_TRACE(c.rate);
        AudioResampleStage stage;
        stage.setDeviceRate(c.rate);
        auto signal = [](int i, int) { return float(i % 100) / 100.0f; };
        std::set<int> seen;
        int sinceBlock = 0, blocks = 0, fed = 0;
        while (blocks < 500) {
            storeFrames(stage, signal, fed++, 1);
            ++sinceBlock;
            stage.process();
            if (stage.output().size() > 0) {
                EXPECT_EQ(stage.output().size(), 64);
                EXPECT_EQ(stage.input().size(), 0);
                seen.insert(sinceBlock);
                sinceBlock = 0;
                ++blocks;
                stage.output().clear();
            }
        }
        EXPECT_EQ(seen, c.blockInputs);
        // On average a block takes 64 x 44100 / rate frames.
        EXPECT_NEAR(double(fed - sinceBlock) / blocks, 64.0 * 44100 / c.rate, 1.0 / blocks);
        EXPECT_EQ(SampleRateConverter::interpolatorFor(stage.rightConverter().ratio()),
                  c.interpolator);
    }
}

TEST(AudioResampleStageTest, FramesShortOfABlockWaitForTheNextCall)
{
    AudioResampleStage stage;
    stage.setDeviceRate(48000);
    auto signal = [](int, int) { return 0.5f; };
    storeFrames(stage, signal, 0, 50);
    stage.process();
    EXPECT_EQ(stage.output().size(), 0);
    EXPECT_EQ(stage.input().size(), 50);
    storeFrames(stage, signal, 50, 10);
    stage.process();
    EXPECT_EQ(stage.output().size(), 64);
    // The first block starts at position 0 and takes 58 of the 60 frames. It leaves a fraction of
    // about 0.8, which gives the position check after reset() something to find.
    EXPECT_EQ(stage.input().size(), 60 - 58);

    stage.reset();
    EXPECT_EQ(stage.output().size(), 0);
    EXPECT_EQ(stage.input().size(), 0);
    EXPECT_EQ(stage.rightConverter().position(), 0.0f);
}

TEST(SampleRateConverterTest, InterpolatorFollowsTheRatio)
{
    // The values sit close to the limits: 1.0 and 1.25 both belong to Linear, 1.26 already to
    // Smoothed, and 2.0 to WideSmoothed.
    const struct
    {
        float ratio;
        Interpolator expected;
    } cases[] = {
        {0.459375f, Interpolator::Cubic},   {0.91875f, Interpolator::Cubic},
        {0.999f, Interpolator::Cubic},      {1.0f, Interpolator::Linear},
        {1.25f, Interpolator::Linear},      {1.26f, Interpolator::Smoothed},
        {1.99f, Interpolator::Smoothed},    {2.0f, Interpolator::WideSmoothed},
        {3.0f, Interpolator::WideSmoothed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleRateConverter::interpolatorFor(c.ratio), c.expected) << c.ratio;
}

// Every interpolator reproduces a ramp: its taps sum to one and are symmetric, and the read
// position advances by the ratio across blocks.
TEST(SampleRateConverterTest, EveryInterpolatorKeepsARampAcrossBlocks)
{
    for (float ratio : {0.459375f, 0.91875f, 1.0f, 1.25f, 1.26f, 1.5f, 2.0f, 2.7f}) {
        SCOPED_TRACE(ratio);
        SampleRateConverter converter;
        // The shift is in semitones, so a ratio of 2.0 is a shift of 12.
        converter.setShift(12.0f * std::log2(ratio));
        // Four history frames, then room for the new ones: the largest ratio, 2.7, needs at most
        // 173 a block (64 x 2.7 = 172.8). The history starts as zeros, which is why the first
        // block's output is left out below.
        std::vector<float> work(4 + 256), output;
        int fed = 0;
        for (int block = 0; block < 20; ++block) {
            const int n = converter.blockInput();
            for (int i = 0; i < n; ++i)
                work[4 + i] = 0.001f * float(fed++);
            float out[SampleRateConverter::BlockFrames];
            converter.processBlock(out, work.data());
            EXPECT_GE(converter.position(), 0.0f);
            EXPECT_LT(converter.position(), 1.0f);
            if (block > 0)
                output.insert(output.end(), out, out + SampleRateConverter::BlockFrames);
        }
        const float step = 0.001f * converter.ratio();
        for (std::size_t i = 1; i < output.size(); ++i)
            ASSERT_NEAR(output[i] - output[i - 1], step, 2e-5f) << i;
    }
}

TEST(SampleRateConverterTest, AShiftOfZeroRewindsThePosition)
{
    SampleRateConverter converter;
    converter.setShift(-1.4f);
    std::vector<float> work(4 + 128, 0.0f);
    converter.processBlock(std::vector<float>(64).data(), work.data());
    // The ratio is about 0.922, so the block advances by about 59.03 frames and a fraction stays
    // behind. Without it the rewind would have nothing to show.
    ASSERT_GT(converter.position(), 0.0f);
    const float ratio = converter.ratio();
    // At ratio 1 a block advances by 64 whole frames, so a leftover fraction would never go away
    // by itself.
    converter.setShift(0.0f);
    EXPECT_EQ(converter.ratio(), 1.0f);
    EXPECT_EQ(converter.position(), 0.0f);
    EXPECT_EQ(converter.blockInput(), 64);
    converter.setShift(-1.4f);
    converter.reset();
    EXPECT_EQ(converter.ratio(), ratio);
}

} // namespace
